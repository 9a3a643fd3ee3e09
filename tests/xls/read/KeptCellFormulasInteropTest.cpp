// Workbooks of LibreOffice and gnumeric whose formulas hold jump tables of IF and CHOOSE, TODAY(),
// AND over a range, SUMPRODUCT, 3-D references, names (one of gnumeric's the library does not
// decode) and a data table, and a workbook of hand-made records with forms a re-encoding loses:
// saved again, every FORMULA and NAME record holds the tokens it was read with and LibreOffice
// shows the same formulas and values; edited through the workbook's members (rows and a column
// inserted, a sheet inserted, a name deleted), every reference lies where LibreOffice's own edit
// of the original puts it.
#include "../formula/BiffWalk.h"
#include "InteropBooks.h"
#include "KeptCellsBook.h"
#include "xls/core/XLSResult.h"
#include "xls/model/NameViews.h"
#include "xls/model/Range.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

using externaltools::Have;
using externaltools::Quote;
using externaltools::Shell;

namespace {

namespace fs = std::filesystem;
using namespace interopbooks;

// The tokens (size word, tokens and what follows them) of a file's FORMULA records by "sheet
// row,column" and of its NAME records by scope and text, by our own record walk; the cells whose
// FORMULA names a shared formula's first cell.
struct Tokens {
    std::map<std::string, std::string> formulas, names;
    std::set<std::string> members;
};

Tokens WalkTokens(const fs::path& file)
{
    Tokens found;
    int sheet = 0;
    bool biff8 = true;
    for (const WalkedRecord& r : WalkWorkbook(file)) {
        if (r.id == 0x0809) {
            if (r.u16(2) == 0x0005)
                biff8 = r.u16(0) == 0x0600;
            else if (r.u16(2) == 0x0010)
                ++sheet;
        } else if (r.id == 0x0006 && r.data.size() > 22) {
            const std::string cell = std::to_string(sheet) + " " + std::to_string(r.u16(0)) + "," +
                                     std::to_string(r.u16(2));
            found.formulas[cell] = ToHex({r.data.begin() + 20, r.data.end()});
            if (r.data[22] == 0x01)
                found.members.insert(cell);
        } else if (r.id == 0x0018 && r.data.size() >= 15) {
            // options, key, text length, formula size, (BIFF5 EXTERNSHEET entry), sheet, the
            // four text lengths, the name (BIFF8 after its option byte), the formula
            const std::size_t length = r.data[3];
            const std::size_t text = biff8 ? 15 : 14;
            const std::size_t width = biff8 && (r.data[14] & 1) ? 2 : 1;
            const std::size_t end = std::min(r.data.size(), text + length * width);
            // by the text's characters, in whichever width the file gives them
            std::string key = std::to_string(r.u16(biff8 ? 8 : 6)) + " ";
            for (std::size_t at = text; at < end; at += width)
                key += ToHex({r.data[at]});
            found.names[key] =
                ToHex({r.data[4], r.data[5]}) + ToHex({r.data.begin() + long(end), r.data.end()});
        }
    }
    return found;
}

// Every FORMULA record of the original that does not name a shared formula, and every NAME
// record, comes back with the same tokens; so many FORMULA records come back.
void ExpectSameTokens(const Resaved& r)
{
    ASSERT_FALSE(r.again.empty()) << r.maker << ": " << r.said;
    const Tokens before = WalkTokens(r.original), after = WalkTokens(r.again);
    ASSERT_FALSE(before.formulas.empty()) << r.maker;
    EXPECT_EQ(after.formulas.size(), before.formulas.size()) << r.maker;
    for (const auto& [cell, tokens] : before.formulas) {
        if (before.members.count(cell))
            continue;
        const auto found = after.formulas.find(cell);
        EXPECT_TRUE(found != after.formulas.end() && found->second == tokens)
            << r.maker << " cell " << cell << ": " << tokens << " became "
            << (found == after.formulas.end() ? "nothing" : found->second);
    }
    for (const auto& [name, tokens] : before.names) {
        const auto found = after.names.find(name);
        EXPECT_TRUE(found != after.names.end() && found->second == tokens)
            << r.maker << " name " << name << ": " << tokens << " became "
            << (found == after.names.end() ? "nothing" : found->second);
    }
}

// The values LibreOffice calculates for a file, as its CSV text of the first sheet.
std::string LibreOfficeValues(const testsupport::TempDir& dir, const fs::path& file)
{
    const fs::path out = dir / "values";
    Shell("soffice -env:UserInstallation=file://" + dir.path().string() +
          "/profile --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1' --outdir " +
          Quote(out) + " " + Quote(file));
    return testsupport::readFile(out / (file.stem().string() + ".csv"));
}

// The edits both make: rows 2:3 inserted into Data, then a column before A (the column formats both
// programs write reach the sheet's last column: they are cut at the edge), a sheet New put first,
// the name Aaa, which no formula uses, deleted (the names after it take other NAME record numbers).
const char* const editMacro = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE script:module PUBLIC "-//OpenOffice.org//DTD OfficeDocument 1.0//EN" "module.dtd">
<script:module xmlns:script="http://openoffice.org/2000/script" script:name="Module1" script:language="StarBasic">
Sub Edit(path As String, target As String)
  On Error GoTo Failed
  Dim args(0) As New com.sun.star.beans.PropertyValue
  args(0).Name = &quot;Hidden&quot;
  args(0).Value = True
  doc = StarDesktop.loadComponentFromURL(ConvertToURL(path), &quot;_blank&quot;, 0, args())
  data = doc.Sheets.getByName(&quot;Data&quot;)
  data.Rows.insertByIndex(1, 2)
  data.Columns.insertByIndex(0, 1)
  doc.Sheets.insertNewByName(&quot;New&quot;, 0)
  doc.NamedRanges.removeByName(&quot;Aaa&quot;)
  Dim store(0) As New com.sun.star.beans.PropertyValue
  store(0).Name = &quot;FilterName&quot;
  store(0).Value = &quot;OpenDocument Spreadsheet Flat XML&quot;
  doc.storeToURL(ConvertToURL(target), store())
  doc.close(True)
Failed:
  StarDesktop.terminate()
End Sub
</script:module>
)";

