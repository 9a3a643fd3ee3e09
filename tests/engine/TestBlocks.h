/*
 * Turns short lists of rows into complete input blocks for the engine. Each builder allocates a
 * block, applies the default options and then fills arrays that hold their count in element 0 and
 * their entries from element 1, with a check value after the last length. The caller owns the
 * result and adjusts options on it afterwards, since applying the defaults again would discard
 * them. A list longer than the engine's limit keeps its true count, but only the entries up to the
 * limit are written.
 */
#pragma once

// Building exchange blocks for engine tests.

#include "engine/ExchangeBlock.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace enginetest {

struct StockRow {
    int32_t length;
    int32_t qty;
    int32_t cost;
};
// The default mark lets a row be given as length and quantity alone, as in {980, 20}.
struct PieceRow {
    int32_t length;
    int32_t qty;
    int32_t mark = 0;
};

// Options as the application passes them by default; no boxes, no window.
inline void defaultOptions(engine::EngineArgs& a)
{
    // Resets the whole EngineArgs part before setting three values, so nothing set earlier in it
    // survives.
    a = engine::EngineArgs{};
    a.Intensity = 5;
    a.IterMult = 20;
    a.RunMsgMode = -1;
}

// A group-form block with its counts and check values.
inline std::unique_ptr<engine::ExchangeBlock> groupBlock(const std::vector<StockRow>& stock,
                                                         const std::vector<PieceRow>& pieces)
{
    auto b = std::make_unique<engine::ExchangeBlock>();
    defaultOptions(*b);
    const auto n = static_cast<int32_t>(stock.size());
    const auto m = static_cast<int32_t>(pieces.size());
    b->StockGrLth[0] = b->StockGrCst[0] = n;
    b->StockGrQty[0] = static_cast<int16_t>(n);
    for (int i = 0; i < n && i < engine::StockGroupLimit; ++i) {
        b->StockGrLth[i + 1] = stock[i].length;
        b->StockGrCst[i + 1] = stock[i].cost;
        // Quantities narrow to 16 bits here, so a row above 32767 would not arrive unchanged.
        b->StockGrQty[i + 1] = static_cast<int16_t>(stock[i].qty);
    }
    // With 2 rows the check value lands in element 3. A list of exactly the limit still gets one,
    // in the element after the last; a longer list gets none, because its n + 1 lies further out.
    if (n <= engine::StockGroupLimit)
        b->StockGrLth[n + 1] = engine::StockCheckValue;
    b->PartGrLth[0] = b->PartGrMrkID[0] = m;
    b->PartGrQty[0] = static_cast<int16_t>(m);
    for (int i = 0; i < m && i < engine::PartGroupLimit; ++i) {
        b->PartGrLth[i + 1] = pieces[i].length;
        b->PartGrMrkID[i + 1] = pieces[i].mark;
        b->PartGrQty[i + 1] = static_cast<int16_t>(pieces[i].qty);
    }
    if (m <= engine::PartGroupLimit)
        b->PartGrLth[m + 1] = engine::PartCheckValue;
    return b;
}

// An item-form block: one element per length.
inline std::unique_ptr<engine::ItemExchangeBlock> itemBlock(const std::vector<int32_t>& stockLengths,
                                                            const std::vector<int32_t>& stockCosts,
                                                            const std::vector<int32_t>& pieceLengths,
                                                            const std::vector<int32_t>& pieceMarks)
{
    auto b = std::make_unique<engine::ItemExchangeBlock>();
    defaultOptions(*b);
    // The index test against the limit comes before the write, so an oversized list is cut while
    // element 0 still reports its full size.
    auto fill = [](engine::ItemInt32& a, const std::vector<int32_t>& v, int32_t check) {
        a[0] = static_cast<int32_t>(v.size());
        for (std::size_t i = 0; i < v.size() && i < engine::ItemLimit; ++i)
            a[i + 1] = v[i];
        if (v.size() <= engine::ItemLimit)
            a[v.size() + 1] = check;
    };
    // Each list brings its own count, and nothing here compares them; costs and marks should be as
    // long as their lengths. Those two end in 0 rather than a check value.
    fill(b->StockLength, stockLengths, engine::StockCheckValue);
    fill(b->StockCost, stockCosts, 0);
    fill(b->PartLength, pieceLengths, engine::PartCheckValue);
    fill(b->PartMarkID, pieceMarks, 0);
    return b;
}

} // namespace enginetest
