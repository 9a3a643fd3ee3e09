// What a BIFF5 file holds of content longer than Excel 95 types, judged by xlrd, LibreOffice and
// gnumeric: a text of 300 characters goes whole into its cell, and a formula too long for the file
// is its value.

#include "../ExternalTools.h"

#include "TestSupport.h"
#include "xls/core/XLSCodePage.h"
#include "xls/core/XLSResult.h"
#include "xls/model/Range.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using externaltools::CsvFields;
using externaltools::Have;
using externaltools::Quote;
using externaltools::Shell;

namespace {

// The first line of comma-separated values of a file.
std::vector<std::string> FirstRow(const fs::path& csv)
{
    // If the file cannot be opened the line stays empty, and the comparison with the wanted fields
    // fails in the caller.
    std::ifstream in(csv);
    std::string line;
    std::getline(in, line);
    return CsvFields(line);
}

} // namespace

TEST(LongContentInterop, ReadersSeeTheWholeTextAndTheValueOfAFormulaTooLong)
{
    testsupport::TempDir dir;
    std::string text;
    // Counting from 1000 keeps the numbers at four digits, so each piece is 10 characters and 30
    // pieces make 300, past the 255 that Excel 95 types.
    for (int i = 0; i < 30; ++i)
        text += "text " + std::to_string(1000 + i) + " ";
    ASSERT_EQ(text.size(), 300u);
    // 450 references joined by 449 plus signs. At 4 bytes a reference and 1 an addition that is
    // 2249 bytes of tokens, more than the 2080 of a BIFF5 record. With B1 at 7 the value is 450 *
    // 7 = 3150.
    std::u16string formula = u"=B1";
    for (int i = 1; i < 450; ++i)
        formula += u"+B1";
    TXLSWorkbook book;
    IXLSWorksheet* sheet = book.Worksheets().Add();
    sheet->Range("A1", "A1")->SetValue(Variant(Utf8ToWide(text)));
    sheet->Range("B1", "B1")->SetValue(Variant(7.0));
    sheet->Range("C1", "C1")->SetValue(Variant(formula));
    const fs::path file = dir / "long.xls";
    ASSERT_EQ(book.SaveAsType(file, xlsSaveBiff5), xlsRecordsLeftOut);
    // Only the formula is counted as left out; the text of 300 characters is not.
    EXPECT_EQ(book.LastSaveLeftOut(), (TXLSLeftOut{0, 1, 0}));
    const std::vector<std::string> want = {text, "7", "3150"};

    int status = 0;
    // The %g turns the floats 7.0 and 3150.0 into "7" and "3150", the form the CSV exports are
    // also expected to have.
    const std::string xlrd =
        Shell("/usr/bin/python3 -c \"import sys, xlrd\n"
              "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
              "print(','.join('%g' % v if isinstance(v, float) else v for v in s.row_values(0)))\" " +
                  Quote(file),
              &status);
    ASSERT_EQ(status, 0) << xlrd;
    EXPECT_EQ(xlrd, text + ",7,3150\n");

    // The other two readers are optional and skipped where they are not installed; xlrd is
    // required.
    if (Have("soffice")) {
        // The filter options are character codes for comma and double quote, then 76 for UTF-8.
        // The relative "lo" directory is created under the directory entered by cd.
        const std::string log = Shell("cd " + Quote(dir.path()) + " && soffice -env:UserInstallation=file://" +
                                          (dir / "profile").string() +
                                          " --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76'"
                                          " --outdir lo " +
                                          Quote(file),
                                      &status);
        ASSERT_EQ(status, 0) << log;
        EXPECT_EQ(FirstRow(dir / "lo" / "long.csv"), want) << log;
    }
    if (Have("ssconvert")) {
        const std::string log =
            Shell("ssconvert -T Gnumeric_stf:stf_csv " + Quote(file) + " " + Quote(dir / "gnumeric.csv"), &status);
        ASSERT_EQ(status, 0) << log;
        EXPECT_EQ(FirstRow(dir / "gnumeric.csv"), want) << log;
    }
}
