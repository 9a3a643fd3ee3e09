// Row, column and name edits of a workbook through the library, judged by LibreOffice's own edit of
// the same workbook: LibreOffice finds the charts' series, the array formulas, the formulas that
// call a deleted name and the drawing objects where its own edit puts them. One LibreOffice session
// makes every edit of its own and reads every file of ours.
#include "../ExternalTools.h"
#include "xls/core/XLSCodePage.h"
#include "xls/core/XLSResult.h"
#include "xls/drawing/DrawingGroup.h"
#include "xls/drawing/SheetDrawing.h"
#include "xls/formula/FormulaBook.h"
#include "xls/model/Range.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using externaltools::Have;
using externaltools::Quote;
using externaltools::Shell;

// Runs the edits of a job file, a line each: the workbook, the sheet, the edits (";" between them:
// "ir,first,count" and "dr" insert and delete rows, "ic" and "dc" columns, 0-based; "dn,name"
// deletes a name; none: the workbook is only read) and the flat file to store. An edit refused
// leaves the file beside it ending in ".refused".
const char* const jobsMacro = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE script:module PUBLIC "-//OpenOffice.org//DTD OfficeDocument 1.0//EN" "module.dtd">
<script:module xmlns:script="http://openoffice.org/2000/script" script:name="Module1" script:language="StarBasic">
Function Apply(doc As Object, sheetName As String, edit As String) As Boolean
  On Error GoTo Refused
  f = Split(edit, &quot;,&quot;)
  If f(0) = &quot;dn&quot; Then
    doc.NamedRanges.removeByName(f(1))
  Else
    sh = doc.Sheets.getByName(sheetName)
    If f(0) = &quot;ir&quot; Then sh.Rows.insertByIndex(CLng(f(1)), CLng(f(2)))
    If f(0) = &quot;dr&quot; Then sh.Rows.removeByIndex(CLng(f(1)), CLng(f(2)))
    If f(0) = &quot;ic&quot; Then sh.Columns.insertByIndex(CLng(f(1)), CLng(f(2)))
    If f(0) = &quot;dc&quot; Then sh.Columns.removeByIndex(CLng(f(1)), CLng(f(2)))
  End If
  Apply = True
  Exit Function
Refused:
  Apply = False
End Function

Sub Job(path As String, sheetName As String, edits As String, target As String)
  Dim args(0) As New com.sun.star.beans.PropertyValue
  args(0).Name = &quot;Hidden&quot;
  args(0).Value = True
  doc = StarDesktop.loadComponentFromURL(ConvertToURL(path), &quot;_blank&quot;, 0, args())
  If edits &lt;&gt; &quot;&quot; Then
    For Each edit In Split(edits, &quot;;&quot;)
      If Not Apply(doc, sheetName, edit) Then
        m = FreeFile
        Open target &amp; &quot;.refused&quot; For Output As #m
        Print #m, edit
        Close #m
      End If
    Next
  End If
  Dim store(0) As New com.sun.star.beans.PropertyValue
  store(0).Name = &quot;FilterName&quot;
  store(0).Value = &quot;OpenDocument Spreadsheet Flat XML&quot;
  doc.storeToURL(ConvertToURL(target), store())
  doc.close(True)
End Sub

Sub Run(jobs As String)
  On Error Resume Next
  n = FreeFile
  Open jobs For Input As #n
  Do While Not EOF(n)
    Line Input #n, line
    f = Split(line, Chr(9))
    If UBound(f) = 3 Then Job(f(0), f(1), f(2), f(3))
  Loop
  Close #n
  StarDesktop.terminate()
End Sub
</script:module>
)";

std::string Script()
{
    return "/usr/bin/python3 " + Quote(testsupport::sourceDir() / "tests/xls/read/follow_books.py");
}

