/*
 * Runs the program's start, its exit and the first showing of the main window, without the full
 * set of windows. Two recording windows replace the save methods: each call adds a word to a
 * shared list, and a test compares that list with the expected order of the exit. The list is
 * reached through a global pointer that a Journal object sets, so the Journal has to exist before
 * a recording window saves or closes. In every test the ProgramHome is declared before the
 * program, so it outlives the windows that work in it.
 */
#include "workspace/TasksForm.h"

#include "ProgramHome.h"
#include "TestSupport.h"
#include "toolkit/Dialogs.h"
#include "toolkit/FileLock.h"
#include "workspace/DemoStatForm.h"
#include "workspace/Messages.h"
#include "workspace/Program.h"
#include "workspace/SettingsStartup.h"
#include "workspace/StockForm.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <filesystem>

using namespace toolkit;

namespace {

// Records the exit sequence; each saver answers as told.
std::vector<std::string>* journal = nullptr;

// The overrides write through the journal pointer without testing it, so a Journal must be alive
// whenever this window saves or closes.
class RecordingTasksForm : public TTasksForm {
public:
    using TTasksForm::TTasksForm;
    bool taskSaveResult = true;
    bool SaveTask(bool onlyIfChanged, bool askFirst) override
    {
        // The plain word stands for a call with both flags set, as the exit must make it. Any
        // other combination is entered as "task?" and fails the comparison of the entries.
        journal->push_back(onlyIfChanged && askFirst ? "task" : "task?");
        // Only Cancel stops the exit here. No and Yes both go on to taskSaveResult, so a test can
        // answer mrNo and still see the later savers run.
        if (askFirst &&
            ShowMessageDialog("Save changes to task?", DialogKind::Confirmation, mbYesNoCancel) == mrCancel)
            return false;
        return taskSaveResult;
    }
    bool SaveSettingsAtExit() override
    {
        journal->push_back("settings");
        return true;
    }
    void CloseDataFiles() override
    {
        // Unlike the savers, this one passes the call on to the real method, so the files are
        // closed as well as the step recorded.
        journal->push_back("close files");
        TTasksForm::CloseDataFiles();
    }
};

class RecordingStockForm : public TStockForm {
public:
    using TStockForm::TStockForm;
    // Set to false, it plays a stock save that failed, which must stop the exit before the
    // samples.
    bool stockResult = true;
    bool SaveStock(bool onlyIfChanged, bool askFirst) override
    {
        journal->push_back(onlyIfChanged && askFirst ? "stock" : "stock?");
        return stockResult;
    }
    bool SaveSampl(bool onlyIfChanged, bool askFirst) override
    {
        journal->push_back(onlyIfChanged && askFirst ? "samples" : "samples?");
        return true;
    }
};

// Points the global journal at its own entries for as long as it lives, so only one may exist at a
// time. The tests declare it before the program, so a call made while the windows are destroyed
// still finds the list.
struct Journal {
    Journal() { journal = &entries; }
    ~Journal() { journal = nullptr; }
    std::vector<std::string> entries;
};

} // namespace

// The main window alone changes the folder and switches the exclusive mode on; StartupComplete is
// still false with no other window created.
TEST(Startup, MainWindowMakesTheProgramFolderCurrentAndLocksDataFiles)
{
    ProgramHome home;
    // Taken before the window exists, because creating it changes the current folder.
    const QString before = QDir::currentPath();
    TProgram program;
    ScriptedDialogs script;
    program.Create<TTasksForm>(program);
    ASSERT_NE(program.TasksForm, nullptr);
    EXPECT_FALSE(program.Terminated());
    EXPECT_FALSE(program.StartupComplete);
    EXPECT_EQ(QDir::currentPath(), home.path);
    EXPECT_EQ(program.StartupFolder, before);
    EXPECT_TRUE(ExclusiveFileMode());
    EXPECT_TRUE(script.shown().empty());
    EXPECT_EQ(program.TasksForm->windowTitle(), "Stavrin");
    EXPECT_EQ(program.TasksForm->PieceColor, QColor(0xEA, 0xFF, 0xFF));
    EXPECT_EQ(program.TasksForm->InvalidCellColor, QColor(0xFF, 0xCC, 0xCC));
    EXPECT_EQ(program.TasksForm->TitleEdit->toolTip(), "Current task title (by default - file name)");
}

