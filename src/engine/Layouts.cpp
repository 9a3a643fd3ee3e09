/*
 * Turns a placement of parts on stocks into numbered layouts, where stocks of one group run with
 * equal pieces share a number, and derives saw cuts, waste, cost and offcuts from it.
 * ComputeGroupWeights has to run first, because the per-stock signatures are sums of its weights.
 * The routines work through a LayoutView, whose pointers let the same code write straight into the
 * pass lists or the final lists. BuildFinalSolution runs the full chain: number, regroup, sort
 * equal parts, check, order by offcut and total. The scratch tables for piece counts, length sums
 * and layout counts are shared and refilled by each routine that uses them, so nothing in them may
 * be relied on across calls.
 */
#include "engine/Layouts.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// For a in (0, 1] the result rises with a. At a = 1 the factor is (1 + 1 + 0.841) / 3 = 0.947, so
// one weight is at most about 1.894e9 / partItems and the sum over partItems pieces still fits
// int32_t. partItems must be at least 1.
int32_t weightOf(double a, int32_t partItems)
{
    return static_cast<int32_t>(std::rint((a + a * a + std::sin(a)) / 3 * 2e9 / partItems));
}

} // namespace

// A second figure per piece that is not linear in the weight, so two sets of pieces with the same
// weight sum usually still differ here. The largest weight gives about 1.946e9 / partItems, which
// keeps the sum over partItems pieces within int32_t as well.
int32_t FillMeasure(int32_t weight, int32_t partItems)
{
    if (partItems < 1 || weight <= 0)
        return 0;
    return static_cast<int32_t>(std::rint(std::sqrt(static_cast<double>(weight) / partItems * 2e9)));
}

void Layouts::ComputeGroupWeights()
{
    const int32_t groups = prob_.PartGroupCount;
    const int32_t n = prob_.PartItemCount;
    GroupWeight.fill(0);
    MarkWeight.fill(0);
    if (groups < 1 || n < 1)
        return;
    // The rank is scaled by the group count, so the last group gets a = 1 and distinct groups get
    // rising weights, apart from ties that rounding can cause with very many items.
    for (int32_t i = 1; i <= groups; ++i)
        GroupWeight[i] = weightOf(static_cast<double>(i) / groups, n);

    // Mark classes in order of first appearance; MarkWeight holds the class for now.
    int32_t classes = 0;
    for (int32_t i = 1; i <= n; ++i) {
        const int32_t mark = prob_.PartItemMark[i];
        // A non-zero entry means an earlier item with the same mark has already assigned the
        // class. Marks 7, 0, 7, 3 give classes 1, 0, 1, 2; the item without a mark keeps 0.
        if (mark <= 0 || MarkWeight[i] != 0)
            continue;
        ++classes;
        for (int32_t j = i; j <= n; ++j)
            if (prob_.PartItemMark[j] == mark)
                MarkWeight[j] = classes;
    }
    if (classes == 0) {
        MarksPresent = false;
        return;
    }
    for (int32_t i = 1; i <= n; ++i) {
        const int32_t itemWeight =
            MarkWeight[i] > 0 ? weightOf(static_cast<double>(MarkWeight[i]) / classes, n) : 0;
        const int32_t group = prob_.PartItemGroupOf[i];
        // Half mark, half group: items of one group with different marks get different weights,
        // and an unmarked item keeps half its group weight. The class stored here is overwritten
        // only after itemWeight has been taken from it.
        MarkWeight[i] = static_cast<int32_t>(std::rint(itemWeight * 0.5 + GroupWeight[group] * 0.5));
    }
}

// Only the list heads are cleared. Old next_ and tail_ entries do no harm, because add() writes
// next_ for each part it links and reads tail_ only when the head is set. The two arrays are kept
// as pointers and must outlive the lists.
void StockPieces::start(int32_t stockCount, const int16_t* partGroup, const int32_t* markWeight)
{
    group_ = partGroup;
    mark_ = markWeight;
    stockCount_ = std::clamp(stockCount, 0, ItemTableSize - 1);
    std::fill(head_.begin(), head_.begin() + stockCount_ + 1, 0);
}

