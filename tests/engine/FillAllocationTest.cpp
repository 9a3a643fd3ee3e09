// The fill, the moves and the layout routines run once per evaluation of the search: they must
// not touch the heap. This executable counts every global allocation while they run.

#include "SearchFixture.h"

#include "CountingAllocator.h"

#include <gtest/gtest.h>

#include <memory>

using enginetest::allocations;

using namespace engine;

TEST(FillAllocation, EvaluationsDoNotAllocate)
{
    auto f = enginetest::makeFixture();
    f->opt.GapItIt = 3;
    f->opt.GapGripEnd = 80;
    f->opt.SetAside = true;
    f->opt.ReusLength = 100;
    f->opt.ReusFactor = 0.5;
    f->opt.DiffStocks = 2;
    f->setGroups({{900, 6}, {610, 8}, {400, 9}, {250, 12}, {120, 20}},
                 {{3000, 10, 30}, {2500, 10, 25}, {2000, 10, 20}});
    ASSERT_TRUE(f->buildPass());
    LayoutView v = f->layouts.passView();

    {
        // The counter sees allocations of this executable.
        const long start = allocations.load();
        auto probe = std::make_unique<int>(1);
        ASSERT_GT(allocations.load(), start);
    }
    const long before = allocations.load();
    for (int i = 0; i < 200; ++i) {
        if (i % 40 == 0)
            f->startAttempt();
        f->random.setSeed(101 + i);
        f->orders.SortPartsByKey(static_cast<float>(i * 10));
        f->orders.ShufflePartClasses();
        f->orders.SwapPartBlocks(1);
        f->orders.SplitPartClass();
        f->orders.ShuffleStockClasses();
        f->orders.SortStocksByWeightedKey(-1, 3, 0);
        f->orders.SwapStockBlocks(1);
        f->fill.Run(i % 3 == 0 ? -1 : 0.01, 1);
        int32_t count = 0, cuts = 0;
        f->layouts.BuildStockResults(v, true, false, f->rec.BestTotals.lastStock, nullptr, nullptr, count,
                                     cuts);
        f->layouts.CountIncompleteBundles(v, count, f->rec.BestTotals.lastStock);
    }
    const long during = allocations.load() - before;
    EXPECT_EQ(during, 0);
    EXPECT_EQ(f->errors.Code, 0);
}
