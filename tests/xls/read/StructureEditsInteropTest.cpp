// Six structure edits (two rows inserted above row 3, row 2 deleted, a column inserted before B,
// column A deleted, a sheet inserted at the front, a name deleted) made through the workbook's
// members on books of LibreOffice and gnumeric (BIFF8 and BIFF5) that hold formulas, 3-D
// references, shared and array formulas, a data table, names, conditional formats, validations,
// links, merged areas, notes, a chart, an autofilter, a print area and print titles
// (structure_books.py). LibreOffice makes the same edits on the same files; it then reads every
// save, ours and its own, and structure_view.py writes down where everything lies. Ours must lie
// where LibreOffice's lies, but for the differences listed below with their reasons. xlrd and
// Apache POI read our saves, and a save of our save writes the same records.
//
// All LibreOffice work runs in one LibreOffice session, which makes the LibreOffice book,
// waits while gnumeric converts it and we edit, then edits and views the files.
#include "../LibreOfficeSession.h"
#include "../formula/BiffWalk.h"
#include "InteropBooks.h"
#include "xls/core/XLSResult.h"
#include "xls/model/NameViews.h"
#include "xls/model/Range.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using externaltools::Have;
using externaltools::Job;
using externaltools::LibreOfficeSession;
using externaltools::Quote;
using externaltools::Shell;
using interopbooks::Script;

IXLSWorksheet* Sheet(TXLSWorkbook& book, const char16_t* name)
{
    const std::int32_t id = book.Worksheets().SheetIdByName(name);
    return id < 0 ? nullptr
                  : book.Worksheets().Item(book.Worksheets().IndexOfId(static_cast<std::uint32_t>(id)));
}

// One edit: its name, LibreOffice's job (after the source and target) and ours, which says
// whether it was made.
struct Edit {
    const char* name;
    std::vector<std::string> libreOffice;
    std::function<bool(TXLSWorkbook&)> ours;
};

const std::vector<Edit>& Edits()
{
    static const std::vector<Edit> edits = {
        {"rows-inserted",
         {"rows-insert", "Data", "2", "2"},
         [](TXLSWorkbook& b) {
             return Sheet(b, u"Data")->Range("A3", "A4")->EntireRow()->Insert(Variant());
         }},
        {"row-deleted",
         {"rows-remove", "Data", "1", "1"},
         [](TXLSWorkbook& b) {
             return Sheet(b, u"Data")->Range("A2", "A2")->EntireRow()->Delete(Variant());
         }},
        {"column-inserted",
         {"columns-insert", "Data", "1", "1"},
         [](TXLSWorkbook& b) {
             return Sheet(b, u"Data")->Range("B1", "B1")->EntireColumn()->Insert(Variant());
         }},
        {"column-deleted",
         {"columns-remove", "Data", "0", "1"},
         [](TXLSWorkbook& b) {
             return Sheet(b, u"Data")->Range("A1", "A1")->EntireColumn()->Delete(Variant());
         }},
        {"sheet-inserted",
         {"sheet-insert", "New", "0"},
         [](TXLSWorkbook& b) {
             IXLSWorksheet* sheet = b.Worksheets().Insert(1);
             if (sheet)
                 sheet->SetName(u"New");
             return sheet != nullptr;
         }},
        {"name-deleted",
         {"name-remove", "Gone"},
         [](TXLSWorkbook& b) {
             IXLSName name = b.Names()->Item(Variant(u"Gone"));
             if (name)
                 name->Delete();
             return name != nullptr;
         }},
    };
    return edits;
}

