/*
 * Pins down the benchmark series: which task path selects one, how its random tasks are generated,
 * and how the results of the runs are printed and totalled. A task is drawn from a type, a scale
 * and a seeded generator into a RunData; an empty string reports success, a text names the limit
 * that was passed. Results go into BenchmarkStats in a fixed order: StartType, AddRun for the runs
 * of that type, EndType with the elapsed milliseconds, and TotalLines after the last type.
 */
#include "workspace/core/BenchmarkSeries.h"

#include "engine/Random.h"
#include "workspace/core/RunData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

TEST(BenchmarkSeries, TaskPathChoosesTheSeriesAndTheLastMatchWins)
{
    struct Case {
        const char* path;
        char letter; // 0: none
    };
    // The match is a case-sensitive piece of text anywhere in the path: bestAlloy contains estA,
    // TESTA does not. Position does not decide between two matches: estA and estB give B in either
    // order, and estC together with estA gives no series in either order.
    const Case cases[] = {
        {"tasks/TestA.tsk", 'A'},       {"tasks/testB01.tsk", 'B'}, {"tasks/TestC.tsk", 0},
        {"tasks/Test0.tsk", 0},         {"tasks/TESTA.tsk", 0},     {"estA/TestB.tsk", 'B'},
        {"estB/TestA.tsk", 'B'},        {"estA/TestC.tsk", 0},      {"estC/TestA.tsk", 0},
        {"/home/x/bestAlloy.tsk", 'A'},
    };
    for (const Case& c : cases) {
        const auto series = SeriesForTask(c.path);
        if (c.letter == 0) {
            EXPECT_FALSE(series) << c.path;
            continue;
        }
        ASSERT_TRUE(series) << c.path;
        EXPECT_EQ(series->letter, c.letter) << c.path;
    }
}

TEST(BenchmarkSeries, SeriesShapesAndTheirIterationMultiplier)
{
    const auto a = SeriesForTask("TestA");
    const auto b = SeriesForTask("TestB");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->types.size(), 9u);
    EXPECT_EQ(a->tasksPerType, 10);
    EXPECT_EQ(b->types.size(), 9u);
    EXPECT_EQ(b->tasksPerType, 5);
    // Every type of both series stays within the engine's limits at two decimals.
    for (const auto* s : {&*a, &*b})
        for (const RandomTaskType& t : s->types) {
            // Each type gets a new RunData and a generator seeded again with 3, so its result does
            // not depend on the types tried before it.
            auto d = std::make_unique<RunData>();
            engine::RandomGenerator random;
            random.setSeed(3);
            EXPECT_EQ(MakeRandomTask(*d, t, 100, random), "") << RandomTaskDescription(t);
        }

    EXPECT_EQ(SeriesIterationMultiplier(*a, 20), 20);
    // Series B uses a quarter of the given multiplier, rounded down: 20 / 4 = 5 and 99 / 4 = 24.
    EXPECT_EQ(SeriesIterationMultiplier(*b, 20), 5);
    EXPECT_EQ(SeriesIterationMultiplier(*b, 99), 24);
    // A quarter of a small multiplier would be 0, which the engine refuses.
    EXPECT_EQ(SeriesIterationMultiplier(*b, 3), 1);
}

TEST(BenchmarkSeries, DescriptionNamesCountsGroupLimitsAndLengths)
{
    // The fields come in the order pieces, piece group limit, piece length, piece spread, then the
    // same four for the stock. The text pairs them up instead: pieces / stock items, the two group
    // limits, the two lengths. The spreads 0.7 and 0.1 are left out.
    EXPECT_EQ(RandomTaskDescription({1600, 320, 1000, 0.7, 500, 9900, 8000, 0.1}),
              "1600 / 500;     320 / 9900;     1000 / 8000");
}

// One generated task with the text MakeRandomTask returned; an empty refusal means the task was
// made. The pointer lets the result be returned without copying the RunData.
struct Generated {
    std::unique_ptr<RunData> d = std::make_unique<RunData>();
    std::string refusal;
};

Generated Make(const RandomTaskType& t, int scale, int32_t seed)
{
    Generated g;
    engine::RandomGenerator random;
    random.setSeed(seed);
    g.refusal = MakeRandomTask(*g.d, t, scale, random);
    return g;
}

