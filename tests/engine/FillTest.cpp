#include "SearchFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

using namespace engine;
using enginetest::makeFixture;
using enginetest::SearchFixture;

namespace {

std::vector<int32_t> piecesOn(const SearchFixture& f, int32_t stock)
{
    std::vector<int32_t> out;
    for (int32_t p = 1; p <= f.rec.Pass.partCount; ++p)
        if (f.rec.Pass.partStock[p] == stock)
            out.push_back(p);
    return out;
}

} // namespace

TEST(Fill, GripZoneStaysFreeForShortPieces)
{
    auto f = makeFixture();
    f->opt.GapGripEnd = 150;
    f->opt.GapItIt = 5;
    f->setGroups({{100, 30}, {90, 10}}, {{1000, 10}});
    ASSERT_TRUE(f->buildPass());
    f->fill.Run(-1, 1);
    for (int32_t s = 1; s <= f->rec.Pass.stockCount; ++s) {
        const auto pieces = piecesOn(*f, s);
        if (pieces.empty())
            continue;
        int32_t real = 0;
        for (int32_t p : pieces)
            real += f->prob.PartGroupLength[f->rec.Pass.partGroup[p]] - 5;
        // Pieces with a cut after each, then the grip zone.
        EXPECT_LE(real + 5 * static_cast<int32_t>(pieces.size()) + 150, 1000) << "stock " << s;
        EXPECT_GE(f->fill.StockRemainder[s], 155);
    }
    // 100 + 5 per piece: (1000 + 5 - 155) / 105 = 8 pieces of 100 on the first stock.
    EXPECT_EQ(piecesOn(*f, 1).size(), 8u);

    // A piece at least as long as the grip zone takes it: the stock fills up to the end.
    auto g = makeFixture();
    g->opt.GapGripEnd = 150;
    g->setGroups({{200, 5}}, {{1000, 2}});
    ASSERT_TRUE(g->buildPass());
    g->fill.Run(-1, 1);
    EXPECT_EQ(piecesOn(*g, 1).size(), 5u);
    EXPECT_EQ(g->fill.StockRemainder[1], 0);
}

TEST(Fill, Limits)
{
    // MaxPieces 2 stops a stock after two pieces even when more fit.
    auto f = makeFixture();
    f->opt.MaxPieces = 2;
    f->setGroups({{100, 6}}, {{1000, 5}});
    ASSERT_TRUE(f->buildPass());
    f->fill.Run(-1, 1);
    for (int32_t s = 1; s <= 3; ++s)
        EXPECT_EQ(piecesOn(*f, s).size(), 2u);
    EXPECT_EQ(f->fill.Totals.stocksUsed, 3);

    // DiffPieces 1: one part group per stock.
    auto g = makeFixture();
    g->opt.DiffPieces = 1;
    g->setGroups({{300, 3}, {200, 3}, {100, 3}}, {{1000, 9}});
    ASSERT_TRUE(g->buildPass());
    g->random.setSeed(3);
    g->orders.ShufflePartClasses();
    g->fill.Run(-1, 1);
    for (int32_t s = 1; s <= g->rec.Pass.stockCount; ++s) {
        std::set<int32_t> groups;
        for (int32_t p : piecesOn(*g, s))
            groups.insert(g->rec.Pass.partGroup[p]);
        EXPECT_LE(groups.size(), 1u);
    }
    EXPECT_EQ(g->fill.Totals.piecesPlaced, 9);

    // DiffStocks 1: every stock from one group.
    auto h = makeFixture();
    h->opt.DiffStocks = 1;
    h->setGroups({{600, 4}, {300, 3}}, {{1000, 2}, {900, 2}, {700, 5}});
    ASSERT_TRUE(h->buildPass());
    h->fill.Run(-1, 1);
    std::set<int32_t> stockGroups;
    for (int32_t s = 1; s <= h->rec.Pass.stockCount; ++s)
        if (!piecesOn(*h, s).empty())
            stockGroups.insert(h->rec.Pass.stockGroup[s]);
    EXPECT_EQ(stockGroups.size(), 1u);
}

