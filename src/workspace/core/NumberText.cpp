/*
 * Converts numbers between text and integers scaled to an accuracy, and checks the texts of values
 * and marks. An accuracy of 0 or more counts decimals, a negative one selects binary fractions of
 * an inch, and AccuracyScale gives the factor. ParseFixed picks the notation; decimals and
 * fractions both end in ScaledResult, which tests range and fineness and rounds, and FormatFixed
 * writes a value back. ValidateValueText reads strictly and takes over the normalised text, while
 * ParseFixedFloat reads leniently in either notation. NumberFormat::update has to run after a
 * change of the accuracies or marks, since the scales and shown marks are stored copies.
 */
#include "workspace/core/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

const std::string Blanks = " ";

bool HasChar(const std::string& s, char c)
{
    return s.find(c) != std::string::npos;
}

// A floating number in the plain form: optional sign, digits with one point, optional exponent.
bool ReadFloat(const std::string& text, double& value)
{
    if (text.empty())
        return false;
    for (char c : text) {
        bool ok = (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E';
        if (!ok)
            return false;
    }
    // from_chars accepts a minus but no plus, so a leading plus is skipped; "+-5" would then slip
    // through and is refused.
    size_t start = text[0] == '+' ? 1 : 0;
    if (start < text.size() && text[start] == '-' && start == 1)
        return false;
    const char* first = text.data() + start;
    const char* last = text.data() + text.size();
    if (first == last)
        return false;
    double v = 0;
    auto [ptr, ec] = std::from_chars(first, last, v, std::chars_format::general);
    if (ec != std::errc() || ptr != last || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

int64_t DecimalLimit(int scale)
{
    return int64_t(FixedLimit) / scale / 10 * 10;
}

// Tells whether v has a part below one unit, with a relative tolerance for binary noise: 1.15 *
// 100 comes out a hair under 115 and still counts as whole, while 115.5 does not.
bool FinerThan(double v)
{
    return std::fabs(v - std::nearbyint(v)) > std::fabs(v * 1e-14);
}

int ClampToInt(int64_t n)
{
    if (n > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (n < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return int(n);
}

struct ScaledCodes {
    int outOfRange, tooFine, ok;
};

// The last steps of both notations: range, accuracy, rounding and the normalised text.
int ScaledResult(const NumberFormat& nf, int accuracy, int scale, double value, int sign, bool lenient,
                 const ScaledCodes& codes, int def, int& code, std::string* normalised)
{
    if (std::fabs(value) > double(DecimalLimit(scale))) {
        code = codes.outOfRange;
        return def;
    }
    double v = value * scale;
    // Strict reading refuses digits the accuracy cannot hold: 1.234 at two decimals gives 123.4
    // units. Lenient reading goes on and rounds.
    if (!lenient && FinerThan(v)) {
        code = codes.tooFine;
        return def;
    }
    if (normalised)
        *normalised = FormatFixed(nf, accuracy, value);
    code = codes.ok;
    return ClampToInt(RoundScaled(v, sign));
}

// Fraction grammar: [feet'][-][inches][-numerator/denominator]["].
int ReadFractionText(const NumberFormat& nf, const std::string& text, int accuracy, int def, int& code,
                     bool lenient, std::string* normalised)
{
    int den = AccuracyScale(accuracy < 0 ? accuracy : 0);
    std::string s = TrimBlanks(text);
    // The sign is noted first, because the next trim removes it, and is applied to the finished
    // sum. So "-5-1/2" is -5.5 and not -5 + 1/2.
    int sign = (!s.empty() && s[0] == '-') ? -1 : 1;
    s = TrimLeftSet(s, " +-");
    s = TrimRightSet(s, " \"");

    std::string feetText;
    // For example, 5'-6-1/2" has lost its inch mark by now, gives 5 feet here and leaves 6-1/2.
    // The slash and the last dash before it then split that into 6, 1 and 2. The value is 60 + 6 +
    // 0.5 = 66.5 inches.
    size_t feetPos = s.rfind('\'');
    if (feetPos != std::string::npos) {
        feetText = TrimRightSet(s.substr(0, feetPos), Blanks);
        if (feetText.empty()) {
            code = ParseNoFeet;
            return def;
        }
        s = TrimLeftSet(s.substr(feetPos + 1), " -_");
    }

    std::string wholeText = s;
    std::string numText, denText;
    bool hasFraction = false;
    size_t slash = s.rfind('/');
    if (slash != std::string::npos) {
        hasFraction = true;
        denText = TrimLeftSet(s.substr(slash + 1), Blanks);
        std::string before = TrimRightSet(s.substr(0, slash), Blanks);
        // The last blank, dash, underscore or inch mark before the slash parts the whole inches
        // from the numerator. Without one, as in 3/4, the whole part counts as 0.
        size_t sep = before.find_last_of(" -_\"");
        if (sep == std::string::npos) {
            numText = before;
            wholeText.clear();
        } else {
            numText = before.substr(sep + 1);
            wholeText = TrimRightSet(before.substr(0, sep), " \"-_");
        }
        if (numText.empty() || denText.empty() || denText[0] == '-') {
            code = ParseMissingPart;
            return def;
        }
    }

    int whole = 0, feet = 0, num = 0, denom = 1;
    if (!wholeText.empty() && !ReadWholeNumber(wholeText, whole)) {
        code = ParseFractionPart;
        return def;
    }
    if (!feetText.empty() && !ReadWholeNumber(feetText, feet)) {
        code = ParseFractionPart;
        return def;
    }
    if (hasFraction && (!ReadWholeNumber(numText, num) || !ReadWholeNumber(denText, denom) || denom == 0)) {
        code = ParseFractionPart;
        return def;
    }
    int64_t inches = int64_t(whole) + 12 * int64_t(feet);
    if (inches > std::numeric_limits<int>::max() || inches < std::numeric_limits<int>::min()) {
        code = ParseFractionPart;
        return def;
    }
    double value = sign * (double(inches) + double(num) / double(denom));

    if (hasFraction) {
        // The denominator must be a power of two from 2 up: log2 of 8 is 3, of 6 is no whole
        // number, of 1 is 0. One finer than the accuracy passes here and is left to ScaledResult.
        double l = std::log2(double(denom));
        if (!std::isfinite(l) || FinerThan(l) || std::nearbyint(l) == 0) {
            code = ParseBadDenominator;
            return def;
        }
    }
    ScaledCodes codes{ParseFractionRange, ParseTooFine, ParseFraction};
    return ScaledResult(nf, accuracy, den, value, sign, lenient, codes, def, code, normalised);
}

} // namespace

void NumberFormat::update()
{
    // ParseFixedFloat divides by sizeScale, so a scale left from an earlier accuracy would give
    // wrong sizes. The inch mark and feet dash are blanked here unless fractions are shown in
    // full.
    sizeScale = AccuracyScale(sizeAccuracy);
    costScale = AccuracyScale(costAccuracy);
    shownInchMark = fullFractionFormat ? inchMark : std::string();
    shownFeetDash = fullFractionFormat ? dashMark : std::string();
}

int NumberFormat::scaleOf(int accuracy) const
{
    return AccuracyScale(accuracy);
}

int IntPowerSat(int base, int n)
{
    if (base == 0)
        return 0;
    if (n <= 0)
        return 1;
    // The result stops growing once another factor could reach FixedLimit, so a large n gives a
    // capped power instead of an overflow. Base 0 has left before this, as it would divide by
    // zero.
    int64_t limit = std::llabs(int64_t(FixedLimit) / base);
    int64_t result = 1;
    for (int i = 0; i < n; ++i) {
        if (std::llabs(result) >= limit)
            continue;
        result *= base;
    }
    return int(result);
}

int AccuracyScale(int accuracy)
{
    return accuracy >= 0 ? IntPowerSat(10, accuracy) : IntPowerSat(2, -accuracy);
}

int64_t RoundScaled(double product, int sign)
{
    double r = std::nearbyint(product * RoundingNudge(sign));
    if (r >= 9.2e18)
        return std::numeric_limits<int64_t>::max();
    if (r <= -9.2e18)
        return std::numeric_limits<int64_t>::min();
    return int64_t(r);
}

std::string FloatText(double value)
{
    if (value == 0 || !std::isfinite(value))
        return "0";
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    std::string s(buf, res.ptr);
    size_t e = s.find('e');
    if (e == std::string::npos)
        return s;
    // The general form with 15 digits turns to an exponent below 1e-4, while plain digits are kept
    // here down to 1e-5. 0.00002 arrives as 2e-05, is written again with 14 + 5 = 19 decimals and
    // loses its trailing zeros.
    int exp = std::atoi(s.c_str() + e + 1);
    if (exp >= -5 && exp < 15) {
        res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 14 - exp);
        s.assign(buf, res.ptr);
        if (s.find('.') != std::string::npos) {
            s = TrimRightSet(s, "0");
            if (!s.empty() && s.back() == '.')
                s.pop_back();
        }
        return s;
    }
    return s.substr(0, e) + "E" + std::to_string(exp);
}

std::string FormatFixed(const NumberFormat& nf, int accuracy, double value)
{
    if (!std::isfinite(value))
        return "0";
    int sign = ValueSign(value);
    if (accuracy >= 0) {
        int scale = AccuracyScale(accuracy);
        int64_t n = RoundScaled(value * scale, sign);
        return TrimBlanks(FloatText(double(n) / scale));
    }
    int64_t den = AccuracyScale(accuracy);
    double mag = std::fabs(value);
    if (mag >= 1e15)
        return FloatText(value);
    int64_t whole = int64_t(mag);
    double frac = mag - double(whole);
    int64_t n = RoundScaled(double(den) * frac, sign);
    std::string text = value < 0 ? "-" : "";
    if (whole + n == 0)
        return "0";
    // A fraction rounded up to a full inch is carried before feet are split off: 11.99 in
    // sixteenths has n = 16, becomes 12 and is shown as one foot in feet format.
    if (n == den) {
        n = 0;
        whole += 1;
    }
    if (nf.feetFormat && whole >= 12) {
        text += std::to_string(whole / 12) + nf.feetMark;
        whole %= 12;
        if (whole > 0 || n > 0)
            text += nf.shownFeetDash;
    }
    if (whole > 0)
        text += std::to_string(whole);
    if (whole > 0 && n > 0)
        text += nf.fractionDash;
    if (n > 0) {
        while (n % 2 == 0) {
            n /= 2;
            den /= 2;
        }
        text += std::to_string(n) + "/" + std::to_string(den);
    }
    if (whole > 0 || n > 0)
        text += nf.shownInchMark;
    return TrimBlanks(text);
}

std::string FormatScaled(const NumberFormat& nf, int accuracy, int64_t scaled)
{
    return FormatFixed(nf, accuracy, double(scaled) / AccuracyScale(accuracy));
}

int ParseFixed(const NumberFormat& nf, const std::string& text, int accuracy, int def, int& code,
               bool lenient, std::string* normalised)
{
    std::string s = TrimBlanks(text);
    if (normalised)
        *normalised = s;
    code = ParseEmpty;
    if (s.empty())
        return def;

    // Strict reading takes whole numbers alone. Lenient reading goes on to the decimal form and
    // then to the fraction, so "2.5" and "2-1/2" are rounded instead of refused.
    if (accuracy == 0) {
        int n = 0;
        if (ReadWholeNumber(s, n)) {
            if (normalised)
                *normalised = std::to_string(n);
            code = ParseWhole;
            return n;
        }
        if (!lenient) {
            code = ParseNotWhole;
            return def;
        }
    }
    if (accuracy < 0)
        return ReadFractionText(nf, s, accuracy, def, code, lenient, normalised);

    int sign = s[0] == '-' ? -1 : 1;
    std::string d = s;
    // A comma serves as the decimal point; with a point as well the text is refused.
    size_t comma = d.find(',');
    if (comma != std::string::npos)
        d[comma] = '.';
    double value = 0;
    if (!ReadFloat(d, value)) {
        if (accuracy >= 1) {
            code = ParseNotDecimal;
            return def;
        }
        return ReadFractionText(nf, s, 0, def, code, lenient, normalised);
    }
    ScaledCodes codes{ParseDecimalRange, ParseTooManyDecimals, ParseDecimal};
    return ScaledResult(nf, accuracy, AccuracyScale(accuracy), value, sign, lenient, codes, def, code,
                        normalised);
}

double ParseFixedFloat(const NumberFormat& nf, const std::string& text, int& failures, int* codeOut,
                       std::string* normalised)
{
    int code = ParseEmpty;
    int scale = nf.sizeScale;
    int r = ParseFixed(nf, text, nf.sizeAccuracy, NoValue, code, true, normalised);
    // The second try derives its accuracy from the size scale: 100 leads to -9 (log2 of 100 is
    // about 6.6, rounded 7, plus 2), so 3/4 is read as 384/512, and 16 leads to two decimals.
    // Accuracy 0 needs no second try, as lenient reading has covered both notations.
    if (r == NoValue && nf.sizeAccuracy != 0) {
        int other = 0;
        if (nf.sizeAccuracy < 0)
            other = int(std::lround(std::log10(double(nf.sizeScale)))) + 1;
        else
            other = -(int(std::lround(std::log2(double(nf.sizeScale)))) + 2);
        scale = AccuracyScale(other);
        r = ParseFixed(nf, text, other, NoValue, code, true, normalised);
    }
    if (codeOut)
        *codeOut = code;
    if (r == NoValue) {
        ++failures;
        return 0.0;
    }
    return double(r) / scale;
}

int MarkInvalidText(std::string& text)
{
    // A bad text gains "?" the first time (result 1) and "!" the second (result 2), then no more:
    // "abc", "abc?", "abc?!".
    if (!text.empty() && text.back() == '?') {
        text += '!';
        return 2;
    }
    if (!text.empty() && text.back() == '!')
        return 2;
    text += '?';
    return 1;
}

int ValidateValueText(const NumberFormat& nf, std::string& text, int accuracy, int min, int max)
{
    text = TrimBlanks(text);
    if (text.empty())
        return 0;
    // Earlier marks are cut from the copy that is read, so a corrected value passes, but they stay
    // in text, where MarkInvalidText needs them to see a second failure.
    std::string t = TrimRightSet(text, " !?");
    int code = ParseEmpty;
    std::string normalised;
    int v = ParseFixed(nf, t, accuracy, NoValue, code, false, &normalised);
    if (ParsedOk(code) && min <= v && v <= max) {
        text = normalised;
        return 0;
    }
    return MarkInvalidText(text);
}

int ValidateMarkText(const NumberFormat& nf, std::string& text)
{
    text = TrimBlanks(text);
    if (text.empty())
        return 0;
    std::string t = TrimRightSet(text, " !?");
    if (!MarkTextFits(nf, t))
        return MarkInvalidText(text);
    text = t;
    return 0;
}

bool MarkTextFits(const NumberFormat& nf, const std::string& mark)
{
    // Counted in bytes, the unit the cell file stores.
    return mark.size() <= size_t(std::max(0, nf.markLength())) && !HasChar(mark, ' ');
}

std::string CutMarkText(const std::string& text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    // text[end] is the first byte dropped; if it continues a character, that character would be
    // split. "aé" has three bytes, and cut to two it becomes "a".
    std::size_t end = maxBytes;
    // Never split a UTF-8 sequence: step back over continuation bytes.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

std::string IntRangeMessage(int min, int max)
{
    return "Integer value in the range\rfrom " + std::to_string(min) + " to " + std::to_string(max) +
           "  required";
}

namespace {
const char* AdjustHint = "\r\rTo adjust accuracy vs overall range,\ruse Settings\\Format page";
}

std::string DecimalRangeMessage(int min, int max, int accuracy)
{
    double scale = AccuracyScale(accuracy);
    // Rounded down to tens as in DecimalLimit, so with FixedLimit as max the text names the bound
    // that parsing applies.
    int64_t top = int64_t(max / scale / 10) * 10;
    return "Decimal value to " + FloatText(1.0 / scale) + " accuracy in the\rrange from " +
           FloatText(min / scale) + " to " + std::to_string(top) + " required." + AdjustHint;
}

std::string FractionRangeMessage(int /*min*/, int max, int accuracy)
{
    int den = AccuracyScale(accuracy);
    std::string unit = "1/" + std::to_string(den) + "\"";
    int64_t top = int64_t(double(max) / den / 10) * 10;
    return "Imperial Fraction to " + unit + " accuracy in the\rrange from " + unit + " to " +
           std::to_string(top) + "\" required." + AdjustHint;
}

std::string RangeMessage(int min, int max, int accuracy)
{
    if (accuracy == 0)
        return IntRangeMessage(min, max);
    if (accuracy >= 1 && accuracy <= 99)
        return DecimalRangeMessage(min, max, accuracy);
    return FractionRangeMessage(min, max, accuracy);
}

std::string MarkLengthMessage(const NumberFormat& nf)
{
    return "Mark length maximum: " + std::to_string(nf.markLength()) + " symbols.\rSpaces are not allowed";
}

std::string TrimLeftSet(const std::string& text, const std::string& set)
{
    size_t i = text.find_first_not_of(set);
    return i == std::string::npos ? std::string() : text.substr(i);
}

std::string TrimRightSet(const std::string& text, const std::string& set)
{
    size_t i = text.find_last_not_of(set);
    return i == std::string::npos ? std::string() : text.substr(0, i + 1);
}

std::string TrimBlanks(const std::string& text)
{
    // Blanks and control characters, as the platform's trim does.
    size_t b = 0, e = text.size();
    while (b < e && (unsigned char)text[b] <= ' ')
        ++b;
    while (e > b && (unsigned char)text[e - 1] <= ' ')
        --e;
    return text.substr(b, e - b);
}

std::string StripQuotePair(const std::string& text, char open, char close)
{
    std::string s = text;
    // The size test keeps a lone quote, which is both first and last, from being taken as a pair.
    // Nested pairs come off one by one.
    while (s.size() >= 2 && s.front() == open && s.back() == close)
        s = s.substr(1, s.size() - 2);
    return s;
}

std::string CleanText(const std::string& text, bool stripDouble, bool stripSingle, bool trim)
{
    std::string s = text;
    if (trim)
        s = TrimBlanks(s);
    if (stripDouble) {
        s = StripQuotePair(s, '"', '"');
        if (trim)
            s = TrimBlanks(s);
    }
    if (stripSingle) {
        s = StripQuotePair(s, '\'', '\'');
        if (trim)
            s = TrimBlanks(s);
    }
    // A second pass for double quotes that stood inside single ones: '"5"' shows no double pair at
    // first, then loses the single pair and here the double one.
    if (stripDouble && stripSingle) {
        s = StripQuotePair(s, '"', '"');
        if (trim)
            s = TrimBlanks(s);
    }
    return s;
}

bool ReadWholeNumber(const std::string& text, int& value)
{
    if (text.empty())
        return false;
    size_t i = 0;
    bool negative = false;
    if (text[0] == '+' || text[0] == '-') {
        negative = text[0] == '-';
        i = 1;
    }
    if (i >= text.size())
        return false;
    int64_t n = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + (c - '0');
        // Checked at each digit, so a long row of digits cannot overflow n. The + 1 lets
        // 2147483648 through for the negative case; without a minus the last test refuses it.
        if (n > int64_t(std::numeric_limits<int>::max()) + 1)
            return false;
    }
    if (negative)
        n = -n;
    if (n > std::numeric_limits<int>::max() || n < std::numeric_limits<int>::min())
        return false;
    value = int(n);
    return true;
}
