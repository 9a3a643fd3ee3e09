// Defined names read from files: every NAME is kept as the file holds it, by its record index,
// and written back so that xlrd finds the same names.
#include "../BiffRecords.h"
#include "../ExternalTools.h"
#include "../HexBytes.h"
#include "xls/core/RecordIds.h"
#include "xls/core/XLSResult.h"
#include "xls/formula/FormulaBook.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"
#include "xls/read/Reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace {

using externaltools::Quote;
using externaltools::Shell;

const std::filesystem::path namesDemo = "/usr/share/doc/python3-xlrd/examples/namesdemo.xls";

// The user names xlrd reads of a file, one "name|scope|hidden|formula" line each, sorted.
std::string XlrdNames(const std::filesystem::path& file)
{
    return Shell("/usr/bin/python3 " + Quote(testsupport::sourceDir() / "tests/xls/read/names_dump.py") +
                 " " + Quote(file));
}

int ReadBytes(TXLSWorkbook& book, const std::vector<std::uint8_t>& bytes)
{
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    BiffVersion version;
    return ReadWorkbookStream(book, in, std::nullopt, version);
}

int ReadFile(TXLSWorkbook& book, const std::filesystem::path& file)
{
    BiffVersion version;
    return ReadWorkbookFile(book, file, std::nullopt, version);
}

std::u16string CellFormulaText(TXLSWorkbook& book, int row, int column)
{
    std::u16string text;
    const TXLSCompiledFormula* formula = book.Worksheets().Item(1)->GetCellFormula(row, column);
    if (formula)
        book.Formulas().FormulaText(*formula, row, column, text);
    return text;
}

} // namespace

// xlrd's sample holds names of every kind: constants, texts, unions, intersections, ranges
// between names, 3-D areas, sheet names with an apostrophe, names of three sheets that differ in
// letter case only, names that refer to later names.
TEST(NamesRead, EveryNameOfXlrdsSampleSurvivesAResave)
{
    if (!std::filesystem::exists(namesDemo))
        GTEST_SKIP() << "xlrd's examples are needed";
    const std::string before = XlrdNames(namesDemo);
    ASSERT_EQ(std::count(before.begin(), before.end(), '\n'), 32) << before;

    TXLSWorkbook book;
    ASSERT_EQ(ReadFile(book, namesDemo), xlsOK);
    testsupport::TempDir dir;
    ASSERT_EQ(book.SaveAsType(dir / "again.xls", xlsSaveBiff8), xlsOK);
    EXPECT_EQ(XlrdNames(dir / "again.xls"), before);

    // read back by the library: the same names again
    TXLSWorkbook again;
    ASSERT_EQ(ReadFile(again, dir / "again.xls"), xlsOK);
    ASSERT_EQ(again.SaveAsType(dir / "twice.xls", xlsSaveBiff8), xlsOK);
    EXPECT_EQ(XlrdNames(dir / "twice.xls"), before);
}

// A file may hold names that the library's own rules refuse ("Tax.Rat": full stops are valid in
// files); they are kept, and formulas that use them keep their text.
TEST(NamesRead, NamesOutsideTheNamingRulesAreKept)
{
    for (int type : {xlsSaveBiff5, xlsSaveBiff8}) {
        SCOPED_TRACE(type == xlsSaveBiff5 ? "BIFF5" : "BIFF8");
        TXLSWorkbook made;
        IXLSWorksheet* sheet = made.Worksheets().Add();
        made.Worksheets().Add();
        sheet->SetValue(0, 1, 0.25);
        TXLSCustomNames& names = made.Formulas().Names();
        ASSERT_TRUE(names.AddName(u"TaxxRat", u"=Sheet1!$B$1", true));
        ASSERT_TRUE(names.EnsureSheetNames(std::int32_t(made.Worksheets().Item(2)->SheetId()))
                        .AddName(u"Local", u"=Sheet2!$C$3", false));
        sheet->SetValue(0, 0, u"=TaxxRat*2");
        BiffStream s = SaveAndRead(made, type);
        // the name's text in its NAME record becomes "Tax.Rat"
        const int at = s.Find(rid::NAME);
        ASSERT_GE(at, 0);
        const BiffRecord& record = s.records[at];
        const std::size_t width = type == xlsSaveBiff5 ? 1 : 2;
        const std::size_t text = type == xlsSaveBiff5 ? 14 : 15;
        ASSERT_EQ(record.data[text + 3 * width], 'x');
        s.bytes[record.offset + 4 + text + 3 * width] = '.';

        TXLSWorkbook book;
        ASSERT_EQ(ReadBytes(book, s.bytes), xlsOK);
        const TXLSCustomName* name = book.Formulas().Names().FindByText(u"Tax.Rat");
        ASSERT_TRUE(name);
        EXPECT_EQ(name->recordIndex, 1);
        EXPECT_EQ(CellFormulaText(book, 0, 0), u"Tax.Rat*2");

        testsupport::TempDir dir;
        ASSERT_EQ(book.SaveAsType(dir / "again.xls", type), xlsOK);
        EXPECT_EQ(XlrdNames(dir / "again.xls"), "Local|1|1|Sheet2!$C$3\nTax.Rat|-1|0|Sheet1!$B$1\n");
        TXLSWorkbook again;
        ASSERT_EQ(ReadFile(again, dir / "again.xls"), xlsOK);
        EXPECT_EQ(CellFormulaText(again, 0, 0), u"Tax.Rat*2");
        EXPECT_EQ(again.Worksheets().Item(1)->GetValue(0, 0).asDouble(), 0.5);
    }
}

