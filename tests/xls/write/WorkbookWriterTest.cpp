/*
 * Builds one three-sheet workbook, saves it as BIFF5 and as BIFF8, and has outside programs read
 * both files back: xlrd, olefile, Gnumeric and LibreOffice. BuildWorkbook fills the model and
 * returns, next to it, the list of cells a reader should find; ExpectedJson turns that list and
 * the model's widths and heights into text for the xlrd script, while CompareCsv holds it against
 * a converter's CSV. The tests share one SavedBooks, made at the first call of Books(), and use no
 * output of one another, so they can run alone or in any order. Arrays by version use indexes 1
 * and 2.
 */
#include "../BiffRecords.h"

#include "TestSupport.h"
#include "xls/core/XLSCodePage.h"
#include "xls/core/XLSResult.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"
#include "xls/core/RecordIds.h"
#include "xls/records/XF.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

// What a cell holds, as the independent readers should see it.
struct Expected {
    // All three count from 0, while Worksheets().Item() counts from 1, so sheet 0 here is Item(1).
    int sheet, row, column;
    int ctype; // xlrd's: 1 text, 2 number, 3 date, 4 boolean, 6 blank
    // Holds the value of numbers, the serial of dates, and 1 or 0 for booleans; texts and blanks
    // leave it at 0.
    double number = 0;
    std::u16string text;
    std::string shown; // the date as its format shows it
};

// The order matters: a name's position is the sheet index in Expected, and the LibreOffice test
// builds its CSV file names from these names.
const char16_t* const sheetNames[] = {u"Numbers", u"Texts", u"Mixed"};

// Three sheets of numbers, texts (non-Latin, long, with line breaks), dates, booleans and blanks,
// with column widths and row heights. version 1 BIFF5, 2 BIFF8 (texts as each version keeps them).
std::vector<Expected> BuildWorkbook(TXLSWorkbook& wb, int version)
{
    std::vector<Expected> cells;
    IXLSWorkSheets& sheets = wb.Worksheets();
    for (const char16_t* name : sheetNames)
        EXPECT_TRUE(sheets.Add()->SetName(name));

    IXLSWorksheet& numbers = *sheets.Item(1);
    // Values that a compact or integer encoding cannot take: 2147483648 is one past the largest
    // signed 32-bit integer, -536870913 one below the smallest signed 30-bit one, and 1.0 / 3
    // needs all the digits of a double.
    const double special[] = {1.0 / 3, 2147483648.0, -0.5, 1e-300, 123456789.125, -536870913.0};
    for (int r = 0; r < 40; ++r) {
        for (int c = 0; c < 6; ++c) {
            const int i = r * 6 + c;
            double v;
            // Moving one column or one row on changes the kind of value, so whole numbers,
            // quarters, sevenths and the rest lie next to each other in both directions.
            switch ((r + c) % 4) {
            case 0:
                v = i;
                break;
            case 1:
                v = i + 0.25;
                break;
            case 2:
                v = i / 7.0;
                break;
            default:
                // In the first six rows each column reaches this case at least once, so all of
                // special is written: row 0 has it in column 3, row 3 in columns 0 and 4. Further
                // down, row 6, column 1 has i = 37 and gets -37018.5.
                v = r < 6 ? special[c] : -i * 1000.5;
            }
            numbers.SetValue(r, c, Variant(v));
            cells.push_back({0, r, c, 2, v, {}, {}});
        }
    }

    IXLSWorksheet& texts = *sheets.Item(2);
    const std::u16string samples[] = {
        u"Hello",
        u"Привет, мир",
        u"日本語のテキスト",
        u"Grüße, café – 10 €",
        u"say \"hi\", ok",
        u"two\nlines",
        std::u16string(300, u'x') + u"end",
    };
    int row = 0;
    for (const auto& text : samples) {
        texts.SetValue(row, 0, Variant(text));
        std::u16string kept = text;
        // The round trip through the code page gives the text as BIFF5 can keep it, with
        // characters the page lacks already replaced, so the readers are compared with that and
        // not with the sample.
        if (version == 1)
            kept = AnsiToWide(WideToAnsi(text)); // line feeds stay line feeds; whole past 255 characters
        cells.push_back({1, row, 0, 1, 0, kept, {}});
        // Column 1 stays empty, so the readers must also place a cell correctly after a gap.
        texts.SetValue(row, 2, Variant(row * 10));
        cells.push_back({1, row, 2, 2, static_cast<double>(row * 10), {}, {}});
        ++row;
    }

    IXLSWorksheet& mixed = *sheets.Item(3);
    TXLSXFList& xfs = wb.XFList();
    const std::int32_t dateXF = xfs.SetNumberFormat(15, u"yyyy-mm-dd", false);
    // Serials count days in the 1900 date system, which has a 29 February 1900 as day 60 though
    // that year had none; 61 is therefore 1 March, the first date after the gap.
    const struct {
        double serial;
        const char* shown;
    } dates[] = {{45306, "2024-01-15"}, {61, "1900-03-01"}, {36526, "2000-01-01"}};
    for (int r = 0; r < 3; ++r) {
        mixed.SetCellXF(r, 0, dateXF);
        mixed.SetValue(r, 0, Variant::date(dates[r].serial));
        cells.push_back({2, r, 0, 3, dates[r].serial, {}, dates[r].shown});
    }
    mixed.SetValue(0, 1, Variant(true));
    mixed.SetValue(1, 1, Variant(false));
    cells.push_back({2, 0, 1, 4, 1, {}, {}});
    cells.push_back({2, 1, 1, 4, 0, {}, {}});
    const std::int32_t boldXF = xfs.SetFontBold(15, true, false);
    // A format without a value makes a blank cell: xlrd reports it as type 6, and CompareCsv
    // leaves it out of the cells it looks for.
    for (int r = 0; r < 3; ++r) {
        mixed.SetCellXF(r, 2, boldXF);
        cells.push_back({2, r, 2, 6, 0, {}, {}});
    }
    mixed.SetValue(2, 3, Variant(2.5));
    cells.push_back({2, 2, 3, 2, 2.5, {}, {}});
    mixed.ColumnInfo().SetColumnWidth(0, 15);
    mixed.ColumnInfo().SetColumnWidth(1, 5);
    mixed.RowInfo().SetRowHeight(0, 25);
    mixed.RowInfo().SetRowHeight(2, 8);
    texts.ColumnInfo().SetColumnWidth(0, 40);
    return cells;
}

