/*
 * Saves a fixed door task as a workbook or a web page in a temporary folder and compares what
 * outside programs read there with expected texts, formats and widths. A script prints one line
 * per cell; Cells, SheetLines and CellLine narrow these lines from file to sheet to cell, and
 * SheetTexts turns them into maps that can be set against CSV exports. Between these come tests of
 * saves that fail or cut a text, where the return value, the message and the old files on disk
 * matter.
 */
#include "output/core/ResultWorkbook.h"

#include "../../xls/ExternalTools.h"
#include "DoorTask.h"
#include "FileSizeLimit.h"
#include "SolvedTask.h"
#include "TestSupport.h"
#include "output/core/LayoutList.h"
#include "xls/core/XLSResult.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// The task-and-solution workbook as independent readers see it: xlrd with its formats, gnumeric
// and LibreOffice through CSV, Chromium for the web page.

namespace fs = std::filesystem;

namespace {

using externaltools::Have;
using externaltools::Quote;
using externaltools::Shell;

// Builds a new input on each call, so a test can change its copy without touching another's. Date
// and time are constants because the Task sheet shows them and the comparison is exact.
ResultWorkbookInput DoorWorkbook()
{
    ResultWorkbookInput in;
    in.task = DoorTask();
    in.date = "12.12.2026";
    in.time = "14:50:00";
    return in;
}

// The line break at the end of the text adds no empty last line, but empty lines in between are
// kept.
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
    // Starts at a failing value, so only a status of 0 reported by Shell passes the check below.
    int status = -1;
    const fs::path script = testsupport::sourceDir() / "tests/output/core/workbook_cells.py";
    // Python would otherwise take its output encoding from the locale, and texts outside ASCII
    // could fail or come out differently on another machine.
    const std::string out =
        Shell("PYTHONIOENCODING=utf-8 /usr/bin/python3 " + Quote(script) + " " + Quote(file), &status);
    EXPECT_EQ(status, 0) << out;
    return Lines(out);
}

// The lines of one sheet (cells and widths), without the sheet's name.
std::vector<std::string> SheetLines(const std::vector<std::string>& cells, const std::string& sheet)
{
    std::vector<std::string> out;
    // rfind with position 0 only tests whether the line starts with the prefix. The blank after
    // the name is part of it, and the list of names ("sheet Pieces") does not match because it
    // starts with "sheet".
    for (const std::string& line : cells)
        if (line.rfind(sheet + " ", 0) == 0)
            out.push_back(line.substr(sheet.size() + 1));
    return out;
}

// The sheet's line of one cell without its name, empty when xlrd saw nothing there.
std::string CellLine(const std::vector<std::string>& cells, const std::string& sheet, const std::string& cell)
{
    // The blank after the cell name keeps "A1" from matching "A10" to "A19". What is left is
    // "|text| format", or "~ format" for a cell that has a format but no text.
    for (const std::string& line : SheetLines(cells, sheet))
        if (line.rfind(cell + " ", 0) == 0)
            return line.substr(cell.size() + 1);
    return {};
}

// GoogleTest makes a new fixture for each test, so every test has its own folder. Two calls of
// Written in one test use the same file name, and the second replaces the first file.
struct Workbook : ::testing::Test {
    testsupport::TempDir dir;

    std::vector<std::string> Written(const ResultWorkbookInput& in, bool solution)
    {
        const fs::path file = dir / "task.xls";
        // A result of 1 means a complete save. The second argument asks for the solution, the
        // third for a web page instead of a workbook.
        EXPECT_EQ(WriteResultWorkbook(in, solution, false, file.string()), 1);
        return Cells(file);
    }
};

