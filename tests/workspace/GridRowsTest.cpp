/*
 * Exercises the row operations of a list grid: deleting, inserting, clearing, fitting, merging,
 * sorting, validating and scrolling. A List pairs a grid, whose row 0 holds the heads, with a
 * count of filled rows that starts at row 1. The editing functions receive that count and change
 * it together with the grid, so the tests check both. Where a message box can appear, a
 * ScriptedDialogs object must exist first; it supplies the answers queued before a call and
 * records the texts shown.
 */
#include "workspace/GridRows.h"

#include "toolkit/Dialogs.h"
#include "toolkit/StringGrid.h"

#include <QLineEdit>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using toolkit::DialogKind;

namespace {

using Rows = std::vector<std::vector<std::string>>;

// A four-column list grid filled with rows (row 0 = heads), sized like its owner sizes it.
struct List {
    StringGrid grid{4, 6};
    int count = 0;
    explicit List(const Rows& rows)
    {
        grid.resize(300, 400);
        count = int(rows.size());
        // The sum is the head row, the filled rows and two spare ones: ten rows give 13 grid rows,
        // indexes 0 to 12. Short lists get MinGridRows instead.
        grid.setRows(std::max(MinGridRows, count + 3));
        Rows all{{"Size", "Q'ty", "Left", "Mark"}};
        all.insert(all.end(), rows.begin(), rows.end());
        grid.fromRows(all);
    }
    // The filled rows as texts.
    Rows filled() const
    {
        // Reading is bounded by count, not by what the grid holds, so a count that is off by one
        // shows up as a missing or an extra row when the result is compared.
        Rows out;
        for (int r = 1; r <= count; ++r) {
            std::vector<std::string> row;
            for (int c = 0; c < 4; ++c)
                row.push_back(grid.cellText(c, r));
            out.push_back(row);
        }
        return out;
    }
    // Nothing is left below the list.
    bool blankBelow() const
    {
        // Catches copies of the last rows that stay behind when a list closes up but its old tail
        // is not blanked. The 3 is the index of the last of the four columns.
        for (int r = count + 1; r < grid.rows(); ++r)
            if (!RowBlank(grid, r, 3))
                return false;
        return true;
    }
};

TEST(GridRows, DeleteClosesUpAndAsksWhenTold)
{
    toolkit::ScriptedDialogs dialogs;
    List l({{"100", "1", "", "A"}, {"200", "2", "", "B"}, {"300", "3", "", "C"}});
    // The cursor sits on the last filled row, which is the one deleted. It keeps its index 3,
    // although the list now ends at row 2.
    l.grid.moveTo(0, 3);
    EXPECT_TRUE(DeleteGridRow(l.grid, 3, 3, l.count, false));
    EXPECT_EQ(l.count, 2);
    EXPECT_EQ(l.grid.curRow(), 3); // the row after the list
    EXPECT_TRUE(l.blankBelow());

    // An answer is used up by the next question, so it is queued just before the call. The
    // deletion above passed false and asked nothing, which is why just two questions are in the
    // record at the end.
    dialogs.setNextAnswer(toolkit::mrCancel);
    EXPECT_FALSE(DeleteGridRow(l.grid, 1, 3, l.count, true));
    EXPECT_EQ(l.count, 2);
    dialogs.setNextAnswer(toolkit::mrOk);
    EXPECT_TRUE(DeleteGridRow(l.grid, 1, 3, l.count, true));
    EXPECT_EQ(l.filled(), (Rows{{"200", "2", "", "B"}}));
    EXPECT_EQ(dialogs.messages(), (QStringList{"Delete table row ?", "Delete table row ?"}));

    // One row is left at this point, so row 2 is already outside the list and must be refused
    // without touching count.
    EXPECT_FALSE(DeleteGridRow(l.grid, 2, 3, l.count, false)); // below the list
    EXPECT_EQ(l.count, 1);
    // The head row is never closed up into.
    EXPECT_FALSE(DeleteGridRow(l.grid, 0, 3, l.count, false));
    EXPECT_EQ(l.grid.cellText(0, 0), "Size");
    EXPECT_EQ(l.count, 1);
}

TEST(GridRows, InsertOpensARowAboveAFilledOne)
{
    toolkit::ScriptedDialogs dialogs;
    List l({{"100", "1", "", "A"}, {"200", "2", "", "B"}});
    // Taken before the call because a successful insertion also lengthens the grid by one row,
    // keeping the spare room below the list.
    int rows = l.grid.rows();
    EXPECT_TRUE(InsertGridRow(l.grid, 2, 3, l.count));
    EXPECT_EQ(l.count, 3);
    EXPECT_EQ(l.grid.rows(), rows + 1);
    EXPECT_EQ(l.filled(), (Rows{{"100", "1", "", "A"}, {"", "", "", ""}, {"200", "2", "", "B"}}));
    EXPECT_TRUE(dialogs.messages().isEmpty());

    // On the blank row: nothing.
    EXPECT_FALSE(InsertGridRow(l.grid, 2, 3, l.count));
    EXPECT_EQ(l.count, 3);
    // Below the list: no room.
    EXPECT_FALSE(InsertGridRow(l.grid, 4, 3, l.count));
    // The record holds exactly one text, which also proves that the refusal on the blank row
    // before it was silent.
    EXPECT_EQ(dialogs.messages(), QStringList{"Not enough room in the list"});
    EXPECT_EQ(dialogs.shown().back().kind, DialogKind::Confirmation);
}

TEST(GridRows, ClearAlwaysLeavesSixRowsAndTheCursorAtTheStart)
{
    List empty({});
    // Twelve rows and a cursor far down give the clearing something to undo: even with a count of
    // 0 it must shrink the grid and bring the cursor home.
    empty.grid.setRows(12);
    empty.grid.moveTo(2, 9);
    ClearGridRows(empty.grid, 3, 1, 1, empty.count);
    EXPECT_EQ(empty.count, 0);
    EXPECT_EQ(empty.grid.rows(), 6);
    EXPECT_EQ(empty.grid.curRow(), 1);
    EXPECT_EQ(empty.grid.curCol(), 0);

    Rows ten;
    for (int i = 1; i <= 10; ++i)
        ten.push_back({std::to_string(i * 100), "1", "", ""});
    List all(ten);
    // The end of the range, row 11, is one past the ten filled rows but still inside the 13-row
    // grid, so the whole list is cleared.
    ClearGridRows(all.grid, 3, 1, all.count + 1, all.count);
    EXPECT_EQ(all.count, 0);
    EXPECT_EQ(all.grid.rows(), 6);
    EXPECT_TRUE(all.blankBelow());
}

TEST(GridRows, ClearKeepsTheRowsThatStayFilled)
{
    Rows ten;
    for (int i = 1; i <= 10; ++i)
        ten.push_back({std::to_string(i * 100), "1", "", ""});

    // The tail of a long list: the rows above stay, and the grid keeps room for them.
    List tail(ten);
    // The range 8 to 11 includes one blank row. Count may drop by the three filled rows alone: 10
    // becomes 7, not 6.
    ClearGridRows(tail.grid, 3, 8, 11, tail.count);
    EXPECT_EQ(tail.count, 7);
    EXPECT_GE(tail.grid.rows(), tail.count + 3);
    EXPECT_EQ(tail.grid.cellText(0, 7), "700");
    EXPECT_TRUE(tail.blankBelow());

    // A middle part: the rows below close up.
    List middle(ten);
    // Rows 200 and 300 go, so everything below moves up by two: 400 lands in row 2 and 1000 moves
    // from row 10 to row 8.
    ClearGridRows(middle.grid, 3, 2, 3, middle.count);
    EXPECT_EQ(middle.count, 8);
    EXPECT_EQ(middle.grid.cellText(0, 2), "400");
    EXPECT_EQ(middle.grid.cellText(0, 8), "1000");
    EXPECT_TRUE(middle.blankBelow());

    // A range past the grid clears nothing and loses nothing.
    List past(ten);
    // Row 99 does not exist in a 13-row grid. The request is dropped as a whole rather than cut
    // down to the rows that do exist.
    ClearGridRows(past.grid, 3, 1, 99, past.count);
    EXPECT_EQ(past.count, 10);
    EXPECT_EQ(past.grid.cellText(0, 10), "1000");
}

TEST(GridRows, FitTakesTheCurrentRowIntoTheList)
{
    List l({{"100", "1", "", ""}});
    l.grid.moveTo(0, 2);
    FitRowCount(l.grid, l.count);
    EXPECT_EQ(l.count, 1); // blank current cell
    // Filling the cell at the cursor is what lets the next call count row 2 as part of the list.
    l.grid.setCell(0, 2, "250");
    FitRowCount(l.grid, l.count);
    EXPECT_EQ(l.count, 2);
    // Two filled rows would need 2 + 3 = 5 grid rows, yet the grid does not go below six.
    EXPECT_EQ(l.grid.rows(), 6);
    // With nine rows the last index is 8, so rows 3 to 7 can be filled. Fitting with the cursor on
    // row 7 then gives count 7 and 7 + 3 = 10 grid rows.
    l.grid.setRows(9);
    for (int i = 0; i < 5; ++i)
        l.grid.setCell(0, 3 + i, "1");
    l.grid.moveTo(0, 7);
    FitRowCount(l.grid, l.count);
    EXPECT_EQ(l.count, 7);
    EXPECT_EQ(l.grid.rows(), 10);
}

TEST(GridRows, DropsEmptiedRows)
{
    List l({{"100", "1", "", "A"}, {"", "", "7", ""}, {"", "5", "", ""}, {"300", "3", "", ""}});
    l.grid.moveTo(1, 2);
    // Blank apart from the skipped column 2: the row closes up.
    EXPECT_TRUE(DropRowIfEmpty(l.grid, 2, 3, l.count));
    EXPECT_EQ(l.count, 3);
    l.grid.moveTo(1, 2); // now the row with only a quantity
    // A quantity is enough to keep the row here, while DropEmptyRows below removes the same row.
    // The two functions apply different ideas of an empty row.
    EXPECT_FALSE(DropRowIfEmpty(l.grid, 2, 3, l.count));

    // Leaving the table: a row with a quantity but neither size nor mark goes.
    DropEmptyRows(l.grid, 3, 3, l.count);
    EXPECT_EQ(l.filled(), (Rows{{"100", "1", "", "A"}, {"300", "3", "", ""}}));
}

TEST(GridRows, MergesDuplicatePieces)
{
    NumberFormat nf;
    // This layout merges on the size in column 0 and the mark in column 3, and adds up columns 1
    // and 2. The stock layout further down has its first 3 one place earlier, and there column 3
    // is compared as a number.
    MergeColumns pieces{0, NoColumn, 3, 1, 2, NoColumn, 3};
    List l({{"2.5", "1", "1", "A"},
            {"100", "4", "", "A"},
            {"2.50", "2", "", " A "},
            {"2.5", "3", "-1", "B"},
            {"x", "1", "", "A"},
            {"x", "1", "", "A"},
            {"100", "6", "", "A"}});
    MergeDuplicateRows(l.grid, nf, pieces, l.count);
    // Sizes match by value and marks without outer spaces, so 2.5 and 2.50 join: 1 + 2 = 3. The
    // two 100 rows give 4 + 6 = 10 at the place of the first one. Rows whose size cannot be read,
    // such as x, stay apart even when identical.
    EXPECT_EQ(l.filled(), (Rows{{"2.5", "3", "1", "A"},
                                {"100", "10", "", "A"},
                                {"2.5", "3", "-1", "B"},
                                {"x", "1", "", "A"},
                                {"x", "1", "", "A"}}));
    EXPECT_TRUE(l.blankBelow());
}

TEST(GridRows, MergingManyEqualRowsLeavesOne)
{
    NumberFormat nf;
    Rows many(3000, {"6000", "1", "", "10"});
    List l(many);
    // Row 2500 disappears in the merge, so the cursor cannot stay where it is.
    l.grid.moveTo(0, 2500);
    MergeDuplicateRows(l.grid, nf, MergeColumns{0, 3, NoColumn, 1, 2, NoColumn, 3}, l.count);
    EXPECT_EQ(l.filled(), (Rows{{"6000", "3000", "", "10"}}));
    EXPECT_TRUE(l.blankBelow());
    EXPECT_EQ(l.grid.curRow(), 2); // the cursor comes up to the row after the list
}

TEST(GridRows, MergesStockAndKeepsUnlimited)
{
    NumberFormat nf;
    MergeColumns stock{0, 3, NoColumn, 1, 2, NoColumn, 3};
    List l({{"6000", "-1", "", "10"},
            {"6000", "-1", "", "10.00"},
            {"6000", "5", "", "10"},
            {"6000", "5", "", "12"},
            {"6000", "2", "", ""},
            {"4000", "3", "", "8"},
            {"4000", "-1", "", "8"},
            {"3000", "1", "2", "1"},
            {"3000", "1", "-2", "1"}});
    MergeDuplicateRows(l.grid, nf, stock, l.count);
    // A quantity of -1 means unlimited and swallows any number it meets, whichever comes first:
    // -1, -1 and 5 stay -1, and 3 followed by -1 becomes -1. Costs 10 and 10.00 are equal, but a
    // blank cost matches none of the others. In the last pair column 2 sums to 2 - 2 = 0, which is
    // written as blank.
    EXPECT_EQ(l.filled(), (Rows{{"6000", "-1", "", "10"},
                                {"6000", "5", "", "12"},
                                {"6000", "2", "", ""},
                                {"4000", "-1", "", "8"},
                                {"3000", "2", "", "1"}}));
}

TEST(GridRows, SortsByNumberAndReversesASortedColumn)
{
    toolkit::ScriptedDialogs dialogs;
    NumberFormat nf;
    List l({{"300", "1", "", "C"}, {"100", "2", "", "A"}, {"200", "3", "", "B"}, {"100", "4", "", "D"}});
    // Row count 100 < row 1 300: ascending.
    EXPECT_TRUE(SortRowsByNumber(l.grid, nf, nf.sizeAccuracy, 0, l.count, 3));
    // The two rows of size 100 keep their earlier order, quantity 2 before quantity 4.
    EXPECT_EQ(
        l.filled(),
        (Rows{{"100", "2", "", "A"}, {"100", "4", "", "D"}, {"200", "3", "", "B"}, {"300", "1", "", "C"}}));
    EXPECT_EQ(l.grid.curRow(), 1);
    // Now the last row, 300, is not below the first, 100, so the same call sorts downwards.
    EXPECT_TRUE(SortRowsByNumber(l.grid, nf, nf.sizeAccuracy, 0, l.count, 3));
    EXPECT_EQ(l.filled()[0][0], "300");
    EXPECT_EQ(l.filled()[3][0], "100");
    EXPECT_TRUE(dialogs.messages().isEmpty());

    // A quantity column at accuracy 0 sorts numerically, not as text.
    List q({{"1", "10", "", ""}, {"2", "9", "", ""}, {"3", "100", "", ""}});
    EXPECT_TRUE(SortRowsByNumber(q.grid, nf, 0, 1, q.count, 3));
    EXPECT_EQ(q.filled()[0][1], "100");
    EXPECT_EQ(q.filled()[2][1], "9");
}

TEST(GridRows, SortStopsAtAnUnreadableCell)
{
    toolkit::ScriptedDialogs dialogs;
    NumberFormat nf;
    List l({{"300", "1", "", ""}, {"", "2", "", ""}, {"100", "3", "", ""}});
    Rows before = l.filled();
    EXPECT_FALSE(SortRowsByNumber(l.grid, nf, nf.sizeAccuracy, 0, l.count, 3));
    // Nothing may move before the whole column has proved readable. The cursor goes to the blank
    // cell in row 2 so the user sees what to fill in.
    EXPECT_EQ(l.filled(), before);
    EXPECT_EQ(l.grid.curRow(), 2);
    EXPECT_EQ(l.grid.curCol(), 0);
    EXPECT_EQ(dialogs.messages(), QStringList{"Not all data present in\rthis column for sorting"});

    List one({{"abc", "1", "", ""}});
    EXPECT_FALSE(SortRowsByNumber(one.grid, nf, nf.sizeAccuracy, 0, one.count, 3));
    EXPECT_EQ(dialogs.messages().size(), 1); // a list of one row is never sorted nor checked
}

TEST(GridRows, SortsMarksWithBlanksFirst)
{
    toolkit::ScriptedDialogs dialogs;
    NumberFormat nf;
    List l({{"1", "1", "", "b"}, {"2", "1", "", ""}, {"3", "1", "", "B"}, {"4", "1", "", "ab"}});
    // Last "ab" <= first "b": ascending, byte-wise.
    EXPECT_TRUE(SortRowsByText(l.grid, nf, 3, 3, l.count));
    std::vector<std::string> marks;
    for (const auto& r : l.filled())
        marks.push_back(r[3]);
    // Byte order puts capitals before small letters, so B precedes ab.
    EXPECT_EQ(marks, (std::vector<std::string>{"", "B", "ab", "b"}));

    List bad({{"1", "1", "", "A"}, {"2", "1", "", "A B"}});
    // A mark with a space inside is refused, and that stops the sort. The single message belongs
    // to this list, since the first sort showed none.
    EXPECT_FALSE(SortRowsByText(bad.grid, nf, 3, 3, bad.count));
    EXPECT_EQ(dialogs.messages().size(), 1);
}

TEST(GridRows, RefusedCellsTakeTheCursorAndShowTheRangeOnce)
{
    toolkit::ScriptedDialogs dialogs;
    NumberFormat nf;
    List l({{"12.345", "1", "", ""}, {"100", "x", "", "TOO LONG"}});
    l.grid.moveTo(3, 1);
    // Three decimals are too fine for an accuracy of 0.01. The first refusal returns 1 and appends
    // a question mark; repeating the check on the marked text returns 2 and adds an exclamation
    // mark.
    EXPECT_EQ(ValidateGridCell(l.grid, nf, nf.sizeAccuracy, 1, 2000000000, 0, 1, true), 1);
    EXPECT_EQ(l.grid.cellText(0, 1), "12.345?");
    EXPECT_EQ(l.grid.curCol(), 0);
    EXPECT_EQ(l.grid.curRow(), 1);
    EXPECT_EQ(ValidateGridCell(l.grid, nf, nf.sizeAccuracy, 1, 2000000000, 0, 1, true), 2);
    EXPECT_EQ(l.grid.cellText(0, 1), "12.345?!");
    ASSERT_EQ(dialogs.messages().size(), 2);
    EXPECT_TRUE(dialogs.messages()[0].startsWith("Decimal value to 0.01 accuracy"));
    EXPECT_EQ(dialogs.shown()[0].kind, DialogKind::Error);

    // Without messages the cursor stays and nothing is shown.
    EXPECT_EQ(ValidateGridCell(l.grid, nf, 0, 0, 5000, 1, 2, false), 1);
    EXPECT_EQ(l.grid.cellText(1, 2), "x?");
    EXPECT_EQ(l.grid.curRow(), 1);
    // The text is exactly eight characters long, so the length is allowed and it is the space that
    // gets it refused.
    EXPECT_EQ(ValidateMarkCell(l.grid, nf, 3, 2, true), 1);
    EXPECT_EQ(l.grid.cellText(3, 2), "TOO LONG?");
    EXPECT_EQ(l.grid.curRow(), 2);
    EXPECT_EQ(dialogs.messages().back(), "Mark length maximum: 8 symbols.\rSpaces are not allowed");

    // Corrected text loses its marks.
    l.grid.setCell(0, 1, " 12.34?! ");
    EXPECT_EQ(ValidateGridCell(l.grid, nf, nf.sizeAccuracy, 1, 2000000000, 0, 1, true), 0);
    EXPECT_EQ(l.grid.cellText(0, 1), "12.34");
}

TEST(GridRows, EditValuesBecomeZeroWhenEmpty)
{
    toolkit::ScriptedDialogs dialogs;
    NumberFormat nf;
    QLineEdit edit;
    edit.setText("  ");
    // Blank input counts as zero and is written back as such, instead of being refused like other
    // unreadable text.
    EXPECT_EQ(ValidateEditValue(edit, nf, 2, 0, 2000000000, true), 0);
    EXPECT_EQ(edit.text(), "0");
    edit.setText("3.5x");
    EXPECT_EQ(ValidateEditValue(edit, nf, 2, 0, 2000000000, true), 1);
    EXPECT_EQ(edit.text(), "3.5x?");
    EXPECT_EQ(ValidateEditValue(edit, nf, 2, 0, 2000000000, true), 2);
    EXPECT_EQ(edit.text(), "3.5x?!");
    EXPECT_EQ(dialogs.messages().size(), 2);
    edit.setText("3.50");
    EXPECT_EQ(ValidateEditValue(edit, nf, 2, 0, 2000000000, true), 0);
    // Accepted input is rewritten in its shortest form, so the trailing zero goes.
    EXPECT_EQ(edit.text(), "3.5");
}

TEST(GridRows, ScrollBringsTheCurrentRowIntoView)
{
    StringGrid grid(2, 60);
    grid.resize(200, 150);
    grid.show();
    grid.moveTo(0, 50);
    ScrollRowIntoView(grid);
    // Going down, it is enough that row 50 lies between the first and the last visible row. Going
    // back up, row 3 must become the top row exactly.
    EXPECT_LE(grid.topRow(), 50);
    EXPECT_GE(grid.topRow() + grid.visibleRows() - 1, 50);
    grid.moveTo(0, 3);
    ScrollRowIntoView(grid);
    EXPECT_EQ(grid.topRow(), 3);
}

} // namespace
