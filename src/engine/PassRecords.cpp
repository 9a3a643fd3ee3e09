/*
 * Keeps the records of a search that can run in two passes: one over bundles of BundleSize equal
 * items, then one over the items the bundles left. SetBundleQuantities sizes the first pass,
 * KeepSearchPass saves its lists and totals, and SetRemainderQuantities sizes the second from the
 * used bundle counts, which therefore have to survive the reset in between. ExpandBundleSolution
 * then turns the Kept and Pass lists into stock numbers for the physical items. Lists and tables
 * count from 1, with 0 meaning none, and the mapping relies on the items of a group standing next
 * to each other.
 */
#include "engine/PassRecords.h"

#include <algorithm>
#include <cmath>

namespace engine {

void PassRecords::ResetRunState(bool whole)
{
    if (whole)
        BundleSize = 1;
    FinalTotals = TSolutionTotals{};
    FinalPartStock.fill(0);
    FinalStockLayout.fill(0);
    FinalStockVariant.fill(0);
    FinalStockPieces.fill(0);
    FinalStockWaste.fill(0);
    FinalUsedPartBundles.fill(0);
    FinalUsedStockBundles.fill(0);
}

void PassRecords::ResetKeptPass()
{
    KeptTotals = TSolutionTotals{};
    Kept.clear();
}

// Without withLists only the two counts drop to 0: old list entries stay behind them, and
// clearUsed has no effect.
void PassRecords::ResetSearchPass(bool withLists, bool clearUsed)
{
    BestTotals = TSolutionTotals{};
    if (withLists) {
        Pass.clear();
        WorkPartQty.fill(0);
        WorkStockQty.fill(0);
        if (clearUsed) {
            UsedPartBundles.fill(0);
            UsedStockBundles.fill(0);
        }
    } else {
        Pass.partCount = 0;
        Pass.stockCount = 0;
    }
}

void PassRecords::KeepSearchPass()
{
    KeptTotals = BestTotals;
    Kept = Pass;
}

// Only whole bundles count: 7 pieces at k = 3 give 2 bundles, and the odd piece is left for the
// remainder pass.
void PassRecords::SetBundleQuantities()
{
    const int32_t k = std::max(1, BundleSize);
    for (int32_t g = 1; g <= prob_.StockGroupCount; ++g)
        WorkStockQty[g] = static_cast<int16_t>(prob_.StockGroupQty[g] / k);
    for (int32_t g = 1; g <= prob_.PartGroupCount; ++g)
        WorkPartQty[g] = static_cast<int16_t>(prob_.PartGroupQty[g] / k);
}

// Subtracts the bundles actually used, not those offered: of 7 pieces at k = 3 with 1 bundle used,
// 4 remain.
void PassRecords::SetRemainderQuantities()
{
    const int32_t k = std::max(1, BundleSize);
    for (int32_t g = 1; g <= prob_.StockGroupCount; ++g)
        WorkStockQty[g] = static_cast<int16_t>(prob_.StockGroupQty[g] - UsedStockBundles[g] * k);
    for (int32_t g = 1; g <= prob_.PartGroupCount; ++g)
        WorkPartQty[g] = static_cast<int16_t>(prob_.PartGroupQty[g] - UsedPartBundles[g] * k);
}

namespace {

// The physical item that bundle `item` of a kept list begins with: the m-th bundle of a group
// covers the physical items first + m k .. first + m k + k - 1.
int32_t firstOfBundle(int32_t item, int32_t listCount, const ItemTable<int16_t>& listGroup,
                      int32_t physicalCount, const ItemTable<int16_t>& physicalGroup, int32_t k)
{
    if (item < 1 || item > listCount)
        return 0;
    const int16_t group = listGroup[item];
    // Walking back to the group's first list item gives m. With k = 3, list item 5 of a group
    // starting at list item 4 and physical item 10 maps to 10 + 1 * 3 = 13.
    int32_t first = item;
    while (first > 1 && listGroup[first - 1] == group)
        --first;
    for (int32_t c = 1; c <= physicalCount; ++c)
        if (physicalGroup[c] == group)
            return c + (item - first) * k;
    return 0;
}

// Criterion, layouts, saw cuts and the four last-stock figures.
void copyStageFigures(const TSolutionTotals& from, TSolutionTotals& to)
{
    // lastStock is left to the callers: ExpandBundleSolution has to renumber it, AdoptKeptTotals
    // takes it unchanged.
    to.criterion = from.criterion;
    to.layouts = from.layouts;
    to.sawCuts = from.sawCuts;
    to.lastPieces = from.lastPieces;
    to.lastLength = from.lastLength;
    to.lastWaste = from.lastWaste;
    to.lastCost = from.lastCost;
}

// The sum includes the group itself.
int32_t bundlesBefore(const int16_t* used, int32_t group)
{
    int32_t sum = 0;
    for (int32_t c = 1; c <= group; ++c)
        sum += used[c];
    return sum;
}

} // namespace

int32_t PassRecords::FirstPieceOfBundle(int32_t keptPart) const
{
    return firstOfBundle(keptPart, Kept.partCount, Kept.partGroup, prob_.PartItemCount, prob_.PartItemGroupOf,
                         std::max(1, BundleSize));
}

int32_t PassRecords::FirstStockOfBundle(int32_t keptStock) const
{
    return firstOfBundle(keptStock, Kept.stockCount, Kept.stockGroup, prob_.StockItemCount,
                         prob_.StockItemGroupOf, std::max(1, BundleSize));
}

// Bundles take the first items of each group, so a remainder item moves past the bundled items of
// its own and all earlier groups. With groups of 7 and 5, k = 3 and 2 and 1 bundles used, pass
// item 2 opens group 2 and becomes 2 + 3 * 3 = 11, right after the bundled items 8..10.
int32_t PassRecords::RemainderPieceItem(int32_t passPart) const
{
    if (passPart < 1 || passPart > Pass.partCount)
        return 0;
    const int32_t group = std::clamp<int32_t>(Pass.partGroup[passPart], 0, PartGroupTableSize - 1);
    return passPart + std::max(1, BundleSize) * bundlesBefore(UsedPartBundles.data(), group);
}

int32_t PassRecords::RemainderStockItem(int32_t passStock) const
{
    if (passStock < 1 || passStock > Pass.stockCount)
        return 0;
    const int32_t group = std::clamp<int32_t>(Pass.stockGroup[passStock], 0, StockGroupTableSize - 1);
    return passStock + std::max(1, BundleSize) * bundlesBefore(UsedStockBundles.data(), group);
}

void PassRecords::ExpandBundleSolution()
{
    const int32_t k = std::max(1, BundleSize);
    const int32_t partItems = prob_.PartItemCount;
    const int32_t stockItems = prob_.StockItemCount;
    for (int32_t i = 1; i <= Kept.partCount; ++i) {
        const int32_t s = Kept.partStock[i];
        if (s <= 0)
            continue;
        const int32_t a = FirstPieceOfBundle(i);
        const int32_t b = FirstStockOfBundle(s);
        // The whole bundle has to lie inside both item ranges; otherwise it is counted and
        // skipped, and its pieces keep their present entries.
        if (a < 1 || b < 1 || a + k - 1 > partItems || b + k - 1 > stockItems) {
            signals_.raise(kBundleIndexCounter);
            continue;
        }
        // Piece and stock advance together: a = 4, b = 10, k = 3 gives 4 to 10, 5 to 11 and 6 to
        // 12.
        for (int32_t j = 0; j < k; ++j)
            FinalPartStock[a + j] = static_cast<int16_t>(b + j);
    }
    for (int32_t i = 1; i <= Pass.partCount; ++i) {
        const int32_t s = Pass.partStock[i];
        if (s <= 0)
            continue;
        const int32_t a = RemainderPieceItem(i);
        const int32_t b = RemainderStockItem(s);
        if (a < 1 || b < 1 || a > partItems || b > stockItems) {
            signals_.raise(kBundleIndexCounter);
            continue;
        }
        FinalPartStock[a] = static_cast<int16_t>(b);
    }
    copyStageFigures(BestTotals, FinalTotals);
    FinalTotals.lastStock = BestTotals.lastStock > 0 ? RemainderStockItem(BestTotals.lastStock) : 0;
}

void PassRecords::AdoptKeptTotals()
{
    if (PassPhase > 3)
        return;
    copyStageFigures(KeptTotals, BestTotals);
    BestTotals.lastStock = KeptTotals.lastStock;
}

double PassRecords::EstimateBundle(int32_t k, int32_t bundles, int32_t remainder) const
{
    // Zero bundles pass this check and rate 0 without an error.
    if (bundles != 0 && (prob_.AvgPartLength < 1 || prob_.PartGroupCount < 1)) {
        signals_.fail(err::CriterEstimate);
        return 0;
    }
    return engine::EstimateBundle(k, bundles, remainder, prob_.AvgStockLength, prob_.AvgPartLength,
                                  prob_.PartGroupCount);
}

double EstimateBundle(int32_t k, int32_t bundles, int32_t remainder, int32_t avgStock, int32_t avgPart,
                      int32_t partGroups)
{
    if (bundles == 0 || avgPart < 1)
        return 0;
    double f;
    if (k == 1) {
        f = 1.01;
    } else {
        const double q = static_cast<double>(avgStock) / avgPart / 4;
        const double h = static_cast<double>(partGroups) / 10;
        double lim = std::rint(120 * q * h);
        lim = std::min(200.0, std::max(30.0, lim));
        const double m = std::min(5.0, std::max(0.2, h));
        const double x = std::log(static_cast<double>(bundles) / lim);
        // The rating peaks at 1 where bundles equals lim and falls on both sides, faster below it.
        // Averages 6000 and 500 with 20 groups give q = 3, h = 2 and lim = 720, cut to 200; 50
        // bundles then rate about 0.983.
        f = x < 0 ? 1 + 0.006 * m * x : 1 - 0.002 * x;
    }
    // Without a remainder the distance from 1 is halved, so 1.01 becomes 1.005.
    if (remainder <= 0)
        f = 1 - (1 - f) * 0.5;
    return f;
}

int32_t Factorial(int32_t n)
{
    if (n == 0)
        return 0;
    if (n < 1 || n > 7)
        return 12777;
    int32_t f = 1;
    for (int32_t i = 2; i <= n; ++i)
        f *= i;
    return f;
}

namespace {

template <class T> bool swapNext(int32_t i, std::span<T> a)
{
    // Slot 0 is the scratch cell of a table counted from 1, so it holds the old a[i] after a swap.
    if (i < 0 || static_cast<std::size_t>(i) + 1 >= a.size())
        return false;
    a[0] = a[i];
    a[i] = a[i + 1];
    a[i + 1] = a[0];
    return true;
}

} // namespace

bool SwapNextInt16(int32_t i, std::span<int16_t> a)
{
    return swapNext(i, a);
}

bool SwapNextInt32(int32_t i, std::span<int32_t> a)
{
    return swapNext(i, a);
}

} // namespace engine