TEST_F(Workbook, SolvedTaskSheetBySheet)
{
    const std::vector<std::string> cells = Written(DoorWorkbook(), true);
    const std::vector<std::string> names(cells.begin(), cells.begin() + 5);
    // The script lists the sheet names before any cell, so the first five lines give the sheets
    // and their order.
    EXPECT_EQ(names, (std::vector<std::string>{"sheet Task", "sheet Pieces", "sheet Stocks", "sheet Layouts",
                                               "sheet Sequence"}));

    // Plain filled heads, bold right-aligned data, the plain left-aligned totals label row.
    EXPECT_EQ(SheetLines(cells, "Pieces"), (std::vector<std::string>{
                                               "A1 |Piece Mark | plain fill=1/27 align=right",
                                               "B1 |Piece Size | plain fill=1/27 align=right",
                                               "C1 |Piece Q'ty | plain fill=1/27 align=right",
                                               "D1 |Left Q'ty | plain fill=1/27 align=right",
                                               "A2 |A1| bold align=right",
                                               "B2 |1500| bold align=right",
                                               "C2 |8| bold align=right",
                                               "D2 |0| bold align=right",
                                               "A3 |B7| bold align=right",
                                               "B3 |1234.5| bold align=right",
                                               "C3 |2| bold align=right",
                                               "D3 |0| bold align=right",
                                               "A4 ~ bold align=right",
                                               "B4 |700| bold align=right",
                                               "C4 |4| bold align=right",
                                               "D4 |1| bold align=right",
                                               "A5 | Totals:| plain align=left",
                                               "B5 ~ plain align=left",
                                               "C5 ~ plain align=left",
                                               "D5 ~ plain align=left",
                                               "A6 ~ bold align=right",
                                               "B6 |17269| bold align=right",
                                               "C6 |14| bold align=right",
                                               "D6 |1| bold align=right",
                                               // 20 and 10 characters
                                               "width A 5302",
                                               "width B 5302",
                                               "width C 2742",
                                               "width D 2742",
                                           }));
    // Cost first, the totals under their label.
    const std::pair<const char*, const char*> stocks[] = {
        {"A1", "|Stock Cost | plain fill=1/27 align=right"},
        {"D1", "|Use Q'ty | plain fill=1/27 align=right"},
        {"A2", "|12.5| bold align=right"},
        {"B3", "|4000| bold align=right"},
        {"A4", "| Totals:| plain align=left"},
        {"A5", "|53.5| bold align=right"},
        {"B5", "|26000| bold align=right"},
        {"C5", "|5| bold align=right"},
        {"D5", "|4| bold align=right"},
    };
    // The totals can be worked out by hand: 53.5 is 3 x 12.5 + 2 x 8, and 26000 is 3 x 6000 + 2 x
    // 4000, for 5 bars in all. Of these 4 are used. On the Pieces sheet 17269 is 8 x 1500 + 2 x
    // 1234.5 + 4 x 700.
    for (const auto& [cell, line] : stocks)
        EXPECT_EQ(CellLine(cells, "Stocks", cell), line) << cell;

    // The layouts: cost before the pieces; offcut and cost centred, the pieces left.
    EXPECT_EQ(CellLine(cells, "Layouts", "F1"), "|  Pieces to cut out| plain fill=1/27 align=left");
    EXPECT_EQ(CellLine(cells, "Layouts", "D2"), "|0| bold align=centre");
    EXPECT_EQ(CellLine(cells, "Layouts", "E3"), "|8| bold align=centre");
    EXPECT_EQ(CellLine(cells, "Layouts", "F3"), "| 1234.5    1234.5    700    700| bold align=left");
    // The last-stock layout keeps its "L" here, while the list written to a file shows it as a
    // negative number. The empty A5 below proves that nothing follows the three layouts.
    EXPECT_EQ(CellLine(cells, "Layouts", "A4"), "|3L| bold align=right");
    EXPECT_EQ(CellLine(cells, "Layouts", "A5"), "");
    // The widths come after a sheet's cells, so the last six lines are columns A to F. They are in
    // 1/256 of a character: 2230 is 8 x 256 + 182 and 25782 is 100 x 256 + 182.
    const std::vector<std::string> layouts = SheetLines(cells, "Layouts");
    EXPECT_EQ(std::vector<std::string>(layouts.end() - 6, layouts.end()),
              (std::vector<std::string>{"width A 2230", "width B 2230", "width C 3766", "width D 3254",
                                        "width E 3254", "width F 25782"}));
    // The rows do not follow the layouts one to one: layout 2 has two sizes here and the
    // last-stock layout has no row.
    EXPECT_EQ(SheetLines(cells, "Sequence"), (std::vector<std::string>{
                                                 "A1 |Lay# | plain fill=1/27 align=right",
                                                 "B1 |Piece Size | plain fill=1/27 align=right",
                                                 "A2 |1| bold align=right",
                                                 "B2 |1500| bold align=right",
                                                 "A3 |2| bold align=right",
                                                 "B3 |1234.5| bold align=right",
                                                 "A4 |2| bold align=right",
                                                 "B4 |700| bold align=right",
                                                 "width A 2742",
                                                 "width B 5302",
                                             }));

    // Labels plain, right-aligned and filled; values bold and left-aligned but the file name, the
    // comment and the solution caption; the last row small and italic.
    const std::pair<const char*, const char*> task[] = {
        {"A1", "|Date: | plain fill=1/27 align=right"},
        {"B1", "| 12.12.2026,  14:50:00| bold align=left"},
        {"B2", "| Door frames| bold align=left"},
        {"B3", "| tasks/door.tsk| plain align=left"},
        {"B4", "| Oak, second batch| plain align=left"},
        {"A5", "|SETTINGS:  | plain fill=1/27 align=left"},
        {"B5", "| | bold align=left"},
        {"B7", "| Yes| bold align=left"},
        {"B10", "| -1| bold align=left"},
        {"B15", "| 500| bold align=left"},
        {"A19", "|Non usable End zone: | plain fill=1/27 align=right"},
        {"A20", "|SOLUTION:  | plain fill=1/27 align=left"},
        {"B20", "| Used Stock totals (without Last Stock, if any)| plain align=left"},
        {"B21", "| 87.65 %| bold align=left"},
        {"A25", "|Max. Offcut: | plain fill=1/27 align=right"},
        {"B26", "| 7| bold align=left"},
        {"A27", "|Different Layouts (incl. Last Stock): | plain fill=1/27 align=right"},
        {"B27", "| 3| bold align=left"},
        {"A28", "~ plain fill=1/27 align=right"},
        {"A29", "|Stavrin 3.11  | plain italic size=160 fill=1/27 align=right"},
        {"A30", ""},
    };
    // An expected empty string, as for A30, means the cell must not exist at all, so row 29 is the
    // last. B5 is different: it holds a text of one blank.
    for (const auto& [cell, line] : task)
        EXPECT_EQ(CellLine(cells, "Task", cell), line) << cell;
    // Column A is 32 characters wide by the same rule, 32 x 256 + 182 = 8374.
    const std::vector<std::string> taskLines = SheetLines(cells, "Task");
    EXPECT_EQ(std::vector<std::string>(taskLines.end() - 2, taskLines.end()),
              (std::vector<std::string>{"width A 8374", "width B 25782"}));
}

