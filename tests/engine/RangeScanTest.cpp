// The stock range scan: the range checks, the sweeps and their table of best steps, the steps
// it passes over, the progress window with Esc, and sound plans on generated range problems.

#include "FakeHost.h"
#include "SolutionCheck.h"
#include "TestBlocks.h"

#include "engine/Engine.h"
#include "engine/RangeScan.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <sstream>

using namespace engine;
using namespace enginetest;

namespace {

struct Range {
    int32_t sizeMax, sizeInc, sizeMin;
    int32_t costMax = 0, costInc = 0, costMin = 0;
};

// A block in the range form: [1] maximum, [2] increment, [3] minimum, [4] the check value.
std::unique_ptr<ExchangeBlock> rangeBlock(const Range& r, const std::vector<PieceRow>& pieces)
{
    auto b =
        groupBlock({{r.sizeMax, 0, r.costMax}, {r.sizeInc, 0, r.costInc}, {r.sizeMin, 0, r.costMin}}, pieces);
    b->StockGrCst[4] = b->StockGrQty[4] = StockCheckValue;
    return b;
}

int32_t totalPieces(const ExchangeBlock& b)
{
    int32_t n = 0;
    for (int g = 1; g <= b.PartGrLth.count(); ++g)
        n += b.PartGrQty[g];
    return n;
}

// A scan with its progress window where Esc comes in the given progress refresh; counts the
// refreshes.
struct EscapedScan {
    FakeHost host;
    std::unique_ptr<Engine> engine = std::make_unique<Engine>(host);
    StockRangeScan scan{*engine};
    int pumps = 0;

