/*
 * Drives the main window's opening, saving and renaming of tasks against real files in a program
 * home folder, and checks the dialogs raised, the locks held and the bytes on disk. A session
 * stands for one run of the program: it fills the tables, optionally solves them with a scripted
 * solver, saves, and on destruction releases its files. A later session in the same test then
 * opens those files as a restart would. The fixture shares the folder and the scripted dialogs
 * between sessions, so answers, typed names and chosen files have to be queued before the call
 * that raises the dialog. The tests cover new and renamed tasks, damaged or held files, stale
 * solutions, accuracy changes, the match lists and the range tables.
 */
#include "MainWindowFixture.h"
#include "ProgramHome.h"
#include "TestSupport.h"

#include "toolkit/Dialogs.h"
#include "toolkit/FileLock.h"
#include "toolkit/StringGrid.h"
#include "workspace/MatchForm.h"
#include "workspace/Program.h"
#include "workspace/TasksForm.h"
#include "workspace/core/RunData.h"
#include "workspace/core/SettingsFiles.h"
#include "workspace/core/TaskFiles.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using toolkit::mrCancel;
using toolkit::mrNo;
using toolkit::mrOk;
using Rows = std::vector<std::vector<std::string>>;

// One run of the program: the main window and the matching window in the program folder.
struct Session {
    Session()
    {
        form = program.Create<TTasksForm>(program);
        match = program.Create<TMatchForm>(program);
        program.StartupComplete = true;
        form->CreateResultsArea();
        form->show();
    }
    // What the exit does with the task: save if changed (asking), then release the files.
    ~Session() { form->CloseDataFiles(); }

    // Row 0 of a grid is its header, so input row r goes to grid row r + 1. The count is written
    // straight into the form's own counter through the reference, and the grid gets three rows
    // beyond the data but at least six: two rows give max(6, 5) = 6. Cells outside the given rows
    // are not blanked here. Both stamps run last, when the cells and the counter agree.
    void Fill(StringGrid* grid, int& count, const Rows& rows)
    {
        count = int(rows.size());
        grid->setRows(std::max(6, count + 3));
        for (int r = 0; r < count; ++r)
            for (int c = 0; c < int(rows[std::size_t(r)].size()); ++c)
                grid->setCellText(c, r + 1, rows[std::size_t(r)][std::size_t(c)]);
        form->BoxTotStamp(false);
        form->CntTotStamp(false);
    }
    // Pieces 400 "A" x2 and 300 x1; stock 1000 x3 at cost 5.
    void SmallTask()
    {
        // The numbers are kept small so that results can be checked by hand: 400 + 400 + 300 =
        // 1100 of pieces against three stock lengths of 1000.
        Fill(form->BoxGrid, form->PieceRowCount, {{"400", "2", "", "A"}, {"300", "1", "", ""}});
        Fill(form->CntGrid, form->StockRowCount, {{"1000", "3", "", "5"}});
    }
    // SmallTask solved as the engine would answer it.
    void Solve()
    {
        // Replaces the real engine, so the result is the same in each run and does not depend on a
        // search.
        form->SolverOverride = SolveWith([](RunData& d) {
            SolveSmallTask(d);
            d.Block.ResLastStock = 2;
        });
        // The settings and the tables are read into the form's data before the solver runs. A
        // failed ASSERT in this helper leaves only the helper, so a caller carries on with its
        // next line.
        form->GetOptSets();
        ASSERT_TRUE(form->GetGridData(0));
        form->RunSolver(true);
        ASSERT_TRUE(form->ResultPresent);
    }
    // Copies the cells as text for later comparison, starting below the header. It stops at the
    // end of the grid, so asking for more rows than exist gives a shorter result instead of a read
    // past the end.
    Rows Grid(StringGrid* grid, int rows) const
    {
        Rows out;
        for (int r = 1; r <= rows && r < grid->rows(); ++r) {
            out.emplace_back();
            for (int c = 0; c < grid->cols(); ++c)
                out.back().push_back(grid->cellText(c, r));
        }
        return out;
    }

    TProgram program;
    // Both windows are created through the program object, and the session never deletes them
    // itself.
    TTasksForm* form = nullptr;
    TMatchForm* match = nullptr;
};

// Gives each test a home folder and a dialog script of its own. Both outlive the sessions made in
// the test body, so files and recorded messages carry over from one session to the next.
class TaskOpenSave : public ::testing::Test {
protected:
    void SetUp() override
    {
        toolkit::ClearUnexpectedDialogs();
        // Task names such as "tasks/job.tsk" are relative, so the current folder has to be the
        // home folder before a session opens anything.
        QDir::setCurrent(home.path);
        std::filesystem::create_directories(home.file("tasks"));
    }
    // Runs after the sessions local to the test body are gone, so a dialog raised while one of
    // them closes is counted here too.
    void TearDown() override { EXPECT_TRUE(toolkit::UnexpectedDialogs().empty()); }

    std::string Read(const std::string& name) const { return testsupport::readFile(home.file(name.c_str())); }
    void Write(const std::string& name, const std::string& bytes) const
    {
        testsupport::writeFile(home.file(name.c_str()), bytes);
    }
    // Reads a damaged sample file from the source tree. Without the environment variable the root
    // comes from this source's own path: three steps up, from the file to "workspace", to "tests",
    // to the root. That fallback needs __FILE__ to be a path that still resolves after SetUp has
    // changed the current folder.
    static std::string Fixture(const char* name)
    {
        const char* source = std::getenv("STAVRIN_SOURCE_DIR");
        const std::filesystem::path root =
            source ? std::filesystem::path(source)
                   : std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
        return testsupport::readFile(root / "tests/data/workspace" / name);
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(home.file(name.c_str())); }

    // Opens the named task in a session; the new-task message is answered when it comes.
    void Load(Session& s, const std::string& name)
    {
        // The name in the settings is what LoadTask works from. A name without a file makes a new
        // task, which raises a message, so the caller queues an OK first in that case.
        s.program.Settings.Ini.TaskFileName = name;
        s.form->LoadTask();
    }
    // A solved task "tasks/job.tsk" with title, comment and matching lists, saved.
    void SaveSolvedJob()
    {
        // The session ends with this method, which releases the task file. Tests can therefore
        // open, replace or delete the three files straight afterwards.
        Session s;
        dialogs.setNextAnswer(mrOk); // "New task created"
        Load(s, "tasks/job.tsk");
        s.SmallTask();
        s.Solve();
        s.form->TitleEdit->setText(" Roof beams");
        s.form->CommentEdit->setText("two sets, oak");
        s.match->SetMatches({"material/oak.stc"}, {"samples/beams.spl", "samples/old.spl"});
        // With both arguments false the save is done without a question. With both true, as on
        // leaving, an unchanged task is skipped and a changed one is asked about.
        ASSERT_TRUE(s.form->SaveTask(false, false)) << dialogs.messages().join(" | ").toStdString();
    }

    ProgramHome home;
    toolkit::ScriptedDialogs dialogs;
};

