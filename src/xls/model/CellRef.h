#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

// A1 notation of cell positions. Inside the library rows are 0..65535 and columns 0..255.
constexpr std::uint16_t maxRowIndex = 65535;
constexpr std::uint8_t maxColumnIndex = 255;

std::string CellName(std::uint16_t row, std::uint8_t column);
std::string AreaName(std::uint16_t firstRow, std::uint8_t firstColumn, std::uint16_t lastRow,
                     std::uint8_t lastColumn);
// 1-based column; empty text outside 1..256.
std::string ColumnNumberToLetters(std::int32_t column);
// Letters to a 1-based column, -1 when there are none; other characters are skipped.
std::int32_t ColumnLettersToNumber(const std::string& text);
// 1 on success, 255 on failure.
int ParseCellName(const std::string& text, std::uint16_t& row, std::uint8_t& column);
// -1 without ":", else the result of the first failing corner, or 1.
int ParseArea(const std::string& text, std::uint16_t& firstRow, std::uint8_t& firstColumn,
              std::uint16_t& lastRow, std::uint8_t& lastColumn);
std::string RowRangeRef(std::int32_t firstRow, std::int32_t lastRow);
std::string ColumnRangeRef(std::int32_t firstColumn, std::int32_t lastColumn);
// 1-based rows and columns, the smaller first.
bool ParseRowRange(const std::string& text, std::int32_t& firstRow, std::int32_t& lastRow);
bool ParseColumnRange(const std::string& text, std::int32_t& firstColumn, std::int32_t& lastColumn);

// True when the path exists and is a folder.
bool IsDirectory(const std::filesystem::path& path);
// A number with at most one decimal, always with a dot, no leading zero and no trailing ".0"
// (12.34 gives "12.3", 0.5 gives ".5", 3 gives "3", 0 gives the empty text).
std::string FormatDecimalDot(double value);
