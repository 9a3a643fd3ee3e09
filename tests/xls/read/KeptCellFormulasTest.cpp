// Formulas read from a file that nobody changed go back with the bytes they were read with, also
// those no decoder reads; cells of a shared formula go back in the form a FORMULA record needs;
// a formula set anew is compiled. Judged by our own walk over the records of the file saved.
#include "../formula/BiffWalk.h"
#include "KeptCellsBook.h"
#include "TestSupport.h"
#include "xls/core/RecordIds.h"
#include "xls/core/XLSCodePage.h"
#include "xls/core/XLSResult.h"
#include "xls/formula/CompiledFormula.h"
#include "xls/model/Range.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <span>
#include <vector>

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

// The hand-made book written to a file and opened.
struct Opened {
    testsupport::TempDir dir;
    std::filesystem::path original = dir / "original.xls", again = dir / "again.xls";
    TXLSWorkbook book;

    void Open()
    {
        ASSERT_NO_FATAL_FAILURE(macrocalls::WriteBook(original, true, keptcells::Book()));
        ASSERT_EQ(book.Open(original), xlsOK);
    }
    IXLSWorksheet& Sheet() { return *book.Worksheets().Item(1); }
};

} // namespace

TEST(KeptCellFormulas, FormulasNobodyChangedGoBackAsRead)
{
    Opened file;
    ASSERT_NO_FATAL_FAILURE(file.Open());
    IXLSWorksheet& sheet = file.Sheet();
    // asking for the text and the value of a formula makes its tree, and changes nothing
    EXPECT_EQ(WideToUtf8(sheet.RangeRC(1, 3, 3, 1)->GetFormula().asString()), "=IF(A1>1;\"big\";\"small\")");
    EXPECT_EQ(WideToUtf8(sheet.RangeRC(2, 4, 4, 2)->GetFormula().asString()), "=A2+$B$1");
    EXPECT_EQ(sheet.GetValue(9, 2).asDouble(), 42); // the natural-language formula's value read
    ASSERT_EQ(file.book.SaveAs(file.again), xlsOK);

    const auto before = FormulaTokens(file.original), after = FormulaTokens(file.again);
    for (const keptcells::Cell& cell : keptcells::Cells())
        EXPECT_EQ(after.at({cell.row, 2}), before.at({cell.row, 2})) << "C" << cell.row + 1;
    // the cells of the shared formula in the form of a cell's own tokens, in the classes the
    // shared formula gave them
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(after.at({row, 3}), Hex("0b00 24" + macrocalls::Word(row) + "00c0 44 0000 0100 03"))
            << "D" << row + 1;
    EXPECT_EQ(after.size(), before.size());
}

// A formula a BIFF8 file gives a cell of its own is held as its bytes with the value read, and gets
// a compiled formula only when something asks for that: a save writes it from the bytes, and its
// text is made without keeping one, as it is for a cell of a shared formula.
TEST(KeptCellFormulas, AFormulaIsHeldAsItsBytesUntilAskedFor)
{
    Opened file;
    ASSERT_NO_FATAL_FAILURE(file.Open());
    IXLSWorksheet& sheet = file.Sheet();
    const auto held = [&](int row, Variant* value = nullptr) {
        const std::span<const std::uint8_t> bytes = sheet.KeptFormulaOf(row, 2, value);
        return ToHex({bytes.begin(), bytes.end()});
    };
    for (const keptcells::Cell& cell : keptcells::Cells())
        EXPECT_EQ(held(cell.row), Hex(keptnames::Sized(cell.tokens))) << "C" << cell.row + 1;
    Variant value;
    held(0, &value);
    EXPECT_EQ(WideToUtf8(value.asString()), "big"); // from the STRING record after the FORMULA
    held(1, &value);
    EXPECT_TRUE(value.asBoolean());
    held(2, &value);
    EXPECT_EQ(value.asDouble(), 45000);
    // the cells of the shared formula are no such cells
    EXPECT_TRUE(sheet.KeptFormulaOf(0, 3).empty());

    ASSERT_EQ(file.book.SaveAs(file.again), xlsOK);
    const auto before = FormulaTokens(file.original), after = FormulaTokens(file.again);
    for (const keptcells::Cell& cell : keptcells::Cells())
        EXPECT_EQ(after.at({cell.row, 2}), before.at({cell.row, 2})) << "C" << cell.row + 1;
    EXPECT_FALSE(held(1).empty());

    EXPECT_EQ(WideToUtf8(sheet.RangeRC(2, 3, 3, 2)->GetFormula().asString()), "=AND(B7:B9)");
    EXPECT_EQ(WideToUtf8(sheet.RangeRC(2, 4, 4, 2)->GetFormula().asString()), "=A2+$B$1");
    EXPECT_FALSE(held(1).empty());
    EXPECT_NE(sheet.SharedFormulaOf(1, 3), nullptr);

    std::unique_ptr<TXLSCompiledFormula> made;
    const TXLSCompiledFormula* viewed = sheet.ViewCellFormula(1, 2, made);
    ASSERT_NE(viewed, nullptr);
    EXPECT_EQ(viewed, made.get());
    EXPECT_TRUE(viewed->lastValue.asBoolean());
    EXPECT_FALSE(held(1).empty());

    EXPECT_TRUE(sheet.GetCellFormula(1, 2) != nullptr && held(1).empty());
    const TXLSCompiledFormula* formula = sheet.GetCellFormula(1, 2);
    ASSERT_NE(formula, nullptr);
    EXPECT_TRUE(formula->lastValue.asBoolean());
    EXPECT_EQ(ToHex(formula->Kept()), Hex(keptnames::Sized(keptcells::Cells()[1].tokens)));
}

