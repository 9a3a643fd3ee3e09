/*
 * Pins down the edge cases of the calculation helpers and of mask matching, mostly as tables of
 * input and expected result. The value tests cover reference texts, rounding, sign and the inverse
 * normal distribution, going just past each limit where a result changes. The mask tests cover
 * matches first, then the error text and the size limit of masks that cannot be compiled.
 */
#include "xls/calc/CalcValues.h"
#include "xls/calc/Masks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Takes the corners as first cell, then last cell, while the initializers must keep the
// declaration order of the fields, which pairs rows with rows and columns with columns.
TXLSRangeItem Area(int firstRow, int firstColumn, int lastRow, int lastColumn, bool firstRowAbsolute,
                   bool firstColumnAbsolute, bool lastRowAbsolute, bool lastColumnAbsolute)
{
    return {.row1 = firstRow,
            .row2 = lastRow,
            .col1 = firstColumn,
            .col2 = lastColumn,
            .row1Absolute = firstRowAbsolute,
            .row2Absolute = lastRowAbsolute,
            .col1Absolute = firstColumnAbsolute,
            .col2Absolute = lastColumnAbsolute,
            .kind = refArea};
}

} // namespace

TEST(CalcValues, ColumnAndAreaTexts)
{
    EXPECT_EQ(ColumnLetters(0, false), u"A");
    EXPECT_EQ(ColumnLetters(25, false), u"Z");
    EXPECT_EQ(ColumnLetters(26, false), u"AA");
    EXPECT_EQ(ColumnLetters(255, false), u"IV");
    // Column 255 is the last one; positions outside 0 to 255 give an empty text instead of an
    // error.
    EXPECT_EQ(ColumnLetters(256, false), u"");
    EXPECT_EQ(ColumnLetters(-1, false), u"");
    EXPECT_EQ(ColumnLetters(0, true), u"$A");
    EXPECT_EQ(CellText(2, 1, true, false), u"B$3");
    EXPECT_EQ(CellText(65536, 1, false, false), u"");
    // Every column: the row form; every row of BIFF8 or BIFF5: the column form; else two cells.
    EXPECT_EQ(AreaText(Area(0, 0, 65535, 255, false, false, false, false)), u"1:65536");
    EXPECT_EQ(AreaText(Area(1, 0, 2, 255, true, false, true, false)), u"$2:$3");
    EXPECT_EQ(AreaText(Area(0, 2, 65535, 4, false, false, false, false)), u"C:E");
    EXPECT_EQ(AreaText(Area(0, 2, 16383, 4, false, true, false, false)), u"$C:E");
    EXPECT_EQ(AreaText(Area(0, 2, 9, 4, false, false, false, false)), u"C1:E10");
    // One corner out of range (column 300) empties the whole text, not just its half.
    EXPECT_EQ(AreaText(Area(0, 2, 9, 300, false, false, false, false)), u"");
}

TEST(CalcValues, RoundingFamilyIsTolerantAtTheFifteenthDigit)
{
    struct Row {
        double (*f)(double);
        double x, want;
    };
    // 2.9999999999999996 and 2.0000000000000004 are the doubles next to 3 and 2, so they count as
    // those whole numbers. 1e300 fits no integer type and must come back unchanged.
    const Row rows[] = {
        {TolerantFloor, 2.9999999999999996, 3},
        {TolerantFloor, -0.5, -1},
        {TolerantFloor, 2.7, 2},
        {TolerantFloor, -2.0000000000000004, -2},
        {TolerantFloor, -2.7, -3},
        {TolerantFloor, 1e300, 1e300},
        {TolerantCeil, 2.0000000000000004, 2},
        {TolerantCeil, 2.1, 3},
        {TolerantCeil, -2.9999999999999996, -3},
        {TolerantCeil, 0.2, 1},
        {TolerantTrunc, -0.4, 0},
        {TolerantTrunc, -2.7, -2},
        {RoundHalfUp, -2.5, -3},
        {RoundHalfUp, 2.4999, 2},
        {RoundAwayFromZero, -2.1, -3},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.f(r.x), r.want) << r.x;
    // The table cannot show this, because -0.0 == 0.0 holds in a comparison.
    EXPECT_FALSE(std::signbit(TolerantTrunc(-0.4)));
    // The double nearest 2.675 lies slightly below it, so rounding its exact value would give
    // 2.67.
    EXPECT_EQ(RoundDigits(2.675, 2), 2.68);
    EXPECT_EQ(RoundDigits(-2.5, 0), -3);
    // Negative digits round to the left of the point: -2 means hundreds.
    EXPECT_EQ(RoundDigits(1234, -2), 1200);
    EXPECT_EQ(RoundUpDigits(1.21, 1), 1.3);
    EXPECT_EQ(RoundDownDigits(-2.7, 0), -2);
    EXPECT_EQ(TruncDigits(-1234.567, -1), -1230);
    EXPECT_EQ(IntegerDigits(0.5), 0);
    // The count carries the sign of the number: three digits of -123 give -3.
    EXPECT_EQ(IntegerDigits(-123), -3);
    EXPECT_EQ(RoundTolerance(1e16), 0);
}