TEST(Fill, FixingWithinTheTolerance)
{
    auto f = makeFixture();
    // Stock 1 takes 500 + 490 (remainder 10); the other takes 300 + 300.
    f->setGroups({{500, 1}, {490, 1}, {300, 2}}, {{1000, 4}});
    ASSERT_TRUE(f->buildPass());
    // tau = -1: nothing is fixed, both orders keep their length.
    f->fill.Run(-1, 1);
    EXPECT_EQ(f->orders.partOrderCount, 4);
    EXPECT_EQ(f->orders.stockOrderCount, 4);
    for (int32_t s = 1; s <= 4; ++s)
        EXPECT_NE(f->fill.StockState[s], StockFixed);

    // tau = 0.02: a remainder up to 20 of 1000 fixes the stock; its pieces leave the part order.
    f->startAttempt();
    f->fill.Run(0.02, 1);
    ASSERT_EQ(f->fill.StockState[1], StockFixed);
    EXPECT_EQ(f->fill.StockRemainder[1], 10);
    EXPECT_EQ(f->orders.stockOrderCount, 3);
    EXPECT_EQ(f->orders.stockOrder[4], 1);
    EXPECT_EQ(f->orders.partOrderCount, 2);
    const std::set<int32_t> fixedParts = {f->orders.partOrder[3], f->orders.partOrder[4]};
    EXPECT_EQ(fixedParts, (std::set<int32_t>{1, 2}));
    const FillTotals first = f->fill.Totals;

    // A later candidate of the attempt keeps the fixed stock and counts its figures.
    f->orders.SortPartsByKey(2.0f * 1000);
    f->fill.Run(0.02, 1);
    EXPECT_EQ(f->rec.Pass.partStock[1], 1);
    EXPECT_EQ(f->rec.Pass.partStock[2], 1);
    EXPECT_EQ(f->fill.Fixed.stocksUsed, 1);
    EXPECT_EQ(f->fill.Totals.piecesPlaced, first.piecesPlaced);
    EXPECT_EQ(f->fill.Totals.stocksUsed, 2);
    EXPECT_EQ(f->fill.Totals.pieceLength, 1590);
    EXPECT_EQ(f->fill.Totals.waste, 410);
}

TEST(Fill, AStockFixedDuringTheFillCountsForDiffStocks)
{
    auto f = makeFixture();
    f->opt.DiffStocks = 1;
    // Stock 1 (the only 1000) takes 500 + 490 and is fixed; its group is then the one in use, so
    // the 900s stay closed and the 300s are left for another candidate.
    f->setGroups({{500, 1}, {490, 1}, {300, 2}}, {{1000, 1}, {900, 3}});
    ASSERT_TRUE(f->buildPass());
    f->fill.Run(0.02, 1);
    ASSERT_EQ(f->fill.StockState[1], StockFixed);
    for (int32_t s = 2; s <= 4; ++s)
        EXPECT_EQ(f->fill.StockState[s], StockClosed) << s;
    EXPECT_EQ(f->rec.Pass.partStock[3], 0);
    EXPECT_EQ(f->rec.Pass.partStock[4], 0);
    EXPECT_EQ(f->fill.Totals.stocksUsed, 1);
}

