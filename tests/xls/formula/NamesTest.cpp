/*
 * Checks how defined names, sheet references and formula cells behave in memory and which bytes
 * they become in a saved file. The tests build a small workbook through the Book helper, change it
 * through the model, and then either query the model or save it, read the stream back and compare
 * record bodies as hex text. Names and references are held by ids and item numbers that stay the
 * same while sheets are renamed or names deleted. Record indexes exist only for a save, so they
 * are checked after it and can differ from the order of creation.
 */
#include "xls/core/RecordIds.h"
#include "xls/formula/FormulaBook.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"
#include "xls/records/SST.h"

#include "../BiffRecords.h"
#include "../HexBytes.h"

#include <gtest/gtest.h>

namespace {

// A workbook with the given number of new sheets, which the tests address by their default names
// Sheet1, Sheet2 and so on. Positions count from 1. Scopes and compile contexts take the sheet id,
// not the position.
struct Book {
    TXLSWorkbook workbook;
    explicit Book(int sheets = 3)
    {
        for (int i = 0; i < sheets; ++i)
            workbook.Worksheets().Add();
    }
    IXLSWorksheet* sheet(int position) { return workbook.Worksheets().Item(position); }
    std::int32_t id(int position) { return static_cast<std::int32_t>(sheet(position)->SheetId()); }
    TXLSExternSheet& externs() { return workbook.Formulas().ExternSheet(); }
    TXLSCustomNames& names() { return workbook.Formulas().Names(); }
};

// Returns the bodies of the records with this id in stream order, without the header of id and
// size. A record that does not occur gives an empty list.
std::vector<std::string> RecordsHex(const BiffStream& s, std::uint16_t id)
{
    std::vector<std::string> out;
    for (const BiffRecord& r : s.records)
        if (r.id == id)
            out.push_back(ToHex(r.data));
    return out;
}

} // namespace

TEST(ExternSheet, ItemsHoldSheetIds)
{
    Book book;
    TXLSExternSheet& x = book.externs();
    // The sheets are given in reverse. The item is stored in workbook order and shared, so the
    // same pair in either order, or by position, leads to the same number.
    const std::int32_t item = x.GetRefBySheetNames(u"Sheet3", u"Sheet1");
    EXPECT_GT(item, 0);
    EXPECT_EQ(x.GetRefBySheetNames(u"Sheet1", u"Sheet3"), item);
    EXPECT_EQ(x.GetRefBySheetPositions(1, 3), item);
    EXPECT_EQ(x.GetRefBySheetNames(u"Nope", u"Nope"), -1);
    EXPECT_EQ(x.GetRefBySheetNames(u"Sheet1", u"Nope"), -1);

    std::u16string text;
    ASSERT_EQ(x.GetSheetRefText(item, text), 1);
    EXPECT_EQ(text, u"'Sheet1':'Sheet3'");
    // The item refers to the sheets by id, so its text follows a rename without the item being
    // touched.
    ASSERT_TRUE(book.sheet(1)->SetName(u"First"));
    ASSERT_EQ(x.GetSheetRefText(item, text), 1);
    EXPECT_EQ(text, u"'First':'Sheet3'");
    const std::int32_t one = x.GetRefBySheetNames(u"Sheet2", u"");
    ASSERT_EQ(x.GetSheetRefText(one, text), 1);
    EXPECT_EQ(text, u"'Sheet2'");
    EXPECT_EQ(x.GetSheetRefText(999, text), -1);

    // Rebuild gives the items their 1-based index for the file. Five lookups so far have left two
    // items, since repeated pairs share one and unknown sheets add none.
    x.Rebuild();
    EXPECT_EQ(x.IndexCount(), 2) << "the unknown sheet made no item";
    EXPECT_EQ(x.GetExternIndex(item), 1);
    EXPECT_EQ(x.GetExternIndex(one), 2);
    EXPECT_EQ(x.GetExternIndex(999), -1);
    std::int32_t supBook = -1, first = 0, last = 0;
    // The range comes back with 1-based sheets, 1 to 3, while the record below stores the same
    // range 0-based, as 0 to 2.
    ASSERT_EQ(x.GetSheetRangeByIndex(1, supBook, first, last), 1);
    EXPECT_EQ(supBook, 0);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 3);
    // These bytes include the header: id 0x17 and size 0x0E = 14, which is 2 for the count and 6
    // for each of two entries. An entry holds book, first sheet and last sheet.
    EXPECT_EQ(ToHex(x.BuildRecord()->Bytes()), "17 00 0E 00 02 00 00 00 00 00 02 00 00 00 01 00 01 00");

    // An item can be added under a given number. The counter then moves past it, to 11, so that
    // later items do not collide with it.
    EXPECT_EQ(x.AddRefBySheetIds(10, book.id(2), book.id(3)), 10);
    EXPECT_EQ(x.NextItemNumber(), 11);
}

