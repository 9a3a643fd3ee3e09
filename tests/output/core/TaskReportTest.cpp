#include "output/core/TaskReport.h"

#include "DoorTask.h"
#include "FileSizeLimit.h"
#include "StringSink.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Used in the expected texts so that long runs of padding show their width as a number.
std::string Blanks(int n)
{
    return std::string(std::size_t(n), ' ');
}

// Splits at CR LF pairs only, so a lone "\n" stays inside its line and shows up in the comparison.
// Two pairs in a row give an empty line: "a\r\n\r\n" becomes "a" and "".
std::vector<std::string> CrLfLines(const std::string& bytes)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (std::size_t end; (end = bytes.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(bytes.substr(at, end - at));
    // After the last pair, at points just past it. It equals the size only when the text ends with
    // CR LF or is empty.
    EXPECT_EQ(at, bytes.size()) << "text after the last CR LF";
    return lines;
}

// Runs the report into memory as a file, not as a printout, because the sink's printing flag stays
// false. A failed write is recorded as a test failure, and the lines written until then are still
// returned.
std::vector<std::string> ReportLines(const TaskReportInput& in, bool solution, int form)
{
    StringSink sink;
    EXPECT_TRUE(WriteTaskReport(sink, in, solution, form));
    return sink.lines();
}

// The one test that compares the whole report, including the CR LF line ends. Its figures agree
// with each other: 8 x 1500 + 2 x 1234.5 + 4 x 700 = 17269 for the pieces, 3 x 6000 + 2 x 4000 =
// 26000 for the stock and 3 x 12.5 + 2 x 8 = 53.5 for its cost.
TEST(TaskReport, CompactSolvedTaskFile)
{
    testsupport::TempDir dir;
    FileTextSink file((dir / "door.sol").string());
    ASSERT_TRUE(WriteTaskReport(file, DoorTask(), true, 0));
    // The file has to be closed before it is read back, and a failure that only shows on closing
    // is caught here too.
    ASSERT_TRUE(file.close());
    const std::vector<std::string> expected = {
        "12.12.2026, 14:50:00,  TASK: Door frames",
        "File name: tasks/door.tsk",
        "Comments:  Oak, second batch",
        "",
        "Pieces to cut out (samples/default.spl):",
        "",
        "    Mark       Size  Q'ty  Left",
        "      A1       1500     8     0",
        "      B7     1234.5     2     0",
        "                700     4     1",
        std::string(31, '_'),
        " Totals:      17269    14     1",
        "",
        "Stock material to use (material/default.stc):",
        "",
        "       Size       Cost   Max   Use",
        "       6000       12.5     3     2",
        "       4000          8     2     2",
        std::string(34, '_'),
        "      26000       53.5     5     4",
        "",
        "SETTINGS:  Optim.Intensity:  5    Waste Optim.Mode  &   Ignore Last Stock",
        "   Lower Layout Number:      2    Max.Different Stocks/Pieces:     0 /  0",
        "   Shorter/Longer Stocks:   -1    Min.Reusable Length:" + Blanks(10) + "500 / 50%",
        "   Max.Pieces in Layout:     0    Saw Blade Thickness:" + Blanks(16) + "3.5",
        "   Stock/Cut Bundle:         1    Gripping (usable):" + Blanks(20) + "0",
        "",
        "SOLUTION: Used Stock totals (without Last Stock):   Utilization:   87.65%",
        "   Total Length:" + Blanks(13) + "16000      Max.Offcut:" + Blanks(19) + "131",
        "   Total Waste:" + Blanks(15) + "1531      Different Layout Saw Cuts:      7",
        "   Total Cost:" + Blanks(18) + "33      Diff.Layouts (incl. Last):      3",
        "",
        Blanks(33) + "CUTTING LAYOUTS:",
        "   No  Mult     Size    Offcut",
        "#   1   2       6000         0   1500    1500    1500    1500",
        "#   2   1       4000       131   1234.5    1234.5    700    700",
        "#  -3   1       4000      3300   700",
        Blanks(22) + "-- End of Cutting Layouts --",
        "",
        "PIECE COMPLETING SEQUENCE (Max.Stacking Bins: 2, Ignore Piece Q'ty: 0):",
        "",
        "Lay#   Piece Size",
        "     1         1500",
        "     2       1234.5",
        "     2          700",
        Blanks(17) + "-- End of Piece Completing Sequence --",
        "",
        "*** Stavrin 3.11 ***",
    };
    EXPECT_EQ(CrLfLines(testsupport::readFile(dir / "door.sol")), expected);
}

// Without a solution the piece and stock rows keep six blanks where Left and Use would stand,
// while the totals rows simply end earlier. The solution, layout and sequence parts are gone,
// which leaves two empty lines before the closing line.
TEST(TaskReport, WithoutSolutionLeftAndUseStayBlank)
{
    TaskReportInput in = DoorTask();
    // These four fields switch the wording of the settings: the optimization mode, the "/ 50%"
    // after the reusable length, and End-zone in place of Gripping. The values still end in the
    // same column, so the blanks before them differ with the length of the label.
    in.ignoreLast = false;
    in.costOptim = true;
    in.reusability = 0;
    in.endZone = true;
    const auto lines = ReportLines(in, false, 2);
    // Skips the six lines above the piece heading, which the full comparison already covers.
    const std::vector<std::string> tail(lines.begin() + 6, lines.end());
    const std::vector<std::string> expected = {
        "    Mark       Size  Q'ty  Left",
        "      A1       1500     8      ",
        "      B7     1234.5     2      ",
        "                700     4      ",
        std::string(31, '_'),
        " Totals:      17269    14",
        "",
        "Stock material to use (material/default.stc):",
        "",
        "       Size       Cost   Max   Use",
        "       6000       12.5     3      ",
        "       4000          8     2      ",
        std::string(34, '_'),
        "      26000       53.5     5",
        "",
        "SETTINGS:  Optim.Intensity:  5    Cost Optim.Mode   ",
        "   Lower Layout Number:      2    Max.Different Stocks/Pieces:     0 /  0",
        "   Shorter/Longer Stocks:   -1    Min.Reusable Length:" + Blanks(16) + "500",
        "   Max.Pieces in Layout:     0    Saw Blade Thickness:" + Blanks(16) + "3.5",
        "   Stock/Cut Bundle:         1    End-zone (non-usable):" + Blanks(16) + "0",
        "",
        "",
        "*** Stavrin 3.11 ***",
    };
    EXPECT_EQ(tail, expected);
}

// Two columns begin at six pieces and at four stocks. The second column starts after the width of
// the first plus a gap of 5: 31 + 5 = 36 for pieces and 34 + 5 = 39 for stock.
TEST(TaskReport, CompactFormPutsLongTablesInTwoColumns)
{
    TaskReportInput in = DoorTask();
    // The order is size, quantity, left, mark, whereas the printed row starts with the mark. The
    // totals stay at 17269 however many such rows are set, since they come from the input and are
    // not added up from the rows.
    const std::array<std::string, 4> piece = {"100", "1", "0", "P"};
    const std::string row = "       P        100     1     0";
    const std::string head = "    Mark       Size  Q'ty  Left";
    const std::string rule(31, '_');

    // Six pieces: the rule and the totals under the second column.
    in.pieces.assign(6, piece);
    auto lines = ReportLines(in, true, 0);
    EXPECT_EQ(lines[6], head + Blanks(5) + head);
    EXPECT_EQ(lines[9], row + Blanks(5) + row);
    EXPECT_EQ(lines[10], Blanks(36) + rule);
    EXPECT_EQ(lines[11], Blanks(37) + "Totals:      17269    14     1");
    EXPECT_EQ(lines[12], "Stock material to use (material/default.stc):");

    // Seven: the rule goes on after the last piece on its line.
    in.pieces.assign(7, piece);
    lines = ReportLines(in, true, 0);
    EXPECT_EQ(lines[10], row + Blanks(5) + rule);
    EXPECT_EQ(lines[11], Blanks(37) + "Totals:      17269    14     1");

    // Five pieces stay in one column; the normal form keeps one column always.
    in.pieces.assign(5, piece);
    EXPECT_EQ(ReportLines(in, true, 0)[6], head);
    in.pieces.assign(7, piece);
    EXPECT_EQ(ReportLines(in, true, 1)[6], head);

    // Four stocks: two columns with a "Totals:" label; three stay in one column without it.
    in = DoorTask();
    // Here the order is size, maximum, use, cost; the printed row puts the cost second.
    const std::array<std::string, 4> bar = {"6000", "3", "2", "12.5"};
    const std::string stockRow = "       6000       12.5     3     2";
    in.stock.assign(4, bar);
    lines = ReportLines(in, true, 0);
    EXPECT_EQ(lines[15],
              "       Size       Cost   Max   Use" + Blanks(5) + "       Size       Cost   Max   Use");
    EXPECT_EQ(lines[17], stockRow + Blanks(5) + stockRow);
    EXPECT_EQ(lines[18], Blanks(39) + std::string(34, '_'));
    // The label takes the last 7 places before the second column: 32 + 7 = 39.
    EXPECT_EQ(lines[19], Blanks(32) + "Totals:      26000       53.5     5     4");
    in.stock.assign(3, bar);
    lines = ReportLines(in, true, 0);
    EXPECT_EQ(lines[19], std::string(34, '_'));
    EXPECT_EQ(lines[20], "      26000       53.5     5     4");

    // Five sequence entries: two columns, the odd last one ends its line.
    in = DoorTask();
    // Entries run across the lines, not down the columns: the first two share a line. The fifth
    // has no neighbour but still gets the gap of 5 blanks after it.
    in.sequence = {{"1", "1500"}, {"1", "700"}, {"2", "1234.5"}, {"3", "700"}, {"3", "60"}};
    lines = ReportLines(in, true, 0);
    const auto at = std::find(lines.begin(), lines.end(), "Lay#   Piece Size     Lay#   Piece Size");
    ASSERT_NE(at, lines.end());
    EXPECT_EQ(at[1], "     1         1500          1          700");
    EXPECT_EQ(at[3], "     3           60     ");
    EXPECT_EQ(at[4], Blanks(17) + "-- End of Piece Completing Sequence --");
}

// In range mode the stock table gives way to a maximum, an increment and a minimum, each with size
// and cost, and the heading no longer names a stock file.
TEST(TaskReport, RangeModeRows)
{
    TaskReportInput in = DoorTask();
    in.rangeMode = true;
    in.range = {{{"6000", "12"}, {"500", "1"}, {"3000", "6"}}};
    // The first row is the chosen size, one increment below the maximum: 6000 - 500 = 5500 at a
    // cost of 12 - 1 = 11. The second holds the totals: 4 x 5500 = 22000 and 4 x 11 = 44.
    in.rangeResult = {{{"4", "5500", "11"}, {"4", "22000", "44"}}};
    auto lines = ReportLines(in, true, 0);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 13, lines.begin() + 22),
              (std::vector<std::string>{
                  "Stock material to use:",
                  "",
                  "  RANGE:  Q'ty       Size       Cost",
                  "Maximum" + Blanks(14) + "6000" + Blanks(9) + "12",
                  "Increm." + Blanks(15) + "500" + Blanks(10) + "1",
                  "Mimimum" + Blanks(14) + "3000" + Blanks(10) + "6",
                  "    USE:     4       5500         11",
                  " Totals:     4      22000         44",
                  "",
              }));
    // Without a solution the USE and Totals rows are left out, so the empty line moves up to index
    // 19.
    lines = ReportLines(in, false, 0);
    EXPECT_EQ(lines[18], "Mimimum" + Blanks(14) + "3000" + Blanks(10) + "6");
    EXPECT_EQ(lines[19], "");
}