TEST(Fill, SetAsideStockHasTheLargestOffcut)
{
    auto f = makeFixture();
    f->opt.SetAside = true;
    f->opt.ReusLength = 300;
    f->setGroups({{600, 3}, {350, 1}}, {{1000, 3}, {800, 1}});
    ASSERT_TRUE(f->buildPass());
    f->fill.Run(-1, 1);
    // Stocks: 600 + 350 (50 left), 600 (400 left, moved down to the 800: 200 left), 600 (400 left).
    ASSERT_GT(f->rec.BestTotals.lastStock, 0);
    const int32_t last = f->rec.BestTotals.lastStock;
    for (int32_t s = 1; s <= f->rec.Pass.stockCount; ++s) {
        if (f->fill.StockState[s] >= StockUsed && s != last) {
            EXPECT_LT(f->fill.StockRemainder[s], f->fill.StockRemainder[last]);
        }
    }
    EXPECT_EQ(f->fill.Totals.lastPieces, 1);
    EXPECT_EQ(f->fill.Totals.lastWaste, 400);
    EXPECT_EQ(f->fill.Totals.lastPieceLength, 600);
    EXPECT_EQ(f->fill.Totals.piecesPlaced, 3);

    // Two identical stocks with equal offcuts: neither stands out, none is set aside.
    auto h = makeFixture();
    h->opt.SetAside = true;
    h->opt.ReusLength = 100;
    h->setGroups({{600, 2}}, {{1000, 2}});
    ASSERT_TRUE(h->buildPass());
    h->fill.Run(-1, 1);
    EXPECT_EQ(h->fill.Totals.stocksUsed, 2);
    EXPECT_EQ(h->rec.BestTotals.lastStock, 0);

    // An offcut below ReusLength is not set aside.
    auto g = makeFixture();
    g->opt.SetAside = true;
    g->opt.ReusLength = 500;
    g->setGroups({{600, 3}, {350, 1}}, {{1000, 3}});
    ASSERT_TRUE(g->buildPass());
    g->fill.Run(-1, 1);
    EXPECT_EQ(g->rec.BestTotals.lastStock, 0);
    EXPECT_EQ(g->fill.Totals.lastPieces, 0);
}

TEST(Fill, BundlePassDropsAPoorLastStock)
{
    auto f = makeFixture();
    f->opt.StockBundle = 2;
    // On bundles of two: 10 bundles of 500, one of 100, six stock bundles of 1000.
    f->setGroups({{500, 20}, {100, 2}}, {{1000, 12}});
    ASSERT_TRUE(f->buildPass(2));
    f->fill.Run(-1, 2);
    // Five full stocks and one holding a lone 100 (900 left, more than 4 x 900 / 6): that one
    // goes back to the remainder pass.
    EXPECT_EQ(f->fill.Totals.stocksUsed, 5);
    EXPECT_EQ(f->fill.Totals.piecesPlaced, 10);
    EXPECT_EQ(f->fill.Totals.waste, 0);
    EXPECT_EQ(f->rec.Pass.partStock[11], 0);
    EXPECT_EQ(f->rec.BestTotals.lastStock, 0);
    EXPECT_EQ(f->fill.StockState[6], StockFree);
    EXPECT_EQ(f->fill.StockPieces[6], 0);
}

TEST(Fill, AStockShorterThanItsTrimTakesNothing)
{
    auto f = makeFixture();
    f->opt.GapItEnd = 20;
    f->setGroups({{100, 12}}, {{1000, 1}, {15, 2}});
    ASSERT_TRUE(f->buildPass());
    f->fill.Run(-1, 1);
    EXPECT_EQ(f->fill.Totals.piecesPlaced, 9);
    EXPECT_EQ(f->fill.StockState[2], StockClosed);
    EXPECT_EQ(f->fill.StockState[3], StockClosed);
    for (int i = 1; i <= CheckCounterCount; ++i)
        EXPECT_EQ(f->errors.CheckCounters[i], 0) << i;
}

