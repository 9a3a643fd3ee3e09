/*
 * Checks the toolkit's message, input and file dialogs in three ways. The RealDialogs tests open
 * the actual windows and answer them from a timer, which has to be set before the call because the
 * call blocks until the window closes. The ScriptedDialogs tests queue answers beforehand and then
 * look at the record of what was shown. The unscripted test has neither, and expects each call to
 * return at once with a cancelling answer.
 */
#include "toolkit/Dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace toolkit;

namespace {

// These tests drive the real dialog windows on the offscreen platform.
struct RealDialogs : ::testing::Test {
    // Without this switch the calls return at once on the offscreen platform, as the unscripted
    // test below shows. It is global, so the destructor has to turn it off for the tests that
    // follow.
    RealDialogs() { ShowDialogsWithoutUser(true); }
    ~RealDialogs() override { ShowDialogsWithoutUser(false); }
};

// Presses the button with the given caption of the next modal message box, or Esc when empty.
void answerNextBox(const QString& caption, QStringList* seenCaptions = nullptr, QString* seenText = nullptr)
{
    // The timer fires inside the event loop of the box that is opened next. The caption is copied
    // into the lambda, but seenCaptions and seenText are copied as pointers, so the caller's
    // objects must live until the box has closed.
    QTimer::singleShot(0, [=] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            // The box is not up yet, so another timer is set for the next round of the event loop.
            answerNextBox(caption, seenCaptions, seenText);
            return;
        }
        if (seenText)
            *seenText = box->text();
        QAbstractButton* target = nullptr;
        for (QAbstractButton* b : box->buttons()) {
            if (seenCaptions)
                *seenCaptions << b->text();
            if (b->text() == caption)
                target = b;
        }
        if (caption.isEmpty()) {
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(box, &esc);
        } else if (target) {
            target->click();
        } else {
            // A caption that is not found closes the box all the same, so that a wrong button set
            // ends in a failed check and not in a test that hangs.
            box->done(0);
        }
    });
}

} // namespace

// The captions are compared with the full button text, so the "&" of the shortcut letter has to
// stand in the right place.
TEST_F(RealDialogs, ReturnsThePressedButtonOfEverySet)
{
    struct Case {
        DialogButtons buttons;
        QString press;
        int expected;
    };
    const Case cases[] = {
        {mbOK, "OK", mrOk},
        {mbOKCancel, "Cancel", mrCancel},
        {mbOKCancel, "OK", mrOk},
        {mbYesNoCancel, "&Yes", mrYes},
        {mbYesNoCancel, "&No", mrNo},
        {mbYesNoCancel, "Cancel", mrCancel},
        {mbYes | mbNo, "&No", mrNo},
        {mbAbortRetryIgnore, "&Abort", mrAbort},
        {mbAbortRetryIgnore, "&Retry", mrRetry},
        {mbAbortRetryIgnore, "&Ignore", mrIgnore},
        {mbYesAllNoAllCancel, "Yes to &All", mrYesToAll},
        {mbYesAllNoAllCancel, "N&o to All", mrNoToAll},
        {mbAll | mbCancel, "&All", mrAll},
    };
    for (const Case& c : cases) {
        answerNextBox(c.press);
        EXPECT_EQ(MessageDlg("Question", DialogKind::Confirmation, c.buttons), c.expected)
            << c.press.toStdString();
    }
}

// Esc picks Cancel if the box has it, otherwise No, otherwise OK.
TEST_F(RealDialogs, EscapeGivesCancelThenNoThenOk)
{
    answerNextBox("");
    EXPECT_EQ(MessageDlg("x", DialogKind::Warning, mbYesNoCancel), mrCancel);
    answerNextBox("");
    EXPECT_EQ(MessageDlg("x", DialogKind::Warning, mbYes | mbNo), mrNo);
    answerNextBox("");
    EXPECT_EQ(MessageDlg("x", DialogKind::Warning, mbOK), mrOk);
}

TEST_F(RealDialogs, ShowsOnlyTheAskedButtonsAndBreaksLinesAtCarriageReturns)
{
    QStringList captions;
    QString text;
    answerNextBox("OK", &captions, &text);
    MessageDlg("File is already in use\rtasks/a.tsk", DialogKind::Warning, mbOKCancel | mbHelp, 5);
    // Sorting makes the check independent of the order in which the box lists its buttons; "&"
    // sorts before the letters.
    captions.sort();
    EXPECT_EQ(captions, (QStringList{"&Help", "Cancel", "OK"}));
    EXPECT_EQ(text, "File is already in use\ntasks/a.tsk");
}

