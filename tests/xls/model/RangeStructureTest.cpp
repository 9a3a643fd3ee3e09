#include "../FormulaText.h"
#include "xls/drawing/DrawingGroup.h"
#include "xls/drawing/SheetDrawing.h"
#include "xls/formula/FormulaBook.h"
#include "xls/model/Range.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

// Merging, clearing, inserting, deleting, copying and moving cells: what the cells hold, their
// formats, the merged areas, the notes and where formulas point afterwards.

namespace {

struct Book {
    TXLSWorkbook workbook;
    IXLSWorksheet* sheet = workbook.Worksheets().Add();

    IXLSRange R(const char* a, const char* b = nullptr) { return sheet->Range(a, b ? b : a); }
    void Put(const char* cell, const Variant& v) { R(cell)->SetValue(v); }
    // The cell's value as text: numbers without decimals, texts as they are, "=" and the formula.
    std::string Show(const char* cell)
    {
        IXLSRange r = R(cell);
        if (const TXLSCompiledFormula* f = sheet->GetCellFormula(r->TopRowIndex(), r->LeftColumnIndex()))
            return "=" + formulatext::Of(f);
        const Variant v = r->GetValue();
        if (v.type() == Variant::Type::Double || v.type() == Variant::Type::Integer)
            return std::to_string(static_cast<int>(v.asDouble()));
        if (v.type() == Variant::Type::String)
            return std::string(v.asString().begin(), v.asString().end());
        return "";
    }
    void Note(const char* cell, const std::u16string& text, const std::u16string& author = u"Ann")
    {
        IXLSRange r = R(cell);
        TXLSComment* note = sheet->Drawing()->Comments().FindOrAdd(r->TopRowIndex(), r->LeftColumnIndex());
        note->SetText(text);
        note->SetAuthor(author);
    }
    // Notes as cell name -> text (columns A..Z).
    std::map<std::string, std::string> Notes() const
    {
        std::map<std::string, std::string> out;
        TMsoDrawing* drawing = sheet->DrawingIfAny();
        for (int i = 1; drawing && i <= drawing->Comments().Count(); ++i) {
            const TXLSComment* note = drawing->Comments().Get(i);
            const std::string name = char('A' + note->Column()) + std::to_string(note->Row() + 1);
            EXPECT_FALSE(out.count(name)) << "two notes on " << name;
            out[name] = std::string(note->GetText().begin(), note->GetText().end());
        }
        return out;
    }
    // Merged areas as "D2:E3", in order.
    std::vector<std::string> Merged() const
    {
        std::map<std::uint32_t, std::string> areas;
        for (const auto& [key, m] : sheet->CellHeap().MergeAreas())
            areas[key] = AreaName(m.MasterRow, m.MasterColumn,
                                  static_cast<std::uint16_t>(m.MasterRow + m.MergeRows - 1),
                                  static_cast<std::uint8_t>(m.MasterColumn + m.MergeColumns - 1));
        std::vector<std::string> out;
        for (auto& [key, name] : areas)
            out.push_back(name);
        return out;
    }
};

// A1:A5 hold 1..5, C1 is bold, D2:E3 is merged with "m", column F holds formulas into A, and
// A2, A3, A5 and C1 have notes.
void Fill(Book& b)
{
    for (int i = 1; i <= 5; ++i)
        b.Put(("A" + std::to_string(i)).c_str(), Variant(i));
    b.Put("C1", Variant(u"x"));
    b.R("C1")->SetFontBold(true);
    b.Put("D2", Variant(u"m"));
    b.R("D2", "E3")->MergeAll();
    b.Put("F1", Variant(u"=SUM(A1:A5)"));
    b.Put("F2", Variant(u"=A3*2"));
    b.Put("F6", Variant(u"=$A$5+A4"));
    b.Note("A2", u"two");
    b.Note("A3", u"three");
    b.Note("A5", u"five");
    b.Note("C1", u"cee");
}

struct Case {
    const char* name;
    std::function<void(Book&)> change;
    std::map<std::string, std::string> cells; // cell -> shown content ("" for empty)
    std::vector<std::string> merged;
    std::map<std::string, std::string> notes; // every note of the sheet afterwards
};

TEST(RangeStructure, CellsFormatsMergedAreasNotesAndFormulasFollowTheChange)
{
    const std::vector<Case> cases = {
        {"delete row 3",
         [](Book& b) { b.R("A3")->EntireRow()->Delete(Variant()); },
         {{"A2", "2"},
          {"A3", "4"},
          {"A4", "5"},
          {"A5", ""},
          {"F1", "=SUM(A1:A4)"},
          {"F2", "=#REF!*2"},
          {"F5", "=$A$4+A3"},
          {"F6", ""},
          {"D2", "m"}},
         {},
         {{"A2", "two"}, {"A4", "five"}, {"C1", "cee"}}}, // D2:E3 lost its last row and dissolved
        {"insert two rows at 2",
         [](Book& b) { b.R("A2", "A3")->EntireRow()->Insert(Variant()); },
         {{"A1", "1"},
          {"A2", ""},
          {"A4", "2"},
          {"A7", "5"},
          {"F1", "=SUM(A1:A7)"},
          {"F4", "=A5*2"},
          {"F8", "=$A$7+A6"},
          {"D4", "m"}},
         {"D4:E5"},
         {{"A4", "two"}, {"A5", "three"}, {"A7", "five"}, {"C1", "cee"}}},
        {"delete A2:A3 upwards",
         [](Book& b) { b.R("A2", "A3")->Delete(Variant(xlShiftUp)); },
         {{"A1", "1"},
          {"A2", "4"},
          {"A3", "5"},
          {"A4", ""},
          {"F1", "=SUM(A1:A3)"},
          {"F2", "=#REF!*2"},
          {"F6", "=$A$3+A2"},
          {"D2", "m"}},
         {"D2:E3"},
         {{"A3", "five"}, {"C1", "cee"}}}, // outside the moving column
        {"insert a cell at A2 to the right",
         [](Book& b) { b.R("A2")->Insert(Variant(xlShiftToRight)); },
         {{"A2", ""}, {"B2", "2"}, {"A3", "3"}, {"E2", "m"}, {"G2", "=A3*2"}, {"F1", "=SUM(A1:A5)"}},
         {},
         {{"B2", "two"},
          {"A3", "three"},
          {"A5", "five"},
          {"C1", "cee"}}}, // the area reached into the moving row and dissolved
        {"delete column A",
         [](Book& b) { b.R("A1")->EntireColumn()->Delete(Variant()); },
         {{"A1", ""},
          {"B1", "x"},
          {"E1", "=SUM(#REF!)"},
          {"E2", "=#REF!*2"},
          {"E6", "=#REF!+#REF!"},
          {"C2", "m"}},
         {"C2:D3"},
         {{"B1", "cee"}}},
        {"insert a column before B",
         [](Book& b) { b.R("B1")->EntireColumn()->Insert(Variant()); },
         {{"A1", "1"}, {"D1", "x"}, {"G1", "=SUM(A1:A5)"}, {"E2", "m"}},
         {"E2:F3"},
         {{"A2", "two"}, {"A3", "three"}, {"A5", "five"}, {"D1", "cee"}}},
        {"copy F1 to G1 moves its relative references",
         [](Book& b) { b.R("F1")->CopyCells(*b.R("G1")); },
         {{"F1", "=SUM(A1:A5)"}, {"G1", "=SUM(B1:B5)"}},
         {"D2:E3"},
         {{"A2", "two"}, {"A3", "three"}, {"A5", "five"}, {"C1", "cee"}}},
        {"move A1:A2 down one row",
         [](Book& b) { b.R("A1", "A2")->MoveCells(*b.R("A2", "A3")); },
         {{"A1", ""}, {"A2", "1"}, {"A3", "2"}, {"A4", "4"}},
         {"D2:E3"},
         {{"A3", "two"}, {"A5", "five"}, {"C1", "cee"}}},
        {"copy one cell into a 3 x 3 block",
         [](Book& b) { b.R("A5")->CopyCells(*b.R("H1", "J3")); },
         {{"H1", "5"}, {"J3", "5"}, {"I2", "5"}, {"A5", "5"}},
         {"D2:E3"},
         {{"A2", "two"},
          {"A3", "three"},
          {"A5", "five"},
          {"C1", "cee"},
          {"H1", "five"},
          {"I1", "five"},
          {"J1", "five"},
          {"H2", "five"},
          {"I2", "five"},
          {"J2", "five"},
          {"H3", "five"},
          {"I3", "five"},
          {"J3", "five"}}},
        {"move the merged area",
         [](Book& b) { b.R("D2", "E3")->MoveCells(*b.R("H5", "I6")); },
         {{"D2", ""}, {"H5", "m"}},
         {"H5:I6"},
         {{"A2", "two"}, {"A3", "three"}, {"A5", "five"}, {"C1", "cee"}}},
        {"copy C1 to C3 takes the note along",
         [](Book& b) { b.R("C1")->CopyCells(*b.R("C3")); },
         {{"C1", "x"}, {"C3", "x"}},
         {"D2:E3"},
         {{"A2", "two"}, {"A3", "three"}, {"A5", "five"}, {"C1", "cee"}, {"C3", "cee"}}},
        {"copy without notes keeps the target's note",
         [](Book& b) { b.R("A5")->CopyCellsEx(*b.R("A2"), cellPartFormats | cellPartContents); },
         {{"A2", "5"}},
         {"D2:E3"},
         {{"A2", "two"}, {"A3", "three"}, {"A5", "five"}, {"C1", "cee"}}},
        {"move without notes leaves them behind",
         [](Book& b) { b.R("A5")->MoveCellsEx(*b.R("A7"), cellPartFormats | cellPartContents); },
         {{"A5", ""}, {"A7", "5"}},
         {"D2:E3"},
         {{"A2", "two"}, {"A3", "three"}, {"A5", "five"}, {"C1", "cee"}}},
        {"move A5 to another column with its note",
         [](Book& b) { b.R("A5")->MoveCells(*b.R("B5")); },
         {{"A5", ""}, {"B5", "5"}},
         {"D2:E3"},
         {{"A2", "two"}, {"A3", "three"}, {"B5", "five"}, {"C1", "cee"}}},
        {"clear contents keeps the notes",
         [](Book& b) { b.R("A1", "C3")->ClearContents(); },
         {{"A2", ""}, {"C1", ""}},
         {"D2:E3"},
         {{"A2", "two"}, {"A3", "three"}, {"A5", "five"}, {"C1", "cee"}}},
        {"clear drops the notes inside",
         [](Book& b) { b.R("A2", "C3")->Clear(); },
         {{"A2", ""}, {"A3", ""}, {"C1", "x"}},
         {"D2:E3"},
         {{"A5", "five"}, {"C1", "cee"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Book b;
        Fill(b);
        c.change(b);
        for (const auto& [cell, want] : c.cells)
            EXPECT_EQ(b.Show(cell.c_str()), want) << cell;
        EXPECT_EQ(b.Merged(), c.merged);
        EXPECT_EQ(b.Notes(), c.notes);
    }
}

// A move clears its source with everything it moved: with all parts the source records go, so
// the used range and the exports start at the moved cells.
TEST(RangeStructure, MovesWithAllPartsLeaveNoRecordBehind)
{
    struct Move {
        const char* name;
        std::function<void(Book&)> move;
        std::string used; // the used range afterwards
    };
    const std::vector<Move> moves = {
        {"MoveCells", [](Book& b) { b.R("B5")->MoveCells(*b.R("D9")); }, "D9"},
        {"MoveCellsEx with 23", [](Book& b) { b.R("B5")->MoveCellsEx(*b.R("D9"), 23); }, "D9"},
        {"CopyFrom without the source", [](Book& b) { b.R("D9")->CopyFrom(*b.R("B5"), 23, false); }, "D9"},
        {"the number format as well", [](Book& b) { b.R("B5")->MoveCellsEx(*b.R("D9"), 31); }, "D9"},
        {"formats and contents only keep a blank", [](Book& b) { b.R("B5")->MoveCellsEx(*b.R("D9"), 3); },
         "B5:D9"},
        {"an empty cell copied over a value takes its place",
         [](Book& b) { b.R("A1")->CopyCells(*b.R("B5")); }, "A1"},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.name);
        Book b;
        b.Put("B5", Variant(1));
        m.move(b);
        EXPECT_EQ(b.sheet->UsedRange(), m.used);
    }

    Book b;
    b.Put("B5", Variant(1));
    b.R("B5")->MoveCells(*b.R("D9"));
    std::vector<std::uint8_t> csv;
    ASSERT_EQ(b.sheet->SaveSheetAs(csv, xlsSaveCSV), 1);
    EXPECT_EQ(std::string(csv.begin(), csv.end()), "1\r\n") << "no empty lines before the 1";

    // Moving A1:A2 one row down: A1 is gone, A2:A3 hold the old A1:A2.
    Book down;
    down.Put("A1", Variant(1));
    down.Put("A2", Variant(2));
    down.R("A1", "A2")->MoveCells(*down.R("A2", "A3"));
    EXPECT_FALSE(down.sheet->CellHeap().GetCell(0, 0));
    EXPECT_EQ(down.Show("A2"), "1");
    EXPECT_EQ(down.Show("A3"), "2");
    EXPECT_EQ(down.sheet->UsedRange(), "A2:A3");
}

TEST(RangeStructure, InsertedCellsTakeTheFormatBeforeThem)
{
    Book b;
    Fill(b);
    b.R("C2")->EntireRow()->Insert(Variant());
    EXPECT_TRUE(b.R("C1")->GetFontBold());
    EXPECT_TRUE(b.R("C2")->GetFontBold()) << "the inserted row copies row 1's look";
    EXPECT_FALSE(b.R("C3")->GetFontBold());

    // Deleting a row moves the formats of the rows below up with their cells.
    b.R("C1")->EntireRow()->Delete(Variant());
    EXPECT_TRUE(b.R("C1")->GetFontBold());
    EXPECT_EQ(b.Show("A1"), "");
    EXPECT_EQ(b.Show("A2"), "2");
}

// Blocks inserted into formatted lines whose format differs from the line before: the inserted
// cells show the look of the cells before them, not their row's or column's.
TEST(RangeStructure, InsertedBlocksTakeTheFormatBeforeThemOverTheirLines)
{
    Book right;
    for (int r = 1; r <= 3; ++r)
        right.Put(("A" + std::to_string(r)).c_str(), Variant(r));
    right.R("A1")->SetFontBold(true);
    right.R("B1")->EntireColumn()->SetFontItalic(true);
    right.R("B1", "B3")->Insert(Variant(xlShiftToRight));
    EXPECT_TRUE(right.R("B1")->GetFontBold());
    EXPECT_FALSE(right.R("B1")->GetFontItalic()) << "B1 looks like A1";
    EXPECT_FALSE(right.R("B2")->GetFontItalic()) << "B2 looks like A2, not like column B";
    EXPECT_FALSE(right.R("B3")->GetFontItalic());
    EXPECT_TRUE(right.R("B4")->GetFontItalic()) << "outside the block";

    Book down;
    for (const char* cell : {"A1", "A2", "B2", "A3"})
        down.Put(cell, Variant(1));
    down.R("A3")->EntireRow()->SetFontBold(true);
    down.R("A3", "B3")->Insert(Variant(xlShiftDown));
    EXPECT_EQ(down.Show("A4"), "1");
    EXPECT_FALSE(down.R("A3")->GetFontBold()) << "A3 looks like A2, not like row 3";
    EXPECT_FALSE(down.R("B3")->GetFontBold());
    EXPECT_TRUE(down.R("C3")->GetFontBold()) << "outside the block";
}

// Blocks of several lines inserted beside bold cells: every inserted line takes the format before
// it, whether the inserted lines show the line format before them or an italic one of their own.
TEST(RangeStructure, EveryInsertedLineTakesTheFormatBeforeIt)
{
    struct Block {
        const char* name;
        const char* italic; // lines formatted italic before the insert, or nullptr
        const char* first;
        const char* last;
        int shift;
        std::vector<const char*> inserted, after; // bold afterwards, and not
    };
    const std::vector<Block> blocks = {
        {"down", nullptr, "A2", "B4", xlShiftDown, {"A2", "B2", "A3", "B4"}, {"A5", "B5", "C2"}},
        {"right", nullptr, "B1", "D2", xlShiftToRight, {"B1", "C1", "D2", "C2"}, {"E1", "E2", "B3"}},
        {"italic rows", "A2:A4", "A2", "B4", xlShiftDown, {"A2", "B3", "A4", "B4"}, {"A5", "C3"}},
        {"italic columns", "B1:D1", "B1", "D2", xlShiftToRight, {"B1", "C2", "D1", "D2"}, {"E1", "C3"}},
    };
    for (const Block& block : blocks) {
        SCOPED_TRACE(block.name);
        Book b;
        const bool down = block.shift == xlShiftDown;
        for (const char* cell : {"A1", "B1", "A2", "B2"})
            b.Put(cell, Variant(1));
        (down ? b.R("A1", "B1") : b.R("A1", "A2"))->SetFontBold(true);
        if (block.italic) {
            const std::string lines = block.italic;
            IXLSRange r = b.R(lines.substr(0, 2).c_str(), lines.substr(3).c_str());
            if (down)
                r->EntireRow()->SetFontItalic(true);
            else
                r->EntireColumn()->SetFontItalic(true);
        }
        b.R(block.first, block.last)->Insert(Variant(block.shift));
        for (const char* cell : block.inserted) {
            EXPECT_TRUE(b.R(cell)->GetFontBold()) << cell;
            EXPECT_FALSE(b.R(cell)->GetFontItalic()) << cell;
        }
        for (const char* cell : block.after)
            EXPECT_FALSE(b.R(cell)->GetFontBold()) << cell;
        if (block.italic) {
            EXPECT_TRUE(b.R(block.after.back())->GetFontItalic()) << "outside the block";
        }
    }
}

TEST(RangeStructure, InsertsBeyondTheUsedAreaOrPastTheSheetChangeNothing)
{
    Book b;
    for (int i = 1; i <= 5; ++i)
        b.Put(("A" + std::to_string(i)).c_str(), Variant(i));
    b.R("A5")->EntireRow()->SetRowHeight(Variant(30.0));
    b.R("A10")->EntireRow()->Insert(Variant());
    EXPECT_EQ(b.Show("A5"), "5");
    EXPECT_NE(b.sheet->RowInfo().GetRowHeight(5), 30.0) << "row 6 untouched";

    // Right after the last used row: nothing moves, the row takes row 5's entry.
    b.R("A6")->EntireRow()->Insert(Variant());
    EXPECT_EQ(b.sheet->RowInfo().GetRowHeight(5), 30.0);
    EXPECT_EQ(b.Show("A5"), "5");

    // A whole column inserted downwards is a block of 65536 cells: it does not fit.
    b.R("C1")->EntireColumn()->Insert(Variant(xlShiftDown));
    EXPECT_EQ(b.Show("A1"), "1");
    EXPECT_EQ(b.sheet->UsedRange(), "A1:A5");
}

// Column and row entries that reach the sheet's edge (as LibreOffice and gnumeric write them in
// every file, and Excel for formatted sheets) hold only widths, heights and formats: they are cut
// at the edge and the insert goes ahead. Only cells, merged areas and notes that would be pushed
// off the sheet refuse it; a refused insert says false and changes nothing.
TEST(RangeStructure, InsertsCutEntriesAtTheEdgeAndRefuseToPushCellsOff)
{
    struct Shift {
        const char* name;
        std::function<void(Book&)> blocker; // what lies where the insert would push it off
        std::function<bool(Book&)> insert;
        bool done;
        std::map<std::string, std::string> cells;
        std::u16string spot; // the name that refers to B1
        double widthOfC;     // B is 20 wide, the other columns 12
    };
    auto none = [](Book&) {};
    auto column = [](Book& b) { return b.R("B1")->EntireColumn()->Insert(Variant()); };
    auto right = [](Book& b) { return b.R("A1")->Insert(Variant(xlShiftToRight)); };
    auto row = [](Book& b) { return b.R("A1")->EntireRow()->Insert(Variant()); };
    const std::map<std::string, std::string> moved = {{"B1", ""}, {"C1", "2"}, {"D1", "=A1+C1"}};
    const std::map<std::string, std::string> shifted = {{"A1", ""}, {"B1", "1"}, {"C1", "2"}, {"D1", "=B1+C1"}};
    const std::map<std::string, std::string> same = {{"A1", "1"}, {"B1", "2"}, {"C1", "=A1+B1"}};
    const Shift shifts[] = {
        {"a column before B", none, column, true, moved, u"'Sheet1'!$C$1", 20},
        {"cells of row 1 to the right", none, right, true, shifted, u"'Sheet1'!$C$1", 12},
        {"beside a cell in row 2 of the last column", [](Book& b) { b.Put("IV2", Variant(9)); }, right, true,
         shifted, u"'Sheet1'!$C$1", 12},
        {"a row before 1", none, row, true, {{"A2", "1"}, {"C2", "=A2+B2"}}, u"'Sheet1'!$B$2", 12},
        {"a cell in the last column", [](Book& b) { b.Put("IV5", Variant(9)); }, column, false, same,
         u"'Sheet1'!$B$1", 12},
        {"a cell at the end of row 1", [](Book& b) { b.Put("IV1", Variant(9)); }, right, false, same,
         u"'Sheet1'!$B$1", 12},
        {"a merged area at the edge", [](Book& b) { b.R("IU3", "IV3")->MergeAll(); }, column, false, same,
         u"'Sheet1'!$B$1", 12},
        {"a note in the last column", [](Book& b) { b.Note("IV9", u"edge"); }, column, false, same,
         u"'Sheet1'!$B$1", 12},
        {"a cell in the last row", [](Book& b) { b.Put("C65536", Variant(9)); }, row, false, same,
         u"'Sheet1'!$B$1", 12},
    };
    for (const Shift& shift : shifts) {
        SCOPED_TRACE(shift.name);
        Book b;
        b.Put("A1", Variant(1));
        b.Put("B1", Variant(2));
        b.Put("C1", Variant(u"=A1+B1"));
        for (int c = 0; c <= 255; ++c)
            b.sheet->ColumnInfo().SetColumnWidth(c, c == 1 ? 20.0 : 12.0);
        b.sheet->RowInfo().SetRowHeight(65535, 30.0);
        TXLSCustomName* spot = b.workbook.Formulas().Names().AddName(u"Spot", u"=Sheet1!$B$1", true);
        ASSERT_TRUE(spot);
        shift.blocker(b);
        const std::string used = b.sheet->UsedRange();

        EXPECT_EQ(shift.insert(b), shift.done);
        for (const auto& [cell, shown] : shift.cells)
            EXPECT_EQ(b.Show(cell.c_str()), shown) << cell;
        std::u16string named;
        b.workbook.Formulas().FormulaText(*spot->formula, 0, 0, named);
        EXPECT_EQ(named, shift.spot);
        EXPECT_EQ(b.sheet->ColumnInfo().GetColumnWidth(2), shift.widthOfC);
        EXPECT_EQ(b.sheet->ColumnInfo().GetColumnWidth(255), 12.0);
        if (!shift.done) {
            EXPECT_EQ(b.sheet->UsedRange(), used);
        }
    }
}

// Rows and columns inserted or deleted past the last used ones move no cell, but the references
// into the shifted lines follow: from other sheets, from names and from a picture's link.
TEST(RangeStructure, ReferencesFollowShiftsBeyondTheUsedArea)
{
    struct Shift {
        const char* name;
        const char* first; // the lines of this range, on S
        const char* last;
        bool rows, inserting;
        std::u16string c5, sum, named, picture; // the references to S!C5, S!A1:A10, $C$5
    };
    const Shift shifts[] = {
        {"insert rows 3-4", "A3", "A4", true, true, u"=S!C7", u"=SUM(S!A1:A12)", u"S!$C$7", u"$C$7"},
        {"insert columns C-D", "C1", "D1", false, true, u"=S!E5", u"=SUM(S!A1:A10)", u"S!$E$5", u"$E$5"},
        {"delete rows 3-4", "A3", "A4", true, false, u"=S!C3", u"=SUM(S!A1:A8)", u"S!$C$3", u"$C$3"},
    };
    for (const Shift& shift : shifts) {
        SCOPED_TRACE(shift.name);
        TXLSWorkbook book;
        IXLSWorksheet* s = book.Worksheets().Add();
        s->SetName(u"S");
        IXLSWorksheet* t = book.Worksheets().Add();
        t->SetName(u"T");
        s->SetValue(0, 0, Variant(1));
        t->SetValue(0, 0, Variant(u"=S!C5"));
        t->SetValue(1, 0, Variant(u"=SUM(S!A1:A10)"));
        TXLSCustomName* name = book.Formulas().Names().AddName(u"Spot", u"=S!$C$5", true);
        ASSERT_TRUE(name);
        // A picture on the empty sheet P linked to its C5, with P shifted alike.
        IXLSWorksheet* p = book.Worksheets().Add();
        p->SetName(u"P");
        const std::uint8_t data[] = {1};
        TMsoShapeContainer* picture = p->Drawing()->AddPictureFrame(1, 1, msoPictureJPEG, data, 1, 20, 10);
        ASSERT_TRUE(picture);
        picture->pictureFormula = std::make_unique<TObjFormula>();
        picture->pictureFormula->formula =
            book.Formulas().CompileFormula(u"$C$5", static_cast<std::int32_t>(p->SheetId()));
        ASSERT_TRUE(picture->pictureFormula->formula);

        for (IXLSWorksheet* sheet : {s, p}) {
            IXLSRange lines = sheet->Range(shift.first, shift.last);
            IXLSRange whole = shift.rows ? IXLSRange(lines->EntireRow()) : IXLSRange(lines->EntireColumn());
            shift.inserting ? whole->Insert(Variant()) : whole->Delete(Variant());
        }

        // Formula texts without the quotes a sheet name may get.
        auto unquoted = [](std::u16string text) {
            std::erase(text, u'\'');
            return text;
        };
        EXPECT_EQ(unquoted(t->Range("A1", "A1")->GetFormula().asString()), shift.c5);
        EXPECT_EQ(unquoted(t->Range("A2", "A2")->GetFormula().asString()), shift.sum);
        std::u16string text;
        book.Formulas().FormulaText(*name->formula, 0, 0, text);
        EXPECT_EQ(unquoted(text), shift.named);
        book.Formulas().FormulaText(*picture->pictureFormula->formula, 0, 0, text);
        EXPECT_EQ(text, shift.picture);
        EXPECT_EQ(s->UsedRange(), "A1") << "no cell moved";
    }
}

TEST(RangeStructure, NamesAndOtherSheetsFollowTheRows)
{
    Book b;
    Fill(b);
    b.sheet->SetName(u"Data");
    IXLSWorksheet* other = b.workbook.Worksheets().Add();
    other->SetValue(0, 0, Variant(u"=Data!A4+Data!A2"));
    TXLSCustomNames& names = b.workbook.Formulas().Names();
    TXLSCustomName* name = names.AddName(u"Top", u"=Data!$A$3:$A$5", true);
    ASSERT_TRUE(name);

    b.R("A2")->EntireRow()->Delete(Variant());
    EXPECT_EQ(formulatext::Of(name->formula.get()), "3D!$A$2:$A$4");
    EXPECT_EQ(formulatext::Of(other->GetCellFormula(0, 0)), "3D!A3+#REF!");

    // Rows of the other sheet leave these references alone.
    other->Range("A1", "A1")->EntireRow()->Insert(Variant());
    EXPECT_EQ(formulatext::Of(name->formula.get()), "3D!$A$2:$A$4");
}

TEST(RangeStructure, MergeUnmergeAndTheMergedArea)
{
    Book b;
    b.Put("B2", Variant(u"top"));
    b.Put("C3", Variant(u"gone"));
    b.R("B2", "C3")->Merge(Variant(42));
    EXPECT_EQ(b.Merged(), std::vector<std::string>{"B2:C3"});
    EXPECT_EQ(b.Show("B2"), "top");
    EXPECT_EQ(b.Show("C3"), "") << "cleared by the merge";
    EXPECT_TRUE(b.R("B2", "C3")->GetMergeCells());
    EXPECT_TRUE(b.R("B2", "B3")->GetMergeCells());
    EXPECT_FALSE(b.R("C3", "D3")->GetMergeCells()) << "reaches outside the area";
    EXPECT_EQ(b.R("B3")->MergeArea()->Address(), b.R("B2", "C3")->Address());

    b.R("C3")->UnMerge();
    EXPECT_TRUE(b.Merged().empty());

    b.R("B2", "C3")->Merge(Variant(true));
    EXPECT_EQ(b.Merged(), (std::vector<std::string>{"B2:C2", "B3:C3"}));

    // A merge grows over the areas its border crosses.
    Book g;
    g.R("B1", "C1")->MergeAll();
    IXLSRange grown = g.R("A1", "B1");
    grown->MergeAll();
    EXPECT_EQ(g.Merged(), std::vector<std::string>{"A1:C1"});
    EXPECT_EQ(grown->ColumnCount(), 3);
}

TEST(RangeStructure, ClearKeepsOrDropsFormats)
{
    Book b;
    Fill(b);
    b.R("C1")->ClearContents();
    EXPECT_EQ(b.Show("C1"), "");
    EXPECT_TRUE(b.R("C1")->GetFontBold());
    b.Put("C1", Variant(u"again"));
    b.R("C1", "E3")->Clear();
    EXPECT_FALSE(b.R("C1")->GetFontBold());
    EXPECT_EQ(b.Show("D2"), "");
    EXPECT_TRUE(b.Merged().empty());
}

TEST(RangeStructure, OutlineLevels)
{
    Book b;
    IXLSRange rows = b.R("A2", "A4");
    rows->Group(true);
    rows->Group(true);
    EXPECT_EQ(rows->GetRowOutlineLevel(), 3);
    EXPECT_EQ(b.R("A1", "A5")->GetRowOutlineLevel(), 3) << "the largest level";
    rows->Ungroup(true);
    EXPECT_EQ(rows->GetRowOutlineLevel(), 2);
    b.R("B1", "C1")->Group(false);
    EXPECT_EQ(b.R("B1")->GetColumnOutlineLevel(), 2);
    EXPECT_EQ(b.R("A1")->GetColumnOutlineLevel(), 1);
    b.R("A1", "C5")->ClearOutline();
    EXPECT_EQ(rows->GetRowOutlineLevel(), 1);
    EXPECT_EQ(b.R("B1")->GetColumnOutlineLevel(), 1);
}

} // namespace

TEST(RangeStructure, NotesAtTheSheetsEdgesAndOnOtherSheets)
{
    // Notes need no cell: they move with the rows around them, and an insert that would push one
    // past the last row is refused and changes nothing. A block of cells beside it moves.
    Book b;
    b.Put("A1", Variant(1));
    b.Note("A100", u"hundred");
    b.Note("B65536", u"last");
    EXPECT_FALSE(b.R("A1")->EntireRow()->Insert(Variant()));
    EXPECT_EQ(b.Notes(), (std::map<std::string, std::string>{{"A100", "hundred"}, {"B65536", "last"}}));
    EXPECT_EQ(b.Show("A1"), "1");
    EXPECT_TRUE(b.R("A1")->Insert(Variant(xlShiftDown)));
    EXPECT_EQ(b.Notes(), (std::map<std::string, std::string>{{"A101", "hundred"}, {"B65536", "last"}}));
    EXPECT_EQ(b.Show("A2"), "1");
    EXPECT_TRUE(b.R("A1", "A2")->EntireRow()->Delete(Variant()));
    EXPECT_EQ(b.Notes(), (std::map<std::string, std::string>{{"A99", "hundred"}, {"B65534", "last"}}));

    // A copy into another workbook carries the text and the author; the target sheet had no
    // drawing before.
    TXLSWorkbook other;
    IXLSWorksheet* target = other.Worksheets().Add();
    b.Note("C3", u"with author", u"Bob");
    b.R("C3")->CopyCells(*target->Range("E5", "E5"));
    ASSERT_TRUE(target->DrawingIfAny());
    const TXLSComment* copy = target->DrawingIfAny()->Comments().Find(4, 4);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetText(), u"with author");
    EXPECT_EQ(copy->GetAuthor(), u"Bob");
    EXPECT_TRUE(b.sheet->DrawingIfAny()->Comments().Find(2, 2)) << "a copy keeps the source";

    // Copying a cell without a note takes the target's note away; a sheet without notes gets no
    // drawing from structure changes.
    b.R("D4")->CopyCells(*target->Range("E5", "E5"));
    EXPECT_EQ(target->DrawingIfAny()->Comments().Count(), 0);
    IXLSWorksheet* plain = other.Worksheets().Add();
    plain->SetValue(0, 0, Variant(1.0));
    plain->Range("A1", "A1")->EntireRow()->Insert(Variant());
    plain->Range("A1", "A1")->Clear();
    EXPECT_FALSE(plain->DrawingIfAny());
}

TEST(RangeStructure, NotesThroughTheRange)
{
    // A range speaks for the note of its top-left cell; finding or clearing makes no drawing.
    Book b;
    EXPECT_EQ(b.R("B2", "C3")->FindComment(), nullptr);
    b.R("A1", "D4")->ClearComments();
    EXPECT_FALSE(b.sheet->DrawingIfAny());

    TXLSComment* made = b.R("C3", "B2")->AddComment(u"first");
    ASSERT_TRUE(made);
    EXPECT_EQ(made->Row(), 1);
    EXPECT_EQ(made->Column(), 1);
    EXPECT_EQ(b.R("B2")->FindComment(), made);
    EXPECT_EQ(b.R("B2", "B9")->Comment(), made) << "no second note on the cell";
    EXPECT_EQ(b.R("B2")->AddComment(u"again"), made);
    EXPECT_EQ(made->GetText(), u"again");
    TXLSComment* empty = b.R("D5")->Comment();
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->GetText(), u"");
    EXPECT_EQ(b.R("D4")->FindComment(), nullptr);
    b.R("A7")->AddComment(u"seven");
    b.R("E1")->AddComment(u"east");
    EXPECT_EQ(b.Notes(), (std::map<std::string, std::string>{
                             {"B2", "again"}, {"D5", ""}, {"A7", "seven"}, {"E1", "east"}}));

