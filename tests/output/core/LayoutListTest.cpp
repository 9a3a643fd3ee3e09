/*
 * Checks the layout list line by line, as a file with CR LF ends and as printed text with a
 * margin. The rows come from a solved task through LayoutListFromResult or are written by hand
 * where a test needs special pieces. FileLines does the round trip for files: write, close, read
 * back and split. The last test makes the sink fail in three ways and expects the writer to report
 * it.
 */
#include "output/core/LayoutList.h"

#include "FileSizeLimit.h"
#include "SolvedTask.h"
#include "StringSink.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Blanks(int n)
{
    return std::string(std::size_t(n), ' ');
}

// The list written to a file, its lines split at CR LF (every line must end with it).
std::vector<std::string> FileLines(const LayoutListInput& input, const LayoutListOptions& options)
{
    testsupport::TempDir dir;
    const auto file = dir / "door.lay";
    FileTextSink sink(file.string());
    // These are EXPECT checks because an ASSERT can only be used in a function that returns void.
    // Closing comes before reading, so that the whole text is in the file.
    EXPECT_TRUE(WriteLayoutList(sink, input, options));
    EXPECT_TRUE(sink.close());
    const std::string bytes = testsupport::readFile(file);
    std::vector<std::string> lines;
    std::size_t at = 0;
    // An empty line between two CR LF pairs is kept as an empty string, which the expected lists
    // rely on. A tail without CR LF is reported and left out of the result.
    while (at < bytes.size()) {
        const auto end = bytes.find("\r\n", at);
        if (end == std::string::npos) {
            ADD_FAILURE() << "line without CR LF: " << bytes.substr(at);
            break;
        }
        lines.push_back(bytes.substr(at, end - at));
        at = end + 2;
    }
    // Compares the first LF with the first CR LF: for "ab\r\n" both sides are 3. An empty file
    // fails here too, since npos + 1 wraps round to 0.
    EXPECT_EQ(bytes.find('\n'), bytes.find("\r\n") + 1) << "a line ends without CR";
    return lines;
}

TEST(LayoutList, FileFormsOfASolvedTask)
{
    const NumberFormat nf = DecimalFormat(1);
    auto d = SolvedTask(MillimetreSizes);
    // The last argument goes with the comma option of the later write: comma cases take csv, the
    // others text.
    const LayoutListInput text = LayoutListFromResult(*d, nf, GridOptions(0, 0), false);
    const LayoutListInput csv = LayoutListFromResult(*d, nf, GridOptions(0, 0), true);
    const std::string i = Blanks(33); // pieces column of a file without cost

    // Form 0 keeps a layout on one line. Form 1 puts the first piece after the numbers and each
    // further piece on its own line, form 2 starts the pieces on the next line, and form 3 does
    // the same without the indent. Forms 1 to 3 close each layout with an empty line. The indent
    // of 33 is "#", columns of 4, 4, 11 and 10, and a gap of 3. The last-stock layout is written
    // as -3.
    const struct {
        const char* name;
        bool comma;
        int form;
        std::vector<std::string> lines;
    } cases[] = {
        {"lay form 0",
         false,
         0,
         {"#   1   2       6000         0   1500    1500    1500    1500",
          "#   2   1       4000       131   1234.5    1234.5    700    700",
          "#  -3   1       4000      3300   700"}},
        {"lay form 1",
         false,
         1,
         {"#   1   2       6000         0   1500 ", i + "1500 ", i + "1500 ", i + "1500", "",
          "#   2   1       4000       131   1234.5 ", i + "1234.5 ", i + "700 ", i + "700", "",
          "#  -3   1       4000      3300   700", ""}},
        {"lay form 2",
         false,
         2,
         {"#   1   2       6000         0   ", i + "1500 ", i + "1500 ", i + "1500 ", i + "1500", "",
          "#   2   1       4000       131   ", i + "1234.5 ", i + "1234.5 ", i + "700 ", i + "700", "",
          "#  -3   1       4000      3300   ", i + "700", ""}},
        {"lay form 3",
         false,
         3,
         {"#   1   2       6000         0   ", "1500 ", "1500 ", "1500 ", "1500", "",
          "#   2   1       4000       131   ", "1234.5 ", "1234.5 ", "700 ", "700", "",
          "#  -3   1       4000      3300   ", "700", ""}},
        {"csv form 0",
         true,
         0,
         {"#,1,2,6000,0,1500,1500,1500,1500,", "#,2,1,4000,131,1234.5,1234.5,700,700,",
          "#,-3,1,4000,3300,700,"}},
        {"csv form 3",
         true,
         3,
         {"#,1,2,6000,0,", "1500,", "1500,", "1500,", "1500,", "", "#,2,1,4000,131,", "1234.5,", "1234.5,",
          "700,", "700,", "", "#,-3,1,4000,3300,", "700,", ""}},
    };
    // The case name is part of the failure message, since all cases share this one comparison.
    for (const auto& c : cases) {
        LayoutListOptions options;
        options.comma = c.comma;
        options.form = c.form;
        EXPECT_EQ(FileLines(c.comma ? csv : text, options), c.lines) << c.name;
    }
}