// Help must not end the dialog: the timer clicks it, checks that the box is still visible and only
// then closes it with OK, which becomes the result.
TEST_F(RealDialogs, HelpButtonOpensTheContextAndKeepsTheDialog)
{
    int opened = -1;
    SetHelpContextHandler([&](int context) { opened = context; });
    QTimer::singleShot(0, [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        for (QAbstractButton* b : box->buttons())
            if (b->text() == "&Help")
                b->click();
        EXPECT_TRUE(box->isVisible());
        for (QAbstractButton* b : box->buttons())
            if (b->text() == "OK")
                b->click();
    });
    EXPECT_EQ(MessageDlg("x", DialogKind::Information, mbOK | mbHelp, 13), mrOk);
    EXPECT_EQ(opened, 13);
    // The handler refers to the local variable opened, so it must be removed before the test
    // returns.
    SetHelpContextHandler(nullptr);
}

// An open dialog that may name a new file takes a typed name of a file that does not exist.
TEST_F(RealDialogs, OpenDialogTakesANewNameWhenAsked)
{
    const QString folder = QDir::tempPath();
    // The process id keeps test runs that share the temporary folder from using the same name.
    const QString name = "stavrin-new-" + QString::number(QCoreApplication::applicationPid());
    ASSERT_FALSE(QFile::exists(folder + "/" + name + ".tsk"));
    TFileDialog dialog;
    dialog.Title = "Choose task file to load,  or enter a new task name";
    dialog.Filter = "Stavrin (STVN) task  *.tsk|*.tsk";
    dialog.DefaultExt = "tsk";
    dialog.InitialDir = folder;
    dialog.FileMustExist = false;
    bool typed = false;
    QTimer::singleShot(0, [&] {
        auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(files, nullptr);
        // Qt gives this object name to the name field of its own file dialog.
        auto* edit = files->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        QTest::keyClicks(edit, name);
        QTest::keyClick(edit, Qt::Key_Return);
        // A failed ASSERT inside the lambda leaves only the lambda, so this flag proves that the
        // typing was done.
        typed = true;
        // A refused name would leave the dialog open.
        QTimer::singleShot(200, [files] {
            if (files->isVisible())
                files->reject();
        });
    });
    EXPECT_TRUE(dialog.ExecuteOpen());
    EXPECT_TRUE(typed);
    // The name was typed without an extension; the default one is added and the path made
    // absolute.
    EXPECT_EQ(dialog.FileName, QDir(folder).absoluteFilePath(name + ".tsk"));
}

// The results are the same as for Esc, while the input value and the file name keep what they
// held. Each of the six calls is recorded in order: three messages, then the input at index 3, the
// open dialog at 4 and the save dialog at 5.
TEST(UnscriptedDialogs, DoNotWaitWhereNoUserCanAnswer)
{
    // On a platform with a real display the calls below would wait for a user, so the test stops
    // here.
    ASSERT_EQ(QGuiApplication::platformName(), "offscreen");
    ClearUnexpectedDialogs();
    EXPECT_EQ(MessageDlg("Save changes?", DialogKind::Confirmation, mbYesNoCancel), mrCancel);
    EXPECT_EQ(MessageDlg("Done", DialogKind::Information, mbOK), mrOk);
    EXPECT_EQ(MessageDlg("Overwrite?", DialogKind::Warning, mbYes | mbNo), mrNo);
    QString value = "1";
    EXPECT_FALSE(InputQuery("Copies", "Number:", value));
    EXPECT_EQ(value, "1");
    TFileDialog dialog;
    dialog.FileName = "a.tsk";
    EXPECT_FALSE(dialog.ExecuteOpen());
    EXPECT_FALSE(dialog.ExecuteSave());
    EXPECT_EQ(dialog.FileName, "a.tsk");
    ASSERT_EQ(UnexpectedDialogs().size(), 6u);
    EXPECT_EQ(UnexpectedDialogs()[0].text, "Save changes?");
    EXPECT_EQ(UnexpectedDialogs()[3].type, ShownDialog::Input);
    EXPECT_EQ(UnexpectedDialogs()[5].type, ShownDialog::SaveFile);
    ClearUnexpectedDialogs();
    EXPECT_TRUE(UnexpectedDialogs().empty());
}

