#include "SearchFixture.h"

#include <gtest/gtest.h>

#include <array>

using namespace engine;
using enginetest::makeFixture;

namespace {

// Assigns pass part items to stock list items: assignment[p - 1] is the stock of part item p.
void assign(enginetest::SearchFixture& f, const std::vector<int16_t>& assignment)
{
    for (size_t p = 0; p < assignment.size(); ++p)
        f.rec.Pass.partStock[p + 1] = assignment[p];
}

std::vector<int32_t> layoutsOf(const enginetest::SearchFixture& f)
{
    return std::vector<int32_t>(f.rec.Pass.stockLayout.begin() + 1,
                                f.rec.Pass.stockLayout.begin() + f.rec.Pass.stockCount + 1);
}

} // namespace

TEST(Layouts, EqualPiecesShareALayoutNumber)
{
    auto f = makeFixture();
    // Parts: 400 x4 (items 1-4), 300 x3 (5-7); stocks: group 1 (items 1-3), group 2 (items 4-5).
    f->setGroups({{400, 4}, {300, 3}}, {{1000, 3}, {900, 2}});
    ASSERT_TRUE(f->buildPass());
    f->layouts.ComputeGroupWeights();
    // Stocks 1 and 2 carry 400 + 300, stock 3 a lone 400, stock 4 carries 400 + 300 like 1 and 2
    // but is of another group, stock 5 stays empty.
    assign(*f, {1, 2, 3, 4, 1, 2, 4});
    LayoutView v = f->layouts.passView();
    int32_t count = 0, cuts = 0;
    f->layouts.BuildStockResults(v, true, false, 0, nullptr, nullptr, count, cuts);
    // Stock 1: {400, 300}, stock 2: {400, 300}, stock 3: {400}, stock 4: {400, 300}, stock 5: none.
    EXPECT_EQ(layoutsOf(*f), (std::vector<int32_t>{1, 1, 2, 3, 0}));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(cuts, 2 + 1 + 2);
    f->layouts.CheckStockResults(v, 0, true, 3, count);
    for (int i = 10; i <= 15; ++i)
        EXPECT_EQ(f->errors.CheckCounters[i], 0) << i;

    // A different count of a part group gives another number.
    f->rec.Pass.partStock[3] = 2; // stock 2: {400, 400, 300}
    f->layouts.BuildStockResults(v, true, false, 0, nullptr, nullptr, count, cuts);
    EXPECT_EQ(layoutsOf(*f), (std::vector<int32_t>{1, 2, 0, 3, 0}));

    // The set-aside stock never shares a number, and its cuts do not count.
    f->rec.Pass.partStock[3] = 3;
    f->layouts.BuildStockResults(v, true, false, 1, nullptr, nullptr, count, cuts);
    EXPECT_EQ(layoutsOf(*f), (std::vector<int32_t>{1, 2, 3, 4, 0}));
    EXPECT_EQ(cuts, 2 + 1 + 2);
    // Check counters: a last stock without a layout, an expected count that differs.
    f->layouts.CheckStockResults(v, 5, false, 9, count);
    EXPECT_EQ(f->errors.CheckCounters[12], 1);
    EXPECT_EQ(f->errors.CheckCounters[13], 1);
}

TEST(Layouts, KeptLayoutsAreMatchedFirst)
{
    auto f = makeFixture();
    f->setGroups({{400, 4}}, {{1000, 4}});
    ASSERT_TRUE(f->buildPass());
    f->layouts.ComputeGroupWeights();
    // A first pass kept layout 1 = {400, 400} on group 1, with 3 cuts counted so far.
    assign(*f, {1, 1, 2, 0});
    LayoutView v = f->layouts.passView();
    int32_t count = 0, cuts = 0;
    f->layouts.BuildStockResults(v, true, false, 0, nullptr, nullptr, count, cuts);
    f->rec.KeepSearchPass();
    f->rec.KeptTotals.layouts = 1;
    f->rec.KeptTotals.sawCuts = 3;
    f->rec.Kept.stockLayout[2] = 0; // only the first layout is kept
    // The remainder pass: stock 3 matches the kept layout, stock 4 is new.
    assign(*f, {3, 3, 4, 0});
    f->layouts.BuildStockResults(v, true, false, 0, &f->rec.Kept, &f->rec.KeptTotals, count, cuts);
    EXPECT_EQ(layoutsOf(*f), (std::vector<int32_t>{0, 0, 1, 2}));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(cuts, 3 + 1);
}

