/*
 * Reorders the part and stock sequences of a search candidate and saves or restores the best one.
 * The sequences and class tables are used from index 1, and the moves touch just the live
 * positions up to the order count. The sorts and class shuffles fill keys_ for those positions and
 * then share one stable descending sort, so ties keep the order that earlier moves left. Block
 * swaps and class splits work from the class tables instead, and a split changes classes without
 * moving an item. The inputs must be set before the sorts, shuffles and splits, and the random
 * generator before the shuffles, block swaps and splits.
 */
#include "engine/Orders.h"

#include <algorithm>
#include <functional>

namespace engine {

// Takes the item at q out and inserts it at p, shifting those between up by one: with p = 2 and q
// = 4, A B C D becomes A D B C. rotateItem with the same positions undoes it.
void OrderState::moveItem(ItemTable<int16_t>& seq, int32_t p, int32_t q)
{
    if (p >= q)
        return;
    const int16_t item = seq[q];
    // The ranges overlap with the target to the right, so copying must run from the back or it
    // would overwrite items not yet moved.
    std::copy_backward(seq.begin() + p, seq.begin() + q, seq.begin() + q + 1);
    seq[p] = item;
}

// Takes the item at p out and puts it at q, closing the gap: with p = 2 and q = 4, A B C D becomes
// A C D B. Here the target lies to the left, so a forward copy is right.
void OrderState::rotateItem(ItemTable<int16_t>& seq, int32_t p, int32_t q)
{
    if (p >= q)
        return;
    const int16_t item = seq[p];
    std::copy(seq.begin() + p + 1, seq.begin() + q + 1, seq.begin() + p);
    seq[q] = item;
}

// A bubble sort that exchanges neighbours only when the earlier key is strictly smaller gives the
// stable descending order; a merge sort gives the same order in n log n.
void OrderState::sortByKeys(ItemTable<int16_t>& seq, int32_t n)
{
    // Keys already in order (one class, or a sort repeated) leave the sequence as it is.
    if (std::is_sorted(keys_.begin() + 1, keys_.begin() + 1 + std::max(n, 0), std::greater<float>()))
        return;
    // Offsetting the pointers by one lets the merge count from 0 while slot 0 of the tables stays
    // untouched.
    float* keys = keys_.data() + 1;
    int16_t* items = seq.data() + 1;
    float* keyTmp = keyBuffer_.data() + 1;
    int16_t* itemTmp = itemBuffer_.data() + 1;
    bool inBuffer = false;
    for (int32_t width = 1; width < n; width *= 2) {
        for (int32_t lo = 0; lo < n; lo += 2 * width) {
            // Clamping to n copes with a short tail: a left run without a partner gets an empty
            // right run and is just copied across.
            const int32_t mid = std::min(lo + width, n);
            const int32_t hi = std::min(lo + 2 * width, n);
            int32_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi) {
                // The right item goes first only when its key is strictly greater; taking it on
                // equality would lose stability.
                if (keys[j] > keys[i]) {
                    keyTmp[k] = keys[j];
                    itemTmp[k++] = items[j++];
                } else {
                    keyTmp[k] = keys[i];
                    itemTmp[k++] = items[i++];
                }
            }
            while (i < mid) {
                keyTmp[k] = keys[i];
                itemTmp[k++] = items[i++];
            }
            while (j < hi) {
                keyTmp[k] = keys[j];
                itemTmp[k++] = items[j++];
            }
        }
        std::swap(keys, keyTmp);
        std::swap(items, itemTmp);
        inBuffer = !inBuffer;
    }
    // Each pass swaps the roles of table and buffer, so an odd number of passes ends in the
    // buffer: n = 5 takes three passes and needs the copy, n = 4 takes two and does not. Keys are
    // not copied back, so callers refill keys_ before each sort.
    if (inBuffer)
        std::copy(items, items + n, seq.data() + 1);
}

// The key d * (d - x) is lowest at d = x / 2, so for positive x this is not plainly longest first.
// With x = 100, lengths 120, 80, 50 and 10 give 2400, -1600, -2500 and -900, hence the order 120,
// 10, 80, 50. With x = 0 the longest leads.
void OrderState::SortPartsByKey(float x)
{
    for (int32_t pos = 1; pos <= partOrderCount; ++pos) {
        const long double d = in.partLength[in.partGroup[partOrder[pos]]];
        keys_[pos] = static_cast<float>(d * (d - x));
    }
    sortByKeys(partOrder, partOrderCount);
}

