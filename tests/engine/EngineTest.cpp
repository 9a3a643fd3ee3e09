// The two entries as a caller sees them: calling order, result framing, check values and
// what a failed call leaves behind.

#include "FakeHost.h"
#include "TestBlocks.h"

#include "engine/Engine.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace enginetest;

namespace {

// A new host and engine for each test; the host comes first so that it outlives the engine built
// on it.
struct EntryFixture : ::testing::Test {
    FakeHost host;
    std::unique_ptr<Engine> eng = std::make_unique<Engine>(host);
};

} // namespace

TEST_F(EntryFixture, GroupFormFramesEveryResultArray)
{
    // The quantities give 3 + 2 = 5 stocks and 4 + 3 = 7 pieces. Element 0 of a result array is
    // that count and the check value follows the last item, at index 6 or 8.
    auto b = groupBlock({{1000, 3, 10}, {800, 2, 8}}, {{300, 4}, {200, 3}});
    b->ResSpare1 = b->ResSpare2 = b->ResSpare3 = 9;
    eng->OptimizeGroups(*b);
    EXPECT_EQ(b->ErrorNumb, 0);
    EXPECT_EQ(b->ResSpare1, 0);
    EXPECT_EQ(b->ResSpare3, 0);
    for (auto* a : {&b->StockItemGroup, &b->StockItemLayout, &b->StockItemVariant, &b->StockItemPieces}) {
        EXPECT_EQ((*a)[0], 5);
        EXPECT_EQ((*a)[6], ResultCheckValue);
    }
    // Checked outside the loop because a braced list needs one pointer type, and this array holds
    // wider values than the others.
    EXPECT_EQ(b->StockItemWaste[0], 5);
    EXPECT_EQ(b->StockItemWaste[6], ResultCheckValue);
    for (auto* a : {&b->PartItemGroup, &b->PartItemStock}) {
        EXPECT_EQ((*a)[0], 7);
        EXPECT_EQ((*a)[8], ResultCheckValue);
    }
}

TEST_F(EntryFixture, MissingCheckValueStillRunsAndShowsInTheResult)
{
    auto b = groupBlock({{1000, 3, 10}}, {{300, 4}});
    // The result's check value is the sum of the two input ones, so with 0 here only
    // StockCheckValue is left.
    b->PartGrLth[2] = 0; // no 777 after the last piece length
    eng->OptimizeGroups(*b);
    EXPECT_EQ(b->ErrorNumb, 0);
    EXPECT_EQ(b->StockItemLayout[4], StockCheckValue);
    EXPECT_EQ(b->PartItemStock[5], StockCheckValue);
}

TEST_F(EntryFixture, HugeCheckValuesWrapInsteadOfOverflowing)
{
    auto b = groupBlock({{1000, 3, 10}}, {{300, 4}});
    // 2147483647 + 2 wraps in 32 bits to -2147483647, which is 0x80000001. The waste array keeps
    // all of it, the 16-bit layout array just 0x0001.
    b->StockGrLth[2] = 2147483647;
    b->PartGrLth[2] = 2;
    eng->OptimizeGroups(*b);
    EXPECT_EQ(b->ErrorNumb, 0);
    EXPECT_EQ(b->StockItemWaste[4], -2147483647);
    EXPECT_EQ(b->StockItemLayout[4], 1); // the low 16 bits
}

TEST_F(EntryFixture, ItemFormCheckValueIsTheSumOfTheInputOnes)
{
    auto b = itemBlock({1000, 900, 1000}, {5, 4, 5}, {300, 200, 300, 100}, {1, 0, 1, 2});
    // The check value's index is the item count plus one: 4 for three stocks, 5 for four pieces.
    // The sum is 5 + 7 = 12.
    b->StockLength[4] = 5;
    b->PartLength[5] = 7;
    eng->OptimizeItems(*b);
    EXPECT_EQ(b->ErrorNumb, 0);
    EXPECT_EQ(b->PartItemStock[0], 4);
    EXPECT_EQ(b->PartItemStock[5], 12);
    EXPECT_EQ(b->StockItemWaste[0], 3);
    EXPECT_EQ(b->StockItemWaste[4], 12);
    // Equal items are merged: the two stocks of 1000 with cost 5 form one group beside the 900,
    // and the two pieces of 300 with mark 1 leave three piece groups.
    EXPECT_EQ(eng->Prob.StockGroupCount, 2);
    EXPECT_EQ(eng->Prob.PartGroupCount, 3);
}

TEST_F(EntryFixture, FailedCallLeavesTheResultsAlone)
{
    auto b = groupBlock({{1000, 3, 10}}, {{300, 4}});
    b->StockBundle = 9; // refused by the validation (23)
    // The 42s are markers: they survive only if the failed call writes no results.
    b->StockItemLayout[1] = 42;
    b->ResCriterion = 42;
    eng->OptimizeGroups(*b);
    EXPECT_EQ(b->ErrorNumb, 23);
    EXPECT_EQ(b->StockItemLayout[0], 0);
    EXPECT_EQ(b->StockItemLayout[1], 42);
    EXPECT_EQ(b->ResCriterion, 42);
}

TEST_F(EntryFixture, EachCallStartsAfresh)
{
    auto bad = groupBlock({{1000, 3, 10}}, {{300, 4}});
    bad->Intensity = 11;
    eng->OptimizeGroups(*bad);
    EXPECT_EQ(bad->ErrorNumb, 25);
    // Leftovers planted between the calls. Without a reset the counter would be reported as 105
    // and the track would start at 4.
    eng->Errors.CheckCounters[5] = 3;
    eng->Track.SolutionTrackCount = 4;

    auto good = groupBlock({{1000, 3, 10}}, {{300, 4}});
    eng->OptimizeGroups(*good);
    EXPECT_EQ(good->ErrorNumb, 0);
    EXPECT_EQ(eng->Errors.Code, 0);
    EXPECT_EQ(eng->Errors.CheckCounters[5], 0);
    // The track holds this call's stages only: as many as a fresh engine records.
    FakeHost otherHost;
    auto fresh = std::make_unique<engine::Engine>(otherHost);
    auto same = groupBlock({{1000, 3, 10}}, {{300, 4}});
    fresh->OptimizeGroups(*same);
    EXPECT_EQ(eng->Track.SolutionTrackCount, fresh->Track.SolutionTrackCount);
    EXPECT_EQ(eng->Prob.PartItemCount, 4);
}

TEST_F(EntryFixture, DeveloperFigures)
{
    host.developer = true;
    auto b = groupBlock({{1000, 3, 10}}, {{300, 4}});
    // A bundle of 9 exceeds the piece quantity of 4, which gives code 23.
    b->StockBundle = 9;
    eng->OptimizeGroups(*b);
    // The validation failed before the driver: no figures are written.
    EXPECT_TRUE(host.developerFigures.empty());

    b = groupBlock({{1000, 3, 10}}, {{300, 4}});
    eng->OptimizeGroups(*b);
    ASSERT_EQ(host.developerFigures.size(), 3u);
    EXPECT_EQ(host.developerFigures[0], engine::CriterionText(eng->Records.FinalTotals.criterion));
    // The second figure carries more text after a tab, so only the part before it is compared with
    // the evaluation count.
    EXPECT_EQ(host.developerFigures[1].substr(0, host.developerFigures[1].find('\t')),
              std::to_string(eng->Developer.SearchEvaluations));
}
