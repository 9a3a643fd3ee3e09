#include "output/core/ResultWorkbook.h"

#include "../../xls/ExternalTools.h"
#include "DoorTask.h"
#include "SolvedTask.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using externaltools::Quote;
using externaltools::Shell;

ResultWorkbookInput DoorWorkbook()
{
    ResultWorkbookInput in;
    in.task = DoorTask();
    in.date = "12.12.2026";
    in.time = "14:50:00";
    return in;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// What xlrd reads of the file (see workbook_cells.py).
std::vector<std::string> Cells(const fs::path& file)
{
    int status = -1;
    const fs::path script = testsupport::sourceDir() / "tests/output/core/workbook_cells.py";
    const std::string out =
        Shell("PYTHONIOENCODING=utf-8 /usr/bin/python3 " + Quote(script) + " " + Quote(file), &status);
    EXPECT_EQ(status, 0) << out;
    return Lines(out);
}

// The lines of one sheet (cells and widths), with the sheet's name taken off.
std::vector<std::string> SheetLines(const std::vector<std::string>& cells, const std::string& sheet)
{
    std::vector<std::string> out;
    for (const std::string& line : cells)
        if (line.rfind(sheet + " ", 0) == 0)
            out.push_back(line.substr(sheet.size() + 1));
    return out;
}

std::vector<std::string> Written(const ResultWorkbookInput& in, bool solution, const fs::path& file)
{
    EXPECT_EQ(WriteResultWorkbook(in, solution, false, file.string()), 1);
    return Cells(file);
}

TEST(ResultWorkbook, Dump)
{
    testsupport::TempDir dir;
    for (const std::string& line : Written(DoorWorkbook(), true, dir / "door.xls"))
        std::cout << line << "\n";
}

} // namespace