TEST(DialogCaption, NamesEveryKind)
{
    // The Custom kind has no word of its own and takes the application name as its caption.
    QCoreApplication::setApplicationName("Stavrin");
    EXPECT_EQ(DialogCaption(DialogKind::Warning), "Warning");
    EXPECT_EQ(DialogCaption(DialogKind::Error), "Error");
    EXPECT_EQ(DialogCaption(DialogKind::Information), "Information");
    EXPECT_EQ(DialogCaption(DialogKind::Confirmation), "Confirm");
    EXPECT_EQ(DialogCaption(DialogKind::Custom), "Stavrin");
}

// Answers are used first in, first out, and the record keeps the arguments of each call, including
// the help context.
TEST(ScriptedDialogs, AnswersInOrderAndRecordsWhatWasShown)
{
    ScriptedDialogs script;
    script.setNextAnswer(mrNo);
    script.setNextAnswer(mrCancel);
    EXPECT_EQ(MessageDlg("Save changes?", DialogKind::Confirmation, mbYesNoCancel, 7), mrNo);
    EXPECT_EQ(MessageDlg("Really?", DialogKind::Warning, mbOKCancel), mrCancel);
    ASSERT_EQ(script.shown().size(), 2u);
    const ShownDialog& first = script.shown()[0];
    EXPECT_EQ(first.type, ShownDialog::Message);
    EXPECT_EQ(first.text, "Save changes?");
    EXPECT_EQ(first.caption, "Confirm");
    EXPECT_EQ(first.kind, DialogKind::Confirmation);
    EXPECT_EQ(first.buttons, mbYesNoCancel);
    EXPECT_EQ(first.helpContext, 7);
    EXPECT_TRUE(script.allAnswered());
    EXPECT_EQ(script.messages(), (QStringList{"Save changes?", "Really?"}));
}

// With no answer queued the script presses the default button: OK, Yes or Retry for these sets,
// and mrNone when there are no buttons. allAnswered() then turns false, so a test can notice a
// dialog it did not expect.
TEST(ScriptedDialogs, UnansweredMessageTakesTheDefaultButton)
{
    ScriptedDialogs script;
    EXPECT_EQ(MessageDlg("a", DialogKind::Warning, mbOKCancel), mrOk);
    EXPECT_EQ(MessageDlg("b", DialogKind::Warning, mbYesNoCancel), mrYes);
    EXPECT_EQ(MessageDlg("c", DialogKind::Warning, mbAbortRetryIgnore), mrRetry);
    EXPECT_EQ(MessageDlg("d", DialogKind::Warning, mbNone), mrNone);
    EXPECT_FALSE(script.allAnswered());
}

TEST(ScriptedDialogs, RecordsBeepsInsteadOfPlayingThem)
{
    ScriptedDialogs script;
    MessageBeep(BeepHand);
    MessageBeep(BeepDefault);
    EXPECT_EQ(script.beeps(), (std::vector<unsigned>{0x10, 0}));
}

// The mrNo queued in the inner scope is never used. The second script must start empty and give
// the default mrYes.
TEST(ScriptedDialogs, EndsWithItsObject)
{
    {
        ScriptedDialogs script;
        EXPECT_TRUE(ScriptedDialogs::active());
        script.setNextAnswer(mrNo);
    }
    EXPECT_FALSE(ScriptedDialogs::active());
    ScriptedDialogs again;
    EXPECT_EQ(MessageDlg("x", DialogKind::Warning, mbYesNoCancel), mrYes) << "answers left over were dropped";
}

// A queued text replaces the value, and a queued cancel leaves it alone. The third call finds
// nothing queued: it cancels as well, but is recorded as not answered. The record holds the value
// proposed at the call, "5", not the text that came back.
TEST(InputQuery, ScriptedTextAndCancel)
{
    ScriptedDialogs script;
    script.setNextInput("12");
    script.setNextInputCancelled();
    QString value = "5";
    EXPECT_TRUE(InputQuery("Copies", "Number of copies:", value));
    EXPECT_EQ(value, "12");
    EXPECT_FALSE(InputQuery("Copies", "Number of copies:", value));
    EXPECT_EQ(value, "12") << "a cancelled query leaves the value";
    EXPECT_FALSE(InputQuery("Copies", "Number of copies:", value)) << "nothing scripted cancels";
    ASSERT_EQ(script.shown().size(), 3u);
    EXPECT_EQ(script.shown()[0].type, ShownDialog::Input);
    EXPECT_EQ(script.shown()[0].text, "Number of copies:");
    EXPECT_EQ(script.shown()[0].value, "5");
    EXPECT_FALSE(script.shown()[2].answered);
}

