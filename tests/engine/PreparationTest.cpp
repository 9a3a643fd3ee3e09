// Expansion, grouping, validation (codes 11-23) and the stock-need estimate.

#include "FakeHost.h"
#include "TestBlocks.h"

#include "engine/Engine.h"

#include <gtest/gtest.h>

#include <vector>

using namespace engine;
using namespace enginetest;

namespace {

// Exercises the steps the engine takes before any cutting plan is searched, with two kinds of
// test. The EstimateStockNeedTest cases call the free estimating functions with plain vectors and
// need no engine. The fixture tests hand an exchange block to a fresh engine and then read three
// places: the block's error code and group arrays, the problem the engine built, and the options
// it kept. Two of them skip the block, fill the problem by hand and call the validation directly.
// The fake host collects the error texts, and it is declared before the engine because the engine
// is constructed from it.
struct Prep : ::testing::Test {
    FakeHost host;
    std::unique_ptr<Engine> eng = std::make_unique<Engine>(host);

    // The outcome comes back inside the block, so the error code is read only after the call. The
    // block is changed in place, and tests that run twice build a new one.
    int32_t run(ExchangeBlock& b)
    {
        eng->OptimizeGroups(b);
        return b.ErrorNumb;
    }
};

// Puts an unused entry at index 0 of both vectors, because the estimate counts its groups from 1.
// The count passed on is that of the real groups, without the placeholder, so lengths and qty must
// have the same size.
int32_t estimate(const std::vector<int32_t>& lengths, const std::vector<int16_t>& qty, double factor,
                 int32_t grip, int32_t end, int32_t blade, int32_t stock, PieceLimits limits = {})
{
    std::vector<int32_t> l{0};
    std::vector<int16_t> q{0};
    l.insert(l.end(), lengths.begin(), lengths.end());
    q.insert(q.end(), qty.begin(), qty.end());
    return EstimateStockNeed(l, q, static_cast<int32_t>(lengths.size()), factor, grip, end, blade, stock,
                             limits);
}

} // namespace

// Ten pieces at three per stock give 3.33, rounded up to 4. The factor works on that rounded
// figure: 4 x 1.4 = 5.6 gives 6, whereas 3.33 x 1.4 = 4.67 would have given 5.
TEST(EstimateStockNeedTest, Cases)
{
    // Three pieces of 300 per stock of 1000: ten need 4.
    EXPECT_EQ(estimate({300}, {10}, 1.0, 0, 0, 0, 1000), 4);
    // With the run control's factor.
    EXPECT_EQ(estimate({300}, {10}, 1.4, 0, 0, 0, 1000), 6);
    // A blade of 50 makes 350 per piece in 1050: still three.
    EXPECT_EQ(estimate({300}, {10}, 1.0, 0, 0, 50, 1000), 4);
    // An end gap of 101 leaves room for two.
    EXPECT_EQ(estimate({300}, {10}, 1.0, 0, 101, 0, 1000), 5);
    // Pieces that fit in no stock are ignored.
    EXPECT_EQ(estimate({1200, 600}, {5, 3}, 1.0, 0, 0, 0, 1000), 3);
    // With nothing that fits, the need is 0 and not an error; refusing such input is left to the
    // validation.
    EXPECT_EQ(estimate({1200}, {5}, 1.0, 0, 0, 0, 1000), 0);
    // Classes are counted apart: a 600 and a 400 are not put together.
    EXPECT_EQ(estimate({600, 400}, {3, 3}, 1.0, 0, 0, 0, 1000), 5);
    // The free place beside the third 400 serves one of the shorter 300s.
    EXPECT_EQ(estimate({400, 300}, {3, 4}, 1.0, 0, 0, 0, 1000), 3);
    // A gripping zone that does not fit beside the pieces costs a place.
    EXPECT_EQ(estimate({300}, {10}, 1.0, 400, 0, 0, 1000), 10);
    // Tiny pieces: 98 or more per stock fall into the last class.
    EXPECT_EQ(estimate({1}, {1000}, 1.0, 0, 0, 0, 1000), 11);
    // No usable length at all.
    EXPECT_EQ(estimate({1}, {3}, 1.0, 0, 1000, 0, 1000), 0);
}

