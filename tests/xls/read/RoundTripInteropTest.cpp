// Workbooks of LibreOffice (BIFF8), gnumeric (BIFF8 and BIFF5) and hand-made BIFF records, read and
// saved again with `xlsbench resave`: xlrd (formatting_info=True) finds every cell, note and name of
// the original in the file saved again. The books come from interop_books.py and KeptNamesBooks.h;
// each holds what one kind of file lost on a resave: long text results and notes, BIFF5 texts in
// code page 932, array constants in names, IFERROR, functions called through names, data tables,
// arguments left out, tMem forms and shared formulas, references to deleted sheets, print areas
// and names without a formula.
#include "../ExternalTools.h"
#include "../formula/BiffWalk.h"
#include "InteropBooks.h"
#include "KeptNamesBooks.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using externaltools::Have;
using externaltools::Quote;
using externaltools::Shell;
using externaltools::Xlsbench;

namespace {

namespace fs = std::filesystem;
using namespace interopbooks;

// gnumeric's BIFF8 and BIFF5 files of a gnumeric book, each saved again.
std::vector<Resaved> GnumericResaved(const fs::path& book)
{
    return {Resave("gnumeric BIFF8", Gnumeric(book, "excel_biff8")),
            Resave("gnumeric BIFF5", Gnumeric(book, "excel_biff7"))};
}

// What resave_check.py finds different between the original and the file saved again ("same\n").
std::string Differences(const fs::path& original, const fs::path& again, const std::string& options = "")
{
    return Shell(Script("resave_check.py") + " " + Quote(original) + " " + Quote(again) + " " + options);
}

// What a python expression over the xlrd book `b` (formatting_info=True) of the file prints.
std::string Xlrd(const fs::path& file, const std::string& expression)
{
    return Shell("/usr/bin/python3 -c \"import sys, xlrd\n"
                 "b = xlrd.open_workbook(sys.argv[1], formatting_info=True)\n"
                 "print(" +
                 expression + ")\" " + Quote(file));
}

// Expects xlrd to find in the file saved again what resave_check.py compares (with its options) and,
// for an expression, what it prints, as in the original.
void ExpectSame(const Resaved& r, const std::string& expression = "", const std::string& options = "")
{
    ASSERT_FALSE(r.again.empty()) << r.maker << ": " << r.said;
    EXPECT_EQ(Differences(r.original, r.again, options), "same\n") << r.maker;
    if (!expression.empty()) {
        EXPECT_EQ(Xlrd(r.again, expression), Xlrd(r.original, expression)) << r.maker;
    }
}

std::string Repeat(const std::string& part, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += part;
    return text;
}

// A text result of 24,732 UTF-16 characters goes on in seven CONTINUE records of its STRING record.
TEST(RoundTripInterop, LongTextResultOfLibreOfficeComesBackWhole)
{
    if (!Have("soffice"))
        GTEST_SKIP() << "LibreOffice is needed";
    testsupport::TempDir dir;
    const fs::path original = LibreOffice(dir, "long-fods");
    ASSERT_EQ(Xlrd(original, "len(b.sheet_by_index(0).cell_value(0, 0))"), "24732\n");
    ExpectSame(Resave("LibreOffice", original));
}

// gnumeric's text result of 3,000 characters: BIFF5 continues its STRING record with CONTINUE, and
// a note of 3,000 characters with NOTE records of row 0xFFFF. Both are read whole; the BIFF5 save
// cuts the result at the 2,078 characters one STRING record holds and keeps the whole note beside
// the short ones.
TEST(RoundTripInterop, LongTextResultsAndNotesOfGnumeric)
{
    if (!Have("ssconvert"))
        GTEST_SKIP() << "gnumeric's ssconvert is needed";
    testsupport::TempDir dir;
    const fs::path book = Book(dir, "long-gnumeric", ".gnumeric");
    const std::string result = Repeat("ab", 1500);
    for (const Resaved& r : GnumericResaved(book)) {
        ASSERT_EQ(Xlrd(r.original,
                       "len(b.sheet_by_name('Long').cell_value(0, 0)), "
                       "sorted(len(n.text) for n in b.sheet_by_name('Notes').cell_note_map.values())"),
                  "3000 [9, 10, 3000]\n")
            << r.maker;
        const std::string read = Shell(Xlsbench() + " read " + Quote(r.original));
        EXPECT_NE(read.find("\"A1\": {\"t\": \"text\", \"v\": \"" + result + "\""), std::string::npos)
            << r.maker << ": the result read whole";
        if (r.maker == "gnumeric BIFF8") {
            ExpectSame(r);
        } else {
            ExpectSame(r, "", "--skip-sheet Long");
            EXPECT_EQ(Xlrd(r.again, "b.sheet_by_name('Long').cell_value(0, 0)"), result.substr(0, 2078) + "\n")
                << r.maker;
        }
    }
}

// A BIFF5 file of gnumeric whose CODEPAGE record says 932: its sheet name, cells, name, note, font
// and number format are read in that code page and written in it again, as xlrd and LibreOffice
// read them.
TEST(RoundTripInterop, Biff5TextsInCodePage932)
{
    if (!Have("ssconvert"))
        GTEST_SKIP() << "gnumeric's ssconvert is needed";
    testsupport::TempDir dir;
    const fs::path in1252 = Gnumeric(Book(dir, "cp932-gnumeric", ".gnumeric"), "excel_biff7");
    const fs::path original = dir / "cp932.xls";
    Shell(Script("interop_books.py") + " codepage932 " + Quote(in1252) + " " + Quote(original));
    const std::string texts = "b.encoding, b.sheet_names(), [n.name for n in b.name_obj_list][0], "
                              "b.sheet_by_index(0).cell_value(1, 0), "
                              "[n.text for n in b.sheet_by_index(0).cell_note_map.values()], "
                              "b.font_list[1].name, b.format_map[b.xf_list[b.sheet_by_index(0)"
                              ".cell_xf_index(0, 1)].format_key].format_str";
    const std::string expected = "cp932 ['東京'] 価格 北海道 名古屋 ['山田 田中'] 福岡 0\"円\"\n";
    ASSERT_EQ(Xlrd(original, texts), expected);
    const Resaved r = Resave("gnumeric BIFF5, code page 932", original);
    ExpectSame(r, texts);
    if (!Have("soffice"))
        return;
    Shell("cd " + Quote(dir.path()) + " && soffice -env:UserInstallation=file://" + dir.path().string() +
          "/profile --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1' " + Quote(r.again));
    EXPECT_EQ(testsupport::readFile(dir / "cp932.again.csv"),
              "\"こんにちは\",1500円\n\"北海道 名古屋\",\n1,\n");
}

// The name Arr={1,2,3} of gnumeric keeps its array: gnumeric calculates SUM(Arr) to 6 again.
TEST(RoundTripInterop, ArrayConstantNameOfGnumeric)
{
    if (!Have("ssconvert"))
        GTEST_SKIP() << "gnumeric's ssconvert is needed";
    testsupport::TempDir dir;
    for (const Resaved& r : GnumericResaved(Book(dir, "array-gnumeric", ".gnumeric"))) {
        ExpectSame(r);
        // gnumeric's warnings left out
        EXPECT_EQ(
            Shell("(ssconvert --recalc -T Gnumeric_stf:stf_csv " + Quote(r.again) + " fd://1 2>/dev/null)"),
            "6\n")
            << r.maker;
        EXPECT_NE(Shell(Xlsbench() + " read " + Quote(r.again))
                      .find("\"name\": \"Arr\", \"sheet\": null, \"formula\": \"{1,2,3}\""),
                  std::string::npos)
            << r.maker;
    }
}

// gnumeric's IFERROR (a name _xlfn.IFERROR called through it) keeps its cell, formula and cached text.
TEST(RoundTripInterop, IferrorOfGnumeric)
{
    if (!Have("ssconvert"))
        GTEST_SKIP() << "gnumeric's ssconvert is needed";
    testsupport::TempDir dir;
    for (const Resaved& r : GnumericResaved(Book(dir, "iferror-gnumeric", ".gnumeric"))) {
        ASSERT_EQ(Xlrd(r.original, "b.sheet_by_index(0).cell_value(0, 0)"), "caught\n") << r.maker;
        ExpectSame(r, "b.sheet_by_index(0).cell_value(0, 0)");
    }
}

// Cells that call a VBA function through a name with the function bit keep their formulas and
// values; the function's name and a command macro's name, neither with a formula, stay.
TEST(RoundTripInterop, FunctionNamesOfHandMadeRecords)
{
    testsupport::TempDir dir;
    const fs::path original = Book(dir, "udf-biff8", ".xls");
    const std::string namesAndValues = "[(n.name, n.func, n.macro) for n in b.name_obj_list], "
                                       "b.sheet_by_index(0).col_values(0)";
    ASSERT_EQ(Xlrd(original, namesAndValues),
              "[('Square', 1, 1), ('COB_To_Clipboard', 0, 1)] [4.0, 9.0, 16.0, 7.0]\n");
    ExpectSame(Resave("hand-made records", original), namesAndValues);
}

// The cells ("sheet row,column", sheets counted from 1) that hold a FORMULA record, and the number
// of TABLE records, as our own walk over the workbook stream finds them.
struct FormulaRecords {
    std::set<std::string> cells;
    int tables = 0;
    bool operator==(const FormulaRecords&) const = default;
};

FormulaRecords WalkFormulas(const fs::path& file)
{
    FormulaRecords found;
    int sheet = 0;
    for (const WalkedRecord& r : WalkWorkbook(file)) {
        if (r.id == 0x0809 && r.u16(2) == 0x0010)
            ++sheet;
        else if (r.id == 0x0006)
            found.cells.insert(std::to_string(sheet) + " " + std::to_string(r.u16(0)) + "," +
                               std::to_string(r.u16(2)));
        else if (r.id == 0x0236)
            ++found.tables;
    }
    return found;
}

// The formulas LibreOffice shows in each file (their names differ), cell by cell as its flat
// OpenDocument files list them.
std::vector<std::vector<std::string>> LibreOfficeFormulas(const std::vector<fs::path>& files)
{
    const fs::path dir = files.at(0).parent_path() / "lo-formulas";
    fs::create_directories(dir);
    std::string command = "cd " + Quote(dir) + " && soffice -env:UserInstallation=file://" +
                          (dir / "profile").string() + " --headless --convert-to fods --outdir " + Quote(dir);
    for (const fs::path& file : files)
        command += " " + Quote(file);
    Shell(command);
    std::vector<std::vector<std::string>> shown;
    for (const fs::path& file : files) {
        const std::string flat = testsupport::readFile(dir / (file.stem().string() + ".fods"));
        std::vector<std::string>& formulas = shown.emplace_back();
        const std::string mark = "table:formula=\"";
        for (std::size_t at = flat.find(mark); at != std::string::npos; at = flat.find(mark, at)) {
            at += mark.size();
            formulas.push_back(flat.substr(at, flat.find('"', at) - at));
        }
    }
    return shown;
}

// Every formula cell of the original comes back as a FORMULA record, values and the cached texts
// as xlrd reads them.
void ExpectFormulasBack(const Resaved& r)
{
    ExpectSame(r);
    ASSERT_FALSE(r.again.empty());
    const FormulaRecords before = WalkFormulas(r.original);
    EXPECT_FALSE(before.cells.empty()) << r.maker;
    EXPECT_TRUE(WalkFormulas(r.again) == before) << r.maker;
}

// ExpectSame, and LibreOffice shows the same formulas, names and print ranges in both files, and
// our record walk finds a FORMULA record on every cell that had one.
void ExpectSameInLibreOffice(const testsupport::TempDir& dir, const Resaved& r)
{
    ExpectSame(r);
    if (r.again.empty())
        return;
    const std::string view = LibreOfficeView(dir, r.original);
    EXPECT_NE(view.find(" print ranges "), std::string::npos) << r.maker << ": " << view;
    EXPECT_EQ(LibreOfficeView(dir, r.again), view) << r.maker;
    EXPECT_TRUE(WalkFormulas(r.again) == WalkFormulas(r.original)) << r.maker;
}

// LibreOffice's data table (TABLE records) whose first cell's result is the text 103a, shared
// formulas of IF and CHOOSE chains with texts, arguments left out, an intersection and a union
// behind tMemFunc: every formula comes back, as LibreOffice shows it.
TEST(RoundTripInterop, FormulaFormsOfLibreOffice)
{
    if (!Have("soffice"))
        GTEST_SKIP() << "LibreOffice is needed";
    testsupport::TempDir dir;
    const fs::path original = LibreOffice(dir, "tokens-fods");
    ASSERT_EQ(Xlrd(original, "b.sheet_by_index(0).cell_value(3, 1)"), "103a\n");
    const FormulaRecords made = WalkFormulas(original);
    ASSERT_EQ(made.tables, 1);
    ASSERT_EQ(made.cells.count("1 11,0"), 1u); // IF(A1,,1)
    const Resaved r = Resave("LibreOffice", original);
    ExpectFormulasBack(r);
    ASSERT_FALSE(r.again.empty());
    const auto shown = LibreOfficeFormulas({original, r.again});
    EXPECT_EQ(shown[0].size(), made.cells.size());
    EXPECT_EQ(shown[1], shown[0]);
}

// gnumeric's arguments left out, intersection and union (without tMem tokens) and a column of like
// formulas, BIFF8 and BIFF5.
TEST(RoundTripInterop, FormulaFormsOfGnumeric)
{
    if (!Have("ssconvert"))
        GTEST_SKIP() << "gnumeric's ssconvert is needed";
    testsupport::TempDir dir;
    const std::vector<Resaved> books = GnumericResaved(Book(dir, "tokens-gnumeric", ".gnumeric"));
    std::vector<fs::path> files;
    for (const Resaved& r : books) {
        ExpectFormulasBack(r);
        files.insert(files.end(), {r.original, r.again});
    }
    if (!Have("soffice") || books[0].again.empty() || books[1].again.empty())
        return;
    const auto shown = LibreOfficeFormulas(files);
    for (std::size_t i = 0; i < books.size(); ++i) {
        EXPECT_FALSE(shown[2 * i].empty()) << books[i].maker;
        EXPECT_EQ(shown[2 * i + 1], shown[2 * i]) << books[i].maker;
    }
}

// Forms Excel writes: tMemArea with its areas after the tokens (before an array's values), tMemErr,
// tMemNoMem, DATEDIF and USDOLLAR, which the function table lacks, a shared formula whose first cell
// now holds a value, and a data table with text results. LibreOffice shows each formula of the file
// saved again.
TEST(RoundTripInterop, FormulaFormsOfHandMadeRecords)
{
    testsupport::TempDir dir;
    const Resaved r = Resave("hand-made records", Book(dir, "tokens-biff8", ".xls"));
    ExpectFormulasBack(r);
    EXPECT_EQ(WalkFormulas(r.again).tables, 1);
    if (!Have("soffice") || r.again.empty())
        return;
    const std::vector<std::string> expected = {
        "of:=SUM(([.A1:.B2]![.B1:.C3]);{1;2})",
        "of:=SUM(([.A1]~[.B2]))",
        "of:=SUM(([.A1]![.B2]))",
        "of:=DATEDIF([.A1];[.B1];&quot;d&quot;)",
        "of:=DOLLAR([.A1])",
        "of:=MULTIPLE.OPERATIONS([.D$4];[.$A$1];[.$C5])",
        "of:=IF([.A6]&gt;1;&quot;big&quot;;&quot;small&quot;)",
        "of:=MULTIPLE.OPERATIONS([.D$4];[.$A$1];[.$C6])",
        "of:=IF([.A7]&gt;1;&quot;big&quot;;&quot;small&quot;)",
    };
    EXPECT_EQ(LibreOfficeFormulas({r.again})[0], expected);
}

// Formulas and names of LibreOffice and of hand-made records that point into a deleted sheet
// (an EXTERNSHEET entry without a sheet) next to good references keep their formulas, names and
// #REF! results; LibreOffice shows #REF! where it did.
TEST(RoundTripInterop, DeletedSheetBehindFormulasAndNames)
{
    if (!Have("soffice"))
        GTEST_SKIP() << "LibreOffice is needed";
    testsupport::TempDir dir;
    const fs::path made = dir / "handmade-deleted.xls";
    ASSERT_NO_FATAL_FAILURE(macrocalls::WriteBook(made, true, keptnames::DeletedSheetBook()));
    for (const Resaved& r :
         {Resave("LibreOffice", LibreOffice(dir, "deleted-fods")), Resave("hand-made records", made)}) {
        ASSERT_NE(LibreOfficeView(dir, r.original).find("[#REF!]"), std::string::npos) << r.maker;
        ExpectSameInLibreOffice(dir, r);
    }
}

// Print areas and repeated rows and columns of LibreOffice and gnumeric (gnumeric adds a print area
// of #REF! and a sheet title to every sheet), and hand-made print names: beside the sheets' own, one
// through a deleted sheet's entry, an error token, an empty one and a filter range of a sheet
// without an autofilter. LibreOffice finds the same print ranges in the file saved again.
TEST(RoundTripInterop, PrintAreasAndTitles)
{
    testsupport::TempDir dir;
    std::vector<Resaved> files;
    const fs::path made = dir / "handmade-print.xls";
    ASSERT_NO_FATAL_FAILURE(macrocalls::WriteBook(made, true, keptnames::PrintNamesBook()));
    files.push_back(Resave("hand-made records", made));
    if (Have("ssconvert")) {
        // LibreOffice reads the sheets of gnumeric's BIFF5 names otherwise than xlrd: judged by xlrd
        const std::vector<Resaved> gnumeric = GnumericResaved(Book(dir, "print-gnumeric", ".gnumeric"));
        files.push_back(gnumeric[0]);
        ExpectSame(gnumeric[1]);
    }
    if (!Have("soffice"))
        GTEST_SKIP() << "LibreOffice is needed";
    files.push_back(Resave("LibreOffice", LibreOffice(dir, "print-fods")));
    for (const Resaved& r : files)
        ExpectSameInLibreOffice(dir, r);
}

// Names without a formula (age, crapName), one whose formula holds a token the library does not
// decode, one that names itself through the whole book's EXTERNSHEET entry, and the formulas that
// call them: xlrd opens the file saved again and finds every name and formula of the original.
TEST(RoundTripInterop, NamesWithoutFormulasOfHandMadeRecords)
{
    testsupport::TempDir dir;
    const fs::path made = dir / "handmade-names.xls";
    ASSERT_NO_FATAL_FAILURE(macrocalls::WriteBook(made, true, keptnames::NamesBook()));
    const Resaved r = Resave("hand-made records", made);
    ExpectSame(r, "sorted(n.name for n in b.name_obj_list)");
    EXPECT_TRUE(WalkFormulas(r.again) == WalkFormulas(r.original));
}

} // namespace
