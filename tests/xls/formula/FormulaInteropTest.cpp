/*
 * Builds one workbook with the sheets "Data" and "Calc", saves it as BIFF5 and as BIFF8, and has
 * outside programs judge the two files. The table of checks drives everything: each entry becomes
 * a formula cell in column C, and its expected value is stored under the same row. Gnumeric and
 * LibreOffice recalculate the files into CSV, whose third field is compared row by row, while xlrd
 * lists the defined names with scope and area. The tests share the files through Books(), which
 * builds them on first use, and each test first asserts that the build reported no error.
 */
#include "xls/core/XLSCodePage.h"
#include "xls/formula/FormulaBook.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"

#include "../ExternalTools.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;
using externaltools::CsvFields;
using externaltools::Have;
using externaltools::Quote;
using externaltools::Shell;

namespace {

// One formula and the result expected from it. The sheet number is 1-based, while the expected
// lists and the CSV comparison count sheets from 0.
struct Check {
    int sheet; // 1 "Data", 2 "Calc"
    // Arguments are separated by semicolons. Operators of equal rank go left to right, so =2^3^2
    // is 8^2 = 64, and a sign binds tighter than a power, so =-2^2 is (-2)^2 = 4.
    const char* formula;
    const char* value; // as the recalculating program shows it
    int skip = 0;      // judges that cannot tell, see below
};

// Bit flags, so that one check can name several judges in its skip field. A new judge needs the
// next free bit.
enum Judge {
    // LibreOffice reads a BIFF5 reference to a sheet-level name as one to a workbook name.
    libreOfficeBiff5 = 1,
    // Gnumeric keeps a range of sheets read from a BIFF file but calculates over its first sheet only.
    gnumeric = 2,
};

// Formula cells go to column C of their sheet, one row each, in this order.
const Check checks[] = {
    {2, "=1+2*3", "7"},
    {2, "=(1+2)*3", "9"},
    {2, "=2^3^2", "64"},
    {2, "=-2^2", "4"},
    {2, "=10/4-1", "1.5"},
    {2, "=50%", "0.5"},
    {2, "=+3-  -2", "5"},
    {2, "=1<2", "TRUE"},
    {2, "=3>=3", "TRUE"},
    {2, "=2<=1", "FALSE"},
    {2, "=1<>1", "FALSE"},
    {2, "=(\"b\"=\"a\")=FALSE", "TRUE"},
    {2, "=\"x\"&\"y\"=\"xy\"", "TRUE"},
    {2, "=Data!B1&Data!B2", "abcd"},
    {2, "=\"say \"\"hi\"\"\"&\" \"&1.5", "say \"hi\" 1.5"},
    // Functions with value, reference and array arguments.
    {2, "=ROUND(2.567;2)", "2.57"},
    {2, "=ROUND(PI();4)", "3.1416"},
    {2, "=ABS(-3)+MOD(7;3)", "4"},
    {2, "=LEN(\"hello\")", "5"},
    {2, "=IF(Data!A1>1;\"big\";\"small\")", "big"},
    {2, "=IF(Data!A1>5;1;B1)", "5"},
    {2, "=CHOOSE(2;10;20;30)", "20"},
    {2, "=AND(TRUE;NOT(false))", "TRUE"},
    {2, "=UPPER(MID(\"abcdef\";2;3))", "BCD"},
    {2, "=SUM(Data!A1:A3)", "9"},
    {2, "=COUNT(Data!A1:A3)+MAX(Data!A1:A3)", "7"},
    {2, "=INDEX(Data!A1:A3;2)", "3"},
    {2, "=VLOOKUP(4;Data!A1:A3;1;FALSE)", "4"},
    {2, "=MATCH(4;Data!A1:A3;0)", "3"},
    {2, "=SUMIF(Data!A1:A3;\">2\")", "7"},
    {2, "=ROWS(Data!A1:B3)*COLUMNS(Data!A1:B3)", "6"},
    {2, "=SUMPRODUCT(Data!A1:A3;Data!A1:A3)", "29"},
    // Absolute and mixed references, areas, whole rows and columns, 3-D references.
    {2, "=B1*2", "10"},
    {2, "=$B$1+B$2+$B2", "17"},
    {2, "=SUM(B1:$B$2)", "11"},
    {2, "=Data!$A$1+Data!A$2+Data!$A3", "9"},
    {2, "=SUM(Data!A:A)", "9"},
    {2, "=SUM(Data!1:1)", "4"}, // C1 holds =Local
    {2, "=SUM(Data:Calc!A2:B2)", "9", gnumeric},
    {2, "=SUM('Data'!A2;Calc!B2)", "9"},
    // Defined names: workbook level, the sheet's own level hiding it, an area.
    {2, "=Rate*2", "6"},
    {2, "=Local", "4", libreOfficeBiff5},
    {2, "=SUM(Block)", "9"},
    {1, "=Local", "2"},
    {1, "=Rate+Local", "5"},
    {1, "=SUM(Data:Calc!B2)", "6", gnumeric},
};

struct Files {
    testsupport::TempDir dir;
    fs::path biff5, biff8;
    // Per sheet (0-based) and row (0-based) of column C, the expected value.
    std::vector<std::vector<std::string>> expected{2};
    // Collects what went wrong while building, because the fatal assertions of GoogleTest cannot
    // be used in a constructor. Empty means that the files can be judged.
    std::string buildError;

