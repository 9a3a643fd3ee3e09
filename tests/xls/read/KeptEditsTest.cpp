// Formulas kept as the file's bytes (names that do not decode, the TABLE record of a data table)
// follow edits of rows, columns, sheets and names as decoded formulas do; what cannot follow is
// left out, never written to point elsewhere.
#include "../formula/BiffWalk.h"
#include "KeptEditsBooks.h"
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

namespace {

// A NAME record of a saved file: its text, its tokens (the formula's size worth), the lengths of
// its menu, description, help and status texts, and the bytes after the tokens.
struct NameRecord {
    bool found = false;
    std::string tokens, after;
    std::vector<int> textLengths;
};

NameRecord FindName(const std::filesystem::path& file, const std::string& text, bool biff8 = true)
{
    for (const WalkedRecord& r : WalkWorkbook(file)) {
        if (r.id != rid::NAME)
            continue;
        const std::size_t count = r.data[3], size = r.u16(4);
        std::size_t at = 14;
        std::string name;
        if (biff8) {
            const bool wide = r.data[at++] & 1;
            for (std::size_t i = 0; i < count; ++i, at += wide ? 2 : 1)
                name += char(r.data[at]);
        } else {
            name.assign(r.data.begin() + 14, r.data.begin() + 14 + long(count));
            at += count;
        }
        if (name != text)
            continue;
        NameRecord n;
        n.found = true;
        n.tokens = ToHex({r.data.begin() + long(at), r.data.begin() + long(at + size)});
        n.after = ToHex({r.data.begin() + long(at + size), r.data.end()});
        n.textLengths = {r.data[10], r.data[11], r.data[12], r.data[13]};
        return n;
    }
    return {};
}

// The id and body of the records of the first sheet at a cell, and of the TABLE records.
struct SheetRecords {
    std::map<std::pair<int, int>, std::uint16_t> cells;
    std::vector<std::string> tables;
    std::map<std::pair<int, int>, std::string> formulaTokens;
};

SheetRecords FirstSheet(const std::filesystem::path& file)
{
    SheetRecords s;
    int sheet = 0;
    for (const WalkedRecord& r : WalkWorkbook(file)) {
        if (r.id == rid::BOF && r.u16(2) == 0x0010)
            ++sheet;
        if (sheet != 1)
            continue;
        if (r.id == rid::FORMULA || r.id == rid::NUMBER || r.id == 0x027E || r.id == rid::LABELSST) {
            s.cells[{r.u16(0), r.u16(2)}] = r.id;
            if (r.id == rid::FORMULA)
                s.formulaTokens[{r.u16(0), r.u16(2)}] = ToHex({r.data.begin() + 22, r.data.end()});
        }
        if (r.id == rid::TABLE)
            s.tables.push_back(ToHex(r.data));
    }
    return s;
}

std::string Hex(const std::string& hex)
{
    return ToHex(HexBytes(hex));
}

std::string FormulaText(TXLSWorkbook& book, int row, int column)
{
    const TXLSCompiledFormula* formula = book.Worksheets().Item(1)->GetCellFormula(row, column);
    std::u16string text;
    if (!formula || book.Formulas().FormulaText(*formula, row, column, text) != 1)
        return "(none)";
    return WideToUtf8(text);
}

struct Book {
    testsupport::TempDir dir;
    std::filesystem::path original = dir / "original.xls", saved = dir / "saved.xls";
    TXLSWorkbook book;

    void Open(const macrocalls::Records& records, bool biff8 = true)
    {
        ASSERT_NO_FATAL_FAILURE(macrocalls::WriteBook(original, biff8, records));
        ASSERT_EQ(book.Open(original), xlsOK);
    }
    IXLSRange R(const char* cell) { return book.Worksheets().Item(1)->Range(cell, cell); }
};

} // namespace

