// The driver from end to end: repeatable runs, restoring a track stage, Esc, fixed bundles that
// cannot be formed, the stage schedule and the list building.

#include "FakeHost.h"
#include "SolutionCheck.h"
#include "TestBlocks.h"

#include "engine/Driver.h"
#include "engine/Engine.h"
#include "engine/SearchLoop.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace engine;
using namespace enginetest;

namespace {

// The tests run an Engine against a FakeHost, which supplies the clock and the event calls, so
// time limits and key presses can be repeated exactly. OptimizeGroups reads its task from an
// ExchangeBlock and writes the results into the same block, so each run gets a freshly built one.
// The later tests bypass the full run: they fill the engine's problem and working quantities by
// hand and call BuildStageLists, or call the schedule and criterion functions directly.
std::unique_ptr<ExchangeBlock> mixedTask()
{
    // The 41 pieces add up to 42173 in length against 119000 of stock in three sizes, so the
    // search has a real choice of which bars to use.
    auto b = groupBlock({{6000, 12, 600}, {4000, 8, 420}, {2500, 6, 270}},
                        {{1730, 5, 1}, {1250, 7, 2}, {980, 9, 0}, {760, 6, 1}, {433, 11, 0}, {2210, 3, 3}});
    b->GapItIt = 3;
    b->GapItEnd = 10;
    b->Intensity = 3;
    b->IterMult = 10;
    return b;
}

// Result values and arrays of a call, for comparing two calls.
bool sameResults(const ExchangeBlock& a, const ExchangeBlock& b)
{
    const EngineResults& ra = a;
    const EngineResults& rb = b;
    // memcmp compares the result values bit by bit, with no tolerance for rounding, and the arrays
    // must match element by element.
    return std::memcmp(&ra, &rb, sizeof(EngineResults)) == 0 && a.PartItemStock == b.PartItemStock &&
           a.StockItemLayout == b.StockItemLayout && a.StockItemVariant == b.StockItemVariant &&
           a.StockItemPieces == b.StockItemPieces && a.StockItemWaste == b.StockItemWaste;
}

} // namespace

TEST(DriverTest, SameInputGivesSameResult)
{
    FakeHost host;
    auto first = std::make_unique<Engine>(host);
    auto a = mixedTask();
    first->OptimizeGroups(*a);
    expectSoundSolution(*a);
    // Copied now, because the second run on this engine writes the counter again. Equal counts
    // later show that it starts anew for each run instead of adding up.
    const auto evaluations = first->Developer.SearchEvaluations;
    EXPECT_GT(evaluations, 0);

    // Again on the same engine, and on a fresh one.
    auto b = mixedTask();
    first->OptimizeGroups(*b);
    EXPECT_TRUE(sameResults(*a, *b));
    EXPECT_EQ(first->Developer.SearchEvaluations, evaluations);
    FakeHost otherHost;
    auto second = std::make_unique<Engine>(otherHost);
    auto c = mixedTask();
    second->OptimizeGroups(*c);
    EXPECT_TRUE(sameResults(*a, *c));
    // The two engines must agree on the recorded stages too, not just on the final answer.
    EXPECT_EQ(first->Track.SolutionTrack, second->Track.SolutionTrack);
}

TEST(DriverTest, RestoreRunEndsOnTheTrackStage)
{
    FakeHost host;
    auto eng = std::make_unique<Engine>(host);
    auto a = mixedTask();
    a->Intensity = 4;
    eng->OptimizeGroups(*a);
    ASSERT_EQ(a->ErrorNumb, 0);
    // A copy, because the loop below runs the same engine again and must not depend on what those
    // runs leave in its track.
    const SolutionTrackState track = eng->Track;
    ASSERT_GE(track.SolutionTrackCount, 2);

    // Every recorded stage can be restored, the best one and the earlier ones.
    for (int i = 1; i <= track.SolutionTrackCount; ++i) {
        // Stages are numbered from 1 to SolutionTrackCount, so entry 0 is not a stage.
        const TrackEntry& stage = track.SolutionTrack[static_cast<std::size_t>(i)];
        SCOPED_TRACE(i);
        auto b = mixedTask();
        b->Intensity = 4;
        // The result fields serve as input here: figures set before the call name the stage to be
        // restored. The rest of the task, Intensity included, matches the recorded run. The
        // criterion is not handed over, so comparing it at the end is an independent check.
        b->ResUtilization = stage.utilization;
        b->ResStocksUsed = stage.stocks;
        b->ResPiecesCut = stage.pieces;
        b->ResCost = stage.cost;
        b->ResLayouts = stage.layouts;
        b->ResCuts = stage.cuts;
        eng->OptimizeGroups(*b);
        expectSoundSolution(*b);
        EXPECT_TRUE(eng->Driver.TargetReproduced);
        EXPECT_EQ(b->ResUtilization, stage.utilization);
        // The track counts the last bar among the stocks, while the block reports it separately.
        // Six bars plus a last one are 7 in the track but 6 in ResStocksUsed, so one is added when
        // there is a last bar. The pieces on that bar are added back in the same way.
        EXPECT_EQ(b->ResStocksUsed + (b->ResLastStock > 0 ? 1 : 0), stage.stocks);
        EXPECT_EQ(b->ResPiecesCut + b->ResLastPieces, stage.pieces);
        EXPECT_EQ(b->ResCost, stage.cost);
        EXPECT_EQ(b->ResLayouts, stage.layouts);
        EXPECT_EQ(b->ResCuts, stage.cuts);
        EXPECT_EQ(b->ResCriterion, stage.criterion);
    }
}

