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

// One row of tab-separated cells made into a workbook by gnumeric in an Excel format
// (excel_biff8, excel_biff7).
std::filesystem::path GnumericBook(const std::filesystem::path& dir, const std::string& row,
                                   const std::string& type)
{
    const std::filesystem::path tsv = dir / (type + ".tsv"), file = dir / (type + ".xls");
    std::ofstream(tsv) << row << "\n";
    Shell("ssconvert -I Gnumeric_stf:stf_csvtab " + Quote(tsv) + " " + Quote(file) +
          " -T Gnumeric_Excel:" + type);
    return file;
}

// The cells of a workbook in gnumeric's own format, with the formulas as gnumeric writes them.
std::string GnumericCells(const std::filesystem::path& file)
{
    return Shell("ssconvert " + Quote(file) + " fd://1 -T Gnumeric_XmlIO:sax | zcat");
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

// gnumeric's formulas in BIFF8 and BIFF5: error constants as tErr tokens; IFERROR, newer than its
// file formats, as a call through the hidden function name "_xlfn.IFERROR", a NAME without a
// formula (tName, the arguments, tFuncVar 255), with the cached text result in a STRING record.
TEST(KeptFormulasInterop, GnumericFormulasSurviveAResave)
{
    if (!Have("ssconvert"))
        GTEST_SKIP() << "gnumeric is needed";
    struct Case {
        const char* what;
        const char* row;  // tab-separated cells
        const char* xlrd; // what xlrd reads of them
        std::vector<const char*> ours, gnumerics;
    };
    const Case cases[] = {
        // 5: an error (42 #N/A), 4: a boolean
        {"error constants",
         "1\t=IF(A1>0,#N/A,2)\t=IF(A1<0,#DIV/0!,2)\t=ISNA(#N/A)",
         "2:1.0 5:42 2:2.0 4:1\n",
         {R"x("f": "IF(A1>0;#N/A;2)")x", R"x("f": "IF(A1<0;#DIV/0!;2)")x", R"x("f": "ISNA(#N/A)")x"},
         {"=if(A1&gt;0,#N/A,2)", "=if(A1&lt;0,#DIV/0!,2)", "=isna(#N/A)"}},
        {"IFERROR",
         "1\t=IFERROR(1/0,\"caught\")\t=IFERROR(A1*2,\"x\")",
         "2:1.0 1:'caught' 2:2.0\n",
         {R"x("name": "_xlfn.IFERROR")x", R"x("v": "caught", "f": "_xlfn.IFERROR(1/0;\"caught\")")x",
          R"x("v": 2, "f": "_xlfn.IFERROR(A1*2;\"x\")")x"},
         {"=iferror(1/0,&quot;caught&quot;)", "=iferror(A1*2,&quot;x&quot;)"}},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases)
        for (const std::string type : {"excel_biff8", "excel_biff7"}) {
            SCOPED_TRACE(std::string(c.what) + " " + type);
            const std::filesystem::path file = GnumericBook(dir.path(), c.row, type);
            const std::filesystem::path again = dir / (type + "-again.xls");
            ASSERT_TRUE(std::filesystem::exists(file));
            ASSERT_EQ(XlrdRow(file), c.xlrd);

            int status = 0;
            Shell(Xlsbench() + " resave " + Quote(file) + " " + Quote(again), &status);
            ASSERT_EQ(status, 0);
            // cells, which of them are formulas, and names as xlrd reads both
            EXPECT_EQ(Shell("/usr/bin/python3 " +
                            Quote(testsupport::sourceDir() / "tests/xls/read/resave_check.py") + " " +
                            Quote(file) + " " + Quote(again)),
                      "same\n");
            const std::string json = Shell(Xlsbench() + " read " + Quote(again), &status);
            ASSERT_EQ(status, 0) << json;
            for (const char* text : c.ours)
                EXPECT_NE(json.find(text), std::string::npos) << text << "\n" << json;
            const std::string cells = GnumericCells(again);
            for (const char* text : c.gnumerics)
                EXPECT_NE(cells.find(text), std::string::npos) << text << "\n" << cells;
        }
}
