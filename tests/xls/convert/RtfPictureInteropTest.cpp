#include "../ExternalTools.h"
#include "../PageBoxes.h"
#include "TestSupport.h"
#include "xls/convert/RtfExport.h"
#include "xls/drawing/DrawingGroup.h"
#include "xls/drawing/SheetDrawing.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <regex>

// The sheet's own pictures in its RTF document, judged by LibreOffice's PDF of it.

namespace fs = std::filesystem;

namespace {

using externaltools::Quote;
using externaltools::Shell;

using pageboxes::Box;

// The box of a word on the first page, in points, from pdftotext's bounding boxes.
Box WordBox(const std::string& bbox, const std::string& word)
{
    Box box;
    const std::regex line(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">" + word +
        "</word>");
    std::smatch m;
    if (std::regex_search(bbox, m, line)) {
        box.left = static_cast<int>(std::stod(m[1]));
        box.top = static_cast<int>(std::stod(m[2]));
        box.right = static_cast<int>(std::stod(m[3]));
        box.bottom = static_cast<int>(std::stod(m[4]));
    }
    return box;
}

// A blue PNG anchored at B2 of a 3 x 3 table, saved through the workbook's RTF save: the PDF holds
// one picture, right of column A's text and left of column C's, in the second row. A JPEG on another
// sheet is written too; an EMF is left out.
TEST(RtfPictureInteropTest, SheetPictureShowsAtItsCell)
{
    if (!externaltools::Have("soffice") || !externaltools::Have("pdfimages"))
        GTEST_SKIP() << "no LibreOffice or poppler";
    TXLSWorkbook book;
    IXLSWorksheet* sheet = book.Worksheets().Add();
    const char* texts[] = {"Atop",   "Btop",    "Ctop",    "Aleft",  nullptr,
                           "Cright", "Abottom", "Bbottom", "Cbottom"};
    for (int i = 0; i < 9; ++i)
        if (texts[i])
            sheet->SetValue(i / 3, i % 3,
                            Variant(std::u16string(texts[i], texts[i] + std::strlen(texts[i]))));
    const std::string png = pageboxes::DrawingFixture("blue.png");
    ASSERT_NE(sheet->Drawing()->AddPictureFrame(1, 1, msoPicturePNG,
                                                reinterpret_cast<const std::uint8_t*>(png.data()),
                                                static_cast<std::uint32_t>(png.size())),
              nullptr);
    const std::string emf(64, '\0');
    ASSERT_NE(sheet->Drawing()->AddPictureFrame(2, 2, msoPictureEMF,
                                                reinterpret_cast<const std::uint8_t*>(emf.data()),
                                                static_cast<std::uint32_t>(emf.size())),
              nullptr);
    IXLSWorksheet* second = book.Worksheets().Add();
    second->SetValue(0, 0, Variant(u"second"));
    const std::string jpeg = pageboxes::DrawingFixture("red.jpg");
    ASSERT_NE(second->Drawing()->AddPictureFrame(0, 0, msoPictureJPEG,
                                                 reinterpret_cast<const std::uint8_t*>(jpeg.data()),
                                                 static_cast<std::uint32_t>(jpeg.size())),
              nullptr);

    testsupport::TempDir dir;
    ASSERT_EQ(book.SaveAsType(dir / "sheet.rtf", xlsSaveRTF), 1);
    const std::string rtf = testsupport::readFile(dir / "sheet.rtf");
    EXPECT_NE(rtf.find("{\\pict\\pngblip"), std::string::npos);
    EXPECT_NE(rtf.find("{\\pict\\jpegblip"), std::string::npos);
    EXPECT_EQ(rtf.find("emfblip"), std::string::npos);

    Shell("cd " + Quote(dir.path()) + " && soffice -env:UserInstallation=file://" +
          (dir.path() / "lo").string() + " --headless --convert-to pdf sheet.rtf");
    ASSERT_TRUE(fs::exists(dir / "sheet.pdf"));
    // pdfimages lists a header of two lines, then one line per picture.
    const std::string list = Shell("pdfimages -list " + Quote(dir / "sheet.pdf"));
    std::size_t lines = 0;
    for (char c : list)
        lines += c == '\n';
    EXPECT_EQ(lines, 2u + 2u) << list;

    // 72 dots per inch: the page's pixels are its points.
    Shell("pdftoppm -r 72 -f 1 -l 1 " + Quote(dir / "sheet.pdf") + " " + Quote(dir / "page"));
    fs::path ppm;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        if (entry.path().extension() == ".ppm")
            ppm = entry.path();
    ASSERT_FALSE(ppm.empty());
    Box red, blue;
    int pageWidth = 0;
    ASSERT_TRUE(pageboxes::ColourBoxes(ppm, red, blue, pageWidth));
    ASSERT_FALSE(blue.Empty()) << "no picture on the page";
    const std::string bbox = Shell("pdftotext -bbox -f 1 -l 1 " + Quote(dir / "sheet.pdf") + " -");
    const Box aleft = WordBox(bbox, "Aleft"), cright = WordBox(bbox, "Cright");
    const Box atop = WordBox(bbox, "Atop"), abottom = WordBox(bbox, "Abottom");
    ASSERT_FALSE(aleft.Empty() || cright.Empty() || atop.Empty() || abottom.Empty()) << bbox;
    // Within the row's cell B2 (text boxes reach a point or two into the rows around them).
    EXPECT_GT(blue.left, aleft.right);
    EXPECT_LT(blue.right, cright.left);
    EXPECT_GE(blue.top, atop.bottom - 2);
    EXPECT_LE(blue.bottom, abottom.top + 2);
    EXPECT_LE(aleft.top, blue.bottom);
    // About the picture's own size: 64 pixels are 48 points.
    EXPECT_NEAR(blue.right - blue.left + 1, 48, 4);
}

} // namespace
