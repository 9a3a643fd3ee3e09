// The results our files carry, as xlrd reads them without recalculating, against LibreOffice's
// recalculation of the same files: both versions, both date systems.
#include "xls/core/XLSCodePage.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"
#include "xls/records/XF.h"

#include "../ExternalTools.h"
#include "CalcFixture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

namespace fs = std::filesystem;
using externaltools::Have;
using externaltools::Quote;
using externaltools::Shell;

namespace {

// The four kinds of file, as bits.
enum : int {
    biff8in1900 = 1,
    biff8in1904 = 2,
    biff5in1900 = 4,
    biff5in1904 = 8,
    in1900 = biff8in1900 | biff5in1900,
    in1904 = biff8in1904 | biff5in1904,
    inBiff5 = biff5in1900 | biff5in1904,
    everywhere = 15,
};

struct Check {
    const char* formula;
    // Where the two differ on purpose: our result and LibreOffice's, as xlrd shows them (numbers
    // as Python writes them, errors by their text); nullptr where they agree.
    const char* ours = nullptr;
    const char* libreOffice = nullptr;
    int files = everywhere;
    bool dateFormat = false;
};

// Column B of the sheet "Calc", one row each; the sheet "Data" is calcfixture::FillInteropData's,
// with 200 x in I1.
const Check checks[] = {
    // Operators and conversions.
    {"=1+2"},
    {"=0.1+0.2-0.3"},
    {"=(0.1+0.2-0.3)*1", "5.551115123125783e-17", "0.0"}, // the cancellation rule holds for the top item only
    {"=Data!B1:B3", "27.0", "#VALUE!"}, // an area as a value is the sum of its numbers (no intersection)
    {"=1+\"2\""},
    {"=1+\"abc\""},
    {"=\"abc\"=\"ABC\""},
    {"=1<\"a\""},
    {"=\"z\"<TRUE", "TRUE", "FALSE"}, // every text is less than every Boolean
    {"=Data!A4=0"},
    {"=-Data!A4"},
    {"=\"n\"&Data!A4&1.5"},
    {"=2^-1+10%"},
    {"=1/0"},
    {"=Data!F2+1"},
    {"=TRUE+1"},
    // Numeric failures: #NUM!, where LibreOffice has its own "invalid argument".
    {"=SQRT(-1)", "#NUM!", "Err:502"},
    {"=LN(0)", "#NUM!", "Err:502"},
    {"=EXP(710)"},
    {"=LOG10(-1)", "#NUM!", "Err:502"},
    {"=LOG(-8;2)", "#NUM!", "Err:502"},
    {"=10^400"},
    {"=POWER(-8;0.5)"},
    {"=LOG(10;1)", "#DIV/0!", "Err:502"}, // a base of 1 divides by log 1 = 0
    // Aggregates.
    {"=SUM(Data!A1:A6)"},
    {"=SUM(Data!A1:A6;10;Data!Z99)"},
    {"=SUM(\"3\";4)", "4.0", "#VALUE!"}, // a number held as text is skipped, also as a direct argument
    {"=SUM(TRUE;4)", "4.0", "5.0"},      // a Boolean is no number, as an argument
    {"=AVERAGE(Data!A1:A6)"},
    {"=AVERAGE(Data!B1:B5)"},
    {"=AVERAGE(Data!A2)"},
    {"=AVERAGE(Data!Z1:Z9)"},
    {"=MIN(Data!B1:B5)"},
    {"=MAX(Data!B1:B5;25)"},
    {"=MIN(Data!C1:C3)"},
    {"=COUNT(Data!A1:E5)"},
    {"=COUNTA(Data!A1:E5)"},
    {"=NPV(0.1;100;110;Data!B1:B3)"},
    {"=SUMPRODUCT(Data!A1:A3;Data!B1:B3)"},
    {"=SUMIF(Data!B1:B5;\">=10\")"},
    {"=SUMIF(Data!D1:D4;\">2\";Data!B1:B4)"},
    {"=SUMIF(Data!C1:C5;\"ab*\";Data!B1:B5)"},
    {"=COUNTIF(Data!C1:C5;\"ab*\")"},
    {"=COUNTIF(Data!B1:B5;10)"},
    {"=COUNTIF(Data!A1:A6;\"\")"},
    // Lookups.
    {"=VLOOKUP(5;Data!D1:E4;2)"},
    {"=VLOOKUP(7;Data!D1:E4;2;FALSE)"},
    {"=VLOOKUP(5;Data!D1:E4;2;FALSE)"},
    {"=HLOOKUP(5;Data!B1:C5;2)"},
    {"=LOOKUP(8;Data!D1:E4)"},
    {"=LOOKUP(8;Data!D1:D4;Data!B1:B4)"},
    // Rounding and arithmetic functions.
    {"=ROUND(2.675;2)"},
    {"=ROUND(-2.5;0)"},
    {"=ROUNDUP(1.21;1)"},
    {"=ROUNDDOWN(-2.7;0)"},
    {"=TRUNC(-8.96;1)"},
    {"=INT(-0.5)"},
    {"=CEILING(2.5;1)"},
    {"=FLOOR(7;2)"},
    {"=FLOOR(5;0)", "#DIV/0!", "Err:502"}, // a zero significance is a division by zero
    {"=POWER(2;10)"},
    {"=POWER(0;-1)", "0.0", "#NUM!"}, // 0 to any power is 0
    {"=MOD(-7;3)"},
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
    {"=NORMSINV(0.975)", "1.959963986120195", "1.959963984540054"}, // Acklam's approximation
    {"=NORMSINV(0)", "#NUM!", "#VALUE!"},                           // #NUM! outside (0, 1)
    // Text.
    {"=MID(\"abcdef\";2;3)"},
    {"=MID(\"abc\";5;1)"},
    {"=LEN(\"hello\")+LEN(12.5)"},
    {"=LEFT(\"abc\")&RIGHT(\"abc\";2)&LEFT(\"abc\";0)"},
    {"=LOWER(\"ÄBc\")&UPPER(\"äbC\")"},
    {"=PROPER(\"hello wORLD-x 2b\")"},
    {"=CONCATENATE(\"a\";1;\"-\";2.5)"},
    {"=VALUE(\"12.5\")+VALUE(\" -3 \")"},
    {"=VALUE(\"x\")", "#VALUE!", "Err:502"},
    {"=TEXT(0.5;\"0.00%\")"},
    {"=TEXT(1234.567;\"#,##0.0\")"},
    {"=ISTEXT(Data!A2)"},
    {"=ISBLANK(Data!A4)"},
    {"=\"\""},
    {"=LEFT(\"abc\";0)"},
    {"=Data!I1&Data!I1", nullptr, nullptr, everywhere},
    // Logic.
    {"=IF(1>2;1/0;\"no\")"},
    {"=IF(Data!A1;\"yes\")"},
    {"=IF(FALSE;1)"},
    {"=AND(TRUE;1;Data!A1)"},
    {"=OR(FALSE;0;1)"},
    {"=NOT(Data!A1)"},
    {"=TRUE()"},
    {"=FALSE()"},
    // Positions, sizes, chance and the clock.
    {"=ROW()*100+COLUMN()"},
    {"=ROW(Data!B3:C9)*100+COLUMN(Data!B3:C9)"},
    {"=ROWS(Data!B3:C9)*100+COLUMNS(Data!B3:C9)"},
    {"=RAND()<1"},
    {"=TODAY()-INT(NOW())"},
    // Dates.
    {"=DATE(2024;3;1)", nullptr, nullptr, everywhere, true},
    {"=DATE(2024;3;1)+1.5", nullptr, nullptr, everywhere, true},
    {"=DATE(99;1;1)", nullptr, nullptr, everywhere, true},
    {"=DATE(2024;2;29)-DATE(99;1;1)"},
    {"=YEAR(DATE(2024;2;29))*10000+MONTH(DATE(2024;2;29))*100+DAY(DATE(2024;2;29))"},
    {"=WEEKDAY(DATE(2024;1;1))*100+WEEKDAY(DATE(2024;1;1);2)*10+WEEKDAY(DATE(2024;1;1);3)"},
    // Days 0 to 60 as the file format counts them: day 0 is 0 January 1900, day 60 the 29
    // February 1900 (LibreOffice counts from 30 December 1899).
    {"=YEAR(0)", "1900", "1899", in1900},
    {"=MONTH(0)", "1", "12", in1900},
    {"=DAY(0)", "0", "30", in1900},
    {"=WEEKDAY(0)", nullptr, nullptr, in1900},
    {"=YEAR(60)", nullptr, nullptr, in1900},
    {"=MONTH(60)", nullptr, nullptr, in1900},
    {"=DAY(60)", "29", "28", in1900},
    {"=WEEKDAY(60)", nullptr, nullptr, in1900},
    {"=TEXT(45351;\"yyyy-mm-dd\")", nullptr, nullptr, in1900},
    // A workbook counts days from 1900 in both date systems (its date cells are read so and
    // written back shifted): a number written in a formula is a day from 1900.
    {"=YEAR(0)", "1900", "1904", in1904},
    {"=MONTH(0)", nullptr, nullptr, in1904},
    {"=DAY(0)", "0", "1", in1904},
    {"=WEEKDAY(0)", "7", "6", in1904},
    {"=YEAR(60)", "1900", "1904", in1904},
    {"=MONTH(60)", "2", "3", in1904},
    {"=DAY(60)", "29", "1", in1904},
    {"=WEEKDAY(60)", "4", "3", in1904},
    {"=TEXT(45351;\"yyyy-mm-dd\")", "2024-02-29", "2028-03-01", in1904},
    // Without a date format a result is a plain number: no shift.
    {"=DATE(2024;3;1)", nullptr, nullptr, in1900},
    {"=DATE(2024;3;1)", "45352", "43890", in1904},
    // Outside the calculated set: no result, 0 and a request to recalculate.
    {"=NA()", "0.0", "#N/A"},
    {"=OFFSET(Data!A1;1;1)", "0.0", "10.0"},
};

// A noted text: "x*255" stands for 255 letters x.
std::string Expand(const char* note)
{
    const std::string s = note;
    if (s.size() > 2 && s[1] == '*')
        return std::string(std::strtoul(s.c_str() + 2, nullptr, 10), s[0]);
    return s;
}

// LibreOffice shows a date-formatted value as "yyyy-mm-dd hh:mm:ss": the day number of the file's
// date system; any other text unchanged.
std::string DayNumber(const std::string& text, bool date1904)
{
    int y, m, d, hh, mm, ss;
    if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &y, &m, &d, &hh, &mm, &ss) != 6)
        return text;
    // Days from 1 March of year 0 (proleptic Gregorian).
    auto days = [](int year, int month, int day) {
        if (month <= 2) {
            --year;
            month += 12;
        }
        return 365L * year + year / 4 - year / 100 + year / 400 + (153 * (month - 3) + 2) / 5 + day;
    };
    const long serial = days(y, m, d) - (date1904 ? days(1904, 1, 1) : days(1899, 12, 30));
    char out[64];
    std::snprintf(out, sizeof out, "%.17g", serial + (hh * 3600 + mm * 60 + ss) / 86400.0);
    return out;
}

