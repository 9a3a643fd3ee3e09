/*
 * Builds workbooks through ranges and their views, saves them as BIFF8 and BIFF5, and lets outside
 * programs say what the files hold. The styled workbook is written once and used by two tests: one
 * compares a script's listing with a fixed text, the other has LibreOffice make PDFs and counts
 * coloured pixels on the first page. Both depend on the positions, colours and sizes chosen while
 * building, so a change there must be carried into the expected text and the pixel limits. Two
 * more tests follow cell notes through inserts, moves and clears in workbooks of their own.
 */
#include "../ExternalTools.h"
#include "TestSupport.h"
#include "xls/drawing/SheetDrawing.h"
#include "xls/model/Range.h"
#include "xls/model/RangeViews.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

// A workbook formatted only through ranges and their views, judged by xlrd and by LibreOffice's
// rendering; and notes that followed a structure change, judged by xlrd.

namespace fs = std::filesystem;

namespace {

using externaltools::Have;
using externaltools::Quote;
using externaltools::Shell;

// Colour indexes of the default palette.
constexpr int red = 3, green = 4, blue = 5, yellow = 6, magenta = 7, darkGreen = 10;

// Fills the one sheet that both the listing and the rendering are checked against. Columns group
// the features, from fonts in A to alignment in I, so an unexpected line in the listing points to
// the calls that caused it.
void Build(TXLSWorkbook& workbook)
{
    IXLSWorksheet* sheet = workbook.Worksheets().Add();
    sheet->SetName(u"Styles");
    sheet->PageSetup().printGridlines = 0; // only the borders show on paper
    // Writes the value and hands the range back, so that a format can be chained to the same cell.
    // The value also gives the cell a text that the listing and the PDF can be searched for.
    auto cell = [&](const char* name, const Variant& value) {
        IXLSRange r = sheet->Range(name, name);
        r->SetValue(value);
        return r;
    };

    // Fonts.
    cell("A1", Variant(u"bold"))->Font()->SetBold(true);
    cell("A2", Variant(u"italic"))->Font()->SetItalic(true);
    cell("A3", Variant(u"under"))->Font()->SetUnderline(xlUnderlineSingle);
    cell("A4", Variant(u"double"))->Font()->SetUnderline(xlUnderlineDouble);
    // Sizes appear in twips in the listing, 20 to a point: 14 is listed as 280, and the 12 of the
    // next font as 240.
    cell("A5", Variant(u"big"))->Font()->SetSize(14);
    cell("A6", Variant(u"pink"))->Font()->SetColorIndex(magenta);
    // Four changes go through one font view and have to add up; A7 is expected with the name, the
    // size, bold and italic together.
    IXLSFont courier = cell("A7", Variant(u"courier"))->Font();
    courier->SetName(u"Courier New");
    courier->SetSize(12);
    courier->SetBold(true);
    courier->SetItalic(true);

    // Fills.
    cell("B1", Variant(u"yellow"))->Interior()->SetColorIndex(yellow);
    // A pattern changes the places of the colours. The solid B1 is listed as 1/13/65 with its
    // yellow (6 + 7 = 13) second, while B2 gives 3/17/13: the pattern colour (10 + 7 = 17) comes
    // second and the yellow moves to the end.
    IXLSInterior hatch = cell("B2", Variant(u"hatch"))->Interior();
    hatch->SetColorIndex(yellow);
    hatch->SetPattern(-4126);
    hatch->SetPatternColorIndex(darkGreen);

    // One edge per cell, every side and weight, each with its colour.
    struct Line {
        const char* cell;
        std::int32_t kind, style, weight, color;
    };
    const Line lines[] = {
        {"D2", xlEdgeLeft, xlLineContinuous, xlWeightThin, red},
        {"D4", xlEdgeRight, xlLineContinuous, xlWeightMedium, blue},
        {"D6", xlEdgeTop, xlLineContinuous, xlWeightThick, green},
        {"D8", xlEdgeBottom, xlLineContinuous, xlWeightHairline, darkGreen},
        {"D10", xlEdgeBottom, -4119, xlWeightThick, red},
        {"D12", xlEdgeBottom, -4115, xlWeightThin, blue},
    };
    for (const Line& l : lines) {
        // Style and weight together become one line code in the file. Continuous lines give 1, 2,
        // 5 and 7 for thin, medium, thick and hairline; -4119 with thick gives 6 and -4115 with
        // thin gives 3. The number after the slash is the colour, so the red of D2 reads 1/10.
        IXLSBorder border = cell(l.cell, Variant(u"edge"))->Borders()->Item(l.kind);
        border->SetLineStyle(l.style);
        border->SetWeight(l.weight);
        border->SetColorIndex(l.color);
    }
    // A grid of thin automatic lines over two rows of two cells.
    IXLSRange grid = sheet->Range("F2", "G3");
    grid->SetValue(Variant(u"grid"));
    // One call on the whole collection draws the four sides of the cells, inner lines included.
    // The long dark lines looked for in the rendering come from here.
    grid->Borders()->SetLineStyle(xlLineContinuous);

    // Number formats.
    cell("H1", Variant(3.14159))->SetNumberFormat(u"0.00");
    cell("H2", Variant(0.25))->SetNumberFormat(u"0%");
    // As a date, 45000 is 15 March 2023, and the PDF is searched for 15/03/2023.
    cell("H3", Variant(45000.0))->SetNumberFormat(u"dd/mm/yyyy");

    // Alignment.
    cell("I1", Variant(u"left"))->SetHorizontalAlignment(xlAlignLeft);
    cell("I2", Variant(u"centre"))->SetHorizontalAlignment(xlAlignCenter);
    cell("I3", Variant(u"right"))->SetHorizontalAlignment(xlAlignRight);
    cell("I4", Variant(u"top"))->SetVerticalAlignment(xlAlignTop);
    cell("I5", Variant(u"middle"))->SetVerticalAlignment(xlAlignCenter);
    cell("I6", Variant(u"A longer text that wraps onto more lines"))->SetWrapText(Variant(true));
    // Only the indent is set, yet the listing expects align=1,2: an indented cell without an
    // alignment becomes left-aligned.
    cell("I7", Variant(u"indent"))->SetIndentLevel(2);
    cell("I8", Variant(u"slant"))->SetOrientation(45);

    // Widths and heights, through the rows and columns of ranges.
    sheet->Range("H1", "H1")->EntireColumn()->SetColumnWidth(Variant(12.0));
    sheet->Range("I1", "I1")->EntireColumn()->SetColumnWidth(Variant(20.0));
    Variant widths = Variant::array(1, 2);
    widths.at(0, 0) = Variant(5.0);
    widths.at(0, 1) = Variant(30.0);
    sheet->Range("J1", "K1")->SetColumnWidth(widths);
    // 30 points are the 600 twips listed for rows 4 and 5.
    sheet->Range("A4", "A5")->EntireRow()->SetRowHeight(Variant(30.0));

    // Values from one two-dimensional array.
    Variant numbers = Variant::array(3, 3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            numbers.at(r, c) = Variant(r * 3 + c + 1.0);
    // The values run row by row from 1 in C20 to 9 in E22; r = 1 and c = 2 give 1 x 3 + 2 + 1 = 6
    // in E21.
    sheet->Range("C20", "E22")->SetValue(numbers);
}

// The two paths are built from dir, so dir has to stay the first field.
struct Files {
    testsupport::TempDir dir;
    fs::path biff8 = dir / "styles8.xls";
    fs::path biff5 = dir / "styles5.xls";
    Files()
    {
        TXLSWorkbook workbook;
        Build(workbook);
        // Uses EXPECT because the fatal ASSERT macros contain a return and cannot be used in a
        // constructor. A failed save is reported in whichever test calls Written first.
        EXPECT_EQ(workbook.SaveAsType(biff8, xlsSaveBiff8), 1);
        EXPECT_EQ(workbook.SaveAsType(biff5, xlsSaveBiff5), 1);
    }
};

// The static is built on the first call and then shared, so either test can run alone and neither
// may alter the two workbooks.
Files& Written()
{
    static Files files;
    return files;
}

// Palette indexes in the file are the colour indexes + 7; 64 is the automatic line colour.
const char* const expected = "sheet Styles\n"
                             "A1 bold bold\n"
                             "B1 yellow fill=1/13/65\n"
                             "H1 3.14159 format=0.00\n"
                             "I1 left align=1,2\n"
                             "A2 italic italic\n"
                             "B2 hatch fill=3/17/13\n"
                             "D2 edge left=1/10\n"
                             "F2 grid left=1/64 right=1/64 top=1/64 bottom=1/64\n"
                             "G2 grid left=1/64 right=1/64 top=1/64 bottom=1/64\n"
                             "H2 0.25 format=0%\n"
                             "I2 centre align=2,2\n"
                             "A3 under underline=1\n"
                             "F3 grid left=1/64 right=1/64 top=1/64 bottom=1/64\n"
                             "G3 grid left=1/64 right=1/64 top=1/64 bottom=1/64\n"
                             "H3 45000 date format=dd/mm/yyyy\n"
                             "I3 right align=3,2\n"
                             "A4 double underline=2\n"
                             "D4 edge right=2/12\n"
                             "I4 top align=0,0\n"
                             "A5 big font=Arial,280\n"
                             "I5 middle align=0,1\n"
                             "A6 pink colour=14\n"
                             "D6 edge top=5/11\n"
                             "I6 A longer text that wraps onto more lines wrap\n"
                             "A7 courier font=Courier New,240 bold italic\n"
                             "I7 indent align=1,2 indent=2\n"
                             "D8 edge bottom=7/17\n"
                             "I8 slant rotation=45\n"
                             "D10 edge bottom=6/10\n"
                             "D12 edge bottom=3/12\n"
                             "C20 1\n"
                             "D20 2\n"
                             "E20 3\n"
                             "C21 4\n"
                             "D21 5\n"
                             "E21 6\n"
                             "C22 7\n"
                             "D22 8\n"
                             "E22 9\n"
                             "column H width=3254\n"
                             "column I width=5302\n"
                             "column J width=1462\n"
                             "column K width=7862\n"
                             "row 4 height=600\n"
                             "row 5 height=600\n";

// Changes the first match only and returns the text as it was when there is none. The two lines
// replaced for BIFF5 must therefore match the expected text letter for letter, or the BIFF8
// wording stays in.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const auto at = text.find(from);
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST(RangeInterop, XlrdSeesEveryAttributeOnItsCell)
{
    // BIFF5 XF records have no indent and only the four fixed orientations.
    const std::string expected5 =
        Replaced(Replaced(expected, "I7 indent align=1,2 indent=2", "I7 indent align=1,2"),
                 "I8 slant rotation=45", "I8 slant");
    for (const auto& [file, lines] :
         {std::pair(Written().biff8, std::string(expected)), std::pair(Written().biff5, expected5)}) {
        int status = -1;
        const std::string out =
            Shell("/usr/bin/python3 " + Quote(testsupport::sourceDir() / "tests/xls/range_check.py") + " " +
                      Quote(file),
                  &status);
        ASSERT_EQ(status, 0) << out;
        // Compares the complete listing, so an attribute that strayed onto another cell fails as
        // surely as a missing one.
        EXPECT_EQ(out, lines) << file;
    }
}

// The RGB pixels of a binary PPM image.
struct Image {
    // Pixels lie row by row from the top, three bytes each. With a width of 850, pixel (10, 2)
    // starts at byte (2 x 850 + 10) x 3 = 5130. There is no range check, so x and y must be inside
    // the image.
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* at(int x, int y) const
    {
        return &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    }
};

// A file that does not parse or is too short gives an empty image of width 0, which the caller
// tests for.
Image ReadPPM(const fs::path& file)
{
    Image image;
    const std::string data = testsupport::readFile(file);
    int max = 0, offset = 0;
    // %n stores how many characters were read and is not counted in the result, hence 3 and not 4.
    // A maximum of 255 means one byte per colour, which the pixel layout relies on.
    if (std::sscanf(data.c_str(), "P6 %d %d %d%n", &image.width, &image.height, &max, &offset) != 3 ||
        max != 255)
        return {};
    const std::size_t size = static_cast<std::size_t>(image.width) * image.height * 3;
    // One whitespace byte separates the header from the pixels. For a header of "P6", "850 1100"
    // and "255" on three lines, offset is 15 and the pixels start at 16.
    if (data.size() < offset + 1 + size)
        return {};
    image.rgb.assign(data.begin() + offset + 1,
                     data.begin() + offset + 1 + static_cast<std::ptrdiff_t>(size));
    return image;
}

// Pixel counts of the first page of a PDF rendered at 100 dpi.
struct Rendering {
    int yellow = 0, blue = 0, green = 0, red = 0, longestDarkRun = 0;
};

Rendering Render(const fs::path& pdf, const fs::path& prefix)
{
    int status = -1;
    const std::string log = Shell("pdftoppm -r 100 -f 1 -l 1 " + Quote(pdf) + " " + Quote(prefix), &status);
    EXPECT_EQ(status, 0) << log;
    fs::path ppm;
    // pdftoppm adds a page number and extension to the prefix, so the file is found by how its
    // name begins. The prefix also keeps the pages of the two workbooks apart, since they share a
    // directory.
    for (const auto& entry : fs::directory_iterator(prefix.parent_path()))
        if (entry.path().extension() == ".ppm" &&
            entry.path().filename().string().rfind(prefix.filename(), 0) == 0)
            ppm = entry.path();
    const Image image = ReadPPM(ppm);
    EXPECT_GT(image.width, 0) << ppm;
    Rendering seen;
    for (int y = 0; y < image.height; ++y) {
        // Starting again on each row keeps a dark right margin from joining the left end of the
        // next row.
        int run = 0;
        for (int x = 0; x < image.width; ++x) {
            const unsigned char* p = image.at(x, y);
            const int r = p[0], g = p[1], b = p[2];
            seen.yellow += r > 230 && g > 230 && b < 40;
            seen.blue += r < 40 && g < 40 && b > 200;
            seen.green += r < 40 && g > 200 && b < 40;
            seen.red += r > 200 && g < 40 && b < 40;
            // Counts neighbouring dark pixels and falls back to 0 at a lighter one: dark, dark,
            // light, dark gives 1, 2, 0, 1, so the longest run is 2.
            run = r < 90 && g < 90 && b < 90 ? run + 1 : 0;
            seen.longestDarkRun = std::max(seen.longestDarkRun, run);
        }
    }
    return seen;
}

TEST(RangeInterop, LibreOfficeRendersFillsAndBorders)
{
    if (!Have("soffice") || !Have("pdftoppm") || !Have("pdftotext"))
        GTEST_SKIP() << "LibreOffice or poppler-utils missing";
    const testsupport::TempDir& dir = Written().dir;
    int status = -1;
    // The conversion runs inside the temporary directory because the PDFs land in the current one.
    // A profile of its own keeps it apart from a LibreOffice already running for the user.
    const std::string log = Shell("cd " + Quote(dir.path()) + " && soffice -env:UserInstallation=file://" +
                                      (dir / "profile").string() + " --headless --convert-to pdf " +
                                      Quote(Written().biff8) + " " + Quote(Written().biff5),
                                  &status);
    ASSERT_EQ(status, 0) << log;
    for (const char* name : {"styles8", "styles5"}) {
        SCOPED_TRACE(name);
        const fs::path pdf = dir / (std::string(name) + ".pdf");
        ASSERT_TRUE(fs::exists(pdf)) << log;
        const std::string text = Shell("pdftotext " + Quote(pdf) + " -");
        // 3.14, 25% and the date appear only if the number formats were applied; the cells hold
        // 3.14159, 0.25 and 45000.
        for (const char* word : {"bold", "yellow", "hatch", "grid", "3.14", "25%", "15/03/2023", "centre"})
            EXPECT_NE(text.find(word), std::string::npos) << word << " in\n" << text;

        // The limits below are floors with some slack: 64 x 17 is 1088 yellow pixels against 800.
        // Two cells side by side are about 128 pixels wide against 110, so a line under a single
        // cell is not enough.
        const Rendering seen = Render(pdf, dir / (std::string(name) + "-page"));
        // A solid yellow cell of about 64 x 17 pixels, and the yellow behind the hatch lines.
        EXPECT_GT(seen.yellow, 800);
        // The blue right edge of D4 and the blue dashes of D12.
        EXPECT_GT(seen.blue, 20);
        // The green top edge of D6.
        EXPECT_GT(seen.green, 20);
        // The red left edge of D2 and the red double line of D10.
        EXPECT_GT(seen.red, 20);
        // The grid's horizontal lines run across two cells; text never makes such a run.
        EXPECT_GT(seen.longestDarkRun, 110);
    }
}

TEST(RangeInterop, XlrdFindsNotesWhereTheStructureChangeTookThem)
{
    TXLSWorkbook workbook;
    IXLSWorksheet* sheet = workbook.Worksheets().Add();
    sheet->SetName(u"Notes");
    for (int r = 0; r < 6; ++r)
        sheet->SetValue(r, 0, Variant(r + 1.0));
    auto note = [&](int row, int column, const std::u16string& text) {
        TXLSComment* n = sheet->Drawing()->Comments().FindOrAdd(row, column);
        n->SetAuthor(u"Ann");
        n->SetText(text);
    };
    note(0, 0, u"above, stays");
    note(1, 0, u"was A2");
    note(4, 2, u"was C5");
    note(5, 3, u"was D6, moved to F1");
    // Two rows go in above row 2, so the notes of A2, C5 and D6 move to A4, C7 and D8. The move on
    // the next line must come second, as it picks up the last note at D8.
    sheet->Range("A2", "A3")->EntireRow()->Insert(Variant());
    sheet->Range("D8", "D8")->MoveCells(*sheet->Range("F1", "F1"));

    testsupport::TempDir dir;
    const fs::path file = dir / "notes.xls";
    ASSERT_EQ(workbook.SaveAsType(file, xlsSaveBiff8), 1);
    // The script counts rows and columns from 0, so A4 reads as 3 0 and F1 as 0 5.
    EXPECT_EQ(Shell("/usr/bin/python3 " +
                    Quote(testsupport::sourceDir() / "tests/xls/drawing/notes_check.py") + " " + Quote(file)),
              "sheet Notes\n"
              "0 0 'Ann' 'above, stays'\n"
              "0 5 'Ann' 'was D6, moved to F1'\n"
              "3 0 'Ann' 'was A2'\n"
              "6 2 'Ann' 'was C5'\n");
}

TEST(RangeInterop, XlrdReadsTheNotesMadeThroughRanges)
{
    TXLSWorkbook workbook;
    IXLSWorksheet* sheet = workbook.Worksheets().Add();
    sheet->SetName(u"Notes");
    sheet->SetValue(0, 0, Variant(1.0));
    auto add = [&](const char* first, const char* last, const std::u16string& text) {
        TXLSComment* note = sheet->Range(first, last)->AddComment(text);
        note->SetAuthor(u"Ann");
        return note;
    };
    // The range covers four cells, but the note belongs to its top-left one, listed as 1 1.
    add("B2", "C3", u"on B2");
    add("A1", "A1", u"replaced");
    // A second note on A1 takes over the first, so a single line with the new text is expected.
    add("A1", "A1", u"A1 again");
    add("D4", "D4", u"cleared");
    add("E5", "E5", u"cleared too");
    add("F6", "F6", u"kept");
    // The corners are given in reverse and still mean C4:E5. D4 and E5 lose their notes, while F6
    // lies just outside.
    sheet->Range("E5", "C4")->ClearComments();
    // Asking for the note of a cell that has none creates an empty one, which is then filled in.
    TXLSComment* made = sheet->Range("H1", "H1")->Comment();
    made->SetAuthor(u"Bob");
    made->SetText(u"made empty, then written");
    // BIFF5 notes carry no author.
    for (int type : {xlsSaveBiff8, xlsSaveBiff5}) {
        testsupport::TempDir dir;
        const fs::path file = dir / "notes.xls";
        // The same workbook is saved in both formats in turn, so the first save must leave the
        // notes as they were.
        ASSERT_EQ(workbook.SaveAsType(file, type), 1);
        const bool authors = type == xlsSaveBiff8;
        EXPECT_EQ(
            Shell("/usr/bin/python3 " + Quote(testsupport::sourceDir() / "tests/xls/drawing/notes_check.py") +
                  " " + Quote(file)),
            std::string("sheet Notes\n") + "0 0 " + (authors ? "'Ann'" : "''") + " 'A1 again'\n" + "0 7 " +
                (authors ? "'Bob'" : "''") + " 'made empty, then written'\n" + "1 1 " +
                (authors ? "'Ann'" : "''") + " 'on B2'\n" + "5 5 " + (authors ? "'Ann'" : "''") + " 'kept'\n")
            << type;
    }
}

} // namespace
