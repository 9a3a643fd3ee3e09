#include "xls/core/ValueFormat.h"
#include "xls/core/XLSCodePage.h"

#include <gtest/gtest.h>

namespace {

// Both sides of a comparison go through this, so a failed row prints as ordinary narrow text
// instead of UTF-16 units.
std::string Utf8(const std::u16string& text)
{
    return WideToUtf8(text);
}

// Rows are aggregate-initialised, so the member order is the column order of the tables. The value
// column takes numbers, booleans and Variant objects through Variant's converting constructors.
struct Case {
    Variant value;
    std::u16string code;
    std::u16string expected;
};

// EXPECT rather than ASSERT lets the remaining rows run after a failure. The message names the
// code and the unformatted value, because the table gives a row no other label.
void CheckTable(const std::vector<Case>& cases, bool html)
{
    for (const Case& c : cases)
        EXPECT_EQ(Utf8(TXLSFormater::FormatValue(c.value, c.code, html)), Utf8(c.expected))
            << "format \"" << Utf8(c.code) << "\" value " << Utf8(TXLSFormater::FormatAsText(c.value, false));
}

// In a section with no digit placeholder the value follows the text, which is why 0 under a quoted
// "zero" section gives "zero0". A negative number loses its minus sign when a second section
// supplies its own notation, and -0.4 rounded to 0 shows no sign either.
TEST(ValueFormat, NumbersThroughTheirSections)
{
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. The doubles written 2.675 and
    // 1.005 lie slightly below those decimals, yet must give 2.68 and 1.01, so rounding the exact
    // binary value would fail here. Surplus digits go to the first placeholder: 1234567 under
    // "00-00" fills 67 behind the dash and leaves 12345 in front. Exponent and fraction patterns
    // are plain text after the number, so 1.5 under "# ?/?" rounds to 2 and keeps "?/?".
    CheckTable(
        {
            // Text formats and values without a number.
            {12.5, u"General", u"12.5"},
            {12.5, u"", u"12.5"},
            {12.5, u"@", u"12.5"},
            {Variant(u"abc"), u"0.00", u"abc"},
            {Variant(), u"0.00", u""},
            {Variant::null(), u"0.00", u""},
            {true, u"0", u"True"},
            {false, u"General", u"False"},
            {7, u"General", u"7"},
            // Sections by sign.
            {-3, u"0;(0)", u"(3)"},
            {-3, u"0", u"-3"},
            {0, u"0.0;(0.0)", u"0.0"},
            {0, u"0;(0);\"zero\"", u"zero0"},
            {5, u"0;(0);\"zero\"", u"5"},
            {-5, u"$0", u"-$5"},
            {-5, u"\"$\"#,##0;(\"$\"#,##0)", u"($5)"},
            {-1234.5, u"\"$\"#,##0.00;[Red](\"$\"#,##0.00)", u"($1,234.50)"},
            {-1234.5, u"#,##0.00;[Red]-#,##0.00", u"-1,234.50"},
            {-0.4, u"0", u"0"},
            // Digits, decimals and thousands.
            {0.25, u"0%", u"25%"},
            {0.1234, u"0.00%", u"12.34%"},
            {0.5, u"0.0%%", u"5000.0%%"},
            {1234567.891, u"#,##0.00", u"1,234,567.89"},
            {1234567.891, u"#,##0", u"1,234,568"},
            {999.5, u"#,##0", u"1,000"},
            {0, u"#,##0", u"0"},
            {0, u"#", u""},
            {0.5, u"#.##", u".5"},
            {5, u"0.##", u"5"},
            {2.5, u"0", u"3"},
            {-2.5, u"0", u"-3"},
            {2.675, u"0.00", u"2.68"},
            {1.005, u"0.00", u"1.01"},
            {0.125, u"0.00", u"0.13"},
            {7, u"000", u"007"},
            {1234567, u"00-00", u"12345-67"},
            {1e20, u"0", u"100000000000000000000"},
            {1.5e-7, u"0.000", u"0.000"},
            {12345, u"0.00E+00", u"12345.00E+00"},
            {1.5, u"# ?/?", u"2 ?/?"},
            // Text around the number.
            {1234, u"[$EUR-407] #,##0", u"EUR 1,234"},
            {3, u"\"x\"0\" y\"", u"x3 y"},
            {3, u"\\#0", u"#3"},
            {3, u"_(0_)", u" 3 "},
            {3, u"0 \"pcs\"", u"3 pcs"},
            {3, u"0 pcs", u"3 pcs"},
            {0, u"_(* #,##0_);_(* (#,##0);_(* \"-\"_);_(@_)", u" * - 0"},
            // A section without digits still shows the value.
            {42, u"\"n=\"", u"n=42"},
            {0.1, u"\"v\"", u"v0.1"},
            {1e20, u"\"v\"", u"v1E20"},
            {1.5e-6, u"\"v\"", u"v1.5E-6"},
            {123456789012345.0, u"\"v\"", u"v123456789012345"},
            {0.00001, u"\"v\"", u"v0.00001"},
        },
        false);
}

// Plain numbers and date values count days differently at the start of 1900. Number 1 and date
// value 2 both show 1900-01-01, and date value 2 under "0" shows 1. From 1 March 1900 on the two
// counts agree, so 45000 is the same day in both.
TEST(ValueFormat, DatesAndTimes)
{
    // The fraction is the part of the day: 0.5 is 12 hours, 0.75 is 18 hours.
    const double noon2023 = 45000.5;              // 15 March 2023 12:00 as a serial
    const Variant date = Variant::date(45000.75); // the same day, 18:00, as a date value
    // Seconds are written as n / 86400 and minutes as n / 1440. In the "mm:ss" row the seven
    // minutes do not show: "03" is the month of March and "00" the seconds. A number too large for
    // a date, such as 1e9, falls back to its plain digits.
    CheckTable(
        {
            {noon2023, u"M/D/YY", u"3/15/23"},
            {noon2023, u"D-MM-YY", u"15-03-23"},
            {noon2023, u"D-MMM", u"15-Mar"},
            {noon2023, u"MMM-YY", u"Mar-23"},
            {noon2023, u"dd.mm.yyyy", u"15.03.2023"},
            {noon2023, u"dddd, mmmm d, yyyy", u"Wednesday, March 15, 2023"},
            {noon2023, u"ddd dd", u"Wed 15"},
            {date, u"h:mm AM/PM", u"6:00 PM"},
            {date, u"hh:mm:ss am/pm", u"06:00:00 pm"},
            {date, u"h:mm a/p", u"6:00 p"},
            {date, u"h:mm", u"18:00"},
            {date, u"M/D/YY h:mm", u"3/15/23 18:00"},
            {date, u"yyyy-mm-dd hh:mm:ss", u"2023-03-15 18:00:00"},
            {0.5 + 1.0 / 86400 * 5, u"h:mm:ss", u"12:00:05"},
            {0.25, u"HH:MM", u"06:00"},
            // Minutes follow an hour; without one "mm" is the month.
            {45000.0 + 7.0 / 1440, u"mm:ss", u"03:00"},
            {45000.0 + 7.0 / 1440, u"hh:mm", u"00:07"},
            // Serials before 1 March 1900 count the non-existent 29 February.
            {1, u"yyyy-mm-dd", u"1900-01-01"},
            {59, u"yyyy-mm-dd", u"1900-02-28"},
            {61, u"yyyy-mm-dd", u"1900-03-01"},
            {Variant::date(2), u"yyyy-mm-dd", u"1900-01-01"},
            {Variant::date(2), u"0", u"1"},
            // Dates take the first section whatever the sign.
            {-1, u"yyyy-mm-dd;\"neg\"", u"1899-12-29"},
            // "[h]" is not a code: the section is text.
            {1.5, u"[h]:mm:ss", u"[h]:mm:ss"},
            {1e9, u"yyyy-mm-dd", u"1000000000"},
            {noon2023, u"\"on \"dd.mm.yyyy", u"on 15.03.2023"},
            // Without a format a date value shows its date, and its time when it has one.
            {date, u"General", u"3/15/2023 6:00:00 PM"},
            {Variant::date(45000), u"", u"3/15/2023"},
            {Variant::date(0.5), u"@", u"12/30/1899 12:00:00 PM"},
        },
        false);
}

// Empty values become a non-breaking space entity, but a section that is merely empty still shows
// the number, so 0 under a quoted empty third section gives "0". Spaces from the format code turn
// into entities while spaces in a text value stay as they are. CR LF and a lone CR each become one
// break tag, and a lone LF is kept.
TEST(ValueFormat, HtmlText)
{
    CheckTable(
        {
            {Variant(), u"0", u"&nbsp;"},
            {Variant(u""), u"General", u"&nbsp;"},
            {Variant(u"a<b"), u"General", u"a&lt;b"},
            {Variant(u"a b"), u"@", u"a b"},
            {Variant(u"\"x\" & y\r\nz\rw\nv"), u"@", u"&quot;x&quot; &amp; y<br>z<br>w\nv"},
            {5, u"[red]0", u"<font color=\"red\">5</font>"},
            {-5, u"0;[Blue]-0 \"<\"", u"<font color=\"blue\">-5&nbsp;&lt;</font>"},
            {1234, u"#,##0 \"pcs\"", u"1,234&nbsp;pcs"},
            {0, u"0;0;\"\"", u"0"},
            {true, u"0", u"True"},
            {Variant::error(errorDiv0), u"0.00", u"#DIV/0!"},
            {Variant::error(errorName), u"General", u"#NAME?"},
        },
        true);
}

// A missing section is filled with the first one, whereas a section that is present but empty
// stays empty. The fourth takes the whole rest of the code, further semicolons included, as "d;e"
// shows.
TEST(ValueFormat, SplitSections)
{
    struct Split {
        std::u16string code, s1, s2, s3, s4;
    } cases[] = {
        {u"0.00", u"0.00", u"0.00", u"0.00", u"0.00"},
        {u"0;(0)", u"0", u"(0)", u"0", u"0"},
        {u"a;b;c", u"a", u"b", u"c", u"a"},
        {u"a;b;c;d;e", u"a", u"b", u"c", u"d;e"},
        {u";", u"", u"", u"", u""},
    };
    for (const Split& c : cases) {
        std::u16string s1, s2, s3, s4;
        TXLSFormater::SplitSections(c.code, s1, s2, s3, s4);
        // The bars make section borders visible, so text that slipped into a neighbouring section
        // fails the comparison.
        EXPECT_EQ(Utf8(s1 + u"|" + s2 + u"|" + s3 + u"|" + s4),
                  Utf8(c.s1 + u"|" + c.s2 + u"|" + c.s3 + u"|" + c.s4));
    }
}

// Each unquoted percent sign multiplies by 100, so "%0%" gives 100 * 100 = 10000, while a quoted
// one is only text. A colour name is taken out of the section and lower-cased, but an unknown name
// such as "[Maroon]" stays as text and the digit behind it then lands in the suffix. "[h]:mm" has
// no digit placeholder and so ends up whole in the suffix.
TEST(ValueFormat, SplitSectionParts)
{
    struct Parts {
        std::u16string section, prefix, code, suffix, colour;
        double multiplier;
    } cases[] = {
        {u"$#,##0.00", u"$", u"#,##0.00", u"", u"", 1},
        {u"0.0%", u"", u"0.0", u"%", u"", 100},
        {u"%0%", u"%", u"0", u"%", u"", 10000},
        {u"0.00E+00", u"", u"0.00", u"E+00", u"", 1},
        {u"[$\u20AC]0", u"\u20AC", u"0", u"", u"", 1},
        {u"[h]:mm", u"", u"", u"[h]:mm", u"", 1},
        {u"[GREEN]0", u"", u"0", u"", u"green", 1},
        {u"[Maroon]0[red]", u"", u"", u"[Maroon]0", u"red", 1},
        {u"General", u"", u"", u"", u"", 1},
        {u"0 @ 0", u"", u" 0", u"", u"", 1},
        {u"\"0%\"0", u"0%", u"0", u"", u"", 1},
        {u"_-* #,##0_-", u" * ", u"#,##0", u" ", u"", 1},
        // Characters outside ASCII stay as they are (no code-page round trip).
        {u"\u0416?0 \u20AC", u"\u0416?", u"0 ", u"\u20AC", u"", 1},
    };
    for (const Parts& c : cases) {
        const TXLSFormater::Section p = TXLSFormater::SplitSection(c.section);
        EXPECT_EQ(Utf8(p.prefix + u"|" + p.code + u"|" + p.suffix + u"|" + p.colour),
                  Utf8(c.prefix + u"|" + c.code + u"|" + c.suffix + u"|" + c.colour))
            << Utf8(c.section);
        // Exact comparison of doubles is fine here, since 1, 100 and 10000 are represented
        // exactly.
        EXPECT_EQ(p.multiplier, c.multiplier) << Utf8(c.section);
    }
}

TEST(ValueFormat, DateLettersAreFoundOnTheWideText)
{
    EXPECT_TRUE(TXLSFormater::IsDateFormat(u"dd.mm.yyyy"));
    EXPECT_TRUE(TXLSFormater::IsDateFormat(u"h:mm"));
    EXPECT_FALSE(TXLSFormater::IsDateFormat(u"M/D"));
    EXPECT_FALSE(TXLSFormater::IsDateFormat(u"0.00"));
    EXPECT_FALSE(TXLSFormater::IsDateFormat(u"\uFF24\uFF24")); // full-width letters are no codes
    EXPECT_FALSE(TXLSFormater::IsDateFormat(u"?\?/?\?"));

    // Case carries meaning in the result: a capital Cyrillic M gives "M" for the month and a small
    // one gives "m" for minutes. Quoted text must come through untouched.
    struct Local {
        std::u16string code, expected;
    } cases[] = {
        {u"\u0434\u0434.\u041C\u041C.\u0433\u0433\u0433\u0433", u"DD.MM.YYYY"},
        {u"\u0447\u0447:\u043C\u043C:\u0441\u0441", u"hh:mm:ss"},
        // Other letter cases match through upper case.
        {u"\u0414\u0414 \u0427", u"DD h"},
        {u"\u0434\u0434 \"\u0434\u0434\"", u"DD \"\u0434\u0434\""},
        // A "?" is no date letter, nor is any other character.
        {u"# ?\?/?\? \u0416", u"# ?\?/?\? \u0416"},
    };
    for (const Local& c : cases)
        EXPECT_EQ(Utf8(ConvertLocalDateLetters(c.code)), Utf8(c.expected));
    // Serial 45000 is 15 March 2023, so this runs translated letters through the formatter itself.
    EXPECT_EQ(Utf8(TXLSFormater::FormatValue(
                  45000.0, ConvertLocalDateLetters(u"\u0434\u0434.\u041C\u041C.\u0433\u0433"))),
              "15.03.23");
    // 0.75 rounds to 1 and the fraction pattern stays text. Had a "?" been taken for a date
    // letter, the number would come out as a date.
    EXPECT_EQ(Utf8(TXLSFormater::FormatValue(0.75, ConvertLocalDateLetters(u"# ?\?/?\?"))), "1 ?\?/?\?");
}

// Case mapping goes character by character and keeps the length, so sharp s has no upper-case form
// here. Proper case raises each letter that follows a non-letter, digits and apostrophes included:
// "2nd" becomes "2Nd". The U+10428 row needs its surrogate pair handled as one character.
TEST(ValueFormat, WideCase)
{
    struct Cases {
        std::u16string text, lower, upper, proper;
    } cases[] = {
        {u"hello WORLD", u"hello world", u"HELLO WORLD", u"Hello World"},
        {u"\u00E9T\u00C9 \u0436\u0418\u0422\u042C", u"\u00E9t\u00E9 \u0436\u0438\u0442\u044C",
         u"\u00C9T\u00C9 \u0416\u0418\u0422\u042C", u"\u00C9t\u00E9 \u0416\u0438\u0442\u044C"},
        {u"2nd-hand o'neil", u"2nd-hand o'neil", u"2ND-HAND O'NEIL", u"2Nd-Hand O'Neil"},
        {u"stra\u00DFe", u"stra\u00DFe", u"STRA\u00DFE", u"Stra\u00DFe"},
        {u"\U00010428x", u"\U00010428x", u"\U00010400X", u"\U00010400x"},
        {u"", u"", u"", u""},
    };
    for (const Cases& c : cases) {
        EXPECT_EQ(Utf8(WideLowerCase(c.text)), Utf8(c.lower));
        EXPECT_EQ(Utf8(WideUpperCase(c.text)), Utf8(c.upper));
        EXPECT_EQ(Utf8(WideProperCase(c.text)), Utf8(c.proper));
    }
}

} // namespace
