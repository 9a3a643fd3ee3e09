// The program comes back with the task it was closed with.
#include "MainWindowFixture.h"
#include "ProgramHome.h"

#include "toolkit/Dialogs.h"
#include "toolkit/StringGrid.h"
#include "workspace/AboutForm.h"
#include "workspace/MatchForm.h"
#include "workspace/OptForm.h"
#include "workspace/Program.h"
#include "workspace/TasksForm.h"
#include "workspace/core/RunData.h"

#include <QCryptographicHash>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace toolkit;

namespace {

using Rows = std::vector<std::vector<std::string>>;

// The windows of one run that the start-up, the task and the exit need, in the program's order.
struct RunningProgram {
    RunningProgram()
    {
        program.TasksForm = program.Create<TTasksForm>(program);
        program.OptForm = program.Create<TOptForm>(program);
        program.MatchForm = program.Create<TMatchForm>(program);
        program.AboutForm = program.Create<TAboutForm>(program);
    }
    TTasksForm& tasks() { return *program.TasksForm; }

    TProgram program;
};

// What the user sees of a task.
struct TaskView {
    explicit TaskView(TTasksForm& form)
        : pieces(form.BoxGrid->toRows()), stock(form.CntGrid->toRows()), results(form.ResultGrid->toRows()),
          title(form.TitleEdit->text()), comment(form.CommentEdit->text().trimmed()),
          util(form.UtilEd->text()), waste(form.WastEd->text()), caption(form.windowTitle()),
          resultStamp(form.ResultStamp()), layoutRows(form.LayoutRowCount),
          solved(form.ResultPresent && !form.ResultStale)
    {
    }
    Rows pieces, stock, results;
    QString title, comment, util, waste, caption, resultStamp;
    int layoutRows;
    bool solved;
};

// Pieces 400 "A" x2 and 300 x1 on stock 1000 x3, solved, under the title "Roof beams".
void FillAndSolve(TTasksForm& form)
{
    FillTable(form.BoxGrid, form.PieceRowCount, {{"400", "2", "", "A"}, {"300", "1", "", ""}});
    FillTable(form.CntGrid, form.StockRowCount, {{"1000", "3", "", "5"}});
    form.BoxTotStamp(false);
    form.CntTotStamp(false);
    form.SolverOverride = SolveWith(SolveSmallTask);
    form.GetOptSets();
    ASSERT_TRUE(form.GetGridData(0));
    form.RunSolver(true);
    ASSERT_TRUE(form.ResultPresent);
    form.TitleEdit->setText(" Roof beams");
}

} // namespace

TEST(StartupTask, ASolvedTaskSavedAndClosedIsReopenedByTheNextStart)
{
    ProgramHome home;
    ClearUnexpectedDialogs();
    std::optional<TaskView> before;
    {
        ScriptedDialogs script;
        script.setNextAnswer(mrOk); // no "stvrn.ini" yet
        script.setNextAnswer(mrOk); // "New task created:  tasks/task0.tsk"
        RunningProgram run;
        ASSERT_TRUE(run.program.StartupComplete);
        TTasksForm& form = run.tasks();

        // A task of its own name, filled, solved, titled and saved.
        run.program.Settings.Ini.TaskFileName = "tasks/job.tsk";
        script.setNextAnswer(mrOk); // "New task created:  tasks/job.tsk"
        form.LoadTask();
        FillAndSolve(form);
        form.CommentEdit->setText("two sets, oak");
        ASSERT_TRUE(form.SaveTask(false, false)) << script.messages().join(" | ").toStdString();
        before.emplace(form);

        // Nothing changed since the save: the exit asks nothing.
        ASSERT_TRUE(form.FormCloseActions());
        EXPECT_EQ(script.messages(),
                  (QStringList{"Initial Settings file reading error.\rLoading default settings...",
                               "New task created:  tasks/task0.tsk", "New task created:  tasks/job.tsk"}))
            << script.messages().join(" | ").toStdString();
        EXPECT_TRUE(script.allAnswered());
    }
    ASSERT_TRUE(before);
    const TaskView& saved = *before;
    ASSERT_TRUE(saved.solved);
    ASSERT_GT(saved.layoutRows, 0);
    EXPECT_TRUE(saved.caption.endsWith("tasks/job.tsk"));

    // A new program in the same folder opens the task by itself, without a word.
    ScriptedDialogs script;
    RunningProgram run;
    ASSERT_TRUE(run.program.StartupComplete);
    EXPECT_TRUE(script.messages().isEmpty()) << script.messages().join(" | ").toStdString();
    EXPECT_EQ(run.program.Settings.Ini.TaskFileName, "tasks/job.tsk");
    ASSERT_TRUE(run.tasks().CommentEdit) << "no task was opened";
    const TaskView reopened(run.tasks());
    EXPECT_EQ(reopened.caption, saved.caption);
    EXPECT_EQ(reopened.pieces, saved.pieces);
    EXPECT_EQ(reopened.stock, saved.stock);
    EXPECT_EQ(run.tasks().PieceRowCount, 2);
    EXPECT_EQ(run.tasks().StockRowCount, 1);
    EXPECT_EQ(reopened.title, " Roof beams");
    EXPECT_EQ(reopened.comment, "two sets, oak");
    EXPECT_TRUE(reopened.solved);
    EXPECT_EQ(run.tasks().ResUtilization, 55000);
    EXPECT_EQ(reopened.layoutRows, saved.layoutRows);
    EXPECT_EQ(reopened.results, saved.results);
    EXPECT_EQ(reopened.util, saved.util);
    EXPECT_EQ(reopened.waste, saved.waste);
    EXPECT_EQ(reopened.resultStamp, saved.resultStamp);

    ASSERT_TRUE(run.tasks().FormCloseActions());
    EXPECT_TRUE(script.messages().isEmpty()) << script.messages().join(" | ").toStdString();
    EXPECT_TRUE(UnexpectedDialogs().empty());
}