// Scales the same key by quantity plus r: length 120 with x = 100, quantity 3 and r = 1 gives 2400
// * 4 = 9600. For lengths below x the key is negative, so a larger positive weight moves the item
// back instead of forward.
void OrderState::SortPartsByWeightedKey(int32_t r, float x)
{
    for (int32_t pos = 1; pos <= partOrderCount; ++pos) {
        const int32_t group = in.partGroup[partOrder[pos]];
        const long double d = in.partLength[group];
        const long double weight = static_cast<long double>(in.partQty[group]) + r;
        keys_[pos] = static_cast<float>(d * (d - x) * weight);
    }
    sortByKeys(partOrder, partOrderCount);
}

float OrderState::stockKeyLength(int32_t group) const
{
    // Length 6000, cost 500 and threshold 50 give 6000 + 500 * 0.1 / 50 = 6001. The test also
    // keeps a zero threshold out of the division.
    if (in.costThreshold > 0)
        return static_cast<float>(in.stockLength[group] + in.stockCost[group] * 0.1 / in.costThreshold);
    return static_cast<float>(in.stockLength[group]);
}

// A dir of -1 flips the sign of the keys and so puts the lowest first; equal keys still keep their
// present order.
void OrderState::SortStocksByKey(int32_t dir, float x)
{
    for (int32_t pos = 1; pos <= stockOrderCount; ++pos) {
        const long double h = stockKeyLength(in.stockGroup[stockOrder[pos]]);
        keys_[pos] = static_cast<float>(dir * h * (h - x));
    }
    sortByKeys(stockOrder, stockOrderCount);
}

void OrderState::SortStocksByWeightedKey(int32_t dir, int32_t r, float x)
{
    for (int32_t pos = 1; pos <= stockOrderCount; ++pos) {
        const int32_t group = in.stockGroup[stockOrder[pos]];
        const long double h = stockKeyLength(group);
        const long double weight = static_cast<long double>(in.stockQty[group]) + r;
        keys_[pos] = static_cast<float>(dir * h * (h - x) * weight);
    }
    sortByKeys(stockOrder, stockOrderCount);
}

void OrderState::shuffleClasses(ItemTable<int16_t>& seq, int32_t n, const ItemTable<int16_t>& cls,
                                int32_t classCount, int32_t groupCount, const int16_t* qty)
{
    // The fill below writes classCount + 2 entries from index 0, so this cap keeps it within
    // ItemTableSize.
    classCount = std::min(classCount, ItemTableSize - 2);
    std::fill(classKeys_.begin(), classKeys_.begin() + classCount + 2, 0.0f);
    for (int32_t c = 1; c <= classCount; ++c) {
        // A group without pieces draws no random number and keeps key 0, behind the drawn classes,
        // whose keys start at 1. Class numbers above groupCount have no quantity entry and must
        // not index qty.
        if (c <= groupCount && qty[c] < 1)
            continue;
        classKeys_[c] = static_cast<float>(random->below(9999) + 1);
    }
    for (int32_t pos = 1; pos <= n; ++pos) {
        const int32_t c = cls[seq[pos]];
        // Items of one class share a key, so the sort brings them together; a class number out of
        // range counts as 0.
        keys_[pos] = (c >= 0 && c <= classCount) ? classKeys_[c] : 0.0f;
    }
    sortByKeys(seq, n);
}

void OrderState::ShufflePartClasses()
{
    shuffleClasses(partOrder, partOrderCount, partClass, partClassCount, in.partGroupCount, in.partQty);
}

void OrderState::ShuffleStockClasses()
{
    shuffleClasses(stockOrder, stockOrderCount, stockClass, stockClassCount, in.stockGroupCount, in.stockQty);
}

// Walks the runs of neighbouring equal classes and exchanges a pair with a chance of one in a + 1.
// With a = 0 each pair met is exchanged, so A A B C C becomes B A A C C, then B C C A A: the first
// block travels to the end.
void OrderState::swapBlocks(ItemTable<int16_t>& seq, int32_t n, const ItemTable<int16_t>& cls, int32_t a)
{
    if (n < 2)
        return;
    int32_t pos = 1;
    while (pos < n) {
        int32_t firstEnd = pos;
        while (firstEnd < n && cls[seq[firstEnd + 1]] == cls[seq[pos]])
            ++firstEnd;
        if (firstEnd >= n)
            break;
        const int32_t second = firstEnd + 1;
        int32_t secondEnd = second;
        while (secondEnd < n && cls[seq[secondEnd + 1]] == cls[seq[second]])
            ++secondEnd;
        if (random->below(a + 1) == 0) {
            // Each step brings the item now at secondEnd to pos. Doing this once per item of the
            // second block carries it over whole with its inner order kept.
            for (int32_t t = second; t <= secondEnd; ++t)
                moveItem(seq, pos, secondEnd);
            // The moved block now leads; the walk goes on with the block it passed.
            pos += secondEnd - second + 1;
        } else {
            pos = secondEnd + 1;
        }
    }
}

