#include "SheetFeatures.h"
#include "xls/read/Reader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

// Hyperlinks written as BIFF8 come back through the reader with their targets and screen tips.

namespace {

TEST(SheetFeaturesRead, LinksComeBackFromTheirRecords)
{
    TXLSWorkbook written;
    sheetfeatures::Build(written);
    std::vector<std::uint8_t> file;
    ASSERT_EQ(written.SaveToStreamType(file, xlsSaveBiff8), 1);

    TXLSWorkbook read;
    std::istringstream in(std::string(file.begin(), file.end()));
    int version = 0;
    ASSERT_EQ(ReadWorkbookStream(read, in, std::nullopt, version), 1);
    IXLSWorksheet* sheet = read.Worksheets().Item(1);
    ASSERT_TRUE(sheet && sheet->PartsIfAny());
    const TXLSCustomHyperlinks& links = sheet->PartsIfAny()->Hyperlinks();
    const TXLSCustomHyperlinks& original = written.Worksheets().Item(1)->PartsIfAny()->Hyperlinks();
    ASSERT_EQ(links.Count(), original.Count());
    for (int i = 1; i <= links.Count(); ++i) {
        SCOPED_TRACE(i);
        const TXLSCustomHyperlink& a = *links.Item(i);
        const TXLSCustomHyperlink& b = *original.Item(i);
        EXPECT_EQ(a.kind, b.kind);
        EXPECT_EQ(a.Address(), b.Address());
        EXPECT_EQ(a.SubAddress(), b.SubAddress());
        EXPECT_EQ(a.TextToDisplay(), b.TextToDisplay());
        EXPECT_EQ(a.screenTip, b.screenTip);
        EXPECT_EQ(a.firstRow, b.firstRow);
        EXPECT_EQ(a.firstColumn, b.firstColumn);
        EXPECT_EQ(sheet->GetValue(a.firstRow, a.firstColumn).asString(), b.TextToDisplay());
    }
}

} // namespace