// Appends at the tail, so a stock's pieces stay in the order they were added. Part 0 marks the end
// of a list, which is why part numbers start at 1, and a part may be added only once per start().
void StockPieces::add(int32_t part, int32_t stock)
{
    next_[part] = 0;
    if (head_[stock] == 0)
        head_[stock] = static_cast<int16_t>(part);
    else
        next_[tail_[stock]] = static_cast<int16_t>(part);
    tail_[stock] = static_cast<int16_t>(part);
}

// Compares the pieces as multisets. Keys 3, 5 against 5, 3 fail the direct walk at the first step,
// then match once sorted; 3, 3, 5 against 3, 5, 5 still differ.
bool Layouts::samePieces(const StockPieces& a, int32_t s, const StockPieces& b, int32_t t)
{
    // Part items come group by group, so equal pieces mostly come in the same order; otherwise
    // the keys are compared sorted.
    int32_t p = a.first(s), q = b.first(t);
    while (p != 0 && q != 0 && a.key(p) == b.key(q)) {
        p = a.next(p);
        q = b.next(q);
    }
    if (p == 0 && q == 0)
        return true;
    size_t n = 0, m = 0;
    for (p = a.first(s); p != 0 && n < keysA_.size(); p = a.next(p))
        keysA_[n++] = a.key(p);
    for (q = b.first(t); q != 0 && m < keysB_.size(); q = b.next(q))
        keysB_[m++] = b.key(q);
    // The direct walk may have stopped midway, so both lists were collected again from their
    // heads; unequal counts settle the matter without sorting.
    if (n != m)
        return false;
    std::sort(keysA_.begin(), keysA_.begin() + static_cast<std::ptrdiff_t>(n));
    std::sort(keysB_.begin(), keysB_.begin() + static_cast<std::ptrdiff_t>(m));
    return std::equal(keysA_.begin(), keysA_.begin() + static_cast<std::ptrdiff_t>(n), keysB_.begin());
}

// Linear probing: returns either the entry with the same run, signature and pieces, or the first
// slot not used under the current stamp. The caller must test the stamp to tell the two apart and
// fill a free slot itself. The loop ends only at such a slot, so the table must never become full.
Layouts::LayoutSlot& Layouts::findSlot(int32_t run, const StockSignature& sig, const StockPieces& pieces,
                                       int32_t stock)
{
    uint64_t h = static_cast<uint32_t>(run) * 0x9E3779B97F4A7C15ull;
    for (int32_t x : {sig.weightSum, sig.fillMeasure, sig.markWeightSum, sig.markFillMeasure})
        h = (h ^ static_cast<uint32_t>(x)) * 0x100000001B3ull;
    // The low bits are dropped because the multiplications mix upwards. Masking with kLayoutSlots
    // - 1 reaches the whole table only if the size is a power of two.
    for (size_t i = (h >> 20) & (kLayoutSlots - 1);; i = (i + 1) & (kLayoutSlots - 1)) {
        LayoutSlot& slot = slots_[i];
        if (slot.stamp != tableStamp_ ||
            (slot.run == run && slot.signature == sig && samePieces(pieces, stock, *slot.pieces, slot.stock)))
            return slot;
    }
}

// The view points into the pass record, so layouts and signatures written through it change that
// record directly. No mark weights are supplied here.
LayoutView Layouts::passView()
{
    LayoutView v;
    v.partCount = rec_.Pass.partCount;
    v.stockCount = rec_.Pass.stockCount;
    v.partGroup = rec_.Pass.partGroup.data();
    v.partStock = rec_.Pass.partStock.data();
    v.stockGroup = rec_.Pass.stockGroup.data();
    v.layout = rec_.Pass.stockLayout.data();
    v.signature = rec_.Pass.signature.data();
    return v;
}

// The caller chooses which table receives the numbers, so the same placement can be numbered as
// layouts and as variants. Both views share FinalSignature, and a second build overwrites the
// signatures of the first.
LayoutView Layouts::finalView(int16_t* layoutTable)
{
    LayoutView v;
    v.partCount = prob_.PartItemCount;
    v.stockCount = prob_.StockItemCount;
    v.partGroup = prob_.PartItemGroupOf.data();
    v.partStock = rec_.FinalPartStock.data();
    v.stockGroup = prob_.StockItemGroupOf.data();
    v.layout = layoutTable;
    v.signature = FinalSignature.data();
    v.markWeight = MarkWeight.data();
    return v;
}

