#pragma once
// Workbooks of hand-written records whose formulas the library keeps as bytes (names that do not
// decode, a data table's TABLE record), for the tests that edit them and save them again.
#include "KeptNamesBooks.h"

namespace keptedits {

using keptnames::Formula;
using keptnames::Globals;
using keptnames::Name;
using keptnames::Sheet;
using macrocalls::Chars;
using macrocalls::Number;
using macrocalls::Records;
using macrocalls::Word;

// A NUMBER cell.
inline std::pair<std::uint16_t, std::string> Value(int row, int column, double v)
{
    return {0x0203, Word(row) + Word(column) + "0f00" + Number(v)};
}

// Sheet1: C1 =A10*10 (50), B2:B3 the inputs 1 and 2, C2:C3 a data table of the column input A10
// (10 and 20), A10 5.
inline Records DataTableBook()
{
    Records r = Globals({"Sheet1"}, {"0000 0000 0000"});
    r.push_back({0x000A, ""});
    Sheet(r, {{0x0006, Formula(0, 2, Number(50), "44 0900 00C0 1E 0A00 05")},
              Value(1, 1, 1),
              {0x0006, Formula(1, 2, Number(10), "02 0100 0200")},
              // TABLE: rows 1-2, column 2, one column input, A10
              {0x0236, "0100 0200 02 02 0000 0900 0000 0000 0000"},
              Value(2, 1, 2),
              {0x0006, Formula(2, 2, Number(20), "02 0100 0200")},
              Value(9, 0, 5)});
    return r;
}

// Sheet1: a data table of two inputs, B2 =A10*B10 (0) over the row inputs 1 and 2 in C2:D2 and the
// column inputs 10 and 20 in B3:B4 for the row input cell A10 and the column input cell B10;
// C3:D4 hold 10, 20, 20 and 40.
inline Records TwoInputTableBook()
{
    Records r = Globals({"Sheet1"}, {"0000 0000 0000"});
    r.push_back({0x000A, ""});
    const std::string table = "02 0200 0200";
    Sheet(r, {{0x0006, Formula(1, 1, Number(0), "44 0900 00C0 44 0900 01C0 05")},
              Value(1, 2, 1),
              Value(1, 3, 2),
              Value(2, 1, 10),
              {0x0006, Formula(2, 2, Number(10), table)},
              // TABLE: rows 2-3, columns 2-3, two inputs, the row input A10, the column input B10
              {0x0236, "0200 0300 02 03 0800 0900 0000 0900 0100"},
              {0x0006, Formula(2, 3, Number(20), table)},
              Value(3, 1, 20),
              {0x0006, Formula(3, 2, Number(20), table)},
              {0x0006, Formula(3, 3, Number(40), table)},
              Value(9, 0, 0),
              Value(9, 1, 0)});
    return r;
}

// The tokens of Sheet1!$A$5 through EXTERNSHEET index 0, and of EVALUATE (a macro function the
// library does not know) over it.
const std::string a5 = "3a 0000 0400 0000";
const std::string evaluateA5 = a5 + " 41 0101";

// Sheet1, EXTERNSHEET entry 0 Sheet1. Names: 1 First = 1, 2 Second = 2, 3 Kept = Second followed by
// a token no walk knows, 4 Ok = Sheet1!$A$5, 5 Ev = EVALUATE(Sheet1!$A$5), 6 Desc the same with a
// description and a help text, 7 Cut = a call cut short. Sheet1: A1 =Kept+0 (2), A2 =Ok (7), A5 7.
inline Records NamesBook()
{
    Records r = Globals({"Sheet1"}, {"0000 0000 0000"});
    r.push_back({0x0018, Name(0, "First", 0, "1e 0100")});
    r.push_back({0x0018, Name(0, "Second", 0, "1e 0200")});
    r.push_back({0x0018, Name(0, "Kept", 0, "23 0200 0000 18 05 0000 0000")});
    r.push_back({0x0018, Name(0, "Ok", 0, a5)});
    r.push_back({0x0018, Name(0, "Ev", 0, evaluateA5)});
    // the texts' lengths (menu, description, help, status) and the texts, each an option byte and
    // 8-bit characters
    r.push_back({0x0018, Word(0) + "00 04" + Word(int(HexBytes(evaluateA5).size())) +
                             "0000 0000 00 02 04 00 00" + Chars("Desc") + evaluateA5 + "00" + Chars("Hi") +
                             "00" + Chars("Help")});
    r.push_back({0x0018, Name(0, "Cut", 0, "22 01")});
    r.push_back({0x000A, ""});
    Sheet(r, {{0x0006, Formula(0, 0, Number(2), "23 0300 0000 1e 0000 03")},
              {0x0006, Formula(1, 0, Number(7), "23 0400 0000")},
              Value(4, 0, 7)});
    return r;
}

// BIFF5: sheets S1, S2, S3 holding 111, 222, 333 in A1. Names: 1 Ok = S2!$A$1, 2 Ev =
// EVALUATE(S2!$A$1).
inline Records Biff5SheetsBook()
{
    // tRef3d: the own workbook's entry of S2, 8 bytes, sheets 1 to 1, $A$1
    const std::string s2a1 = "3a ffff 0000000000000000 0100 0100 0000 00";
    const auto name = [](const std::string& text, const std::string& tokens) {
        return Word(0) + " 00 " + ToHex({std::uint8_t(text.size())}) + Word(int(HexBytes(tokens).size())) +
               "0000 0000 00000000 " + Chars(text) + tokens;
    };
    Records r;
    r.push_back({0x0809, "0005 0500 0000 0000"});
    r.push_back({0x0042, "e404"}); // CODEPAGE 1252
    for (int xf = 0; xf < 16; ++xf)
        r.push_back({0x00E0, std::string("0000 0000 ") + (xf < 15 ? "f5ff" : "0100") +
                                 " 2000 c020 00000000 00000000"});
    for (const char* sheet : {"S1", "S2", "S3"})
        r.push_back({0x0085, "00000000 0000 02 " + Chars(sheet)});
    r.push_back({0x0016, Word(4)}); // EXTERNCOUNT
    for (const char* sheet : {"S2", "S3", "S1"})
        r.push_back({0x0017, "02 03 " + Chars(sheet)});
    r.push_back({0x0017, "01 04"});
    r.push_back({0x0018, name("Ok", s2a1)});
    r.push_back({0x0018, name("Ev", s2a1 + " 41 0101")});
    r.push_back({0x000A, ""});
    for (int sheet = 1; sheet <= 3; ++sheet) {
        r.push_back({0x0809, "0005 1000 0000 0000"});
        r.push_back({0x0203, "0000 0000 0f00" + Number(111 * sheet)});
        r.push_back({0x000A, ""});
    }
    return r;
}

} // namespace keptedits