TEST(ExternSheet, NewWorkbookWritesOwnBookAndEmptyExternSheet)
{
    Book book(2);
    const BiffStream s = SaveAndRead(book.workbook, xlsSaveBiff8);
    // The two records are written even when nothing refers to another sheet. SUPBOOK starts with
    // the sheet count, 2, and EXTERNSHEET is just a count of 0.
    EXPECT_EQ(RecordsHex(s, rid::SUPBOOK), std::vector<std::string>{"02 00 01 04"});
    EXPECT_EQ(RecordsHex(s, rid::EXTERNSHEET), std::vector<std::string>{"00 00"});
    EXPECT_EQ(s.Count(rid::NAME), 0);
}

TEST(Names, Validity)
{
    // Copying char by char into UTF-16 is right for ASCII alone, which is why the name with
    // non-ASCII letters is tested as a literal of its own. Names such as a1b only begin like a
    // cell reference and are allowed.
    for (const char* good : {"Rate", "_x", "a1b", "R2D2x"})
        EXPECT_EQ(TXLSCustomNames::IsValidName(std::u16string(good, good + std::strlen(good))), 1) << good;
    EXPECT_EQ(TXLSCustomNames::IsValidName(u"Größe"), 1);
    for (const char16_t* bad : {u"", u"1a", u"a b", u"a.b", u"a$", u"a-b", u"a:b", u"a!", u"{a}", u"a`"})
        EXPECT_EQ(TXLSCustomNames::IsValidName(bad), -1);
}

TEST(Names, AddingRenamingDeleting)
{
    Book book;
    TXLSCustomNames& names = book.names();
    TXLSCustomName* a = names.AddName(u"Rate", u"=Sheet1!$A$1:$B$2", true);
    ASSERT_TRUE(a);
    // Names are compared with their letter case, so the same text is refused and RATE is a second
    // name beside Rate.
    EXPECT_FALSE(names.AddName(u"Rate", u"=1", true)) << "same text";
    EXPECT_TRUE(names.AddName(u"RATE", u"=2", true)) << "another letter case";
    EXPECT_FALSE(names.AddName(u"Tax", u"Sheet1!A1", true)) << "no leading =";
    EXPECT_FALSE(names.AddName(u"Tax", u"=1+", true)) << "no formula";
    EXPECT_FALSE(names.AddName(u"1Tax", u"=1", true));
    EXPECT_FALSE(names.AddName(u"My Tax", u"=1", true));
    TXLSCustomName* c = names.AddName(u"Third", u"=3", false);
    ASSERT_TRUE(c);
    // Three names were accepted. The refused calls have left no half-made entries behind.
    EXPECT_EQ(names.Count(), 3);
    const std::int32_t secondId = names.Item(2)->id;

    // The pointer is kept to show that a refused text leaves the very same formula object in
    // place, not an equal one compiled again.
    const TXLSCompiledFormula* old = c->formula.get();
    EXPECT_EQ(names.SetRefersTo(c, u"4"), -1);
    EXPECT_EQ(names.SetRefersTo(c, u"=4+"), -1);
    EXPECT_EQ(c->formula.get(), old) << "a refused text keeps the formula";
    EXPECT_EQ(names.SetRefersTo(c, u"=Sheet2!A1"), 1);
    EXPECT_EQ(c->formula->Tree()->Range()->kind, refCell3D);

    // Rename returns no result here, so a refusal shows only in the text staying as it was.
    names.Rename(c, u"Rate");
    EXPECT_EQ(c->text, u"Third") << "taken";
    names.Rename(c, u"Fourth");
    EXPECT_EQ(c->text, u"Fourth");

    // Delete takes a 1-based position. The names behind it move up, the third to position 2, but
    // their ids and the pointer c stay valid. A position out of range, as 7 below, changes
    // nothing.
    names.Delete(1);
    EXPECT_EQ(names.Count(), 2);
    EXPECT_EQ(names.Item(1)->id, secondId);
    EXPECT_EQ(names.PositionOf(c), 2);
    EXPECT_EQ(names.FindById(secondId), names.Item(1));
    names.Delete(7);
    EXPECT_EQ(names.Count(), 2);
}

