#include "xls/model/AutoFit.h"
#include "xls/model/Range.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The fixed-metric measurer: "0" in Arial 10 is 7 pixels wide, 96 pixels per inch.
TXLSFixedMeasurer fixedMetric;

TEST(AutoFitTest, Conversions)
{
    TXLSAutoFit::SetMeasurer(&fixedMetric);
    EXPECT_EQ(TXLSAutoFit::WidthToPixels(8.43), 64);
    EXPECT_EQ(TXLSAutoFit::WidthToPixels(0.5), 6);
    EXPECT_EQ(TXLSAutoFit::WidthToPixels(1), 12);
    EXPECT_DOUBLE_EQ(TXLSAutoFit::PixelsToWidth(64), 8.43);
    EXPECT_DOUBLE_EQ(TXLSAutoFit::PixelsToWidth(10), 0.83);
    EXPECT_DOUBLE_EQ(TXLSAutoFit::PixelsToWidth(12), 1);
    EXPECT_DOUBLE_EQ(TXLSAutoFit::PixelsToPoints(20), 15);
    EXPECT_EQ(TXLSAutoFit::PointsToPixels(12.75), 17);
    // Another measurer brings its own "0" width and resolution.
    TXLSFixedMeasurer wide(8, 16, 120);
    TXLSAutoFit::SetMeasurer(&wide);
    EXPECT_EQ(TXLSAutoFit::WidthToPixels(8.43), 72);
    EXPECT_DOUBLE_EQ(TXLSAutoFit::PixelsToPoints(20), 12);
    TXLSAutoFit::SetMeasurer(&fixedMetric);
}

TEST(AutoFitTest, WrapBreaksBetweenWords)
{
    auto width = [](const std::u16string& s) { return static_cast<int>(s.size()); };
    EXPECT_EQ(WrapText(u"aa bb cc", 5, width), (std::vector<std::u16string>{u"aa bb", u"cc"}));
    EXPECT_EQ(WrapText(u"longword x", 3, width), (std::vector<std::u16string>{u"longword", u"x"}));
    EXPECT_EQ(WrapText(u"a\r\nb\nc", 9, width), (std::vector<std::u16string>{u"a", u"b", u"c"}));
    EXPECT_EQ(WrapText(u"", 9, width), (std::vector<std::u16string>{u""}));
}

class AutoFitSheetTest : public ::testing::Test {
protected:
    void SetUp() override { TXLSAutoFit::SetMeasurer(&fixedMetric); }
    TXLSWorkbook book;
    IXLSWorksheet* sheet = book.Worksheets().Add();
    double Width(int column) { return sheet->ColumnInfo().GetColumnWidth(column); }
};

TEST_F(AutoFitSheetTest, ColumnsFollowTheLongestFormattedText)
{
    sheet->SetValue(0, 0, Variant(u"twelve chars")); // 84 px
    sheet->SetValue(1, 0, Variant(u"short"));
    sheet->SetValue(0, 1, Variant(1234.5));
    sheet->Range("B1", "B1")->SetNumberFormat(u"#,##0.00"); // "1,234.50": 56 px
    sheet->SetValue(0, 3, Variant(u"x"));                   // column C stays empty
    sheet->RangeRC(1, 1, 3, 2)->AutoFit(true);              // A1:C2
    // Need = text + round(7 / 3) + 5.
    EXPECT_DOUBLE_EQ(Width(0), TXLSAutoFit::PixelsToWidth(84 + 2 + 5));
    EXPECT_EQ(TXLSAutoFit::WidthToPixels(Width(0)), 91);
    EXPECT_EQ(TXLSAutoFit::WidthToPixels(Width(1)), 63);
    EXPECT_DOUBLE_EQ(Width(2), 8.43);
    // Columns outside the range keep their width.
    EXPECT_DOUBLE_EQ(Width(3), 8.43);
}

TEST_F(AutoFitSheetTest, MergedAndRotatedCells)
{
    sheet->SetValue(0, 0, Variant(u"a merged text that is long"));
    sheet->MergeCells(0, 0, 0, 1);
    sheet->SetValue(1, 2, Variant(u"rotated text"));
    sheet->Range("C2", "C2")->SetOrientation(90);
    sheet->Cells()->AutoFit(true);
    EXPECT_DOUBLE_EQ(Width(0), 8.43);
    EXPECT_DOUBLE_EQ(Width(1), 8.43);
    // Rotated: the width need is the line height, 16 px.
    EXPECT_EQ(TXLSAutoFit::WidthToPixels(Width(2)), 16 + 2 + 5);
}

