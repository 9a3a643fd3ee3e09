#pragma once

// Layout kind sets for which a stacking order within the bins is known to exist, and a replay
// that counts the bins an order keeps open. Shared by the tests and the benchmark.

#include "output/core/StackSequence.h"

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

// layouts layouts over kinds piece kinds (kinds >= bins): the bins are tracks that each hold one
// kind at a time and move on to a new kind now and then; every layout cuts some of the kinds the
// tracks hold at its place in that hidden order. The layouts are then numbered at random.
inline StackProblem PlantedProblem(unsigned seed, int layouts, int kinds, int bins)
{
    std::mt19937 rng(seed);
    auto draw = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    std::vector<int> track(static_cast<std::size_t>(bins));
    std::iota(track.begin(), track.end(), 1);
    std::vector<bool> fresh(std::size_t(bins), true);
    int next = bins + 1;
    std::vector<KindSet> hidden(static_cast<std::size_t>(layouts));
    for (int i = 0; i < layouts; ++i) {
        if (i > 0) {
            const int changes = kinds - next + 1;
            const int left = layouts - i;
            // Spread the changes over the places left, at most one per track.
            int now = changes / left + (draw(left) < changes % left ? 1 : 0);
            while (now-- > 0) {
                const int b = draw(bins);
                if (fresh[std::size_t(b)])
                    continue;
                track[std::size_t(b)] = next++;
                fresh[std::size_t(b)] = true;
            }
        }
        KindSet& set = hidden[std::size_t(i)];
        for (int b = 0; b < bins; ++b)
            if (fresh[std::size_t(b)] || draw(2) == 0) {
                set.set(std::size_t(track[std::size_t(b)]));
                fresh[std::size_t(b)] = false;
            }
        if (set.none())
            set.set(std::size_t(track[std::size_t(draw(bins))]));
    }
    std::vector<int> number(static_cast<std::size_t>(layouts));
    std::iota(number.begin(), number.end(), 1);
    std::shuffle(number.begin(), number.end(), rng);

    StackProblem p;
    p.layoutKinds.assign(std::size_t(layouts) + 1, KindSet());
    for (int i = 0; i < layouts; ++i)
        p.layoutKinds[std::size_t(number[std::size_t(i)])] = hidden[std::size_t(i)];
    p.kindCount = next - 1;
    p.bins = bins;
    p.groupKind.assign(1, 0);
    p.groupQuantity.assign(1, 0);
    for (int k = 1; k <= p.kindCount; ++k) {
        p.groupKind.push_back(k);
        p.groupQuantity.push_back(1 + draw(20));
    }
    return p;
}

// Replays an order: a kind's bin opens at the first layout that cuts it and closes after the
// last. Returns the most bins open at once, or -1 when the order is not a permutation of 1..L.
inline int MaxOpenBins(const StackProblem& p, const std::vector<int>& order)
{
    const int L = p.layouts();
    std::vector<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    std::vector<int> all(static_cast<std::size_t>(L));
    std::iota(all.begin(), all.end(), 1);
    if (sorted != all)
        return -1;
    std::vector<int> first(StackLimit + 1, -1), last(StackLimit + 1, -1);
    for (int pos = 0; pos < L; ++pos)
        for (int k = 1; k <= p.kindCount; ++k)
            if (p.layoutKinds[std::size_t(order[std::size_t(pos)])].test(std::size_t(k))) {
                if (first[std::size_t(k)] < 0)
                    first[std::size_t(k)] = pos;
                last[std::size_t(k)] = pos;
            }
    int most = 0;
    for (int pos = 0; pos < L; ++pos) {
        int open = 0;
        for (int k = 1; k <= p.kindCount; ++k)
            open += first[std::size_t(k)] >= 0 && first[std::size_t(k)] <= pos && pos <= last[std::size_t(k)];
        most = std::max(most, open);
    }
    return most;
}
