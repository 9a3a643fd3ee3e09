#include "SearchFixture.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace engine;
using enginetest::makeFixture;

TEST(RandomGenerator, Draws)
{
    // seed := seed x 134775813 + 1; a draw below n is the high half of seed x n.
    struct Draw {
        int32_t below, value;
        uint32_t seedAfter;
    };
    const Draw fromSeed101[] = {{10, 1, 727455226u}, {100, 82, 3555808739u}, {9999, 3557, 1528281456u},
                                {1, 0, 1318346545u}, {2, 1, 2340626422u},    {1000000, 22376, 96106447u}};
    RandomGenerator random;
    random.setSeed(101);
    for (const Draw& d : fromSeed101) {
        EXPECT_EQ(random.below(d.below), d.value);
        EXPECT_EQ(static_cast<uint32_t>(random.seed()), d.seedAfter);
    }
    random.setSeed(0);
    const int32_t belowTen[] = {0, 0, 8, 2, 2};
    for (int32_t v : belowTen)
        EXPECT_EQ(random.below(10), v);
    // A bound below 1 gives 0 and still advances the seed.
    random.setSeed(0);
    EXPECT_EQ(random.below(0), 0);
    EXPECT_EQ(random.seed(), 1);
}

namespace {

std::vector<int32_t> partOrder(const OrderState& o)
{
    return std::vector<int32_t>(o.partOrder.begin() + 1, o.partOrder.begin() + o.partOrderCount + 1);
}

std::vector<int32_t> stockOrder(const OrderState& o)
{
    return std::vector<int32_t>(o.stockOrder.begin() + 1, o.stockOrder.begin() + o.stockOrderCount + 1);
}

std::vector<int32_t> lengthsInOrder(const enginetest::SearchFixture& f)
{
    std::vector<int32_t> out;
    for (int32_t item : partOrder(f.orders))
        out.push_back(f.prob.PartGroupLength[f.rec.Pass.partGroup[item]]);
    return out;
}

} // namespace

TEST(OrderState, PivotSorts)
{
    auto f = makeFixture();
    // Groups 1..4: 900 x2, 500 x3, 300 x1, 100 x2 (no gaps, so lengths are the real ones).
    f->setGroups({{900, 2}, {500, 3}, {300, 1}, {100, 2}}, {{1000, 6}});
    ASSERT_TRUE(f->buildPass());
    auto& o = f->orders;
    std::reverse(o.partOrder.begin() + 1, o.partOrder.begin() + 9); // 8 7 ... 1
    o.SortPartsByKey(0);
    const std::vector<int32_t> descending = {900, 900, 500, 500, 500, 300, 100, 100};
    EXPECT_EQ(lengthsInOrder(*f), descending);
    // Equal lengths keep their relative order: the reversed items stay reversed.
    EXPECT_EQ(partOrder(o), (std::vector<int32_t>{2, 1, 5, 4, 3, 6, 8, 7}));
    // Twice the shortest gives the same order as 0.
    o.SortPartsByKey(2.0f * 100);
    EXPECT_EQ(partOrder(o), (std::vector<int32_t>{2, 1, 5, 4, 3, 6, 8, 7}));
    // Twice the longest gives ascending length.
    o.SortPartsByKey(2.0f * 900);
    EXPECT_EQ(partOrder(o), (std::vector<int32_t>{8, 7, 6, 5, 4, 3, 2, 1}));
    // Twice the mean (550): the extremes first, mid-lengths last.
    o.SortPartsByKey(1100);
    EXPECT_EQ(lengthsInOrder(*f), (std::vector<int32_t>{100, 100, 900, 900, 300, 500, 500, 500}));

    // Weighted by quantity: key d(d - x)(q + r). With r = 0, 500 x3 (750000) beats 600 x1 (360000);
    // a large r dilutes the quantity.
    auto g = makeFixture();
    g->setGroups({{600, 1}, {500, 3}}, {{1000, 4}});
    ASSERT_TRUE(g->buildPass());
    g->orders.SortPartsByWeightedKey(0, 0);
    EXPECT_EQ(lengthsInOrder(*g), (std::vector<int32_t>{500, 500, 500, 600}));
    g->orders.SortPartsByWeightedKey(1000, 0);
    EXPECT_EQ(lengthsInOrder(*g), (std::vector<int32_t>{600, 500, 500, 500}));
}

