#include "xls/model/Range.h"
#include "xls/model/Cells.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"
#include "xls/records/XF.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

// Ranges: addressing by A1 text and by index, the four views, values and arrays.

namespace {

struct Book {
    TXLSWorkbook workbook;
    IXLSWorksheet* sheet = workbook.Worksheets().Add();
};

std::string Text(const Variant& v)
{
    std::string s;
    for (char16_t ch : v.asString())
        s += static_cast<char>(ch);
    return s;
}

void ExpectInvalidIndex(const std::function<void()>& call)
{
    try {
        call();
        ADD_FAILURE() << "no exception";
    } catch (const EXLSRangeError& e) {
        EXPECT_STREQ(e.what(), "Invalid row/column index");
    }
}

TEST(Range, AddressesByTextAndIndex)
{
    Book b;
    IXLSRange r = b.sheet->Range("D7", "B2"); // corners put in order
    EXPECT_EQ(r->Address(), "B2:D7");
    EXPECT_EQ(r->Row(), 2);
    EXPECT_EQ(r->Column(), 2);
    EXPECT_EQ(r->TopRowIndex(), 1);
    EXPECT_EQ(r->BottomRowIndex(), 6);
    EXPECT_EQ(r->LeftColumnIndex(), 1);
    EXPECT_EQ(r->RightColumnIndex(), 3);
    EXPECT_EQ(r->RowCount(), 6);
    EXPECT_EQ(r->ColumnCount(), 3);
    EXPECT_EQ(r->Count(), 18);
    EXPECT_EQ(r->Worksheet(), b.sheet);

    EXPECT_EQ(b.sheet->RangeRC(0, 0, 300, 70000)->Address(), "A1:IV65536");
    EXPECT_EQ(b.sheet->RangeRC(5, 4, 2, 3)->Address(), "B3:D5");

    // Item is relative to the range's top-left and checked against the sheet only.
    IXLSRange c5 = b.sheet->Range("C5", "C5");
    EXPECT_EQ(c5->Item(2, 3)->Address(), "E6");
    EXPECT_EQ(c5->Item(0, 0)->Address(), "B4");
    IXLSRange all = b.sheet->Cells();
    EXPECT_EQ(all->Address(), "A1:IV65536");
    EXPECT_EQ(all->Item(1, 1)->Address(), "A1");
    EXPECT_EQ(all->Item(65536, 256)->Address(), "IV65536");
}

TEST(Range, PositionsOutsideTheSheetRaise)
{
    Book b;
    IXLSRange all = b.sheet->Cells();
    ExpectInvalidIndex([&] { all->Item(65537, 1); });
    ExpectInvalidIndex([&] { all->Item(1, 0); });
    ExpectInvalidIndex([&] { all->Item(1, 257); });
    ExpectInvalidIndex([&] { b.sheet->Range("A1", "nonsense"); });

    // Rows, columns, moves and offsets past the sheet raise instead of wrapping round.
    IXLSRange r = b.sheet->Range("B65530", "C65536");
    EXPECT_EQ(r->RowItem(7)->Address(), "B65536:C65536");
    ExpectInvalidIndex([&] { r->RowItem(8); });
    ExpectInvalidIndex([&] { r->RowItem(0)->RowItem(-65535); });
    IXLSRange wide = b.sheet->Range("IT1", "IV3");
    EXPECT_EQ(wide->ColumnItem(3)->Address(), "IV1:IV3");
    ExpectInvalidIndex([&] { wide->ColumnItem(4); });
    ExpectInvalidIndex([&] { wide->ColumnItem(-253); });

    IXLSRange box = b.sheet->Range("B2", "C3");
    ExpectInvalidIndex([&] { box->MoveTo(65535, 0); }); // the last row would be 65536
    ExpectInvalidIndex([&] { box->MoveTo(0, 255); });
    ExpectInvalidIndex([&] { box->MoveTo(-1, 0); });
    EXPECT_EQ(box->Address(), "B2:C3"); // unchanged after a refused move
    box->MoveTo(65534, 254);
    EXPECT_EQ(box->Address(), "IU65535:IV65536");
    ExpectInvalidIndex([&] { box->Offset(1, 0); });
    ExpectInvalidIndex([&] { box->Offset(0, 1); });
    ExpectInvalidIndex([&] { box->Offset(-65535, 0); });
    EXPECT_EQ(box->Offset(-65534, -254)->Address(), "A1:B2");
}

TEST(Range, ViewsShareTheObjectAndDifferInCountHiddenAndItem)
{
    Book b;
    IXLSRange r = b.sheet->Range("B2", "D3"); // 2 rows, 3 columns
    IXLSRowsRange rows = r->Rows();
    IXLSColsRange columns = r->Columns();
    EXPECT_EQ(rows.Object(), r.Object());
    EXPECT_EQ(columns.Object(), r.Object());
    EXPECT_EQ(r->Cells().Object(), r.Object());

    EXPECT_EQ(r.ViewCount(), 2);
    EXPECT_EQ(rows.ViewCount(), 2);
    EXPECT_EQ(columns.ViewCount(), 3);
    IXLSRange row2 = rows.ViewItem(2);
    EXPECT_EQ(row2.View(), XLSRangeView::RowItem);
    EXPECT_EQ(row2->Address(), "B3:D3");
    EXPECT_EQ(row2.ViewCount(), 3);
    EXPECT_EQ(row2.ViewItem(3)->Address(), "D3");
    IXLSRange column3 = columns.ViewItem(3);
    EXPECT_EQ(column3.View(), XLSRangeView::Cells);
    EXPECT_EQ(column3->Address(), "D2:D3");
    EXPECT_EQ(column3.ViewCount(), 2);
    EXPECT_EQ(column3.ViewItem(2)->Address(), "D3");

    EXPECT_EQ(r->EntireRow()->Address(), "A2:IV3");
    EXPECT_EQ(r->EntireRow().View(), XLSRangeView::Rows);
    EXPECT_EQ(r->EntireColumn()->Address(), "B1:D65536");
    EXPECT_EQ(r->EntireColumn().View(), XLSRangeView::Columns);

    // The hidden flags follow the view: rows of a rows view or row item, columns otherwise.
    rows.SetHidden(Variant(true));
    EXPECT_TRUE(b.sheet->RowInfo().IsRowHidden(1));
    EXPECT_TRUE(b.sheet->RowInfo().IsRowHidden(2));
    EXPECT_FALSE(b.sheet->ColumnInfo().IsColumnHidden(1));
    columns.SetHidden(Variant(true));
    EXPECT_TRUE(b.sheet->ColumnInfo().IsColumnHidden(3));
    r.SetHidden(Variant(false)); // cells view: columns
    EXPECT_FALSE(b.sheet->ColumnInfo().IsColumnHidden(3));
    EXPECT_TRUE(b.sheet->RowInfo().IsRowHidden(1));
    EXPECT_TRUE(row2.GetHidden().asBoolean());
}

TEST(Range, OffsetKeepsOneRangePerRange)
{
    Book b;
    IXLSRange r = b.sheet->Range("B2", "C3");
    IXLSRange first = r->Offset(1, 1);
    EXPECT_EQ(first->Address(), "C3:D4");
    IXLSRange second = r->Offset(2, 0);
    EXPECT_EQ(second.Object(), first.Object());
    EXPECT_EQ(first->Address(), "B4:C5");
    EXPECT_EQ(r->Address(), "B2:C3");
    // The offset range outlives the handle of its origin.
    r = IXLSRange();
    EXPECT_EQ(second->Address(), "B4:C5");
}

TEST(Range, ScalarValuesFillEveryCell)
{
    Book b;
    b.sheet->Range("A1", "B2")->SetValue(Variant(7.5));
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column)
            EXPECT_EQ(b.sheet->GetValue(row, column), Variant(7.5));
    b.sheet->Range("A1", "A1")->SetValue(Variant(u"text"));
    EXPECT_EQ(b.sheet->GetValue(0, 0), Variant(u"text"));
    b.sheet->Range("A1", "B1")->SetValue(Variant::null());
    EXPECT_TRUE(b.sheet->GetValue(0, 1).isNull());
    EXPECT_EQ(b.sheet->GetValue(1, 1), Variant(7.5));
}