TEST(CalcValues, SignAndNormSInv)
{
    Variant out;
    // The return value tells success (1) from an error code; the sign itself arrives in out.
    EXPECT_EQ(SignValue(Variant(-2.5), out), 1);
    EXPECT_EQ(out, Variant(-1));
    EXPECT_EQ(SignValue(Variant(u"x"), out), 15);
    EXPECT_EQ(NormSInv(0.5), 0);
    EXPECT_NEAR(NormSInv(0.975), 1.959964, 5e-7);
    EXPECT_NEAR(NormSInv(0.01), -2.326348, 5e-6); // lower region
    EXPECT_NEAR(NormSInv(0.99), 2.326348, 5e-6);  // upper region
    // The ends 0 and 1 are excluded too. NaN fails every ordered comparison, so a plain check for
    // p <= 0 or p >= 1 would let it through.
    for (double p : {0.0, 1.0, -0.1, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_THROW(NormSInv(p), std::domain_error) << p;
}

TEST(Masks, MatchTable)
{
    struct Row {
        const char16_t* mask;
        const char16_t* text;
        bool match;
    };
    // Letter case is ignored for a to z but not for "ä". A "?" after "*" may match nothing, while
    // the one in "a?c" needs a character. For "*b*b" on "abxbb" the last "b" must be the final
    // one, as stopping at the nearest would leave a character over.
    const Row rows[] = {
        {u"ab*", u"ABC", true},     {u"ab*", u"ab", true},
        {u"ab*", u"xab", false},    {u"a?c", u"abc", true},
        {u"a?c", u"ac", false},     {u"*?", u"", true},
        {u"[a-c]x", u"Bx", true},   {u"[!a-c]x", u"dx", true},
        {u"[!a-c]x", u"ax", false}, {u"*b*b", u"abxbb", true},
        {u"*b*c", u"abxbb", false}, {u"a**", u"a", true},
        {u"", u"", true},           {u"", u"a", false},
        {u"[xy]", u"Y", true},      {u"*.txt", u"notes.TXT", true},
        {u"[a-]", u"-", true},      {u"ä*", u"Ä", false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(MatchTextToMask(r.text, r.mask), r.match)
            << std::string(r.mask, r.mask + std::char_traits<char16_t>::length(r.mask));
}

TEST(Masks, InvalidMasksNameTheirPosition)
{
    struct Row {
        const char16_t* mask;
        const char* message;
    };
    // Positions count from 1: the closing bracket in "ab[]" is 4, the dash in "[-a]" is 2, and an
    // unclosed set reports one past the end, 5 for the four characters of "x[ab".
    const Row rows[] = {
        {u"ab[]", "'ab[]' is an invalid mask at (4)"},
        {u"[-a]", "'[-a]' is an invalid mask at (2)"},
        {u"x[ab", "'x[ab' is an invalid mask at (5)"},
    };
    for (const Row& r : rows) {
        try {
            TMask mask(r.mask);
            // Records the failure without leaving the test, so the remaining masks still run.
            ADD_FAILURE() << r.message << " was accepted";
        } catch (const TMaskError& e) {
            EXPECT_STREQ(e.what(), r.message);
        }
    }
    // Thirty "*a" pairs are still accepted; the 31st goes over the limit.
    std::u16string stars;
    for (int i = 0; i < 30; ++i)
        stars += u"*a";
    EXPECT_NO_THROW(TMask{stars});
    EXPECT_THROW(TMask{stars + u"*a"}, TMaskError);
}
