/*
 * Checks the steps that prepare stock and piece data for the cutting engine, take its results back
 * and derive display data from them. Tests that need a RunData take a fresh one, fill only the
 * fields the tested function reads, call it and compare the fields it wrote. Groups and items are
 * numbered from 1, so slot 0 of the local tables is a filler that keeps their indexes aligned. In
 * framed arrays slot 0 holds the count instead, and a check value follows the last item.
 */
#include "workspace/core/RunData.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

std::unique_ptr<RunData> Empty()
{
    return std::make_unique<RunData>();
}

TEST(RunData, MarksEqualAfterTrimmingShareAnIdentityAndLetterCaseCounts)
{
    auto d = Empty();
    // Identities are given in order of first appearance. "A " trims to "A" and takes 1 before "A"
    // itself comes up, "a" gets its own 3, and a blank mark still gets an identity, 4, rather than
    // 0.
    const char* marks[] = {"", "A ", "B", "A", "a", " ", "B"};
    d->PartGrCount = 6;
    for (int g = 1; g <= 6; ++g)
        d->PartGrMark[g] = marks[g];
    AssignMarkIds(*d);
    const int expected[] = {0, 1, 2, 1, 3, 4, 2};
    for (int g = 1; g <= 6; ++g)
        EXPECT_EQ(d->Block.PartGrMrkID[g], expected[g]) << "group " << g;
}

TEST(RunData, PieceKindsJoinEqualLengthsUnlessLayoutsTellMarksApart)
{
    auto d = Empty();
    const int lengths[] = {0, 500, 300, 500, 200, 300};
    d->PartGrCount = 5;
    for (int g = 1; g <= 5; ++g)
        d->Block.PartGrLth[g] = lengths[g];
    BuildPieceKinds(*d, false);
    EXPECT_EQ(d->KindCount, 3);
    const int kinds[] = {0, 1, 2, 1, 3, 2};
    for (int g = 1; g <= 5; ++g)
        EXPECT_EQ(d->KindId[g], kinds[g]);
    EXPECT_EQ(d->KindLength[3], 200);
    // No mark identities were assigned here, yet the flag still splits equal lengths: group 3 gets
    // its own kind 3 although it is 500 long like group 1. The second call also shows that kinds
    // are rebuilt, not added to the earlier three.
    BuildPieceKinds(*d, true);
    EXPECT_EQ(d->KindCount, 5);
    EXPECT_EQ(d->KindId[3], 3);
}

TEST(RunData, UnlimitedStockSharesTheRoomBelowTheItemLimitByEstimate)
{
    std::vector<int> quantities = {-1, -1, -1};
    // The estimates total 6000 but the results total 5000, so each group gets about 5/6 of its
    // estimate. 2000 gives 1666 after rounding down, and the last group takes the remaining 834
    // rather than 833, so no room is lost.
    ShareUnlimitedStock(quantities, {3000, 2000, 1000});
    EXPECT_EQ(quantities, (std::vector<int>{2500, 1666, 834}));

    // A limited group keeps its quantity and takes its room first; the unlimited groups never
    // pass their estimate.
    quantities = {4000, -1, -1};
    // The limited 4000 leaves 1000 for estimates of 1500 and 500, which are therefore halved.
    ShareUnlimitedStock(quantities, {4000, 1500, 500});
    EXPECT_EQ(quantities, (std::vector<int>{4000, 750, 250}));
    quantities = {10, -1};
    ShareUnlimitedStock(quantities, {10, 30});
    EXPECT_EQ(quantities, (std::vector<int>{10, 30}));
    // Nothing unlimited: nothing changes.
    quantities = {7, 0};
    // A quantity of 0 is a limit like 7; only -1 stands for unlimited.
    ShareUnlimitedStock(quantities, {3, 9});
    EXPECT_EQ(quantities, (std::vector<int>{7, 0}));
}