    void run(ExchangeBlock& b, int escapeAt)
    {
        b.RunMsgMode = 2;
        host.onProcessEvents = [this, escapeAt] {
            if (++pumps == escapeAt)
                host.escape();
        };
        scan.Run(b);
    }
};

TEST(RangeScanTest, RangeChecks)
{
    struct Case {
        Range range;
        int32_t code;
        int32_t increments;
    };
    const Case cases[] = {
        {{6000, 1000, 800}, 0, 5},
        {{3000, 1000, 3000}, err::StockSizeRange, 0},              // no increment
        {{1000 + 1001 * 10, 10, 1000}, err::StockSizeRange, 0},    // 1001 increments
        {{1000 + 1000 * 10, 10, 1000}, 0, 1000},                   // 1001 steps
        {{6000, 0, 1000}, err::StockSizeRange, 0},                 // zero increment, no division
        {{1000, -100, 6000}, err::StockSizeRange, 0},              // negative increment
        {{6000, 1000, 1000, 100, 0, 50}, err::StockCostRange, 0},  // zero cost increment
        {{6000, 1000, 1000, 100, 30, 80}, err::StockCostRange, 0}, // 30 + 80 > 100
        {{6000, 1000, 1000, 100, -10, -90}, err::StockCostRange, 0},
        {{5000, 1000, 1000, 100, 40, 20}, err::RangeMismatch, 4}, // 4 increments against 2
        {{5000, 1000, 1000, 100, 20, 20}, 0, 4},
    };
    for (const Case& c : cases) {
        auto b = rangeBlock(c.range, {{100, 1}});
        StockRangeValues r;
        EXPECT_EQ(ReadStockRange(*b, r), c.code) << c.range.sizeMax << "," << c.range.sizeInc;
        if (c.code == 0) {
            EXPECT_EQ(r.Increments, c.increments);
        }
        // The arrays now describe one group.
        EXPECT_EQ(b->StockGrLth[0], 1);
        EXPECT_EQ(b->StockGrLth[2], StockCheckValue);
        EXPECT_EQ(b->StockGrCst[2], StockCheckValue);
        EXPECT_EQ(b->StockGrQty[2], StockCheckValue);
    }
}

TEST(RangeScanTest, RefusedRangeReportsItsCodeWithoutWindow)
{
    FakeHost host;
    auto e = std::make_unique<Engine>(host);
    auto b = rangeBlock({6000, 0, 1000}, {{100, 3}});
    b->ErrorMsgs = 1;
    b->RunMsgMode = 2;
    ScanStockRange(*e, *b);
    EXPECT_EQ(b->ErrorNumb, err::StockSizeRange);
    ASSERT_EQ(host.errorTexts().size(), 1u);
    EXPECT_EQ(host.errorTexts()[0], "Vela: Wrong stock Size range (#51).");
    EXPECT_EQ(host.count("create"), 0);
}

TEST(RangeScanTest, LoweredIntensityAndSweeps)
{
    EXPECT_EQ(LoweredIntensity(5, 16), 5);
    EXPECT_EQ(LoweredIntensity(5, 17), 4);
    EXPECT_EQ(LoweredIntensity(5, 52), 3);
    EXPECT_EQ(LoweredIntensity(5, 152), 2);
    EXPECT_EQ(LoweredIntensity(5, 502), 1);
    EXPECT_EQ(LoweredIntensity(2, 1001), -2);

    const std::vector<PieceRow> pieces = {{430, 7}, {250, 9}, {610, 3}};
    struct Case {
        int steps, sweeps, finalTable;
    };
    for (const Case c : {Case{16, 0, 5}, Case{17, 1, 3}}) {
        FakeHost host;
        auto e = std::make_unique<Engine>(host);
        auto b = rangeBlock({2000 + (c.steps - 1) * 50, 50, 2000}, pieces);
        b->Intensity = 1;
        StockRangeScan scan(*e);
        scan.Run(*b);
        ASSERT_EQ(b->ErrorNumb, 0);
        EXPECT_EQ(scan.Steps, c.steps);
        EXPECT_EQ(scan.SweepsDone, c.sweeps);
        EXPECT_EQ(scan.TableSize, c.finalTable);
        EXPECT_EQ(scan.FirstSweepSolved, c.steps);
        EXPECT_EQ(b->StockGrLth[1], scan.Best.length[1]);
        for (int i = 2; i <= scan.Filled; ++i)
            EXPECT_GE(scan.Best.criterion[i - 1], scan.Best.criterion[i]);
        expectSoundSolution(*b);
    }
}

// Generated problems: the scan is never worse than the best step of its first sweep solved alone
// as a plain run, and its plan is sound with every piece cut.
TEST(RangeScanTest, NeverWorseThanBestFirstSweepStep)
{
    std::mt19937 rng(1212);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int t = 0; t < 12; ++t) {
        std::vector<PieceRow> pieces;
        const int kinds = pick(1, 6);
        int32_t longest = 0;
        for (int i = 0; i < kinds; ++i) {
            pieces.push_back({pick(100, 1500), pick(1, 12)});
            longest = std::max(longest, pieces.back().length);
        }
        Range r{0, pick(10, 300), 0};
        const int increments = pick(1, 20);
        // Some ranges reach below the longest piece, some down to 0.
        r.sizeMin = t % 4 == 0 ? 0 : pick(longest / 2, longest + 400);
        r.sizeMax = r.sizeMin + increments * r.sizeInc + pick(0, r.sizeInc - 1);
        if (r.sizeMax < longest)
            r.sizeMax = longest + increments * r.sizeInc;
        if (t % 3 == 1) {
            const int32_t steps = (r.sizeMax - r.sizeMin) / r.sizeInc;
            r = {r.sizeMax, r.sizeInc, r.sizeMin, 900 + steps * 20, 20, 900};
        }
        auto b = rangeBlock(r, pieces);
        b->Intensity = pick(1, 3);
        b->GapItIt = pick(0, 5);
        b->GapItEnd = pick(0, 1) * 10;
        std::ostringstream what;
        what << "problem " << t << ": range " << r.sizeMax << "," << r.sizeInc << "," << r.sizeMin;

        FakeHost host;
        auto e = std::make_unique<Engine>(host);
        StockRangeScan scan(*e);
        scan.Run(*b);
        ASSERT_EQ(b->ErrorNumb, 0) << what.str();
        expectSoundSolution(*b);
        EXPECT_EQ(b->ResPiecesCut + b->ResLastPieces, totalPieces(*b)) << what.str();

        int32_t bestStep = 0;
        for (int s = 1; s <= scan.Steps; ++s) {
            const int32_t length = r.sizeMax - (s - 1) * r.sizeInc;
            if (!StockRangeScan::HoldsEveryPiece(*b, length))
                continue;
            const int32_t cost = r.costMax == 0 ? 0 : r.costMax - (s - 1) * r.costInc;
            auto plain = groupBlock({{length, 0, cost}}, pieces);
            static_cast<EngineArgs&>(*plain) = static_cast<const EngineArgs&>(*b);
            plain->ErrorNumb = 0;
            plain->Intensity = std::max(scan.FirstIntensity, 0);
            plain->StockGrQty[1] = static_cast<int16_t>(scan.StepQuantity(*plain, length));
            FakeHost plainHost;
            auto pe = std::make_unique<Engine>(plainHost);
            pe->OptimizeGroups(*plain);
            ASSERT_EQ(plain->ErrorNumb, 0) << what.str() << " step " << s;
            bestStep = std::max(bestStep, plain->ResCriterion);
        }
        EXPECT_GT(bestStep, 0) << what.str();
        EXPECT_GE(b->ResCriterion, bestStep) << what.str();
    }
}

