/*
 * Checks the stock and sample lists: their binary file, the stamp that tells one content from
 * another, and the operations that move quantities between a list and a task's tables. Lists are
 * built from plain text rows under a header row, run through one operation, and compared again as
 * text, so a blank cell and a "0" count as different results. File sizes and offsets are counted
 * in cells of four bytes, which lets the tests cut or overwrite a file at a chosen row. Matching
 * is the rule that varies most: write-off and copy compare sizes as text, while merging and the
 * stamp compare them by value.
 */
#include "workspace/core/StockLists.h"
#include "workspace/core/NumberText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Accuracy is a number of decimals. With 2, a size is held in hundredths, so 500.00 is 50000
// units. update() runs after both fields are set, so a later change to a field needs another call.
NumberFormat format(int sizeAccuracy = 2, int costAccuracy = 2)
{
    NumberFormat nf;
    nf.sizeAccuracy = sizeAccuracy;
    nf.costAccuracy = costAccuracy;
    nf.update();
    return nf;
}

// Puts the header at index 0 and the given rows from index 1; RowCount counts just the given rows
// and is set before FitListRows adjusts the table. The sizes expected further down fit max(6,
// RowCount + 3): six table rows for none or two filled ones, eight for five. The fourth head says
// "Cost" for sample lists too, where that column holds the mark.
StockListData list(const std::vector<std::vector<std::string>>& rows, const std::string& comment = "")
{
    StockListData l;
    l.Rows.push_back({"Size", "Avail", "Copy", "Cost"});
    for (const auto& r : rows)
        l.Rows.push_back(r);
    l.RowCount = int(rows.size());
    l.Comment = comment;
    FitListRows(l);
    return l;
}

// Skips the header and stops after RowCount rows, so spare rows at the end never show up in a
// comparison; their number is tested through Rows.size(). Rows must hold at least RowCount + 1
// entries, or the end iterator runs past the vector.
std::vector<std::vector<std::string>> filled(const StockListData& l)
{
    return {l.Rows.begin() + 1, l.Rows.begin() + 1 + l.RowCount};
}

// Builds a task table with a blank row after the given ones. That row is not part of the count,
// which the callers pass separately, such as 6 for the six rows of used stock.
CellRows table(const std::vector<std::vector<std::string>>& rows)
{
    CellRows t{{"h0", "h1", "h2", "h3"}};
    for (const auto& r : rows)
        t.push_back(r);
    t.push_back({"", "", "", ""});
    return t;
}

// Turns the cells from byte offset "from" to the end back into text, four characters a cell. Bytes
// that do not fill a last cell are left out by the loop condition.
std::string cellText(const std::string& bytes, std::size_t from)
{
    std::string out;
    for (std::size_t i = from; i + 4 <= bytes.size(); i += 4) {
        // The low byte comes first: bytes 01 02 00 00 give 0x0201, or 513. Without the cast to
        // unsigned char, a byte such as 0x80 could be widened with its sign to 0xFFFFFF80 and
        // would overwrite the higher bytes in the OR.
        int32_t cell = int32_t(
            uint32_t((unsigned char)bytes[i]) | uint32_t((unsigned char)bytes[i + 1]) << 8 |
            uint32_t((unsigned char)bytes[i + 2]) << 16 | uint32_t((unsigned char)bytes[i + 3]) << 24);
        // UnpackCell writes into a sixteen-character group at the given place in it. Place 0 is
        // used here, so just the first four characters belong to this cell.
        std::string g(16, ' ');
        UnpackCell(cell, g, 0);
        out += g.substr(0, 4);
    }
    return out;
}

