#include "output/core/StackSequence.h"

#include "PlantedLayouts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <initializer_list>
#include <set>
#include <vector>

namespace {

// Layouts 1.. with the given kinds; one piece group per kind, ordered quantity 5.
StackProblem Problem(std::initializer_list<std::initializer_list<int>> layouts, int bins)
{
    StackProblem p;
    p.layoutKinds.assign(1, KindSet());
    for (const auto& kinds : layouts) {
        KindSet set;
        for (int k : kinds) {
            set.set(std::size_t(k));
            p.kindCount = std::max(p.kindCount, k);
        }
        p.layoutKinds.push_back(set);
    }
    p.groupKind.assign(1, 0);
    p.groupQuantity.assign(1, 0);
    for (int k = 1; k <= p.kindCount; ++k) {
        p.groupKind.push_back(k);
        p.groupQuantity.push_back(5);
    }
    p.bins = bins;
    return p;
}

// A clock that moves on by step milliseconds at every reading.
struct SteppingClock {
    double now = 0, step = 1;
    int readings = 0;
    double operator()()
    {
        ++readings;
        const double t = now;
        now += step;
        return t;
    }
};

StackResult Search(const StackProblem& p, int32_t seed = 1, StackLimits limits = {})
{
    engine::RandomGenerator random;
    random.setSeed(seed);
    SteppingClock clock;
    return StackSearch(p, random, std::ref(clock), limits);
}

} // namespace

TEST(StackSearch, ChainOfThreeLayoutsInTwoBinsRunsOneWayOrTheOther)
{
    const StackProblem p = Problem({{1, 2}, {2, 3}, {3, 4}}, 2);
    const std::vector<BinClose> forward{{1, 1}, {2, 2}, {3, 3}, {4, 3}};
    const std::vector<BinClose> backward{{4, 3}, {3, 2}, {1, 1}, {2, 1}};
    std::set<std::vector<int>> seen;
    for (int32_t seed = 1; seed <= 40; ++seed) {
        const StackResult r = Search(p, seed);
        ASSERT_EQ(r.outcome, StackOutcome::Found) << "seed " << seed;
        if (r.order == std::vector<int>{1, 2, 3})
            EXPECT_EQ(r.closes, forward) << "seed " << seed;
        else if (r.order == std::vector<int>{3, 2, 1})
            EXPECT_EQ(r.closes, backward) << "seed " << seed;
        else
            ADD_FAILURE() << "seed " << seed << " gave another order";
        seen.insert(r.order);
    }
    // Which end the search starts from depends on the random start.
    EXPECT_EQ(seen.size(), 2u);
}

TEST(StackSearch, LayoutWithMoreKindsThanBinsStopsBeforeSearching)
{
    const StackResult r = Search(Problem({{1}, {1, 2, 3}, {4, 5, 6}}, 2));
    EXPECT_EQ(r.outcome, StackOutcome::LayoutTooWide);
    EXPECT_EQ(r.wideLayout, 2);
    EXPECT_EQ(r.trials, 0);
    EXPECT_TRUE(r.order.empty());
}

TEST(StackSearch, SmallCases)
{
    struct Case {
        const char* name;
        StackProblem problem;
        int openBins;
    };
    const Case cases[] = {
        {"one layout", Problem({{1, 2, 3}}, 3), 3},
        {"disjoint layouts", Problem({{1, 2}, {3}, {4, 5}}, 2), 2},
        {"a layout inside another", Problem({{2}, {1, 2}}, 2), 2},
        {"bins to spare", Problem({{1, 2}, {2, 3}, {3, 4}, {4, 1}}, 5), 3},
        {"no layouts", Problem({}, 2), 0},
    };
    for (const Case& c : cases) {
        const StackResult r = Search(c.problem);
        ASSERT_EQ(r.outcome, StackOutcome::Found) << c.name;
        EXPECT_EQ(MaxOpenBins(c.problem, r.order), c.openBins) << c.name;
    }
    // A single layout is placed by the first trial.
    EXPECT_EQ(Search(cases[0].problem).trials, 1);
}

TEST(StackSearch, KindsBeyondTheKindCountAndEmptyLayoutsTakeNoBin)
{
    StackProblem p = Problem({{1, 2}, {}, {2, 3}}, 2);
    p.layoutKinds[2].set(200); // not a kind of this problem
    const StackResult r = Search(p);
    ASSERT_EQ(r.outcome, StackOutcome::Found);
    EXPECT_EQ(r.order.size(), 3u);
    for (const BinClose& c : r.closes)
        EXPECT_LE(c.kind, 3);
}

