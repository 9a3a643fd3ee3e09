/*
 * Has other programs read files the library saved and compares what they find with what was put
 * in. Build fills a workbook with notes and pictures, Saved writes it once as BIFF8, BIFF5 and a
 * password-protected BIFF8 file, and every test gets those files through Files. The scripts for
 * xlrd and olefile print their findings or set an exit status; LibreOffice converts the plain file
 * to PDF and ODS, where the pictures are measured on the rendered page and the notes are searched
 * for in the XML. The tests need python3, soffice, pdftoppm and unzip on the machine.
 */
#include "../ExternalTools.h"
#include "../PageBoxes.h"
#include "TestSupport.h"
#include "xls/drawing/DrawingGroup.h"
#include "xls/drawing/SheetDrawing.h"
#include "xls/model/PageSetup.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

// Notes and pictures written by the library, judged by xlrd, olefile and LibreOffice.

namespace fs = std::filesystem;

namespace {

using externaltools::Quote;
using externaltools::Shell;

using pageboxes::Box;
using pageboxes::ColourBoxes;

std::string Fixture(const char* name)
{
    return pageboxes::DrawingFixture(name);
}

void AddPicture(IXLSWorksheet& sheet, int row, int column, std::uint8_t type, const std::string& data)
{
    // A failed ASSERT returns from this helper alone, so Build goes on without the picture and the
    // failure is still reported. The macro also requires the helper to return void.
    ASSERT_NE(sheet.Drawing()->AddPictureFrame(row, column, type,
                                               reinterpret_cast<const std::uint8_t*>(data.data()),
                                               static_cast<std::uint32_t>(data.size()), 96, 96),
              nullptr);
}

void Note(IXLSWorksheet& sheet, int row, int column, const std::u16string& author, const std::u16string& text)
{
    TXLSComment* note = sheet.Drawing()->Comments().FindOrAdd(row, column);
    note->SetAuthor(author);
    note->SetText(text);
}

// Sheet "Drawing": notes at B2 (two lines) and D5 (non-Latin), a note shown as a text box at H2, a
// red JPEG at B8 and a blue PNG at F8, both 96 points square. Sheet "More": one note at A1.
void Build(TXLSWorkbook& wb)
{
    IXLSWorksheet& sheet = *wb.Worksheets().Add();
    sheet.SetName(u"Drawing");
    for (int r = 0; r < 20; ++r)
        sheet.SetValue(r, 0, Variant(static_cast<double>(r + 1)));
    sheet.SetValue(0, 9, Variant(std::u16string(u"end")));
    Note(sheet, 1, 1, u"Ann", u"first line\nsecond line");
    Note(sheet, 4, 3, u"Jürgen Ωμέγα", u"Größe – 長さ");
    Note(sheet, 1, 7, u"Ann", u"shown as a box");
    // Find comes after Note has created the comment at this cell; its result is used without a
    // null check.
    sheet.Drawing()->Comments().Find(1, 7)->SetVisible(true);
    AddPicture(sheet, 7, 1, msoPictureJPEG, Fixture("red.jpg"));
    AddPicture(sheet, 7, 5, msoPicturePNG, Fixture("blue.png"));
    IXLSWorksheet& more = *wb.Worksheets().Add();
    more.SetName(u"More");
    more.SetValue(0, 0, Variant(1.0));
    Note(more, 0, 0, u"Bob", u"on the second sheet");
}

// Each line is row and column, counted from zero, then author and text with a line break shown as
// \n. The notes come by row and then column, so H2 stands before D5 although Build adds it later.
const char* expectedNotes = "sheet Drawing\n"
                            "1 1 'Ann' 'first line\\nsecond line'\n"
                            "1 7 'Ann' 'shown as a box'\n"
                            "4 3 'Jürgen Ωμέγα' 'Größe – 長さ'\n"
                            "sheet More\n"
                            "0 0 'Bob' 'on the second sheet'\n";

struct Saved {
    testsupport::TempDir dir;
    // The three paths are initialised from dir, so dir has to stay declared before them.
    fs::path plain = dir / "drawing.xls";
    fs::path locked = dir / "locked.xls";
    fs::path biff5 = dir / "biff5.xls";
    Saved()
    {
        TXLSWorkbook wb;
        Build(wb);
        EXPECT_EQ(wb.SaveAsType(plain, xlsSaveBiff8), 1);
        // The same workbook is saved a second time. The result 2, unlike 1, says the file was
        // written but some characters were replaced.
        EXPECT_EQ(wb.SaveAsType(biff5, xlsSaveBiff5), 2) << "characters outside the code page become '?'";
        // Protection is set on a workbook of its own, so the other two files are saved without it.
        TXLSWorkbook protectedBook;
        Build(protectedBook);
        protectedBook.ProtectWithPassword("secret");
        EXPECT_EQ(protectedBook.SaveAsType(locked, xlsSaveBiff8), 1);
    }
};

Saved& Files()
{
    // Built at the first call and kept until the program ends, so the saves run once and the
    // conversions below find the temporary directory still there. A failed save is reported in
    // whichever test calls first.
    static Saved saved;
    return saved;
}

std::string Notes(const fs::path& file)
{
    // No exit status is asked for: a script that fails shows up as text that differs from the
    // expected notes.
    return Shell("/usr/bin/python3 " + Quote(testsupport::sourceDir() / "tests/xls/drawing/notes_check.py") +
                 " " + Quote(file));
}

} // namespace

