// 3-D references over ranges of sheets in BIFF5 files of ours, recalculated by gnumeric and
// LibreOffice.
#include "../ExternalTools.h"
#include "TestSupport.h"

#include "xls/core/XLSResult.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using externaltools::Have;
using externaltools::Quote;
using externaltools::Shell;

namespace {

std::string ReadText(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

// A1 holds 1, 21 and 300 on three sheets; the second sheet sums them over ranges of sheets. Both
// programs recalculate (ssconvert --recalc; LibreOffice recalculates BIFF files on load).
// LibreOffice finds every sheet of each range. gnumeric takes a range's last sheet from the
// EXTERNSHEET entry that its 0-based position numbers, one sheet short in the tables where entry k
// names sheet k (its own BIFF5 files among them), so it is asked only for single sheets.
TEST(SheetRangeInterop, Biff5SheetRangesRecalculateInBothPrograms)
{
    const bool gnumeric = Have("ssconvert"), libreoffice = Have("soffice");
    if (!gnumeric && !libreoffice)
        GTEST_SKIP() << "gnumeric or LibreOffice is needed";
    testsupport::TempDir dir;
    TXLSWorkbook book;
    IXLSWorkSheets& sheets = book.Worksheets();
    for (double value : {1.0, 21.0, 300.0})
        sheets.Add()->SetValue(0, 0, value);
    IXLSWorksheet* sheet = sheets.Item(2);
    sheet->SetValue(0, 1, u"=SUM(Sheet1:Sheet2!A1)");
    sheet->SetValue(0, 2, u"=SUM(Sheet1:Sheet3!A1)");
    sheet->SetValue(0, 3, u"=SUM(Sheet2:Sheet3!A1:A2)");
    sheet->SetValue(0, 4, u"=Sheet3!A1+Sheet1!A1");
    const std::filesystem::path file = dir / "ranges.xls";
    ASSERT_EQ(book.SaveAsType(file, xlsSaveBiff5), xlsOK);
    // the first row of the second sheet
    const std::string want = "21,22,322,321,301";
    if (gnumeric) {
        Shell("cd " + Quote(dir.path()) + " && ssconvert --recalc -S ranges.xls gnumeric-%n.csv");
        const std::string text = ReadText(dir / "gnumeric-1.csv");
        const std::string row = text.substr(0, text.find('\n'));
        EXPECT_EQ(row.substr(row.rfind(',') + 1), "301") << "gnumeric";
    }
    if (libreoffice) {
        Shell("cd " + Quote(dir.path()) + " && soffice -env:UserInstallation=file://" + dir.path().string() +
              "/profile --headless --convert-to "
              "'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,2' "
              "--outdir lo ranges.xls");
        const std::string row = ReadText(dir / "lo/ranges-Sheet2.csv");
        EXPECT_EQ(row.substr(0, row.find_first_of("\r\n")), want) << "LibreOffice";
    }
}
