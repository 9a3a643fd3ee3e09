/*
 * Prepares stock and part tables for the cutting engine, checks what comes back and derives from
 * it the data shown later. The group tables are one-based and live in Block; ExpandToItems writes
 * them out item by item, and TakeItemResult brings the result of that form back to Block.
 * CheckResultTransfer comes next, because it settles the item counts and strips the frames around
 * the arrays. RenumberVariants, SortPartsByLength, CountUsed and the other result steps work on
 * the arrays after that. Mark numbers and bounded stock quantities must be set before the
 * expansion, which copies them.
 */
#include "workspace/core/RunData.h"

#include "engine/Engine.h"

#include <algorithm>
#include <cmath>
#include <span>

using engine::ItemLimit;
using engine::PartCheckValue;
using engine::ResultCheckValue;
using engine::StockCheckValue;

namespace {

// Strips blanks only, not tabs. A text of nothing but blanks becomes empty, so blank marks compare
// equal.
std::string Trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The count comes from the transferred data, so its range is tested before it serves as an index.
// The check value must sit directly behind the last entry.
template <typename A> bool Framed(const A& array, int count)
{
    return count >= 0 && count <= ItemLimit && array[static_cast<std::size_t>(count) + 1] == ResultCheckValue;
}

// Zeroes the count in slot 0 and the check value behind the data, so neither can later be taken
// for an item's value.
template <typename A> void Unframe(A& array, int count)
{
    array[0] = 0;
    array[static_cast<std::size_t>(count) + 1] = 0;
}

} // namespace

RunData::RunData()
{
    clear();
}

void RunData::clear()
{
    // The option arguments stay: they are the settings' and are set before the tables are read.
    static_cast<engine::EngineResults&>(Block) = {};
    Block.StockGrLth.fill(0);
    Block.StockGrCst.fill(0);
    Block.StockGrQty.fill(0);
    Block.PartGrLth.fill(0);
    Block.PartGrMrkID.fill(0);
    Block.PartGrQty.fill(0);
    Block.StockItemGroup.fill(0);
    Block.PartItemGroup.fill(0);
    Block.PartItemStock.fill(0);
    Block.StockItemLayout.fill(0);
    Block.StockItemVariant.fill(0);
    Block.StockItemPieces.fill(0);
    Block.StockItemWaste.fill(0);
    // Unlike those of Block, the arguments held in Items can go: ExpandToItems copies them afresh
    // from Block.
    static_cast<engine::EngineArgs&>(Items) = {};
    static_cast<engine::EngineResults&>(Items) = {};
    Items.StockLength.fill(0);
    Items.StockCost.fill(0);
    Items.PartLength.fill(0);
    Items.PartMarkID.fill(0);
    Items.PartItemStock.fill(0);
    Items.StockItemLayout.fill(0);
    Items.StockItemVariant.fill(0);
    Items.StockItemPieces.fill(0);
    Items.StockItemWaste.fill(0);

    StockGrCount = PartGrCount = StockItemCount = PartItemCount = KindCount = 0;
    for (std::string& m : PartGrMark)
        m.clear();
    KindId.fill(0);
    KindLength.fill(0);
    PartsByLength.fill(0);
    LayoutRowFlag.fill(0);
    // Identity order: until something reorders them, layout i stands at position i.
    for (int i = 0; i < RowLimit; ++i)
        LayoutOrder[i] = StackSequence[i] = static_cast<int16_t>(i);
    RowFirstStock.fill(0);
    RowMult.fill(0);
    MaxUsedStockLength = 0;
    for (auto& set : LayoutKindSets)
        set.reset();
}

// Gives equal marks the same number, counted from 1 in order of first appearance. Marks "A", "B",
// " A " get 1, 2, 1, and all blank marks share one number.
void AssignMarkIds(RunData& d)
{
    auto& ids = d.Block.PartGrMrkID;
    // Zero means "not numbered yet" below, so numbers left from an earlier call must go first.
    for (int g = 1; g <= d.PartGrCount; ++g)
        ids[g] = 0;
    int next = 0;
    for (int g = 1; g <= d.PartGrCount; ++g) {
        if (ids[g] != 0)
            continue;
        ids[g] = ++next;
        const std::string mark = Trimmed(d.PartGrMark[g]);
        for (int h = g + 1; h <= d.PartGrCount; ++h)
            if (ids[h] == 0 && Trimmed(d.PartGrMark[h]) == mark)
                ids[h] = next;
    }
}