TEST_F(TaskOpenSave, ANewTaskNameCreatesTheThreeFilesAtOnce)
{
    Session s;
    dialogs.setNextAnswer(mrOk);
    Load(s, "tasks/fresh.tsk");
    ASSERT_EQ(dialogs.messages(), QStringList{"New task created:  tasks/fresh.tsk"});
    EXPECT_TRUE(Exists("tasks/fresh.tsk"));
    EXPECT_TRUE(Exists("tasks/fresh.opt"));
    // A new task has no result yet, but its solution file is still written, in the fixed empty
    // form that other tests compare against as well.
    EXPECT_EQ(Read("tasks/fresh.res"), EmptySolutionFileBytes());
    EXPECT_EQ(s.form->TitleEdit->text(), " fresh");
    EXPECT_TRUE(s.form->windowTitle().endsWith(" 3.11  -  tasks/fresh.tsk"));
    // The new file is held: another program finds it in use.
    EXPECT_TRUE(toolkit::IsFileLocked(home.file("tasks/fresh.tsk")));
}

TEST_F(TaskOpenSave, ASolvedTaskReopensAfterARestartWithEverythingAndSavesTheSameBytes)
{
    // Declared outside the first session's block because the values have to survive its end and be
    // compared with what the second session shows.
    Rows pieces, stock, results;
    QString util, waste, title, comment, stamp;
    {
        Session s;
        dialogs.setNextAnswer(mrOk);
        Load(s, "tasks/job.tsk");
        s.SmallTask();
        s.Solve();
        s.form->TitleEdit->setText(" Roof beams");
        s.form->CommentEdit->setText("two sets, oak");
        s.match->SetMatches({"material/oak.stc"}, {"samples/beams.spl"});
        ASSERT_TRUE(s.form->SaveTask(false, false)) << dialogs.messages().join(" | ").toStdString();
        pieces = s.Grid(s.form->BoxGrid, 3);
        stock = s.Grid(s.form->CntGrid, 2);
        // LayoutRowCount limits the copy to the rows the solution fills, and the second session
        // has to arrive at the same count for the comparison to hold.
        results = s.Grid(s.form->ResultGrid, s.form->LayoutRowCount);
        util = s.form->UtilEd->text();
        waste = s.form->WastEd->text();
        stamp = s.form->ResultStamp();
        // Leaving asks nothing: nothing changed since the save.
        EXPECT_TRUE(s.form->SaveTask(true, true));
    }
    // Read once the first session has closed, so these are the bytes left after the exit as well
    // as after the save.
    const std::string tsk = Read("tasks/job.tsk"), opt = Read("tasks/job.opt"), res = Read("tasks/job.res");
    // Keeps the byte comparison at the end from passing on two files that hold next to nothing.
    EXPECT_GT(res.size(), 8u);
    // No answer is queued for the reopening: the three files exist and agree, so the message count
    // has to stay where it is.
    const int messages = int(dialogs.messages().size());

    Session s;
    Load(s, "tasks/job.tsk");
    EXPECT_EQ(int(dialogs.messages().size()), messages) << dialogs.messages().join(" | ").toStdString();
    EXPECT_EQ(s.Grid(s.form->BoxGrid, 3), pieces);
    EXPECT_EQ(s.Grid(s.form->CntGrid, 2), stock);
    EXPECT_EQ(s.form->PieceRowCount, 2);
    EXPECT_EQ(s.form->StockRowCount, 1);
    EXPECT_EQ(s.form->TitleEdit->text(), " Roof beams");
    EXPECT_EQ(s.form->CommentEdit->text().trimmed(), "two sets, oak");
    EXPECT_EQ(s.match->StockNames(), std::vector<std::string>{"material/oak.stc"});
    EXPECT_EQ(s.match->SampleNames(), std::vector<std::string>{"samples/beams.spl"});
    ASSERT_TRUE(s.form->ResultPresent);
    EXPECT_FALSE(s.form->ResultStale);
    // The pieces take 1100 of the two stock lengths used, 2000 in all. That is 55 percent, held as
    // 55000, so the value is in thousandths of a percent.
    EXPECT_EQ(s.form->ResUtilization, 55000);
    EXPECT_EQ(s.Grid(s.form->ResultGrid, s.form->LayoutRowCount), results);
    EXPECT_FALSE(results.empty());
    EXPECT_EQ(s.form->UtilEd->text(), util);
    EXPECT_EQ(s.form->WastEd->text(), waste);
    EXPECT_EQ(s.form->ResultStamp(), stamp);

    // Saves without the changed check, so the files really are written again. Equal bytes then
    // show that loading lost nothing and that nothing in them varies from one save to the next.
    ASSERT_TRUE(s.form->SaveTask(false, false)) << dialogs.messages().join(" | ").toStdString();
    EXPECT_EQ(Read("tasks/job.tsk"), tsk);
    EXPECT_EQ(Read("tasks/job.opt"), opt);
    EXPECT_EQ(Read("tasks/job.res"), res);
}

TEST_F(TaskOpenSave, AnUnchangedTaskIsNotWrittenWhenOnlyChangesAreSaved)
{
    SaveSolvedJob();
    Session s;
    Load(s, "tasks/job.tsk");
    // The option file serves as a probe: a save would write it again, so its absence after
    // SaveTask shows that no save took place.
    std::filesystem::remove(home.file("tasks/job.opt"));
    const int messages = int(dialogs.messages().size());
    EXPECT_TRUE(s.form->SaveTask(true, true));
    EXPECT_EQ(int(dialogs.messages().size()), messages);
    EXPECT_FALSE(Exists("tasks/job.opt"));
    // A changed comment asks, and No writes nothing.
    s.form->CommentEdit->setText("changed");
    dialogs.setNextAnswer(mrNo);
    EXPECT_TRUE(s.form->SaveTask(true, true));
    EXPECT_EQ(dialogs.messages().back(), "Save current task data\rin:  tasks/job.tsk ?");
    EXPECT_FALSE(Exists("tasks/job.opt"));
    // Answering No did not mark the task as saved, so the next call asks again. Cancel is the
    // answer that returns false, which tells the caller not to go on, while No returns true.
    dialogs.setNextAnswer(mrCancel);
    EXPECT_FALSE(s.form->SaveTask(true, true));
    // A changed match list counts as a change too.
    s.form->CommentEdit->setText(" two sets, oak");
    // The comment was first put back to the text it has after loading, with the leading space, so
    // the match lists are the one difference left to detect.
    s.match->SetMatches({}, {});
    dialogs.setNextAnswer(toolkit::mrYes);
    EXPECT_TRUE(s.form->SaveTask(true, true));
    EXPECT_TRUE(Exists("tasks/job.opt"));
}

TEST_F(TaskOpenSave, ATaskChangedAfterItsSolutionStoresTheEmptySolution)
{
    {
        Session s;
        dialogs.setNextAnswer(mrOk);
        Load(s, "tasks/job.tsk");
        s.SmallTask();
        s.Solve();
        // Raises the first piece's quantity from 2 to 3 after the solve, so the solution no longer
        // belongs to the tables.
        s.Fill(s.form->BoxGrid, s.form->PieceRowCount, {{"400", "3", "", "A"}, {"300", "1", "", ""}});
        s.form->ColorResults();
        ASSERT_TRUE(s.form->ResultStale);
        ASSERT_TRUE(s.form->SaveTask(false, false)) << dialogs.messages().join(" | ").toStdString();
    }
    // A solution of other quantities is not stored: the save puts the empty form in its place, and
    // the reopened task therefore has no result, though it keeps the new quantity.
    EXPECT_EQ(Read("tasks/job.res"), EmptySolutionFileBytes());
    Session s;
    Load(s, "tasks/job.tsk");
    EXPECT_FALSE(s.form->ResultPresent);
    EXPECT_EQ(s.form->LayoutRowCount, 0);
    EXPECT_EQ(s.form->BoxGrid->cellText(1, 1), "3");
}

