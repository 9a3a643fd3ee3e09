/*
 * Runs the HTML export from workbook to pixels. BuildWorkbook fills a workbook and returns, beside
 * it, the table each page must show, so an edit to one needs the same edit in the other. Browser
 * starts Chromium through the shell to dump a page's DOM or take a screenshot, and Check hands the
 * result to a Python script whose tab-separated lines or numbers come back through Lines and
 * PngCounts. The test then compares these with the expected cells, spans, links and fill colours.
 */
#include "../ExternalTools.h"
#include "TestSupport.h"
#include "xls/core/XLSCodePage.h"
#include "xls/model/Range.h"
#include "xls/model/RangeViews.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <map>
#include <sstream>

// A workbook of three sheets with formats, merged cells, widths and non-Latin texts, exported as
// HTML and read back by headless Chromium: the DOM it builds holds every cell's formatted text in
// its row and column, the links of the frameset and tab strip lead to the pages, and the pages
// render.

namespace fs = std::filesystem;

namespace {

using externaltools::Quote;
using externaltools::Shell;

// U+00A0 in UTF-8: what the export puts in empty cells and what a space inside a number format
// becomes.
const std::string nbsp = "\xC2\xA0";

// The default spans let a list such as {2, 1, "Size"} stand for a single cell.
struct Expected {
    int row, column; // 1-based in the page's table
    std::string text;
    int rowspan = 1, colspan = 1;
};

// The product of rows and columns is later compared with the area that the page's cells cover.
struct Sheet {
    const char16_t* name;
    int rows, columns; // of the used range
    std::vector<Expected> cells;
};

void Put(IXLSWorksheet& sheet, const char* cell, const Variant& value, const char16_t* format = nullptr)
{
    // The same cell serves as both corners, giving a range of one cell. Without a format the cell
    // keeps the one it has.
    IXLSRange range = sheet.Range(cell, cell);
    range->SetValue(value);
    if (format)
        range->SetNumberFormat(format);
}

// The workbook and what a reader must see on each page.
std::vector<Sheet> BuildWorkbook(TXLSWorkbook& wb)
{
    IXLSWorksheet& first = *wb.Worksheets().Add();
    first.SetName(u"Übersicht");
    first.Range("A1", "A1")->SetColumnWidth(Variant(28.0));
    first.Range("B1", "B1")->SetColumnWidth(Variant(12.0));
    first.Range("C1", "D1")->SetColumnWidth(Variant(14.0));
    Put(first, "A1", Variant(u"Stock report — Ж ש 中"));
    IXLSRange title = first.Range("A1", "D1");
    title->Font()->SetBold(true);
    title->SetHorizontalAlignment(xlAlignCenter);
    title->Interior()->SetColorIndex(6); // yellow
    title->SetRowHeight(Variant(24.0));
    // MergeCells counts rows and columns from 0, as first row, first column, last row, last
    // column. This is A1:D1, expected below as row 1, column 1 with a colspan of 4.
    first.MergeCells(0, 0, 0, 3);
    const char16_t* headers[] = {u"Size", u"Qty", u"Cost", u"Date"};
    for (int c = 0; c < 4; ++c)
        first.SetValue(1, c, Variant(headers[c]));
    first.Range("A2", "D2")->Borders()->Item(xlEdgeBottom)->SetWeight(xlWeightMedium);
    Put(first, "A3", Variant(1234.5), u"#,##0.00");
    Put(first, "B3", Variant(12), u"0");
    Put(first, "C3", Variant(99.5), u"$#,##0.00");
    Put(first, "D3", Variant(45000.0), u"dd.mm.yyyy");
    // The second section formats negative numbers and brings its own minus sign, so -42.25 must
    // show one minus, not two.
    Put(first, "A4", Variant(-42.25), u"#,##0.00;[red]-#,##0.00");
    Put(first, "B4", Variant(0.125), u"0.0%");
    // 1234.5 rounds to 1,235, and the space before the quoted text arrives as a no-break space.
    Put(first, "C4", Variant(1234.5), u"#,##0 \"pcs\"");
    Put(first, "A5", Variant(true));
    Put(first, "B5", Variant(u"naïve café"));

    IXLSWorksheet& second = *wb.Worksheets().Add();
    second.SetName(u"Детали");
    second.Range("B1", "B1")->SetColumnWidth(Variant(30.0));
    // If these texts reached the page unescaped, the browser would build elements from them and
    // the text read back would differ.
    Put(second, "A1", Variant(u"<b>&"));
    second.Range("A1", "A1")->Interior()->SetColorIndex(8); // cyan
    Put(second, "B1", Variant(u"<script>alert(1)</script>"));
    Put(second, "C1", Variant(u"a & b < c > d \"e\""));
    Put(second, "A2", Variant(u"Ελληνικά"));
    Put(second, "B2", Variant(u"日本語テキスト"));
    Put(second, "C2", Variant(u"😀 emoji"));
    // The CR LF pair must show as a single line break.
    Put(second, "A3", Variant(u"merged\r\nvertical"));
    second.Range("A3", "A3")->SetWrapText(Variant(true));
    second.MergeCells(2, 0, 4, 0);
    // Rows 2 to 4 counted from 0 are B3 to B5, beside the merged A3:A5. The values 1 to 3 show as
    // 001 to 003.
    for (int r = 2; r <= 4; ++r)
        Put(second, ("B" + std::to_string(r + 1)).c_str(), Variant(r - 1), u"000");
    Put(second, "C3", Variant(3.14159), u"0.00");
    // Stretches the used range to D5, so the empty cells around it must be on the page too.
    Put(second, "D5", Variant(u"end"));

    IXLSWorksheet& third = *wb.Worksheets().Add();
    third.SetName(u"R&D <2>");
    Put(third, "A1", Variant(u"x"));
    Put(third, "B2", Variant(1e6), u"#,##0");
    IXLSRange block = third.Range("B2", "D3");
    block->Borders()->SetLineStyle(xlLineContinuous);
    third.MergeCells(1, 1, 2, 3);
    // E4 makes the used range 4 rows by 5 columns, one beyond the merged B2:D3 on both sides.
    Put(third, "E4", Variant(0.5));

    // The active sheet is neither first nor last, so a frameset that merely opens the first page
    // fails the test.
    second.Activate();

    return {
        {u"Übersicht",
         5,
         4,
         {{1, 1, "Stock report — Ж ש 中", 1, 4},
          {2, 1, "Size"},
          {2, 2, "Qty"},
          {2, 3, "Cost"},
          {2, 4, "Date"},
          {3, 1, "1,234.50"},
          {3, 2, "12"},
          {3, 3, "$99.50"},
          {3, 4, "15.03.2023"},
          {4, 1, "-42.25"},
          {4, 2, "12.5%"},
          {4, 3, "1,235" + nbsp + "pcs"},
          {5, 1, "True"},
          {5, 2, "naïve café"}}},
        {u"Детали",
         5,
         4,
         {{1, 1, "<b>&"},
          {1, 2, "<script>alert(1)</script>"},
          {1, 3, "a & b < c > d \"e\""},
          {2, 1, "Ελληνικά"},
          {2, 2, "日本語テキスト"},
          {2, 3, "😀 emoji"},
          {3, 1, "merged\nvertical", 3, 1},
          {3, 2, "001"},
          {4, 2, "002"},
          {5, 2, "003"},
          {3, 3, "3.14"},
          {5, 4, "end"}}},
        {u"R&D <2>", 4, 5, {{1, 1, "x"}, {2, 2, "1,000,000", 2, 3}, {4, 5, "0.5"}}},
    };
}

// Undoes the backslash escapes in the script's lines: \n and \t become the control characters, and
// another escaped character stands for itself. A lone backslash at the end is kept.
std::string Unescape(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[++i];
        out += next == 'n' ? '\n' : next == 't' ? '\t' : next;
    }
    return out;
}

