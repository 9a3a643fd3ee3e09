#pragma once

// Fixed-point number text: sizes and costs as scaled 32-bit integers, shown and typed
// as decimals or as inches (and feet) with fractions of an inch.

#include "engine/ValueLimit.h"

#include <cstdint>
#include <string>

// Marks the absence of a value (empty or unreadable text).
inline constexpr int NoValue = -555555555;

// Largest scaled value of any size, cost or total.
inline constexpr int FixedLimit = engine::ValueLimit;

// How sizes and costs are written: the accuracy codes with their scales and the imperial marks.
// An accuracy a >= 0 means a decimals (scale 10^a); a < 0 means fractions of 1/2^-a inch.
struct NumberFormat {
    int sizeAccuracy = 2;
    int costAccuracy = 2;
    int sizeScale = 100;
    int costScale = 100;
    bool feetFormat = true;
    bool fullFractionFormat = true;
    int markLengthQuads = 2;

    std::string feetMark = "'";
    std::string fractionDash = "-";
    std::string inchMark = "\"";
    std::string dashMark = "-";
    // Complete form: the inch mark and the dash after the feet; brief form: both empty.
    std::string shownInchMark = "\"";
    std::string shownFeetDash = "-";

    // Recomputes the scales from the accuracy codes and the shown marks from the complete/brief choice.
    void update();
    int scaleOf(int accuracy) const;
    int markLength() const { return 4 * markLengthQuads; }
};

// Parse result codes.
enum ParseFixedCodes {
    ParseEmpty = -1,
    ParseWhole = 0,
    ParseDecimal = 1,
    ParseFraction = 2,
    ParseNotWhole = 9,
    ParseNotDecimal = 11,
    ParseTooManyDecimals = 12,
    ParseDecimalRange = 19,
    ParseFractionPart = 21,
    ParseTooFine = 22,
    ParseBadDenominator = 24,
    ParseMissingPart = 25,
    ParseNoFeet = 26,
    ParseFractionRange = 29,
};

// True for the codes of a text that was read (whole, decimal, fraction).
inline bool ParsedOk(int code)
{
    return code >= ParseWhole && code <= ParseFraction;
}

// base^n that stops multiplying once the result would pass 2,000,000,000 / base.
int IntPowerSat(int base, int n);
// Scale of an accuracy code: 10^a for decimals, 2^-a for fractions.
int AccuracyScale(int accuracy);

inline int ValueSign(double x)
{
    return x >= 0 ? 1 : -1;
}
inline double RoundingNudge(int sign)
{
    return 1.0 + sign * 5e-15;
}
// quantity x scale as an integer, halves rounding toward positive infinity.
int64_t RoundScaled(double product, int sign);

// The general floating format: up to 15 significant digits, no trailing zeros,
// exponent form below 0.00001.
std::string FloatText(double value);

// Text of a quantity (the fixed-point value divided by its scale).
std::string FormatFixed(const NumberFormat& nf, int accuracy, double value);
// Text of a fixed-point value at an accuracy.
std::string FormatScaled(const NumberFormat& nf, int accuracy, int64_t scaled);

// Fixed-point value of a text, or def when it is empty or refused; code tells which.
// Lenient parsing rounds values finer than the accuracy; the normalised text is the value
// written back at the accuracy (or the trimmed text when refused).
int ParseFixed(const NumberFormat& nf, const std::string& text, int accuracy, int def, int& code,
               bool lenient, std::string* normalised = nullptr);

// A size in user units read at the size accuracy, retried once in the other notation;
// 0.0 and failures + 1 when unreadable.
double ParseFixedFloat(const NumberFormat& nf, const std::string& text, int& failures, int* code = nullptr,
                       std::string* normalised = nullptr);

// Appends "?" (result 1) or, after a "?", "!" (result 2); a text ending in "!" stays (2).
int MarkInvalidText(std::string& text);

// Cell checks on a text. 0: empty or valid (the text becomes its normalised form),
// 1: refused the first time, 2: refused again (the text carries the marks).
int ValidateValueText(const NumberFormat& nf, std::string& text, int accuracy, int min, int max);
int ValidateMarkText(const NumberFormat& nf, std::string& text);
// A mark of at most 4 x markLengthQuads bytes (UTF-8) without a blank.
bool MarkTextFits(const NumberFormat& nf, const std::string& mark);
// The text cut to at most maxBytes bytes at a character boundary.
std::string CutMarkText(const std::string& text, std::size_t maxBytes);

// The message a refused cell shows, by accuracy.
std::string IntRangeMessage(int min, int max);
std::string DecimalRangeMessage(int min, int max, int accuracy);
std::string FractionRangeMessage(int min, int max, int accuracy);
std::string RangeMessage(int min, int max, int accuracy);
std::string MarkLengthMessage(const NumberFormat& nf);

// Text cleaning for imported lists.
std::string TrimLeftSet(const std::string& text, const std::string& set);
std::string TrimRightSet(const std::string& text, const std::string& set);
std::string TrimBlanks(const std::string& text);
std::string StripQuotePair(const std::string& text, char open, char close);
std::string CleanText(const std::string& text, bool stripDouble, bool stripSingle, bool trim);

// Whole number with an optional sign, within 32 bits.
bool ReadWholeNumber(const std::string& text, int& value);
