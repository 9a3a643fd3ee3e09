// The benchmark window: random task series solved through the main window's run path, each run
// listed and each type tabulated; the figures recomputed here from runs of our own.
#include "workspace/DemoStatForm.h"

#include "MainWindowFixture.h"
#include "engine/Engine.h"
#include "engine/Random.h"
#include "engine/SilentHost.h"
#include "toolkit/BgrColor.h"
#include "workspace/core/BenchmarkSeries.h"
#include "workspace/core/TaskFiles.h"

#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <cmath>
#include <cstdint>
#include <sstream>

namespace {

// An empty line stays in the list as an empty string, so the row numbers used below match the rows
// of the memo.
QStringList Lines(const QPlainTextEdit* memo)
{
    return memo->toPlainText().split('\n');
}

// The fields of a line split at tabs and blanks.
std::vector<std::string> Fields(const QString& line)
{
    // Reading with >> skips any run of blanks and tabs, so padding does not shift the fields, but
    // a text containing blanks spreads over several of them.
    std::istringstream in(line.toStdString());
    std::vector<std::string> fields;
    for (std::string f; in >> f;)
        fields.push_back(f);
    return fields;
}

double Number(const std::string& text)
{
    // Throws when the text does not begin with a number, which fails the test that called it.
    return std::stod(text);
}

// What one task of the series gives when solved by an engine of our own.
struct Solved {
    // The text is compared with the run list exactly; the number serves for the minimum, average
    // and maximum.
    double criterion = 0;
    std::string criterionText;
    int32_t utilization = 0, cuts = 0, layouts = 0, last = 0, left = 0, variant = 0;
};

// Builds the same random task as the benchmark window and solves it with a separate engine,
// without any window. The result matches the listed run only if the seed, the options and the size
// scale are all the same as in the series.
Solved SolveAlone(const RandomTaskType& type, int task, int typeNumber, const engine::EngineArgs& options,
                  int sizeScale)
{
    auto d = std::make_unique<RunData>();
    static_cast<engine::EngineArgs&>(d->Block) = options;
    // Set after the options are copied, so that the copy cannot overwrite them.
    d->Block.ErrorMsgs = 0;
    d->Block.RunMsgMode = 0;
    engine::RandomGenerator random;
    // The seed follows from the task and type numbers alone: task 1 of type 1 gives 3, task 2 of
    // type 1 gives 4, as does task 1 of type 2. It has to agree with the seed the series uses, or
    // the tasks differ.
    random.setSeed(task + 1 + typeNumber);
    EXPECT_EQ(MakeRandomTask(*d, type, sizeScale, random), "");
    engine::ExchangeBlock& b = d->Block;
    // The framing needs the group counts, so it comes after the task is made, and before the
    // engine gets the block. Stock arrays and part arrays have different check values.
    engine::FrameArray(b.StockGrLth, d->StockGrCount, engine::StockCheckValue);
    engine::FrameArray(b.StockGrCst, d->StockGrCount, engine::StockCheckValue);
    engine::FrameArray(b.StockGrQty, d->StockGrCount, engine::StockCheckValue);
    engine::FrameArray(b.PartGrLth, d->PartGrCount, engine::PartCheckValue);
    engine::FrameArray(b.PartGrMrkID, d->PartGrCount, engine::PartCheckValue);
    engine::FrameArray(b.PartGrQty, d->PartGrCount, engine::PartCheckValue);
    engine::SilentHost host;
    auto solver = std::make_unique<engine::Engine>(host);
    solver->OptimizeGroups(b);
    EXPECT_EQ(b.ErrorNumb, 0);
    Solved s;
    // The number is read back from the text, so it carries the rounding of the figure shown in the
    // list, and the statistics are computed from that rounded value.
    s.criterionText = engine::CriterionText(solver->Records.FinalTotals.criterion);
    s.criterion = Number(s.criterionText);
    s.utilization = b.ResUtilization;
    s.cuts = b.ResCuts;
    s.layouts = b.ResLayouts;
    s.last = b.ResLastPieces;
    // What remains after taking off both the pieces cut and the last pieces; the list shows those
    // last pieces in a column of their own.
    s.left = b.PartItemStock[0] - b.ResPiecesCut - b.ResLastPieces;
    s.variant = solver->Records.Figures.moveVariant;
    return s;
}

// Gives each test a main window and a benchmark window in one program, joined so that the main
// window can reach the other. The home folder is declared before the program and so outlives it;
// the scripted dialogs go first.
class DemoStat : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The record of dialogs is shared between tests: without clearing it, TearDown could fail
        // for one left by an earlier test.
        toolkit::ClearUnexpectedDialogs();
        form = program.Create<TTasksForm>(program);
        stat = program.Create<TDemoStatForm>(program);
        form->Outputs.benchmark = stat;
        program.StartupComplete = true;
        form->show();
        // The button is shown in developer mode, and a later test clicks it, so the set-up stops
        // here if it is missing.
        ASSERT_TRUE(program.DeveloperMode);
        ASSERT_TRUE(form->TestBut->isVisible());
    }
    void TearDown() override { EXPECT_TRUE(toolkit::UnexpectedDialogs().empty()); }

    ProgramHome home;
    TProgram program{QStringList{"DebTest"}};
    toolkit::ScriptedDialogs dialogs;
    TTasksForm* form = nullptr;
    TDemoStatForm* stat = nullptr;
};