TEST(Names, SheetNamesHideWorkbookNamesOnTheirSheet)
{
    Book book;
    TXLSCustomNames& names = book.names();
    const std::int32_t global = names.AddName(u"Rate", u"=1", true)->id;
    const std::int32_t local = names.EnsureSheetNames(book.id(2)).AddName(u"Rate", u"=2", true)->id;
    // The lookup tries the names of the given sheet first and then those of the workbook. Scope 0
    // stands for the workbook itself.
    EXPECT_EQ(names.FindName(u"Rate", book.id(2)), local);
    EXPECT_EQ(names.FindName(u"Rate", book.id(1)), global);
    EXPECT_EQ(names.FindName(u"Rate", 0), global);
    EXPECT_EQ(names.FindName(u"Other", book.id(2)), -1);
    EXPECT_EQ(names.GetNameScope(local), book.id(2));
    EXPECT_EQ(names.GetNameScope(global), 0);

    // The same text compiles to different names depending on the sheet id passed along. The tree
    // stores the id of the name found, so the choice is made at compile time.
    auto onSheet2 = book.workbook.Formulas().CompileFormula(u"Rate", book.id(2));
    auto onSheet1 = book.workbook.Formulas().CompileFormula(u"Rate", book.id(1));
    auto qualified = book.workbook.Formulas().CompileFormula(u"Sheet2!Rate", book.id(1));
    ASSERT_TRUE(onSheet2 && onSheet1 && qualified);
    EXPECT_EQ(onSheet2->Tree()->Integer(), local);
    EXPECT_EQ(onSheet1->Tree()->Integer(), global);
    EXPECT_EQ(qualified->Tree()->Integer(), local);
    // A name qualified by a sheet also carries an item number for that sheet, which leads to a
    // different token in the file than a plain name.
    EXPECT_GT(qualified->Tree()->Range()->externItem, 0);
    EXPECT_FALSE(book.workbook.Formulas().CompileFormula(u"Sheet9!Rate", book.id(1)));
}

