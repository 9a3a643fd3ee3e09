/*
 * Saves a small sheet and a range inside it, then reads the files back through Python scripts or,
 * for RTF, by searching the text. Each test builds its own workbook from the same fixture. File
 * and stream saves are compared with each other, so a check of the file's contents covers the
 * stream too. Types that a range or a sheet does not export, and folders that do not exist, must
 * give the failure code.
 */
#include "../ExternalTools.h"
#include "TestSupport.h"
#include "xls/convert/RtfExport.h"
#include "xls/core/XLSResult.h"
#include "xls/model/Range.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A range's and a sheet's saves through the HTML, RTF and separated-values exports, read back by
// Python's csv module and HTML parser.

namespace fs = std::filesystem;

namespace {

using externaltools::Quote;
using externaltools::Shell;

std::string Bytes(const std::vector<std::uint8_t>& v)
{
    return {v.begin(), v.end()};
}

// Gives only the start of a command: the script path is quoted here, and callers append their
// arguments after a blank.
std::string Script(const char* name)
{
    return "/usr/bin/python3 " + Quote(testsupport::sourceDir() / "tests/xls/convert" / name);
}

// Rows of a separated-values file as Python's csv module reads them: fields ended by U+001F but
// the last, rows by U+001E.
std::string CsvRows(const fs::path& file, int type)
{
    // The type settles both encoding and delimiter: xlsSaveUnicodeTabText reads as utf-16 with
    // tabs, xlsSaveCSV as cp1252 with commas.
    const bool utf16 = type == xlsSaveUnicodeCSV || type == xlsSaveUnicodeTabText;
    const bool tabs = type == xlsSaveTabText || type == xlsSaveUnicodeTabText;
    return Shell(Script("csv_read.py") + " " + Quote(file) + (utf16 ? " utf-16" : " cp1252") +
                 (tabs ? " tab" : " comma"));
}

// The first table of a page: "row column rowspan colspan text" per cell.
std::string PageCells(const fs::path& file)
{
    // The variable makes Python print UTF-8 whatever the locale, which the comparison with a
    // no-break space needs.
    return Shell("PYTHONIOENCODING=utf-8 " + Script("html_check.py") + " grid " + Quote(file));
}

// B2:D3 of a sheet whose used range runs from B2 to E4: a text, a text with a comma, nothing, a
// number, a Boolean and a formula.
struct Book {
    TXLSWorkbook workbook;
    // Must stay declared after workbook: members are initialised in order of declaration, and this
    // initialiser already calls it.
    IXLSWorksheet* sheet = workbook.Worksheets().Add();
    Book()
    {
        // Row and column count from zero, so (1, 1) is B2 and (3, 4) is E4.
        sheet->SetValue(1, 1, Variant(u"name"));
        sheet->SetValue(1, 2, Variant(u"a, b"));
        sheet->SetValue(2, 1, Variant(2.5));
        sheet->SetValue(2, 2, Variant(true));
        // B3 holds 2.5, so the exports must show the value 5 and not the formula's text.
        sheet->SetValue(2, 3, Variant(u"=B3*2"));
        sheet->SetValue(3, 4, Variant(u"corner"));
    }
    // Leaves out column E and row 4, so "corner" belongs to the sheet's output but not to the
    // range's.
    IXLSRange Part() const { return sheet->Range("B2", "D3"); }
};

// The literals are split because a hex escape takes in every hex digit behind it: "\x1f" directly
// before "a" or "5" would read as one longer escape. The blank D2 is the empty field between
// U+001F and U+001E.
const std::string partRows = "name\x1f"
                             "a, b\x1f\x1e"
                             "2.5\x1fTrue\x1f"
                             "5\x1e";

TEST(SheetExport, RangeSavesItsValuesAndPage)
{
    Book b;
    testsupport::TempDir dir;
    for (int type : {xlsSaveCSV, xlsSaveTabText, xlsSaveUnicodeCSV, xlsSaveUnicodeTabText}) {
        SCOPED_TRACE(type);
        const fs::path file = dir / ("part" + std::to_string(type) + ".txt");
        ASSERT_EQ(b.Part()->SaveAs(file, type), xlsOK);
        EXPECT_EQ(CsvRows(file, type), partRows);
        // The vector starts with one byte, so a save that cleared or overwrote it would lose the
        // 'x'.
        std::vector<std::uint8_t> stream{'x'};
        ASSERT_EQ(b.Part()->SaveToStream(stream, type), xlsOK);
        EXPECT_EQ(Bytes(stream), "x" + testsupport::readFile(file)) << "appended to the stream";
    }
    // These names rest on the numeric values of the save types, since the loop puts the type's
    // number into each file name.
    EXPECT_EQ(testsupport::readFile(dir / "part6.txt"), "name\t\"a, b\"\t\r\n2.5\tTrue\t5\r\n");
    EXPECT_EQ(testsupport::readFile(dir / "part7.txt").substr(0, 2), "\xFF\xFE");
    ASSERT_EQ(b.Part()->SaveAsCSV(dir / "plain.csv"), xlsOK);
    EXPECT_EQ(testsupport::readFile(dir / "plain.csv"), testsupport::readFile(dir / "part5.txt"));
    // One cell is one field.
    ASSERT_EQ(b.sheet->Range("C2", "C2")->SaveAsCSV(dir / "one.csv"), xlsOK);
    EXPECT_EQ(testsupport::readFile(dir / "one.csv"), "\"a, b\"\r\n");

    const fs::path page = dir / "part.htm";
    ASSERT_EQ(b.Part()->SaveAs(page, xlsSaveHTML), xlsOK);
    // An empty cell holds a no-break space.
    EXPECT_EQ(PageCells(page), "1\t1\t1\t1\tname\n1\t2\t1\t1\ta, b\n1\t3\t1\t1\t\u00a0\n"
                               "2\t1\t1\t1\t2.5\n2\t2\t1\t1\tTrue\n2\t3\t1\t1\t5\n");
    std::vector<std::uint8_t> stream;
    ASSERT_EQ(b.Part()->SaveToStream(stream, xlsSaveHTML), xlsOK);
    EXPECT_EQ(Bytes(stream), testsupport::readFile(page));
}

TEST(SheetExport, UnknownTypesAndWriterFailuresGiveMinusOne)
{
    Book b;
    testsupport::TempDir dir;
    // RTF is in this list but not in the sheet's list below: a range refuses it, a sheet saves it.
    for (int type : std::vector<int>{0, xlsSaveBiff5, xlsSaveBiff8, xlsSaveRTF, 9}) {
        SCOPED_TRACE(type);
        const fs::path file = dir / ("t" + std::to_string(type));
        EXPECT_EQ(b.Part()->SaveAs(file, type), xlsFail);
        EXPECT_FALSE(fs::exists(file)) << "nothing written";
        std::vector<std::uint8_t> stream;
        EXPECT_EQ(b.Part()->SaveToStream(stream, type), xlsFail);
        EXPECT_TRUE(stream.empty());
    }
    for (int type : std::vector<int>{0, xlsSaveBiff5, xlsSaveBiff8, 9}) {
        EXPECT_EQ(b.sheet->SaveSheetAs(dir / "s", type), xlsFail) << type;
        std::vector<std::uint8_t> stream;
        EXPECT_EQ(b.sheet->SaveSheetAs(stream, type), xlsFail) << type;
    }
    // Every type of the loop was given this same path, so one check after it covers them all.
    EXPECT_FALSE(fs::exists(dir / "s"));
    // A folder that does not exist: every writer fails, none raises.
    const fs::path nowhere = dir / "missing" / "out";
    for (int type : {xlsSaveHTML, xlsSaveCSV, xlsSaveUnicodeTabText}) {
        EXPECT_EQ(b.Part()->SaveAs(nowhere, type), xlsFail) << type;
        EXPECT_EQ(b.sheet->SaveSheetAs(nowhere, type), xlsFail) << type;
    }
    EXPECT_EQ(b.Part()->SaveAsCSV(nowhere), xlsFail);
    // Tried on the sheet alone, since a range refuses RTF whatever the folder.
    EXPECT_EQ(b.sheet->SaveSheetAs(nowhere, xlsSaveRTF), xlsFail);
}

TEST(SheetExport, SheetSavesItsUsedRange)
{
    Book b;
    testsupport::TempDir dir;
    // Every row is filled up to the four columns B to E: two blanks after "a, b", one after "5",
    // and three before "corner".
    const std::string used = "name\x1f"
                             "a, b\x1f\x1f\x1e"
                             "2.5\x1fTrue\x1f"
                             "5\x1f\x1e"
                             "\x1f\x1f\x1f"
                             "corner\x1e";
    // One 8-bit comma type and one UTF-16 tab type cover both encodings and both delimiters.
    for (int type : {xlsSaveCSV, xlsSaveUnicodeTabText}) {
        const fs::path file = dir / ("sheet" + std::to_string(type) + ".txt");
        ASSERT_EQ(b.sheet->SaveSheetAs(file, type), xlsOK);
        EXPECT_EQ(CsvRows(file, type), used) << type;
        std::vector<std::uint8_t> stream;
        ASSERT_EQ(b.sheet->SaveSheetAs(stream, type), xlsOK);
        EXPECT_EQ(Bytes(stream), testsupport::readFile(file));
    }

    const fs::path page = dir / "sheet.htm";
    ASSERT_EQ(b.sheet->SaveSheetAs(page, xlsSaveHTML), xlsOK);
    const std::string cells = PageCells(page);
    EXPECT_EQ(cells.substr(0, cells.find('\n')), "1\t1\t1\t1\tname");
    // E4 is row 3, column 4 counted from B2. The line breaks on both sides make this match a whole
    // line.
    EXPECT_NE(cells.find("\n3\t4\t1\t1\tcorner\n"), std::string::npos) << cells;

    const fs::path rtf = dir / "sheet.rtf";
    ASSERT_EQ(b.sheet->SaveSheetAs(rtf, xlsSaveRTF), xlsOK);
    const std::string document = testsupport::readFile(rtf);
    EXPECT_EQ(document.substr(0, 6), "{\\rtf1");
    // Each search starts at the previous hit, so the texts must come row by row. The "5" is looked
    // for from "True" on and cannot be met by the one in "2.5".
    std::size_t at = 0;
    for (const char* text : {"name", "a, b", "2.5", "True", "5", "corner"}) {
        at = document.find(text, at);
        ASSERT_NE(at, std::string::npos) << text;
    }
    std::vector<std::uint8_t> stream;
    ASSERT_EQ(b.sheet->SaveSheetAs(stream, xlsSaveRTF), xlsOK);
    EXPECT_EQ(Bytes(stream), document);

    // A sheet without cells writes its one empty cell A1.
    IXLSWorksheet* empty = b.workbook.Worksheets().Add();
    // The one empty field has no text, so just the row's CR LF is left.
    ASSERT_EQ(empty->SaveSheetAs(dir / "empty.csv", xlsSaveCSV), xlsOK);
    EXPECT_EQ(testsupport::readFile(dir / "empty.csv"), "\r\n");
}

} // namespace
