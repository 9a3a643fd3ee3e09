// Array formulas read from a file move whole with rows and columns inserted and deleted: the ARRAY
// record's rectangle and every cell's tExp move with the cells. An edit that would move or delete
// some cells of an array and not the others changes nothing and says so.
#include "../formula/BiffWalk.h"
#include "KeptNamesBooks.h"
#include "xls/core/RecordIds.h"
#include "xls/core/XLSCodePage.h"
#include "xls/core/XLSResult.h"
#include "xls/model/Range.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using keptnames::Formula;
using keptnames::Globals;
using keptnames::Sheet;
using keptnames::Sized;
using macrocalls::Number;
using macrocalls::Records;
using macrocalls::Word;

std::string A1(int row, int column)
{
    std::string name;
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        name.insert(name.begin(), char('A' + (c - 1) % 26));
    return name + std::to_string(row + 1);
}

// Sheet1: C4:C9 hold 1..6 and B4:B9 the array formula {=C4:C9*2}, its values 2..12; A1 7.
Records ArrayBook()
{
    Records r = Globals({"Sheet1"}, {"0000 0000 0000"});
    r.push_back({0x000A, ""});
    Records cells{{0x0203, "0000 0000 0f00" + Number(7)}};
    for (int row = 3; row <= 8; ++row) {
        // every cell of the array points to its first one
        cells.push_back({0x0006, Formula(row, 1, Number(2 * (row - 2)), "01 0300 0100")});
        if (row == 3)
            // rows 3-8, column 1; the tokens: C4:C9 (relative) in the array class, 2, times
            cells.push_back({0x0221, "0300 0800 01 01 0200 00000000" + Sized("65 0300 0800 02c0 02c0 1e 0200 05")});
        cells.push_back({0x0203, Word(row) + "0200 0f00" + Number(row - 2)});
    }
    Sheet(r, cells);
    return r;
}

// What a saved file holds of its arrays: each ARRAY record's rectangle with the area of its
// tokens, and each FORMULA's cell with the cell its tExp names ("B4 -> B4").
struct Arrays {
    std::vector<std::string> records;
    std::vector<std::string> cells;
};

Arrays ArraysOf(const std::filesystem::path& file)
{
    Arrays a;
    for (const WalkedRecord& r : WalkWorkbook(file)) {
        if (r.id == rid::ARRAY) {
            std::string area = "?";
            if (r.data.size() >= 23 && (r.data[14] & 0x1F) == 0x05)
                area = A1(r.u16(15), r.u16(19) & 0xFF) + ":" + A1(r.u16(17), r.u16(21) & 0xFF);
            a.records.push_back(A1(r.u16(0), r.data[4]) + ":" + A1(r.u16(2), r.data[5]) + " over " + area);
        }
        if (r.id == rid::FORMULA) {
            const std::string cell = A1(r.u16(0), r.u16(2));
            a.cells.push_back(r.data.size() >= 27 && r.data[22] == 0x01 ? cell + " -> " + A1(r.u16(23), r.u16(25))
                                                                        : cell + " own");
        }
    }
    return a;
}

// The cells of an array over rows first..last of a column, each naming the array's first cell.
std::vector<std::string> Members(int column, int first, int last)
{
    std::vector<std::string> cells;
    for (int row = first; row <= last; ++row)
        cells.push_back(A1(row, column) + " -> " + A1(first, column));
    return cells;
}

struct Book {
    testsupport::TempDir dir;
    std::filesystem::path original = dir / "original.xls", saved = dir / "saved.xls";
    TXLSWorkbook book;

    void Open()
    {
        ASSERT_NO_FATAL_FAILURE(macrocalls::WriteBook(original, true, ArrayBook()));
        ASSERT_EQ(book.Open(original), xlsOK);
    }
    IXLSRange R(const char* first, const char* last) { return book.Worksheets().Item(1)->Range(first, last); }
};

} // namespace