TEST_F(Workbook, WithoutSolutionOnlyTheTask)
{
    // Blanks, tabs, line ends and the control character \x01 have to go from both ends of title
    // and comment. The sheet then puts its own single blank in front, which gives "| Door
    // frames|".
    ResultWorkbookInput in = DoorWorkbook();
    in.task.title = " \t Door frames \r\n";
    in.task.comment = "\x01Oak ";
    in.task.ignoreLast = false;
    const std::vector<std::string> cells = Written(in, false);
    // Left and Use columns hold only their heads; layouts and sequence only their heads.
    for (const char* cell : {"D2", "D4", "D6"})
        EXPECT_EQ(CellLine(cells, "Pieces", cell), "~ bold align=right") << cell;
    // Totals that belong to the task stay, 14 pieces and 5 bars. Those that need a solution become
    // cells with a format and no text.
    EXPECT_EQ(CellLine(cells, "Pieces", "C6"), "|14| bold align=right");
    EXPECT_EQ(CellLine(cells, "Stocks", "D5"), "~ bold align=right");
    EXPECT_EQ(CellLine(cells, "Stocks", "C5"), "|5| bold align=right");
    // line[1] is the first digit of the row, so "A1" passes and "A2" fails. Width lines are let
    // through because the columns are sized even when a sheet has only its heads.
    for (const char* sheet : {"Layouts", "Sequence"})
        for (const std::string& line : SheetLines(cells, sheet))
            EXPECT_TRUE(line.rfind("width", 0) == 0 || line[1] == '1') << sheet << " " << line;

    // Trimmed title and comment; row 20 empty but plain and left; the title line in row 21.
    const std::pair<const char*, const char*> task[] = {
        {"B2", "| Door frames| bold align=left"},
        {"B4", "| Oak| plain align=left"},
        {"B19", "| No| bold align=left"},
        {"A20", "~ plain fill=1/27 align=left"},
        {"B20", "~ plain align=left"},
        {"A21", "|Stavrin 3.11  | plain italic size=160 fill=1/27 align=right"},
        {"B21", "~ plain italic size=160 align=left"},
        {"A22", ""},
    };
    for (const auto& [cell, line] : task)
        EXPECT_EQ(CellLine(cells, "Task", cell), line) << cell;
}

