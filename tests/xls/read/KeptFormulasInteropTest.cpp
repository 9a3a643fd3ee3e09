// Formulas that call functions outside the function table and formulas with error constants, as
// LibreOffice and gnumeric write them, read and saved again with `xlsbench resave`: xlrd finds
// their values and the programs their formulas.
#include "../ExternalTools.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

using externaltools::Have;
using externaltools::Quote;
using externaltools::Shell;
using externaltools::Xlsbench;

namespace {

// The first row of the first sheet as xlrd reads it, "type:value" per cell; with names, a second
// line with the names of the workbook.
std::string XlrdRow(const std::filesystem::path& file, bool names = false)
{
    return Shell("/usr/bin/python3 -c \"import sys, xlrd\n"
                 "b = xlrd.open_workbook(sys.argv[1])\n"
                 "s = b.sheet_by_index(0)\n"
                 "print(' '.join('%d:%r' % (c.ctype, c.value) for c in s.row(0)))\n"
                 "if sys.argv[2] == '1': print(' '.join(n.name for n in b.name_obj_list))\" " +
                 Quote(file) + (names ? " 1" : " 0"));
}

} // namespace

// LibreOffice writes FLOOR.MATH and CEILING.MATH as calls through hidden function names
// "_xlfn.FLOOR.MATH" (NAME records with the function bits, tName, tFuncVar 255).
TEST(KeptFormulasInterop, LibreOfficeFunctionNamesSurviveAResave)
{
    if (!Have("soffice"))
        GTEST_SKIP() << "LibreOffice is needed";
    testsupport::TempDir dir;
    std::ofstream(dir / "calls.csv") << "1,=FLOOR.MATH(2.5),=CEILING.MATH(2.5),=FLOOR.MATH(-2.5)+1\n";
    const std::string soffice = "cd " + Quote(dir.path()) + " && soffice -env:UserInstallation=file://" +
                                dir.path().string() + "/profile --headless ";
    Shell(soffice + "--infilter='CSV:44,34,76,1,,,,,,true' --convert-to 'xls:MS Excel 97' calls.csv");
    ASSERT_TRUE(std::filesystem::exists(dir / "calls.xls"));
    const std::string original = XlrdRow(dir / "calls.xls", true);
    ASSERT_EQ(original, "2:1.0 2:2.0 2:3.0 2:-2.0\n_xlfn.FLOOR.MATH _xlfn.CEILING.MATH\n");

    int status = 0;
    const std::string json = Shell(Xlsbench() + " read " + Quote(dir / "calls.xls"), &status);
    ASSERT_EQ(status, 0) << json;
    for (const char* text : {R"x("f": "_xlfn.FLOOR.MATH(2.5)")x", R"x("f": "_xlfn.CEILING.MATH(2.5)")x",
                             R"x("f": "_xlfn.FLOOR.MATH(-2.5)+1")x"})
        EXPECT_NE(json.find(text), std::string::npos) << text << "\n" << json;

    Shell(Xlsbench() + " resave " + Quote(dir / "calls.xls") + " " + Quote(dir / "again.xls"), &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(XlrdRow(dir / "again.xls", true), original);
    Shell(soffice + "--convert-to fods again.xls");
    std::ifstream in(dir / "again.fods");
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char* text : {"of:=COM.MICROSOFT.FLOOR.MATH(2.5)", "of:=COM.MICROSOFT.CEILING.MATH(2.5)",
                             "of:=COM.MICROSOFT.FLOOR.MATH(-2.5)+1"})
        EXPECT_NE(saved.find(text), std::string::npos) << text;
}

// gnumeric writes error constants inside formulas as tErr tokens, in BIFF8 and BIFF5.
TEST(KeptFormulasInterop, ErrorConstantsSurviveAResave)
{
    if (!Have("ssconvert"))
        GTEST_SKIP() << "gnumeric is needed";
    testsupport::TempDir dir;
    std::ofstream(dir / "errors.tsv") << "1\t=IF(A1>0,#N/A,2)\t=IF(A1<0,#DIV/0!,2)\t=ISNA(#N/A)\n";
    for (const char* type : {"excel_biff8", "excel_biff7"}) {
        SCOPED_TRACE(type);
        const std::filesystem::path file = dir / (std::string(type) + ".xls");
        const std::filesystem::path again = dir / (std::string(type) + "-again.xls");
        Shell("ssconvert -I Gnumeric_stf:stf_csvtab " + Quote(dir / "errors.tsv") + " " + Quote(file) +
              " -T Gnumeric_Excel:" + type);
        ASSERT_TRUE(std::filesystem::exists(file));
        const std::string original = XlrdRow(file);
        // 5: an error (42 #N/A), 4: a boolean
        ASSERT_EQ(original, "2:1.0 5:42 2:2.0 4:1\n");

        int status = 0;
        const std::string json = Shell(Xlsbench() + " read " + Quote(file), &status);
        ASSERT_EQ(status, 0) << json;
        for (const char* text :
             {R"x("f": "IF(A1>0;#N/A;2)")x", R"x("f": "IF(A1<0;#DIV/0!;2)")x", R"x("f": "ISNA(#N/A)")x"})
            EXPECT_NE(json.find(text), std::string::npos) << text << "\n" << json;

        Shell(Xlsbench() + " resave " + Quote(file) + " " + Quote(again), &status);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(XlrdRow(again), original);
        const std::string cells = Shell("ssconvert " + Quote(again) + " fd://1 -T Gnumeric_XmlIO:sax | zcat");
        for (const char* text : {"=if(A1&gt;0,#N/A,2)", "=if(A1&lt;0,#DIV/0!,2)", "=isna(#N/A)"})
            EXPECT_NE(cells.find(text), std::string::npos) << text << "\n" << cells;
    }
}
