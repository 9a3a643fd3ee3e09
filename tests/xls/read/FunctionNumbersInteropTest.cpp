// A call of a function number the library knows nowhere, read from a hand-made workbook: its text
// names the number and cannot be typed back as another formula, and the save keeps the call,
// judged by our own record walk and LibreOffice.
#include "KeptNamesBooks.h"
#include "ReadBack.h"
#include "xls/model/Range.h"

namespace {

using namespace keptnames;
using namespace readback;

// Sheet1: A1 5; A2 a variable-count call of function 400 over A1, read with the value 5; A3
// DATEDIF(A1;A1;"d") (a function only files call), read with 0.
Records FunctionNumbersBook()
{
    Records r = Globals({"Sheet1"}, {"0000 0000 0000"});
    r.push_back({0x000A, ""});
    Sheet(r, {{0x0203, "0000 0000 0f00" + Number(5)},
              {0x0006, Formula(1, 0, Number(5), "44 0000 00c0 42 01 9001")},
              {0x0006, Formula(2, 0, Number(0), "44 0000 00c0 44 0000 00c0 17 01 01 6400 41 5f01")}});
    return r;
}

std::string Shown(IXLSWorksheet* sheet, const std::string& cell)
{
    const Variant formula = sheet->Range(cell, cell)->GetFormula();
    return formula.isNull() ? "(none)" : WideToUtf8(formula.asString());
}

} // namespace

TEST(FunctionNumbers, ACallOfANumberKnownNowhereShowsTheNumberAndIsKept)
{
    HandMade file;
    ASSERT_NO_FATAL_FAILURE(file.Open(FunctionNumbersBook()));
    IXLSWorksheet* sheet = file.book.Worksheets().Item(1);
    EXPECT_EQ(Shown(sheet, "A2"), "=_FUNCTION400(A1)");
    EXPECT_EQ(Shown(sheet, "A3"), "=DATEDIF(A1;A1;\"d\")");

    // typed back, the text is no formula (a cell of text), never another call
    sheet->Range("B2", "B2")->SetValue(Variant(u"=_FUNCTION400(A1)"));
    EXPECT_EQ(sheet->GetCellFormula(1, 1), nullptr);
    EXPECT_EQ(WideToUtf8(sheet->GetValue(1, 1).asString()), "=_FUNCTION400(A1)");

    ASSERT_EQ(file.book.SaveAsType(file.again, xlsSaveBiff8), xlsOK);
    EXPECT_EQ(FormulaTokens(file.again, 1, 1, 0), ToHex(HexBytes("44 0000 00c0 42 01 9001")));
    EXPECT_EQ(FormulaTokens(file.again, 1, 2, 0), FormulaTokens(file.original, 1, 2, 0));
    TXLSWorkbook again;
    ASSERT_EQ(again.Open(file.again), xlsOK);
    EXPECT_EQ(Shown(again.Worksheets().Item(1), "A2"), "=_FUNCTION400(A1)");

    if (!externaltools::Have("soffice"))
        GTEST_SKIP() << "LibreOffice is needed";
    const std::string shown = LibreOfficeFormulas(file.original);
    EXPECT_NE(shown.find("DATEDIF"), std::string::npos) << shown;
    // B2's text aside, LibreOffice reads the resave as the original
    EXPECT_EQ(LibreOfficeFormulas(file.again), shown);
}