TEST_F(TaskOpenSave, ATaskSavedAtOneAccuracyReopensAtAnotherWithEqualValues)
{
    SaveSolvedJob();
    Session s;
    // The accuracy is set in the live number format and in the settings, and before the load,
    // since the stored values are scaled to it while they are read.
    s.program.Number.sizeAccuracy = 3;
    s.program.Number.update();
    s.program.Settings.Ini.Format.SizeAccuracy = 3;
    Load(s, "tasks/job.tsk");
    ASSERT_TRUE(s.form->ResultPresent);
    const engine::ExchangeBlock& b = s.form->Vela->Block;
    // At three decimals a length is held times 1000: two stock lengths of 1000 give 2000000, and
    // 2000 - 1100 = 900 of waste gives 900000. Values left in the scale they were saved in would
    // differ by a power of ten.
    EXPECT_EQ(b.ResStockLength, 2000000);
    EXPECT_EQ(b.ResWaste, 900000);
    EXPECT_EQ(s.form->Vela->MaxUsedStockLength, 1000000);
    EXPECT_EQ(b.StockGrLth[1], 1000000);
    // Cost has its own accuracy, which stays as it was: two pieces of stock at 5 cost 10, held
    // with two decimals as 1000.
    EXPECT_EQ(b.ResCost, 1000);
    // The cell shows the length as it was typed, without decimals added for the finer accuracy.
    EXPECT_EQ(s.form->BoxGrid->cellText(0, 1), "400");
}

TEST_F(TaskOpenSave, GarbageAndTruncatedTaskFilesAreReportedAndLeftAsTheyWere)
{
    for (const char* fixture : {"garbage-text.tsk", "truncated-in-stock-block.tsk"}) {
        const std::string bytes = Fixture(fixture);
        ASSERT_FALSE(bytes.empty()) << fixture;
        // The option file gets text that is no valid option file either, so both a rewrite and a
        // reset of it would show in the comparison after the session.
        Write("tasks/bad.tsk", bytes);
        Write("tasks/bad.opt", "kept as it is");
        {
            Session s;
            dialogs.setNextAnswer(mrOk);
            Load(s, "tasks/bad.tsk");
            ASSERT_FALSE(dialogs.messages().isEmpty());
            EXPECT_EQ(dialogs.messages().back(), "Task file access error.") << fixture;
            EXPECT_EQ(s.form->BoxGrid->cellText(0, 1), "") << fixture;
            // The row count is checked along with the cell, because a file cut off in the middle
            // could otherwise leave a count for rows that were never filled.
            EXPECT_EQ(s.form->PieceRowCount, 0) << fixture;
            // The exit saves only a changed task: nothing is written over the file.
            EXPECT_TRUE(s.form->SaveTask(true, true));
        }
        EXPECT_EQ(Read("tasks/bad.tsk"), bytes) << fixture;
        EXPECT_EQ(Read("tasks/bad.opt"), "kept as it is") << fixture;
        // A damaged task is not treated as a new one: a new name would have got an empty solution
        // file at once.
        EXPECT_FALSE(Exists("tasks/bad.res")) << fixture;
    }
}

TEST_F(TaskOpenSave, AnUnreadableSolutionLeavesTheTaskLoadedWithoutOneAndTheFileAsItWas)
{
    SaveSolvedJob();
    const std::string tsk = Read("tasks/job.tsk");
    for (const char* fixture :
         {"garbage-text.res", "truncated-after-counts.res", "stock-types-over-limit.res",
          "layout-rows-over-limit.res", "layouts-over-limit.res"}) {
        const std::string bytes = Fixture(fixture);
        ASSERT_FALSE(bytes.empty()) << fixture;
        // Only the solution file is replaced. The task and option files stay as saved, so the
        // tables and the title have to load normally.
        Write("tasks/job.res", bytes);
        {
            Session s;
            dialogs.setNextAnswer(mrOk);
            Load(s, "tasks/job.tsk");
            ASSERT_FALSE(dialogs.messages().isEmpty());
            EXPECT_EQ(dialogs.messages().back(), "Solution file reading error") << fixture;
            EXPECT_FALSE(s.form->ResultPresent) << fixture;
            EXPECT_EQ(s.form->BoxGrid->cellText(0, 1), "400") << fixture;
            EXPECT_EQ(s.form->BoxGrid->cellText(2, 1), "") << fixture; // Left emptied
            EXPECT_EQ(s.form->TitleEdit->text(), " Roof beams") << fixture;
            // Files that break off or exceed a limit fail after part of them has been read, so the
            // engine data has to be emptied again and no half-read solution is left in it.
            EXPECT_EQ(s.form->Vela->StockGrCount, 0) << fixture;
            // A failed solution does not count as a change to the task, so leaving asks nothing
            // and the damaged file keeps its bytes.
            EXPECT_TRUE(s.form->SaveTask(true, true));
        }
        EXPECT_EQ(Read("tasks/job.res"), bytes) << fixture;
        EXPECT_EQ(Read("tasks/job.tsk"), tsk) << fixture;
    }
    // A missing solution file gets its empty form.
    std::filesystem::remove(home.file("tasks/job.res"));
    Session s;
    dialogs.setNextAnswer(mrOk);
    Load(s, "tasks/job.tsk");
    EXPECT_EQ(dialogs.messages().back(), "Solution file reading error");
    // An absent file and an unreadable one raise the same message but are treated differently: the
    // absent one is written in its empty form, the unreadable one is left alone.
    EXPECT_EQ(Read("tasks/job.res"), EmptySolutionFileBytes());
}

TEST_F(TaskOpenSave, ATaskFileHeldElsewhereIsNeitherCreatedNewNorWrittenOver)
{
    SaveSolvedJob();
    const std::string tsk = Read("tasks/job.tsk");
    toolkit::LockedFile other;
    // The lock is taken before the session starts and, being declared first, is released after the
    // session has ended, so the file is held for the whole of its life.
    ASSERT_EQ(other.open(home.file("tasks/job.tsk"), toolkit::LockedFile::Mode::Read),
              toolkit::LockedFile::Status::Ok);
    Session s;
    dialogs.setNextAnswer(mrOk);
    Load(s, "tasks/job.tsk");
    ASSERT_FALSE(dialogs.messages().isEmpty());
    EXPECT_EQ(dialogs.messages().back(), "Task file access error.");
    // Gives the form contents that differ from the file, so a save that got past the lock would
    // show in the bytes compared below.
    s.Fill(s.form->BoxGrid, s.form->PieceRowCount, {{"100", "1", "", ""}});
    dialogs.setNextAnswer(mrOk);
    EXPECT_FALSE(s.form->SaveTask(false, false));
    EXPECT_TRUE(dialogs.messages().back().startsWith("File is already in use\rTask file:\rtasks/job.tsk"));
    EXPECT_EQ(Read("tasks/job.tsk"), tsk);
}

