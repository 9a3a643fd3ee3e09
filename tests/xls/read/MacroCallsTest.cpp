// Workbooks that call macro and add-in functions through defined names (a NAME with the function
// bits and no formula; tName, its arguments, tFuncVar 255), made of hand-written records in both
// versions, read and saved again: the names and the calls are kept, and a formula that cannot be
// written again leaves its cached value in the cell, which the save reports. xlrd judges the saved
// files.
#include "../BiffRecords.h"
#include "../ExternalTools.h"
#include "MacroCallsBook.h"
#include "xls/core/RecordIds.h"
#include "xls/core/XLSCodePage.h"
#include "xls/core/XLSResult.h"
#include "xls/formula/FormulaBook.h"
#include "xls/model/Range.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"

#include <gtest/gtest.h>

namespace {

using externaltools::Quote;
using externaltools::Shell;

using macrocalls::Fixture;
using macrocalls::WriteBook;

// What xlrd reads of a file: per cell "A1 TYPE VALUE", then per name
// "NAME macro func group FORMULA-BYTES", the names sorted.
std::string XlrdView(const std::filesystem::path& file)
{
    return Shell(
        "/usr/bin/python3 -c \"import sys, xlrd\n"
        "b = xlrd.open_workbook(sys.argv[1], formatting_info=True)\n"
        "s = b.sheet_by_index(0)\n"
        "for r in range(s.nrows):\n"
        "    print(' '.join('%s %d %r' % (xlrd.cellname(r, c), s.cell_type(r, c), s.cell_value(r, c))\n"
        "                   for c in range(s.ncols) if s.cell_type(r, c)))\n"
        "for n in sorted(b.name_obj_list, key=lambda n: n.name):\n"
        "    print(n.name, n.macro, n.func, n.funcgroup, len(n.raw_formula))\" " +
        Quote(file));
}

std::string FormulaText(TXLSWorkbook& book, int row, int column)
{
    const TXLSCompiledFormula* formula = book.Worksheets().Item(1)->GetCellFormula(row, column);
    std::u16string text;
    if (!formula || book.Formulas().FormulaText(*formula, row, column, text) != 1)
        return "(none)";
    return WideToUtf8(text);
}

} // namespace

TEST(MacroCalls, NamesAndCallsSurviveAResaveAndOtherFormulasKeepTheirValues)
{
    testsupport::TempDir dir;
    for (bool biff8 : {true, false}) {
        SCOPED_TRACE(biff8 ? "BIFF8" : "BIFF5");
        const std::filesystem::path original = dir / "macros.xls", again = dir / "again.xls";
        ASSERT_NO_FATAL_FAILURE(WriteBook(original, biff8, Fixture(biff8)));
        const std::string view = XlrdView(original);
        TXLSWorkbook book;
        ASSERT_EQ(book.Open(original), xlsOK);
        EXPECT_EQ(FormulaText(book, 3, 1), "Square(A4)");
        const TXLSCustomName* square = book.Formulas().Names().FindByText(u"Square");
        EXPECT_TRUE(square && !square->formula);
        EXPECT_TRUE(book.Formulas().Names().FindByText(u"COB_To_Clipboard"));
        // the calls of a name the file does not have give no text: their cells and the array
        // over them keep their values, and the save says so
        EXPECT_EQ(FormulaText(book, 0, 3), "(none)");
        ASSERT_EQ(book.SaveAsType(again, biff8 ? xlsSaveBiff8 : xlsSaveBiff5), xlsRecordsLeftOut);
        EXPECT_EQ(book.LastSaveLeftOut(), (TXLSLeftOut{0, 6, 0}));

        // xlrd finds every cell and name of the original again
        const std::string c2 = biff8 ? " C2 2 4.0" : "";
        EXPECT_EQ(view, "A1 2 1.0 B1 2 1.0 C1 2 0.5 D1 1 'kept' E1 2 5.0\n"
                        "A2 2 2.0 B2 2 4.0" +
                            c2 +
                            " D2 4 1 E2 2 6.0\n"
                            "A3 2 3.0 B3 2 9.0 D3 5 42\n"
                            "A4 2 4.0 B4 2 16.0 D4 2 7.5\n"
                            "COB_To_Clipboard 1 0 0 0\n"
                            "Rate 0 0 0 9\n"
                            "Square 1 1 14 0\n");
        EXPECT_EQ(XlrdView(again), view);

        // only the calls are formulas (no cell of the array points to a master that is not one),
        // and they read back through the names' new indexes
        std::string formulas;
        for (const BiffRecord& r : SaveAndRead(book, biff8 ? xlsSaveBiff8 : xlsSaveBiff5).records)
            if (r.id == rid::FORMULA || r.id == rid::ARRAY)
                formulas += (r.id == rid::ARRAY ? "array " : "") + std::to_string(r.u16(0)) + "," +
                            std::to_string(r.u16(2)) + " ";
        EXPECT_EQ(formulas, biff8 ? "0,1 0,2 1,1 1,2 2,1 3,1 " : "0,1 0,2 1,1 2,1 3,1 ");
        TXLSWorkbook back;
        ASSERT_EQ(back.Open(again), xlsOK);
        for (int row = 0; row < 4; ++row)
            EXPECT_EQ(FormulaText(back, row, 1), "Square(A" + std::to_string(row + 1) + ")");
        EXPECT_EQ(FormulaText(back, 0, 2), "Square(A1)*Rate");
        if (biff8) {
            EXPECT_EQ(FormulaText(back, 1, 2), "Square(A2)");
        }
    }
}

