// Expansion of the caller's groups into items, grouping into engine groups, validation of
// the prepared problem, and the stock-need estimate.

#include "engine/Engine.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <vector>

namespace engine {

namespace {

// Sums of length and cost are built in 64 bits and then held to the same bound as single values.
constexpr int64_t SumLimit = ValueLimit;

// In the default rounding mode ties go to the even number: 2.5 gives 2 and 3.5 gives 4.
int32_t roundToInt(double v)
{
    return static_cast<int32_t>(std::nearbyint(v));
}

// Forms groups over items 1..count (already in their final sort order): the first item not
// yet taken opens a group; `sameGroup(a, b)` says whether b belongs with opener a and
// `sameRun(a, b)` whether b joins the run of a within the group (so a group takes its
// items run by run). Returns the items in the order taken and the group sizes.
template <typename SameGroup, typename SameRun>
bool formGroups(int count, int limit, SameGroup sameGroup, SameRun sameRun, std::vector<int>& order,
                std::vector<int>& sizes)
{
    std::vector<char> taken(static_cast<std::size_t>(count) + 1, 0);
    for (int i = 1; i <= count; ++i) {
        if (taken[i])
            continue;
        // Tested before a group is opened, so exactly `limit` groups still succeed. On failure
        // order and sizes hold only the groups finished so far.
        if (static_cast<int>(sizes.size()) == limit)
            return false;
        int size = 0;
        // The opener matches itself, so no group is empty. Three equal lengths with marks A, B, A
        // in one group come out in the order 1, 3, 2: the run of A first, then B.
        for (int k = i; k <= count; ++k) {
            if (taken[k] || !sameGroup(i, k))
                continue;
            // k opens the next run of the group.
            for (int j = k; j <= count; ++j)
                if (!taken[j] && sameGroup(i, j) && sameRun(k, j)) {
                    taken[j] = 1;
                    order.push_back(j);
                    ++size;
                }
        }
        sizes.push_back(size);
    }
    return true;
}

// order[k] names the old place of the item that moves to place k + 1, so {3, 1, 2} brings item 3
// to the front. Tables that describe the same items have to be permuted by the same order, or
// their entries no longer belong together. Places beyond the order keep their values.
template <typename Table> void permute(Table& t, const std::vector<int>& order)
{
    Table copy = t;
    for (std::size_t k = 0; k < order.size(); ++k)
        t[k + 1] = copy[static_cast<std::size_t>(order[k])];
}

// Stable order of items 1..count by a comparison.
template <typename Less> std::vector<int> stableOrder(int count, Less less)
{
    std::vector<int> order(static_cast<std::size_t>(count));
    std::iota(order.begin(), order.end(), 1);
    std::stable_sort(order.begin(), order.end(), less);
    return order;
}

} // namespace

// Pieces one stock can give for class cls, where cls pieces no longer fit and cls - 1 do. A grip
// gap of at most one cls-th of the usable length costs nothing; a larger one takes pieces away.
// With cls = 5 and usable length 6000, a gap of 1200 gives 4, 1300 gives 3 and 3000 gives 3 -
// 12000 / 6000 = 1. Callers pass cls of 2 or more, which keeps the result at 1 or above and fit to
// divide by.
int32_t PiecesPerStock(int32_t cls, int32_t gripGap, int64_t usableLength)
{
    if (usableLength <= 0)
        return 1;
    if (gripGap <= static_cast<double>(usableLength) / cls)
        return cls - 1;
    const int64_t p = (cls - 2) - (static_cast<int64_t>(cls - 1) * gripGap) / usableLength;
    return static_cast<int32_t>(std::max<int64_t>(1, p));
}

// Sorts the part groups by length plus blade gap and prepares running quantities, so that one
// object can answer for many stock lengths. The blade gap is fixed in the keys here, so operator()
// has to be given the same one.
StockNeedEstimate::StockNeedEstimate(std::span<const int32_t> lengths, std::span<const int16_t> quantities,
                                     int32_t groupCount, int32_t bladeGap)
{
    count_ = std::clamp(groupCount, 0, PartGroupLimit);
    for (int j = 1; j <= count_; ++j)
        order_[static_cast<std::size_t>(j - 1)] = static_cast<int16_t>(j);
    auto key = [&](int j) { return static_cast<double>(static_cast<int64_t>(lengths[j]) + bladeGap); };
    std::sort(order_.begin(), order_.begin() + count_, [&](int a, int b) { return key(a) < key(b); });
    // above_[k]: quantity of the groups from sorted place k on.
    above_[static_cast<std::size_t>(count_)] = 0;
    // Built from the far end: quantities 4, 3, 2 in key order give 9, 5, 2, 0. The closing 0 is
    // what a search past the longest piece reads.
    for (int k = count_ - 1; k >= 0; --k) {
        keys_[static_cast<std::size_t>(k)] = key(order_[static_cast<std::size_t>(k)]);
        above_[static_cast<std::size_t>(k)] =
            above_[static_cast<std::size_t>(k) + 1] + quantities[order_[static_cast<std::size_t>(k)]];
    }
}

// Stocks needed at least under the piece limits alone; a limit of 0 means no limit. Groups that
// are empty or too long for the stock are left out, and 0 comes back when nothing fits.
int64_t StockNeedEstimate::limitedNeed(int64_t usable, int32_t gripGap, PieceLimits limits) const
{
    // Per group that fits: its pieces and how many of them one stock can take.
    std::array<int64_t, PartGroupTableSize> fills{};
    int64_t pieces = 0, ownStocks = 0;
    int32_t groups = 0;
    for (int k = 0; k < count_; ++k) {
        // The difference of neighbouring running sums gives back the quantity of the single group.
        const int64_t q = above_[static_cast<std::size_t>(k)] - above_[static_cast<std::size_t>(k) + 1];
        const double key = keys_[static_cast<std::size_t>(k)];
        if (q <= 0 || key < 1 || key > static_cast<double>(usable))
            continue;
        const int64_t fit = static_cast<int64_t>(static_cast<double>(usable) / key);
        // A key no longer than usable makes fit at least 1 and the class at least 2. The cap of 99
        // matches the last class in operator().
        const int32_t cls = static_cast<int32_t>(std::min<int64_t>(fit + 1, 99));
        int64_t fill = std::min<int64_t>(q, PiecesPerStock(cls, gripGap, usable));
        if (limits.maxPieces > 0)
            fill = std::min<int64_t>(fill, limits.maxPieces);
        fills[static_cast<std::size_t>(groups++)] = fill;
        pieces += q;
        ownStocks += ceilDiv(q, std::max<int64_t>(fill, 1));
    }
    if (pieces == 0)
        return 0;
    // One group per stock: every group needs stocks of its own, as many as its fill leaves.
    if (limits.diffPieces == 1)
        return ownStocks;
    // Without a limit on pieces, one stock is first taken to hold them all; the limit on groups
    // may lower this below.
    int64_t perStock = limits.maxPieces > 0 ? std::min<int64_t>(pieces, limits.maxPieces) : pieces;
    int64_t need = 1;
    // A stock takes at most diffPieces groups: every group needs a share of a stock, and a
    // stock holds no more pieces than its best groups fill.
    if (limits.diffPieces > 0 && limits.diffPieces < groups) {
        auto* end = fills.data() + groups;
        // Only the sum of the largest fills matters, so a partial sort is enough. Fills 4, 2, 6
        // with diffPieces = 2 allow 10 pieces per stock, and 3 groups need at least 2 stocks; 25
        // pieces raise that to 3.
        std::nth_element(fills.data(), fills.data() + limits.diffPieces - 1, end, std::greater<>());
        perStock =
            std::min(perStock, std::accumulate(fills.data(), fills.data() + limits.diffPieces, int64_t{0}));
        need = ceilDiv(groups, limits.diffPieces);
    }
    return std::max(need, ceilDiv(pieces, std::max<int64_t>(perStock, 1)));
}

// Sorts the pieces into classes by how many fit in one stock, then fills stocks from the longest
// class down, letting shorter pieces use the places left over. Pieces longer than the usable
// length are not counted, so a stock too short for every piece gives 0.
int32_t StockNeedEstimate::operator()(double factor, int32_t gripGap, int32_t endGap, int32_t bladeGap,
                                      int32_t stockLength, PieceLimits limits) const
{
    constexpr int Classes = 99;
    // Every key carries a blade gap, but the last piece in a stock needs no cut after it, so one
    // gap is added back.
    const int64_t usable = static_cast<int64_t>(stockLength) + bladeGap - endGap;
    std::array<int64_t, Classes + 2> c{};
    const double* keys = keys_.data();
    for (int i = 1; i <= Classes; ++i) {
        // The pieces longer than the bound: i of them no longer fit in the usable length.
        const double bound = i == Classes ? 0.0 : static_cast<double>(usable) / i;
        // c[i] first counts all pieces longer than usable / i. A key equal to the bound is not
        // longer: at usable 6000 a key of 1500 is passed over at i = 4 and first counted at i = 5,
        // the class where 4 pieces fit.
        c[i] = above_[static_cast<std::size_t>(std::upper_bound(keys, keys + count_, bound) - keys)];
    }
    // Turns the running counts into counts per class. It has to go downwards, because each step
    // needs c[i - 1] still undivided.
    for (int i = Classes; i >= 2; --i)
        c[i] -= c[i - 1];
    int64_t total = 0;
    for (int i = 2; i <= Classes; ++i) {
        const int64_t m = c[i];
        int64_t free = 0;
        if (m > 0) {
            // With no grip gap, 3 pieces of class 3 at 2 per stock take 2 stocks and leave 1
            // place. If class 4 has 5 pieces, 4 remain, which take 2 more stocks at 3 each.
            const int64_t p = PiecesPerStock(i, gripGap, usable);
            const int64_t t = ceilDiv(m, p);
            total += t;
            free = t * p - m;
        } else {
            // A class below zero had more places offered than pieces to fill them; the surplus
            // passes on to the next class.
            free = -m;
        }
        if (i < Classes)
            c[i + 1] -= free;
    }
    // The limits can only raise the estimate, never lower it.
    if (limits.maxPieces > 0 || limits.diffPieces > 0)
        total = std::max(total, limitedNeed(usable, gripGap, limits));
    return roundToInt(static_cast<double>(total) * factor);
}

// One-off form that sorts the part groups on every call. To ask about several stock lengths for
// the same pieces, build one StockNeedEstimate and call it repeatedly.
int32_t EstimateStockNeed(std::span<const int32_t> lengths, std::span<const int16_t> quantities,
                          int32_t groupCount, double factor, int32_t gripGap, int32_t endGap,
                          int32_t bladeGap, int32_t stockLength, PieceLimits limits)
{
    const StockNeedEstimate estimate(lengths, quantities, groupCount, bladeGap);
    return estimate(factor, gripGap, endGap, bladeGap, stockLength, limits);
}

// Writes one item per unit of quantity, so quantities 2 and 3 give items 1..2 and 3..5, and a
// group of quantity 0 gives none. Counting goes on from the present item counts, which therefore
// have to be 0 on entry. If the items run out, the error is reported and the grouping is skipped.
void Engine::ExpandGroups(ExchangeBlock& b)
{
    Problem& p = Prob;
    for (int j = 1; j <= b.PartGrLth.count(); ++j)
        for (int q = 0; q < b.PartGrQty[j]; ++q) {
            if (p.PartItemCount == ItemLimit) {
                ReportEngineError(false, err::TooManyPartItems, EngineErrorText(err::TooManyPartItems));
                return;
            }
            const int i = ++p.PartItemCount;
            p.PartItemLength[i] = b.PartGrLth[j];
            p.PartItemMark[i] = b.PartGrMrkID[j];
            // The number before sorting. It moves with the item through the later permutations, so
            // it still finds the caller's group in b.PartItemGroup.
            p.PartItemCaller[i] = static_cast<int16_t>(i);
            b.PartItemGroup[i] = static_cast<int16_t>(j);
        }
    for (int j = 1; j <= b.StockGrLth.count(); ++j)
        for (int q = 0; q < b.StockGrQty[j]; ++q) {
            if (p.StockItemCount == ItemLimit) {
                ReportEngineError(false, err::TooManyStockItems, EngineErrorText(err::TooManyStockItems));
                return;
            }
            const int i = ++p.StockItemCount;
            p.StockItemLength[i] = b.StockGrLth[j];
            p.StockItemCost[i] = b.StockGrCst[j];
            p.StockItemCaller[i] = static_cast<int16_t>(i);
            b.StockItemGroup[i] = static_cast<int16_t>(j);
        }
    GroupItems();
}

// For callers that list single items: the caller number is the place in their arrays. Both counts
// have to be set before GroupItems, which works on items 1..count.
void Engine::TakeItemArrays(const ItemExchangeBlock& b)
{
    Problem& p = Prob;
    std::copy(b.PartLength.begin(), b.PartLength.end(), p.PartItemLength.begin());
    std::copy(b.PartMarkID.begin(), b.PartMarkID.end(), p.PartItemMark.begin());
    std::copy(b.StockLength.begin(), b.StockLength.end(), p.StockItemLength.begin());
    std::copy(b.StockCost.begin(), b.StockCost.end(), p.StockItemCost.begin());
    p.PartItemCount = b.PartLength.count();
    p.StockItemCount = b.StockLength.count();
    for (int i = 1; i <= p.PartItemCount; ++i)
        p.PartItemCaller[i] = static_cast<int16_t>(i);
    for (int i = 1; i <= p.StockItemCount; ++i)
        p.StockItemCaller[i] = static_cast<int16_t>(i);
    GroupItems();
}

// Reorders the items so that each engine group is one unbroken stretch, then writes the group
// tables from those stretches. The bundle mapping in PassRecords depends on this layout. An error
// in the pieces returns before the stock is touched.
void Engine::GroupItems()
{
    Problem& p = Prob;
    p.PartItemLimit = ItemLimit;
    p.StockItemLimit = ItemLimit;

    // Pieces: longest first, equal lengths keeping their order.
    if (Defaults.SortItems) {
        const auto order = stableOrder(
            p.PartItemCount, [&](int a, int b) { return p.PartItemLength[a] > p.PartItemLength[b]; });
        permute(p.PartItemLength, order);
        permute(p.PartItemMark, order);
        permute(p.PartItemCaller, order);
    }
    // Marks divide equal lengths into separate groups only under both options. Otherwise they
    // share a group, and the runs still keep equal marks together inside it.
    const bool markSplit = Options.MarkMode && Options.ReduceLays > 0;
    std::vector<int> order;
    std::vector<int> sizes;
    const bool partsFit = formGroups(
        p.PartItemCount, PartGroupLimit,
        [&](int a, int b) {
            return p.PartItemLength[a] == p.PartItemLength[b] &&
                   (!markSplit || p.PartItemMark[a] == p.PartItemMark[b]);
        },
        [&](int a, int b) { return p.PartItemMark[a] == p.PartItemMark[b]; }, order, sizes);
    if (!partsFit) {
        ReportEngineError(false, err::TooManyPartGroups, EngineErrorText(err::TooManyPartGroups));
        return;
    }
    // Each item has to be taken exactly once, or the permutations below would lose some.
    if (static_cast<int>(order.size()) != p.PartItemCount) {
        ReportEngineError(false, err::PartGrouping, EngineErrorText(err::PartGrouping));
        return;
    }
    permute(p.PartItemLength, order);
    permute(p.PartItemMark, order);
    permute(p.PartItemCaller, order);
    p.PartGroupCount = static_cast<int32_t>(sizes.size());
    // i runs on through all items while g counts groups, so at the start of each round it stands
    // on the group's first item, whose length speaks for the whole group.
    for (int g = 1, i = 1; g <= p.PartGroupCount; ++g) {
        p.PartGroupLength[g] = p.PartItemLength[i];
        p.PartGroupQty[g] = static_cast<int16_t>(sizes[g - 1]);
        for (int k = 0; k < sizes[g - 1]; ++k, ++i)
            p.PartItemGroupOf[i] = static_cast<int16_t>(g);
    }

    // Stock: longest first, then dearest first.
    if (Defaults.SortItems) {
        // Cost decides between equal lengths, which also brings stocks of the same length and cost
        // together.
        const auto sorted = stableOrder(p.StockItemCount, [&](int a, int b) {
            if (p.StockItemLength[a] != p.StockItemLength[b])
                return p.StockItemLength[a] > p.StockItemLength[b];
            return p.StockItemCost[a] > p.StockItemCost[b];
        });
        permute(p.StockItemLength, sorted);
        permute(p.StockItemCost, sorted);
        permute(p.StockItemCaller, sorted);
    }
    // Both vectors still hold the result for the pieces, and formGroups appends to them and tests
    // sizes against its limit.
    order.clear();
    sizes.clear();
    const bool stockFits = formGroups(
        p.StockItemCount, StockGroupLimit,
        [&](int a, int b) {
            return p.StockItemLength[a] == p.StockItemLength[b] && p.StockItemCost[a] == p.StockItemCost[b];
        },
        [](int, int) { return true; }, order, sizes);
    if (!stockFits) {
        ReportEngineError(false, err::TooManyStockGroups, EngineErrorText(err::TooManyStockGroups));
        return;
    }
    if (static_cast<int>(order.size()) != p.StockItemCount) {
        ReportEngineError(false, err::StockGrouping, EngineErrorText(err::StockGrouping));
        return;
    }
    permute(p.StockItemLength, order);
    permute(p.StockItemCost, order);
    permute(p.StockItemCaller, order);
    p.StockGroupCount = static_cast<int32_t>(sizes.size());
    for (int g = 1, i = 1; g <= p.StockGroupCount; ++g) {
        p.StockGroupLength[g] = p.StockItemLength[i];
        p.StockGroupCost[g] = p.StockItemCost[i];
        p.StockGroupQty[g] = static_cast<int16_t>(sizes[g - 1]);
        for (int k = 0; k < sizes[g - 1]; ++k, ++i)
            p.StockItemGroupOf[i] = static_cast<int16_t>(g);
    }
}

// Checks the grouped problem, derives the figures the search starts from and switches off options
// that cannot matter. It needs the group tables from GroupItems. The steps build on each other:
// the early returns keep later divisions away from missing groups, stocks without length and an
// empty usable stock.
void Engine::CheckEngineInput()
{
    Problem& p = Prob;
    const WorkingOptions& o = Options;
    auto report = [&](int32_t code) { ReportEngineError(false, code, EngineErrorText(code)); };

    // 1. Guards.
    if (p.StockGroupCount < 1)
        report(err::NoStocks);
    if (p.PartGroupCount < 1)
        report(err::NoParts);
    if (p.StockGroupCount > StockGroupLimit)
        report(err::TooManyStockGroups);
    if (p.PartGroupCount > PartGroupLimit)
        report(err::TooManyPartGroups);
    if (p.StockItemCount > p.StockItemLimit)
        report(err::TooManyStockItems);
    if (p.PartItemCount > p.PartItemLimit)
        report(err::TooManyPartItems);
    // All guards run before this test, so one call can report several of them.
    if (Errors.Code != 0)
        return;

    // 2.-3. Working gaps; usable stock per group, capped at what the pieces can need.
    p.WorkGripGap = o.GapGripEnd;
    p.WorkEndGap = o.GapItEnd;
    std::array<int32_t, StockGroupTableSize> usable{};
    int32_t removed = 0;
    for (int g = 1; g <= p.StockGroupCount; ++g) {
        usable[g] = p.StockGroupQty[g];
        if (Defaults.CapStockByEstimate && usable[g] > 0) {
            // Each stock group is rated as if it alone had to supply all the pieces, with a margin
            // of 40 percent. An estimate of 20 stocks allows 28, so a group of 500 loses 472. A
            // group too short for every piece gets 0 and drops out.
            const int32_t need = EstimateStockNeed(p.PartGroupLength, p.PartGroupQty, p.PartGroupCount, 1.4,
                                                   p.WorkGripGap, p.WorkEndGap, o.GapItIt,
                                                   p.StockGroupLength[g], {o.MaxPieces, o.DiffPieces});
            if (need < usable[g]) {
                removed += usable[g] - need;
                usable[g] = need;
            }
        }
    }
    p.UsableStockItems = p.StockItemCount - removed;
    // Also keeps the average stock length below from dividing by zero.
    if (p.UsableStockItems == 0) {
        report(err::NoPartsFit);
        return;
    }

    // 4.
    for (int g = 1; g <= p.StockGroupCount; ++g)
        if (p.StockGroupLength[g] < 1) {
            report(err::EndGapTooLong);
            return;
        }

    // 5. Usable stock figures.
    p.MaxAvailStockLength = 0;
    // Starts at the upper bound so that the first usable group replaces it.
    p.MinStockLength = ValueLimit;
    p.MaxStockQty = 0;
    p.MaxCostPerLength = 0;
    p.StockLengthSum = 0;
    p.StockCostSum = 0;
    for (int g = 1; g <= p.StockGroupCount; ++g) {
        // Groups capped to none must not shape the figures, or a length nobody can use could
        // become the longest stock.
        if (usable[g] <= 0)
            continue;
        p.MaxAvailStockLength = std::max(p.MaxAvailStockLength, p.StockGroupLength[g]);
        p.MinStockLength = std::min(p.MinStockLength, p.StockGroupLength[g]);
        p.MaxStockQty = std::max(p.MaxStockQty, usable[g]);
        p.MaxCostPerLength =
            std::max(p.MaxCostPerLength, static_cast<double>(p.StockGroupCost[g]) / p.StockGroupLength[g]);
        p.StockLengthSum += static_cast<int64_t>(p.StockGroupLength[g]) * usable[g];
        p.StockCostSum += static_cast<int64_t>(p.StockGroupCost[g]) * usable[g];
    }

    // 6. Piece figures.
    p.MaxPartLength = 0;
    p.MinPartLength = ValueLimit;
    p.MaxPartQty = 0;
    p.PartLengthSum = 0;
    p.EmptyPartGroups = 0;
    for (int g = 1; g <= p.PartGroupCount; ++g) {
        if (p.PartGroupQty[g] <= 0) {
            ++p.EmptyPartGroups;
            continue;
        }
        p.MaxPartLength = std::max(p.MaxPartLength, p.PartGroupLength[g]);
        p.MinPartLength = std::min(p.MinPartLength, p.PartGroupLength[g]);
        p.MaxPartQty = std::max<int32_t>(p.MaxPartQty, p.PartGroupQty[g]);
        p.PartLengthSum += static_cast<int64_t>(p.PartGroupLength[g]) * p.PartGroupQty[g];
    }

    // 7. Limits.
    if (p.StockLengthSum > SumLimit)
        report(err::StockLengthSum);
    if (p.PartLengthSum > SumLimit)
        report(err::PartLengthSum);
    if (p.StockCostSum > SumLimit)
        report(err::StockCostSum);
    // The shortest piece has to fit the longest usable stock after the end gap: stock 1000 with
    // gap 20 leaves 980, too short for a piece of 990.
    if (static_cast<int64_t>(p.MaxAvailStockLength) - o.GapItEnd < p.MinPartLength)
        report(err::NoPartsFit);
    if (o.StockBundle > p.MaxPartQty)
        report(err::BundleAbovePartQty);
    if (Errors.Code != 0)
        return;

    // 8. Limits that cannot bind are dropped.
    if (Options.DiffStocks >= p.StockGroupCount)
        Options.DiffStocks = 0;
    if (Options.DiffPieces >= p.PartGroupCount)
        Options.DiffPieces = 0;
    if (Options.MaxPieces >= p.PartItemCount)
        Options.MaxPieces = 0;

    // 9. Averages and size estimates.
    p.AvgStockLength = static_cast<int32_t>(p.StockLengthSum / p.UsableStockItems);
    p.AvgPartLength = static_cast<int32_t>(p.PartLengthSum / p.PartItemCount);
    // Adding 0.51 before rounding works almost like rounding up: 85.71 gives 86 and 3.2 gives 4,
    // while an exact 3 also becomes 4. The cap keeps the estimate within the pieces that exist.
    p.EstPiecesHeld = std::min<int64_t>(
        p.PartItemCount,
        std::llround(std::nearbyint(static_cast<double>(p.StockLengthSum) / p.AvgPartLength + 0.51)));
    p.EstStockNeeded = std::min<int64_t>(
        p.UsableStockItems,
        std::llround(std::nearbyint(static_cast<double>(p.PartLengthSum) / p.AvgStockLength + 0.51)));

    // 10. Layout reduction is pointless when nearly every piece is a group of its own.
    const int32_t filledGroups = p.PartGroupCount - p.EmptyPartGroups;
    // The allowance is the number of average pieces in two average stocks. With 100 pieces and
    // averages of 6000 and 500 it is 24, so 76 filled groups or more switch the reduction off.
    // Groups already split by mark stay as they are.
    if (filledGroups >= p.PartItemCount - 2.0 * p.AvgStockLength / p.AvgPartLength)
        Options.ReduceLays = 0;

    // 11. Cost mode is pointless when cost is proportional to length.
    bool proportional = true;
    // Every usable group is compared with the highest cost per length; the small tolerance absorbs
    // rounding in the division. Length 6000 at cost 1200 and 3000 at 600 both give 0.2, so cost
    // would rank layouts just as length does.
    for (int g = 1; g <= p.StockGroupCount; ++g)
        if (usable[g] > 0 && std::fabs(static_cast<double>(p.StockGroupCost[g]) / p.StockGroupLength[g] -
                                       p.MaxCostPerLength) > 1e-11)
            proportional = false;
    if (p.StockCostSum == 0 || proportional)
        Options.CostMode = false;
    // 12. The usable quantities are not kept: the stage lists compute their own.
}

} // namespace engine
