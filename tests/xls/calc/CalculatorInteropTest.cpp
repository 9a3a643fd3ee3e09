// Our calculated values against LibreOffice's recalculation of the same workbook.
#include "xls/calc/Calculator.h"
#include "xls/core/ValueFormat.h"
#include "xls/core/XLSCodePage.h"
#include "xls/core/XLSResult.h"
#include "xls/model/Range.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"

#include "../ExternalTools.h"
#include "CalcFixture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace fs = std::filesystem;
using externaltools::CsvFields;
using externaltools::Have;
using externaltools::Quote;
using externaltools::Shell;

namespace {

struct Check {
    const char* formula;
    // LibreOffice's value where ours differs on purpose (see the reasons beside); nullptr where
    // the two agree.
    const char* libreOffice = nullptr;
};

// Formulas go to column B of the sheet "Calc", one row each. The sheet "Data" holds:
// A1:A6 1, "x", 2, blank, "y", 2.5;  B1:B5 5, 10, 12, "abc", 20;  C1:C5 "ABc", "xab", "ab", 5,
// "a?c";  D1:E4 1 one, 3 three, 7 seven, 9 nine;  F1 0.3, F2 =1/0;  G1:G3 "10", 3, "abc";
// H1 TRUE.
const Check checks[] = {
    // Operators, conversions and the comparison rule.
    {"=0.1+0.2-0.3"},
    {"=(0.1+0.2-0.3)*1", "0"}, // the cancellation rule holds for the top item only
    {"=Data!B1:B3", "12"},     // an area as a value is the sum of its numbers (no intersection)
    {"=LEFT(\"\")", ""},       // an empty result is the number 0
    {"=1+\"2\""},
    {"=1+\"abc\""},
    {"=\"abc\"=\"ABC\""},
    {"=1<\"a\""},
    {"=\"z\"<TRUE", "FALSE"}, // every text is less than every Boolean
    {"=Data!A4=0"},
    {"=Data!A4=\"\""},
    {"=-Data!A4"},
    {"=Data!A4"},
    {"=\"n\"&Data!A4&1.5"},
    {"=2^-1+10%"},
    {"=1/0"},
    {"=Data!F2+1"},
    {"=3>=3"},
    {"=TRUE+1"},
    // Aggregates.
    {"=SUM(Data!A1:A6)"},
    {"=SUM(Data!A:A)"},
    {"=SUM(Data!A1:A6;10;Data!Z99)"},
    {"=SUM(\"3\";4)", "#VALUE!"}, // a number held as text is skipped, also as a direct argument
    {"=SUM(TRUE;4)", "5"},        // a Boolean is no number, as an argument
    {"=SUM(Data!H1:H2)", "1"},    // or in a cell
    {"=SUM(Data!F1:F2)"},
    {"=AVERAGE(Data!A1:A6)"},
    {"=AVERAGE(Data!B1:B5)"},
    {"=MIN(Data!B1:B5)"},
    {"=MAX(Data!B1:B5;25)"},
    {"=MIN(Data!C1:C3)"},
    {"=COUNT(Data!A1:E5)"},
    {"=COUNTA(Data!A1:E5)"},
    {"=COUNTA(Data!A:A)"},
    {"=NPV(0.1;100;110;Data!B1:B3)"},
    {"=NPV(-1;1)", "#NUM!"}, // a rate of -1 divides by zero
    {"=SUMPRODUCT(Data!A1:A3;Data!B1:B3)"},
    {"=SUMPRODUCT(Data!B1:B5;Data!B1:B5)"},
    // Criteria with operators and wildcards.
    {"=SUMIF(Data!B1:B5;\">=10\")"},
    {"=SUMIF(Data!B1:B5;\"<>10\")"},
    {"=SUMIF(Data!B1:B5;\"<12\")"},
    {"=SUMIF(Data!D1:D4;\">2\";Data!B1:B4)"},
    {"=SUMIF(Data!C1:C5;\"ab*\";Data!B1:B5)"},
    {"=SUMIF(Data!A1:A6;\"\";Data!B1:B6)"},
    {"=COUNTIF(Data!C1:C5;\"ab*\")"},
    {"=COUNTIF(Data!C1:C5;\"*b\")"},
    {"=COUNTIF(Data!C1:C5;\"?b*\")"},
    {"=COUNTIF(Data!B1:B5;\"abc\")"},
    {"=COUNTIF(Data!B1:B5;10)"},
    {"=COUNTIF(Data!B1:B5;\"10\")"},
    {"=COUNTIF(Data!B1:B5;\">=\"&Data!B2)"},
    {"=COUNTIF(Data!A1:A6;\"\")"},
    {"=COUNTIF(Data!A:A;\"\")", "1048571"}, // a sheet has 65,536 rows
    {"=COUNTIF(Data!A:A;\"<>1\")", "1048575"},
    {"=COUNTIF(Data!G1:G3;10)"},
    {"=COUNTIF(Data!B1:B5;\"<=-5\")"},
    // Lookups.
    {"=VLOOKUP(5;Data!D1:E4;2)"},
    {"=VLOOKUP(9;Data!D1:E4;2)"},
    {"=VLOOKUP(0;Data!D1:E4;2)"},
    {"=VLOOKUP(7;Data!D1:E4;2;FALSE)"},
    {"=VLOOKUP(5;Data!D1:E4;2;FALSE)"},
    {"=VLOOKUP(5;Data!D1:E4;3)", "Err:502"},             // #VALUE! for an index beyond the table
    {"=VLOOKUP(0.30000001;Data!F1:F1;1;FALSE)", "#N/A"}, // numbers within 1e-7 are equal
    {"=VLOOKUP(\"THREE\";Data!E1:E4;1;FALSE)"},
    {"=HLOOKUP(3;Data!B1:C5;2)"},
    {"=LOOKUP(8;Data!D1:E4)"},
    {"=LOOKUP(8;Data!D1:D4;Data!B1:B4)"},
    // Rounding.
    {"=ROUND(2.675;2)"},
    {"=ROUND(-2.5;0)"},
    {"=ROUND(1234;-2)"},
    {"=ROUNDUP(1.21;1)"},
    {"=ROUNDDOWN(-2.7;0)"},
    {"=TRUNC(-8.96;1)"},
    {"=INT(-0.5)"},
    {"=INT(2.9999999999999996)"},
    {"=CEILING(2.5;1)"},
    {"=CEILING(-2.5;-1)"},
    {"=FLOOR(7;2)"},
    {"=FLOOR(5;0)", "Err:502"}, // a zero significance is a division by zero
    {"=FLOOR(-2.5;-2)"},
    {"=POWER(2;10)"},
    {"=POWER(0;-1)", "#NUM!"}, // 0 to any power is 0
    {"=MOD(-7;3)"},
    {"=MOD(7;-3)"},
    {"=MOD(5.5;2)"},
    {"=MOD(-5.5;2)"},
    {"=MOD(1;0)"},
    {"=SIGN(-3)+ABS(-2)"},
    // Mathematics.
    {"=SIN(1)+COS(1)+TAN(1)+ATAN(1)"},
    {"=PI()"},
    {"=SQRT(2)"},
    {"=EXP(1)"},
    {"=LN(10)"},
    {"=LOG10(1000)"},
    {"=LOG(8;2)"},
    {"=NORMSINV(0.975)", "1.95996398454005"}, // Acklam's approximation: 1.95996398611898
    {"=NORMSINV(0.01)", "-2.32634787404084"},
    {"=NORMSINV(0)", "#VALUE!"}, // #NUM! outside (0, 1)
    // Text.
    {"=MID(\"abcdef\";2;3)"},
    {"=MID(\"abc\";5;1)"},
    {"=LEN(\"hello\")+LEN(12.5)"},
    {"=LEFT(\"abc\")&RIGHT(\"abc\";2)&LEFT(\"abc\";10)"},
    {"=LOWER(\"ÄBc\")&UPPER(\"äbC\")"},
    {"=PROPER(\"hello wORLD-x 2b\")"},
    {"=CONCATENATE(\"a\";1;\"-\";2.5)"},
    {"=VALUE(\"12.5\")+VALUE(\" -3 \")"},
    {"=VALUE(\"x\")", "Err:502"}, // #VALUE!
    {"=TEXT(0.5;\"0.00%\")"},
    {"=TEXT(1234.567;\"#,##0.0\")"},
    {"=TEXT(45351;\"yyyy-mm-dd\")"},
    {"=ISTEXT(Data!A2)"},
    {"=ISTEXT(Data!A1)"},
    {"=ISBLANK(Data!A4)"},
    {"=ISBLANK(Data!A1)"},
    // Logic.
    {"=IF(1>2;1/0;\"no\")"},
    {"=IF(Data!A1;\"yes\")"},
    {"=IF(FALSE;1)"},
    {"=AND(TRUE;1;Data!A1)"},
    {"=AND(TRUE;0)"},
    {"=OR(FALSE;0;1)"},
    {"=NOT(Data!A1)"},
    {"=TRUE()"},
    {"=FALSE()"},
    // Dates.
    {"=DATE(2024;2;29)-DATE(99;1;1)"},
    {"=DATE(2024;13;1)", "45658"}, // a month past 12 is refused, not carried into the next year
    {"=YEAR(45351)*10000+MONTH(45351)*100+DAY(45351)"},
    {"=WEEKDAY(45292)"},
    {"=WEEKDAY(45292;2)"},
    {"=WEEKDAY(45292;3)"},
    {"=TODAY()-INT(NOW())"},
    // Positions and sizes.
    {"=ROW()*100+COLUMN()"},
    {"=ROW(Data!B3:C9)*100+COLUMN(Data!B3:C9)"},
    {"=ROWS(Data!B3:C9)*100+COLUMNS(Data!B3:C9)"},
    {"=ROWS(Data!A:A)", "1048576"},
    // Outside the implemented set.
    {"=MATCH(7;Data!D1:D4;0)", "3"},
    {"=NA()", "#N/A"},
};

// Our value as LibreOffice's CSV shows it: numbers with 15 significant digits, Booleans as TRUE
// or FALSE, errors by their text, codes that are no BIFF error as "code <n>".
std::string Show(int code, const Variant& v)
{
    if (code > 1)
        return CalcResultText(code);
    if (code != 1)
        return "code " + std::to_string(code);
    switch (v.type()) {
    case Variant::Type::Boolean:
        return v.asBoolean() ? "TRUE" : "FALSE";
    case Variant::Type::String:
        return WideToUtf8(v.asString());
    case Variant::Type::Empty:
    case Variant::Type::Null:
        return "";
    default:
        return WideToUtf8(FloatToText(v.asDouble()));
    }
}

} // namespace