// Writes, reads and writes again. The rows cover a fractional size, a negative Avail and a blank
// Copy, which has to stay blank and not turn into 0. The final byte comparison also catches a
// difference that the cell texts would not show.
TEST(StockListFile, StockListRoundTripsByteForByte)
{
    const NumberFormat nf = format(2, 2);
    const StockListData l =
        list({{"6000", "12", "3", "45.5"}, {"1200.25", "-4", "", "0"}}, " offcuts from May");
    const std::string bytes = StockListFileBytes(StockListKind::Stock, nf, l);

    StockListData back = list({});
    ASSERT_EQ(ReadStockListFile(bytes, StockListKind::Stock, nf, back), 0);
    EXPECT_EQ(filled(back), (std::vector<std::vector<std::string>>{{"6000", "12", "3", "45.5"},
                                                                   {"1200.25", "-4", "", "0"}}));
    EXPECT_EQ(back.Comment, " offcuts from May");
    // One header, two filled rows and three spare ones.
    EXPECT_EQ(back.Rows.size(), 6u);
    EXPECT_EQ(StockListStamp(StockListKind::Stock, nf, back), StockListStamp(StockListKind::Stock, nf, l));
    EXPECT_EQ(StockListFileBytes(StockListKind::Stock, nf, back), bytes);
}

TEST(StockListFile, SampleListKeepsMarks)
{
    const NumberFormat nf = format(2, 2);
    StockListData l = list({{"12.5", "10", "2", "A-1"}, {"800", "0", "", ""}});
    // Two rows of eight cells make 16, and the whole file is 32 cells or 128 bytes. The comment
    // takes three cells even when it is empty, because its mark "<Comments>" is ten characters
    // long and cells are written whole.
    const std::string bytes = StockListFileBytes(StockListKind::Sample, nf, l);
    // Block of k = 2 with a text column: 4 + 5 + 8 per row + 4 cells, then the comment's 3 cells.
    EXPECT_EQ(bytes.size(), std::size_t(4 * (4 + 5 + 16 + 4 + 3)));

    StockListData back = list({});
    ASSERT_EQ(ReadStockListFile(bytes, StockListKind::Sample, nf, back), 0);
    EXPECT_EQ(filled(back),
              (std::vector<std::vector<std::string>>{{"12.5", "10", "2", "A-1"}, {"800", "0", "", ""}}));
    // An empty comment comes back as one blank: the mark was found, and the text after it is given
    // a leading blank on reading. A file without the mark gives "" instead.
    EXPECT_EQ(back.Comment, " ");
}

// The blanks around the comment are not stored. "  abc " is written as "abc" straight after the
// mark and read back as " abc", with the single leading blank that reading adds.
TEST(StockListFile, CommentIsStoredAfterItsMarkInWholeCells)
{
    const NumberFormat nf = format();
    const StockListData l = list({}, "  abc ");
    const std::string bytes = StockListFileBytes(StockListKind::Stock, nf, l);
    // Empty stock block: 5 + 6 + 5 cells, then "<Comments>abc" and two blanks.
    const std::size_t block = 4 * (5 + 6 + 5);
    // Ten characters of mark and three of text make 13, so three blanks fill up the fourth cell
    // and the expected text is 16 characters long.
    EXPECT_EQ(cellText(bytes, block), "<Comments>abc   ");
    // This list has no header or rows yet, so the read has to work on a bare object as well as on
    // a prepared one.
    StockListData back;
    ASSERT_EQ(ReadStockListFile(bytes, StockListKind::Stock, nf, back), 0);
    EXPECT_EQ(back.Comment, " abc");
    EXPECT_EQ(back.RowCount, 0);
}

TEST(StockListFile, LongCommentIsCappedAtWhatTheFileKeeps)
{
    const NumberFormat nf = format();
    const std::string longText(300, 'x');
    EXPECT_EQ(StoredListComment(longText).size(), std::size_t(ListCommentLimit));
    // A capped comment comes back whole.
    const std::string comment = " " + std::string(ListCommentLimit - 1, 'y') + "z";
    // The comment above is one character longer than the limit, but its leading blank does not
    // count: it is dropped on writing and put back on reading, which leaves exactly
    // ListCommentLimit characters to store.
    StockListData back;
    ASSERT_EQ(ReadStockListFile(StockListFileBytes(StockListKind::Stock, nf, list({}, comment)),
                                StockListKind::Stock, nf, back),
              0);
    EXPECT_EQ(back.Comment, comment);
    // A character is never cut in half at the cap.
    const std::string wide = std::string(ListCommentLimit - 1, 'a') + "\xc3\xa9";
    // The last character is two bytes, 0xC3 0xA9. Its first byte would be the last one within the
    // limit and its second the first one beyond, so the whole character goes and the result is one
    // byte short of the limit.
    EXPECT_EQ(StoredListComment(wide), std::string(ListCommentLimit - 1, 'a'));
}