// Solves each task again with SolveAlone and compares the run list line by line, then computes the
// statistics from those results and compares the table and its totals.
TEST_F(DemoStat, SeriesOfFiveTasksPerTypeTabulatesTheRunsFiguresAndStatistics)
{
    // After the letter come the number of tasks per type and the divisor for the iteration
    // multiplier. Here it is 1, so the multiplier of 8 set below reaches the engine unchanged.
    const BenchmarkSeries series{
        'A', 5, 1, {{30, 4, 1000, 0.7, 12, 6, 4000, 0.5}, {24, 8, 600, 0.5, 20, 20, 2500, 0.3}}};
    program.Settings.Ini.IterationMultiplier = 8;
    // Carries the settings over into the engine's options, so it must follow a change of the
    // multiplier and precede the series.
    form->GetOptSets();
    stat->RunSeries(series);
    EXPECT_TRUE(stat->isVisible());
    EXPECT_EQ(stat->DemoHeadLab->text().toStdString(), RunListCaption);
    const engine::EngineArgs options = form->Vela->Block;
    EXPECT_EQ(options.IterMult, 8);

    const QStringList runs = Lines(stat->DemoMemo);
    const QStringList table = Lines(stat->StatMemo);
    // A head line, then for each type a title and five runs: 1 + 2 * 6 = 13 lines.
    ASSERT_EQ(runs.size(), 1 + 2 * 6) << runs.join('\n').toStdString();
    // A head line, a line for each of the two types, and three closing ones: a blank, the totals
    // and the check line.
    ASSERT_EQ(table.size(), 1 + 2 + 3) << table.join('\n').toStdString();
    EXPECT_EQ(runs[0].toStdString(), RunListHead);
    EXPECT_EQ(table[0].toStdString(), TypeTableHead);

    double criterionAverages = 0, utilizationAverages = 0;
    for (int t = 1; t <= 2; ++t) {
        const RandomTaskType& type = series.types[std::size_t(t - 1)];
        // The titles stand in rows 1 and 7, and task n is n rows below its title: task 3 of type 2
        // is in row 10.
        EXPECT_EQ(runs[(t - 1) * 6 + 1], "    Type " + QString::number(t));
        double cMin = 1e9, cMax = -1e9, cSum = 0;
        int64_t uMin = INT64_MAX, uMax = INT64_MIN, uSum = 0;
        for (int n = 1; n <= 5; ++n) {
            SCOPED_TRACE("type " + std::to_string(t) + " task " + std::to_string(n));
            const Solved s = SolveAlone(type, n, t, options, program.Number.sizeScale);
            const std::vector<std::string> f = Fields(runs[(t - 1) * 6 + 1 + n]);
            ASSERT_EQ(f.size(), 8u);
            EXPECT_EQ(f[0], std::to_string(n));
            EXPECT_EQ(f[1], s.criterionText);
            // Utilization is kept in whole thousandths of the figure shown: 87654 appears as
            // 87.654.
            EXPECT_DOUBLE_EQ(Number(f[2]), s.utilization / 1000.0);
            EXPECT_EQ(f[3], std::to_string(s.cuts));
            EXPECT_EQ(f[4], std::to_string(s.layouts));
            EXPECT_EQ(f[5], std::to_string(s.last));
            EXPECT_EQ(f[6], std::to_string(s.left));
            EXPECT_EQ(f[7], std::to_string(s.variant));
            EXPECT_GE(s.variant, 1);
            EXPECT_LE(s.variant, 3);
            cMin = std::min(cMin, s.criterion);
            cMax = std::max(cMax, s.criterion);
            cSum += s.criterion;
            uMin = std::min<int64_t>(uMin, s.utilization);
            uMax = std::max<int64_t>(uMax, s.utilization);
            uSum += s.utilization;
            // The labels show one run at a time, so after the series they can be compared only
            // with the very last one.
            if (t == 2 && n == 5) {
                EXPECT_EQ(stat->CutsLab->text(), "Cuts  " + QString::number(s.cuts));
                EXPECT_EQ(stat->LaysLab->text(), "Lays  " + QString::number(s.layouts));
                EXPECT_EQ(stat->LastLab->text(), "Last  " + QString::number(s.last));
                EXPECT_EQ(stat->LeftLab->text(), "Left  " + QString::number(s.left));
                EXPECT_EQ(stat->GrRegLab->text(), "GrReg  " + QString::number(s.variant));
            }
        }
        // t, criterion min / average / max, utilization min / average / max, ms per task, description.
        const std::vector<std::string> f = Fields(table[t]);
        // The description at the end adds fields of its own, so only a lower bound holds here.
        ASSERT_GE(f.size(), 8u) << table[t].toStdString();
        // Both averages are rounded to three decimals. The utilization sum is already in
        // thousandths, so it is rounded to a whole number first: 437502 / 5 = 87500.4 becomes
        // 87500, shown as 87.5.
        const double criterionAverage = std::round(cSum / 5 * 1000) / 1000;
        const double utilizationAverage = std::round(double(uSum) / 5) / 1000;
        EXPECT_EQ(f[0], std::to_string(t));
        EXPECT_NEAR(Number(f[1]), cMin, 1e-9);
        EXPECT_NEAR(Number(f[2]), criterionAverage, 1e-9);
        EXPECT_NEAR(Number(f[3]), cMax, 1e-9);
        EXPECT_NEAR(Number(f[4]), uMin / 1000.0, 1e-9);
        EXPECT_NEAR(Number(f[5]), utilizationAverage, 1e-9);
        EXPECT_NEAR(Number(f[6]), uMax / 1000.0, 1e-9);
        // The time per task varies from run to run, so it is only checked not to be negative.
        EXPECT_GE(Number(f[7]), 0);
        EXPECT_TRUE(table[t].endsWith(QString::fromStdString("\t " + RandomTaskDescription(type))));
        criterionAverages += criterionAverage;
        utilizationAverages += utilizationAverage;
    }
    EXPECT_EQ(table[3], "");
    const std::vector<std::string> totals = Fields(table[4]);
    ASSERT_EQ(totals.size(), 9u) << table[4].toStdString();
    EXPECT_EQ(totals[0], "TotAvr:");
    // The totals average the types' rounded averages, not the single runs; averaging the runs
    // directly could differ in the last decimal.
    EXPECT_NEAR(Number(totals[2]), std::round(criterionAverages / 2 * 1000) / 1000, 1e-9);
    EXPECT_NEAR(Number(totals[4]), std::round(utilizationAverages / 2 * 1000) / 1000, 1e-9);
    EXPECT_EQ(totals[6], "5");
    EXPECT_TRUE(table[5].startsWith("Check:    "));

    // The tables were painted silver; the shown result is the last task's.
    EXPECT_EQ(form->BoxGrid->backgroundColor(), toolkit::BgrColor(0xC0C0C0));
    EXPECT_TRUE(form->ResultPresent);
}