TEST_F(TaskOpenSave, AFailedSaveReportsItAndKeepsTheTaskUnsaved)
{
    SaveSolvedJob();
    Session s;
    Load(s, "tasks/job.tsk");
    // This stamp is what the form was last saved as. It may move only when a save succeeds;
    // otherwise leaving the program would take lost changes for stored ones.
    const QString saved = s.form->SavedTaskStamp;
    s.Fill(s.form->BoxGrid, s.form->PieceRowCount, {{"100", "1", "", ""}});
    // The solution file's name is taken by a folder: neither form can be written.
    std::filesystem::remove(home.file("tasks/job.res"));
    // The folder gets a child because an empty one could be removed or replaced by a rename. One
    // that is not empty keeps the name blocked.
    std::filesystem::create_directories(home.file("tasks/job.res/x"));
    // Two answers are needed, because the save reports twice: once for the solution file and once
    // more for the empty form it then tries to write.
    dialogs.setNextAnswer(mrOk);
    dialogs.setNextAnswer(mrOk);
    EXPECT_FALSE(s.form->SaveTask(false, false));
    const QStringList m = dialogs.messages();
    // The indexes below count back from the end, so a shorter list has to stop the test here.
    ASSERT_GE(m.size(), 2);
    EXPECT_EQ(m[m.size() - 2], "Solution file write error");
    EXPECT_EQ(m[m.size() - 1], "Empty result file write error");
    EXPECT_EQ(s.form->SavedTaskStamp, saved);

    // A task in a folder that does not exist: the task file itself fails, nothing else is written.
    s.program.Settings.Ini.TaskFileName = "gone/job.tsk";
    dialogs.setNextAnswer(mrOk);
    EXPECT_FALSE(s.form->SaveTask(false, false));
    EXPECT_EQ(dialogs.messages().back(), "Task file write error");
    EXPECT_EQ(s.form->SavedTaskStamp, saved);
    // Saving does not create the missing folder.
    EXPECT_FALSE(Exists("gone"));
}

TEST_F(TaskOpenSave, NewTaskNamesAreCheckedBeforeTheTaskIsCreated)
{
    SaveSolvedJob();
    Session s;
    Load(s, "tasks/job.tsk");
    std::filesystem::create_directories(home.file("tasks/sub"));
    // The messages so far are skipped later with mid(before). The script below is used in turn:
    // "job" is refused with OK, "bad*name" with OK, and "nowhere/x" with Cancel, which ends the
    // questions.
    const int before = int(dialogs.messages().size());

    // An existing name: OK asks again, Cancel leaves everything as it was.
    dialogs.setNextInput("job");
    dialogs.setNextAnswer(mrOk);
    dialogs.setNextInput("bad*name");
    dialogs.setNextAnswer(mrOk);
    dialogs.setNextInput("nowhere/x");
    dialogs.setNextAnswer(mrCancel);
    // The second argument selects the new-task route, where a name is typed. With false the name
    // comes from the file dialog. A typed "job" is completed to "tasks/job.tsk", using the current
    // task's folder and the task ending.
    EXPECT_FALSE(s.form->OpenTask(false, true));
    const QStringList m = dialogs.messages().mid(before);
    ASSERT_EQ(m.size(), 3);
    EXPECT_EQ(m[0], "File already exists:\rtasks/job.tsk\rPlease enter another file name...");
    EXPECT_TRUE(m[1].startsWith("File name can not contain\rthe following symbols:"));
    EXPECT_EQ(m[2], "Path does not exist:\rnowhere");
    EXPECT_EQ(s.program.Settings.Ini.TaskFileName, "tasks/job.tsk");
    EXPECT_TRUE(toolkit::IsFileLocked(home.file("tasks/job.tsk")));

    // A folder below the current task's folder is accepted.
    dialogs.setNextInput("sub/second");
    dialogs.setNextAnswer(mrOk); // "New task created"
    EXPECT_TRUE(s.form->OpenTask(false, true));
    EXPECT_EQ(s.program.Settings.Ini.TaskFileName, "tasks/sub/second.tsk");
    EXPECT_TRUE(Exists("tasks/sub/second.res"));
    // The default title is the file name alone, without folder or ending, after one leading space.
    EXPECT_EQ(s.form->TitleEdit->text(), " second");
    // The old task file is released, the new one held.
    EXPECT_FALSE(toolkit::IsFileLocked(home.file("tasks/job.tsk")));
    EXPECT_TRUE(toolkit::IsFileLocked(home.file("tasks/sub/second.tsk")));
}

TEST_F(TaskOpenSave, OpeningATaskInUseWarnsAndOpeningAnotherLoadsIt)
{
    SaveSolvedJob();
    // A copy under another name, so that the task to be found in use is a valid one and the lock
    // is the only thing wrong with it.
    Write("tasks/other.tsk", Read("tasks/job.tsk"));
    Session s;
    dialogs.setNextAnswer(mrOk);
    Load(s, "tasks/fresh.tsk");
    toolkit::LockedFile other;
    ASSERT_EQ(other.open(home.file("tasks/other.tsk"), toolkit::LockedFile::Mode::Read),
              toolkit::LockedFile::Status::Ok);
    // The queue follows the course of the dialogs: the held file is chosen, the warning is
    // answered with OK, the file dialog comes again and "job" is chosen.
    dialogs.setNextFileName(QString::fromStdString(home.file("tasks/other.tsk")));
    dialogs.setNextAnswer(mrOk);
    dialogs.setNextFileName(QString::fromStdString(home.file("tasks/job.tsk")));
    EXPECT_TRUE(s.form->OpenTask(false, false));
    EXPECT_TRUE(dialogs.messages().contains(
        "File is already in use\rTask file:\rtasks/other.tsk\rPlease choose another file name"));
    // The dialog returns full paths, yet the name is kept relative to the program folder, and the
    // message shows it the same way.
    EXPECT_EQ(s.program.Settings.Ini.TaskFileName, "tasks/job.tsk");
    EXPECT_TRUE(s.form->ResultPresent);
    EXPECT_EQ(s.form->TitleEdit->text(), " Roof beams");
}

TEST_F(TaskOpenSave, SaveAsGivesADefaultTitleTheNewNameAndKeepsATypedOne)
{
    Session s;
    dialogs.setNextAnswer(mrOk);
    Load(s, "tasks/first.tsk");
    dialogs.setNextFileName(QString::fromStdString(home.file("tasks/second.tsk")));
    s.form->SaveTaskAs();
    EXPECT_EQ(s.program.Settings.Ini.TaskFileName, "tasks/second.tsk");
    // The title was still the default " first" derived from the old name, so it follows the new
    // one. A title that differs from that default is kept, as the second half shows.
    EXPECT_EQ(s.form->TitleEdit->text(), " second");
    EXPECT_TRUE(Exists("tasks/second.opt"));
    // Renaming moves the lock as well: the new file is held and the old one is free for other
    // programs.
    EXPECT_TRUE(toolkit::IsFileLocked(home.file("tasks/second.tsk")));
    EXPECT_FALSE(toolkit::IsFileLocked(home.file("tasks/first.tsk")));

    s.form->TitleEdit->setText(" My own title");
    dialogs.setNextFileName(QString::fromStdString(home.file("tasks/third.tsk")));
    s.form->SaveTaskAs();
    EXPECT_EQ(s.form->TitleEdit->text(), " My own title");
    EXPECT_TRUE(s.form->windowTitle().endsWith("tasks/third.tsk"));
}