    // Every note whose cell lies in the range goes, the others stay.
    b.R("D5", "A2")->ClearComments();
    EXPECT_EQ(b.Notes(), (std::map<std::string, std::string>{{"A7", "seven"}, {"E1", "east"}}));
    EXPECT_EQ(b.R("B2")->FindComment(), nullptr);
    b.R("A1", "IV65536")->ClearComments();
    EXPECT_TRUE(b.Notes().empty());
}

TEST(RangeStructure, SelectionIsTheLastSelectedRange)
{
    Book b;
    EXPECT_EQ(b.sheet->Selection()->Address(), "A1");
    b.R("C4", "B2")->Select();
    EXPECT_EQ(b.sheet->Selection()->Address(), "B2:C4");
    // Selecting grows the range over the merged areas it crosses.
    b.R("E5", "F6")->MergeAll();
    b.R("D4", "E5")->Select();
    IXLSRange selection = b.sheet->Selection();
    EXPECT_EQ(selection->Address(), "D4:F6");
    EXPECT_EQ(selection->Worksheet(), b.sheet);
    EXPECT_EQ(b.sheet->SelectionFirstRow(), 3);
    EXPECT_EQ(b.sheet->SelectionLastColumn(), 5);
}

namespace {

using Cells = std::map<std::pair<int, int>, int>; // (row, column) -> value

// What a shift does to the cells of a model: the lines first..first+count-1 of the band go (a
// delete, count < 0) or every line from first on moves by count.
Cells Shifted(const Cells& cells, bool rows, int first, int count, int bandFirst, int bandLast)
{
    Cells out;
    for (auto [at, value] : cells) {
        auto [r, c] = at;
        int& along = rows ? r : c;
        const int across = rows ? c : r;
        if (across >= bandFirst && across <= bandLast && along >= first) {
            if (count < 0 && along < first - count)
                continue;
            along += count;
        }
        out[{r, c}] = value;
    }
    return out;
}

// The sheet holds exactly the model's cells, its bounds are theirs, and each row knows its first
// and last cell.
void ExpectSheetHolds(IXLSWorksheet& sheet, const Cells& cells)
{
    const TXLSCellHeap& heap = sheet.CellHeap();
    std::size_t count = 0;
    heap.ForEachCell(0, 0, 65535, 255, [&](int, int) { ++count; });
    EXPECT_EQ(count, cells.size());
    int minRow = 65536, maxRow = -1, minColumn = 256, maxColumn = -1;
    std::map<int, std::pair<int, int>> rowSpan;
    for (auto [at, value] : cells) {
        auto [r, c] = at;
        EXPECT_EQ(sheet.GetValue(r, c), Variant(static_cast<double>(value)))
            << "row " << r << " column " << c;
        minRow = std::min(minRow, r);
        maxRow = std::max(maxRow, r);
        minColumn = std::min(minColumn, c);
        maxColumn = std::max(maxColumn, c);
        auto [it, added] = rowSpan.try_emplace(r, c, c);
        it->second.second = c;
    }
    if (cells.empty()) {
        EXPECT_EQ(heap.RowCount(), 0);
        return;
    }
    EXPECT_EQ(heap.MinRow(), minRow);
    EXPECT_EQ(heap.MaxRow(), maxRow);
    EXPECT_EQ(heap.MinColumn(), minColumn);
    EXPECT_EQ(heap.MaxColumn(), maxColumn);
    EXPECT_EQ(heap.RowCount(), maxRow - minRow + 1);
    EXPECT_EQ(heap.ColumnCount(), maxColumn - minColumn + 1);
    for (auto [r, span] : rowSpan) {
        const TXLSRowInfo* info = sheet.RowInfo().Get(r);
        ASSERT_TRUE(info) << "row " << r;
        EXPECT_EQ(info->FirstColumn, span.first) << "row " << r;
        EXPECT_EQ(info->LastColumn, span.second) << "row " << r;
    }
}

} // namespace

