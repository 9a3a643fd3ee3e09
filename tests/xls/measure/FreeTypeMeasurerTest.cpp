#include "xls/measure/FreeTypeMeasurer.h"
#include "../ExternalTools.h"
#include "TestSupport.h"
#include "xls/core/XLSCodePage.h"
#include "xls/model/AutoFit.h"
#include "xls/model/Range.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"

#include <gtest/gtest.h>

namespace {

// Liberation Sans stands in for Arial with the same advances.
TEST(FreeTypeMeasurerTest, ArialMetrics)
{
    TXLSFreeTypeMeasurer fonts;
    const XLSMeasureFont arial{u"Arial", 10, false};
    EXPECT_NE(fonts.FontFile(arial).find("Liberation"), std::string::npos) << fonts.FontFile(arial);
    int width = 0, height = 0;
    ASSERT_TRUE(fonts.Measure(arial, u"0", 0, width, height));
    EXPECT_EQ(width, 7);
    XLSFontMetrics metrics;
    ASSERT_TRUE(fonts.Metrics(arial, metrics));
    EXPECT_EQ(metrics.height, 16);
    EXPECT_EQ(metrics.descent, 3);
    EXPECT_EQ(metrics.internalLeading, 3);
    // Bold is wider, a larger size wider still.
    int bold = 0, big = 0, plain = 0;
    fonts.Measure(arial, u"Cutting list", 0, plain, height);
    fonts.Measure({u"Arial", 10, true}, u"Cutting list", 0, bold, height);
    fonts.Measure({u"arial", 14, false}, u"Cutting list", 0, big, height);
    EXPECT_LT(plain, bold);
    EXPECT_LT(bold, big);
    // Words wrap within the width.
    int wrapped = 0;
    fonts.Measure(arial, u"Cutting list for the saw", 60, wrapped, height);
    EXPECT_LE(wrapped, 60);
    EXPECT_EQ(height, 3 * 16);
    EXPECT_FALSE(fonts.Metrics({u"Arial", 0, false}, metrics));
}

// Texts of mixed fonts fitted with real fonts: LibreOffice prints every text whole although the
// next column holds a text too (which would cut a text that does not fit).
TEST(FreeTypeMeasurerTest, FittedColumnPrintsEveryTextWhole)
{
    using externaltools::Quote;
    using externaltools::Shell;
    if (!externaltools::Have("soffice") || !externaltools::Have("pdftotext"))
        GTEST_SKIP() << "no LibreOffice or poppler";
    TXLSFreeTypeMeasurer fonts;
    TXLSAutoFit::SetMeasurer(&fonts);
    TXLSWorkbook book;
    IXLSWorksheet* sheet = book.Worksheets().Add();
    const char16_t* texts[] = {u"Stock length WWWWWWWW",
                               u"mmmmmmmmmmmmmmmmmm",
                               u"iiiiiiiiiiiiiiiiiiiiiiiiiiiiii",
                               u"Bold heading MMMM",
                               u"Large type 0123456789",
                               u"\u0420\u0430\u0441\u043a\u0440\u043e\u0439 \u0434\u043b\u0438\u043d\u0430",
                               u"Mixed: A-1/B_2 (x) [yy]"};
    const int count = static_cast<int>(std::size(texts));
    for (int r = 0; r < count; ++r) {
        sheet->SetValue(r, 0, Variant(texts[r]));
        sheet->SetValue(r, 1, Variant(u"#"));
    }
    sheet->SetValue(count, 0, Variant(1234567.891));
    sheet->SetValue(count, 1, Variant(u"#"));
    sheet->Range("A8", "A8")->SetNumberFormat(u"#,##0.000");
    sheet->Range("A4", "A4")->SetFontBold(true);
    sheet->Range("A5", "A5")->SetFontSize(14);
    sheet->Range("A1", "B8")->AutoFit(true);
    sheet->Range("A1", "B8")->AutoFit(false);
    TXLSAutoFit::SetMeasurer(nullptr);
    // Fitting is tight: a column of plain "m"s must not be wider than the text needs.
    EXPECT_LT(sheet->ColumnInfo().GetColumnWidth(0), 40);

    testsupport::TempDir dir;
    ASSERT_EQ(book.SaveAsType(dir / "fit.xls", xlsSaveBiff8), 1);
    Shell("cd " + Quote(dir.path()) + " && soffice -env:UserInstallation=file://" +
          (dir.path() / "lo").string() + " --headless --convert-to pdf fit.xls");
    const std::string text = Shell("pdftotext -layout " + Quote(dir / "fit.pdf") + " -");
    for (const char16_t* t : texts)
        EXPECT_NE(text.find(WideToUtf8(t)), std::string::npos) << WideToUtf8(t) << " in\n" << text;
    EXPECT_NE(text.find("1,234,567.891"), std::string::npos) << text;
}

} // namespace