// The stock passed on counts what MaxPieces and DiffPieces leave per bar: ten pieces that one
// bar holds need ten bars when a bar takes one piece, two when it takes one length.
TEST(RunData, StockBoundByNeedCountsThePieceLimits)
{
    struct Case {
        int maxPieces, diffPieces, maxQty, passed;
    };
    // The quantity passed on may exceed the bare need: 14 where ten bars are needed and 3 where
    // two are. A limited quantity below that bound stays as it is, so 12 and 2 come back
    // unchanged. A limit of 0 means no limit: the pieces total 5 * 100 + 5 * 90 = 950 and fit one
    // bar of 1000.
    const Case cases[] = {{0, 0, -1, 1}, {1, 0, -1, 14}, {0, 1, -1, 3}, {1, 0, 12, 12}, {0, 1, 2, 2}};
    for (const Case& c : cases) {
        auto d = Empty();
        engine::ExchangeBlock& b = d->Block;
        b.MaxPieces = c.maxPieces;
        b.DiffPieces = c.diffPieces;
        d->StockGrCount = 1;
        b.StockGrLth[1] = 1000;
        b.StockGrQty[1] = static_cast<int16_t>(c.maxQty);
        d->PartGrCount = 2;
        b.PartGrLth[1] = 100;
        b.PartGrQty[1] = 5;
        b.PartGrLth[2] = 90;
        b.PartGrQty[2] = 5;
        BoundStockByNeed(*d);
        EXPECT_EQ(b.StockGrQty[1], c.passed) << c.maxPieces << " " << c.diffPieces << " " << c.maxQty;
    }
}

TEST(RunData, StockRangeLowersTheMinimumAndRefusesRangesItCannotScan)
{
    // The values are maximum, increment, minimum, first for size and then for cost. An empty
    // string means the range is accepted, and the check then changes the minimum in place.
    // All-zero costs are accepted too.
    StockRange r{6000, 1000, 1000, 0, 0, 0};
    EXPECT_EQ(CheckStockRange(r), "");
    EXPECT_EQ(r.sizeMin, 800); // 5 steps
    // (600000 - 1000) / 500 gives 1198 increments, over the limit.
    StockRange fine{600000, 500, 1000, 0, 0, 0};
    EXPECT_EQ(CheckStockRange(fine),
              "Correct stock Size range:\rTotal number of increments\rshould be less than 1001");
    StockRange none{1000, 1000, 1000, 0, 0, 0};
    EXPECT_EQ(CheckStockRange(none), "Correct stock Size range:\rMax - Inc > Min, non zeros");
    // Once some cost values are set, a single zero among them is refused.
    StockRange oneCostZero{6000, 1000, 1000, 600, 0, 100};
    EXPECT_EQ(CheckStockRange(oneCostZero), "Correct stock Cost range:\rMax - Inc > Min, non zeros");
    // Cost makes (600 - 100) / 50 = 10 increments against 5 for size.
    StockRange mismatch{6000, 1000, 1000, 600, 50, 100};
    EXPECT_EQ(CheckStockRange(mismatch),
              "Stock vs Cost range mismatch:\rNumber of increments must be the same");
    StockRange matching{6000, 1000, 1000, 600, 100, 100};
    EXPECT_EQ(CheckStockRange(matching), "");
    EXPECT_EQ(matching.costMin, 80);
}

// A framed result of 2 stock items and 3 piece items, as the engine leaves it.
std::unique_ptr<RunData> Framed()
{
    auto d = Empty();
    engine::ExchangeBlock& b = d->Block;
    // FrameArray puts the count in slot 0 and the check value right after the last item, so in
    // slot 3 for the stock arrays and slot 4 for the piece arrays. The tests below damage exactly
    // these slots.
    auto frame = [](auto& array, int count) { engine::FrameArray(array, count, engine::ResultCheckValue); };
    frame(b.StockItemGroup, 2);
    frame(b.StockItemLayout, 2);
    frame(b.StockItemVariant, 2);
    frame(b.StockItemPieces, 2);
    frame(b.StockItemWaste, 2);
    frame(b.PartItemGroup, 3);
    frame(b.PartItemStock, 3);
    return d;
}