TEST(Startup, SecondCopyIsRefusedWithoutTouchingAnyFile)
{
    ProgramHome home;
    testsupport::writeFile(home.file("stvrn.ini"), "tasks\\task0.tsk\r\n");
    QDir(home.path).mkpath("tasks");
    // The exclusive mode has to be on before the file is opened, so that this handle holds the
    // file as a first copy would.
    SetExclusiveFileMode(true);
    LockedFile running; // the first copy
    ASSERT_EQ(running.open(home.file("stvrn.ini"), LockedFile::Mode::Read), LockedFile::Status::Ok);
    const auto before = home.snapshot();

    TProgram program(QStringList{"DebTest"});
    ScriptedDialogs script;
    script.setNextAnswer(mrOk);
    program.Create<TTasksForm>(program);
    EXPECT_TRUE(program.Terminated());
    EXPECT_EQ(script.messages(), QStringList{"Stavrin is already running"});
    EXPECT_EQ(script.shown()[0].kind, DialogKind::Warning);
    EXPECT_EQ(script.shown()[0].buttons, mbOK);
    EXPECT_EQ(script.beeps(), std::vector<unsigned>{0x30});
    // "DebTest" was passed above, so the flag would be true had the arguments been read already.
    EXPECT_FALSE(program.DeveloperMode) << "the refusal comes before the command line is read";

    // Closing the refused copy saves nothing.
    EXPECT_TRUE(program.TasksForm->FormCloseActions());
    EXPECT_EQ(home.snapshot(), before);
    // The lock belongs to the handle opened in this test; closing the refused copy must not
    // release it.
    EXPECT_TRUE(IsFileLocked(home.file("stvrn.ini")));
}

TEST(Startup, UnusableProgramFolderEndsTheProgramBeforeAnyFileIsWritten)
{
    ProgramHome home;
    testsupport::writeFile(home.file("plain"), "a file, not a folder");
    // The folder is placed below a plain file, so it can neither exist nor be created.
    qputenv("STAVRIN_HOME", (home.path + "/plain/home").toUtf8());
    const QString before = QDir::currentPath();
    TProgram program;
    ScriptedDialogs script;
    program.Create<TTasksForm>(program);
    EXPECT_TRUE(program.Terminated());
    ASSERT_EQ(script.messages().size(), 1);
    EXPECT_TRUE(script.messages()[0].startsWith("Program folder is not accessible:\r"));
    EXPECT_EQ(script.shown()[0].kind, DialogKind::Error);
    EXPECT_EQ(QDir::currentPath(), before);
    EXPECT_FALSE(ExclusiveFileMode());
}

TEST(Startup, DeveloperModeOnlyForExactlyDebTestFirst)
{
    ProgramHome home;
    struct Case {
        QStringList arguments;
        bool developer;
    };
    // The word must be the whole first argument in this exact case: a leading blank, an added
    // digit or a place further back all leave the mode off.
    const Case cases[] = {
        {{"DebTest"}, true},   {{"DebTest", "more"}, true}, {{}, false},
        {{"debtest"}, false},  {{"DEBTEST"}, false},        {{"DebTest2"}, false},
        {{" DebTest"}, false}, {{"x", "DebTest"}, false},   {{"MvpWouq"}, false},
    };
    for (const Case& c : cases) {
        TProgram program(c.arguments);
        program.Create<TTasksForm>(program);
        EXPECT_EQ(program.DeveloperMode, c.developer) << c.arguments.join(',').toStdString();
        // The window is never shown here, so isVisible() would be false for every control.
        // isHidden() tells whether the control itself was hidden.
        EXPECT_EQ(!program.TasksForm->TestBut->isHidden(), c.developer);
        EXPECT_EQ(!program.TasksForm->CallModeBut->isHidden(), c.developer);
        EXPECT_EQ(!program.TasksForm->BoxCountLab->isHidden(), c.developer);
    }
}

