// Whole engine calls on many generated problems: every solution is a sound cutting plan
// whatever the options (kerf, trim, grip zone, limits, bundles, set-aside stock, marks).

#include "FakeHost.h"
#include "SolutionCheck.h"
#include "TestBlocks.h"

#include "engine/Engine.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

using namespace engine;
using namespace enginetest;

namespace {

// One generated task. Both members are filled by generate, and the block is owned here, so it is
// freed when the loop in the test moves on to the next problem.
struct Generated {
    std::unique_ptr<ExchangeBlock> block;
    std::string text; // for failure messages
};

// All draws come from the caller's generator in a fixed order; braced lists evaluate left to
// right, so this holds inside push_back too. Adding, removing or moving a pick therefore changes
// the problems that follow it, not just the current one.
Generated generate(std::mt19937& rng)
{
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::vector<StockRow> stock;
    std::vector<PieceRow> pieces;
    const int stockGroups = pick(1, 4);
    int32_t longest = 0;
    for (int i = 0; i < stockGroups; ++i) {
        const int32_t L = pick(800, 4000);
        longest = std::max(longest, L);
        // One stock group in four gets the large quantity 60, the rest 1 to 12. One in three costs
        // 0, so free stock is drawn as well as priced stock.
        stock.push_back({L, pick(0, 3) == 0 ? 60 : pick(1, 12), pick(0, 2) == 0 ? 0 : pick(1, 900)});
    }
    const int pieceGroups = pick(1, 8);
    // Pieces reach at most half the longest stock length. That length is at least 800, so the
    // upper bound is at least 400 and the range starting at 30 is never inverted.
    for (int i = 0; i < pieceGroups; ++i)
        pieces.push_back({pick(30, longest / 2), pick(1, 9), pick(0, 3) == 0 ? pick(1, 3) : 0});
    Generated g;
    // groupBlock applies the default options itself, so it has to run before the assignments
    // below, which replace its Intensity of 5 and IterMult of 20.
    g.block = groupBlock(stock, pieces);
    ExchangeBlock& b = *g.block;
    b.Intensity = pick(0, 2);
    b.IterMult = pick(1, 20);
    // The pattern pick(0, n) == 0 is true once in n + 1 draws. Here the kerf is 0 in one problem
    // out of three, while further down most options are switched on in only one out of four.
    b.GapItIt = pick(0, 2) == 0 ? 0 : pick(1, 6);
    b.GapItEnd = pick(0, 2) == 0 ? 0 : pick(1, 20);
    b.GapGripEnd = pick(0, 3) == 0 ? pick(20, 150) : 0;
    b.DiffPieces = pick(0, 3) == 0 ? pick(1, 3) : 0;
    b.MaxPieces = pick(0, 3) == 0 ? pick(2, 5) : 0;
    b.DiffStocks = pick(0, 3) == 0 ? pick(1, 2) : 0;
    b.IgnoreLast = pick(0, 2) == 0 ? 1 : 0;
    b.CostOptim = pick(0, 3) == 0 ? 1 : 0;
    b.ReduceLays = pick(0, 3) == 0 ? pick(1, 6) : 0;
    b.PrefShort = pick(0, 3) == 0 ? pick(-5, 5) : 0;
    b.ReusLength = pick(0, 2) == 0 ? pick(50, 600) : 0;
    // A reuse value is drawn only when a reuse length was set, so the number of draws used differs
    // from problem to problem.
    b.ReusAbility = b.ReusLength > 0 ? pick(0, 100) : 0;
    b.LayByMark = pick(0, 1);
    // A bundle of 2 or 3 can exceed a drawn quantity of 1, which is one way to reach the refusals
    // that the test accepts.
    b.StockBundle = pick(0, 4) == 0 ? pick(2, 3) : 0;
    g.text = "stock:";
    for (const auto& s : stock)
        g.text += " " + std::to_string(s.length) + "x" + std::to_string(s.qty) + "$" + std::to_string(s.cost);
    g.text += " pieces:";
    for (const auto& p : pieces)
        g.text += " " + std::to_string(p.length) + "x" + std::to_string(p.qty) + "m" + std::to_string(p.mark);
    g.text += " I" + std::to_string(b.Intensity) + " kerf" + std::to_string(b.GapItIt) + " trim" +
              std::to_string(b.GapItEnd) + " grip" + std::to_string(b.GapGripEnd) + " dp" +
              std::to_string(b.DiffPieces) + " mp" + std::to_string(b.MaxPieces) + " ds" +
              std::to_string(b.DiffStocks) + " last" + std::to_string(b.IgnoreLast) + " bundle" +
              std::to_string(b.StockBundle) + " cost" + std::to_string(b.CostOptim) + " reduce" +
              std::to_string(b.ReduceLays) + " pref" + std::to_string(b.PrefShort) + " reus" +
              std::to_string(b.ReusLength) + " mark" + std::to_string(b.LayByMark);
    return g;
}

} // namespace