void Layouts::BuildStockResults(const LayoutView& v, bool withCuts, bool withMarks, int32_t lastStock,
                                const PassLists* kept, const TSolutionTotals* keptTotals,
                                int32_t& layoutCount, int32_t& sawCuts)
{
    const int32_t n = prob_.PartItemCount;
    const bool marks = withMarks && MarksPresent && v.markWeight;
    for (int32_t s = 0; s <= v.stockCount; ++s) {
        v.signature[s] = StockSignature{};
        v.layout[s] = 0;
        pieces_[s] = 0;
    }
    stockPieces_.start(v.stockCount, v.partGroup, marks ? v.markWeight : nullptr);
    for (int32_t p = 1; p <= v.partCount; ++p) {
        const int32_t s = v.partStock[p];
        // Unplaced parts, or those pointing outside the stock list, add to no signature and no
        // piece list.
        if (s < 1 || s > v.stockCount)
            continue;
        StockSignature& sig = v.signature[s];
        const int32_t w = GroupWeight[v.partGroup[p]];
        sig.weightSum += w;
        sig.fillMeasure += FillMeasure(w, n);
        if (marks) {
            sig.markWeightSum += v.markWeight[p];
            sig.markFillMeasure += FillMeasure(v.markWeight[p], n);
        }
        ++pieces_[s];
        stockPieces_.add(p, s);
    }

    // Stocks whose pieces match a layout of the kept first pass take its number; then new layouts
    // in stock order: the first stock of a group run with its pieces opens a number that every
    // later stock of the run with equal pieces shares. Both are found through a hash table keyed
    // by the signature, which can collide: the pieces decide.
    if (++tableStamp_ == 0) {
        slots_.fill(LayoutSlot{});
        tableStamp_ = 1;
    }
    const int32_t keptLayouts =
        (kept && keptTotals) ? std::clamp(keptTotals->layouts, 0, ItemTableSize - 2) : 0;
    if (keptLayouts > 0) {
        std::fill(layoutCounts_.begin(), layoutCounts_.begin() + keptLayouts + 1, 0);
        // Here layoutCounts_ holds the first kept stock of each layout, which stands for the whole
        // layout in the comparison; 0 means that no stock carries the number.
        for (int32_t s = 1; s <= kept->stockCount; ++s) {
            const int32_t c = kept->stockLayout[s];
            if (c >= 1 && c <= keptLayouts && layoutCounts_[c] == 0)
                layoutCounts_[c] = s;
        }
        keptPieces_.start(kept->stockCount, kept->partGroup.data(), nullptr);
        for (int32_t p = 1; p <= kept->partCount; ++p)
            if (kept->partStock[p] >= 1 && kept->partStock[p] <= kept->stockCount)
                keptPieces_.add(p, kept->partStock[p]);
        // Kept layouts go in by stock group, keyed apart from the runs below by its negative.
        for (int32_t c = 1; c <= keptLayouts; ++c) {
            const int32_t ks = layoutCounts_[c];
            if (ks == 0)
                continue;
            const int32_t key = -kept->stockGroup[ks];
            LayoutSlot& slot = findSlot(key, kept->signature[ks], keptPieces_, ks);
            // If two kept layouts have the same group and pieces, the lower number entered first
            // and stays.
            if (slot.stamp != tableStamp_)
                slot = LayoutSlot{tableStamp_, key, kept->signature[ks], ks, &keptPieces_, c};
        }
        for (int32_t s = 1; s <= v.stockCount; ++s) {
            // The set-aside stock is left out so that it gets a number of its own below. A lookup
            // that finds nothing returns a free slot, which is not filled here, so these stocks
            // cannot match one another at this stage.
            if (s == lastStock || pieces_[s] == 0)
                continue;
            const LayoutSlot& slot = findSlot(-v.stockGroup[s], v.signature[s], stockPieces_, s);
            if (slot.stamp == tableStamp_)
                v.layout[s] = static_cast<int16_t>(slot.layout);
        }
    }
    // New numbers continue after the kept ones: with 4 kept layouts the first new one is 5.
    int32_t counter = keptLayouts;
    int32_t run = 0;
    for (int32_t i = 1; i <= v.stockCount; ++i) {
        // The run, not the group, is the key: stock groups 1, 2, 1 form runs 1, 2, 3, so equal
        // pieces in the first and third stock still open two layouts. RenumberLayouts relies on
        // this, as it moves stocks only inside a run.
        if (i == 1 || v.stockGroup[i] != v.stockGroup[i - 1])
            ++run;
        if (pieces_[i] == 0 || v.layout[i] != 0)
            continue;
        // The number is not entered in the table, so no later stock can share it even with equal
        // pieces.
        if (i == lastStock) {
            v.layout[i] = static_cast<int16_t>(++counter);
            continue;
        }
        LayoutSlot& slot = findSlot(run, v.signature[i], stockPieces_, i);
        if (slot.stamp != tableStamp_)
            slot = LayoutSlot{tableStamp_, run, v.signature[i], i, &stockPieces_, ++counter};
        v.layout[i] = static_cast<int16_t>(slot.layout);
    }
    layoutCount = counter;

    if (withCuts) {
        int64_t cuts = keptTotals ? keptTotals->sawCuts : 0;
        std::fill(layoutCounts_.begin(), layoutCounts_.begin() + counter + 1, 0);
        for (int32_t s = 1; s <= v.stockCount; ++s) {
            const int32_t c = v.layout[s];
            // Each new layout is counted once, through its first stock, and kept ones are already
            // in the starting sum; the test also skips empty stocks, whose number is 0. Layouts 1,
            // 1, 2 with 4, 4 and 3 pieces give 7 cuts, or 4 if the third stock is set aside.
            if (c <= keptLayouts || layoutCounts_[c] != 0)
                continue;
            layoutCounts_[c] = 1;
            if (s != lastStock)
                cuts += pieces_[s];
        }
        sawCuts = static_cast<int32_t>(cuts);
    }
}