TEST(LayoutList, CostColumnInTheCsvAndTheFixedForm)
{
    const NumberFormat nf = DecimalFormat(1);
    auto d = SolvedTask(MillimetreSizes);
    LayoutListOptions options;
    options.costColumn = true;
    options.comma = true;
    // GridOptions(2, 0) groups equal pieces, so four pieces of 1500 become "1500,4" in the CSV and
    // "1500 x 4" in the fixed form. The cost stands between the offcut and the pieces.
    EXPECT_EQ(FileLines(LayoutListFromResult(*d, nf, GridOptions(2, 0), true), options),
              (std::vector<std::string>{"#,1,2,6000,0,12.5,1500,4,", "#,2,1,4000,131,8,1234.5,2,700,2,",
                                        "#,-3,1,4000,3300,8,700,1,"}));
    options.comma = false;
    EXPECT_EQ(FileLines(LayoutListFromResult(*d, nf, GridOptions(2, 0), false), options).front(),
              "#   1   2       6000         0       12.5   1500 x 4");
}

TEST(LayoutList, PrintedWithHeadingMarginAndWrapping)
{
    LayoutListInput input;
    // Cells are number, multiplicity, size, offcut, pieces and cost. The cost is last in the row
    // but printed before the pieces. The blank that starts a pieces cell is dropped when it is
    // written.
    input.rows = {
        {"7L", "1", "6000", "10", " 1500    1500    1500    1500    1500    1500    1500    1500", "12.5"},
        {"8", "2", "6000", "0", std::string(50, 'X'), "12.5"},
        {"9", "1", "6000", "0", " ", "12.5"},
    };
    LayoutListOptions options;
    options.heading = true;
    options.costColumn = true;
    options.wrapping = true;
    StringSink printer(true);
    ASSERT_TRUE(WriteLayoutList(printer, input, options));
    const std::string m = Blanks(5);
    const std::string i = Blanks(43); // 2e + 30 + 11, no "#" on paper
    // Wrapping breaks at a separator between pieces: eight pieces become two lines of four. The
    // first line keeps one blank of the separator at its end, and the second is indented to the
    // pieces column.
    EXPECT_EQ(printer.lines(),
              (std::vector<std::string>{
                  m + i + "CUTTING LAYOUTS:",
                  m + "  No  Mult     Size    Offcut       Cost",
                  // Printed, the last-stock layout keeps its "L".
                  m + "  7L   1       6000        10       12.5   1500    1500    1500    1500 ",
                  m + i + "1500    1500    1500    1500",
                  // No separator within the width: written whole.
                  m + "   8   2       6000         0       12.5   " + std::string(50, 'X'),
                  // An empty pieces cell gives one line with nothing after the numbers.
                  m + "   9   1       6000         0       12.5   ",
                  m + Blanks(22) + "-- End of Cutting Layouts --",
              }));

    // Without wrapping the same row stays on one line.
    options.wrapping = false;
    StringSink unwrapped(true);
    ASSERT_TRUE(WriteLayoutList(unwrapped, input, options));
    // Index 2 is the first row, after the two heading lines. substr(1) removes the cell's leading
    // blank, as the writer does.
    EXPECT_EQ(unwrapped.lines()[2],
              m + "  7L   1       6000        10       12.5   " + input.rows[0][4].substr(1));
}