// Quantities add up exactly, every group holds 1..limit items, lengths are whole display units
// within length x (1 +- spread) and reach both ends of that range over many groups.
template <typename Lengths, typename Quantities>
void ExpectGroups(const Lengths& lengths, const Quantities& quantities, int count, int total, int limit,
                  int length, double spread, int scale)
{
    // Groups are numbered from 1 and lengths[1] is read right after this, so an empty result has
    // to stop here.
    ASSERT_GT(count, 0);
    int sum = 0;
    int32_t shortest = lengths[1], longest = lengths[1];
    for (int g = 1; g <= count; ++g) {
        EXPECT_GE(quantities[g], 1) << g;
        EXPECT_LE(quantities[g], limit) << g;
        sum += quantities[g];
        EXPECT_EQ(lengths[g] % scale, 0) << g;
        shortest = std::min(shortest, lengths[g]);
        longest = std::max(longest, lengths[g]);
    }
    EXPECT_EQ(sum, total);
    // For length 1000, spread 0.7 and scale 100 the bounds are 30000 and 170000.
    const double low = length * (1 - spread) * scale, high = length * (1 + spread) * scale;
    EXPECT_GE(shortest, low);
    EXPECT_LE(longest, high);
    // With few groups the draw may miss the ends by chance, so nearness is asked only from 200
    // groups on. 3000 pieces in groups of at most 10 make at least 300 groups; with the bounds
    // 30000 and 170000 the shortest must then be below 32800 and the longest above 167200.
    if (count >= 200) {
        EXPECT_LT(shortest, low + 0.02 * (high - low));
        EXPECT_GT(longest, high - 0.02 * (high - low));
    }
}

TEST(BenchmarkSeries, RandomTaskFillsGroupsWithinItsBounds)
{
    struct Case {
        RandomTaskType type;
        int scale;
    };
    const Case cases[] = {
        {{50, 2, 1000, 0.7, 25, 100, 4000, 0.5}, 100},      // one stock group takes every item
        {{3000, 10, 1000, 0.7, 300, 10, 4000, 0.5}, 100},   // many piece groups: the whole range is drawn
        {{1600, 320, 1000, 0.5, 2000, 9900, 2000, 0.1}, 1}, // group limits above the totals
        {{800, 40, 1000, 0.7, 400, 200, 4000, 0.5}, 16},    // sixteenths of an inch
    };
    for (const Case& c : cases) {
        const RandomTaskType& t = c.type;
        SCOPED_TRACE(RandomTaskDescription(t) + " scale " + std::to_string(c.scale));
        const Generated g = Make(t, c.scale, 7);
        ASSERT_EQ(g.refusal, "");
        const RunData& d = *g.d;
        ExpectGroups(d.Block.PartGrLth, d.Block.PartGrQty, d.PartGrCount, t.pieces, t.pieceGroupLimit,
                     t.pieceLength, t.pieceSpread, c.scale);
        ExpectGroups(d.Block.StockGrLth, d.Block.StockGrQty, d.StockGrCount, t.stocks, t.stockGroupLimit,
                     t.stockLength, t.stockSpread, c.scale);
        for (int p = 1; p <= d.PartGrCount; ++p) {
            EXPECT_EQ(d.Block.PartGrMrkID[p], 0);
            EXPECT_EQ(d.PartGrMark[std::size_t(p)], "");
        }
    }
}

TEST(BenchmarkSeries, TheSameSeedRepeatsTheTaskAndAnotherChangesIt)
{
    const RandomTaskType t{200, 20, 1000, 0.7, 100, 100, 4000, 0.5};
    const Generated first = Make(t, 100, TaskSeed(3, 2)), again = Make(t, 100, TaskSeed(3, 2)),
                    other = Make(t, 100, TaskSeed(4, 2));
    EXPECT_EQ(TaskSeed(3, 2), 6);
    const auto same = [](const RunData& x, const RunData& y) {
        return x.PartGrCount == y.PartGrCount && x.StockGrCount == y.StockGrCount &&
               x.Block.PartGrLth == y.Block.PartGrLth && x.Block.PartGrQty == y.Block.PartGrQty &&
               x.Block.StockGrLth == y.Block.StockGrLth && x.Block.StockGrQty == y.Block.StockGrQty;
    };
    EXPECT_TRUE(same(*first.d, *again.d));
    EXPECT_FALSE(same(*first.d, *other.d));
}

