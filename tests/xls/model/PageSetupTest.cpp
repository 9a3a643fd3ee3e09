/*
 * Checks page setup at three levels: the values a view accepts and returns, the records a save
 * writes, and what xlrd and LibreOffice make of the saved file. A view stores nothing of its own;
 * its setters write through to the setup object it was built on, which belongs to the test or to a
 * sheet. Saving then turns those settings into WSBOOL, SETUP and built-in NAME records. The record
 * tests change the setup and save again, so each expected result builds on the settings made
 * before it.
 */
#include "xls/model/PageSetup.h"
#include "xls/core/RecordIds.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"

#include "../BiffRecords.h"
#include "../ExternalTools.h"
#include "../HexBytes.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace fs = std::filesystem;
using externaltools::Have;
using externaltools::Quote;
using externaltools::Shell;

namespace {

// Matches a whole line only, so "hbreak 1" is not found in "hbreak 10". The newline put in front
// lets the first line match too; a last line must end in a newline to be found.
bool Has(const std::string& text, const std::string& line)
{
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

// Data of the built-in NAME records of a saved workbook, as hex.
std::vector<std::string> BuiltInNames(TXLSWorkbook& book, int type)
{
    std::vector<std::string> names;
    const BiffStream stream = SaveAndRead(book, type);
    // Bit 0x0020 of the option word that opens a NAME record marks a built-in name; names defined
    // by a user are left out.
    for (const BiffRecord& r : stream.records)
        if (r.id == rid::NAME && (r.u16(0) & 0x0020))
            names.push_back(ToHex(r.data));
    return names;
}

} // namespace

TEST(PageSetup, NewSheetDefaults)
{
    TXLSPageSetup setup;
    IXLSPageSetup view(setup);
    EXPECT_EQ(view.Orientation(), 1);
    // 256 is how the view reports a stored paper size of 0, meaning that none was chosen.
    EXPECT_EQ(view.PaperSize(), 256);
    EXPECT_EQ(view.Zoom(), Variant(100));
    // False stands for "no page count", so a new sheet prints by its scale of 100 percent.
    EXPECT_EQ(view.FitToPagesWide(), Variant(false));
    EXPECT_EQ(view.FitToPagesTall(), Variant(false));
    EXPECT_EQ(view.LeftMargin(), 0.75);
    EXPECT_EQ(view.RightMargin(), 0.75);
    EXPECT_EQ(view.TopMargin(), 1.0);
    EXPECT_EQ(view.BottomMargin(), 1.0);
    EXPECT_EQ(view.HeaderMargin(), 0.5);
    EXPECT_EQ(view.FooterMargin(), 0.5);
    EXPECT_TRUE(view.PrintGridlines());
    EXPECT_EQ(view.PrintArea(), "");
    EXPECT_EQ(view.PrintTitleRows(), "");
}

TEST(PageSetup, SettersKeepTheirRanges)
{
    TXLSPageSetup setup;
    IXLSPageSetup view(setup);
    // An unknown orientation is ignored and the previous one stays; nothing is thrown or reported.
    view.SetOrientation(3);
    EXPECT_EQ(view.Orientation(), 1);
    view.SetOrientation(2);
    EXPECT_EQ(view.Orientation(), 2);
    view.SetPaperSize(9);
    EXPECT_EQ(view.PaperSize(), 9);
    // The reverse of what the getter does: 256 is stored as 0.
    view.SetPaperSize(256);
    EXPECT_EQ(setup.paperSize, 0);

    // Scale and fit mode.
    view.SetZoom(Variant(false));
    EXPECT_EQ(view.Zoom(), Variant(false));
    view.SetZoom(Variant(75));
    EXPECT_EQ(view.Zoom(), Variant(75));
    // Both values lie just outside the range of 10 to 400 percent, so the 75 set before must
    // survive them.
    view.SetZoom(Variant(401));
    view.SetZoom(Variant(9));
    EXPECT_EQ(view.Zoom(), Variant(75));
    // Setting a page count switches to fit mode by itself, after which the zoom reads as false.
    view.SetFitToPagesWide(Variant(2));
    EXPECT_EQ(view.FitToPagesWide(), Variant(2));
    EXPECT_EQ(view.Zoom(), Variant(false));
    view.SetFitToPagesWide(Variant(false));
    EXPECT_EQ(view.FitToPagesWide(), Variant(false));

    // Print area: corners in order and inside the sheet; the empty text clears it.
    view.SetPrintArea("B2:D9");
    EXPECT_EQ(view.PrintArea(), "B2:D9");
    // Stored positions count from 0: row 2 is 1 and column D is 3.
    EXPECT_EQ(setup.printAreaFirstRow, 1);
    EXPECT_EQ(setup.printAreaLastColumn, 3);
    // Reversed corners and a single cell are both refused, and the earlier area stays.
    view.SetPrintArea("B2:A1");
    view.SetPrintArea("A1");
    EXPECT_EQ(view.PrintArea(), "B2:D9");
    // 256 is one past the last zero-based column, 255, so this area is refused as well.
    view.SetPrintAreaRC(0, 0, 256, 0);
    EXPECT_EQ(view.PrintArea(), "B2:D9");
    view.SetPrintArea("");
    EXPECT_EQ(view.PrintArea(), "");
    // A first row of -1 marks that there is no print area.
    EXPECT_EQ(setup.printAreaFirstRow, -1);

    // Print titles.
    view.SetPrintTitleRows("$3:$1");
    EXPECT_EQ(view.PrintTitleRows(), "$1:$3");
    view.SetPrintTitleColumns("B:A");
    EXPECT_EQ(view.PrintTitleColumns(), "$A:$B");
    // Rows count from 1, so a range that starts at 0 is refused and the earlier titles stay.
    view.SetPrintTitleRows("0:2");
    EXPECT_EQ(view.PrintTitleRows(), "$1:$3");

    TXLSOutline outline;
    outline.SetSummaryRow(2);
    outline.SetSummaryColumn(0);
    EXPECT_EQ(outline.summaryRowsBelow, 1);
    EXPECT_EQ(outline.summaryColumnsRight, 0);
}

TEST(PageSetup, PageBreaksStayInOrder)
{
    std::vector<int> breaks;
    EXPECT_EQ(AddPageBreak(breaks, 10), 1);
    EXPECT_EQ(AddPageBreak(breaks, 5), 1);
    // A break that is already there is not stored twice. The results agree with the break's place
    // counted from 1: 5 goes in front of 10, which then stands second.
    EXPECT_EQ(AddPageBreak(breaks, 10), 2);
    EXPECT_EQ(breaks, (std::vector<int>{5, 10}));
}

// The fit mode goes into WSBOOL, the scale and the fit counts into SETUP.
TEST(PageSetup, ScalingRecords)
{
    TXLSWorkbook book;
    IXLSWorksheet* sheet = book.Worksheets().Add();
    IXLSPageSetup view(sheet->PageSetup());
    view.SetZoom(Variant(false));
    view.SetFitToPagesWide(Variant(1));
    view.SetFitToPagesTall(Variant(3));
    view.SetOrientation(2);
    view.SetPaperSize(9);
    const BiffStream s = SaveAndRead(book, xlsSaveBiff8);
    const int wsbool = s.Find(rid::WSBOOL);
    ASSERT_GE(wsbool, 0);
    // Bit 0x0100 of WSBOOL turns on fitting to pages. Without it the page counts in SETUP would
    // have no effect.
    EXPECT_TRUE(s.records[wsbool].u16(0) & 0x0100);
    const int setup = s.Find(0x00A1);
    ASSERT_GE(setup, 0);
    const BiffRecord& r = s.records[setup];
    EXPECT_EQ(r.u16(0), 9);      // paper
    EXPECT_EQ(r.u16(6), 1);      // pages wide
    EXPECT_EQ(r.u16(8), 3);      // pages tall
    // The bit means portrait, so landscape is shown by its absence.
    EXPECT_EQ(r.u16(10) & 2, 0); // landscape
}

// Print titles become the built-in name Print_Titles: one area, or the union of the title
// columns over all rows and the title rows over all columns.
TEST(PageSetup, PrintTitleNames)
{
    TXLSWorkbook book;
    IXLSWorkSheets& sheets = book.Worksheets();
    sheets.Add();
    // The titles go on the second sheet, so a writer that always named the first one would fail
    // the comparison.
    IXLSWorksheet* second = sheets.Add();
    IXLSPageSetup view(second->PageSetup());
    view.SetPrintTitleRows("$1:$2");
    EXPECT_EQ(BuiltInNames(book, xlsSaveBiff8),
              (std::vector<std::string>{ToHex(HexBytes("20 00 00 01 0B 00 00 00 02 00 00 00 00 00 00 07"
                                                       "3B 00 00 00 00 01 00 00 00 FF 00"))}));
    // The rows set above remain, so the name now has to cover both areas, columns before rows.
    view.SetPrintTitleColumns("$B:$C");
    EXPECT_EQ(BuiltInNames(book, xlsSaveBiff8),
              (std::vector<std::string>{ToHex(HexBytes("20 00 00 01 1A 00 02 00 02 00 00 00 00 00 00 07"
                                                       "29 17 00"
                                                       "3B 00 00 00 00 FF FF 01 00 02 00" // columns B:C
                                                       "3B 00 00 00 00 01 00 00 00 FF 00" // rows 1:2
                                                       "10"))}));
    const std::vector<std::string> biff5 = BuiltInNames(book, xlsSaveBiff5);
    // Must hold before the first element is read below.
    ASSERT_EQ(biff5.size(), 1u);
    // the second sheet has the second EXTERNSHEET entry
    EXPECT_EQ(biff5[0], ToHex(HexBytes("20 00 00 01 2E 00 02 00 02 00 00 00 00 00 07"
                                       "29 2B 00"
                                       "3B FE FF 00 00 00 00 87 10 08 80 01 00 01 00 00 00 FF 3F 01 02"
                                       "3B FE FF 00 00 00 00 87 10 08 80 01 00 01 00 00 00 01 00 00 FF"
                                       "10")));
}

// xlrd reads panes, page breaks and the built-in names back.
TEST(PageSetupInterop, XlrdReadsViewAndPrintSettings)
{
    testsupport::TempDir dir;
    TXLSWorkbook book;
    IXLSWorkSheets& sheets = book.Worksheets();
    IXLSWorksheet* frozen = sheets.Add();
    frozen->SetName(u"Frozen");
    frozen->SetValue(0, 0, u"head");
    frozen->FreezePanes(2, 1, -1, -1);
    // Added out of order on purpose, since the list has to sort them before they are written.
    AddPageBreak(frozen->HPageBreaks(), 20);
    AddPageBreak(frozen->HPageBreaks(), 10);
    AddPageBreak(frozen->VPageBreaks(), 4);
    // The view is a temporary, but the area lands in the sheet's own setup and outlives it.
    IXLSPageSetup(frozen->PageSetup()).SetPrintArea("A1:C30");
    IXLSPageSetup(frozen->PageSetup()).SetPrintTitleRows("$1:$1");
    IXLSWorksheet* split = sheets.Add();
    split->SetName(u"Split");
    split->SplitPanes(5, 2, 20, 45);
    IXLSPageSetup(split->PageSetup()).SetPrintTitleColumns("$A:$B");
    IXLSPageSetup(split->PageSetup()).SetPrintTitleRows("$2:$3");
    for (int type : {xlsSaveBiff5, xlsSaveBiff8}) {
        SCOPED_TRACE(type);
        const fs::path file = dir / ("setup" + std::to_string(type) + ".xls");
        ASSERT_EQ(book.SaveAsType(file, type), 1);
        // A sheet has 16384 rows in BIFF5 and 65536 in BIFF8, so title columns, which run over all
        // rows, end differently in the two formats.
        const std::string lastRow = type == xlsSaveBiff5 ? "16384" : "65536";
        const std::string dump =
            Shell("/usr/bin/python3 " +
                  Quote(testsupport::sourceDir() / "tests/xls/model/page_setup_dump.py") + " " + Quote(file));
        // The dump gives the columns first, then the rows, while FreezePanes takes the rows first:
        // 2 rows and 1 column are frozen.
        EXPECT_TRUE(Has(dump, "pane 1 2 2 1 0 frozen")) << dump;
        EXPECT_TRUE(Has(dump, "hbreak 10") && Has(dump, "hbreak 20") && Has(dump, "vbreak 4")) << dump;
        // Bounds count from 0 and the end is exclusive: A1:C30 becomes rows 0 to 30 and columns 0
        // to 3.
        EXPECT_TRUE(Has(dump, "name Print_Area Frozen 0 30 0 3")) << dump;
        EXPECT_TRUE(Has(dump, "name Print_Titles Frozen 0 1 0 256")) << dump;
        // Split has both title columns and title rows, so its one name yields two lines, one for
        // each area of the union.
        EXPECT_TRUE(Has(dump, "name Print_Titles Split 0 " + lastRow + " 0 2")) << dump;
        EXPECT_TRUE(Has(dump, "name Print_Titles Split 1 3 0 256")) << dump;
        // A split pane: its position in twips, the first row and column of the far panes.
        EXPECT_TRUE(Has(dump, "pane 2668 1155 5 2 0 split")) << dump;
    }
}

// LibreOffice prints the header on a landscape page.
TEST(PageSetupInterop, LibreOfficePrintsHeaderOnLandscapePage)
{
    if (!Have("soffice") || !Have("pdftotext") || !Have("pdfinfo"))
        GTEST_SKIP() << "LibreOffice or poppler is not installed";
    testsupport::TempDir dir;
    TXLSWorkbook book;
    IXLSWorksheet* sheet = book.Worksheets().Add();
    sheet->SetValue(0, 0, u"cell text");
    IXLSPageSetup view(sheet->PageSetup());
    view.SetOrientation(2);
    view.SetPaperSize(9); // A4
    view.SetCenterHeader(u"Stavrin cutting list");
    view.SetRightFooter(u"footer words");
    view.SetLeftMargin(1.5);
    const fs::path file = dir / "landscape.xls";
    ASSERT_EQ(book.SaveAsType(file, xlsSaveBiff8), 1);
    // A profile inside the temporary directory keeps the conversion apart from the user's settings
    // and from a LibreOffice already running. The PDF is written to the current directory, hence
    // the cd.
    Shell("cd " + Quote(dir.path()) + " && soffice -env:UserInstallation=file://" +
          (dir / "profile").string() + " --headless --convert-to pdf " + Quote(file));
    const fs::path pdf = dir / "landscape.pdf";
    // The output of the conversion is not examined, so a failed run shows up here as a missing
    // PDF.
    ASSERT_TRUE(fs::exists(pdf));
    const std::string text = Shell("pdftotext -layout " + Quote(pdf) + " -");
    EXPECT_NE(text.find("Stavrin cutting list"), std::string::npos) << text;
    EXPECT_NE(text.find("footer words"), std::string::npos) << text;
    EXPECT_NE(text.find("cell text"), std::string::npos) << text;
    const std::string info = Shell("pdfinfo " + Quote(pdf));
    const std::size_t at = info.find("Page size:");
    ASSERT_NE(at, std::string::npos) << info;
    double width = 0, height = 0;
    // Scanning starts at the label found above; a blank in the format matches any run of blanks,
    // so the column alignment of pdfinfo does not matter.
    ASSERT_EQ(std::sscanf(info.c_str() + at, "Page size: %lf x %lf", &width, &height), 2) << info;
    // A4 is 210 by 297 mm, or about 595 by 842 points. Width and height swapped prove that the
    // orientation reached the page; the tolerance of 1 absorbs rounding.
    EXPECT_NEAR(width, 842, 1) << info; // A4 on its side
    EXPECT_NEAR(height, 595, 1) << info;
}
