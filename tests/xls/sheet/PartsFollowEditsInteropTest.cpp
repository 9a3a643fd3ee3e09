#include "../LibreOfficeSession.h"
#include "SheetFeatures.h"
#include "TestSupport.h"
#include "xls/core/XLSResult.h"
#include "xls/model/PageSetup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

// Rows and columns inserted and deleted in a workbook with a print area, print titles, an
// autofilter, conditional formats and validations, by the library and by LibreOffice: POI and xlrd
// read the same print ranges, built-in names, ranges and formulas in both saves, and LibreOffice
// reads ours as it reads its own.

namespace fs = std::filesystem;

namespace {

using externaltools::Have;
using externaltools::Job;
using externaltools::LibreOfficeSession;
using externaltools::PoiClassPath;
using externaltools::Quote;
using externaltools::Shell;
using namespace sheetfeatures;

// Table: numbers in A1:G49 under a header row, printed as A1:G49 with rows 1:2 and column A as
// titles, the autofilter over A1:E41, a rule on B2:B41 and one on D5, a list on C5 from A3:A8
// and one on F2:F9 from the sheet Lists.
void BuildOriginal(TXLSWorkbook& book)
{
    IXLSWorksheet& table = *book.Worksheets().Add();
    table.SetName(u"Table");
    IXLSWorksheet& lists = *book.Worksheets().Add();
    lists.SetName(u"Lists");
    for (int r = 0; r < 5; ++r)
        lists.SetValue(r, 0, Variant(r + 1));
    for (int r = 0; r < 49; ++r)
        for (int c = 0; c < 7; ++c)
            table.SetValue(r, c, r == 0 ? Variant(u"Head") : Variant(r + c));
    IXLSPageSetup setup(table.PageSetup());
    setup.SetPrintArea("A1:G49");
    setup.SetPrintTitleRows("$1:$2");
    setup.SetPrintTitleColumns("$A:$A");
    table.Range("A1", "E41")->AutoFilter();
    AddBetweenRule(table, 40);
    TCondFormat& rule = table.Parts().CondFormats().Add();
    rule.ranges.AddRange(TCondRange(4, 3, 4, 3));
    auto formula = std::make_unique<TCondFormatRule>();
    formula->conditionType = 2;
    formula->options = patternOnly;
    formula->formatting = {0x00, 0x04, 0x0A, 0x05};
    formula->formula1 = Formula(table, u"$A$5>3");
    rule.rules.push_back(std::move(formula));
    for (auto [area, source] : {std::pair{TDVRange(4, 2, 4, 2), u"$A$3:$A$8"},
                                std::pair{TDVRange(1, 5, 8, 5), u"Lists!$A$1:$A$5"}}) {
        TDataValidation& v = table.Parts().Validations().Add();
        v.ranges.AddRange(area);
        v.options = dvTypeList | allowBlank | showError;
        v.formula1 = Formula(table, source);
    }
}

struct EditCase {
    const char* name;
    std::vector<std::string> job; // LibreOffice's edit job after its source and target
    std::function<void(IXLSWorksheet&)> apply;
    // Where LibreOffice's edit differs from ours: lines of its file as POI and xlrd read them,
    // and what we have instead ("" for nothing).
    std::vector<std::pair<std::string, std::string>> differences = {};
};

const std::vector<EditCase>& Edits()
{
    static const std::vector<EditCase> edits = {
        {"rows-in", {"rows-insert", "Table", "2", "2"},
         [](IXLSWorksheet& s) { s.Range("A3", "A4")->EntireRow()->Insert(Variant()); }},
        {"row-out", {"rows-remove", "Table", "1", "1"},
         [](IXLSWorksheet& s) { s.Range("A2", "A2")->EntireRow()->Delete(Variant()); }},
        {"column-in", {"columns-insert", "Table", "1", "1"},
         [](IXLSWorksheet& s) { s.Range("B1", "B1")->EntireColumn()->Insert(Variant()); }},
        // The only title column deleted: LibreOffice keeps A:A as the title columns, the column
        // that came into its place; the titles' column was deleted, so ours has none (as Excel,
        // whose Print_Titles keeps only #REF! for it).
        {"column-out",
         {"columns-remove", "Table", "0", "1"},
         [](IXLSWorksheet& s) { s.Range("A1", "A1")->EntireColumn()->Delete(Variant()); },
         {{"title columns\t0\tA:A", ""},
          {"name\tPrint_Titles\t0\tTable!A:A,Table!$A$1:$IV$2", "name\tPrint_Titles\t0\tTable!$A$1:$IV$2"},
          {"Print_Titles|0|0,65535,0,0;0,1,0,255", "Print_Titles|0|0,1,0,255"}}},
    };
    return edits;
}

// The lines a tool printed per file ("== FILE" before each file's lines), sorted. The union of
// title columns and rows shows as LibreOffice writes it, in parentheses, or without them as we
// write it (a parenthesis token or none): it is read without them.
std::map<std::string, std::vector<std::string>> ByFile(const std::string& out)
{
    std::map<std::string, std::vector<std::string>> files;
    std::vector<std::string>* current = nullptr;
    std::istringstream in(out);
    static const std::regex parenthesised(R"x(\t\((.*)\)$)x");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("== ", 0) == 0)
            current = &files[fs::path(line.substr(3)).filename().string()];
        else if (current)
            current->push_back(std::regex_replace(line, parenthesised, "\t$1"));
    }
    for (auto& [file, lines] : files)
        std::sort(lines.begin(), lines.end());
    return files;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string s;
    for (const std::string& l : lines)
        s += l + "\n";
    return s;
}