// MaxPieces and DiffPieces: no stock takes more pieces or piece groups than they allow.
TEST(EstimateStockNeedTest, PieceLimits)
{
    struct Case {
        const char* what;
        std::vector<int32_t> lengths;
        std::vector<int16_t> qty;
        PieceLimits limits;
        int32_t need;
    };
    // The limits are written as {MaxPieces, DiffPieces}, and 0 means no limit. With one group per
    // stock each group is rounded up by itself: five pieces of 450 at two per stock need 3, seven
    // of 300 at three per stock need 3, together 6. With both limits, 16 pieces at three per stock
    // give 5.33, so 6.
    const Case cases[] = {
        {"no limits", {100}, {10}, {}, 1},
        {"one piece per stock", {100}, {10}, {1, 0}, 10},
        {"three pieces per stock", {100}, {10}, {3, 0}, 4},
        {"more pieces allowed than there are", {100}, {10}, {10, 0}, 1},
        {"length still binds", {300}, {10}, {5, 0}, 4},
        {"pieces that fit nowhere are not counted", {1200, 100}, {5, 10}, {1, 0}, 10},
        {"one group per stock", {100, 90}, {5, 5}, {0, 1}, 2},
        {"every group needs stocks of its own", {100, 310, 320, 330}, {20, 1, 1, 1}, {0, 1}, 5},
        {"one group per stock, each group filling stocks of its own", {450, 300}, {5, 7}, {0, 1}, 6},
        {"one group and two pieces per stock", {100, 90}, {5, 5}, {2, 1}, 6},
        {"both limits", {300, 200, 150, 120}, {4, 4, 4, 4}, {3, 2}, 6},
        {"as many groups allowed as there are", {600, 400}, {3, 3}, {0, 2}, 5},
        {"no usable length", {1}, {3}, {1, 1}, 0},
    };
    for (const Case& c : cases) {
        // The row that expects 0 gets an end gap as long as the stock of 1000, which leaves no
        // usable length. A new row with need 0 would get the same gap.
        const int32_t end = c.need == 0 ? 1000 : 0;
        EXPECT_EQ(estimate(c.lengths, c.qty, 1.0, 0, end, 0, 1000, c.limits), c.need) << c.what;
    }
    // Nine kinds on 8500 stocks, one kind per stock: 2 + 5 x 1 + 3 + 2 + 2 stocks.
    EXPECT_EQ(estimate({2196, 1979, 1917, 1274, 1103, 993, 972, 966, 877}, {5, 1, 12, 1, 1, 1, 12, 12, 1},
                       1.0, 0, 0, 0, 8500, {0, 1}),
              14);
    // The factor applies to the limited need too.
    EXPECT_EQ(estimate({100}, {10}, 1.4, 0, 0, 0, 1000, {1, 0}), 14);
}

// The first argument is one more than the number of pieces that fit without a grip, so 4 stands
// for three pieces. A grip of up to 1000 / 4 costs nothing; beyond that at least one place is
// lost. The result does not fall below 1: for 3 and a grip of 2000 the formula gives 1 - 2 x 2000
// div 1000 = -3, yet 1 is returned.
TEST(EstimateStockNeedTest, PiecesPerStock)
{
    EXPECT_EQ(PiecesPerStock(4, 0, 1000), 3);
    EXPECT_EQ(PiecesPerStock(4, 250, 1000), 3);  // grip 250 <= 1000 / 4
    EXPECT_EQ(PiecesPerStock(4, 251, 1000), 2);  // 2 - 3 x 251 div 1000
    EXPECT_EQ(PiecesPerStock(4, 400, 1000), 1);  // 2 - 3 x 400 div 1000
    EXPECT_EQ(PiecesPerStock(10, 200, 1000), 7); // 8 - 9 x 200 div 1000
    EXPECT_EQ(PiecesPerStock(3, 2000, 1000), 1);
}

// Items are numbered without gaps while groups keep the caller's numbers. Quantities 2, 0, 1 make
// three items, and the third belongs to group 3, not 2. The entry after the last item holds the
// check value.
TEST_F(Prep, ExpansionNumbersItemsByGroupAndSkipsEmptyGroups)
{
    auto b = groupBlock({{1000, 2, 10}, {900, 0, 9}, {800, 1, 8}}, {{300, 2, 1}, {200, 0}, {250, 1, 2}});
    EXPECT_EQ(run(*b), 0);
    const Problem& p = eng->Prob;
    EXPECT_EQ(p.StockItemCount, 3);
    EXPECT_EQ(p.PartItemCount, 3);
    EXPECT_EQ(b->StockGrLth[0], 3); // the empty group still counts
    const std::vector<int16_t> stockGroups(b->StockItemGroup.begin() + 1, b->StockItemGroup.begin() + 4);
    EXPECT_EQ(stockGroups, (std::vector<int16_t>{1, 1, 3}));
    const std::vector<int16_t> pieceGroups(b->PartItemGroup.begin() + 1, b->PartItemGroup.begin() + 4);
    EXPECT_EQ(pieceGroups, (std::vector<int16_t>{1, 1, 3}));
    EXPECT_EQ(b->StockItemGroup[0], 3);
    EXPECT_EQ(b->StockItemGroup[4], ResultCheckValue);
    EXPECT_EQ(b->PartItemGroup[4], ResultCheckValue);
}