TEST(StockListFile, CommentWithoutItsMarkIsDroppedAndTheMarkMatchesAnyCase)
{
    const NumberFormat nf = format();
    std::string bytes = StockListFileBytes(StockListKind::Stock, nf, list({{"100", "1", "", "0"}}));
    // The list has no comment, so the file ends in the three cells, or 12 bytes, of the bare mark.
    // Everything before them is the row block, to which other endings are attached below.
    const std::size_t block = bytes.size() - 12;
    // The same list takes all three reads, so each read must also replace the comment left by the
    // one before: " hi" has to become "".
    StockListData back;

    // Writes the mark in capitals over three cells. It ends in the middle of the third, so "hi"
    // follows in the same cell and must still be taken as the comment.
    CellWriter other;
    for (const char* group : {"<COM", "MENT", "S>hi"}) {
        std::string g(group);
        g.resize(16, ' ');
        other.write(PackCell(g, 0));
    }
    ASSERT_EQ(ReadStockListFile(bytes.substr(0, block) + other.bytes(), StockListKind::Stock, nf, back), 0);
    EXPECT_EQ(back.Comment, " hi");

    CellWriter plain;
    plain.write(PackCell("note            ", 0));
    ASSERT_EQ(ReadStockListFile(bytes.substr(0, block) + plain.bytes(), StockListKind::Stock, nf, back), 0);
    EXPECT_EQ(back.Comment, "");
    // A missing mark costs just the comment. The read succeeds and the row is kept.
    EXPECT_EQ(back.RowCount, 1);

    // No comment cells at all.
    ASSERT_EQ(ReadStockListFile(bytes.substr(0, block), StockListKind::Stock, nf, back), 0);
    EXPECT_EQ(back.Comment, "");
}

TEST(StockListFile, BrokenFilesGiveAnErrorAndAnEmptyList)
{
    const NumberFormat nf = format();
    const std::string good = StockListFileBytes(StockListKind::Stock, nf,
                                                list({{"6000", "12", "3", "45"}, {"3000", "1", "", "2"}}));
    // The stock block is 5 + 6 cells of start and header, 5 per row, and 5 for the end. The first
    // cut leaves 18 cells, two into the second row; the second leaves 21, right after both rows.
    // The last case zeroes cell 15, the fifth cell of the first row. Its replace() call passes the
    // length 4, since a literal of zero bytes would otherwise count as empty.
    const struct {
        const char* defect;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"cut in the second row", good.substr(0, 4 * (5 + 6 + 5 + 2))},
        {"cut before the end row", good.substr(0, 4 * (5 + 6 + 10))},
        {"garbage", std::string(64, '\x7f')},
        {"a row without its end cell", std::string(good).replace(4 * (5 + 6 + 4), 4, "\0\0\0\0", 4)},
    };
    for (const auto& c : cases) {
        // The list starts with a row and a comment, so the checks below show that a failed read
        // clears the old content and does not merely leave an empty list empty.
        StockListData l = list({{"1", "1", "", "0"}}, " old");
        EXPECT_NE(ReadStockListFile(c.bytes, StockListKind::Stock, nf, l), 0) << c.defect;
        EXPECT_EQ(l.RowCount, 0) << c.defect;
        EXPECT_EQ(l.Comment, "") << c.defect;
        EXPECT_EQ(l.Rows[0][0], "Size") << c.defect;
        // The cleared list is still usable as a table: the header stays and five rows follow it.
        EXPECT_EQ(l.Rows.size(), 6u) << c.defect;
    }
}