// Maps each part group to a kind. By length, groups of 500, 300, 500 get kinds 1, 2, 1; with
// layoutsByMark the search is skipped and every group becomes a kind of its own, even at equal
// lengths.
void BuildPieceKinds(RunData& d, bool layoutsByMark)
{
    d.KindCount = 0;
    for (int g = 1; g <= d.PartGrCount; ++g) {
        const int32_t length = d.Block.PartGrLth[g];
        int kind = 0;
        if (!layoutsByMark)
            for (int k = 1; k <= d.KindCount && kind == 0; ++k)
                if (d.KindLength[k] == length)
                    kind = k;
        if (kind == 0) {
            kind = ++d.KindCount;
            d.KindLength[kind] = length;
        }
        d.KindId[g] = static_cast<int16_t>(kind);
    }
}

// Replaces each negative (unlimited) quantity by its estimate, scaled down where the items would
// pass itemLimit. Limited quantities stay as they are and take their room first. Both vectors must
// be equally long.
void ShareUnlimitedStock(std::vector<int>& quantities, const std::vector<int>& estimates, int itemLimit)
{
    const std::size_t n = quantities.size();
    std::vector<bool> unlimitedGroup(n, false);
    int64_t limited = 0, unlimited = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (quantities[i] < 0) {
            unlimitedGroup[i] = true;
            quantities[i] = 0;
            unlimited += estimates[i];
        } else {
            limited += quantities[i];
        }
    }
    for (std::size_t i = 0; i < n && unlimited > 0; ++i) {
        if (!unlimitedGroup[i])
            continue;
        const int64_t e = estimates[i];
        // The factor is worked out anew from the room and estimates still left, so what truncation
        // drops is offered to later groups. With limit 100, 40 limited items and estimates 90 and
        // 30, the first gets 90 * 60/120 = 45 and the second 30 * 15/30 = 15.
        const double f = std::min(double(itemLimit - limited) / double(unlimited), 1.0);
        unlimited -= e;
        // If the limited items alone exceed the limit, the factor is negative and the group gets
        // 0.
        const int q = std::max(0, static_cast<int>(std::trunc(double(e) * f)));
        quantities[i] = q;
        limited += q;
    }
}

// Caps every stock group at the number of items the engine estimates it needs, then shares the
// remaining room among the unlimited ones. It must run before ExpandToItems, which creates no
// items for a negative quantity.
void BoundStockByNeed(RunData& d)
{
    engine::ExchangeBlock& b = d.Block;
    const int m = d.PartGrCount;
    // The spans start at the unused slot 0 and reach one entry past group m, so group numbers
    // serve as indexes directly.
    std::span<const int32_t> lengths(b.PartGrLth.data(), static_cast<std::size_t>(m) + 2);
    std::span<const int16_t> quantities(b.PartGrQty.data(), static_cast<std::size_t>(m) + 2);
    std::vector<int> quantity(static_cast<std::size_t>(d.StockGrCount));
    std::vector<int> estimate(quantity.size());
    for (int s = 1; s <= d.StockGrCount; ++s) {
        estimate[s - 1] = engine::EstimateStockNeed(lengths, quantities, m, 1.4, b.GapGripEnd, b.GapItEnd,
                                                    b.GapItIt, b.StockGrLth[s], {b.MaxPieces, b.DiffPieces});
        const int max = b.StockGrQty[s];
        // Zero and negative limits pass unchanged: 0 keeps the group out, and a negative value
        // marks it as unlimited for the sharing step.
        quantity[s - 1] = max >= 1 ? std::min(max, estimate[s - 1]) : max;
    }
    ShareUnlimitedStock(quantity, estimate);
    for (int s = 1; s <= d.StockGrCount; ++s)
        b.StockGrQty[s] = static_cast<int16_t>(std::clamp(quantity[s - 1], 0, 32767));
}