// Repeating works because the seeds depend only on task and type. Of the table just the check line
// is compared, since the type lines contain measured times.
TEST_F(DemoStat, SecondSeriesRepeatsTheFirst)
{
    const BenchmarkSeries series{'B', 3, 4, {{20, 3, 1000, 0.7, 10, 5, 4000, 0.5}}};
    form->GetOptSets();
    stat->RunSeries(series);
    const QString first = stat->DemoMemo->toPlainText();
    const QString check = Lines(stat->StatMemo).back();
    stat->RunSeries(series);
    EXPECT_EQ(stat->DemoMemo->toPlainText(), first) << "cleared and refilled with the same figures";
    EXPECT_EQ(Lines(stat->StatMemo).back(), check);
}

// A stand-in engine that notes the iteration multiplier of every run and answers with a small
// known result; it can press Esc on a chosen run.
struct CountingSolver {
    std::vector<int> multipliers;
    // Runs count from 1, so 0 means that Esc is never pressed.
    int escOnRun = 0;
    TTasksForm* form = nullptr;
    void operator()(RunData& d)
    {
        multipliers.push_back(d.Block.IterMult);
        SolveSmallTask(d);
        // The run is already counted and solved here, so the abort comes with a finished result
        // that can still be listed.
        if (int(multipliers.size()) == escOnRun)
            form->AbortRequested = true;
    }
};

