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
#include <set>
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

// What one bar may take in the tests below; 0: no limit. Pieces of one length are one kind.
struct Limits {
    int32_t maxPieces = 0;
    int32_t diffPieces = 0;
};

// Whether first-fit decreasing, opening the longest bar left, cuts every piece (no kerf) when no
// bar takes more pieces or kinds than the limits allow.
bool firstFitCutsAll(const std::vector<StockRow>& stock, const std::vector<PieceRow>& pieces,
                     Limits limits = {})
{
    std::vector<int32_t> lengths;
    for (const auto& p : pieces)
        lengths.insert(lengths.end(), p.qty, p.length);
    std::sort(lengths.rbegin(), lengths.rend());
    std::vector<StockRow> left = stock;
    std::sort(left.begin(), left.end(),
              [](const StockRow& a, const StockRow& b) { return a.length > b.length; });
    struct Bar {
        int32_t free;
        std::vector<int32_t> cut;
    };
    auto takes = [&](const Bar& bar, int32_t d) {
        if (bar.free < d ||
            (limits.maxPieces > 0 && static_cast<int32_t>(bar.cut.size()) >= limits.maxPieces))
            return false;
        if (limits.diffPieces <= 0 || std::find(bar.cut.begin(), bar.cut.end(), d) != bar.cut.end())
            return true;
        std::vector<int32_t> kinds = bar.cut;
        std::sort(kinds.begin(), kinds.end());
        return std::unique(kinds.begin(), kinds.end()) - kinds.begin() < limits.diffPieces;
    };
    std::vector<Bar> open;
    for (int32_t d : lengths) {
        auto bar = std::find_if(open.begin(), open.end(), [&](const Bar& b) { return takes(b, d); });
        if (bar == open.end()) {
            auto next = std::find_if(left.begin(), left.end(),
                                     [d](const StockRow& s) { return s.qty != 0 && s.length >= d; });
            if (next == left.end())
                return false;
            --next->qty;
            open.push_back({next->length, {}});
            bar = open.end() - 1;
        }
        bar->free -= d;
        bar->cut.push_back(d);
    }
    return true;
}

// Bounds of a random task: stock lengths, piece rows, piece length and quantity per row.
struct TaskShape {
    int minLengths, maxLengths;
    int minRows, maxRows;
    int32_t minPiece, maxPiece;
    int maxQty;
};

// Stock lengths of 2000..7000 with costs, limited or unlimited, and pieces no longer than the
// longest stock. The caller passes an unlimited group as a finite number; here a bar for every
// piece.
void randomTask(std::mt19937& rng, const TaskShape& shape, std::vector<StockRow>& stock,
                std::vector<PieceRow>& pieces)
{
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const int lengths = pick(shape.minLengths, shape.maxLengths);
    int32_t longest = 0;
    for (int i = 0; i < lengths; ++i) {
        const int32_t L = pick(20, 70) * 100;
        longest = std::max(longest, L);
        stock.push_back({L, pick(0, 2) == 0 ? -1 : pick(5, 60), L / 10 + pick(0, 200)});
    }
    for (int i = pick(shape.minRows, shape.maxRows); i > 0; --i)
        pieces.push_back({pick(shape.minPiece, std::min(shape.maxPiece, longest)), pick(1, shape.maxQty)});
    int32_t count = 0;
    for (const auto& p : pieces)
        count += p.qty;
    for (auto& s : stock)
        if (s.qty < 0)
            s.qty = count;
}

} // namespace

