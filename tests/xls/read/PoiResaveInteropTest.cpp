// Files read and saved again, judged by Apache POI's HSSF: POI refuses a whole file that holds one
// record longer than its version allows, and takes the byte after a built-in name's option byte as
// the name's code. Every name and formula POI reads in the original it reads alike in the file saved
// again.
#include "../ExternalTools.h"
#include "../HexBytes.h"
#include "../formula/BiffWalk.h"
#include "KeptNamesBooks.h"
#include "TestSupport.h"

#include "xls/core/RecordIds.h"
#include "xls/core/XLSResult.h"
#include "xls/model/Range.h"
#include "xls/model/SheetParts.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"
#include "xls/read/Reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

using externaltools::Have;
using externaltools::Quote;
using externaltools::Shell;
using macrocalls::Chars;
using macrocalls::Number;
using macrocalls::Records;
using macrocalls::Word;

namespace {

namespace fs = std::filesystem;

const char* const poiJars = "/usr/share/java/poi.jar:/usr/share/java/commons-collections4.jar:"
                            "/usr/share/java/commons-math3.jar:/usr/share/java/commons-codec.jar";

// The lines PoiNames prints of a file, sorted: names with their sheets and formulas, formula cells.
std::vector<std::string> Lines(const std::string& out)
{
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The lines of the first list missing from the second.
std::vector<std::string> Missing(const std::vector<std::string>& from, const std::vector<std::string>& in)
{
    std::vector<std::string> missing;
    std::set_difference(from.begin(), from.end(), in.begin(), in.end(), std::back_inserter(missing));
    return missing;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string s;
    for (const std::string& l : lines)
        s += l + "\n";
    return s;
}

class PoiResave : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!Have("javac") || !fs::exists("/usr/share/java/poi.jar"))
            GTEST_SKIP() << "Apache POI (libapache-poi-java) and a JDK are needed";
        int status = 0;
        const std::string out =
            Shell("javac -d " + Quote(dir.path()) + " -cp " + poiJars + " " +
                      Quote(testsupport::sourceDir() / "tests/xls/read/PoiNames.java"),
                  &status);
        ASSERT_EQ(status, 0) << out;
    }

    // What POI reads of the file; fails the test when POI cannot open it.
    std::vector<std::string> Poi(const fs::path& file)
    {
        int status = 0;
        const std::string out =
            Shell("java -cp " + Quote(dir.path()) + ":" + poiJars + " PoiNames " + Quote(file), &status);
        EXPECT_EQ(status, 0) << "POI cannot read " << file.filename() << ":\n" << out.substr(0, 2000);
        return Lines(out);
    }

    // Reads the file with the library and saves it again as BIFF8; the save's result.
    int Resave(const fs::path& from, const fs::path& to)
    {
        TXLSWorkbook book;
        BiffVersion version{};
        const int r = ReadWorkbookFile(book, from, std::nullopt, version);
        EXPECT_EQ(r, xlsOK);
        return r == xlsOK ? book.SaveAsType(to, xlsSaveBiff8) : r;
    }

    // Every name and formula POI reads in the original it reads alike in the file saved again.
    void ExpectPoiReadsTheSame(const fs::path& original, const fs::path& again)
    {
        std::vector<std::string> before = Poi(original);
        std::erase_if(before, [](const std::string& l) { return l.find("\t! ") != std::string::npos; });
        ASSERT_FALSE(before.empty());
        EXPECT_EQ(Joined(Missing(before, Poi(again))), "") << original.filename();
    }

    testsupport::TempDir dir;
};

// The records with a WINDOW2 record before the EOF of each worksheet, which POI needs to open a
// sheet.
Records WithWindows(const Records& records)
{
    Records out;
    bool sheet = false;
    for (const auto& record : records) {
        if (record.first == rid::BOF)
            sheet = HexBytes(record.second).at(2) == 0x10;
        if (record.first == rid::EOF_ && sheet)
            out.push_back({rid::WINDOW2, "b606 0000 0000 4000 0000 0000 0000 0000 0000"});
        out.push_back(record);
    }
    return out;
}

// A BIFF8 string of UTF-16 characters with its 16-bit count.
std::string WideText(const std::u16string& text)
{
    std::string hex = Word(int(text.size())) + "01";
    for (char16_t c : text)
        hex += Word(c);
    return hex;
}