TEST(Layouts, EqualSignaturesShareANumberOnlyWithEqualPieces)
{
    // Group weights set by hand so that the two stocks' signatures are equal in every row; the
    // rows differ in whether the stocks carry the same pieces. Square weights make the
    // square-root measures exact (N = 20 items: measure = 10000 x sqrt(weight)).
    struct Case {
        const char* name;
        std::array<int32_t, 5> weight;
        std::vector<int16_t> a, b;         // part groups on stock 1 and stock 2
        std::vector<int32_t> markA, markB; // mark weights of those pieces; empty: no marks
        bool share;
    };
    const std::array<int32_t, 5> near = {99940, 100000, 100001, 100061, 200000};
    const int32_t w1 = 10000, w2 = 40000, w3 = 90000, w4 = 160000, w5 = 250000; // 100 x 100 .. 500 x 500
    const std::array<int32_t, 5> squares = {w1, w2, w3, w4, w5};
    const Case cases[] = {
        {"two kinds against two, sums equal after rounding", near, {1, 4}, {2, 3}, {}, {}, false},
        {"the same with a piece in common", near, {1, 4, 5}, {2, 3, 5}, {}, {}, false},
        {"three pieces against two", squares, {1, 1, 4}, {3, 3}, {}, {}, false},
        {"three pieces against three", squares, {1, 4, 4}, {2, 2, 5}, {}, {}, false},
        {"equal pieces", near, {1, 4, 5}, {1, 4, 5}, {}, {}, true},
        {"marks collide", squares, {1, 1, 1}, {1, 1, 1}, {w1, w4, w4}, {w2, w2, w5}, false},
        {"equal marks in another order", squares, {1, 1}, {1, 1}, {w3, w2}, {w2, w3}, true},
    };
    auto f = makeFixture();
    f->setGroups({{500, 8}, {400, 3}, {300, 3}, {200, 3}, {100, 3}}, {{10000, 3}});
    ASSERT_TRUE(f->buildPass());
    ASSERT_EQ(f->prob.PartItemCount, 20);
    // Items of group g: first[g] .. first[g + 1] - 1.
    const int32_t first[] = {0, 1, 9, 12, 15, 18, 21};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int32_t g = 1; g <= 5; ++g)
            f->layouts.GroupWeight[g] = c.weight[static_cast<size_t>(g - 1)];
        // Stock 1 takes the first items of its groups, stock 2 the next ones.
        std::vector<int16_t> assignment(20, 0);
        std::vector<int32_t> markWeight(21, 0);
        int32_t next[6];
        std::copy(first, first + 6, next);
        auto place = [&](const std::vector<int16_t>& groups, const std::vector<int32_t>& marks,
                         int16_t stock) {
            for (size_t i = 0; i < groups.size(); ++i) {
                const int32_t item = next[groups[i]]++;
                ASSERT_LT(item, first[groups[i] + 1]);
                assignment[static_cast<size_t>(item - 1)] = stock;
                if (!marks.empty())
                    markWeight[static_cast<size_t>(item)] = marks[i];
            }
        };
        place(c.a, c.markA, 1);
        place(c.b, c.markB, 2);
        assign(*f, assignment);
        const bool marks = !c.markA.empty();
        LayoutView v = f->layouts.passView();
        v.markWeight = markWeight.data();
        f->layouts.MarksPresent = marks;
        int32_t count = 0, cuts = 0;
        f->layouts.BuildStockResults(v, true, marks, 0, nullptr, nullptr, count, cuts);
        ASSERT_EQ(f->rec.Pass.signature[1], f->rec.Pass.signature[2]);
        const int32_t pieces = static_cast<int32_t>(c.a.size() + c.b.size());
        if (c.share) {
            EXPECT_EQ(layoutsOf(*f), (std::vector<int32_t>{1, 1, 0}));
            EXPECT_EQ(cuts, static_cast<int32_t>(c.a.size()));
        } else {
            EXPECT_EQ(layoutsOf(*f), (std::vector<int32_t>{1, 2, 0}));
            EXPECT_EQ(cuts, pieces);
        }
        if (marks)
            continue;

        // The same pair across passes: stock 1 as a kept layout of a first pass, stock 2 in the
        // remainder pass.
        f->rec.KeepSearchPass();
        f->rec.KeptTotals.layouts = 1;
        f->rec.KeptTotals.sawCuts = static_cast<int32_t>(c.a.size());
        f->rec.Kept.stockLayout[2] = 0;
        for (int32_t p = 1; p <= 20; ++p)
            if (f->rec.Pass.partStock[p] == 1)
                f->rec.Pass.partStock[p] = 0;
        f->layouts.BuildStockResults(v, true, false, 0, &f->rec.Kept, &f->rec.KeptTotals, count, cuts);
        EXPECT_EQ(layoutsOf(*f), (std::vector<int32_t>{0, c.share ? 1 : 2, 0}));
        EXPECT_EQ(cuts, c.share ? static_cast<int32_t>(c.a.size()) : pieces);
        f->rec.ResetKeptPass();
    }
}

