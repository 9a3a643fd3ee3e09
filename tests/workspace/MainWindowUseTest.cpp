#include "MainWindowFixture.h"

#include "workspace/MatchForm.h"
#include "workspace/OptForm.h"
#include "workspace/core/RunData.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>

#include <functional>
#include <set>
#include <utility>

namespace {

using toolkit::mrOk;

// The main window used as a user would: mouse clicks and keys on the real widgets.
class MainWindowUse : public MainWindow {
protected:
    void SetUp() override
    {
        MainWindow::SetUp();
        view = program.Create<QWidget>();
        view->setObjectName("ViewForm");
        outputs.view = view;
    }

    void Click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
    // Pieces 400 "A" and 300 x2 on stock 1000 x2: one layout.
    void SolveByRunButton()
    {
        Pieces({{"400", "1", "", "A"}, {"300", "2", "", ""}});
        Stock({{"1000", "2", "", ""}});
        form->SolverOverride = SolveWith([](RunData& d) {
            engine::ExchangeBlock& b = d.Block;
            const int16_t group[] = {0, 1, 2, 2};
            for (int j = 1; j <= 3; ++j) {
                b.PartItemGroup[j] = group[j];
                b.PartItemStock[j] = j < 3 ? 1 : 0;
            }
            b.StockItemGroup[1] = b.StockItemLayout[1] = b.StockItemVariant[1] = 1;
            FrameResults(b, 1, 3);
            b.ResUtilization = 70000;
            b.ResLayouts = b.ResLayRows = 1;
        });
        Click(form->RunBut);
        ASSERT_TRUE(form->ResultPresent) << dialogs.messages().join(" | ").toStdString();
    }
    void ClickMenuItem(QMenu* menu, const QString& text)
    {
        for (QAction* a : menu->actions())
            if (a->text() == text) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
                return;
            }
        ADD_FAILURE() << "no item " << text.toStdString();
    }

    QWidget* view = nullptr;
};

TEST_F(MainWindowUse, AFormatChangeClearsTheResultItsViewAndTheExchangeBlock)
{
    auto* settings = program.Create<TOptForm>(program);
    SolveByRunButton();
    Click(form->ViewBut);
    ASSERT_TRUE(view->isVisible());
    settings->show();
    settings->findChild<QTabWidget*>("SettingPages")->setCurrentIndex(1);
    settings->findChild<QSpinBox*>("DecimUpDn")->setValue(3);
    dialogs.setNextAnswer(mrOk);
    Click(settings->findChild<QPushButton*>("ApplyButton"));
    EXPECT_EQ(program.Number.sizeAccuracy, 3);
    EXPECT_FALSE(form->ResultPresent);
    EXPECT_FALSE(view->isVisible());
    EXPECT_FALSE(form->ViewBut->isEnabled());
    EXPECT_EQ(form->ResultGrid->cell(2, 1), "");
    EXPECT_EQ(form->UtilEd->text(), " ?");
    EXPECT_EQ(form->Vela->StockGrCount, 0);
    EXPECT_EQ(form->ResUtilization, 0);
}

// A length typed into the settings window, then Run or Test clicked at once: with no window manager
// the settings window stays active and its edit keeps the focus, so the edit is never left. The
// engine (or the benchmark series) still gets the length as typed.
TEST_F(MainWindowUse, ALengthStillInItsEditCountsForRunAndTest)
{
    auto* settings = program.Create<TOptForm>(program);
    program.Settings.Ini.TaskFileName = "tasks/test0.tsk"; // the Test button asks for a test task
    Pieces({{"400", "2", "", "A"}, {"300", "1", "", ""}});
    Stock({{"1000", "3", "", "5"}});
    struct Case {
        const char* edit;
        const char* typed;
        QPushButton* button;
        int32_t engine::ExchangeBlock::*option;
        int32_t expected; // at two decimals
    };
    const Case cases[] = {
        {"BBEdit", "3", form->RunBut, &engine::ExchangeBlock::GapItIt, 300},
        {"BWEdit", "20", form->RunBut, &engine::ExchangeBlock::GapGripEnd, 2000},
        {"ReusEdit", "150", form->RunBut, &engine::ExchangeBlock::ReusLength, 15000},
        {"BBEdit", "4.5", form->TestBut, &engine::ExchangeBlock::GapItIt, 450},
    };
    // The option of the case as the engine or the benchmark series is handed it.
    int32_t engine::ExchangeBlock::*option = nullptr;
    int32_t handed = -1;
    form->SolverOverride = SolveWith([&](RunData& d) {
        handed = d.Block.*option;
        SolveSmallTask(d);
    });
    struct Benchmark : BenchmarkRunner {
        std::function<void()> run;
        void RunBenchmark() override { run(); }
    } benchmark;
    benchmark.run = [&] { handed = form->Vela->Block.*option; };
    form->Outputs.benchmark = &benchmark;
    form->TestBut->show();

    settings->show();
    settings->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(settings));
    for (const Case& c : cases) {
        auto* edit = settings->findChild<QLineEdit*>(c.edit);
        ASSERT_NE(edit, nullptr) << c.edit;
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, c.typed);
        option = c.option;
        handed = -1;
        Click(c.button);
        ASSERT_EQ(QApplication::focusWidget(), edit) << c.edit << ": the edit was left";
        EXPECT_EQ(handed, c.expected) << c.edit << " " << c.typed;
    }
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(" | ").toStdString();
}

