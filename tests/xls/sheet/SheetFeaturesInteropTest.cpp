/*
 * Saves one feature-rich workbook as BIFF8 and BIFF5, reads the BIFF8 file back and saves it
 * again, then lets outside programs say what they find in the three files. The files are made
 * once, on the first call of Written(), and the tests share them, so the tests must leave them
 * unchanged. Each check runs a shell command, looks at its exit status first and then searches the
 * printed text. The LibreOffice test also writes its converted files and its profile into the
 * shared directory.
 */
#include "../ExternalTools.h"
#include "SheetFeatures.h"
#include "TestSupport.h"
#include "xls/read/Reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

// A workbook with conditional formats, two validations, an autofilter and four kinds of link,
// judged by xlrd, olefile and LibreOffice.

namespace fs = std::filesystem;

namespace {

using externaltools::Have;
using externaltools::Quote;
using externaltools::Shell;

// The directory is declared first because the paths are built from it, and members are initialised
// in the order of their declaration.
struct Files {
    testsupport::TempDir dir;
    fs::path biff8 = dir / "features8.xls";
    fs::path biff5 = dir / "features5.xls";
    // The BIFF8 file read and saved again.
    fs::path again = dir / "again8.xls";

    // EXPECT is used since the fatal ASSERT macros return from the function, which a constructor
    // does not allow. A failed save is therefore reported in the test that first calls Written(),
    // and the later steps still run.
    Files()
    {
        TXLSWorkbook workbook;
        sheetfeatures::Build(workbook);
        EXPECT_EQ(workbook.SaveAsType(biff8, xlsSaveBiff8), 1);
        EXPECT_EQ(workbook.SaveAsType(biff5, xlsSaveBiff5), 1);
        TXLSWorkbook read;
        BiffVersion version{};
        EXPECT_EQ(ReadWorkbookFile(read, biff8, std::nullopt, version), 1);
        EXPECT_EQ(read.SaveAsType(again, xlsSaveBiff8), 1);
    }
};

const Files& Written()
{
    // A function-local static is built on first use and destroyed at program exit, so the
    // directory outlives the tests that use it.
    static const Files files;
    return files;
}

std::string Tool(const char* script, const fs::path& file, int* status)
{
    return Shell("/usr/bin/python3 " + Quote(testsupport::sourceDir() / script) + " " + Quote(file), status);
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST(SheetFeaturesInterop, XlrdReadsTheLinksAndTheirTargets)
{
    int status = -1;
    const std::string out = Tool("tests/xls/sheet/xlrd_links.py", Written().biff8, &status);
    ASSERT_EQ(status, 0) << out;
    // Rows and columns count from 0, so G1 is 0 and 6. Then come the kind, the address, the place,
    // the shown text and the screen tip, with None for an empty one. The fourth link was given no
    // text and shows its place, Target!A1.
    for (const char* line : {"Features\t0\t6\turl\thttp://www.example.com/\tNone\tWeb\tExample site\n",
                             "Features\t1\t6\tlocal file\treport.xls\tNone\tFile\tNone\n",
                             "Features\t2\t6\turl\tmailto:office@example.com\tNone\tMail\tNone\n",
                             "Features\t3\t6\tworkbook\tNone\tTarget!A1\tTarget!A1\tNone\n"})
        EXPECT_TRUE(Contains(out, line)) << line << "in\n" << out;
}

TEST(SheetFeaturesInterop, Biff5LeavesTheFeaturesOutAndStaysValid)
{
    int status = -1;
    const std::string ole = Tool("tests/xls/olefile_check.py", Written().biff5, &status);
    EXPECT_EQ(status, 0) << ole;
    // A BIFF5 file keeps its cells in a stream named Book. The search is case-sensitive, so the
    // BIFF8 stream name Workbook would not match.
    EXPECT_TRUE(Contains(ole, "Book\t")) << ole;
    const std::string out = Tool("tests/xls/sheet/xlrd_links.py", Written().biff5, &status);
    ASSERT_EQ(status, 0) << out;
    // The table, the four link texts and the target cell; no link.
    EXPECT_EQ(out, "cells 20\n");
    const std::string ole8 = Tool("tests/xls/olefile_check.py", Written().biff8, &status);
    EXPECT_EQ(status, 0) << ole8;
}

TEST(SheetFeaturesInterop, LibreOfficeShowsEveryFeature)
{
    if (!Have("soffice") || !Have("unzip"))
        GTEST_SKIP() << "LibreOffice or unzip missing";
    const testsupport::TempDir& dir = Written().dir;
    int status = -1;
    // The converter writes into the current directory, hence the cd. A profile of its own keeps
    // the run apart from a LibreOffice the user has open. The three file stems differ, so no
    // output overwrites another.
    const std::string log =
        Shell("cd " + Quote(dir.path()) + " && soffice -env:UserInstallation=file://" +
                  (dir / "profile").string() + " --headless --convert-to ods " + Quote(Written().biff8) +
                  " " + Quote(Written().biff5) + " " + Quote(Written().again),
              &status);
    ASSERT_EQ(status, 0) << log;
    const std::string content = Shell("unzip -p " + Quote(dir / "features8.ods") + " content.xml", &status);
    ASSERT_EQ(status, 0) << content;
    const std::string again = Shell("unzip -p " + Quote(dir / "again8.ods") + " content.xml", &status);
    ASSERT_EQ(status, 0) << again;
    for (const std::string* text : {&content, &again}) {
        // Conditional format: cells between 10 and 20.
        EXPECT_TRUE(Contains(*text, "between(10,20)")) << *text;
        // The list validation and the number validation with its prompt.
        EXPECT_TRUE(
            Contains(*text, "cell-content-is-in-list(&quot;Yes&quot;;&quot;No&quot;;&quot;Maybe&quot;)"))
            << *text;
        EXPECT_TRUE(Contains(*text, "cell-content-is-whole-number() and cell-content-is-between(1,100)"))
            << *text;
        EXPECT_TRUE(Contains(*text, "A whole number from 1 to 100")) << *text;
    }
    // The autofilter on the table.
    EXPECT_TRUE(Contains(content, "table:display-filter-buttons=\"true\"")) << content;
    EXPECT_TRUE(Contains(content, "Features.A1:Features.C5")) << content;
    // The links.
    for (const char* href : {"xlink:href=\"http://www.example.com/\"", "report.xls\"",
                             "xlink:href=\"mailto:office@example.com\"", "xlink:href=\"#Target.A1\""})
        EXPECT_TRUE(Contains(content, href)) << href;

    const std::string five = Shell("unzip -p " + Quote(dir / "features5.ods") + " content.xml", &status);
    ASSERT_EQ(status, 0) << five;
    // Absence alone would also hold for an empty document; the item4 check below shows that the
    // cells did arrive.
    EXPECT_FALSE(Contains(five, "content-validation"));
    EXPECT_FALSE(Contains(five, "xlink:href=\"http"));
    EXPECT_TRUE(Contains(five, "item4"));
}

} // namespace