TEST(DrawingInterop, XlrdReadsNotesWithTextsAndAuthors)
{
    EXPECT_EQ(Notes(Files().plain), expectedNotes);
}

TEST(DrawingInterop, Biff5CarriesNoteTextsWithoutDrawings)
{
    // Authors are empty in this format and the two Japanese characters become question marks,
    // while ö, ß and the dash survive. The backslash between the question marks keeps them and the
    // quote from forming a trigraph, which standards before C++17 replace.
    EXPECT_EQ(Notes(Files().biff5), "sheet Drawing\n"
                                    "1 1 '' 'first line\\nsecond line'\n"
                                    "1 7 '' 'shown as a box'\n"
                                    "4 3 '' 'Größe – ?\?'\n"
                                    "sheet More\n"
                                    "0 0 '' 'on the second sheet'\n");
}

TEST(DrawingInterop, PasswordProtectionLeavesNoteTextsAlone)
{
    EXPECT_EQ(Notes(Files().locked), expectedNotes);
}

TEST(DrawingInterop, OlefileStrictAcceptsTheFile)
{
    // Starts at -1 so that a status left unset cannot pass for success.
    int status = -1;
    const std::string out =
        Shell("/usr/bin/python3 " + Quote(testsupport::sourceDir() / "tests/xls/olefile_check.py") + " " +
                  Quote(Files().plain),
              &status);
    EXPECT_EQ(status, 0) << out;
}

TEST(DrawingInterop, LibreOfficePrintsThePicturesAtTheirCells)
{
    const fs::path dir = Files().dir.path();
    int status = -1;
    // The converter writes into the current directory, hence the cd. A profile inside the
    // temporary directory keeps the run apart from the user's own LibreOffice settings and from an
    // instance already open.
    std::string log =
        Shell("cd " + Quote(dir) + " && soffice -env:UserInstallation=file://" + (dir / "profile").string() +
                  " --headless --convert-to pdf " + Quote(Files().plain),
              &status);
    ASSERT_EQ(status, 0) << log;
    log =
        Shell("pdftoppm -r 72 -f 1 -l 1 " + Quote(dir / "drawing.pdf") + " " + Quote(dir / "page"), &status);
    ASSERT_EQ(status, 0) << log;
    fs::path page;
    // pdftoppm adds a page number, whose digits depend on the page count, and an extension, so the
    // file is found by its prefix.
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("page", 0) == 0)
            page = e.path();
    Box red, blue;
    int pageWidth = 0;
    ASSERT_TRUE(ColourBoxes(page, red, blue, pageWidth)) << page;
    // A negative right edge means the colour was not found; the measurements below would be
    // meaningless then.
    ASSERT_GE(red.right, 0) << "the JPEG is on the page";
    ASSERT_GE(blue.right, 0) << "the PNG is on the page";
    // At 72 dpi a pixel is a point: both pictures 96 points square, on the same row, the PNG four
    // columns (4 x 47.4 points) right of the JPEG.
    // At 72 dpi a pixel is a point. Both pictures start on row 8, the PNG four columns right of the
    // JPEG; each spans 96 points of rows and 96 / 47.42 of our column widths, whatever width
    // LibreOffice gives a column.
    const TXLSPageSetup margins;
    // The JPEG is in column B and the PNG in column F, so their distance is four columns at the
    // width LibreOffice really used.
    const double column = (blue.left - red.left) / 4.0;
    EXPECT_NEAR(column, 47.42, 4) << "column width on the page";
    // Column A lies between the margin and the JPEG, and seven rows of 12.75 points, 89.25 in all,
    // lie above it. Margins are in inches, hence the factor 72.
    EXPECT_NEAR(red.left, margins.leftMargin * 72 + column, 3) << "the JPEG at column B";
    EXPECT_NEAR(red.top, margins.topMargin * 72 + 7 * 12.75, 3) << "the JPEG at row 8";
    EXPECT_NEAR(blue.top, red.top, 1);
    for (const Box& box : {red, blue}) {
        // The width scales with the measured column: at 50 points a column, 96 becomes about 101.
        // The height depends on rows and stays 96.
        EXPECT_NEAR(box.Width(), column * 96 / 47.42, 3);
        EXPECT_NEAR(box.Height(), 96, 3);
    }
}

TEST(DrawingInterop, LibreOfficeKeepsTheNotesInOds)
{
    const fs::path dir = Files().dir.path();
    int status = -1;
    std::string log =
        Shell("cd " + Quote(dir) + " && soffice -env:UserInstallation=file://" + (dir / "profile").string() +
                  " --headless --convert-to ods " + Quote(Files().plain),
              &status);
    ASSERT_EQ(status, 0) << log;
    const std::string xml = Shell("unzip -p " + Quote(dir / "drawing.ods") + " content.xml");
    std::size_t annotations = 0;
    // Searching from at + 1 steps past the match just counted. The four are the three notes of the
    // first sheet and the one of the second.
    for (std::size_t at = xml.find("<office:annotation"); at != std::string::npos;
         at = xml.find("<office:annotation", at + 1))
        ++annotations;
    EXPECT_EQ(annotations, 4u) << xml.substr(0, 2000);
    // LibreOffice cuts a text into spans where its font changes.
    for (const char* text : {"second line", "Größe – ", "長さ", "shown as a box", "on the second sheet"})
        EXPECT_NE(xml.find(text), std::string::npos) << text;
    EXPECT_NE(xml.find("office:display=\"true\""), std::string::npos) << "the note shown as a box";
}
