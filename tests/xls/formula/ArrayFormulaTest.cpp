#include "xls/calc/Calculator.h"
#include "xls/core/RecordIds.h"
#include "xls/core/XLSCodePage.h"
#include "xls/formula/FormulaBook.h"
#include "xls/model/Range.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"

#include "../BiffRecords.h"
#include "../ExternalTools.h"
#include "../HexBytes.h"
#include "BiffWalk.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using externaltools::Have;
using externaltools::Quote;
using externaltools::Shell;

namespace {

// An array formula over the 0-based rectangle: the master in its top-left cell, members in the
// others pointing at it.
void SetArrayFormula(IXLSWorksheet& sheet, const std::u16string& text, int firstRow, int firstColumn,
                     int lastRow, int lastColumn)
{
    TXLSFormulaBook& book = sheet.Workbook()->Formulas();
    auto master = book.CompileFormula(text, static_cast<std::int32_t>(sheet.SheetId()));
    ASSERT_TRUE(master);
    master->arrayLink = std::make_unique<TXLSArrayFormula>(
        TXLSArrayFormula{firstRow, firstColumn, lastRow, lastColumn, firstRow, firstColumn, 1, master.get()});
    const TXLSCompiledFormula* masterFormula = master.get();
    sheet.SetCellFormula(firstRow, firstColumn, std::move(master));
    for (int r = firstRow; r <= lastRow; ++r) {
        for (int c = firstColumn; c <= lastColumn; ++c) {
            if (r == firstRow && c == firstColumn)
                continue;
            auto member = std::make_unique<TXLSCompiledFormula>();
            member->arrayLink = std::make_unique<TXLSArrayFormula>(TXLSArrayFormula{
                firstRow, firstColumn, lastRow, lastColumn, firstRow, firstColumn, 0, masterFormula});
            sheet.SetCellFormula(r, c, std::move(member));
        }
    }
}

struct Book {
    TXLSWorkbook workbook;
    IXLSWorksheet* sheet = workbook.Worksheets().Add();
    Book()
    {
        sheet->SetValue(0, 0, 1);
        sheet->SetValue(1, 0, 2);
        SetArrayFormula(*sheet, u"A1:A2*2", 0, 1, 1, 1);
    }
};

} // namespace

// Every cell of the array refers to the master cell; the master's FORMULA is followed by the
// ARRAY record with the rectangle and the formula's tokens.
TEST(ArrayFormula, Records)
{
    Book book;
    for (int type : {xlsSaveBiff5, xlsSaveBiff8}) {
        SCOPED_TRACE(type);
        const BiffStream s = SaveAndRead(book.workbook, type);
        const int first = s.Find(rid::FORMULA);
        ASSERT_GE(first, 0);
        const BiffRecord& master = s.records[first];
        EXPECT_EQ(ToHex({master.data.begin() + 20, master.data.end()}), "05 00 01 00 00 01 00");
        ASSERT_EQ(s.records[first + 1].id, rid::ARRAY);
        const std::string tokens = type == xlsSaveBiff8
                                       ? "13 00 45 00 00 01 00 00 C0 00 C0 1F 00 00 00 00 00 00 00 40 05"
                                       : "11 00 45 00 C0 01 C0 00 00 1F 00 00 00 00 00 00 00 40 05";
        // Rows 0..1, column B, options 2, 4 reserved bytes, then the tokens.
        EXPECT_EQ(ToHex(s.records[first + 1].data),
                  ToHex(HexBytes("00 00 01 00 01 01 02 00 00 00 00 00 " + tokens)));
        const int second = s.Find(rid::FORMULA, first + 1);
        ASSERT_GE(second, 0);
        EXPECT_EQ(s.records[second].u16(0), 1);
        EXPECT_EQ(ToHex({s.records[second].data.begin() + 20, s.records[second].data.end()}),
                  "05 00 01 00 00 01 00");
        EXPECT_EQ(s.Count(rid::ARRAY), 1);
    }
}

// The formula text of an array formula stands in braces, in the master and in every other cell of
// the array; an ordinary formula next to it has none.
TEST(ArrayFormula, EveryCellShowsTheMastersTextInBraces)
{
    Book book;
    book.sheet->SetValue(0, 2, Variant(u"=B1+1"));
    const Variant texts = book.sheet->Range("B1", "C2")->GetFormula();
    ASSERT_EQ(texts.type(), Variant::Type::Array);
    EXPECT_EQ(texts.at(0, 0), Variant(u"{=A1:A2*2}"));
    EXPECT_EQ(texts.at(1, 0), Variant(u"{=A1:A2*2}"));
    EXPECT_EQ(texts.at(0, 1), Variant(u"=B1+1"));
    EXPECT_TRUE(texts.at(1, 1).isNull());
    TXLSCalculator& calc = book.workbook.Calculator();
    EXPECT_EQ(calc.GetFormulaText(*book.sheet->GetCellFormula(1, 1), 1, 1), u"{=A1:A2*2}");
}

// A master cell written over, or given another formula, leaves the other cells of its array
// without a master: they show no text (before, they read the freed formula).
TEST(ArrayFormula, CellsOfAnArrayWhoseMasterIsGoneShowNoText)
{
    for (const Variant& over : {Variant(5.0), Variant(u"=A1+1")}) {
        Book book;
        TXLSCalculator& calc = book.workbook.Calculator();
        book.sheet->SetValue(0, 1, over);
        const TXLSCompiledFormula* member = book.sheet->GetCellFormula(1, 1);
        ASSERT_TRUE(member);
        EXPECT_EQ(calc.GetFormulaText(*member, 1, 1), u"");
        EXPECT_TRUE(book.sheet->Range("B2", "B2")->GetFormula().isNull());
    }
}

// LibreOffice calculates the array and writes it again as an array formula whose tokens decode to
// the same text.
TEST(ArrayFormula, LibreOfficeReadsAndWritesIt)
{
    if (!Have("soffice"))
        GTEST_SKIP() << "LibreOffice is not installed";
    testsupport::TempDir dir;
    Book book;
    const fs::path file = dir / "array.xls";
    ASSERT_EQ(book.workbook.SaveAsType(file, xlsSaveBiff8), 1);
    const fs::path out = dir / "lo";
    fs::create_directories(out);
    const std::string profile =
        " -env:UserInstallation=file://" + (dir / "profile").string() + " --headless ";
    Shell("cd " + Quote(out) + " && soffice" + profile +
          "--convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1' " + Quote(file) + " && soffice" +
          profile + "--convert-to 'xls:MS Excel 97' " + Quote(file));
    std::ifstream csv(out / "array.csv");
    const std::string values{std::istreambuf_iterator<char>(csv), {}};
    EXPECT_EQ(values, "1,2\n2,4\n");

    TXLSWorkbook decoder;
    decoder.Worksheets().Add();
    std::vector<std::string> texts;
    for (const WalkedRecord& r : WalkWorkbook(out / "array.xls")) {
        if (r.id != rid::ARRAY)
            continue;
        EXPECT_EQ(ToHex({r.data.begin(), r.data.begin() + 6}), "00 00 01 00 01 01");
        auto formula =
            decoder.Formulas().DecodeFormula({r.data.data() + 12, r.data.size() - 12}, BiffVersion::Biff8);
        std::u16string text;
        if (formula && decoder.Formulas().FormulaText(*formula, 0, 1, text) == 1)
            texts.push_back(WideToUtf8(text));
    }
    EXPECT_EQ(texts, std::vector<std::string>{"A1:A2*2"});
}