TEST_F(Workbook, SolutionCaptionsFollowIgnoreLastAndSequenceSwitch)
{
    // Two switches are turned off at once because they touch different sheets: ignoreLast changes
    // the captions on Task, stackSequenceOn the rows of Sequence.
    ResultWorkbookInput in = DoorWorkbook();
    in.task.ignoreLast = false;
    in.task.stackSequenceOn = false;
    const std::vector<std::string> cells = Written(in, true);
    EXPECT_EQ(CellLine(cells, "Task", "B20"), "| Used Stock totals| plain align=left");
    EXPECT_EQ(CellLine(cells, "Task", "A27"), "|Different Layouts: | plain fill=1/27 align=right");
    // The heads are written even with the sequence off, so the sheet is there but has no rows.
    EXPECT_EQ(CellLine(cells, "Sequence", "A1"), "|Lay# | plain fill=1/27 align=right");
    EXPECT_EQ(CellLine(cells, "Sequence", "A2"), "");
}

TEST_F(Workbook, EmptyPiecesTableKeepsItsTotals)
{
    // Only the rows are removed. The totals are fields of the task and are not summed while
    // writing, so 17269 is still expected, now in row 3 because the label row moved up to row 2.
    ResultWorkbookInput in = DoorWorkbook();
    in.task.pieces.clear();
    const std::vector<std::string> cells = Written(in, true);
    EXPECT_EQ(CellLine(cells, "Pieces", "A2"), "| Totals:| plain align=left");
    EXPECT_EQ(CellLine(cells, "Pieces", "B3"), "|17269| bold align=right");
    EXPECT_EQ(CellLine(cells, "Pieces", "D3"), "|1| bold align=right");
}

TEST_F(Workbook, RangeModeStocksSheet)
{
    // In range mode the Stocks sheet shows the limits of the stock size instead of a stock table.
    // Each range pair is size and cost, in the order maximum, increment, minimum. A result row is
    // quantity, size and cost, and the second row is the total: 2 x 6500 = 13000 and 2 x 13 = 26.
    ResultWorkbookInput in = DoorWorkbook();
    in.task.rangeMode = true;
    in.task.range = {{{"8000", "16"}, {"500", "1"}, {"5000", "10"}}};
    in.task.rangeResult = {{{"2", "6500", "13"}, {"2", "13000", "26"}}};
    struct Case {
        bool solution;
        std::vector<std::string> lines;
    };
    // Column A plain and filled, A1 and A6 left; row 4 (two stock rows + 2) plain and left.
    const std::vector<std::string> head = {
        "A1 |RANGE:   | plain fill=1/27 align=left",
        "B1 |Q'ty | plain fill=1/27 align=right",
        "C1 |Stock Size | plain fill=1/27 align=right",
        "D1 |Stock Cost | plain fill=1/27 align=right",
        "A2 |Maximum| plain fill=1/27 align=right",
        "B2 ~ bold align=right",
        "C2 |8000| bold align=right",
        "D2 |16| bold align=right",
        "A3 |Increment| plain fill=1/27 align=right",
        "B3 ~ bold align=right",
        "C3 |500| bold align=right",
        "D3 |1| bold align=right",
        "A4 |Mimimum| plain fill=1/27 align=left",
        "B4 ~ plain align=left",
        "C4 |5000| plain align=left",
        "D4 |10| plain align=left",
    };
    // The narrow columns come first here, 10, 10, 20 and 20 characters, the reverse of the Pieces
    // sheet.
    const std::vector<std::string> widths = {"width A 2742", "width B 2742", "width C 5302", "width D 5302"};
    // Both lists start with the same head. The cells have to be added before the widths, because
    // the comparison follows the order in which the script prints a sheet.
    std::vector<std::string> solved = head;
    for (const char* line :
         {"A5 ~ plain fill=1/27 align=right", "B5 ~ bold align=right", "C5 ~ bold align=right",
          "D5 ~ bold align=right", "A6 |USE:   | plain fill=1/27 align=left", "B6 |2| bold align=right",
          "C6 |6500| bold align=right", "D6 |13| bold align=right",
          "A7 |Totals:| plain fill=1/27 align=right", "B7 |2| bold align=right",
          "C7 |13000| bold align=right", "D7 |26| bold align=right"})
        solved.push_back(line);
    // Without a solution row 5 is missing altogether, and row 6 has only its first cell.
    std::vector<std::string> unsolved = head;
    unsolved.push_back("A6 ~ plain align=left"); // aligned without a text
    solved.insert(solved.end(), widths.begin(), widths.end());
    unsolved.insert(unsolved.end(), widths.begin(), widths.end());
    // Both cases write the same file in turn; each is read back before the next one is written.
    for (const Case& c : {Case{true, solved}, Case{false, unsolved}})
        EXPECT_EQ(SheetLines(Written(in, c.solution), "Stocks"), c.lines) << "solution " << c.solution;
}