// The TABLE record of a data table follows rows and columns inserted and deleted around it: its
// area and its input cell move as the formulas do. An edit that cuts through the table (or its row
// of formulas and column of inputs) or deletes its input leaves its cells as their values.
TEST(KeptEdits, DataTableFollowsRowsAndColumns)
{
    struct Case {
        const char* edit;
        std::function<void(Book&)> run;
        const char* table;                 // the TABLE record's body; empty: none
        std::pair<int, int> first, second; // the table's cells
        std::uint16_t kind;                // their records
    };
    const std::string none;
    const Case cases[] = {
        {"insert row 6",
         [](Book& b) { b.R("A6")->EntireRow()->Insert(Variant()); },
         "0100 0200 02 02 0000 0A00 0000 0000 0000",
         {1, 2},
         {2, 2},
         rid::FORMULA},
        {"insert row 1",
         [](Book& b) { b.R("A1")->EntireRow()->Insert(Variant()); },
         "0200 0300 02 02 0000 0A00 0000 0000 0000",
         {2, 2},
         {3, 2},
         rid::FORMULA},
        {"delete row 5",
         [](Book& b) { b.R("A5")->EntireRow()->Delete(Variant()); },
         "0100 0200 02 02 0000 0800 0000 0000 0000",
         {1, 2},
         {2, 2},
         rid::FORMULA},
        {"insert column A",
         [](Book& b) { b.R("A1")->EntireColumn()->Insert(Variant()); },
         "0100 0200 03 03 0000 0900 0100 0000 0000",
         {1, 3},
         {2, 3},
         rid::FORMULA},
        {"insert row 3 inside",
         [](Book& b) { b.R("A3")->EntireRow()->Insert(Variant()); },
         "",
         {1, 2},
         {3, 2},
         rid::NUMBER},
        {"insert row 2 under the formulas",
         [](Book& b) { b.R("A2")->EntireRow()->Insert(Variant()); },
         "",
         {2, 2},
         {3, 2},
         rid::NUMBER},
        {"delete the input's row",
         [](Book& b) { b.R("A10")->EntireRow()->Delete(Variant()); },
         "",
         {1, 2},
         {2, 2},
         rid::NUMBER},
        {"shift B2:C3 right",
         [](Book& b) { b.book.Worksheets().Item(1)->Range("B2", "C3")->Insert(Variant(-4161)); },
         "",
         {1, 4},
         {2, 4},
         rid::NUMBER},
    };
    for (const Case& c : cases) {
        Book b;
        ASSERT_NO_FATAL_FAILURE(b.Open(keptedits::DataTableBook()));
        c.run(b);
        // a table the edit broke leaves its two cells their values, which the save reports
        const bool broken = c.kind == rid::NUMBER;
        ASSERT_EQ(b.book.SaveAsType(b.saved, xlsSaveBiff8), broken ? xlsRecordsLeftOut : xlsOK) << c.edit;
        EXPECT_EQ(b.book.LastSaveLeftOut().formulas, broken ? 2 : 0) << c.edit;
        const SheetRecords s = FirstSheet(b.saved);
        if (*c.table) {
            ASSERT_EQ(s.tables.size(), 1u) << c.edit;
            EXPECT_EQ(s.tables[0], Hex(c.table)) << c.edit;
            // the cells name the table's first cell
            const std::string tbl =
                ToHex({0x02, std::uint8_t(c.first.first), 0, std::uint8_t(c.first.second), 0});
            EXPECT_EQ(s.formulaTokens.at(c.second), tbl) << c.edit;
        } else {
            EXPECT_TRUE(s.tables.empty()) << c.edit;
        }
        EXPECT_EQ(s.cells.at(c.first), c.kind) << c.edit;
        EXPECT_EQ(s.cells.at(c.second), c.kind) << c.edit;
    }
    // the model shows what the file now holds
    Book b;
    ASSERT_NO_FATAL_FAILURE(b.Open(keptedits::DataTableBook()));
    b.R("A6")->EntireRow()->Insert(Variant());
    EXPECT_EQ(FormulaText(b.book, 0, 2), "A11*10");
    EXPECT_EQ(FormulaText(b.book, 1, 2), "TABLE(;A11)");
}

// A name kept as its bytes follows inserted rows as a decoded one does: after rows 2:3 go in, Ok
// and Ev both name $A$7, Desc keeps its texts after its moved formula; Kept, whose bytes hold a
// token no walk knows, cannot follow: it is left out and the cell that calls it keeps its value.
TEST(KeptEdits, NamesKeptAsBytesFollowInsertedRows)
{
    Book b;
    ASSERT_NO_FATAL_FAILURE(b.Open(keptedits::NamesBook()));
    b.book.Worksheets().Item(1)->Range("A2", "A3")->EntireRow()->Insert(Variant());
    EXPECT_EQ(WideToUtf8(b.book.Formulas().Names().FindByText(u"Ok")->GetRefersTo()), "='Sheet1'!$A$7");
    ASSERT_EQ(b.book.SaveAsType(b.saved, xlsSaveBiff8), xlsRecordsLeftOut);
    EXPECT_EQ(b.book.LastSaveLeftOut(), (TXLSLeftOut{0, 1, 0})); // =Kept+0
    const std::string a7 = "3A 00 00 06 00 00 00";
    EXPECT_EQ(FindName(b.saved, "Ok").tokens, a7);
    EXPECT_EQ(FindName(b.saved, "Ev").tokens, a7 + " 41 01 01");
    EXPECT_EQ(FindName(b.saved, "Desc").tokens, a7 + " 41 01 01");
    EXPECT_FALSE(FindName(b.saved, "Kept").found);
    const SheetRecords s = FirstSheet(b.saved);
    EXPECT_EQ(s.cells.at({0, 0}), rid::NUMBER);  // =Kept+0
    EXPECT_EQ(s.cells.at({3, 0}), rid::FORMULA); // =Ok, moved down
}

