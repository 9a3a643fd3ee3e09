#pragma once

// Change stamps: texts built from a table's parsed rows (or the result's figures) that tell
// whether something changed since it was loaded, saved or solved. Two tables with different
// rows never share a stamp; texts that read as the same values (2.5 and 2.50) do.

#include <cstdint>
#include <string>
#include <vector>

// One row of a table as read: fixed-point values (NoValue when unreadable) and the mark.
struct PieceStampRow {
    int32_t size = 0;
    int32_t quantity = 0;
    std::string mark; // trimmed
};
struct StockStampRow {
    int32_t size = 0;
    int32_t quantity = 0; // Max: -1 unlimited
    int32_t cost = 0;
};
struct RangeStampRow {
    int32_t size = 0;
    int32_t cost = 0;
};

std::string PieceRowsStamp(const std::vector<PieceStampRow>& rows);
std::string StockRowsStamp(const std::vector<StockStampRow>& rows);
std::string RangeRowsStamp(const std::vector<RangeStampRow>& rows);

// The figures of a shown result; empty when no current result is shown.
struct ResultFigures {
    bool current = false; // present and not stale
    int32_t utilization = 0, lastStock = 0, layouts = 0, layoutRows = 0, cuts = 0;
    std::string cost, waste, length, utilizationText;
};
std::string ResultStampText(const ResultFigures& r);