// LibreOffice's lines with our lines in place of those the edit's known differences name; each
// named line must be there.
std::string Expected(std::vector<std::string> lines, const EditCase& edit)
{
    for (const auto& [theirs, ours] : edit.differences) {
        auto at = std::find(lines.begin(), lines.end(), theirs);
        if (at == lines.end())
            continue;
        if (ours.empty())
            lines.erase(at);
        else
            *at = ours;
    }
    std::sort(lines.begin(), lines.end());
    return Joined(lines);
}

TEST(PartsFollowEditsInterop, PrintRangesFiltersRulesAndListsWhereLibreOfficePutsThem)
{
    if (!Have("soffice") || !Have("javac") || !fs::exists("/usr/share/java/poi.jar"))
        GTEST_SKIP() << "LibreOffice, a JDK and Apache POI are needed";
    testsupport::TempDir dir;
    const fs::path original = dir / "original.xls";
    {
        TXLSWorkbook book;
        BuildOriginal(book);
        ASSERT_EQ(book.SaveAsType(original, xlsSaveBiff8), xlsOK);
    }
    std::vector<std::string> jobs, files;
    for (const EditCase& e : Edits()) {
        const fs::path ours = dir / ("ours-" + std::string(e.name) + ".xls");
        TXLSWorkbook book;
        ASSERT_EQ(book.Open(original), xlsOK);
        e.apply(*book.Worksheets().Item(1));
        ASSERT_EQ(book.SaveAsType(ours, xlsSaveBiff8), xlsOK);
        const fs::path lo = dir / ("lo-" + std::string(e.name) + ".xls");
        const fs::path oursByLo = dir / ("ours-" + std::string(e.name) + ".lo.xls");
        std::vector<std::string> job = {"edit", original.string(), lo.string()};
        job.insert(job.end(), e.job.begin(), e.job.end());
        jobs.push_back(Job(job));
        jobs.push_back(Job({"convert", ours.string(), oursByLo.string(), "MS Excel 97"}));
        for (const fs::path& f : {ours, lo, oursByLo})
            files.push_back(Quote(f));
    }
    {
        LibreOfficeSession session(dir / "lo");
        const std::vector<std::string> said = session.Run(jobs);
        ASSERT_EQ(said.size(), jobs.size()) << session.Log();
        for (const std::string& s : said)
            EXPECT_EQ(s.rfind("ok ", 0), 0u) << s;
    }
    std::string list;
    for (const std::string& f : files)
        list += " " + f;
    int status = -1;
    const std::string compiled = Shell("javac -d " + Quote(dir.path()) + " -cp " + PoiClassPath() + " " +
                                           Quote(testsupport::sourceDir() / "tests/xls/sheet/PoiSheetParts.java"),
                                       &status);
    ASSERT_EQ(status, 0) << compiled;
    const auto poi = ByFile(Shell("java -cp " + Quote(dir.path()) + ":" + PoiClassPath() + " PoiSheetParts" + list));
    const auto xlrd =
        ByFile(Shell("/usr/bin/python3 " + Quote(testsupport::sourceDir() / "tests/xls/sheet/builtin_names.py") + list));
    for (const EditCase& e : Edits()) {
        SCOPED_TRACE(e.name);
        const std::string ours = "ours-" + std::string(e.name) + ".xls", lo = "lo-" + std::string(e.name) + ".xls";
        const std::string oursByLo = "ours-" + std::string(e.name) + ".lo.xls";
        ASSERT_TRUE(poi.count(lo) && !poi.at(lo).empty());
        EXPECT_EQ(Joined(poi.at(ours)), Expected(poi.at(lo), e)) << "POI reads our edit as LibreOffice's";
        EXPECT_EQ(Joined(poi.at(oursByLo)), Expected(poi.at(lo), e)) << "LibreOffice reads our edit as its own";
        ASSERT_TRUE(xlrd.count(lo) && !xlrd.at(lo).empty());
        EXPECT_EQ(Joined(xlrd.at(ours)), Expected(xlrd.at(lo), e)) << "xlrd reads the built-in names alike";
    }
}

} // namespace