TEST_F(MainWindowUse, RowsWhoseSumWouldPassTheLimitStayApart)
{
    Pieces({{"400", "3000", "", "A"}, {"400", "3000", "", "A"}, {"300", "1", "", ""}, {"300", "2", "", ""}});
    form->BoxGrid->setFocus();
    form->BoxGrid->moveTo(1, 1);
    Click(form->CntGrid); // leaving the pieces table folds equal rows
    EXPECT_EQ(form->PieceRowCount, 3);
    EXPECT_EQ(form->BoxGrid->cell(1, 1), "3000");
    EXPECT_EQ(form->BoxGrid->cell(1, 2), "3000");
    EXPECT_EQ(form->BoxGrid->cell(0, 3), "300");
    EXPECT_EQ(form->BoxGrid->cell(1, 3), "3");
    // Stock folds the same way.
    Stock({{"1000", "4000", "", "5"}, {"1000", "2000", "", "5"}});
    form->CntGrid->setFocus();
    Click(form->BoxGrid);
    EXPECT_EQ(form->StockRowCount, 2);
    EXPECT_EQ(form->CntGrid->cell(1, 2), "2000");
}

TEST_F(MainWindowUse, ARefusedRangeRunLeavesTheSolutionAsItWas)
{
    SolveByRunButton();
    const QString util = form->UtilEd->text();
    const QString line = form->ResultGrid->cell(4, 1);
    Click(form->srsCheck);
    ASSERT_TRUE(form->srsCheck->isChecked());
    // So small an increment that the steps pass 1000.
    const char* range[3][2] = {{"6000", ""}, {"1", ""}, {"1000", ""}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            form->srsGrid->setCellText(c, r + 1, range[r][c]);
    dialogs.clear();
    Click(form->RunBut);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages().front().startsWith("Correct stock Size range:"))
        << dialogs.messages().front().toStdString();
    EXPECT_TRUE(form->ResultPresent);
    EXPECT_EQ(form->Vela->StockGrCount, 1);
    EXPECT_EQ(form->Vela->Block.ResLayouts, 1);
    EXPECT_EQ(form->UtilEd->text(), util);
    EXPECT_EQ(form->ResultGrid->cell(4, 1), line);
}

TEST_F(MainWindowUse, SequenceAndFormatAnswerTheMouse)
{
    auto* seq = program.Create<QWidget>();
    seq->setObjectName("SeqNoForm");
    outputs.sequence = seq;
    SolveByRunButton();
    Click(form->LayoutButton);
    EXPECT_TRUE(form->LayoutPopup->isVisible());
    form->LayoutPopup->close();
    Click(form->SeqButton);
    EXPECT_TRUE(seq->isVisible());
    QTest::qWait(20); // the results grid then takes the focus
    EXPECT_TRUE(form->ResultGrid->hasFocus() || seq->hasFocus());
}