TEST_F(Workbook, InchTaskAsTheResultsGridShowsIt)
{
    // The layout rows serve as input and as expected values, so the test shows that the sheet
    // takes the grid's texts over unchanged, inch fractions included.
    const NumberFormat nf = InchFormat();
    auto d = SolvedTask(InchSizes);
    ResultWorkbookInput in = DoorWorkbook();
    in.task.layoutList = LayoutListFromResult(*d, nf, GridOptions(0, 2), false);
    // The cells of a piece are size, quantity, left quantity and mark, while the sheet puts the
    // mark first. 484 / 16 is 30.25 inches, which is the 2'-6-1/4" expected in B2.
    in.task.pieces = {{FormatFixed(nf, -4, 484 / 16.0), "2", "0", "B7"}};
    const std::vector<std::string> cells = Written(in, true);
    const auto& rows = in.task.layoutList.rows;
    ASSERT_EQ(rows.size(), 3u);
    // The grid has the pieces in column 4 and the cost in column 5, but the sheet has the cost
    // first, so these two go to F and E.
    const char* columns = "ABCDFE"; // the grid's columns 0..5 on the sheet
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < 6; ++c) {
            const std::string cell = columns[c] + std::to_string(r + 2);
            const std::string line = CellLine(cells, "Layouts", cell);
            // Everything after the last bar is the format, which is cut off here. The row is r + 2
            // because row 1 holds the heads and the sheet counts from 1.
            EXPECT_EQ(line.substr(0, line.rfind('|') + 1), "|" + rows[r][c] + "|") << cell;
        }
    EXPECT_EQ(rows[0][2], "20'");
    EXPECT_EQ(CellLine(cells, "Pieces", "B2"), "|2'-6-1/4\"| bold align=right");
}

// A file that another program holds locked.
class HeldFile {
public:
    // A flock lock belongs to the open file, not to the process, so a second open of the same path
    // in this process meets the lock as another program would. LOCK_NB makes a lock that cannot be
    // had fail the test at once instead of waiting. The file has to exist, since it is opened for
    // reading only.
    explicit HeldFile(const fs::path& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
        EXPECT_GE(fd_, 0);
        EXPECT_EQ(::flock(fd_, LOCK_EX | LOCK_NB), 0);
    }
    // Closing the only descriptor also releases the lock, so the end of a scope ends the hold.
    ~HeldFile() { ::close(fd_); }

private:
    int fd_;
};

TEST_F(Workbook, FileInUseIsLeftAsItWas)
{
    for (bool html : {false, true}) {
        const fs::path file = dir / (html ? "held.htm" : "held.xls");
        // The old contents are known, so the test can tell a file left alone from one that was
        // emptied or partly written before the save gave up.
        testsupport::writeFile(file, "old contents");
        {
            HeldFile held(file);
            EXPECT_NE(WriteResultWorkbook(DoorWorkbook(), true, html, file.string()), 1) << html;
            EXPECT_EQ(testsupport::readFile(file), "old contents") << html;
        }
        // The lock went with the inner scope, and the same save has to succeed now. That shows it
        // was the lock that made the first one fail.
        EXPECT_EQ(WriteResultWorkbook(DoorWorkbook(), true, html, file.string()), 1) << html;
        EXPECT_NE(testsupport::readFile(file), "old contents") << html;
    }
    EXPECT_STREQ(ResultWorkbookWriteError(false), "MS Excel file write error,\rthe file may be in use.");
    EXPECT_STREQ(ResultWorkbookWriteError(true), "HTML file write error,\rthe file may be in use.");
}

