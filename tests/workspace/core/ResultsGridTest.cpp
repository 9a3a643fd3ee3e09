/*
 * Builds small cutting results by hand and checks the text made from them. PieceLine writes the
 * pieces on one stock item in the chosen format, and BuildResultsGrid gathers stock items into
 * rows by layout and variant, adds up the figures and stores per-row data back into the RunData
 * for later use. The fixtures fill the arrays first and then call the preparing functions, because
 * the grid and the lines read what these leave behind. Arrays count from 1.
 */
#include "workspace/core/ResultsGrid.h"

#include "workspace/core/NumberText.h"
#include "workspace/core/RunData.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// One decimal for sizes and two for costs, so a stored length of 555 reads as 55.5 and a cost of
// 500 as 5.
NumberFormat OneDecimal()
{
    NumberFormat nf;
    nf.sizeAccuracy = 1;
    nf.costAccuracy = 2;
    nf.update();
    return nf;
}

// Pieces 55.5 twice and 77.7 once, all on stock item 1.
std::unique_ptr<RunData> ThreePieces(const std::string& shortMark = "", const std::string& longMark = "")
{
    auto d = std::make_unique<RunData>();
    d->PartGrCount = 2;
    d->Block.PartGrLth[1] = 555;
    d->Block.PartGrLth[2] = 777;
    d->Block.PartGrQty[1] = 2;
    d->Block.PartGrQty[2] = 1;
    d->PartGrMark[1] = shortMark;
    d->PartGrMark[2] = longMark;
    d->PartItemCount = 3;
    // Index 0 is a filler, so that the index matches the piece number.
    const int groups[] = {0, 1, 1, 2};
    for (int p = 1; p <= 3; ++p) {
        d->Block.PartItemGroup[p] = int16_t(groups[p]);
        d->Block.PartItemStock[p] = 1;
    }
    d->StockItemCount = 1;
    // Has to follow the filling of groups and pieces; the lines expect the 77.7 of piece 3 before
    // the two 55.5.
    SortPartsByLength(*d);
    return d;
}