// Raises a separate counter for each inconsistency and changes nothing in the view. The loops stop
// at the first hit, so one call raises a counter at most once. An expectedLayouts of 0 turns that
// comparison off, and withItems adds the tests that follow each part to its stock.
void Layouts::CheckStockResults(const LayoutView& v, int32_t lastStock, bool withItems,
                                int32_t expectedLayouts, int32_t layoutCount)
{
    for (int32_t s = 1; s <= v.stockCount; ++s)
        if (v.layout[s] > layoutCount) {
            signals_.raise(10);
            break;
        }
    // Entries past the stock count must be zero, so numbers left over from a longer list show up
    // here.
    for (int32_t s = v.stockCount + 1; s < ItemTableSize; ++s)
        if (v.layout[s] > 0) {
            signals_.raise(11);
            break;
        }
    if (lastStock > 0 &&
        (lastStock > v.stockCount || v.layout[lastStock] < 1 || v.layout[lastStock] > layoutCount))
        signals_.raise(12);
    if (expectedLayouts > 0 && expectedLayouts != layoutCount)
        signals_.raise(13);
    if (!withItems)
        return;
    for (int32_t p = 1; p <= v.partCount; ++p) {
        const int32_t s = v.partStock[p];
        if (s > v.stockCount) {
            signals_.raise(14);
            break;
        }
        if (s > 0 && v.layout[s] == 0) {
            signals_.raise(15);
            break;
        }
    }
}