// One edit of a workbook: LibreOffice's (the sheet and the job's edits) and ours through the
// library; whether ours goes ahead.
struct Edit {
    std::string name;
    std::string sheet, lo;
    std::function<bool(TXLSWorkbook&)> ours;
};

IXLSWorksheet& SheetNamed(TXLSWorkbook& book, const char16_t* name)
{
    return *book.Worksheets().Item(book.Worksheets().IndexOfId(book.Worksheets().SheetIdByName(name)));
}

IXLSRange Cells(TXLSWorkbook& book, const char16_t* sheet, const char* first, const char* last)
{
    return SheetNamed(book, sheet).Range(first, last);
}

// The four line edits of the interop books on a sheet, and one inside rows 6..11.
std::vector<Edit> LineEdits(const char16_t* sheet, const std::string& prefix)
{
    const std::string name = WideToUtf8(sheet);
    return {
        {prefix + "rows", name, "ir,2,2",
         [=](TXLSWorkbook& b) { return Cells(b, sheet, "A3", "A4")->EntireRow()->Insert(Variant()); }},
        {prefix + "row", name, "dr,1,1",
         [=](TXLSWorkbook& b) { return Cells(b, sheet, "A2", "A2")->EntireRow()->Delete(Variant()); }},
        {prefix + "column", name, "ic,1,1",
         [=](TXLSWorkbook& b) { return Cells(b, sheet, "B1", "B1")->EntireColumn()->Insert(Variant()); }},
        {prefix + "columnA", name, "dc,0,1",
         [=](TXLSWorkbook& b) { return Cells(b, sheet, "A1", "A1")->EntireColumn()->Delete(Variant()); }},
        {prefix + "inside", name, "ir,7,1",
         [=](TXLSWorkbook& b) { return Cells(b, sheet, "A8", "A8")->EntireRow()->Insert(Variant()); }},
    };
}

// Sheet1: A1:A12 1..12; a picture at D6 that moves with its cells, one at H6 that does not.
void ShapesBook(const fs::path& file)
{
    TXLSWorkbook book;
    IXLSWorksheet& sheet = *book.Worksheets().Add();
    for (int r = 0; r < 12; ++r)
        sheet.SetValue(r, 0, Variant(double(r + 1)));
    const std::string png = testsupport::readFile(testsupport::sourceDir() / "tests/data/xls/drawing/blue.png");
    const auto* data = reinterpret_cast<const std::uint8_t*>(png.data());
    TMsoDrawing& drawing = *sheet.Drawing();
    drawing.AddPictureFrame(5, 3, msoPicturePNG, data, static_cast<std::uint32_t>(png.size()), 100, 80);
    drawing.AddPictureFrame(5, 7, msoPicturePNG, data, static_cast<std::uint32_t>(png.size()), 100, 80)
        ->Anchor()
        .flags = 3;
    ASSERT_EQ(book.SaveAs(file), xlsOK);
}

// Everything made once for the tests below: per book and edit, LibreOffice's view of its own edit
// and of ours, whether each refused the edit, and the view of the book unedited.
struct Judged {
    std::string lo, ours;
    bool loRefused = false, oursRefused = false;
};

