/*
 * Checks the ranges of conditional formats and validations as bare rectangles, with no workbook
 * behind them: whether a block with open sides meets a range, how a range shifted past the sheet's
 * edge is cut, and which pieces a list holds after a block is cut out or moved. Ranges go in and
 * come out as A1 text through Area and Name, so a failure shows cell names. The pieces are
 * compared in list order, so a change of that order fails too.
 */
#include "xls/sheet/CellBlocks.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// The range arithmetic of conditional formats and validations: cutting a block out of ranges and
// moving the part inside a block.

namespace {

// 0-based corners from A1 text such as "B2:F10".
TCondRange Area(const char* text)
{
    // Letters count in base 26 without a zero digit: "AA" gives 1 * 26 + 1 = 27, which --col turns
    // into index 26. A row number must follow, as std::stoi throws without one.
    auto cell = [](const std::string& s, int& row, int& col) {
        std::size_t i = 0;
        col = 0;
        while (i < s.size() && s[i] >= 'A' && s[i] <= 'Z')
            col = col * 26 + (s[i++] - 'A' + 1);
        row = std::stoi(s.substr(i)) - 1;
        --col;
    };
    const std::string t = text;
    const auto colon = t.find(':');
    int r1, c1, r2, c2;
    cell(t.substr(0, colon), r1, c1);
    cell(colon == std::string::npos ? t : t.substr(colon + 1), r2, c2);
    return {r1, c1, r2, c2};
}

// Reverses Area. A single cell still gets both corners, so B4 comes out as "B4:B4", as the
// expected lists below spell it.
std::string Name(const TCondRange& r)
{
    auto cell = [](int row, int col) {
        std::string letters;
        // Letters come from the right, and c - 1 makes up for the missing zero digit: 27 gives A,
        // then (27 - 1) / 26 = 1 gives the A before it.
        for (int c = col + 1; c > 0; c = (c - 1) / 26)
            letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
        return letters + std::to_string(row + 1);
    };
    return cell(r.firstRow, r.firstColumn) + ":" + cell(r.lastRow, r.lastColumn);
}

std::vector<std::string> Names(const TCondRangeList& list)
{
    std::vector<std::string> out;
    for (const TCondRange& r : list.Ranges())
        out.push_back(Name(r));
    return out;
}

TEST(CellBlocks, OpenBoundsIntersection)
{
    const TCondRange r = Area("C3:E5"); // rows 2..4, columns 2..4
    struct Row {
        // A bound of -1 leaves that side open. The last column stands before the last row, so {-1,
        // -1, 2, 1} ends at column C and row 2: it shares column C with the range but stops one
        // row above it.
        int r1, c1, c2, r2;
        bool meets;
    };
    const Row rows[] = {
        {-1, -1, -1, -1, true}, // the whole sheet
        {5, -1, -1, -1, false}, // from row 6 down
        {4, -1, -1, -1, true},  // from row 5 down
        {-1, 5, -1, -1, false}, // from column F right
        {-1, -1, 1, -1, false}, // up to column B
        {-1, -1, 2, 1, false},  // up to row 2
        {0, 0, 2, 2, true},     // A1:C3 touches C3
        {0, 5, 9, 9, false},    // beside it
    };
    for (const Row& x : rows)
        EXPECT_EQ(r.Intersects(x.r1, x.c1, x.c2, x.r2), x.meets)
            << x.r1 << " " << x.c1 << " " << x.c2 << " " << x.r2;
}

TEST(CellBlocks, OffsetKeepsWhatStaysOnTheSheet)
{
    // Rows 1..3 less 2 are -1..1, cut to 0..1; less 4 they are -3..-1, so nothing is left and
    // Offset returns false.
    TCondRange up = Area("B2:C4");
    EXPECT_TRUE(up.Offset(-2, 0));
    EXPECT_EQ(Name(up), "B1:C2") << "first row raised to the sheet's top";
    TCondRange gone = Area("B2:C4");
    EXPECT_FALSE(gone.Offset(-4, 0));
    TCondRange down = Area("A65530:A65535");
    EXPECT_TRUE(down.Offset(3, 0));
    EXPECT_EQ(Name(down), "A65533:A65536") << "cut at the sheet's last row, not wrapped";
    TCondRange past = Area("A65530:A65535");
    EXPECT_FALSE(past.Offset(10, 0));
}

TEST(CellBlocks, CutAndMoveBlocks)
{
    struct Row {
        const char* name;
        std::vector<const char*> ranges;
        std::function<void(TCondRangeList&)> change;
        std::vector<std::string> after;
    };
    const std::vector<Row> rows = {
        {"columns C:D cut out of B2:F10",
         {"B2:F10"},
         [](TCondRangeList& l) { l.DeleteBlock(-1, 2, 3, -1); },
         {"E2:F10", "B2:B10"}},
        {"and the columns behind moved back by two",
         {"B2:F10"},
         [](TCondRangeList& l) {
             l.DeleteBlock(-1, 2, 3, -1);
             // The cut left E2:F10 and B2:B10. The move takes E2:F10 out and appends its new
             // place, so C2:D10 comes after B2:B10.
             l.MoveBlock(-1, 4, -2, 0, -1, -1);
         },
         {"B2:B10", "C2:D10"}},
        {"a block covering the range removes it",
         {"B2:C3", "H8:H9"},
         [](TCondRangeList& l) { l.DeleteBlock(0, 0, 5, 5); },
         {"H8:H9"}},
        {"a block starting at the range's first column leaves nothing to its left",
         {"B2:D4"},
         [](TCondRangeList& l) { l.DeleteBlock(2, 1, 1, 2); },
         {"B2:D2", "C3:D4", "B4:B4"}},
        {"rows inserted above move the range down",
         {"B2:C3"},
         [](TCondRangeList& l) { l.MoveBlock(1, -1, 0, 2, -1, -1); },
         {"B4:C5"}},
        {"a partial block moves only the part inside it",
         {"A1:C3"},
         [](TCondRangeList& l) { l.MoveBlock(1, 1, 0, 1, 1, -1); },
         {"A1:C1", "C2:C3", "A2:A3", "B3:B4"}},
        {"moved up past row 1",
         {"B1:B3"},
         [](TCondRangeList& l) { l.MoveBlock(-1, -1, 0, -2, -1, -1); },
         {"B1:B1"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TCondRangeList list;
        for (const char* a : r.ranges)
            list.AddRange(Area(a));
        r.change(list);
        EXPECT_EQ(Names(list), r.after);
        if (list.IsEmpty())
            continue;
        TCondRange bounds = list.GetRange(0);
        for (const TCondRange& x : list.Ranges())
            bounds.Union(x);
        EXPECT_EQ(*list.Bounds(), bounds) << "bounds recomputed";
    }
    TCondRangeList empty;
    empty.AddRange(Area("A1:A2"));
    // Open on all four sides, the block is the whole sheet. An emptied list has no bounds to
    // dereference, which is why the loop skips that comparison for one.
    empty.DeleteBlock(-1, -1, -1, -1);
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_FALSE(empty.Bounds());
}

} // namespace