TEST_F(MainWindowUse, TheTaskButtonSitsBesideTheTitleAndItsMenuOpensAtTheTitlesCorner)
{
    form->CreateTaskFileControls();
    form->resize(796, 555);
    QTest::qWait(20);
    const QRect title(form->TitleEdit->mapTo(form, QPoint(0, 0)), form->TitleEdit->size());
    const QRect button(form->TaskFileBut->mapTo(form, QPoint(0, 0)), form->TaskFileBut->size());
    const QRect comment(form->CommentEdit->mapTo(form, QPoint(0, 0)), form->CommentEdit->size());
    EXPECT_FALSE(title.intersects(button));
    EXPECT_FALSE(title.intersects(comment));
    EXPECT_FALSE(button.intersects(comment));
    EXPECT_GT(comment.width(), 40);
    Click(form->CommentEdit);
    EXPECT_TRUE(form->CommentEdit->hasFocus());
    QTest::keyClicks(form->CommentEdit, "oak");
    EXPECT_EQ(form->CommentEdit->text(), "oak");

    // The button, a double click on the title and Alt+F open the menu at the title's lower right.
    const QPoint corner =
        form->TitleEdit->mapToGlobal(QPoint(form->TitleEdit->width(), form->TitleEdit->height()));
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"button", [&] { Click(form->TaskFileBut); }},
        {"double click", [&] { QTest::mouseDClick(form->TitleEdit, Qt::LeftButton); }},
        {"Alt+F", [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::AltModifier); }},
    };
    for (const auto& [way, open] : ways) {
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
        open();
        // A shortcut clicks its button a moment later.
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->TaskPopup->isVisible(); }, 1000)) << way;
        EXPECT_EQ(form->TaskPopup->pos(), corner) << way;
        form->TaskPopup->close();
    }
}

// The matching window stands beside the title field as far as the screen lets it: with the main
// window at the screen's left edge its right edge would leave its buttons off the screen.
TEST_F(MainWindowUse, TheMatchingWindowOpensWhollyOnTheScreen)
{
    program.MatchForm = program.Create<TMatchForm>(program);
    form->CreateTaskFileControls();
    form->move(0, 0);
    QTest::qWait(20);
    const QRect area = form->screen()->availableGeometry();
    QRect shown;
    QTimer::singleShot(0, program.MatchForm, [&] {
        // Placed again once its frame is known.
        EXPECT_TRUE(QTest::qWaitFor([&] { return area.contains(program.MatchForm->frameGeometry()); }, 500));
        shown = program.MatchForm->frameGeometry();
        program.MatchForm->reject();
    });
    Click(form->TaskFileBut);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->TaskPopup && form->TaskPopup->isVisible(); }, 1000));
    ClickMenuItem(form->TaskPopup, "&Material Matching...");
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(area.contains(shown))
        << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height();
}

TEST_F(MainWindowUse, EveryTotalHasItsCaptionAndTheResultsGrowWithTheWindow)
{
    form->resize(796, 555);
    QTest::qWait(20);
    const int height = form->ResultScroll->height();
    for (QLabel* label : {form->UtilLabel, form->WasteLabel, form->LengthLabel, form->CostLabel,
                          form->findChild<QLabel*>("SawCutsLab")}) {
        ASSERT_NE(label, nullptr);
        EXPECT_TRUE(label->isVisible()) << label->objectName().toStdString();
        EXPECT_FALSE(label->text().trimmed().isEmpty());
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text().trimmed()), label->width());
    }
    form->resize(1200, 1000);
    QTest::qWait(20);
    EXPECT_GT(form->ResultScroll->height(), height + 100);
    EXPECT_EQ(form->UtilLabel->text(), "Total Utilization");
}

TEST_F(MainWindowUse, ClearResultsClosesTheLayoutView)
{
    form->CreateTaskFileControls();
    SolveByRunButton();
    Click(form->ViewBut);
    ASSERT_TRUE(view->isVisible());
    Click(form->TaskFileBut);
    ClickMenuItem(form->TaskPopup, "Clear &results");
    EXPECT_FALSE(form->ResultPresent);
    EXPECT_FALSE(view->isVisible());
    Click(form->ViewBut);
    EXPECT_FALSE(view->isVisible());
}

// The run is good all the same: it beeps, with sounds on only.
TEST_F(MainWindowUse, PiecesLongerThanEveryStockAreNamedWhenTheRunEnds)
{
    Pieces({{"400", "1", "", ""}, {"1500", "2", "", "L7"}});
    Stock({{"1000", "2", "", ""}, {"800", "1", "", ""}});
    form->SolverOverride = SolveWith([](RunData& d) {
        engine::ExchangeBlock& b = d.Block;
        const int16_t group[] = {0, 1, 2, 2};
        for (int j = 1; j <= 3; ++j) {
            b.PartItemGroup[j] = group[j];
            b.PartItemStock[j] = j == 1 ? 1 : 0;
        }
        b.StockItemGroup[1] = b.StockItemLayout[1] = b.StockItemVariant[1] = 1;
        FrameResults(b, 1, 3);
        b.ResUtilization = 40000;
        b.ResLayouts = b.ResLayRows = 1;
    });
    Click(form->RunBut);
    ASSERT_TRUE(form->ResultPresent);
    ASSERT_FALSE(dialogs.messages().isEmpty());
    EXPECT_EQ(dialogs.messages().back(), "Not cut: these pieces are longer than\rthe longest stock (1000):"
                                         "\r   1500  L7  x 2\rAdd longer stock or shorten the pieces.");
    EXPECT_EQ(dialogs.shown().back().kind, toolkit::DialogKind::Warning);
    EXPECT_EQ(dialogs.beeps(), std::vector<unsigned>{toolkit::BeepDefault});

    program.Settings.Ini.PlaySounds = false;
    dialogs.clear();
    Click(form->RunBut);
    EXPECT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.beeps().empty());
}

