// Workbooks written by LibreOffice and gnumeric, read with `xlsbench read`, hold what xlrd reads of
// them; `xlsbench resave` keeps it.
#include "../ExternalTools.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

using externaltools::Have;
using externaltools::Quote;
using externaltools::Shell;

namespace {

std::string Xlsbench()
{
    return Quote(testsupport::binaryDir() / "bench/xlsbench");
}

// "same", or the differences read_check.py found between our reading and xlrd's.
std::string Compare(const std::filesystem::path& file, const std::filesystem::path& json)
{
    int status = 0;
    const std::string read = Shell(Xlsbench() + " read " + Quote(file) + " > " + Quote(json), &status);
    if (status != 0)
        return "xlsbench read failed: " + read;
    const std::string out =
        Shell("/usr/bin/python3 " + Quote(testsupport::sourceDir() / "tests/xls/read/read_check.py") + " " +
              Quote(file) + " " + Quote(json));
    return out.substr(out.rfind('\n', out.size() - 2) + 1);
}

// Numbers, texts in several scripts, booleans, dates, a text of 250 characters (BIFF5 keeps up to 255) and
// 1,500 rows, so that the shared strings run over several CONTINUE records.
void WriteTable(const std::filesystem::path& tsv)
{
    std::ofstream out(tsv);
    out << "num\ttext\tflag\tdate\n1.5\tGrüße\tTRUE\t2024-03-01\n-42\tПривет\tFALSE\t1999-12-31\n";
    for (int i = 0; i < 1500; ++i)
        out << i * 0.25 << "\t"
            << (i == 7 ? std::string(250, 'x') : "line " + std::to_string(i) + (i % 3 ? " ö" : ""))
            << "\tTRUE\t" << i << "\n";
}

TEST(ReaderInterop, FilesOfOtherProgramsReadAsXlrdReadsThem)
{
    testsupport::TempDir dir;
    const auto tsv = dir / "table.tsv";
    WriteTable(tsv);
    std::vector<std::filesystem::path> files;
    if (Have("ssconvert")) {
        for (const char* format : {"excel_biff8", "excel_biff7"}) {
            const auto file = dir / (std::string("gnumeric-") + format + ".xls");
            Shell("ssconvert -T Gnumeric_Excel:" + std::string(format) + " " + Quote(tsv) + " " +
                  Quote(file));
            files.push_back(file);
        }
    }
    if (Have("soffice")) {
        const auto csv = dir / "lo.csv";
        std::filesystem::copy_file(tsv, csv);
        Shell("cd " + Quote(dir.path()) + " && soffice -env:UserInstallation=file://" + dir.path().string() +
              "/profile --headless --infilter='CSV:9,34,76,1' --convert-to 'xls:MS Excel 97' lo.csv");
        files.push_back(dir / "lo.xls");
    }
    if (files.empty())
        GTEST_SKIP() << "gnumeric's ssconvert or LibreOffice is needed";
    for (const auto& file : files) {
        ASSERT_TRUE(std::filesystem::exists(file)) << file;
        EXPECT_EQ(Compare(file, dir / "ours.json"), "same\n") << file;
        const auto again = dir / "again.xls";
        int status = 0;
        const std::string out = Shell(Xlsbench() + " resave " + Quote(file) + " " + Quote(again), &status);
        ASSERT_EQ(status, 0) << out;
        EXPECT_EQ(Compare(again, dir / "again.json"), "same\n") << file << " saved again";
        // the values of the original, as xlrd reads them, in the file saved again
        const std::string check =
            Shell("/usr/bin/python3 " + Quote(testsupport::sourceDir() / "tests/xls/read/read_check.py") +
                  " " + Quote(file) + " " + Quote(dir / "again.json"));
        EXPECT_NE(check.find("same"), std::string::npos) << file << "\n" << check;
    }
}

} // namespace
