#include "../ExternalTools.h"
#include "TestSupport.h"
#include "xls/core/ValueFormat.h"
#include "xls/core/XLSCodePage.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"
#include "xls/records/NumberFormats.h"
#include "xls/records/XF.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

// The formatter's text for every built-in format and the formats of a real workbook, set beside
// what LibreOffice shows for the same value and format.

namespace fs = std::filesystem;

namespace {

using externaltools::Quote;
using externaltools::Shell;

// Negative, zero, large and small numbers; serials before and after 1 March 1900; a time of
// day; 66 and 2.5 hours for elapsed time.
const double values[] = {-1234.567, -3, -0.5, 0,  0.25,     1.5,  12345.678,         1e10,
                         0.000123,  1,  59,   61, 45000.75, 2.75, 0.1041666666666667};

// Formats that workbooks of other programs carry beside the built-in ones.
const char16_t* const customFormats[] = {
    u"0.000", u"#,##0.00;[Red]-#,##0.00", u"dd.mm.yyyy",     u"yyyy-mm-dd hh:mm:ss", u"dddd, mmmm d, yyyy",
    u"0.0%",  u"[$EUR-407] #,##0.00",     u"0;(0);\"zero\"", u"#,##0 \"pcs\"",       u"[Blue]0.00",
    u"hh:mm",
};

std::vector<std::string> CsvFields(const std::string& line)
{
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"')
                fields.back() += line[++i];
            else if (c == '"')
                quoted = false;
            else
                fields.back() += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else if (c != '\r') {
            fields.back() += c;
        }
    }
    return fields;
}

// The format texts of a workbook that xlrd reads, one a line.
std::vector<std::u16string> WorkbookFormats(const fs::path& book)
{
    std::vector<std::u16string> formats;
    int status = -1;
    const std::string out = Shell(
        "/usr/bin/python3 -c \"import sys,xlrd\nb=xlrd.open_workbook(sys.argv[1],formatting_info=True)\n"
        "for k,v in sorted(b.format_map.items()):\n if v.format_str: print(v.format_str)\" " +
            Quote(book),
        &status);
    if (status != 0)
        return formats;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        formats.push_back(Utf8ToWide(line));
    return formats;
}

bool Has(const std::u16string& format, std::u16string_view what)
{
    return format.find(what) != std::u16string::npos;
}

bool IsDate(const std::u16string& format)
{
    return TXLSFormater::IsDateFormat(format);
}

// Where LibreOffice shows other text and ours is meant: each rule says why.
struct Exception {
    const char* why;
    bool (*applies)(const std::u16string& format, double value);
};

const Exception exceptions[] = {
    // "m" is a minute only right after an hour: "mm:ss" shows the month and the seconds.
    {"minutes without an hour",
     [](const std::u16string& f, double) { return Has(f, u"mm:ss") && !Has(f, u"h") && !Has(f, u"H"); }},
    // "[h]" starts no code, so "[h]:mm:ss" is text of its own.
    {"elapsed hours", [](const std::u16string& f, double) { return Has(f, u"[h]"); }},
    // "?" is no digit place: a fraction format shows the rounded number and the "?/?" text.
    {"fractions", [](const std::u16string& f, double) { return Has(f, u"?/?"); }},
    // "E+" is text after the number, which is not scaled to one digit.
    {"scientific", [](const std::u16string& f, double) { return Has(f, u"E+"); }},
    // "*" is text rather than a fill, "??" of the zero section too, and a section of text only
    // shows the value after the text.
    {"accounting", [](const std::u16string& f, double) { return Has(f, u"* "); }},
    {"text-only section",
     [](const std::u16string& f, double v) {
         std::u16string s1, s2, s3, s4;
         TXLSFormater::SplitSections(f, s1, s2, s3, s4);
         const std::u16string& chosen = v > 0 ? s1 : v < 0 ? s2 : s3;
         return !IsDate(f) && TXLSFormater::SplitSection(chosen).code.empty();
     }},
    // Serial 60 is 29 February 1900 in the file format; LibreOffice's day count lacks that day, so
    // it shows every earlier serial one day before ours (serial 1 is 1 January 1900 here).
    {"serials before 1 March 1900",
     [](const std::u16string& f, double v) { return IsDate(f) && v >= 0 && v < 61; }},
    // The 1900 system has no dates before its start: we count negative days towards zero with a
    // positive time of day, LibreOffice counts back on the time line.
    {"negative serials", [](const std::u16string& f, double v) { return IsDate(f) && v < 0; }},
    // Past the year 9999 we show the number; LibreOffice shows "#FMT" or the time alone.
    {"dates past the year 9999", [](const std::u16string& f, double v) { return IsDate(f) && v >= 2958466; }},
};