TEST_F(TaskOpenSave, MatchingListsRefuseDuplicatesInAnyCaseAndReorder)
{
    Session s;
    TMatchForm& m = *s.match;
    s.program.Settings.Ini.StockFileName = "material/Oak.stc";
    m.ShowSamplePage(false);
    // Adds the stock list named in the settings to the page shown, so each of these two clicks is
    // prepared by setting StockFileName first.
    m.CurrButClick();
    s.program.Settings.Ini.StockFileName = "material/OAK.STC";
    dialogs.setNextAnswer(mrOk);
    m.CurrButClick();
    EXPECT_EQ(dialogs.messages().back(), "Current Stock file is already listed:\rmaterial/OAK.STC");
    dialogs.setNextFileName(QString::fromStdString(home.file("material/pine.stc")));
    // The chosen full path is stored relative to the program folder. The result still has "Oak" in
    // its first spelling, which shows that the refused entry replaced nothing.
    m.AddButClick();
    EXPECT_EQ(m.StockNames(), (std::vector<std::string>{"material/Oak.stc", "material/pine.stc"}));

    dialogs.setNextAnswer(mrOk);
    m.StockList->clearSelection();
    m.StockList->setCurrentRow(-1);
    // With no current row there is nothing to move, so the button answers with a message instead
    // of using row -1.
    m.MoveButClick();
    EXPECT_EQ(dialogs.messages().back(), "Select an item to place first");
    m.StockList->setCurrentRow(1);
    m.MoveButClick();
    EXPECT_EQ(m.StockNames().front(), "material/pine.stc");
    // The selection goes along with the moved item from row 1 to row 0, so a repeated click would
    // act on the same item.
    EXPECT_EQ(m.StockList->currentRow(), 0);
    // The stamp depends on the order and ends each name with a line break. Moving an entry
    // therefore counts as a change to the task, like adding one.
    EXPECT_EQ(m.MatchStamp(), "material/pine.stc\r\nmaterial/Oak.stc\r\n");

    EXPECT_TRUE(m.CheckStock("MATERIAL/pine.stc"));
    dialogs.setNextAnswer(mrOk);
    EXPECT_FALSE(m.CheckStock("material/birch.stc"));
    EXPECT_EQ(dialogs.messages().back(),
              "This Stock List is not associated with\ra current task.  Check Material Match.");
    EXPECT_TRUE(m.CheckSampl("samples/anything.spl")); // an empty list matches everything

    m.StockList->setCurrentRow(0);
    m.RemoveButClick();
    EXPECT_EQ(m.StockNames(), std::vector<std::string>{"material/Oak.stc"});
}

TEST_F(TaskOpenSave, OpenWithMatchesLoadsTheFirstSampleListEvenWithoutStockLists)
{
    {
        Session s;
        dialogs.setNextAnswer(mrOk);
        Load(s, "tasks/job.tsk");
        // Two sample lists and no stock list: the first sample list alone should be loaded, and
        // the empty stock side should not prevent it.
        s.match->SetMatches({}, {"samples/beams.spl", "samples/old.spl"});
        ASSERT_TRUE(s.form->SaveTask(false, false));
    }
    std::filesystem::create_directories(home.file("samples"));
    // The first entry has to exist on disk, because OpenWithMatches does not load a list whose
    // file is missing.
    Write("samples/beams.spl", "list");
    Session s;
    dialogs.setNextAnswer(mrOk);
    Load(s, "tasks/fresh.tsk");
    // Stands in for the window that loads the lists and records the names it is given. Stock names
    // get a prefix, so one vector shows both which kind was asked for and in what order.
    struct Lists : StockListLoader {
        std::vector<std::string> loaded;
        void LoadSample(const std::string& name) override { loaded.push_back(name); }
        void LoadStock(const std::string& name) override { loaded.push_back("stock " + name); }
        void ReleaseList(bool) override {}
        void HoldList(bool) override {}
    } lists;
    std::vector<std::string>& loaded = lists.loaded;
    s.form->Outputs.stockLists = &lists;
    const int before = int(dialogs.messages().size());
    dialogs.setNextFileName(QString::fromStdString(home.file("tasks/job.tsk")));
    dialogs.setNextAnswer(mrOk);
    s.form->OpenWithMatches();
    EXPECT_EQ(dialogs.messages().mid(before), QStringList{"No any matching Stock files to open listed"});
    EXPECT_EQ(loaded, std::vector<std::string>{"samples/beams.spl"});
    EXPECT_EQ(s.program.Settings.Ini.SampleFileName, "samples/beams.spl");

    // A first entry that does not exist is not loaded.
    s.match->SetMatches({"material/none.stc"}, {});
    // Saved before the same task is opened again, because opening takes the match lists from its
    // files and would bring back the old ones.
    ASSERT_TRUE(s.form->SaveTask(false, false));
    dialogs.setNextFileName(QString::fromStdString(home.file("tasks/job.tsk")));
    dialogs.setNextAnswer(mrOk);
    dialogs.setNextAnswer(mrOk);
    s.form->OpenWithMatches();
    const QStringList m = dialogs.messages();
    EXPECT_TRUE(m.contains("Can't open matching Stock file:\rmaterial/none.stc"));
    EXPECT_EQ(m.back(), "No any matching Sample files to open listed");
    // Still the one entry from the first opening: neither the missing stock list nor the empty
    // sample side led to a load.
    EXPECT_EQ(loaded.size(), 1u);
}

