#include "../ExternalTools.h"
#include "TestSupport.h"
#include "xls/core/XLSResult.h"
#include "xls/model/Range.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"

#include <gtest/gtest.h>

#include <string>

// A sheet saved as an HTML page and as RTF, and a range as a page, read by LibreOffice: its Calc
// takes the pages' cells, its Writer the document's texts.

namespace fs = std::filesystem;

namespace {

using externaltools::Have;
using externaltools::Quote;
using externaltools::Shell;

TEST(SheetExportInterop, LibreOfficeReadsTheCellsOfThePagesAndTheDocument)
{
    if (!Have("soffice"))
        GTEST_SKIP() << "LibreOffice is not installed";
    TXLSWorkbook workbook;
    IXLSWorksheet* sheet = workbook.Worksheets().Add();
    sheet->SetValue(1, 1, Variant(u"name"));
    sheet->SetValue(1, 2, Variant(u"a, b"));
    sheet->SetValue(2, 1, Variant(2.5));
    sheet->SetValue(2, 2, Variant(u"caf\u00e9"));
    sheet->SetValue(2, 3, Variant(u"=B3*2"));
    sheet->SetValue(3, 4, Variant(u"corner"));

    testsupport::TempDir dir;
    ASSERT_EQ(sheet->SaveSheetAs(dir / "sheet.htm", xlsSaveHTML), xlsOK);
    ASSERT_EQ(sheet->Range("C3", "D3")->SaveAs(dir / "part.htm", xlsSaveHTML), xlsOK);
    ASSERT_EQ(sheet->SaveSheetAs(dir / "sheet.rtf", xlsSaveRTF), xlsOK);
    const std::string lo = "cd " + Quote(dir.path()) + " && soffice -env:UserInstallation=file://" +
                           (dir.path() / "lo").string() + " --headless ";
    Shell(lo + "--infilter='HTML (StarCalc)' --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1' "
               "sheet.htm part.htm");
    Shell(lo + "--convert-to 'txt:Text (encoded):UTF8' sheet.rtf");

    // The used range B2:E4, cell by cell; the no-break space of an empty cell reads as a blank.
    EXPECT_EQ(testsupport::readFile(dir / "sheet.csv"), "\"name\",\"a, b\",\" \",\" \"\n"
                                                        "2.5,\"caf\xc3\xa9\",5,\" \"\n"
                                                        "\" \",\" \",\" \",\"corner\"\n");
    EXPECT_EQ(testsupport::readFile(dir / "part.csv"), "\"caf\xc3\xa9\",5\n");
    const std::string text = testsupport::readFile(dir / "sheet.txt");
    std::size_t at = 0;
    for (const char* expected : {"name", "a, b", "2.5", "caf\xc3\xa9", "5", "corner"}) {
        const std::size_t found = text.find(expected, at);
        ASSERT_NE(found, std::string::npos) << expected << " in\n" << text;
        at = found + 1;
    }
}

} // namespace