// Returns 1 when the total length passes the limit, 2 when the total cost does, otherwise 0. The
// products are formed in 64 bits, since a 32-bit length times a quantity could overflow.
int StockTotalsOverLimit(const RunData& d)
{
    int64_t length = 0, cost = 0;
    for (int s = 1; s <= d.StockGrCount; ++s) {
        length += int64_t(d.Block.StockGrLth[s]) * d.Block.StockGrQty[s];
        if (length > engine::ValueLimit)
            return 1;
        cost += int64_t(d.Block.StockGrCst[s]) * d.Block.StockGrQty[s];
        if (cost > engine::ValueLimit)
            return 2;
    }
    return 0;
}

// Returns an empty text for an accepted range, otherwise the message to show. It also changes the
// range: both minimums drop by a fifth of their increment, not below 0, so a second call on the
// same range lowers them again.
std::string CheckStockRange(StockRange& r)
{
    const int32_t sizeLower = static_cast<int32_t>(std::lround(0.2 * r.sizeInc));
    const int32_t costLower = static_cast<int32_t>(std::lround(0.2 * r.costInc));
    r.sizeMin = std::max(0, r.sizeMin - sizeLower);
    r.costMin = std::max(0, r.costMin - costLower);
    // Whole increments only: minimum 100, maximum 500 and increment 100 lower the minimum to 80,
    // and 420 / 100 gives 4 steps. A zero increment counts as 0 steps and is refused below.
    const int64_t steps = r.sizeInc > 0 ? (int64_t(r.sizeMax) - r.sizeMin) / r.sizeInc : 0;
    if (steps >= 1001)
        return "Correct stock Size range:\rTotal number of increments\rshould be less than 1001";
    if (steps < 1)
        return "Correct stock Size range:\rMax - Inc > Min, non zeros";
    // Costs are either all zero, meaning none are given, or all nonzero with room for at least one
    // increment. The test uses the lowered minimum.
    const bool anyCostZero = r.costMax == 0 || r.costInc == 0 || r.costMin == 0;
    if (int64_t(r.costMax) + r.costInc + r.costMin > 0 &&
        (anyCostZero || int64_t(r.costInc) + r.costMin > r.costMax))
        return "Correct stock Cost range:\rMax - Inc > Min, non zeros";
    // Zero steps here means that no costs were given, which exempts the range from the match with
    // the size steps.
    const int64_t costSteps = anyCostZero ? 0 : (int64_t(r.costMax) - r.costMin) / r.costInc;
    if (costSteps != 0 && costSteps != steps)
        return "Stock vs Cost range mismatch:\rNumber of increments must be the same";
    return {};
}

// Writes one entry per piece of stock and per part, numbered from 1 in group order: stock
// quantities 2 and 1 give items 1 and 2 of group 1 and item 3 of group 2. Whatever exceeds
// ItemLimit is left out, so the counts may be smaller than the sum of the quantities.
void ExpandToItems(RunData& d)
{
    engine::ExchangeBlock& b = d.Block;
    engine::ItemExchangeBlock& it = d.Items;
    static_cast<engine::EngineArgs&>(it) = static_cast<const engine::EngineArgs&>(b);
    static_cast<engine::EngineResults&>(it) = static_cast<const engine::EngineResults&>(b);
    int n = 0;
    for (int s = 1; s <= d.StockGrCount; ++s)
        for (int q = 0; q < b.StockGrQty[s] && n < ItemLimit; ++q) {
            ++n;
            it.StockLength[n] = b.StockGrLth[s];
            it.StockCost[n] = b.StockGrCst[s];
            b.StockItemGroup[n] = static_cast<int16_t>(s);
        }
    d.StockItemCount = n;
    engine::FrameArray(it.StockLength, n, StockCheckValue);
    it.StockCost[0] = n;
    int m = 0;
    for (int g = 1; g <= d.PartGrCount; ++g)
        for (int q = 0; q < b.PartGrQty[g] && m < ItemLimit; ++q) {
            ++m;
            it.PartLength[m] = b.PartGrLth[g];
            it.PartMarkID[m] = b.PartGrMrkID[g];
            b.PartItemGroup[m] = static_cast<int16_t>(g);
        }
    d.PartItemCount = m;
    engine::FrameArray(it.PartLength, m, PartCheckValue);
    it.PartMarkID[0] = m;
    // The group arrays of the items are the caller's: framed as the engine frames its own.
    engine::FrameArray(b.StockItemGroup, n, ResultCheckValue);
    engine::FrameArray(b.PartItemGroup, m, ResultCheckValue);
}