// However a task comes from its file, the range table keeps its three rows and the range results
// their two, all in view; a click where a fourth row would stand and the keys typed after it
// change no cell.
TEST_F(TaskOpenSave, LoadedRangeTablesKeepTheirRowsAndTypingBelowThemChangesNoCell)
{
    const Rows range{{"6000", "10"}, {"100", "1"}, {"3000", "5"}};
    Rows pieces;
    {
        Session s;
        dialogs.setNextAnswer(mrOk);
        Load(s, "tasks/range.tsk");
        s.SmallTask();
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 2; ++c)
                s.form->srsGrid->setCellText(c, r + 1, range[std::size_t(r)][std::size_t(c)]);
        // Switches the task to range mode before the save, so that each way of opening below has
        // to bring the range tables into view by itself.
        s.form->srsCheck->click();
        ASSERT_TRUE(s.form->SaveTask(false, false)) << dialogs.messages().join(" | ").toStdString();
        pieces = s.Grid(s.form->BoxGrid, 3);
    }
    const QString file = QString::fromStdString(home.file("tasks/range.tsk"));
    // Puts the session on a different task first, so that opening the range task is a real change
    // of task, and leaves its file queued for the dialog.
    auto openFirst = [&](Session& s) {
        dialogs.setNextAnswer(mrOk);
        Load(s, "tasks/other.tsk");
        dialogs.setNextFileName(file);
    };
    // Pairs a way of opening with the name that is printed when a check fails for it, so the same
    // checks can run on each.
    struct Way {
        const char* name;
        std::function<void(Session&)> load;
    };
    const Way ways[] = {
        {"start-up",
         [&](Session& s) {
             s.program.Settings.Ini.TaskFileName = "tasks/range.tsk";
             s.form->LoadLastTask();
         }},
        {"Open",
         [&](Session& s) {
             openFirst(s);
             s.form->OpenTask(true, false);
         }},
        {"Open with Matches",
         [&](Session& s) {
             openFirst(s);
             dialogs.setNextAnswer(mrOk); // no stock lists listed
             dialogs.setNextAnswer(mrOk); // no sample lists listed
             s.form->OpenWithMatches();
         }},
    };
    for (const Way& way : ways) {
        Session s;
        way.load(s);
        ASSERT_EQ(s.program.Settings.Ini.TaskFileName, "tasks/range.tsk") << way.name;
        StringGrid* srs = s.form->srsGrid;
        StringGrid* res = s.form->srsResGrid;
        // The counts include the header row: three range rows give 4, and two result rows give 3.
        EXPECT_EQ(srs->rows(), 4) << way.name;
        EXPECT_EQ(res->rows(), 3) << way.name;
        EXPECT_EQ(s.Grid(srs, 3), range) << way.name;
        // Taken from the loaded task before the click, because what matters is that the click and
        // the keys change nothing, whatever the results are.
        const Rows results = s.Grid(res, 2);

        // Saved in range mode: the range tables show, and the "Range" box says so.
        s.form->activateWindow();
        // Without an active window there is no focus widget, and the typing below would be skipped
        // without testing anything.
        ASSERT_TRUE(QTest::qWaitForWindowActive(s.form));
        ASSERT_TRUE(srs->isVisible()) << way.name;
        EXPECT_TRUE(s.form->srsCheck->isChecked()) << way.name;
        QTest::qWait(20);
        // A visible scroll bar would mean that the table has more rows than fit, which is how an
        // extra row would first show.
        EXPECT_FALSE(srs->verticalScrollBar()->isVisible()) << way.name;
        EXPECT_FALSE(res->verticalScrollBar()->isVisible()) << way.name;
        EXPECT_EQ(srs->visibleRows(), 3) << way.name;

        // Below Minimum, one row down.
        const QRect minimum = srs->visualRect(srs->model()->index(2, 0));
        // The centre of the third data row is moved down by one row height, to where a fourth row
        // would be, and converted from the grid's viewport to the form's coordinates.
        const QPoint below = srs->viewport()->mapTo(s.form, minimum.center() + QPoint(0, minimum.height()));
        // The click has to go to whatever widget really lies at that point, as a user's click
        // would, so it is looked up instead of being sent to the grid.
        QWidget* target = s.form->childAt(below);
        ASSERT_NE(target, nullptr) << way.name;
        EXPECT_FALSE(srs->isAncestorOf(target)) << way.name << ": no row of the range table there";
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(s.form, below));
        // The focus widget is asked for again before each key, since a key may move the focus or
        // open an editor that takes the next one.
        for (const char key : {'1', '2', '3'})
            if (QWidget* focused = QApplication::focusWidget())
                QTest::keyClick(focused, key);
        // Return would commit an edit that had been opened, so a stray one would reach a cell and
        // show in the comparisons.
        if (QWidget* focused = QApplication::focusWidget())
            QTest::keyClick(focused, Qt::Key_Return);
        QTest::qWait(20);
        EXPECT_EQ(s.Grid(srs, 3), range) << way.name;
        EXPECT_EQ(s.Grid(res, 2), results) << way.name;
        // The pieces table is compared too, because keys that miss the range table could land in
        // another one.
        EXPECT_EQ(s.Grid(s.form->BoxGrid, 3), pieces) << way.name;
        EXPECT_FALSE(srs->editing()) << way.name;
    }
}

TEST_F(TaskOpenSave, CtrlSAsksBeforeSavingAndTheMenuEntryDoesNot)
{
    Session s;
    dialogs.setNextAnswer(mrOk);
    Load(s, "tasks/job.tsk");
    s.form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(s.form));
    s.form->CommentEdit->setText("changed");
    const int before = int(dialogs.messages().size());
    dialogs.setNextAnswer(mrNo);
    QTest::keyClick(s.form, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(dialogs.messages().mid(before), QStringList{"Save current task data\rin:  tasks/job.tsk ?"});
    // The stamp joins title and comment without the title's leading space. After No it is still
    // "job", so the new comment does not count as saved.
    EXPECT_EQ(s.form->SavedTitleStamp, "job");

    QAction* save = nullptr;
    // The entry is looked up by its caption, in which the ampersand marks the shortcut letter. The
    // check after the loop turns a changed caption into a failure instead of a null pointer call.
    for (QAction* a : s.form->TaskPopup->actions())
        if (a->text().startsWith("&Save task"))
            save = a;
    ASSERT_NE(save, nullptr);
    save->trigger();
    // One more than before, and that one is the question from Ctrl+S: the menu entry added none.
    EXPECT_EQ(int(dialogs.messages().size()), before + 1);
    EXPECT_EQ(s.form->SavedTitleStamp, "jobchanged");
}

TEST_F(TaskOpenSave, TheTaskMenuOffersLabelsOnlyForACurrentSolution)
{
    SaveSolvedJob();
    Session s;
    Load(s, "tasks/job.tsk");
    ASSERT_TRUE(s.form->ResultPresent);
    // The state of the labels entry is set when the menu is opened, so the menu has to be closed
    // and opened again after the tables change.
    s.form->TaskFileButClick();
    EXPECT_TRUE(s.form->TaskPopup->isVisible());
    EXPECT_TRUE(s.form->PrintLabelsItem->isEnabled());
    s.form->TaskPopup->hide();
    s.Fill(s.form->BoxGrid, s.form->PieceRowCount, {{"400", "5", "", "A"}, {"300", "1", "", ""}});
    s.form->ColorResults();
    s.form->TaskFileButClick();
    EXPECT_FALSE(s.form->PrintLabelsItem->isEnabled());
    s.form->TaskPopup->hide();
}

TEST_F(TaskOpenSave, ClearAllTablesAsksFirst)
{
    SaveSolvedJob();
    Session s;
    Load(s, "tasks/job.tsk");
    dialogs.setNextAnswer(mrCancel);
    s.form->ClearAllTables();
    EXPECT_EQ(dialogs.messages().back(), "Clear all Task page tables ?");
    EXPECT_EQ(s.form->BoxGrid->cellText(0, 1), "400");
    EXPECT_TRUE(s.form->ResultPresent);
    dialogs.setNextAnswer(mrOk);
    s.form->ClearAllTables();
    EXPECT_EQ(s.form->BoxGrid->cellText(0, 1), "");
    // The stock table and the solution go along with the pieces, so no result is left that belongs
    // to tables no longer there.
    EXPECT_EQ(s.form->CntGrid->cellText(0, 1), "");
    EXPECT_FALSE(s.form->ResultPresent);
}

