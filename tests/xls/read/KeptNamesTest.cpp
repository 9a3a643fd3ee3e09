// Formulas, names and print names of files that hold references to deleted sheets, names without
// a formula or with one the library does not decode, and built-in names of every kind: read and
// saved again, they come back as the file had them, as xlrd reads them.
#include "../BiffRecords.h"
#include "../ExternalTools.h"
#include "../formula/BiffWalk.h"
#include "Biff5Books.h"
#include "KeptNamesBooks.h"
#include "ReadBack.h"
#include "xls/core/RecordIds.h"
#include "xls/core/XLSCodePage.h"
#include "xls/core/XLSResult.h"
#include "xls/formula/FormulaBook.h"
#include "xls/model/PageSetup.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"

#include <gtest/gtest.h>

namespace {

using externaltools::Quote;
using externaltools::Shell;
using namespace readback;

// What resave_check.py finds different between the original and the file saved again.
std::string Differences(const std::filesystem::path& original, const std::filesystem::path& again,
                        const std::string& options = "")
{
    return Shell("/usr/bin/python3 " + Quote(testsupport::sourceDir() / "tests/xls/read/resave_check.py") +
                 " " + Quote(original) + " " + Quote(again) + " " + options);
}

} // namespace

// A reference to a deleted sheet (its EXTERNSHEET entry has no sheet) stands for #REF!: its
// formula keeps its text and calculates to #REF!, a name holding one (also as an error token)
// stays, and both go back as the file had them.
TEST(KeptNames, ReferencesToADeletedSheetStandForRef)
{
    HandMade file;
    ASSERT_NO_FATAL_FAILURE(file.Open(keptnames::DeletedSheetBook()));
    TXLSWorkbook& book = file.book;
    const std::filesystem::path &original = file.original, &again = file.again;
    struct Cell {
        int column;
        const char* text;
        int code; // of the calculation
    };
    const Cell cells[] = {
        {1, "#REF!B5+A1", errorRef}, {2, "SUM(#REF!A:B)", errorRef}, {3, "#REF!", errorRef}};
    for (const Cell& c : cells) {
        EXPECT_EQ(FormulaText(book, 1, 0, c.column), c.text);
        TXLSCompiledFormula* formula = book.Worksheets().Item(1)->GetCellFormula(0, c.column);
        ASSERT_TRUE(formula) << c.text;
        Variant value;
        EXPECT_EQ(book.CalculateFormula(1, 0, c.column, *formula, value), c.code) << c.text;
    }
    EXPECT_EQ(FormulaText(book, 1, 0, 4), "'Other'!A1*2");
    EXPECT_EQ(RefersTo(book, u"Gone"), "=#REF!$A$1:$B$2");
    EXPECT_EQ(RefersTo(book, u"GoneErr"), "=#REF!");
    EXPECT_EQ(RefersTo(book, u"Mixed"), "=#REF!$C$3+'Other'!$A$1");

    ASSERT_EQ(book.SaveAsType(again, xlsSaveBiff8), xlsOK);
    EXPECT_EQ(Differences(original, again), "same\n");
    for (int column = 1; column <= 3; ++column)
        EXPECT_EQ(FormulaTokens(again, 1, 0, column), FormulaTokens(original, 1, 0, column)) << column;

    // BIFF5 writes the references with the own workbook's entry and no sheet; they read back the same
    ASSERT_EQ(book.SaveAsType(file.dir / "biff5.xls", xlsSaveBiff5), xlsOK);
    TXLSWorkbook five;
    ASSERT_EQ(five.Open(file.dir / "biff5.xls"), xlsOK);
    for (const Cell& c : cells)
        EXPECT_EQ(FormulaText(five, 1, 0, c.column), c.text);
    EXPECT_EQ(RefersTo(five, u"Mixed"), "=#REF!$C$3+'Other'!$A$1");
}

