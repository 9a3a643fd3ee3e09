/*
 * Drives the settings window through real clicks and key presses, then compares its controls with
 * the program's settings record and with the tables of the tasks window. Optimizer controls write
 * to the record as they change, whereas format controls hold pending values until Apply, which may
 * ask first and then rewrites the sizes, costs and marks already entered. Answers to such
 * questions must be queued before the action that raises them, because the box opens and returns
 * inside that action. Focus matters too: an edit is checked when it is left, so the tests type and
 * then press Tab.
 */
#include "workspace/OptForm.h"

#include "ProgramHome.h"
#include "toolkit/Dialogs.h"
#include "toolkit/FileLock.h"
#include "toolkit/StringGrid.h"
#include "workspace/Program.h"
#include "workspace/TasksForm.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace toolkit;

namespace {

// Members are built in the order declared and destroyed in reverse. The scripted dialogs therefore
// exist before the program and outlive it, and the program is created while STAVRIN_HOME already
// names the fresh folder.
class Settings : public ::testing::Test {
protected:
    void SetUp() override
    {
        tasks = program_.Create<TTasksForm>(program_);
        form = program_.Create<TOptForm>(program_);
        program_.StartupComplete = true;
        form->show();
        form->activateWindow();
        // Focus changes reach only an active window, so the test stops here if the window does not
        // become active. A fatal failure in SetUp() keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    }
    TProgram& program() { return program_; }
    // Looks a control up by object name and widget class together. A wrong name or class is
    // reported with the name that was asked for.
    template <class W> W* find(const char* name)
    {
        W* w = form->findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Focus comes first and its events are delivered, so the edit has handled being entered before
    // a key arrives. Selecting everything makes the keys replace the old text instead of adding to
    // it.
    void typeInto(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        QApplication::processEvents();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    // The key goes to whichever widget has the focus, normally the edit just typed into.
    // Processing events afterwards lets the checks made on leaving finish before the test looks at
    // the result.
    void tab()
    {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QApplication::processEvents();
    }
    QColor base(QLineEdit* e) { return e->palette().color(QPalette::Base); }

    ScriptedDialogs dialogs;
    TTasksForm* tasks = nullptr;
    TOptForm* form = nullptr;

private:
    ProgramHome home_;
    TProgram program_;
};

TEST_F(Settings, CaptionControlsAndDefaults)
{
    EXPECT_EQ(form->windowTitle(), "Stavrin  -  Settings");
    EXPECT_EQ(program().OptForm, form);
    auto* pages = find<QTabWidget>("SettingPages");
    EXPECT_EQ(pages->tabText(0), "Optimizer");
    EXPECT_EQ(pages->tabText(1), "Format");
    // The help context follows the page shown: 13 on the first page and 5 on the second.
    EXPECT_EQ(form->HelpContext(), 13);
    pages->setCurrentIndex(1);
    EXPECT_EQ(form->HelpContext(), 5);
    pages->setCurrentIndex(0);
    EXPECT_FALSE(find<QCheckBox>("CostCheck")->isChecked());
    EXPECT_TRUE(find<QCheckBox>("LastCheck")->isChecked());
    EXPECT_EQ(find<QCheckBox>("LastCheck")->toolTip(),
              "Exclude last half-empty stock item from optimization goal");
    auto* power = find<QSlider>("PowerTrack");
    EXPECT_EQ(power->value(), 5);
    EXPECT_EQ(power->maximum(), 10);
    EXPECT_EQ(find<QSlider>("LthMinTrack")->minimum(), -5);
    EXPECT_EQ(find<QSlider>("LayMinTrack")->value(), 1);
    EXPECT_EQ(find<QSpinBox>("KindUpDn")->maximum(), 100);
    EXPECT_EQ(find<QSpinBox>("BundleUpDn")->maximum(), 50);
    auto* reusab = find<QSpinBox>("ReusabUpDn");
    EXPECT_EQ(reusab->maximum(), 98);
    EXPECT_EQ(reusab->singleStep(), 2);
    EXPECT_FALSE(reusab->isEnabled()); // the reusable length is 0
    EXPECT_TRUE(find<QLineEdit>("TypeEdit")->isReadOnly());
    EXPECT_EQ(find<QLineEdit>("BBEdit")->text(), "0");
    EXPECT_TRUE(find<QRadioButton>("TaskRadio")->isChecked());
    EXPECT_EQ(find<QPushButton>("DefltButton")->text(), "&Defaults");

    // Format page shows the shared formats.
    EXPECT_EQ(find<QSpinBox>("MarkLthUpDn")->maximum(), 4);
    // The mark length is set in steps of four characters: the value 2 gives 8 and the sample
    // AbCd1234, and the maximum of 4 allows 16.
    EXPECT_EQ(find<QLineEdit>("MarkLthEdit")->text(), "8");
    EXPECT_EQ(find<QLineEdit>("MarkDisplayEdit")->text(), "AbCd1234");
    EXPECT_EQ(find<QLineEdit>("CostDisplayEdit")->text(), "20000000.01");
    EXPECT_TRUE(find<QRadioButton>("DecimRadio")->isChecked());
    EXPECT_EQ(find<QLineEdit>("DecimEdit")->text(), "0.01");
    EXPECT_EQ(find<QLineEdit>("DisplayEdit")->text(), " 20000000.01");
    EXPECT_FALSE(find<QRadioButton>("FeetRadio")->isEnabled()); // fraction controls off with decimals
    EXPECT_TRUE(find<QCheckBox>("Sep1Check")->isChecked());
    EXPECT_TRUE(find<QCheckBox>("Sep2Check")->isChecked());
    EXPECT_FALSE(find<QCheckBox>("Sep4Check")->isChecked());
    // The code is the sum of the ticked boxes, here 1 for blank and 2 for tab.
    EXPECT_EQ(form->PendingSeparatorCode, 3);
    EXPECT_TRUE(form->PieceColPop[0]->isChecked());
}

TEST_F(Settings, OptimizerControlsKeepTheRecordAndStampCurrent)
{
    // Kept to show that changing optimizer options also changes the stamp the tasks window holds
    // for them.
    QString stamp = tasks->SettingsStamp;
    find<QCheckBox>("CostCheck")->click();
    find<QSlider>("PowerTrack")->setValue(9);
    find<QSpinBox>("TypeUpDn")->setValue(3);
    EXPECT_TRUE(program().Settings.Opt.CostCheck);
    EXPECT_EQ(program().Settings.Opt.PowerTrack, 9);
    EXPECT_EQ(program().Settings.Opt.TypeUpDn, 3);
    EXPECT_NE(tasks->SettingsStamp, stamp);
    find<QRadioButton>("KeepRadio")->click();
    EXPECT_TRUE(program().Settings.Ini.KeepCurrentSettings);

    find<QPushButton>("DefltButton")->click();
    // A default-constructed record is the expected value, so this test follows if a default
    // changes, but the literal values checked below do not.
    OptimizerSettings defaults;
    EXPECT_EQ(program().Settings.Opt, defaults);
    EXPECT_FALSE(find<QCheckBox>("CostCheck")->isChecked());
    EXPECT_EQ(find<QSlider>("PowerTrack")->value(), 5);
    EXPECT_TRUE(find<QRadioButton>("TaskRadio")->isChecked());
    // The keep switch lives in the Ini part of the settings, outside the record compared above,
    // and Defaults has to reset it as well.
    EXPECT_FALSE(program().Settings.Ini.KeepCurrentSettings);
}

TEST_F(Settings, ABadLengthHoldsTheFocusOnceThenLeavesMarked)
{
    auto* bb = find<QLineEdit>("BBEdit");
    typeInto(bb, "3x");
    tab();
    EXPECT_EQ(bb->text(), "3x?");
    EXPECT_TRUE(bb->hasFocus());
    EXPECT_EQ(base(bb), tasks->InvalidCellColor);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].startsWith("Decimal value to 0.01 accuracy in the\rrange from 0 to"));
    tab();
    // The first Tab marks the text with "?" and holds the focus; the second adds "!" and lets the
    // user go. Without that second step a user could not leave the field before finding a valid
    // length.
    EXPECT_EQ(bb->text(), "3x?!");
    EXPECT_FALSE(bb->hasFocus());
    // The marked text is stored as it stands, so a later check still sees that the field is wrong.
    EXPECT_EQ(program().Settings.Opt.BBEdit, "3x?!");

    // A run or save asks: refused with the message.
    dialogs.clear();
    EXPECT_FALSE(form->OptValidEditsAll());
    EXPECT_EQ(dialogs.messages(), QStringList{"Optimizer Settings data\rare not quite correct"});

    typeInto(bb, "3.50");
    tab();
    // An accepted value is rewritten in its short form, 3.50 becoming 3.5, and the warning colour
    // goes.
    EXPECT_EQ(bb->text(), "3.5");
    EXPECT_EQ(base(bb), QColor(Qt::white));
    EXPECT_TRUE(form->OptValidEditsAll());
}

TEST_F(Settings, AFreshlyRefusedEditAbandonsTheCheckSilently)
{
    auto* bw = find<QLineEdit>("BWEdit");
    typeInto(bw, "abc");
    // The edit still has the focus and its text has not been checked yet, so this call is what
    // refuses it. That refusal has already shown a message, which is why the summary seen in the
    // previous test is left out here.
    EXPECT_FALSE(form->OptValidEditsAll());
    EXPECT_TRUE(form->EditHeldFocus);
    EXPECT_EQ(bw->text(), "abc?");
    // Only the range message of the edit itself, no summary.
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].startsWith("Decimal value"));
}