TEST(Shutdown, SavesInOrderThenRestoresTheStartupFolder)
{
    ProgramHome home;
    const QString before = QDir::currentPath();
    Journal j;
    TProgram program;
    auto* tasks = program.Create<RecordingTasksForm>(program);
    program.Create<RecordingStockForm>(program);
    program.Create<TDemoStatForm>(program);
    // Set by hand, since the windows made here do not include the settings form. Left false, the
    // exit would only close the files.
    program.StartupComplete = true;
    tasks->show();
    ScriptedDialogs script;
    // No to the task's question declines that save but does not cancel the exit, so the four later
    // steps must still follow.
    script.setNextAnswer(mrNo);
    EXPECT_TRUE(tasks->close());
    EXPECT_EQ(j.entries, (std::vector<std::string>{"task", "stock", "samples", "settings", "close files"}));
    EXPECT_EQ(QDir::currentPath(), before);
    EXPECT_TRUE(program.Terminated());
    EXPECT_FALSE(tasks->isVisible());
}

TEST(Shutdown, CancelledQuestionKeepsTheWindowOpenAndWritesNoSettings)
{
    ProgramHome home;
    Journal j;
    TProgram program;
    auto* tasks = program.Create<RecordingTasksForm>(program);
    program.Create<RecordingStockForm>(program);
    program.Create<TDemoStatForm>(program);
    program.StartupComplete = true;
    tasks->show();
    ScriptedDialogs script;
    script.setNextAnswer(mrCancel);
    EXPECT_FALSE(tasks->close());
    EXPECT_TRUE(tasks->isVisible());
    EXPECT_FALSE(program.Terminated());
    // The refusal at the first saver ends the sequence: stock, samples, settings and the closing
    // of the files are not reached.
    EXPECT_EQ(j.entries, std::vector<std::string>{"task"});
    EXPECT_EQ(QDir::currentPath(), home.path) << "the program folder stays current";
    EXPECT_TRUE(script.allAnswered());

    // A failed stock save cancels as well, after the task was saved.
    j.entries.clear();
    // The program holds the stock window under its base type. The cast is valid because this test
    // created it as the recording class.
    static_cast<RecordingStockForm*>(program.StockForm)->stockResult = false;
    script.setNextAnswer(mrYes);
    EXPECT_FALSE(tasks->close());
    EXPECT_EQ(j.entries, (std::vector<std::string>{"task", "stock"}));

    // The next attempt goes through.
    j.entries.clear();
    static_cast<RecordingStockForm*>(program.StockForm)->stockResult = true;
    script.setNextAnswer(mrNo);
    EXPECT_TRUE(tasks->close());
    EXPECT_EQ(j.entries.back(), "close files");
}

// The benchmark window once made the exit skip the task, and the user's edits were lost.
TEST(Shutdown, TheTaskIsSavedAsAlwaysWhileTheBenchmarkWindowShows)
{
    ProgramHome home;
    Journal j;
    TProgram program;
    auto* tasks = program.Create<RecordingTasksForm>(program);
    program.Create<RecordingStockForm>(program);
    // The visible benchmark window is what this test adds to the normal exit; the expected entries
    // are the same.
    program.Create<TDemoStatForm>(program)->show();
    program.StartupComplete = true;
    ScriptedDialogs script;
    EXPECT_TRUE(tasks->FormCloseActions());
    EXPECT_EQ(j.entries, (std::vector<std::string>{"task", "stock", "samples", "settings", "close files"}));
}