std::string JsonString(const std::u16string& text)
{
    std::string out = "\"";
    // Room for the backslash, the u, four hex digits and the closing zero, seven in all.
    char buf[8];
    for (char16_t c : text) {
        if (c == u'"' || c == u'\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
            out += buf;
        }
    }
    return out + "\"";
}

// The cells come from the list, but names, widths and heights are read from the model, so wb must
// still be the workbook the list was built with.
std::string ExpectedJson(TXLSWorkbook& wb, const std::vector<Expected>& cells, int version)
{
    std::ostringstream json;
    // These are the numbers by which xlrd names the two versions.
    json << "{\"biff\": " << (version == 1 ? 50 : 80) << ", \"sheets\": [";
    char number[40];
    for (int s = 0; s < 3; ++s) {
        IXLSWorksheet& sheet = *wb.Worksheets().Item(s + 1);
        json << (s ? ", " : "") << "{\"name\": " << JsonString(sheet.Name()) << ", \"cells\": [";
        bool first = true;
        for (const auto& e : cells) {
            if (e.sheet != s)
                continue;
            json << (first ? "" : ", ") << "[" << e.row << ", " << e.column << ", " << e.ctype << ", ";
            first = false;
            if (e.ctype == 1) {
                json << JsonString(e.text);
            } else if (e.ctype == 6) {
                json << "\"\"";
            } else {
                // Seventeen significant digits bring back the same double when parsed, so the
                // script can compare without losing precision here.
                std::snprintf(number, sizeof number, "%.17g", e.number);
                json << number;
            }
            json << "]";
        }
        json << "], \"colwidths\": {";
        first = true;
        // Covers the 256 columns of a BIFF sheet; a column without an info record gets no entry.
        for (int c = 0; c < 256; ++c) {
            if (const TXLSColumnInfo* info = sheet.ColumnInfo().Get(c)) {
                json << (first ? "" : ", ") << "\"" << c << "\": " << info->width;
                first = false;
            }
        }
        json << "}, \"rowheights\": {";
        first = true;
        // A hundred rows are enough, as the lowest row filled is row 39 of the first sheet. A row
        // that has an info record but no height of its own is expected at 255.
        for (int r = 0; r < 100; ++r) {
            if (const TXLSRowInfo* info = sheet.RowInfo().Get(r)) {
                json << (first ? "" : ", ") << "\"" << r
                     << "\": " << (info->customHeight ? info->height : 255);
                first = false;
            }
        }
        json << "}}";
    }
    json << "]}";
    return json.str();
}