TEST(StockListStamp, EveryRowAndTheCommentCount)
{
    const NumberFormat nf = format();
    const StockListData base = list({{"6000", "12", "3", "45"}, {"3000", "1", "", "2"}}, " c");
    const std::string stamp = StockListStamp(StockListKind::Stock, nf, base);
    // Same values written otherwise, and blanks around the comment, keep the stamp.
    EXPECT_EQ(StockListStamp(StockListKind::Stock, nf,
                             list({{"6000.00", " 12", "3", "45.0"}, {"3000", "1", "", "2.00"}}, "c  ")),
              stamp);

    // Each list differs from the base in one respect: the comment, a blank against a 0, two values
    // swapped between rows, the row order, an extra blank row, or a cell that is not a number. The
    // last two show that "2x" and "2y" are told apart from each other as well, although neither is
    // a valid cost.
    const std::vector<StockListData> changed = {
        list({{"6000", "12", "3", "45"}, {"3000", "1", "", "2"}}, " d"),
        list({{"6000", "12", "3", "45"}, {"3000", "1", "0", "2"}}, " c"),
        // Swapping two values between rows keeps every column's sum.
        list({{"6000", "1", "3", "45"}, {"3000", "12", "", "2"}}, " c"),
        list({{"3000", "1", "", "2"}, {"6000", "12", "3", "45"}}, " c"),
        list({{"6000", "12", "3", "45"}, {"3000", "1", "", "2"}, {"", "", "", ""}}, " c"),
        list({{"6000", "12", "3", "45"}, {"3000", "1", "", "2x"}}, " c"),
        list({{"6000", "12", "3", "45"}, {"3000", "1", "", "2y"}}, " c"),
    };
    // Each new stamp is compared with all stamps before it, not just with the base. Seven changed
    // lists against a growing set make 28 comparisons.
    std::vector<std::string> seen{stamp};
    for (const StockListData& l : changed) {
        const std::string s = StockListStamp(StockListKind::Stock, nf, l);
        for (const std::string& other : seen)
            EXPECT_NE(s, other);
        seen.push_back(s);
    }
    // Marks count as text in the sample list.
    EXPECT_NE(StockListStamp(StockListKind::Sample, nf, list({{"100", "1", "", "A"}})),
              StockListStamp(StockListKind::Sample, nf, list({{"100", "1", "", "B"}})));
}

// Use is taken off Avail in the first list row with the same size and cost text. A task row
// without a match is added with a negative Avail, so the shortage shows in the list; the task's
// Max plays no part in the sums.
TEST(StockListUpdate, UsedStockIsWrittenOff)
{
    StockListData l = list({{"6000", "10", "", "45"}, {"3000", "5", "2", "20"}, {"6000", "3", "", "50"}});
    // Task stock: Size, Max, Use, Cost.
    const CellRows task = table({
        {"6000", "-1", "4", "45"},   // first row of that size and cost
        {"3000", "5", "0", "20"},    // unused
        {"6000", "8", "2", "50"},    // the second 6000 row, by its cost
        {"6000.00", "8", "7", "45"}, // matched as text: a new row
        {"2500", "2", "2", "9"},     // not listed
        {" 3000 ", "9", "", "20"},   // blank Use
    });
    // Traced: 10 - 4 = 6 and 3 - 2 = 1 on the two 6000 rows, then new rows with 0 - 7 = -7 and 0 -
    // 2 = -2. New rows get the task's size and cost and a blank Copy. A Use of 0 or blank adds
    // nothing, not even a row.
    WriteOffUsedStock(l, task, 6);
    EXPECT_EQ(filled(l), (std::vector<std::vector<std::string>>{{"6000", "6", "", "45"},
                                                                {"3000", "5", "2", "20"},
                                                                {"6000", "1", "", "50"},
                                                                {"6000.00", "-7", "", "45"},
                                                                {"2500", "-2", "", "9"}}));
    // Five filled rows need eight table rows: the header, the five, and two spare ones.
    EXPECT_EQ(l.Rows.size(), 8u);
}

// The number produced is the quantity less Left, with a blank Left counting as 0. List rows are
// found by size and mark together, so the two 1200 rows are kept apart by "A" and "B".
TEST(StockListUpdate, ProducedPiecesAreWrittenOff)
{
    StockListData l = list({{"1200", "10", "", "A"}, {"800", "4", "", ""}, {"1200", "2", "", "B"}});
    // Task pieces: Size, Q'ty, Left, Mark.
    const CellRows task = table({
        {"1200", "6", "", "B"},  // blank Left: all produced
        {"800", "5", "2", ""},   // 3 produced
        {"1200", "3", "3", "A"}, // none produced
        {"1200", "0", "", "A"},  // nothing asked
        {"500", "4", "1", "C"},  // not listed: 3 produced
    });
    // Traced: 1200 B gives 2 - 6 = -4, 800 gives 4 - (5 - 2) = 1, and the unlisted 500 starts at
    // -(4 - 1) = -3. Both task rows for 1200 A produce nothing, so its 10 stays.
    WriteOffProducedPieces(l, task, 5);
    EXPECT_EQ(
        filled(l),
        (std::vector<std::vector<std::string>>{
            {"1200", "10", "", "A"}, {"800", "1", "", ""}, {"1200", "-4", "", "B"}, {"500", "-3", "", "C"}}));
}

