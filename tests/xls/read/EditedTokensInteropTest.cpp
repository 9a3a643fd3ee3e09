// Formulas kept as their bytes, edited through rows and columns and saved in their own version, as
// other programs read them: a BIFF5 book's whole columns and references to its last row where
// LibreOffice's own edit of the same book puts them; an area sub-expression (tMemArea) in a form
// gnumeric and POI read.
#include "InteropBooks.h"
#include "xls/core/XLSResult.h"
#include "xls/read/Reader.h"
#include "xls/model/Range.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using externaltools::Have;
using externaltools::Quote;
using externaltools::Shell;

namespace {

namespace fs = std::filesystem;
using namespace interopbooks;

// A LibreOffice Basic module: Jobs(list) runs the lines of a file, each "edit<TAB>source<TAB>target":
// the source opened, edited ("none", or "rows" or "columns", the 0-based sheet, the 0-based first
// line and the count: inserted when positive, removed when negative) and stored as a flat
// OpenDocument file. An error stops it, its text in the list's name with ".error".
const char* const jobsMacro = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE script:module PUBLIC "-//OpenOffice.org//DTD OfficeDocument 1.0//EN" "module.dtd">
<script:module xmlns:script="http://openoffice.org/2000/script" script:name="Module1" script:language="StarBasic">
Sub Jobs(list As String)
  On Error GoTo Failed
  Dim args(0) As New com.sun.star.beans.PropertyValue
  args(0).Name = &quot;Hidden&quot;
  args(0).Value = True
  Dim store(0) As New com.sun.star.beans.PropertyValue
  store(0).Name = &quot;FilterName&quot;
  store(0).Value = &quot;OpenDocument Spreadsheet Flat XML&quot;
  f = FreeFile
  Open list For Input As #f
  Do While Not EOF(f)
    Line Input #f, job
    parts = Split(job, Chr(9))
    doc = StarDesktop.loadComponentFromURL(ConvertToURL(parts(1)), &quot;_blank&quot;, 0, args())
    edit = Split(parts(0), &quot;:&quot;)
    If edit(0) &lt;&gt; &quot;none&quot; Then
      sheet = doc.Sheets.getByIndex(CInt(edit(1)))
      n = CInt(edit(3))
      If edit(0) = &quot;rows&quot; Then lines = sheet.Rows Else lines = sheet.Columns
      If n &gt; 0 Then lines.insertByIndex(CInt(edit(2)), n) Else lines.removeByIndex(CInt(edit(2)), -n)
    End If
    doc.storeToURL(ConvertToURL(parts(2)), store())
    doc.close(True)
  Loop
  Close #f
  StarDesktop.terminate()
  Exit Sub
Failed:
  g = FreeFile
  Open list &amp; &quot;.error&quot; For Output As #g
  Print #g, &quot;line &quot; &amp; Erl &amp; &quot;: &quot; &amp; Error$
  Close #g
  StarDesktop.terminate()
End Sub
</script:module>
)";

struct Job {
    std::string edit;
    fs::path source, target;
};

// Runs the jobs in one LibreOffice session; LibreOffice's log and the macro's error.
std::string LibreOfficeJobs(const testsupport::TempDir& dir, const std::vector<Job>& jobs)
{
    const fs::path profile = dir / "jobs-profile";
    const std::string soffice = "soffice -env:UserInstallation=file://" + profile.string() + " --headless ";
    std::string log = Shell(soffice + "--terminate_after_init");
    std::ofstream(profile / "user/basic/Standard/Module1.xba") << jobsMacro;
    const fs::path list = dir / "jobs.txt";
    {
        std::ofstream out(list);
        for (const Job& job : jobs)
            out << job.edit << '\t' << job.source.string() << '\t' << job.target.string() << '\n';
    }
    log += Shell("timeout 300 " + soffice + Quote("macro:///Standard.Module1.Jobs(\"" + list.string() + "\")"));
    return log + testsupport::readFile(list.string() + ".error");
}

// The formula lines of formula_view.py's view of a flat file ("Sheet!C1 of:=SUM([.A1:.A5])").
std::string FormulaLines(const fs::path& fods)
{
    std::string kept, line;
    std::istringstream lines(Shell(Script("formula_view.py") + " " + Quote(fods)));
    while (std::getline(lines, line))
        if (line.find(" of:=") != std::string::npos)
            kept += line + "\n";
    return kept;
}

std::string Replaced(std::string text, const std::vector<std::pair<std::string, std::string>>& changes)
{
    for (const auto& [from, to] : changes)
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    return text;
}

const char* const poiJars = "/usr/share/java/poi.jar:/usr/share/java/commons-collections4.jar:"
                            "/usr/share/java/commons-math3.jar:/usr/share/java/commons-codec.jar";

} // namespace

