/*
 * Sets formats, widths, heights and hidden flags through cell ranges, then looks beneath the
 * ranges at what was stored. The checks read the shared XF list, the cell records and the row and
 * column tables directly, besides asking the range getters. Many of them rest on XF indexes and
 * reference counts: cells that look alike should share one index, and an index its cells have left
 * should drop to 0. Range addresses are one-based text, while rows and columns passed as numbers
 * start at 0, so B2 is (1, 1).
 */
#include "xls/model/Cells.h"
#include "xls/model/Range.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"
#include "xls/records/ColRowInfo.h"
#include "xls/records/XF.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

// Formatting through ranges: the one apply-to-cells routine, alignment and other attributes,
// column widths, row heights and hidden flags.

namespace {

// The field order matters: sheet and xfs are obtained from workbook, so workbook has to be
// constructed before them.
struct Book {
    TXLSWorkbook workbook;
    IXLSWorksheet* sheet = workbook.Worksheets().Add();
    TXLSXFList& xfs = workbook.XFList();

    IXLSRange Range(const char* first, const char* last) { return sheet->Range(first, last); }
    // The -1 for an index without an entry keeps it apart from 0, the count of an entry that is
    // still listed but no longer used.
    std::int32_t Refs(std::int32_t xf) const
    {
        const TXLSKeyEntry* e = xfs.Entry(xf);
        return e ? e->refCount : -1;
    }
    // Looks only at the cell's own record and gives -1 when there is none. sheet->GetCellXF
    // differs: for a cell without a record it can answer with the column's format, so it cannot
    // tell whether a record was made.
    std::int32_t OwnXF(int row, int column) const
    {
        const TXLSCellRef* cell = sheet->CellHeap().GetCell(row, column);
        return cell ? cell->XFIndex : -1;
    }
};

TEST(RangeFormat, ABlockOfNewCellsSharesOneXF)
{
    Book b;
    // Counts are compared with this starting number, because a new workbook may already hold XFs.
    const std::int32_t before = b.xfs.Count();
    b.Range("B2", "C3")->SetFontBold(true);
    const std::int32_t bold = b.OwnXF(1, 1);
    ASSERT_GT(bold, xfDefaultCell);
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 2; ++c)
            EXPECT_EQ(b.OwnXF(r, c), bold);
    EXPECT_EQ(b.Refs(bold), 4);
    EXPECT_EQ(b.xfs.Count(), before + 1);
    EXPECT_TRUE(b.xfs.GetFontBold(bold));
    EXPECT_EQ(b.OwnXF(0, 0), -1); // nothing outside the range

    // A second attribute on a large uniform block moves every reference to one new XF.
    b.Range("A1", "J100")->SetFontItalic(true);
    // A1:J100 is 10 x 100 = 1000 cells. The four bold ones become bold italic and the other 996
    // plain italic, so two XFs are needed.
    const std::int32_t both = b.OwnXF(1, 1);
    const std::int32_t italic = b.OwnXF(0, 0);
    EXPECT_NE(both, italic);
    EXPECT_EQ(b.Refs(bold), 0);
    EXPECT_EQ(b.Refs(both), 4);
    EXPECT_EQ(b.Refs(italic), 996);
    EXPECT_TRUE(b.xfs.GetFontBold(both) && b.xfs.GetFontItalic(both));
    // The three additions are bold, bold italic and italic. The bold entry still counts although
    // its references fell to 0.
    EXPECT_EQ(b.xfs.Count(), before + 3);

    // Clearing the format back leaves the reference counts whole.
    b.Range("A1", "J100")->SetFontItalic(false);
    EXPECT_EQ(b.Refs(both), 0);
    EXPECT_EQ(b.Refs(italic), 0);
    // Takes whichever index the cell holds now, be it an earlier entry or a new one; what matters
    // is that the groups of 4 and 996 arrive undivided.
    EXPECT_EQ(b.Refs(b.OwnXF(1, 1)), 4);
    EXPECT_EQ(b.Refs(b.OwnXF(0, 0)), 996);
}

TEST(RangeFormat, CellsWithDifferentFormatsGetDifferentXFs)
{
    Book b;
    // With B2 italic beforehand, the bold for B2:B3 has to be added to two different starting
    // formats; giving B3 the result of B2 would make it italic too.
    b.Range("B2", "B2")->SetFontItalic(true);
    b.Range("B2", "B3")->SetFontBold(true);
    const std::int32_t b2 = b.OwnXF(1, 1), b3 = b.OwnXF(2, 1);
    EXPECT_NE(b2, b3);
    EXPECT_TRUE(b.xfs.GetFontItalic(b2) && b.xfs.GetFontBold(b2));
    EXPECT_TRUE(!b.xfs.GetFontItalic(b3) && b.xfs.GetFontBold(b3));
    // Getters answer for the top-left cell only.
    EXPECT_TRUE(b.Range("B2", "B3")->GetFontItalic());
    EXPECT_FALSE(b.Range("B3", "B4")->GetFontItalic());
    EXPECT_EQ(b.Range("B2", "B3")->XFIndex(), b2);
}