// Runs a command; its exit status and what it wrote on standard output and error.
int RunCommand(const std::string& command, std::string* output = nullptr)
{
    std::string text;
    // The redirection puts error messages into the same text, so a failed test can show them.
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return -1;
    char buf[4096];
    std::size_t n;
    // Reads to the end before pclose; closing early could stop a command that is still writing.
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0)
        text.append(buf, n);
    const int status = pclose(pipe);
    if (output)
        *output = text;
    // A command ended by a signal has no exit status and gives -1, as does a failed popen. A
    // program the shell cannot find gives 127, so callers need only compare with 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Quote(const fs::path& p)
{
    return "'" + p.string() + "'";
}

// Keeps what the tests need after the workbooks are gone: the saved files, the expected cells and
// the JSON. Index 0 of each array stays empty.
struct SavedBooks {
    testsupport::TempDir dir;
    fs::path files[3]; // by version
    std::vector<Expected> cells[3];
    std::string json[3];

    SavedBooks()
    {
        for (int version : {1, 2}) {
            TXLSWorkbook wb;
            cells[version] = BuildWorkbook(wb, version);
            files[version] = dir / (version == 1 ? "biff5.xls" : "biff8.xls");
            // BIFF5 says that the non-Latin samples were written with '?'.
            EXPECT_EQ(wb.SaveAsType(files[version], version), version == 1 ? xlsTextReplaced : 1);
            json[version] = ExpectedJson(wb, cells[version], version);
        }
    }
};

// The static is built on the first call, so a failed save is reported in whichever test runs
// first.
SavedBooks& Books()
{
    static SavedBooks books;
    return books;
}

TEST(WorkbookWriter, XlrdReadsValuesWidthsAndHeights)
{
    for (int version : {1, 2}) {
        const fs::path expected = Books().dir / ("expected" + std::to_string(version) + ".json");
        testsupport::writeFile(expected, Books().json[version]);
        std::string out;
        const int status =
            RunCommand("/usr/bin/python3 " + Quote(testsupport::sourceDir() / "tests/xls/xlrd_check.py") +
                           " " + Quote(Books().files[version]) + " " + Quote(expected),
                       &out);
        EXPECT_EQ(status, 0) << "BIFF" << (version == 1 ? 5 : 8) << ":\n" << out;
    }
}

TEST(WorkbookWriter, OlefileAcceptsTheCompoundFileStrictly)
{
    for (int version : {1, 2}) {
        std::string out;
        const int status =
            RunCommand("/usr/bin/python3 " + Quote(testsupport::sourceDir() / "tests/xls/olefile_check.py") +
                           " " + Quote(Books().files[version]),
                       &out);
        EXPECT_EQ(status, 0) << out;
        // The stream name depends on the version, and the tab after it keeps a longer name from
        // matching.
        const std::string stream = version == 1 ? "Book\t" : "Workbook\t";
        // Searching backwards from position 0 can match only at the start, so this tests a prefix.
        EXPECT_EQ(out.rfind(stream, 0), 0u) << out;
        // The first line feed must be the last character, which means a single line. Empty output
        // would pass here, both sides being npos, but fails the check above.
        EXPECT_EQ(out.find('\n'), out.size() - 1) << "one stream only: " << out;
    }
}

// Fields of CSV text, by row; line breaks inside quoted fields become LF.
std::vector<std::vector<std::string>> ParseCsv(const std::string& text)
{
    std::vector<std::vector<std::string>> rows(1);
    std::string field;
    bool quoted = false, any = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // Inside quotes a doubled quote stands for one, so "say ""hi"", ok" gives say "hi",
            // ok; the comma there does not end the field.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else if (c == '\r') {
                if (i + 1 < text.size() && text[i + 1] == '\n')
                    ++i;
                field += '\n';
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = any = true;
        } else if (c == ',') {
            rows.back().push_back(field);
            field.clear();
        } else if (c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            // A lone CR is text: one tool leaves the BIFF5 line break of a cell unquoted.
            if (c == '\r')
                ++i;
            rows.back().push_back(field);
            field.clear();
            rows.emplace_back();
        } else {
            field += c == '\r' ? '\n' : c;
        }
    }
    // Takes the last field when the text does not end in a line break; the second condition keeps
    // an empty field after a final comma. After a closing line break both are empty, and the last
    // row stays without fields.
    if (!field.empty() || !rows.back().empty())
        rows.back().push_back(field);
    (void)any;
    return rows;
}