TEST(CalculatorInterop, LibreOfficeRecalculatesTheSameValues)
{
    testsupport::TempDir dir;
    TXLSWorkbook book;
    IXLSWorksheet* data = book.Worksheets().Add();
    IXLSWorksheet* calc = book.Worksheets().Add();
    data->SetName(u"Data");
    calc->SetName(u"Calc");
    calcfixture::FillInteropData(data);
    int row = 0;
    for (const Check& check : checks) {
        calc->SetValue(row, 0, Variant(static_cast<double>(row + 1)));
        calc->SetValue(row, 1, Utf8ToWide(check.formula));
        ASSERT_NE(calc->GetCellFormula(row, 1), nullptr) << check.formula;
        ++row;
    }
    // Ours, before the file is written.
    std::vector<std::string> ours;
    for (int r = 0; r < row; ++r) {
        Variant v;
        const int code = GetCellValue(calc->CellHeap().GetCell(r, 1), calc, r, 1, v);
        ours.push_back(Show(code, v));
    }
    if (!Have("soffice"))
        GTEST_SKIP() << "LibreOffice is not installed";
    // LibreOffice calculates an .xls file again when it loads it: what it shows is its own result.
    const fs::path file = dir / "calc.xls";
    ASSERT_EQ(book.SaveAsType(file, xlsSaveBiff8), 1);
    int status = 0;
    const std::string log =
        Shell("soffice -env:UserInstallation=file://" + (dir / "profile").string() +
                  " --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,"
                  "false,true,false,false,false,-1' --outdir " +
                  Quote(dir.path()) + " " + Quote(file),
              &status);
    ASSERT_EQ(status, 0) << log;
    const fs::path csv = dir / "calc-Calc.csv";
    ASSERT_TRUE(fs::exists(csv)) << log;
    std::istringstream in(testsupport::readFile(csv));
    std::string line;
    std::ostringstream problems;
    for (int r = 0; r < row && std::getline(in, line); ++r) {
        const std::vector<std::string> fields = CsvFields(line);
        const std::string lo = fields.size() > 1 ? fields[1] : "";
        const Check& check = checks[r];
        if (check.libreOffice) {
            // An intended difference: LibreOffice shows what the note says, and we do not.
            if (!calcfixture::SameShownValue(lo, check.libreOffice) ||
                calcfixture::SameShownValue(lo, ours[r]))
                problems << check.formula << ": LibreOffice " << lo << " (noted " << check.libreOffice
                         << "), ours " << ours[r] << "\n";
        } else if (!calcfixture::SameShownValue(lo, ours[r])) {
            problems << check.formula << ": LibreOffice " << lo << ", ours " << ours[r] << "\n";
        }
    }
    EXPECT_EQ(problems.str(), "");
}