namespace {

using macrocalls::Chars;
using macrocalls::Number;
using macrocalls::Word;

// The globals of a BIFF8 book of one sheet, Sheet1, up to its names.
macrocalls::Records OneSheetGlobals()
{
    macrocalls::Records r;
    r.push_back({0x0809, "0006 0500 0000 0000 0000 0000 0006 0000"});
    r.push_back({0x0042, "b004"});
    for (int xf = 0; xf < 16; ++xf)
        r.push_back({0x00E0, std::string("0000 0000 ") + (xf < 15 ? "f5ff" : "0100") +
                                 " 20 00 00 00 00000000 00000000 c020"});
    r.push_back({0x0085, "00000000 0000 06 00 536865657431"});
    return r;
}

// A FORMULA record in column A with its cached number, its tokens and what follows them.
std::string FormulaInA(int row, const std::string& tokens, const std::string& after = "", double cached = 0)
{
    return Word(row) + "0000 0f00" + Number(cached) + "0000 00000000" + Word(int(HexBytes(tokens).size())) +
           tokens + after;
}

// A BIFF8 book whose name 1 "MYFN" is a function without formula; A1 =MYFN(5) through tName, A2
// =SUM({1,2,3}) with the array's values after the tokens, A3 =MYFN(A1)&"x".
macrocalls::Records FunctionCallBook()
{
    macrocalls::Records r = OneSheetGlobals();
    r.push_back({0x0018, "0e00 00 04 0000 0000 0000 00000000 00 " + Chars("MYFN")});
    r.push_back({0x000A, ""});
    r.push_back({0x0809, "0006 1000 0000 0000 0000 0000 0006 0000"});
    r.push_back({0x0006, FormulaInA(0, "23 0100 0000 1E 0500 42 02 FF00")});
    r.push_back({0x0006, FormulaInA(1, "60 00000000000000 42 01 0400",
                                    "02 0000 01" + Number(1) + "01" + Number(2) + "01" + Number(3))});
    r.push_back({0x0006, FormulaInA(2, "23 0100 0000 24 0000 00C0 42 02 FF00 17 0100 78 08")});
    r.push_back({0x000A, ""});
    return r;
}

} // namespace

// A cell's formula text through a range is the formula book's text with "=": a call through a
// function name names the function once, and an array constant shows its values.
TEST(MacroCalls, RangeFormulaTextIsTheFormulaBooksText)
{
    testsupport::TempDir dir;
    const std::filesystem::path file = dir / "calls.xls";
    ASSERT_NO_FATAL_FAILURE(WriteBook(file, true, FunctionCallBook()));
    TXLSWorkbook book;
    ASSERT_EQ(book.Open(file), xlsOK);
    IXLSWorksheet* sheet = book.Worksheets().Item(1);
    const struct {
        int row;
        const char* text;
    } cases[] = {
        {0, "MYFN(5)"},
        {1, "SUM({1,2,3})"},
        {2, "MYFN(A1)&\"x\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormulaText(book, c.row, 0), c.text);
        const std::string cell = "A" + std::to_string(c.row + 1);
        const Variant shown = sheet->Range(cell, cell)->GetFormula();
        EXPECT_EQ(shown.isNull() ? "(none)" : WideToUtf8(shown.asString()), std::string("=") + c.text);
    }
}

// A name may call a function name read after it: its formula decodes once every name is read, and
// a save keeps the call. A cell that calls a name the file does not have has no formula text; the
// save writes its value and says so.
TEST(MacroCalls, NamesCallFunctionNamesReadAfterThem)
{
    const auto name = [](int options, const std::string& text, const std::string& tokens) {
        return Word(options) + " 00 " + ToHex({std::uint8_t(text.size())}) + Word(int(HexBytes(tokens).size())) +
               "0000 0000 00000000 00 " + Chars(text) + tokens;
    };
    macrocalls::Records r = OneSheetGlobals();
    r.push_back({0x0018, name(0, "Calls", "23 0200 0000 1E 0500 42 02 FF00")}); // MYFN(5)
    r.push_back({0x0018, name(0x000E, "MYFN", "")});
    r.push_back({0x000A, ""});
    r.push_back({0x0809, "0006 1000 0000 0000 0000 0000 0006 0000"});
    // A1 =Calls; A2 a call through the name 48, which the file does not have
    r.push_back({0x0006, FormulaInA(0, "23 0100 0000")});
    r.push_back({0x0006, FormulaInA(1, "43 3000 0000 42 01 FF00", "", 7)});
    r.push_back({0x000A, ""});
    testsupport::TempDir dir;
    const std::filesystem::path file = dir / "calls.xls", again = dir / "again.xls";
    ASSERT_NO_FATAL_FAILURE(WriteBook(file, true, r));
    TXLSWorkbook book, back;
    ASSERT_EQ(book.Open(file), xlsOK);
    EXPECT_EQ(FormulaText(book, 1, 0), "(none)");
    ASSERT_EQ(book.SaveAsType(again, xlsSaveBiff8), xlsRecordsLeftOut);
    EXPECT_EQ(book.LastSaveLeftOut(), (TXLSLeftOut{0, 1, 0}));
    ASSERT_EQ(back.Open(again), xlsOK);
    for (TXLSWorkbook* b : {&book, &back}) {
        const TXLSCustomName* calls = b->Formulas().Names().FindByText(u"Calls");
        ASSERT_TRUE(calls);
        EXPECT_EQ(WideToUtf8(calls->GetRefersTo()), "=MYFN(5)");
        EXPECT_EQ(FormulaText(*b, 0, 0), "Calls");
    }
    EXPECT_EQ(back.Worksheets().Item(1)->GetValue(1, 0), Variant(7.0));
}