// Names without a formula, and one whose formula holds a token the library does not decode, are
// kept as read; the formula kept as its bytes names the sheet-level name it calls by that name's
// new index. A name that calls itself through the whole book's entry goes back that way (as a
// plain name token xlrd refuses the file). Formulas that call these names keep them.
TEST(KeptNames, NamesWithoutAFormulaOrWithOneThatDoesNotDecodeAreKept)
{
    HandMade file;
    ASSERT_NO_FATAL_FAILURE(file.Open(keptnames::NamesBook()));
    TXLSWorkbook& book = file.book;
    const std::filesystem::path &original = file.original, &again = file.again;
    for (const char16_t* name : {u"Local", u"age", u"crapName", u"Odd", u"Loop", u"Fine"})
        EXPECT_TRUE(book.Formulas().Names().FindByText(name) ||
                    book.Formulas()
                        .Names()
                        .SheetNames(std::int32_t(book.Worksheets().Item(1)->SheetId()))
                        ->FindByText(name))
            << WideToUtf8(name);
    EXPECT_EQ(FormulaText(book, 1, 0, 0), "age");
    EXPECT_EQ(FormulaText(book, 1, 1, 0), "Odd*2");
    EXPECT_EQ(RefersTo(book, u"Loop"), "=Loop");

    ASSERT_EQ(book.SaveAsType(again, xlsSaveBiff8), xlsOK);
    EXPECT_EQ(Differences(original, again), "same\n");
    // each calls its name by the index of its NAME record, in the file's order: age 1, Odd 6, Fine 4
    const char* const indexes[] = {"01 00", "06 00", "04 00"};
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(FormulaTokens(again, 1, row, 0).substr(3, 5), indexes[row]) << row;
}

// A BIFF5 name whose tokens do not decode and end in a one-byte token (1, then + without its
// second operand): while its bytes are looked at for names of other books nothing is read past
// the record. It is kept and goes back as read.
TEST(KeptNames, ABiff5NameEndingInAOneByteTokenIsReadWithinItsRecord)
{
    using namespace biff5books;
    const std::vector<BookSheet> sheets = {{"S1"}};
    Records r = Globals(sheets, {Name(0, "Odd", 0, 0, "1e0100 03")});
    Sheet(r, sheets, false, {{0x0203, NumberCell(0, 0, 1)}});
    HandMade file;
    ASSERT_NO_FATAL_FAILURE(file.Open(r, false));
    const TXLSCustomName* odd = file.book.Formulas().Names().FindByText(u"Odd");
    ASSERT_TRUE(odd);
    EXPECT_TRUE(odd->keptTokens);
    ASSERT_EQ(file.book.SaveAsType(file.again, xlsSaveBiff5), xlsOK);
    EXPECT_EQ(NameRecords(file.again), std::vector<std::string>{"Odd 0 0"});
}

// Built-in print names are read through their references: the first print area and print titles
// of a sheet's own cells are its page setup's; one through a deleted sheet's entry, an error token,
// an empty one, and a filter range of a sheet without an autofilter are kept as read.
TEST(KeptNames, PrintNamesAreReadThroughTheirReferences)
{
    HandMade file;
    ASSERT_NO_FATAL_FAILURE(file.Open(keptnames::PrintNamesBook()));
    TXLSWorkbook& book = file.book;
    const std::filesystem::path &original = file.original, &again = file.again;
    struct Setup {
        int areaFirstRow, areaLastRow, areaLastColumn, titleFirstRow, titleLastRow, titleLastColumn;
    };
    const Setup setups[] = {{0, 159, 23, 1, 1, 0}, {-1, -1, -1, 0, 0, 0}, {-1, -1, -1, 0, 0, 0}};
    for (int sheet = 1; sheet <= 3; ++sheet) {
        const TXLSPageSetup& s = book.Worksheets().Item(sheet)->PageSetup();
        const Setup& want = setups[sheet - 1];
        EXPECT_EQ(s.printAreaFirstRow, want.areaFirstRow) << sheet;
        EXPECT_EQ(s.printAreaLastRow, want.areaLastRow) << sheet;
        EXPECT_EQ(s.printAreaLastColumn, want.areaLastColumn) << sheet;
        EXPECT_EQ(s.printTitleFirstRow, want.titleFirstRow) << sheet;
        EXPECT_EQ(s.printTitleLastRow, want.titleLastRow) << sheet;
        EXPECT_EQ(s.printTitleLastColumn, want.titleLastColumn) << sheet;
    }
    ASSERT_EQ(book.SaveAsType(again, xlsSaveBiff8), xlsOK);
    EXPECT_EQ(Differences(original, again), "same\n");
}