// Built-in names the sheets do not hold (gnumeric writes a sheet title and a print area of #REF!
// for every sheet) are kept as read; one the sheet states again by the time of saving is written
// once, from the sheet.
TEST(NamesRead, BuiltInNamesTheSheetsDoNotHoldAreKept)
{
    for (int type : {xlsSaveBiff5, xlsSaveBiff8}) {
        SCOPED_TRACE(type == xlsSaveBiff5 ? "BIFF5" : "BIFF8");
        TXLSWorkbook made;
        made.Worksheets().Add();
        IXLSWorksheet* second = made.Worksheets().Add();
        TXLSCustomNames& sheetNames =
            made.Formulas().Names().EnsureSheetNames(std::int32_t(second->SheetId()));
        ASSERT_TRUE(sheetNames.AddName(u"T", u"=\"Sheet2\"", true));
        ASSERT_TRUE(sheetNames.AddName(u"P", u"=#REF!", true));
        BiffStream s = SaveAndRead(made, type);
        // made built-in: Sheet_Title (12) and Print_Area (6)
        const std::size_t text = type == xlsSaveBiff5 ? 14 : 15;
        for (int at = s.Find(rid::NAME); at >= 0; at = s.Find(rid::NAME, at + 1)) {
            const BiffRecord& record = s.records[at];
            s.bytes[record.offset + 4] |= 0x20;
            std::uint8_t& code = s.bytes[record.offset + 4 + text];
            code = code == 'T' ? 12 : 6;
        }

        TXLSWorkbook book;
        ASSERT_EQ(ReadBytes(book, s.bytes), xlsOK);
        BiffStream again = SaveAndRead(book, type);
        auto builtIns = [&](const BiffStream& stream) {
            std::vector<std::pair<int, int>> found; // code, sheet position
            for (int at = stream.Find(rid::NAME); at >= 0; at = stream.Find(rid::NAME, at + 1)) {
                const BiffRecord& r = stream.records[at];
                if (r.u16(0) & 0x20)
                    found.emplace_back(r.data.at(text), r.u16(8));
            }
            std::sort(found.begin(), found.end());
            return found;
        };
        EXPECT_EQ(builtIns(again), (std::vector<std::pair<int, int>>{{6, 2}, {12, 2}}));

        // a print area set on the sheet replaces the one read
        IXLSPageSetup(book.Worksheets().Item(2)->PageSetup()).SetPrintAreaRC(0, 0, 1, 4);
        EXPECT_EQ(builtIns(SaveAndRead(book, type)), (std::vector<std::pair<int, int>>{{6, 2}, {12, 2}}));
        TXLSWorkbook third;
        ASSERT_EQ(ReadBytes(third, SaveAndRead(book, type).bytes), xlsOK);
        EXPECT_EQ(third.Worksheets().Item(2)->PageSetup().printAreaLastRow, 4);
    }
}

// A name's array constant: its values follow the tokens in the NAME record, outside the formula
// size, and come back on reading.
TEST(NamesRead, ArrayConstantsFollowTheTokens)
{
    struct Case {
        int type;
        BiffVersion version;
        const char* values;   // one row of 1, "ab" and TRUE
        std::size_t tokensAt; // after the name "Arr"
    };
    const Case cases[] = {
        {xlsSaveBiff8, BiffVersion::Biff8,
         "02 00 00 "                   // columns - 1, rows - 1
         "01 00 00 00 00 00 00 F0 3F " // 1
         "02 02 00 01 61 00 62 00 "    // "ab" in UTF-16
         "04 01 00 00 00 00 00 00 00", // TRUE
         15 + 6},
        {xlsSaveBiff5, BiffVersion::Biff5,
         "03 01 00 "                   // columns, rows
         "01 00 00 00 00 00 00 F0 3F " // 1
         "02 02 61 62 "                // "ab"
         "04 01 00 00 00 00 00 00 00", // TRUE
         14 + 3},
    };
    const std::string arrayToken = "60 00 00 00 00 00 00 00"; // array class, seven reserved bytes
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type == xlsSaveBiff5 ? "BIFF5" : "BIFF8");
        TXLSWorkbook made;
        made.Worksheets().Add();
        auto formula =
            made.Formulas().DecodeFormula(HexBytes("08 00 " + arrayToken + " " + c.values), c.version);
        ASSERT_TRUE(formula && formula->HasArrayConstants());
        ASSERT_TRUE(made.Formulas().Names().AddScopedName(1, u"Arr", 0, false, std::move(formula)));

        BiffStream s = SaveAndRead(made, c.type);
        const int at = s.Find(rid::NAME);
        ASSERT_GE(at, 0);
        const BiffRecord& record = s.records[at];
        EXPECT_EQ(record.u16(4), 8) << "the size counts the tokens only";
        ASSERT_GE(record.data.size(), c.tokensAt);
        EXPECT_EQ(ToHex({record.data.begin() + static_cast<std::ptrdiff_t>(c.tokensAt), record.data.end()}),
                  ToHex(HexBytes(arrayToken + " " + c.values)));

        TXLSWorkbook book;
        ASSERT_EQ(ReadBytes(book, s.bytes), xlsOK);
        const TXLSCustomName* name = book.Formulas().Names().FindByText(u"Arr");
        ASSERT_TRUE(name);
        EXPECT_EQ(name->GetRefersTo(), u"={1,\"ab\",TRUE}");
    }
}
