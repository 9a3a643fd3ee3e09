/*
 * Checks the conversion between numbers and the text a user types or reads, in decimals and in
 * inch fractions. Values are held as integers in steps of the accuracy: a positive accuracy counts
 * decimals, a negative one halvings of an inch. FormatFixed writes and ParseFixed reads this form,
 * and ValidateValueText builds on the reading by normalising accepted text and marking refused
 * text. The remaining tests cover marks, range messages and the cleaning of imported text.
 */
#include "workspace/core/NumberText.h"

#include <gtest/gtest.h>

namespace {

// Fraction format with steps of 1/32 inch, since accuracy -5 means 2 to the power of 5 parts. The
// full form adds the hyphen after the feet and the closing inch sign.
NumberFormat Imperial(bool feet, bool full)
{
    NumberFormat nf;
    nf.sizeAccuracy = -5;
    nf.feetFormat = feet;
    nf.fullFractionFormat = full;
    nf.update();
    return nf;
}

// The power stops at the largest one that fits a 32-bit int, 10^9 or 2^30, because one more step
// would pass 2147483647. An exponent of zero or below gives 1.
TEST(NumberText, IntPowerSatStopsBeforeOverflow)
{
    EXPECT_EQ(IntPowerSat(0, 5), 0);
    EXPECT_EQ(IntPowerSat(10, 0), 1);
    EXPECT_EQ(IntPowerSat(10, -3), 1);
    EXPECT_EQ(IntPowerSat(10, 2), 100);
    EXPECT_EQ(IntPowerSat(10, 9), 1000000000);
    EXPECT_EQ(IntPowerSat(10, 12), 1000000000);
    EXPECT_EQ(IntPowerSat(2, 5), 32);
    EXPECT_EQ(IntPowerSat(2, 30), 1 << 30);
    EXPECT_EQ(IntPowerSat(2, 40), 1 << 30);
    // The sign of the accuracy picks the base: -8 gives 2^8 = 256 and 6 gives 10^6.
    EXPECT_EQ(AccuracyScale(-8), 256);
    EXPECT_EQ(AccuracyScale(6), 1000000);
}

// Halves go towards plus infinity, not away from zero: 2.5 becomes 3 but -2.5 becomes -2. The
// double nearest to 1.005 lies slightly below it, so plain scaling by 100 and adding a half would
// give 1 and not 1.01. Trailing zeros are dropped, and a value that rounds to zero loses its minus
// sign.
TEST(NumberText, FormatsDecimalsWithHalvesRoundingUp)
{
    NumberFormat nf;
    struct Case {
        int accuracy;
        double value;
        const char* text;
    } cases[] = {
        {2, 2.50, "2.5"},        {2, 3, "3"},
        {2, 1.005, "1.01"},      {0, 2.5, "3"},
        {0, -2.5, "-2"},         {0, -0.4, "0"},
        {3, 12.3456, "12.346"},  {6, 0.000001, "1E-6"},
        {5, 0.00001, "0.00001"}, {2, 20000000, "20000000"},
        {1, -7.25, "-7.2"},      {2, 1234567.891, "1234567.89"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatFixed(nf, c.accuracy, c.value), c.text) << c.accuracy << " " << c.value;
}

// Rounding happens before the split into feet and inches: 11.999 is 383.97 steps of 1/32, becomes
// 384 and is written as 1 foot, not as 12 inches. Parts that are zero are left out, so 12.25 shows
// feet and fraction alone.
TEST(NumberText, FormatsFractionsWithFeet)
{
    struct Case {
        // Passed to FormatFixed on its own, so it may differ from the size accuracy of -5 set in
        // the number format.
        int accuracy;
        bool feet, full;
        double value;
        const char* text;
    } cases[] = {
        {-5, true, true, 65.5, "5'-5-1/2\""},
        {-5, true, false, 65.5, "5'5-1/2"},
        {-5, true, true, 60, "5'"},
        {-5, true, false, 60, "5'"},
        {-5, true, true, 11.999, "1'"},
        {-5, true, true, 0.75, "3/4\""},
        {-5, true, false, 0.75, "3/4"},
        {-5, true, true, -0.001, "0"},
        {-5, false, true, 65.5, "65-1/2\""},
        {-2, true, true, -2.25, "-2-1/4\""},
        {-1, true, true, 0.25, "1/2\""},
        {-1, true, true, -0.25, "0"},
        {-8, false, true, 3 + 3.0 / 256, "3-3/256\""},
        {-5, true, true, 12.25, "1'-1/4\""},
        {-5, true, true, 7, "7\""},
        {-5, false, false, 144, "144"},
    };
    for (const Case& c : cases) {
        NumberFormat nf = Imperial(c.feet, c.full);
        EXPECT_EQ(FormatFixed(nf, c.accuracy, c.value), c.text) << c.accuracy << " " << c.value;
    }
}

// Covers accepted and refused spellings. For "5'6-1/2" at -5 the result is 66 inches in steps of
// 1/32 plus 16 steps, 2128. Scaled values may reach 2000000000: 62500000 inches times 32 is
// exactly that and passes, while 5208335 feet are 62500020 inches and are refused.
TEST(NumberText, ParsesEveryForm)
{
    NumberFormat nf;
    struct Case {
        const char* text;
        int accuracy;
        // When set, text finer than the accuracy is rounded and not refused: "12.345" at 2 gives
        // 1235, and "1/64" at -5 gives one step of 1/32. It also lets whole-number input take
        // "12.5" and "1/2".
        bool lenient;
        int value;
        int code;
        // For accepted text this is the value formatted again; for refused text it is the input
        // without its outer blanks.
        const char* normalised;
    } cases[] = {
        {"", 2, false, NoValue, ParseEmpty, ""},
        {"   ", 0, false, NoValue, ParseEmpty, ""},
        {" 42 ", 0, false, 42, ParseWhole, "42"},
        {"-1", 0, false, -1, ParseWhole, "-1"},
        {"007", 0, false, 7, ParseWhole, "7"},
        {"1.5", 0, false, NoValue, ParseNotWhole, "1.5"},
        {"12.5", 0, true, 13, ParseDecimal, "13"},
        {"1/2", 0, true, 1, ParseFraction, "1"},
        {"12.34", 2, false, 1234, ParseDecimal, "12.34"},
        {"12,34", 2, false, 1234, ParseDecimal, "12.34"},
        {"1,234.5", 2, false, NoValue, ParseNotDecimal, "1,234.5"},
        {"2.50", 2, false, 250, ParseDecimal, "2.5"},
        {"12.345", 2, false, NoValue, ParseTooManyDecimals, "12.345"},
        {"12.345", 2, true, 1235, ParseDecimal, "12.35"},
        {"-12.345", 2, true, -1234, ParseDecimal, "-12.34"},
        {"1.005", 2, true, 101, ParseDecimal, "1.01"},
        {"20000000", 2, false, 2000000000, ParseDecimal, "20000000"},
        {"20000000.01", 2, false, NoValue, ParseDecimalRange, "20000000.01"},
        {"1e3", 2, false, 100000, ParseDecimal, "1000"},
        {"abc", 2, false, NoValue, ParseNotDecimal, "abc"},
        {"1/2", 2, false, NoValue, ParseNotDecimal, "1/2"},
        {"5'6-1/2", -5, false, 66 * 32 + 16, ParseFraction, "5'-6-1/2\""},
        {"5' 6 1/2\"", -5, false, 66 * 32 + 16, ParseFraction, "5'-6-1/2\""},
        {"5'-6-1/2\"", -5, false, 66 * 32 + 16, ParseFraction, "5'-6-1/2\""},
        {"66 1/2", -5, false, 66 * 32 + 16, ParseFraction, "5'-6-1/2\""},
        {"66_1/2", -5, false, 66 * 32 + 16, ParseFraction, "5'-6-1/2\""},
        {"66-1/2", -5, false, 66 * 32 + 16, ParseFraction, "5'-6-1/2\""},
        {"66\"-1/2", -5, false, 66 * 32 + 16, ParseFraction, "5'-6-1/2\""},
        {"1/2", -5, false, 16, ParseFraction, "1/2\""},
        {"5'", -5, false, 60 * 32, ParseFraction, "5'"},
        {"-2-1/4\"", -2, false, -9, ParseFraction, "-2-1/4\""},
        {"3.5", -5, false, NoValue, ParseFractionPart, "3.5"},
        {"1/64", -5, false, NoValue, ParseTooFine, "1/64"},
        {"1/64", -5, true, 1, ParseFraction, "1/32\""},
        {"1/3", -5, false, NoValue, ParseBadDenominator, "1/3"},
        {"3/1", -5, false, NoValue, ParseBadDenominator, "3/1"},
        {"1/0", -5, false, NoValue, ParseFractionPart, "1/0"},
        {"'5", -5, false, NoValue, ParseNoFeet, "'5"},
        {"/4", -5, false, NoValue, ParseMissingPart, "/4"},
        {"5 /4", -5, false, 40, ParseFraction, "1-1/4\""},
        {"1/-4", -5, false, NoValue, ParseMissingPart, "1/-4"},
        {"6 1/", -5, false, NoValue, ParseMissingPart, "6 1/"},
        {"99999999999'", -5, false, NoValue, ParseFractionPart, "99999999999'"},
        {"5208335'", -5, false, NoValue, ParseFractionRange, "5208335'"},
        {"62500000", -5, false, 2000000000, ParseFraction, "5208333'-4\""},
    };
    for (const Case& c : cases) {
        // Preset so that a code left untouched by the call shows up as 99.
        int code = 99;
        std::string out;
        int v = ParseFixed(nf, c.text, c.accuracy, NoValue, code, c.lenient, &out);
        EXPECT_EQ(v, c.value) << "'" << c.text << "' at " << c.accuracy;
        EXPECT_EQ(code, c.code) << "'" << c.text << "' at " << c.accuracy;
        EXPECT_EQ(out, c.normalised) << "'" << c.text << "' at " << c.accuracy;
    }
}

// The caller's default comes back for refused and for empty text alike, so the code is what tells
// them apart from a real 77.
TEST(NumberText, RefusedTextGivesTheDefault)
{
    NumberFormat nf;
    int code = 0;
    EXPECT_EQ(ParseFixed(nf, "x", 2, 77, code, false), 77);
    EXPECT_EQ(ParseFixed(nf, "", 2, 77, code, true), 77);
    EXPECT_EQ(code, ParseEmpty);
}

// Text refused in the current notation is tried in the other one before it counts as a failure.
// The failure count is added to and not reset, so one counter can serve a series of fields.
TEST(NumberText, ParseFixedFloatRetriesInTheOtherNotation)
{
    NumberFormat decimal;
    int failures = 0, code = 0;
    EXPECT_DOUBLE_EQ(ParseFixedFloat(decimal, "12.5", failures), 12.5);
    EXPECT_DOUBLE_EQ(ParseFixedFloat(decimal, "1/2", failures, &code), 0.5);
    EXPECT_EQ(code, ParseFraction);
    // 1/1024 is half a step of 1/512 and rounds up to a whole step.
    EXPECT_DOUBLE_EQ(ParseFixedFloat(decimal, "1/1024", failures), 1.0 / 512); // rounded at 1/512
    EXPECT_EQ(failures, 0);

    NumberFormat imperial = Imperial(true, true);
    EXPECT_DOUBLE_EQ(ParseFixedFloat(imperial, "3.5", failures), 3.5);
    EXPECT_DOUBLE_EQ(ParseFixedFloat(imperial, "3.1234", failures), 3.123); // retried with 3 decimals
    EXPECT_DOUBLE_EQ(ParseFixedFloat(imperial, "5'6-1/2", failures), 66.5);
    EXPECT_EQ(failures, 0);
    // Refused text gives 0.0, which is also a valid value; the counter is what shows the failure.
    EXPECT_DOUBLE_EQ(ParseFixedFloat(imperial, "abc", failures), 0.0);
    EXPECT_EQ(failures, 1);

    NumberFormat whole;
    whole.sizeAccuracy = 0;
    whole.update();
    EXPECT_DOUBLE_EQ(ParseFixedFloat(whole, "x", failures), 0.0);
    EXPECT_EQ(failures, 2);
}

// The text itself carries the state between calls: no mark, then "?", then "?!". After that it
// stays as it is, so repeated checks do not make it grow.
TEST(NumberText, MarksRefusedTextOnceThenTwice)
{
    std::string t = "12.345";
    EXPECT_EQ(MarkInvalidText(t), 1);
    EXPECT_EQ(t, "12.345?");
    EXPECT_EQ(MarkInvalidText(t), 2);
    EXPECT_EQ(t, "12.345?!");
    EXPECT_EQ(MarkInvalidText(t), 2);
    EXPECT_EQ(t, "12.345?!");
}

// Old marks are taken off before the text is read again. "12.34?" is therefore accepted and loses
// its mark, while "12.345?" is refused a second time and gets the "!". Empty text passes even
// where the minimum is above zero.
TEST(NumberText, ValidatesValueText)
{
    NumberFormat nf;
    struct Case {
        const char* text;
        // The limits are in steps of the accuracy, not in units: a minimum of 1 at accuracy 2
        // means 0.01, so "0" is refused there.
        int accuracy, min, max;
        int result;
        const char* after;
    } cases[] = {
        {"  ", 2, 1, 2000000000, 0, ""},
        {" 12.50 ", 2, 1, 2000000000, 0, "12.5"},
        {"12.345", 2, 1, 2000000000, 1, "12.345?"},
        {"12.345?", 2, 1, 2000000000, 2, "12.345?!"},
        {"12.345?!", 2, 1, 2000000000, 2, "12.345?!"},
        {"12.34?", 2, 1, 2000000000, 0, "12.34"}, // corrected: the marks go
        {"0", 2, 1, 2000000000, 1, "0?"},
        {"-1", 0, -1, 5000, 0, "-1"},
        {"-2", 0, -1, 5000, 1, "-2?"},
        {"5001", 0, 0, 5000, 1, "5001?"},
        {"5000", 0, 0, 5000, 0, "5000"},
        {"1.5", 0, 0, 5000, 1, "1.5?"},
        {"1/64", -5, 1, 2000000000, 1, "1/64?"},
        {"66-1/2", -5, 1, 2000000000, 0, "5'-6-1/2\""},
    };
    for (const Case& c : cases) {
        std::string t = c.text;
        EXPECT_EQ(ValidateValueText(nf, t, c.accuracy, c.min, c.max), c.result) << c.text;
        EXPECT_EQ(t, c.after) << c.text;
    }
}

// The same marking as for values, applied to the mark of a piece: outer blanks are removed, inner
// ones refused. In UTF-8 "äöüß" takes 8 bytes and just fits, while "Ä1ö2ü3ß4" takes 12.
TEST(NumberText, ValidatesMarks)
{
    NumberFormat nf; // 8 characters
    struct Case {
        const char* text;
        int result;
        const char* after;
    } cases[] = {
        {"", 0, ""},
        {" AB12 ", 0, "AB12"},
        {"ABCDEFGH", 0, "ABCDEFGH"},
        {"ABCDEFGHI", 1, "ABCDEFGHI?"},
        {"A B", 1, "A B?"},
        {"A B?", 2, "A B?!"},
        {"AB?", 0, "AB"},
        // Counted in bytes, as the cell file holds them: 8 letters of two bytes are too long.
        {"äöüß", 0, "äöüß"},
        {"Ä1ö2ü3ß4", 1, "Ä1ö2ü3ß4?"},
    };
    for (const Case& c : cases) {
        std::string t = c.text;
        EXPECT_EQ(ValidateMarkText(nf, t), c.result) << c.text;
        EXPECT_EQ(t, c.after) << c.text;
    }
    EXPECT_EQ(MarkLengthMessage(nf), "Mark length maximum: 8 symbols.\rSpaces are not allowed");
}

// The upper limit is given in steps and printed in units, so the same 2000000000 reads as 20000000
// at two decimals, 2000000 at three and 62500000 inches at 1/32.
TEST(NumberText, RangeMessages)
{
    EXPECT_EQ(RangeMessage(0, 5000, 0), "Integer value in the range\rfrom 0 to 5000  required");
    EXPECT_EQ(RangeMessage(1, 2000000000, 2),
              "Decimal value to 0.01 accuracy in the\rrange from 0.01 to 20000000 required.\r"
              "\rTo adjust accuracy vs overall range,\ruse Settings\\Format page");
    EXPECT_EQ(RangeMessage(0, 2000000000, 3),
              "Decimal value to 0.001 accuracy in the\rrange from 0 to 2000000 required.\r"
              "\rTo adjust accuracy vs overall range,\ruse Settings\\Format page");
    EXPECT_EQ(RangeMessage(0, 2000000000, -5),
              "Imperial Fraction to 1/32\" accuracy in the\rrange from 1/32\" to 62500000\" required.\r"
              "\rTo adjust accuracy vs overall range,\ruse Settings\\Format page");
}

// StripQuotePair removes nested pairs but leaves a single quote character alone, since it has no
// partner.
TEST(NumberText, CleansImportedText)
{
    EXPECT_EQ(TrimLeftSet("--_x-", "-_"), "x-");
    EXPECT_EQ(TrimRightSet("x?!?", "!?"), "x");
    EXPECT_EQ(StripQuotePair("\"\"a\"\"", '"', '"'), "a");
    EXPECT_EQ(StripQuotePair("\"", '"', '"'), "\"");
    // The three switches stand for double quotes, single quotes and outer blanks. Blanks have to
    // go between the two quote steps as well, or the single quotes would not be outermost.
    EXPECT_EQ(CleanText("  \" 'AB' \"  ", true, true, true), "AB");
    EXPECT_EQ(CleanText("  \" 'AB' \"  ", true, false, true), "'AB'");
    EXPECT_EQ(CleanText("  \" 'AB' \"  ", false, false, true), "\" 'AB' \"");
    // Without trimming, the blanks are the outermost characters, so the quotes are not seen as a
    // pair and stay.
    EXPECT_EQ(CleanText(" 'x' ", false, true, false), " 'x' ");
}

} // namespace