// A title of 32767 characters, the most the main window's edit takes, goes into its cell after the
// blank the Task sheet puts before it: one character more than a cell holds. The file is written
// with the text cut, and the message says what was left out; a failed save keeps its message.
TEST_F(Workbook, ATextLongerThanACellHoldsIsCutAndTheMessageSaysSo)
{
    ResultWorkbookInput in = DoorWorkbook();
    // The sheet adds a blank, so the cell would get 1 + 32767 = 32768 characters, one over the
    // limit.
    in.task.title = std::string(32767, 'T');
    const fs::path file = dir / "long.xls";
    ResultWorkbookMessage message;
    // The result is not 1 although the file was written. A caller that treats every other value as
    // a failure would be wrong here; message.written tells the two apart.
    EXPECT_EQ(WriteResultWorkbook(in, true, false, file.string(), &message), xlsRecordsLeftOut);
    EXPECT_TRUE(message.written);
    EXPECT_EQ(message.text,
              "MS Excel file written without what it cannot hold:\r1 text cut to the 32767 characters a cell holds.");
    int status = -1;
    // cell_value counts from 0, so (1, 1) is B2. The script prints the length, the first three
    // characters and the last one. In the expected text the first blank comes from print and the
    // second is the cell's own, followed by "TT".
    const std::string title =
        Shell("/usr/bin/python3 -c \"import sys, xlrd\n"
              "v = xlrd.open_workbook(sys.argv[1]).sheet_by_name('Task').cell_value(1, 1)\n"
              "print(len(v), v[:3], v[-1])\" " +
                  Quote(file),
              &status);
    EXPECT_EQ(status, 0) << title;
    EXPECT_EQ(title, "32767  TT T\n");

    // fits: no message
    in.task.title.pop_back();
    // Cleared first, so that nothing from the save before is left in it. The title now has 32766
    // characters and fills the cell exactly with its blank.
    message = {};
    EXPECT_EQ(WriteResultWorkbook(in, true, false, file.string(), &message), 1);
    EXPECT_EQ(message.text, "");
    {
        // The same message object is used again without clearing, so the failed save has to set
        // both fields itself.
        HeldFile held(file);
        EXPECT_NE(WriteResultWorkbook(in, true, false, file.string(), &message), 1);
    }
    EXPECT_FALSE(message.written);
    EXPECT_EQ(message.text, ResultWorkbookWriteError(false));
}

// Every file below a folder with its bytes.
std::map<std::string, std::string> FilesBelow(const fs::path& folder)
{
    // Paths are stored relative to the folder, so the trees of two folders can be compared
    // directly. Folders are entered with "/" in place of bytes, which makes an extra or missing
    // folder show up as a difference too.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        files[fs::relative(entry.path(), folder).string()] =
            entry.is_regular_file() ? testsupport::readFile(entry.path()) : "/";
    return files;
}

// A web page export that fails on a full disk (a file-size limit) leaves the pages of the export
// before it as they were: the frameset, the tab strip and every sheet page.
TEST_F(Workbook, AFailedWebPageExportLeavesTheOldPages)
{
    // The pages of the export that is to fail, written elsewhere to learn their sizes.
    fs::create_directories(dir / "probe");
    // The file has the same name as in the real export, so the file names match and the two trees
    // can be compared at the end.
    ASSERT_EQ(WriteResultWorkbook(DoorWorkbook(), true, true, (dir / "probe/door.htm").string()), 1);
    // Starting at the highest possible value lets the first page become the smallest. Folder
    // entries are passed over, because their "/" is not a page.
    std::size_t largest = 0, smallest = SIZE_MAX;
    for (const auto& [name, bytes] : FilesBelow(dir / "probe"))
        if (bytes != "/") {
            largest = std::max(largest, bytes.size());
            smallest = std::min(smallest, bytes.size());
        }
    // 1024 is used as a limit below and must be too small for at least one page, or that round
    // would not fail.
    ASSERT_GT(largest, 1024u);

    const fs::path folder = dir / "export";
    fs::create_directories(folder);
    const fs::path page = folder / "door.htm";
    // The old export is made without a solution, so its pages differ from those of the export that
    // fails, and a page that was replaced by mistake can be seen.
    ASSERT_EQ(WriteResultWorkbook(DoorWorkbook(), false, true, page.string()), 1);
    const std::map<std::string, std::string> old = FilesBelow(folder);
    // Makes sure the snapshot reaches into the subfolder; otherwise the comparisons would cover
    // less than they seem to.
    ASSERT_TRUE(old.count("door.files/tabstrip.htm"));
    // Room for no page, for the smallest, for some, and for all but the largest.
    for (const std::size_t room : {std::size_t(0), smallest, std::size_t(1024), largest - 1}) {
        {
            // The limit holds for each file by itself, not for their sum. A limit equal to the
            // smallest size lets that page through in full, and largest - 1 stops only the
            // biggest. So the export breaks off at different stages.
            FileSizeLimit full(room);
            EXPECT_NE(WriteResultWorkbook(DoorWorkbook(), true, true, page.string()), 1) << room;
        }
        // Comparing whole trees also catches temporary files left behind by the failed export.
        EXPECT_EQ(FilesBelow(folder), old) << "room for " << room << " bytes";
    }
    // With room, the new pages take the place of the old ones.
    ASSERT_EQ(WriteResultWorkbook(DoorWorkbook(), true, true, page.string()), 1);
    // The result equals a fresh export, so no page of the older one is left among the new ones.
    EXPECT_EQ(FilesBelow(folder), FilesBelow(dir / "probe"));
}