TEST(DriverTest, EscEndsTheRunWithTheBestSoFar)
{
    FakeHost host;
    host.msPerReading = 7; // every refresh of the window is due
    auto eng = std::make_unique<Engine>(host);
    int events = 0;
    host.onProcessEvents = [&] {
        // Presses Esc once, at the fifth event call, when the run is well under way. The callback
        // is tested first because calling an empty one would fail.
        if (++events == 5 && host.escape)
            host.escape();
    };
    auto b = mixedTask();
    b->Intensity = 8;
    b->RunMsgMode = 2;
    eng->OptimizeGroups(*b);
    expectSoundSolution(*b);
    EXPECT_TRUE(eng->Progress.AbortRequested);
    const auto abortedEvaluations = eng->Developer.SearchEvaluations;

    // The same run without Esc evaluates far more candidates.
    FakeHost quiet;
    auto full = std::make_unique<Engine>(quiet);
    auto c = mixedTask();
    c->Intensity = 8;
    c->RunMsgMode = 1;
    full->OptimizeGroups(*c);
    // Multiplying the smaller count states "less than a quarter" without an integer division that
    // would round.
    EXPECT_LT(abortedEvaluations * 4, full->Developer.SearchEvaluations);

    // With RunMsgMode 1 Esc changes nothing.
    FakeHost ignoring;
    // Clock speed and key press are those of the first run, so RunMsgMode is what makes the
    // difference. The result is compared with the run on the quiet host, which had neither.
    ignoring.msPerReading = 7;
    int seen = 0;
    ignoring.onProcessEvents = [&] {
        if (++seen == 5 && ignoring.escape)
            ignoring.escape();
    };
    auto ignored = std::make_unique<Engine>(ignoring);
    auto d = mixedTask();
    d->Intensity = 8;
    d->RunMsgMode = 1;
    ignored->OptimizeGroups(*d);
    EXPECT_TRUE(sameResults(*c, *d));
}

TEST(DriverTest, TimeLimitEndsTheRun)
{
    FakeHost host;
    // At 50 ms per reading, twenty readings already make up a second of fake time, so the test
    // does not have to wait for a real limit.
    host.msPerReading = 50; // the fake clock runs fast
    auto eng = std::make_unique<Engine>(host);
    auto b = mixedTask();
    b->Intensity = 8;
    b->OptimTime = 1;
    eng->OptimizeGroups(*b);
    expectSoundSolution(*b);
    FakeHost untimed;
    auto full = std::make_unique<Engine>(untimed);
    auto c = mixedTask();
    c->Intensity = 8;
    full->OptimizeGroups(*c);
    // The limited run must stop with less than a quarter of the evaluations that the same task
    // takes without a limit.
    EXPECT_LT(eng->Developer.SearchEvaluations * 4, full->Developer.SearchEvaluations);
}

// A fixed bundle size whose bundles cannot be formed still gives a solution over the full
// quantities.
TEST(DriverTest, FixedBundlesThatCannotBeFormedFallBackToSinglePieces)
{
    struct Case {
        const char* name;
        std::vector<StockRow> stock;
        std::vector<PieceRow> pieces;
        int32_t bundle;
    };
    // In the first row the 2 bars in stock cannot make up a bundle of 3. In the second, a bundle
    // of 2 bars leaves one piece of 400 for each bar of 1000, which is 0.4 and so below half.
    const Case cases[] = {
        {"every stock quantity below the bundle size", {{1000, 2, 5}}, {{300, 3}, {200, 2}}, 3},
        {"first pass at or below half utilization", {{1000, 4, 5}}, {{400, 2}}, 2},
    };
    FakeHost host;
    auto eng = std::make_unique<Engine>(host);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = groupBlock(c.stock, c.pieces);
        b->StockBundle = c.bundle;
        b->Intensity = 2;
        eng->OptimizeGroups(*b);
        expectSoundSolution(*b);
        // Element 0 of PartItemStock holds the number of pieces and the entries start at 1; a
        // nonzero entry names the stock item of a placed piece. All pieces must be placed, 5 in
        // the first case and 2 in the second.
        int32_t placed = 0;
        for (int p = 1; p <= b->PartItemStock[0]; ++p)
            placed += b->PartItemStock[p] != 0;
        EXPECT_EQ(placed, b->PartItemStock[0]);
    }
}

