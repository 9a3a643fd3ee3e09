/*
 * Pins down the behaviour of the workbook model by writing through it and reading the result back:
 * number encoding, cell storage, row and column data, sheet names, palette, protection, copying
 * and moving. Tests that need a sheet take a fresh Book, so no state passes from one test to the
 * next. Rows and columns given to the cell calls count from 0, while range text such as "C3:E7"
 * and sheet positions count from 1. The final test is built from two helpers: FillWindow gives two
 * books the same random content, and ExpectSameCells compares them after each shift made in two
 * different ways.
 */
#include "xls/model/CellRef.h"
#include "xls/model/Range.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"
#include "xls/records/ColRowInfo.h"
#include "xls/records/Palette.h"
#include "xls/records/Protect.h"
#include "xls/records/RK.h"
#include "xls/records/SST.h"
#include "xls/records/XF.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// A workbook with one sheet. The sheet pointer comes from the workbook declared above it, so the
// order of the two members matters: the workbook has to be constructed before the initializer of
// the pointer runs.
struct Book {
    TXLSWorkbook workbook;
    IXLSWorksheet* sheet = workbook.Worksheets().Add();
};

TEST(RK, EncodesOnlyWhatDecodesBackExactly)
{
    // The fixed seed makes every run try the same 200000 numbers, 50000 from each of the four
    // branches below.
    std::mt19937_64 random(42);
    int encoded = 0;
    for (int i = 0; i < 200000; ++i) {
        double x;
        switch (i % 4) {
        case 0:
            // Whole hundredths from -20000000.00 to 19999999.99. An RK holds a 30-bit signed
            // integer, optionally divided by 100, so part of these fit and the larger ones do not.
            x = static_cast<double>(static_cast<std::int64_t>(random() % 4000000000ull) - 2000000000) / 100;
            break;
        case 1:
            // At most 18 significant bits times a power of two. An RK can also hold the upper 30
            // bits of a double, which is room for these.
            x = std::ldexp(static_cast<double>(random() % (1 << 18)), static_cast<int>(random() % 40) - 20);
            break;
        case 2:
            // The double right beside a number of two decimals. Multiplied by 100 and rounded it
            // looks like a whole number of hundredths, but decoding that would give the neighbour
            // instead of the number itself.
            x = std::nextafter(static_cast<double>(random() % 100000) / 100, (random() & 1) ? 1e9 : -1e9);
            break;
        default: {
            // Any bit pattern at all, so NaNs, infinities and denormals turn up too.
            const std::uint64_t bits = random();
            std::memcpy(&x, &bits, sizeof x);
        }
        }
        // Left unset on purpose: it is read only after EncodeRK has returned true.
        std::uint32_t rk;
        if (EncodeRK(x, rk)) {
            ++encoded;
            const double back = DecodeRK(rk);
            // Compares bytes, not values, since == would let 0.0 pass for -0.0 and would fail for
            // equal NaNs.
            ASSERT_EQ(std::memcmp(&back, &x, sizeof x), 0) << x;
        }
    }
    // Guards against an encoder that passes the loop by refusing nearly everything. The second
    // branch alone supplies 50000 numbers that fit an RK.
    EXPECT_GT(encoded, 40000);
    std::uint32_t rk;
    // One step below 505.54, a concrete case of the third branch: it must be refused, not rounded
    // to 505.54.
    EXPECT_FALSE(EncodeRK(505.53999999999996, rk));
    EXPECT_FALSE(EncodeRK(-0.0, rk));
    EXPECT_FALSE(EncodeRK(NAN, rk));
    EXPECT_FALSE(EncodeRK(INFINITY, rk));
    ASSERT_TRUE(EncodeRK(-1.5, rk));
    EXPECT_EQ(DecodeRK(rk), -1.5);
}

TEST(RK, NormalizeLineBreaks)
{
    // Each break becomes one carriage return: CR LF counts as a single break, a lone LF or CR as
    // one each, and LF CR in that order as two, hence the double return at the end.
    EXPECT_EQ(NormalizeLineBreaks(u"a\r\nb\nc\rd\n\r"), u"a\rb\rc\rd\r\r");
}

TEST(CellStore, BoundsFollowAddAndRemove)
{
    Book b;
    IXLSWorksheet& s = *b.sheet;
    // An empty sheet reports A1, just as a sheet with a single cell in A1 would. The row and
    // column counts checked further down tell the two apart.
    EXPECT_EQ(s.UsedRange(), "A1");
    s.SetValue(2, 2, Variant(1));
    s.SetValue(6, 4, Variant(2));
    EXPECT_EQ(s.UsedRange(), "C3:E7");
    // Row 4 already lies within rows 2 to 6, so only the left edge moves, from C to A. Removing
    // the cell again must bring the edge back to C, which takes a search of the cells that remain.
    s.SetValue(4, 0, Variant(3));
    EXPECT_EQ(s.UsedRange(), "A3:E7");
    s.CellHeap().RemoveCell(4, 0);
    EXPECT_EQ(s.UsedRange(), "C3:E7");
    s.CellHeap().RemoveCell(6, 4);
    EXPECT_EQ(s.UsedRange(), "C3");
    s.CellHeap().RemoveCell(2, 2);
    const TXLSCellHeap& heap = s.CellHeap();
    EXPECT_EQ(heap.RowCount(), 0);
    EXPECT_EQ(heap.ColumnCount(), 0);
    // With no cells left the four bounds fall back to 0 and do not keep the position of the last
    // cell removed.
    EXPECT_EQ(heap.MinRow() + heap.MaxRow() + heap.MinColumn() + heap.MaxColumn(), 0);
    EXPECT_EQ(s.UsedRange(), "A1");
    EXPECT_EQ(s.RowInfo().Count(), 0) << "rows equal to the default go with their last cell";
}