// Without a split by mark, equal lengths form one group whatever their marks: 2 + 1 pieces of 300
// and 1 + 1 + 2 of 200. Inside a mark the caller's order is kept, which gives 1, 5, 6 before 4.
TEST_F(Prep, GroupingSortsLongestFirstAndKeepsMarksTogether)
{
    // Rows: 200 mark 1, 300 mark 2, 200 mark 3, 200 mark 1, 300 mark 2.
    auto b = groupBlock({{1000, 10, 0}}, {{200, 1, 1}, {300, 2, 2}, {200, 1, 3}, {200, 2, 1}, {300, 1, 2}});
    EXPECT_EQ(run(*b), 0);
    const Problem& p = eng->Prob;
    ASSERT_EQ(p.PartGroupCount, 2);
    EXPECT_EQ(p.PartGroupLength[1], 300);
    EXPECT_EQ(p.PartGroupQty[1], 3);
    EXPECT_EQ(p.PartGroupLength[2], 200);
    EXPECT_EQ(p.PartGroupQty[2], 4);
    // Caller item numbers: 1 = row 1; 2,3 = row 2; 4 = row 3; 5,6 = row 4; 7 = row 5.
    // Within the 200 group the items of mark 1 come first, then mark 3.
    const std::vector<int16_t> callers(p.PartItemCaller.begin() + 1, p.PartItemCaller.begin() + 8);
    EXPECT_EQ(callers, (std::vector<int16_t>{2, 3, 7, 1, 5, 6, 4}));
    const std::vector<int32_t> marks(p.PartItemMark.begin() + 1, p.PartItemMark.begin() + 8);
    EXPECT_EQ(marks, (std::vector<int32_t>{2, 2, 2, 1, 1, 1, 3}));
    const std::vector<int16_t> groups(p.PartItemGroupOf.begin() + 1, p.PartItemGroupOf.begin() + 8);
    EXPECT_EQ(groups, (std::vector<int16_t>{1, 1, 1, 2, 2, 2, 2}));
}

// LayByMark is on in both rounds and only ReduceLays changes. Off, the two rows of 200 merge and
// leave 2 groups; on, marks 1 and 2 stay apart and make 3.
TEST_F(Prep, MarkSplitNeedsLayByMarkAndReduceLays)
{
    for (int reduce : {0, 1}) {
        auto b = groupBlock({{1000, 10, 0}}, {{200, 3, 1}, {200, 3, 2}, {100, 30, 1}});
        b->LayByMark = 1;
        b->ReduceLays = reduce;
        EXPECT_EQ(run(*b), 0);
        EXPECT_EQ(eng->Prob.PartGroupCount, reduce ? 3 : 2) << reduce;
    }
}

TEST_F(Prep, StockGroupsByLengthThenDearestFirst)
{
    auto b = itemBlock({800, 1000, 1000, 800, 1000}, {5, 7, 9, 5, 7}, {300}, {0});
    // The comma operator finishes the call before ErrorNumb is read, so the check sees the code of
    // this run.
    EXPECT_EQ((eng->OptimizeItems(*b), b->ErrorNumb), 0);
    const Problem& p = eng->Prob;
    ASSERT_EQ(p.StockGroupCount, 3);
    EXPECT_EQ(p.StockGroupLength[1], 1000);
    EXPECT_EQ(p.StockGroupCost[1], 9);
    EXPECT_EQ(p.StockGroupCost[2], 7);
    EXPECT_EQ(p.StockGroupQty[2], 2);
    EXPECT_EQ(p.StockGroupLength[3], 800);
    const std::vector<int16_t> callers(p.StockItemCaller.begin() + 1, p.StockItemCaller.begin() + 6);
    // The cost of 9 puts item 3 first, items 2 and 5 share 1000 at cost 7, and items 1 and 4 share
    // 800. Equal items stay in the caller's order.
    EXPECT_EQ(callers, (std::vector<int16_t>{3, 2, 5, 1, 4}));
}