namespace {

// A program folder whose last task, "tasks/job.tsk", holds a piece and a title; "tasks/task0.tsk"
// is there too, from the first start.
void LeaveJobAsLastTask()
{
    ScriptedDialogs script;
    script.setNextAnswer(mrOk); // no "stvrn.ini" yet
    script.setNextAnswer(mrOk); // "New task created:  tasks/task0.tsk"
    script.setNextAnswer(mrOk); // "New task created:  tasks/job.tsk"
    RunningProgram run;
    ASSERT_TRUE(run.program.StartupComplete);
    run.program.Settings.Ini.TaskFileName = "tasks/job.tsk";
    TTasksForm& form = run.tasks();
    ASSERT_TRUE(form.LoadTask());
    FillTable(form.BoxGrid, form.PieceRowCount, {{"400", "2", "", "A"}});
    FillTable(form.CntGrid, form.StockRowCount, {{"1000", "3", "", "5"}});
    form.TitleEdit->setText(" Roof beams");
    ASSERT_TRUE(form.SaveTask(false, false));
    ASSERT_TRUE(form.FormCloseActions());
    EXPECT_TRUE(script.allAnswered());
}

} // namespace

// A last task whose file cannot be read is refused at the start as an opened one is: the program
// starts on a new task, and the damaged task's files stay as they were through edits and the exit.
TEST(StartupTask, ADamagedLastTaskIsRefusedAndLeftAsItWas)
{
    using Damage = std::string (*)(const std::string&);
    const std::pair<const char*, Damage> damages[] = {
        {"cut short", [](const std::string& good) { return good.substr(0, good.size() / 2 / 4 * 4 - 4); }},
        {"not a task file", [](const std::string&) { return std::string(40, '\x5a'); }},
    };
    for (const auto& [what, damage] : damages) {
        ProgramHome home;
        ClearUnexpectedDialogs();
        LeaveJobAsLastTask();
        const std::string good = testsupport::readFile(home.file("tasks/job.tsk"));
        ASSERT_GT(good.size(), 16u);
        testsupport::writeFile(home.file("tasks/job.tsk"), damage(good));
        std::map<std::string, std::string> before;
        for (const char* ext : {".tsk", ".opt", ".res"})
            before[ext] = testsupport::readFile(home.file((std::string("tasks/job") + ext).c_str()));

        ScriptedDialogs script;
        script.setNextAnswer(mrOk); // "Task file access error."
        script.setNextAnswer(mrOk); // "New task created:  ..."
        RunningProgram run;
        ASSERT_TRUE(run.program.StartupComplete) << what;
        const QStringList shown = script.messages();
        ASSERT_EQ(shown.size(), 2) << what << ": " << shown.join(" | ").toStdString();
        EXPECT_EQ(shown[0], "Task file access error.") << what;
        // task0 is taken: the new task is the next name.
        EXPECT_EQ(shown[1], "New task created:  tasks/task1.tsk") << what;
        EXPECT_EQ(run.program.Settings.Ini.TaskFileName, "tasks/task1.tsk") << what;
        TTasksForm& form = run.tasks();
        EXPECT_TRUE(form.windowTitle().endsWith("tasks/task1.tsk")) << what;
        EXPECT_EQ(form.PieceRowCount, 0) << what;

        // The new task is edited and saved at the exit; the damaged one is never written.
        FillTable(form.BoxGrid, form.PieceRowCount, {{"300", "1", "", ""}});
        form.BoxTotStamp(false);
        script.setNextAnswer(mrYes); // "Save current task data ..."
        ASSERT_TRUE(form.FormCloseActions());
        EXPECT_TRUE(script.allAnswered()) << what << ": " << script.messages().join(" | ").toStdString();
        for (const char* ext : {".tsk", ".opt", ".res"})
            EXPECT_EQ(testsupport::readFile(home.file((std::string("tasks/job") + ext).c_str())), before[ext])
                << what << " " << ext;
        EXPECT_NE(testsupport::readFile(home.file("tasks/task1.tsk")), "") << what;
        EXPECT_TRUE(UnexpectedDialogs().empty()) << what;
    }
}