// With real message boxes: the box of a refused cell takes the activation from the main window.
class RefusalBoxes : public ::testing::Test {
protected:
    void SetUp() override
    {
        toolkit::ShowDialogsWithoutUser(true);
        form = program.Create<TTasksForm>(program);
        program.StartupComplete = true;
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
        // Every box that opens is counted and closed with Enter.
        closer = new QTimer(form);
        QObject::connect(closer, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                if (boxes.insert(box).second) {
                    texts << box->text();
                    QTest::keyClick(box, Qt::Key_Return);
                }
            }
        });
        closer->start(10);
    }
    void TearDown() override { toolkit::ShowDialogsWithoutUser(false); }

    ProgramHome home;
    TProgram program;
    TTasksForm* form = nullptr;
    QTimer* closer = nullptr;
    std::set<QWidget*> boxes;
    QStringList texts;
};

TEST_F(RefusalBoxes, OneRefusalShowsOneBoxAndTheSecondTabMovesOn)
{
    StringGrid* box = form->BoxGrid;
    box->setFocus();
    box->moveTo(0, 1);
    QTest::keyClick(box, 'a');
    QTest::keyClicks(QApplication::focusWidget(), "bc");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::qWait(50);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(box->cell(0, 1), "abc?");
    EXPECT_EQ(box->curCol(), 0);

    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Tab);
    QTest::qWait(50);
    EXPECT_EQ(boxes.size(), 2u) << texts.join(" | ").toStdString();
    EXPECT_EQ(box->cell(0, 1), "abc?!");
    EXPECT_EQ(box->curCol(), 1);
}

} // namespace

namespace {

// A refused mark keeps the cursor in its cell whichever key tries to leave it, until it is put
// right or Esc puts the old text back; the next keys never reach another row.
TEST_F(RefusalBoxes, ARefusedMarkKeepsTheCursorUntilPutRight)
{
    StringGrid* box = form->BoxGrid;
    FillTable(box, form->PieceRowCount, {{"400", "2", "", "A"}, {"975", "1", "", "B"}});
    form->BoxTotStamp(false);
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } leaves[] = {
        {Qt::Key_Tab, {}}, {Qt::Key_Return, {}}, {Qt::Key_Down, {}}, {Qt::Key_Backtab, Qt::ShiftModifier}};
    for (const auto& leave : leaves) {
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
        box->setFocus();
        box->moveTo(0, 1);
        const QRect markCell = box->visualRect(box->model()->index(0, 3));
        QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, markCell.center());
        ASSERT_EQ(box->curCol(), 3);
        QTest::keyClick(box, 'T');
        QTest::keyClicks(QApplication::focusWidget(), "OOLONGMARK");
        // Refused, and refused again (Enter checks only the open editor): the cursor stays.
        const bool again = leave.key != Qt::Key_Return;
        for (const char* marked : {"TOOLONGMARK?", again ? "TOOLONGMARK?!" : "TOOLONGMARK?"}) {
            form->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(form));
            boxes.clear(); // a new box may stand where the last one stood
            QTest::keyClick(QApplication::focusWidget(), leave.key, leave.modifiers);
            QTest::qWait(50);
            EXPECT_EQ(box->curRow(), 1) << leave.key;
            EXPECT_EQ(box->curCol(), 3) << leave.key;
            EXPECT_EQ(box->cell(3, 1), marked) << leave.key;
        }
        // Keys typed now go to the refused cell, never to the 975 below.
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Escape);
        EXPECT_EQ(box->cell(3, 1), "A") << leave.key;
        EXPECT_EQ(box->cell(0, 2), "975");
        EXPECT_EQ(box->cell(3, 2), "B");
    }
}

} // namespace