// A 0-based rows x columns array of numbers.
Variant Array(std::initializer_list<std::initializer_list<double>> rows)
{
    const int columns = static_cast<int>(rows.begin()->size());
    Variant v = Variant::array(static_cast<int>(rows.size()), columns);
    int r = 0;
    for (const auto& row : rows) {
        int c = 0;
        for (double x : row)
            v.at(r, c++) = Variant(x);
        ++r;
    }
    return v;
}

// The sheet's values of a rectangle as text, rows separated by "|", "-" for a blank cell.
std::string Grid(IXLSWorksheet* sheet, int rows, int columns)
{
    std::string s;
    for (int r = 0; r < rows; ++r) {
        if (r)
            s += "|";
        for (int c = 0; c < columns; ++c) {
            if (c)
                s += " ";
            const Variant v = sheet->GetValue(r, c);
            s += v.type() == Variant::Type::String ? Text(v)
                 : v.isNull()                      ? std::string("-")
                                                   : std::to_string(static_cast<int>(v.asDouble()));
        }
    }
    return s;
}

TEST(Range, ArraysSpreadOverTheCells)
{
    struct Case {
        const char* area;
        Variant value;
        const char* expected; // the 3 x 5 top-left block of the sheet
    };
    const Case cases[] = {
        // One row of 3 on 2 x 5: repeated in both rows, "#N/D" past its end.
        {"A1:E2", Array({{1, 2, 3}}), "1 2 3 #N/D #N/D|1 2 3 #N/D #N/D|- - - - -"},
        // One element fills everything.
        {"A1:C3", Array({{4}}), "4 4 4 - -|4 4 4 - -|4 4 4 - -"},
        // 2 x 1 on 3 x 2: the single column repeats, the third row has no element.
        {"A1:B3", Array({{1}, {2}}), "1 1 - - -|2 2 - - -|#N/D #N/D - - -"},
        // 2 x 2 on 2 x 2.
        {"B2:C3", Array({{1, 2}, {3, 4}}), "- - - - -|- 1 2 - -|- 3 4 - -"},
        // A larger array is cut to the range.
        {"A1:B1", Array({{1, 2, 3}, {4, 5, 6}}), "1 2 - - -|- - - - -|- - - - -"},
        // Arrays without elements change nothing.
        {"A1:B2", Variant::array(0, 0), "- - - - -|- - - - -|- - - - -"},
    };
    for (const Case& c : cases) {
        Book b;
        const std::string area = c.area;
        const auto colon = area.find(':');
        b.sheet->Range(area.substr(0, colon), area.substr(colon + 1))->SetValue(c.value);
        EXPECT_EQ(Grid(b.sheet, 3, 5), c.expected) << c.area;
    }
}

