/*
 * Saves a small workbook of formatted cells as BIFF8 and BIFF5 and lets xlrd, gnumeric and
 * LibreOffice report what they find in the files. The first call of Books builds and saves the
 * pair; later calls return the same files, so the tests can run in any order or alone. The index
 * test fills a workbook of its own but writes it into the same temporary directory. Each reader
 * runs as a shell command whose exit status is checked before or beside its output.
 */
#include "../ExternalTools.h"
#include "TestSupport.h"
#include "xls/core/XLSResult.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"
#include "xls/records/SST.h"
#include "xls/records/XF.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

// Cell formats and shared strings written by the library, judged by independent readers.

namespace fs = std::filesystem;

namespace {

using externaltools::Quote;
using externaltools::Shell;

constexpr int red = 10, green = 11, blue = 12, yellow = 13; // default palette indexes

// A1 solid red; A2 yellow behind blue hatch lines; A3 bold blue text; A4 a number format;
// A5 a thin bottom line; A6 italic 12 pt Courier New; A7 centred and wrapped; A8 a text longer
// than one SST record; A9 solid green.
void Build(TXLSWorkbook& wb)
{
    IXLSWorksheet& sheet = *wb.Worksheets().Add();
    TXLSXFList& xfs = wb.XFList();
    // Rows are 0-based and the column is fixed at 0, so put(0, ...) fills A1 and put(8, ...) fills
    // A9.
    auto put = [&](int row, const std::u16string& text, std::int32_t xf) {
        sheet.SetValue(row, 0, Variant(text));
        sheet.SetCellXF(row, 0, xf);
    };
    put(0, u"solid", xfs.SetInteriorColor(xfDefaultCell, red, false));
    // Each setter returns the index of an XF that the next one starts from, so the result must be
    // carried along. With a hatch the interior colour ends up as the background: xlrd reads
    // 3/12/13, whereas the solid red of A1 is 1/10/65.
    std::int32_t hatch = xfs.SetInteriorColor(xfDefaultCell, yellow, false);
    hatch = xfs.SetPattern(hatch, 3, true);
    hatch = xfs.SetPatternColor(hatch, blue, true);
    put(1, u"hatch", hatch);
    std::int32_t bold = xfs.SetFontBold(xfDefaultCell, true, false);
    put(2, u"bold", xfs.SetFontColorIndex(bold, blue, true));
    sheet.SetValue(3, 0, Variant(1.5));
    sheet.SetCellXF(3, 0, xfs.SetNumberFormat(xfDefaultCell, u"0.000", false));
    put(4, u"line", xfs.SetBorderLineStyle(xfDefaultCell, edgeBottom, false, 1));
    std::int32_t courier = xfs.SetFontName(xfDefaultCell, u"Courier New", false);
    courier = xfs.SetFontItalic(courier, true, true);
    put(5, u"courier", xfs.SetFontSize(courier, 12, true));
    std::int32_t centred = xfs.SetHorizontalAlignment(xfDefaultCell, 2, false);
    put(6, u"centred", xfs.SetWrapText(centred, true, true));
    put(7, std::u16string(5000, u'\u00E9'), xfDefaultCell);
    put(8, u"green", xfs.SetInteriorColor(xfDefaultCell, green, false));
}

// Fill is pattern/foreground/background, and font is name, height, bold, italic, colour. Heights
// are twentieths of a point: 200 is 10 pt, and the 12 pt of A6 is 240. Bottom is line
// style/colour, align is horizontal alignment and wrapping. The text must match the output of
// xf_check.py to the character.
const char* const expectedXlrd =
    "A1 value=5 chars fill=1/10/65 font=Arial,200,0,0,32767 format=General bottom=0/0 align=0,0\n"
    "A2 value=5 chars fill=3/12/13 font=Arial,200,0,0,32767 format=General bottom=0/0 align=0,0\n"
    "A3 value=4 chars fill=0/64/65 font=Arial,200,1,0,12 format=General bottom=0/0 align=0,0\n"
    "A4 value=1.5 fill=0/64/65 font=Arial,200,0,0,32767 format=0.000 bottom=0/0 align=0,0\n"
    "A5 value=4 chars fill=0/64/65 font=Arial,200,0,0,32767 format=General bottom=1/64 align=0,0\n"
    "A6 value=7 chars fill=0/64/65 font=Courier New,240,0,1,32767 format=General bottom=0/0 align=0,0\n"
    "A7 value=7 chars fill=0/64/65 font=Arial,200,0,0,32767 format=General bottom=0/0 align=2,1\n"
    "A8 value=5000 chars fill=0/64/65 font=Arial,200,0,0,32767 format=General bottom=0/0 align=0,0\n"
    "A9 value=5 chars fill=1/11/65 font=Arial,200,0,0,32767 format=General bottom=0/0 align=0,0\n";

// The directory is declared first because members are initialised in the order of declaration and
// both paths are built from it.
struct Files {
    testsupport::TempDir dir;
    fs::path biff8 = dir / "formats8.xls";
    fs::path biff5 = dir / "formats5.xls";
    Files()
    {
        TXLSWorkbook wb;
        Build(wb);
        // EXPECT is used because the fatal ASSERT macros return from the function and cannot stand
        // in a constructor; after a failed save the tests still run.
        EXPECT_EQ(wb.SaveAsType(biff8, 2), 1);
        // the text of 5000 characters is cut to what one BIFF5 LABEL record holds
        EXPECT_EQ(wb.SaveAsType(biff5, 1), xlsRecordsLeftOut);
    }
};

// The function-local static keeps the directory and its files until the process ends.
Files& Books()
{
    static Files files;
    return files;
}

} // namespace