TEST_F(Settings, EscRestoresTheTextTheEditHadWhenEntered)
{
    auto* reus = find<QLineEdit>("ReusEdit");
    typeInto(reus, "250");
    tab();
    EXPECT_EQ(reus->text(), "250");
    // Coming back after Tab makes the accepted 250 the text to return to; 999 has not been
    // accepted when Esc arrives.
    typeInto(reus, "999");
    QTest::keyClick(reus, Qt::Key_Escape);
    EXPECT_EQ(reus->text(), "250");
    EXPECT_TRUE(form->isVisible()); // Esc does not close the window
}

TEST_F(Settings, ZeroReusableLengthDisablesReusability)
{
    auto* reus = find<QLineEdit>("ReusEdit");
    auto* reusab = find<QSpinBox>("ReusabUpDn");
    typeInto(reus, "100");
    EXPECT_TRUE(reusab->isEnabled());
    reusab->setValue(40);
    // The spin box is disabled as soon as the text reads 0, with no need to leave the edit. Its
    // value is compared only after Tab.
    typeInto(reus, "0");
    EXPECT_FALSE(reusab->isEnabled());
    tab();
    EXPECT_EQ(reusab->value(), 0);
    EXPECT_EQ(program().Settings.Opt.ReusabUpDn, 0);
}

