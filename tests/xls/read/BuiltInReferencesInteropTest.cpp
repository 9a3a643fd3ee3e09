// Formulas and names that refer to a built-in name its sheet takes into its settings (the print
// area, the filter range of an autofilter): read and saved again, they keep the reference, judged
// by our own record walk, xlrd and LibreOffice.
#include "KeptNamesBooks.h"
#include "ReadBack.h"
#include "xls/model/PageSetup.h"

namespace {

namespace fs = std::filesystem;
using externaltools::Have;
using externaltools::Quote;
using externaltools::Shell;
using namespace keptnames;
using namespace readback;

// S1, S2 and Sheet3, which has a print area $A$1:$B$2 and an autofilter over A1:B10; EXTERNSHEET
// entry 0 Sheet3. Names: 1 Sheet3's Print_Area, 2 Sheet3's _FilterDatabase, 3 Expenses =
// Sheet3!Print_Area, 4 Filtered = Sheet3!_FilterDatabase. Sheet3: A1 =ISREF(Print_Area) (TRUE),
// B1 =ROWS(_FilterDatabase) (10).
Records BuiltInReferencesBook()
{
    Records r = Globals({"S1", "S2", "Sheet3"}, {"0000 0200 0200"});
    r.push_back({0x0018, BuiltIn(6, 3, "3b 0000 0000 0100 0000 0100")});
    r.push_back({0x0018, BuiltIn(13, 3, "3b 0000 0000 0900 0000 0100", 0x0021)});
    r.push_back({0x0018, Name(0, "Expenses", 0, "39 0000 0100 0000")});
    r.push_back({0x0018, Name(0, "Filtered", 0, "39 0000 0200 0000")});
    r.push_back({0x000A, ""});
    Sheet(r, {{0x0203, "0000 0000 0f00" + Number(1)}});
    Sheet(r, {{0x0203, "0000 0000 0f00" + Number(2)}});
    Sheet(r, {{0x009D, "0200"},
              {0x0006, Formula(0, 0, "0100 0100 0000 ffff", "23 0100 0000 41 6900")},
              {0x0006, Formula(0, 1, Number(10), "23 0200 0000 41 4c00")}});
    return r;
}

// The NAME record index the first tName or tNameX of a cell's FORMULA record calls; 0 without one.
int CalledName(const fs::path& file, int sheet, int row, int column)
{
    const std::vector<std::uint8_t> tokens = HexBytes(FormulaTokens(file, sheet, row, column));
    const std::uint8_t token = tokens.empty() ? 0 : tokens[0] & 0x1F;
    const std::size_t at = token == 0x03 ? 1 : token == 0x19 ? 3 : 0;
    return at && tokens.size() >= at + 2 ? tokens[at] | tokens[at + 1] << 8 : 0;
}

} // namespace

// A formula and a name that call a built-in name its sheet took (the print area into its page
// setup, the filter range of its autofilter) keep the call: the formula shows the built-in name's
// text, and the save writes both with tokens that name the NAME record the sheet writes for it.
TEST(BuiltInReferences, CallsOfNamesTheSheetTookAreKept)
{
    HandMade file;
    ASSERT_NO_FATAL_FAILURE(file.Open(BuiltInReferencesBook()));
    TXLSWorkbook& book = file.book;
    const fs::path &original = file.original, &again = file.again;
    EXPECT_EQ(IXLSPageSetup(book.Worksheets().Item(3)->PageSetup()).PrintArea(), "A1:B2");
    EXPECT_EQ(FormulaText(book, 3, 0, 0), "ISREF(Print_Area)");
    EXPECT_EQ(FormulaText(book, 3, 0, 1), "ROWS(_FilterDatabase)");
    EXPECT_EQ(RefersTo(book, u"Expenses"), "='Sheet3'!Print_Area");
    EXPECT_EQ(RefersTo(book, u"Filtered"), "='Sheet3'!_FilterDatabase");

    ASSERT_EQ(book.SaveAsType(again, xlsSaveBiff8), xlsOK);
    ASSERT_EQ(NameRecords(again),
              (std::vector<std::string>{"Expenses 0 0", "Filtered 0 0", "code 6 0 3", "code 13 0 3"}));
    EXPECT_EQ(CalledName(again, 3, 0, 0), 3);
    EXPECT_EQ(CalledName(again, 3, 0, 1), 4);

    // xlrd: the names over the built-in ones, as in the original
    const std::string xlrd =
        "/usr/bin/python3 " + Quote(testsupport::sourceDir() / "tests/xls/read/names_dump.py") + " ";
    EXPECT_EQ(Shell(xlrd + Quote(again)), Shell(xlrd + Quote(original)));
    EXPECT_NE(Shell(xlrd + Quote(again)).find("Expenses|-1|0|Sheet3!Print_Area"), std::string::npos)
        << Shell(xlrd + Quote(again));
    if (!Have("soffice"))
        GTEST_SKIP() << "LibreOffice is needed";
    const std::string shown = LibreOfficeFormulas(original);
    EXPECT_NE(shown.find("Print_Area"), std::string::npos) << shown;
    EXPECT_EQ(LibreOfficeFormulas(again), shown);
}