TEST(StockListUpdate, ReusableOffcutsAreReturnedFromTheMinimumUp)
{
    const NumberFormat nf = format();
    const int minimum = 50000; // 500.00
    const std::vector<LayoutOffcut> layouts = {
        {"2", "500"},    // exactly the minimum: returned onto the listed row
        {"3", "499.99"}, // just below: kept
        {"1", "1250.5"}, // not listed: a new row with cost 0
        {"4", "500"},    // the same size again
        {"1", "0"},      // no offcut
        {"5", ""},       // no offcut text
    };
    // The two layouts with a 500 offcut add 2 and 4 to the listed -1, giving 5. That row's cost of
    // 3 does not matter, so an offcut finds its row by size alone. The result 3 counts the layouts
    // returned, not the seven pieces or the two list rows touched.
    StockListData l = list({{"6000", "10", "", "45"}, {"500", "-1", "1", "3"}});
    EXPECT_EQ(ReturnReusableOffcuts(l, nf, layouts, minimum), 3);
    EXPECT_EQ(filled(l), (std::vector<std::vector<std::string>>{
                             {"6000", "10", "", "45"}, {"500", "5", "1", "3"}, {"1250.5", "1", "", "0"}}));

    // With no minimum every offcut of at least one unit counts.
    StockListData empty = list({});
    // At accuracy 2, "0.01" is one unit and "0.00" is none. A minimum of 0 therefore still does
    // not return offcuts of zero length.
    EXPECT_EQ(ReturnReusableOffcuts(empty, nf, {{"1", "0.01"}, {"1", "0.00"}}, 0), 1);
    EXPECT_EQ(filled(empty), (std::vector<std::vector<std::string>>{{"0.01", "1", "", "0"}}));
    // Nothing reusable leaves the list as it was.
    StockListData same = list({{"6000", "10", "", "45"}});
    EXPECT_EQ(ReturnReusableOffcuts(same, nf, {{"1", "499"}}, minimum), 0);
    EXPECT_EQ(filled(same), (std::vector<std::vector<std::string>>{{"6000", "10", "", "45"}}));
}

TEST(StockListUpdate, RepeatSuffixes)
{
    // The ending depends on the whole number and not on its last digit, so 21 gets "-th" like 4
    // does. The first write-off gets no count at all.
    const std::pair<int, const char*> cases[] = {
        {1, "?"}, {2, " (2-nd time)?"}, {3, " (3-rd time)?"}, {4, " (4-th time)?"}, {21, " (21-th time)?"}};
    for (const auto& [n, text] : cases)
        EXPECT_EQ(WriteOffRepeatSuffix(n), text);
}

} // namespace

// Unlike write-off, merging compares sizes and costs by value: "6000.00" at "45.0" joins "6000" at
// "45". Avail and Copy are summed, 10 - 3 = 7 and blank + 4 = 4, while the first row keeps its
// place and its own spelling of size and cost.
TEST(StockListMerge, EqualRowsAreFoldedIntoTheFirst)
{
    const NumberFormat nf = format();
    StockListData l = list({{"6000", "10", "", "45"},
                            {"3000", "-1", "2", "20"},
                            {"6000.00", "-3", "4", "45.0"}, // same values as row 1
                            {"6000", "1", "1", "50"},       // another cost
                            {"3000", "5", "", "20"}});
    MergeListRows(StockListKind::Stock, nf, l);
    EXPECT_EQ(filled(l), (std::vector<std::vector<std::string>>{
                             {"6000", "7", "4", "45"}, {"3000", "4", "2", "20"}, {"6000", "1", "1", "50"}}));
    // Five rows became three, so index 4 is the first one past the filled rows. It must be blank
    // and not hold text of a row that was folded away.
    EXPECT_EQ(l.Rows[4], (std::vector<std::string>{"", "", "", ""}));

    // Marks are compared as text.
    StockListData s = list({{"800", "1", "", "A"}, {"800", "2", "", "a"}, {"800", "3", "", "A"}});
    // The rows marked "A" add up to 1 + 3 = 4 across the "a" row between them. Two blank Copy
    // cells stay blank instead of becoming 0.
    MergeListRows(StockListKind::Sample, nf, s);
    EXPECT_EQ(filled(s),
              (std::vector<std::vector<std::string>>{{"800", "4", "", "A"}, {"800", "2", "", "a"}}));
}

