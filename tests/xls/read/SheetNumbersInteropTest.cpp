// How files number their sheets: BIFF5 books with an Excel 4 macro sheet among the worksheets and
// BIFF5 books with sheet-level names, read and saved again, judged by LibreOffice and gnumeric and
// by our own record walk.
#include "Biff5Books.h"
#include "ReadBack.h"
#include "xls/model/PageSetup.h"

#include <regex>

namespace {

namespace fs = std::filesystem;
using externaltools::Have;
using externaltools::Quote;
using externaltools::Shell;
using namespace biff5books;
using namespace readback;

// The text of a sheet-level name of the sheet at a position; "(none)" without one.
std::string LocalName(TXLSWorkbook& book, int sheet, const char16_t* name)
{
    const auto id = std::int32_t(book.Worksheets().Item(sheet)->SheetId());
    const TXLSCustomNames* names = book.Formulas().Names().SheetNames(id);
    const TXLSCustomName* n = names ? names->FindByText(name) : nullptr;
    return n ? WideToUtf8(n->GetRefersTo()) : "(none)";
}

// The first line of each sheet as LibreOffice shows it, the sheets' lines joined by "|".
std::string LibreOfficeRows(const fs::path& file, const std::vector<std::string>& sheets)
{
    const fs::path out =
        LibreOfficeConvert(file, "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1");
    std::string rows;
    for (const std::string& sheet : sheets) {
        const std::string text = ReadText(out / (file.stem().string() + "-" + sheet + ".csv"));
        rows += (rows.empty() ? "" : "|") + text.substr(0, text.find_first_of("\r\n"));
    }
    return rows;
}

// The FORMULA records' tokens by our record walk, sheet by sheet ("sheet:row:column tokens").
std::vector<std::string> FormulaTokens(const fs::path& file)
{
    std::vector<std::string> out;
    int sheet = 0;
    for (const WalkedRecord& r : WalkWorkbook(file)) {
        if (r.id == rid::BOF && r.u16(2) == 0x0010)
            ++sheet;
        if (r.id == rid::FORMULA)
            out.push_back(std::to_string(sheet) + ":" + std::to_string(r.u16(0)) + ":" + std::to_string(r.u16(2)) +
                          " " + ToHex({r.data.begin() + 22, r.data.end()}));
    }
    return out;
}

// Sheet1, the macro sheet Macro1, Sheet2, Sheet3. Sheet1!A1 =Sheet2!A1 (222); Sheet3's name Local
// = Sheet3!$A$1 and its print area A1:B2; Sheet3!B1 =Local*2 (666).
Records MacroSheetBook()
{
    const std::vector<BookSheet> sheets{{"Sheet1"}, {"Macro1", true}, {"Sheet2"}, {"Sheet3"}};
    Records r = Globals(sheets, {Name(0, "Local", 4, 4, Ref3d(4, 3, 3, 0, 0, 0x3A)),
                                 Name(0x20, "\x06", 4, 4, Area3d(4, 3, 0, 1, 0, 1))});
    Sheet(r, sheets, false,
          {{0x0203, NumberCell(0, 1, 111)}, {0x0006, Formula(0, 0, 222, Ref3d(3, 2, 2, 0, 0))}});
    Sheet(r, sheets, true, {{0x0203, NumberCell(0, 0, 1)}});
    Sheet(r, sheets, false, {{0x0203, NumberCell(0, 0, 222)}});
    Sheet(r, sheets, false,
          {{0x0203, NumberCell(0, 0, 333)},
           {0x0006, Formula(0, 1, 666, "23 0100 0000 0000 0000 0000 0000 0000 1e 0200 05")}});
    return r;
}

// Per sheet of a file, in their order, the sheet's name and the reference of its sheet-level name K
// as LibreOffice reads them ("First $First.$A$1").
std::string LibreOfficeLocalNames(const fs::path& file)
{
    const std::string all = ReadText(LibreOfficeConvert(file, "fods") / (file.stem().string() + ".fods"));
    const std::regex item(
        R"x(<table:table table:name="([^"]*)"|<table:named-range table:name="K"[^>]*table:cell-range-address="([^"]*)")x");
    std::string shown;
    for (auto it = std::sregex_iterator(all.begin(), all.end(), item); it != std::sregex_iterator(); ++it)
        shown += (shown.empty() ? "" : " ") + ((*it)[1].matched ? (*it)[1].str() : (*it)[2].str());
    return shown;
}

// The same as gnumeric reads them ("First First!$A$1"), after whatever it complains of.
std::string GnumericLocalNames(const fs::path& file)
{
    const fs::path out = file.parent_path() / (file.stem().string() + ".gnumeric");
    const std::string complaints = Shell("ssconvert -T Gnumeric_XmlIO:sax " + Quote(file) + " " + Quote(out));
    const std::string script = "import gzip, re, sys\n"
                               "text = gzip.open(sys.argv[1], 'rt').read()\n"
                               "print(' '.join(m.group(1) or m.group(2) for m in re.finditer("
                               "r'<gnm:Name>([^<]+)</gnm:Name>|<gnm:name>K</gnm:name>\\s*<gnm:value>([^<]*)', text)))";
    return complaints + Shell("/usr/bin/python3 -c \"" + script + "\" " + Quote(out));
}

} // namespace