// Moves stocks, not numbers: within each run of one stock group they are put in ascending layout
// order, and the parts and lastStock follow. The group list needs no change because no stock
// leaves its run. Signatures and piece counts stay at the old positions until they are built
// again.
void Layouts::RenumberLayouts(const LayoutView& v, int32_t layoutCount, int32_t& lastStock)
{
    const int32_t top = std::clamp(layoutCount, 0, ItemTableSize - 3) + 1; // slot for unused stocks
    for (int32_t s = 0; s <= v.stockCount; ++s)
        newPosition_[s] = static_cast<int16_t>(s);
    for (int32_t a = 1; a <= v.stockCount;) {
        int32_t b = a;
        while (b < v.stockCount && v.stockGroup[b + 1] == v.stockGroup[a])
            ++b;
        // Counting sort of the run by layout number, unused stocks last.
        std::fill(layoutCounts_.begin(), layoutCounts_.begin() + top + 1, 0);
        for (int32_t s = a; s <= b; ++s) {
            const int32_t d = v.layout[s];
            ++layoutCounts_[(d >= 1 && d < top) ? d : top];
        }
        int32_t next = a;
        // Turns the counts into the first position of each layout. Layouts 2, 0, 1, 2 on stocks 1
        // to 4 give starts 1, 2 and 4 for layout 1, layout 2 and unused, so the stocks move to 2,
        // 4, 1, 3 and the layouts read 1, 2, 2, 0.
        for (int32_t d = 1; d <= top; ++d) {
            const int32_t count = layoutCounts_[d];
            layoutCounts_[d] = next;
            next += count;
        }
        for (int32_t s = a; s <= b; ++s) {
            const int32_t d = v.layout[s];
            const int32_t slot = (d >= 1 && d < top) ? d : top;
            newPosition_[s] = static_cast<int16_t>(layoutCounts_[slot]++);
        }
        a = b + 1;
    }
    for (int32_t s = 1; s <= v.stockCount; ++s) {
        const int32_t d = v.layout[s];
        // Goes through a buffer, since writing in place would overwrite numbers of stocks not yet
        // moved.
        layoutBuffer_[newPosition_[s]] = static_cast<int16_t>((d >= 1 && d < top) ? d : 0);
    }
    std::copy(layoutBuffer_.begin() + 1, layoutBuffer_.begin() + v.stockCount + 1, v.layout + 1);
    for (int32_t p = 1; p <= v.partCount; ++p) {
        const int32_t s = v.partStock[p];
        if (s >= 1 && s <= v.stockCount)
            v.partStock[p] = newPosition_[s];
    }
    if (lastStock >= 1 && lastStock <= v.stockCount)
        lastStock = newPosition_[lastStock];
}

// Parts of one group, and of one mark weight when marks count, are interchangeable, so their stock
// numbers can be swapped without changing which kinds of piece a stock holds. Equal parts must
// stand next to each other in the list for the runs to be found.
void Layouts::SortLayoutVariants(const LayoutView& v, bool byMark)
{
    const bool marks = byMark && v.markWeight;
    for (int32_t a = 1; a <= v.partCount;) {
        int32_t b = a;
        while (b < v.partCount && v.partGroup[b + 1] == v.partGroup[a] &&
               (!marks || v.markWeight[b + 1] == v.markWeight[a]))
            ++b;
        // Stock numbers ascending, unplaced pieces last.
        std::sort(v.partStock + a, v.partStock + b + 1, [](int16_t x, int16_t y) {
            // Stock 0 minus 1 becomes 65535 as an unsigned value and sorts behind the real stocks:
            // 3, 0, 1 becomes 1, 3, 0.
            return static_cast<uint16_t>(x - 1) < static_cast<uint16_t>(y - 1);
        });
        a = b + 1;
    }
}

// Swaps numbers only; the stocks stay where they are, so RenumberLayouts has to follow to bring
// them back into layout order. A number must belong to a single run, because each swap reaches no
// further than that run.
void Layouts::OrderLayoutsByOffcut(const LayoutView& v)
{
    for (int32_t s = 0; s <= v.stockCount; ++s)
        lengthSum_[s] = 0;
    for (int32_t p = 1; p <= v.partCount; ++p) {
        const int32_t s = v.partStock[p];
        if (s >= 1 && s <= v.stockCount)
            lengthSum_[s] += static_cast<int64_t>(pieceLengthOf(v, p)) + opt_.GapItIt;
    }
    for (int32_t s = 1; s <= v.stockCount; ++s) {
        const int64_t off = v.layout[s] > 0 ? prob_.StockGroupLength[v.stockGroup[s]] - lengthSum_[s] : 0;
        offcut_[s] = static_cast<int32_t>(std::clamp<int64_t>(off, 0, kSumLimit));
    }
    for (int32_t a = 1; a <= v.stockCount;) {
        int32_t b = a;
        while (b < v.stockCount && v.stockGroup[b + 1] == v.stockGroup[a])
            ++b;
        int32_t lo = 0, hi = 0;
        for (int32_t s = a; s <= b; ++s) {
            const int32_t d = v.layout[s];
            if (d > 0) {
                lo = lo == 0 ? d : std::min(lo, d);
                hi = std::max(hi, d);
            }
        }
        // Selection sort from the highest number down: c is the highest number not yet settled, e
        // the one with the largest offcut among the rest, and the two trade places. Layouts 1, 2,
        // 3 with offcuts 50, 10, 30 become 3, 2, 1 and then 3, 1, 2.
        for (int32_t previous = hi + 1; lo > 0;) {
            int32_t c = 0, e = 0, best = -1;
            for (int32_t s = a; s <= b; ++s) {
                const int32_t d = v.layout[s];
                if (d <= 0 || d >= previous)
                    continue;
                c = std::max(c, d);
                // On a tie the later stock wins. With stocks in ascending layout order that is the
                // higher number, so equal offcuts cause no swap.
                if (offcut_[s] >= best) {
                    best = offcut_[s];
                    e = d;
                }
            }
            if (c == 0)
                break;
            if (e != 0 && c != e)
                for (int32_t s = a; s <= b; ++s) {
                    if (v.layout[s] == c)
                        v.layout[s] = static_cast<int16_t>(e);
                    else if (v.layout[s] == e)
                        v.layout[s] = static_cast<int16_t>(c);
                }
            if (c <= lo)
                break;
            previous = c;
        }
        a = b + 1;
    }
}