void OrderState::SwapPartBlocks(int32_t a)
{
    swapBlocks(partOrder, partOrderCount, partClass, a);
}

void OrderState::SwapStockBlocks(int32_t a)
{
    swapBlocks(stockOrder, stockOrderCount, stockClass, a);
}

// Gives half of a random class run a new class number, so later shuffles and block swaps can move
// the halves apart. Runs are measured over neighbouring item numbers, not over places in the
// order, and may include items outside the live part. On false nothing has been changed.
bool OrderState::splitClass(const ItemTable<int16_t>& seq, int32_t n, ItemTable<int16_t>& cls,
                            int32_t& classCount, int32_t itemCount, int32_t maxQty, int32_t idleGroups)
{
    if (n < 1 || classCount >= ItemTableSize - 3)
        return false;
    int32_t m = std::min(maxQty, classCount - idleGroups);
    for (int32_t t = 1;; ++t) {
        // The required run length drops by one per try, down to 2, so long runs are preferred at
        // first. With maxQty 8, five classes and one idle group it starts at 4, and the tries ask
        // for 3, 2, 2 and so on, until the fifth failure gives up.
        m = std::max(m - 1, 2);
        const int32_t item = seq[random->below(n) + 1];
        const int16_t c = cls[item];
        int32_t first = item;
        while (first > 1 && cls[first - 1] == c)
            --first;
        int32_t last = item;
        while (last < itemCount && cls[last + 1] == c)
            ++last;
        const int32_t run = last - first + 1;
        if (run >= m) {
            ++classCount;
            // The lower half is renumbered, rounded down: a run of items 10 to 14 gives 10 and 11
            // the new class and leaves 12 to 14 in the old one.
            for (int32_t i = first; i < first + run / 2; ++i)
                cls[i] = static_cast<int16_t>(classCount);
            return true;
        }
        if (t > classCount - idleGroups)
            return false;
    }
}

bool OrderState::SplitPartClass()
{
    return splitClass(partOrder, partOrderCount, partClass, partClassCount, partItemCount, in.maxPartQty,
                      in.emptyPartGroups);
}

bool OrderState::SplitStockClass()
{
    return splitClass(stockOrder, stockOrderCount, stockClass, stockClassCount, stockItemCount,
                      in.maxStockQty, in.idleStockGroups);
}

void ClearSavedSearchState(SavedSearchState& saved)
{
    saved.criterion = 0;
    saved.utilization = 0;
    saved.lastStock = 0;
    saved.totals = FillTotals{};
    saved.partStock.fill(0);
    saved.stockOrder.fill(0);
    saved.stockOrderCount = 0;
}

// Part order and class tables are not saved, so a restore leaves those as they are. The stock
// order is copied over the full item count, since entries beyond the live length matter too and
// the length is kept separately.
void SaveSearchState(SavedSearchState& saved, const TSolutionTotals& best, const FillTotals& totals,
                     const ItemTable<int16_t>& partStock, int32_t partItemCount, const OrderState& orders)
{
    saved.criterion = best.criterion;
    saved.utilization = best.utilization;
    saved.lastStock = best.lastStock;
    saved.totals = totals;
    std::copy(partStock.begin(), partStock.begin() + partItemCount + 1, saved.partStock.begin());
    std::copy(orders.stockOrder.begin(), orders.stockOrder.begin() + orders.stockItemCount + 1,
              saved.stockOrder.begin());
    saved.stockOrderCount = orders.stockOrderCount;
}

// partItemCount and the stock item count must match those at the save, or stale entries would be
// copied or some left out. Of best, just the three saved fields are written back; its other totals
// keep their values.
void RestoreSearchState(const SavedSearchState& saved, TSolutionTotals& best, FillTotals& totals,
                        ItemTable<int16_t>& partStock, int32_t partItemCount, OrderState& orders)
{
    best.criterion = saved.criterion;
    best.utilization = saved.utilization;
    best.lastStock = saved.lastStock;
    totals = saved.totals;
    std::copy(saved.partStock.begin(), saved.partStock.begin() + partItemCount + 1, partStock.begin());
    std::copy(saved.stockOrder.begin(), saved.stockOrder.begin() + orders.stockItemCount + 1,
              orders.stockOrder.begin());
    orders.stockOrderCount = saved.stockOrderCount;
}

} // namespace engine