// StartupComplete is left false. The exit then skips all four savers but still closes the files
// and restores the folder.
TEST(Shutdown, NothingIsSavedBeforeTheStartupCompleted)
{
    ProgramHome home;
    const QString before = QDir::currentPath();
    Journal j;
    TProgram program;
    auto* tasks = program.Create<RecordingTasksForm>(program);
    program.Create<RecordingStockForm>(program);
    EXPECT_TRUE(tasks->FormCloseActions());
    EXPECT_EQ(j.entries, std::vector<std::string>{"close files"});
    EXPECT_EQ(QDir::currentPath(), before);
}

TEST(FirstShow, ImportsTheAutostartSettingsOnce)
{
    ProgramHome home;
    TProgram program;
    ScriptedDialogs script;
    auto* tasks = program.Create<TTasksForm>(program);
    QDir(home.path).mkpath("import");
    program.Settings.Opt.PowerTrack = 9;
    program.Settings.Opt.CostCheck = true;
    // The program writes the import file itself, with values unlike the defaults. The reset that
    // follows makes sure a 9 seen later can only come from the file.
    ASSERT_TRUE(SaveOptSet(program, "import/autostart.imo", nullptr));
    DefaultOptSet(program.Settings.Opt);

    // This early call must not use up the single import either: the next one, after the start-up
    // is complete, still has to read the file.
    tasks->FormShow();
    EXPECT_EQ(program.Settings.Opt.PowerTrack, 5) << "nothing runs before the start-up is complete";

    program.StartupComplete = true;
    tasks->FormShow();
    EXPECT_EQ(program.Settings.Opt.PowerTrack, 9);
    EXPECT_TRUE(program.Settings.Opt.CostCheck);

    // The file still says 9, so a 3 that survives the third showing proves that it was not read
    // again.
    program.Settings.Opt.PowerTrack = 3;
    tasks->FormShow();
    EXPECT_EQ(program.Settings.Opt.PowerTrack, 3) << "a later showing imports nothing";
    EXPECT_TRUE(script.shown().empty());
}

TEST(FirstShow, StockHeaderCaptionOutOfRangeModeOnly)
{
    ProgramHome home;
    QDir(home.path).mkpath("import");
    // Only the first line counts, and it is trimmed: "  Bars in store  " becomes "Bars in store".
    testsupport::writeFile(home.file("import/stocklist_header.txt"), "  Bars in store  \r\nsecond line\r\n");
    {
        TProgram program;
        auto* tasks = program.Create<TTasksForm>(program);
        program.StartupComplete = true;
        tasks->FormShow();
        ASSERT_NE(tasks->CntLabel, nullptr);
        EXPECT_EQ(tasks->CntLabel->text(), "Bars in store");
    }
    {
        TProgram program;
        auto* tasks = program.Create<TTasksForm>(program);
        const QString before = tasks->CntLabel->text();
        // The header file is still in the folder; the range mode, set before the showing, is what
        // keeps the caption as it was.
        program.Settings.Opt.RangeMode = true;
        program.StartupComplete = true;
        tasks->FormShow();
        EXPECT_EQ(tasks->CntLabel->text(), before);
    }
}

TEST(FirstShow, MissingAutostartFilesAreSkippedSilently)
{
    ProgramHome home;
    TProgram program;
    ScriptedDialogs script;
    auto* tasks = program.Create<TTasksForm>(program);
    program.StartupComplete = true;
    tasks->FormShow();
    EXPECT_TRUE(script.shown().empty());
    EXPECT_FALSE(tasks->AutoImportSettings);
    EXPECT_FALSE(tasks->AutoImportStockHeader);
    // The settings still equal a freshly constructed set, so the missing files changed no option.
    EXPECT_EQ(program.Settings.Opt, OptimizerSettings{});
}