// Whether the text matches the pattern, whose '*' stands for any run of characters and '?' for
// any one.
bool Glob(const char* pattern, const std::string& text)
{
    std::size_t p = 0, t = 0, star = std::string::npos, resume = 0;
    const std::size_t n = std::char_traits<char>::length(pattern);
    while (t < text.size()) {
        if (p < n && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (p < n && (pattern[p] == '?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (star != std::string::npos) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < n && pattern[p] == '*')
        ++p;
    return p == n;
}

// A known difference between LibreOffice's edit and ours: the books ("LibreOffice", "gnumeric
// BIFF8", "gnumeric BIFF5"), the edit and the line of the difference ("- " and what only
// LibreOffice's edit holds, "+ " and what only ours holds), each a pattern (Glob); and the fault
// or the reason it shows.
struct Known {
    const char* books;
    const char* edit;
    const char* line;
    const char* why;
};

const Known knownDifferences[] = {
    // Faults being mended. Whoever mends one removes its entries.

    // LibreOffice differs. A reference to several sheets does not follow an edit of one of them
    // (as in Excel); LibreOffice makes it #REF! when the cell goes on one of them.
    {"*", "row-deleted", "- Data!G8 of:=SUM([#REF!]) = #REF!", "a reference to several sheets"},
    {"*", "row-deleted", "+ Data!G8 of:=SUM([$Data.B2:$Other.B2]) = 6", "a reference to several sheets"},
    // A data table whose input cell is deleted: the TABLE record cannot name the deleted cell, so
    // its cells keep their values; LibreOffice keeps MULTIPLE.OPERATIONS of #REF!.
    {"*", "column-deleted", "- Data!B1? of:=MULTIPLE.OPERATIONS([.B$12];[#REF!];*",
     "a data table's input deleted"},
    {"*", "column-deleted", "+ Data!B1? = *", "a data table's input deleted"},
    // LibreOffice's own delete of a name turns a cell's call of it into the name's text as a
    // string, and drops the call from a name that calls it; we keep the calls, as Excel does, with
    // a NAME record without a formula, which LibreOffice reads as #NAME?.
    {"*", "name-deleted", "- Data!G5 of:=\"gone\"*2 = #VALUE!", "a call of a deleted name"},
    {"*", "name-deleted", "+ Data!G5 of:=#NAME?*2 = #NAME?", "a call of a deleted name"},
    {"*", "name-deleted", "- Data!G6 of:=Both = Err:520", "a call of a deleted name"},
    {"*", "name-deleted", "+ Data!G6 of:=Both = #NAME?", "a call of a deleted name"},
    {"*", "name-deleted", "- workbook name Both = +1", "a call of a deleted name"},
    {"*", "name-deleted", "+ workbook name Both = #NAME?+1", "a call of a deleted name"},
    // gnumeric's print area of #REF! on Other: LibreOffice saves it as =NA(); we keep its tokens.
    {"gnumeric*", "*", "- Other name Excel_BuiltIn_Print_Area = NA()", "gnumeric's print area of #REF!"},
    {"gnumeric*", "*", "+ Other name Excel_BuiltIn_Print_Area = (nothing)", "gnumeric's print area of #REF!"},
    // gnumeric's BIFF5 book, saved by us as BIFF5 and by LibreOffice as BIFF8 (it writes no BIFF5).
    // Whole columns reach row 16384 in BIFF5, 65536 in BIFF8: LibreOffice reads our print title
    // columns as a range, not whole columns, and its own insert pushes D1:D65536 off the sheet.
    {"gnumeric BIFF5", "*", "? Data name Excel_BuiltIn_Print_Titles = ([$Data.$A$1:.*", "BIFF5 last row"},
    {"gnumeric BIFF5", "*", "- Data print title columns *", "BIFF5 last row"},
    {"gnumeric BIFF5", "*", "? Other!D5 of:=SUM([$Data.?$1:.?*]) = *", "BIFF5 last row"},
    {"gnumeric BIFF5", "rows-inserted", "- Other!D5 of:=SUM([#REF!]) = #REF!", "BIFF5 last row"},
    // A merged area that a column insert cuts through is dissolved; LibreOffice widens it.
    {"*", "column-inserted", "- Data!A17 merged A17:C18", "a merged area cut through"},
    // LibreOffice reads the built-in filter name of a BIFF5 file under its own name.
    {"gnumeric BIFF5", "*", "+ Data name _FilterDatabase = *", "BIFF5 built-in name"},
    {"gnumeric BIFF5", "*", "- Data name Excel_BuiltIn__FilterDatabase = *", "BIFF5 built-in name"},
    // The first row of a rule and a validation whose formulas compare each cell's own row deleted:
    // the new first cell (the old second) still compares its own row; LibreOffice's compare the
    // row above.
    {"*", "row-deleted", "- Data conditional format Data.D2:Data.D7 condition formula-is([.$C1]>30) base Data.D2",
     "a rule's first row deleted"},
    {"*", "row-deleted", "+ Data conditional format Data.D2:Data.D7 condition formula-is([.$C2]>30) base Data.D2",
     "a rule's first row deleted"},
    {"*", "row-deleted", "- Data validation C2:C7 of:is-true-formula([.C1]>[.B1]) base Data.C2",
     "a validation's first row deleted"},
    {"*", "row-deleted", "+ Data validation C2:C7 of:is-true-formula([.C2]>[.B2]) base Data.C2",
     "a validation's first row deleted"},
    // gnumeric writes BIFF5 notes in UTF-16: LibreOffice reads them up to the first zero byte,
    // we keep every byte, which LibreOffice shows as '?'.
    {"gnumeric BIFF5", "*", "? Data!* note *", "gnumeric's BIFF5 notes"},
    // LibreOffice cannot read gnumeric's BIFF5 sheet-level name Rate and the name Both that calls
    // a global name; it reads ours.
    {"gnumeric BIFF5", "*", "? Data!* of:=Total/*", "gnumeric's BIFF5 names"},
    {"gnumeric BIFF5", "*", "? Data!* of:=Both = *", "gnumeric's BIFF5 names"},
    {"gnumeric BIFF5", "*", "? workbook name Both = *", "gnumeric's BIFF5 names"},
    {"gnumeric BIFF5", "name-deleted", "- Data!G4 of:=NA() = #N/A", "gnumeric's BIFF5 names"},
};

bool Matches(const Known& known, const std::string& books, const std::string& edit, const std::string& line)
{
    return Glob(known.books, books) && Glob(known.edit, edit) && Glob(known.line, line);
}

// Our saves whose save again writes other records, with the fault.
const std::pair<const char*, const char*> knownSecondSaves[] = {
    {"*.column-deleted.ours",
     "a data table whose input is deleted keeps its values: the first save writes them as NUMBER, "
     "the second as RK"},
    {"*.column-inserted.ours",
     "the drop-down the filter adds for the inserted column writes its list data's length field as a "
     "new one (0x1FEE), the second save as one read (0x1FDE); readers ignore the field"},
};

struct Book {
    std::string maker, stem;
    fs::path original;
};

// Everything the tests look at, made once: the originals, our edits and LibreOffice's, the views
// of them all, our second saves.
struct Saves {
    testsupport::TempDir dir;
    std::string skip, problems;
    std::vector<Book> books;
    std::map<std::string, std::vector<std::string>> views; // by file name without ".ods"
    std::map<std::string, bool> made;                      // our edits' results by file name
    std::vector<fs::path> ours;                            // our saves
    std::map<std::string, std::string> secondSaves;        // the first difference by file name

    std::string File(const Book& book, const Edit& edit, const char* by) const
    {
        return book.stem + "." + edit.name + "." + by;
    }
};

// The views structure_view.py writes of the files, by their names without ".ods".
std::map<std::string, std::vector<std::string>> Views(const std::vector<fs::path>& files)
{
    std::string command = Script("structure_view.py");
    for (const fs::path& file : files)
        command += " " + Quote(file);
    std::map<std::string, std::vector<std::string>> views;
    std::istringstream lines(Shell(command));
    std::vector<std::string>* into = nullptr;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("== ", 0) == 0)
            into = &views[fs::path(line.substr(3)).stem().string()];
        else if (into)
            into->push_back(line);
    }
    return views;
}

std::unique_ptr<Saves> MakeSaves()
{
    auto saves = std::make_unique<Saves>();
    if (!Have("soffice") || !Have("ssconvert")) {
        saves->skip = "LibreOffice and gnumeric are needed";
        return saves;
    }
    const testsupport::TempDir& dir = saves->dir;
    Shell(Script("structure_books.py") + " " + Quote(dir / "structure.fods"));
    LibreOfficeSession lo(dir / "lo");
    const std::vector<std::string> made = lo.Run({Job(
        {"convert", (dir / "structure.fods").string(), (dir / "libreoffice.xls").string(), "MS Excel 97"})});
    if (!fs::exists(dir / "libreoffice.xls")) {
        saves->problems = "LibreOffice made no book:\n" + (made.empty() ? "" : made[0]) + "\n" + lo.Log();
        return saves;
    }
    saves->books.push_back({"LibreOffice", "libreoffice", dir / "libreoffice.xls"});
    for (const auto& [maker, stem, format] :
         {std::tuple<const char*, const char*, const char*>{"gnumeric BIFF8", "gnumeric8", "excel_biff8"},
          {"gnumeric BIFF5", "gnumeric5", "excel_biff7"}}) {
        const fs::path file = dir / (std::string(stem) + ".xls");
        const std::string said = Shell("ssconvert -T Gnumeric_Excel:" + std::string(format) + " " +
                                       Quote(dir / "libreoffice.xls") + " " + Quote(file));
        if (fs::exists(file))
            saves->books.push_back({maker, stem, file});
        else
            saves->problems += "gnumeric made no " + std::string(format) + " book: " + said + "\n";
    }
    std::vector<std::string> jobs;
    std::vector<fs::path> views;
    for (const Book& book : saves->books) {
        jobs.push_back(Job({"view", book.original.string(), (dir / (book.stem + ".ods")).string()}));
        views.push_back(dir / (book.stem + ".ods"));
        for (const Edit& edit : Edits()) {
            const std::string ours = saves->File(book, edit, "ours"), theirs = saves->File(book, edit, "lo");
            TXLSWorkbook workbook;
            if (workbook.Open(book.original) != xlsOK) {
                saves->problems += book.maker + ": the library cannot open the original\n";
                continue;
            }
            saves->made[ours] = edit.ours(workbook);
            const fs::path saved = dir / (ours + ".xls");
            // deleting the data table's input leaves its cells their values, which the save reports
            const int result = workbook.SaveAs(saved);
            const bool tableBroken = std::string(edit.name) == "column-deleted";
            if (result != (tableBroken ? xlsRecordsLeftOut : xlsOK))
                saves->problems += ours + ": saved with " + std::to_string(result) + "\n";
            saves->ours.push_back(saved);
            TXLSWorkbook again;
            const fs::path second = dir / (ours + ".again.xls");
            if (again.Open(saved) != xlsOK || again.SaveAs(second) != xlsOK)
                saves->secondSaves[ours] = "not read or saved again";
            else
                saves->secondSaves[ours] = FirstDifference(saved, second);
            std::vector<std::string> job = {"edit", book.original.string(),
                                            (dir / (theirs + ".xls")).string()};
            job.insert(job.end(), edit.libreOffice.begin(), edit.libreOffice.end());
            jobs.push_back(Job(job));
            for (const std::string& file : {ours, theirs}) {
                jobs.push_back(
                    Job({"view", (dir / (file + ".xls")).string(), (dir / (file + ".ods")).string()}));
                views.push_back(dir / (file + ".ods"));
            }
        }
    }
    for (const std::string& said : lo.Run(jobs))
        if (said.rfind("ok ", 0) != 0)
            saves->problems += "LibreOffice: " + said + "\n";
    saves->views = Views(views);
    // for a look at the files: STAVRIN_KEEP_FILES=folder
    if (const char* keep = std::getenv("STAVRIN_KEEP_FILES"))
        fs::copy(dir.path(), keep, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    return saves;
}

const Saves& TheSaves()
{
    static const std::unique_ptr<Saves> saves = MakeSaves();
    return *saves;
}

#define NEED_SAVES()                                                                                         \
    do {                                                                                                     \
        if (!TheSaves().skip.empty())                                                                        \
            GTEST_SKIP() << TheSaves().skip;                                                                 \
        ASSERT_FALSE(TheSaves().books.empty()) << TheSaves().problems;                                       \
    } while (false)

// The lines of a that b lacks, each as often as a holds it more often.
std::vector<std::string> Missing(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    std::multiset<std::string> rest(b.begin(), b.end());
    std::vector<std::string> missing;
    for (const std::string& line : a) {
        const auto found = rest.find(line);
        if (found == rest.end())
            missing.push_back(line);
        else
            rest.erase(found);
    }
    return missing;
}

} // namespace

// Each original holds what the test is about, as LibreOffice reads it.
TEST(StructureEditsInterop, OriginalsHoldEveryKindOfReference)
{
    NEED_SAVES();
    const Saves& saves = TheSaves();
    EXPECT_EQ(saves.books.size(), 3u) << saves.problems;
    // LibreOffice reads no conditional formats, validations, notes or autofilter of a BIFF5 file,
    // nor the sheet-level names of gnumeric's, and BIFF5 holds no links or charts
    struct Kind {
        const char* what;
        const char* part; // a part of a line of the view
        bool biff5;       // as LibreOffice reads gnumeric's BIFF5 book
    };
    const Kind kinds[] = {
        {"a 3-D reference", "Data!G2 of:=[$Other.B2]*2", true},
        {"a reference across sheets", "Data!G9 of:=SUM([$Data.B2:$Other.B2])", true},
        {"a formula through names", "Data!G4 of:=Total/Rate = 9", false},
        {"an array formula", "Data!H5 array H5:H10", true},
        {"a data table", "Data!C13 of:=MULTIPLE.OPERATIONS(", true},
        {"a sheet-level name", "Data name Rate = $Data.$C$2", true},
        {"a name calling a name", "workbook name Both = Gone+1", true},
        {"a conditional format", "Data conditional format Data.D2:Data.D8 condition formula-is([.$C2]>30)",
         false},
        {"a validation", "Data validation C2:C8 of:is-true-formula([.C2]>[.B2])", false},
        {"a link", "Data!D10 link https://example.com/d", false},
        {"a merged area", "Data!A17 merged A17:B18", true},
        {"a note", "Data!C3 note price note", false},
        {"a chart", "Data chart 1 series values Data.B2:Data.B8", false},
        {"an autofilter", "autofilter Data.A1:Data.E8", false},
        {"a print area", "Data print ranges Data.A1:Data.G18", true},
        {"print titles", "Data print title rows 1-2", true},
    };
    for (const Book& book : saves.books) {
        const auto view = saves.views.find(book.stem);
        ASSERT_TRUE(view != saves.views.end()) << book.maker << "\n" << saves.problems;
        for (const Kind& kind : kinds) {
            if (book.stem == "gnumeric5" && !kind.biff5)
                continue;
            EXPECT_TRUE(std::any_of(
                view->second.begin(), view->second.end(),
                [&](const std::string& line) { return line.find(kind.part) != std::string::npos; }))
                << book.maker << " holds no " << kind.what;
        }
    }
    // LibreOffice writes shared formulas for the filled-down columns, and a TABLE record
    std::set<std::uint16_t> ids;
    for (const WalkedRecord& r : WalkWorkbook(saves.books[0].original))
        ids.insert(r.id);
    EXPECT_TRUE(ids.count(0x04BC)) << "no SHRFMLA";
    EXPECT_TRUE(ids.count(0x0236)) << "no TABLE";
    EXPECT_TRUE(ids.count(0x0221)) << "no ARRAY";
}

// Every edit puts everything where LibreOffice's own edit of the same file puts it, but for the
// known differences; a listed difference that no longer shows is reported, for its entry to go.
TEST(StructureEditsInterop, EditsPutEverythingWhereLibreOfficePutsIt)
{
    NEED_SAVES();
    const Saves& saves = TheSaves();
    EXPECT_EQ(saves.problems, "");
    std::vector<int> seen(std::size(knownDifferences), 0);
    for (const Book& book : saves.books) {
        for (const Edit& edit : Edits()) {
            const std::string ours = saves.File(book, edit, "ours"), theirs = saves.File(book, edit, "lo");
            const auto a = saves.views.find(theirs), b = saves.views.find(ours);
            if (a == saves.views.end() || b == saves.views.end() || a->second.empty() || b->second.empty()) {
                ADD_FAILURE() << book.maker << ", " << edit.name << ": no view of both edits";
                continue;
            }
            std::vector<std::string> differences;
            if (!saves.made.at(ours))
                differences.push_back("+ edit refused");
            for (const std::string& line : Missing(a->second, b->second))
                differences.push_back("- " + line);
            for (const std::string& line : Missing(b->second, a->second))
                differences.push_back("+ " + line);
            std::string unknown;
            for (const std::string& line : differences) {
                bool listed = false;
                for (std::size_t k = 0; k < std::size(knownDifferences); ++k)
                    if (Matches(knownDifferences[k], book.maker, edit.name, line)) {
                        ++seen[k];
                        listed = true;
                    }
                if (!listed)
                    unknown += "  " + line + "\n";
            }
            if (!unknown.empty())
                ADD_FAILURE() << book.maker << ", " << edit.name
                              << ": differences from LibreOffice's edit that are not listed\n"
                              << unknown;
        }
    }
    for (std::size_t k = 0; k < std::size(knownDifferences); ++k)
        if (!seen[k])
            std::cout << "[ no longer differs ] " << knownDifferences[k].books << " "
                      << knownDifferences[k].edit << " \"" << knownDifferences[k].line << "\" ("
                      << knownDifferences[k].why << ")\n";
}

// What POI could not read of each file (PoiNames.java): the messages of its failures, the file's
// or its names' and cells', by file name.
std::map<std::string, std::set<std::string>> PoiFailures(const Saves& saves,
                                                         const std::vector<fs::path>& files)
{
    int status = 0;
    const std::string compiled =
        Shell("javac -d " + Quote(saves.dir.path()) + " -cp " + externaltools::PoiClassPath() + " " +
                  Quote(testsupport::sourceDir() / "tests/xls/read/PoiNames.java"),
              &status);
    EXPECT_EQ(status, 0) << compiled;
    std::string command =
        "java -cp " + Quote(saves.dir.path()) + ":" + externaltools::PoiClassPath() + " PoiNames";
    for (const fs::path& file : files)
        command += " " + Quote(file);
    std::map<std::string, std::set<std::string>> failures;
    std::istringstream lines(Shell(command));
    std::string file;
    for (std::string line; std::getline(lines, line);) {
        const std::size_t message = line.find("! ");
        if (line.rfind("== ", 0) == 0)
            file = fs::path(line.substr(3)).filename().string();
        else if (line.rfind("!\t", 0) == 0)
            failures[file].insert(line.substr(2));
        else if (message != std::string::npos)
            failures[file].insert(line.substr(message + 2));
    }
    return failures;
}

// xlrd reads every save of ours; Apache POI (which reads no BIFF5) reads every BIFF8 one, names
// and formulas, as far as it reads the original (it reads no data table of LibreOffice's or
// gnumeric's).
TEST(StructureEditsInterop, OtherReadersReadOurSaves)
{
    NEED_SAVES();
    const Saves& saves = TheSaves();
    std::string files;
    for (const fs::path& file : saves.ours)
        files += " " + Quote(file);
    int status = 0;
    const std::string xlrd = Shell("/usr/bin/python3 -c 'import sys, xlrd\n"
                                   "for f in sys.argv[1:]:\n"
                                   "    b = xlrd.open_workbook(f)\n"
                                   "    [s.row_values(r) for s in b.sheets() for r in range(s.nrows)]\n'" +
                                       files,
                                   &status);
    EXPECT_EQ(status, 0) << xlrd;
    if (!Have("javac") || !fs::exists("/usr/share/java/poi.jar"))
        return;
    std::vector<fs::path> biff8;
    for (const Book& book : saves.books)
        if (book.stem != "gnumeric5")
            biff8.push_back(book.original);
    for (const fs::path& file : saves.ours)
        if (file.filename().string().rfind("gnumeric5.", 0) != 0)
            biff8.push_back(file);
    std::map<std::string, std::set<std::string>> failures = PoiFailures(saves, biff8);
    for (const fs::path& file : biff8) {
        const std::string name = file.filename().string();
        const std::set<std::string>& original = failures[name.substr(0, name.find('.')) + ".xls"];
        for (const std::string& message : failures[name])
            EXPECT_TRUE(original.count(message)) << name << ": " << message;
    }
}

// A save of our save writes the same records, but for the known faults; a listed one that no
// longer shows is reported.
TEST(StructureEditsInterop, SecondSaveWritesTheRecordsOfTheFirst)
{
    NEED_SAVES();
    std::vector<int> seen(std::size(knownSecondSaves), 0);
    for (const auto& [file, difference] : TheSaves().secondSaves) {
        if (difference.empty())
            continue;
        bool listed = false;
        for (std::size_t k = 0; k < std::size(knownSecondSaves); ++k)
            if (Glob(knownSecondSaves[k].first, file)) {
                ++seen[k];
                listed = true;
            }
        EXPECT_TRUE(listed) << file << ": " << difference;
    }
    for (std::size_t k = 0; k < std::size(knownSecondSaves); ++k)
        if (!seen[k])
            std::cout << "[ no longer differs ] " << knownSecondSaves[k].first << " ("
                      << knownSecondSaves[k].second << ")\n";
}