TEST_F(Settings, SeparatorBoxesExcludeEachOther)
{
    auto* space = find<QCheckBox>("Sep1Check");
    auto* tabBox = find<QCheckBox>("Sep2Check");
    auto* comma = find<QCheckBox>("Sep4Check");
    auto* semicolon = find<QCheckBox>("Sep5Check");
    // Blank and tab may be ticked together, and so may comma and semicolon, but the two pairs
    // exclude each other. Ticking comma therefore takes the code from 3 to 4, and semicolon then
    // brings it to 4 + 5 = 9.
    comma->click();
    EXPECT_FALSE(space->isChecked());
    EXPECT_FALSE(tabBox->isChecked());
    EXPECT_EQ(form->PendingSeparatorCode, 4);
    semicolon->click();
    EXPECT_EQ(form->PendingSeparatorCode, 9);
    comma->click();
    EXPECT_EQ(form->PendingSeparatorCode, 5);
    semicolon->click(); // neither comma nor semicolon: blank and tab again
    EXPECT_TRUE(space->isChecked());
    EXPECT_TRUE(tabBox->isChecked());
    EXPECT_EQ(form->PendingSeparatorCode, 3);
    tabBox->click();
    EXPECT_EQ(form->PendingSeparatorCode, 1);

    // The rows fit a sum of 1 for blank, 2 for tab, 4 for comma and 5 for semicolon, with an empty
    // sum read as 3. Blank with comma makes 5 as well, the same code as semicolon alone, so a code
    // does not always tell which boxes were ticked.
    struct Case {
        bool s, t, c, sc;
        int code;
    } cases[] = {{false, false, false, false, 3}, {true, false, false, false, 1},
                 {false, true, false, false, 2},  {true, true, false, false, 3},
                 {false, false, true, false, 4},  {false, false, false, true, 5},
                 {false, false, true, true, 9},   {true, false, true, false, 5}};
    for (const Case& c : cases)
        EXPECT_EQ(TOptForm::SeparatorCode(c.s, c.t, c.c, c.sc), c.code);
    // Sets the boxes from a code and reads them back. Codes that no usual selection gives settle
    // on a neighbour: 0 comes back as 3, and 6 comes back as 9.
    for (int code : {0, 1, 2, 3, 4, 5, 6, 9}) {
        form->SetSeparatorChecks(code);
        int back = TOptForm::SeparatorCode(space->isChecked(), tabBox->isChecked(), comma->isChecked(),
                                           semicolon->isChecked());
        EXPECT_EQ(back, code == 0 ? 3 : (code >= 6 ? 9 : code)) << code;
    }
}

