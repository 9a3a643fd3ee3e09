/*
 * Runs the message box and the file-name helpers against recorded or tabled expectations, with no
 * user at the screen. ScriptedDialogs is told beforehand which button the next box returns, and it
 * records the boxes and beeps that the message tests then compare. The relative-name tests first
 * make a temporary folder current, because the expected results depend on which folder is the
 * program's own. The current folder and STAVRIN_HOME belong to the whole process, so the tests
 * that change them put them back.
 */
#include "workspace/Messages.h"

#include "ProgramHome.h"
#include "TestSupport.h"
#include "workspace/AboutForm.h"
#include "workspace/Program.h"

#include <QCheckBox>
#include <QDir>
#include <gtest/gtest.h>

using namespace toolkit;

namespace {

// Makes a folder the current one for the life of the object.
struct InFolder {
    // The old folder is read in the initializer list, before the body leaves it. Declare the
    // object after the TempDir it enters: locals are destroyed in reverse order, so the process
    // has left the folder before the TempDir goes.
    explicit InFolder(const QString& folder) : saved_(QDir::currentPath()) { QDir::setCurrent(folder); }
    ~InFolder() { QDir::setCurrent(saved_); }
    QString saved_;
};

// Resolves links in the temporary path, so that it is spelled like the folder the system reports
// as current. The folder has to exist, since canonicalPath() returns an empty string otherwise.
QString canonical(const testsupport::TempDir& dir)
{
    return QDir(QString::fromStdString(dir.path().string())).canonicalPath();
}

} // namespace

TEST(ShowMessageDialog, BeepsByKindAndShowsKindButtonsAndHelp)
{
    TProgram program; // start-up not complete: every message beeps
    ScriptedDialogs script;
    struct Case {
        DialogKind kind;
        DialogButtons buttons;
        unsigned beep;
        QString caption;
        int answer;
    };
    // The answers differ from row to row, so a function that returned a fixed or default button
    // would fail.
    const Case cases[] = {
        {DialogKind::Warning, mbOK, 0x30, "Warning", mrOk},
        {DialogKind::Error, mbOK, 0x10, "Error", mrOk},
        {DialogKind::Information, mbOK, 0, "Information", mrOk},
        {DialogKind::Confirmation, mbYesNoCancel, 0x20, "Confirm", mrNo},
        {DialogKind::Custom, mbOKCancel, 0x40, "", mrCancel},
        {DialogKind::Warning, mbAbortRetryIgnore, 0x30, "Warning", mrIgnore},
        {DialogKind::Confirmation, mbYesAllNoAllCancel, 0x20, "Confirm", mrYesToAll},
    };
    // Pre-incremented in the call, so row i is shown with help context i + 1: the first row gets
    // 1, the seventh gets 7.
    int help = 0;
    for (const Case& c : cases) {
        script.setNextAnswer(c.answer);
        EXPECT_EQ(ShowMessageDialog("Text\rsecond line", c.kind, c.buttons, ++help), c.answer);
    }
    // Fatal checks, because the loop below indexes both records by the row number.
    ASSERT_EQ(script.shown().size(), std::size(cases));
    ASSERT_EQ(script.beeps().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const ShownDialog& shown = script.shown()[i];
        EXPECT_EQ(script.beeps()[i], cases[i].beep) << i;
        EXPECT_EQ(shown.kind, cases[i].kind) << i;
        EXPECT_EQ(shown.buttons, cases[i].buttons) << i;
        EXPECT_EQ(shown.helpContext, static_cast<int>(i) + 1) << i;
        EXPECT_EQ(shown.text, "Text\rsecond line");
        // The custom row names no caption, so its caption is left uncompared.
        if (!cases[i].caption.isEmpty()) {
            EXPECT_EQ(shown.caption, cases[i].caption) << i;
        }
    }
}

TEST(ShowMessageDialog, SoundsSwitchCountsOnlyOnceStartupIsComplete)
{
    ProgramHome home;
    TProgram program;
    ScriptedDialogs script;
    auto* about = program.Create<TAboutForm>(program);
    // Drops whatever was recorded while the form was being created, so the counts below start at
    // zero.
    script.clear();

    program.StartupComplete = false;
    // setChecked() does not emit clicked(), unlike the click() calls used in the next test.
    about->SoundsCheck->setChecked(false);
    ShowMessageDialog("during start-up", DialogKind::Error, mbOK);
    EXPECT_EQ(script.beeps(), (std::vector<unsigned>{0x10})) << "start-up messages beep even with sounds off";

    program.StartupComplete = true;
    ShowMessageDialog("sounds off", DialogKind::Error, mbOK);
    // Still the one beep from start-up: the record adds up over the whole test.
    EXPECT_EQ(script.beeps().size(), 1u);

    about->SoundsCheck->setChecked(true);
    ShowMessageDialog("sounds on", DialogKind::Warning, mbOK);
    EXPECT_EQ(script.beeps(), (std::vector<unsigned>{0x10, 0x30}));
    EXPECT_EQ(script.shown().size(), 3u) << "the message shows whether it beeps or not";
}

