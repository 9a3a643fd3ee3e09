/*
 * Checks when the stamps of piece, stock and range tables and of results agree and when they
 * differ. Equal rows must give equal stamps, and a change to one field, the row order or the row
 * count must give a different one, even where the column totals agree.
 */
#include "workspace/core/ChangeStamps.h"

#include <gtest/gtest.h>

namespace {

TEST(ChangeStamps, TablesWithEqualTotalsButDifferentRowsDiffer)
{
    // Same piece count (6), same total length (1200) and same squares of the sizes.
    const std::vector<PieceStampRow> even = {{100, 2, ""}, {200, 2, ""}, {300, 2, ""}};
    const std::vector<PieceStampRow> uneven = {{100, 1, ""}, {200, 4, ""}, {300, 1, ""}};
    EXPECT_NE(PieceRowsStamp(even), PieceRowsStamp(uneven));
    EXPECT_EQ(PieceRowsStamp(even), PieceRowsStamp({{100, 2, ""}, {200, 2, ""}, {300, 2, ""}}));

    // Both tables hold 2 of 6000 and 2 of 3000, and the costs add up to 150 in both. Just the
    // pairing of cost and size differs, which a stamp made of column sums would miss.
    const std::vector<StockStampRow> stockA = {{6000, 2, 100}, {3000, 2, 50}};
    const std::vector<StockStampRow> stockB = {{6000, 2, 50}, {3000, 2, 100}};
    EXPECT_NE(StockRowsStamp(stockA), StockRowsStamp(stockB));
    EXPECT_NE(StockRowsStamp({{6000, -1, 0}}), StockRowsStamp({{6000, 1, 0}}));
    EXPECT_NE(RangeRowsStamp({{6000, 0}, {1000, 0}, {1000, 0}}),
              RangeRowsStamp({{6000, 0}, {1000, 0}, {2000, 0}}));
}

TEST(ChangeStamps, RowOrderMarksAndRowCountAllCount)
{
    const std::vector<PieceStampRow> rows = {{100, 1, "A"}, {200, 1, "B"}};
    EXPECT_NE(PieceRowsStamp(rows), PieceRowsStamp({{200, 1, "B"}, {100, 1, "A"}}));
    EXPECT_NE(PieceRowsStamp(rows), PieceRowsStamp({{100, 1, "B"}, {200, 1, "A"}}));
    // The extra row holds zeros and an empty mark, so it would add nothing to a sum and has to
    // show as a row.
    EXPECT_NE(PieceRowsStamp(rows), PieceRowsStamp({{100, 1, "A"}, {200, 1, "B"}, {0, 0, ""}}));
    // A mark cannot imitate the rows that follow it.
    EXPECT_NE(PieceRowsStamp({{100, 1, "A;200,1,1:B"}}), PieceRowsStamp({{100, 1, "A"}, {200, 1, "B"}}));
    // Unreadable values stand as themselves.
    EXPECT_NE(PieceRowsStamp({{-555555555, 1, ""}}), PieceRowsStamp({{0, 1, ""}}));
}

TEST(ChangeStamps, ResultStampIsEmptyUnlessTheResultIsCurrent)
{
    ResultFigures r;
    r.utilization = 9000;
    r.layouts = 2;
    r.cost = "10.00";
    EXPECT_EQ(ResultStampText(r), "");
    // The figures stay as they were; setting this flag alone turns the empty stamp into a real
    // one.
    r.current = true;
    const std::string stamp = ResultStampText(r);
    EXPECT_FALSE(stamp.empty());
    r.cost = "10.50";
    EXPECT_NE(ResultStampText(r), stamp);
}

} // namespace