// Several lengths with costs, limited and unlimited quantities, at Intensity 0, 3 and 5 with the
// cost mode on and off: whenever the stock can hold every piece, every piece is cut.
TEST(SearchLoop, EveryPieceIsCutWhenTheStockCanHoldThemAll)
{
    FakeHost host;
    auto eng = std::make_unique<Engine>(host);
    std::mt19937 rng(1712);
    int checked = 0;
    for (int n = 0; n < 36; ++n) {
        std::vector<StockRow> stock;
        std::vector<PieceRow> pieces;
        randomTask(rng, {2, 4, 10, 40, 300, 3000, 6}, stock, pieces);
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

// The same under MaxPieces and DiffPieces (1 to 3 each, alone and together), with one stock
// length and with several: whenever first-fit decreasing under the limits cuts every piece, the
// plan does too.
TEST(SearchLoop, EveryPieceIsCutWhenTheStockCanHoldThemAllUnderPieceLimits)
{
    FakeHost host;
    auto eng = std::make_unique<Engine>(host);
    std::mt19937 rng(4747);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    int checked = 0;
    for (int n = 0; n < 60; ++n) {
        Limits limits;
        if (n % 5 != 4)
            limits.maxPieces = pick(1, 3);
        if (n % 5 >= 2)
            limits.diffPieces = pick(1, 3);
        std::vector<StockRow> stock;
        std::vector<PieceRow> pieces;
        const int lengths = n % 2 == 0 ? 1 : 4;
        randomTask(rng, {lengths == 1 ? 1 : 2, lengths, 3, 16, 150, 2500, 5}, stock, pieces);
        if (!firstFitCutsAll(stock, pieces, limits))
            continue;
        ++checked;
        auto b = groupBlock(stock, pieces);
        b->Intensity = std::array{0, 3, 5}[n % 3];
        b->MaxPieces = limits.maxPieces;
        b->DiffPieces = limits.diffPieces;
        eng->OptimizeGroups(*b);
        SCOPED_TRACE(::testing::Message() << "case " << n << ", MaxPieces " << limits.maxPieces
                                          << ", DiffPieces " << limits.diffPieces);
        expectSoundSolution(*b);
        EXPECT_EQ(piecesCut(*b), b->PartItemStock[0]);
    }
    EXPECT_GT(checked, 40);
}

// Bars stood idle under the piece limits while pieces stayed uncut: the stock was capped at
// what the pieces need without the limits.
TEST(SearchLoop, PieceLimitsLeaveNoPieceUncutBesideIdleStock)
{
    struct Case {
        const char* what;
        std::vector<PieceRow> pieces;
        Limits limits;
        int32_t bars;
    };
    const Case cases[] = {
        {"one piece per bar", {{100, 10}}, {1, 0}, 10},
        {"three pieces per bar", {{100, 10}}, {3, 0}, 4},
        {"one kind per bar", {{100, 5}, {90, 5}}, {0, 1}, 2},
        {"two kinds and three pieces per bar", {{300, 4}, {200, 4}, {150, 4}, {120, 4}}, {3, 2}, 6},
    };
    FakeHost host;
    auto eng = std::make_unique<Engine>(host);
    for (const Case& c : cases)
        for (int32_t intensity : {0, 5}) {
            SCOPED_TRACE(::testing::Message() << c.what << ", Intensity " << intensity);
            auto b = groupBlock({{1000, 10, 0}}, c.pieces);
            b->Intensity = intensity;
            b->MaxPieces = c.limits.maxPieces;
            b->DiffPieces = c.limits.diffPieces;
            eng->OptimizeGroups(*b);
            expectSoundSolution(*b);
            EXPECT_EQ(piecesCut(*b), b->PartItemStock[0]);
            EXPECT_EQ(b->ResStocksUsed + (b->ResLastStock > 0 ? 1 : 0), c.bars);
        }
}

// With one kind per bar and bars enough, a plan needs no more bars than the kinds need one by
// one: over the kinds, the quantity over the pieces of the kind that fit on a bar, rounded up.
// The stock was capped below that bound, and the pieces it left uncut moved the plan to a
// bundle pass that spread each kind thinly over more bars.
TEST(SearchLoop, OneKindPerBarNeedsNoMoreBarsThanTheKindsOneByOne)
{
    FakeHost host;
    auto eng = std::make_unique<Engine>(host);
    auto kindByKind = [](int32_t bar, int32_t kerf, const std::vector<PieceRow>& pieces) {
        int32_t bars = 0;
        for (const auto& p : pieces) {
            const int32_t perBar = (bar + kerf) / (p.length + kerf);
            bars += (p.qty + perBar - 1) / perBar;
        }
        return bars;
    };
    auto check = [&](int32_t bar, int32_t kerf, const std::vector<PieceRow>& pieces, int32_t intensity) {
        int32_t count = 0;
        for (const auto& p : pieces)
            count += p.qty;
        auto b = groupBlock({{bar, count, bar / 10}}, pieces);
        b->Intensity = intensity;
        b->GapItIt = kerf;
        b->DiffPieces = 1;
        eng->OptimizeGroups(*b);
        expectSoundSolution(*b);
        EXPECT_EQ(piecesCut(*b), count);
        EXPECT_LE(b->ResStocksUsed + (b->ResLastStock > 0 ? 1 : 0), kindByKind(bar, kerf, pieces));
    };

    // The task of the report: 16 bars where 14 suffice.
    const std::vector<PieceRow> reported = {{966, 12}, {993, 1},   {1103, 1}, {1979, 1}, {1274, 1},
                                            {877, 1},  {1917, 12}, {2196, 5}, {972, 12}};
    ASSERT_EQ(kindByKind(8500, 0, reported), 14);
    for (int32_t intensity : {0, 5}) {
        SCOPED_TRACE(::testing::Message() << "reported task, Intensity " << intensity);
        check(8500, 0, reported, intensity);
    }

    // Random tasks of the same shape: a few to four pieces of a kind on a bar, single pieces and
    // dozens of a kind.
    std::mt19937 rng(5515);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int n = 0; n < 30; ++n) {
        const int32_t bar = pick(40, 90) * 100;
        const int32_t kerf = pick(0, 1) * pick(1, 5);
        std::set<int32_t> lengths;
        const int kinds = pick(3, 40);
        while (static_cast<int>(lengths.size()) < kinds)
            lengths.insert(pick(bar / 10, bar * 10 / 22));
        std::vector<PieceRow> pieces;
        for (int32_t l : lengths)
            pieces.push_back({l, std::array{1, 1, 2, 5, 12}[static_cast<size_t>(pick(0, 4))]});
        SCOPED_TRACE(::testing::Message()
                     << "case " << n << ", bar " << bar << ", kerf " << kerf << ", " << kinds << " kinds");
        check(bar, kerf, pieces, std::array{0, 1, 3}[n % 3]);
    }
}