TEST(ResultWorkbook, FolderThatIsNotThereFails)
{
    testsupport::TempDir dir;
    // A save must not create the folder it was given, which the next line checks.
    EXPECT_NE(WriteResultWorkbook(DoorWorkbook(), true, false, (dir / "missing/task.xls").string()), 1);
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

// The texts of each sheet by 0-based (row, column), as xlrd reads them.
using Texts = std::map<std::pair<int, int>, std::string>;

// Turns the script's lines into texts by position and drops the formats. Cells without a text are
// left out, as in CsvTexts, so that the two maps can be compared directly.
std::map<std::string, Texts> SheetTexts(const std::vector<std::string>& cells)
{
    std::map<std::string, Texts> sheets;
    for (const std::string& line : cells) {
        // The end is the last bar in the line, so a text that has bars in it stays whole.
        const std::size_t space = line.find(' '), bar = line.find('|'), end = line.rfind('|');
        if (line.rfind("sheet ", 0) == 0 || bar == std::string::npos || bar == end)
            continue;
        // There is a blank on each side of the cell name, hence the 2. In "Task B10 | -1| bold"
        // the first blank is at 4 and the bar at 9, which gives 3 characters from position 5,
        // "B10".
        const std::string cell = line.substr(space + 1, bar - space - 2);
        // Takes one letter for the column, which is enough for the sheets here, as they end at F.
        // B10 becomes row 9, column 1.
        const int row = std::stoi(cell.substr(1)) - 1, column = cell[0] - 'A';
        if (end > bar + 1)
            sheets[line.substr(0, space)][{row, column}] = line.substr(bar + 1, end - bar - 1);
    }
    return sheets;
}

// The non-empty fields of a comma-separated file, read by Python's csv module.
Texts CsvTexts(const fs::path& file)
{
    const fs::path script = testsupport::sourceDir() / "tests/xls/convert/csv_read.py";
    const std::string out = Shell("/usr/bin/python3 " + Quote(script) + " " + Quote(file) + " utf-8 comma");
    Texts texts;
    int row = 0, column = 0;
    std::string field;
    for (char c : out) {
        // The script ends each field with \x1f and the last one of a row with \x1e. Commas and
        // line breaks inside a text therefore need no quoting.
        if (c == '\x1f' || c == '\x1e') {
            if (!field.empty())
                texts[{row, column}] = field;
            field.clear();
            ++column;
            // The row end comes after the column was counted up, so the column goes back to 0
            // here. An empty field moves the column on but adds no entry.
            if (c == '\x1e')
                ++row, column = 0;
        } else {
            field += c;
        }
    }
    return texts;
}

// Its Written hides the one of the base fixture and returns texts only, since a CSV file has no
// formats to compare. The file is called door.xls because the command lines below use that name.
struct Interop : Workbook {
    // The solved door task as ".xls" and what xlrd reads of its texts.
    std::map<std::string, Texts> Written()
    {
        book = dir / "door.xls";
        EXPECT_EQ(WriteResultWorkbook(DoorWorkbook(), true, false, book.string()), 1);
        return SheetTexts(Cells(book));
    }
    fs::path book;
};

TEST_F(Interop, GnumericReadsTheSameTexts)
{
    if (!Have("ssconvert"))
        GTEST_SKIP() << "gnumeric is not installed";
    const std::map<std::string, Texts> expected = Written();
    // The loop below runs over the sheets in this map. Without this check a sheet that xlrd failed
    // to read would simply not be compared.
    ASSERT_EQ(expected.size(), 5u);
    int status = -1;
    // -S writes one file per sheet and %s stands for the sheet's name. The command changes into
    // the folder first, so the files land there.
    const std::string log = Shell(
        "cd " + Quote(dir.path()) + " && ssconvert -S -T Gnumeric_stf:stf_csv door.xls 'gn-%s.csv'", &status);
    ASSERT_EQ(status, 0) << log;
    for (const auto& [sheet, texts] : expected)
        EXPECT_EQ(CsvTexts(dir / ("gn-" + sheet + ".csv")), texts) << sheet;
    // Row 28 counted from 0 is row 29 of the sheet. The two blanks at the end belong to the text
    // and have to survive.
    EXPECT_EQ(expected.at("Task").at({28, 0}), "Stavrin 3.11  ");
}

TEST_F(Interop, LibreOfficeReadsTheSameTexts)
{
    if (!Have("soffice"))
        GTEST_SKIP() << "LibreOffice is not installed";
    const std::map<std::string, Texts> expected = Written();
    // LibreOffice gets a profile inside the temporary folder, so it neither uses the user's
    // settings nor hands the job to an instance that is already running. In the filter options 44
    // and 34 are the codes of comma and double quote, and the final -1 asks for all sheets.
    int status = -1;
    // Every sheet into "door-<sheet>.csv", UTF-8, texts as shown.
    const std::string log = Shell(
        "cd " + Quote(dir.path()) + " && soffice -env:UserInstallation=file://" + (dir / "profile").string() +
            " --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,"
            "false,true,false,false,false,-1' --outdir lo door.xls",
        &status);
    ASSERT_EQ(status, 0) << log;
    for (const auto& [sheet, texts] : expected)
        EXPECT_EQ(CsvTexts(dir / "lo" / ("door-" + sheet + ".csv")), texts) << sheet << "\n" << log;
}

TEST_F(Interop, WebPageRendersInChromium)
{
    if (!Have("chromium"))
        GTEST_SKIP() << "Chromium is not installed";
    const fs::path page = dir / "door.htm";
    ASSERT_EQ(WriteResultWorkbook(DoorWorkbook(), true, true, page.string()), 1);
    // The browser's profile also lives in the temporary folder and goes away with it. The switches
    // turn off background traffic and first-run pages that could disturb the run.
    const std::string chromium =
        "chromium --headless --no-sandbox --disable-gpu --disable-background-networking "
        "--disable-component-update --disable-sync --no-first-run --user-data-dir=" +
        Quote(dir / "profile");
    const fs::path script = testsupport::sourceDir() / "tests/xls/convert/html_check.py";
    // Chromium loads the page and prints its document as it stands after parsing, and a Python
    // script picks the links or the table grid out of that. The intermediate file is the same for
    // each call, so the calls have to run one after another.
    auto parsed = [&](const std::string& mode, const fs::path& file) {
        const fs::path dom = dir / "page.dom";
        // The browser's own messages are thrown away, so that only the document reaches the file.
        Shell("{ " + chromium + " --dump-dom " + Quote("file://" + file.string()) + " 2>/dev/null; } > " +
              Quote(dom));
        return Lines(Shell("PYTHONIOENCODING=utf-8 /usr/bin/python3 " + Quote(script) + " " + mode + " " +
                           Quote(dom)));
    };
    // The frameset shows the first sheet and the tab strip.
    EXPECT_EQ(parsed("links", page), (std::vector<std::string>{"frame\tdoor.files/Sheet001.htm\t",
                                                               "frame\tdoor.files/tabstrip.htm\t"}));
    // Row, column, spans and text of each cell as the browser laid out the tables.
    const std::vector<std::string> task = parsed("grid", dir / "door.files/Sheet001.htm");
    // Rows and columns count from 1 here, so "20, 1" is cell A20. The list is a sample: each line
    // has to occur somewhere in the grid.
    for (const char* cell : {"1\t1\t1\t1\tDate: ", "1\t2\t1\t1\t 12.12.2026,  14:50:00",
                             "20\t1\t1\t1\tSOLUTION:  ", "27\t2\t1\t1\t 3", "29\t1\t1\t1\tStavrin 3.11  "})
        EXPECT_NE(std::find(task.begin(), task.end(), cell), task.end()) << cell;
    // Layouts is the fourth sheet, hence the page number.
    const std::vector<std::string> layouts = parsed("grid", dir / "door.files/Sheet004.htm");
    for (const char* cell :
         {"1\t6\t1\t1\t  Pieces to cut out", "4\t1\t1\t1\t3L", "3\t6\t1\t1\t 1234.5    1234.5    700    700"})
        EXPECT_NE(std::find(layouts.begin(), layouts.end(), cell), layouts.end()) << cell;

    const fs::path png = dir / "door.png";
    Shell(chromium + " --window-size=1280,1024 --screenshot=" + Quote(png) + " " +
          Quote("file://" + page.string()) + " >/dev/null 2>&1");
    // A missing picture counts as 0 bytes and fails the check, whereas file_size on a missing file
    // would throw.
    EXPECT_GT(fs::exists(png) ? fs::file_size(png) : 0, 1000u);
}

} // namespace