// LibreOffice's own edit of the file, as formula_view.py shows the flat file it stores.
std::string LibreOfficeEdit(const testsupport::TempDir& dir, const fs::path& file)
{
    const fs::path profile = dir / "edit-profile";
    const std::string soffice = "soffice -env:UserInstallation=file://" + profile.string() + " --headless ";
    if (!fs::exists(profile / "user/basic/Standard"))
        Shell(soffice + "--terminate_after_init");
    std::ofstream(profile / "user/basic/Standard/Module1.xba") << editMacro;
    const fs::path out = dir / (file.stem().string() + ".lo-edited.fods");
    Shell("timeout 300 " + soffice + Quote("macro:///Standard.Module1.Edit(\"" + file.string() + "\",\"" + out.string() + "\")"));
    return Shell(Script("formula_view.py") + " " + Quote(out));
}

// The same edit through the workbook's members, saved in the file's version, as LibreOffice shows
// it.
std::string OurEdit(const testsupport::TempDir& dir, const fs::path& file)
{
    TXLSWorkbook book;
    if (book.Open(file) != xlsOK)
        return "not opened";
    const std::int32_t id = book.Worksheets().SheetIdByName(u"Data");
    IXLSWorksheet* data = book.Worksheets().Item(book.Worksheets().IndexOfId(static_cast<std::uint32_t>(id)));
    if (!data)
        return "no sheet Data";
    if (!data->Range("A2", "A3")->EntireRow()->Insert(Variant()) ||
        !data->Range("A1", "A1")->EntireColumn()->Insert(Variant()))
        return "an insert refused";
    book.Worksheets().Insert(1)->SetName(u"New");
    if (IXLSName name = book.Names()->Item(Variant(u"Aaa")))
        name->Delete();
    const fs::path out = dir / (file.stem().string() + ".ours-edited.xls");
    if (book.SaveAs(out) < xlsOK)
        return "not saved";
    return LibreOfficeView(dir, out);
}