TEST(Range, GetValueGivesCellsOrAnArray)
{
    Book b;
    b.sheet->SetValue(0, 0, Variant(1.0));
    b.sheet->SetValue(0, 2, Variant(u"x"));
    b.sheet->SetValue(1, 1, Variant(true));
    Variant v = b.sheet->Range("A1", "C2")->GetValue();
    ASSERT_EQ(v.type(), Variant::Type::Array);
    EXPECT_EQ(v.arrayRows(), 2);
    EXPECT_EQ(v.arrayColumns(), 3);
    EXPECT_EQ(v.at(0, 0), Variant(1.0));
    EXPECT_TRUE(v.at(0, 1).isNull()); // Null, not Empty
    EXPECT_EQ(v.at(0, 2), Variant(u"x"));
    EXPECT_EQ(v.at(1, 1), Variant(true));
    EXPECT_TRUE(b.sheet->Range("D4", "D4")->GetValue().isNull());
    EXPECT_EQ(b.sheet->Range("D4", "D4")->GetValue().type(), Variant::Type::Null);
    // Reading creates no records.
    EXPECT_EQ(b.sheet->CellHeap().GetCell(3, 3), nullptr);

    // A number in a date format reads as a date; serials below 60 are shifted by one day.
    IXLSRange date = b.sheet->Range("E1", "E1");
    date->SetValue(Variant(45000.0));
    date->SetNumberFormat(u"dd/mm/yyyy");
    EXPECT_EQ(date->GetValue(), Variant::date(45000));
    date->SetValue(Variant(30.0));
    EXPECT_EQ(date->GetValue(), Variant::date(31));
    EXPECT_EQ(date->GetFormula(), Variant(30.0)); // no date conversion
    EXPECT_FALSE(b.sheet->Range("A1", "E2")->HasFormula());
}