TEST(DriverTest, FixedBundleRunsOneTask)
{
    FakeHost host;
    auto eng = std::make_unique<Engine>(host);
    // Every quantity is a multiple of 5, so nothing is left over when bundles are formed. One
    // bundle takes two pieces of 1400, two of 950 and one of 610, together 5310, which is below a
    // single bar of 6000.
    auto b = groupBlock({{6000, 20, 0}}, {{1400, 10}, {950, 10}, {610, 5}});
    b->StockBundle = 5;
    b->Intensity = 2;
    eng->OptimizeGroups(*b);
    expectSoundSolution(*b);
    EXPECT_EQ(eng->Defaults.ScanMode, 0);
    EXPECT_EQ(eng->Driver.BestBundleSize, 5);
    EXPECT_EQ(eng->Driver.Level, 2);
    EXPECT_EQ(eng->Track.SolutionTrackCount, 1);
}

TEST(DriverTest, LongStockRunsAtPowerZero)
{
    FakeHost host;
    auto eng = std::make_unique<Engine>(host);
    // The pieces total 4 * 700 + 5 * 450 = 5050, about half of one bar, so a single bar is enough
    // although three are in stock.
    auto b = groupBlock({{10000, 3, 0}}, {{700, 4}, {450, 5}});
    b->Intensity = 4;
    eng->OptimizeGroups(*b);
    expectSoundSolution(*b);
    EXPECT_EQ(eng->Records.Figures.stagePower, 0);
    EXPECT_EQ(b->ResStocksUsed, 1);
}

TEST(DriverTest, StageListsWithoutUsableStockFail)
{
    FakeHost host;
    auto eng = std::make_unique<Engine>(host);
    // Groups are numbered from 1. Since OptimizeGroups is not called, the test has to set the
    // working quantities itself along with the problem's own.
    Problem& p = eng->Prob;
    p.PartGroupCount = 1;
    p.PartGroupLength[1] = 500;
    p.PartGroupQty[1] = 2;
    p.StockGroupCount = 1;
    p.StockGroupLength[1] = 400; // holds none of the pieces: the estimate caps it to nothing
    p.StockGroupQty[1] = 3;
    eng->Records.WorkPartQty[1] = 2;
    eng->Records.WorkStockQty[1] = 3;
    EXPECT_FALSE(eng->BuildStageLists());
    // Both failures in this test return false, and only the error code tells them apart: 0 means
    // no stock can be used, which is a normal outcome, and 211 reports the negative quantity.
    EXPECT_EQ(eng->Errors.Code, 0);
    EXPECT_EQ(eng->Records.Figures.activeStockCount, 0);
    EXPECT_EQ(p.StockGroupLength[1], 400); // nothing folded

    // Negative working quantities are calculation errors.
    eng->Records.WorkPartQty[1] = -1;
    EXPECT_FALSE(eng->BuildStageLists());
    EXPECT_EQ(eng->Errors.Code, 211);
}

TEST(DriverTest, StageListsCapStockAndCountOrders)
{
    FakeHost host;
    auto eng = std::make_unique<Engine>(host);
    Problem& p = eng->Prob;
    p.PartGroupCount = 2;
    p.PartGroupLength[1] = 600;
    p.PartGroupLength[2] = 300;
    p.StockGroupCount = 2;
    p.StockGroupLength[1] = 2000;
    p.StockGroupLength[2] = 1000;
    eng->Records.WorkPartQty[1] = 2;
    eng->Records.WorkPartQty[2] = 3;
    eng->Records.WorkStockQty[1] = 30;
    eng->Records.WorkStockQty[2] = 2;
    // Set before the call because BuildStageLists takes the power over into the figures, where it
    // is checked below.
    eng->Driver.StagePower = 4;
    ASSERT_TRUE(eng->BuildStageLists());
    const PassFigures& f = eng->Records.Figures;
    EXPECT_EQ(eng->Records.Pass.partCount, 5);
    EXPECT_EQ(eng->Records.Pass.stockCount, 32);
    EXPECT_EQ(f.partOrderFigure, 10 + 1); // 5! / (2! 3!)
    // The pieces add up to 2 * 600 + 3 * 300 = 2100, little more than one bar of 2000, so most of
    // the 30 long bars are not needed.
    EXPECT_LT(f.activeStockCount, 32);    // the long group is capped to its estimated need
    EXPECT_EQ(f.stagePower, 4);
    EXPECT_EQ(f.emptyPartGroups, 0);
    // The capped items stand after the active ones.
    for (int32_t pos = f.activeStockCount + 1; pos <= 32; ++pos)
        EXPECT_EQ(eng->Records.Pass.stockGroup[f.initialStockOrder[pos]], 1);
}