// The input window is wide enough for the window manager to write its caption whole in the title
// bar, beside the window's icon and buttons; the typed text comes back.
TEST_F(RealDialogs, InputQueryShowsItsCaptionWholeAndReturnsTheTypedText)
{
    const QString caption = " STVN:  new task creation";
    int width = 0, room = 0;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        // The width has to be read here, while the window exists, since InputQuery returns only
        // after it has closed.
        width = dialog->width();
        QFont bold = dialog->font();
        bold.setBold(true);
        // The room needed is the caption in bold plus four title bar heights for the icon and the
        // buttons.
        room = QFontMetrics(bold).horizontalAdvance(caption.trimmed()) +
               4 * dialog->style()->pixelMetric(QStyle::PM_TitleBarHeight);
        auto* edit = dialog->findChild<QLineEdit*>();
        // Typing then replaces the proposed text; otherwise "oak" would be added to it.
        edit->selectAll();
        QTest::keyClicks(edit, "oak");
        QTest::keyClick(edit, Qt::Key_Return);
    });
    QString value = "pine";
    ASSERT_TRUE(InputQuery(caption, "Enter a new task file name", value));
    EXPECT_EQ(value, "oak");
    EXPECT_GE(width, room);
}

// A name without an extension gets the default one, a different extension such as ".txt" is kept,
// and a relative name is resolved against InitialDir, so "plan2" becomes "/data/tasks/plan2.tsk".
TEST(FileDialog, ChosenNameIsAbsoluteWithTheDefaultExtension)
{
    ScriptedDialogs script;
    TFileDialog dialog;
    dialog.Title = "Save task as";
    dialog.Filter = "Task files (*.tsk)|*.tsk";
    dialog.DefaultExt = "tsk";
    dialog.InitialDir = "/data/tasks";
    dialog.FileName = "task0.tsk";

    struct Case {
        QString answer;
        QString expected;
    };
    const Case cases[] = {
        {"/data/tasks/plan", "/data/tasks/plan.tsk"},     {"/data/tasks/plan.tsk", "/data/tasks/plan.tsk"},
        {"/data/tasks/plan.txt", "/data/tasks/plan.txt"}, {"plan2", "/data/tasks/plan2.tsk"},
        {"sub/plan3.tsk", "/data/tasks/sub/plan3.tsk"},
    };
    for (const Case& c : cases) {
        script.setNextFileName(c.answer);
        ASSERT_TRUE(dialog.ExecuteSave());
        EXPECT_EQ(dialog.FileName, c.expected);
    }
    // Only the first record still shows "task0.tsk", because each accepted dialog overwrites
    // FileName, which the next one then proposes.
    const ShownDialog& shown = script.shown().front();
    EXPECT_EQ(shown.type, ShownDialog::SaveFile);
    EXPECT_EQ(shown.text, "Save task as");
    EXPECT_EQ(shown.value, "task0.tsk");
    EXPECT_EQ(shown.initialDir, "/data/tasks");
    EXPECT_EQ(shown.filter, "Task files (*.tsk)|*.tsk");
}

// An empty scripted name stands for Cancel, and so does an empty queue.
TEST(FileDialog, CancelKeepsTheProposedName)
{
    ScriptedDialogs script;
    TFileDialog dialog;
    dialog.FileName = "stock.stc";
    script.setNextFileName("");
    EXPECT_FALSE(dialog.ExecuteOpen());
    EXPECT_FALSE(dialog.ExecuteOpen()) << "nothing scripted cancels";
    EXPECT_EQ(dialog.FileName, "stock.stc");
    EXPECT_EQ(script.shown()[0].type, ShownDialog::OpenFile);
    EXPECT_EQ(script.shown()[0].result, mrCancel);
}

// The input alternates description and pattern, separated by bars. Patterns split by ";" are split
// by blanks in Qt's form, and ";;" parts the filters. A description that already contains its
// pattern does not get it a second time.
TEST(QtFilter, TurnsBarSeparatedFiltersIntoQtOnes)
{
    EXPECT_EQ(QtFilter("MS Excel files (*.xls)|*.xls"), "MS Excel files (*.xls)");
    EXPECT_EQ(QtFilter("Import files|*.imp;*.csv|All files|*.*"),
              "Import files (*.imp *.csv);;All files (*.*)");
    EXPECT_EQ(QtFilter(""), "");
}
