// A defined name deleted while formulas and other names call it: they keep their formulas with
// the name's text and calculate #NAME?, and a save writes them as formulas calling a NAME record
// without a formula, as a file holds a name no longer defined.
#include "../formula/BiffWalk.h"
#include "KeptNamesBooks.h"
#include "xls/core/RecordIds.h"
#include "xls/core/XLSCodePage.h"
#include "xls/core/XLSResult.h"
#include "xls/formula/FormulaBook.h"
#include "xls/model/Range.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

namespace {

using keptnames::Formula;
using keptnames::Globals;
using keptnames::Name;
using keptnames::Sheet;
using macrocalls::Number;
using macrocalls::Records;

// Names First = 1, Second = First+1, Third = Sheet1!$A$1; Sheet1: A1 5, B1 =Second*2 (4),
// C1 =Third (5), D1 =First+10 (11).
Records NamesBook()
{
    Records r = Globals({"Sheet1"}, {"0000 0000 0000"});
    r.push_back({0x0018, Name(0, "First", 0, "1e 0100")});
    r.push_back({0x0018, Name(0, "Second", 0, "23 0100 0000 1e 0100 03")});
    r.push_back({0x0018, Name(0, "Third", 0, "3a 0000 0000 0000")});
    r.push_back({0x000A, ""});
    Sheet(r, {{0x0203, "0000 0000 0f00" + Number(5)},
              {0x0006, Formula(0, 1, Number(4), "43 0200 0000 1e 0200 05")},
              {0x0006, Formula(0, 2, Number(5), "43 0300 0000")},
              {0x0006, Formula(0, 3, Number(11), "43 0100 0000 1e 0a00 03")}});
    return r;
}

// The same book made through the library's members.
void MakeNamesBook(TXLSWorkbook& book)
{
    IXLSWorksheet& sheet = *book.Worksheets().Add();
    TXLSCustomNames& names = book.Formulas().Names();
    ASSERT_TRUE(names.AddName(u"First", u"=1", true));
    ASSERT_TRUE(names.AddName(u"Second", u"=First+1", true));
    ASSERT_TRUE(names.AddName(u"Third", u"=Sheet1!$A$1", true));
    sheet.Range("A1", "A1")->SetValue(Variant(5.0));
    sheet.Range("B1", "B1")->SetValue(Variant(u"=Second*2"));
    sheet.Range("C1", "C1")->SetValue(Variant(u"=Third"));
    sheet.Range("D1", "D1")->SetValue(Variant(u"=First+10"));
}

// The NAME records of a file: text -> tokens (hex, the formula's size worth).
std::map<std::string, std::string> NameRecords(const std::filesystem::path& file)
{
    std::map<std::string, std::string> names;
    for (const WalkedRecord& r : WalkWorkbook(file)) {
        if (r.id != rid::NAME)
            continue;
        const std::size_t count = r.data[3], size = r.u16(4);
        const bool wide = r.data[14] & 1;
        std::string text;
        std::size_t at = 15;
        for (std::size_t i = 0; i < count; ++i, at += wide ? 2 : 1)
            text += char(r.data[at]);
        EXPECT_EQ(names.count(text), 0u) << "a second NAME " << text;
        names[text] = ToHex({r.data.begin() + long(at), r.data.begin() + long(at + size)});
    }
    return names;
}

// The first sheet's cells of a file: "B1 FORMULA 1d" (record, and a FORMULA's cached error code or
// "number") by cell.
std::map<std::string, std::string> Cells(const std::filesystem::path& file)
{
    std::map<std::string, std::string> cells;
    for (const WalkedRecord& r : WalkWorkbook(file)) {
        const std::string at = std::string(1, char('A' + r.u16(2))) + std::to_string(r.u16(0) + 1);
        if (r.id == rid::FORMULA)
            cells[at] =
                r.u16(12) == 0xFFFF && r.data[6] == 2 ? "formula error " + ToHex({r.data[8]}) : "formula";
        else if (r.id == rid::NUMBER)
            cells[at] = "number";
    }
    return cells;
}

struct Book {
    testsupport::TempDir dir;
    std::filesystem::path original = dir / "original.xls", saved = dir / "saved.xls";
    TXLSWorkbook book;

