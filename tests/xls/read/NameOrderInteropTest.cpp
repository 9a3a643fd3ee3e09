// A workbook whose names refer to sheets' names of one text (through tNameX) and whose formula
// names cells by their labels, read and saved again: LibreOffice calculates our save as it
// calculates the file.
#include "KeptNamesBooks.h"
#include "ReadBack.h"

#include <sstream>

namespace {

namespace fs = std::filesystem;
using externaltools::CsvFields;
using externaltools::Have;
using externaltools::Quote;
using externaltools::Shell;
using namespace readback;

} // namespace

// LibreOffice resolves a name's reference to a sheet's name only from a NAME record it read
// before, and a label token only in a workbook that says its formulas use labels. Our saves (as
// read, and with a name added) keep both, so Dec Profit is 4321, SUM(Total) 390 and SUM(TwoSales)
// 60 in each.
TEST(NameOrderInterop, LibreOfficeCalculatesOurSavesAsTheFile)
{
    if (!Have("soffice"))
        GTEST_SKIP() << "LibreOffice is not installed";
    HandMade file;
    ASSERT_NO_FATAL_FAILURE(file.Open(keptnames::LabelsBook()));
    ASSERT_EQ(file.book.SaveAsType(file.again, xlsSaveBiff8), xlsOK);
    ASSERT_TRUE(file.book.Formulas().Names().AddName(u"Added", u"=One!$A$1", true));
    const fs::path added = file.dir / "added.xls";
    ASSERT_EQ(file.book.SaveAsType(added, xlsSaveBiff8), xlsOK);

    // one LibreOffice for the three files: each sheet as comma-separated values, calculated anew
    int status = 0;
    const std::string log =
        Shell("cd " + Quote(file.dir.path()) + " && soffice -env:UserInstallation=file://" +
                  (file.dir / "profile").string() +
                  " --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,"
                  "false,false,-1' --outdir lo " +
                  Quote(file.original) + " " + Quote(file.again) + " " + Quote(added),
              &status);
    ASSERT_EQ(status, 0) << log;
    for (const char* name : {"original", "again", "added"}) {
        const fs::path csv = file.dir / "lo" / (std::string(name) + "-One.csv");
        ASSERT_TRUE(fs::exists(csv)) << log;
        std::istringstream in(ReadText(csv));
        std::vector<std::string> column;
        for (std::string line; std::getline(in, line);) {
            const std::vector<std::string> fields = CsvFields(line);
            column.push_back(fields.size() > 4 ? fields[4] : "");
        }
        EXPECT_EQ(column, (std::vector<std::string>{"4321", "390", "60"})) << name;
    }
}
