// Workbooks that call macro and add-in functions through defined names (a NAME with the function
// bits and no formula; tName, its arguments, tFuncVar 255), made of hand-written records in both
// versions, read and saved again: the names and the calls are kept, and a formula that cannot be
// written again leaves its cached value in the cell. xlrd judges the saved files.
#include "../BiffRecords.h"
#include "../ExternalTools.h"
#include "MacroCallsBook.h"
#include "xls/core/RecordIds.h"
#include "xls/core/XLSCodePage.h"
#include "xls/core/XLSResult.h"
#include "xls/formula/FormulaBook.h"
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
        ASSERT_EQ(book.SaveAsType(again, biff8 ? xlsSaveBiff8 : xlsSaveBiff5), xlsOK);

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