TEST(SearchLoopTest, ToleranceSetsAndSchedule)
{
    // Copies the set into a vector so that it can be compared with a literal list, element by
    // element and in order.
    auto set = [](int32_t v) {
        const auto s = ToleranceSet(v);
        return std::vector<int32_t>(s.begin(), s.end());
    };
    EXPECT_EQ(set(0), (std::vector<int32_t>{-1, 9}));
    EXPECT_EQ(set(7), (std::vector<int32_t>{5}));
    EXPECT_EQ(set(10), (std::vector<int32_t>{-1, 20}));
    EXPECT_EQ(set(11), (std::vector<int32_t>{3, 10}));
    EXPECT_EQ(ScheduleOfLevel(0).lastTasks, 3);
    EXPECT_EQ(ScheduleOfLevel(10).firstTasks, 25);
    EXPECT_EQ(ScheduleOfLevel(10).firstPower, 5);
}

TEST(SearchLoopTest, CriterionTerms)
{
    // The base case is one bar of 1000 carrying 900, with every optional term left at its default.
    // Each case below switches on one effect, so its expected value can be worked out from 0.9.
    CriterionTerms t;
    t.pieceLength = 900;
    t.waste = 100;
    t.stocksUsed = 1;
    t.partLengthSum = 900;
    t.stockLengthSum = 1000;
    t.avgStockLength = 1000;
    t.piecesHeld = 10;
    t.stockNeeded = 1;
    // Waste only: u = 0.9; no cost: e = 0.
    EXPECT_NEAR(CandidateCriterion(t).criterion, 0.9, 1e-9);
    EXPECT_NEAR(CandidateCriterion(t).utilization, 0.9, 1e-9);

    struct Case {
        const char* name;
        void (*change)(CriterionTerms&);
        double expected;
    };
    // Most expected values are 0.9 times or divided by one factor. Layouts divide it by 1.06,
    // giving about 0.849; two incomplete bundles cut it to a third. A positive prefShort raises it
    // to 0.99 and a negative one halves it. Twice the piece length, half of it unplaced, gives
    // 0.72. Offcuts instead add 100 * 0.5 = 50 to the 900 used.
    const Case cases[] = {
        {"reusable offcuts count", [](CriterionTerms& c) { c.reusableSum = 100, c.reusFactor = 0.5; },
         950 / 1000.0},
        {"fewer layouts", [](CriterionTerms& c) { c.reduceLays = 2, c.sawCuts = 4; },
         0.9 / (1 + 3 * 0.05 * 0.4)},
        {"incomplete bundles", [](CriterionTerms& c) { c.countBundles = true, c.incompleteBundles = 2; },
         0.3},
        {"longer stock preferred", [](CriterionTerms& c) { c.prefShort = 2, c.stocksUsed = 0.5; }, 0.9 * 1.1},
        {"shorter stock preferred", [](CriterionTerms& c) { c.prefShort = -5, c.stocksUsed = 0.5; }, 0.9 / 2},
        {"last stock waste", [](CriterionTerms& c) { c.lastWaste = 300; }, 0.9 / (1 + 300 * 0.003 / 900)},
        {"unplaced pieces", [](CriterionTerms& c) { c.partLengthSum = 1800; }, 0.9 / 1.25},
    };
    for (const Case& c : cases) {
        // Each case changes its own copy, so no setting carries over to the next one.
        CriterionTerms x = t;
        c.change(x);
        EXPECT_NEAR(CandidateCriterion(x).criterion, c.expected, 1e-9) << c.name;
    }
    // Cost mode: the cost term leads.
    CriterionTerms cost = t;
    cost.costMode = true;
    cost.cost = 50;
    cost.stockCostSum = 100;
    // q is 180 here, so the expected value is 1.09 * 360 / 230, about 1.706. In cost mode the
    // criterion can thus exceed 1, unlike the plain 0.9 of the same bar.
    const double q = 2 * 100 * 900 / 1000.0;
    EXPECT_NEAR(CandidateCriterion(cost).criterion, (1 + 0.09) * 2 * q / (50 + q), 1e-9);
}