// Counts layouts whose number of stocks is not a multiple of the bundle size. With bundles of 3,
// layouts on 6 and 4 stocks give 1; a number carried by no stock counts as complete.
int32_t Layouts::CountIncompleteBundles(const LayoutView& v, int32_t layoutCount, int32_t lastStock)
{
    const int32_t bundle = opt_.StockBundle;
    if (bundle < 1 || layoutCount < 1)
        return 0;
    const int32_t top = std::min(layoutCount, ItemTableSize - 2);
    auto& counts = layoutCounts_;
    std::fill(counts.begin(), counts.begin() + top + 1, 0);
    for (int32_t s = 1; s <= v.stockCount; ++s) {
        const int32_t d = v.layout[s];
        if (d >= 1 && d <= top)
            ++counts[d];
    }
    // The set-aside stock carries a layout of its own; it is no bundle.
    const int32_t skip = (lastStock >= 1 && lastStock <= v.stockCount) ? v.layout[lastStock] : 0;
    int32_t incomplete = 0;
    for (int32_t d = 1; d <= top; ++d)
        if (d != skip && counts[d] % bundle != 0)
            ++incomplete;
    return incomplete;
}

// The set-aside stock is kept out of the main sums and reported in the last* fields, but it still
// counts for the group usage and the largest offcut.
void Layouts::ComputeTotals(TSolutionTotals& record, const LayoutView& v, bool countGroups, bool publish,
                            int32_t lastStock)
{
    ClearTotals(record, false);
    if (countGroups) {
        rec_.UsedPartBundles.fill(0);
        rec_.UsedStockBundles.fill(0);
    }
    for (int32_t s = 0; s <= v.stockCount; ++s) {
        pieces_[s] = 0;
        lengthSum_[s] = 0;
    }
    int64_t placed = 0, lastPieces = 0;
    for (int32_t p = 1; p <= v.partCount; ++p) {
        const int32_t s = v.partStock[p];
        if (s < 1 || s > v.stockCount)
            continue;
        lengthSum_[s] += pieceLengthOf(v, p);
        ++pieces_[s];
        if (s == lastStock)
            ++lastPieces;
        else
            ++placed;
        if (countGroups)
            ++rec_.UsedPartBundles[v.partGroup[p]];
    }
    int64_t waste = 0, used = 0, length = 0, cost = 0, reusable = 0, largest = 0;
    const bool reuse = opt_.ReusLength > 0 && opt_.ReusFactor > 0;
    for (int32_t s = 1; s <= v.stockCount; ++s) {
        if (pieces_[s] == 0)
            continue;
        const int32_t group = v.stockGroup[s];
        if (countGroups)
            ++rec_.UsedStockBundles[group];
        const int64_t stockLength = prob_.StockGroupLength[group];
        const int64_t r = stockLength - lengthSum_[s];
        // r is the bare remainder, while o also takes off one gap per piece. A stock of 6000 with
        // three pieces of 1900 and a gap of 5 has r = 300 and o = 285; the waste sum takes r, so
        // it includes the kerf.
        const int64_t o = r - static_cast<int64_t>(pieces_[s]) * opt_.GapItIt;
        largest = std::max(largest, std::max<int64_t>(0, o));
        if (s != lastStock) {
            waste += r;
            ++used;
            length += stockLength;
            cost += prob_.StockGroupCost[group];
            if (reuse && o >= opt_.ReusLength)
                reusable += r;
        } else {
            record.lastWaste = static_cast<int32_t>(r);
            record.lastLength = static_cast<int32_t>(stockLength);
            record.lastCost = prob_.StockGroupCost[group];
        }
    }
    // The sums are 64 bits wide, so an excess is seen here before clamp32 narrows them.
    if (length > kSumLimit || cost > kSumLimit || waste > kSumLimit || waste < -kSumLimit)
        signals_.fail(err::StockLengthSum);
    auto clamp32 = [](int64_t x) {
        return static_cast<int32_t>(std::clamp<int64_t>(x, -kSumLimit, kSumLimit));
    };
    record.piecesPlaced = clamp32(placed);
    record.lastPieces = clamp32(lastPieces);
    record.waste = clamp32(waste);
    record.stocksUsed = clamp32(used);
    record.stockLength = clamp32(length);
    record.cost = clamp32(cost);
    record.reusableSum = clamp32(reusable);
    record.largestOffcut = clamp32(largest);
    record.utilization = record.stockLength >= 1
                             ? static_cast<double>(record.stockLength - record.waste) / record.stockLength
                             : 0;
    if (publish) {
        // Runs over the whole table, so entries beyond the current stock count are reset to 0.
        for (int32_t s = 1; s < ItemTableSize; ++s) {
            const bool usedStock = s <= v.stockCount && pieces_[s] > 0;
            rec_.FinalStockPieces[s] = usedStock ? pieces_[s] : 0;
            rec_.FinalStockWaste[s] =
                usedStock ? clamp32(prob_.StockGroupLength[v.stockGroup[s]] - lengthSum_[s]) : 0;
        }
        // With countGroups false these are the counts that an earlier call left in the record.
        rec_.FinalUsedPartBundles = rec_.UsedPartBundles;
        rec_.FinalUsedStockBundles = rec_.UsedStockBundles;
    }
}

