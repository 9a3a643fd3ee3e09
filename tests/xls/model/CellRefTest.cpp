/*
 * Pins down the conversions between cell positions and their text, in both directions: cells,
 * areas, column letters, row and column ranges, plus short decimals and a directory check. Cell
 * positions count from 0, while column numbers and the row and column ranges count from 1. The
 * tests share no state and mostly walk tables of cases, with the text streamed into the message so
 * that a failure names its row. Limits are those of a sheet of 65536 rows and 256 columns.
 */
#include "xls/model/CellRef.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

TEST(CellRef, CellNames)
{
    struct Case {
        std::uint16_t row;
        std::uint8_t column;
        const char* text;
    };
    const Case cases[] = {
        {0, 0, "A1"}, {9, 25, "Z10"}, {0, 26, "AA1"}, {1, 51, "AZ2"}, {2, 52, "BA3"}, {65535, 255, "IV65536"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CellName(c.row, c.column), c.text);
        // Starting at 1 makes A1 a real check: a parser that left its outputs untouched would not
        // give 0 and 0.
        std::uint16_t row = 1;
        std::uint8_t column = 1;
        EXPECT_EQ(ParseCellName(c.text, row, column), 1) << c.text;
        EXPECT_EQ(row, c.row) << c.text;
        EXPECT_EQ(column, c.column) << c.text;
    }
    EXPECT_EQ(AreaName(0, 0, 1, 1), "A1:B2");
}

TEST(CellRef, ParseCellName)
{
    struct Case {
        const char* text;
        int result;
        std::uint16_t row;
        std::uint8_t column;
    };
    // 1 means parsed, 255 refused. A65537 and IW1 lie one past the last row and column: their
    // zero-based 65536 and 256 would wrap to 0 in the 16-bit and 8-bit outputs and pass for row 1
    // or column A.
    const Case cases[] = {
        {"iv65536", 1, 65535, 255}, {"b3", 1, 2, 1},     {"A0", 255, 0, 0},   {"A65537", 255, 0, 0},
        {"A", 255, 0, 0},           {"$A$1", 255, 0, 0}, {"AAA1", 255, 0, 0}, {"IW1", 255, 0, 0},
        {"1A", 255, 0, 0},          {"A1x", 255, 0, 0},  {"", 255, 0, 0},     {"A-1", 255, 0, 0},
    };
    for (const Case& c : cases) {
        std::uint16_t row = 0;
        std::uint8_t column = 0;
        EXPECT_EQ(ParseCellName(c.text, row, column), c.result) << c.text;
        if (c.result == 1) {
            EXPECT_EQ(row, c.row) << c.text;
            EXPECT_EQ(column, c.column) << c.text;
        }
    }
}

TEST(CellRef, ParseArea)
{
    std::uint16_t r1, r2;
    std::uint8_t c1, c2;
    // A text without a colon gives -1, which tells a single cell from an area with a bad corner,
    // 255.
    EXPECT_EQ(ParseArea("A1", r1, c1, r2, c2), -1);
    // Stops the test on failure, since the four outputs are uninitialised until a parse succeeds.
    ASSERT_EQ(ParseArea("B2:A1", r1, c1, r2, c2), 1);
    EXPECT_EQ(r1, 1);
    EXPECT_EQ(c1, 1);
    EXPECT_EQ(r2, 0);
    EXPECT_EQ(c2, 0) << "corners as written, not ordered";
    EXPECT_EQ(ParseArea("A1:A0", r1, c1, r2, c2), 255);
    EXPECT_EQ(ParseArea("X:A1", r1, c1, r2, c2), 255);
}

TEST(CellRef, Columns)
{
    struct Case {
        std::int32_t number;
        const char* letters;
    };
    for (Case c : {Case{1, "A"}, Case{26, "Z"}, Case{27, "AA"}, Case{256, "IV"}}) {
        EXPECT_EQ(ColumnNumberToLetters(c.number), c.letters);
        EXPECT_EQ(ColumnLettersToNumber(c.letters), c.number);
    }
    EXPECT_EQ(ColumnNumberToLetters(0), "");
    EXPECT_EQ(ColumnNumberToLetters(257), "");
    EXPECT_EQ(ColumnLettersToNumber("$B"), 2);
    EXPECT_EQ(ColumnLettersToNumber("b"), 2);
    EXPECT_EQ(ColumnLettersToNumber("1"), -1);
    EXPECT_EQ(ColumnLettersToNumber(""), -1);
    // Seven letters Z already exceed 32 bits, so the limit has to be applied while the letters are
    // read.
    EXPECT_EQ(ColumnLettersToNumber(std::string(40, 'Z')), -1) << "no overflow on a long text";
}

TEST(CellRef, RowAndColumnRanges)
{
    EXPECT_EQ(RowRangeRef(1, 3), "$1:$3");
    EXPECT_EQ(RowRangeRef(0, 3), "");
    EXPECT_EQ(ColumnRangeRef(1, 3), "$A:$C");
    EXPECT_EQ(ColumnRangeRef(1, 0), "");

    struct Case {
        const char* text;
        bool ok;
        std::int32_t first, last;
    };
    // Unlike ParseArea, a reversed range comes back in order: "$5:$2" gives 2 and 5. Blanks around
    // the numbers and the "$" are skipped.
    const Case rows[] = {
        {"$5:$2", true, 2, 5},         {"$x:$2", false, 0, 0},   {" $ 3 : 4 ", true, 3, 4},
        {"$1:$65536", true, 1, 65536}, {"1:65537", false, 0, 0}, {"0:3", false, 0, 0},
        {"-5:2", false, 0, 0},         {"5", false, 0, 0},
    };
    for (const Case& c : rows) {
        std::int32_t first = 0, last = 0;
        EXPECT_EQ(ParseRowRange(c.text, first, last), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(first, c.first) << c.text;
            EXPECT_EQ(last, c.last) << c.text;
        }
    }
    const Case columns[] = {
        {"$C:$A", true, 1, 3}, {"$A:$IV", true, 1, 256}, {"A:IW", false, 0, 0},
        {"1:2", false, 0, 0},  {"B", false, 0, 0},
    };
    for (const Case& c : columns) {
        std::int32_t first = 0, last = 0;
        EXPECT_EQ(ParseColumnRange(c.text, first, last), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(first, c.first) << c.text;
            EXPECT_EQ(last, c.last) << c.text;
        }
    }
}

TEST(CellRef, DecimalDotAndDirectories)
{
    struct Case {
        double value;
        const char* text;
    };
    // One decimal at most, halves away from zero (1234567.25 gives .3), without a leading or
    // trailing zero. A value that rounds to zero gives an empty text, so -0.01 leaves no lone
    // minus sign.
    for (Case c : {Case{12.34, "12.3"}, Case{0.5, ".5"}, Case{3, "3"}, Case{0, ""}, Case{-1.26, "-1.3"},
                   Case{-0.01, ""}, Case{1234567.25, "1234567.3"}, Case{10.96, "11"}})
        EXPECT_EQ(FormatDecimalDot(c.value), c.text) << c.value;
    testsupport::TempDir dir;
    EXPECT_TRUE(IsDirectory(dir.path()));
    testsupport::writeFile(dir / "file.txt", "x");
    EXPECT_FALSE(IsDirectory(dir / "file.txt"));
    EXPECT_FALSE(IsDirectory(dir / "missing"));
}
