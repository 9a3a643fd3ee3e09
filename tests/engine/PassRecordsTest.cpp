#include "SearchFixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;
using enginetest::makeFixture;

TEST(EstimateBundle, WorkedValues)
{
    struct Case {
        int32_t k, bundles, remainder, avgStock, avgPart, groups;
        double expected;
    };
    const Case cases[] = {
        {1, 50, 0, 6000, 500, 10, 1.005}, // k = 1: 1.01, halved deviation
        {1, 0, 0, 6000, 500, 10, 0.0},    // no bundles
        {3, 0, 4, 6000, 500, 10, 0.0},
        // q = 3, h = 1: 120 q h = 360, capped to L = 200; m = 1, x = ln(100 / 200)
        {2, 100, 0, 6000, 500, 10, 1 - 0.5 * 0.006 * std::log(2.0)},
        {2, 100, 5, 6000, 500, 10, 1 + 0.006 * std::log(0.5)},
        // L capped at 200 (q = 30, h = 2), bundles above it: f = 1 - 0.002 ln(1000 / 200)
        {4, 1000, 3, 60000, 500, 20, 1 - 0.002 * std::log(1000.0 / 200)},
        // L raised to 30 (q = 0.25, h = 0.1), m = 0.2, x = ln(10 / 30)
        {5, 10, 1, 1000, 1000, 1, 1 + 0.006 * 0.2 * std::log(10.0 / 30)},
        // q = 0.625, h = 0.5: L = 38 (37.5 to even), m = 0.5
        {2, 38, 1, 5000, 2000, 5, 1.0},
        {2, 19, 1, 5000, 2000, 5, 1 + 0.006 * 0.5 * std::log(0.5)},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(EstimateBundle(c.k, c.bundles, c.remainder, c.avgStock, c.avgPart, c.groups), c.expected,
                    1e-12)
            << "k=" << c.k << " bundles=" << c.bundles;
}

TEST(EstimateBundle, TiesRoundToEven)
{
    // 120 q h = 120 x (73 / 60 / 4) x 1 = 36.5 exactly: L = 36, so 36 bundles give x = 0.
    EXPECT_EQ(EstimateBundle(2, 36, 1, 73, 60, 10), 1.0);
    EXPECT_NEAR(EstimateBundle(2, 37, 1, 73, 60, 10), 1 - 0.002 * std::log(37.0 / 36), 1e-15);
}

TEST(Factorial, Table)
{
    const std::pair<int32_t, int32_t> cases[] = {{0, 0},     {1, 1},      {2, 2},      {3, 6},
                                                 {4, 24},    {5, 120},    {6, 720},    {7, 5040},
                                                 {8, 12777}, {-1, 12777}, {100, 12777}};
    for (auto [n, expected] : cases)
        EXPECT_EQ(Factorial(n), expected) << n;
}

TEST(SwapNext, WorkedValueAndRange)
{
    std::array<int16_t, 5> a = {99, 10, 20, 30, 40};
    ASSERT_TRUE(SwapNextInt16(3, a));
    EXPECT_EQ(a, (std::array<int16_t, 5>{30, 10, 20, 40, 30}));

    std::array<int32_t, 3> b = {0, 7, 8};
    ASSERT_TRUE(SwapNextInt32(1, b));
    EXPECT_EQ(b, (std::array<int32_t, 3>{7, 8, 7}));
    ASSERT_TRUE(SwapNextInt32(0, b)); // element 0 swaps with element 1
    EXPECT_EQ(b, (std::array<int32_t, 3>{8, 8, 7}));

    // Out of range: nothing is touched.
    EXPECT_FALSE(SwapNextInt32(2, b));
    EXPECT_FALSE(SwapNextInt32(-1, b));
    EXPECT_EQ(b, (std::array<int32_t, 3>{8, 8, 7}));
    ItemTable<int16_t> full{};
    full[5000] = 1;
    full[5001] = 2;
    EXPECT_TRUE(SwapNextInt16(5000, full));
    EXPECT_EQ(full[5000], 2);
    EXPECT_FALSE(SwapNextInt16(5001, full));
}

TEST(PassRecords, BundleAndRemainderQuantities)
{
    auto f = makeFixture();
    f->setGroups({{700, 7}, {300, 2}, {200, 1}}, {{6000, 5}, {5000, 3}});
    f->rec.BundleSize = 3;
    f->rec.SetBundleQuantities();
    EXPECT_EQ(f->rec.WorkPartQty[1], 2);
    EXPECT_EQ(f->rec.WorkPartQty[2], 0);
    EXPECT_EQ(f->rec.WorkPartQty[3], 0);
    EXPECT_EQ(f->rec.WorkStockQty[1], 1);
    EXPECT_EQ(f->rec.WorkStockQty[2], 1);

    // A first pass that placed nothing gives back the full quantities.
    f->rec.SetRemainderQuantities();
    EXPECT_EQ(f->rec.WorkPartQty[1], 7);
    EXPECT_EQ(f->rec.WorkStockQty[2], 3);

    // Both bundles of group 1 placed on both stock bundles: one piece of it is left, and it is
    // physical item 7.
    f->rec.UsedPartBundles[1] = 2;
    f->rec.UsedStockBundles[1] = 1;
    f->rec.UsedStockBundles[2] = 1;
    f->rec.SetRemainderQuantities();
    EXPECT_EQ(f->rec.WorkPartQty[1], 1);
    EXPECT_EQ(f->rec.WorkPartQty[2], 2);
    EXPECT_EQ(f->rec.WorkStockQty[1], 2);
    EXPECT_EQ(f->rec.WorkStockQty[2], 0);
    f->rec.Pass.partCount = 4;
    f->rec.Pass.partGroup = {0, 1, 2, 2, 3};
    EXPECT_EQ(f->rec.RemainderPieceItem(1), 7);
    EXPECT_EQ(f->rec.RemainderPieceItem(2), 8);
    EXPECT_EQ(f->rec.RemainderPieceItem(4), 10);
    f->rec.Pass.stockCount = 2;
    f->rec.Pass.stockGroup = {0, 1, 1};
    EXPECT_EQ(f->rec.RemainderStockItem(1), 4);
    EXPECT_EQ(f->rec.RemainderStockItem(2), 5);
    EXPECT_EQ(f->rec.RemainderStockItem(3), 0); // beyond the list
}

TEST(PassRecords, ExpandBundleSolution)
{
    auto f = makeFixture();
    // Pieces: group 1 x 7 (items 1..7), group 2 x 2 (8, 9); stocks: group 1 x 4 (1..4), group 2 x 2 (5, 6).
    f->setGroups({{700, 7}, {300, 2}}, {{6000, 4}, {5000, 2}});
    auto& rec = f->rec;
    rec.BundleSize = 3;
    // Kept pass on bundles: part bundles (1,1) of group 1 on stock bundle 1 (group 1).
    rec.Kept.partCount = 2;
    rec.Kept.partGroup = {0, 1, 1};
    rec.Kept.partStock = {0, 1, 1};
    rec.Kept.stockCount = 2;
    rec.Kept.stockGroup = {0, 1, 2};
    EXPECT_EQ(rec.FirstPieceOfBundle(1), 1);
    EXPECT_EQ(rec.FirstPieceOfBundle(2), 4);
    EXPECT_EQ(rec.FirstPieceOfBundle(0), 0);
    EXPECT_EQ(rec.FirstStockOfBundle(2), 5);
    rec.UsedPartBundles[1] = 2;
    rec.UsedStockBundles[1] = 1;
    // Remainder pass: piece 7 and the two group-2 pieces on remainder stock 1 (physical 4).
    rec.Pass.partCount = 3;
    rec.Pass.partGroup = {0, 1, 2, 2};
    rec.Pass.partStock = {0, 1, 1, 0};
    rec.Pass.stockCount = 3;
    rec.Pass.stockGroup = {0, 1, 2, 2};
    rec.BestTotals.layouts = 4;
    rec.BestTotals.lastStock = 1;
    rec.ResetRunState(false);
    rec.ExpandBundleSolution();
    const int16_t expected[] = {0, 1, 2, 3, 1, 2, 3, 4, 4, 0};
    for (int i = 1; i <= 9; ++i)
        EXPECT_EQ(rec.FinalPartStock[i], expected[i]) << "piece " << i;
    EXPECT_EQ(rec.FinalTotals.layouts, 4);
    EXPECT_EQ(rec.FinalTotals.lastStock, 4);
    EXPECT_EQ(f->errors.CheckCounters[kBundleIndexCounter], 0);
}

TEST(PassRecords, KeepAdoptAndReset)
{
    auto f = makeFixture();
    auto& rec = f->rec;
    rec.BestTotals.criterion = 0.9;
    rec.BestTotals.layouts = 3;
    rec.BestTotals.waste = 77;
    rec.Pass.partCount = 2;
    rec.Pass.partStock[2] = 1;
    rec.KeepSearchPass();
    EXPECT_EQ(rec.Kept.partCount, 2);
    EXPECT_EQ(rec.Kept.partStock[2], 1);
    EXPECT_EQ(rec.KeptTotals.waste, 77);

    rec.ResetSearchPass(false, false);
    EXPECT_EQ(rec.Pass.partCount, 0);
    EXPECT_EQ(rec.BestTotals.layouts, 0);

    rec.PassPhase = 4; // remainder pass: nothing adopted
    rec.AdoptKeptTotals();
    EXPECT_EQ(rec.BestTotals.criterion, 0);
    rec.PassPhase = 2;
    rec.AdoptKeptTotals();
    EXPECT_EQ(rec.BestTotals.criterion, 0.9);
    EXPECT_EQ(rec.BestTotals.layouts, 3);
    EXPECT_EQ(rec.BestTotals.waste, 0); // only the listed figures

    rec.ResetKeptPass();
    EXPECT_EQ(rec.KeptTotals.layouts, 0);
    EXPECT_EQ(rec.Kept.partStock[2], 0);
}