// Copies results and item arrays, frames included, so that CheckResultTransfer can test them in
// Block. The two group arrays are not copied because ExpandToItems wrote them to Block already.
void TakeItemResult(RunData& d)
{
    engine::ExchangeBlock& b = d.Block;
    const engine::ItemExchangeBlock& it = d.Items;
    b.ErrorNumb = it.ErrorNumb;
    static_cast<engine::EngineResults&>(b) = static_cast<const engine::EngineResults&>(it);
    b.PartItemStock = it.PartItemStock;
    b.StockItemLayout = it.StockItemLayout;
    b.StockItemVariant = it.StockItemVariant;
    b.StockItemPieces = it.StockItemPieces;
    b.StockItemWaste = it.StockItemWaste;
}

// Returns 98 when the counts differ from those sent, 99 when a frame is broken, and 0 on success.
// Success removes the frames, so it is meant to run once per result.
int CheckResultTransfer(RunData& d, bool itemForm)
{
    engine::ExchangeBlock& b = d.Block;
    if (itemForm) {
        if (b.PartItemStock[0] != d.PartItemCount || b.StockItemLayout[0] != d.StockItemCount)
            return 98;
    } else {
        // In group form the engine decides the item counts, so they are read from slot 0; Framed
        // checks their range before they index anything.
        d.PartItemCount = b.PartItemStock[0];
        d.StockItemCount = b.StockItemLayout[0];
    }
    const int n = d.StockItemCount, m = d.PartItemCount;
    if (!Framed(b.PartItemGroup, m) || !Framed(b.StockItemGroup, n) || !Framed(b.PartItemStock, m) ||
        !Framed(b.StockItemLayout, n) || !Framed(b.StockItemVariant, n) || !Framed(b.StockItemPieces, n) ||
        !Framed(b.StockItemWaste, n))
        return 99;
    // The frames go only after all seven arrays have passed, so a refused result keeps its arrays
    // as they arrived.
    Unframe(b.PartItemGroup, m);
    Unframe(b.PartItemStock, m);
    Unframe(b.StockItemGroup, n);
    Unframe(b.StockItemLayout, n);
    Unframe(b.StockItemVariant, n);
    Unframe(b.StockItemPieces, n);
    Unframe(b.StockItemWaste, n);
    return 0;
}

// Restarts the variant numbers at 1 in each layout and keeps the steps between them: 5, 5, 6
// becomes 1, 1, 2, and 7, 9 in the next layout becomes 1, 3. Zero stays zero. BuildResultsGrid
// relies on 1 being a layout's first variant.
void RenumberVariants(RunData& d)
{
    engine::ExchangeBlock& b = d.Block;
    int previousEngine = 0, previousNew = 0, previousLayout = -1;
    for (int i = 1; i <= d.StockItemCount; ++i) {
        const int engineValue = b.StockItemVariant[i];
        const int layout = b.StockItemLayout[i];
        int value;
        if (engineValue == 0)
            value = 0;
        else if (i == 1 || layout != previousLayout)
            value = 1;
        else
            value = previousNew + engineValue - previousEngine;
        // The new value overwrites the engine's in place, which is why the old one is carried
        // along in previousEngine.
        b.StockItemVariant[i] = static_cast<int16_t>(value);
        previousEngine = engineValue;
        previousNew = value;
        previousLayout = layout;
    }
}

void FindMaxUsedStockLength(RunData& d)
{
    const engine::ExchangeBlock& b = d.Block;
    d.MaxUsedStockLength = 0;
    for (int i = 1; i <= d.StockItemCount; ++i) {
        const int g = b.StockItemGroup[i];
        // Only items that belong to a layout count, so a longer stock size left unused does not
        // raise the maximum.
        if (b.StockItemLayout[i] > 0 && g >= 1 && g <= engine::StockGroupLimit)
            d.MaxUsedStockLength = std::max(d.MaxUsedStockLength, b.StockGrLth[g]);
    }
}