TEST(RunData, TransferChecksTakeTheCountsAndUnframeOrNameTheFault)
{
    auto d = Framed();
    // With false the counts are read from the frames. Afterwards the frame slots must be 0 again,
    // so that later code doesn't take them for items.
    EXPECT_EQ(CheckResultTransfer(*d, false), 0);
    EXPECT_EQ(d->StockItemCount, 2);
    EXPECT_EQ(d->PartItemCount, 3);
    EXPECT_EQ(d->Block.PartItemStock[0], 0);
    EXPECT_EQ(d->Block.PartItemStock[4], 0);
    EXPECT_EQ(d->Block.StockItemWaste[3], 0);

    d = Framed();
    d->Block.StockItemWaste[3] = 0; // one check value missing
    EXPECT_EQ(CheckResultTransfer(*d, false), 99);

    d = Framed();
    d->Block.PartItemStock[0] = 40; // a count that frames nothing
    EXPECT_EQ(CheckResultTransfer(*d, false), 99);

    // The frames are intact here. With true the counts set beforehand must match them, and a
    // mismatch gives 98 instead of 99.
    d = Framed();
    d->StockItemCount = 2;
    d->PartItemCount = 4; // the item form expected another piece count
    EXPECT_EQ(CheckResultTransfer(*d, true), 98);
}

TEST(RunData, VariantsRiseByOneWithinEachLayout)
{
    auto d = Empty();
    // Numbering restarts at 1 in each layout and equal raw variants stay equal. Raw 3, 3, 5
    // becomes 1, 1, 3, not 1, 1, 2, and an item without a layout keeps 0.
    const int layouts[] = {0, 1, 1, 1, 2, 2, 0};
    const int raw[] = {0, 3, 3, 5, 7, 8, 0};
    d->StockItemCount = 6;
    for (int s = 1; s <= 6; ++s) {
        d->Block.StockItemLayout[s] = int16_t(layouts[s]);
        d->Block.StockItemVariant[s] = int16_t(raw[s]);
    }
    RenumberVariants(*d);
    const int expected[] = {0, 1, 1, 3, 1, 2, 0};
    for (int s = 1; s <= 6; ++s)
        EXPECT_EQ(d->Block.StockItemVariant[s], expected[s]) << "item " << s;
}

TEST(RunData, PiecesByLengthLongestFirstKeepingEqualLengthsInOrder)
{
    auto d = Empty();
    d->Block.PartGrLth[1] = 300;
    d->Block.PartGrLth[2] = 500;
    d->Block.PartGrLth[3] = 300;
    // Groups 1 and 3 are both 300 long, so piece 2 of group 3 must stay between pieces 1 and 4 of
    // group 1: the order goes by length and then by piece number, not by group.
    const int groups[] = {0, 1, 3, 2, 1, 2};
    d->PartItemCount = 5;
    for (int p = 1; p <= 5; ++p)
        d->Block.PartItemGroup[p] = int16_t(groups[p]);
    SortPartsByLength(*d);
    const int expected[] = {0, 3, 5, 1, 2, 4};
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(d->PartsByLength[i], expected[i]) << "position " << i;
}

TEST(RunData, UsedCountsEndZoneRowsAndLongestUsedStock)
{
    auto d = Empty();
    engine::ExchangeBlock& b = d->Block;
    d->StockGrCount = 2;
    b.StockGrLth[1] = 1000;
    b.StockGrLth[2] = 3000;
    d->StockItemCount = 3;
    const int stockGroup[] = {0, 1, 1, 2};
    for (int s = 1; s <= 3; ++s)
        b.StockItemGroup[s] = int16_t(stockGroup[s]);
    // A stock item counts as used through its layout number. Group 2 therefore has no used item,
    // and its 3000 must not become the longest used length.
    b.StockItemLayout[1] = 1; // item 2 unused, item 3 carries nothing
    d->PartGrCount = 2;
    b.PartGrLth[1] = 400;
    b.PartGrLth[2] = 100;
    d->PartItemCount = 3;
    const int partGroup[] = {0, 1, 2, 2};
    // Stock 0 marks a piece that was not placed, so only one of the two pieces of group 2 counts.
    const int partStock[] = {0, 1, 1, 0};
    for (int p = 1; p <= 3; ++p) {
        b.PartItemGroup[p] = int16_t(partGroup[p]);
        b.PartItemStock[p] = int16_t(partStock[p]);
    }
    const UsedCounts used = CountUsed(*d);
    EXPECT_EQ(used.placed[1], 1);
    EXPECT_EQ(used.placed[2], 1);
    EXPECT_EQ(used.used[1], 1);
    EXPECT_EQ(used.used[2], 0);
    FindMaxUsedStockLength(*d);
    EXPECT_EQ(d->MaxUsedStockLength, 1000);

    // A gripping zone of 400: the row's stock carries a 400 piece, so it is not flagged; 500 flags it.
    d->RowFirstStock[1] = 1;
    // The longest piece on the stock decides: the 100 piece beside it doesn't flag the row, and a
    // piece exactly as long as the zone is enough.
    b.GapGripEnd = 400;
    MarkEndZoneRows(*d, 1);
    EXPECT_EQ(d->LayoutRowFlag[1], 0);
    b.GapGripEnd = 500;
    MarkEndZoneRows(*d, 1);
    EXPECT_EQ(d->LayoutRowFlag[1], 1);
}

