// Array constants of defined names, as gnumeric writes them (the values follow the name's tokens,
// outside their counted size), read and saved again with `xlsbench resave`: xlrd finds the same
// formula bytes, our reader the same values and gnumeric the same result when it recalculates.
#include "../ExternalTools.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

using externaltools::Have;
using externaltools::Quote;
using externaltools::Shell;
using externaltools::Xlsbench;

namespace {

// A name Arr={1,2,3} and A1=SUM(Arr), in gnumeric's own file format.
const char* arrayName = R"(<?xml version="1.0" encoding="UTF-8"?>
<gnm:Workbook xmlns:gnm="http://www.gnumeric.org/v10.dtd">
  <gnm:SheetNameIndex><gnm:SheetName>Sheet1</gnm:SheetName></gnm:SheetNameIndex>
  <gnm:Names>
    <gnm:Name><gnm:name>Arr</gnm:name><gnm:value>{1,2,3}</gnm:value><gnm:position>A1</gnm:position></gnm:Name>
  </gnm:Names>
  <gnm:Sheets>
    <gnm:Sheet>
      <gnm:Name>Sheet1</gnm:Name>
      <gnm:MaxCol>1</gnm:MaxCol><gnm:MaxRow>1</gnm:MaxRow>
      <gnm:Cells><gnm:Cell Row="0" Col="0">=SUM(Arr)</gnm:Cell></gnm:Cells>
    </gnm:Sheet>
  </gnm:Sheets>
</gnm:Workbook>
)";

// The formula of the name Arr as xlrd reads it: "<size of the tokens> <all bytes as hex>".
std::string XlrdArr(const std::filesystem::path& file)
{
    return Shell("/usr/bin/python3 -c \"import sys, xlrd\n"
                 "b = xlrd.open_workbook(sys.argv[1])\n"
                 "n = b.name_map['arr'][0]\n"
                 "print(n.basic_formula_len, n.raw_formula.hex())\" " +
                 Quote(file));
}

} // namespace

TEST(ArrayConstantsInterop, GnumericArrayNameKeepsItsValues)
{
    if (!Have("ssconvert"))
        GTEST_SKIP() << "gnumeric is needed";
    testsupport::TempDir dir;
    std::ofstream(dir / "arr.gnumeric") << arrayName;
    for (const char* type : {"excel_biff8", "excel_biff7"}) {
        SCOPED_TRACE(type);
        const std::filesystem::path file = dir / (std::string(type) + ".xls");
        const std::filesystem::path again = dir / (std::string(type) + "-again.xls");
        Shell("ssconvert " + Quote(dir / "arr.gnumeric") + " " + Quote(file) + " -T Gnumeric_Excel:" + type);
        ASSERT_TRUE(std::filesystem::exists(file));
        // 8 bytes of tokens (the array token), then the values: header and three numbers.
        const std::string original = XlrdArr(file);
        ASSERT_EQ(original.size(), std::string("8 \n").size() + 2 * 38) << original;

        int status = 0;
        Shell(Xlsbench() + " resave " + Quote(file) + " " + Quote(again), &status);
        ASSERT_EQ(status, 0);
        const std::string saved = XlrdArr(again);
        ASSERT_EQ(saved.size(), original.size()) << saved;
        // The array token's seven reserved bytes need not match; the values must.
        EXPECT_EQ(saved.substr(0, 4), original.substr(0, 4));
        EXPECT_EQ(saved.substr(2 + 16), original.substr(2 + 16));

        const std::string json = Shell(Xlsbench() + " read " + Quote(again), &status);
        ASSERT_EQ(status, 0) << json;
        EXPECT_NE(json.find(R"x("name": "Arr", "sheet": null, "formula": "{1,2,3}")x"), std::string::npos)
            << json;
        EXPECT_NE(json.find(R"x("f": "SUM(Arr)")x"), std::string::npos) << json;
        EXPECT_EQ(
            Shell("{ ssconvert --recalc " + Quote(again) + " fd://1 -T Gnumeric_stf:stf_csv 2>/dev/null; }"),
            "6\n");
    }
}