// gnumeric's BIFF5 book of C1 =SUM(A:A), which BIFF5 holds as rows 1-16384, and D1
// =SUM(A$2:A$16384), which reaches the version's last row. A column inserted before A makes them
// =SUM(B:B) and =SUM(B$2:B$16384), as in LibreOffice's own edit. A row inserted before 2 leaves the
// whole column whole and keeps D1 at the last row: LibreOffice's sheet has more rows than a BIFF5
// sheet, so its own edit takes both one row further (A65537, A$16385), where BIFF5 has no row.
TEST(EditedTokensInterop, Biff5WholeColumnsAndTheLastRowFollowEdits)
{
    if (!Have("soffice") || !Have("ssconvert"))
        GTEST_SKIP() << "LibreOffice and gnumeric are needed";
    testsupport::TempDir dir;
    const fs::path original = dir / "original.xls";
    std::ofstream(dir / "book.tsv") << "1\t2\t=SUM(A:A)\t=SUM(A$2:A$16384)\n3\t4\n5\t6\n";
    Shell("ssconvert -T Gnumeric_Excel:excel_biff7 " + Quote(dir / "book.tsv") + " " + Quote(original));
    ASSERT_TRUE(fs::exists(original));
    struct Edit {
        const char* name;
        bool rows;
        int first;
        std::vector<std::pair<std::string, std::string>> beyondBiff5; // LibreOffice's text -> ours
    };
    const Edit edits[] = {
        {"column", false, 0, {}},
        {"row", true, 1, {{"A65537", "A65536"}, {"A$16385", "A$16384"}}},
    };
    std::vector<Job> jobs;
    for (const Edit& e : edits) {
        TXLSWorkbook book;
        ASSERT_EQ(book.Open(original), xlsOK);
        IXLSRange at = book.Worksheets().Item(1)->RangeRC(e.first + 1, e.first + 1, e.first + 1, e.first + 1);
        EXPECT_TRUE(e.rows ? at->EntireRow()->Insert(Variant()) : at->EntireColumn()->Insert(Variant())) << e.name;
        const fs::path ours = dir / (std::string(e.name) + "-ours.xls");
        ASSERT_EQ(book.SaveAsType(ours, xlsSaveBiff5), xlsOK) << e.name;
        const std::string lines = std::string(e.rows ? "rows" : "columns") + ":0:" + std::to_string(e.first) + ":1";
        jobs.push_back({lines, original, dir / (std::string(e.name) + "-theirs.fods")});
        jobs.push_back({"none", ours, dir / (std::string(e.name) + "-ours.fods")});
    }
    const std::string log = LibreOfficeJobs(dir, jobs);
    for (const Edit& e : edits) {
        const std::string theirs = FormulaLines(dir / (std::string(e.name) + "-theirs.fods"));
        ASSERT_NE(theirs.find("SUM"), std::string::npos)
            << e.name << "\n" << log << Shell("ls -la " + Quote(dir.path()));
        EXPECT_EQ(FormulaLines(dir / (std::string(e.name) + "-ours.fods")), Replaced(theirs, e.beyondBiff5))
            << e.name;
    }
}

// D1 of a hand-made book is SUM((A1:B2 B1:C3),{1,2}) with its intersection behind a tMemArea and
// the area that gave kept after the tokens. With rows inserted above it, the moved references no
// longer give that area: the sub-expression goes as a tMemFunc, which gnumeric and POI read (as
// they read the original), while a tMemNoMem is one neither reads.
TEST(EditedTokensInterop, AnAreaSubexpressionStaysReadableAfterAnEdit)
{
    if (!Have("ssconvert") || !Have("javac") || !fs::exists("/usr/share/java/poi.jar"))
        GTEST_SKIP() << "gnumeric, a JDK and Apache POI are needed";
    testsupport::TempDir dir;
    const fs::path original = Book(dir, "tokens-biff8", ".xls");
    TXLSWorkbook book;
    BiffVersion version{};
    ASSERT_EQ(ReadWorkbookFile(book, original, std::nullopt, version), xlsOK);
    ASSERT_TRUE(book.Worksheets().Item(1)->Range("A1", "A2")->EntireRow()->Insert(Variant()));
    const fs::path ours = dir / "ours.xls";
    ASSERT_EQ(book.SaveAsType(ours, xlsSaveBiff8), xlsOK);

    // gnumeric names each cell whose formula it cannot read (E1, a tMemNoMem in the original)
    const std::string gnumeric =
        Shell("ssconvert -T Gnumeric_stf:stf_csv " + Quote(ours) + " " + Quote(dir / "ours.csv") + " 2>&1");
    EXPECT_NE(gnumeric.find("Data!E3"), std::string::npos) << gnumeric;
    EXPECT_EQ(gnumeric.find("Data!D3"), std::string::npos) << gnumeric;

    int status = 0;
    const std::string compiled = Shell("javac -d " + Quote(dir.path()) + " -cp " + poiJars + " " +
                                           Quote(testsupport::sourceDir() / "tests/xls/read/PoiNames.java"),
                                       &status);
    ASSERT_EQ(status, 0) << compiled;
    const std::string poi = Shell("java -cp " + Quote(dir.path()) + ":" + poiJars + " PoiNames " + Quote(ours));
    EXPECT_NE(poi.find("cell\t0\tD3\tSUM((A3:B4 B3:C5),{1,2})\n"), std::string::npos) << poi;
}