// Longer marks and feet-and-inch sizes widen the columns. The piece table grows from 31 to 16 + 16
// + 6 + 6 = 44 places and the stock table from 34 to 17 + 11 + 6 + 6 = 40, and the captions
// further down move 12 places to the right.
TEST(TaskReport, InchWidthsWithLongMarks)
{
    TaskReportInput in = DoorTask();
    in.inchSizes = true;
    in.feetFormat = true;
    in.markLengthQuads = 4; // marks of 16: z = 6, K = 7, gaps 2
    in.pieces = {{"5'", "8", "0", "A1"}, {"2'-6-1/4\"", "2", "0", "B7"}, {"10-1/2\"", "4", "1", ""}};
    in.stock = {{"20'", "3", "2", "12.5"}, {"12'", "2", "2", "8"}};
    in.sequence = {{"1", "5'"}};
    const auto lines = ReportLines(in, true, 0);
    EXPECT_EQ(lines[6], Blanks(12) + "Mark" + Blanks(6) + "      Size  Q'ty  Left");
    EXPECT_EQ(lines[8], Blanks(14) + "B7" + Blanks(7) + "2'-6-1/4\"     2     0");
    EXPECT_EQ(lines[10], std::string(6 + 22 + 16, '_'));
    EXPECT_EQ(lines[11], Blanks(9) + "Totals:" + Blanks(11) + "17269    14     1");
    EXPECT_EQ(lines[15], Blanks(7) + "      Size       Cost   Max   Use");
    EXPECT_EQ(lines[16], Blanks(14) + "20'       12.5     3     2");
    EXPECT_EQ(lines[18], std::string(40, '_'));
    const auto head = std::find(lines.begin(), lines.end(), Blanks(45) + "CUTTING LAYOUTS:");
    ASSERT_NE(head, lines.end());
    EXPECT_EQ(head[1], "   No  Mult" + Blanks(7) + "    Size" + Blanks(7) + "   Offcut");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Lay#" + Blanks(7) + "  Piece Size"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "     1" + Blanks(17) + "5'"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), Blanks(29) + "-- End of Piece Completing Sequence --"),
              lines.end());
}