TEST(StackSearch, NoOrderStopsAtTheTimeLimitMeasuredFromTheClock)
{
    // Every pair of three kinds: whatever comes first, a third bin is needed.
    const StackProblem p = Problem({{1, 2}, {2, 3}, {3, 1}}, 2);
    engine::RandomGenerator random;
    random.setSeed(1);
    SteppingClock clock; // 0, 1, 2, ... ms
    const StackResult r = StackSearch(p, random, std::ref(clock), {100, 10000});
    EXPECT_EQ(r.outcome, StackOutcome::NotFound);
    EXPECT_TRUE(r.order.empty());
    // Read at the start and after every trial; the trial read at 101 ms is the last.
    EXPECT_EQ(r.trials, 101);
    EXPECT_EQ(clock.readings, 102);

    // Systematic starts, and the counter going back to random ones after L³ of them.
    random.setSeed(1);
    SteppingClock slow;
    const StackResult s = StackSearch(p, random, std::ref(slow), {500, 3});
    EXPECT_EQ(s.outcome, StackOutcome::NotFound);
    EXPECT_EQ(s.trials, 501);
}

TEST(StackSearch, SameInputGivesTheSameSequence)
{
    const StackProblem p = PlantedProblem(7, 30, 10, 3);
    const StackResult a = Search(p), b = Search(p);
    ASSERT_EQ(a.outcome, StackOutcome::Found);
    EXPECT_EQ(a.order, b.order);
    EXPECT_EQ(a.closes, b.closes);
    EXPECT_EQ(a.trials, b.trials);
}

TEST(StackSearch, FoundOrdersNeverKeepMoreBinsOpenThanAllowed)
{
    int found = 0;
    for (unsigned seed = 1; seed <= 60; ++seed) {
        const int bins = 2 + int(seed % 3);
        const int layouts = 5 + int(seed * 37 % 36);
        const StackProblem p = PlantedProblem(seed, layouts, bins + int(seed * 13 % 9), bins);
        engine::RandomGenerator random;
        random.setSeed(int32_t(seed));
        SteppingClock clock{0, 0.01}; // up to half a million trials
        const StackResult r = StackSearch(p, random, std::ref(clock));
        if (r.outcome != StackOutcome::Found)
            continue;
        ++found;
        const int open = MaxOpenBins(p, r.order);
        EXPECT_GE(open, 1) << "seed " << seed;
        EXPECT_LE(open, bins) << "seed " << seed;
        // Every kind that a layout cuts completes once, after its last layout in the order.
        std::vector<int> lastLayout(StackLimit + 1, 0);
        for (int n : r.order)
            for (int k = 1; k <= p.kindCount; ++k)
                if (p.layoutKinds[std::size_t(n)].test(std::size_t(k)))
                    lastLayout[std::size_t(k)] = n;
        std::vector<BinClose> expected;
        std::vector<BinClose> closes = r.closes;
        for (int k = 1; k <= p.kindCount; ++k)
            if (lastLayout[std::size_t(k)])
                expected.push_back({k, lastLayout[std::size_t(k)]});
        auto byKind = [](const BinClose& a, const BinClose& b) { return a.kind < b.kind; };
        std::sort(closes.begin(), closes.end(), byKind);
        EXPECT_EQ(closes, expected) << "seed " << seed;
    }
    // The hidden order exists, so the search finds most of them.
    EXPECT_GE(found, 50);
}

TEST(StackSearch, RandomStartSkipsGroupsOrderedNoMoreThanTheIgnoreQuantity)
{
    // Kind 9 is ordered twice: with ignore 2 no layout needs its bin and it never opens one.
    StackProblem p = Problem({{1, 2}, {2, 3}, {3, 4}}, 2);
    p.kindCount = 9;
    p.groupKind.push_back(9);
    p.groupQuantity.push_back(2);
    p.ignoreQuantity = 2;
    for (int32_t seed = 1; seed <= 10; ++seed) {
        const StackResult r = Search(p, seed);
        ASSERT_EQ(r.outcome, StackOutcome::Found);
        for (const BinClose& c : r.closes)
            EXPECT_NE(c.kind, 9);
    }
}

TEST(LayoutPosition, FindsTheFirstPositionShowingALayout)
{
    const std::array<int16_t, 6> identity{0, 1, 2, 3, 4, 5};
    const std::array<int16_t, 6> stacked{0, 3, 1, 2, 3, 9};
    EXPECT_EQ(LayoutPosition(identity, 3, 2), 2);
    EXPECT_EQ(LayoutPosition(identity, 3, 4), 0); // above the layout count
    EXPECT_EQ(LayoutPosition(stacked, 4, 3), 1);
    EXPECT_EQ(LayoutPosition(stacked, 4, 2), 3);
    EXPECT_EQ(LayoutPosition(stacked, 9, 9), 5); // the count stops at the array's end
    EXPECT_EQ(LayoutPosition(stacked, 4, 0), 0);
}