// Sparse cells over the whole sheet, near its top, middle and bottom rows and its left and right
// columns, under random whole-line and block inserts and deletes in all four directions: every
// cell lands where the shift puts it, none is lost or overwritten, and the bounds follow.
TEST(RangeStructure, ShiftsMoveEveryCellOfASparseSheet)
{
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        static const int rowZones[] = {0, 200, 30000, 64900};
        static const int columnZones[] = {0, 90, 180};
        auto row = [&] { return rowZones[pick(4)] + pick(60); };
        auto column = [&] { return columnZones[pick(3)] + pick(12); };

        Book b;
        Cells cells;
        for (int i = 0; i < 40; ++i) {
            const int r = row(), c = column();
            b.sheet->SetValue(r, c, Variant(i + 1));
            cells[{r, c}] = i + 1;
        }
        for (int step = 0; step < 30 && !cells.empty(); ++step) {
            // Inserts start inside the used area and stay far from the sheet's end.
            const bool rows = pick(2) == 0;
            const bool inserting = pick(2) == 0;
            const int maxUsed = rows ? cells.rbegin()->first.first : [&] {
                int m = 0;
                for (auto& [at, v] : cells)
                    m = std::max(m, at.second);
                return m;
            }();
            int first = rows ? row() : column();
            if (inserting)
                first = std::min(first, maxUsed);
            const int count = 1 + pick(rows ? 4 : 2);
            const bool whole = pick(2) == 0;
            int band1 = rows ? column() : row(), band2 = band1 + pick(rows ? 40 : 40000);
            band2 = std::min(band2, rows ? 254 : 65534);
            IXLSRange range = rows ? b.sheet->RangeRC(first + 1, band1 + 1, band2 + 1, first + count)
                                   : b.sheet->RangeRC(band1 + 1, first + 1, first + count, band2 + 1);
            if (whole) {
                band1 = 0;
                band2 = rows ? 255 : 65535;
            }
            SCOPED_TRACE(std::string(inserting ? "insert " : "delete ") + (rows ? "rows " : "columns ") +
                         std::to_string(first) + " count " + std::to_string(count) + " band " +
                         std::to_string(band1) + ".." + std::to_string(band2));
            if (whole && rows) {
                inserting ? range->EntireRow()->Insert(Variant()) : range->EntireRow()->Delete(Variant());
            } else if (whole) {
                inserting ? range->EntireColumn()->Insert(Variant())
                          : range->EntireColumn()->Delete(Variant());
            } else if (inserting) {
                range->Insert(Variant(rows ? xlShiftDown : xlShiftToRight));
            } else {
                range->Delete(Variant(rows ? xlShiftUp : xlShiftToLeft));
            }
            cells = Shifted(cells, rows, first, inserting ? count : -count, band1, band2);
            ExpectSheetHolds(*b.sheet, cells);
            if (::testing::Test::HasFailure())
                return;
        }
    }
}