// Splits at line ends and tabs before unescaping, so an escaped tab or line end within a cell's
// text does not split it. A line with four tabs gives five fields, even when some are empty.
std::vector<std::vector<std::string>> Lines(const std::string& text)
{
    std::vector<std::vector<std::string>> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            fields.push_back(Unescape(line.substr(start, tab - start)));
        fields.push_back(Unescape(line.substr(start)));
        lines.push_back(fields);
    }
    return lines;
}

// A file URL with every byte but letters, digits, "/", "-", "_" and "." percent-encoded.
std::string FileUrl(const fs::path& file)
{
    std::string url = "file://";
    // The bytes must be unsigned: a negative char is not allowed in isalnum and would print as
    // more than two hex digits. "#" becomes %23, as it would otherwise start the fragment, and
    // each byte of a Cyrillic letter is encoded by itself.
    for (unsigned char c : file.string()) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.') {
            url += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            url += hex;
        }
    }
    return url;
}

// Runs a new Chromium process for each call, with its profile in the folder given here instead of
// the user's own.
class Browser {
public:
    explicit Browser(const fs::path& profile) : profile_(profile) {}

    // The page's DOM as Chromium parsed it, written to out.
    bool DumpDom(const fs::path& page, const fs::path& out) const
    {
        int status = -1;
        Shell("{ " + Command() + " --dump-dom " + Quote(FileUrl(page)) + " 2>/dev/null; } > " + Quote(out),
              &status);
        // The size is asked for only after success, because file_size throws when the file is
        // absent.
        return status == 0 && fs::file_size(out) > 0;
    }