class FollowEditsInterop : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!Have("soffice"))
            return;
        dir_ = new testsupport::TempDir;
        const testsupport::TempDir& dir = *dir_;
        const fs::path follow = fs::absolute(testsupport::sourceDir() / "tests/data/xls/edits/follow-libreoffice.xls");
        const fs::path shapes = dir / "shapes.xls";
        ShapesBook(shapes);
        std::vector<std::pair<fs::path, std::vector<Edit>>> books{{follow, LineEdits(u"Data", "")},
                                                                  {shapes, LineEdits(u"Sheet1", "shapes-")}};
        books[0].second.push_back(
            {"name", "Names", "dn,First", [](TXLSWorkbook& b) {
                 b.Formulas().Names().FindByText(u"First")->Delete();
                 return true;
             }});
        std::ofstream jobs(dir / "jobs.txt");
        for (const auto& [file, edits] : books) {
            jobs << file.string() << "\tData\t\t" << (dir / (file.stem().string() + ".fods")).string() << "\n";
            for (const Edit& e : edits) {
                TXLSWorkbook book;
                ASSERT_EQ(book.Open(file), xlsOK);
                judged_[e.name].oursRefused = !e.ours(book);
                const fs::path ours = dir / (e.name + "-ours.xls");
                ASSERT_EQ(book.SaveAs(ours), xlsOK);
                jobs << file.string() << "\t" << e.sheet << "\t" << e.lo << "\t" << (dir / (e.name + "-lo.fods")).string()
                     << "\n";
                jobs << ours.string() << "\tData\t\t" << (dir / (e.name + "-ours.fods")).string() << "\n";
            }
        }
        jobs.close();
        const fs::path profile = dir / "profile";
        const std::string soffice = "soffice -env:UserInstallation=file://" + profile.string() + " --headless ";
        Shell(soffice + "--terminate_after_init");
        std::ofstream(profile / "user/basic/Standard/Module1.xba") << jobsMacro;
        log_ = Shell("timeout 600 " + soffice + Quote("macro:///Standard.Module1.Run(\"" + (dir / "jobs.txt").string() + "\")"));
        for (auto& [name, j] : judged_) {
            j.lo = Shell(Script() + " view " + Quote(dir / (name + "-lo.fods")));
            j.ours = Shell(Script() + " view " + Quote(dir / (name + "-ours.fods")));
            j.loRefused = fs::exists(dir / (name + "-lo.fods.refused"));
        }
        original_ = Shell(Script() + " view " + Quote(dir / "follow-libreoffice.fods"));
        originalShapes_ = Shell(Script() + " view " + Quote(dir / "shapes.fods"));
    }
    static void TearDownTestSuite()
    {
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override
    {
        if (!Have("soffice"))
            GTEST_SKIP() << "LibreOffice is needed";
    }

    // The lines of a view that begin with one of the prefixes.
    static std::string Lines(const std::string& view, const std::vector<std::string>& prefixes)
    {
        std::istringstream in(view);
        std::string kept;
        for (std::string line; std::getline(in, line);)
            for (const std::string& p : prefixes)
                if (line.rfind(p, 0) == 0) {
                    kept += line + "\n";
                    break;
                }
        return kept;
    }
    const Judged& Of(const std::string& edit)
    {
        const Judged& j = judged_[edit];
        EXPECT_FALSE(j.lo.empty()) << edit << ": LibreOffice made no view\n" << log_;
        return j;
    }

    static testsupport::TempDir* dir_;
    static std::map<std::string, Judged> judged_;
    static std::string log_, original_, originalShapes_;
};

// The edits of LibreOffice's book that both make. (A column inserted into it waits for the column
// entries LibreOffice writes up to the sheet's last column to be cut at its edge.)
const char* const bookEdits[] = {"rows", "row", "columnA"};

testsupport::TempDir* FollowEditsInterop::dir_ = nullptr;
std::map<std::string, Judged> FollowEditsInterop::judged_;
std::string FollowEditsInterop::log_, FollowEditsInterop::original_, FollowEditsInterop::originalShapes_;

} // namespace

// The chart's title, values and categories follow the rows and columns of its data.
TEST_F(FollowEditsInterop, ChartSeriesFollowRowsAndColumns)
{
    for (const char* edit : bookEdits) {
        SCOPED_TRACE(edit);
        const Judged& j = Of(edit);
        EXPECT_NE(Lines(j.lo, {"Data chart"}), "");
        EXPECT_EQ(Lines(j.ours, {"Data chart"}), Lines(j.lo, {"Data chart"}));
    }
}