TEST(Range, GetFormulaGivesTheFormulaTextAndValuesElsewhere)
{
    Book b;
    b.sheet->SetValue(0, 0, Variant(u"=1+2"));
    b.sheet->SetValue(0, 1, Variant(u"=SUM(A1;$A$1)*2"));
    b.sheet->SetValue(1, 0, Variant(4.5));
    b.sheet->SetValue(1, 1, Variant(u"text"));
    EXPECT_EQ(b.sheet->Range("A1", "A1")->GetValue(), Variant(3.0));
    EXPECT_EQ(b.sheet->Range("A1", "A1")->GetFormula(), Variant(u"=1+2"));

    Variant v = b.sheet->Range("A1", "C2")->GetFormula();
    ASSERT_EQ(v.type(), Variant::Type::Array);
    EXPECT_EQ(v.at(0, 0), Variant(u"=1+2"));
    EXPECT_EQ(v.at(0, 1), Variant(u"=SUM(A1;$A$1)*2"));
    EXPECT_EQ(v.at(1, 0), Variant(4.5));
    EXPECT_EQ(v.at(1, 1), Variant(u"text"));
    EXPECT_TRUE(v.at(0, 2).isNull());

    // A formula cell hidden in a merged area reads as Null, like its value.
    b.sheet->SetValue(3, 1, Variant(u"=A1"));
    b.sheet->MergeCells(3, 0, 3, 1); // A4:B4
    EXPECT_TRUE(b.sheet->Range("B4", "B4")->GetFormula().isNull());
}

TEST(Range, HasFormulaScansTheCells)
{
    Book b;
    TXLSCellRef formula;
    formula.CellType = cellFormula;
    b.sheet->CellHeap().PutCell(3, 3, formula); // D4
    EXPECT_TRUE(b.sheet->Range("B2", "D4")->HasFormula());
    EXPECT_TRUE(b.sheet->Range("D4", "D4")->HasFormula());
    EXPECT_FALSE(b.sheet->Range("B2", "D3")->HasFormula());
    // A merged cell other than its area's master never counts.
    b.sheet->MergeCells(2, 2, 3, 3); // C3:D4
    EXPECT_FALSE(b.sheet->Range("D4", "D4")->HasFormula());
}

TEST(Range, ExpandsAndShrinksToMergedAreas)
{
    Book b;
    b.sheet->MergeCells(1, 1, 2, 2); // B2:C3
    b.sheet->MergeCells(4, 3, 5, 5); // D5:F6
    IXLSRange r = b.sheet->Range("C3", "D5");
    r->ExpandToMergeAreas();
    EXPECT_EQ(r->Address(), "B2:F6");

    IXLSRange s = b.sheet->Range("C2", "E4");
    s->ShrinkToMergeAreas();
    EXPECT_EQ(s->Address(), "D2:E4");
    IXLSRange inside = b.sheet->Range("B2", "C3");
    inside->ShrinkToMergeAreas(); // would become empty: kept
    EXPECT_EQ(inside->Address(), "B2:C3");
}

} // namespace
