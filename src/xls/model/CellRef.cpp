/*
 * Converts between cell positions and their A1 text and parses and writes row and column ranges,
 * with two small helpers for folders and short decimals. CellName and ParseCellName work on
 * 0-based positions, while the range functions and the letter conversions count from 1, so callers
 * must not mix the two. Parsing goes through ToInteger and ColumnLettersToNumber, which report
 * failure as -1, and the callers then check the sheet's limits of 65536 rows and 256 columns.
 */
#include "xls/model/CellRef.h"

#include "xls/core/XLSResult.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

namespace {

std::string Upper(std::string s)
{
    // toupper is undefined for negative values, so a char above 127 must pass through unsigned
    // char.
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string Trim(const std::string& s)
{
    std::size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos)
        return {};
    std::size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

// A whole text as a decimal integer (optional sign), -1 when it is not one.
std::int64_t ToInteger(const std::string& s)
{
    // from_chars accepts a minus but no plus, so a plus is stepped over. The text must be used up
    // to its end: "12x" gives -1. A real -1 looks the same, which suits callers that reject
    // anything below 1.
    std::size_t start = !s.empty() && s[0] == '+' ? 1 : 0;
    std::int64_t v = 0;
    auto [end, ec] = std::from_chars(s.data() + start, s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || start == s.size())
        return -1;
    return v;
}

bool IsUpperLetter(char c)
{
    return c >= 'A' && c <= 'Z';
}

} // namespace

std::string CellName(std::uint16_t row, std::uint8_t column)
{
    std::string s;
    if (column < 26) {
        s.push_back(static_cast<char>('A' + column));
    } else {
        // Column 26 gives 1 and 0, so "AA"; column 255 gives 9 and 21, so "IV". A byte never needs
        // a third letter.
        s.push_back(static_cast<char>(column / 26 + 64));
        s.push_back(static_cast<char>(column % 26 + 65));
    }
    // The row is widened before 1 is added, so the last row 65535 prints as 65536.
    return s + std::to_string(std::uint32_t(row) + 1);
}

std::string AreaName(std::uint16_t firstRow, std::uint8_t firstColumn, std::uint16_t lastRow,
                     std::uint8_t lastColumn)
{
    return CellName(firstRow, firstColumn) + ":" + CellName(lastRow, lastColumn);
}

std::string ColumnNumberToLetters(std::int32_t column)
{
    if (column < 1 || column > 256)
        return {};
    // The name in row 0 ends in the single digit 1, and cutting it leaves the letters: "AA1" gives
    // "AA".
    std::string s = CellName(0, static_cast<std::uint8_t>(column - 1));
    return s.substr(0, s.size() - 1);
}

std::int32_t ColumnLettersToNumber(const std::string& text)
{
    std::int64_t n = 0;
    for (char c : text) {
        char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (!IsUpperLetter(u))
            continue;
        // Letters are digits 1 to 26 in base 26: "AB" is 1 * 26 + 2 = 28. The limit that follows
        // stops long texts before the number outgrows 32 bits.
        n = n * 26 + (u - 64);
        if (n > 0x7FFFFFFF / 26)
            return -1; // far beyond any column
    }
    return n == 0 ? -1 : static_cast<std::int32_t>(n);
}

int ParseCellName(const std::string& text, std::uint16_t& row, std::uint8_t& column)
{
    // The outputs are written only on success. A "$" is not accepted here, so "$A$1" fails.
    std::string s = Upper(text);
    if (s.size() < 2 || !IsUpperLetter(s[0]))
        return 255;
    std::int32_t col = s[0] - 64;
    std::size_t rowStart = 1;
    // At most two letters are read; a third one ends up in the row text and makes ToInteger fail.
    if (IsUpperLetter(s[1])) {
        col = col * 26 + (s[1] - 64);
        rowStart = 2;
    }
    std::int64_t r = ToInteger(s.substr(rowStart));
    // Two letters can reach 702 for "ZZ", so the column needs its own limit; "IV" is 256 and still
    // passes.
    if (r < 1 || r > 65536 || col < 1 || col > 256)
        return 255;
    row = static_cast<std::uint16_t>(r - 1);
    column = static_cast<std::uint8_t>(col - 1);
    return xlsOK;
}

int ParseArea(const std::string& text, std::uint16_t& firstRow, std::uint8_t& firstColumn,
              std::uint16_t& lastRow, std::uint8_t& lastColumn)
{
    std::size_t colon = text.find(':');
    if (colon == std::string::npos)
        return xlsFail;
    // Both corners are parsed even if the first fails, so the outputs of one corner can be set
    // although the result reports a failure.
    int a = ParseCellName(text.substr(0, colon), firstRow, firstColumn);
    int b = ParseCellName(text.substr(colon + 1), lastRow, lastColumn);
    return a != xlsOK ? a : b;
}

std::string RowRangeRef(std::int32_t firstRow, std::int32_t lastRow)
{
    // The numbers are written in the order given: 3 and 5 give "$3:$5". A number below 1 gives the
    // empty text.
    if (firstRow < 1 || lastRow < 1)
        return {};
    std::string s = "$";
    s += std::to_string(firstRow);
    s += ":$";
    s += std::to_string(lastRow);
    return s;
}

std::string ColumnRangeRef(std::int32_t firstColumn, std::int32_t lastColumn)
{
    if (firstColumn < 1 || lastColumn < 1)
        return {};
    std::string s = "$";
    s += ColumnNumberToLetters(firstColumn);
    s += ":$";
    s += ColumnNumberToLetters(lastColumn);
    return s;
}

namespace {

bool SplitRange(const std::string& text, std::string& a, std::string& b)
{
    std::size_t colon = text.find(':');
    if (colon == std::string::npos)
        return false;
    // Removes blanks around a part, one leading "$", and blanks after that: " $ 5" gives "5".
    auto part = [](std::string s) {
        s = Trim(s);
        if (!s.empty() && s[0] == '$')
            s = Trim(s.substr(1));
        return s;
    };
    a = part(text.substr(0, colon));
    b = part(text.substr(colon + 1));
    return true;
}

template <class V> bool Ordered(V x, V y, std::int32_t& first, std::int32_t& last)
{
    // Puts reversed ranges in order, so "5:3" gives 3 and 5. The result is true so that the
    // parsers can return the call directly.
    first = static_cast<std::int32_t>(std::min(x, y));
    last = static_cast<std::int32_t>(std::max(x, y));
    return true;
}

} // namespace

bool ParseRowRange(const std::string& text, std::int32_t& firstRow, std::int32_t& lastRow)
{
    std::string a, b;
    if (!SplitRange(text, a, b))
        return false;
    // Row numbers run 1..65536.
    std::int64_t x = ToInteger(a), y = ToInteger(b);
    // The limits are tested on 64-bit values, before Ordered narrows them to 32 bits.
    if (x < 1 || y < 1 || x > 65536 || y > 65536)
        return false;
    return Ordered(x, y, firstRow, lastRow);
}

bool ParseColumnRange(const std::string& text, std::int32_t& firstColumn, std::int32_t& lastColumn)
{
    std::string a, b;
    if (!SplitRange(text, a, b))
        return false;
    std::int32_t x = ColumnLettersToNumber(a), y = ColumnLettersToNumber(b);
    if (x == -1 || y == -1 || x > 256 || y > 256)
        return false;
    return Ordered(x, y, firstColumn, lastColumn);
}

bool IsDirectory(const std::filesystem::path& path)
{
    // With an error code the call does not throw for a path that cannot be examined; the answer is
    // then false.
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

std::string FormatDecimalDot(double value)
{
    if (!std::isfinite(value))
        return {};
    char buffer[64];
    // Halves go away from zero.
    std::snprintf(buffer, sizeof buffer, "%.1f", std::round(value * 10) / 10);
    std::string s = buffer;
    // snprintf writes the decimal sign of the current C locale, which can be a comma.
    for (char& c : s)
        if (c == ',')
            c = '.';
    // The sign is set aside so that the leading zero can be found: -0.5 becomes "0.5", then ".5",
    // then "-.5".
    bool negative = !s.empty() && s[0] == '-';
    if (negative)
        s.erase(0, 1);
    if (s.size() >= 2 && s.compare(s.size() - 2, 2, ".0") == 0)
        s.resize(s.size() - 2);
    if (s.rfind("0", 0) == 0)
        s.erase(0, 1); // "0.5" -> ".5", "0" -> ""
    // A value that rounds to zero ends here without its sign: -0.04 prints as "-0.0", loses ".0"
    // and then "0", and gives the empty text.
    if (s.empty())
        return s;
    return negative ? "-" + s : s;
}