TEST_F(DemoStat, SeriesRunsWithAQuarterOfTheMultiplierButNeverZero)
{
    // The solver is held by a shared pointer so that copies of the lambda below all add to the one
    // list that the test reads.
    auto counting = std::make_shared<CountingSolver>();
    form->SolverOverride = SolveWith([counting](RunData& d) { (*counting)(d); });
    const BenchmarkSeries quarter{'B', 2, 4, {{20, 3, 1000, 0.7, 10, 5, 4000, 0.5}}};
    // With the divisor 4, a multiplier of 20 gives 5, while 3 / 4 would be 0 in whole numbers and
    // is raised to 1.
    for (const auto& [multiplier, expected] : {std::pair{20, 5}, std::pair{3, 1}}) {
        counting->multipliers.clear();
        program.Settings.Ini.IterationMultiplier = multiplier;
        // Read again in each round, or the series would still run with the previous multiplier.
        form->GetOptSets();
        stat->RunSeries(quarter);
        EXPECT_EQ(counting->multipliers, (std::vector<int>{expected, expected})) << multiplier;
    }
}

TEST_F(DemoStat, EscDuringARunEndsTheSeriesWithTheRunsMadeTabulated)
{
    auto counting = std::make_shared<CountingSolver>();
    counting->form = form;
    // With two tasks per type the third run is the first task of the second type, so the third
    // type is never begun.
    counting->escOnRun = 3;
    form->SolverOverride = SolveWith([counting](RunData& d) { (*counting)(d); });
    form->GetOptSets();
    stat->RunSeries(BenchmarkSeries{'A',
                                    2,
                                    1,
                                    {{20, 3, 1000, 0.7, 10, 5, 4000, 0.5},
                                     {20, 3, 1000, 0.7, 10, 5, 4000, 0.5},
                                     {20, 3, 1000, 0.7, 10, 5, 4000, 0.5}}});
    EXPECT_EQ(counting->multipliers.size(), 3u) << "the run with Esc was the last";
    EXPECT_FALSE(form->AbortRequested) << "the main window's flag is reset after the run";
    const QStringList runs = Lines(stat->DemoMemo);
    // The leading 1 is the task number within the second type; the other figures are the fixed
    // result of the small task.
    EXPECT_EQ(runs.back(), "1\t0\t55\t3\t2\t0\t0\t0") << "the aborted run is listed";
    const QStringList table = Lines(stat->StatMemo);
    // Head, the two types begun and the three closing lines; the third type gets no line.
    ASSERT_EQ(table.size(), 1 + 2 + 3);
    EXPECT_TRUE(table[1].startsWith("1    0 \t   0 \t0 \t  55  \t 55  \t 55  \t"));
    EXPECT_TRUE(table[2].startsWith("2    ")) << "the interrupted type keeps its line";
    EXPECT_TRUE(table[4].contains("time: 2 * "));
}