TEST_F(AutoFitSheetTest, WrappedTextTakesTheNarrowestWidthThatFits)
{
    // 40 characters in words of 4: single line 280 px; a row of three lines (51 pt = 68 px).
    sheet->SetValue(0, 0, Variant(u"abcd abcd abcd abcd abcd abcd abcd abcd"));
    sheet->Range("A1", "A1")->SetWrapText(Variant(true));
    sheet->RowInfo().SetRowHeight(0, 36); // 48 px: three lines of 16
    sheet->Cells()->AutoFit(true);
    const int pixels = TXLSAutoFit::WidthToPixels(Width(0));
    EXPECT_LT(pixels, 280 / 2);
    // The fitted width holds the text in three lines.
    TXLSFixedMeasurer measure;
    int w = 0, h = 0;
    measure.Measure({u"Arial", 10, false}, u"abcd abcd abcd abcd abcd abcd abcd abcd", pixels - 7, w, h);
    EXPECT_LE(h, 48) << pixels;
}

TEST_F(AutoFitSheetTest, RowHeights)
{
    sheet->SetValue(0, 0, Variant(u"one line"));
    sheet->SetValue(1, 0, Variant(u"aaaa bbbb cccc dddd eeee ffff"));
    sheet->Range("A2", "A2")->SetWrapText(Variant(true));
    sheet->SetValue(2, 0, Variant(u"big"));
    sheet->Range("A3", "A3")->SetFontSize(20);
    sheet->Cells()->AutoFit(false);
    // Metrics at 10 points: height 16, descent and leading 3; one line needs 17 px.
    EXPECT_DOUBLE_EQ(sheet->RowInfo().GetRowHeight(0), 12.75);
    // 64 px wide: "aaaa bbbb" per line, three lines.
    EXPECT_DOUBLE_EQ(sheet->RowInfo().GetRowHeight(1), TXLSAutoFit::PixelsToPoints(3 * 17));
    EXPECT_DOUBLE_EQ(sheet->RowInfo().GetRowHeight(2), TXLSAutoFit::PixelsToPoints(33));
    // Rows without cells keep their height.
    EXPECT_FALSE(sheet->RowInfo().HasCustomHeight(3));
}

// The range's column fit changes widths only, its row fit heights only; AutoFit picks one of them.
TEST(AutoFitRangeTest, EachFitChangesOnlyItsOwnDimension)
{
    TXLSAutoFit::SetMeasurer(&fixedMetric);
    struct Fitted {
        int columnPixels;
        bool customHeights;
        double height;
        bool operator==(const Fitted&) const = default;
    };
    auto fit = [](const std::function<void(TXLSRange&)>& how) {
        TXLSWorkbook book;
        IXLSWorksheet* sheet = book.Worksheets().Add();
        sheet->SetValue(0, 0, Variant(u"twelve chars"));
        sheet->SetValue(1, 0, Variant(u"big"));
        sheet->Range("A2", "A2")->SetFontSize(20);
        how(*sheet->Range("A1", "A2"));
        return Fitted{TXLSAutoFit::WidthToPixels(sheet->ColumnInfo().GetColumnWidth(0)),
                      sheet->RowInfo().HasCustomHeight(0) && sheet->RowInfo().HasCustomHeight(1),
                      sheet->RowInfo().GetRowHeight(1)};
    };
    const Fitted columns = fit([](TXLSRange& r) { r.AutoFitColumns(); });
    const Fitted rows = fit([](TXLSRange& r) { r.AutoFitRows(); });
    EXPECT_EQ(columns.columnPixels, 84 + 2 + 5);
    EXPECT_FALSE(columns.customHeights);
    EXPECT_EQ(rows.columnPixels, 64);
    EXPECT_TRUE(rows.customHeights);
    EXPECT_DOUBLE_EQ(rows.height, TXLSAutoFit::PixelsToPoints(33));
    EXPECT_TRUE(fit([](TXLSRange& r) { r.AutoFit(true); }) == columns);
    EXPECT_TRUE(fit([](TXLSRange& r) { r.AutoFit(false); }) == rows);
}

TEST_F(AutoFitSheetTest, RangeWidthInPixelsAndPoints)
{
    sheet->ColumnInfo().SetColumnWidth(1, 0.5);
    IXLSRange range = sheet->Range("A1", "B1");
    EXPECT_EQ(range->WidthPixels(), 64 + 6);
    EXPECT_DOUBLE_EQ(range->WidthPoints(), 52.5);
    // An empty sheet changes nothing.
    range->AutoFit(true);
    EXPECT_DOUBLE_EQ(Width(0), 8.43);
}

} // namespace
