// Workbooks written by LibreOffice and gnumeric, read with `xlsbench read`, hold what xlrd reads of
// them; `xlsbench resave` keeps it.
#include "../ExternalTools.h"
#include "TestSupport.h"
#include "xls/core/XLSCodePage.h"
#include "xls/core/XLSResult.h"
#include "xls/drawing/Chart.h"
#include "xls/drawing/Shapes.h"
#include "xls/drawing/SheetDrawing.h"
#include "xls/formula/CompiledFormula.h"
#include "xls/formula/FormulaBook.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"
#include "xls/read/Reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using externaltools::Have;
using externaltools::Quote;
using externaltools::Shell;
using externaltools::Xlsbench;

namespace {

// "same", or the differences read_check.py found between our reading and xlrd's.
std::string Compare(const std::filesystem::path& file, const std::filesystem::path& json)
{
    // Two programs run in turn: ours writes the JSON, then the Python script holds it against the
    // workbook. A failure of ours returns at once with its own message, so a test sees that text
    // in place of "same" and no stale JSON gets compared.
    int status = 0;
    // The redirect sends the JSON into the file, so the returned string is useful only as the
    // message of a failed run.
    const std::string read = Shell(Xlsbench() + " read " + Quote(file) + " > " + Quote(json), &status);
    if (status != 0)
        return "xlsbench read failed: " + read;
    // No exit status is asked for here: the verdict is the last line the script prints, and a
    // script that prints nothing gives an empty string, which is not "same\n" either.
    const std::string out =
        Shell("/usr/bin/python3 " + Quote(testsupport::sourceDir() / "tests/xls/read/read_check.py") + " " +
              Quote(file) + " " + Quote(json));
    // The last line with its newline, which is why callers compare with "same\n". For "a\nsame\n"
    // (7 characters) the search starts at index 5, before the final newline, finds index 1 and
    // returns from index 2. With a single line rfind gives npos, and npos + 1 wraps to 0, so the
    // whole output is returned; empty output takes the same path and stays empty.
    return out.substr(out.rfind('\n', out.size() - 2) + 1);
}

// The start of a flat OpenDocument spreadsheet, up to its body.
const char* const fodsStart =
    R"x(<?xml version="1.0" encoding="UTF-8"?>)x"
    R"x(<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" )x"
    R"x(xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" )x"
    R"x(xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" )x"
    R"x(xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" )x"
    R"x(xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" )x"
    R"x(xmlns:chart="urn:oasis:names:tc:opendocument:xmlns:chart:1.0" )x"
    R"x(xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2" office:version="1.2" )x"
    R"x(office:mimetype="application/vnd.oasis.opendocument.spreadsheet">)x";

// Numbers, texts in several scripts, booleans, dates, a text of 250 characters (BIFF5 keeps up to 255) and
// 1,500 rows, so that the shared strings run over several CONTINUE records.
void WriteTable(const std::filesystem::path& tsv)
{
    std::ofstream out(tsv);
    // Three lines ahead of the loop: the headings, then two rows with Latin and Cyrillic text, a
    // negative number and ISO dates. The columns are parted by tabs, which the LibreOffice import
    // filter in the test has to be told.
    out << "num\ttext\tflag\tdate\n1.5\tGrüße\tTRUE\t2024-03-01\n-42\tПривет\tFALSE\t1999-12-31\n";
    for (int i = 0; i < 1500; ++i)
        out << i * 0.25 << "\t"
            << (i == 7 ? std::string(250, 'x') : "line " + std::to_string(i) + (i % 3 ? " ö" : ""))
            << "\tTRUE\t" << i << "\n";
}