TEST(BenchmarkSeries, TasksPastTheEngineLimitsAreRefused)
{
    struct Case {
        const char* what;
        RandomTaskType type;
        int scale;
        const char* refusal;
    };
    // 5001 is one more than the 5000 items allowed on either side. A group limit of 1 turns 5000
    // pieces into 5000 groups and 500 stock items into 500 groups, which is refused although the
    // item counts are allowed. The last case can draw up to 1500 x 1.5 x 1000000 = 2250000000,
    // more than an int32_t holds.
    const Case cases[] = {
        {"pieces", {5001, 20, 1000, 0.7, 25, 100, 4000, 0.5}, 100, TooManyBoxesText},
        {"stock items", {50, 2, 1000, 0.7, 5001, 100, 4000, 0.5}, 100, TooManyContsText},
        {"both: the pieces are named", {5001, 2, 1000, 0.7, 5001, 100, 4000, 0.5}, 100, TooManyBoxesText},
        {"piece groups", {5000, 1, 1000, 0.7, 25, 100, 4000, 0.5}, 100, TooManyBoxesText},
        {"stock groups", {50, 2, 1000, 0.7, 500, 1, 4000, 0.5}, 100, TooManyContsText},
        {"stock lengths at six decimals",
         {50, 2, 1000, 0.7, 25, 100, 8000, 0.5},
         1000000,
         LengthsTooLargeText},
        {"piece lengths at six decimals", {50, 2, 1500, 0.5, 25, 100, 1, 0.5}, 1000000, LengthsTooLargeText},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Make(c.type, c.scale, 3).refusal, c.refusal) << c.what;
    // At the limits themselves the task is made.
    EXPECT_EQ(Make({5000, 20, 1000, 0.7, 5000, 200, 4000, 0.5}, 100, 3).refusal, "");
    // 8000 x 1.5 x 100000 = 1200000000 still fits in an int32_t, so this stock length passes at
    // five decimals and is refused at six.
    EXPECT_EQ(Make({50, 2, 1000, 0.7, 25, 100, 8000, 0.5}, 100000, 3).refusal, "");
}

TEST(BenchmarkSeries, ThousandthsAndCriterionText)
{
    // Trailing zeros of the fraction are dropped, and the point with them when nothing is left:
    // 95500 gives 95.5 and 95000 gives 95. Zeros right after the point stay, as in 0.005.
    const std::pair<int64_t, const char*> numbers[] = {
        {0, "0"},     {95000, "95"},   {95500, "95.5"},    {95123, "95.123"},
        {5, "0.005"}, {-250, "-0.25"}, {100050, "100.05"},
    };
    for (const auto& [value, text] : numbers)
        EXPECT_EQ(ThousandthsText(value), text) << value;
    // Text without a leading number counts as 0, text after the number is ignored, and half a
    // thousandth rounds up: 0.0005 gives 1.
    const std::pair<const char*, int64_t> criteria[] = {
        {"93.456", 93456}, {"100", 100000}, {"0", 0}, {"?", 0}, {"", 0}, {"0.0005", 1}, {"12.3 x", 12300},
    };
    for (const auto& [text, value] : criteria)
        EXPECT_EQ(CriterionThousandths(text), value) << text;
}

BenchmarkRun MakeRun(const char* criterion, int32_t utilization, int32_t cuts, int32_t layouts, int32_t last,
                     int32_t items, int32_t cut, int32_t variant)
{
    // The values are placed by position, and seven of the eight are int32_t, so two swapped by
    // mistake would still compile.
    return {criterion, utilization, cuts, layouts, last, items, cut, variant};
}

TEST(BenchmarkSeries, RunLineListsTheFiguresWithThePiecesLeft)
{
    EXPECT_EQ(TypeLine(3), "    Type 3");
    // 50 pieces: 44 cut, 4 on the last stock, 2 left.
    EXPECT_EQ(RunLine(7, MakeRun("93.456", 95120, 31, 9, 4, 50, 44, 2)), "7\t93.456\t95.12\t31\t9\t4\t2\t2");
}