// Bubble sort of item numbers, longest first: lengths 300, 500, 400 give the order 2, 3, 1. The
// strict comparison leaves equal lengths in item order, which keeps a group's consecutively
// numbered items together for PieceLine.
void SortPartsByLength(RunData& d)
{
    const engine::ExchangeBlock& b = d.Block;
    auto length = [&](int item) {
        const int g = b.PartItemGroup[item];
        // An item without a valid group counts as length 0 and sinks behind all parts with a
        // length.
        return g >= 1 && g <= engine::PartGroupLimit ? b.PartGrLth[g] : 0;
    };
    const int n = d.PartItemCount;
    for (int i = 1; i <= n; ++i)
        d.PartsByLength[i] = static_cast<int16_t>(i);
    int end = n;
    while (end > 1) {
        int lastSwap = 0;
        for (int i = 1; i < end; ++i)
            if (length(d.PartsByLength[i]) < length(d.PartsByLength[i + 1])) {
                std::swap(d.PartsByLength[i], d.PartsByLength[i + 1]);
                lastSwap = i;
            }
        // Nothing was swapped beyond the last swap, so that tail is in its final order and the
        // next pass stops there; no swap at all gives 0 and ends the sort.
        end = lastSwap;
    }
}

// Counts placed parts per part group and occupied stock items per stock group, both indexed from
// 1.
UsedCounts CountUsed(const RunData& d)
{
    const engine::ExchangeBlock& b = d.Block;
    UsedCounts out;
    out.placed.assign(static_cast<std::size_t>(d.PartGrCount) + 2, 0);
    out.used.assign(static_cast<std::size_t>(d.StockGrCount) + 2, 0);
    std::vector<bool> carries(static_cast<std::size_t>(d.StockItemCount) + 2, false);
    for (int p = 1; p <= d.PartItemCount; ++p) {
        const int s = b.PartItemStock[p];
        if (s == 0)
            continue;
        const int g = b.PartItemGroup[p];
        if (g >= 1 && g <= d.PartGrCount)
            ++out.placed[g];
        // A flag per stock item counts it once however many parts it carries: parts on items 1, 1,
        // 2 of one stock group make 2 used, not 3.
        if (s >= 1 && s <= d.StockItemCount)
            carries[s] = true;
    }
    for (int s = 1; s <= d.StockItemCount; ++s) {
        const int g = b.StockItemGroup[s];
        if (carries[s] && g >= 1 && g <= d.StockGrCount)
            ++out.used[g];
    }
    return out;
}

// Flags rows from the end gaps and piece lengths. It reads RowFirstStock, so BuildResultsGrid must
// have run, and it only sets flags; earlier ones remain until clear.
void MarkEndZoneRows(RunData& d, int rows)
{
    const engine::ExchangeBlock& b = d.Block;
    rows = std::min(rows, RowLimit - 1);
    for (int r = 1; r <= rows; ++r) {
        if (b.GapItEnd > 0) {
            d.LayoutRowFlag[r] = 1;
            continue;
        }
        if (b.GapGripEnd <= 0)
            continue;
        const int first = d.RowFirstStock[r];
        bool longPiece = false;
        for (int p = 1; p <= d.PartItemCount && !longPiece; ++p) {
            const int g = b.PartItemGroup[p];
            // One piece at least as long as GapGripEnd spares the row: with 50, pieces of 30 and
            // 40 get it flagged, pieces of 30 and 50 do not.
            longPiece = b.PartItemStock[p] == first && g >= 1 && b.PartGrLth[g] >= b.GapGripEnd;
        }
        if (!longPiece)
            d.LayoutRowFlag[r] = 1;
    }
}

// Modes 1 to 8 pick one export, 11 to 18 the same one followed by labels, and 20 all eight
// followed by labels. Mode 13 gives Workbook, then Labels; 10 and 19 give labels alone, and other
// modes nothing.
std::vector<AutoExport> AutoExportSteps(int mode)
{
    static constexpr AutoExport Eight[] = {AutoExport::CompactReport, AutoExport::NormalReport,
                                           AutoExport::Workbook,      AutoExport::Html,
                                           AutoExport::LaysLine,      AutoExport::LaysColumn,
                                           AutoExport::LaysLineCsv,   AutoExport::LaysColumnCsv};
    std::vector<AutoExport> steps;
    if (mode == 20)
        steps.assign(std::begin(Eight), std::end(Eight));
    else if (mode >= 1 && mode <= 8)
        steps.push_back(Eight[mode - 1]);
    else if (mode >= 11 && mode <= 18)
        steps.push_back(Eight[mode - 11]);
    if (mode >= 10 && mode <= 20)
        steps.push_back(AutoExport::Labels);
    return steps;
}