// A printout starts with three empty lines, so each index is 3 higher than in the file form: the
// piece heading moves from 6 to 9. Text lines get a margin of 5 blanks, but the empty lines at the
// top stay without it.
TEST(TaskReport, PrintedWithMarginAndTopLines)
{
    StringSink printer(true);
    ASSERT_TRUE(WriteTaskReport(printer, DoorTask(), true, 0));
    const auto lines = printer.lines();
    const std::string m = Blanks(5);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], m + "12.12.2026, 14:50:00,  TASK: Door frames");
    EXPECT_EQ(lines[4], m + "File name: tasks/door.tsk");
    EXPECT_EQ(lines[9], m + "    Mark       Size  Q'ty  Left");
    // The layout list keeps "3L" and has no "#".
    EXPECT_NE(std::find(lines.begin(), lines.end(), m + "  3L   1       4000      3300   700"), lines.end());
    EXPECT_EQ(lines.back(), m + "*** Stavrin 3.11 ***");
}

// Fails the first write, an early one and a late one. StringSink counts its calls only when
// failFrom is not negative, and 150 must stay below the number of calls in a full report, or the
// report would succeed.
TEST(TaskReport, AFailedWriteStopsTheReport)
{
    for (int failFrom : {0, 10, 150}) {
        StringSink sink;
        sink.failFrom = failFrom;
        EXPECT_FALSE(WriteTaskReport(sink, DoorTask(), true, 0)) << failFrom;
    }
    testsupport::TempDir dir;
    // Declared between the folder and the sink, so that the limit is still in force when the sink
    // is destroyed, and the folder goes last.
    FileSizeLimit limit(0);
    FileTextSink full((dir / "door.sol").string());
    // close() is not called here, so the failure has to come out of WriteTaskReport itself.
    EXPECT_FALSE(WriteTaskReport(full, DoorTask(), true, 2));
}

} // namespace