TEST(RangeFormat, MergedCellsOtherThanTheMasterKeepTheirFormat)
{
    Book b;
    // Rows 0 to 1 and columns 0 to 1 are A1:B2, with A1 as the master. C1 is inside the formatted
    // range but outside the merge, so it turns bold as usual.
    b.sheet->MergeCells(0, 0, 1, 1);
    b.Range("A1", "C2")->SetFontBold(true);
    EXPECT_TRUE(b.xfs.GetFontBold(b.OwnXF(0, 0)));
    EXPECT_TRUE(b.xfs.GetFontBold(b.OwnXF(0, 2)));
    // B2 may have no record of its own, and then OwnXF would give -1, which is no index to look
    // up.
    EXPECT_FALSE(b.xfs.GetFontBold(b.sheet->GetCellXF(1, 1)));
}

TEST(RangeFormat, WholeColumnsFormatTheColumnAndTheCellsInFormattedRows)
{
    Book b;
    b.sheet->RowInfo().SetRowXF(4, b.xfs.SetFontItalic(xfDefaultCell, true, false));
    b.sheet->SetValue(9, 2, Variant(1.0)); // C10 has a record
    // 65536 rows are the full height of the sheet, which makes this a whole-column range, SpanKind
    // 1. Whole rows give 2 in the next test.
    b.Range("C1", "C65536")->SetInteriorColorIndex(10);
    EXPECT_EQ(b.Range("C1", "C65536")->SpanKind(), 1);

    const std::int32_t column = b.sheet->ColumnXF(2);
    EXPECT_EQ(b.xfs.GetInteriorColor(column), 10);
    // C5: created, the row's italic plus the fill.
    const std::int32_t c5 = b.OwnXF(4, 2);
    ASSERT_GT(c5, 0);
    EXPECT_TRUE(b.xfs.GetFontItalic(c5));
    EXPECT_EQ(b.xfs.GetInteriorColor(c5), 10);
    // C10 existing cell gets the fill; C6 is not created and shows the column's format.
    EXPECT_EQ(b.xfs.GetInteriorColor(b.OwnXF(9, 2)), 10);
    EXPECT_EQ(b.sheet->CellHeap().GetCell(5, 2), nullptr);
    EXPECT_EQ(b.sheet->GetCellXF(5, 2), column);
    EXPECT_EQ(b.Range("C6", "C6")->GetInteriorColorIndex(), 10);
    // References: the column entry and C10 share the filled XF, C5 holds its own.
    EXPECT_EQ(b.OwnXF(9, 2), column);
    EXPECT_EQ(b.Refs(column), 2);
    EXPECT_EQ(b.Refs(c5), 1);
    // Only the cells inside the used rows were visited.
    EXPECT_EQ(b.sheet->CellHeap().RowCount() > 0 ? b.sheet->CellHeap().MaxRow() : -1, 9);
}

TEST(RangeFormat, WholeRowsFormatTheRowAndCellsInFormattedColumns)
{
    Book b;
    b.sheet->ColumnInfo().SetColumnXF(3, b.xfs.SetFontItalic(xfDefaultCell, true, false));
    b.sheet->SetValue(1, 1, Variant(u"x")); // B2
    // IV is column 9 x 26 + 22 = 256, the last one, so this range is two whole rows.
    b.Range("A2", "IV3")->SetFontBold(true);
    EXPECT_EQ(b.Range("A2", "IV3")->SpanKind(), 2);

    EXPECT_TRUE(b.xfs.GetFontBold(b.sheet->RowXF(1)));
    EXPECT_TRUE(b.xfs.GetFontBold(b.sheet->RowXF(2)));
    EXPECT_TRUE(b.xfs.GetFontBold(b.OwnXF(1, 1)));
    // D2 and D3: created from the column's italic plus bold.
    for (int row : {1, 2}) {
        const std::int32_t d = b.OwnXF(row, 3);
        ASSERT_GT(d, 0);
        EXPECT_TRUE(b.xfs.GetFontItalic(d) && b.xfs.GetFontBold(d));
    }
    EXPECT_EQ(b.Refs(b.sheet->RowXF(1)), 3); // rows 2 and 3, and B2
    EXPECT_EQ(b.Refs(b.OwnXF(1, 3)), 2);
    // A3 has no record and shows the row's format.
    EXPECT_EQ(b.sheet->CellHeap().GetCell(2, 0), nullptr);
    EXPECT_TRUE(b.Range("A3", "A3")->GetFontBold());
    EXPECT_FALSE(b.Range("A4", "A4")->GetFontBold());

    // A column with only a width keeps no format of its own: its cells show the row's format.
    b.sheet->RowInfo().SetRowXF(9, b.xfs.SetFontItalic(xfDefaultCell, true, false));
    b.Range("F1", "F1")->SetColumnWidth(Variant(20.0));
    b.Range("A10", "IV10")->SetFontBold(true);
    EXPECT_EQ(b.sheet->CellHeap().GetCell(9, 5), nullptr);
    EXPECT_TRUE(b.Range("F10", "F10")->GetFontItalic());
    EXPECT_TRUE(b.Range("F10", "F10")->GetFontBold());
}