TEST(Layouts, IncompleteBundlesLeaveOutTheSetAsideLayout)
{
    auto f = makeFixture();
    f->opt.StockBundle = 2;
    // Stock group 1: items 1-2 (unused); group 2: items 3-5.
    f->setGroups({{400, 3}, {300, 1}}, {{1000, 2}, {900, 3}});
    ASSERT_TRUE(f->buildPass());
    f->layouts.ComputeGroupWeights();
    assign(*f, {3, 4, 5, 5});
    LayoutView v = f->layouts.passView();
    int32_t count = 0, cuts = 0;
    // Layout 1 = stocks 3 and 4 (a full bundle), layout 2 = stock 5, set aside.
    f->layouts.BuildStockResults(v, false, false, 5, nullptr, nullptr, count, cuts);
    ASSERT_EQ(layoutsOf(*f), (std::vector<int32_t>{0, 0, 1, 1, 2}));
    EXPECT_EQ(f->layouts.CountIncompleteBundles(v, count, 5), 0);
    // Without a set-aside stock nothing is left out.
    f->layouts.BuildStockResults(v, false, false, 0, nullptr, nullptr, count, cuts);
    EXPECT_EQ(f->layouts.CountIncompleteBundles(v, count, 0), 1);
    // A set-aside stock whose item number equals an incomplete layout's number does not hide it.
    assign(*f, {1, 3, 4, 4});
    f->layouts.BuildStockResults(v, false, false, 4, nullptr, nullptr, count, cuts);
    ASSERT_EQ(layoutsOf(*f), (std::vector<int32_t>{1, 0, 2, 3, 0}));
    EXPECT_EQ(f->layouts.CountIncompleteBundles(v, count, 4), 2);
}

TEST(Layouts, ComputeTotals)
{
    auto f = makeFixture();
    f->opt.GapItIt = 10;
    f->opt.ReusLength = 150;
    f->opt.ReusFactor = 0.5;
    f->setGroups({{400, 3}, {300, 2}}, {{1000, 3, 50}, {800, 1, 30}});
    ASSERT_TRUE(f->buildPass());
    engine::UnfoldGaps(f->prob, f->opt); // totals work on real lengths
    // Stock 1: 400 + 400 (r 200, offcut 180 -> reusable); stock 2: 400 + 300 + 300 (r 0,
    // offcut -30 -> 0); stock 4 (800): nothing; stock 3: set aside, empty.
    assign(*f, {1, 1, 2, 2, 2});
    LayoutView v = f->layouts.passView();
    TSolutionTotals t;
    t.criterion = 0.5;
    f->layouts.ComputeTotals(t, v, true, true, 0);
    EXPECT_EQ(t.criterion, 0.5); // not touched
    EXPECT_EQ(t.piecesPlaced, 5);
    EXPECT_EQ(t.stocksUsed, 2);
    EXPECT_EQ(t.stockLength, 2000);
    EXPECT_EQ(t.waste, 200);
    EXPECT_EQ(t.cost, 100);
    EXPECT_EQ(t.reusableSum, 200);
    EXPECT_EQ(t.largestOffcut, 180);
    EXPECT_DOUBLE_EQ(t.utilization, 0.9);
    EXPECT_EQ(f->rec.UsedPartBundles[1], 3);
    EXPECT_EQ(f->rec.UsedPartBundles[2], 2);
    EXPECT_EQ(f->rec.UsedStockBundles[1], 2);
    EXPECT_EQ(f->rec.FinalStockPieces[2], 3);
    EXPECT_EQ(f->rec.FinalStockWaste[1], 200);
    EXPECT_EQ(f->rec.FinalStockWaste[3], 0);

    // Stock 2 set aside: its figures stand apart.
    f->layouts.ComputeTotals(t, v, false, false, 2);
    EXPECT_EQ(t.piecesPlaced, 2);
    EXPECT_EQ(t.lastPieces, 3);
    EXPECT_EQ(t.stocksUsed, 1);
    EXPECT_EQ(t.lastLength, 1000);
    EXPECT_EQ(t.lastWaste, 0);
    EXPECT_EQ(t.lastCost, 50);
    EXPECT_EQ(t.waste, 200);

    // Nothing used: utilization 0.
    assign(*f, {0, 0, 0, 0, 0});
    f->layouts.ComputeTotals(t, v, false, false, 0);
    EXPECT_EQ(t.stocksUsed, 0);
    EXPECT_EQ(t.utilization, 0);
}

