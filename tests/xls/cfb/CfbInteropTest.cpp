// Compound files against independent tools: python3-olefile (strict) reads what we write
// with the same streams and bytes, and we read the .xls files that LibreOffice and
// gnumeric write with every stream equal to what olefile reads.

#include "../ExternalTools.h"
#include "CfbTestSupport.h"

#include "TestSupport.h"
#include "xls/cfb/CompoundFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

using namespace xls::cfb;
using cfbtest::pattern;
using cfbtest::readAll;
using externaltools::XlsbenchPath;

namespace {

// The status stays -1 when the command could not be started or its shell was ended by a signal. No
// exit code is negative, so neither case can pass for an expected 0 or 1.
struct Command {
    int status = -1;
    std::string out;
};

// Runs a shell command, collecting its standard output.
Command run(const std::string& command)
{
    Command r;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return r;
    std::array<char, 4096> buffer;
    std::size_t n;
    // Output is added by count, so zero bytes survive. The pipe is read to its end before pclose
    // closes it; a command still writing then would be stopped by SIGPIPE and give a false status.
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        r.out.append(buffer.data(), n);
    int status = ::pclose(pipe);
    // pclose returns a wait status, not the exit code: an exit with 1 arrives as 256 on Linux and
    // has to be unpacked.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Quotes a path as one shell word. Inside single quotes only the quote itself is special, so it
// closes the string, adds an escaped quote and opens it again: a'b becomes 'a'\''b'.
std::string quoted(const std::filesystem::path& p)
{
    std::string s = "'";
    for (char c : p.string())
        s += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return s + "'";
}

// The name goes into the shell line unquoted, so it must be a plain command word.
bool haveTool(const std::string& name)
{
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Asks the same interpreter that later runs the script, as another Python on the path may have
// other modules.
bool haveOlefile()
{
    return std::system("/usr/bin/python3 -c 'import olefile' >/dev/null 2>&1") == 0;
}

// Sorting makes the comparison independent of the order in which each tool walks the directory.
// Duplicates are kept, so a stream listed twice still shows as a difference.
std::vector<std::string> sortedLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

const char* python = "/usr/bin/python3";

std::filesystem::path olefileCheck()
{
    return testsupport::sourceDir() / "tests/xls/olefile_check.py";
}

// olefile's listing and ours of one file; both must succeed and agree line by line.
void expectSameStreams(const std::filesystem::path& file)
{
    SCOPED_TRACE(file.string());
    Command theirs = run(std::string(python) + " " + quoted(olefileCheck()) + " " + quoted(file));
    // A failed ASSERT leaves only this helper; the calling test goes on with its next file.
    ASSERT_EQ(theirs.status, 0) << "olefile refused the file";
    Command ours = run(quoted(XlsbenchPath()) + " cfb " + quoted(file));
    ASSERT_EQ(ours.status, 0) << "our reader refused the file";
    // Two empty listings would compare equal, so at least one stream is demanded. A file without
    // streams therefore can't be checked through this function.
    EXPECT_FALSE(ours.out.empty());
    EXPECT_EQ(sortedLines(ours.out), sortedLines(theirs.out));
}

} // namespace

TEST(CfbInteropTest, OlefileReadsOurFilesInStrictMode)
{
    if (!haveOlefile())
        GTEST_SKIP() << "python3-olefile is not installed";
    // A missing olefile skips the test, but a missing xlsbench fails it.
    ASSERT_TRUE(std::filesystem::exists(XlsbenchPath())) << "xlsbench is not built";
    testsupport::TempDir dir;

    // One 12 MB stream: more than 109 FAT sectors, so the DIFAT is in use.
    {
        Storage root;
        ASSERT_EQ(createFile(dir / "big.xls", root), CfbOk);
        Stream s;
        ASSERT_EQ(root.createStream(u"Workbook", s), CfbOk);
        // With 512-byte sectors, 12582912 bytes take 24576 sectors. A FAT sector maps 128 of them,
        // which makes 192 FAT sectors, and the header has room for only 109.
        std::string big = pattern(12u << 20, 21);
        // Pieces of 100000 bytes are no multiple of the sector size, so writes start and end
        // inside sectors. The last piece is 82912 bytes.
        for (std::size_t at = 0; at < big.size(); at += 100000)
            ASSERT_EQ(s.write(big.data() + at, std::min<std::size_t>(100000, big.size() - at)), CfbOk);
        s.release();
        // Names at the edges of the format: a leading control character, letters outside ASCII,
        // and 31 characters, the most a directory entry holds beside its terminator.
        for (const char16_t* name :
             {u"\x05SummaryInformation", u"Donn\u00e9es \u0434\u0430\u043d\u043d\u044b\u0435",
              u"A name of exactly 31 characters"}) {
            ASSERT_EQ(root.createStream(name, s), CfbOk);
            ASSERT_EQ(s.write("summary", 7), CfbOk);
        }
        s.release();
        Storage empty;
        ASSERT_EQ(root.createStorage(u"Empty", empty), CfbOk);
        ASSERT_EQ(root.createStream(u"Nothing", s), CfbOk);
        s.release();
        ASSERT_EQ(root.commit(), CfbOk);
        // The root is let go before the same path is opened again, so the comparison below goes
        // through a fresh open.
        root.release();

        ASSERT_EQ(openFile(dir / "big.xls", root), CfbOk);
        ASSERT_EQ(root.openStream(u"Workbook", s), CfbOk);
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print both 12 MB strings on a
        // failure.
        EXPECT_TRUE(readAll(s) == big);
    }
    expectSameStreams(dir / "big.xls");

    // A file with nothing in it.
    {
        Storage root;
        ASSERT_EQ(createFile(dir / "empty.xls", root), CfbOk);
        ASSERT_EQ(root.commit(), CfbOk);
    }
    // olefile must accept the file and list nothing, which expectSameStreams would reject as empty
    // output.
    Command empty = run(std::string(python) + " " + quoted(olefileCheck()) + " " + quoted(dir / "empty.xls"));
    EXPECT_EQ(empty.status, 0);
    EXPECT_EQ(empty.out, "");

    // 300 small streams (and a few large ones) in nested storages.
    {
        Storage root;
        ASSERT_EQ(createFile(dir / "many.xls", root), CfbOk);
        // The root, then three chains of storages three deep.
        std::vector<Storage> storages;
        // Ten is the root plus three levels of three, so no push_back moves the storages already
        // open.
        storages.reserve(10);
        storages.push_back(std::move(root));
        for (int level = 1; level <= 3; ++level)
            for (int k = 0; k < 3; ++k) {
                Storage sub;
                std::string name = "Level" + std::to_string(level) + "_" + std::to_string(k);
                // Index 0 is the root and each level fills the next three places. Level 3 with k =
                // 1 gives 1 + 3 + 1 = 5, which is Level2_1, so each chain keeps its own k.
                Storage& parent = storages[level == 1 ? 0 : 1 + 3 * (level - 2) + k];
                ASSERT_EQ(parent.createStorage(std::u16string(name.begin(), name.end()), sub), CfbOk);
                storages.push_back(std::move(sub));
            }
        for (int i = 0; i < 300; ++i) {
            Storage& parent = storages[static_cast<std::size_t>(i) % storages.size()];
            std::string name = (i % 2 ? "stream" : "Stream") + std::to_string(i);
            // Sizes fall on both sides of the 4096-byte limit below which streams go to the mini
            // stream: i = 7, 57 and so on give 5007 to 5257 bytes, the rest at most 3999, and i =
            // 0 gives an empty stream.
            std::size_t size = i % 50 == 7 ? 5000 + i : static_cast<std::size_t>((i * 97) % 4000);
            std::string data = pattern(size, 1000 + i);
            Stream s;
            ASSERT_EQ(parent.createStream(std::u16string(name.begin(), name.end()), s), CfbOk);
            ASSERT_EQ(s.write(data.data(), data.size()), CfbOk);
        }
        // Only the root is committed, while the nested storages are still open; this one call has
        // to bring their streams into the file.
        ASSERT_EQ(storages[0].commit(), CfbOk);
    }
    Command listing = run(quoted(XlsbenchPath()) + " cfb " + quoted(dir / "many.xls"));
    // The listing has one line per stream and none for the nine storages. The fixed count also
    // catches a stream that both readers miss.
    EXPECT_EQ(sortedLines(listing.out).size(), 300u);
    expectSameStreams(dir / "many.xls");
}

TEST(CfbInteropTest, ReadsWorkbooksWrittenByLibreOfficeAndGnumeric)
{
    if (!haveOlefile())
        GTEST_SKIP() << "python3-olefile is not installed";
    ASSERT_TRUE(std::filesystem::exists(XlsbenchPath())) << "xlsbench is not built";
    testsupport::TempDir dir;
    std::string csv = "Mark,Length,Quantity\r\n";
    for (int i = 1; i <= 200; ++i)
        csv += "P" + std::to_string(i) + "," + std::to_string(1000 + 7 * i) + "," +
               std::to_string(i % 5 + 1) + "\r\n";
    testsupport::writeFile(dir / "pieces.csv", csv);

    std::vector<std::filesystem::path> files;
    std::vector<std::string> missing;
    if (haveTool("soffice")) {
        // A profile of its own keeps the run apart from the user's settings and from a LibreOffice
        // already running.
        std::string cmd = "cd " + quoted(dir.path()) + " && soffice -env:UserInstallation=file://" +
                          (dir / "lo-profile").string() +
                          " --headless --infilter=CSV:44,34,76,1 --convert-to 'xls:MS Excel 97' --outdir " +
                          quoted(dir / "lo") + " pieces.csv >/dev/null 2>&1";
        // A failed conversion doesn't stop the test here; the existence check in the loop below
        // does if the file is absent.
        EXPECT_EQ(run(cmd).status, 0);
        files.push_back(dir / "lo" / "pieces.xls");
    } else {
        missing.push_back("soffice");
    }
    if (haveTool("ssconvert")) {
        for (const char* type : {"excel_biff8", "excel_biff7"}) {
            auto out = dir / (std::string("gnumeric-") + type + ".xls");
            EXPECT_EQ(run("ssconvert -T Gnumeric_Excel:" + std::string(type) + " " +
                          quoted(dir / "pieces.csv") + " " + quoted(out) + " >/dev/null 2>&1")
                          .status,
                      0);
            files.push_back(out);
        }
    } else {
        missing.push_back("ssconvert");
    }
    if (files.empty())
        GTEST_SKIP() << "neither soffice nor ssconvert is installed";

    for (const auto& file : files) {
        ASSERT_TRUE(std::filesystem::exists(file)) << file;
        expectSameStreams(file);
        // The workbook stream is found by either of its names, in any case, and starts with a BOF.
        Storage root;
        ASSERT_EQ(openFile(file, root), CfbOk);
        Stream s;
        // Both spellings differ in case from the usual "Workbook" (BIFF8) and "Book" (BIFF5 and
        // 7), so either lookup succeeds only if case is ignored.
        if (root.openStream(u"workbook", s) != CfbOk) {
            ASSERT_EQ(root.openStream(u"BOOK", s), CfbOk) << file;
        }
        unsigned char bof[2] = {};
        std::size_t got = 0;
        ASSERT_EQ(s.read(bof, 2, &got), CfbOk);
        EXPECT_EQ(got, 2u);
        // The record number 0x0809 is stored low byte first, and BIFF5 and BIFF8 share it.
        EXPECT_EQ(bof[0], 0x09);
        EXPECT_EQ(bof[1], 0x08);
    }
    for (const std::string& tool : missing)
        std::printf("not installed, not tried: %s\n", tool.c_str());
}

TEST(CfbInteropTest, ListingToolReportsRefusedFiles)
{
    ASSERT_TRUE(std::filesystem::exists(XlsbenchPath())) << "xlsbench is not built";
    struct Case {
        const char* file;
        const char* code;
    };
    for (const Case& c : {Case{"BrokenSectorLoop.xls", "-1102"}, Case{"DirectoryCycle.xls", "-1102"},
                          Case{"TruncatedFile.xls", "-1103"}}) {
        SCOPED_TRACE(c.file);
        // The order of the redirections matters: standard error first takes over the pipe, then
        // standard output is discarded. The other way round both would be lost.
        Command r = run(quoted(XlsbenchPath()) + " cfb " +
                        quoted(testsupport::sourceDir() / "tests/data/xls" / c.file) + " 2>&1 >/dev/null");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, std::string(c.code) + "\n");
    }
    testsupport::TempDir dir;
    // A file that isn't a compound file at all has its own code, apart from those for damaged ones
    // above.
    testsupport::writeFile(dir / "plain.txt", "not a compound file");
    Command r = run(quoted(XlsbenchPath()) + " cfb " + quoted(dir / "plain.txt") + " 2>&1 >/dev/null");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "-1101\n");
}