// formula_results.py's lines: per file, the values of column B by row.
std::map<std::string, std::vector<std::string>> ReadResults(const std::string& out)
{
    std::map<std::string, std::vector<std::string>> files;
    std::istringstream in(out);
    std::string line;
    std::vector<std::string>* current = nullptr;
    while (std::getline(in, line)) {
        if (line.rfind("file ", 0) == 0) {
            current = &files[fs::path(line.substr(5)).filename().string()];
        } else if (current && !line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) {
            // An empty cell differs from an empty text.
            const std::size_t tab = line.find('\t');
            current->push_back(line.compare(tab + 1, 1, "x") == 0 ? "(empty)" : line.substr(tab + 3));
        } else if (current) {
            current->push_back(line); // "datemode n" or an xlrd failure
        }
    }
    return files;
}

} // namespace

TEST(FormulaResultsInterop, XlrdSeesTheResultsLibreOfficeCalculates)
{
    if (!Have("soffice"))
        GTEST_SKIP() << "LibreOffice is not installed";
    testsupport::TempDir dir;
    struct File {
        int bit;
        int type;
        bool date1904;
        std::string name;
        std::vector<int> rows; // the row of each check in the file, -1 when not in it
    };
    std::vector<File> files = {{biff8in1900, xlsSaveBiff8, false, "biff8-1900.xls", {}},
                               {biff8in1904, xlsSaveBiff8, true, "biff8-1904.xls", {}},
                               {biff5in1900, xlsSaveBiff5, false, "biff5-1900.xls", {}},
                               {biff5in1904, xlsSaveBiff5, true, "biff5-1904.xls", {}}};
    fs::create_directories(dir / "ours");
    std::string paths;
    for (File& file : files) {
        TXLSWorkbook book;
        book.SetDate1904(file.date1904);
        IXLSWorksheet* data = book.Worksheets().Add();
        IXLSWorksheet* calc = book.Worksheets().Add();
        data->SetName(u"Data");
        calc->SetName(u"Calc");
        calcfixture::FillInteropData(data);
        data->SetValue(0, 8, Variant(std::u16string(200, u'x')));
        const std::int32_t dateXF = book.XFList().SetNumberFormat(15, u"yyyy-mm-dd hh:mm", false);
        int row = 0;
        for (const Check& check : checks) {
            if (!(check.files & file.bit)) {
                file.rows.push_back(-1);
                continue;
            }
            if (check.dateFormat)
                calc->SetCellXF(row, 1, dateXF);
            calc->SetValue(row, 1, Utf8ToWide(check.formula));
            ASSERT_NE(calc->GetCellFormula(row, 1), nullptr) << check.formula;
            file.rows.push_back(row++);
        }
        ASSERT_EQ(book.SaveAsType(dir / "ours" / file.name, file.type), 1) << file.name;
        paths += " " + Quote(dir / "ours" / file.name);
    }
    // LibreOffice calculates each file again as it loads it and writes the values of the sheet
    // "Calc" as comma-separated values: numbers with 15 digits, errors by its texts. (Its own .xls
    // export writes 0 for every text result, so its values are not read through xlrd.)
    int status = 0;
    const std::string log = Shell(
        "cd " + Quote(dir.path()) + " && soffice -env:UserInstallation=file://" + (dir / "profile").string() +
            " --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,"
            "false,false,-1' --outdir lo" +
            paths,
        &status);
    ASSERT_EQ(status, 0) << log;
    std::map<std::string, std::vector<std::string>> loByFile;
    for (const File& file : files) {
        const fs::path csv = dir / "lo" / (fs::path(file.name).stem().string() + "-Calc.csv");
        ASSERT_TRUE(fs::exists(csv)) << log;
        std::vector<std::string>& values = loByFile[file.name];
        values.push_back(file.date1904 ? "datemode 1" : "datemode 0");
        std::istringstream in(testsupport::readFile(csv));
        for (std::string line; std::getline(in, line);) {
            const std::vector<std::string> fields = externaltools::CsvFields(line);
            values.push_back(fields.size() > 1 ? fields[1] : "");
        }
    }
    const std::string script = (testsupport::sourceDir() / "tests/xls/formula_results.py").string();
    const std::string oursOut = Shell("/usr/bin/python3 " + Quote(script) + " Calc 1" + paths, &status);
    ASSERT_EQ(status, 0) << oursOut;
    const auto oursByFile = ReadResults(oursOut);
    std::ostringstream problems;
    for (const File& file : files) {
        const std::vector<std::string>& ours = oursByFile.at(file.name);
        const std::vector<std::string>& lo = loByFile.at(file.name);
        const std::string mode = file.date1904 ? "datemode 1" : "datemode 0";
        EXPECT_EQ(ours.at(0), mode) << file.name;
        for (std::size_t k = 0; k < std::size(checks); ++k) {
            const int row = file.rows[k];
            if (row < 0)
                continue;
            const Check& check = checks[k];
            const std::string o = static_cast<std::size_t>(row) + 1 < ours.size() ? ours[row + 1] : "missing";
            const std::string l = static_cast<std::size_t>(row) + 1 < lo.size()
                                      ? DayNumber(lo[row + 1], file.date1904)
                                      : "missing";
            const bool agreed = check.libreOffice == nullptr;
            if (agreed ? !calcfixture::SameShownValue(o, l)
                       : (!calcfixture::SameShownValue(o, Expand(check.ours)) ||
                          !calcfixture::SameShownValue(l, Expand(check.libreOffice))))
                problems << file.name << " " << check.formula << ": ours " << o << ", LibreOffice " << l
                         << (agreed ? std::string()
                                    : std::string(" (noted ") + check.ours + ", " + check.libreOffice + ")")
                         << "\n";
        }
    }
    EXPECT_EQ(problems.str(), "");
}