TEST_F(Prep, GroupLimits)
{
    // 1000 distinct piece lengths are accepted, 1001 are refused: in the group form by the
    // array check, in the item form by the grouping.
    std::vector<PieceRow> rows;
    for (int i = 1; i <= 1000; ++i)
        rows.push_back({i, 1});
    auto b = groupBlock({{100000, 100, 0}}, rows);
    EXPECT_EQ(run(*b), 0);
    EXPECT_EQ(eng->Prob.PartGroupCount, 1000);
    rows.push_back({1001, 1});
    b = groupBlock({{100000, 100, 0}}, rows);
    EXPECT_EQ(run(*b), 2);

    std::vector<int32_t> lengths;
    for (int i = 1; i <= 1001; ++i)
        lengths.push_back(i);
    auto items = itemBlock({100000, 100000}, {0, 0}, lengths, std::vector<int32_t>(1001, 0));
    eng->OptimizeItems(*items);
    EXPECT_EQ(items->ErrorNumb, 14);

    // 101 distinct stock lengths in the item form.
    std::vector<int32_t> stock;
    for (int i = 0; i < 101; ++i)
        stock.push_back(1000 + i);
    items = itemBlock(stock, std::vector<int32_t>(101, 0), {300}, {0});
    eng->OptimizeItems(*items);
    EXPECT_EQ(items->ErrorNumb, 13);
    // Dropping one length leaves exactly 100, so the limit is tested from both sides.
    stock.pop_back();
    items = itemBlock(stock, std::vector<int32_t>(100, 0), {300}, {0});
    eng->OptimizeItems(*items);
    EXPECT_EQ(items->ErrorNumb, 0);
}

// The limit applies to the sum over the groups, not to one row: 3000 + 2000 = 5000 passes for
// pieces, and 5001 fails with 16. Stock items have the same limit with their own code, 15.
TEST_F(Prep, ItemLimitsOfTheExpansion)
{
    auto b = groupBlock({{1000, 5000, 0}}, {{10, 3000}, {20, 2000}});
    EXPECT_EQ(run(*b), 0);
    b = groupBlock({{1000, 5000, 0}}, {{10, 3000}, {20, 2001}});
    EXPECT_EQ(run(*b), 16);
    b = groupBlock({{1000, 3000, 0}, {900, 2001, 0}}, {{10, 30}});
    EXPECT_EQ(run(*b), 15);
}

TEST_F(Prep, ValidationCodes)
{
    struct Case {
        const char* name;
        std::vector<StockRow> stock;
        std::vector<PieceRow> pieces;
        int32_t bundle;
        int32_t endGap;
        int32_t expected;
    };
    // The sums are tested at 2000000000 and one above. The two pieces in the stock sum rows are
    // each longer than half a stock, so they cannot share one and the cap by estimate leaves both
    // stocks in the sum. With an end gap of 801, 199 is left for a piece of 200. The bundle is
    // compared with the largest single quantity, not the total: 4 is refused for quantities 2 and
    // 3. Where both stock and pieces are absent, the stock code wins.
    const Case cases[] = {
        {"no stock items", {{1000, 0, 0}}, {{300, 2}}, 0, 0, 11},
        {"no pieces", {{1000, 1, 0}}, {{300, 0}}, 0, 0, 12},
        {"no stock and no pieces", {{1000, 0, 0}}, {{300, 0}}, 0, 0, 11},
        {"stock shorter than every piece", {{100, 3, 0}}, {{200, 2}}, 0, 0, 21},
        {"end gap leaves no room", {{1000, 3, 0}}, {{200, 2}}, 0, 801, 21},
        {"end gap leaves just room", {{1000, 3, 0}}, {{200, 2}}, 0, 800, 0},
        {"stock length sum at the limit", {{1000000000, 2, 0}}, {{600000000, 2}}, 0, 0, 0},
        {"stock length sum one above", {{1000000000, 1, 0}, {1000000001, 1, 0}}, {{600000000, 2}}, 0, 0, 17},
        {"piece length sum at the limit", {{1000000000, 2, 0}}, {{1000000000, 2}}, 0, 0, 0},
        {"piece length sum one above", {{1000000001, 1, 0}}, {{1000000000, 1}, {1000000001, 1}}, 0, 0, 18},
        {"stock cost sum at the limit", {{1000, 2, 1000000000}}, {{600, 2}}, 0, 0, 0},
        {"stock cost sum one above", {{1000, 1, 1000000000}, {1000, 1, 1000000001}}, {{600, 2}}, 0, 0, 19},
        {"bundle above the largest quantity", {{1000, 10, 0}}, {{300, 2}, {200, 3}}, 4, 0, 23},
        {"bundle equal to the largest quantity", {{1000, 10, 0}}, {{300, 2}, {200, 3}}, 3, 0, 0},
        {"bundle 1", {{1000, 10, 0}}, {{300, 1}}, 1, 0, 0},
    };
    for (const auto& c : cases) {
        auto b = groupBlock(c.stock, c.pieces);
        b->StockBundle = c.bundle;
        b->GapItEnd = c.endGap;
        b->ErrorMsgs = 1;
        // A host and engine of its own for each row makes the first error text belong to that row.
        FakeHost h;
        auto e = std::make_unique<Engine>(h);
        e->OptimizeGroups(*b);
        EXPECT_EQ(b->ErrorNumb, c.expected) << c.name;
        if (c.expected != 0) {
            // Stops the test before the text at index 0 is read from an empty list.
            ASSERT_FALSE(h.errorTexts().empty()) << c.name;
            EXPECT_EQ(h.errorTexts()[0], std::string("Vela: ") + EngineErrorText(c.expected) + " (#" +
                                             std::to_string(c.expected) + ").")
                << c.name;
        }
    }
}