TEST(RangeFormat, TheWholeSheetFormatsItsColumnsNotEveryPosition)
{
    Book b;
    b.sheet->SetValue(2, 2, Variant(1.0));
    b.sheet->Cells()->SetFontBold(true);
    // Only the row of C3 is in use: the format went into the column entries instead of 65536 x 256
    // cell records.
    EXPECT_EQ(b.sheet->CellHeap().RowCount(), 1);
    EXPECT_TRUE(b.xfs.GetFontBold(b.OwnXF(2, 2)));
    for (int column : {0, 128, 255})
        EXPECT_TRUE(b.xfs.GetFontBold(b.sheet->ColumnXF(column))) << column;
    // A cell written later takes the column's format.
    b.sheet->SetValue(60000, 200, Variant(u"later"));
    // GS is column 7 x 26 + 19 = 201, index 200, so this is the cell just written.
    EXPECT_TRUE(b.Range("GS60001", "GS60001")->GetFontBold());
    EXPECT_EQ(b.Refs(b.sheet->ColumnXF(0)), 258);          // 256 columns and two cells
    EXPECT_EQ(b.sheet->CellHeap().GetCell(2, 0), nullptr); // the row of C3 got no further cells
}

TEST(RangeFormat, AlignmentConstants)
{
    // The constant is what a caller passes and reads back, the code is what the XF stores for it.
    struct Case {
        std::int32_t constant, code;
    };
    const Case horizontal[] = {{1, 0}, {-4131, 1}, {-4108, 2}, {-4152, 3},
                               {5, 4}, {-4130, 5}, {7, 6},     {-4117, 7}};
    for (const Case& c : horizontal) {
        // A new workbook for each constant keeps a setter that did nothing from passing on the
        // previous result.
        Book b;
        IXLSRange r = b.Range("A1", "B2");
        r->SetHorizontalAlignment(c.constant);
        EXPECT_EQ(b.xfs.GetHorizontalAlignment(b.OwnXF(1, 1)), c.code) << c.constant;
        EXPECT_EQ(r->GetHorizontalAlignment(), c.constant);
    }
    // The two directions need separate tables: -4108 is stored as 2 horizontally but as 1
    // vertically, -4130 as 5 and 3, -4117 as 7 and 4.
    const Case vertical[] = {{-4160, 0}, {-4108, 1}, {-4107, 2}, {-4130, 3}, {-4117, 4}};
    for (const Case& c : vertical) {
        Book b;
        IXLSRange r = b.Range("A1", "A1");
        r->SetVerticalAlignment(c.constant);
        EXPECT_EQ(b.xfs.GetVerticalAlignment(b.OwnXF(0, 0)), c.code) << c.constant;
        EXPECT_EQ(r->GetVerticalAlignment(), c.constant);
    }
    // Unknown constants change nothing and create nothing.
    Book b;
    IXLSRange r = b.Range("A1", "A1");
    r->SetHorizontalAlignment(xlAlignRight);
    const std::int32_t right = b.OwnXF(0, 0);
    // -4160 is a vertical constant only, so it has to be refused here; -4131 below is the opposite
    // case.
    for (std::int32_t bad : {2, 0, -4160, 8}) {
        r->SetHorizontalAlignment(bad);
        EXPECT_EQ(b.OwnXF(0, 0), right) << bad;
    }
    r->SetVerticalAlignment(-4131);
    EXPECT_EQ(b.OwnXF(0, 0), right);
    b.Range("C1", "C1")->SetHorizontalAlignment(2);
    EXPECT_EQ(b.sheet->CellHeap().GetCell(0, 2), nullptr);
    EXPECT_EQ(b.Range("C1", "C1")->GetHorizontalAlignment(), 1); // general
}