TEST(OrderState, StockSortsAndCostShare)
{
    auto f = makeFixture();
    f->setGroups({{100, 2}}, {{6000, 1, 60}, {5000, 2, 10}, {4000, 1, 100}});
    ASSERT_TRUE(f->buildPass());
    auto& o = f->orders;
    o.SortStocksByKey(+1, 0);
    EXPECT_EQ(stockOrder(o), (std::vector<int32_t>{1, 2, 3, 4}));
    o.SortStocksByKey(-1, 0);
    EXPECT_EQ(stockOrder(o), (std::vector<int32_t>{4, 2, 3, 1}));
    // With a cost threshold, h = length + cost x 0.1 / kappa: 6000 + 6 / 0.001 = 12000,
    // 5000 + 1000 = 6000, 4000 + 10000 = 14000.
    o.in.costThreshold = 0.001;
    o.SortStocksByKey(+1, 0);
    EXPECT_EQ(stockOrder(o), (std::vector<int32_t>{4, 1, 2, 3}));
    o.in.costThreshold = 0;
    // Weighted: (q + r) favours the group of two.
    o.SortStocksByWeightedKey(+1, 0, 0);
    EXPECT_EQ(stockOrder(o), (std::vector<int32_t>{2, 3, 1, 4}));
}

TEST(OrderState, ShuffleKeepsClassesTogetherAndEmptyGroupsLast)
{
    auto f = makeFixture();
    f->setGroups({{900, 3}, {500, 2}, {300, 4}, {100, 2}}, {{1000, 6}});
    ASSERT_TRUE(f->buildPass());
    auto& o = f->orders;
    f->rec.WorkPartQty[2] = 0; // a class whose group has no working quantity keeps key 0
    f->random.setSeed(123);
    o.ShufflePartClasses();

    RandomGenerator check;
    check.setSeed(123);
    std::vector<std::pair<int32_t, int32_t>> keys; // (key, class)
    for (int32_t c : {1, 3, 4})
        keys.push_back({check.below(9999) + 1, c});
    keys.push_back({0, 2});
    std::stable_sort(keys.begin(), keys.end(), [](auto a, auto b) { return a.first > b.first; });
    std::vector<int32_t> expected;
    for (auto [key, c] : keys)
        for (int32_t item = 1; item <= 11; ++item)
            if (f->rec.Pass.partGroup[item] == c)
                expected.push_back(item);
    EXPECT_EQ(partOrder(o), expected);
    EXPECT_EQ(f->random.seed(), check.seed()); // exactly three draws
    EXPECT_EQ(o.partOrder[10], 4);
    EXPECT_EQ(o.partOrder[11], 5);
}