namespace {

// A program folder whose last task, "tasks/task0.tsk", holds tables, a title and a stored solution.
void LeaveSolvedTask0()
{
    ScriptedDialogs script;
    script.setNextAnswer(mrOk); // no "stvrn.ini" yet
    script.setNextAnswer(mrOk); // "New task created:  tasks/task0.tsk"
    RunningProgram run;
    ASSERT_TRUE(run.program.StartupComplete);
    TTasksForm& form = run.tasks();
    FillAndSolve(form);
    ASSERT_TRUE(form.SaveTask(false, false));
    ASSERT_TRUE(form.FormCloseActions());
    EXPECT_TRUE(script.allAnswered());
}

// The MD5 sums of a task's three files.
std::map<std::string, std::string> TaskFiles(const ProgramHome& home, const std::string& stem)
{
    std::map<std::string, std::string> sums;
    for (const char* ext : {".tsk", ".opt", ".res"}) {
        const std::string bytes = testsupport::readFile(home.file((stem + ext).c_str()));
        sums[ext] = QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Md5)
                        .toHex()
                        .toStdString();
    }
    return sums;
}

} // namespace

// A damaged last-task name in "stvrn.ini" never makes a new task over another task's files: the
// new task gets the ".tsk" ending and a name none of whose three files exists.
TEST(StartupTask, ADamagedLastTaskNameLeavesTheFilesOfAnotherTaskAlone)
{
    struct Case {
        const char* line;    // line 1 of "stvrn.ini"
        const char* created; // the new task, or nullptr when the stored name opens task0
    };
    const Case cases[] = {
        {"tasks/task0.tskx", "tasks/task0.tskx.tsk"},   {"tasks/task0.tsk x", "tasks/task0.tsk x.tsk"},
        {"tasks/task0.tsk\xff\xfe", "tasks/task1.tsk"}, // not a text the program can name
        {"tasks/task0.TSK", "tasks/task1.tsk"},         // its option and solution files are task0's
        {"tasks/task0.res", "tasks/task0.res.tsk"},     {"tasks/task0", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ProgramHome home;
        ClearUnexpectedDialogs();
        LeaveSolvedTask0();
        const auto task0 = TaskFiles(home, "tasks/task0");
        ASSERT_GT(testsupport::readFile(home.file("tasks/task0.res")).size(), 8u) << "a stored solution";
        std::string ini = testsupport::readFile(home.file("stvrn.ini"));
        ASSERT_EQ(ini.rfind("tasks/task0.tsk\r\n", 0), 0u);
        testsupport::writeFile(home.file("stvrn.ini"), c.line + ini.substr(ini.find("\r\n")));

        ScriptedDialogs script;
        if (c.created)
            script.setNextAnswer(mrOk); // "New task created:  ..."
        {
            RunningProgram run;
            ASSERT_TRUE(run.program.StartupComplete);
            TTasksForm& form = run.tasks();
            if (c.created) {
                EXPECT_EQ(script.messages().join(" | ").toStdString(),
                          std::string("New task created:  ") + c.created);
                EXPECT_EQ(run.program.Settings.Ini.TaskFileName, c.created);
                const std::string stem = std::string(c.created).substr(0, std::strlen(c.created) - 4);
                for (const char* ext : {".tsk", ".opt", ".res"})
                    EXPECT_TRUE(std::filesystem::exists(home.file((stem + ext).c_str()))) << ext;
                EXPECT_EQ(form.PieceRowCount, 0);
            } else {
                EXPECT_TRUE(script.messages().isEmpty()) << script.messages().join(" | ").toStdString();
                EXPECT_EQ(run.program.Settings.Ini.TaskFileName, "tasks/task0.tsk");
                EXPECT_EQ(form.PieceRowCount, 2);
                EXPECT_TRUE(form.ResultPresent);
            }
            EXPECT_EQ(TaskFiles(home, "tasks/task0"), task0) << "at the start";
            ASSERT_TRUE(form.FormCloseActions());
        }
        EXPECT_EQ(TaskFiles(home, "tasks/task0"), task0) << "at the exit";
        EXPECT_TRUE(script.allAnswered()) << script.messages().join(" | ").toStdString();
        EXPECT_TRUE(UnexpectedDialogs().empty());
    }
}

namespace {

std::string Md5(const ProgramHome& home, const std::string& name)
{
    if (!std::filesystem::exists(home.file(name.c_str())))
        return "missing";
    const std::string bytes = testsupport::readFile(home.file(name.c_str()));
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Md5).toHex().toStdString();
}

// The stored name with its ".opt" and ".res" files, which replace its last ending.
std::vector<std::string> FilesOfName(const std::string& name)
{
    const std::size_t slash = name.rfind('/');
    const std::size_t dot = name.rfind('.');
    const std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash)
                                 ? name.substr(0, dot)
                                 : name;
    return {name, stem + ".opt", stem + ".res"};
}

} // namespace