TEST(RangeFormat, OrientationIndentAndOtherAttributes)
{
    struct Case {
        std::int32_t set, stored, read;
    };
    // Negative angles are stored as 90 minus the angle: -45 becomes 90 + 45 = 135, and reading
    // turns 135 back into -45. 255 is kept as it is, while 200, -91 and 256 are not accepted and
    // end as 0.
    const Case orientation[] = {{45, 45, 45},    {-45, 135, -45}, {-90, 180, -90}, {90, 90, 90},
                                {255, 255, 255}, {200, 0, 0},     {-91, 0, 0},     {256, 0, 0}};
    for (const Case& c : orientation) {
        Book b;
        IXLSRange r = b.Range("A1", "A1");
        r->SetOrientation(c.set);
        EXPECT_EQ(b.xfs.GetRotation(b.sheet->GetCellXF(0, 0)), c.stored) << c.set;
        EXPECT_EQ(r->GetOrientation(), c.read) << c.set;
    }

    Book b;
    IXLSRange r = b.Range("A1", "B1");
    r->SetIndentLevel(3);
    EXPECT_EQ(r->GetIndentLevel(), 3);
    // Levels out of range are dropped, not clamped, so the 3 stays.
    for (std::int32_t bad : {16, -1}) {
        r->SetIndentLevel(bad);
        EXPECT_EQ(r->GetIndentLevel(), 3);
    }
    // From here the setters pile up on the same two cells without a reset. A1 and B1 go through
    // the same sequence, so they must end on the same XF, which the last two checks confirm.
    r->SetWrapText(Variant(true));
    EXPECT_EQ(r->GetWrapText(), Variant(true));
    r->SetShrinkToFit(true);
    EXPECT_TRUE(r->GetShrinkToFit());
    r->SetLocked(false);
    EXPECT_FALSE(r->GetLocked());
    r->SetFormulaHidden(true);
    EXPECT_TRUE(r->GetFormulaHidden());
    r->SetReadingOrder(2);
    EXPECT_EQ(r->GetReadingOrder(), 2);
    r->SetNumberFormat(u"0.000%");
    EXPECT_EQ(r->GetNumberFormat(), u"0.000%");
    EXPECT_EQ(b.Range("B1", "B1")->GetNumberFormat(), u"0.000%");
    // Every attribute landed on both cells in one XF.
    EXPECT_EQ(b.OwnXF(0, 0), b.OwnXF(0, 1));
    EXPECT_EQ(b.Refs(b.OwnXF(0, 0)), 2);
}

TEST(RangeFormat, ColumnWidthsCappedAt255Characters)
{
    Book b;
    const TXLSColumnInfoList& columns = b.sheet->ColumnInfo();
    IXLSRange r = b.Range("B1", "D1");
    r->SetColumnWidth(Variant(12.0));
    for (int c = 1; c <= 3; ++c)
        EXPECT_DOUBLE_EQ(columns.GetColumnWidth(c), 12);
    // Negative widths and NaN are ignored; wider ones set 255.
    for (double bad : {-1.0, double(NAN)}) {
        r->SetColumnWidth(Variant(bad));
        EXPECT_DOUBLE_EQ(columns.GetColumnWidth(1), 12) << bad;
    }
    for (double wide : {300.0, 255.5, double(INFINITY)}) {
        // Goes back to 12 first, or the 255 left by the round before would let an ignored width
        // pass.
        r->SetColumnWidth(Variant(12.0));
        r->SetColumnWidth(Variant(wide));
        EXPECT_DOUBLE_EQ(columns.GetColumnWidth(1), 255) << wide;
    }
    r->SetColumnWidth(Variant(12.0));
    for (const Variant& bad : {Variant(u"wide"), Variant(), Variant::null()}) {
        r->SetColumnWidth(bad);
        EXPECT_DOUBLE_EQ(columns.GetColumnWidth(1), 12);
    }
    r->SetColumnWidth(Variant(255.0));
    EXPECT_DOUBLE_EQ(columns.GetColumnWidth(3), 255);
    // Zero is accepted, unlike negative widths, and it leaves column D at the value the array
    // check below relies on.
    r->SetColumnWidth(Variant(0.0));
    EXPECT_DOUBLE_EQ(columns.GetColumnWidth(3), 0);

    // A one-dimensional array sets column by column and leaves columns past its end.
    Variant widths = Variant::array(1, 2);
    widths.at(0, 0) = Variant(10.0);
    widths.at(0, 1) = Variant(20.0);
    // Two values meet three columns: B gets 10, C gets 20 and D keeps the 0 set above.
    r->SetColumnWidth(widths);
    Variant read = r->GetColumnWidth();
    ASSERT_EQ(read.type(), Variant::Type::Array);
    ASSERT_EQ(read.arrayColumns(), 3);
    EXPECT_DOUBLE_EQ(read.at(0, 0).asDouble(), 10);
    EXPECT_DOUBLE_EQ(read.at(0, 1).asDouble(), 20);
    EXPECT_DOUBLE_EQ(read.at(0, 2).asDouble(), 0);
    // Arrays of two dimensions are ignored.
    r->SetColumnWidth(Variant::array(2, 3));
    EXPECT_DOUBLE_EQ(columns.GetColumnWidth(1), 10);
    EXPECT_DOUBLE_EQ(b.Range("E1", "E1")->GetColumnWidth().asDouble(), 8.43);
}