// Sheet1, whose A1 refers to cell A1 of the last of 150 sheets of the workbook other.xls, with
// Cyrillic names of 31 characters: a SUPBOOK of more than 9,700 bytes, which goes on in a CONTINUE
// record between two of its names.
Records ExternalBook()
{
    std::vector<std::u16string> names;
    for (int i = 1; i <= 150; ++i) {
        std::u16string name = u"\u041B\u0438\u0441\u0442 " + std::u16string(22, u'\u0436');
        for (char c : std::to_string(1000 + i))
            name += static_cast<char16_t>(c);
        names.push_back(name);
    }
    Records r;
    r.push_back({0x0809, "0006 0500 0000 0000 0000 0000 0006 0000"});
    r.push_back({0x0042, "b004"});
    for (int font = 0; font < 5; ++font)
        r.push_back({0x0031, "c800 0000 ff7f 9001 0000 00 00 00 00 05 00" + Chars("Arial")});
    for (int xf = 0; xf < 16; ++xf)
        r.push_back({0x00E0, std::string("0000 0000 ") + (xf < 15 ? "f5ff" : "0100") +
                                 " 20 00 00 00 00000000 00000000 c020"});
    r.push_back({0x0085, "00000000 0000 06 00" + Chars("Sheet1")});
    r.push_back({0x01AE, "0100 0104"});
    std::string book = Word(int(names.size())) + Word(10) + "00 01" + Chars("other.xls");
    std::string rest;
    for (std::size_t i = 0; i < names.size(); ++i)
        (i < 120 ? book : rest) += WideText(names[i]);
    r.push_back({0x01AE, book});
    r.push_back({0x003C, rest});
    r.push_back({0x0017, "0100 0100 9500 9500"});
    r.push_back({0x000A, ""});
    r.push_back({0x0809, "0006 1000 0000 0000 0000 0000 0006 0000"});
    r.push_back({0x0006, Word(0) + Word(0) + "0f00" + Number(7) + "0000 00000000" + Word(7) +
                             "3a 0000 0000 00c0"});
    r.push_back({0x0203, Word(0) + Word(1) + "0f00" + Number(2)});
    r.push_back({0x000A, ""});
    return WithWindows(r);
}

TEST_F(PoiResave, LongSupBookGoesOnInContinueRecordsBetweenCharacters)
{
    const fs::path original = dir / "external.xls", again = dir / "external.again.xls";
    ASSERT_NO_FATAL_FAILURE(macrocalls::WriteBook(original, true, ExternalBook()));
    ASSERT_EQ(Resave(original, again), xlsOK);
    const std::vector<WalkedRecord> records = WalkRecordsAsWritten(again);
    std::size_t supBook = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_LE(records[i].data.size(), 8224u) << "record " << i << " id " << records[i].id;
        if (records[i].id == rid::SUPBOOK && records[i].data.size() > 4)
            supBook = i;
    }
    ASSERT_GT(supBook, 0u);
    ASSERT_EQ(records[supBook + 1].id, rid::CONTINUE);
    EXPECT_EQ(records[supBook].data.size(), 8224u) << "the record is filled up to the cut";
    ExpectPoiReadsTheSame(original, again);
}

// A record the format does not let go on in CONTINUE records is left out, and the save says so:
// a link whose address passes the largest record.
TEST_F(PoiResave, RecordThatCannotGoOnIsLeftOut)
{
    TXLSWorkbook book;
    IXLSWorksheet* sheet = book.Worksheets().Add();
    sheet->SetValue(0, 0, Variant(3));
    sheet->SetValue(0, 2, Variant(u"=A1*2"));
    sheet->Parts().Hyperlinks().Add(sheet->Range("B1", "B1"), u"https://example.com/" + std::u16string(5000, u'a'),
                                    u"", u"", u"long");
    sheet->Parts().Hyperlinks().Add(sheet->Range("B2", "B2"), u"https://example.com/", u"", u"", u"short");
    const fs::path file = dir / "links.xls";
    ASSERT_EQ(book.SaveAsType(file, xlsSaveBiff8), xlsRecordsLeftOut);
    int links = 0;
    for (const WalkedRecord& r : WalkRecordsAsWritten(file)) {
        EXPECT_LE(r.data.size(), 8224u) << r.id;
        links += r.id == rid::HLINK;
    }
    EXPECT_EQ(links, 1);
    EXPECT_EQ(Joined(Poi(file)), "cell\t0\tC1\tA1*2\n");
}