TEST(FormatInterop, XlrdSeesTheFormatsAndTexts)
{
    for (const fs::path& file : {Books().biff8, Books().biff5}) {
        // Starting at -1 keeps a status that was not filled in from passing as success.
        int status = -1;
        std::string out =
            Shell("/usr/bin/python3 " + Quote(testsupport::sourceDir() / "tests/xls/xf_check.py") + " " +
                      Quote(file),
                  &status);
        EXPECT_EQ(status, 0) << out;
        std::string expected = expectedXlrd;
        // A LABEL record spends 8 of its 2080 bytes on row, column, XF and length, which leaves
        // 2072 characters of one byte. The 16 replaced characters are exactly "value=5000 chars".
        if (file == Books().biff5) {
            // BIFF5 keeps 8-bit texts in LABEL records of at most 2080 bytes.
            std::size_t at = expected.find("value=5000 chars");
            expected.replace(at, 16, "value=2072 chars");
        }
        EXPECT_EQ(out, expected) << file;
    }
}

// Many texts, some long enough to continue over records: the EXTSST index points at every eighth one.
TEST(FormatInterop, ExtSstIndexPointsAtItsStrings)
{
    TXLSWorkbook wb;
    IXLSWorksheet& sheet = *wb.Worksheets().Add();
    // The row number makes each text distinct, so no two share an entry. Characters from 0x0400 up
    // take two bytes each: row 9 has 3009 of them, about 6 KB, and rows like it push strings over
    // the record limit.
    for (int r = 0; r < 700; ++r) {
        std::string number = std::to_string(r);
        std::u16string text = u"row " + std::u16string(number.begin(), number.end());
        text += std::u16string(r % 9 == 0 ? 3000 + r : r % 40, char16_t(0x0400 + r % 200));
        sheet.SetValue(r, 0, Variant(text));
    }
    const fs::path file = Books().dir / "extsst.xls";
    ASSERT_EQ(wb.SaveAsType(file, 2), 1);
    int status = -1;
    std::string out =
        Shell("/usr/bin/python3 " + Quote(testsupport::sourceDir() / "tests/xls/extsst_check.py") + " " +
                  Quote(file),
              &status);
    EXPECT_EQ(status, 0) << out;
    // One entry for every eight strings: 700 / 8 is 87.5, rounded up to 88.
    EXPECT_NE(out.find("88 entries checked"), std::string::npos) << out; // 700 distinct texts
}

TEST(FormatInterop, GnumericShowsTheFillColours)
{
    const fs::path out = Books().dir / "formats.gnumeric";
    int status = -1;
    std::string log =
        Shell("ssconvert -T Gnumeric_XmlIO:sax " + Quote(Books().biff8) + " " + Quote(out), &status);
    ASSERT_EQ(status, 0) << log;
    // With -f zcat also passes on a file that is not compressed. Each Style start tag becomes one
    // line, so a line holds the attributes of a single style.
    std::string styles = Shell("zcat -f " + Quote(out) + " | grep -o '<gnm:Style [^>]*>' | sort -u");
    // The three attributes must occur in the same line; matches spread over different styles do
    // not count. Colours are 16-bit hexadecimal channels without leading zeros, so FFFF:0:0 is
    // pure red.
    auto shown = [&](const std::string& shade, const std::string& back, const std::string& pattern) {
        std::istringstream lines(styles);
        for (std::string line; std::getline(lines, line);)
            if (line.find("Shade=\"" + shade + "\"") != std::string::npos &&
                line.find("Back=\"" + back + "\"") != std::string::npos &&
                line.find("PatternColor=\"" + pattern + "\"") != std::string::npos)
                return true;
        return false;
    };
    // Shade 1 is a solid fill in the Back colour; the hatch shows yellow behind blue lines.
    EXPECT_TRUE(shown("1", "FFFF:0:0", "0:0:0")) << "red solid fill\n" << styles;
    EXPECT_TRUE(shown("1", "0:FFFF:0", "0:0:0")) << "green solid fill\n" << styles;
    // Gnumeric numbers its patterns differently: BIFF pattern 3 arrives as Shade 2.
    EXPECT_TRUE(shown("2", "FFFF:FFFF:0", "0:0:FFFF")) << "yellow under blue\n" << styles;
}

TEST(FormatInterop, LibreOfficeShowsTheFillColours)
{
    int status = -1;
    // No output directory is given, so the results land in the current one, hence the cd. The
    // private profile keeps the run apart from the user's settings and from an office already
    // running.
    std::string log = Shell("cd " + Quote(Books().dir.path()) + " && soffice -env:UserInstallation=file://" +
                                (Books().dir / "profile").string() + " --headless --convert-to fods " +
                                Quote(Books().biff8) + " " + Quote(Books().biff5),
                            &status);
    ASSERT_EQ(status, 0) << log;
    for (const char* name : {"formats8.fods", "formats5.fods"}) {
        std::string xml = testsupport::readFile(Books().dir / name);
        EXPECT_NE(xml.find("fo:background-color=\"#ff0000\""), std::string::npos) << name << ": red fill";
        EXPECT_NE(xml.find("fo:background-color=\"#00ff00\""), std::string::npos) << name << ": green fill";
        EXPECT_NE(xml.find("fo:font-weight=\"bold\""), std::string::npos) << name << ": bold font";
    }
}
