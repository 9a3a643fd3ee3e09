#pragma once
// A BIFF8 workbook of hand-written records whose formulas hold the token forms a re-encoding from
// the formula's tree loses: jump tables of IF and CHOOSE, the volatile mark of TODAY(), a SUM of
// one argument as tAttrSum, spaces, numbers as tNum where tInt would do, 8-bit strings, a range
// of the reference class where the function's argument is a value, arrays of the array class, a
// natural-language formula of old Excel (extended tokens no decoder reads) and a shared formula.
// The token bytes are those LibreOffice writes for the same formulas.
#include "KeptNamesBooks.h"

#include <string>
#include <vector>

namespace keptcells {

using keptnames::Formula;
using keptnames::Sized;
using macrocalls::Number;
using macrocalls::Records;
using macrocalls::Word;

// A cached text result: the STRING record follows.
const std::string textResult = "0000 0000 0000 ffff";
// A cached Boolean TRUE.
const std::string trueResult = "0100 0100 0000 ffff";

// One formula cell of column C: its row, cached result, tokens and, for a text result, the text.
struct Cell {
    int row;
    std::string result, tokens, text;
};

// C1..C10 of Sheet1, 0-based rows. A1 = 2, B1 = 5, B7:B9 TRUE.
inline std::vector<Cell> Cells()
{
    return {
        // IF(A1>1;"big";"small"): tAttrIf, tAttrGoto, 8-bit strings
        {0, textResult,
         "44 0000 00c0 1e 0100 0d 19 02 0a00 17 03 00 626967 19 08 0f00 17 05 00 736d616c6c 19 08 0300 "
         "42 03 0100",
         "big"},
        // AND(B7:B9), the range of the reference class
        {1, trueResult, "25 0600 0800 01c0 01c0 42 01 2400", ""},
        // TODAY() with tAttrVolatile
        {2, Number(45000), "19 01 0000 41 dd00", ""},
        // SUM(A1:B1) as tAttrSum
        {3, Number(7), "25 0000 0000 00c0 01c0 19 10 0000", ""},
        // " A1" with tAttrSpace
        {4, Number(2), "19 40 00 01 44 0000 00c0", ""},
        // CHOOSE(2;"a";"b"): tAttrChoose with its jump table
        {5, textResult,
         "1e 0200 19 04 0200 0600 0e00 1600 17 01 00 61 19 08 0b00 17 01 00 62 19 08 0300 42 03 6400", "b"},
        // SUMPRODUCT(A1:B1;A1:B1), the ranges of the array class
        {6, Number(29), "65 0000 0000 00c0 01c0 65 0000 0000 00c0 01c0 42 02 e400", ""},
        // TREND(A1;A1:B1), references of the reference class
        {7, Number(2), "24 0000 00c0 25 0000 0000 00c0 01c0 42 02 3200", ""},
        // 3*2 with 3 as tNum
        {8, Number(6), "1f " + Number(3) + " 1e 0200 05", ""},
        // a natural-language formula: a label cell token (0x18 0x01) that no decoder reads
        {9, Number(42), "18 01 0000 0000 0000", ""},
    };
}

// Sheet1 with the cells above and, in D1:D3, the shared formula A1+$B$1 (tRefN, then tRef) of the
// rows 1 to 3, first cell D1.
inline Records Book()
{
    Records r = keptnames::Globals({"Sheet1"}, {"0000 0000 0000"});
    r.push_back({0x000A, ""});
    // DIMENSIONS first: LibreOffice passes over the first cell of a sheet without it
    Records cells = {{0x0200, "00000000 0a000000 0000 0400 0000"},
                     {0x0203, "0000 0000 0f00" + Number(2)},
                     {0x0203, "0000 0100 0f00" + Number(5)}};
    for (int row = 6; row <= 8; ++row)
        cells.push_back({0x0205, Word(row) + "0100 0f00 01 00"});
    for (const Cell& cell : Cells()) {
        cells.push_back({0x0006, Formula(cell.row, 2, cell.result, cell.tokens)});
        if (!cell.text.empty())
            cells.push_back({0x0207, Word(int(cell.text.size())) + "00" + macrocalls::Chars(cell.text)});
    }
    // the cells of the shared formula are flagged (0x0008) as such
    const auto member = [](int row, double result) {
        return Word(row) + "0300 0f00" + Number(result) + "0800 00000000" + Sized("01 0000 0300");
    };
    cells.push_back({0x0006, member(0, 7)});
    cells.push_back({0x04BC, "0000 0200 03 03 00 03" + Sized("2c 0000 fdc0 44 0000 0100 03")});
    cells.push_back({0x0006, member(1, 5)});
    cells.push_back({0x0006, member(2, 5)});
    keptnames::Sheet(r, cells);
    return r;
}

} // namespace keptcells