// Missing stock and missing pieces are found in the same step, so both texts are shown, while
// ErrorNumb keeps the first code.
TEST_F(Prep, GuardsReportEveryFaultOfTheStep)
{
    auto b = groupBlock({{1000, 0, 0}}, {{300, 0}});
    b->ErrorMsgs = 1;
    EXPECT_EQ(run(*b), 11);
    ASSERT_EQ(host.errorTexts().size(), 2u);
    EXPECT_EQ(host.errorTexts()[1], "Vela: No any parts defined (#12).");
}

// A piece of 300 does not fit in 100, so all 40 short items go and no longer count for the minimum
// length. Of the 50 long ones 6 remain, and the length sum is taken after the cap: 6 x 1000.
TEST_F(Prep, StockCappedToNothingIsNotUsable)
{
    // The short group is capped to 0; the long one stays and is capped at what the pieces need.
    auto b = groupBlock({{1000, 50, 0}, {100, 40, 0}}, {{300, 10}});
    EXPECT_EQ(run(*b), 0);
    const Problem& p = eng->Prob;
    EXPECT_EQ(p.UsableStockItems, 6); // 4 x 1.4 rounded
    EXPECT_EQ(p.MinStockLength, 1000);
    EXPECT_EQ(p.MaxAvailStockLength, 1000);
    EXPECT_EQ(p.StockLengthSum, 6000);
    EXPECT_EQ(p.AvgStockLength, 1000);
    EXPECT_EQ(p.AvgPartLength, 300);
    EXPECT_EQ(p.EstStockNeeded, 4); // round(3000 / 1000 + 0.51)
    EXPECT_EQ(p.EstPiecesHeld, 10); // min(10, round(6000 / 300 + 0.51))
}

TEST_F(Prep, EndGapCodeOnAStockGroupWithoutLength)
{
    // The array check keeps such lengths out of a call; the validation still guards them.
    Problem& p = eng->Prob;
    // Filled by hand, so the item counts have to agree with the group quantities, here 1 + 1.
    p.StockGroupCount = 2;
    p.StockItemCount = 2;
    p.StockGroupLength[1] = 1000;
    p.StockGroupQty[1] = 1;
    p.StockGroupLength[2] = 0;
    p.StockGroupQty[2] = 1;
    p.PartGroupCount = 1;
    p.PartItemCount = 1;
    p.PartGroupLength[1] = 300;
    p.PartGroupQty[1] = 1;
    eng->CheckEngineInput();
    EXPECT_EQ(eng->Errors.Code, 22);
}