// A last task saved under an ending or characters of its own opens as it is at the start and is
// still the last task after the exit. A stored name without a file, or without a task file, gives
// a new task; a blank one the first free name. No other task's files change.
TEST(StartupTask, AStoredTaskOpensUnderItsOwnNameWhateverItsEnding)
{
    enum Stored { TaskFile, NoFile, NotATask };
    struct Case {
        const char* line; // line 1 of "stvrn.ini"
        Stored stored;
        const char* opened; // the task the program is on, and the first line after the exit
    };
    const Case cases[] = {
        {"tasks/job.v2", TaskFile, "tasks/job.v2"},
        {"tasks/beam 2:1.tsk", TaskFile, "tasks/beam 2:1.tsk"},
        {"tasks/task0.tskx", NoFile, "tasks/task0.tskx.tsk"},
        {"tasks/job.v3", NotATask, "tasks/job.v3.tsk"},
        {"", NoFile, "tasks/task1.tsk"},
        {"   ", NoFile, "tasks/task1.tsk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.line + "\"");
        ProgramHome home;
        ClearUnexpectedDialogs();
        LeaveSolvedTask0();
        // Saved by an earlier version under the stored name, as task0 was.
        const std::vector<std::string> stored = FilesOfName(c.line);
        if (c.stored == TaskFile)
            for (int i = 0; i < 3; ++i)
                std::filesystem::copy_file(home.file(FilesOfName("tasks/task0.tsk")[i].c_str()),
                                           home.file(stored[i].c_str()));
        if (c.stored == NotATask)
            testsupport::writeFile(home.file(c.line), "notes, not a task");
        std::string ini = testsupport::readFile(home.file("stvrn.ini"));
        testsupport::writeFile(home.file("stvrn.ini"), c.line + ini.substr(ini.find("\r\n")));
        std::map<std::string, std::string> before;
        std::vector<std::string> kept = FilesOfName("tasks/task0.tsk");
        if (c.stored != NoFile)
            kept.insert(kept.end(), stored.begin(), stored.end());
        for (const std::string& file : kept)
            before[file] = Md5(home, file);

        ScriptedDialogs script;
        if (c.stored != TaskFile)
            script.setNextAnswer(mrOk); // "New task created:  ..."
        {
            RunningProgram run;
            ASSERT_TRUE(run.program.StartupComplete);
            TTasksForm& form = run.tasks();
            EXPECT_EQ(script.messages().join(" | ").toStdString(),
                      c.stored == TaskFile ? std::string() : std::string("New task created:  ") + c.opened);
            EXPECT_EQ(run.program.Settings.Ini.TaskFileName, c.opened);
            EXPECT_TRUE(form.windowTitle().endsWith(QString::fromStdString(c.opened)))
                << form.windowTitle().toStdString();
            EXPECT_EQ(form.PieceRowCount, c.stored == TaskFile ? 2 : 0);
            EXPECT_EQ(form.ResultPresent, c.stored == TaskFile);
            ASSERT_TRUE(form.FormCloseActions());
        }
        EXPECT_TRUE(script.allAnswered()) << script.messages().join(" | ").toStdString();
        ini = testsupport::readFile(home.file("stvrn.ini"));
        EXPECT_EQ(ini.substr(0, ini.find("\r\n")), c.opened);
        for (const std::string& file : kept)
            EXPECT_EQ(Md5(home, file), before[file]) << file;
        EXPECT_FALSE(std::filesystem::exists(home.file(".tsk")));
        EXPECT_TRUE(UnexpectedDialogs().empty());
    }
}
