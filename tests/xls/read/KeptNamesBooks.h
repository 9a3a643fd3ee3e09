#pragma once
// BIFF8 workbooks made of hand-written records that hold what other programs leave in their files:
// references to deleted sheets, names without a formula or with one the library does not decode,
// and built-in print names of every kind.
#include "MacroCallsBook.h"

#include <string>

namespace keptnames {

using macrocalls::Chars;
using macrocalls::Number;
using macrocalls::Records;
using macrocalls::Word;

// A size word before the tokens.
inline std::string Sized(const std::string& tokens)
{
    return Word(int(HexBytes(tokens).size())) + tokens;
}

// A NAME: options, 8-bit text, the sheet it belongs to (0: the workbook), the tokens.
inline std::string Name(int options, const std::string& text, int sheet, const std::string& tokens)
{
    return Word(options) + " 00 " + ToHex({std::uint8_t(text.size())}) + Word(int(HexBytes(tokens).size())) +
           " 0000 " + Word(sheet) + " 00000000 00 " + Chars(text) + tokens;
}

// A built-in NAME of the code (6 print area, 7 print titles, 13 the filter range) on a sheet.
inline std::string BuiltIn(int code, int sheet, const std::string& tokens, int options = 0x0020)
{
    return Name(options, std::string(1, char(code)), sheet, tokens);
}

// A FORMULA of the first format with its cached result (8 bytes).
inline std::string Formula(int row, int column, const std::string& result, const std::string& tokens)
{
    return Word(row) + Word(column) + "0f00" + result + "0000 00000000" + Sized(tokens);
}

// The cached result #REF!.
const std::string refError = "0200 1700 0000 ffff";

// The globals up to the NAME records: the sheets (the first `macroSheets` of them macro sheets),
// the own workbook's SUPBOOK and the EXTERNSHEET entries (supporting book, first and last sheet).
inline Records Globals(const std::vector<std::string>& sheets, const std::vector<std::string>& entries,
                       std::size_t macroSheets = 0)
{
    Records r;
    r.push_back({0x0809, "0006 0500 0000 0000 0000 0000 0006 0000"});
    r.push_back({0x0042, "b004"}); // CODEPAGE 1200
    for (int font = 0; font < 5; ++font)
        r.push_back({0x0031, "c800 0000 ff7f 9001 0000 00 00 00 00 05 00" + Chars("Arial")});
    // the 15 style formats and the default cell format 15
    for (int xf = 0; xf < 16; ++xf)
        r.push_back({0x00E0, std::string("0000 0000 ") + (xf < 15 ? "f5ff" : "0100") +
                                 " 20 00 00 00 00000000 00000000 c020"});
    for (std::size_t i = 0; i < sheets.size(); ++i)
        r.push_back({0x0085, std::string("00000000 00") + (i < macroSheets ? "01 " : "00 ") +
                                 ToHex({std::uint8_t(sheets[i].size())}) + " 00 " + Chars(sheets[i])});
    r.push_back({0x01AE, Word(int(sheets.size())) + "0104"});
    std::string externSheet = Word(int(entries.size()));
    for (const std::string& entry : entries)
        externSheet += entry;
    r.push_back({0x0017, externSheet});
    return r;
}

inline void Sheet(Records& r, const Records& cells, bool macroSheet = false)
{
    r.push_back({0x0809, macroSheet ? "0006 4000 0000 0000 0000 0000 0006 0000"
                                    : "0006 1000 0000 0000 0000 0000 0006 0000"});
    r.insert(r.end(), cells.begin(), cells.end());
    r.push_back({0x000A, ""});
}

// Sheet1 and Other; EXTERNSHEET entries 0 a deleted sheet, 1 Other, 2 the whole book. Names:
// Gone = #REF!$A$1:$B$2, GoneErr = the 3-D area error token through the deleted entry, Mixed =
// #REF!$C$3+Other!$A$1. Sheet1: A1 5, B1 =#REF!B5+A1, C1 =SUM(#REF!A:B), D1 the 3-D cell error
// token, E1 =Other!A1*2 (14); Other: A1 7.
inline Records DeletedSheetBook()
{
    Records r = Globals({"Sheet1", "Other"}, {"0000 ffff ffff", "0000 0100 0100", "0000 feff feff"});
    r.push_back({0x0018, Name(0, "Gone", 0, "3b 0000 0000 0100 0000 0100")});
    r.push_back({0x0018, Name(0, "GoneErr", 0, "3d 0000 0000 0000 0000 0000")});
    r.push_back({0x0018, Name(0, "Mixed", 0, "5a 0000 0200 0200 5a 0100 0000 0000 03")});
    r.push_back({0x000A, ""});
    Sheet(r, {{0x0203, "0000 0000 0f00" + Number(5)},
              {0x0006, Formula(0, 1, refError, "5a 0000 0400 01c0 44 0000 00c0 03")},
              {0x0006, Formula(0, 2, refError, "3b 0000 0000 ffff 00c0 01c0 42 01 0400")},
              {0x0006, Formula(0, 3, refError, "5c 0000 0000 0000")},
              {0x0006, Formula(0, 4, Number(14), "5a 0100 0000 00c0 1e 0200 05")}});
    Sheet(r, {{0x0203, "0000 0000 0f00" + Number(7)}});
    return r;
}

// Sheet1; EXTERNSHEET entries 0 Sheet1, 1 the whole book. Names in the file's order: 1 age and 2
// crapName without a formula; 3 Loop, which names itself through the whole book's entry; 4 Fine =
// 7; 5 Local on Sheet1 = 3; 6 Odd = Local followed by a token the library does not decode.
// Sheet1: A1 =age, A2 =Odd*2, A3 =Fine.
inline Records NamesBook()
{
    Records r = Globals({"Sheet1"}, {"0000 0000 0000", "0000 feff feff"});
    r.push_back({0x0018, Name(0, "age", 0, "")});
    r.push_back({0x0018, Name(0, "crapName", 0, "")});
    r.push_back({0x0018, Name(0, "Loop", 0, "39 0100 0300 0000")});
    r.push_back({0x0018, Name(0, "Fine", 0, "1e 0700")});
    r.push_back({0x0018, Name(0, "Local", 1, "1e 0300")});
    r.push_back({0x0018, Name(0, "Odd", 0, "23 0500 0000 2f 0000")});
    r.push_back({0x000A, ""});
    Sheet(r, {{0x0006, Formula(0, 0, Number(1), "23 0100 0000")},
              {0x0006, Formula(1, 0, Number(6), "23 0600 0000 1e 0200 05")},
              {0x0006, Formula(2, 0, Number(7), "23 0400 0000")}});
    return r;
}

// S1, S2, S3; EXTERNSHEET entries 0 S1, 1 a deleted sheet, 2 S2, 3 S3. Built-in names: S1's print
// area $A$1:$X$160, a second one of S1 through the deleted entry ($A$1:$V$82), S2's through the
// deleted entry, S2's print titles as the 3-D area error token, S3's empty print titles, S3's filter
// range $A$1:$C$10 (S3 has no autofilter), S1's print titles rows 1:1.
inline Records PrintNamesBook()
{
    Records r =
        Globals({"S1", "S2", "S3"}, {"0000 0000 0000", "0000 ffff ffff", "0000 0100 0100", "0000 0200 0200"});
    r.push_back({0x0018, BuiltIn(6, 1, "3b 0000 0000 9f00 0000 1700")});
    r.push_back({0x0018, BuiltIn(6, 1, "3b 0100 0000 5100 0000 1500")});
    r.push_back({0x0018, BuiltIn(6, 2, "3b 0100 0000 5100 0000 1500")});
    r.push_back({0x0018, BuiltIn(7, 2, "3d 0200 0000 0000 0000 0000")});
    r.push_back({0x0018, BuiltIn(7, 3, "")});
    r.push_back({0x0018, BuiltIn(13, 3, "3b 0300 0000 0900 0000 0200", 0x0021)});
    r.push_back({0x0018, BuiltIn(7, 1, "3b 0000 0000 0000 0000 ff00")});
    r.push_back({0x000A, ""});
    for (int sheet = 0; sheet < 3; ++sheet)
        Sheet(r, {{0x0203, "0000 0000 0f00" + Number(sheet + 1)}});
    return r;
}

// An Excel 4 macro sheet Macro1 before the worksheet Data; EXTERNSHEET entries 0 Macro1, 1 Data.
// Names: Recorder = Macro1!$A:$A, Total = Data!$A$1, Local on Macro1 = 1. Data: A1 4, B1
// =Data!A1*2 (8).
inline Records MacroSheetBook()
{
    Records r = Globals({"Macro1", "Data"}, {"0000 0000 0000", "0000 0100 0100"}, 1);
    r.push_back({0x0018, Name(0, "Recorder", 0, "3b 0000 0000 ffff 0000 0000")});
    r.push_back({0x0018, Name(0, "Total", 0, "3a 0100 0000 0000")});
    r.push_back({0x0018, Name(0, "Local", 1, "1e 0100")});
    r.push_back({0x000A, ""});
    Sheet(r, {{0x0203, "0000 0000 0f00" + Number(1)}}, true);
    Sheet(r, {{0x0203, "0000 0000 0f00" + Number(4)},
              {0x0006, Formula(0, 1, Number(8), "5a 0100 0000 00c0 1e 0200 05")}});
    return r;
}

// Text and number cells (first format).
inline std::pair<std::uint16_t, std::string> Label(int row, int column, const std::string& text)
{
    return {0x0204, Word(row) + Word(column) + "0f00" + Word(int(text.size())) + " 00 " + Chars(text)};
}
inline std::pair<std::uint16_t, std::string> NumberCell(int row, int column, double value)
{
    return {0x0203, Word(row) + Word(column) + "0f00" + Number(value)};
}

// The sheets One, Two and Three, each with a table whose labels are Nov and Dec over its columns
// B and C, and Sales and Profit before its rows 2 and 3; EXTERNSHEET entries 0 One, 1 Two, 2
// Three. Its formulas name cells by those labels (USESELFS). Names in the order Excel sorts them,
// sheet-level names among the workbook's: 1 Annual = One!$B$2:$C$3; 2 LocalRange of One, 3
// localRange of Two, 4 Localrange of Three, each its sheet's $B$2:$C$2; 5 Profit = One!$B$3:$C$3;
// 6 Total = One!LocalRange,Three!Localrange and 7 TwoSales = Two!localRange, both through the
// sheets' entries (tNameX). One: E1 the old natural-language formula Dec Profit (the label Dec
// at C1 over C2:C3 in a subexpression, intersected with the name Profit) 4321, E2 =SUM(Total)
// 390, E3 =SUM(TwoSales) 60.
inline Records LabelsBook()
{
    Records r = Globals({"One", "Two", "Three"}, {"0000 0000 0000", "0000 0100 0100", "0000 0200 0200"});
    r.insert(r.end() - 2, {0x0160, "0100"}); // USESELFS, before the sheets' supporting book
    r.push_back({0x0018, Name(0, "Annual", 0, "3b 0000 0100 0200 0100 0200")});
    r.push_back({0x0018, Name(0, "LocalRange", 1, "3b 0000 0100 0100 0100 0200")});
    r.push_back({0x0018, Name(0, "localRange", 2, "3b 0100 0100 0100 0100 0200")});
    r.push_back({0x0018, Name(0, "Localrange", 3, "3b 0200 0100 0100 0100 0200")});
    r.push_back({0x0018, Name(0, "Profit", 0, "3b 0000 0200 0200 0100 0200")});
    r.push_back({0x0018, Name(0, "Total", 0, "39 0000 0200 0000 39 0200 0400 0000 10")});
    r.push_back({0x0018, Name(0, "TwoSales", 0, "39 0100 0300 0000")});
    r.push_back({0x000A, ""});
    // the label at C1 and the area it names, the name, their intersection
    const std::string labelArea = "18 0a 0000 0200 25 0100 0200 0200 0200";
    const std::string dimensions = "00000000 03000000 0000 0500 0000";
    Sheet(r, {{0x0200, dimensions},
              Label(0, 1, "Nov"),
              Label(0, 2, "Dec"),
              {0x0006, Formula(0, 4, Number(4321), "29 0f00 " + labelArea + " 23 0500 0000 0f")},
              Label(1, 0, "Sales"),
              NumberCell(1, 1, 100),
              NumberCell(1, 2, 200),
              {0x0006, Formula(1, 4, Number(390), "23 0600 0000 42 01 0400")},
              Label(2, 0, "Profit"),
              NumberCell(2, 1, 1234),
              NumberCell(2, 2, 4321),
              {0x0006, Formula(2, 4, Number(60), "23 0700 0000 42 01 0400")}});
    for (int sheet = 2; sheet <= 3; ++sheet)
        Sheet(r, {{0x0200, dimensions}, NumberCell(1, 1, 10 * sheet), NumberCell(1, 2, 20 * sheet)});
    return r;
}

} // namespace keptnames