TEST(StockListCopy, CopyRowsGoIntoTheTaskMatchedAsText)
{
    using Rows = std::vector<std::vector<std::string>>;
    // One copy run. The list's third column, Copy, is added to the second column of the task row
    // with the same size and cost or mark; the task's third column is left as it was.
    struct Case {
        const char* name;
        StockListKind kind;
        Rows list, task;
        // Largest number of filled task rows. It stops new rows, but a list row that matches an
        // existing task row is still added.
        int rowLimit;
        Rows expected;
        // Counts the list rows that have something to copy, including those that find no room: the
        // last case expects 3 although "600" ends up in notAdded.
        int copied;
        std::vector<std::string> notAdded;
    };
    const StockListKind K = StockListKind::Stock, S = StockListKind::Sample;
    // Blanks around a size or cost do not prevent a match, yet the task's own text is kept as
    // typed. A quantity that is not a number counts as 0, so "x" and 2 give 2, and -1 stays -1
    // whatever is added to it.
    const Case cases[] = {
        {"added to the matching row",
         K,
         {{"6000", "9", "3", "12.5"}},
         {{"6000", "2", "1", "12.5"}},
         100,
         {{"6000", "5", "1", "12.5"}},
         1,
         {}},
        {"sizes compared as text",
         K,
         {{"1200", "9", "3", "0"}},
         {{"1200.00", "2", "", "0"}},
         100,
         {{"1200.00", "2", "", "0"}, {"1200", "3", "", "0"}},
         1,
         {}},
        {"cost must match too",
         K,
         {{"6000", "9", "1", "5"}},
         {{"6000", "2", "", "4"}},
         100,
         {{"6000", "2", "", "4"}, {"6000", "1", "", "5"}},
         1,
         {}},
        {"blanks trimmed",
         K,
         {{" 6000", "9", " 2", "5 "}},
         {{"6000 ", "x", "", " 5"}},
         100,
         {{"6000 ", "2", "", " 5"}},
         1,
         {}},
        {"unlimited stays unlimited",
         K,
         {{"6000", "0", "4", "5"}},
         {{"6000", "-1", "", "5"}},
         100,
         {{"6000", "-1", "", "5"}},
         1,
         {}},
        {"rows without copy skipped",
         S,
         {{"800", "4", "", "A"}, {"900", "4", "0", "B"}},
         {},
         1000,
         {},
         0,
         {}},
        {"first match only, list order",
         S,
         {{"800", "1", "2", "A"}, {"800", "1", "3", "A"}},
         {{"800", "1", "", "A"}, {"800", "7", "", "A"}},
         1000,
         {{"800", "6", "", "A"}, {"800", "7", "", "A"}},
         2,
         {}},
        {"no room in the task",
         S,
         {{"800", "1", "2", "A"}, {"700", "1", "1", "B"}, {"600", "1", "1", ""}},
         {{"800", "1", "", "A"}},
         2,
         {{"800", "3", "", "A"}, {"700", "1", "", "B"}},
         3,
         {"600"}},
    };
    for (const Case& c : cases) {
        StockListData l = list(c.list);
        CellRows task = table(c.task);
        // Goes in as the number of filled task rows and comes back raised by the rows that were
        // added, so the slice below has to use the updated value.
        int count = int(c.task.size());
        const ListCopyResult r = CopyListToTask(c.kind, l, task, count, c.rowLimit);
        EXPECT_EQ(Rows(task.begin() + 1, task.begin() + 1 + count), c.expected) << c.name;
        // Room must remain below the filled rows: the header, count rows and two more, and six
        // rows at the least.
        EXPECT_GE(int(task.size()), std::max(6, count + 3)) << c.name;
        EXPECT_EQ(r.copiedRows, c.copied) << c.name;
        EXPECT_EQ(r.notAdded, c.notAdded) << c.name;
    }
}