// The second build refreshes signatures and piece counts for the moved stocks and must find the
// same number of layouts, which the check compares. OrderLayoutsByOffcut only permutes numbers, so
// the count and the cuts from that build remain valid.
void Layouts::BuildFinalSolution()
{
    TSolutionTotals& fin = rec_.FinalTotals;
    LayoutView v = finalView(rec_.FinalStockLayout.data());
    int32_t last = fin.lastStock;
    int32_t count = 0, cuts = 0;
    BuildStockResults(v, true, false, last, nullptr, nullptr, count, cuts);
    CheckStockResults(v, last, true, 0, count);
    RenumberLayouts(v, count, last);
    SortLayoutVariants(v, opt_.MarkMode);
    const int32_t expected = count;
    BuildStockResults(v, true, false, last, nullptr, nullptr, count, cuts);
    CheckStockResults(v, last, true, expected, count);
    // Within a stock group, larger offcuts get larger layout numbers; the stocks follow them.
    OrderLayoutsByOffcut(v);
    RenumberLayouts(v, count, last);
    SortLayoutVariants(v, opt_.MarkMode);
    fin.lastStock = last;
    fin.layouts = count;
    fin.sawCuts = cuts;
    if (opt_.MarkMode) {
        rec_.FinalStockVariant = rec_.FinalStockLayout;
        fin.resultRows = count;
    } else {
        // Without MarkMode, parts with different marks may share a layout. This build numbers the
        // same stocks again with the marks included, into the variant table, so the layouts stay
        // as they are and the rows can outnumber them.
        LayoutView variants = finalView(rec_.FinalStockVariant.data());
        int32_t rows = 0, unused = 0;
        BuildStockResults(variants, false, true, last, nullptr, nullptr, rows, unused);
        fin.resultRows = rows;
    }
    ComputeTotals(fin, v, false, true, last);
}

} // namespace engine