// With costs ranged and cost optimization asked for, the scan gives the cheapest plan of its
// steps: each step has one stock group, so its own run does not weigh the cost. Without cost
// optimization the steps keep their ranking by criterion.
TEST(RangeScanTest, RangedCostsRankTheStepsByPlanCost)
{
    const std::vector<PieceRow> pieces = {{1266, 24}, {722, 30}, {2261, 14}, {669, 9}, {381, 30}, {2550, 23}};
    const Range r{10000, 500, 6000, 12000, 700, 6400}; // 9 steps: no refinement sweep
    auto planCost = [](const ExchangeBlock& b) { return int64_t{b.ResCost} + b.ResLastCost; };
    int64_t cheapest = std::numeric_limits<int64_t>::max();
    int32_t bestCriterion = 0;
    for (int s = 0; s < 9; ++s) {
        const int32_t length = r.sizeMax - s * r.sizeInc, cost = r.costMax - s * r.costInc;
        auto plain = groupBlock({{length, 0, cost}}, pieces);
        plain->Intensity = 2;
        plain->CostOptim = 1;
        FakeHost host;
        auto e = std::make_unique<Engine>(host);
        plain->StockGrQty[1] = static_cast<int16_t>(StockRangeScan(*e).StepQuantity(*plain, length));
        e->OptimizeGroups(*plain);
        ASSERT_EQ(plain->ErrorNumb, 0);
        ASSERT_EQ(plain->ResPiecesCut + plain->ResLastPieces, totalPieces(*plain));
        cheapest = std::min(cheapest, planCost(*plain));
        bestCriterion = std::max(bestCriterion, plain->ResCriterion);
    }
    for (int32_t costOptim : {1, 0}) {
        SCOPED_TRACE(costOptim);
        FakeHost host;
        auto e = std::make_unique<Engine>(host);
        auto b = rangeBlock(r, pieces);
        b->Intensity = 2;
        b->CostOptim = costOptim;
        StockRangeScan scan(*e);
        scan.Run(*b);
        ASSERT_EQ(b->ErrorNumb, 0);
        expectSoundSolution(*b);
        EXPECT_EQ(b->ResPiecesCut + b->ResLastPieces, totalPieces(*b));
        EXPECT_EQ(scan.RankByCost, costOptim == 1);
        if (costOptim == 1) {
            EXPECT_EQ(planCost(*b), cheapest);
            for (int i = 2; i <= scan.Filled; ++i)
                EXPECT_LE(scan.Best.planCost[i - 1], scan.Best.planCost[i]);
        } else {
            EXPECT_EQ(b->ResCriterion, bestCriterion);
        }
    }
}

TEST(RangeScanTest, StepsThatCannotHoldThePiecesArePassedOver)
{
    // 900 and 800 cannot hold the piece of 1000; the minimum reaches 0.
    FakeHost host;
    auto e = std::make_unique<Engine>(host);
    auto b = rangeBlock({1300, 100, 0}, {{1000, 2}, {300, 5}});
    b->Intensity = 1;
    b->GapItIt = 3;
    StockRangeScan scan(*e);
    scan.Run(*b);
    ASSERT_EQ(b->ErrorNumb, 0);
    EXPECT_EQ(scan.FirstSweepSolved, 4); // 1300 .. 1000
    EXPECT_GE(b->StockGrLth[1], 1000);
    expectSoundSolution(*b);
    EXPECT_EQ(b->ResPiecesCut + b->ResLastPieces, 7);

    // No step holds the longest piece: the longest stock alone, pieces that fit are cut.
    auto none = rangeBlock({900, 100, 500}, {{1000, 2}, {300, 5}});
    none->Intensity = 1;
    StockRangeScan scan2(*e);
    scan2.Run(*none);
    ASSERT_EQ(none->ErrorNumb, 0);
    EXPECT_EQ(scan2.FirstSweepSolved, 0);
    EXPECT_EQ(none->StockGrLth[1], 900);
    EXPECT_EQ(none->ResPiecesCut + none->ResLastPieces, 5);
}

TEST(RangeScanTest, QuantityIsKeptWithinTheStockItemLimit)
{
    // Every stock holds one piece: the estimate passes 5000 items.
    FakeHost host;
    auto e = std::make_unique<Engine>(host);
    auto b = rangeBlock({119, 10, 109}, {{60, 4000}});
    b->Intensity = 0;
    StockRangeScan scan(*e);
    EXPECT_EQ(scan.StepQuantity(*b, 119), ItemLimit);
    scan.Run(*b);
    ASSERT_EQ(b->ErrorNumb, 0);
    EXPECT_LE(b->StockGrQty[1], ItemLimit);
    EXPECT_EQ(b->ResPiecesCut + b->ResLastPieces, 4000);
}

