/*
 * Checks how an export reaches the disk and which rows start the printed image pages.
 * WriteExportFile hands a sink to a writer function, and the target may change only if the writer
 * succeeds; after a failure or an exception the old file must be intact with nothing left beside
 * it. For printing, ImagePages turns the choice of pages into a range of rows, and PrintImagePages
 * walks that range, asking a callback how many bars each page held.
 */
#include "output/core/ExportFiles.h"

#include "FileSizeLimit.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct ExportFile : ::testing::Test {
    testsupport::TempDir dir;
    std::string path = (dir / "out.sol").string();

    // The names in the folder: no temporary file may stay beside an export.
    std::vector<std::string> Entries() const
    {
        // The order of a directory listing is not defined, so the names are sorted before they are
        // compared.
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(ExportFile, WritesReplacesAndKeepsTheOldFileOnAFailedWriter)
{
    // The old text is longer than the new one, so writing over it in place would leave a tail
    // behind.
    testsupport::writeFile(path, "an older and longer export");
    auto lines = [](TextSink& sink) { return sink.write("one") && sink.endLine(); };
    EXPECT_EQ(WriteExportFile(path, lines), ExportFileResult::Written);
    EXPECT_EQ(testsupport::readFile(path), "one\r\n");

    // Something is written before the writer reports failure, so the target would show it if it
    // were written directly.
    EXPECT_EQ(WriteExportFile(path, [](TextSink& sink) { return sink.write("part") && false; }),
              ExportFileResult::WriteFailed);
    EXPECT_EQ(testsupport::readFile(path), "one\r\n");
    EXPECT_EQ(Entries(), std::vector<std::string>{"out.sol"});
}

TEST_F(ExportFile, AFolderThatIsMissingIsNotCreatedAndTheWriterNotCalled)
{
    bool called = false;
    const std::string missing = (dir / "no such folder" / "out.sol").string();
    EXPECT_EQ(WriteExportFile(missing,
                              [&](TextSink&) {
                                  called = true;
                                  return true;
                              }),
              ExportFileResult::NotCreated);
    EXPECT_FALSE(called);
}

// A full disk: the old report stays whole, a new export leaves no file at all.
TEST_F(ExportFile, AnExportIntoAFullFolderLeavesTheOldFileAndNoPart)
{
    // One hundred lines of 17 bytes make 1700 bytes, which fits under the limit of 4096 set below.
    // The long report needs 12000 bytes and must fail part of the way through.
    std::string old;
    for (int i = 0; i < 100; ++i)
        old += "old report line\r\n";
    testsupport::writeFile(path, old);
    auto longReport = [](TextSink& sink) {
        for (int i = 0; i < 1000; ++i)
            if (!sink.write("0123456789") || !sink.endLine())
                return false;
        return true;
    };
    {
        // The limit holds only inside this block, so the last export below can succeed again.
        FileSizeLimit full(4096);
        EXPECT_EQ(WriteExportFile(path, longReport), ExportFileResult::WriteFailed);
        EXPECT_EQ(WriteExportFile((dir / "new.lay").string(), longReport), ExportFileResult::WriteFailed);
    }
    EXPECT_EQ(testsupport::readFile(path), old);
    EXPECT_EQ(Entries(), std::vector<std::string>{"out.sol"});
    // Room again: the export replaces it.
    EXPECT_EQ(WriteExportFile(path, [](TextSink& sink) { return sink.write("x"); }),
              ExportFileResult::Written);
    EXPECT_EQ(testsupport::readFile(path), "x");
}

TEST_F(ExportFile, AnExceptionOfTheWriterDropsTheNewFileAndPassesOn)
{
    testsupport::writeFile(path, "old");
    EXPECT_THROW(WriteExportFile(path,
                                 [](TextSink& sink) -> bool {
                                     // Leaves unfinished output behind at the moment of the
                                     // exception, which must be removed before the exception
                                     // reaches the caller.
                                     sink.write("half");
                                     throw std::runtime_error("writer");
                                 }),
                 std::runtime_error);
    EXPECT_EQ(testsupport::readFile(path), "old");
    EXPECT_EQ(Entries(), std::vector<std::string>{"out.sol"});
}

// The pages printed for a range when every page holds fit bars.
std::vector<int> Pages(const ImagePageRange& range, int rows, int fit)
{
    return PrintImagePages(range, rows, [fit](int) { return fit; });
}

TEST(ImagePageLoop, FirstRowsOfThePages)
{
    using V = std::vector<int>;
    struct Case {
        const char* what;
        bool all;
        // A firstPage and lastPage of 0 mean that no page range is given. viewFit turns page
        // numbers into rows, while fit is what each printed page reports to hold.
        int viewFirst, rows, viewFit, firstPage, lastPage, fit;
        V pages;
    };
    // Pages overlap by one bar, so a fit of 10 moves on by 9: rows 1, 10 and 19, and the last page
    // reaches beyond row 25. Page 2 of a range starts at 1 + 1 x 9 = 10. The step never falls
    // below 1, or a fit of 1 or 0 would print the same row for ever.
    const Case cases[] = {
        {"all 25 rows, 10 a page", true, 1, 25, 10, 0, 0, 10, V{1, 10, 19}},
        {"all from a later view", true, 7, 25, 10, 0, 0, 10, V{1, 10, 19}},
        {"the current view is one page", false, 7, 25, 10, 0, 0, 10, V{7}},
        {"pages 2 to 3", true, 1, 25, 10, 2, 3, 10, V{10, 19}},
        {"pages 2 to 2", true, 1, 40, 10, 2, 2, 10, V{10}},
        {"page 1 only", true, 1, 25, 10, 1, 1, 10, V{1}},
        {"everything on one page", true, 1, 5, 10, 0, 0, 10, V{1}},
        {"a page range past the last row", true, 1, 25, 10, 5, 6, 10, V{}},
        {"a page range with the view's fit of one bar", true, 1, 25, 1, 2, 3, 10, V{1}},
        {"a fit of one bar", true, 1, 4, 10, 0, 0, 1, V{1, 2, 3, 4}},
        {"no bar fits", true, 1, 4, 10, 0, 0, 0, V{1, 2, 3, 4}},
        {"two bars a page", true, 1, 4, 10, 0, 0, 2, V{1, 2, 3}},
        {"no rows", true, 1, 0, 10, 0, 0, 10, V{}},
    };
    for (const Case& c : cases) {
        const ImagePageRange range =
            ImagePages(c.all, c.viewFirst, c.rows, c.viewFit, c.firstPage, c.lastPage);
        EXPECT_EQ(Pages(range, c.rows, c.fit), c.pages) << c.what;
    }
}

TEST(ImagePageLoop, AFailedPageEndsThePrinting)
{
    int calls = 0;
    const std::vector<int> pages = PrintImagePages(ImagePages(true, 1, 25, 10, 0, 0), 25, [&](int) {
        ++calls;
        // The second page fails. Its first row, 10, is still in the returned list, but the page
        // starting at row 19 is not attempted.
        return calls == 2 ? -1 : 10;
    });
    EXPECT_EQ(pages, (std::vector<int>{1, 10}));
    EXPECT_EQ(calls, 2);
}

} // namespace