// One table goes through whichever converters are installed, and each resulting file is checked
// three ways: our reading of it against xlrd's, the same for our resaved copy, and our reading of
// the copy against xlrd's reading of the original. The last one catches a save that loses
// something but is still read consistently.
TEST(ReaderInterop, FilesOfOtherProgramsReadAsXlrdReadsThem)
{
    testsupport::TempDir dir;
    const auto tsv = dir / "table.tsv";
    WriteTable(tsv);
    std::vector<std::filesystem::path> files;
    if (Have("ssconvert")) {
        // One file per BIFF version from the same table, as the two store their strings
        // differently.
        for (const char* format : {"excel_biff8", "excel_biff7"}) {
            const auto file = dir / (std::string("gnumeric-") + format + ".xls");
            // The exit status is not looked at here; a conversion that made no file is caught by
            // the exists assertion in the loop below.
            Shell("ssconvert -T Gnumeric_Excel:" + std::string(format) + " " + Quote(tsv) + " " +
                  Quote(file));
            files.push_back(file);
        }
    }
    if (Have("soffice")) {
        const auto csv = dir / "lo.csv";
        // LibreOffice names its output after the input, so this copy called lo.csv is what makes
        // the result lo.xls. The content is still separated by tabs in spite of the extension.
        std::filesystem::copy_file(tsv, csv);
        // A profile inside the temporary directory keeps the run apart from a LibreOffice the user
        // has open and from its settings. The cd matters too, since the converted file lands in
        // the current directory. In the filter options 9 is the tab, 34 the double quote, 76 UTF-8
        // and 1 the first line to import.
        Shell("cd " + Quote(dir.path()) + " && soffice -env:UserInstallation=file://" + dir.path().string() +
              "/profile --headless --infilter='CSV:9,34,76,1' --convert-to 'xls:MS Excel 97' lo.csv");
        files.push_back(dir / "lo.xls");
    }
    // One converter is enough for the test to run; it is skipped when neither is there.
    if (files.empty())
        GTEST_SKIP() << "gnumeric's ssconvert or LibreOffice is needed";
    for (const auto& file : files) {
        // An assertion, since every step after it needs the file.
        ASSERT_TRUE(std::filesystem::exists(file)) << file;
        EXPECT_EQ(Compare(file, dir / "ours.json"), "same\n") << file;
        // The same names are used again for each file, so ours.json, again.xls and again.json hold
        // the current round only.
        const auto again = dir / "again.xls";
        int status = 0;
        const std::string out = Shell(Xlsbench() + " resave " + Quote(file) + " " + Quote(again), &status);
        ASSERT_EQ(status, 0) << out;
        EXPECT_EQ(Compare(again, dir / "again.json"), "same\n") << file << " saved again";
        // the values of the original, as xlrd reads them, in the file saved again
        const std::string check =
            Shell("/usr/bin/python3 " + Quote(testsupport::sourceDir() / "tests/xls/read/read_check.py") +
                  " " + Quote(file) + " " + Quote(dir / "again.json"));
        // again.json is the one the Compare call just above wrote for the saved copy, so this
        // check has to come after it. The script's whole output goes into the message, to show
        // which cells differ.
        EXPECT_NE(check.find("same"), std::string::npos) << file << "\n" << check;
    }
}

// A LibreOffice sheet of formulas with number, text and boolean results, a note, a merged area and
// a defined name.
void WriteFormulaSheet(const std::filesystem::path& fods)
{
    std::ofstream out(fods);
    // The formula cells carry no values, so the results in the xls are those LibreOffice
    // calculates on loading. Column A holds 2, 5, 7; B is three times A (6, 15, 21), C the sum of
    // both (8, 20, 28), D "small", "big", "big", and E true in all three rows. Row 4 merges A4:B4
    // and sums B1:B3 in C4, which gives 42. Operators and quotes are XML-escaped because the
    // formulas stand in attributes.
    out << fodsStart
        << R"x(<office:body><office:spreadsheet><table:table table:name="Data">)x"
           R"x(<table:table-row><table:table-cell office:value-type="float" office:value="2"><text:p>2</text:p><office:annotation><text:p>First note</text:p></office:annotation></table:table-cell><table:table-cell table:formula="of:=[.A1]*3"/><table:table-cell table:formula="of:=SUM([.A1:.B1])"/><table:table-cell table:formula="of:=IF([.A1]&gt;3;&quot;big&quot;;&quot;small&quot;)"/><table:table-cell table:formula="of:=[.A1]&gt;1"/></table:table-row>)x"
           R"x(<table:table-row><table:table-cell office:value-type="float" office:value="5"/><table:table-cell table:formula="of:=[.A2]*3"/><table:table-cell table:formula="of:=SUM([.A2:.B2])"/><table:table-cell table:formula="of:=IF([.A2]&gt;3;&quot;big&quot;;&quot;small&quot;)"/><table:table-cell table:formula="of:=[.A2]&gt;1"/></table:table-row>)x"
           R"x(<table:table-row><table:table-cell office:value-type="float" office:value="7"/><table:table-cell table:formula="of:=[.A3]*3"/><table:table-cell table:formula="of:=SUM([.A3:.B3])"/><table:table-cell table:formula="of:=IF([.A3]&gt;3;&quot;big&quot;;&quot;small&quot;)"/><table:table-cell table:formula="of:=[.A3]&gt;1"/></table:table-row>)x"
           R"x(<table:table-row><table:table-cell table:number-columns-spanned="2" office:value-type="string"><text:p>merged</text:p></table:table-cell><table:covered-table-cell/><table:table-cell table:formula="of:=SUM([.B1:.B3])"/></table:table-row>)x"
           R"x(</table:table><table:named-expressions><table:named-range table:name="Total" )x"
           R"x(table:base-cell-address="$Data.$A$1" table:cell-range-address="$Data.$A$1:.$B$3"/>)x"
           R"x(</table:named-expressions></office:spreadsheet></office:body></office:document>)x";
}