// A BIFF5 file numbers its sheets with the macro sheets among them: a 3-D reference, a
// sheet-level name and a print area past the macro sheet find their own sheets, and the save
// numbers them among the sheets it writes.
TEST(SheetNumbers, Biff5SheetsPastAMacroSheet)
{
    HandMade file;
    ASSERT_NO_FATAL_FAILURE(file.Open(MacroSheetBook(), false));
    TXLSWorkbook& book = file.book;
    ASSERT_EQ(book.Worksheets().Count(), 3);
    EXPECT_EQ(FormulaText(book, 1, 0, 0), "'Sheet2'!$A$1");
    EXPECT_EQ(LocalName(book, 3, u"Local"), "='Sheet3'!$A$1");
    EXPECT_EQ(FormulaText(book, 3, 0, 1), "Local*2");
    EXPECT_EQ(IXLSPageSetup(book.Worksheets().Item(3)->PageSetup()).PrintArea(), "A1:B2");

    ASSERT_EQ(book.SaveAsType(file.again, xlsSaveBiff5), xlsOK);
    // Sheet2 is the second sheet written, Sheet3 the third: their EXTERNSHEET entries and numbers
    const std::vector<std::string> tokens = FormulaTokens(file.again);
    ASSERT_FALSE(tokens.empty());
    EXPECT_EQ(tokens[0], "1:0:0 " + ToHex(HexBytes(Ref3d(2, 1, 1, 0, 0))));
    EXPECT_EQ(NameRecords(file.again), (std::vector<std::string>{"Local 3 3", "code 6 3 3"}));
    if (!Have("soffice"))
        GTEST_SKIP() << "LibreOffice is needed";
    // (LibreOffice reads no BIFF5 formula that calls a sheet-level name, Sheet3!B1 neither in the
    // original)
    EXPECT_EQ(LibreOfficeRows(file.again, {"Sheet1", "Sheet2", "Sheet3"}), "222,111|222|333,#NAME?");
}

// BIFF5 sheet-level names: a name's EXTERNSHEET entry and its sheet field name its own sheet,
// which LibreOffice takes from the first and gnumeric from the entry the first numbers. Saved,
// read and saved again, each sheet keeps its own name K; gnumeric reads it without complaint.
TEST(SheetNumbers, Biff5SheetLevelNamesStayOnTheirSheets)
{
    testsupport::TempDir dir;
    const fs::path original = dir / "local.xls", again = dir / "again.xls";
    {
        TXLSWorkbook book;
        for (const char16_t* name : {u"First", u"Second", u"Third"}) {
            IXLSWorksheet* sheet = book.Worksheets().Add();
            ASSERT_TRUE(sheet->SetName(name));
            sheet->SetValue(0, 0, Variant(111.0 * sheet->Index()));
            ASSERT_TRUE(book.Formulas().Names().EnsureSheetNames(std::int32_t(sheet->SheetId()))
                            .AddName(u"K", u"='" + std::u16string(name) + u"'!$A$1", true));
        }
        ASSERT_EQ(book.SaveAsType(original, xlsSaveBiff5), xlsOK);
    }
    TXLSWorkbook book;
    ASSERT_EQ(book.Open(original), xlsOK);
    for (int sheet = 1; sheet <= 3; ++sheet)
        EXPECT_EQ(LocalName(book, sheet, u"K"),
                  "='" + WideToUtf8(book.Worksheets().Item(sheet)->Name()) + "'!$A$1");
    ASSERT_EQ(book.SaveAsType(again, xlsSaveBiff5), xlsOK);
    EXPECT_EQ(NameRecords(again), (std::vector<std::string>{"K 1 1", "K 2 2", "K 3 3"}));
    if (Have("soffice")) {
        EXPECT_EQ(LibreOfficeLocalNames(again), "First $First.$A$1 Second $Second.$A$1 Third $Third.$A$1");
    }
    if (Have("ssconvert")) {
        EXPECT_EQ(GnumericLocalNames(again), "First First!$A$1 Second Second!$A$1 Third Third!$A$1\n");
    }
}