// Pictures, charts and controls that move with their cells (their anchor's "do not move" bit
// clear) move with the cell of their top-left corner and keep their size; where rows or columns
// come or go under them, only their far corner moves; a deleted top-left cell takes them to the
// line after the deleted block. Shapes anchored not to move stay where they are.
TEST(RangeStructure, ShapesMoveWithTheCellOfTheirCorner)
{
    struct Corner {
        int row, dy, column, dx;
        bool operator==(const Corner&) const = default;
    };
    struct Case {
        const char* edit;
        std::function<bool(Book&)> apply;
        Corner topLeft;
        int rowsMoved, columnsMoved; // the far corner's cell, from where it was
    };
    // the picture at D5, half a row and half a column in
    const Case cases[] = {
        {"2 rows inserted above row 3", [](Book& b) { return b.R("A3", "A4")->EntireRow()->Insert(Variant()); },
         {6, 128, 3, 512}, 2, 0},
        {"row 2 deleted", [](Book& b) { return b.R("A2")->EntireRow()->Delete(Variant()); }, {3, 128, 3, 512}, -1, 0},
        {"a column inserted before B", [](Book& b) { return b.R("B1")->EntireColumn()->Insert(Variant()); },
         {4, 128, 4, 512}, 0, 1},
        {"column A deleted", [](Book& b) { return b.R("A1")->EntireColumn()->Delete(Variant()); },
         {4, 128, 2, 512}, 0, -1},
        {"rows inserted under it keep its size", [](Book& b) { return b.R("A7", "A8")->EntireRow()->Insert(Variant()); },
         {4, 128, 3, 512}, 0, 0},
        {"its top row deleted: it starts at the row after", [](Book& b) { return b.R("A4", "A5")->EntireRow()->Delete(Variant()); },
         {3, 0, 3, 512}, -2, 0},
        {"cells shifted down in its column move it",
         [](Book& b) { return b.R("D2", "D3")->Insert(Variant(xlShiftDown)); }, {6, 128, 3, 512}, 2, 0},
        {"cells shifted down beside it leave it", [](Book& b) { return b.R("A2", "B3")->Insert(Variant(xlShiftDown)); },
         {4, 128, 3, 512}, 0, 0},
        {"rows below it", [](Book& b) { return b.R("A20", "A30")->EntireRow()->Delete(Variant()); },
         {4, 128, 3, 512}, 0, 0},
    };
    const std::uint8_t png[] = {1};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        Book b;
        for (int r = 1; r <= 12; ++r)
            b.Put(("A" + std::to_string(r)).c_str(), Variant(r));
        TMsoDrawing& drawing = *b.sheet->Drawing();
        TMsoShapeContainer* moving = drawing.AddPictureFrame(4, 3, msoPictureJPEG, png, 1, 150, 60);
        TMsoShapeContainer* fixed = drawing.AddPictureFrame(4, 3, msoPictureJPEG, png, 1, 150, 60);
        for (TMsoShapeContainer* shape : {moving, fixed}) {
            TMsoFbtClientAnchor& a = shape->Anchor();
            a.dy1 = 128;
            a.dx1 = 512;
            drawing.Geometry().SizeToAnchor(a, shape->width, shape->height);
        }
        fixed->Anchor().flags = 3; // neither moves nor sizes with the cells
        const TMsoFbtClientAnchor before = fixed->Anchor();

        EXPECT_TRUE(c.apply(b));
        const TMsoFbtClientAnchor& a = moving->Anchor();
        EXPECT_EQ((Corner{a.row1, a.dy1, a.col1, a.dx1}), c.topLeft);
        EXPECT_EQ(a.row2, before.row2 + c.rowsMoved);
        EXPECT_EQ(a.col2, before.col2 + c.columnsMoved);
        double width = 0, height = 0;
        drawing.Geometry().AnchorToSize(a, width, height);
        EXPECT_NEAR(width, 150, 1);
        EXPECT_NEAR(height, 60, 1);
        const TMsoFbtClientAnchor& f = fixed->Anchor();
        EXPECT_TRUE(f.row1 == before.row1 && f.dy1 == before.dy1 && f.col1 == before.col1 && f.dx1 == before.dx1 &&
                    f.row2 == before.row2 && f.col2 == before.col2)
            << "the shape that does not move stays";
    }
}

// An insert that would push a shape moving with its cells off the sheet changes nothing and says
// so; one that would push a shape that stays goes ahead.
TEST(RangeStructure, InsertPushingAShapeOffTheSheetIsRefused)
{
    const std::uint8_t png[] = {1};
    for (const bool stays : {false, true}) {
        SCOPED_TRACE(stays ? "the shape stays" : "the shape moves");
        Book b;
        b.Put("A1", Variant(1));
        TMsoShapeContainer* shape = b.sheet->Drawing()->AddPictureFrame(65530, 3, msoPictureJPEG, png, 1, 30, 30);
        b.sheet->Drawing()->Geometry().SizeToAnchor(shape->Anchor(), shape->width, shape->height);
        if (stays)
            shape->Anchor().flags = 3;
        EXPECT_EQ(b.R("A1", "A10")->EntireRow()->Insert(Variant()), stays);
        EXPECT_EQ(b.Show(stays ? "A11" : "A1"), "1");
        EXPECT_EQ(shape->Anchor().row1, 65530);
        EXPECT_TRUE(b.R("A1", "A2")->EntireRow()->Insert(Variant())) << "two rows still fit";
        EXPECT_EQ(shape->Anchor().row1, stays ? 65530 : 65532);
    }
}
