#include "../ExternalTools.h"
#include "TestSupport.h"
#include "xls/drawing/Shapes.h"
#include "xls/model/Range.h"
#include "xls/model/SheetParts.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"
#include "xls/read/Reader.h"

#include <gtest/gtest.h>

// The autofilter's drop-down arrows as xlrd and olefile find them in the records, and the filter as
// LibreOffice takes it over into its own formats and back.

namespace fs = std::filesystem;

namespace {

using externaltools::Have;
using externaltools::Quote;
using externaltools::Shell;

std::string Arrows(const fs::path& file, int* status = nullptr)
{
    return Shell("/usr/bin/python3 " +
                     Quote(testsupport::sourceDir() / "tests/xls/sheet/dropdowns_check.py") + " " +
                     Quote(file),
                 status);
}

// Sheet "Stock": a table A1:C6 with the filter on it; sheet "Parts": a table B3:E5 with the filter.
void Build(TXLSWorkbook& book)
{
    IXLSWorksheet& stock = *book.Worksheets().Add();
    stock.SetName(u"Stock");
    const char16_t* heads[] = {u"Length", u"Count", u"Grade"};
    for (int c = 0; c < 3; ++c)
        stock.SetValue(0, c, Variant(heads[c]));
    for (int r = 1; r < 6; ++r) {
        stock.SetValue(r, 0, Variant(1000.0 * r));
        stock.SetValue(r, 1, Variant(static_cast<double>(r % 3)));
        stock.SetValue(r, 2, Variant(r % 2 ? u"A" : u"B"));
    }
    stock.Range("A1", "C6")->AutoFilter();
    IXLSWorksheet& parts = *book.Worksheets().Add();
    parts.SetName(u"Parts");
    for (int c = 1; c < 5; ++c)
        for (int r = 2; r < 5; ++r)
            parts.SetValue(r, c, Variant(static_cast<double>(r * 10 + c)));
    parts.Range("B3", "E5")->AutoFilter();
}

const char* ourArrows = "Stock 0 0\nStock 0 1\nStock 0 2\nParts 2 1\nParts 2 2\nParts 2 3\nParts 2 4\n";

// Our file, the same read and saved again, and LibreOffice's own BIFF8 file of it read and saved
// again: each filtered column has its one arrow on the filter's first row.
TEST(AutofilterDropDownInterop, ArrowsInTheRecords)
{
    testsupport::TempDir dir;
    TXLSWorkbook book;
    Build(book);
    ASSERT_EQ(book.SaveAsType(dir / "ours.xls", xlsSaveBiff8), 1);
    int status = -1;
    std::string out = Arrows(dir / "ours.xls", &status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_EQ(out, ourArrows);
    const std::string ole =
        Shell("/usr/bin/python3 " + Quote(testsupport::sourceDir() / "tests/xls/olefile_check.py") + " " +
                  Quote(dir / "ours.xls"),
              &status);
    EXPECT_EQ(status, 0) << ole;

    TXLSWorkbook read;
    BiffVersion version{};
    ASSERT_EQ(ReadWorkbookFile(read, dir / "ours.xls", std::nullopt, version), 1);
    ASSERT_EQ(read.SaveAsType(dir / "again.xls", xlsSaveBiff8), 1);
    EXPECT_EQ(Arrows(dir / "again.xls"), ourArrows);

    if (!Have("soffice"))
        GTEST_SKIP() << "no LibreOffice";
    Shell("cd " + Quote(dir.path()) + " && mkdir lo && soffice -env:UserInstallation=file://" +
          (dir / "profile").string() + " --headless --convert-to 'xls:MS Excel 97' --outdir lo ours.xls");
    ASSERT_TRUE(fs::exists(dir / "lo/ours.xls"));
    // LibreOffice writes the arrows of the filters it read.
    EXPECT_EQ(Arrows(dir / "lo/ours.xls"), ourArrows);
    TXLSWorkbook theirs;
    ASSERT_EQ(ReadWorkbookFile(theirs, dir / "lo/ours.xls", std::nullopt, version), 1);
    for (int i = 1; i <= 2; ++i) {
        const TXLSAutofilter& filter = theirs.Worksheets().Item(i)->Parts().Autofilter();
        ASSERT_TRUE(filter.IsActive()) << i;
        for (int c = 0; c < filter.ColumnCount(); ++c) {
            ASSERT_TRUE(filter.Item(c)->dropDown) << i << " " << c;
            EXPECT_TRUE(filter.Item(c)->dropDown->objectRead) << "LibreOffice's own arrow";
        }
    }
    ASSERT_EQ(theirs.SaveAsType(dir / "theirs.xls", xlsSaveBiff8), 1);
    EXPECT_EQ(Arrows(dir / "theirs.xls"), ourArrows);
}

// LibreOffice takes the filters over into its own formats with their ranges and buttons.
TEST(AutofilterDropDownInterop, LibreOfficeKeepsTheFilters)
{
    if (!Have("soffice") || !Have("unzip"))
        GTEST_SKIP() << "no LibreOffice or unzip";
    testsupport::TempDir dir;
    TXLSWorkbook book;
    Build(book);
    ASSERT_EQ(book.SaveAsType(dir / "ours.xls", xlsSaveBiff8), 1);
    Shell("cd " + Quote(dir.path()) + " && soffice -env:UserInstallation=file://" +
          (dir / "profile").string() +
          " --headless --convert-to ods ours.xls && soffice -env:UserInstallation=file://" +
          (dir / "profile").string() + " --headless --convert-to xlsx ours.xls");
    int status = -1;
    const std::string content = Shell("unzip -p " + Quote(dir / "ours.ods") + " content.xml", &status);
    ASSERT_EQ(status, 0) << content;
    EXPECT_NE(content.find("table:target-range-address=\"Stock.A1:Stock.C6\""), std::string::npos) << content;
    EXPECT_NE(content.find("table:target-range-address=\"Parts.B3:Parts.E5\""), std::string::npos) << content;
    EXPECT_NE(content.find("table:display-filter-buttons=\"true\""), std::string::npos) << content;
    const std::string first =
        Shell("unzip -p " + Quote(dir / "ours.xlsx") + " xl/worksheets/sheet1.xml", &status);
    ASSERT_EQ(status, 0) << first;
    EXPECT_NE(first.find("<autoFilter ref=\"A1:C6\""), std::string::npos) << first;
    const std::string second =
        Shell("unzip -p " + Quote(dir / "ours.xlsx") + " xl/worksheets/sheet2.xml", &status);
    ASSERT_EQ(status, 0) << second;
    EXPECT_NE(second.find("<autoFilter ref=\"B3:E5\""), std::string::npos) << second;
}

} // namespace
