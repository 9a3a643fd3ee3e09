// Workbooks of LibreOffice, gnumeric (BIFF8 and BIFF5) and Apache POI read and saved again with
// `xlsbench resave` keep, as xlrd reads them, every cell, formula result, name, merged area, note,
// protection record and 1904 number of the original; long and double-byte BIFF5 texts and line
// feeds come back as they were.
#include "../ExternalTools.h"
#include "TestSupport.h"
#include "xls/core/XLSCodePage.h"
#include "xls/core/XLSResult.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"
#include "xls/records/XF.h"

#include <gtest/gtest.h>

#include <fstream>

using externaltools::Have;
using externaltools::Quote;
using externaltools::Shell;
using externaltools::Xlsbench;

namespace {

// A 1904 workbook with a protected structure and three sheets. Data (protected): a note, a date, a
// time of 23:59:59, 1900-01-01 before the date system's start, a merged area, a text with a line
// feed and formulas through names; Other's: a name's target with an apostrophe in the sheet name;
// Tokens: formulas with an error constant and functions outside the function table. Names: a
// cell, a block, a constant, a name with a full stop, a union and an intersection.
const char* const resaveBook =
    R"x(<?xml version="1.0" encoding="UTF-8"?>)x"
    R"x(<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" )x"
    R"x(xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" )x"
    R"x(xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" )x"
    R"x(xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" )x"
    R"x(xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0" )x"
    R"x(xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2" office:version="1.2" )x"
    R"x(office:mimetype="application/vnd.oasis.opendocument.spreadsheet"><office:automatic-styles>)x"
    R"x(<number:date-style style:name="D"><number:year number:style="long"/><number:text>-</number:text>)x"
    R"x(<number:month number:style="long"/><number:text>-</number:text><number:day number:style="long"/>)x"
    R"x(</number:date-style><number:time-style style:name="T"><number:hours number:style="long"/>)x"
    R"x(<number:text>:</number:text><number:minutes number:style="long"/><number:text>:</number:text>)x"
    R"x(<number:seconds number:style="long"/></number:time-style>)x"
    R"x(<style:style style:name="cd" style:family="table-cell" style:data-style-name="D"/>)x"
    R"x(<style:style style:name="ct" style:family="table-cell" style:data-style-name="T"/>)x"
    R"x(</office:automatic-styles><office:body><office:spreadsheet table:structure-protected="true">)x"
    R"x(<table:calculation-settings><table:null-date table:date-value="1904-01-01"/></table:calculation-settings>)x"
    R"x(<table:table table:name="Data" table:protected="true"><table:table-row>)x"
    R"x(<table:table-cell office:value-type="float" office:value="2"><office:annotation><text:p>First note</text:p>)x"
    R"x(</office:annotation><text:p>2</text:p></table:table-cell>)x"
    R"x(<table:table-cell table:style-name="cd" office:value-type="date" office:date-value="2024-03-01"/>)x"
    R"x(<table:table-cell table:style-name="ct" office:value-type="time" office:time-value="PT23H59M59S"/>)x"
    R"x(<table:table-cell table:style-name="cd" office:value-type="date" office:date-value="1900-01-01"/>)x"
    R"x(<table:table-cell office:value-type="string"><text:p>two</text:p><text:p>lines</text:p></table:table-cell>)x"
    R"x(</table:table-row><table:table-row><table:table-cell table:number-columns-spanned="2" )x"
    R"x(table:number-rows-spanned="2" office:value-type="string"><text:p>merged</text:p></table:table-cell>)x"
    R"x(<table:covered-table-cell/><table:table-cell office:value-type="float" office:value="0.5"/>)x"
    R"x(<table:table-cell table:formula="of:=Total*2"/><table:table-cell table:formula="of:=SUM(Block)"/>)x"
    R"x(<table:table-cell table:formula="of:=Rate*100"/></table:table-row>)x"
    R"x(<table:table-row><table:covered-table-cell/><table:covered-table-cell/>)x"
    R"x(<table:table-cell table:formula="of:=SUM(Both)"/></table:table-row></table:table>)x"
    R"x(<table:table table:name="Other's"><table:table-row><table:table-cell office:value-type="float" )x"
    R"x(office:value="7"/><table:table-cell table:formula="of:=[$Data.A1]+[.A1]"/></table:table-row>)x"
    R"x(</table:table><table:table table:name="Tokens"><table:table-row>)x"
    R"x(<table:table-cell office:value-type="float" office:value="2"/>)x"
    R"x(<table:table-cell table:formula="of:=IF([.A1]&gt;0;#N/A;2)"/>)x"
    R"x(<table:table-cell table:formula="of:=COM.MICROSOFT.FLOOR.PRECISE([.A1]*1.5)"/>)x"
    R"x(<table:table-cell table:formula="of:=COM.MICROSOFT.CEILING.MATH([.A1]*1.5)"/>)x"
    R"x(</table:table-row></table:table><table:named-expressions>)x"
    R"x(<table:named-range table:name="Total" table:base-cell-address="$Data.$A$1" )x"
    R"x(table:cell-range-address="$Data.$A$1"/>)x"
    R"x(<table:named-range table:name="Block" table:base-cell-address="$Data.$A$1" )x"
    R"x(table:cell-range-address="$Data.$A$1:.$C$3"/>)x"
    R"x(<table:named-expression table:name="Rate" table:base-cell-address="$Data.$A$1" table:expression="of:=0.19"/>)x"
    R"x(<table:named-range table:name="Tax.Rat" table:base-cell-address="$Data.$A$1" )x"
    R"x(table:cell-range-address="$'Other''s'.$A$1"/>)x"
    R"x(<table:named-expression table:name="Both" table:base-cell-address="$Data.$A$1" )x"
    R"x(table:expression="of:=[$Data.$A$1]~[$Data.$C$2]"/>)x"
    R"x(<table:named-expression table:name="Across" table:base-cell-address="$Data.$A$1" )x"
    R"x(table:expression="of:=[$Data.$A$1:.$C$3]![$Data.$B$1:.$B$5]"/>)x"
    R"x(</table:named-expressions></office:spreadsheet></office:body></office:document>)x";

const char* const poiJars = "/usr/share/java/poi.jar:/usr/share/java/commons-collections4.jar:"
                            "/usr/share/java/commons-math3.jar:/usr/share/java/commons-codec.jar";

// The differences resave_check.py finds between the original and the file saved again ("same").
std::string Check(const std::filesystem::path& original, const std::filesystem::path& saved,
                  const std::string& options)
{
    const std::string out =
        Shell("/usr/bin/python3 " + Quote(testsupport::sourceDir() / "tests/xls/read/resave_check.py") + " " +
              Quote(original) + " " + Quote(saved) + " " + options);
    return out;
}

struct Source {
    std::string maker;
    std::filesystem::path file;   // read and saved again
    std::filesystem::path judged; // what xlrd reads as the original (LibreOffice's is enciphered)
};

// The originals: LibreOffice's from the flat document, gnumeric's BIFF8 and BIFF5 from
// LibreOffice's, POI's own.
std::vector<Source> Originals(const testsupport::TempDir& dir)
{
    std::vector<Source> sources;
    if (Have("soffice") && Have("msoffcrypto-tool")) {
        std::ofstream(dir / "book.fods") << resaveBook;
        Shell("cd " + Quote(dir.path()) + " && soffice -env:UserInstallation=file://" + dir.path().string() +
              "/profile --headless --convert-to 'xls:MS Excel 97' book.fods");
        // a protected structure makes LibreOffice encipher the file with the default password
        Shell("msoffcrypto-tool -p VelvetSweatshop " + Quote(dir / "book.xls") + " " +
              Quote(dir / "plain.xls"));
        sources.push_back({"LibreOffice", dir / "book.xls", dir / "plain.xls"});
        if (Have("ssconvert")) {
            // through gnumeric's own format, so that its BIFF5 takes an 8-bit code page
            Shell("ssconvert " + Quote(dir / "plain.xls") + " " + Quote(dir / "book.gnumeric"));
            for (const char* format : {"excel_biff8", "excel_biff7"}) {
                const auto file = dir / (std::string("gnumeric-") + format + ".xls");
                Shell("ssconvert -T Gnumeric_Excel:" + std::string(format) + " " +
                      Quote(dir / "book.gnumeric") + " " + Quote(file));
                sources.push_back({std::string("gnumeric ") + format, file, file});
            }
        }
    }
    if (Have("javac") && std::filesystem::exists("/usr/share/java/poi.jar")) {
        Shell("javac -d " + Quote(dir.path()) + " -cp " + poiJars + " " +
              Quote(testsupport::sourceDir() / "tests/xls/read/PoiResaveBook.java"));
        Shell("java -cp " + Quote(dir.path()) + ":" + poiJars + " PoiResaveBook " + Quote(dir / "poi.xls"));
        sources.push_back({"POI", dir / "poi.xls", dir / "poi.xls"});
    }
    return sources;
}

TEST(ResaveInterop, FilesOfOtherProgramsKeepWhatXlrdReadsOfThem)
{
    testsupport::TempDir dir;
    const std::vector<Source> sources = Originals(dir);
    if (sources.empty())
        GTEST_SKIP() << "LibreOffice with msoffcrypto-tool, or Apache POI, is needed";
    for (const Source& source : sources) {
        ASSERT_TRUE(std::filesystem::exists(source.judged)) << source.maker;
        const auto again = dir / "again.xls";
        int status = 0;
        const std::string out =
            Shell(Xlsbench() + " resave " + Quote(source.file) + " " + Quote(again), &status);
        ASSERT_EQ(status, 0) << source.maker << ": " << out;
        // cells, results, merged areas, notes, protection, outline sides and 1904 numbers
        EXPECT_EQ(Check(source.judged, again, "--skip names --skip-sheet Tokens"), "same\n") << source.maker;
        // the names as read, by their record (kept by the reader as they stand)
        EXPECT_EQ(Check(source.judged, again, "--only names"), "same\n") << source.maker;
        // formulas with error constants and with functions outside the table stay formulas
        EXPECT_EQ(Check(source.judged, again, "--only cells,formulas"), "same\n") << source.maker;
    }
}

// gnumeric writes a BIFF5 text longer than a record as LABEL with CONTINUE records: read whole, as
// gnumeric reads it back (xlrd stops at the end of the LABEL record).
TEST(ResaveInterop, LongBiff5TextsOfGnumericReadWhole)
{
    if (!Have("ssconvert"))
        GTEST_SKIP() << "gnumeric's ssconvert is needed";
    testsupport::TempDir dir;
    std::string longText;
    for (int i = 0; longText.size() < 3000; ++i)
        longText += "word" + std::to_string(i) + " ";
    std::ofstream(dir / "long.tsv") << "short\t" << longText << "\n";
    Shell("ssconvert -T Gnumeric_Excel:excel_biff7 " + Quote(dir / "long.tsv") + " " +
          Quote(dir / "long.xls"));
    Shell("ssconvert -T Gnumeric_stf:stf_csv " + Quote(dir / "long.xls") + " " + Quote(dir / "long.csv"));
    const std::string csv = testsupport::readFile(dir / "long.csv");
    const std::vector<std::string> fields = externaltools::CsvFields(csv.substr(0, csv.find('\n')));
    ASSERT_EQ(fields.size(), 2u) << csv;
    ASSERT_GT(fields[1].size(), 2900u) << "gnumeric reads the whole text";
    int status = 0;
    const std::string read = Shell(Xlsbench() + " read " + Quote(dir / "long.xls"), &status);
    ASSERT_EQ(status, 0) << read;
    EXPECT_NE(read.find("\"B1\": {\"t\": \"text\", \"v\": \"" + fields[1] + "\""), std::string::npos) << read;
}

// BIFF5 texts go out in the workbook's code page: one cut at 255 bytes (fonts, formats and styles)
// or at the 2072 bytes of a LABEL record (cells, which the save reports) ends between characters
// of a double-byte code page, and line feeds stay line feeds.
TEST(ResaveInterop, Biff5TextsAreCutBetweenCharactersAndKeepLineFeeds)
{
    testsupport::TempDir dir;
    TXLSWorkbook book;
    ASSERT_EQ(book.SetCodePage(932), xlsOK);
    IXLSWorksheet& sheet = *book.Worksheets().Add();
    // 200 characters of two bytes each: byte 255 is the first byte of the 128th
    const std::u16string japanese(200, u'\u65E5');
    // byte 2072 is the first byte of the 1037th
    sheet.SetValue(0, 0, Variant(u"'" + std::u16string(1100, u'\u65E5')));
    sheet.SetValue(1, 0, Variant(u"'two\nlines\r\nand a third"));
    const std::int32_t font = book.XFList().SetFontName(sheet.GetCellXF(0, 0), japanese, false);
    sheet.SetCellXF(0, 0, book.XFList().SetNumberFormat(font, u"0\"" + japanese + u"\"", false));
    const auto file = dir / "cp932.xls";
    ASSERT_EQ(book.SaveAsType(file, xlsSaveBiff5), xlsRecordsLeftOut);
    EXPECT_EQ(book.LastSaveLeftOut(), (TXLSLeftOut{0, 0, 1}));
    const std::string out = Shell("/usr/bin/python3 -c \"import xlrd,sys\n"
                                  "b = xlrd.open_workbook(sys.argv[1], formatting_info=True)\n"
                                  "s = b.sheet_by_index(0)\n"
                                  "print(b.encoding, len(s.cell_value(0, 0)), repr(s.cell_value(1, 0)))\n"
                                  "print(max(len(f.name) for f in b.font_list))\" " +
                                  Quote(file));
    EXPECT_EQ(out, "cp932 1036 'two\\nlines\\r\\nand a third'\n127\n");
}

// Numbers that are not finite (a bare BIFF8 stream with NUMBER records of infinity, minus infinity
// and NaN) keep `xlsbench read` JSON: python's strict parser takes it and finds their texts.
TEST(ResaveInterop, ReadOutputStaysJsonForNumbersThatAreNotFinite)
{
    testsupport::TempDir dir;
    std::string file;
    const auto record = [&file](std::uint16_t id, const std::string& body) {
        for (const unsigned v : {unsigned(id), unsigned(body.size())}) {
            file += char(v & 0xFF);
            file += char(v >> 8);
        }
        file += body;
    };
    const std::string zero(1, '\0');
    record(0x0809, std::string("\x00\x06\x05\x00", 4) + std::string(12, '\0'));
    record(0x0085, std::string(6, '\0') + "\x01" + zero + "A");
    record(0x000A, "");
    record(0x0809, std::string("\x00\x06\x10\x00", 4) + std::string(12, '\0'));
    const char* const values[] = {"\x00\x00\x00\x00\x00\x00\xf0\x7f", "\x00\x00\x00\x00\x00\x00\xf0\xff",
                                  "\x00\x00\x00\x00\x00\x00\xf8\x7f"};
    for (int row = 0; row < 3; ++row)
        record(0x0203, std::string(1, char(row)) + std::string(3, '\0') + "\x0f" + zero +
                           std::string(values[row], 8));
    record(0x000A, "");
    testsupport::writeFile(dir / "odd.xls", file);
    const std::string out =
        Shell(Xlsbench() + " read " + Quote(dir / "odd.xls") +
              " | /usr/bin/python3 -c \"import json,sys\n"
              "cells = json.load(sys.stdin)['sheets'][0]['cells']\n"
              "print(' '.join(cells[k]['t'] + ':' + cells[k]['v'] for k in ('A1', 'A2', 'A3')))\"");
    EXPECT_EQ(out, "number:inf number:-inf number:nan\n");
}

} // namespace