// Sheet1 and the name Table, an array constant of 1,000 numbers after its tokens: a NAME of 9,029
// bytes that goes on in a CONTINUE record.
Records LongName()
{
    Records r = keptnames::Globals({"Sheet1"}, {"0000 0000 0000"});
    std::string values = "63 0900"; // 100 columns, 10 rows
    for (int i = 0; i < 1000; ++i)
        values += "01" + Number(i + 0.5);
    std::string name = keptnames::Name(0, "Table", 0, "60 00000000000000") + values;
    // the NAME's count of token bytes holds the token alone; the values follow it
    const std::vector<std::uint8_t> bytes = HexBytes(name);
    r.push_back({rid::NAME, ToHex({bytes.begin(), bytes.begin() + 8224})});
    r.push_back({rid::CONTINUE, ToHex({bytes.begin() + 8224, bytes.end()})});
    r.push_back({rid::EOF_, ""});
    keptnames::Sheet(r, {{0x0203, Word(0) + Word(0) + "0f00" + Number(1)}});
    return WithWindows(r);
}

TEST_F(PoiResave, LongNameGoesOnInContinueRecords)
{
    const fs::path original = dir / "name.xls", again = dir / "name.again.xls";
    ASSERT_NO_FATAL_FAILURE(macrocalls::WriteBook(original, true, LongName()));
    ASSERT_EQ(Resave(original, again), xlsOK);
    const std::vector<WalkedRecord> records = WalkRecordsAsWritten(again);
    int names = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_LE(records[i].data.size(), 8224u) << "record " << i << " id " << records[i].id;
        if (records[i].id == rid::NAME) {
            ++names;
            ASSERT_LT(i + 1, records.size());
            EXPECT_EQ(records[i + 1].id, rid::CONTINUE);
        }
    }
    EXPECT_EQ(names, 1);
    ExpectPoiReadsTheSame(original, again);
}

// Built-in names the library keeps as read (a print area through a deleted sheet, print titles
// without a formula, a filter range of a sheet without an autofilter; LibreOffice's print area of
// two ranges) and those it writes from the page setup: POI reads each name and its formula.
TEST_F(PoiResave, BuiltInNamesKeepTheirOneByteCode)
{
    std::vector<fs::path> originals;
    originals.push_back(dir / "print-names.xls");
    ASSERT_NO_FATAL_FAILURE(
        macrocalls::WriteBook(originals.back(), true, WithWindows(keptnames::PrintNamesBook())));
    if (Have("soffice")) {
        testsupport::writeFile(
            dir / "ranges.fods",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
            "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" office:version=\"1.2\" "
            "office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\"><office:body>"
            "<office:spreadsheet><table:table table:name=\"Data\" "
            "table:print-ranges=\"Data.A1:Data.B3 Data.D1:Data.E4\"><table:table-row><table:table-cell "
            "office:value-type=\"float\" office:value=\"1\"/></table:table-row></table:table>"
            "<table:table table:name=\"More\"><table:table-row><table:table-cell office:value-type=\"float\" "
            "office:value=\"2\"/></table:table-row></table:table></office:spreadsheet></office:body>"
            "</office:document>\n");
        Shell("cd " + Quote(dir.path()) + " && soffice -env:UserInstallation=file://" + dir.path().string() +
              "/profile --headless --convert-to 'xls:MS Excel 97' ranges.fods");
        originals.push_back(dir / "ranges.xls");
    }
    for (const fs::path& original : originals) {
        fs::path again = original;
        again.replace_extension(".again.xls");
        ASSERT_EQ(Resave(original, again), xlsOK);
        ExpectPoiReadsTheSame(original, again);
        int builtIns = 0;
        for (const WalkedRecord& r : WalkRecordsAsWritten(again)) {
            if (r.id != rid::NAME || !(r.u16(0) & 0x0020))
                continue;
            ++builtIns;
            EXPECT_EQ(r.data.at(3), 1) << "one character";
            EXPECT_EQ(r.data.at(14), 0) << "8-bit";
        }
        EXPECT_GT(builtIns, 0);
    }
}

} // namespace