    bool Screenshot(const fs::path& page, const fs::path& png) const
    {
        int status = -1;
        // The window size fixes the size of the image, which the test checks as 1280 by 1024.
        Shell("{ " + Command() + " --window-size=1280,1024 --screenshot=" + Quote(png) + " " +
                  Quote(FileUrl(page)) + " 2>/dev/null; } >/dev/null",
              &status);
        return status == 0 && fs::exists(png);
    }

private:
    std::string Command() const
    {
        // Chromium refuses to start as root with its sandbox on, as is common in containers.
        // Hidden scroll bars stay out of the pixel counts.
        return "chromium --headless --no-sandbox --disable-gpu --disable-background-networking "
               "--disable-component-update --disable-sync --no-first-run --hide-scrollbars --user-data-dir=" +
               Quote(profile_);
    }
    fs::path profile_;
};

// The extra text is appended to the command as it is, so it must begin with a space. The encoding
// is set so that non-Latin output does not depend on the locale. A failing script is recorded, and
// its output is still returned.
std::string Check(const std::string& mode, const fs::path& file, const std::string& extra = "")
{
    int status = -1;
    const std::string script = (testsupport::sourceDir() / "tests/xls/convert/html_check.py").string();
    std::string out = Shell("PYTHONIOENCODING=utf-8 /usr/bin/python3 " + Quote(script) + " " + mode + " " +
                                Quote(file) + extra,
                            &status);
    EXPECT_EQ(status, 0) << out;
    return out;
}

// Width, height, pixels that are not white, then the pixels of each colour asked for.
std::vector<long> PngCounts(const fs::path& png, const std::string& colours)
{
    std::istringstream in(Check("png", png, " " + colours));
    std::vector<long> counts;
    // Reading stops at the first word that is not a number, so an error message gives a short
    // list, which the callers' size checks catch.
    for (long n; in >> n;)
        counts.push_back(n);
    return counts;
}