// The cached results as xlrd reads them, before and after our save; the formula texts and the
// name as expected, and each formula compiles back.
TEST(ReaderInterop, FormulasOfLibreOfficeKeepTextsAndCachedResults)
{
    if (!Have("soffice"))
        GTEST_SKIP() << "LibreOffice is needed";
    testsupport::TempDir dir;
    WriteFormulaSheet(dir / "f.fods");
    // f.fods becomes f.xls in the temporary directory, the name checked next.
    Shell("cd " + Quote(dir.path()) + " && soffice -env:UserInstallation=file://" + dir.path().string() +
          "/profile --headless --convert-to 'xls:MS Excel 97' f.fods");
    const auto file = dir / "f.xls";
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(Compare(file, dir / "ours.json"), "same\n");
    // Compare has just written this JSON; the texts below are looked for in it as plain
    // substrings, so they depend on the exact spacing and key order that xlsbench prints.
    std::ifstream in(dir / "ours.json");
    std::stringstream json;
    json << in.rdbuf();
    // The OpenDocument form [.A1]*3 comes back as A1*3. The defined name belongs to the workbook,
    // hence the null sheet, and its range is printed with a quoted sheet name and absolute
    // references.
    for (const char* text :
         {R"x("f": "A1*3")x", R"x("f": "SUM(A3:B3)")x", R"x("f": "A2>1")x", R"x("f": "SUM(B1:B3)")x",
          R"x({"name": "Total", "sheet": null, "formula": "'Data'!$A$1:$B$3"})x",
          R"x("notes": {"A1": "First note"})x"})
        EXPECT_NE(json.str().find(text), std::string::npos) << text;

    // The file is read a second time, now into a model in this process, because compiling a text
    // back needs the formula objects and not their JSON.
    TXLSWorkbook book;
    BiffVersion version{};
    ASSERT_EQ(ReadWorkbookFile(book, file, std::nullopt, version), xlsOK);
    // Sheets are counted from 1, while rows and columns of the cell calls count from 0.
    IXLSWorksheet& sheet = *book.Worksheets().Item(1);
    int formulas = 0;
    // Four rows by five columns is A1:E4, the whole area the sheet was written with; cells without
    // a formula give null and are passed over.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 5; ++column)
            if (const TXLSCompiledFormula* formula = sheet.GetCellFormula(row, column)) {
                std::u16string text;
                // A return of 1 means the formula had a text. It comes without a leading equals
                // sign and is handed to CompileFormula in that form, together with the id of the
                // sheet it stands on.
                ASSERT_EQ(book.Formulas().FormulaText(*formula, row, column, text), 1);
                EXPECT_TRUE(book.Formulas().CompileFormula(text, std::int32_t(sheet.SheetId())))
                    << WideToUtf8(text);
                ++formulas;
            }
    // Rows 1 to 3 have four formulas each, in B to E, and row 4 has one in C: 3 * 4 + 1 = 13. The
    // count guards against the loop passing because no formulas were read.
    EXPECT_EQ(formulas, 13);

    const auto again = dir / "again.xls";
    int status = 0;
    Shell(Xlsbench() + " resave " + Quote(file) + " " + Quote(again), &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(Compare(again, dir / "again.json"), "same\n");
    // The original workbook against the JSON of the saved copy: cached results lost or changed by
    // our save show up here, even if xlrd and we agree about the copy itself.
    const std::string check =
        Shell("/usr/bin/python3 " + Quote(testsupport::sourceDir() / "tests/xls/read/read_check.py") + " " +
              Quote(file) + " " + Quote(dir / "again.json"));
    EXPECT_NE(check.find("same"), std::string::npos) << check;
}

std::string ReadFile(const std::filesystem::path& file)
{
    // A file that cannot be opened gives an empty string and no error, so the searches of the
    // callers then fail with their own messages.
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Formulas with error results in LibreOffice: 1/0, NA(), #REF!, a text in a sum, a reference to
// an error and an unknown name.
void WriteErrorSheet(const std::filesystem::path& fods)
{
    // These go into B1 to G1 in this order, after the number 2 in A1, so [.B1]*2 in F1 takes over
    // the division error of B1. The quotes around the letter are written as entities because each
    // formula is put into an attribute as it stands.
    const char* formulas[] = {"of:=1/0",     "of:=NA()",      "of:=#REF!", "of:=&quot;a&quot;+1",
                              "of:=[.B1]*2", "of:=NOSUCHNAME"};
    std::ofstream out(fods);
    out << fodsStart
        << R"x(<office:body><office:spreadsheet><table:table table:name="Errors"><table:table-row>)x"
           R"x(<table:table-cell office:value-type="float" office:value="2"/>)x";
    for (const char* formula : formulas)
        out << "<table:table-cell table:formula=\"" << formula << "\"/>";
    out << "</table:table-row></table:table></office:spreadsheet></office:body></office:document>";
}

// Error cells and error results of formulas: gnumeric turns typed error texts into error cells
// and calculates its formulas, LibreOffice keeps the error results of its formulas. We read the
// same error codes as xlrd, print them as "error" with their text, and keep them through a save;
// xlrd reads the errors of our own files as we do.
TEST(ReaderInterop, ErrorValuesAndErrorResults)
{
    testsupport::TempDir dir;
    struct File {
        std::filesystem::path path;
        std::vector<std::string> cells; // parts of the JSON that must be there
    };
    // Files from up to three writers are collected with the JSON parts expected of each, then one
    // loop at the end checks them all. Our own two files need no outside converter, so this test
    // has work to do without gnumeric and LibreOffice and never skips.
    std::vector<File> files;
    if (Have("ssconvert")) {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before ssconvert opens it. In row 1 the texts stand in B1 to H1 after a plain
        // "a"; row 2 has formulas, where =B1+1 takes the #DIV/0! of B1.
        std::ofstream(dir / "errors.tsv")
            << "a\t#DIV/0!\t#N/A\t#REF!\t#NULL!\t#NAME?\t#NUM!\t#VALUE!\n=1/0\t=NA()\t=B1+1\n";
        for (const char* format : {"excel_biff8", "excel_biff7"}) {
            const auto file = dir / (std::string("gnumeric-") + format + ".xls");
            Shell("ssconvert -T Gnumeric_Excel:" + std::string(format) + " " + Quote(dir / "errors.tsv") +
                  " " + Quote(file));
            // For the typed errors "xf" must follow the value directly, which shows there is no
            // "f" and the cell is a plain error cell. For the formulas of row 2 the text comes
            // right after the value.
            files.push_back({file,
                             {R"x("B1": {"t": "error", "v": "#DIV/0!", "xf")x",
                              R"x("E1": {"t": "error", "v": "#NULL!", "xf")x",
                              R"x("F1": {"t": "error", "v": "#NAME?", "xf")x",
                              R"x("A2": {"t": "error", "v": "#DIV/0!", "f": "1/0")x",
                              R"x("B2": {"t": "error", "v": "#N/A", "f": "NA()")x",
                              R"x("C2": {"t": "error", "v": "#DIV/0!", "f": "B1+1")x"}});
        }
    }
    if (Have("soffice")) {
        WriteErrorSheet(dir / "lo.fods");
        Shell("cd " + Quote(dir.path()) + " && soffice -env:UserInstallation=file://" + dir.path().string() +
              "/profile --headless --convert-to 'xls:MS Excel 97' lo.fods");
        // E1, the sum with a text in it, has no expected string here and is covered by the
        // comparison with xlrd alone. For D1 and G1 only the error is expected, not the formula
        // text.
        files.push_back(
            {dir / "lo.xls",
             {R"x("B1": {"t": "error", "v": "#DIV/0!", "f": "1/0")x",
              R"x("C1": {"t": "error", "v": "#N/A", "f": "NA()")x", R"x("D1": {"t": "error", "v": "#REF!")x",
              R"x("F1": {"t": "error", "v": "#DIV/0!", "f": "B1*2")x",
              R"x("G1": {"t": "error", "v": "#NAME?")x"}});
    }
    // our own file: error cells and formulas whose last value is an error
    for (int type : {xlsSaveBiff8, xlsSaveBiff5}) {
        TXLSWorkbook book;
        IXLSWorksheet& sheet = *book.Worksheets().Add();
        // The position in this list is the column: #NULL! in A, #DIV/0! in B, up to #N/A in G.
        const std::int32_t codes[] = {errorNull, errorDiv0, errorValue, errorRef,
                                      errorName, errorNum,  errorNA};
        for (int i = 0; i < 7; ++i) {
            sheet.SetValue(0, i, Variant::error(codes[i]));
            // Not calculated here: the formula keeps its last value.
            sheet.SetValue(1, i, Variant(u"=NA()+" + Utf8ToWide(std::to_string(i))));
            // NA()+1 would calculate to #N/A, but B2 is given #DIV/0!. Finding #DIV/0! in the file
            // later shows that the stored result was written and read, not a fresh calculation.
            // The number added keeps the seven formula texts apart.
            sheet.GetCellFormula(1, i)->lastValue = Variant::error(codes[i]);
        }
        // The other way to an error result: here the calculation makes it from the error cell A1,
        // where the results of the row above were set by hand. The value has to be fetched before
        // the save for that calculation to have taken place.
        sheet.SetValue(2, 0, Variant(u"=A1"));
        sheet.GetValue(2, 0); // calculated: #NULL!
        const auto file = dir / ("ours" + std::to_string(type) + ".xls");
        ASSERT_EQ(book.SaveAsType(file, type), xlsOK);
        files.push_back(
            {file,
             {R"x("A1": {"t": "error", "v": "#NULL!", "xf")x", R"x("G1": {"t": "error", "v": "#N/A", "xf")x",
              R"x("B2": {"t": "error", "v": "#DIV/0!", "f": "NA()+1")x",
              R"x("A3": {"t": "error", "v": "#NULL!", "f": "A1")x"}});
    }
    for (const File& file : files) {
        ASSERT_TRUE(std::filesystem::exists(file.path)) << file.path;
        EXPECT_EQ(Compare(file.path, dir / "ours.json"), "same\n") << file.path;
        // Read right after Compare, which writes ours.json anew for each file.
        const std::string json = ReadFile(dir / "ours.json");
        for (const std::string& cell : file.cells)
            EXPECT_NE(json.find(cell), std::string::npos) << file.path << ": " << cell << "\n" << json;
        const auto again = dir / "again.xls";
        int status = 0;
        const std::string out =
            Shell(Xlsbench() + " resave " + Quote(file.path) + " " + Quote(again), &status);
        ASSERT_EQ(status, 0) << out;
        EXPECT_EQ(Compare(again, dir / "again.json"), "same\n") << file.path << " saved again";
        const std::string check =
            Shell("/usr/bin/python3 " + Quote(testsupport::sourceDir() / "tests/xls/read/read_check.py") +
                  " " + Quote(file.path) + " " + Quote(dir / "again.json"));
        EXPECT_NE(check.find("same"), std::string::npos) << file.path << "\n" << check;
    }
}

// Notes of gnumeric's BIFF5 files: one longer than a NOTE record holds, continued in a second, after
// a note with characters outside the code page; read as xlrd reads them.
TEST(ReaderInterop, LongNotesOfGnumericBiff5)
{
    if (!Have("ssconvert"))
        GTEST_SKIP() << "gnumeric's ssconvert is needed";
    testsupport::TempDir dir;
    // The text goes into an XML attribute without escaping, so it must not hold quotes, ampersands
    // or angle brackets. The cell is given as a name such as "B2".
    const auto note = [](const std::string& cell, const std::string& text) {
        return R"x(<gnm:CellComment Author="me" Text=")x" + text + R"x(" ObjectBound=")x" + cell +
               R"x(" ObjectOffset="0 0 0 0" ObjectAnchorType="16 16 16 16" Direction="17"/>)x";
    };
    // The long text has 6 + 2100 + 5 = 2111 characters, with "Ende" at its far end to show whether
    // the continued part was joined on. The note of B2 is listed first so that the long one does
    // not open the list.
    std::ofstream(dir / "notes.gnumeric")
        << R"x(<?xml version="1.0" encoding="UTF-8"?><gnm:Workbook xmlns:gnm="http://www.gnumeric.org/v10.dtd">)x"
           "<gnm:SheetNameIndex><gnm:SheetName>Notes</gnm:SheetName></"
           "gnm:SheetNameIndex><gnm:Sheets><gnm:Sheet>"
           "<gnm:Name>Notes</gnm:Name><gnm:Objects>"
        << note("B2", "Grüße Привет €") << note("A1", "Grüße " + std::string(2100, 'x') + " Ende")
        << R"x(</gnm:Objects><gnm:Cells><gnm:Cell Row="0" Col="0" ValueType="40">1</gnm:Cell>)x"
           "</gnm:Cells></gnm:Sheet></gnm:Sheets></gnm:Workbook>";
    const auto file = dir / "notes.xls";
    Shell("ssconvert -T Gnumeric_Excel:excel_biff7 " + Quote(dir / "notes.gnumeric") + " " + Quote(file));
    ASSERT_TRUE(std::filesystem::exists(file));
    // xlrd is the yardstick for both notes: what the format could not keep of the Cyrillic text
    // has to be lost in our reading in the same way as in xlrd's.
    EXPECT_EQ(Compare(file, dir / "ours.json"), "same\n");
}

// A gnumeric workbook of three sheets with defined names of the workbook and of a sheet and formulas
// with 3-D references, as gnumeric's XML.
void WriteThreeSheets(const std::filesystem::path& file)
{
    // Row and column count from 0, so cell(0, 1) is B1. A leading equals sign makes the content a
    // formula, written without a value type; anything else is marked as a number, so texts cannot
    // be written with this helper.
    const auto cell = [](int row, int column, const std::string& content) {
        const bool number = content[0] != '=';
        return "<gnm:Cell Row=\"" + std::to_string(row) + "\" Col=\"" + std::to_string(column) + "\"" +
               (number ? " ValueType=\"40\"" : "") + ">" + content + "</gnm:Cell>";
    };
    // Used both for the workbook's list of names and for the one inside a sheet; where the result
    // is placed in the XML decides which of them the name belongs to.
    const auto name = [](const std::string& text, const std::string& value) {
        return "<gnm:Name><gnm:name>" + text + "</gnm:name><gnm:value>" + value +
               "</gnm:value><gnm:position>A1</gnm:position></gnm:Name>";
    };
    // On sheet One, B1 is 5 * 2 = 10, and B2 adds A1 of all three sheets, 1 + 5 + 7 = 13. B3 takes
    // Total, the cells 5 and 4 of sheet Two, plus Local, the 3 in Three!B1: 9 + 3 = 12. The 4 is
    // Two!B1, which itself adds 3 from Three and 1 from One, so references run forwards and
    // backwards between the sheets.
    std::ofstream(file)
        << R"x(<?xml version="1.0" encoding="UTF-8"?><gnm:Workbook xmlns:gnm="http://www.gnumeric.org/v10.dtd">)x"
        << "<gnm:SheetNameIndex><gnm:SheetName>One</gnm:SheetName><gnm:SheetName>Two</gnm:SheetName>"
           "<gnm:SheetName>Three</gnm:SheetName></gnm:SheetNameIndex><gnm:Names>"
        << name("Total", "Two!$A$1:$B$2") << name("Span", "One:Three!$A$1") << "</gnm:Names><gnm:Sheets>"
        << "<gnm:Sheet><gnm:Name>One</gnm:Name><gnm:Names>" << name("Local", "Three!$B$1")
        << "</gnm:Names><gnm:Cells>" << cell(0, 0, "1") << cell(0, 1, "=Two!A1*2")
        << cell(1, 1, "=SUM(One:Three!A1)") << cell(2, 1, "=SUM(Total)+Local") << "</gnm:Cells></gnm:Sheet>"
        << "<gnm:Sheet><gnm:Name>Two</gnm:Name><gnm:Cells>" << cell(0, 0, "5")
        << cell(0, 1, "=Three!B1+One!A1")
        << "</gnm:Cells></gnm:Sheet><gnm:Sheet><gnm:Name>Three</gnm:Name><gnm:Cells>" << cell(0, 0, "7")
        << cell(0, 1, "3") << "</gnm:Cells></gnm:Sheet></gnm:Sheets></gnm:Workbook>";
}

// Names and 3-D references of gnumeric's BIFF5 and BIFF8 files read as xlrd reads them (BIFF5 puts its
// names before the sheets), with the formula texts; saved again they stay.
TEST(ReaderInterop, NamesAnd3DReferencesOfGnumeric)
{
    if (!Have("ssconvert"))
        GTEST_SKIP() << "gnumeric's ssconvert is needed";
    testsupport::TempDir dir;
    WriteThreeSheets(dir / "three.gnumeric");
    // Both versions must give the same texts below, although they store names and sheet references
    // in different records.
    for (const char* format : {"excel_biff7", "excel_biff8"}) {
        const auto file = dir / (std::string(format) + ".xls");
        Shell("ssconvert -T Gnumeric_Excel:" + std::string(format) + " " + Quote(dir / "three.gnumeric") +
              " " + Quote(file));
        ASSERT_TRUE(std::filesystem::exists(file)) << format;
        EXPECT_EQ(Compare(file, dir / "ours.json"), "same\n") << format;
        std::ifstream in(dir / "ours.json");
        std::stringstream json;
        json << in.rdbuf();
        // Span and the SUM in B2 keep a range of sheets, first and last. Local shows that the
        // owner of a name and its target are separate: it belongs to sheet One but refers to sheet
        // Three.
        for (const char* text : {R"x({"name": "Span", "sheet": null, "formula": "'One':'Three'!$A$1"})x",
                                 R"x({"name": "Local", "sheet": "One", "formula": "'Three'!$B$1"})x",
                                 R"x("f": "SUM('One':'Three'!A1)")x", R"x("f": "SUM(Total)+Local")x",
                                 R"x("f": "'Three'!B1+'One'!A1")x"})
            EXPECT_NE(json.str().find(text), std::string::npos) << format << " " << text;
        const auto again = dir / "again.xls";
        int status = 0;
        Shell(Xlsbench() + " resave " + Quote(file) + " " + Quote(again), &status);
        ASSERT_EQ(status, 0);
        // The saved copy has a JSON of its own, so ours.json still holds the reading of the
        // original if this fails.
        EXPECT_EQ(Compare(again, dir / "again.json"), "same\n") << format << " saved again";
    }
}

// Add-in functions (a SUPBOOK of add-ins with an EXTERNNAME each) and a reference into another
// workbook, as LibreOffice writes them: read with their texts, saved again LibreOffice still finds
// the same formulas.
TEST(ReaderInterop, AddInFunctionsAndOtherBooksSurviveAResave)
{
    if (!Have("soffice"))
        GTEST_SKIP() << "LibreOffice is needed";
    testsupport::TempDir dir;
    // Only the path is needed: no such workbook is created, and the checks below look at the text
    // of the reference, not at its value.
    const std::string other = (dir / "other.ods").string();
    // A1 holds 45000, which is 15 March 2023 as a date serial. EOMONTH with 1 month gives 30 April
    // 2023, 45046, the cached number expected of B1 below.
    std::ofstream(dir / "ext.fods")
        << fodsStart
        << R"x(<office:body><office:spreadsheet><table:table table:name="Data"><table:table-row>)x"
           R"x(<table:table-cell office:value-type="float" office:value="45000"/>)x"
           R"x(<table:table-cell table:formula="of:=EOMONTH([.A1];1)"/>)x"
           R"x(<table:table-cell table:formula="of:=NETWORKDAYS([.A1];[.A1]+10)+EOMONTH([.A1];2)"/>)x"
           R"x(<table:table-cell table:formula="of:=['file://)x"
        << other
        << R"x('#$Sheet1.A1]*2"/></table:table-row></table:table>)x"
           R"x(</office:spreadsheet></office:body></office:document>)x";
    // Both conversions, to xls and later back to fods, share this command start and so the same
    // profile.
    const std::string soffice = "cd " + Quote(dir.path()) + " && soffice -env:UserInstallation=file://" +
                                dir.path().string() + "/profile --headless ";
    Shell(soffice + "--convert-to 'xls:MS Excel 97' ext.fods");
    ASSERT_TRUE(std::filesystem::exists(dir / "ext.xls"));
    int status = 0;
    // Without a redirect the JSON comes back as the return value, so on failure the same string
    // serves as the message.
    const std::string json = Shell(Xlsbench() + " read " + Quote(dir / "ext.xls"), &status);
    ASSERT_EQ(status, 0) << json;
    // Of the external reference only the end is looked for, because the path in front of it is
    // that of the temporary directory and changes with each run.
    for (const char* text : {R"x("B1": {"t": "number", "v": 45046, "f": "EOMONTH(A1;1)")x",
                             R"x("f": "NETWORKDAYS(A1;A1+10)+EOMONTH(A1;2)")x", "other.ods]'!A1*2\""})
        EXPECT_NE(json.find(text), std::string::npos) << text << "\n" << json;

    Shell(Xlsbench() + " resave " + Quote(dir / "ext.xls") + " " + Quote(dir / "again.xls"), &status);
    ASSERT_EQ(status, 0);
    // The way back through LibreOffice tests the file as another program sees it: a function or
    // book reference our save had damaged would no longer come out as the formula that was put in.
    Shell(soffice + "--convert-to fods again.xls");
    std::ifstream in(dir / "again.fods");
    std::stringstream saved;
    saved << in.rdbuf();
    // The same OpenFormula texts as in ext.fods. The quote after the file name is an entity here
    // because LibreOffice escapes it inside the attribute.
    for (const char* text :
         {"of:=EOMONTH([.A1];1)", "of:=NETWORKDAYS([.A1];[.A1]+10)+EOMONTH([.A1];2)", "other.ods&apos;#"})
        EXPECT_NE(saved.str().find(text), std::string::npos) << text;
}

// A LibreOffice sheet of three numbers with a bar chart of them.
void WriteChartSheet(const std::filesystem::path& fods)
{
    std::ofstream out(fods);
    // The chart is a whole document nested in a frame of the sheet's shapes, and those stand ahead
    // of the rows. It has one bar series over Data.B1:Data.B3, without labels or headings.
    out << fodsStart
        << R"x(<office:body><office:spreadsheet>)x"
           R"x(<table:table table:name="Data"><table:shapes><draw:frame draw:z-index="0" svg:width="10cm" )x"
           R"x(svg:height="7cm" svg:x="3cm" svg:y="1cm"><draw:object><office:document )x"
           R"x(office:mimetype="application/vnd.oasis.opendocument.chart" office:version="1.2"><office:body>)x"
           R"x(<office:chart><chart:chart chart:class="chart:bar" svg:width="10cm" svg:height="7cm">)x"
           R"x(<chart:plot-area table:cell-range-address="Data.B1:Data.B3" chart:data-source-has-labels="none">)x"
           R"x(<chart:axis chart:dimension="x" chart:name="primary-x"/><chart:axis chart:dimension="y" )x"
           R"x(chart:name="primary-y"/><chart:series chart:values-cell-range-address="Data.B1:Data.B3" )x"
           R"x(chart:class="chart:bar"><chart:data-point chart:repeated="3"/></chart:series></chart:plot-area>)x"
           R"x(</chart:chart></office:chart></office:body></office:document></draw:object></draw:frame></table:shapes>)x";
    // Column A gets the text "x" and column B the values 3, 5 and 2, so the series range B1:B3
    // covers exactly these rows.
    for (int value : {3, 5, 2})
        out << R"x(<table:table-row><table:table-cell office:value-type="string"><text:p>x</text:p></table:table-cell>)x"
               R"x(<table:table-cell office:value-type="float" office:value=")x"
            << value << R"x("/></table:table-row>)x";
    out << "</table:table></office:spreadsheet></office:body></office:document>";
}

// A chart embedded in a sheet, and the same chart as a chart sheet of its own, read and saved again:
// LibreOffice still finds the chart with its series.
TEST(ReaderInterop, ChartsComeBackInAResave)
{
    if (!Have("soffice"))
        GTEST_SKIP() << "LibreOffice is needed";
    testsupport::TempDir dir;
    WriteChartSheet(dir / "chart.fods");
    const std::string soffice = "cd " + Quote(dir.path()) + " && soffice -env:UserInstallation=file://" +
                                dir.path().string() + "/profile --headless ";
    Shell(soffice + "--convert-to 'xls:MS Excel 97' chart.fods");
    ASSERT_TRUE(std::filesystem::exists(dir / "chart.xls"));

    // the embedded chart as the sheet of a chart sheet too
    TXLSWorkbook book;
    BiffVersion version{};
    ASSERT_EQ(ReadWorkbookFile(book, dir / "chart.xls", std::nullopt, version), xlsOK);
    // The drawing may be null for a sheet without shapes, so it is checked together with the count
    // before a shape is asked for.
    TMsoDrawing* drawing = book.Worksheets().Item(1)->DrawingIfAny();
    ASSERT_TRUE(drawing && drawing->ShapeCount() == 1);
    // This has to hold before the static_cast below, which does not check the type itself.
    ASSERT_EQ(drawing->Shape(0)->Kind(), TMsoShapeKind::Chart);
    auto& embedded = static_cast<TMSOShapeChart&>(*drawing->Shape(0));
    ASSERT_TRUE(embedded.chart);
    IXLSWorksheet& graph = *book.Worksheets().Add();
    graph.AssignName(u"Graph");
    // The chart sheet needs records of its own, as the embedded shape keeps its chart. 0x0600 is
    // the BIFF8 version number, fitting the save below.
    auto copy = std::make_unique<TXLSCustomChart>(&book.Formulas(), 0x0600);
    for (int i = 0; i < embedded.chart->Count(); ++i) {
        const TXLSChartDataItem& item = embedded.chart->Item(i);
        // A record without a body is passed on as length 0 with a null pointer; its id alone still
        // counts as an item, so the numbering of the copy matches the source.
        copy->AddRecord(item.id, item.body ? item.body->GetLength() : 0,
                        item.body ? item.body->GetData() : nullptr);
    }
    // Taken before the move, after which the pointer is empty.
    const int items = copy->Count();
    graph.SetChart(std::move(copy));
    ASSERT_EQ(book.SaveAsType(dir / "both.xls", xlsSaveBiff8), xlsOK);
    TXLSWorkbook back;
    ASSERT_EQ(ReadWorkbookFile(back, dir / "both.xls", std::nullopt, version), xlsOK);
    ASSERT_EQ(back.Worksheets().Count(), 2);
    ASSERT_TRUE(back.Worksheets().Item(2)->Chart());
    // The chart must come back with as many records as were put in, none dropped or split by the
    // save and the read.
    EXPECT_EQ(back.Worksheets().Item(2)->Chart()->Count(), items);
    // The first sheet's chart is a shape in its drawing. Chart() is set for a chart sheet only, so
    // an embedded chart must not turn its sheet into one.
    EXPECT_FALSE(back.Worksheets().Item(1)->Chart());

    int status = 0;
    Shell(Xlsbench() + " resave " + Quote(dir / "both.xls") + " " + Quote(dir / "again.xls"), &status);
    ASSERT_EQ(status, 0);
    Shell(soffice + "--convert-to fods again.xls");
    std::ifstream in(dir / "again.fods");
    std::stringstream saved;
    saved << in.rdbuf();
    std::size_t charts = 0;
    // Counts opening tags only, as a closing tag has a slash before the name. Each hit moves the
    // search on by one character, since otherwise the same tag would be found for ever. One series
    // in the embedded chart and one in the chart sheet make the 2 expected below.
    for (std::size_t at = 0; (at = saved.str().find("<chart:series", at)) != std::string::npos; ++at)
        ++charts;
    EXPECT_EQ(charts, 2u);
    // The series must still point at its cells, and the added sheet must still be there under its
    // name; the count alone would not show either.
    EXPECT_NE(saved.str().find(R"x(chart:values-cell-range-address="Data.B1:Data.B3")x"), std::string::npos);
    EXPECT_NE(saved.str().find(R"x(table:name="Graph")x"), std::string::npos);
}

} // namespace

namespace {

// `xlsbench calc` on a workbook: gnumeric recalculates a file of ours, and our calculated values
// equal the cached results it stored ("v" against "cached" of every formula cell).
TEST(ReaderInterop, CalcOfAWorkbookShowsCalculatedAndCachedValues)
{
    if (!Have("ssconvert"))
        GTEST_SKIP() << "gnumeric's ssconvert is needed";
    testsupport::TempDir dir;
    // One cell per line, the address and its content parted by a tab. With A1 = 2 the results are
    // A2 = 6, B1 = 2 + 6 = 8, B2 = "big", B3 false as 2 is not above 5, and B4 = 6 / 4 = 1.5.
    std::ofstream(dir / "list.txt")
        << "S!A1\t2\nS!A2\t=A1*3\nS!B1\t=SUM(A1:A2)\nS!B2\t=IF(A1>1;\"big\";\"small\")\n"
           "S!B3\t=A1>5\nS!B4\t=A2/4\n";
    Shell(Xlsbench() + " calc " + Quote(dir / "list.txt") + " --save " + Quote(dir / "ours.xls"));
    // The recalculation is what makes the comparison mean something: the cached results in the new
    // file then come from gnumeric and not from our own save.
    Shell("ssconvert --recalc -T Gnumeric_Excel:excel_biff8 " + Quote(dir / "ours.xls") + " " +
          Quote(dir / "recalculated.xls"));
    int status = 0;
    // Messages on the error stream are dropped, so that the output searched below is the JSON
    // alone.
    const std::string out =
        Shell(Xlsbench() + " calc " + Quote(dir / "recalculated.xls") + " 2>/dev/null", &status);
    ASSERT_EQ(status, 0) << out;
    // In each cell "v" is our calculation and "cached" the result stored in the file, over
    // numbers, a text and a boolean. These are raw strings, so the backslashes before the quotes
    // are the JSON's own escapes.
    for (const char* cell :
         {R"x("A2": {"t": "number", "v": 6, "f": "A1*3", "cached": 6)x",
          R"x("B1": {"t": "number", "v": 8, "f": "SUM(A1:A2)", "cached": 8)x",
          R"x("B2": {"t": "text", "v": "big", "f": "IF(A1>1;\"big\";\"small\")", "cached": "big")x",
          R"x("B3": {"t": "bool", "v": false, "f": "A1>5", "cached": false)x",
          R"x("B4": {"t": "number", "v": 1.5, "f": "A2/4", "cached": 1.5)x"})
        EXPECT_NE(out.find(cell), std::string::npos) << cell << "\n" << out;
}

} // namespace
