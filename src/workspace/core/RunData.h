#pragma once

// The exchange block between the main window and the engine, with what the main window derives
// from a result: piece kinds, pieces by length, result rows and the per-row flags. Plain data and
// the steps of a run that need no window, so they can be tested on a hand-made result.

#include "engine/ExchangeBlock.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

struct NumberFormat;

// Result rows and table indexes reach one past the item limit.
inline constexpr int RowLimit = engine::ItemLimit + 2;
// Layout numbers and piece kinds for which the kind sets are kept.
inline constexpr int KindSetLimit = 256;

struct RunData {
    RunData();

    engine::ExchangeBlock Block;
    engine::ItemExchangeBlock Items; // the developer's item form

    int StockGrCount = 0;
    int PartGrCount = 0;
    int StockItemCount = 0;
    int PartItemCount = 0;
    // Mark of each piece group, at most 16 characters.
    std::array<std::string, engine::PartGroupLimit + 2> PartGrMark;
    // Piece kinds: equal lengths share a kind unless layouts tell marks apart.
    std::array<int16_t, engine::PartGroupLimit + 2> KindId{};
    std::array<int32_t, engine::PartGroupLimit + 2> KindLength{};
    int KindCount = 0;

    // Piece items, longest first.
    std::array<int16_t, RowLimit> PartsByLength{};
    // Per result row: set when the saw's end zone concerns the row.
    std::array<uint8_t, RowLimit> LayoutRowFlag{};
    // List position -> layout number, and the stacking sequence; identity when cleared.
    std::array<int16_t, RowLimit> LayoutOrder{};
    std::array<int16_t, RowLimit> StackSequence{};
    // Per result row: its first stock item and how many stock items it stands for.
    std::array<int16_t, RowLimit> RowFirstStock{};
    std::array<int16_t, RowLimit> RowMult{};
    // Longest stock length that carries a layout.
    int32_t MaxUsedStockLength = 0;
    // Piece kinds of each layout's first variant (layouts 1..255).
    std::array<std::bitset<KindSetLimit>, KindSetLimit> LayoutKindSets{};

    // Empties the arrays, the result values and everything derived (the option arguments stay).
    void clear();
};

// ---- Filling the input arrays ---------------------------------------------------------------

// Groups with equal marks (blanks trimmed, letter case counts) share an identity 1, 2, ...
void AssignMarkIds(RunData& d);

// Every group its own kind with layouts by mark; else equal lengths share a kind.
void BuildPieceKinds(RunData& d, bool layoutsByMark);

// Quantity of each unlimited stock group (estimates[i] > 0 where quantities[i] < 0): the groups
// share the room below the item limit in proportion to their estimates, never above them.
// Limited groups keep their quantity. Both vectors are 0-based over the groups.
void ShareUnlimitedStock(std::vector<int>& quantities, const std::vector<int>& estimates,
                         int itemLimit = engine::ItemLimit);

// Bounds each stock group's quantity by the estimated need of the pieces (factor 1.4).
void BoundStockByNeed(RunData& d);

// 0 when the stock's total length and cost stay within 2,000,000,000; 1 the length, 2 the cost
// passes it.
int StockTotalsOverLimit(const RunData& d);

// The stock-range rows as read from the table (sizes and costs, fixed point).
struct StockRange {
    int32_t sizeMax = 0, sizeInc = 0, sizeMin = 0;
    int32_t costMax = 0, costInc = 0, costMin = 0;
};
// Lowers both minimums by a fifth of the increment and checks the range; empty text when it
// can be scanned, else the message.
std::string CheckStockRange(StockRange& r);

// The item form: one item per physical stock and piece item, groups noted per item.
void ExpandToItems(RunData& d);
// Takes the item form's result into the group block's result arrays.
void TakeItemResult(RunData& d);

// ---- After the engine call --------------------------------------------------------------------

// The result arrays' counts and check values: 0 when they are sound (counts kept, elements 0 and
// the check values then set back to 0), 98 when the item form's counts differ, 99 when a check
// value is missing.
int CheckResultTransfer(RunData& d, bool itemForm);

// Variant numbers rising by one from 1 within each layout; 0 stays 0.
void RenumberVariants(RunData& d);

// Longest stock length that carries a layout (0 when none).
void FindMaxUsedStockLength(RunData& d);

// Piece items longest first, equal lengths in their order.
void SortPartsByLength(RunData& d);

// Pieces placed per piece group and stock items used per stock group (1-based).
struct UsedCounts {
    std::vector<int> placed;
    std::vector<int> used;
};
UsedCounts CountUsed(const RunData& d);

// Flags the result rows 1..rows that the end zone concerns.
void MarkEndZoneRows(RunData& d, int rows);

// ---- Automatic export after a good run ---------------------------------------------------------

enum class AutoExport {
    CompactReport,
    NormalReport,
    Workbook,
    Html,
    LaysLine,
    LaysColumn,
    LaysLineCsv,
    LaysColumnCsv,
    Labels
};

// The exports of an automatic export mode (0..20), in the order they run.
std::vector<AutoExport> AutoExportSteps(int mode);