// Edits that move the whole array: the saved file has the ARRAY record over the moved cells, its
// formula over the moved values, and every cell of it pointing to its moved first cell.
TEST(ArrayFormulaEdits, ArrayMovesWholeWithItsCells)
{
    struct Case {
        const char* edit;
        std::function<bool(Book&)> apply;
        std::string record;
        std::vector<std::string> cells;
    };
    const Case cases[] = {
        {"row 2 deleted", [](Book& b) { return b.R("A2", "A2")->EntireRow()->Delete(Variant()); },
         "B3:B8 over C3:C8", Members(1, 2, 7)},
        {"2 rows inserted above row 3", [](Book& b) { return b.R("A3", "A4")->EntireRow()->Insert(Variant()); },
         "B6:B11 over C6:C11", Members(1, 5, 10)},
        {"a row inserted above the array's first row",
         [](Book& b) { return b.R("A4", "A4")->EntireRow()->Insert(Variant()); }, "B5:B10 over C5:C10",
         Members(1, 4, 9)},
        {"column A deleted", [](Book& b) { return b.R("A1", "A1")->EntireColumn()->Delete(Variant()); },
         "A4:A9 over B4:B9", Members(0, 3, 8)},
        {"a column inserted before B", [](Book& b) { return b.R("B1", "B1")->EntireColumn()->Insert(Variant()); },
         "C4:C9 over D4:D9", Members(2, 3, 8)},
        {"cells beside the array shifted right, the array's rows with them",
         [](Book& b) { return b.R("A4", "A9")->Insert(Variant(xlShiftToRight)); }, "C4:C9 over D4:D9",
         Members(2, 3, 8)},
        {"cells above the array shifted down across its column",
         [](Book& b) { return b.R("A2", "C3")->Insert(Variant(xlShiftDown)); }, "B6:B11 over C6:C11",
         Members(1, 5, 10)},
        {"rows below the array deleted", [](Book& b) { return b.R("A10", "A12")->EntireRow()->Delete(Variant()); },
         "B4:B9 over C4:C9", Members(1, 3, 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        Book b;
        ASSERT_NO_FATAL_FAILURE(b.Open());
        EXPECT_TRUE(c.apply(b));
        ASSERT_EQ(b.book.SaveAs(b.saved), xlsOK);
        const Arrays saved = ArraysOf(b.saved);
        EXPECT_EQ(saved.records, std::vector<std::string>{c.record});
        EXPECT_EQ(saved.cells, c.cells);

        // read back, the cells of the array show its formula over the moved values
        TXLSWorkbook again;
        ASSERT_EQ(again.Open(b.saved), xlsOK);
        const std::string area = c.record.substr(c.record.find("over ") + 5);
        for (const std::string& cell : c.cells) {
            const std::string at = cell.substr(0, cell.find(' '));
            EXPECT_EQ(WideToUtf8(again.Worksheets().Item(1)->Range(at, at)->GetFormula().asString()),
                      "{=" + area + "*2}")
                << at;
        }
    }
}

// Edits that would move or delete some cells of the array and not the others are refused: they
// return false and the file saved after them is the file saved without them.
TEST(ArrayFormulaEdits, EditThroughAnArrayChangesNothing)
{
    struct Case {
        const char* edit;
        std::function<bool(Book&)> apply;
    };
    const Case cases[] = {
        {"a row inserted inside", [](Book& b) { return b.R("A6", "A6")->EntireRow()->Insert(Variant()); }},
        {"a row deleted inside", [](Book& b) { return b.R("A5", "A5")->EntireRow()->Delete(Variant()); }},
        {"rows deleted across its last row", [](Book& b) { return b.R("A8", "A12")->EntireRow()->Delete(Variant()); }},
        {"one of its cells shifted down", [](Book& b) { return b.R("B6", "B6")->Insert(Variant(xlShiftDown)); }},
        {"two of its cells deleted, the cells below moving up",
         [](Book& b) { return b.R("B4", "B5")->Delete(Variant(xlShiftUp)); }},
        {"cells beside some of its rows shifted right",
         [](Book& b) { return b.R("A5", "A9")->Insert(Variant(xlShiftToRight)); }},
    };
    Book unchanged;
    ASSERT_NO_FATAL_FAILURE(unchanged.Open());
    ASSERT_EQ(unchanged.book.SaveAs(unchanged.saved), xlsOK);
    const std::string expected = testsupport::readFile(unchanged.saved);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        Book b;
        ASSERT_NO_FATAL_FAILURE(b.Open());
        EXPECT_FALSE(c.apply(b));
        ASSERT_EQ(b.book.SaveAs(b.saved), xlsOK);
        EXPECT_TRUE(testsupport::readFile(b.saved) == expected);
        EXPECT_EQ(ArraysOf(b.saved).records, std::vector<std::string>{"B4:B9 over C4:C9"});
    }
}

// Deleting every cell of the array takes it away whole: no ARRAY record, no cell pointing to it.
TEST(ArrayFormulaEdits, ArrayDeletedWithAllItsCells)
{
    for (const char* rows : {"A4:A9", "A3:A10"}) {
        SCOPED_TRACE(rows);
        Book b;
        ASSERT_NO_FATAL_FAILURE(b.Open());
        const std::string range(rows);
        EXPECT_TRUE(b.R(range.substr(0, 2).c_str(), range.substr(3).c_str())->EntireRow()->Delete(Variant()));
        ASSERT_EQ(b.book.SaveAs(b.saved), xlsOK);
        const Arrays saved = ArraysOf(b.saved);
        EXPECT_TRUE(saved.records.empty());
        EXPECT_TRUE(saved.cells.empty());
    }
}
