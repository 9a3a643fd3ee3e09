// LibreOffice calculates a data table saved after edits around it from the TABLE record as the
// edits left it.
#include "../ExternalTools.h"
#include "KeptEditsBooks.h"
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
#include <sstream>

namespace {

using externaltools::CsvFields;
using externaltools::Have;
using externaltools::Quote;
using externaltools::Shell;

// The cell of a CSV text (0-based).
std::string CsvCell(const std::string& csv, int row, int column)
{
    std::istringstream in(csv);
    std::string line;
    for (int r = 0; std::getline(in, line); ++r) {
        if (r != row)
            continue;
        const std::vector<std::string> fields = CsvFields(line);
        return std::size_t(column) < fields.size() ? fields[std::size_t(column)] : "";
    }
    return "";
}

using Edit = std::pair<std::string, std::function<void(TXLSWorkbook&)>>;

// The workbook of the records opened, edited and saved as BIFF8 once per edit (as the edit's name
// and ".xls" in the folder), then the saves as LibreOffice's CSV, by the edits' names; a failure
// and LibreOffice's log where one is missing.
std::map<std::string, std::string> SavesAsCsv(const testsupport::TempDir& dir, const macrocalls::Records& records,
                                              const std::vector<Edit>& edits)
{
    std::map<std::string, std::string> csv;
    const std::filesystem::path original = dir / "original.xls";
    macrocalls::WriteBook(original, true, records);
    std::string files;
    for (const auto& [name, edit] : edits) {
        TXLSWorkbook book;
        EXPECT_EQ(book.Open(original), xlsOK);
        edit(book);
        // written, also where cells of a table the edit broke keep their values
        const int saved = book.SaveAsType(dir / (name + ".xls"), xlsSaveBiff8);
        EXPECT_TRUE(saved == xlsOK || saved == xlsRecordsLeftOut) << name << " " << saved;
        files += " " + Quote(dir / (name + ".xls"));
    }
    const std::string log = Shell(
        "cd " + Quote(dir.path()) + " && soffice -env:UserInstallation=file://" + (dir / "profile").string() +
        " --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1' " + files);
    for (const auto& [name, edit] : edits) {
        csv[name] = testsupport::readFile(dir / (name + ".csv"));
        EXPECT_FALSE(csv[name].empty()) << name << "\n" << log;
    }
    return csv;
}

} // namespace

// C1 =A10*10 over a table of the inputs 1 and 2 with the column input A10: wherever the edits
// move the table and its input, LibreOffice finds 10 and 20 in its cells.
TEST(KeptEditsInterop, LibreOfficeCalculatesTheDataTableAfterEdits)
{
    if (!Have("soffice"))
        GTEST_SKIP() << "LibreOffice is not installed";
    struct Case {
        const char* file;
        std::function<void(TXLSWorkbook&)> edit;
        int row, column; // the table's first cell after the edit
    };
    auto range = [](TXLSWorkbook& book, const char* cell) {
        return book.Worksheets().Item(1)->Range(cell, cell);
    };
    const Case cases[] = {
        {"row6", [&](TXLSWorkbook& b) { range(b, "A6")->EntireRow()->Insert(Variant()); }, 1, 2},
        {"row1", [&](TXLSWorkbook& b) { range(b, "A1")->EntireRow()->Insert(Variant()); }, 2, 2},
        {"deleterow5", [&](TXLSWorkbook& b) { range(b, "A5")->EntireRow()->Delete(Variant()); }, 1, 2},
        {"columnA", [&](TXLSWorkbook& b) { range(b, "A1")->EntireColumn()->Insert(Variant()); }, 1, 3},
        {"inside", [&](TXLSWorkbook& b) { range(b, "A3")->EntireRow()->Insert(Variant()); }, 1, 2},
    };
    std::vector<Edit> edits;
    for (const Case& c : cases)
        edits.emplace_back(c.file, c.edit);
    testsupport::TempDir dir;
    std::map<std::string, std::string> csv = SavesAsCsv(dir, keptedits::DataTableBook(), edits);
    for (const Case& c : cases) {
        // the row inserted inside the table leaves its cells as values, one row apart
        const int second = c.row + (std::string(c.file) == "inside" ? 2 : 1);
        EXPECT_EQ(CsvCell(csv[c.file], c.row, c.column), "10") << c.file;
        EXPECT_EQ(CsvCell(csv[c.file], second, c.column), "20") << c.file;
    }
}