TEST(SolutionValidityTest, GeneratedProblemsGiveSoundPlans)
{
    FakeHost host;
    // One engine solves all the problems in turn, so state left over from one run would show up as
    // a failure in a later one.
    auto eng = std::make_unique<Engine>(host);
    std::mt19937 rng(20261212);
    int solved = 0;
    for (int n = 0; n < 300; ++n) {
        Generated g = generate(rng);
        eng->OptimizeGroups(*g.block);
        // Some generated tasks are refused by the checks (bundle above a quantity, nothing fits).
        if (g.block->ErrorNumb != 0) {
            // A refusal must carry a code below 100; 100 or more fails the test. Refused problems
            // skip the plan checks and do not count as solved.
            EXPECT_LT(g.block->ErrorNumb, 100) << g.text;
            continue;
        }
        ++solved;
        SCOPED_TRACE(g.text);
        expectSoundSolution(*g.block);
        // Counters are numbered from 1, and each must still be 0 after a solved run, even if the
        // plan itself passed.
        for (int i = 1; i <= CheckCounterCount; ++i)
            EXPECT_EQ(eng->Errors.CheckCounters[i], 0) << "counter " << i;
        // EXPECT failures do not end the loop, so this stops at the first solved problem that
        // leaves a failure and keeps the log to that problem's trace text.
        if (::testing::Test::HasFailure())
            break;
    }
    // Guards against a run that passes because nearly everything was refused: at least 201 of the
    // 300 problems must reach the plan checks.
    EXPECT_GT(solved, 200);
}

// Enough stock for every piece: nothing is left unplaced.
TEST(SolutionValidityTest, AmpleStockPlacesEveryPiece)
{
    FakeHost host;
    auto eng = std::make_unique<Engine>(host);
    std::mt19937 rng(77);
    for (int n = 0; n < 40; ++n) {
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        std::vector<PieceRow> pieces;
        // The group count is drawn once, in the loop's initializer, and counted down, so the
        // condition draws nothing more from the generator.
        for (int i = pick(1, 6); i > 0; --i)
            pieces.push_back({pick(50, 1400), pick(1, 10)});
        // At most 6 groups of 10 make 60 pieces, none longer than 1400. The 200 bars of 3000 would
        // do even with one piece per bar, so stock cannot run out.
        auto b = groupBlock({{3000, 200, 10}, {1500, 20, 6}}, pieces);
        b->Intensity = pick(0, 3);
        b->GapItIt = pick(0, 4);
        eng->OptimizeGroups(*b);
        SCOPED_TRACE(n);
        expectSoundSolution(*b);
        int32_t placed = 0;
        // Element 0 holds the item count and the items start at 1. A nonzero entry counts as a
        // placed piece, so the total must equal element 0.
        for (int p = 1; p <= b->PartItemStock[0]; ++p)
            placed += b->PartItemStock[p] != 0;
        EXPECT_EQ(placed, b->PartItemStock[0]);
    }
}
