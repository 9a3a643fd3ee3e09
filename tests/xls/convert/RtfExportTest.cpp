/*
 * Checks the RTF that TXLSRTFExport produces, from single fragments up to whole documents. The
 * static helpers for escaping, units, borders and pictures are called directly with small inputs,
 * while the document tests fill a workbook and search the output for exact runs of control words,
 * line ends included. The workbook's save calls are then compared with one another byte for byte,
 * and a last test lets LibreOffice convert a saved sheet and examines what it read. Each test
 * builds its own workbook, so they can run in any order.
 */
#include "xls/convert/RtfExport.h"
#include "../ExternalTools.h"
#include "TestSupport.h"
#include "xls/core/XLSResult.h"
#include "xls/model/Range.h"
#include "xls/model/RangeViews.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"

#include <gtest/gtest.h>

namespace {

// An 8 x 8 red picture.
const std::vector<std::uint8_t> redPng = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44,
    0x52, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x08, 0x08, 0x02, 0x00, 0x00, 0x00, 0x4B,
    0x6D, 0x29, 0xDC, 0x00, 0x00, 0x00, 0x12, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8,
    0xCF, 0xC0, 0x80, 0x15, 0x61, 0x17, 0x1D, 0xB4, 0x12, 0x00, 0x28, 0xFF, 0x3F, 0xC1, 0x6E,
    0xEC, 0xDF, 0x61, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

// Moves on by one character after a hit, so overlapping matches count too. A part that is a prefix
// of a longer control word also matches inside that word.
std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST(RtfExportTest, OneCellWithBraces)
{
    TXLSWorkbook book;
    IXLSWorksheet* sheet = book.Worksheets().Add();
    sheet->SetValue(0, 0, Variant(u"{a}\\b"));
    TXLSRTFExport rtf;
    const std::string doc = rtf.Document({sheet});
    // The header ends in LF CR, while the lines after it end in CR LF; the 13 characters include
    // both.
    EXPECT_EQ(doc.substr(0, 13), "{\\rtf1\\ansi\n\r");
    EXPECT_NE(doc.find("{\\fonttbl {\\f1 \\fnil Arial;}\r\n}\r\n"), std::string::npos) << doc;
    // Cell edges are absolute positions in twips, not widths: the row starts at 36 and a default
    // column is 960 wide, so the first edge is 996.
    EXPECT_NE(doc.find("\\trowd\\trql\\trleft36\r\n\\clvertalb\\cellx996\r\n"), std::string::npos) << doc;
    // Font size is in half-points, so \fs20 is 10 point. Braces and backslash are RTF syntax and
    // each needs a backslash before it, or the text would open a group or a control word.
    EXPECT_NE(doc.find("\\pard\\intbl\\plain\r\n\\f1\\fs20\\li30\r\n\\{a\\}\\\\b\\cell\r\n\\row\r\n"),
              std::string::npos)
        << doc;
    EXPECT_EQ(doc.back(), '}');
}

TEST(RtfExportTest, TextEscapes)
{
    // CR LF counts as one break, not two. The space after \line and \tab ends the control word and
    // is not shown as text.
    EXPECT_EQ(TXLSRTFExport::EscapeText(u"a\r\nb\nc\rd\te"), "a\\line b\\line c\\line d\\tab e");
    EXPECT_EQ(TXLSRTFExport::EscapeText(u"caf\u00e9"), "caf\xe9");
    // Outside the 8-bit code page: a Unicode escape instead of a lost character.
    EXPECT_EQ(TXLSRTFExport::EscapeText(u"\u043c\u20ac"), "\\u1084?\x80");
    EXPECT_EQ(TXLSRTFExport::EscapeText(u"\U0001F600"), "\\u-10179?\\u-8704?");
}

TEST(RtfExportTest, UnitsPageAndScale)
{
    EXPECT_EQ(TXLSRTFExport::ColumnTwips(8.43), 960);
    // Narrow columns are not scaled in proportion: half a character gives 90 twips, where 960 *
    // 0.5 / 8.43 would give about 57.
    EXPECT_EQ(TXLSRTFExport::ColumnTwips(0.5), 90);
    TXLSWorkbook book;
    IXLSWorksheet* sheet = book.Worksheets().Add();
    TXLSPageSetup& setup = sheet->PageSetup();
    // Margins are in twips, 1440 to the inch, so the defaults are 0.75 inch at the sides and 1
    // inch at top and bottom.
    EXPECT_EQ(TXLSRTFExport::PageLine(*sheet), "\\margl1080\\margr1080\\margt1440\\margb1440\r\n");
    // The setup is a reference into the sheet, so these changes stay in force for the checks
    // below. Landscape swaps the paper's width and height, and a zero margin drops its control
    // word.
    setup.paperSize = 9;
    setup.portrait = 0;
    setup.topMargin = 0;
    EXPECT_EQ(TXLSRTFExport::PageLine(*sheet),
              "\\paperw16840\\paperh11908\\margl1080\\margr1080\\margb1440\\landscape\r\n");
    // Landscape A4 prints 16840 - 2160 = 14680 twips wide.
    EXPECT_EQ(TXLSRTFExport::FitScale(*sheet, 20000), 1.0); // zoom, no fit
    setup.fitMode = 1;
    setup.fitToPagesWide = 1;
    // The printable width over the table width: 14680 / 29360 = 0.5.
    EXPECT_DOUBLE_EQ(TXLSRTFExport::FitScale(*sheet, 29360), 0.5);
    EXPECT_EQ(TXLSRTFExport::FitScale(*sheet, 14680), 1.0);
    EXPECT_EQ(TXLSRTFExport::FitScale(*sheet, 14680 * 4), 1.0); // 0.25 is too small
    // Fitting is still switched on here, but paper size 0 leaves the scale at 1.0.
    setup.paperSize = 0;
    EXPECT_EQ(TXLSRTFExport::FitScale(*sheet, 29360), 1.0);
}

TEST(RtfExportTest, BordersAndPictures)
{
    EXPECT_EQ(TXLSRTFExport::BorderText(xlLineContinuous, xlWeightHairline), "\\brdrhair");
    EXPECT_EQ(TXLSRTFExport::BorderText(xlLineContinuous, xlWeightMedium), "\\brdrs\\brdrw40");
    EXPECT_EQ(TXLSRTFExport::BorderText(-4115, xlWeightThick), "\\brdrdashsm\\brdrw60");
    // A double line at thick weight is written with width 20, not the 60 of the dashed one; at
    // thin weight it gives no text at all.
    EXPECT_EQ(TXLSRTFExport::BorderText(-4119, xlWeightThick), "\\brdrdb\\brdrw20");
    EXPECT_EQ(TXLSRTFExport::BorderText(-4119, xlWeightThin), "");

    TXLSRTFPicture picture;
    picture.data.assign(128, 0xAB);
    picture.kind = XLSPictureKind::Dib;
    const std::string dib = TXLSRTFExport::PictureText(picture);
    EXPECT_EQ(dib.substr(0, 20), "{\\pict\\dibitmap0\r\nAB");
    // 279 characters: 18 for the opening and its line end, 256 hex digits for the 128 bytes, and 5
    // more.
    EXPECT_EQ(dib.size(), 16 + 2 + 127 * 2 + 2 + 2 + 1 + 2);
    picture.kind = XLSPictureKind::Png;
    EXPECT_EQ(TXLSRTFExport::PictureText(picture).substr(0, 16), "{\\pict\\pngblip\r\n");
    // These kinds yield an empty string, so no \pict group is written for them.
    for (XLSPictureKind kind : {XLSPictureKind::Emf, XLSPictureKind::Wmf, XLSPictureKind::Pict}) {
        picture.kind = kind;
        EXPECT_EQ(TXLSRTFExport::PictureText(picture), "");
    }
}

TEST(RtfExportTest, SheetsMergesAndStyles)
{
    TXLSWorkbook book;
    IXLSWorksheet* first = book.Worksheets().Add();
    book.Worksheets().Add();
    book.Worksheets().Add();
    first->SetValue(0, 0, Variant(u"top"));
    first->SetValue(2, 2, Variant(1.5));
    first->MergeCells(0, 0, 1, 1);
    IXLSRange a1 = first->Range("A1", "A1");
    // Colours hold red in the low byte: 0x0000FF is red and comes out as \red255\green0\blue0.
    a1->Font()->SetColor(0x0000FF);
    a1->Font()->SetBold(true);
    a1->Interior()->SetColor(0x00FF00);
    first->Range("C3", "C3")->Borders()->Item(xlEdgeTop)->SetLineStyle(xlLineContinuous);
    std::vector<std::uint8_t> stream;
    ASSERT_EQ(book.SaveToStreamType(stream, xlsSaveRTF), 1);
    const std::string doc(stream.begin(), stream.end());
    // Breaks stand between sheets, so three sheets give two, even though the last two are empty.
    EXPECT_EQ(Count(doc, "\\pard \\page \\par\r\n"), 2u);
    // The lone semicolon is entry 0, the default colour, so green becomes \clcbpat1 and red \cf2
    // in the checks below.
    EXPECT_NE(doc.find("{\\colortbl ;\\red0\\green255\\blue0;\\red255\\green0\\blue0;"), std::string::npos)
        << doc;
    // Cell definitions come before the contents, so the shading colour is listed first.
    // The merged area: its first row starts the vertical merge, the second continues it.
    EXPECT_NE(doc.find("\\clvmgf\\clvertalb\\clcbpat1\r\n\\cellx1956"), std::string::npos) << doc;
    // A1:B2 is one cell definition per row, reaching the right edge of column B: 36 + 2 * 960 =
    // 1956.
    EXPECT_NE(doc.find("\\clvmrg\r\n\\cellx1956"), std::string::npos) << doc;
    EXPECT_NE(doc.find("\\f1\\fs20\\b\\cf2\\li30\r\ntop\\cell"), std::string::npos) << doc;
    EXPECT_NE(doc.find("\\clbrdrt \\brdrs\\brdrw20\\brdrcf"), std::string::npos) << doc;
    // Numbers are right aligned with a right indent, where texts get \li30.
    EXPECT_NE(doc.find("\\qr\\ri30\r\n1.5\\cell"), std::string::npos) << doc;
}

// The workbook's own RTF saves give the document of the save dispatcher, into a file or a stream;
// a blank file name writes nothing.
TEST(RtfExportTest, WorkbookSavesToAFileAndAStream)
{
    TXLSWorkbook book;
    book.Worksheets().Add()->SetValue(0, 0, Variant(u"first sheet"));
    book.Worksheets().Add()->SetValue(1, 1, Variant(u"second sheet"));
    std::vector<std::uint8_t> stream, dispatched;
    ASSERT_EQ(book.SaveAsRTFToStream(stream), xlsOK);
    const std::string doc(stream.begin(), stream.end());
    EXPECT_NE(doc.find("first sheet\\cell"), std::string::npos) << doc;
    EXPECT_NE(doc.find("second sheet\\cell"), std::string::npos) << doc;
    EXPECT_EQ(Count(doc, "\\page"), 1u);
    ASSERT_EQ(book.SaveToStreamType(dispatched, xlsSaveRTF), xlsOK);
    // Equality of the bytes also requires that two saves of an unchanged book give the same
    // output.
    EXPECT_EQ(dispatched, stream);

    testsupport::TempDir dir;
    ASSERT_EQ(book.SaveAsRTF(dir / "book.rtf"), xlsOK);
    EXPECT_EQ(testsupport::readFile(dir / "book.rtf"), doc);
    ASSERT_EQ(book.SaveAsType(dir / "typed.rtf", xlsSaveRTF), xlsOK);
    EXPECT_EQ(testsupport::readFile(dir / "typed.rtf"), doc);
    EXPECT_EQ(book.SaveAsRTF("  "), xlsFail);
    EXPECT_EQ(book.SaveAsRTF(""), xlsFail);
    EXPECT_FALSE(std::filesystem::exists("  "));
}

// An error value shows its text, aligned as a text is.
TEST(RtfExportTest, ErrorValueShowsItsText)
{
    TXLSWorkbook book;
    IXLSWorksheet* sheet = book.Worksheets().Add();
    sheet->SetValue(0, 0, Variant::error(errorDiv0));
    const std::string doc = TXLSRTFExport().Document({sheet});
    EXPECT_NE(doc.find("\\li30\r\n#DIV/0!\\cell"), std::string::npos) << doc;
}

// LibreOffice reads the document: every cell text in order, and the picture.
TEST(RtfExportTest, LibreOfficeReadsTheDocument)
{
    using externaltools::Quote;
    using externaltools::Shell;
    if (!externaltools::Have("soffice"))
        GTEST_SKIP() << "no LibreOffice";
    TXLSWorkbook book;
    IXLSWorksheet* sheet = book.Worksheets().Add();
    const char16_t* texts[] = {u"Item",    u"Length", u"Note",
                               u"Bar {A}", nullptr,   u"back\\slash",
                               u"Tube",    nullptr,   u"caf\u00e9 \u043c\u0438\u0440"};
    // The null entries are B2 and B3, which get numbers below.
    for (int i = 0; i < 9; ++i)
        if (texts[i])
            sheet->SetValue(i / 3, i % 3, Variant(texts[i]));
    sheet->SetValue(1, 1, Variant(1234.5));
    sheet->SetValue(2, 1, Variant(0.25));
    sheet->Range("B2", "B3")->SetNumberFormat(u"#,##0.00");
    sheet->Range("A1", "C1")->Font()->SetBold(true);
    sheet->Range("A1", "C3")->Borders()->SetLineStyle(xlLineContinuous);
    sheet->Range("C1", "C1")->Interior()->SetColor(0xCCFFFF);
    TXLSRTFExport rtf;
    TXLSRTFPicture picture;
    // Row and column count from zero, so the picture sits at C2.
    picture.row = 1;
    picture.column = 2;
    picture.data = redPng;
    rtf.AddPicture(sheet, picture);
    testsupport::TempDir dir;
    const auto file = dir / "sheet.rtf";
    ASSERT_EQ(rtf.SaveSheetToFile(*sheet, file.u16string()), 1);
    // A profile inside the temporary directory keeps the run apart from the user's own LibreOffice
    // settings and any open instance.
    const std::string lo = "cd " + Quote(dir.path()) + " && soffice -env:UserInstallation=file://" +
                           (dir.path() / "lo").string() + " --headless ";
    Shell(lo + "--convert-to 'txt:Text (encoded):UTF8' sheet.rtf");
    Shell(lo + "--convert-to odt sheet.rtf");
    std::string text = testsupport::readFile(dir / "sheet.txt");
    std::size_t at = 0;
    for (const char* expected : {"Item", "Length", "Note", "Bar {A}", "1,234.50", "back\\slash", "Tube",
                                 "0.25", "caf\xc3\xa9 \xd0\xbc\xd0\xb8\xd1\x80"}) {
        const std::size_t found = text.find(expected, at);
        ASSERT_NE(found, std::string::npos) << expected << " in\n" << text;
        // Searching on from just past the last hit makes the loop check the order of the texts,
        // not merely their presence.
        at = found + 1;
    }
    // An ODT file is a zip archive that keeps its images under Pictures/, so counting those
    // entries shows whether the picture was read.
    const std::string pictures = Shell("/usr/bin/python3 -c \"import zipfile,sys; print(sum(n.startswith("
                                       "'Pictures/') for n in zipfile.ZipFile(sys.argv[1]).namelist()))\" " +
                                       Quote(dir / "sheet.odt"));
    EXPECT_EQ(pictures, "1\n");
}

} // namespace
