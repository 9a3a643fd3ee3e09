// How the search ranks its candidates: bundle passes may leave pieces to the remainder pass, and
// a plan that cuts more pieces wins over a tighter or cheaper one.

#include "FakeHost.h"
#include "SolutionCheck.h"
#include "TestBlocks.h"

#include "engine/Engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

using namespace engine;
using namespace enginetest;

namespace {

int32_t piecesCut(const ExchangeBlock& b)
{
    int32_t cut = 0;
    for (int32_t p = 1; p <= b.PartItemStock[0]; ++p)
        cut += b.PartItemStock[p] != 0;
    return cut;
}

} // namespace

// A poor last stock of the bundle pass is dropped so that its pieces go to the remainder pass;
// the plan then needs the 27 bars that the piece length calls for.
TEST(SearchLoop, BundlePassLeavesAPoorLastStockToTheRemainderPass)
{
    FakeHost host;
    auto eng = std::make_unique<Engine>(host);
    auto b =
        groupBlock({{6000, 400, 0}}, {{1266, 24}, {722, 30}, {2261, 14}, {669, 9}, {381, 30}, {2550, 23}});
    b->Intensity = 5;
    b->StockBundle = 5;
    eng->OptimizeGroups(*b);
    expectSoundSolution(*b);
    EXPECT_EQ(piecesCut(*b), 130);
    EXPECT_EQ(b->ResStocksUsed + (b->ResLastStock > 0 ? 1 : 0), 27);
}

// In cost mode the criterion rates a cheap plan that cuts little above a dearer one that cuts
// more. With one stock length allowed nothing can cut every piece; the four 2000 bars hold 24
// pieces (20 of 270 and 4 of 430), the cheapest length only 12.
TEST(SearchLoop, CostModeCutsAsManyPiecesAsTheStockAllows)
{
    FakeHost host;
    auto eng = std::make_unique<Engine>(host);
    for (int32_t intensity : {0, 3}) {
        auto b =
            groupBlock({{1000, 4, 100}, {1500, 4, 190}, {2000, 4, 230}}, {{430, 20}, {270, 20}, {610, 10}});
        b->Intensity = intensity;
        b->CostOptim = 1;
        b->DiffStocks = 1;
        eng->OptimizeGroups(*b);
        SCOPED_TRACE(intensity);
        expectSoundSolution(*b);
        EXPECT_GE(piecesCut(*b), 24);
    }
}

namespace {

// Whether first-fit decreasing, opening the longest bar left, cuts every piece (no kerf).
bool firstFitCutsAll(const std::vector<StockRow>& stock, const std::vector<PieceRow>& pieces)
{
    std::vector<int32_t> lengths;
    for (const auto& p : pieces)
        lengths.insert(lengths.end(), p.qty, p.length);
    std::sort(lengths.rbegin(), lengths.rend());
    std::vector<StockRow> left = stock;
    std::sort(left.begin(), left.end(),
              [](const StockRow& a, const StockRow& b) { return a.length > b.length; });
    std::vector<int32_t> open;
    for (int32_t d : lengths) {
        auto bar = std::find_if(open.begin(), open.end(), [d](int32_t r) { return r >= d; });
        if (bar != open.end()) {
            *bar -= d;
            continue;
        }
        auto next = std::find_if(left.begin(), left.end(),
                                 [d](const StockRow& s) { return s.qty != 0 && s.length >= d; });
        if (next == left.end())
            return false;
        --next->qty;
        open.push_back(next->length - d);
    }
    return true;
}

} // namespace

// Several lengths with costs, limited and unlimited quantities, at Intensity 0, 3 and 5 with the
// cost mode on and off: whenever the stock can hold every piece, every piece is cut.
TEST(SearchLoop, EveryPieceIsCutWhenTheStockCanHoldThemAll)
{
    FakeHost host;
    auto eng = std::make_unique<Engine>(host);
    std::mt19937 rng(1712);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    int checked = 0;
    for (int n = 0; n < 36; ++n) {
        std::vector<StockRow> stock;
        const int lengths = pick(2, 4);
        int32_t longest = 0;
        for (int i = 0; i < lengths; ++i) {
            const int32_t L = pick(20, 70) * 100;
            longest = std::max(longest, L);
            stock.push_back({L, pick(0, 2) == 0 ? -1 : pick(5, 60), L / 10 + pick(0, 200)});
        }
        std::vector<PieceRow> pieces;
        for (int i = pick(10, 40); i > 0; --i)
            pieces.push_back({pick(300, std::min(3000, longest)), pick(1, 6)});
        // The caller passes an unlimited group as a finite number; here a bar for every piece.
        int32_t count = 0;
        for (const auto& p : pieces)
            count += p.qty;
        for (auto& s : stock)
            if (s.qty < 0)
                s.qty = count;
        if (!firstFitCutsAll(stock, pieces))
            continue;
        ++checked;
        auto b = groupBlock(stock, pieces);
        b->Intensity = std::array{0, 3, 5}[n % 3];
        b->CostOptim = n / 3 % 2;
        eng->OptimizeGroups(*b);
        SCOPED_TRACE(n);
        expectSoundSolution(*b);
        EXPECT_EQ(piecesCut(*b), b->PartItemStock[0]);
    }
    EXPECT_GT(checked, 24);
}
