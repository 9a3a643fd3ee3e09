/*
 * Edits rows, columns and cell blocks through the range interface and compares what the sheet's
 * parts then report with tables of expected text. A case builds a fresh Book, adds a table, rules
 * or validations, applies one or more edits and reads the result back as A1 names or formula text.
 * Some cases also save the workbook to memory and open it again, so the written form has to agree
 * with the model. Positions in the model are 0-based except for the autofilter's own rows and
 * columns and the worksheet index, which count from 1.
 */
#include "SheetFeatures.h"
#include "xls/core/XLSCodePage.h"
#include "xls/core/XLSResult.h"
#include "xls/drawing/SheetDrawing.h"
#include "xls/model/CellRef.h"
#include "xls/model/PageSetup.h"
#include "xls/model/RangeViews.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

// What a sheet keeps beside its cells follows inserted and deleted rows and columns: the print
// area and titles, the autofilter (and the built-in names written from them), and the ranges and
// formulas of conditional formats and validations.

namespace {

using namespace sheetfeatures;

// A workbook with one sheet to edit. The sheet pointer is set from the workbook, so workbook must
// stay declared first, and a Book is handed on by reference because a copy's pointer would still
// lead to the first one's sheet.
struct Book {
    TXLSWorkbook workbook;
    IXLSWorksheet* sheet = workbook.Worksheets().Add();
    // Without a second corner the range is the single cell a.
    IXLSRange R(const char* a, const char* b = nullptr) { return sheet->Range(a, b ? b : a); }
};

// One edit through the range interface, as its name says.
struct Edit {
    // Shown by SCOPED_TRACE when a check of the case fails.
    const char* name;
    std::function<void(Book&)> apply;
};

// The range is widened to whole rows, so just the row numbers of the two cells count: "A3" and
// "A4" insert two rows above row 3. The column helpers use the letters in the same way.
void InsertRows(Book& b, const char* first, const char* last) { b.R(first, last)->EntireRow()->Insert(Variant()); }
void DeleteRows(Book& b, const char* first, const char* last) { b.R(first, last)->EntireRow()->Delete(Variant()); }
void InsertColumns(Book& b, const char* first, const char* last)
{
    b.R(first, last)->EntireColumn()->Insert(Variant());
}
void DeleteColumns(Book& b, const char* first, const char* last)
{
    b.R(first, last)->EntireColumn()->Delete(Variant());
}

// A table A1:E41 (a header and 40 rows), its print area, title rows 1:2, title column A and the
// autofilter over it.
void BuildTable(Book& b, const char* area = "A1:E41")
{
    // Row 0 is the header and rows 1 to 40 hold numbers, so the last row is 41 in A1 terms.
    for (int r = 0; r < 41; ++r)
        for (int c = 0; c < 5; ++c)
            b.sheet->SetValue(r, c, r == 0 ? Variant(u"head") : Variant(r * 10 + c));
    IXLSPageSetup setup(b.sheet->PageSetup());
    // The area argument sets the print area alone; the cells and the filter stay at A1:E41.
    setup.SetPrintArea(area);
    setup.SetPrintTitleRows("$1:$2");
    setup.SetPrintTitleColumns("$A:$A");
    b.R("A1", "E41")->AutoFilter();
}

std::string FilterArea(const TXLSAutofilter& f)
{
    if (!f.IsActive())
        return "(none)";
    // The filter counts rows and columns from 1 and AreaName from 0, hence the four subtractions.
    // An inactive filter has returned before this, so it is not turned into cell names.
    return AreaName(static_cast<std::uint16_t>(f.FirstRow() - 1), static_cast<std::uint8_t>(f.FirstColumn() - 1),
                    static_cast<std::uint16_t>(f.LastRow() - 1), static_cast<std::uint8_t>(f.LastColumn() - 1));
}

// Print area, title rows, title columns and filter range.
std::vector<std::string> PrintRanges(IXLSWorksheet& sheet)
{
    IXLSPageSetup setup(sheet.PageSetup());
    // PartsIfAny can give null for a sheet without parts, which reads here as no filter.
    const TXLSSheetParts* parts = sheet.PartsIfAny();
    return {setup.PrintArea(), setup.PrintTitleRows(), setup.PrintTitleColumns(),
            parts ? FilterArea(parts->Autofilter()) : "(none)"};
}

// The workbook saved and opened again.
std::unique_ptr<TXLSWorkbook> Reopened(TXLSWorkbook& book)
{
    std::vector<std::uint8_t> bytes;
    // These helpers return a value, so they use EXPECT: ASSERT would need a function returning
    // void. A failed save or open is reported and the test goes on with what it got.
    EXPECT_EQ(book.SaveToStream(bytes), xlsOK);
    // Built from the iterators, the string keeps zero bytes in the file, where a C string would
    // end at the first one.
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    auto again = std::make_unique<TXLSWorkbook>();
    EXPECT_EQ(again->OpenStream(in), xlsOK);
    return again;
}

// The table covers an edit before, inside, below and over the ranges. Rows inserted above row 3
// lie under the title rows, so $1:$2 stays while row 41 becomes 43; inserted above row 1 they push
// everything down by two. Titles that are wholly deleted become empty text, yet title column A
// survives the deletion of rows 1 to 41. Shifting cells in C:D alone covers just some of the
// table's columns and leaves its ranges as they were.
TEST(PartsFollowEdits, PrintAreaTitlesAndFilterFollowRowsAndColumns)
{
    struct Row {
        Edit edit;
        std::vector<std::string> after; // print area, title rows, title columns, filter
    };
    const std::vector<Row> rows = {
        {{"2 rows inserted above row 3", [](Book& b) { InsertRows(b, "A3", "A4"); }},
         {"A1:E43", "$1:$2", "$A:$A", "A1:E43"}},
        {{"2 rows inserted above the table", [](Book& b) { InsertRows(b, "A1", "A2"); }},
         {"A3:E43", "$3:$4", "$A:$A", "A3:E43"}},
        {{"a row inserted below the table", [](Book& b) { InsertRows(b, "A42", "A42"); }},
         {"A1:E41", "$1:$2", "$A:$A", "A1:E41"}},
        {{"row 2 deleted", [](Book& b) { DeleteRows(b, "A2", "A2"); }}, {"A1:E40", "$1:$1", "$A:$A", "A1:E40"}},
        {{"rows 1:2 deleted: the titles go, the filter starts at the next row",
          [](Book& b) { DeleteRows(b, "A1", "A2"); }},
         {"A1:E39", "", "$A:$A", "A1:E39"}},
        {{"a column inserted before B", [](Book& b) { InsertColumns(b, "B1", "B1"); }},
         {"A1:F41", "$1:$2", "$A:$A", "A1:F41"}},
        {{"column A deleted", [](Book& b) { DeleteColumns(b, "A1", "A1"); }}, {"A1:D41", "$1:$2", "", "A1:D41"}},
        {{"the whole table deleted", [](Book& b) { DeleteRows(b, "A1", "A41"); }}, {"", "", "$A:$A", "(none)"}},
        {{"cells shifted down beside the table move nothing of it",
          [](Book& b) { b.R("C3", "D4")->Insert(Variant(xlShiftDown)); }},
         {"A1:E41", "$1:$2", "$A:$A", "A1:E41"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.edit.name);
        // A fresh workbook per case keeps one edit from changing the start of the next.
        Book b;
        BuildTable(b);
        r.edit.apply(b);
        EXPECT_EQ(PrintRanges(*b.sheet), r.after);
        // The built-in names the save writes from these settings say the same.
        auto again = Reopened(b.workbook);
        EXPECT_EQ(PrintRanges(*again->Worksheets().Item(1)), r.after);
    }
}

TEST(PartsFollowEdits, FilterColumnsKeepTheirConditionsAndArrows)
{
    Book b;
    BuildTable(b);
    // The filter and the drawing are taken once and read after each edit, so an edit has to change
    // these objects in place rather than put new ones in the sheet.
    TXLSAutofilter& filter = b.sheet->Parts().Autofilter();
    // a condition on the filter's third column (C)
    filter.Item(2)->first = std::make_unique<TXLSAutofilterDOPER>(TXLSAutofilterDOPER{4, 2, Variant(42.0)});
    TMsoDrawing& drawing = *b.sheet->Drawing();
    // One arrow for each of the columns A to E, and no other shapes, so the shape counts below
    // count arrows.
    ASSERT_EQ(drawing.ShapeCount(), 5);

    // Columns A, C, D and E remain. C was index 2 in the filter and is now index 1, and its
    // condition must come along.
    DeleteColumns(b, "B1", "B1");
    ASSERT_EQ(filter.ColumnCount(), 4);
    EXPECT_EQ(drawing.ShapeCount(), 4) << "the deleted column's arrow goes with it";
    ASSERT_TRUE(filter.Item(1)->first) << "the condition moved to the second column with C";
    EXPECT_EQ(filter.Item(1)->first->value.asDouble(), 42.0);

    // Two columns go in before index 1, making 4 + 2 = 6 and moving the condition to index 3. The
    // row inserted above shifts the filter's 41 rows from 1..41 to 2..42.
    InsertColumns(b, "B1", "C1");
    InsertRows(b, "A1", "A1");
    ASSERT_EQ(filter.ColumnCount(), 6);
    EXPECT_EQ(FilterArea(filter), "A2:F42");
    EXPECT_EQ(drawing.ShapeCount(), 6) << "new columns inside the filter get arrows";
    EXPECT_TRUE(filter.Item(3)->first);
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(filter.Item(i)->dropDown);
        // The arrow's row is 0-based: row 2 of the sheet is 1 here.
        EXPECT_EQ(filter.Item(i)->dropDown->row, 1) << "every arrow on the first row";
        EXPECT_EQ(filter.Item(i)->dropDown->column, i);
    }

    // With its last column gone the filter switches itself off, and the arrows must leave the
    // drawing too.
    DeleteColumns(b, "A1", "F1");
    EXPECT_FALSE(filter.IsActive());
    EXPECT_EQ(drawing.ShapeCount(), 0);
}

// A formula of a rule or validation as text seen from a cell (0-based).
std::string Text(TXLSWorkbook& book, const TXLSCompiledFormula* formula, int row, int column)
{
    // The cell matters for relative references, which are spelled out from the place they are seen
    // from. A null formula and one that cannot be turned into text both read "(none)", so a lost
    // formula fails the comparison instead of crashing the test.
    std::u16string text;
    if (!formula || book.Formulas().FormulaText(*formula, row, column, text) != 1)
        return "(none)";
    return WideToUtf8(text);
}

// A range of one cell gets a single name, "C6" rather than "C6:C6", which the expected lists rely
// on.
std::vector<std::string> Names(const TCondRangeList& list)
{
    std::vector<std::string> names;
    for (const TCondRange& r : list.Ranges()) {
        const std::string first =
            CellName(static_cast<std::uint16_t>(r.firstRow), static_cast<std::uint8_t>(r.firstColumn));
        const std::string last = CellName(static_cast<std::uint16_t>(r.lastRow), static_cast<std::uint8_t>(r.lastColumn));
        names.push_back(first == last ? first : first + ":" + last);
    }
    return names;
}

// "B2:C3" or "B2".
TCondRange Area(const std::string& name)
{
    std::uint16_t r1 = 0, r2 = 0;
    std::uint8_t c1 = 0, c2 = 0;
    // ParseArea is given two corners, so "C5" is passed as "C5:C5". Its outputs come in the order
    // first row, first column, last row, last column, the same as the constructor's.
    EXPECT_EQ(ParseArea(name.find(':') == std::string::npos ? name + ":" + name : name, r1, c1, r2, c2), 1);
    return TCondRange(r1, c1, r2, c2);
}

// Adds a format with one rule, which takes over the formula. The returned reference is to the
// format held by the sheet, so a test can read it again after an edit as long as the edit does not
// remove it.
TCondFormat& AddFormulaRule(IXLSWorksheet& sheet, const char* area, std::unique_ptr<TXLSCompiledFormula> formula)
{
    TCondFormat& f = sheet.Parts().CondFormats().Add();
    f.ranges.AddRange(Area(area));
    auto rule = std::make_unique<TCondFormatRule>();
    rule->conditionType = 2;
    rule->options = patternOnly;
    rule->formula1 = std::move(formula);
    f.rules.push_back(std::move(rule));
    return f;
}

// The same for a list validation, whose formula1 is the source of its choices.
TDataValidation& AddList(IXLSWorksheet& sheet, const char* area, std::unique_ptr<TXLSCompiledFormula> formula)
{
    TDataValidation& v = sheet.Parts().Validations().Add();
    v.ranges.AddRange(Area(area));
    v.options = dvTypeList | allowBlank;
    v.formula1 = std::move(formula);
    return v;
}

TEST(PartsFollowEdits, FormulasOfRulesAndValidationsFollow)
{
    Book b;
    b.sheet->SetValue(10, 0, Variant(1)); // the used area reaches A11
    TDataValidation& list = AddList(*b.sheet, "C5", Formula(*b.sheet, u"$A$3:$A$8"));
    TCondFormat& rule = AddFormulaRule(*b.sheet, "D5", Formula(*b.sheet, u"$A$5>3"));
    InsertRows(b, "A2", "A2");
    // The cell with the list moves from row 5 to 6 and its source from rows 3..8 to 4..9: both lie
    // below the inserted row 2. The position passed to Text moves with the cell, (5, 2) being C6.
    EXPECT_EQ(Names(list.ranges), std::vector<std::string>{"C6"});
    EXPECT_EQ(Text(b.workbook, list.formula1.get(), 5, 2), "$A$4:$A$9");
    EXPECT_EQ(Names(rule.ranges), std::vector<std::string>{"D6"});
    EXPECT_EQ(Text(b.workbook, rule.rules[0]->formula1.get(), 5, 3), "$A$6>3");
    // Column B lies between the source in A and the cells in C and D, so the cells move left by
    // one while the references to column A stay.
    DeleteColumns(b, "B1", "B1");
    EXPECT_EQ(Text(b.workbook, list.formula1.get(), 5, 1), "$A$4:$A$9");
    EXPECT_EQ(Names(rule.ranges), std::vector<std::string>{"C6"});

    // and in the file written
    auto again = Reopened(b.workbook);
    TXLSSheetParts& parts = again->Worksheets().Item(1)->Parts();
    ASSERT_EQ(parts.Validations().Count(), 1);
    EXPECT_EQ(Text(*again, parts.Validations().Item(0).formula1.get(), 5, 1), "$A$4:$A$9");
    ASSERT_EQ(parts.CondFormats().Count(), 1);
    EXPECT_EQ(Text(*again, parts.CondFormats().Item(0).rules[0]->formula1.get(), 5, 2), "$A$6>3");
}

// A format and a validation get the same ranges and must end up alike. Lines inserted at a range's
// first row push it down, while lines inserted further in make it longer. Deleting rows 1 to 3
// over B2:B41 takes two of its 40 rows and leaves B1:B38. B1:B65536 already reaches the last row
// and must neither grow nor lose its top. Cells shifted down in C:D lengthen just that band, so
// B2:E41 splits into three ranges.
TEST(PartsFollowEdits, RangesGrowWithLinesInsertedInsideThem)
{
    struct Row {
        Edit edit;
        std::vector<const char*> before;
        std::vector<std::string> after;
    };
    const std::vector<Row> rows = {
        {{"2 rows inside", [](Book& b) { InsertRows(b, "A3", "A4"); }}, {"B2:B41"}, {"B2:B43"}},
        {{"2 rows at the first row move it", [](Book& b) { InsertRows(b, "A2", "A3"); }}, {"B2:B41"}, {"B4:B43"}},
        {{"a row below it", [](Book& b) { InsertRows(b, "A42", "A42"); }}, {"B2:B41"}, {"B2:B41"}},
        {{"rows deleted inside keep one range", [](Book& b) { DeleteRows(b, "A5", "A6"); }}, {"B2:B41"}, {"B2:B39"}},
        {{"rows deleted over its start", [](Book& b) { DeleteRows(b, "A1", "A3"); }}, {"B2:B41"}, {"B1:B38"}},
        {{"a column inside", [](Book& b) { InsertColumns(b, "C1", "C1"); }}, {"B2:D9", "F3:F4"}, {"B2:E9", "G3:G4"}},
        {{"a column deleted inside, one covered", [](Book& b) { DeleteColumns(b, "C1", "C1"); }},
         {"B2:D9", "C12:C13"},
         {"B2:C9"}},
        {{"whole columns stay whole", [](Book& b) { InsertRows(b, "A3", "A4"); }}, {"B1:B65536"}, {"B1:B65536"}},
        {{"cells shifted down inside the band grow, beside it stay",
          [](Book& b) { b.R("C5", "D6")->Insert(Variant(xlShiftDown)); }},
         {"B2:E41"},
         {"B2:B41", "C2:D43", "E2:E41"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.edit.name);
        Book b;
        b.sheet->SetValue(45, 7, Variant(1)); // the used area reaches H46
        TCondFormat& format = AddBetweenRule(*b.sheet);
        TDataValidation& list = AddListValidation(*b.sheet);
        // Drops the ranges the helpers may have set, so that the case's own ranges are the whole
        // of each list.
        format.ranges = {};
        list.ranges = {};
        for (const char* a : r.before) {
            format.ranges.AddRange(Area(a));
            list.ranges.AddRange(Area(a));
        }
        r.edit.apply(b);
        EXPECT_EQ(Names(format.ranges), r.after);
        EXPECT_EQ(Names(list.ranges), r.after);
    }
}

// A formula from BIFF8 tokens after their size word, as a file gives a rule its formula.
std::unique_ptr<TXLSCompiledFormula> Decoded(Book& b, std::vector<std::uint8_t> tokens)
{
    // The size is taken before the insertion, or it would count its own two bytes. It goes in low
    // byte first with a zero high byte, so the tokens must be shorter than 256 bytes: nine tokens'
    // bytes give 9, 0.
    const auto size = static_cast<std::uint8_t>(tokens.size());
    tokens.insert(tokens.begin(), {size, 0});
    return b.workbook.Formulas().DecodeFormula(tokens, BiffVersion::Biff8);
}

TEST(PartsFollowEdits, RelativeReferencesStayRelativeToTheFirstCell)
{
    // A rule over D5:D10 whose cells each look at the cell two rows up and three columns left, as
    // a position seen from D5 (A3) and as offsets from it (tRefN -2, -3), with an absolute
    // reference beside: after the edit the first cell looks at what the cell now first looked at.
    const std::vector<std::uint8_t> offsets = {0x4C, 0xFE, 0xFF, 0xFD, 0xC0, 0x1E, 0x03, 0x00, 0x0D};
    struct Row {
        Edit edit;
        const char* range;
        const char* text; // from the range's first cell
    };
    // Deleting row 5 makes the old D6 the first cell, and D6 looked at A4, so the text becomes
    // A4>3 although A3 is still there. A row inserted at 4 moves the range but not A3, so the
    // distance between them grows from two rows to three.
    const std::vector<Row> rows = {
        {{"rows inserted above both", [](Book& b) { InsertRows(b, "A1", "A2"); }}, "D7:D12", "A5>3"},
        {{"a row inserted between them", [](Book& b) { InsertRows(b, "A4", "A4"); }}, "D6:D11", "A3>3"},
        {{"the first row of the range deleted", [](Book& b) { DeleteRows(b, "A5", "A5"); }}, "D5:D9", "A4>3"},
        {{"the row looked at deleted", [](Book& b) { DeleteRows(b, "A3", "A3"); }}, "D4:D9", "#REF!>3"},
        {{"a column inserted between them", [](Book& b) { InsertColumns(b, "B1", "B1"); }}, "E5:E10", "A3>3"},
        {{"the range's column deleted", [](Book& b) { DeleteColumns(b, "D1", "D1"); }}, "(gone)", ""},
    };
    // Both ways of storing the reference must give the same text after the same edit.
    for (bool offsetForm : {false, true}) {
        for (const Row& r : rows) {
            SCOPED_TRACE(std::string(r.edit.name) + (offsetForm ? ", offsets" : ", positions"));
            Book b;
            b.sheet->SetValue(20, 7, Variant(1));
            auto formula = offsetForm ? Decoded(b, offsets) : Formula(*b.sheet, u"A3>3");
            ASSERT_TRUE(formula);
            AddFormulaRule(*b.sheet, "D5:D10", std::move(formula));
            TCondFormatter& formats = b.sheet->Parts().CondFormats();
            // Checks the start: seen from D5, which is (4, 3), either form reads A3>3, so a later
            // difference comes from the edit.
            ASSERT_EQ(Text(b.workbook, formats.Item(0).rules[0]->formula1.get(), 4, 3), "A3>3");
            r.edit.apply(b);
            // Deleting the range's column removes the whole format, leaving no Item(0) to read. A
            // format that survives when "(gone)" is expected fails at the comparison of names
            // below.
            if (formats.Count() == 0) {
                EXPECT_STREQ(r.range, "(gone)");
                continue;
            }
            const TCondFormat& f = formats.Item(0);
            ASSERT_EQ(Names(f.ranges), std::vector<std::string>{r.range});
            // The text is read from the top left cell of the bounds, the cell that relative
            // references count from after the edit as before it.
            EXPECT_EQ(Text(b.workbook, f.rules[0]->formula1.get(), f.ranges.Bounds()->firstRow,
                           f.ranges.Bounds()->firstColumn),
                      r.text);
        }
    }
}

// The edits are made on Lists while the rule and the validation sit on Form, so a reference has to
// be adjusted by the sheet it points to and not by the sheet that holds it.
TEST(PartsFollowEdits, ListsOnAnotherSheetFollowThatSheet)
{
    Book b;
    IXLSWorksheet* source = b.workbook.Worksheets().Add();
    // The sheet gets its name before the formulas are compiled, since their text refers to it as
    // Lists.
    source->SetName(u"Lists");
    b.sheet->SetName(u"Form");
    source->SetValue(20, 0, Variant(1));
    TDataValidation& list = AddList(*b.sheet, "B2", Formula(*b.sheet, u"Lists!$A$3:$A$8"));
    TCondFormat& rule = AddFormulaRule(*b.sheet, "C2", Formula(*b.sheet, u"$A$3>Lists!$B$1"));
    // On Lists, rows 3..8 become 5..10 and B1 becomes B3. The rule's plain $A$3 means Form, where
    // nothing was inserted.
    source->Range("A1", "A2")->EntireRow()->Insert(Variant());
    EXPECT_EQ(Text(b.workbook, list.formula1.get(), 1, 1), "'Lists'!$A$5:$A$10");
    EXPECT_EQ(Names(list.ranges), std::vector<std::string>{"B2"}) << "the validation's own cells stay";
    EXPECT_EQ(Text(b.workbook, rule.rules[0]->formula1.get(), 1, 2), "$A$3>'Lists'!$B$3")
        << "the rule's own reference stays";
    // The validation's source was in the deleted column and turns into #REF!, while the rule's
    // column B moves into its place as A.
    source->Range("A1", "A1")->EntireColumn()->Delete(Variant());
    EXPECT_EQ(Text(b.workbook, list.formula1.get(), 1, 1), "#REF!");
    EXPECT_EQ(Text(b.workbook, rule.rules[0]->formula1.get(), 1, 2), "$A$3>'Lists'!$A$3");
}

} // namespace