// Lookups over array constants, which gnumeric writes and this calculator cannot evaluate: after
// a change to the workbook a resave keeps the results gnumeric stored, as xlrd reads them, in place
// of a #VALUE! of its own.
TEST(CalculatorInterop, LookupsOverArrayConstantsKeepTheirStoredResults)
{
    if (!Have("ssconvert"))
        GTEST_SKIP() << "gnumeric is needed";
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "lookups.gnumeric", R"x(<?xml version="1.0" encoding="UTF-8"?>
<gnm:Workbook xmlns:gnm="http://www.gnumeric.org/v10.dtd">
  <gnm:SheetNameIndex><gnm:SheetName>Sheet1</gnm:SheetName></gnm:SheetNameIndex>
  <gnm:Sheets><gnm:Sheet><gnm:Name>Sheet1</gnm:Name><gnm:MaxCol>3</gnm:MaxCol><gnm:MaxRow>0</gnm:MaxRow>
    <gnm:Cells>
      <gnm:Cell Row="0" Col="0" ValueType="40">1</gnm:Cell>
      <gnm:Cell Row="0" Col="1">=LOOKUP(2,{1,2,3},{10,20,30})</gnm:Cell>
      <gnm:Cell Row="0" Col="2">=VLOOKUP(2,{1,"a";2,"b"},2)</gnm:Cell>
      <gnm:Cell Row="0" Col="3">=HLOOKUP("b",{"a","b";3,4},2)</gnm:Cell>
    </gnm:Cells>
  </gnm:Sheet></gnm:Sheets>
</gnm:Workbook>
)x");
    const std::string xlrdRow = "/usr/bin/python3 -c \"import sys, xlrd\n"
                                "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                                "print(' '.join('%d:%r' % (c.ctype, c.value) for c in s.row(0)))\" ";
    for (const char* type : {"excel_biff8", "excel_biff7"}) {
        SCOPED_TRACE(type);
        const fs::path file = dir / (std::string(type) + ".xls"),
                       again = dir / (std::string(type) + "-again.xls");
        Shell("ssconvert " + Quote(dir / "lookups.gnumeric") + " " + Quote(file) +
              " -T Gnumeric_Excel:" + type);
        ASSERT_TRUE(fs::exists(file));
        ASSERT_EQ(Shell(xlrdRow + Quote(file)), "2:1.0 2:20.0 1:'b' 2:4.0\n");
        TXLSWorkbook book;
        ASSERT_EQ(book.Open(file), xlsOK);
        book.Worksheets().Item(1)->SetValue(0, 0, 2);
        ASSERT_EQ(book.SaveAsType(again, book.CurrentVersion()), xlsOK);
        EXPECT_EQ(Shell(xlrdRow + Quote(again)), "2:2.0 2:20.0 1:'b' 2:4.0\n");
    }
}