TEST(OrderState, BlockSwaps)
{
    auto f = makeFixture();
    f->setGroups({{900, 2}, {500, 1}, {300, 2}}, {{1000, 6}});
    ASSERT_TRUE(f->buildPass());
    auto& o = f->orders;
    // a = 0 swaps every considered pair: class 1 passes both blocks after it.
    o.SwapPartBlocks(0);
    EXPECT_EQ(partOrder(o), (std::vector<int32_t>{3, 4, 5, 1, 2}));

    // One class only: nothing happens and nothing is drawn.
    auto g = makeFixture();
    g->setGroups({{900, 4}}, {{1000, 6}});
    ASSERT_TRUE(g->buildPass());
    g->random.setSeed(5);
    g->orders.SwapPartBlocks(0);
    EXPECT_EQ(partOrder(g->orders), (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(g->random.seed(), 5);

    // With a large a the draws decide; the classes stay whole either way.
    f->startAttempt();
    f->random.setSeed(77);
    o.SwapPartBlocks(1);
    auto order = partOrder(o);
    for (size_t i = 0; i + 1 < order.size(); ++i) {
        if (f->rec.Pass.partGroup[order[i]] == f->rec.Pass.partGroup[order[i + 1]])
            continue;
        for (size_t j = i + 2; j < order.size(); ++j)
            EXPECT_NE(f->rec.Pass.partGroup[order[i]], f->rec.Pass.partGroup[order[j]]);
    }
}

TEST(OrderState, MovesAndRotations)
{
    auto f = makeFixture();
    f->setGroups({{900, 6}}, {{1000, 6}});
    ASSERT_TRUE(f->buildPass());
    auto& o = f->orders;
    o.MovePartItem(2, 5);
    EXPECT_EQ(partOrder(o), (std::vector<int32_t>{1, 5, 2, 3, 4, 6}));
    o.RotatePartItem(2, 5);
    EXPECT_EQ(partOrder(o), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
    o.SwapPartItems(1, 6);
    EXPECT_EQ(partOrder(o), (std::vector<int32_t>{6, 2, 3, 4, 5, 1}));
    o.RotateStockItem(1, 6);
    EXPECT_EQ(stockOrder(o), (std::vector<int32_t>{2, 3, 4, 5, 6, 1}));
    o.MoveStockItem(1, 6);
    EXPECT_EQ(stockOrder(o), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
}

TEST(OrderState, SplitsNeedRunsOfTwo)
{
    auto f = makeFixture();
    f->setGroups({{900, 1}, {500, 1}, {300, 1}}, {{1000, 3}});
    ASSERT_TRUE(f->buildPass());
    for (int32_t seed = 1; seed < 30; ++seed) {
        f->random.setSeed(seed);
        EXPECT_FALSE(f->orders.SplitPartClass());
    }
    EXPECT_EQ(f->orders.partClassCount, 3);

    auto g = makeFixture();
    g->setGroups({{900, 5}, {500, 1}}, {{1000, 3}});
    ASSERT_TRUE(g->buildPass());
    auto& o = g->orders;
    bool split = false;
    for (int32_t seed = 1; seed < 30 && !split; ++seed) {
        g->random.setSeed(seed);
        split = o.SplitPartClass();
    }
    ASSERT_TRUE(split);
    EXPECT_EQ(o.partClassCount, 3);
    // The first half (5 div 2) of the run takes the new class.
    EXPECT_EQ((std::vector<int32_t>(o.partClass.begin() + 1, o.partClass.begin() + 7)),
              (std::vector<int32_t>{3, 3, 1, 1, 1, 2}));
    // Stock classes split the same way.
    g->random.setSeed(9);
    EXPECT_TRUE(o.SplitStockClass());
    EXPECT_EQ(o.stockClassCount, 2);
    EXPECT_EQ(o.stockClass[1], 2);
    EXPECT_EQ(o.stockClass[2], 1);
}

TEST(OrderState, SaveAndRestore)
{
    auto f = makeFixture();
    f->setGroups({{400, 3}}, {{1000, 3}});
    ASSERT_TRUE(f->buildPass());
    SavedSearchState saved;
    f->rec.BestTotals.criterion = 0.75;
    f->rec.BestTotals.utilization = 0.8;
    f->rec.Pass.partStock[1] = 2;
    f->fill.Totals.waste = 123;
    f->orders.SwapStockItems(1, 3);
    f->orders.stockOrderCount = 2;
    SaveSearchState(saved, f->rec.BestTotals, f->fill.Totals, f->rec.Pass.partStock, 3, f->orders);

    f->rec.BestTotals = TSolutionTotals{};
    f->rec.Pass.partStock[1] = 0;
    f->fill.Totals = FillTotals{};
    f->startAttempt();
    RestoreSearchState(saved, f->rec.BestTotals, f->fill.Totals, f->rec.Pass.partStock, 3, f->orders);
    EXPECT_EQ(f->rec.BestTotals.criterion, 0.75);
    EXPECT_EQ(f->rec.BestTotals.utilization, 0.8);
    EXPECT_EQ(f->rec.Pass.partStock[1], 2);
    EXPECT_EQ(f->fill.Totals.waste, 123);
    EXPECT_EQ(f->orders.stockOrderCount, 2);
    EXPECT_EQ(stockOrder(f->orders), (std::vector<int32_t>{3, 2}));
    EXPECT_EQ(f->orders.stockOrder[3], 1);
}