TEST(RunData, ItemFormExpandsGroupsAndFramesItsArrays)
{
    auto d = Empty();
    engine::ExchangeBlock& b = d->Block;
    d->StockGrCount = 2;
    b.StockGrLth[1] = 1000;
    b.StockGrQty[1] = 2;
    b.StockGrLth[2] = 2000;
    // A group with quantity 0 yields no items, so the check value comes right after the two items
    // of group 1.
    b.StockGrQty[2] = 0;
    d->PartGrCount = 1;
    b.PartGrLth[1] = 300;
    b.PartGrQty[1] = 3;
    b.PartGrMrkID[1] = 1;
    ExpandToItems(*d);
    EXPECT_EQ(d->StockItemCount, 2);
    EXPECT_EQ(d->PartItemCount, 3);
    EXPECT_EQ(d->Items.StockLength[0], 2);
    EXPECT_EQ(d->Items.StockLength[3], engine::StockCheckValue);
    EXPECT_EQ(d->Items.PartLength[4], engine::PartCheckValue);
    EXPECT_EQ(d->Items.PartMarkID[2], 1);
    EXPECT_EQ(b.PartItemGroup[3], 1);
    EXPECT_EQ(b.StockItemGroup[2], 1);
}

TEST(RunData, AutomaticExportModes)
{
    using E = AutoExport;
    EXPECT_TRUE(AutoExportSteps(0).empty());
    EXPECT_TRUE(AutoExportSteps(9).empty());
    EXPECT_EQ(AutoExportSteps(3), (std::vector<E>{E::Workbook}));
    // Adding 10 to a mode appends the labels: 3 exports the workbook, 13 the workbook and then the
    // labels. Modes 9 and 19 follow the same rule with no export of their own, while 20 runs all
    // nine steps, labels last.
    EXPECT_EQ(AutoExportSteps(13), (std::vector<E>{E::Workbook, E::Labels}));
    EXPECT_EQ(AutoExportSteps(10), (std::vector<E>{E::Labels}));
    EXPECT_EQ(AutoExportSteps(19), (std::vector<E>{E::Labels}));
    const std::vector<E> all = AutoExportSteps(20);
    ASSERT_EQ(all.size(), 9u);
    EXPECT_EQ(all.front(), E::CompactReport);
    EXPECT_EQ(all[7], E::LaysColumnCsv);
    EXPECT_EQ(all.back(), E::Labels);
}

TEST(RunData, ClearingKeepsTheOptionsAndRestoresTheIdentityOrders)
{
    auto d = Empty();
    d->Block.Intensity = 7;
    d->Block.ResUtilization = 5;
    // The order is disturbed first, so the test fails if clear() leaves it alone or zeroes it;
    // each slot must hold its own index again, up to the last one.
    d->LayoutOrder[3] = 9;
    d->PartGrMark[1] = "X";
    d->clear();
    EXPECT_EQ(d->Block.Intensity, 7);
    EXPECT_EQ(d->Block.ResUtilization, 0);
    EXPECT_EQ(d->LayoutOrder[3], 3);
    EXPECT_EQ(d->StackSequence[RowLimit - 1], RowLimit - 1);
    EXPECT_TRUE(d->PartGrMark[1].empty());
}

} // namespace