const char* ExceptionFor(const std::u16string& format, double value)
{
    for (const Exception& e : exceptions)
        if (e.applies(format, value))
            return e.why;
    return nullptr;
}

} // namespace

TEST(ValueFormatInterop, LibreOfficeShowsTheSameText)
{
    if (!externaltools::Have("soffice"))
        GTEST_SKIP() << "LibreOffice is not installed";

    std::vector<std::u16string> formats;
    std::set<std::u16string> seen;
    auto add = [&](const std::u16string& f) {
        if (!f.empty() && seen.insert(f).second)
            formats.push_back(f);
    };
    for (int index = 0; index < 50; ++index)
        add(TXLSNumFormatList::BuiltInFormat(index));
    const fs::path realBook = "/usr/share/doc/python3-xlrd/examples/namesdemo.xls";
    if (fs::exists(realBook))
        for (const std::u16string& f : WorkbookFormats(realBook))
            add(f);
    for (const char16_t* f : customFormats)
        add(f);
    ASSERT_LE(formats.size(), 255u);

    testsupport::TempDir dir;
    {
        TXLSWorkbook wb;
        IXLSWorksheet& sheet = *wb.Worksheets().Add();
        TXLSXFList& xfs = wb.XFList();
        // Built-in texts are written too, so that both sides read the same text.
        for (int index = 0; index < 50; ++index)
            if (!TXLSNumFormatList::BuiltInFormat(index).empty())
                xfs.NumFormats().SetFormat(index, TXLSNumFormatList::BuiltInFormat(index));
        for (std::size_t c = 0; c < formats.size(); ++c) {
            const std::int32_t xf = xfs.SetNumberFormat(xfDefaultCell, formats[c], false);
            for (std::size_t r = 0; r < std::size(values); ++r) {
                sheet.SetValue(static_cast<int>(r), static_cast<int>(c), Variant(values[r]));
                sheet.SetCellXF(static_cast<int>(r), static_cast<int>(c), xf);
            }
        }
        ASSERT_EQ(wb.SaveAsType(dir / "formats.xls", 2), 1);
    }
    int status = -1;
    const std::string log = Shell(
        "cd " + Quote(dir.path()) + " && soffice -env:UserInstallation=file://" + (dir / "profile").string() +
            " --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,false,false,true' " +
            "formats.xls",
        &status);
    ASSERT_EQ(status, 0) << log;
    std::istringstream csv(testsupport::readFile(dir / "formats.csv"));
    std::vector<std::vector<std::string>> shown;
    for (std::string line; std::getline(csv, line);)
        shown.push_back(CsvFields(line));
    ASSERT_EQ(shown.size(), std::size(values)) << log;

    std::ostringstream unexpected;
    std::map<std::string, int> excepted;
    int same = 0;
    for (std::size_t c = 0; c < formats.size(); ++c) {
        for (std::size_t r = 0; r < std::size(values); ++r) {
            const std::string ours = WideToUtf8(TXLSFormater::FormatValue(Variant(values[r]), formats[c]));
            const std::string theirs = c < shown[r].size() ? shown[r][c] : "";
            const std::string line = WideToUtf8(formats[c]) + " | " + std::to_string(values[r]) +
                                     " | ours \"" + ours + "\" | LibreOffice \"" + theirs + "\"\n";
            if (ours == theirs)
                ++same;
            else if (const char* why = ExceptionFor(formats[c], values[r]))
                ++excepted[why];
            else
                unexpected << line;
        }
    }
    EXPECT_EQ(unexpected.str(), "");
    EXPECT_GT(same, 0);
    std::cout << same << " cells alike";
    for (const auto& [why, count] : excepted)
        std::cout << "; " << why << ": " << count;
    std::cout << "\n";
}
