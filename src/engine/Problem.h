#pragma once

// The engine's working problem: the caller's stock and pieces expanded into single items,
// sorted and grouped again into engine groups, plus the figures the validation derives.
// Rebuilt by every call. All tables are 1-based; element 0 is never an item.

#include "engine/ExchangeBlock.h"

#include <array>
#include <cstdint>

namespace engine {

constexpr int ItemTableSize = ItemLimit + 2;             // 0..5001
constexpr int PartGroupTableSize = PartGroupLimit + 2;   // 0..1001
constexpr int StockGroupTableSize = StockGroupLimit + 2; // 0..101

struct Problem {
    // Piece items, in group order after grouping (the items of one group lie together,
    // mark by mark).
    int32_t PartItemCount = 0;
    std::array<int32_t, ItemTableSize> PartItemLength{};
    std::array<int32_t, ItemTableSize> PartItemMark{};
    std::array<int16_t, ItemTableSize> PartItemGroupOf{}; // engine piece group
    std::array<int16_t, ItemTableSize> PartItemCaller{};  // caller's item number

    // Stock items, in group order after grouping.
    int32_t StockItemCount = 0;
    std::array<int32_t, ItemTableSize> StockItemLength{};
    std::array<int32_t, ItemTableSize> StockItemCost{};
    std::array<int16_t, ItemTableSize> StockItemGroupOf{}; // engine stock group
    std::array<int16_t, ItemTableSize> StockItemCaller{};  // caller's item number

    // Engine groups: piece groups by length (and mark under the mark split), longest first;
    // stock groups by length and cost, longest first, then dearest first.
    int32_t PartGroupCount = 0;
    std::array<int32_t, PartGroupTableSize> PartGroupLength{};
    std::array<int16_t, PartGroupTableSize> PartGroupQty{};
    int32_t StockGroupCount = 0;
    std::array<int32_t, StockGroupTableSize> StockGroupLength{};
    std::array<int32_t, StockGroupTableSize> StockGroupCost{};
    std::array<int16_t, StockGroupTableSize> StockGroupQty{};

    int32_t PartItemLimit = ItemLimit;
    int32_t StockItemLimit = ItemLimit;

    // Figures of the validation (over usable stock groups and over piece groups with pieces).
    int32_t WorkGripGap = 0; // copies of GapGripEnd and GapItEnd that later stages may change
    int32_t WorkEndGap = 0;
    int32_t MaxAvailStockLength = 0; // longest usable stock length
    int32_t MinStockLength = 0;      // shortest usable stock length
    int32_t MaxStockQty = 0;         // largest usable stock quantity of a group
    int32_t UsableStockItems = 0;
    int32_t MaxPartLength = 0;
    int32_t MinPartLength = 0;
    int32_t MaxPartQty = 0;      // largest piece group quantity
    int32_t EmptyPartGroups = 0; // piece groups with quantity 0 or less
    int64_t StockLengthSum = 0;  // sum of length x usable quantity
    int64_t StockCostSum = 0;    // sum of cost x usable quantity
    int64_t PartLengthSum = 0;   // sum of length x quantity
    double MaxCostPerLength = 0;
    int32_t AvgStockLength = 0; // StockLengthSum div usable stock items
    int32_t AvgPartLength = 0;  // PartLengthSum div piece items
    int32_t EstPiecesHeld = 0;  // pieces the stock is estimated to hold
    int32_t EstStockNeeded = 0; // stock items estimated to be needed

    void clear() { *this = Problem{}; }
};

} // namespace engine
