#pragma once
// BIFF5 workbooks made of hand-written records, for the tests of how BIFF5 files number their
// sheets: sheet order with macro sheets among the worksheets, EXTERNSHEET lists, sheet-level names.
#include "MacroCallsBook.h"

#include <string>
#include <vector>

namespace biff5books {

using macrocalls::Chars;
using macrocalls::Number;
using macrocalls::Records;
using macrocalls::Word;

inline std::string Byte(int v)
{
    return ToHex({std::uint8_t(v)});
}

// A size word before the tokens.
inline std::string Sized(const std::string& tokens)
{
    return Word(int(HexBytes(tokens).size())) + tokens;
}

// A BIFF5 NAME: options, 8-bit text, its EXTERNSHEET entry and its sheet (both 0: the workbook), the
// tokens.
inline std::string Name(int options, const std::string& text, int entry, int sheet, const std::string& tokens)
{
    return Word(options) + " 00 " + Byte(int(text.size())) + Word(int(HexBytes(tokens).size())) + Word(entry) +
           Word(sheet) + " 00000000 " + Chars(text) + tokens;
}

// A BIFF5 3-D reference to one cell (value class) through an EXTERNSHEET entry, with the file's
// 0-based sheet numbers; row and column absolute.
inline std::string Ref3d(int entry, int firstSheet, int lastSheet, int row, int column, int token = 0x5A)
{
    return Byte(token) + Word(-entry) + "0000 0000 0000 0000" + Word(firstSheet) + Word(lastSheet) + Word(row) +
           Byte(column);
}

// The same for an area (reference class).
inline std::string Area3d(int entry, int sheet, int firstRow, int lastRow, int firstColumn, int lastColumn)
{
    return "3b" + Word(-entry) + "0000 0000 0000 0000" + Word(sheet) + Word(sheet) + Word(firstRow) +
           Word(lastRow) + Byte(firstColumn) + Byte(lastColumn);
}

// A FORMULA of the first cell format with a cached number.
inline std::string Formula(int row, int column, double result, const std::string& tokens)
{
    return Word(row) + Word(column) + "0f00" + Number(result) + "0000 00000000" + Sized(tokens);
}

inline std::string NumberCell(int row, int column, double value)
{
    return Word(row) + Word(column) + "0f00" + Number(value);
}

// One sheet of a book: its name and whether it is an Excel 4 macro sheet.
struct BookSheet {
    std::string name;
    bool macro = false;
};

// The EXTERNCOUNT and EXTERNSHEET records that name the sheets in their order, then the own
// workbook.
inline void ExternSheets(Records& r, const std::vector<BookSheet>& sheets)
{
    r.push_back({0x0016, Word(int(sheets.size()) + 1)});
    for (const BookSheet& sheet : sheets)
        r.push_back({0x0017, Byte(int(sheet.name.size())) + "03" + Chars(sheet.name)});
    r.push_back({0x0017, "0104"});
}

// The globals: the sheets' EXTERNSHEET list, the NAME records given, fonts, formats and the
// BOUNDSHEET records.
inline Records Globals(const std::vector<BookSheet>& sheets, const std::vector<std::string>& names)
{
    Records r;
    r.push_back({0x0809, "0005 0500 6c09 c907"});
    r.push_back({0x0042, "e404"}); // CODEPAGE 1252
    ExternSheets(r, sheets);
    for (const std::string& name : names)
        r.push_back({0x0018, name});
    r.push_back({0x003D, "0000 0000 bc25 7215 3800 0000 0000 0100 5802"}); // WINDOW1
    for (int font = 0; font < 5; ++font)
        r.push_back({0x0031, "c800 0000 ff7f 9001 0000 00 00 00 00 05" + Chars("Arial")});
    // the 15 style formats and the default cell format 15
    for (int xf = 0; xf < 16; ++xf)
        r.push_back({0x00E0, std::string("0000 0000 ") + (xf < 15 ? "f5ff" : "0100") + " 20 00 c0200000 00000000"});
    for (const BookSheet& sheet : sheets)
        r.push_back({0x0085, std::string("00000000 00") + (sheet.macro ? "01 " : "00 ") +
                                 Byte(int(sheet.name.size())) + Chars(sheet.name)});
    r.push_back({0x000A, ""});
    return r;
}

// A sheet's sub-stream: its BOF (a worksheet or a macro sheet), the EXTERNSHEET list and the cells.
inline void Sheet(Records& r, const std::vector<BookSheet>& sheets, bool macro, const Records& cells)
{
    r.push_back({0x0809, macro ? "0005 4000 6c09 c907" : "0005 1000 6c09 c907"});
    ExternSheets(r, sheets);
    r.insert(r.end(), cells.begin(), cells.end());
    r.push_back({0x000A, ""});
}

} // namespace biff5books