TEST_F(Settings, ApplyingFractionsRewritesEverySize)
{
    StringGrid* box = tasks->BoxGrid;
    // The count is set by hand because writing cells from code is not the same as entering rows.
    // Row 0 holds the headings, so the data starts at row 1.
    tasks->PieceRowCount = 2;
    box->setCell(0, 1, "1000.00");
    box->setCell(1, 1, "1");
    box->setCell(0, 2, "abc");
    box->setCell(1, 2, "2");
    tasks->srsGrid->setCell(0, 1, "66.5");
    find<QLineEdit>("BBEdit")->setText("0.25");
    find<QTabWidget>("SettingPages")->setCurrentIndex(1);
    find<QRadioButton>("FractRadio")->click();
    // The control holds a power of two: 4 means sixteenths. The accuracy is stored as -4, the
    // minus sign telling fractions from decimals, and the size scale becomes 2^4 = 16.
    find<QSpinBox>("FractUpDn")->setValue(4);
    EXPECT_EQ(find<QLineEdit>("FractEdit")->text(), "1/16\"");
    EXPECT_EQ(form->PendingSizeAccuracy, -4);
    EXPECT_TRUE(find<QRadioButton>("FeetRadio")->isEnabled());
    dialogs.setNextAnswer(mrOk);
    find<QPushButton>("ApplyButton")->click();
    EXPECT_EQ(dialogs.messages().value(0),
              "You are about to change size format/accuracy\rAre you sure to apply changes ?");
    EXPECT_EQ(program().Settings.Ini.Format.SizeAccuracy, -4);
    EXPECT_EQ(program().Number.sizeScale, 16);
    // 1000 inches are 83 feet (996 inches) and 4 inches over.
    EXPECT_EQ(box->cell(0, 1), "83'-4\"");
    EXPECT_EQ(box->cell(0, 2), "abc?"); // kept, and marked by the checks that follow
    // 66.5 inches are 5 feet (60 inches) and 6 1/2 inches.
    EXPECT_EQ(tasks->srsGrid->cell(0, 1), "5'-6-1/2\"");
    EXPECT_EQ(find<QLineEdit>("BBEdit")->text(), "1/4\"");
    EXPECT_EQ(program().Settings.Opt.BBEdit, "1/4\"");
}

TEST_F(Settings, ApplyingCostAndMarkFormats)
{
    StringGrid* cnt = tasks->CntGrid;
    // The two stock rows agree in length and differ in cost only by the second decimal, so they
    // become equal once one decimal is kept.
    tasks->StockRowCount = 2;
    cnt->setCell(0, 1, "6000");
    cnt->setCell(1, 1, "1");
    cnt->setCell(3, 1, "12.34");
    cnt->setCell(0, 2, "6000");
    cnt->setCell(1, 2, "2");
    cnt->setCell(3, 2, "12.3");
    StringGrid* box = tasks->BoxGrid;
    tasks->PieceRowCount = 2;
    box->setCell(0, 1, "100");
    box->setCell(1, 1, "1");
    // The quotes are part of the cell's text. They have to go before the mark is cut to four
    // characters, or the result would begin with a quote and not match the other row.
    box->setCell(3, 1, "\"ABCDEFG1\"");
    box->setCell(0, 2, "100");
    box->setCell(1, 2, "2");
    box->setCell(3, 2, "ABCDxyz");

    find<QSpinBox>("CostDecimUpDn")->setValue(1);
    find<QSpinBox>("MarkLthUpDn")->setValue(1);
    EXPECT_EQ(find<QLineEdit>("CostDisplayEdit")->text(), "200000000.1");
    EXPECT_EQ(find<QLineEdit>("MarkDisplayEdit")->text(), "AbCd");
    // Two answers are queued because two formats changed and each has its own question, marks
    // before cost.
    dialogs.setNextAnswer(mrOk);
    dialogs.setNextAnswer(mrOk);
    find<QPushButton>("ApplyButton")->click();
    EXPECT_EQ(
        dialogs.messages(),
        (QStringList{"You are about to change mark length maximum\rAre you sure to apply changes ?",
                     "You are about to change cost decimal accuracy\rAre you sure to apply changes ?"}));
    EXPECT_EQ(program().Number.markLengthQuads, 1);
    EXPECT_EQ(program().Number.costScale, 10);
    // 12.34 and 12.3 are both 12.3 now: the rows fold.
    EXPECT_EQ(tasks->StockRowCount, 1);
    EXPECT_EQ(cnt->cell(3, 1), "12.3");
    // Folding adds the quantities, 1 + 2 = 3; the piece rows below fold in the same way.
    EXPECT_EQ(cnt->cell(1, 1), "3");
    // Marks cleaned and cut to 4: both ABCD, folded.
    EXPECT_EQ(tasks->PieceRowCount, 1);
    EXPECT_EQ(box->cell(3, 1), "ABCD");
    EXPECT_EQ(box->cell(1, 1), "3");
    EXPECT_EQ(box->colWidth(3), 64);
}