// Array formulas as LibreOffice writes them, a one-cell {=SUM(B*C)} and a three-cell {=B2:D2*2}:
// after a change elsewhere in the workbook a resave keeps the results LibreOffice stored, as xlrd
// reads them, in place of the master cell calculated as an ordinary formula (640 and 18).
TEST(CalculatorInterop, ArrayFormulasKeepTheirStoredResults)
{
    if (!Have("soffice"))
        GTEST_SKIP() << "LibreOffice is needed";
    const auto number = [](int v) {
        return "<table:table-cell office:value-type=\"float\" office:value=\"" + std::to_string(v) + "\"/>";
    };
    // Data!B2:B11 and C2:C11 have the products 5+5+5+20 = 35 and the sums 20 and 32; Data!D2 = 3.
    const int b[] = {5, 5, 5, 5, 0, 0, 0, 0, 0, 0}, c[] = {1, 1, 1, 4, 5, 5, 5, 5, 5, 0};
    std::string data = "<table:table-row><table:table-cell/></table:table-row>";
    for (int i = 0; i < 10; ++i)
        data += "<table:table-row><table:table-cell/>" + number(b[i]) + number(c[i]) +
                (i == 0 ? number(3) : "") + "</table:table-row>";
    testsupport::TempDir dir;
    testsupport::writeFile(
        dir / "arrays.fods",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:of=\"urn:oasis:names:tc:opendocument:xmlns:of:1.2\" office:version=\"1.2\" "
        "office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\"><office:body><office:spreadsheet>"
        "<table:table table:name=\"Calc\"><table:table-row>"
        "<table:table-cell table:formula=\"of:=SUM([Data.B2:.B11]*[Data.C2:.C11])\" "
        "table:number-matrix-columns-spanned=\"1\" table:number-matrix-rows-spanned=\"1\"/>"
        "<table:table-cell table:formula=\"of:=[Data.B2:.D2]*2\" table:number-matrix-columns-spanned=\"3\" "
        "table:number-matrix-rows-spanned=\"1\"/><table:table-cell/><table:table-cell/>"
        "</table:table-row></table:table><table:table table:name=\"Data\">" +
            data + "</table:table></office:spreadsheet></office:body></office:document>\n");
    Shell("cd " + Quote(dir.path()) + " && soffice -env:UserInstallation=file://" + dir.path().string() +
          "/profile --headless --convert-to 'xls:MS Excel 97' arrays.fods");
    const fs::path file = dir / "arrays.xls", again = dir / "again.xls";
    ASSERT_TRUE(fs::exists(file));
    const std::string xlrdRow =
        "/usr/bin/python3 -c \"import sys, xlrd\n"
        "s = xlrd.open_workbook(sys.argv[1], formatting_info=True).sheet_by_index(0)\n"
        "print(' '.join('%d:%r' % (c.ctype, c.value) for c in s.row(0)))\" ";
    const std::string stored = "2:35.0 2:10.0 2:2.0 2:6.0\n";
    ASSERT_EQ(Shell(xlrdRow + Quote(file)), stored);

    TXLSWorkbook book;
    ASSERT_EQ(book.Open(file), xlsOK);
    IXLSWorksheet* calc = book.Worksheets().Item(1);
    EXPECT_EQ(WideToUtf8(calc->Range("A1", "A1")->GetFormula().asString()),
              "{=SUM('Data'!B2:B11*'Data'!C2:C11)}");
    calc->SetValue(4, 0, 1); // Calc!A5, outside both arrays
    ASSERT_EQ(book.SaveAsType(again, xlsSaveBiff8), xlsOK);
    EXPECT_EQ(Shell(xlrdRow + Quote(again)), stored);
}