TEST(RangeFormat, RowHeightsUpToWhatTheRowRecordHolds)
{
    Book b;
    const TXLSRowInfoList& rows = b.sheet->RowInfo();
    IXLSRange r = b.Range("A2", "B4");
    // An array of one element acts like a plain number and sets rows 2 to 4, whereas the
    // two-element array of widths left the third column alone.
    Variant one = Variant::array(1, 1);
    one.at(0, 0) = Variant(30.0);
    r->SetRowHeight(one);
    for (int row = 1; row <= 3; ++row)
        EXPECT_DOUBLE_EQ(rows.GetRowHeight(row), 30);
    for (double bad : {-0.25, double(NAN)}) {
        r->SetRowHeight(Variant(bad));
        EXPECT_DOUBLE_EQ(rows.GetRowHeight(1), 30) << bad;
    }
    r->SetRowHeight(Variant(500.0));
    EXPECT_DOUBLE_EQ(rows.GetRowHeight(1), 500);
    // Beyond 15 bits of twips the height stays at the most the file holds.
    r->SetRowHeight(Variant(4000.0));
    // 4000 points are 80000 twips, above the 15-bit limit of 32767, which would be 1638.35 points.
    // The expected 1638.25 is 32765 twips, the highest whole quarter point below that limit.
    EXPECT_DOUBLE_EQ(rows.GetRowHeight(1), 1638.25);
    r->SetRowHeight(Variant(30.0));
    r->SetRowHeight(Variant(u"99")); // not a number: ignored
    EXPECT_DOUBLE_EQ(rows.GetRowHeight(1), 30);
    // An integer counts as a number just as a double does, unlike the text before it.
    r->SetRowHeight(Variant(20));
    EXPECT_DOUBLE_EQ(rows.GetRowHeight(1), 20);
    r->SetRowHeight(Variant(409.5));
    EXPECT_DOUBLE_EQ(rows.GetRowHeight(3), 409.5);
    EXPECT_DOUBLE_EQ(b.Range("A2", "A2")->GetRowHeight().asDouble(), 409.5);
    EXPECT_DOUBLE_EQ(b.Range("A1", "A1")->GetRowHeight().asDouble(), 12.75);
}

TEST(RangeFormat, HiddenFlagsAsScalarsAndArrays)
{
    Book b;
    b.sheet->ColumnInfo().SetColumnHidden(2, true);
    Variant hidden = b.Range("B1", "D1")->GetColumnsHidden();
    ASSERT_EQ(hidden.arrayColumns(), 3);
    EXPECT_EQ(hidden.at(0, 0), Variant(false));
    EXPECT_EQ(hidden.at(0, 1), Variant(true));
    EXPECT_EQ(hidden.at(0, 2), Variant(false));
    // A range of one column answers with a plain value instead of an array, and the row in the
    // address plays no part.
    EXPECT_EQ(b.Range("C5", "C5")->GetColumnsHidden(), Variant(true));

    Variant flags = Variant::array(1, 3);
    flags.at(0, 0) = Variant(true);
    flags.at(0, 1) = Variant(false);
    flags.at(0, 2) = Variant(true);
    // The array is one row of three columns, yet its elements go to rows 1, 2 and 3 in turn.
    b.Range("A1", "A3")->SetRowsHidden(flags);
    EXPECT_TRUE(b.sheet->RowInfo().IsRowHidden(0));
    EXPECT_FALSE(b.sheet->RowInfo().IsRowHidden(1));
    EXPECT_TRUE(b.sheet->RowInfo().IsRowHidden(2));
}

} // namespace