// Cells far apart, in different pages of rows: removing an edge cell finds the next one across
// the empty pages; a visit of a rectangle sees its cells row by row.
TEST(CellStore, BoundsAndVisitsAcrossEmptyPages)
{
    Book b;
    IXLSWorksheet& s = *b.sheet;
    const TXLSCellHeap& heap = s.CellHeap();
    s.SetValue(3, 7, Variant(1));
    s.SetValue(40000, 2, Variant(2));
    s.SetValue(40000, 9, Variant(3));
    s.SetValue(65535, 255, Variant(4));
    std::vector<std::pair<int, int>> seen;
    // The corners are first row, first column, last row, last column, all inclusive: (40000, 9)
    // lies on the edge and is seen, while (65535, 255) is in the last row but right of column 9
    // and is left out.
    heap.ForEachCell(3, 2, 65535, 9, [&](int r, int c) { seen.emplace_back(r, c); });
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{3, 7}, {40000, 2}, {40000, 9}}));

    s.CellHeap().RemoveCell(3, 7);
    // The top edge jumps from row 3 to row 40000, and the left edge stays at column 2 because
    // (40000, 2) still holds it.
    EXPECT_EQ(s.UsedRange(), "C40001:IV65536");
    s.CellHeap().RemoveCell(65535, 255);
    EXPECT_EQ(s.UsedRange(), "C40001:J40001");
    s.CellHeap().RemoveCell(40000, 2);
    EXPECT_EQ(s.UsedRange(), "J40001");
    // Now the bottom edge has to search upwards: once row 40000 is empty, the last used row is
    // 100, far above it.
    s.SetValue(100, 0, Variant(5));
    s.CellHeap().RemoveCell(40000, 9);
    EXPECT_EQ(s.UsedRange(), "A101");
    EXPECT_EQ(heap.RowCount(), 1);
    EXPECT_EQ(heap.ColumnCount(), 1);
}

TEST(CellStore, RowWithHeightKeepsItsEntry)
{
    Book b;
    // The height makes this row differ from the default, so its entry must outlive its cells,
    // unlike the entries of plain rows, which go with their last cell.
    b.sheet->RowInfo().SetRowHeight(3, 20);
    b.sheet->SetValue(3, 1, Variant(1));
    b.sheet->SetValue(3, 5, Variant(2));
    b.sheet->CellHeap().RemoveCell(3, 1);
    ASSERT_NE(b.sheet->RowInfo().Get(3), nullptr);
    // The span of the row shrinks from columns 1..5 to 5..5 when its first cell goes.
    EXPECT_EQ(b.sheet->RowInfo().Get(3)->FirstColumn, 5);
    b.sheet->CellHeap().RemoveCell(3, 5);
    ASSERT_NE(b.sheet->RowInfo().Get(3), nullptr);
    // -1 marks a row that has an entry but no cells; 0 would mean that the first cell is in column
    // A.
    EXPECT_EQ(b.sheet->RowInfo().Get(3)->FirstColumn, -1);
    EXPECT_EQ(b.sheet->RowInfo().GetRowHeight(3), 20);
}

