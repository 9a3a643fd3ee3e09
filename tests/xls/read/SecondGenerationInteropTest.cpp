// A workbook the library wrote, read and saved again, comes back record for record: workbooks of
// LibreOffice, gnumeric (BIFF8 and BIFF5), Apache POI and hand-made records are saved by
// `xlsbench resave` (the first generation), that file is saved the same way (the second), and the
// two streams hold the same records up to the zero padding after the last. The sources come from
// generation_books.py, PoiResaveBook.java and the hand-made records below.
#include "../ExternalTools.h"
#include "../HexBytes.h"
#include "../formula/BiffWalk.h"
#include "KeptNamesBooks.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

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

// A file saved again by `xlsbench resave` beside it (NAME.g1.xls, NAME.g2.xls, ...).
fs::path Resave(const fs::path& from, const std::string& generation)
{
    fs::path to = from;
    to.replace_extension("." + generation + ".xls");
    int status = 0;
    const std::string said = Shell(Xlsbench() + " resave " + Quote(from) + " " + Quote(to), &status);
    EXPECT_EQ(status, 0) << from.filename() << ": " << said;
    return to;
}

std::string Hex(const std::vector<std::uint8_t>& data)
{
    const std::size_t shown = std::min<std::size_t>(data.size(), 48);
    return ToHex({data.begin(), data.begin() + long(shown)}) + (shown < data.size() ? " ..." : "");
}

// Empty when both files hold the same records; otherwise the first record that differs, with its
// position in each stream and the start of its bytes.
std::string FirstDifference(const fs::path& first, const fs::path& second)
{
    const std::vector<WalkedRecord> a = WalkRecordsAsWritten(first), b = WalkRecordsAsWritten(second);
    std::size_t offset = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        if (a[i].id != b[i].id || a[i].data != b[i].data) {
            std::ostringstream out;
            out << "record " << i << " at offset " << offset << ": id 0x" << std::hex << a[i].id << " vs 0x"
                << b[i].id << std::dec << ", " << a[i].data.size() << " vs " << b[i].data.size()
                << " bytes\n  first:  " << Hex(a[i].data) << "\n  second: " << Hex(b[i].data);
            return out.str();
        }
        offset += 4 + a[i].data.size();
    }
    if (a.size() != b.size())
        return "the first holds " + std::to_string(a.size()) + " records, the second " + std::to_string(b.size());
    return a.empty() ? "no records" : "";
}

// What xlrd reads of a file, cells, merged areas, column widths and row heights (xlrd_dump.py).
std::string Xlrd(const fs::path& file)
{
    return Shell(Script("tests/xls/xlrd_dump.py") + " " + Quote(file));
}

// The first and the second generation of a file; the test fails where they differ.
void ExpectSecondGenerationIsTheFirst(const fs::path& original)
{
    SCOPED_TRACE(original.filename().string());
    const fs::path first = Resave(original, "g1");
    const fs::path second = Resave(first, "g2");
    EXPECT_EQ(FirstDifference(first, second), "");
    EXPECT_EQ(Xlrd(second), Xlrd(first));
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
                         {0x00E5, "0200" + Word(1) + Word(1) + Word(0) + Word(2) + Word(4) + Word(6) + Word(0) +
                                      Word(1)}});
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
    EXPECT_EQ(columns, (std::vector<std::vector<int>>{{0, 0, 1}, {1, 0, 3}, {4, 0, 2}, {5, 0, 2}, {6, 0, 2}}));
}

TEST(SecondGenerationInterop, BooksOfGnumeric)
{
    if (!Have("ssconvert"))
        GTEST_SKIP() << "gnumeric's ssconvert is needed";
    testsupport::TempDir dir;
    for (const std::string kind : {"cells-gnumeric", "local-names-gnumeric"}) {
        const fs::path book = dir / (kind + ".gnumeric");
        Shell(Script("tests/xls/read/generation_books.py") + " " + kind + " " + Quote(book));
        for (const std::string format : {"excel_biff8", "excel_biff7"}) {
            const fs::path file = dir / (kind + "." + format + ".xls");
            Shell("ssconvert -T Gnumeric_Excel:" + format + " " + Quote(book) + " " + Quote(file));
            ExpectSecondGenerationIsTheFirst(file);
        }
    }
}

TEST(SecondGenerationInterop, BooksOfLibreOffice)
{
    if (!Have("soffice"))
        GTEST_SKIP() << "LibreOffice is needed";
    testsupport::TempDir dir;
    const std::vector<std::string> kinds = {"cells-fods", "features-fods"};
    std::string sources;
    for (const std::string& kind : kinds) {
        Shell(Script("tests/xls/read/generation_books.py") + " " + kind + " " + Quote(dir / (kind + ".fods")));
        sources += " " + kind + ".fods";
    }
    Shell("cd " + Quote(dir.path()) + " && soffice -env:UserInstallation=file://" + dir.path().string() +
          "/profile --headless --convert-to 'xls:MS Excel 97'" + sources);
    for (const std::string& kind : kinds)
        ExpectSecondGenerationIsTheFirst(dir / (kind + ".xls"));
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

} // namespace