// Kept bytes that hold a token no walk knows go out unchanged while nothing they may refer to is
// numbered otherwise; once a name before the one they call is deleted, they would call another
// name: the name is left out instead. Bytes the walk reads are renumbered.
TEST(KeptEdits, BytesTheWalkCannotReadAreLeftOutOnceNamesAreRenumbered)
{
    struct Case {
        bool deleteFirst;
        bool keptFound;
        std::uint16_t callerKind;
        const char* evTokens;
    };
    const Case cases[] = {{false, true, rid::FORMULA, "3A 00 00 04 00 00 00 41 01 01"},
                          {true, false, rid::NUMBER, "3A 00 00 04 00 00 00 41 01 01"}};
    for (const Case& c : cases) {
        Book b;
        ASSERT_NO_FATAL_FAILURE(b.Open(keptedits::NamesBook()));
        if (c.deleteFirst)
            b.book.Formulas().Names().FindByText(u"First")->Delete();
        // the caller of a name left out keeps its value, which the save reports
        ASSERT_EQ(b.book.SaveAsType(b.saved, xlsSaveBiff8),
                  c.callerKind == rid::NUMBER ? xlsRecordsLeftOut : xlsOK);
        const NameRecord kept = FindName(b.saved, "Kept");
        EXPECT_EQ(kept.found, c.keptFound) << c.deleteFirst;
        if (kept.found) {
            EXPECT_EQ(kept.tokens, Hex("23 0200 0000 18 05 0000 0000"));
        }
        EXPECT_EQ(FindName(b.saved, "Ev").tokens, c.evTokens);
        EXPECT_EQ(FirstSheet(b.saved).cells.at({0, 0}), c.callerKind) << c.deleteFirst;
    }
}

// A name kept as bytes is written whole: its description and help texts after its formula with
// their lengths; one whose last token runs past its end (a call without its number) has no
// formula.
TEST(KeptEdits, KeptNamesAreWrittenWithTheirTextsOrWithoutADamagedFormula)
{
    Book b;
    ASSERT_NO_FATAL_FAILURE(b.Open(keptedits::NamesBook()));
    ASSERT_EQ(b.book.SaveAsType(b.saved, xlsSaveBiff8), xlsOK);
    const NameRecord desc = FindName(b.saved, "Desc");
    ASSERT_TRUE(desc.found);
    EXPECT_EQ(desc.tokens, Hex(keptedits::evaluateA5));
    EXPECT_EQ(desc.textLengths, (std::vector<int>{0, 2, 4, 0}));
    EXPECT_EQ(desc.after, Hex("00 4869 00 48656C70"));
    const NameRecord cut = FindName(b.saved, "Cut");
    ASSERT_TRUE(cut.found);
    EXPECT_EQ(cut.tokens, "");
    EXPECT_EQ(cut.after, "");
}

// BIFF5 3-D references kept as bytes name sheets by their numbers: a sheet inserted in front moves
// them on as it moves the decoded ones.
TEST(KeptEdits, Biff5SheetNumbersFollowAnInsertedSheet)
{
    Book b;
    ASSERT_NO_FATAL_FAILURE(b.Open(keptedits::Biff5SheetsBook(), false));
    ASSERT_NE(b.book.Worksheets().Insert(1), nullptr);
    EXPECT_EQ(WideToUtf8(b.book.Formulas().Names().FindByText(u"Ok")->GetRefersTo()), "='S2'!$A$1");
    ASSERT_EQ(b.book.SaveAsType(b.saved, xlsSaveBiff5), xlsOK);
    // S2 is the third of four sheets: the EXTERNSHEET entry 3 (negative: the own workbook's),
    // sheet number 2
    const std::string s2a1 = Hex("3a fdff 0000000000000000 0200 0200 0000 00");
    EXPECT_EQ(FindName(b.saved, "Ok", false).tokens, s2a1);
    EXPECT_EQ(FindName(b.saved, "Ev", false).tokens, s2a1 + " 41 01 01");
}