// An Excel 4 macro sheet is not kept, but takes its place in the file's numbering of sheets: the
// references and names that follow it find their sheets, one into the macro sheet stands for #REF!
// and the macro sheet's own name goes with it.
TEST(KeptNames, SheetsAfterAMacroSheetKeepTheirReferences)
{
    HandMade file;
    ASSERT_NO_FATAL_FAILURE(file.Open(keptnames::MacroSheetBook()));
    ASSERT_EQ(file.book.Worksheets().Count(), 1);
    EXPECT_EQ(RefersTo(file.book, u"Recorder"), "=#REF!$A:$A");
    EXPECT_EQ(RefersTo(file.book, u"Total"), "='Data'!$A$1");
    EXPECT_EQ(RefersTo(file.book, u"Local"), "(none)");
    EXPECT_EQ(FormulaText(file.book, 1, 0, 1), "'Data'!A1*2");
    ASSERT_EQ(file.book.SaveAsType(file.again, xlsSaveBiff8), xlsOK);
    EXPECT_EQ(Differences(file.original, file.again, "--only cells,formulas"), "same\n");
    const std::string total = "[n.result.text for n in b.name_obj_list if n.name == 'Total']";
    const std::string xlrd =
        "/usr/bin/python3 -c \"import sys, xlrd\nb = xlrd.open_workbook(sys.argv[1])\nprint(" + total +
        ")\" ";
    EXPECT_EQ(Shell(xlrd + Quote(file.again)), Shell(xlrd + Quote(file.original)));
    EXPECT_EQ(Shell(xlrd + Quote(file.again)), "['Data!$A$1']\n");
}

// The NAME records keep the file's order, the sheets' names among the workbook's: a reader takes
// a name's reference to another sheet's name (tNameX) only from a record it has read before, and
// every formula keeps the index of the name it calls. A name added since follows them. The
// workbook keeps saying that its formulas name cells by their labels (USESELFS), without which
// readers do not resolve the label tokens.
TEST(KeptNames, NamesKeepTheFileOrderAndFormulasTheirLabels)
{
    HandMade file;
    ASSERT_NO_FATAL_FAILURE(file.Open(keptnames::LabelsBook()));
    TXLSWorkbook& book = file.book;
    EXPECT_TRUE(book.GetLabelsInFormulas());
    EXPECT_EQ(RefersTo(book, u"Total"), "='One'!LocalRange,'Three'!Localrange");
    const auto usesLabels = [](const std::filesystem::path& f) {
        int count = 0;
        for (const WalkedRecord& r : WalkWorkbook(f))
            count += r.id == rid::USESELFS && r.u16(0) == 1;
        return count;
    };
    const std::vector<std::string> read = {"Annual 0 0", "LocalRange 0 1", "localRange 0 2", "Localrange 0 3",
                                           "Profit 0 0",  "Total 0 0",      "TwoSales 0 0"};
    ASSERT_EQ(NameRecords(file.original), read);

    ASSERT_EQ(book.SaveAsType(file.again, xlsSaveBiff8), xlsOK);
    EXPECT_EQ(NameRecords(file.again), read);
    EXPECT_EQ(usesLabels(file.again), 1);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(FormulaTokens(file.again, 1, row, 4), FormulaTokens(file.original, 1, row, 4)) << row;
    EXPECT_EQ(Differences(file.original, file.again), "same\n");

    ASSERT_TRUE(book.Formulas().Names().AddName(u"Added", u"=One!$A$1", true));
    const std::filesystem::path added = file.dir / "added.xls";
    ASSERT_EQ(book.SaveAsType(added, xlsSaveBiff8), xlsOK);
    std::vector<std::string> more = read;
    more.push_back("Added 0 0");
    EXPECT_EQ(NameRecords(added), more);
    EXPECT_EQ(FormulaTokens(added, 1, 1, 4), FormulaTokens(file.original, 1, 1, 4));

    // A workbook read again keeps saying so. BIFF5 has no such record, nor label tokens: the
    // formula with the label is written as its value, and the save says so.
    TXLSWorkbook reread;
    ASSERT_EQ(reread.Open(added), xlsOK);
    EXPECT_TRUE(reread.GetLabelsInFormulas());
    const std::filesystem::path biff5 = file.dir / "biff5.xls";
    ASSERT_EQ(book.SaveAsType(biff5, xlsSaveBiff5), xlsRecordsLeftOut);
    EXPECT_EQ(book.LastSaveLeftOut(), (TXLSLeftOut{0, 1, 0}));
    EXPECT_EQ(usesLabels(biff5), 0);
}