    Files()
    {
        TXLSWorkbook book;
        IXLSWorkSheets& sheets = book.Worksheets();
        IXLSWorksheet* data = sheets.Add();
        IXLSWorksheet* calc = sheets.Add();
        data->SetName(u"Data");
        calc->SetName(u"Calc");
        // SetValue takes row, then column, both from 0. A1:A3 hold 2, 3 and 4, so their sum is 9
        // and SUMPRODUCT of the area with itself is 4+9+16 = 29.
        data->SetValue(0, 0, 2);
        data->SetValue(1, 0, 3);
        data->SetValue(2, 0, 4);
        data->SetValue(0, 1, u"ab");
        data->SetValue(1, 1, u"cd");
        calc->SetValue(0, 0, u"label"); // the CSV of every sheet starts at column A
        // B1 and B2 of Calc are 5 and 6. With $B$1+B$2+$B2 this gives 5+6+6 = 17.
        calc->SetValue(0, 1, 5);
        calc->SetValue(1, 1, 6);
        // The print area B1:C4, as 0-based inclusive bounds. It is saved as a further name, which
        // the xlrd test expects last.
        TXLSPageSetup& setup = calc->PageSetup();
        setup.printAreaFirstRow = 0;
        setup.printAreaLastRow = 3;
        setup.printAreaFirstColumn = 1;
        setup.printAreaLastColumn = 2;
        TXLSCustomNames& names = book.Formulas().Names();
        // The names have to exist before the formulas that call them are compiled. Local is
        // Data!A1 = 2 for the workbook but Data!A3 = 4 on Calc, so =Local gives a different result
        // on each sheet.
        if (!names.AddName(u"Rate", u"=Data!$A$2", true) || !names.AddName(u"Local", u"=Data!$A$1", true) ||
            !names.AddName(u"Block", u"=Data!$A$1:$A$3", true) ||
            !names.EnsureSheetNames(static_cast<std::int32_t>(calc->SheetId()))
                 .AddName(u"Local", u"=Data!$A$3", true))
            buildError = "a name was refused";
        // The next free row of column C for each sheet, counted separately because the checks of
        // both sheets stand in one table.
        int rows[2] = {0, 0};
        for (const Check& c : checks) {
            IXLSWorksheet* sheet = c.sheet == 1 ? data : calc;
            const int row = rows[c.sheet - 1]++;
            sheet->SetValue(row, 2, Utf8ToWide(c.formula));
            // A text that does not compile stays in the cell as plain text without an error, so
            // the missing formula is the sign of a refusal.
            if (!sheet->GetCellFormula(row, 2))
                buildError += std::string(" no formula: ") + c.formula;
            // Added even after a refusal, so that the index in this list stays equal to the row in
            // the sheet.
            expected[c.sheet - 1].push_back(c.value);
        }
        biff5 = dir / "formulas5.xls";
        biff8 = dir / "formulas8.xls";
        if (book.SaveAsType(biff5, xlsSaveBiff5) != 1 || book.SaveAsType(biff8, xlsSaveBiff8) != 1)
            buildError += " save failed";
    }
};

// The static object is built at the first call and then shared, so the workbook is saved once for
// all tests in the process.
Files& Books()
{
    static Files files;
    return files;
}

// Booleans may show as 1 and 0.
bool SameValue(const std::string& got, const std::string& want)
{
    if (got == want || (want == "TRUE" && got == "1") || (want == "FALSE" && got == "0"))
        return true;
    // Numbers are compared by value, so "0.50" matches "0.5". An expected text that is not wholly
    // a number has already failed the exact comparison and ends here.
    char* end = nullptr;
    const double w = std::strtod(want.c_str(), &end);
    if (want.empty() || *end)
        return false;
    const double g = std::strtod(got.c_str(), &end);
    // strtod turns an empty text into 0 with nothing left over, so without the check for empty a
    // blank cell would pass where 0 is expected.
    return !got.empty() && !*end && std::fabs(g - w) < 1e-9;
}

// Differences between column C of a sheet's CSV and the expected values.
std::string CompareColumnC(const std::string& csv, int sheet, Judge judge)
{
    std::istringstream in(csv);
    std::string line;
    std::ostringstream problems;
    const std::vector<std::string>& want = Books().expected[sheet];
    std::size_t row = 0;
    std::vector<const Check*> sheetChecks;
    // Picks the checks of this sheet in table order, the order in which their rows were filled, so
    // one row index serves both lists.
    for (const Check& c : checks)
        if (c.sheet == sheet + 1)
            sheetChecks.push_back(&c);
    // The row limit is tested before a line is read. Lines after the last expected row are
    // ignored.
    for (; row < want.size() && std::getline(in, line); ++row) {
        const std::vector<std::string> fields = CsvFields(line);
        // Field 2 is column C. A line with fewer fields counts as an empty result and is reported
        // as a difference.
        const std::string got = fields.size() > 2 ? fields[2] : "";
        // The line has already been read at this point, so a skipped check still uses up its row
        // and the later ones stay aligned.
        if (sheetChecks[row]->skip & judge)
            continue;
        if (!SameValue(got, want[row]))
            problems << sheetChecks[row]->formula << ": " << got << ", expected " << want[row] << "\n";
    }
    // Reached with a smaller row only when the CSV ended early. Without it a truncated or empty
    // export would look like a match.
    if (row < want.size())
        problems << want.size() - row << " rows missing\n";
    return problems.str();
}

} // namespace