TEST_F(TaskOpenSave, CellsThatTodaysChecksRefuseAreMarkedAndTheTaskIsKept)
{
    struct Case {
        int sizeAccuracy, costAccuracy; // at the reopening
        const char *pieceSize, *cost;
        // A pointer to member names the grid without a form, since each case is run with a session
        // created later. It is applied to that session's form as (s.form->*c.grid).
        StringGrid* TTasksForm::*grid;
        int col;
    };
    // A cost of 5000000 passes at two decimals, not at three; a size of 0.4 becomes 0 at none.
    const Case cases[] = {{2, 3, "400", "5000000", &TTasksForm::CntGrid, 3},
                          {0, 2, "0.4", "5", &TTasksForm::BoxGrid, 0}};
    for (const Case& c : cases) {
        {
            Session s;
            dialogs.setNextAnswer(mrOk);
            Load(s, "tasks/old.tsk");
            s.Fill(s.form->BoxGrid, s.form->PieceRowCount,
                   {{c.pieceSize, "2", "", "A"}, {"300", "1", "", ""}});
            s.Fill(s.form->CntGrid, s.form->StockRowCount, {{"1000", "3", "", c.cost}});
            s.form->TitleEdit->setText(" Old job");
            ASSERT_TRUE(s.form->SaveTask(false, false));
        }
        dialogs.clear();
        Session s;
        s.program.Settings.Ini.Format.SizeAccuracy = c.sizeAccuracy;
        s.program.Settings.Ini.Format.CostAccuracy = c.costAccuracy;
        // Applied before the load, so the saved cells are checked under the new accuracy and not
        // under the one they were typed with.
        ApplySettings(s.program.Settings, s.program.Number);
        Load(s, "tasks/old.tsk");
        EXPECT_FALSE(dialogs.messages().contains("Task file access error.")) << c.cost;
        EXPECT_EQ(s.form->PieceRowCount, 2);
        EXPECT_EQ(s.form->StockRowCount, 1);
        EXPECT_EQ(s.form->TitleEdit->text(), " Old job");
        EXPECT_EQ(s.form->BoxGrid->cellText(3, 1), "A");
        // The refused cell keeps its text and gets a question mark at its end. The rest of the row
        // and the other rows load as usual, so the user can correct that one cell.
        EXPECT_TRUE((s.form->*c.grid)->cellText(c.col, 1).ends_with("?"))
            << (s.form->*c.grid)->cellText(c.col, 1);
        // Makes the next case start from a name without a task file, as the first one did.
        std::filesystem::remove(home.file("tasks/old.tsk"));
        dialogs.clear();
    }
}

TEST_F(TaskOpenSave, AMissingOptionFileLeavesTheFileNameAsTitleOnEveryOpening)
{
    SaveSolvedJob();
    std::filesystem::remove(home.file("tasks/job.opt"));
    // Opened twice because the first opening could leave something behind, such as an option file
    // without a title, that the second would then read.
    for (int opening = 1; opening <= 2; ++opening) {
        Session s;
        Load(s, "tasks/job.tsk");
        EXPECT_EQ(s.form->TitleEdit->text(), " job") << opening;
        // The tables come from the task file, so they are complete even though the title has to be
        // derived from the file name.
        EXPECT_EQ(s.form->PieceRowCount, 2) << opening;
    }
    dialogs.clear();
}

} // namespace