TEST(Layouts, RenumberSortAndOrderByOffcut)
{
    auto f = makeFixture();
    // Parts 400 x3 (1-3), 250 x3 (4-6); four stocks of one group.
    f->setGroups({{400, 3}, {250, 3}}, {{1000, 4}});
    ASSERT_TRUE(f->buildPass());
    f->layouts.ComputeGroupWeights();
    // Stock 4: 400 + 400 (offcut 200); stock 2: 250 x3 (offcut 250); stock 3: 400 (offcut 600).
    assign(*f, {4, 3, 4, 2, 2, 2});
    LayoutView v = f->layouts.passView();
    int32_t count = 0, cuts = 0, last = 3;
    f->layouts.BuildStockResults(v, true, false, last, nullptr, nullptr, count, cuts);
    ASSERT_EQ(layoutsOf(*f), (std::vector<int32_t>{0, 1, 2, 3}));
    f->layouts.RenumberLayouts(v, count, last);
    // Stocks ordered by layout, unused last; pieces and the set-aside stock follow.
    EXPECT_EQ(layoutsOf(*f), (std::vector<int32_t>{1, 2, 3, 0}));
    EXPECT_EQ(last, 2);
    EXPECT_EQ((std::vector<int32_t>(f->rec.Pass.partStock.begin() + 1, f->rec.Pass.partStock.begin() + 7)),
              (std::vector<int32_t>{3, 2, 3, 1, 1, 1}));
    f->layouts.SortLayoutVariants(v, false);
    EXPECT_EQ((std::vector<int32_t>(f->rec.Pass.partStock.begin() + 1, f->rec.Pass.partStock.begin() + 7)),
              (std::vector<int32_t>{2, 3, 3, 1, 1, 1}));
    f->layouts.OrderLayoutsByOffcut(v);
    // Offcuts: stock 1 (250 x3) 250, stock 2 (400) 600, stock 3 (400 x2) 200: largest last.
    EXPECT_EQ(layoutsOf(*f), (std::vector<int32_t>{2, 3, 1, 0}));

    // Unplaced pieces sort after placed ones within a run.
    assign(*f, {0, 3, 1, 0, 2, 0});
    f->layouts.SortLayoutVariants(v, false);
    EXPECT_EQ((std::vector<int32_t>(f->rec.Pass.partStock.begin() + 1, f->rec.Pass.partStock.begin() + 7)),
              (std::vector<int32_t>{1, 3, 0, 2, 0, 0}));
}

TEST(Layouts, FinalSolutionTellsMarksApart)
{
    auto f = makeFixture();
    // One length, two marks (items 1-2 mark 7, items 3-4 mark 9); two stocks.
    f->setGroups({{500, 4}}, {{1000, 2}});
    f->prob.PartItemMark = {0, 7, 7, 9, 9};
    f->layouts.ResetRunState();
    f->layouts.ComputeGroupWeights();
    ASSERT_TRUE(f->layouts.MarksPresent);
    // Stock 1: marks 7 + 9, stock 2: marks 7 + 9: one layout; variants sort the marks to
    // stock 1 = {7, 7}, stock 2 = {9, 9}: two result rows.
    f->rec.FinalPartStock = {0, 1, 2, 1, 2};
    f->layouts.BuildFinalSolution();
    EXPECT_EQ(f->rec.FinalTotals.layouts, 1);
    EXPECT_EQ(f->rec.FinalTotals.resultRows, 2);
    EXPECT_EQ(f->rec.FinalTotals.sawCuts, 2);
    EXPECT_EQ(f->rec.FinalTotals.stocksUsed, 2);
    EXPECT_EQ(f->rec.FinalStockLayout[1], 1);
    EXPECT_EQ(f->rec.FinalStockLayout[2], 1);
    EXPECT_EQ(f->rec.FinalStockVariant[1], 1);
    EXPECT_EQ(f->rec.FinalStockVariant[2], 2);
    EXPECT_EQ((std::vector<int32_t>(f->rec.FinalPartStock.begin() + 1, f->rec.FinalPartStock.begin() + 5)),
              (std::vector<int32_t>{1, 1, 2, 2}));

    // With layouts by mark the variants are the layouts.
    f->opt.MarkMode = true;
    f->layouts.ResetRunState();
    f->rec.ResetRunState(false);
    f->rec.FinalPartStock = {0, 1, 2, 1, 2};
    f->layouts.BuildFinalSolution();
    EXPECT_EQ(f->rec.FinalTotals.resultRows, 1);
    EXPECT_EQ(f->rec.FinalStockVariant[2], 1);

    // No marks at all: MarksPresent is cleared.
    f->prob.PartItemMark = {};
    f->opt.MarkMode = false;
    f->layouts.ResetRunState();
    f->layouts.ComputeGroupWeights();
    EXPECT_FALSE(f->layouts.MarksPresent);
}