TEST(ShowMessageDialog, TickingSoundsPlaysTheDefaultBeep)
{
    ProgramHome home;
    TProgram program;
    ScriptedDialogs script;
    auto* about = program.Create<TAboutForm>(program);
    about->SoundsCheck->setChecked(false);
    script.clear();
    about->SoundsCheck->click();
    EXPECT_EQ(script.beeps(), (std::vector<unsigned>{0}));
    // This click unticks the box, so the count stays at the one beep that ticking gave.
    about->SoundsCheck->click();
    EXPECT_EQ(script.beeps().size(), 1u);
}

TEST(RelativeFileName, StripsTheProgramFolderOnlyAtTheStart)
{
    testsupport::TempDir dir;
    const QString home = canonical(dir);
    QDir(home).mkpath("tasks");
    InFolder in(home);

    struct Case {
        QString path;
        QString extension;
        QString expected;
    };
    // The extension is added unless the name already ends with it in either letter case: plan.TSK
    // stays as it is, while plan.tsk.bak becomes plan.tsk.bak.tsk. An empty extension adds
    // nothing, and an empty path yields the bare extension.
    const Case cases[] = {
        {home + "/tasks/plan.tsk", ".tsk", "tasks/plan.tsk"},
        {home + "/tasks/plan", ".tsk", "tasks/plan.tsk"},
        {home + "/tasks/plan.TSK", ".tsk", "tasks/plan.TSK"},
        {home + "/tasks/plan.tsk.bak", ".tsk", "tasks/plan.tsk.bak.tsk"},
        {home + "/export/tempo.lay", "", "export/tempo.lay"},
        {home + "/plan.tsk", ".tsk", "plan.tsk"},
        {"/elsewhere/plan.tsk", ".tsk", "/elsewhere/plan.tsk"},
        {"/elsewhere/plan", ".stc", "/elsewhere/plan.stc"},
        // The folder's name in the middle of another path stays.
        {"/backup" + home + "/tasks/plan.tsk", ".tsk", "/backup" + home + "/tasks/plan.tsk"},
        // A folder whose name only begins like the program folder is another folder.
        {home + "-old/plan.tsk", ".tsk", home + "-old/plan.tsk"},
        {home, "", home},
        {"tasks/plan.tsk", ".tsk", "tasks/plan.tsk"},
        {"", ".tsk", ".tsk"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RelativeFileName(c.path, c.extension), c.expected) << c.path.toStdString();
}

TEST(RelativeFileName, OtherLetterCaseIsStrippedOnlyWhenItIsTheSameFolder)
{
    testsupport::TempDir dir;
    const QString home = canonical(dir);
    // Two sibling folders that differ only in the first letter's case; the capitalized one becomes
    // current.
    QDir(home).mkpath("Work/tasks");
    QDir(home).mkpath("work/tasks");
    InFolder in(home + "/Work");
    // On a case-sensitive file system "work" is another folder and must keep its full name.
    EXPECT_EQ(RelativeFileName(home + "/work/tasks/a.tsk", ".tsk"), home + "/work/tasks/a.tsk");
    EXPECT_EQ(RelativeFileName(home + "/Work/tasks/a", ".tsk"), "tasks/a.tsk");
}

TEST(RelativeFileName, ProgramFolderReachedThroughALink)
{
    testsupport::TempDir dir;
    const QString real = canonical(dir) + "/real";
    QDir().mkpath(real + "/tasks");
    const QString link = canonical(dir) + "/link";
    // Checked before the variable is changed, so a failure returns with the environment untouched.
    ASSERT_TRUE(QFile::link(real, link));
    // qgetenv() gives a null array for an unset variable and an empty one for a variable set to
    // nothing. The isNull() test below relies on that to choose between unsetting and restoring.
    const QByteArray oldHome = qgetenv("STAVRIN_HOME");
    qputenv("STAVRIN_HOME", link.toUtf8());
    {
        // Entered by the link's name, yet a file named through the link and one named through the
        // real folder must both lose the prefix.
        InFolder in(link);
        EXPECT_EQ(RelativeFileName(link + "/tasks/a.tsk", ".tsk"), "tasks/a.tsk");
        EXPECT_EQ(RelativeFileName(real + "/tasks/a.tsk", ".tsk"), "tasks/a.tsk");
    }
    if (oldHome.isNull())
        qunsetenv("STAVRIN_HOME");
    else
        qputenv("STAVRIN_HOME", oldHome);
}

TEST(DisplayFileName, ShowsTheStoredName)
{
    EXPECT_EQ(DisplayFileName("tasks/task0.tsk"), "tasks/task0.tsk");
    EXPECT_EQ(DisplayFileName("/data/x.stc"), "/data/x.stc");
}

TEST(HasForbiddenFileChars, LooksAtTheNamePartOnly)
{
    struct Case {
        QString path;
        bool forbidden;
    };
    const Case cases[] = {
        {"tasks/plan,2.tsk", false},
        {"tasks/plan 2 (copy).tsk", false},
        {"tasks/plan?.tsk", true},
        {"tasks/plan*.tsk", true},
        {"tasks/a\"b.tsk", true},
        {"tasks/a<b.tsk", true},
        {"tasks/a>b.tsk", true},
        {"tasks/a|b.tsk", true},
        {"tasks/a:b.tsk", true},
        {"tasks/a\\b.tsk", true},
        {"/we?ird*/folder/plan.tsk", false},
        {"plan.tsk", false},
        {"", false},
        {"tasks/", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HasForbiddenFileChars(c.path), c.forbidden) << c.path.toStdString();
}