// NAME records count through the workbook's names, then each sheet's.
TEST(Names, RecordsAndTheirIndexes)
{
    Book book(2);
    TXLSCustomNames& names = book.names();
    // The sheet-level name is created first on purpose: the save still numbers the workbook's
    // names 1 and 2 and puts this one third.
    names.EnsureSheetNames(book.id(1)).AddName(u"Local", u"=Sheet2!$A$1", true);
    names.AddName(u"Rate", u"=Sheet1!$A$1:$B$2", true);
    names.AddName(u"Hidden", u"=Rate", false);
    book.sheet(2)->SetValue(0, 0, u"=Hidden+Sheet1!Local*2");
    ASSERT_TRUE(book.sheet(2)->GetCellFormula(0, 0));

    const BiffStream s8 = SaveAndRead(book.workbook, xlsSaveBiff8);
    EXPECT_EQ(names.FindByText(u"Rate")->recordIndex, 1);
    EXPECT_EQ(names.FindByText(u"Hidden")->recordIndex, 2);
    EXPECT_EQ(names.SheetNames(book.id(1))->FindByText(u"Local")->recordIndex, 3);
    const std::vector<std::string> want8 = {
        // options, key, length, formula size, 0, scope, text lengths, "Rate", area on Sheet1 (index 2)
        "00 00 00 04 0B 00 00 00 00 00 00 00 00 00 01 52 00 61 00 74 00 65 00 "
        "3B 01 00 00 00 01 00 00 00 01 00",
        // hidden, the name token of Rate (index 1)
        "01 00 00 06 05 00 00 00 00 00 00 00 00 00 01 48 00 69 00 64 00 64 00 65 00 6E 00 23 01 00 00 00",
        // scoped to sheet 1, a cell on Sheet2 (index 1: the first reference made)
        "00 00 00 05 07 00 00 00 01 00 00 00 00 00 01 4C 00 6F 00 63 00 61 00 6C 00 3A 00 00 00 00 00 00",
    };
    EXPECT_EQ(RecordsHex(s8, rid::NAME), want8);
    // The entries stand in the order in which the references were made: Sheet2 by Local, then
    // Sheet1 by Rate. File indexes count from 0, so Sheet1 is index 1 in the tokens.
    EXPECT_EQ(RecordsHex(s8, rid::EXTERNSHEET),
              std::vector<std::string>{"02 00 00 00 01 00 01 00 00 00 00 00 00 00"});
    // Hidden by its index (2), Sheet1's Local through Sheet1's reference (index 2) with its index (3).
    const int f = s8.Find(rid::FORMULA);
    ASSERT_GE(f, 0);
    // Skips 14 bytes: row, column and XF with 2 each and the value with 8. The token size 0x17 =
    // 23 is 5 for the name, 7 for the sheet's name, 9 for the number 2 and 1 each for multiply and
    // add.
    EXPECT_EQ(ToHex({s8.records[f].data.begin() + 14, s8.records[f].data.end()}),
              "02 00 00 00 00 00 17 00 43 02 00 00 00 59 01 00 03 00 00 00 1F 00 00 00 00 00 00 00 40 05 03");

    const BiffStream s5 = SaveAndRead(book.workbook, xlsSaveBiff5);
    const int f5 = s5.Find(rid::FORMULA);
    ASSERT_GE(f5, 0);
    // BIFF5: the name token with 10 zero bytes (15), the sheet's name with the own book's entry (25).
    EXPECT_EQ(ToHex({s5.records[f5].data.begin() + 20, s5.records[f5].data.end()}),
              "33 00 43 02 00 00 00 00 00 00 00 00 00 00 00 00 00 "
              "59 FD FF 00 00 00 00 00 00 00 00 03 00 00 00 00 00 00 00 00 00 00 00 00 00 "
              "1F 00 00 00 00 00 00 00 40 05 03");
    const std::vector<std::string> names5 = RecordsHex(s5, rid::NAME);
    ASSERT_EQ(names5.size(), 3u);
    // 3-D area in BIFF5: the sheet's EXTERNSHEET entry (Sheet1's is the first: -1), zeros, first
    // and last sheet, rows, columns.
    EXPECT_EQ(names5[0], "00 00 00 04 15 00 00 00 00 00 00 00 00 00 52 61 74 65 "
                         "3B FF FF 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01 00 00 01");
    // Sheet1's entry and position (1)
    EXPECT_EQ(names5[2].substr(0, 30), "00 00 00 05 12 00 01 00 01 00 ");
}

// A name whose tokens cannot be built is not written, nor a name that calls it; a cell formula that
// calls either keeps its value as a constant. No token names a NAME record the save does not write.
TEST(Names, FormulasNeverCallANameThatIsNotWritten)
{
    Book book(1);
    TXLSCustomNames& names = book.names();
    // a call of a function the table does not have
    auto call = std::make_unique<TXLSSyntaxItem>(nodeFunction);
    call->SetText(u"NOSUCHFUNCTION");
    // The formula is made from a tree, so no text has to be parsed, and its ownership passes to
    // the name. Calls can then compile because Broken exists in the model, and the problem appears
    // only when tokens are built.
    auto broken = std::make_unique<TXLSCompiledFormula>(std::move(call));
    ASSERT_TRUE(names.AddScopedName(1, u"Broken", 0, false, std::move(broken)));
    ASSERT_TRUE(names.AddName(u"Calls", u"=Broken+1", true));
    ASSERT_TRUE(names.AddName(u"Fine", u"=2", true));
    book.sheet(1)->SetValue(0, 0, u"=Broken*2");
    book.sheet(1)->SetValue(1, 0, u"=Calls*2");
    book.sheet(1)->SetValue(2, 0, u"=Fine*2");
    for (int type : {xlsSaveBiff5, xlsSaveBiff8}) {
        const BiffStream s = SaveAndRead(book.workbook, type);
        // Broken fails itself and Calls fails through it. Only written names are counted, so Fine
        // gets index 1 although it is the third in the list, and a name left out gets -1.
        ASSERT_EQ(s.Count(rid::NAME), 1) << type;
        EXPECT_EQ(names.FindByText(u"Fine")->recordIndex, 1);
        EXPECT_EQ(names.FindByText(u"Calls")->recordIndex, -1);
        const int f = s.Find(rid::FORMULA);
        ASSERT_GE(f, 0);
        // A FORMULA record starts with its 0-based row, so 2 is the third cell.
        EXPECT_EQ(s.records[f].u16(0), 2) << "only the row that calls Fine holds a formula";
        EXPECT_EQ(s.Count(rid::FORMULA), 1) << type;
    }
}