    std::string Text(const char* cell)
    {
        return WideToUtf8(book.Worksheets().Item(1)->Range(cell, cell)->GetFormula().asString());
    }
    Variant Value(const char* cell) { return book.Worksheets().Item(1)->Range(cell, cell)->GetValue(); }
    // The calculation's code for a formula cell (1 a value, else the error's code).
    int Code(const char* cell)
    {
        IXLSWorksheet& sheet = *book.Worksheets().Item(1);
        const IXLSRange r = sheet.Range(cell, cell);
        TXLSCompiledFormula* formula = sheet.GetCellFormula(r->TopRowIndex(), r->LeftColumnIndex());
        Variant value;
        return formula ? book.CalculateFormula(1, r->TopRowIndex(), r->LeftColumnIndex(), *formula, value)
                       : 0;
    }
};

using MakeBook = std::function<void(Book&)>;

const std::pair<const char*, MakeBook> books[] = {
    {"read from a file",
     [](Book& b) {
         ASSERT_NO_FATAL_FAILURE(macrocalls::WriteBook(b.original, true, NamesBook()));
         ASSERT_EQ(b.book.Open(b.original), xlsOK);
     }},
    {"made through the members", [](Book& b) { MakeNamesBook(b.book); }},
};

// The check on each book, with the name First deleted.
void WithFirstDeleted(const std::function<void(Book&, TXLSCustomNames&)>& check)
{
    for (const auto& [how, make] : books) {
        SCOPED_TRACE(how);
        Book b;
        ASSERT_NO_FATAL_FAILURE(make(b));
        TXLSCustomNames& names = b.book.Formulas().Names();
        names.FindByText(u"First")->Delete();
        check(b, names);
    }
}

} // namespace

// First deleted: Second (=First+1) and the cells that call First or Second keep their formulas
// and calculate #NAME?; the save keeps them as formulas over a NAME "First" without a formula, and
// the file read again shows the same formulas.
TEST(NameDeletion, CallersKeepTheirFormulasAndCalculateNameError)
{
    WithFirstDeleted([](Book& b, TXLSCustomNames& names) {
        EXPECT_EQ(names.Count(), 2);
        EXPECT_EQ(names.FindByText(u"First"), nullptr) << "the name is gone from the names";
        EXPECT_EQ(WideToUtf8(names.FindByText(u"Second")->GetRefersTo()), "=First+1");
        EXPECT_EQ(b.Text("B1"), "=Second*2");
        EXPECT_EQ(b.Text("D1"), "=First+10");
        for (const char* cell : {"B1", "D1"})
            EXPECT_EQ(b.Code(cell), errorName) << cell;
        EXPECT_EQ(b.Value("C1").asDouble(), 5);

        ASSERT_EQ(b.book.SaveAs(b.saved), xlsOK);
        const auto records = NameRecords(b.saved);
        ASSERT_EQ(records.size(), 3u);
        EXPECT_EQ(records.at("First"), "") << "no formula";
        EXPECT_EQ(records.at("Third"), "3A 00 00 00 00 00 00");
        const std::map<std::string, std::string> cells = Cells(b.saved);
        EXPECT_EQ(cells.at("B1"), "formula error 1D");
        EXPECT_EQ(cells.at("C1"), "formula");
        EXPECT_EQ(cells.at("D1"), "formula error 1D");

        Book again;
        ASSERT_EQ(again.book.Open(b.saved), xlsOK);
        EXPECT_EQ(again.Text("B1"), "=Second*2");
        EXPECT_EQ(again.Text("D1"), "=First+10");
        EXPECT_EQ(WideToUtf8(again.book.Formulas().Names().FindByText(u"Second")->GetRefersTo()), "=First+1");
    });
}

// A name added with the deleted name's text takes its place: its callers calculate with it, and
// the save has one NAME of that text. While the deleted name is held, no other name takes its text
// by a rename. A name that nothing calls leaves no trace.
TEST(NameDeletion, NameDefinedAgainIsCalledAgain)
{
    WithFirstDeleted([](Book& b, TXLSCustomNames& names) {
        ASSERT_TRUE(names.AddName(u"Unused", u"=2", true));
        names.FindByText(u"Unused")->SetName(u"First");
        EXPECT_NE(names.FindByText(u"Unused"), nullptr) << "the rename is refused";
        names.FindByText(u"Unused")->Delete();

        TXLSCustomName* again = names.AddName(u"First", u"=3", true);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(names.Count(), 3);
        EXPECT_EQ(b.Value("B1").asDouble(), 8);
        EXPECT_EQ(b.Value("D1").asDouble(), 13);

        ASSERT_EQ(b.book.SaveAs(b.saved), xlsOK);
        const auto records = NameRecords(b.saved);
        EXPECT_EQ(records.size(), 3u);
        EXPECT_EQ(records.count("Unused"), 0u);
        EXPECT_EQ(records.at("First"), "1F 00 00 00 00 00 00 08 40") << "the number 3";
    });
}
