#pragma once

#include <array>
#include <cstdint>

namespace engine {

// Sizes of the engine's fixed 1-based tables (element 0 is never an item).
constexpr int kItemTableSize = 5002;
constexpr int kPartGroupTableSize = 1002;
constexpr int kStockGroupTableSize = 102;
constexpr int kMaxItems = 5000;

// Remainder of a stock that has not been filled yet.
constexpr int32_t kFreeRemainder = 2000000000;
// Sums that could pass 32 bits are computed in 64 bits and compared with this.
constexpr int64_t kSumLimit = 2000000000;

template <class T>
using ItemTable = std::array<T, kItemTableSize>;
template <class T>
using PartGroupTable = std::array<T, kPartGroupTableSize>;
template <class T>
using StockGroupTable = std::array<T, kStockGroupTableSize>;

} // namespace engine
