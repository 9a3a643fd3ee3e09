#pragma once

// Engine error codes and the state of the error reporter.

#include <array>
#include <cstdint>

namespace engine {

namespace err {
constexpr int32_t StockIndexRange = 1;
constexpr int32_t PartIndexRange = 2;
constexpr int32_t StockIndexDiff = 3;
constexpr int32_t PartIndexDiff = 4;
constexpr int32_t StockLengthData = 5;
constexpr int32_t PartLengthData = 6;
constexpr int32_t StockCostData = 7;
constexpr int32_t PartMarkData = 8;
constexpr int32_t StockQtyData = 9;
constexpr int32_t PartQtyData = 10;
constexpr int32_t NoStocks = 11;
constexpr int32_t NoParts = 12;
constexpr int32_t TooManyStockGroups = 13;
constexpr int32_t TooManyPartGroups = 14;
constexpr int32_t TooManyStockItems = 15;
constexpr int32_t TooManyPartItems = 16;
constexpr int32_t StockLengthSum = 17;
constexpr int32_t PartLengthSum = 18;
constexpr int32_t StockCostSum = 19;
constexpr int32_t NoPartsFit = 21;
constexpr int32_t EndGapTooLong = 22;
constexpr int32_t BundleAbovePartQty = 23;
constexpr int32_t OptionSettings = 25;
constexpr int32_t StockSizeRange = 51;
constexpr int32_t StockCostRange = 52;
constexpr int32_t RangeMismatch = 53;
constexpr int32_t CalcCheckBase = 100;  // + counter number 1..50
constexpr int32_t StageListBase = 201;  // the active stock items do not add up
constexpr int32_t CriterEstimate = 202; // fatal
// Building the stage lists (StageListBase + 10..18).
constexpr int32_t StagePartQty = 211;    // a negative piece quantity
constexpr int32_t StagePartItems = 212;  // more pieces than the item limit
constexpr int32_t StageStockQty = 214;   // a negative stock quantity
constexpr int32_t StageStockItems = 215; // more stock items than the item limit
constexpr int32_t StageStockSum = 217;   // stock length sum past the limit
constexpr int32_t StagePartSum = 218;    // piece length sum past the limit
constexpr int32_t StageCostSum = 219;    // stock cost sum past the limit
constexpr int32_t PartGrouping = 221;
constexpr int32_t StockGrouping = 222;
} // namespace err

// The text the engine reports with a code ("" for a code it never raises).
const char* EngineErrorText(int32_t code);

constexpr int CheckCounterCount = 50;

struct ErrorState {
    int32_t Code = 0;           // first code of the call; 0 = none
    bool MessageSwitch = false; // ErrorMsgs non-zero: errors are shown in boxes
    bool CounterSwitch = true;  // internal check counters are reported
    std::array<int32_t, CheckCounterCount + 1> CheckCounters{}; // 1..50
};

} // namespace engine