// A view without the lines of gnumeric's name RangeOp, which neither program decodes: its bytes
// cannot follow the inserted rows, so our save leaves it out and the cell that calls it keeps its
// value, while LibreOffice keeps an empty name.
std::string WithoutUndecoded(const std::string& view)
{
    std::string kept, line;
    std::istringstream lines(view);
    while (std::getline(lines, line))
        if (line.find("RangeOp") == std::string::npos)
            kept += line + "\n";
    return kept;
}

} // namespace

// LibreOffice's and gnumeric's books saved again: their tokens come back; LibreOffice shows the
// same formulas and names (cells of shared formulas included).
TEST(KeptCellFormulasInterop, FormulasAndNamesOfOtherProgramsKeepTheirTokens)
{
    testsupport::TempDir dir;
    std::vector<Resaved> books;
    if (Have("soffice"))
        books.push_back(Resave("LibreOffice", LibreOffice(dir, "kept-fods")));
    if (Have("ssconvert")) {
        const fs::path book = Book(dir, "kept-gnumeric", ".gnumeric");
        books.push_back(Resave("gnumeric BIFF8", Gnumeric(book, "excel_biff8")));
        books.push_back(Resave("gnumeric BIFF5", Gnumeric(book, "excel_biff7")));
    }
    if (books.empty())
        GTEST_SKIP() << "LibreOffice or gnumeric is needed";
    for (const Resaved& r : books) {
        ExpectSameTokens(r);
        if (Have("soffice") && !r.again.empty()) {
            EXPECT_EQ(LibreOfficeView(dir, r.again), LibreOfficeView(dir, r.original)) << r.maker;
        }
    }
}

// The hand-made book: its tokens come back, and LibreOffice calculates the same values from the
// file saved again as from the original (the natural-language formula stays one).
TEST(KeptCellFormulasInterop, HandMadeFormulasKeepTheirTokensAndValues)
{
    testsupport::TempDir dir;
    const fs::path original = dir / "handmade.xls";
    ASSERT_NO_FATAL_FAILURE(macrocalls::WriteBook(original, true, keptcells::Book()));
    const Resaved r = Resave("hand-made records", original);
    ExpectSameTokens(r);
    if (!Have("soffice") || r.again.empty())
        return;
    const std::string values = LibreOfficeValues(dir, original);
    ASSERT_NE(values.find("\"big\""), std::string::npos) << values;
    EXPECT_EQ(LibreOfficeValues(dir, r.again), values);
}

// Rows, a column and a sheet inserted and a name deleted, by us and by LibreOffice: LibreOffice
// shows the same formulas and names in both.
TEST(KeptCellFormulasInterop, EditsPutReferencesWhereLibreOfficePutsThem)
{
    if (!Have("soffice"))
        GTEST_SKIP() << "LibreOffice is needed";
    testsupport::TempDir dir;
    std::vector<std::pair<std::string, fs::path>> books = {{"LibreOffice", LibreOffice(dir, "kept-fods")}};
    if (Have("ssconvert")) {
        const fs::path book = Book(dir, "kept-gnumeric", ".gnumeric");
        books.push_back({"gnumeric BIFF8", Gnumeric(book, "excel_biff8")});
        books.push_back({"gnumeric BIFF5", Gnumeric(book, "excel_biff7")});
    }
    for (const auto& [maker, file] : books) {
        const std::string theirs = LibreOfficeEdit(dir, file);
        ASSERT_NE(theirs.find("New print ranges"), std::string::npos) << maker << ": " << theirs;
        EXPECT_EQ(WithoutUndecoded(OurEdit(dir, file)), WithoutUndecoded(theirs)) << maker;
    }
}
