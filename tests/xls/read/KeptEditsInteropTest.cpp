// LibreOffice calculates a data table saved after edits around it from the TABLE record as the
// edits left it.
#include "../ExternalTools.h"
#include "KeptEditsBooks.h"
#include "xls/core/XLSResult.h"
#include "xls/model/Range.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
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
    testsupport::TempDir dir;
    const std::filesystem::path original = dir / "original.xls";
    ASSERT_NO_FATAL_FAILURE(macrocalls::WriteBook(original, true, keptedits::DataTableBook()));
    std::string files;
    for (const Case& c : cases) {
        TXLSWorkbook book;
        ASSERT_EQ(book.Open(original), xlsOK);
        c.edit(book);
        ASSERT_EQ(book.SaveAsType(dir / (std::string(c.file) + ".xls"), xlsSaveBiff8), xlsOK) << c.file;
        files += " " + Quote(dir / (std::string(c.file) + ".xls"));
    }
    const std::string log = Shell(
        "cd " + Quote(dir.path()) + " && soffice -env:UserInstallation=file://" + (dir / "profile").string() +
        " --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1' " + files);
    for (const Case& c : cases) {
        const std::string csv = testsupport::readFile(dir / (std::string(c.file) + ".csv"));
        ASSERT_FALSE(csv.empty()) << c.file << "\n" << log;
        // the row inserted inside the table leaves its cells as values, one row apart
        const int second = c.row + (std::string(c.file) == "inside" ? 2 : 1);
        EXPECT_EQ(CsvCell(csv, c.row, c.column), "10") << c.file;
        EXPECT_EQ(CsvCell(csv, second, c.column), "20") << c.file;
    }
}
