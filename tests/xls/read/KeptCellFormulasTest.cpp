// Formulas read from a file that nobody changed go back with the bytes they were read with, also
// those no decoder reads; cells of a shared formula go back in the form a FORMULA record needs;
// a formula set anew is compiled. Judged by our own walk over the records of the file saved.
#include "../formula/BiffWalk.h"
#include "KeptCellsBook.h"
#include "TestSupport.h"
#include "xls/core/RecordIds.h"
#include "xls/core/XLSCodePage.h"
#include "xls/core/XLSResult.h"
#include "xls/model/Range.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// The token stream (size word, tokens, what follows them) of every FORMULA record of the first
// sheet, by its 0-based row and column.
std::map<std::pair<int, int>, std::string> FormulaTokens(const std::filesystem::path& file)
{
    std::map<std::pair<int, int>, std::string> tokens;
    int sheet = 0;
    for (const WalkedRecord& r : WalkWorkbook(file)) {
        if (r.id == rid::BOF && r.u16(2) == 0x0010)
            ++sheet;
        if (sheet == 1 && r.id == rid::FORMULA)
            tokens[{r.u16(0), r.u16(2)}] = ToHex({r.data.begin() + 20, r.data.end()});
    }
    return tokens;
}

std::string Hex(const std::string& spaced)
{
    return ToHex(HexBytes(spaced));
}

} // namespace

TEST(KeptCellFormulas, FormulasNobodyChangedGoBackAsRead)
{
    testsupport::TempDir dir;
    const std::filesystem::path original = dir / "original.xls", again = dir / "again.xls";
    ASSERT_NO_FATAL_FAILURE(macrocalls::WriteBook(original, true, keptcells::Book()));
    TXLSWorkbook book;
    ASSERT_EQ(book.Open(original), xlsOK);
    IXLSWorksheet& sheet = *book.Worksheets().Item(1);
    // asking for the text and the value of a formula makes its tree, and changes nothing
    EXPECT_EQ(WideToUtf8(sheet.RangeRC(1, 3, 3, 1)->GetFormula().asString()), "=IF(A1>1;\"big\";\"small\")");
    EXPECT_EQ(WideToUtf8(sheet.RangeRC(2, 4, 4, 2)->GetFormula().asString()), "=A2+$B$1");
    EXPECT_EQ(sheet.GetValue(9, 2).asDouble(), 42); // the natural-language formula's value read
    ASSERT_EQ(book.SaveAs(again), xlsOK);

    const auto before = FormulaTokens(original), after = FormulaTokens(again);
    for (const keptcells::Cell& cell : keptcells::Cells())
        EXPECT_EQ(after.at({cell.row, 2}), before.at({cell.row, 2})) << "C" << cell.row + 1;
    // the cells of the shared formula in the form of a cell's own tokens
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(after.at({row, 3}), Hex("0b00 44" + macrocalls::Word(row) + "00c0 44 0000 0100 03"))
            << "D" << row + 1;
    EXPECT_EQ(after.size(), before.size());
}

TEST(KeptCellFormulas, AFormulaSetAnewIsCompiled)
{
    testsupport::TempDir dir;
    const std::filesystem::path original = dir / "original.xls", again = dir / "again.xls";
    ASSERT_NO_FATAL_FAILURE(macrocalls::WriteBook(original, true, keptcells::Book()));
    TXLSWorkbook book;
    ASSERT_EQ(book.Open(original), xlsOK);
    IXLSWorksheet& sheet = *book.Worksheets().Item(1);
    // the same text set again, and a new one over the natural-language formula
    sheet.SetValue(0, 2, Variant(u"=IF(A1>1;\"big\";\"small\")"));
    sheet.SetValue(9, 2, Variant(u"=A1*3"));
    ASSERT_EQ(book.SaveAs(again), xlsOK);
    const auto before = FormulaTokens(original), after = FormulaTokens(again);
    EXPECT_NE(after.at({0, 2}), before.at({0, 2}));
    EXPECT_EQ(after.at({9, 2}), Hex("0f00 44 0000 00c0 1f" + macrocalls::Number(3) + "05"));
    EXPECT_EQ(after.at({1, 2}), before.at({1, 2}));
}