TEST_F(Prep, NoRoomAfterTheEndGapWithoutStockCapping)
{
    Problem& p = eng->Prob;
    p.StockGroupCount = 1;
    p.StockItemCount = 2;
    p.StockGroupLength[1] = 1000;
    p.StockGroupQty[1] = 2;
    p.PartGroupCount = 1;
    p.PartItemCount = 1;
    p.PartGroupLength[1] = 300;
    p.PartGroupQty[1] = 1;
    // Without the cap the two stock items are not reduced by the estimate, so the length itself
    // must be found too short: 1000 - 701 = 299, one less than the piece.
    eng->Defaults.CapStockByEstimate = false;
    eng->Options.GapItEnd = 701;
    eng->CheckEngineInput();
    EXPECT_EQ(eng->Errors.Code, 21);
}

// A limit equal to what the problem holds can't restrict anything and is set to 0: two stock
// lengths, two piece lengths, four pieces. One less of each still binds and is kept.
TEST_F(Prep, OptionsThatCannotBindAreDropped)
{
    auto b = groupBlock({{1000, 5, 0}, {900, 5, 0}}, {{300, 2}, {200, 2}});
    b->DiffStocks = 2;
    b->DiffPieces = 2;
    b->MaxPieces = 4;
    EXPECT_EQ(run(*b), 0);
    EXPECT_EQ(eng->Options.DiffStocks, 0);
    EXPECT_EQ(eng->Options.DiffPieces, 0);
    EXPECT_EQ(eng->Options.MaxPieces, 0);

    // The same engine runs again, which also shows that options dropped in the first call do not
    // carry over.
    b = groupBlock({{1000, 5, 0}, {900, 5, 0}}, {{300, 2}, {200, 2}});
    b->DiffStocks = 1;
    b->DiffPieces = 1;
    b->MaxPieces = 3;
    EXPECT_EQ(run(*b), 0);
    EXPECT_EQ(eng->Options.DiffStocks, 1);
    EXPECT_EQ(eng->Options.DiffPieces, 1);
    EXPECT_EQ(eng->Options.MaxPieces, 3);
}

// Cost per length decides: 100 / 1000 and 50 / 500 are both 0.1, so cost adds nothing to length,
// while 60 / 500 is 0.12 and keeps the mode on. Costs of zero or a single stock group leave
// nothing to weigh.
TEST_F(Prep, CostModeOffWhenCostIsProportionalToLength)
{
    struct Case {
        std::vector<StockRow> stock;
        bool costMode;
    };
    const Case cases[] = {
        {{{1000, 5, 100}, {500, 5, 50}}, false},
        {{{1000, 5, 100}, {500, 5, 60}}, true},
        {{{1000, 5, 0}, {500, 5, 0}}, false},
        {{{1000, 5, 100}}, false},
    };
    for (const auto& c : cases) {
        auto b = groupBlock(c.stock, {{300, 4}, {200, 3}});
        b->CostOptim = 1;
        EXPECT_EQ(run(*b), 0);
        EXPECT_EQ(eng->Options.CostMode, c.costMode) << c.stock.size();
    }
}

TEST_F(Prep, LayoutReductionOffWhenEveryPieceIsItsOwnGroup)
{
    // Ten distinct pieces of 100 on stock of 1000: 10 groups >= 10 - 2 x 1000 / 100.
    std::vector<PieceRow> rows;
    // Lengths 100 to 109 differ, so each piece becomes a group of its own.
    for (int i = 0; i < 10; ++i)
        rows.push_back({100 + i, 1});
    auto b = groupBlock({{1000, 5, 0}}, rows);
    b->ReduceLays = 3;
    EXPECT_EQ(run(*b), 0);
    EXPECT_EQ(eng->Options.ReduceLays, 0);

    // Here 100 pieces form only 2 groups. By the rule above the right side is at least 100 - 2 x
    // 1000 / 100 = 80, so the option stays.
    b = groupBlock({{1000, 50, 0}}, {{100, 60}, {150, 40}});
    b->ReduceLays = 3;
    EXPECT_EQ(run(*b), 0);
    EXPECT_EQ(eng->Options.ReduceLays, 3);
}

// The bundle of 5 exceeds the quantity of 2 and fails in the validation, after the expansion has
// already filled the block. A caller therefore finds the group arrays written even when an error
// code is returned.
TEST_F(Prep, GroupArraysAreWrittenWhenALaterStepFails)
{
    auto b = groupBlock({{1000, 2, 0}}, {{300, 2}});
    b->StockBundle = 5;
    EXPECT_EQ(run(*b), 23);
    EXPECT_EQ(b->StockItemGroup[1], 1);
    EXPECT_EQ(b->StockItemGroup[2], 1);
    EXPECT_EQ(b->PartItemGroup[2], 1);
}