namespace {

// A stored solution is checked against the tables it is opened with: one of another task is shown
// as past, never as the current solution.
TEST_F(TaskOpenSave, ASolutionOfAnotherTaskIsShownAsPast)
{
    SaveSolvedJob();
    const std::string res = Read("tasks/job.res");
    {
        Session s;
        dialogs.setNextAnswer(mrOk); // "New task created"
        Load(s, "tasks/other.tsk");
        s.Fill(s.form->BoxGrid, s.form->PieceRowCount, {{"1200", "1", "", ""}, {"850.5", "2", "", ""}});
        s.Fill(s.form->CntGrid, s.form->StockRowCount, {{"6000", "2", "", ""}, {"4000", "1", "", ""}});
        ASSERT_TRUE(s.form->SaveTask(false, false));
    }
    // Puts a solution file that is valid in itself beside tables it was not computed for. Reading
    // it succeeds, so only a comparison with the tables can tell.
    Write("tasks/other.res", Read("tasks/job.res"));
    const int messages = int(dialogs.messages().size());
    {
        Session s;
        Load(s, "tasks/other.tsk");
        EXPECT_EQ(int(dialogs.messages().size()), messages) << dialogs.messages().join(" | ").toStdString();
        EXPECT_TRUE(s.form->ResultPresent);
        // Present and stale together mean that the result is shown but marked as belonging to the
        // past. No message is raised for it.
        EXPECT_TRUE(s.form->ResultStale);
        // Saved again, the task no longer keeps the solution that is not its own.
        ASSERT_TRUE(s.form->SaveTask(false, false));
    }
    EXPECT_EQ(Read("tasks/other.res"), EmptySolutionFileBytes());

    // An older state of the same task: one quantity changed since the solution was stored.
    {
        Session s;
        Load(s, "tasks/job.tsk");
        ASSERT_TRUE(s.form->ResultPresent);
        ASSERT_FALSE(s.form->ResultStale);
        s.Fill(s.form->BoxGrid, s.form->PieceRowCount, {{"400", "3", "", "A"}, {"300", "1", "", ""}});
        // This save changes the solution file as well, which is why the earlier bytes are put back
        // once the session has ended.
        ASSERT_TRUE(s.form->SaveTask(false, false));
    }
    Write("tasks/job.res", res);
    Session s;
    Load(s, "tasks/job.tsk");
    // One quantity of 3 instead of 2 is enough to make the solution a past one, even though the
    // lengths and the stock still match.
    EXPECT_TRUE(s.form->ResultPresent);
    EXPECT_TRUE(s.form->ResultStale);
}

// A save whose option file fails has written the task file already: the solution file follows it,
// so no solution of the old tables stays beside the new ones.
TEST_F(TaskOpenSave, ASaveWhoseOptionFileFailsLeavesNoOldSolutionBesideTheTask)
{
    SaveSolvedJob();
    {
        Session s;
        Load(s, "tasks/job.tsk");
        ASSERT_TRUE(s.form->ResultPresent);
        s.Fill(s.form->BoxGrid, s.form->PieceRowCount, {{"400", "3", "", "A"}, {"300", "1", "", ""}});
        s.form->ColorResults();
        // The option file's name is taken by a folder.
        std::filesystem::remove(home.file("tasks/job.opt"));
        // As the folder is not empty, it cannot simply be replaced by a file, so the option file
        // is sure to fail while the other two can be written.
        std::filesystem::create_directories(home.file("tasks/job.opt/x"));
        dialogs.setNextAnswer(mrOk);
        EXPECT_FALSE(s.form->SaveTask(false, false));
        EXPECT_EQ(dialogs.messages().back(), "Optimizer Settings file write error");
    }
    EXPECT_EQ(Read("tasks/job.res"), EmptySolutionFileBytes());
    // The folder has to go before the task is opened again. The option file is then merely
    // missing, which the queued answer covers.
    std::filesystem::remove_all(home.file("tasks/job.opt"));
    Session s;
    dialogs.setNextAnswer(mrOk); // the missing option file
    Load(s, "tasks/job.tsk");
    // The new quantity did reach the task file, so the old solution would have been wrong beside
    // it.
    EXPECT_EQ(s.form->BoxGrid->cellText(1, 1), "3");
    EXPECT_FALSE(s.form->ResultPresent);
}

// A name given for a new task, or for saving one, is free only when none of its task, option and
// solution files exists; a task saved under a name without the ".tsk" ending gets it.
TEST_F(TaskOpenSave, NewTaskNamesLeaveTheFilesOfAnotherTaskAlone)
{
    SaveSolvedJob();
    Write("tasks/lone.opt", "options of a task whose tables are gone");
    Write("tasks/lone.res", "its solution");
    // Joins the five files with a separator after each, so content that moved from one file to
    // another would not give the same string. It is compared after each refused name.
    const auto files = [this] {
        std::string all;
        for (const char* name : {"job.tsk", "job.opt", "job.res", "lone.opt", "lone.res"})
            all += Read(std::string("tasks/") + name) + "|";
        return all;
    };
    const std::string before = files();
    Session s;
    dialogs.setNextAnswer(mrOk); // "New task created"
    Load(s, "tasks/fresh.tsk");

    // The three ways to name a task: typed for a new one, chosen in the open dialog where no such
    // task exists, and chosen for saving.
    enum Route { NewTask, OpenDialog, SaveAs };
    struct Case {
        Route route;
        const char* name; // typed, or chosen in the dialog
        const char* taken;
    };
    // An ending in capitals counts as the task ending, so "job.TSK" leads to "job.opt". "lone" has
    // no task file at all but is taken through its option file, which is named before its solution
    // file.
    const Case refused[] = {
        {NewTask, "job.TSK", "tasks/job.opt"},          {NewTask, "lone", "tasks/lone.opt"},
        {OpenDialog, "tasks/job.TSK", "tasks/job.opt"}, {OpenDialog, "tasks/lone.tsk", "tasks/lone.opt"},
        {SaveAs, "tasks/job.TSK", "tasks/job.opt"},     {SaveAs, "tasks/lone.tsk", "tasks/lone.opt"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        const QString chosen = c.route == NewTask ? c.name : QString::fromStdString(home.file(c.name));
        if (c.route == NewTask)
            dialogs.setNextInput(chosen);
        else
            dialogs.setNextFileName(chosen);
        // Cancel ends the repeated question, so one message is expected for each case, and the
        // task that was open stays open.
        dialogs.setNextAnswer(mrCancel);
        if (c.route == SaveAs)
            s.form->SaveTaskAs();
        else
            EXPECT_FALSE(s.form->OpenTask(false, c.route == NewTask));
        EXPECT_EQ(dialogs.messages().join(" | ").toStdString(),
                  std::string("File already exists:\r") + c.taken + "\rPlease enter another file name...");
        EXPECT_EQ(s.program.Settings.Ini.TaskFileName, "tasks/fresh.tsk");
        EXPECT_TRUE(toolkit::IsFileLocked(home.file("tasks/fresh.tsk")));
        EXPECT_EQ(files(), before);
    }

    // Saved as "job.tskx": a task of its own, "job.tskx.tsk", beside job's files.
    dialogs.clear();
    dialogs.setNextFileName(QString::fromStdString(home.file("tasks/job.tskx")));
    // Only a complete ".tsk" counts as the ending. "job.tskx" therefore keeps its whole name and
    // gets ".tsk" added, with option and solution names formed in the same way, clear of job's own
    // files.
    s.form->SaveTaskAs();
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(" | ").toStdString();
    EXPECT_EQ(s.program.Settings.Ini.TaskFileName, "tasks/job.tskx.tsk");
    for (const char* file : {"tasks/job.tskx.tsk", "tasks/job.tskx.opt", "tasks/job.tskx.res"})
        EXPECT_TRUE(Exists(file)) << file;
    EXPECT_FALSE(Exists("tasks/job.tskx"));
    EXPECT_EQ(files(), before);
}

// "Save task As" that cannot write keeps the task on its old name: the next start opens it.
TEST_F(TaskOpenSave, AFailedSaveAsKeepsTheOldName)
{
    Session s;
    dialogs.setNextAnswer(mrOk);
    Load(s, "tasks/first.tsk");
    s.SmallTask();
    ASSERT_TRUE(s.form->SaveTask(false, false));
    // The new name is taken by a folder: the task file cannot be written.
    std::filesystem::create_directories(home.file("tasks/second.tsk/x"));
    dialogs.setNextFileName(QString::fromStdString(home.file("tasks/second.tsk")));
    dialogs.setNextAnswer(mrOk);
    // The name, title and lock may change for good only after the files are written. Here the task
    // file fails, so all three have to be those of "first" afterwards.
    s.form->SaveTaskAs();
    EXPECT_EQ(dialogs.messages().back(), "Task file write error");
    EXPECT_EQ(s.program.Settings.Ini.TaskFileName, "tasks/first.tsk");
    EXPECT_TRUE(s.form->windowTitle().endsWith("tasks/first.tsk"));
    EXPECT_EQ(s.form->TitleEdit->text(), " first");
    EXPECT_TRUE(toolkit::IsFileLocked(home.file("tasks/first.tsk")));
    // Unchanged since its save: leaving asks nothing and the task stays whole.
    const int messages = int(dialogs.messages().size());
    EXPECT_TRUE(s.form->SaveTask(true, true));
    EXPECT_EQ(int(dialogs.messages().size()), messages);
    EXPECT_EQ(s.Grid(s.form->BoxGrid, 1), (Rows{{"400", "2", "", "A"}}));
}

// A damaged task opened over a loaded one leaves the program on the loaded task; leaving with
// saving writes that task and nothing of the damaged one.
TEST_F(TaskOpenSave, ADamagedTaskOpenedLeavesTheTaskThatWasOpen)
{
    SaveSolvedJob();
    const std::string tsk = Read("tasks/job.tsk"), res = Read("tasks/job.res");
    // Only the task file is cut, to half its length. Its solution and option files are whole, so a
    // program that went on reading them would show the damaged task's data as if it were good.
    Write("tasks/cut.tsk", tsk.substr(0, tsk.size() / 2));
    Write("tasks/cut.res", res);
    Write("tasks/cut.opt", Read("tasks/job.opt"));
    // Concatenates the three files of the damaged task, so one comparison at the end shows that
    // none was rewritten.
    const auto cut = [this] { return Read("tasks/cut.tsk") + Read("tasks/cut.res") + Read("tasks/cut.opt"); };
    const std::string before = cut();

    Session s;
    Load(s, "tasks/job.tsk");
    ASSERT_TRUE(s.form->ResultPresent);
    dialogs.setNextFileName(QString::fromStdString(home.file("tasks/cut.tsk")));
    dialogs.setNextAnswer(mrOk);
    EXPECT_FALSE(s.form->OpenTask(true, false));
    EXPECT_EQ(dialogs.messages().back(), "Task file access error.");
    EXPECT_EQ(s.program.Settings.Ini.TaskFileName, "tasks/job.tsk");
    EXPECT_TRUE(s.form->windowTitle().endsWith("tasks/job.tsk"));
    // The tables, the solution and the lock of the first task have to be in place after the failed
    // opening, although the other file had already been tried.
    EXPECT_EQ(s.form->BoxGrid->cellText(0, 1), "400");
    EXPECT_TRUE(s.form->ResultPresent);
    EXPECT_FALSE(s.form->ResultStale);
    EXPECT_TRUE(toolkit::IsFileLocked(home.file("tasks/job.tsk")));
    EXPECT_FALSE(toolkit::IsFileLocked(home.file("tasks/cut.tsk")));

    // Closing with saving.
    s.form->CommentEdit->setText("changed");
    dialogs.setNextAnswer(toolkit::mrYes);
    EXPECT_TRUE(s.form->SaveTask(true, true));
    EXPECT_EQ(dialogs.messages().back(), "Save current task data\rin:  tasks/job.tsk ?");
    EXPECT_EQ(cut(), before);
    // Only the comment was changed, so the solution still fits the tables and is written with the
    // same bytes, not replaced by the empty form.
    EXPECT_EQ(Read("tasks/job.res"), res);
}

} // namespace