TEST(FormulaCells, TextsStartingWithEqualsAreCompiled)
{
    Book book(1);
    IXLSWorksheet* sheet = book.sheet(1);
    sheet->SetValue(0, 0, u"=1+1");
    EXPECT_TRUE(sheet->GetCellFormula(0, 0));
    // The leading apostrophe forces text and is not part of the stored value.
    sheet->SetValue(1, 0, u"'=1+1");
    EXPECT_FALSE(sheet->GetCellFormula(1, 0));
    EXPECT_EQ(sheet->GetValue(1, 0).asString(), u"=1+1");
    sheet->SetValue(2, 0, u"=1E3");
    EXPECT_FALSE(sheet->GetCellFormula(2, 0));
    EXPECT_EQ(sheet->GetValue(2, 0).asString(), u"=1E3") << "a text that does not parse stays whole";
    // A plain value written over a formula removes the formula, whether it is a number or, as
    // further down, a text.
    sheet->SetValue(0, 0, 5);
    EXPECT_FALSE(sheet->GetCellFormula(0, 0));
    EXPECT_EQ(sheet->GetValue(0, 0).asDouble(), 5);
    sheet->SetValue(0, 0, u"=SUM(A2:A3)");
    sheet->SetValue(0, 0, u"text");
    EXPECT_FALSE(sheet->GetCellFormula(0, 0));
    EXPECT_EQ(sheet->GetValue(0, 0).asString(), u"text");
}

// FORMULA: row, column, XF, the value (for a formula not calculated here its last value, or a zero
// that is recalculated on load), options, 4 zero bytes, the token stream; a text value is followed
// by a STRING record.
TEST(FormulaCells, FormulaRecordsCarryTheirLastValue)
{
    Book book(1);
    IXLSWorksheet* sheet = book.sheet(1);
    const char16_t* texts[] = {u"=NA()", u"=NA()", u"=\"a\"&\"b\"", u"=1<2", u"=NA()"};
    // In order: no value yet, a number, a text, a boolean and null. They are set by hand as the
    // last value, so that each form of the value field is written once.
    const Variant values[] = {Variant(), Variant(2.5), Variant(u"ab"), Variant(true), Variant::null()};
    for (int i = 0; i < 5; ++i) {
        sheet->SetValue(i, 1, texts[i]);
        ASSERT_TRUE(sheet->GetCellFormula(i, 1));
        sheet->GetCellFormula(i, 1)->lastValue = values[i];
    }
    for (int version : {1, 2}) {
        const BiffStream s = SaveAndRead(book.workbook, version == 1 ? xlsSaveBiff5 : xlsSaveBiff8);
        std::vector<std::string> got;
        // FORMULA and STRING are collected together in stream order, so the comparison also proves
        // that the STRING record comes straight after its formula. The first 20 bytes end before
        // the token stream; a STRING record may be shorter, hence the minimum.
        for (const BiffRecord& r : s.records)
            if (r.id == rid::FORMULA || r.id == rid::STRING)
                got.push_back(
                    ToHex({r.data.begin(), r.data.begin() + std::min<std::size_t>(r.data.size(), 20)}));
        // Without a last value the field is zero and the options are 02 00. The number 2.5 is
        // stored as a double, ending in 04 40, while text, boolean and the BIFF8 null end in FF FF
        // with the kind in the first byte. BIFF5 writes null as zero.
        const std::vector<std::string> want = {
            "00 00 01 00 0F 00 00 00 00 00 00 00 00 00 02 00 00 00 00 00",
            "01 00 01 00 0F 00 00 00 00 00 00 00 04 40 00 00 00 00 00 00",
            "02 00 01 00 0F 00 00 00 00 00 00 00 FF FF 00 00 00 00 00 00",
            version == 1 ? "02 00 61 62" : "02 00 01 61 00 62 00",
            "03 00 01 00 0F 00 01 00 01 00 00 00 FF FF 00 00 00 00 00 00",
            version == 1 ? "04 00 01 00 0F 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
                         : "04 00 01 00 0F 00 03 00 00 00 00 00 FF FF 00 00 00 00 00 00",
        };
        EXPECT_EQ(got, want) << "BIFF" << (version == 1 ? 5 : 8);
    }
}