// The array formula moves whole with its cells; an insert inside it is refused by both, and the
// book stays as it was.
TEST_F(FollowEditsInterop, ArrayFormulaMovesWholeOrTheEditIsRefused)
{
    std::vector<const char*> edits(std::begin(bookEdits), std::end(bookEdits));
    edits.push_back("inside");
    for (const char* edit : edits) {
        SCOPED_TRACE(edit);
        const Judged& j = Of(edit);
        EXPECT_EQ(j.oursRefused, j.loRefused);
        EXPECT_EQ(Lines(j.ours, {"Data!"}), Lines(j.lo, {"Data!"}));
    }
    EXPECT_TRUE(Of("inside").oursRefused);
    EXPECT_EQ(Lines(Of("inside").ours, {"Data"}), Lines(original_, {"Data"}));
}

// First deleted: Second (=First+1) and the cells calling it keep their formulas; the values are
// #NAME? in both. (LibreOffice's own edit shows D1 =First+10 with the name's text in small
// letters, a reading of ours =#NAME?+10.)
TEST_F(FollowEditsInterop, FormulasCallingADeletedNameShowNameError)
{
    const Judged& j = Of("name");
    EXPECT_EQ(Lines(j.ours, {"name", "Names!B1", "Names!C1"}), Lines(j.lo, {"name", "Names!B1", "Names!C1"}));
    EXPECT_NE(j.ours.find("Names!B1 of:=Second*2 = #NAME?"), std::string::npos) << j.ours;
    EXPECT_NE(j.ours.find("Names!D1 of:=#NAME?+10 = #NAME?"), std::string::npos) << j.ours;
}

// Apache POI reads the formulas of our saves as an edit of Excel's leaves them: the calls of the
// deleted name with its text, the name without a formula, every cell of the moved array.
TEST_F(FollowEditsInterop, PoiReadsTheFormulasAsEdited)
{
    if (!Have("javac") || !fs::exists("/usr/share/java/poi.jar"))
        GTEST_SKIP() << "Apache POI (libapache-poi-java) and a JDK are needed";
    const std::string jars = "/usr/share/java/poi.jar:/usr/share/java/commons-collections4.jar:"
                             "/usr/share/java/commons-math3.jar:/usr/share/java/commons-codec.jar";
    const testsupport::TempDir classes;
    int status = 0;
    const std::string built = Shell("javac -d " + Quote(classes.path()) + " -cp " + jars + " " +
                                        Quote(testsupport::sourceDir() / "tests/xls/read/PoiNames.java"),
                                    &status);
    ASSERT_EQ(status, 0) << built;
    auto poi = [&](const std::string& edit) {
        return Shell("java -cp " + Quote(classes.path()) + ":" + jars + " PoiNames " + Quote(*dir_ / (edit + "-ours.xls")));
    };
    const std::string names = poi("name");
    for (const char* line : {"name\tFirst\t-1\tnull\n", "name\tSecond\t-1\tFirst+1\n", "cell\t1\tB1\tSecond*2\n",
                             "cell\t1\tD1\tFirst+10\n"})
        EXPECT_NE(names.find(line), std::string::npos) << line << " in\n" << names;
    const std::string rows = poi("rows");
    for (int row = 8; row <= 13; ++row)
        EXPECT_NE(rows.find("cell\t0\tE" + std::to_string(row) + "\tC8:C13*2\n"), std::string::npos) << rows;
}

// Pictures that move with their cells are where LibreOffice's edit puts them; the one that does
// not move stays.
TEST_F(FollowEditsInterop, ShapesFollowTheirCells)
{
    for (const char* edit : {"shapes-rows", "shapes-row", "shapes-column", "shapes-columnA", "shapes-inside"}) {
        SCOPED_TRACE(edit);
        const Judged& j = Of(edit);
        EXPECT_FALSE(j.oursRefused);
        EXPECT_EQ(Lines(j.ours, {"Sheet1 shape"}), Lines(j.lo, {"Sheet1 shape"}));
    }
}
