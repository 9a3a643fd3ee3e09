#include "../FormulaText.h"
#include "xls/drawing/SheetDrawing.h"
#include "xls/formula/FormulaBook.h"
#include "xls/model/Range.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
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
    // Notes need no cell: they move with the rows around them, and an insert pushing one past the
    // last row drops it instead of piling it onto the note before it.
    Book b;
    b.Put("A1", Variant(1));
    b.Note("A100", u"hundred");
    b.Note("B65536", u"last");
    b.Note("B65535", u"second last");
    b.R("A1")->EntireRow()->Insert(Variant());
    std::map<std::string, std::string> notes = b.Notes();
    EXPECT_EQ(notes, (std::map<std::string, std::string>{{"A101", "hundred"}, {"B65536", "second last"}}));
    b.R("A1", "A2")->EntireRow()->Delete(Variant());
    EXPECT_EQ(b.Notes(), (std::map<std::string, std::string>{{"A99", "hundred"}, {"B65534", "second last"}}));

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