TEST(FormulaInterop, GnumericRecalculatesEveryFormula)
{
    ASSERT_EQ(Books().buildError, "");
    if (!Have("ssconvert"))
        GTEST_SKIP() << "gnumeric is not installed";
    for (const auto& [name, file] : {std::pair{"BIFF5", Books().biff5}, std::pair{"BIFF8", Books().biff8}}) {
        // ssconvert replaces %n by the sheet number, counted from 0, which gives names such as
        // BIFF5_0.csv for Data and BIFF5_1.csv for Calc.
        const fs::path pattern = Books().dir / (std::string(name) + "_%n.csv");
        int status = 0;
        // --recalc makes Gnumeric compute the formulas anew instead of showing the values stored
        // in the file, and -S writes one file for each sheet.
        const std::string log = Shell(
            "ssconvert --recalc -S -T Gnumeric_stf:stf_csv " + Quote(file) + " " + Quote(pattern), &status);
        ASSERT_EQ(status, 0) << log;
        for (int s = 0; s < 2; ++s) {
            const fs::path csv = Books().dir / (std::string(name) + "_" + std::to_string(s) + ".csv");
            EXPECT_EQ(CompareColumnC(testsupport::readFile(csv), s, gnumeric), "")
                << name << " sheet " << s << "\n"
                << log;
        }
    }
}

TEST(FormulaInterop, LibreOfficeRecalculatesEveryFormula)
{
    ASSERT_EQ(Books().buildError, "");
    if (!Have("soffice"))
        GTEST_SKIP() << "LibreOffice is not installed";
    const fs::path out = Books().dir / "lo";
    int status = 0;
    // A profile inside the temporary directory keeps the run apart from the user's own settings
    // and from an instance already running. The filter options export each sheet to its own file,
    // named after workbook and sheet.
    const std::string log =
        Shell("soffice -env:UserInstallation=file://" + (Books().dir / "profile").string() +
                  " --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,"
                  "false,true,true,false,false,-1' --outdir " +
                  Quote(out) + " " + Quote(Books().biff5) + " " + Quote(Books().biff8),
              &status);
    ASSERT_EQ(status, 0) << log;
    for (const char* base : {"formulas5", "formulas8"}) {
        int s = 0;
        for (const char* sheet : {"Data", "Calc"}) {
            const fs::path csv = out / (std::string(base) + "-" + sheet + ".csv");
            ASSERT_TRUE(fs::exists(csv)) << csv << "\n" << log;
            // The flag applies to the BIFF5 file alone; a mask of 0 skips nothing. One side is
            // made a std::string because comparing two char pointers would compare addresses.
            const Judge judge = base == std::string("formulas5") ? libreOfficeBiff5 : Judge(0);
            EXPECT_EQ(CompareColumnC(testsupport::readFile(csv), s, judge), "") << base << " " << sheet;
            ++s;
        }
    }
}

TEST(FormulaInterop, XlrdReadsNamesWithTheirScopesAndAreas)
{
    ASSERT_EQ(Books().buildError, "");
    const std::string script = R"(
import sys, xlrd
book = xlrd.open_workbook(sys.argv[1])
for n in book.name_obj_list:
    try:
        sheet, r0, r1, c0, c1 = n.area2d()
        area = "%s!%d:%d,%d:%d" % (sheet.name, r0, r1, c0, c1)
    except Exception as e:
        area = "error " + str(e)
    print("%s scope=%d hidden=%d %s" % (n.name, n.scope, n.hidden, area))
)";
    const fs::path py = Books().dir / "names.py";
    testsupport::writeFile(py, script);
    // xlrd gives 0-based areas with exclusive ends, so Data!$A$2 reads 1:2,0:1. Scope -1 is the
    // workbook and 1 is the second sheet. The order is that of the NAME records: workbook names,
    // sheet names, then the print area.
    const std::string want = "Rate scope=-1 hidden=0 Data!1:2,0:1\n"
                             "Local scope=-1 hidden=0 Data!0:1,0:1\n"
                             "Block scope=-1 hidden=0 Data!0:3,0:1\n"
                             "Local scope=1 hidden=0 Data!2:3,0:1\n"
                             "Print_Area scope=1 hidden=0 Calc!0:4,1:3\n";
    for (const fs::path& file : {Books().biff5, Books().biff8}) {
        int status = 0;
        const std::string got = Shell("/usr/bin/python3 " + Quote(py) + " " + Quote(file), &status);
        EXPECT_EQ(got, want) << file;
    }
}