// Built-in print areas follow the defined names, sheets in the order of their names.
TEST(Names, PrintAreasBecomeBuiltInNames)
{
    Book book(2);
    // The names run against the sheet positions, so that ordering by name and ordering by position
    // give different results.
    book.sheet(1)->SetName(u"b");
    book.sheet(2)->SetName(u"a");
    for (int position : {1, 2}) {
        // Bounds are 0-based and inclusive and differ by sheet: position 1 gets rows 1 to 9 and
        // columns 0 to 2, position 2 gets rows 2 to 9 and columns 0 to 3.
        TXLSPageSetup& setup = book.sheet(position)->PageSetup();
        setup.printAreaFirstRow = position;
        setup.printAreaLastRow = 9;
        setup.printAreaFirstColumn = 0;
        setup.printAreaLastColumn = position + 1;
    }
    book.names().AddName(u"Rate", u"=1", true);
    const BiffStream s8 = SaveAndRead(book.workbook, xlsSaveBiff8);
    // Sheet "a" comes first and so takes the first reference, index 0 in the file, although its
    // scope is 2. Sheet "b" follows with index 1 and scope 1.
    const std::vector<std::string> want8 = {
        "00 00 00 04 09 00 00 00 00 00 00 00 00 00 01 52 00 61 00 74 00 65 00 1F 00 00 00 00 00 00 F0 3F",
        // sheet "a" (position 2), its reference (index 1), rows 2..9, columns 0..3
        "20 00 00 01 0B 00 00 00 02 00 00 00 00 00 00 06 3B 00 00 02 00 09 00 00 00 03 00",
        "20 00 00 01 0B 00 00 00 01 00 00 00 00 00 00 06 3B 01 00 01 00 09 00 00 00 02 00",
    };
    EXPECT_EQ(RecordsHex(s8, rid::NAME), want8);
    const BiffStream s5 = SaveAndRead(book.workbook, xlsSaveBiff5);
    const std::vector<std::string> names5 = RecordsHex(s5, rid::NAME);
    ASSERT_EQ(names5.size(), 3u);
    // the second sheet's EXTERNSHEET entry is the second (-2)
    EXPECT_EQ(names5[1], "20 00 00 01 15 00 02 00 02 00 00 00 00 00 06 3B FE FF 00 00 00 00 87 10 05 80 "
                         "01 00 01 00 02 00 09 00 00 03");
}

TEST(FormulaCells, FormulasMoveAndCopyWithTheirCells)
{
    Book book(2);
    IXLSWorksheet* sheet = book.sheet(1);
    sheet->SetValue(0, 0, u"=1+2");
    // The move takes the formula along, from A1 to row 5, column 3, and leaves none at the source.
    sheet->CellHeap().MoveCell(0, 0, 5, 3, false);
    EXPECT_FALSE(sheet->GetCellFormula(0, 0));
    ASSERT_TRUE(sheet->GetCellFormula(5, 3));
    EXPECT_EQ(sheet->GetCellFormula(5, 3)->Tree()->Kind(), nodeAdd);

    // The copy has to own its formula. If both cells shared one object, removing the source cell
    // below would affect the copy too.
    CopyCell(sheet, 5, 3, cellPartsAll, book.sheet(2), 1, 1);
    ASSERT_TRUE(book.sheet(2)->GetCellFormula(1, 1));
    EXPECT_NE(book.sheet(2)->GetCellFormula(1, 1), sheet->GetCellFormula(5, 3)) << "a copy of its own";
    EXPECT_TRUE(sheet->GetCellFormula(5, 3));

    sheet->CellHeap().RemoveCell(5, 3);
    EXPECT_FALSE(sheet->GetCellFormula(5, 3));
    // The cell is filled again with a plain number, so the single FORMULA record in the save can
    // come only from the copy on the second sheet.
    sheet->SetValue(5, 3, 1);
    const BiffStream s = SaveAndRead(book.workbook, xlsSaveBiff8);
    EXPECT_EQ(s.Count(rid::FORMULA), 1);
}