TEST(BenchmarkSeries, TypeLinesAndTotalsFromTheRuns)
{
    BenchmarkStats stats;
    stats.StartType(1, "50 / 25;     2 / 100;     1000 / 4000");
    stats.AddRun(MakeRun("90.5", 95000, 30, 9, 0, 50, 50, 2));
    stats.AddRun(MakeRun("92", 95001, 31, 8, 0, 50, 50, 2));
    stats.AddRun(MakeRun("91.25", 96500, 29, 10, 0, 50, 50, 3));
    // Criterion 90.5 / 91.25 / 92; utilization 95 / 95.500 (286501 / 3 rounded) / 96.5; 3000 ms for 3 tasks.
    EXPECT_EQ(stats.EndType(3000.4), "1    90.5 \t   91.25 \t92 \t  95  \t 95.5  \t 96.5  \t 1000\t 50 / 25; "
                                     "    2 / 100;     1000 / 4000");

    // Starting a type begins new lowest, highest and average figures: the 92 and 96.5 of type 1
    // must not show up in the line of type 2.
    stats.StartType(2, "200 / 100;     4 / 200;     1000 / 4000");
    stats.AddRun(MakeRun("80", 90000, 100, 20, 3, 200, 190, 1));
    stats.AddRun(MakeRun("81", 90001, 101, 21, 3, 200, 190, 1));
    // The average 90000.5 rounds up; 1501 ms over 2 tasks is 750.5, rounded to 751.
    EXPECT_EQ(stats.EndType(1501), "2    80 \t   80.5 \t81 \t  90  \t 90.001  \t 90.001  \t 751\t 200 / 100; "
                                   "    4 / 200;     1000 / 4000");

    // The totals average the two type averages, not the five runs, so a type weighs the same
    // however many runs it has; over the runs the criterion would be 434.75 / 5 = 86.95. The
    // argument 3 is printed as the factor in front of the time.
    const std::vector<std::string> totals = stats.TotalLines(3);
    ASSERT_EQ(totals.size(), 2u);
    // (91.25 + 80.5) / 2 = 85.875; (95.5 + 90.001) / 2 = 92.7505 -> 92.751; 1000 + 751 ms.
    EXPECT_EQ(totals[0], "TotAvr:    Crit= 85.875    Eff= 92.751    time: 3 * 1751");
    EXPECT_EQ(totals[1], "Check:    " + std::to_string(stats.CheckSum()));
}

TEST(BenchmarkSeries, CheckSumFollowsEveryFigureOfEveryRun)
{
    const BenchmarkRun base = MakeRun("90.5", 95000, 30, 9, 1, 50, 47, 2);
    const auto sum = [](const std::vector<BenchmarkRun>& runs) {
        BenchmarkStats stats;
        stats.StartType(1, "");
        for (const BenchmarkRun& r : runs)
            stats.AddRun(r);
        return stats.CheckSum();
    };
    // Two runs are summed and only the second is changed below, so a checksum that covered just
    // the first run would fail.
    const int64_t reference = sum({base, base});
    std::vector<BenchmarkRun> changed;
    for (int figure = 0; figure < 7; ++figure) {
        BenchmarkRun r = base;
        switch (figure) {
        case 0:
            r.criterionText = "90.501";
            break;
        case 1:
            r.utilization += 1;
            break;
        case 2:
            r.cuts += 1;
            break;
        case 3:
            r.layouts += 1;
            break;
        case 4:
            r.lastPieces += 1;
            break;
        case 5:
            r.piecesCut -= 1;
            break; // one more left
        case 6:
            r.moveVariant = 3;
            break;
        }
        EXPECT_NE(sum({base, r}), reference) << "figure " << figure;
    }
    // Figures moved from one column to another change it too.
    BenchmarkRun swapped = base;
    // Cuts and layouts become 9 and 30, whose plain sum is still 39, so the checksum has to depend
    // on the column as well as on the value.
    swapped.cuts = base.layouts;
    swapped.layouts = base.cuts;
    EXPECT_NE(sum({base, swapped}), reference);
}

TEST(BenchmarkSeries, AnEmptySeriesTotalsToZero)
{
    // No type was started, so the averages have nothing to divide by and must come out as 0.
    const BenchmarkStats stats;
    EXPECT_EQ(stats.TotalLines(5)[0], "TotAvr:    Crit= 0    Eff= 0    time: 5 * 0");
    EXPECT_EQ(stats.TotalLines(5)[1], "Check:    0");
}

} // namespace