// The second type asks for 6000 where the first has 20 and is refused before its first run. Only
// the two runs of the first type reach the solver, and unlike a type interrupted by Esc, the
// refused one gets no line in the table.
TEST_F(DemoStat, RefusedTaskEndsTheSeriesWithItsMessage)
{
    auto counting = std::make_shared<CountingSolver>();
    form->SolverOverride = SolveWith([counting](RunData& d) { (*counting)(d); });
    form->GetOptSets();
    stat->RunSeries(BenchmarkSeries{
        'A', 2, 1, {{20, 3, 1000, 0.7, 10, 5, 4000, 0.5}, {6000, 3, 1000, 0.7, 10, 5, 4000, 0.5}}});
    EXPECT_EQ(counting->multipliers.size(), 2u);
    EXPECT_EQ(dialogs.messages(), QStringList{"Too many boxes"});
    const QStringList table = Lines(stat->StatMemo);
    ASSERT_EQ(table.size(), 1 + 1 + 3);
    EXPECT_TRUE(table[1].startsWith("1    "));
}

// A benchmark result belongs to a random task, not to the one in the tables. It stays on view but
// is marked stale, and saving has to respect that mark.
TEST_F(DemoStat, LastRandomResultIsNeverSavedAsTheTasksSolution)
{
    form->SolverOverride = SolveWith([](RunData& d) { SolveSmallTask(d); });
    program.Settings.Ini.TaskFileName = "tasks/TestA.tsk";
    QDir().mkpath("tasks");
    form->GetOptSets();
    stat->RunSeries(BenchmarkSeries{'A', 1, 1, {{20, 3, 1000, 0.7, 10, 5, 4000, 0.5}}});
    EXPECT_TRUE(form->ResultPresent) << "still shown";
    EXPECT_TRUE(form->ResultStale) << "but not the tables' solution";
    // Saving reports success although the shown result is not written: the file gets the bytes of
    // an empty solution.
    ASSERT_TRUE(form->SaveVelaCallResult());
    EXPECT_EQ(testsupport::readFile("tasks/TestA.res"), EmptySolutionFileBytes());
}

TEST_F(DemoStat, TestButtonRunsTheSeriesOfTheTaskPathOrSaysThereIsNone)
{
    auto counting = std::make_shared<CountingSolver>();
    form->SolverOverride = SolveWith([counting](RunData& d) { (*counting)(d); });
    // The series is chosen by the task path: TestC has none, so the click gives a message, runs
    // nothing and leaves the benchmark window hidden.
    program.Settings.Ini.TaskFileName = "tasks/TestC.tsk";
    QTest::mouseClick(form->TestBut, Qt::LeftButton);
    EXPECT_EQ(dialogs.messages(), QStringList{"No RandTask defined"});
    EXPECT_TRUE(counting->multipliers.empty());
    EXPECT_FALSE(stat->isVisible());

    // Series B: 9 types of 5 tasks, each run at a quarter of the multiplier.
    program.Settings.Ini.TaskFileName = "tasks/TestB.tsk";
    program.Settings.Ini.IterationMultiplier = 20;
    QTest::mouseClick(form->TestBut, Qt::LeftButton);
    // 9 * 5 = 45 runs, each with 20 / 4 = 5.
    EXPECT_EQ(counting->multipliers, std::vector<int>(45, 5));
    EXPECT_TRUE(stat->isVisible());
    // Head, nine types and three closing lines, so row 9 checked next is the last type.
    EXPECT_EQ(Lines(stat->StatMemo).size(), 1 + 9 + 3);
    EXPECT_TRUE(Lines(stat->StatMemo)[9].endsWith("\t 1600 / 1000;     80 / 1000;     1000 / 4000"));

    // "Exit" closes the window; the next series shows it again at the main window's origin.
    QTest::mouseClick(stat->Button1, Qt::LeftButton);
    EXPECT_FALSE(stat->isVisible());
}

} // namespace
