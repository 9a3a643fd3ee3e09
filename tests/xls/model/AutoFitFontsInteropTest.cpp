#include "../ExternalTools.h"
#include "TestSupport.h"
#include "xls/core/XLSCodePage.h"
#include "xls/model/AutoFit.h"
#include "xls/model/Range.h"
#include "xls/model/RangeViews.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"

#include <gtest/gtest.h>

// Auto-fit as the library does it without being told how to measure, judged by LibreOffice's PDF.

namespace {

using externaltools::Quote;
using externaltools::Shell;

// Bold texts and Chinese and Japanese texts, in Arial (the characters it lacks come from the
// fallback font) and in a font of their own, each fitted in a column of its own and printed with a
// text in the next column, which cuts any text that does not fit: pdftotext shows each whole.
TEST(AutoFitFontsInteropTest, BoldAndCjkTextsPrintWhole)
{
    if (!externaltools::Have("soffice") || !externaltools::Have("pdftotext"))
        GTEST_SKIP() << "no LibreOffice or poppler";
    TXLSAutoFit::SetMeasurer(nullptr);
    struct Cell {
        const char16_t* text;
        const char16_t* font;
        bool bold;
    };
    const Cell cells[] = {
        {u"WWWWWWWW MMMMMMMM", u"Arial", true},
        {u"Stock length 12000", u"Arial", true},
        {u"\u5207\u65ad\u30ea\u30b9\u30c8\u9577\u3055\u6570\u91cf", u"Arial", false},
        {u"\u6750\u6599\u5207\u5272\u6e05\u5355\u957f\u5ea6", u"Arial", true},
        {u"\u9577\u3055\u3068\u6570\u91cf\u306e\u4e00\u89a7\u8868", u"Droid Sans Fallback", false},
        {u"\u677f\u6750\u5207\u65ad\u8a08\u753b\u66f8", u"Droid Sans Fallback", true},
    };
    TXLSWorkbook book;
    IXLSWorksheet* sheet = book.Worksheets().Add();
    // Each text alone in its column, on a row of its own.
    int row = 0;
    for (const Cell& c : cells) {
        sheet->SetValue(row, 2 * row, Variant(c.text));
        sheet->SetValue(row, 2 * row + 1, Variant(u"#"));
        IXLSRange cell = sheet->RangeRC(row + 1, 2 * row + 1, 2 * row + 1, row + 1);
        cell->Font()->SetName(c.font);
        cell->Font()->SetBold(c.bold);
        ++row;
    }
    sheet->Cells()->AutoFit(true);

    testsupport::TempDir dir;
    ASSERT_EQ(book.SaveAsType(dir / "fit.xls", xlsSaveBiff8), 1);
    Shell("cd " + Quote(dir.path()) + " && soffice -env:UserInstallation=file://" +
          (dir.path() / "lo").string() + " --headless --convert-to pdf fit.xls");
    const std::string text = Shell("pdftotext -layout " + Quote(dir / "fit.pdf") + " -");
    for (const Cell& c : cells)
        EXPECT_NE(text.find(WideToUtf8(c.text)), std::string::npos) << WideToUtf8(c.text) << " in\n" << text;
}

} // namespace