// A table of two inputs (a row input cell and a column input cell) follows edits of rows and
// columns with both its inputs: LibreOffice finds the products of the inputs in its cells.
TEST(KeptEditsInterop, LibreOfficeCalculatesATableOfTwoInputsAfterEdits)
{
    if (!Have("soffice"))
        GTEST_SKIP() << "LibreOffice is not installed";
    struct Case {
        const char* file;
        const char* cell; // inserted before: its row, or its column
        bool row;
        int firstRow, firstColumn; // the table's first cell after the edit
    };
    const Case cases[] = {
        {"row6", "A6", true, 2, 2},     {"row1", "A1", true, 3, 2},     {"columnA", "A1", false, 2, 3},
        {"columnF", "F1", false, 2, 2}, {"columnB", "B1", false, 2, 3},
    };
    std::vector<Edit> edits;
    for (const Case& c : cases)
        edits.emplace_back(c.file, [&c](TXLSWorkbook& book) {
            IXLSRange cell = book.Worksheets().Item(1)->Range(c.cell, c.cell);
            if (c.row)
                cell->EntireRow()->Insert(Variant());
            else
                cell->EntireColumn()->Insert(Variant());
        });
    testsupport::TempDir dir;
    std::map<std::string, std::string> csv = SavesAsCsv(dir, keptedits::TwoInputTableBook(), edits);
    for (const Case& c : cases) {
        const std::string& t = csv[c.file];
        const int r = c.firstRow, k = c.firstColumn;
        EXPECT_EQ(CsvCell(t, r, k) + " " + CsvCell(t, r, k + 1) + " " + CsvCell(t, r + 1, k) + " " +
                      CsvCell(t, r + 1, k + 1),
                  "10 20 20 40")
            << c.file;
    }
}

// Names kept as bytes, saved after edits, as LibreOffice reads them. LibreOffice
// reads no EVALUATE (it shows such a name as #NAME!()): it judges the decoded names beside them
// and the cells that call them.
TEST(KeptEditsInterop, JudgesReadKeptNamesAfterEdits)
{
    if (!Have("soffice") || !Have("unzip"))
        GTEST_SKIP() << "LibreOffice and unzip are needed";
    struct Case {
        const char* file;
        bool biff8;
        std::function<void(TXLSWorkbook&)> edit;
        std::vector<std::string> names; // LibreOffice's text of names; "Name=" for one left out
        std::vector<std::pair<std::pair<int, int>, std::string>> values;
    };
    const auto sheet1 = [](TXLSWorkbook& b) { return b.Worksheets().Item(1); };
    const Case cases[] = {
        // Kept calls name 2 through bytes the walk cannot follow: once First is gone it would call
        // itself, so it is left out and A1 (=Kept+0) keeps its value
        {"deleted",
         true,
         [](TXLSWorkbook& b) { b.Formulas().Names().FindByText(u"First")->Delete(); },
         {"Ok=Sheet1!$A$5", "Second=2", "Kept="},
         {{{0, 0}, "2"}, {{1, 0}, "7"}}},
        {"rows",
         true,
         [&](TXLSWorkbook& b) { sheet1(b)->Range("A2", "A3")->EntireRow()->Insert(Variant()); },
         {"Ok=Sheet1!$A$7", "First=1", "Kept="},
         {{{0, 0}, "2"}, {{3, 0}, "7"}, {{6, 0}, "7"}}},
        {"sheet",
         false,
         [](TXLSWorkbook& b) { b.Worksheets().Insert(1); },
         {"Ok=S2!$A$1"},
         {}},
    };
    testsupport::TempDir dir;
    std::string files;
    for (const Case& c : cases) {
        const std::filesystem::path original = dir / (std::string(c.file) + "-original.xls");
        ASSERT_NO_FATAL_FAILURE(macrocalls::WriteBook(
            original, c.biff8, c.biff8 ? keptedits::NamesBook() : keptedits::Biff5SheetsBook()));
        TXLSWorkbook book;
        ASSERT_EQ(book.Open(original), xlsOK) << c.file;
        c.edit(book);
        // written, also where a cell that calls a name left out keeps its value
        const int saved =
            book.SaveAsType(dir / (std::string(c.file) + ".xls"), c.biff8 ? xlsSaveBiff8 : xlsSaveBiff5);
        ASSERT_TRUE(saved == xlsOK || saved == xlsRecordsLeftOut) << c.file << " " << saved;
        files += " " + Quote(dir / (std::string(c.file) + ".xls"));
    }
    const std::string profile = " -env:UserInstallation=file://" + (dir / "profile").string() + " --headless ";
    const std::string log =
        Shell("cd " + Quote(dir.path()) + " && soffice" + profile + "--convert-to xlsx" + files + " && soffice" +
              profile + "--convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1' " + files);
    for (const Case& c : cases) {
        const std::string workbook =
            Shell("unzip -p " + Quote(dir / (std::string(c.file) + ".xlsx")) + " xl/workbook.xml");
        ASSERT_NE(workbook.find("<definedNames>"), std::string::npos) << c.file << "\n" << log;
        for (const std::string& name : c.names) {
            const std::string text = name.substr(0, name.find('='));
            const std::string refersTo = name.substr(name.find('=') + 1);
            const std::string tag = "name=\"" + text + "\" vbProcedure=\"false\">";
            const std::size_t at = workbook.find(tag);
            if (refersTo.empty()) {
                EXPECT_EQ(at, std::string::npos) << c.file << ": " << text;
                continue;
            }
            ASSERT_NE(at, std::string::npos) << c.file << ": " << text;
            EXPECT_EQ(workbook.substr(at + tag.size(), refersTo.size() + 1), refersTo + "<") << c.file;
        }
        const std::string csv = testsupport::readFile(dir / (std::string(c.file) + ".csv"));
        for (const auto& [cell, value] : c.values)
            EXPECT_EQ(CsvCell(csv, cell.first, cell.second), value) << c.file << " " << cell.first;
    }
}