TEST_F(Settings, LeavingTheFormatPageAsksAndCancelRestores)
{
    auto* pages = find<QTabWidget>("SettingPages");
    pages->setCurrentIndex(1);
    find<QSpinBox>("CostDecimUpDn")->setValue(3);
    dialogs.setNextAnswer(mrCancel);
    pages->setCurrentIndex(0);
    EXPECT_EQ(dialogs.messages(), QStringList{"Apply format changes ?"});
    // Cancel puts the control back to the stored two decimals, so no pending change is left to ask
    // about on the next visit.
    EXPECT_EQ(find<QSpinBox>("CostDecimUpDn")->value(), 2);
    EXPECT_EQ(program().Settings.Ini.Format.CostAccuracy, 2);

    // Nothing changed: no question.
    dialogs.clear();
    pages->setCurrentIndex(1);
    pages->setCurrentIndex(0);
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(Settings, ApplyWithoutChangesAndImportFormat)
{
    find<QPushButton>("ApplyButton")->click();
    EXPECT_EQ(dialogs.messages(), QStringList{"No any changes made"});

    dialogs.clear();
    find<QCheckBox>("HeaderCheck")->click();
    // Choosing entry 3 stores order 3, which the program spreads into the column numbers 3, 1, 2
    // checked below.
    form->StockColPop[3]->trigger();
    find<QCheckBox>("Sep4Check")->click();
    find<QPushButton>("ApplyButton")->click();
    EXPECT_TRUE(dialogs.messages().isEmpty()); // import formats change without asking
    const FormatSettings& f = program().Settings.Ini.Format;
    EXPECT_EQ(f.ImportHeaderLine, 0);
    EXPECT_EQ(f.StockColumnOrder, 3);
    EXPECT_EQ(f.ImportSeparatorCode, 4);
    EXPECT_EQ(program().Settings.Import.StockImportColumns, (std::array<int, 3>{3, 1, 2}));

    // Restore and Defaults on the page.
    find<QPushButton>("DefFormatButton")->click();
    EXPECT_TRUE(find<QCheckBox>("HeaderCheck")->isChecked());
    EXPECT_EQ(find<QSpinBox>("FractUpDn")->value(), 5);
    EXPECT_EQ(find<QLineEdit>("FractEdit")->text(), "1/32\"");
    // Brings back the stored format, whose header line was switched off above. That the box is
    // unticked again shows that Defaults had filled the controls without storing anything.
    find<QPushButton>("CurrentButton")->click();
    EXPECT_FALSE(find<QCheckBox>("HeaderCheck")->isChecked());
}

TEST_F(Settings, ArrowKeysStepTheFormatControls)
{
    find<QTabWidget>("SettingPages")->setCurrentIndex(1);
    auto* decim = find<QLineEdit>("DecimEdit");
    // The key is sent to the text field, yet it moves the spin box beside it: two decimals become
    // three, and the sample changes to 0.001.
    QTest::keyClick(decim, Qt::Key_Up);
    EXPECT_EQ(find<QSpinBox>("DecimUpDn")->value(), 3);
    EXPECT_EQ(decim->text(), "0.001");
    // Left steps down just as Down would, from 2 to 1.
    QTest::keyClick(find<QLineEdit>("MarkDisplayEdit"), Qt::Key_Left);
    EXPECT_EQ(find<QSpinBox>("MarkLthUpDn")->value(), 1);
}

} // namespace