TEST(StockListPrint, RowsGoSideBySideOnlyFromSixRows)
{
    // Joins the pieces of each line into one string, which makes whole pages easy to compare. Text
    // size and the head flag are lost on the way and are checked on single pieces.
    auto text = [](const std::vector<PrintLine>& lines) {
        std::vector<std::string> out;
        for (const PrintLine& line : lines) {
            std::string joined;
            for (const PrintPiece& p : line)
                joined += p.text;
            out.push_back(joined);
        }
        return out;
    };
    StockListData five = list({{"6000", "3", "", "12.5"},
                               {"1200.25", "-4", "", "0"},
                               {"1", "1", "", "1"},
                               {"2", "2", "", "2"},
                               {"3", "3", "", "3"}},
                              " offcuts");
    // The last argument asks for two columns side by side. Five rows are too few for that, so the
    // page comes out in one column anyway.
    const std::vector<PrintLine> one =
        StockListPrintLines(StockListKind::Stock, five, "material/m.stc", "12/12/2026", 2, true);
    const std::string m(5, ' ');
    const std::vector<std::string> expected{"",
                                            "",
                                            "",
                                            m + "Stock list: material/m.stc",
                                            m + "Comments:  offcuts",
                                            m + std::string(40, ' ') + "12/12/2026",
                                            "",
                                            m + "             Size       Cost   Avail ",
                                            "",
                                            m + "             6000       12.5      3  ",
                                            m + "          1200.25          0     -4  ",
                                            m + "                1          1      1  ",
                                            m + "                2          2      2  ",
                                            m + "                3          3      3  ",
                                            m,
                                            ""};
    EXPECT_EQ(text(one), expected);
    // The file name at 12 points, the heads in their own look.
    EXPECT_EQ(one[3][1], (PrintPiece{"Stock list: material/m.stc", false, 12}));
    EXPECT_TRUE(one[7][1].head);
    EXPECT_FALSE(one[9][0].head);

    StockListData samples = list({{"800", "10", "2", "A-1"},
                                  {"350", "-2", "", ""},
                                  {"1", "1", "", "Türe"},
                                  {"2", "2", "", "B"},
                                  {"3", "3", "", "C"},
                                  {"4", "4", "", "D"},
                                  {"5", "5", "", "E"}});
    // The number before the flag is the mark length in groups of four characters: 2 gives a mark
    // column 8 wide, and 3 in the last call gives 12. That call also passes false, which keeps
    // even seven rows in a single column.
    const std::vector<std::string> two =
        text(StockListPrintLines(StockListKind::Sample, samples, "s.spl", "d", 2, true));
    // Nine lines of heading, four lines for seven rows set two to a line, and a closing blank
    // line. The assertion stops the test before the indexes below could run past the end.
    ASSERT_EQ(two.size(), 14u);
    EXPECT_EQ(two[5], m + std::string(2 * 8 + 41, ' ') + "d");
    EXPECT_EQ(two[7], m + "    Mark            Size   Plan" + "     " + "    Mark            Size   Plan");
    EXPECT_EQ(two[9], m + "     A-1              800    10" + "     " + std::string(8, ' ') +
                          "              350    -2");
    // Rows run across the page, so the third and fourth share this line. "Türe" is five bytes in
    // UTF-8 but gets four blanks in front, which shows that the column is filled by characters and
    // not by bytes.
    EXPECT_EQ(two[10], m + "    Türe                1     1" + "     " + "       B                2     2");
    // The odd last row stands alone, still followed by the gap between the columns.
    EXPECT_EQ(two[12], m + "       E                5     5     ");
    EXPECT_EQ(two[13], "");
    // A longer mark widens its column.
    EXPECT_EQ(text(StockListPrintLines(StockListKind::Sample, samples, "s.spl", "d", 3, false))[7],
              m + std::string(8, ' ') + "Mark            Size   Plan");
}