// Formats 0 and 1 repeat equal pieces, the later ones write a size once with its count. The listed
// formats from 2 to 11 leave out the count of a single piece, while 12 and 13 write it as "*1".
TEST(PieceLine, FormatsWriteThePiecesOfOneStockLongestFirst)
{
    const NumberFormat nf = OneDecimal();
    const auto d = ThreePieces();
    const struct {
        int format;
        const char* line;
    } cases[] = {
        {0, " 77.7    55.5    55.5"}, {1, " 77.7  55.5  55.5"},   {2, " 77.7    55.5 x 2"},
        {3, " 77.7    55.5 x2"},      {5, " 77.7  55.5x2"},       {8, " 77.7  55.5*2"},
        {11, " 77.7  55.5-2"},        {12, " 77.7 *1   55.5 *2"}, {13, " 77.7 *1 + 55.5 *2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PieceLine(*d, nf, {c.format, 0, false}, 1), c.line) << "format " << c.format;
    // No pieces on another stock item: the line is the single blank.
    EXPECT_EQ(PieceLine(*d, nf, {2, 0, false}, 2), " ");
}

// Here the count is written even when it is 1, as in "77.7,1", so a reader of the text finds a
// size and a count in turn. Format 0 has no counts and repeats the size.
TEST(PieceLine, CommaSeparatedFormKeepsItsTrailingSeparatorAndCountsEveryPiece)
{
    const NumberFormat nf = OneDecimal();
    const auto d = ThreePieces();
    EXPECT_EQ(PieceLine(*d, nf, {0, 0, true}, 1), " 77.7,  55.5,  55.5,  ");
    EXPECT_EQ(PieceLine(*d, nf, {4, 0, true}, 1), " 77.7,1,  55.5,2,  ");
}

// The second number of the format selects what is shown: 1 the mark, 2 mark and size, 3 the count
// first, then the size and the mark in brackets. The outer blanks of the mark "  B7 " do not reach
// the line.
TEST(PieceLine, ShowFormatsWriteMarksAndTurnTheSignRoundWhenCountsComeFirst)
{
    const NumberFormat nf = OneDecimal();
    const auto d = ThreePieces("  B7 ", "A1");
    EXPECT_EQ(PieceLine(*d, nf, {7, 1, false}, 1), " A1   B7 *2");
    EXPECT_EQ(PieceLine(*d, nf, {4, 2, false}, 1), " A1=77.7   B7=55.5 x2");
    // The sign " *" of "B7 *2" turns into "* " here, so the blank still separates it from the
    // neighbouring text and not from its number.
    EXPECT_EQ(PieceLine(*d, nf, {13, 3, false}, 1), " 1* 77.7 (A1) + 2* 55.5 (B7)");
    // An empty mark shows the size in every format.
    const auto unmarked = ThreePieces("", "A1");
    EXPECT_EQ(SizeMark(*unmarked, nf, 1, 1), "55.5");
    EXPECT_EQ(MultiplierSign({2, 3, false}), " x ");
    EXPECT_EQ(MultiplierSign({3, 3, false}), "x ");
    // In the comma-separated form the sign is the separator itself, whatever the format number.
    EXPECT_EQ(MultiplierSign({3, 3, true}), ",");
}

// Four stock items of 100.0 (cost 5.00): layout 1 in two mark variants (items 1 and 2), layout 2
// (item 3) and the set-aside last stock (item 4, layout 3).
std::unique_ptr<RunData> FourStocks()
{
    auto d = std::make_unique<RunData>();
    engine::ExchangeBlock& b = d->Block;
    d->StockGrCount = 1;
    b.StockGrLth[1] = 1000;
    b.StockGrCst[1] = 500;
    d->PartGrCount = 5;
    // Groups 2 and 3 share the length 300 and differ in their marks X and Y. This makes stock
    // items 1 and 2 two variants of one layout.
    const int lengths[] = {0, 400, 300, 300, 900, 200};
    const int quantities[] = {0, 2, 1, 1, 1, 1};
    const char* marks[] = {"", "A", "X", "Y", "", ""};
    for (int g = 1; g <= 5; ++g) {
        b.PartGrLth[g] = lengths[g];
        b.PartGrQty[g] = int16_t(quantities[g]);
        d->PartGrMark[g] = marks[g];
    }
    // Needs the lengths, quantities and marks of the groups, so it comes after the loop above.
    BuildPieceKinds(*d, false);
    d->StockItemCount = 4;
    const int layouts[] = {0, 1, 1, 2, 3};
    const int variants[] = {0, 4, 5, 9, 2}; // raw engine values
    for (int s = 1; s <= 4; ++s) {
        b.StockItemGroup[s] = 1;
        b.StockItemLayout[s] = int16_t(layouts[s]);
        b.StockItemVariant[s] = int16_t(variants[s]);
    }
    d->PartItemCount = 6;
    const int partGroup[] = {0, 1, 1, 2, 3, 4, 5};
    const int partStock[] = {0, 1, 2, 1, 2, 3, 4};
    for (int p = 1; p <= 6; ++p) {
        b.PartItemGroup[p] = int16_t(partGroup[p]);
        b.PartItemStock[p] = int16_t(partStock[p]);
    }
    // These figures leave out the set-aside stock item 4: three items of 1000 give 3000, the
    // pieces on them 700 + 700 + 900 = 2300, the waste is 700 and the cost 3 x 500. 2300 / 3000 is
    // 76.667 %, stored in thousandths.
    b.ResLayouts = 3;
    b.ResLayRows = 4;
    b.ResLastStock = 4;
    b.ResUtilization = 76667;
    b.ResWaste = 700;
    b.ResStockLength = 3000;
    b.ResCost = 1500;
    b.ResCuts = 0;
    // Turns the raw values 4 and 5 of layout 1 into 1 and 2, from which the row letters are made.
    // It has to run after layouts and variants are set.
    RenumberVariants(*d);
    SortPartsByLength(*d);
    return d;
}

// The offcut is the stock length less its pieces: 100 - 40 - 30 = 30 on the first row. The second
// variant of a layout gets the letter "a", and the last stock gets an "L".
TEST(ResultsGrid, OneRowPerLayoutVariantWithTheLastStockMarkedAndLeftOutOfTheSums)
{
    const NumberFormat nf = OneDecimal();
    auto d = FourStocks();
    ResultsGridOptions options;
    options.format = {2, 0, false};
    options.capacity = 5;
    const ResultsGridText text = BuildResultsGrid(*d, nf, options);

    ASSERT_EQ(text.rows.size(), 4u);
    const std::vector<std::array<std::string, 6>> expected = {
        {"1", "1", "100", "30", " 40    30", "5"},
        {"1a", "1", "100", "30", " 40    30", "5"},
        {"2", "1", "100", "10", " 90", "5"},
        {"3L", "1", "100", "80", " 20", "5"},
    };
    for (std::size_t r = 0; r < expected.size(); ++r)
        for (std::size_t c = 0; c < 6; ++c) {
            // Size and cost are compared further down with the output of FormatFixed, so the
            // literals in these two columns serve as illustration.
            if (c != 2 && c != 5) {
                EXPECT_EQ(text.rows[r][c], expected[r][c]) << "row " << r + 1 << " column " << c;
            }
        }
    EXPECT_EQ(text.rows[0][2], FormatFixed(nf, 1, 100.0));
    EXPECT_EQ(text.rows[0][5], FormatFixed(nf, 2, 5.0));
    // The last stock's 80 is not the largest offcut, and its lengths stay out of the sums.
    EXPECT_EQ(text.maxOffcutText, "30");
    EXPECT_EQ(text.stockSum, 3000);
    EXPECT_EQ(text.pieceSum, 2300);
    EXPECT_FALSE(text.rowsRanOut);
    EXPECT_EQ(text.cutLayouts, "CUTTING  LAYOUTS  (3)");
    EXPECT_EQ(text.utilization, "76.67 %");
    // A cut count of 0 gives an empty text and not "0".
    EXPECT_EQ(text.cuts, "");
    EXPECT_EQ(text.developerUtilization, "76.67");
    // Per-row data for the drawing and the exports.
    EXPECT_EQ(d->RowFirstStock[1], 1);
    EXPECT_EQ(d->RowFirstStock[2], 2);
    EXPECT_EQ(d->RowFirstStock[3], 3);
    EXPECT_EQ(d->RowFirstStock[4], 4);
    EXPECT_EQ(d->RowMult[1], 1);
}

// Variant letters appear when there are more rows than layouts; with both counts at 3 the second
// row loses its "a".
TEST(ResultsGrid, EqualLayoutAndRowCountsWriteNoVariantLetterAndLayoutNumbersFollowTheOrder)
{
    const NumberFormat nf = OneDecimal();
    auto d = FourStocks();
    d->Block.ResLayRows = 3; // as if both variants were one row count
    // With layout numbers shown, the first row, layout 1, reads "2" and the third row, layout 2,
    // reads "1". With the option off the third row reads "2" again.
    d->LayoutOrder[1] = 2;
    d->LayoutOrder[2] = 1;
    ResultsGridOptions options;
    options.capacity = 5;
    options.showLayoutNumbers = true;
    const ResultsGridText text = BuildResultsGrid(*d, nf, options);
    ASSERT_EQ(text.rows.size(), 4u);
    EXPECT_EQ(text.rows[0][0], "2");
    EXPECT_EQ(text.rows[1][0], "1");
    EXPECT_EQ(text.rows[2][0], "1");
    EXPECT_EQ(text.rows[3][0], "3L");
    options.showLayoutNumbers = false;
    EXPECT_EQ(BuildResultsGrid(*d, nf, options).rows[2][0], "2");
}

// The data needs four rows and the capacity is two. The fill ends there and keeps the finished
// rows, and the flag tells the caller that the table is incomplete.
TEST(ResultsGrid, RowsRunningOutStopTheFillAndSayNotEveryLayoutIsShown)
{
    const NumberFormat nf = OneDecimal();
    auto d = FourStocks();
    ResultsGridOptions options;
    options.capacity = 2;
    const ResultsGridText text = BuildResultsGrid(*d, nf, options);
    EXPECT_EQ(text.rows.size(), 2u);
    EXPECT_TRUE(text.rowsRanOut);
}

TEST(ResultsGrid, SawCutsWidenTheGapsButNeverBeyondTheStock)
{
    const NumberFormat nf = OneDecimal();
    auto d = FourStocks();
    // One gap is counted for each piece, the last one included: 1000 - 700 - 2 x 60 = 180, shown
    // as 18.
    d->Block.GapItIt = 60; // two pieces: 700 + 120 of 1000
    ResultsGridOptions options;
    options.capacity = 5;
    ResultsGridText text = BuildResultsGrid(*d, nf, options);
    EXPECT_EQ(text.rows[0][3], "18");
    // 700 + 2 x 400 = 1500 would give an offcut of -500, which is held at 0.
    d->Block.GapItIt = 400; // the gaps would pass the stock: the offcut is 0
    text = BuildResultsGrid(*d, nf, options);
    EXPECT_EQ(text.rows[0][3], "0");
}

// The sets are filled by BuildResultsGrid as a side effect, so it must run again after an option
// changes. The second run also has to clear the old set, or kind 2 would remain.
TEST(ResultsGrid, KindSetsHoldTheFirstVariantsKindsOrderedMoreThanTheIgnoredQuantity)
{
    const NumberFormat nf = OneDecimal();
    auto d = FourStocks();
    ResultsGridOptions options;
    options.capacity = 5;
    BuildResultsGrid(*d, nf, options);
    // Layout 1, first variant: 400 (kind 1) and 300 "X" (kind 2).
    EXPECT_TRUE(d->LayoutKindSets[1].test(1));
    EXPECT_TRUE(d->LayoutKindSets[1].test(2));
    EXPECT_EQ(d->LayoutKindSets[1].count(), 2u);
    // Kinds ordered once now drop out: 400 was ordered twice and stays, 300 "X" was ordered once
    // and goes.
    options.ignoreQuantity = 1;
    BuildResultsGrid(*d, nf, options);
    EXPECT_EQ(d->LayoutKindSets[1].count(), 1u);
    EXPECT_TRUE(d->LayoutKindSets[1].test(1));
}

// The letter follows the variant number and not the position of the row, so variant 3 is "1b"
// although there is no "1a".
TEST(ResultsGrid, AGapInTheVariantNumbersStillGivesEveryStockItsRow)
{
    const NumberFormat nf = OneDecimal();
    auto d = FourStocks();
    // Set after FourStocks has renumbered the variants, since renumbering would be expected to
    // close the gap.
    d->Block.StockItemVariant[2] = 3; // 1, 3: no variant 2
    ResultsGridOptions options;
    options.capacity = 5;
    const ResultsGridText text = BuildResultsGrid(*d, nf, options);
    ASSERT_EQ(text.rows.size(), 4u);
    EXPECT_EQ(text.rows[1][0], "1b");
    EXPECT_EQ(text.rows[1][1], "1");
    EXPECT_EQ(d->RowFirstStock[2], 2);
}

} // namespace
