/*
 * Writes the labels of solved tasks and compares the text with exact expected lines, first through
 * a real file and then through a StringSink held in memory. The fixture owns the number format and
 * the run, and input() hands out pointers to both, so a test changes them before it asks for the
 * input. The later tests cover the page range, the form feeds between pages and a write that
 * fails.
 */
#include "output/core/LabelSheets.h"

#include "SolvedTask.h"
#include "StringSink.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::string Blanks(int n)
{
    return std::string(std::size_t(n), ' ');
}

// The search goes on one character after each hit, so overlapping matches count as well.
int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(FitLabelField, TrimsPadsOrCuts)
{
    // Width counts characters, not bytes: "ÄÖÜ" takes six bytes in UTF-8 but gets just one blank
    // in a field of 4. Outer blanks go first, then short texts are padded on the left. A text that
    // is still too long keeps width - 1 characters and ends in "?", so 16 letters in 15 become 14
    // and the mark.
    const struct {
        const char* text;
        int width;
        const char* fitted;
    } cases[] = {
        {"ABCDEFGHIJKLMNOP", 15, "ABCDEFGHIJKLMN?"},
        {"ABCDEFGHIJKLMNO", 15, "ABCDEFGHIJKLMNO"},
        {"  AB  ", 5, "   AB"},
        {"", 3, "   "},
        {"ÄÖÜ", 4, " ÄÖÜ"},
        {"ÄÖÜß", 3, "ÄÖ?"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FitLabelField(c.text, c.width), c.fitted) << c.text << " in " << c.width;
}

// The LabelInput points into this fixture and is valid only while nf and the run in d live.
// Replacing d makes an input taken earlier dangle.
struct LabelFixture : ::testing::Test {
    NumberFormat nf = DecimalFormat(1);
    std::unique_ptr<RunData> d = SolvedTask(MillimetreSizes);

    LabelInput input()
    {
        LabelInput in;
        in.run = d.get();
        in.format = &nf;
        in.taskFileName = "tasks/door.tsk";
        return in;
    }
};

TEST_F(LabelFixture, SheetOneFileHasALabelPerPlacedPieceAndTheLastPartlyFilledRow)
{
    testsupport::TempDir dir;
    FileTextSink file((dir / "door.lab").string());
    ASSERT_TRUE(WriteLabelSheets(file, input(), 1));
    ASSERT_TRUE(file.close());
    // The file is read only after close() has succeeded, so the comparison sees everything that
    // was written. Equal counts of LF and CR LF mean that no line ends in a bare LF.
    const std::string bytes = testsupport::readFile(dir / "door.lab");
    EXPECT_EQ(Count(bytes, "\n"), Count(bytes, "\r\n"));

    std::vector<std::string> lines;
    // Splits at CR LF and steps over both characters. The 25 lines expected below are five rows of
    // labels with five lines each.
    for (std::size_t at = 0, end; (end = bytes.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(bytes.substr(at, end - at));
    // 13 placed pieces (one is left over): four full rows and one with a single label.
    ASSERT_EQ(lines.size(), 25u);
    // The name is the task file's without folder and extension, right-aligned in the label's 26
    // characters (22 + 4). Three labels and two gaps of 5 give 3 x 26 + 2 x 5 = 88, the length of
    // the dotted line.
    const std::string name = Blanks(22) + "door";
    const std::string dots(88, '.');
    EXPECT_EQ(lines[0], name + "  .  " + name + "  .  " + name);
    EXPECT_EQ(lines[1],
              "Stock    1          6000.0  .  Stock    1          6000.0  .  Stock    1          6000.0");
    EXPECT_EQ(lines[2],
              "Piece    1          1500.0  .  Piece    2          1500.0  .  Piece    3          1500.0");
    EXPECT_EQ(lines[3],
              "Lay#   1,               A1  .  Lay#   1,               A1  .  Lay#   1,               A1");
    EXPECT_EQ(lines[4], dots);
    // Row 4: stock 3 holds 1234.5 twice (a mark too long for its field) and then 700.0.
    EXPECT_EQ(lines[17],
              "Piece   10          1234.5  .  Piece   11           700.0  .  Piece   12           700.0");
    // The field after "Lay#   2, " has 16 characters, so the long mark keeps 15 and ends in "?". A
    // piece without a mark leaves the field blank but keeps its width, or the labels to its right
    // would shift.
    EXPECT_EQ(lines[18],
              "Lay#   2, MARK-LONGER-THA?  .  Lay#   2, " + Blanks(16) + "  .  Lay#   2, " + Blanks(16));
    // The last row holds one label and still ends with its gap.
    EXPECT_EQ(lines[20], name + "  .  ");
    EXPECT_EQ(lines[21], "Stock    4          4000.0  .  ");
    EXPECT_EQ(lines[22], "Piece   13           700.0  .  ");
    EXPECT_EQ(lines[23], "Lay#   3, " + Blanks(16) + "  .  ");
    EXPECT_EQ(lines[24], dots);
}

TEST_F(LabelFixture, ShortSheetsAndSequenceNumbers)
{
    LabelInput in = input();
    // With this switch off the label shows what laySeqNo returns: layout 1 becomes 10 + 1 = 11.
    in.keepLayNoOnSeq = false;
    in.laySeqNo = [](int layout) { return 10 + layout; };

    StringSink two;
    ASSERT_TRUE(WriteLabelSheets(two, in, 2));
    auto lines = two.lines();
    ASSERT_EQ(lines.size(), 25u);
    EXPECT_EQ(lines[3],
              "Lay#  11,               A1     Lay#  11,               A1     Lay#  11,               A1");
    EXPECT_EQ(lines[4], "");

    StringSink three;
    ASSERT_TRUE(WriteLabelSheets(three, in, 3));
    lines = three.lines();
    // Sheet 3 has four lines per label and five rows, hence 20; sheet 4 has three lines and no
    // separator, hence 15, and its lines[3] is already the name of the second row.
    ASSERT_EQ(lines.size(), 20u);
    const std::string name = Blanks(22) + "door";
    EXPECT_EQ(lines[0], name + "     " + name + "     " + name);
    EXPECT_EQ(lines[1], Blanks(12) + "1500.0    " + Blanks(12) + "1500.0    " + Blanks(12) + "1500.0");
    EXPECT_EQ(lines[2], "   8= " + Blanks(10) + "A1    " + "   8= " + Blanks(10) + "A1    " +
                            "   8= " + Blanks(10) + "A1");
    EXPECT_EQ(lines[3], "");

    StringSink four;
    ASSERT_TRUE(WriteLabelSheets(four, in, 4));
    lines = four.lines();
    ASSERT_EQ(lines.size(), 15u);
    EXPECT_EQ(lines[1], Blanks(7) + "1500.0   " + Blanks(7) + "1500.0   " + Blanks(7) + "1500.0");
    EXPECT_EQ(lines[2], Blanks(11) + "A1   " + Blanks(11) + "A1   " + Blanks(11) + "A1");
    EXPECT_EQ(lines[3], name + "     " + name + "     " + name);
}

TEST_F(LabelFixture, InchSizesAreFractionTexts)
{
    // Both members are replaced before input() is called, because it takes the run's address at
    // that moment.
    nf = InchFormat();
    d = SolvedTask(InchSizes);
    StringSink sink;
    ASSERT_TRUE(WriteLabelSheets(sink, input(), 1));
    const auto lines = sink.lines();
    ASSERT_EQ(lines.size(), 25u);
    // Sizes are in sixteenths here: 3840 / 16 is 240 inches and 168 / 16 is 10.5, the "10-1/2"
    // looked for below. The first 26 characters are the first label of the row.
    EXPECT_EQ(lines[1].substr(0, 26), "Stock    1 " + FitLabelField(FormatScaled(nf, -4, 3840), 15));
    EXPECT_EQ(lines[22].substr(0, 26), "Piece   13 " + FitLabelField(FormatScaled(nf, -4, 168), 15));
    EXPECT_NE(lines[22].find("10-1/2"), std::string::npos) << lines[22];
}

TEST(LabelPages, PrintedPagesCarryTheirNumberAndEndWithoutATrailingFormFeed)
{
    const NumberFormat nf = DecimalFormat(1);
    auto d = ManyPieces(70);
    LabelInput in;
    in.run = d.get();
    in.format = &nf;
    in.taskFileName = "door.tsk";

    // Sheet 2: 30 labels a page.
    in.firstPage = in.lastPage = 2;
    StringSink second(true, 600);
    ASSERT_TRUE(WriteLabelSheets(second, in, 2));
    // A range that starts at page 2 begins with that page's text, with no form feed for the page
    // skipped.
    EXPECT_EQ(second.text.find('\f'), std::string::npos);
    EXPECT_EQ(second.lines().front(), " Page 2");
    EXPECT_EQ(Count(second.text, "Page "), 1);
    EXPECT_EQ(Count(second.text, "Piece "), 30);
    EXPECT_NE(second.text.find("Piece   31 "), std::string::npos);
    EXPECT_NE(second.text.find("Piece   60 "), std::string::npos);
    EXPECT_EQ(second.text.find("Piece   30 "), std::string::npos);
    EXPECT_EQ(second.text.find("Piece   61 "), std::string::npos);
    EXPECT_EQ(second.pixelHeights.front(), 100);

    // lastPage is still 2, so this prints pages 1 and 2 with a single form feed between them.
    in.firstPage = 1;
    StringSink firstTwo(true, 600);
    ASSERT_TRUE(WriteLabelSheets(firstTwo, in, 2));
    EXPECT_EQ(Count(firstTwo.text, "\f"), 1);
    EXPECT_NE(firstTwo.text.find("\f Page 2"), std::string::npos);
    EXPECT_EQ(Count(firstTwo.text, "Piece "), 60);
    EXPECT_NE(firstTwo.text.back(), '\f');

    // Every page; 60 labels fill two pages exactly, and nothing follows the last one.
    in.firstPage = in.lastPage = 0;
    auto sixty = ManyPieces(60);
    // 60 labels at 36 a page need two pages, the second with 24 labels, so one form feed is
    // expected.
    in.run = sixty.get();
    in.fontSizeDec = 2;
    StringSink all(true, 600);
    ASSERT_TRUE(WriteLabelSheets(all, in, 1));
    EXPECT_EQ(Count(all.text, "\f"), 1); // 36 labels a page
    EXPECT_NE(all.text.back(), '\f');
    EXPECT_EQ(all.pixelHeights.front(), 94);
    EXPECT_EQ(all.lines().front(), "  Page 1");

    StringSink three(true, 600);
    ASSERT_TRUE(WriteLabelSheets(three, in, 3));
    // Lines 2 and 3 in the large font, then back.
    EXPECT_EQ(std::vector<int>(three.pixelHeights.begin(), three.pixelHeights.begin() + 3),
              (std::vector<int>{98, 145, 98}));
    EXPECT_EQ(Count(three.text, "\f"), 1);
}

TEST_F(LabelFixture, AFailedWriteStopsTheLabels)
{
    // The failure starts at different points of the output, and each time the caller has to get
    // false.
    for (int failFrom : {0, 5, 40}) {
        StringSink sink;
        sink.failFrom = failFrom;
        EXPECT_FALSE(WriteLabelSheets(sink, input(), 1)) << failFrom;
    }
}

} // namespace