TEST(Fill, FoldedLengthsThatPassTheLimitAreRefused)
{
    struct Case {
        int32_t stock, piece, kerf, end, grip;
        int32_t code;
    };
    const Case cases[] = {
        {2000000000, 1000, 1, 0, 0, err::StockLengthSum},        // kerf onto a stock at the limit
        {1999999990, 1999999990, 20, 20, 0, err::PartLengthSum}, // the stock fits, the piece does not
        {1000, 100, 2000000000, 0, 0, err::StockLengthSum},      // a huge kerf
        {1000, 100, 10, 0, 1999999995, err::StockLengthSum},     // grip zone plus kerf
        {2000000000, 1000, 5, 5, 0, 0},                          // trim and kerf cancel
    };
    for (const Case& c : cases) {
        auto f = makeFixture();
        f->opt.GapItIt = c.kerf;
        f->opt.GapItEnd = c.end;
        f->opt.GapGripEnd = c.grip;
        f->setGroups({{c.piece, 1}}, {{c.stock, 1}});
        f->prob.WorkGripGap = c.grip;
        f->prob.WorkEndGap = c.end;
        const bool folded = FoldGaps(f->prob, f->opt, f->reporter);
        EXPECT_EQ(folded, c.code == 0) << c.stock << " " << c.piece << " " << c.kerf;
        EXPECT_EQ(f->errors.Code, c.code);
        if (c.code != 0) {
            // Nothing changed.
            EXPECT_EQ(f->prob.StockGroupLength[1], c.stock);
            EXPECT_EQ(f->prob.PartGroupLength[1], c.piece);
        } else {
            EXPECT_EQ(f->prob.StockGroupLength[1], c.stock + c.kerf - c.end);
            UnfoldGaps(f->prob, f->opt);
            EXPECT_EQ(f->prob.StockGroupLength[1], c.stock);
            EXPECT_EQ(f->prob.PartGroupLength[1], c.piece);
        }
    }
}

TEST(Fill, IterationBudget)
{
    struct Case {
        int32_t level;
        double factor;
        int32_t groups, nP, nS, cp, cs;
        int32_t partSteps, stockSteps, rawA, rawB;
    };
    const Case cases[] = {
        {5, 0.04, 5, 20, 10, 25556, 25556, 52, 26, 53, 27}, // beta 0.4 x 200/300; B = rint(26.5) + 1
        {5, 0.04, 5, 20, 10, 11, 25556, 10, 129, 53, 27},   // few part orders: the stock steps grow
        {5, 0.04, 5, 20, 10, 25556, 7, 203, 6, 53, 27},     // few stock orders: the part steps grow
        {10, 0.2, 1, 40, 30, 25556, 25556, 289, 58, 290, 59},
        {0, 0.002, 40, 100, 50, 25556, 25556, 0, 4, 1, 5},
    };
    for (const Case& c : cases) {
        const IterationBudget b = ComputeIterationBudget(c.level, c.factor, c.groups, c.nP, c.nS, c.cp, c.cs);
        EXPECT_EQ(b.partSteps, c.partSteps) << c.level << " " << c.cp << " " << c.cs;
        EXPECT_EQ(b.stockSteps, c.stockSteps) << c.level << " " << c.cp << " " << c.cs;
        EXPECT_EQ(b.rawPartSteps, c.rawA);
        EXPECT_EQ(b.rawStockSteps, c.rawB);
    }
}

// The run skip passes over the rest of a stock group; pieces still uncut after the sweep go to
// the stocks it passed by. With stock for every piece and one short bar to spare, every piece is
// cut whatever the orders.
TEST(Fill, StocksPassedByTheRunSkipTakeTheLeftOverPieces)
{
    auto f = makeFixture();
    f->setGroups({{1000, 9}, {500, 14}, {250, 16}, {750, 4}}, {{3000, 4}, {2000, 4}, {1000, 4}});
    ASSERT_TRUE(f->buildPass());
    ASSERT_TRUE(f->rec.Figures.blockFill);
    for (int32_t seed = 1; seed <= 40; ++seed) {
        f->startAttempt();
        f->random.setSeed(seed);
        f->orders.ShufflePartClasses();
        f->orders.ShuffleStockClasses();
        f->fill.Run(-1, 1);
        SCOPED_TRACE(seed);
        EXPECT_EQ(f->fill.Totals.piecesPlaced, f->rec.Pass.partCount);
    }
}