std::string PercentDecoded(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // "%231" gives "#1": two digits are taken and the next character stands for itself. A "%"
        // with fewer than two characters after it is kept.
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

TEST(HtmlExportBrowser, ChromiumReadsEveryCellInPlace)
{
    if (!externaltools::Have("chromium"))
        GTEST_SKIP() << "Chromium is not installed";
    testsupport::TempDir dir;
    const Browser browser(dir / "profile");

    TXLSWorkbook wb;
    const std::vector<Sheet> sheets = BuildWorkbook(wb);
    // The space, "#", "&" and Cyrillic letters put the name through the escaping of links and
    // URLs.
    const fs::path frameset = dir / "Report #1 & более.htm";
    ASSERT_EQ(wb.SaveAsType(frameset, 3), 1);
    const fs::path folder = dir / "Report #1 & более.files";

    for (std::size_t k = 0; k < sheets.size(); ++k) {
        const Sheet& sheet = sheets[k];
        SCOPED_TRACE(WideToUtf8(sheet.name));
        const fs::path page = folder / ("Sheet00" + std::to_string(k + 1) + ".htm");
        const fs::path dom = dir / ("dom" + std::to_string(k + 1) + ".htm");
        ASSERT_TRUE(browser.DumpDom(page, dom));

        // Found cells are erased from the map, so what is left at the end is missing from the
        // page.
        std::map<std::pair<int, int>, Expected> wanted;
        for (const Expected& e : sheet.cells)
            wanted[{e.row, e.column}] = e;
        int covered = 0;
        for (const auto& f : Lines(Check("grid", dom))) {
            ASSERT_EQ(f.size(), 5u);
            const int row = std::stoi(f[0]), column = std::stoi(f[1]);
            const int rowspan = std::stoi(f[2]), colspan = std::stoi(f[3]);
            // Adding up the spans finds cells left under a merged area as well as gaps. On the
            // third sheet the merged 2 by 3 block gives 6 and the 14 other cells bring it to 20.
            covered += rowspan * colspan;
            auto it = wanted.find({row, column});
            if (it == wanted.end()) {
                EXPECT_EQ(f[4], nbsp) << "cell " << row << "," << column << " should be empty";
                EXPECT_EQ(rowspan * colspan, 1);
                continue;
            }
            EXPECT_EQ(f[4], it->second.text) << "cell " << row << "," << column;
            EXPECT_EQ(rowspan, it->second.rowspan) << "cell " << row << "," << column;
            EXPECT_EQ(colspan, it->second.colspan) << "cell " << row << "," << column;
            wanted.erase(it);
        }
        // The message is built only on failure, when the map has an entry, so begin() is never
        // dereferenced on an empty map.
        EXPECT_TRUE(wanted.empty()) << wanted.size() << " cells missing, first at "
                                    << wanted.begin()->first.first << "," << wanted.begin()->first.second;
        EXPECT_EQ(covered, sheet.rows * sheet.columns) << "the table covers the used range exactly";

        const fs::path png = dir / ("sheet" + std::to_string(k + 1) + ".png");
        ASSERT_TRUE(browser.Screenshot(page, png));
        // The colours come back in the order asked for: counts[3] is yellow and counts[4] is cyan.
        const std::vector<long> counts = PngCounts(png, "FFFF00 00FFFF");
        ASSERT_EQ(counts.size(), 5u);
        EXPECT_EQ(counts[0], 1280);
        EXPECT_EQ(counts[1], 1024);
        EXPECT_GT(counts[2], 500) << "text and borders were drawn";
        if (k == 0) {
            EXPECT_GT(counts[3], 100 * 20) << "the yellow title fill shows";
        }
        if (k == 1) {
            EXPECT_GT(counts[4], 60 * 10) << "the cyan fill shows";
        }
    }

    // The tab strip links each page under its sheet's name; the frameset's frames lead to the
    // active sheet's page and the tab strip (read by Python's parser, which also refuses bad UTF-8).
    const auto tabs = Lines(Check("links", folder / "tabstrip.htm"));
    ASSERT_EQ(tabs.size(), sheets.size());
    for (std::size_t k = 0; k < sheets.size(); ++k) {
        EXPECT_EQ(tabs[k][0], "a");
        EXPECT_EQ(tabs[k][1], "Sheet00" + std::to_string(k + 1) + ".htm");
        EXPECT_EQ(tabs[k][2], WideToUtf8(sheets[k].name));
    }
    const auto frames = Lines(Check("links", frameset));
    ASSERT_EQ(frames.size(), 2u);
    // The "#" must be encoded in the link, or the browser would cut the path there. Sheet002 is
    // the page of the sheet activated in BuildWorkbook.
    EXPECT_EQ(frames[0][1], "Report %231 & более.files/Sheet002.htm");
    EXPECT_EQ(frames[1][1], "Report %231 & более.files/tabstrip.htm");
    for (const auto& frame : frames)
        EXPECT_TRUE(fs::exists(dir / PercentDecoded(frame[1]))) << frame[1];
    // And the browser follows them: both frames show.
    const fs::path png = dir / "frameset.png";
    ASSERT_TRUE(browser.Screenshot(frameset, png));
    // Cyan occurs as the fill on the active sheet's page, and the grey is looked for in the tab
    // strip, so each colour stands for one frame.
    const std::vector<long> counts = PngCounts(png, "00FFFF 808080");
    ASSERT_EQ(counts.size(), 5u);
    EXPECT_GT(counts[3], 60 * 10) << "the active sheet's page shows in its frame";
    EXPECT_GT(counts[4], 1280 * 10) << "the tab strip shows in its frame";
}