// Rows whose cells all move, by inserted or deleted columns or rows, take their cells along in the
// memory they had: a shift of a whole sheet costs its rows, not new room for every cell.
TEST(CellStore, RowsMovedWholeTakeNoNewMemory)
{
    Book b;
    IXLSWorksheet& s = *b.sheet;
    for (int r = 0; r < 20000; ++r) {
        s.SetValue(r, 0, Variant(r));
        s.SetValue(r, 1, Variant(u"text"));
        s.SetValue(r, 2, Variant(-r));
    }
    // Measured once the sheet is full; every step below is held to this same figure.
    const std::size_t memory = s.CellHeap().MemoryUsed();
    struct Step {
        const char* what;
        void (*apply)(IXLSWorksheet&);
        const char* used;
    };
    // The steps build on one another and must run in this order. Ten columns move A:C to K:M, five
    // rows move 1..20000 to 6..20005, and the two deletions undo the insertions, so the cells end
    // where they began.
    const Step steps[] = {
        {"ten columns inserted at A",
         [](IXLSWorksheet& w) { w.Range("A1", "J1")->EntireColumn()->Insert(Variant()); }, "K1:M20000"},
        {"five rows inserted at the top",
         [](IXLSWorksheet& w) { w.Range("A1", "A5")->EntireRow()->Insert(Variant()); }, "K6:M20005"},
        {"the columns deleted",
         [](IXLSWorksheet& w) { w.Range("A1", "J1")->EntireColumn()->Delete(Variant()); }, "A6:C20005"},
        {"the rows deleted", [](IXLSWorksheet& w) { w.Range("A1", "A5")->EntireRow()->Delete(Variant()); },
         "A1:C20000"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.apply(s);
        EXPECT_EQ(s.UsedRange(), step.used);
        EXPECT_EQ(s.CellHeap().MemoryUsed(), memory);
    }
    // The contents are checked after the full round trip: the first and the last row, and two
    // neighbours in between. Integers read back as doubles.
    for (int r : {0, 255, 256, 19999}) {
        EXPECT_EQ(s.GetValue(r, 0), Variant(double(r)));
        EXPECT_EQ(s.GetValue(r, 1), Variant(u"text"));
        EXPECT_EQ(s.GetValue(r, 2), Variant(double(-r)));
    }
}

TEST(CellStore, Values)
{
    Book b;
    IXLSWorksheet& s = *b.sheet;
    // A leading apostrophe forces text and is not part of the value, so the zero in front
    // survives.
    s.SetValue(0, 0, Variant(u"'0123"));
    EXPECT_EQ(s.GetValue(0, 0), Variant(u"0123"));
    // A formula that cannot be parsed is kept as the text that was entered.
    s.SetValue(0, 1, Variant(u"=1+"));
    EXPECT_EQ(s.GetValue(0, 1), Variant(u"=1+"));
    // Date 30 is stored as the sheet serial 29, and GetValue returns that serial, still typed as a
    // date. SerialToDate is the separate step that leads from 29 back to 30.
    s.SetValue(0, 2, Variant::date(30));
    EXPECT_EQ(s.GetValue(0, 2), Variant::date(29));
    EXPECT_EQ(SerialToDate(29), Variant::date(30));
    s.SetValue(0, 3, Variant(true));
    EXPECT_EQ(s.GetValue(0, 3), Variant(true));
    s.SetValue(0, 4, Variant(u""));
    EXPECT_TRUE(s.GetValue(0, 4).isNull());
    EXPECT_TRUE(s.GetValue(9, 9).isNull());
    // Positions outside the 65536 by 256 sheet read as null, like empty cells.
    EXPECT_TRUE(s.GetValue(70000, 300).isNull());
    // An unsupported value leaves a number as it was and a text cell blank.
    s.SetValue(1, 0, Variant(5));
    s.SetValue(1, 0, Variant::array(1, 1));
    EXPECT_EQ(s.GetValue(1, 0), Variant(5.0));
    s.SetValue(1, 1, Variant(u"text"));
    s.SetValue(1, 1, Variant::array(1, 1));
    EXPECT_TRUE(s.GetValue(1, 1).isNull());
    // A line feed turns wrap text on.
    s.SetValue(2, 0, Variant(u"two\nlines"));
    EXPECT_TRUE(s.XFList().GetWrapText(s.GetCellXF(2, 0)));
}

TEST(CellStore, StringsAreReferenceCounted)
{
    Book b;
    TXLSStringTable& strings = b.workbook.Strings();
    b.sheet->SetValue(0, 0, Variant(u"same"));
    b.sheet->SetValue(1, 0, Variant(u"same"));
    // Two cells with equal text share one table entry that counts two references.
    EXPECT_EQ(strings.DistinctStrings(), 1);
    EXPECT_EQ(strings.TotalReferences(), 2);
    // The two ways a cell lets go of its string: being overwritten by a number and being removed.
    // The entry disappears with its last reference.
    b.sheet->SetValue(0, 0, Variant(3));
    b.sheet->CellHeap().RemoveCell(1, 0);
    EXPECT_EQ(strings.DistinctStrings(), 0);
    EXPECT_EQ(strings.TotalReferences(), 0);
}

TEST(CellStore, MergedCellsOtherThanTheMasterReadAsNull)
{
    Book b;
    b.sheet->SetValue(1, 1, Variant(u"inside"));
    // The arguments are the first and the last row and column, so this covers A1:C3 with A1 as the
    // master.
    b.sheet->MergeCells(0, 0, 2, 2);
    EXPECT_TRUE(b.sheet->GetValue(1, 1).isNull());
    // A write to a covered cell is dropped. The last check proves it: after the unmerge the cell
    // shows the text from before the merge, not 4.
    b.sheet->SetValue(1, 1, Variant(4));
    EXPECT_TRUE(b.sheet->GetValue(1, 1).isNull());
    b.sheet->SetValue(0, 0, Variant(4));
    EXPECT_EQ(b.sheet->GetValue(0, 0), Variant(4.0));
    b.sheet->CellHeap().Unmerge(0, 0);
    EXPECT_EQ(b.sheet->GetValue(1, 1), Variant(u"inside"));
}

TEST(CellStore, CellXFFollowsRowThenColumn)
{
    Book b;
    IXLSWorksheet& s = *b.sheet;
    TXLSXFList& xfs = s.XFList();
    // The XF setters leave format 15 as it is and return the index of a format that differs from
    // it in the one property.
    const std::int32_t bold = xfs.SetFontBold(15, true, false);
    const std::int32_t italic = xfs.SetFontItalic(15, true, false);
    s.ColumnInfo().SetColumnXF(2, bold);
    EXPECT_EQ(s.GetCellXF(0, 2), bold);
    s.RowInfo().SetRowXF(0, italic);
    // Where both a row and a column carry a format and there is no cell, the row's format wins.
    EXPECT_EQ(s.GetCellXF(0, 2), italic);
    s.SetValue(1, 2, Variant(1));
    // A new cell takes over the format in force at its position, here the column's, since row 1
    // has none. From then on the format is the cell's own, which the third argument of GetCellXF
    // reports.
    EXPECT_EQ(s.CellHeap().GetCell(1, 2)->XFIndex, bold);
    bool own = false;
    EXPECT_EQ(s.GetCellXF(1, 2, &own), bold);
    EXPECT_TRUE(own);
}

TEST(ColumnRowInfo, UnitConversions)
{
    // The first two results fit 256 units a character plus 182: 10 gives 2560 + 182 = 2742. Half a
    // character would give 310 that way but gives 230, so narrow widths follow another rule.
    EXPECT_EQ(CharsToWidthUnits(8.43), 2340);
    EXPECT_EQ(CharsToWidthUnits(10), 2742);
    EXPECT_EQ(CharsToWidthUnits(0.5), 230);
    EXPECT_DOUBLE_EQ(WidthUnitsToChars(2340), 8.43);
    EXPECT_DOUBLE_EQ(WidthUnitsToChars(230), 0.5);
    EXPECT_EQ(PointsToTwips(12.75), 255);
    // There are 20 twips to a point, so 12.8 points would be 256, yet the result is the 255 of
    // 12.75 points. Not every height survives the conversion unchanged.
    EXPECT_EQ(PointsToTwips(12.8), 255);
    EXPECT_DOUBLE_EQ(TwipsToPoints(255), 12.75);
}

TEST(ColumnRowInfo, LimitsAndCounts)
{
    Book b;
    TXLSRowInfoList& rows = b.sheet->RowInfo();
    rows.SetRowInfo(65535, 300, true, 1, false, false, 0, true);
    EXPECT_NE(rows.Get(65535), nullptr);
    // Rows outside 0..65535 are ignored without an error, so the count stays at 1.
    rows.SetRowInfo(-1, 300, true, 1, false, false, 0, true);
    rows.SetRowInfo(65536, 300, true, 1, false, false, 0, true);
    EXPECT_EQ(rows.Count(), 1);
    // More rows than a 16-bit count could hold.
    for (int r = 0; r < 40000; ++r)
        rows.GetOrAddRowInfo(r);
    // Rows 0 to 39999 plus row 65535 from above.
    EXPECT_EQ(rows.Count(), 40001);
    rows.RemoveRowInfo(0);
    EXPECT_EQ(rows.FirstRow(), 1);
    EXPECT_EQ(rows.Count(), 40000);
    TXLSColumnInfoList& columns = b.sheet->ColumnInfo();
    columns.SetColumnWidth(256, 20);
    columns.SetColumnWidth(-1, 20);
    EXPECT_EQ(columns.Count(), 0);
    // Reading a column outside the sheet gives the default width and level. The default level is
    // 1, not 0.
    EXPECT_DOUBLE_EQ(columns.GetColumnWidth(300), 8.43);
    EXPECT_EQ(columns.GetColumnLevel(300), 1);
    columns.SetColumnLevel(4, 3);
    EXPECT_EQ(columns.GetColumnLevel(4), 3);
}

TEST(ColumnRowInfo, NextRowWithAnEntry)
{
    Book b;
    TXLSRowInfoList& rows = b.sheet->RowInfo();
    EXPECT_EQ(rows.NextRow(0), -1);
    for (int r : {3, 300, 65535})
        rows.SetRowHeight(r, 20);
    // NextRow includes the row it starts from: 3 gives 3, but 4 gives 300. A negative start counts
    // as 0, and -1 means that no entry follows.
    const std::pair<int, int> cases[] = {{-5, 3},    {0, 3},       {3, 3},         {4, 300},
                                         {256, 300}, {301, 65535}, {65535, 65535}, {65536, -1}};
    for (auto [from, next] : cases)
        EXPECT_EQ(rows.NextRow(from), next) << from;
}

TEST(Sheets, NamingRules)
{
    TXLSWorkbook wb;
    IXLSWorkSheets& sheets = wb.Worksheets();
    IXLSWorksheet* first = sheets.Add();
    IXLSWorksheet* second = sheets.Add();
    EXPECT_EQ(first->Name(), u"Sheet1");
    EXPECT_EQ(second->Name(), u"Sheet2");
    // 31 characters is the longest name allowed. A refused name returns false.
    EXPECT_TRUE(first->SetName(std::u16string(31, u'a')));
    EXPECT_FALSE(first->SetName(std::u16string(32, u'a')));
    EXPECT_FALSE(first->SetName(u""));
    for (const char16_t* bad : {u"a/b", u"a:b", u"[x]", u"a*", u"a?", u"a\\b"})
        EXPECT_FALSE(first->SetName(bad)) << std::string(bad, bad + 3).size();
    EXPECT_FALSE(first->SetName(u"Sheet2"));
    // Readers take names that differ only in letter case for one sheet, in any script.
    EXPECT_FALSE(first->SetName(u"sheet2"));
    EXPECT_FALSE(first->SetName(u"SHEET2"));
    EXPECT_TRUE(first->SetName(u"Лист 1"));
    EXPECT_FALSE(second->SetName(u"ЛИСТ 1"));
    EXPECT_FALSE(second->SetName(u"лист 1"));
    // An apostrophe may stand inside a name, not at either end.
    for (const char16_t* quoted : {u"'Data", u"Data'", u"'", u"'Data'"})
        EXPECT_FALSE(second->SetName(quoted)) << std::u16string(quoted).size();
    EXPECT_TRUE(second->SetName(u"Joe's"));
    ASSERT_TRUE(second->SetName(u"Sheet2"));
    EXPECT_TRUE(first->SetName(u"Sheet2") == false);
    EXPECT_TRUE(second->SetName(u"Sheet2")); // its own name again
    EXPECT_TRUE(second->SetName(u"SHEET2")); // its own name in other letters
    EXPECT_TRUE(second->SetName(u"Sheet2"));
    ASSERT_TRUE(first->SetName(u"Sheet3"));
    // Automatic names do not fill gaps: Sheet1 is free by now, yet the new sheet becomes Sheet4.
    // After the next rename Sheet3 is free as well, and the result is still Sheet6.
    EXPECT_EQ(sheets.Add()->Name(), u"Sheet4");
    ASSERT_TRUE(first->SetName(u"Sheet5"));
    EXPECT_EQ(sheets.Add()->Name(), u"Sheet6");
}

TEST(Sheets, PositionsAndIds)
{
    TXLSWorkbook wb;
    IXLSWorkSheets& sheets = wb.Worksheets();
    IXLSWorksheet* a = sheets.Add();
    // The first sheet added becomes active and selected without being asked to.
    EXPECT_EQ(sheets.ActiveSheet(), a);
    EXPECT_TRUE(a->Selected());
    // Inserting at position 1 pushes the older sheet to position 2. Its id stays with it, so an id
    // can be kept across insertions where a position cannot.
    IXLSWorksheet* b = sheets.Insert(1);
    EXPECT_EQ(sheets.Item(1), b);
    EXPECT_EQ(sheets.Item(2), a);
    EXPECT_EQ(a->Index(), 2);
    EXPECT_EQ(sheets.IndexOfId(a->SheetId()), 2);
    EXPECT_EQ(sheets.IndexOfId(99), -1);
    EXPECT_EQ(sheets.SheetIdByName(u"nope"), -1);
    EXPECT_EQ(sheets.SheetIdByName(b->Name()), static_cast<std::int32_t>(b->SheetId()));
    // Positions run from 1 to the number of sheets; outside them Item returns null, and so does
    // Insert for a position too far past the end.
    EXPECT_EQ(sheets.Item(0), nullptr);
    EXPECT_EQ(sheets.Item(3), nullptr);
    EXPECT_EQ(sheets.Insert(5), nullptr);
    EXPECT_NE(a->SheetId(), b->SheetId());
}

TEST(Sheets, ViewSettersIgnoreValuesOutOfRange)
{
    Book b;
    IXLSWorksheet& s = *b.sheet;
    s.SetZoom(Variant(150));
    s.SetZoom(Variant(5));
    s.SetZoom(Variant(401));
    // As a zoom, true changes nothing, while false goes back to 100.
    s.SetZoom(Variant(true));
    EXPECT_EQ(s.Zoom(), 150);
    s.SetZoom(Variant(false));
    EXPECT_EQ(s.Zoom(), 100);
    s.SetTopRow(0);
    s.SetTopRow(65537);
    EXPECT_EQ(s.TopRow(), 0);
    // The setter counts rows from 1 and the getter from 0, so 65536 reads back as 65535, the last
    // row.
    s.SetTopRow(65536);
    EXPECT_EQ(s.TopRow(), 65535);
    s.SetVisible(Variant(false));
    // Visible returns the stored state, not a truth value: setting false reads back as 1, a
    // non-zero number.
    EXPECT_EQ(s.Visible(), 1);
    s.SetVisible(Variant(2));
    EXPECT_EQ(s.Visible(), 2);
    s.SetVisible(Variant(3));
    EXPECT_EQ(s.Visible(), 2);
}

TEST(Workbook, PaletteAndProtection)
{
    TXLSWorkbook wb;
    EXPECT_EQ(wb.GetPaletteColor(1), 0u);
    EXPECT_EQ(wb.GetPaletteColor(2), 0xFFFFFFu);
    // Palette entries run from 1 to 56. Outside them a read gives 0 and a write is ignored.
    EXPECT_EQ(wb.GetPaletteColor(57), 0u);
    wb.SetPaletteColor(57, 0x123456);
    wb.SetPaletteColor(0, 0x123456);
    EXPECT_EQ(wb.GetPaletteColor(0), 0u);
    // Colours keep red in the lowest byte, so 0x0000FF is pure red, which is entry 3 of the
    // default palette.
    EXPECT_EQ(wb.NearestColorIndex(0x0000FF), 3);
    EXPECT_EQ(wb.NearestColorIndex(0x010000), 1);
    // Equally far from black (1) and from the later dark entries: the lower index.
    EXPECT_EQ(wb.NearestColorIndex(0x000001), 1);
    wb.SetPaletteColor(3, 0x00FF00);
    EXPECT_EQ(wb.GetPaletteColor(3), 0x00FF00u);
    wb.ResetPalette();
    EXPECT_EQ(wb.GetPaletteColor(3), 0x0000FFu);

    EXPECT_EQ(TXLSProtect::PasswordHash(""), 0);
    EXPECT_EQ(TXLSProtect::PasswordHash("abcdefghij"), 0xFEF1);
    TXLSProtect p;
    p.Protect("first");
    // Protecting again while already protected does not replace the password, as the verifier
    // below shows.
    p.Protect("second");
    EXPECT_EQ(p.PasswordVerifier(), TXLSProtect::PasswordHash("first"));
    // The second argument decides whether the password is checked: with true the wrong one is
    // refused, with false the same one lifts the protection.
    EXPECT_FALSE(p.Unprotect("second", true));
    EXPECT_TRUE(p.IsProtected());
    EXPECT_TRUE(p.Unprotect("second", false));
    EXPECT_FALSE(p.IsProtected());
    // Long passwords keep rotating within 15 bits.
    EXPECT_NE(TXLSProtect::PasswordHash(std::string(40, 'z')),
              TXLSProtect::PasswordHash(std::string(41, 'z')));

    EXPECT_EQ(wb.ProtectWithPassword("pw"), 1);
    // A workbook protected with a password refuses the call without one, returns -1 and stays
    // protected.
    EXPECT_EQ(wb.Unprotect(), -1);
    EXPECT_EQ(wb.UnprotectWithPassword("pw"), 1);
    EXPECT_FALSE(wb.GetProtected());
}

TEST(Workbook, ClearEmptiesEverythingForReading)
{
    Book b;
    b.sheet->SetValue(0, 0, Variant(u"text"));
    b.workbook.Protect();
    b.workbook.SetRefModeA1(false);
    // From here on b.sheet no longer belongs to the workbook and must not be used; the checks go
    // through the workbook alone.
    b.workbook.Clear();
    EXPECT_EQ(b.workbook.Worksheets().Count(), 0);
    EXPECT_EQ(b.workbook.Worksheets().ActiveSheet(), nullptr);
    EXPECT_EQ(b.workbook.Strings().DistinctStrings(), 0);
    EXPECT_FALSE(b.workbook.GetProtected());
    EXPECT_EQ(b.workbook.GetRefModeA1(), 1);
    // A sheet added afterwards starts the numbering again.
    EXPECT_EQ(b.workbook.Worksheets().Add()->Name(), u"Sheet1");
}

TEST(CellStore, ClearParts)
{
    Book b;
    IXLSWorksheet& s = *b.sheet;
    TXLSXFList& xfs = s.XFList();
    const std::int32_t money = xfs.SetNumberFormat(15, u"0.00", false);
    s.SetCellXF(0, 0, money);
    s.SetValue(0, 0, Variant(1.5));
    ClearCell(&s, 0, 0, cellApplyCells, cellPartNumberFormat);
    EXPECT_EQ(xfs.GetFormatText(s.GetCellXF(0, 0)), u"General");
    EXPECT_EQ(s.GetValue(0, 0), Variant(1.5));
    ClearCell(&s, 0, 0, cellApplyCells, cellPartContents);
    EXPECT_TRUE(s.GetValue(0, 0).isNull());
    // Clearing the contents leaves a blank cell behind. It takes cellPartsAll to remove the cell
    // itself.
    EXPECT_NE(s.CellHeap().GetCell(0, 0), nullptr);
    ClearCell(&s, 0, 0, cellApplyCells, cellPartsAll);
    EXPECT_EQ(s.CellHeap().GetCell(0, 0), nullptr);
    // Clearing the formats of an empty position of a formatted row hides the row's format there.
    s.RowInfo().SetRowXF(3, money);
    ClearCell(&s, 3, 2, cellApplyCells, cellPartFormats);
    ASSERT_NE(s.CellHeap().GetCell(3, 2), nullptr);
    // The blank cell is needed because an empty position would show the row's format again. Row 4
    // has no format to hide, so the same call creates nothing there.
    EXPECT_EQ(s.CellHeap().GetCell(3, 2)->XFIndex, 0);
    ClearCell(&s, 4, 2, cellApplyCells, cellPartFormats);
    EXPECT_EQ(s.CellHeap().GetCell(4, 2), nullptr);
    ClearCell(&s, 70000, 2, cellApplyCells, cellPartsAll);
}

TEST(CellStore, CopyWithinAndBetweenWorkbooks)
{
    Book b;
    IXLSWorksheet& s = *b.sheet;
    const std::int32_t bold = s.XFList().SetFontBold(15, true, false);
    s.SetCellXF(0, 0, bold);
    s.SetValue(0, 0, Variant(u"copied"));
    s.MergeCells(0, 0, 0, 1);
    s.SetValue(5, 5, Variant(9));
    CopyCell(&s, 0, 0, cellPartsAll, &s, 5, 5);
    EXPECT_EQ(s.GetValue(5, 5), Variant(u"copied"));
    EXPECT_EQ(s.GetCellXF(5, 5), bold);
    // The target gets a merge area of its own with the size of the source's, two columns wide, and
    // the source keeps its area.
    ASSERT_NE(s.CellHeap().MergeAreaOf(5, 5), nullptr);
    EXPECT_EQ(s.CellHeap().MergeAreaOf(5, 5)->MergeColumns, 2);
    // One reference for the source and one for the copy; the 9 that stood in the target is gone.
    EXPECT_EQ(b.workbook.Strings().TotalReferences(), 2);
    // An empty source empties the target.
    CopyCell(&s, 9, 9, cellPartContents, &s, 5, 5);
    EXPECT_TRUE(s.GetValue(5, 5).isNull());
    EXPECT_EQ(b.workbook.Strings().TotalReferences(), 1);

    Book other;
    CopyCell(&s, 0, 0, cellPartsAll, other.sheet, 2, 3);
    EXPECT_EQ(other.sheet->GetValue(2, 3), Variant(u"copied"));
    // Each workbook has its own format list, so an index from one means nothing in the other. The
    // test asks for the property instead.
    EXPECT_TRUE(other.sheet->XFList().GetFontBold(other.sheet->GetCellXF(2, 3)));
    // Sources outside the sheet clear the target.
    CopyCell(&s, -1, 0, cellPartsAll, other.sheet, 2, 3);
    EXPECT_EQ(other.sheet->CellHeap().GetCell(2, 3), nullptr);
}

// An error value is kept with its code and reads back as itself, also in a range, after a copy
// within and between workbooks; a code that names no error leaves the cell blank.
TEST(CellStore, ErrorValues)
{
    Book b;
    IXLSWorksheet& s = *b.sheet;
    s.SetValue(0, 0, Variant::error(errorNA));
    ASSERT_NE(s.CellHeap().GetCell(0, 0), nullptr);
    EXPECT_EQ(s.CellHeap().GetCell(0, 0)->CellType, cellError);
    EXPECT_EQ(s.GetValue(0, 0), Variant::error(errorNA));
    EXPECT_NE(s.GetValue(0, 0), Variant(u"#N/A")) << "an error is no text";
    EXPECT_EQ(s.GetValue(0, 0).asString(), u"#N/A");
    EXPECT_EQ(s.Range("A1", "A1")->GetValue(), Variant::error(errorNA));
    s.SetValue(0, 1, Variant::error(5));
    EXPECT_TRUE(s.GetValue(0, 1).isNull());
    CopyCell(&s, 0, 0, cellPartsAll, &s, 3, 3);
    EXPECT_EQ(s.GetValue(3, 3), Variant::error(errorNA));
    Book other;
    CopyCell(&s, 0, 0, cellPartsAll, other.sheet, 2, 3);
    EXPECT_EQ(other.sheet->GetValue(2, 3), Variant::error(errorNA));
    // a text replaces the error
    s.SetValue(0, 0, Variant(u"x"));
    EXPECT_EQ(s.GetValue(0, 0), Variant(u"x"));
}

TEST(CellStore, MoveCellForInsertion)
{
    Book b;
    IXLSWorksheet& s = *b.sheet;
    TXLSCellHeap& heap = s.CellHeap();
    const std::int32_t bold = s.XFList().SetFontBold(15, true, false);
    s.SetValue(0, 0, Variant(u"moved"));
    s.MergeCells(0, 0, 0, 2);
    s.SetValue(0, 5, Variant(7));
    heap.MoveCell(0, 0, 3, 0, false);
    EXPECT_TRUE(s.GetValue(0, 0).isNull());
    EXPECT_EQ(s.GetValue(3, 0), Variant(u"moved"));
    ASSERT_NE(heap.MergeAreaOf(3, 0), nullptr);
    EXPECT_EQ(heap.MergeAreaOf(3, 0)->MergeColumns, 3);
    EXPECT_EQ(heap.MergeAreaOf(0, 0), nullptr);
    // The merge area travels with its master: the cells it used to cover are free again.
    EXPECT_EQ(heap.MergeMasterOf(0, 1), nullptr);
    // The target's old content is dropped, with its string.
    s.SetValue(4, 4, Variant(u"gone"));
    heap.MoveCell(0, 5, 4, 4, false);
    EXPECT_EQ(s.GetValue(4, 4), Variant(7.0));
    // Only "moved" is left.
    EXPECT_EQ(b.workbook.Strings().DistinctStrings(), 1);
    // Keeping the format of an empty position under a formatted column.
    s.ColumnInfo().SetColumnXF(8, bold);
    // There is no cell at (10, 8), only the format of its column. With true as the last argument
    // that format is written to the target, whose own column has none.
    heap.MoveCell(10, 8, 10, 9, true);
    EXPECT_EQ(s.GetCellXF(10, 9), bold);
    // The formatted blank in J11 counts as used; the top left corner comes from the merged cell
    // now in A4.
    EXPECT_EQ(s.UsedRange(), "A4:J11");
}

// Cells of every kind, formatted blanks and formatted lines in a 12 x 12 window at (row, column),
// the same for the same seed.
void FillWindow(IXLSWorksheet& s, unsigned seed, int row, int column)
{
    std::mt19937 random(seed);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    // Both books create these formats in the same order, so equal formats get equal indexes, and
    // ExpectSameCells can compare the indexes directly.
    const std::int32_t formats[] = {s.XFList().SetFontBold(15, true, false),
                                    s.XFList().SetWrapText(15, true, false)};
    for (int i = 0; i < 3; ++i) {
        s.RowInfo().SetRowXF(row + pick(12), formats[pick(2)]);
        s.ColumnInfo().SetColumnXF(column + pick(12), formats[pick(2)]);
    }
    for (int i = 0; i < 60; ++i) {
        const int r = row + pick(12), c = column + pick(12);
        switch (pick(5)) {
        case 0:
            s.SetValue(r, c, Variant(i));
            break;
        case 1:
            // The letters repeat after 26, so cells 3 and 29 may both hold "text d": shared
            // strings put the reference counts to the test.
            s.SetValue(r, c, Variant(std::u16string(u"text ") + char16_t(u'a' + i % 26)));
            break;
        case 2:
            s.SetValue(r, c, Variant(u"=A1+1"));
            break;
        case 3:
            s.SetValue(r, c, Variant());
            break;
        default:
            break;
        }
        if (pick(2) == 0)
            s.SetCellXF(r, c, formats[pick(2)]);
    }
}

// Both sheets hold the same cells, values, formats and formulas, with the same bounds, row spans
// and format references.
void ExpectSameCells(IXLSWorksheet& a, IXLSWorksheet& b)
{
    const TXLSCellHeap &ha = a.CellHeap(), &hb = b.CellHeap();
    EXPECT_EQ(ha.RowCount(), hb.RowCount());
    EXPECT_EQ(ha.MinRow(), hb.MinRow());
    EXPECT_EQ(ha.MaxRow(), hb.MaxRow());
    EXPECT_EQ(ha.MinColumn(), hb.MinColumn());
    EXPECT_EQ(ha.MaxColumn(), hb.MaxColumn());
    EXPECT_EQ(ha.ColumnCount(), hb.ColumnCount());
    std::vector<std::pair<int, int>> ca, cb;
    ha.ForEachCell(0, 0, 65535, 255, [&](int r, int c) { ca.emplace_back(r, c); });
    hb.ForEachCell(0, 0, 65535, 255, [&](int r, int c) { cb.emplace_back(r, c); });
    // Has to stop here on a difference, since the loop below looks up each position of the first
    // sheet in the second and uses the cell without a null check.
    ASSERT_EQ(ca, cb);
    for (auto [r, c] : ca) {
        SCOPED_TRACE("row " + std::to_string(r) + " column " + std::to_string(c));
        EXPECT_EQ(ha.GetCell(r, c)->CellType, hb.GetCell(r, c)->CellType);
        EXPECT_EQ(ha.GetCell(r, c)->XFIndex, hb.GetCell(r, c)->XFIndex);
        // Compares only whether a formula is present, not its tokens.
        EXPECT_EQ(a.GetCellFormula(r, c) != nullptr, b.GetCellFormula(r, c) != nullptr);
        EXPECT_EQ(a.GetValue(r, c), b.GetValue(r, c));
    }
    for (int r = 0; r <= 65535; ++r) {
        const TXLSRowInfo *ia = a.RowInfo().Get(r), *ib = b.RowInfo().Get(r);
        ASSERT_EQ(ia != nullptr, ib != nullptr) << "row " << r;
        if (ia) {
            EXPECT_EQ(ia->FirstColumn, ib->FirstColumn) << "row " << r;
            EXPECT_EQ(ia->LastColumn, ib->LastColumn) << "row " << r;
        }
    }
    EXPECT_EQ(a.XFList().UsedCount(), b.XFList().UsedCount());
    for (std::int32_t i = 0; i < a.XFList().Count(); ++i) {
        const TXLSKeyEntry *ea = a.XFList().Entry(i), *eb = b.XFList().Entry(i);
        // A slot without an entry counts as -1, so it matches only another empty slot and never an
        // entry with no references.
        EXPECT_EQ(ea ? ea->refCount : -1, eb ? eb->refCount : -1) << "format " << i;
    }
    EXPECT_EQ(a.Workbook()->Strings().DistinctStrings(), b.Workbook()->Strings().DistinctStrings());
}

// A shift of whole blocks of cells a row at a time ends where moving its cells one at a time from
// the far end ends: blank cells that only repeat their target's line format go, formulas travel
// with their cells, cells on the targets are replaced, and cells whose target lies outside the
// sheet stay.
TEST(CellStore, ShiftCellsEndsAsMovingCellByCell)
{
    // The start, the middle and the end of the sheet. A window is 12 lines wide, so the last ones
    // finish exactly at row 65535 and column 255, and shifts there run over the edge.
    static const int rowZones[] = {0, 300, 65524}, columnZones[] = {0, 120, 244};
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::mt19937 random(seed * 7919);
        auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        const int row = rowZones[pick(3)], column = columnZones[pick(3)];
        Book bulk, single;
        FillWindow(*bulk.sheet, seed, row, column);
        FillWindow(*single.sheet, seed, row, column);
        for (int step = 0; step < 4; ++step) {
            const bool rows = pick(2) == 0;
            const int base = rows ? row : column, across = rows ? column : row;
            // The end is the window's last line or the one after it. In the last zone that can be
            // row 65536, one past the sheet.
            const int from = base + pick(12), to = base + 11 + pick(2);
            // From 1 to 4 lines either way, never 0.
            const int delta = pick(2) == 0 ? 1 + pick(4) : -1 - pick(4);
            // The band starts at offset 0..5 and ends at 6..11, so it is never empty or reversed.
            const int b1 = across + pick(6), b2 = across + 6 + pick(6);
            SCOPED_TRACE("seed " + std::to_string(seed) + (rows ? " rows " : " columns ") +
                         std::to_string(from) + ".." + std::to_string(to) + " by " + std::to_string(delta) +
                         " across " + std::to_string(b1) + ".." + std::to_string(b2));
            bulk.sheet->CellHeap().ShiftCells(rows, from, to, delta, b1, b2);

            TXLSCellHeap& heap = single.sheet->CellHeap();
            // The positions are gathered before anything moves, because MoveCell changes the very
            // cells being visited.
            std::vector<std::pair<int, int>> cells;
            heap.ForEachCell(rows ? from : b1, rows ? b1 : from, rows ? to : b2, rows ? b2 : to,
                             [&](int r, int c) { cells.emplace_back(r, c); });
            auto along = [rows](const std::pair<int, int>& at) { return rows ? at.first : at.second; };
            // The cells nearest the target go first. Shifting down by 2, row 7 must move to 9
            // before row 5 moves to 7, or the cell in row 7 would be overwritten.
            std::stable_sort(cells.begin(), cells.end(), [&](const auto& x, const auto& y) {
                return delta > 0 ? along(x) > along(y) : along(x) < along(y);
            });
            for (auto [r, c] : cells)
                heap.MoveCell(r, c, rows ? r + delta : r, rows ? c : c + delta, false);

            ExpectSameCells(*bulk.sheet, *single.sheet);
            // An ASSERT inside ExpectSameCells leaves only that function. Without this return the
            // later steps would go on from books that already differ.
            if (::testing::Test::HasFailure())
                return;
        }
    }
}

} // namespace