TEST(KeptCellFormulas, AFormulaSetAnewIsCompiled)
{
    Opened file;
    ASSERT_NO_FATAL_FAILURE(file.Open());
    IXLSWorksheet& sheet = file.Sheet();
    // the same text set again, and a new one over the natural-language formula
    sheet.SetValue(0, 2, Variant(u"=IF(A1>1;\"big\";\"small\")"));
    sheet.SetValue(9, 2, Variant(u"=A1*3"));
    ASSERT_EQ(file.book.SaveAs(file.again), xlsOK);
    const auto before = FormulaTokens(file.original), after = FormulaTokens(file.again);
    EXPECT_NE(after.at({0, 2}), before.at({0, 2}));
    EXPECT_EQ(after.at({9, 2}), Hex("0f00 44 0000 00c0 1f" + macrocalls::Number(3) + "05"));
    EXPECT_EQ(after.at({1, 2}), before.at({1, 2}));
}

// A row inserted above the shared formula D1:D3 (=A1+$B$1 down the rows): its cells move and take
// their own formulas as they stood before the move, so each still adds its own row's A and $B$1,
// both moved down, in bytes.
TEST(KeptCellFormulas, CellsOfASharedFormulaFollowAnInsertedRow)
{
    Opened file;
    ASSERT_NO_FATAL_FAILURE(file.Open());
    IXLSWorksheet& sheet = file.Sheet();
    sheet.Range("A1", "A1")->EntireRow()->Insert(Variant());
    for (int row = 2; row <= 4; ++row)
        EXPECT_EQ(WideToUtf8(sheet.RangeRC(row, 4, 4, row)->GetFormula().asString()),
                  "=A" + std::to_string(row) + "+$B$2")
            << "D" << row;
    // the natural-language formula's labels cannot follow: it keeps its value, and the save says so
    ASSERT_EQ(file.book.SaveAs(file.again), xlsRecordsLeftOut);
    EXPECT_EQ(file.book.LastSaveLeftOut(), (TXLSLeftOut{0, 1, 0}));
    const auto after = FormulaTokens(file.again);
    for (int row = 1; row <= 3; ++row)
        EXPECT_EQ(after.at({row, 3}), Hex("0b00 24" + macrocalls::Word(row) + "00c0 44 0100 0100 03"))
            << "D" << row + 1;
}

// Many formulas held as bytes fill several chunks of the byte store, long and short ones mixed so
// that some end right at a chunk's edge: every cell gives back its own bytes, and so do the others
// after cells in between are given a value.
TEST(KeptCellFormulas, ManyHeldFormulasKeepTheirOwnBytes)
{
    TXLSWorkbook book;
    IXLSWorksheet& sheet = *book.Worksheets().Add();
    const auto tokens = [](int row) {
        const int length = row % 7 == 0 ? 1500 : 60 + row % 90;
        std::vector<std::uint8_t> bytes{std::uint8_t(length - 2), std::uint8_t((length - 2) >> 8)};
        for (int i = 2; i < length; ++i)
            bytes.push_back(std::uint8_t(row * 31 + i));
        return bytes;
    };
    constexpr int rows = 3000; // over 1 MB in all
    for (int row = 0; row < rows; ++row)
        sheet.SetCellKeptFormula(row, 0, tokens(row), Variant(double(row)));
    for (int row = 0; row < rows; row += 5)
        sheet.SetValue(row, 0, Variant(1.0));
    for (int row = 0; row < rows; ++row) {
        Variant value;
        const std::span<const std::uint8_t> held = sheet.KeptFormulaOf(row, 0, &value);
        if (row % 5 == 0) {
            EXPECT_TRUE(held.empty()) << row;
            continue;
        }
        const std::vector<std::uint8_t> want = tokens(row);
        ASSERT_TRUE(std::equal(held.begin(), held.end(), want.begin(), want.end())) << row;
        EXPECT_EQ(value.asDouble(), row);
    }
}
