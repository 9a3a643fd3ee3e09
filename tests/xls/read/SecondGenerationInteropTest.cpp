// A workbook the library wrote, read and saved again, comes back record for record: workbooks of
// LibreOffice, gnumeric (BIFF8 and BIFF5), Apache POI and hand-made records are saved by
// `xlsbench resave` (the first generation), that file is saved the same way (the second), and the
// two streams hold the same records up to the zero padding after the last. The sources come from
// generation_books.py, drawing_books.py, PoiResaveBook.java, PoiDrawings.java and the hand-made
// records below.
#include "../ExternalTools.h"
#include "../HexBytes.h"
#include "../formula/BiffWalk.h"
#include "DrawingBooks.h"
#include "KeptAsReadBooks.h"
#include "KeptNamesBooks.h"
#include "ReadBack.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

using externaltools::Have;
using externaltools::Quote;
using externaltools::Shell;
using externaltools::Xlsbench;
using macrocalls::Number;
using macrocalls::Records;
using macrocalls::Word;

namespace {

namespace fs = std::filesystem;

std::string Script(const std::string& path)
{
    return "/usr/bin/python3 " + Quote(testsupport::sourceDir() / path);
}

// A file saved again by `xlsbench resave` beside it: NAME.xls as NAME.GENERATION.xls.
fs::path Resave(const fs::path& from, const std::string& generation)
{
    fs::path to = from;
    to.replace_extension("." + generation + ".xls");
    int status = 0;
    const std::string said = Shell(Xlsbench() + " resave " + Quote(from) + " " + Quote(to), &status);
    EXPECT_EQ(status, 0) << from.filename() << ": " << said;
    return to;
}

// What xlrd reads of a file, cells, merged areas, column widths and row heights (xlrd_dump.py).
std::string Xlrd(const fs::path& file)
{
    return Shell(Script("tests/xls/xlrd_dump.py") + " " + Quote(file));
}

// The first and the second generation of a file (NAME.g1.xls, NAME.g1.g2.xls); the test fails where
// they differ. The second generation.
fs::path ExpectSecondGenerationIsTheFirst(const fs::path& original)
{
    SCOPED_TRACE(original.filename().string());
    const fs::path first = Resave(original, "g1");
    const fs::path second = Resave(first, "g2");
    EXPECT_EQ(FirstDifference(first, second), "");
    EXPECT_EQ(Xlrd(second), Xlrd(first));
    return second;
}

// Sheet1 with 1 in A1 and a blank cell of the first XF alone in H1, which the library does not
// write; 2 in A2, merged over A2:C2 without records for B2 and C2, and 3 in A5, merged over A5:B7,
// rows 6 and 7 without any record: the library writes the blank cells of both areas. The ROW
// records name the columns A (row 1), A to C (row 2) and A to B (rows 5 to 7).
Records CellsTheWriterLeavesOutAndAdds()
{
    Records r = keptnames::Globals({"Sheet1"}, {"0000 0000 0000"});
    r.push_back({0x000A, ""});
    keptnames::Sheet(r, {{0x0208, Word(0) + Word(0) + Word(8) + "ff00 0000 0000 0001 0f00"},
                         {0x0208, Word(1) + Word(0) + Word(1) + "ff00 0000 0000 0001 0f00"},
                         {0x0208, Word(4) + Word(0) + Word(1) + "ff00 0000 0000 0001 0f00"},
                         {0x0203, Word(0) + Word(0) + "0f00" + Number(1)},
                         {0x0201, Word(0) + Word(7) + "0000"},
                         {0x0203, Word(1) + Word(0) + "0f00" + Number(2)},
                         {0x0203, Word(4) + Word(0) + "0f00" + Number(3)},
                         {0x00E5, "0200" + Word(1) + Word(1) + Word(0) + Word(2) + Word(4) + Word(6) +
                                      Word(0) + Word(1)}});
    return r;
}

// The ROW records of a file saved again name the columns of the cell records written for their
// rows, so that the file read once more gives the same records.
TEST(SecondGenerationInterop, RowRecordsNameTheColumnsOfTheCellsWritten)
{
    testsupport::TempDir dir;
    const fs::path made = dir / "rows.xls";
    ASSERT_NO_FATAL_FAILURE(macrocalls::WriteBook(made, true, CellsTheWriterLeavesOutAndAdds()));
    ExpectSecondGenerationIsTheFirst(made);
    std::vector<std::vector<int>> columns;
    for (const WalkedRecord& r : WalkRecordsAsWritten(dir / "rows.g1.xls"))
        if (r.id == 0x0208)
            columns.push_back({r.u16(0), r.u16(2), r.u16(4)});
    EXPECT_EQ(columns,
              (std::vector<std::vector<int>>{{0, 0, 1}, {1, 0, 3}, {4, 0, 2}, {5, 0, 2}, {6, 0, 2}}));
}

TEST(SecondGenerationInterop, BooksOfGnumeric)
{
    if (!Have("ssconvert"))
        GTEST_SKIP() << "gnumeric's ssconvert is needed";
    testsupport::TempDir dir;
    const fs::path book = dir / "cells.gnumeric";
    Shell(Script("tests/xls/read/generation_books.py") + " cells-gnumeric " + Quote(book));
    for (const std::string format : {"excel_biff8", "excel_biff7"}) {
        const fs::path file = dir / ("cells." + format + ".xls");
        Shell("ssconvert -T Gnumeric_Excel:" + format + " " + Quote(book) + " " + Quote(file));
        ExpectSecondGenerationIsTheFirst(file);
    }
}

// LibreOffice's .xls files of the flat OpenDocument files KIND.fods in dir, as KIND.xls.
void LibreOfficeBooks(const testsupport::TempDir& dir, const std::vector<std::string>& kinds)
{
    std::string sources;
    for (const std::string& kind : kinds)
        sources += " " + kind + ".fods";
    Shell("cd " + Quote(dir.path()) + " && soffice -env:UserInstallation=file://" + dir.path().string() +
          "/profile --headless --convert-to 'xls:MS Excel 97'" + sources);
}

TEST(SecondGenerationInterop, BooksOfLibreOffice)
{
    if (!Have("soffice"))
        GTEST_SKIP() << "LibreOffice is needed";
    testsupport::TempDir dir;
    const std::vector<std::string> kinds = {"cells-fods", "features-fods", "other-fods", "external-fods"};
    for (const std::string& kind : kinds)
        Shell(Script("tests/xls/read/generation_books.py") + " " + kind + " " +
              Quote(dir / (kind + ".fods")));
    LibreOfficeBooks(dir, kinds);
    for (const std::string kind : {"cells-fods", "features-fods"})
        ExpectSecondGenerationIsTheFirst(dir / (kind + ".xls"));
    // the other workbook's cached cells, an XCT and a CRN after its SUPBOOK, in both generations
    std::vector<std::uint16_t> external;
    for (const WalkedRecord& r :
         WalkRecordsAsWritten(ExpectSecondGenerationIsTheFirst(dir / "external-fods.xls")))
        if (r.id == 0x01AE || r.id == 0x0059 || r.id == 0x005A)
            external.push_back(r.id);
    EXPECT_EQ(external, (std::vector<std::uint16_t>{0x01AE, 0x01AE, 0x0059, 0x005A}));
}

// Three sheets, each with its own name K, in LibreOffice's BIFF8 file, in that file saved by
// gnumeric as BIFF5 and in gnumeric's own BIFF8 and BIFF5 files: LibreOffice and gnumeric read each
// K of the second generation on its own sheet, gnumeric without complaint.
TEST(SecondGenerationInterop, SheetLevelNamesOfLibreOfficeAndGnumeric)
{
    if (!Have("soffice") || !Have("ssconvert"))
        GTEST_SKIP() << "LibreOffice and gnumeric's ssconvert are needed";
    testsupport::TempDir dir;
    const std::string books = Script("tests/xls/read/generation_books.py");
    Shell(books + " local-names-fods " + Quote(dir / "lo.fods"));
    Shell(books + " local-names-gnumeric " + Quote(dir / "gnumeric.gnumeric"));
    LibreOfficeBooks(dir, {"lo"});
    for (const auto& [source, format] : {std::pair<const char*, const char*>{"lo.xls", "biff7"},
                                         {"gnumeric.gnumeric", "biff8"},
                                         {"gnumeric.gnumeric", "biff7"}})
        Shell("ssconvert -T Gnumeric_Excel:excel_" + std::string(format) + " " + Quote(dir / source) + " " +
              Quote(dir / (fs::path(source).stem().string() + "." + format + ".xls")));
    for (const std::string name : {"lo", "lo.biff7", "gnumeric.biff8", "gnumeric.biff7"}) {
        ASSERT_TRUE(fs::exists(dir / (name + ".xls"))) << name;
        const fs::path second = ExpectSecondGenerationIsTheFirst(dir / (name + ".xls"));
        EXPECT_EQ(readback::LibreOfficeLocalNames(second),
                  "First $First.$A$1 Second $Second.$A$1 Third $Third.$A$1")
            << name;
        EXPECT_EQ(readback::GnumericLocalNames(second),
                  "First First!$A$1 Second Second!$A$1 Third Third!$A$1\n")
            << name;
    }
}

// The object types (OBJ ot) of a BIFF8 file's drawings, in the order of the stream.
std::vector<int> ObjectTypes(const fs::path& file)
{
    std::vector<int> types;
    for (const WalkedRecord& r : WalkRecordsAsWritten(file))
        if (r.id == 0x005D && r.data.size() >= 6 && r.u16(0) == 0x0015)
            types.push_back(r.u16(4));
    return types;
}

// Drawings of drawing_books.py as LibreOffice writes them: a chart whose title and axes have their
// own fonts, two charts (also with the second chart's drawing in a CONTINUE record after the first
// chart's end), a note, a group of pictures followed by a picture and a chart (also with a drawing
// container of version 0), and notes beside columns of unequal widths; and the same files saved by
// gnumeric in BIFF8 and BIFF5 (gnumeric writes no groups, and gives its charts a shape type of its
// own: they are kept by their OBJ records).
TEST(SecondGenerationInterop, DrawingsOfLibreOfficeAndGnumeric)
{
    if (!Have("soffice"))
        GTEST_SKIP() << "LibreOffice is needed";
    testsupport::TempDir dir;
    const std::string books = Script("tests/xls/read/drawing_books.py") + " ";
    const fs::path png = testsupport::sourceDir() / "tests/data/xls/drawing/blue.png";
    const std::vector<std::string> kinds = {"chart-fonts", "charts", "group", "notes"};
    for (const std::string& kind : kinds)
        Shell(books + "fods " + kind + " " + Quote(png) + " " + Quote(dir / (kind + ".fods")));
    LibreOfficeBooks(dir, kinds);
    Shell(books + "patch continue " + Quote(dir / "charts.xls") + " " + Quote(dir / "continued.xls"));
    Shell(books + "patch dg-version0 " + Quote(dir / "group.xls") + " " + Quote(dir / "version0.xls"));
    // note 25, picture 8, chart 5: what the first generation keeps
    const std::map<std::string, std::vector<int>> kept = {
        {"chart-fonts", {5}},        {"charts", {5, 5}},
        {"continued", {5, 5}},       {"group", {25, 8, 5}},
        {"version0", {25, 8, 5}},    {"notes", {25, 25, 25}},
        {"group.biff8", {25, 8, 5}}, {"notes.biff8", {25, 25, 25}},
        {"charts.biff8", {5, 5}},    {"chart-fonts.biff8", {5}}};
    std::vector<std::string> names = {"chart-fonts", "charts", "continued", "group", "version0", "notes"};
    if (Have("ssconvert")) {
        for (const std::string& kind : kinds)
            for (const std::string format : {"biff8", "biff7"}) {
                const std::string name = kind + "." + format;
                Shell("ssconvert -T Gnumeric_Excel:excel_" + format + " " + Quote(dir / (kind + ".xls")) +
                      " " + Quote(dir / (name + ".xls")));
                names.push_back(name);
            }
    }
    for (const std::string& name : names) {
        ASSERT_TRUE(fs::exists(dir / (name + ".xls"))) << name;
        ExpectSecondGenerationIsTheFirst(dir / (name + ".xls"));
        if (kept.count(name)) {
            EXPECT_EQ(ObjectTypes(dir / (name + ".g1.xls")), kept.at(name)) << name;
        }
    }
}

// Apache POI's workbook of names, a note, a merged area over rows without cells, a protected sheet
// and formulas with error constants.
TEST(SecondGenerationInterop, BookOfPoi)
{
    const std::string jars = "/usr/share/java/poi.jar:/usr/share/java/commons-collections4.jar:"
                             "/usr/share/java/commons-math3.jar:/usr/share/java/commons-codec.jar";
    if (!Have("javac") || !fs::exists("/usr/share/java/poi.jar"))
        GTEST_SKIP() << "Apache POI (libapache-poi-java) and a JDK are needed";
    testsupport::TempDir dir;
    Shell("javac -d " + Quote(dir.path()) + " -cp " + jars + " " +
          Quote(testsupport::sourceDir() / "tests/xls/read/PoiResaveBook.java"));
    const fs::path book = dir / "poi.xls";
    Shell("java -cp " + Quote(dir.path()) + ":" + jars + " PoiResaveBook " + Quote(book));
    ASSERT_TRUE(fs::exists(book));
    ExpectSecondGenerationIsTheFirst(book);
}

// What xlrd, LibreOffice (from its flat document) or gnumeric (from its own file) finds of a file's
// texts, row heights and links (kept_as_read.py).
std::string KeptAsRead(const std::string& reader, const fs::path& file)
{
    return Shell(Script("tests/xls/read/kept_as_read.py") + " " + reader + " " + Quote(file));
}

// Hand-made books of texts in the code pages 1258 and Mac Roman (BIFF5), of rows of the default, 0
// and 1026 twips and rows hidden by default, and of file links in LibreOffice's form (an absolute
// path behind three up-levels): both generations keep them as they stand, and xlrd, LibreOffice and
// gnumeric find in the second what they find in the original.
TEST(SecondGenerationInterop, CodePagesRowHeightsAndFileLinks)
{
    testsupport::TempDir dir;
    struct Book {
        std::string name;
        bool biff8;
        Records records;
    };
    const std::vector<Book> books = {{"cp1258", false, keptasread::Vietnamese().Book()},
                                     {"mac", false, keptasread::MacRoman().Book()},
                                     {"rows", true, keptasread::RowHeights()},
                                     {"links", true, keptasread::FileLinks()}};
    std::map<std::string, fs::path> second;
    for (const Book& book : books) {
        const fs::path original = dir / (book.name + ".xls");
        ASSERT_NO_FATAL_FAILURE(macrocalls::WriteBook(original, book.biff8, book.records));
        second[book.name] = ExpectSecondGenerationIsTheFirst(original);
        EXPECT_EQ(KeptAsRead("xlrd", second[book.name]), KeptAsRead("xlrd", original)) << book.name;
    }
    const auto has = [](const std::string& all, const std::string& part) {
        return all.find(part) != std::string::npos;
    };
    // the texts whole, each in its own code page
    const std::string vietnamese = KeptAsRead("xlrd", second["cp1258"]);
    for (const char* text : {"names ['Dofmt']", "sheet Implied", "sheet SSF", "cell 0 0 'Format'", "'h:mm'",
                             "'Ti\u00EA\u0301ng Vi\u00EA\u0323t'"})
        EXPECT_TRUE(has(vietnamese, text)) << text << " in\n" << vietnamese;
    const std::string mac = KeptAsRead("xlrd", second["mac"]);
    for (const char* text : {"names ['Ærø']", "sheet Größe", "sheet Maß", "'äø'", "'0.0\" kø\"'", "'Blåbær'"})
        EXPECT_TRUE(has(mac, text)) << text << " in\n" << mac;
    // rows without a ROW record at the default height, 0 and 1026 twips, rows hidden by default
    const std::string rows = KeptAsRead("xlrd", second["rows"]);
    for (const char* row : {"row 0 300 0", "row 1 0 1", "row 2 0 0", "row 3 1026 0", "row 4 300 0",
                            "row 5 300 0", "row 6 1026 0", "row 7 300 0", "row 8 0 0", "sheet Hidden\n"})
        EXPECT_TRUE(has(rows, row)) << row << " in\n" << rows;
    EXPECT_TRUE(has(
        rows, "sheet Hidden\ncell 0 0 1.0 'General'\ncell 1 0 2.0 'General'\ncell 2 0 3.0 'General'\n"
              "cell 3 0 4.0 'General'\nrow 0 255 0\nrow 1 255 0\nrow 2 255 0\nrow 3 400 0\nrow 4 255 1\n"))
        << rows;
    // the path as LibreOffice wrote it, not behind the up-levels
    const std::string links = KeptAsRead("xlrd", second["links"]);
    EXPECT_TRUE(has(links, "link 0 0 local file 'C:/Data/Reports/report.xls' 'up'")) << links;
    EXPECT_TRUE(has(links, "link 2 0 local file 'other/book.xls' 'rel'")) << links;
    if (Have("ssconvert")) {
        for (const char* name : {"links", "links.g1.g2"}) {
            const fs::path gnumeric = dir / (std::string(name) + ".gnumeric");
            const std::string said =
                Shell("ssconvert -T Gnumeric_XmlIO:sax " + Quote(dir / (std::string(name) + ".xls")) + " " +
                      Quote(gnumeric) + " 2>&1");
            EXPECT_FALSE(has(said, "corrupt")) << name << ": " << said;
        }
        EXPECT_EQ(KeptAsRead("gnumeric", dir / "links.g1.g2.gnumeric"),
                  KeptAsRead("gnumeric", dir / "links.gnumeric"));
    }
    if (!Have("soffice"))
        return;
    std::string files;
    for (const Book& book : books)
        files += " " + Quote(dir / (book.name + ".xls")) + " " + Quote(second[book.name]);
    Shell("soffice -env:UserInstallation=file://" + dir.path().string() +
          "/profile --headless --convert-to fods --outdir " + Quote(dir / "lo") + files);
    for (const Book& book : books) {
        const std::string original = KeptAsRead("fods", dir / "lo" / (book.name + ".fods"));
        EXPECT_NE(original, "") << book.name;
        EXPECT_EQ(KeptAsRead("fods", dir / "lo" / (book.name + ".g1.g2.fods")), original) << book.name;
    }
    EXPECT_TRUE(has(KeptAsRead("fods", dir / "lo" / "mac.g1.g2.fods"), "cell 0 0 'äø'"));
    EXPECT_TRUE(has(KeptAsRead("fods", dir / "lo" / "cp1258.g1.g2.fods"), "cell 0 0 'Format'"));
}

// Pictures whose corners lie on cell edges: Apache POI's book of drawings (pictures on cell edges and
// just before them, a Mac's pictures, an autofilter's arrows, a note) with its patched copies (a
// corner at the far edges of cells, a Mac's pictures, a store entry that cannot be read, a note shape
// without its NOTE record), and LibreOffice's pictures and chart on cell edges. The first generation
// keeps the anchors of the original as well.
TEST(SecondGenerationInterop, PicturesOnCellEdges)
{
    testsupport::TempDir dir;
    std::string log;
    std::vector<std::string> names;
    if (drawingbooks::HavePoi())
        names = drawingbooks::MakePoiBooks(dir.path(), log);
    if (Have("soffice")) {
        const fs::path png = testsupport::sourceDir() / "tests/data/xls/drawing/blue.png";
        log += Shell(drawingbooks::Script() + " fods edges " + Quote(png) + " " + Quote(dir / "edges.fods"));
        LibreOfficeBooks(dir, {"edges"});
        names.push_back("edges");
    }
    if (names.empty())
        GTEST_SKIP() << "Apache POI (libapache-poi-java) with a JDK, or LibreOffice, is needed";
    for (const std::string& name : names) {
        ASSERT_TRUE(fs::exists(dir / (name + ".xls"))) << name << ": " << log;
        ExpectSecondGenerationIsTheFirst(dir / (name + ".xls"));
        EXPECT_EQ(drawingbooks::Anchors(dir / (name + ".g1.xls")),
                  drawingbooks::Anchors(dir / (name + ".xls")))
            << name;
    }
}

} // namespace