TEST(LayoutList, APieceLongerThanThePrintedWidthDoesNotPullTheRestOntoItsLine)
{
    LayoutListInput input;
    const std::string longPiece(40, 'X');
    // The row has a cost, but costColumn is off, so the cost is not printed and the indent is 11
    // less than the 43 above.
    input.rows = {{"1", "1", "6000", "10", " " + longPiece + "    1500    1500", "12.5"}};
    LayoutListOptions options;
    options.wrapping = true;
    const std::string m = Blanks(5);
    const std::string i = Blanks(32); // 2e + 30 on paper
    // The long piece has a separator after it, so the line breaks there and the short pieces start
    // on the next one. Form 0 puts both on one line, form 1 gives each its own and adds the
    // closing empty line.
    for (int form : {0, 1}) {
        options.form = form;
        StringSink printer(true);
        ASSERT_TRUE(WriteLayoutList(printer, input, options));
        std::vector<std::string> expected = {m + "   1   1       6000        10   " + longPiece + " "};
        if (form == 0) {
            expected.push_back(m + i + "1500    1500");
        } else {
            expected.push_back(m + i + "1500 ");
            expected.push_back(m + i + "1500");
            expected.push_back("");
        }
        EXPECT_EQ(printer.lines(), expected) << "form " << form;
    }
}

TEST(LayoutList, InchSizesWidenTheSizeColumns)
{
    const NumberFormat nf = InchFormat();
    auto d = SolvedTask(InchSizes);
    const LayoutListInput input = LayoutListFromResult(*d, nf, GridOptions(2, 0), false);
    ASSERT_TRUE(input.inchSizes);
    // The allowance is added to the base widths of the size columns. With 1 the size column is 1 +
    // 10 = 11 wide, as in the millimetre lists; with 7 it is 17.
    EXPECT_EQ(SizeAllowance(true, true), 7);
    EXPECT_EQ(SizeAllowance(true, false), 5);
    EXPECT_EQ(SizeAllowance(false, true), 1);
    const auto lines = FileLines(input, {});
    ASSERT_EQ(lines.size(), 3u);
    // Size 7 + 10 wide, offcut 7 + 9 wide.
    const std::string bar = FormatScaled(nf, -4, 3840), shortBar = FormatScaled(nf, -4, 2304);
    // The first nine characters are "#" and two columns of 4. The offcut column has 16, so the
    // single "0" follows 15 blanks.
    EXPECT_EQ(lines[0], "#   1   2" + Blanks(17 - int(bar.size())) + bar + Blanks(15) + "0   " +
                            input.rows[0][4].substr(1));
    EXPECT_EQ(lines[2].substr(0, 9 + 17), "#  -3   1" + Blanks(17 - int(shortBar.size())) + shortBar);
    EXPECT_NE(lines[1].find(FormatScaled(nf, -4, 484)), std::string::npos);
    EXPECT_NE(lines[1].find(FormatScaled(nf, -4, 168) + " x 2"), std::string::npos);
}

TEST(LayoutList, AFailedWriteStopsTheList)
{
    const NumberFormat nf = DecimalFormat(1);
    auto d = SolvedTask(MillimetreSizes);
    const LayoutListInput input = LayoutListFromResult(*d, nf, GridOptions(0, 0), false);
    for (int failFrom : {0, 3, 10}) {
        StringSink sink;
        sink.failFrom = failFrom;
        EXPECT_FALSE(WriteLayoutList(sink, input, {})) << failFrom;
    }
    // A full disk.
    testsupport::TempDir dir;
    // Declared after the temporary folder, so the old limit is back before the folder is removed.
    // With a limit of 0 a file can still be created but cannot take a single byte, which is why
    // isOpen() holds and the write fails.
    FileSizeLimit limit(0);
    FileTextSink full((dir / "x.lay").string());
    ASSERT_TRUE(full.isOpen());
    EXPECT_FALSE(WriteLayoutList(full, input, {}));
    EXPECT_FALSE(full.close());
    // A file that could not be created.
    FileTextSink missing("/nonexistent-folder/x.lay");
    // A sink without a file has to make the writer return false, just as a failed write does.
    EXPECT_FALSE(missing.isOpen());
    EXPECT_FALSE(WriteLayoutList(missing, input, {}));
}

} // namespace
