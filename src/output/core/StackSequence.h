#pragma once

// Orders the layouts of a solution so that few stacking bins stand open at once: one bin per
// piece kind, open from the first layout that cuts the kind until the last one that needs it.
// Plain logic over the kinds of each layout; the caller hands in the random generator and the
// clock, so a search repeats exactly for the same input and readings.

#include "engine/Random.h"

#include <bitset>
#include <cstdint>
#include <functional>
#include <vector>

// Layouts and piece kinds that can be sequenced: numbers 1..255.
inline constexpr int StackLimit = 255;

using KindSet = std::bitset<StackLimit + 1>;

struct StackProblem {
    // Kinds of each layout 1..L (element 0 unused).
    std::vector<KindSet> layoutKinds;
    int kindCount = 0;
    // Per piece group 1..n (element 0 unused): its kind and its ordered quantity.
    std::vector<int> groupKind;
    std::vector<int> groupQuantity;
    int bins = 5;           // most bins open at once
    int ignoreQuantity = 0; // groups ordered at most this often open no bin at the start

    int layouts() const { return layoutKinds.empty() ? 0 : int(layoutKinds.size()) - 1; }
};

// A bin that is complete: its kind and the layout after which it is.
struct BinClose {
    int kind = 0;
    int layout = 0;
    bool operator==(const BinClose&) const = default;
};

struct StackLimits {
    double timeMs = 5000;     // the search stops after the first trial that ends later
    int randomTrials = 10000; // random starts before the systematic ones
};

enum class StackOutcome {
    Found,
    NotFound,     // no complete order within the time limit
    LayoutTooWide // one layout alone needs more kinds than there are bins; nothing searched
};

struct StackResult {
    StackOutcome outcome = StackOutcome::NotFound;
    int wideLayout = 0;           // the first layout that needs too many kinds
    std::vector<int> order;       // the layouts in stacking order (when found)
    std::vector<BinClose> closes; // bins in the order they complete (when found)
    int64_t trials = 0;           // trials run
};

// Kinds 1..kindCount in the set.
int CountKinds(const KindSet& set, int kindCount);

// Searches random starting bins first, then every combination of three starting layouts, each
// trial placing the layouts whose kinds are all open and opening the bins of one more layout at
// a time. clockMs is read at the start and after every trial.
StackResult StackSearch(const StackProblem& problem, engine::RandomGenerator& random,
                        const std::function<double()>& clockMs, const StackLimits& limits = {});

// The first list position 1..count that shows the layout, 0 when none. order[p] is the layout
// at position p.
template <class Order> int LayoutPosition(const Order& order, int count, int layout)
{
    for (int p = 1; p <= count && p < int(order.size()); ++p)
        if (order[std::size_t(p)] == layout)
            return p;
    return 0;
}