TEST(RangeScanTest, CallerTargetsDoNotReachTheSteps)
{
    const std::vector<PieceRow> pieces = {{430, 7}, {250, 9}, {610, 3}, {170, 11}};
    FakeHost host;
    auto e = std::make_unique<Engine>(host);
    // The longest step solved alone, and the first (weakest) stage of its track.
    auto plain = groupBlock({{2400, 0, 0}}, pieces);
    plain->Intensity = 3;
    StockRangeScan probe(*e);
    plain->StockGrQty[1] = static_cast<int16_t>(probe.StepQuantity(*plain, 2400));
    e->OptimizeGroups(*plain);
    ASSERT_EQ(plain->ErrorNumb, 0);
    ASSERT_GE(e->Track.SolutionTrackCount, 2);
    TrackEntry early = e->Track.SolutionTrack[1];
    for (int i = 2; i <= e->Track.SolutionTrackCount; ++i)
        if (e->Track.SolutionTrack[i].criterion < early.criterion)
            early = e->Track.SolutionTrack[i];
    ASSERT_LT(early.criterion, plain->ResCriterion);

    // That stage as the caller's targets would stop the first step there.
    auto b = rangeBlock({2400, 100, 2300}, pieces);
    b->Intensity = 3;
    b->ResUtilization = early.utilization;
    b->ResStocksUsed = early.stocks;
    b->ResPiecesCut = early.pieces;
    b->ResCost = early.cost;
    b->ResLayouts = early.layouts;
    b->ResCuts = early.cuts;
    StockRangeScan scan(*e);
    scan.Run(*b);
    ASSERT_EQ(b->ErrorNumb, 0);
    ASSERT_EQ(scan.Filled, 2);
    const int at = scan.Best.length[1] == 2400 ? 1 : 2;
    EXPECT_EQ(scan.Best.length[at], 2400);
    EXPECT_EQ(scan.Best.criterion[at], plain->ResCriterion);
}

TEST(RangeScanTest, ProgressWindowAndEscape)
{
    auto b = rangeBlock({3000, 50, 2000}, {{430, 7}, {250, 9}, {610, 3}}); // 21 steps
    b->Intensity = 2;
    EscapedScan escaped;
    escaped.run(*b, 4);
    const FakeHost& host = escaped.host;
    const StockRangeScan& scan = escaped.scan;
    const int pumps = escaped.pumps;
    ASSERT_EQ(b->ErrorNumb, 0);
    // The step in hand finishes, the pending refinement sweep runs its first step, and the best
    // of the steps so far is solved last.
    EXPECT_EQ(scan.FirstSweepSolved, 4);
    EXPECT_EQ(scan.SweepsDone, 1);
    EXPECT_EQ(pumps, 5);
    EXPECT_GE(b->StockGrLth[1], 3000 - 3 * 50);
    expectSoundSolution(*b);
    EXPECT_EQ(host.count("create"), 1);
    EXPECT_EQ(host.calls.back().what, "destroy");
    EXPECT_EQ(host.calls.back().kind, ProgressKind::RangeScan);
    for (const auto& c : host.calls)
        EXPECT_EQ(c.kind, ProgressKind::RangeScan) << c.what;
    std::vector<ProgressView> updates;
    for (const auto& c : host.calls)
        if (c.what == "update")
            updates.push_back(c.view);
    ASSERT_EQ(updates.size(), 5u);
    const ProgressView* v = &updates[3]; // where Esc came
    EXPECT_EQ(v->caption, "Stavrin - Stock Range Scan");
    EXPECT_TRUE(v->waitLabVisible);
    EXPECT_EQ(v->packBar, 19); // 4 of 21
    EXPECT_NE(v->timeTopLab.find(" sec"), std::string::npos);
    // The pending sweep's step: the first of the four entries, at the second of two levels.
    EXPECT_EQ(host.lastView()->packBar, 25);
    EXPECT_EQ(host.lastView()->multiBar, 63);
}

// Esc in a refinement sweep with another sweep pending: the sweep in hand ends with its current
// step, the next sweep runs its first step one level higher, then the best step is solved last.
TEST(RangeScanTest, EscapeInARefinementSweepRunsThePendingStep)
{
    // 52 steps: levels 1, 2 and 3. Esc at the third step of the first refinement sweep.
    auto b = rangeBlock({2000 + 51 * 20, 20, 2000}, {{430, 7}, {250, 9}, {610, 3}});
    b->Intensity = 3;
    EscapedScan escaped;
    escaped.run(*b, 52 + 3);
    const StockRangeScan& scan = escaped.scan;
    ASSERT_EQ(b->ErrorNumb, 0);
    EXPECT_EQ(scan.FirstIntensity, 1);
    EXPECT_EQ(scan.SweepsDone, 2);
    EXPECT_EQ(escaped.pumps, 52 + 3 + 1);
    EXPECT_EQ(scan.Filled, 1);
    EXPECT_EQ(b->StockGrLth[1], scan.Best.length[1]);
    expectSoundSolution(*b);
    EXPECT_EQ(escaped.host.calls.back().what, "destroy");
}

} // namespace
