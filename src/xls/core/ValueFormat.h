#pragma once

#include "xls/core/Variant.h"

#include <string>

// A cell value shown through its number-format code as a reader of the sheet sees it, as plain
// text or as HTML text. Numbers and dates are written with fixed settings: "." decimal and ","
// thousands separators, "/" date and ":" time separators, English month and day names, AM/PM.
class TXLSFormater {
public:
    // Parts of one format section.
    struct Section {
        std::u16string prefix;
        std::u16string code;
        std::u16string suffix;
        std::u16string colour; // lower-case colour name, empty for none
        double multiplier = 1; // 100 for each "%"
    };

    static std::u16string FormatValue(const Variant& value, const std::u16string& formatCode,
                                      bool html = false);
    static std::u16string FormatAsText(const Variant& value, bool html);
    static std::u16string FormatBoolean(const Variant& value);
    static std::u16string FormatNumber(const Variant& value, const std::u16string& formatCode, bool html);

    // The four sign sections; a missing one is the first again.
    static void SplitSections(const std::u16string& code, std::u16string& s1, std::u16string& s2,
                              std::u16string& s3, std::u16string& s4);
    static Section SplitSection(const std::u16string& section);
    // The first colour tag's name (lower case), cut out of section; empty when there is none.
    static std::u16string ExtractColor(std::u16string& section);
    // True when the code holds "DD", "MM", "YY", "HH" or "SS" in any letter case.
    static bool IsDateFormat(const std::u16string& code);
    static std::u16string HTMLEscape(const std::u16string& text);
};

// Case conversion and the letter test of wide text, the same on every machine (Unicode simple
// case mapping, one character for one).
std::u16string WideLowerCase(const std::u16string& text);
std::u16string WideUpperCase(const std::u16string& text);
// Lower case, with the first letter of every run of letters upper-cased.
std::u16string WideProperCase(const std::u16string& text);

// Turns the Cyrillic date letters of a format code (day, month, year, hour, minute, second)
// outside double quotes into "DMYhms".
std::u16string ConvertLocalDateLetters(const std::u16string& code);

// The number text of a format code's numeric part: "0" and "#" digit places, "." the decimal
// point, "," thousands; other characters stay. Rounds half away from zero on 15 digits.
std::u16string FormatFloat(const std::u16string& code, double value);
// The shortest general text of a number: up to 15 significant digits, scientific below 1E-5 and
// from 1E15 ("1E20", "1.5E-6").
std::u16string FloatToText(double value);
// A date-time value (days since 30 December 1899, the fraction the time of day) through a date
// code: d, dd, ddd, dddd, m, mm, mmm, mmmm (minutes after h), yy, yyyy, h, hh, n, nn, s, ss,
// am/pm, a/p, ampm, "/" and ":"; other characters stay. Empty when the date lies outside the
// years 1 to 9999.
std::u16string FormatDateTime(const std::u16string& code, double dateTime);