// Compares a tool's CSV of one sheet with the expected cells; returns the differences.
std::string CompareCsv(const std::string& csv, const std::vector<Expected>& cells, int sheet)
{
    const auto rows = ParseCsv(csv);
    // Points into cells. Entries are erased as they are met, so what is left after the loops was
    // missing from the CSV.
    std::map<std::pair<int, int>, const Expected*> want;
    for (const auto& e : cells) {
        if (e.sheet == sheet && e.ctype != 6)
            want[{e.row, e.column}] = &e;
    }
    std::ostringstream problems;
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        for (int c = 0; c < static_cast<int>(rows[r].size()); ++c) {
            const std::string& got = rows[r][c];
            auto it = want.find({r, c});
            if (it == want.end()) {
                // Converters pad rows with empty fields, and a blank cell looks the same, so only
                // text in such a place is a difference.
                if (!got.empty())
                    problems << "R" << r << "C" << c << ": unexpected " << got << "\n";
                continue;
            }
            const Expected& e = *it->second;
            // e refers to the element in cells, not to the map's entry, and so stays valid after
            // the erase.
            want.erase(it);
            bool ok = false;
            std::string text;
            switch (e.ctype) {
            case 1:
                text = WideToUtf8(e.text);
                // ParseCsv turns carriage returns into line feeds, so the expected text must be
                // brought to the same form.
                for (auto& ch : text) {
                    if (ch == '\r')
                        ch = '\n';
                }
                ok = got == text;
                break;
            case 2: {
                char* end = nullptr;
                const double v = std::strtod(got.c_str(), &end);
                // The whole field must parse as a number. The tolerance is relative, about 1.2e-6
                // for 123456789.125; the small constant keeps it above zero when 0 is expected.
                ok = !got.empty() && *end == 0 &&
                     std::fabs(v - e.number) <= 1e-14 * std::fabs(e.number) + 1e-300;
                text = std::to_string(e.number);
                break;
            }
            case 3: {
                // Gnumeric writes dates in its own year/month/day form.
                std::string date = got;
                std::replace(date.begin(), date.end(), '/', '-');
                ok = date == e.shown;
                text = e.shown;
                break;
            }
            case 4:
                text = e.number ? "TRUE" : "FALSE";
                // Converters differ in writing a boolean as a word or as a digit; both are
                // accepted.
                ok = got == text || got == (e.number ? "1" : "0");
                break;
            }
            if (!ok)
                problems << "R" << r << "C" << c << ": " << got << ", expected " << text << "\n";
        }
    }
    for (const auto& [pos, e] : want)
        problems << "R" << pos.first << "C" << pos.second << ": missing\n";
    return problems.str();
}

TEST(WorkbookWriter, GnumericConvertsToTheExpectedCsv)
{
    for (int version : {1, 2}) {
        const fs::path pattern = Books().dir / ("ss" + std::to_string(version) + "_%n.csv");
        std::string out;
        // ssconvert replaces %n with the sheet's number from 0, which is how the file names below
        // are formed. A failure ends the test, as there would be no CSV to read.
        ASSERT_EQ(RunCommand("ssconvert -S -T Gnumeric_stf:stf_csv " + Quote(Books().files[version]) + " " +
                                 Quote(pattern),
                             &out),
                  0)
            << out;
        for (int s = 0; s < 3; ++s) {
            const fs::path csv =
                Books().dir / ("ss" + std::to_string(version) + "_" + std::to_string(s) + ".csv");
            EXPECT_EQ(CompareCsv(testsupport::readFile(csv), Books().cells[version], s), "")
                << "BIFF" << (version == 1 ? 5 : 8) << " sheet " << s;
        }
    }
}

TEST(WorkbookWriter, LibreOfficeConvertsToTheExpectedCsv)
{
    // One call converts both files, every sheet to its own CSV, values as shown.
    const fs::path out = Books().dir / "lo";
    std::string log;
    // A profile inside the temporary folder keeps the run apart from the user's settings and from
    // a LibreOffice already open. The filter options begin with the codes of the comma and the
    // double quote, then 76 for UTF-8, which CompareCsv expects.
    ASSERT_EQ(
        RunCommand("soffice -env:UserInstallation=file://" + (Books().dir / "profile").string() +
                       " --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,"
                       "true,false,false,-1' --outdir " +
                       Quote(out) + " " + Quote(Books().files[1]) + " " + Quote(Books().files[2]),
                   &log),
        0)
        << log;
    for (int version : {1, 2}) {
        for (int s = 0; s < 3; ++s) {
            const std::string base = version == 1 ? "biff5-" : "biff8-";
            const fs::path csv = out / (base + WideToUtf8(sheetNames[s]) + ".csv");
            // The exit status does not tell which sheets were written, so each file is checked
            // first, with the log shown if it is absent.
            ASSERT_TRUE(fs::exists(csv)) << csv << "\n" << log;
            EXPECT_EQ(CompareCsv(testsupport::readFile(csv), Books().cells[version], s), "")
                << "BIFF" << (version == 1 ? 5 : 8) << " sheet " << s;
        }
    }
}

} // namespace
