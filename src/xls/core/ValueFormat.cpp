/*
 * Turns a cell value and its number format code into the text to show, plain or as HTML.
 * FormatValue sends numbers and dates to FormatNumber, which picks one of the code's sections,
 * splits it into prefix, code and suffix, and has FormatFloat or FormatDateTime fill in the
 * middle. Both rest on the helpers above them: RoundDecimal for digits and DecodeDateTime for
 * calendar parts, where day 0 is 30 December 1899. The case functions at the end share one lazily
 * made locale facet, the only state kept between calls.
 */
#include "xls/core/ValueFormat.h"


#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale>

namespace {

using std::u16string;

const char16_t* const shortMonths[] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                       u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
const char16_t* const longMonths[] = {u"January",   u"February", u"March",    u"April",
                                      u"May",       u"June",     u"July",     u"August",
                                      u"September", u"October",  u"November", u"December"};
const char16_t* const shortDays[] = {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
const char16_t* const longDays[] = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                    u"Thursday", u"Friday", u"Saturday"};
const char16_t* const shortDateCode = u"m/d/yyyy";
const char16_t* const longDateCode = u"dddd, mmmm d, yyyy";
// Here nn names the minutes outright and ampm puts h on the 12-hour clock, so 15:04:05 reads
// "3:04:05 PM".
const char16_t* const longTimeCode = u"h:nn:ss ampm";

bool InSet(char16_t c, std::u16string_view set)
{
    return c >= 32 && c <= 127 && set.find(c) != std::u16string_view::npos;
}

// Characters that may open the code part of a section. The set of IsCodeChar is wider in blanks,
// commas, slashes, colons and the letters A and P: these go on a code already begun but count as
// prefix text before it.
bool IsCodeStart(char16_t c)
{
    return InSet(c, u"#-.0@DHMSY[dhmsy");
}

bool IsCodeChar(char16_t c)
{
    return InSet(c, u" #,-./0:ADHMPSYadhmpsy");
}

char16_t AsciiUpper(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
}

char16_t AsciiLower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}

u16string Ascii(const std::string& text)
{
    return u16string(text.begin(), text.end());
}

u16string Padded(int value, int width)
{
    std::string s = std::to_string(value);
    if (static_cast<int>(s.size()) < width)
        s.insert(0, width - s.size(), '0');
    return Ascii(s);
}

void ReplaceAll(u16string& text, std::u16string_view pattern, std::u16string_view replacement)
{
    // The search goes on behind the replacement, so a replacement that contains the pattern ("&"
    // to "&amp;") is not replaced again without end.
    for (std::size_t at = 0; (at = text.find(pattern, at)) != u16string::npos; at += replacement.size())
        text.replace(at, pattern.size(), replacement);
}

// A non-negative number as decimal digits rounded half away from zero to `decimals` places,
// starting from its 15 significant digits.
struct Decimal {
    std::string whole; // no leading zeros, empty for a zero whole part
    std::string fraction;
};

// Works on the printed decimal digits, not on the binary value: 1.005 to two places has the digits
// 1005 and a zero tail, the 5 after the kept 100 rounds up, and the result is 1.01, although the
// stored double lies slightly below 1.005.
Decimal RoundDecimal(double value, int decimals)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.14e", value);
    std::string digits = std::string(1, buffer[0]) + std::string(buffer + 2, 14);
    // With %.14e the exponent starts at offset 17: one digit, the point, 14 digits and the "e"
    // come before it.
    int point = std::atoi(buffer + 17) + 1; // digits before the decimal point
    // Zeros in front bring the point behind the first digit: 0.05 has digit 5 and point -1, so two
    // zeros are added and the digits read 005 with point 1.
    if (point < 1) {
        digits.insert(0, 1 - point, '0');
        point = 1;
    }
    const std::size_t keep = point + decimals;
    if (digits.size() < keep)
        digits.append(keep - digits.size(), '0');
    if (digits.size() > keep) {
        const bool up = digits[keep] >= '5';
        digits.resize(keep);
        // Carries the rounding to the left. 9.96 to one place keeps 99, both turn to 0, a 1 goes
        // in front and the point moves on one, giving 10.0.
        for (std::size_t i = keep; up && i-- > 0;) {
            if (digits[i] < '9') {
                ++digits[i];
                break;
            }
            digits[i] = '0';
            if (i == 0) {
                digits.insert(0, 1, '1');
                ++point;
            }
        }
    }
    Decimal d{digits.substr(0, point), digits.substr(point)};
    d.whole.erase(0, d.whole.find_first_not_of('0')); // all of it for a zero
    return d;
}

// Date and time of a date-time value.
struct DateTimeParts {
    int year, month, day, weekday; // weekday 0 = Sunday
    int hour, minute, second;
};

// Splits a day count into calendar and clock parts; false outside the years 1 to 9999 or for NaN
// and infinities. The fraction counts forward from midnight even for negative values: -1.25 is 29
// December 1899, 06:00.
bool DecodeDateTime(double value, DateTimeParts& p)
{
    if (!std::isfinite(value) || value < -693594 || value >= 2958466)
        return false;
    long long day = static_cast<long long>(std::trunc(value));
    long long ms = std::llround(std::fabs(value - std::trunc(value)) * 86400000.0);
    // Rounding to milliseconds can fill the day: 1.9999999999 comes to 86400000 ms and must turn
    // into day 2 at 00:00, or the hour would read 24.
    if (ms >= 86400000) {
        ms -= 86400000;
        day += value < 0 ? -1 : 1;
    }
    // Civil date of days since 1970-01-01 (30 December 1899 is day -25569).
    const long long z = day - 25569 + 719468;
    // Eras are 400 years of 146097 days, and years run from March so that a leap day comes last.
    // Day 0 gives z 693899, era 4, doe 109511, yoe 299, doy 304 and mp 9, which is day 30, month
    // 12, year 1899.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    p.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    p.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    p.year = static_cast<int>(yoe + era * 400 + (p.month <= 2 ? 1 : 0));
    // 1 January 1970 was a Thursday, hence the 4. The second % 7 brings negative remainders back
    // into 0 to 6: day 0 leaves -1, which becomes 6, a Saturday.
    p.weekday = static_cast<int>(((day - 25569 + 4) % 7 + 7) % 7);
    p.hour = static_cast<int>(ms / 3600000);
    p.minute = static_cast<int>(ms / 60000 % 60);
    p.second = static_cast<int>(ms / 1000 % 60);
    // Needed although the range was checked above, as rounding up the last moment of 9999 leads
    // into the year 10000.
    return p.year >= 1 && p.year <= 9999;
}

bool StartsWithNoCase(std::u16string_view text, std::size_t at, std::u16string_view what)
{
    // at must not be past the end of text, or this unsigned subtraction wraps round and the loop
    // reads outside it.
    if (text.size() - at < what.size())
        return false;
    for (std::size_t k = 0; k < what.size(); ++k)
        if (AsciiUpper(text[at + k]) != AsciiUpper(what[k]))
            return false;
    return true;
}

// Whether an hour at `from` is on the 12-hour clock: the next "a" before any "h" opens an
// am/pm marker.
bool TwelveHourClock(std::u16string_view code, std::size_t from)
{
    for (std::size_t i = from; i < code.size(); ++i) {
        const char16_t c = AsciiUpper(code[i]);
        if (c == u'H')
            return false;
        if (c == u'A')
            return StartsWithNoCase(code, i, u"AM/PM") || StartsWithNoCase(code, i, u"A/P") ||
                   StartsWithNoCase(code, i, u"AMPM");
    }
    return false;
}

// Writes the parts of p as code asks, taking a run of one letter, in either case, as one token.
// Other characters are copied. The codes it puts in for long runs of d come back here with depth
// 1.
void AppendDateTime(u16string& out, std::u16string_view code, const DateTimeParts& p, int depth)
{
    char16_t last = 0;
    for (std::size_t i = 0; i < code.size();) {
        const char16_t c = code[i];
        char16_t token = AsciiUpper(c);
        std::size_t count = 1;
        while (i + count < code.size() && AsciiUpper(code[i + count]) == token && token >= u'A' &&
               token <= u'Z')
            ++count;
        // An m counts as minutes when the last letter token was an hour: in "yyyy-mm-dd hh:mm" the
        // first mm is the month and the second the minutes. Separators leave last alone, so the
        // colon does not get in the way.
        if (token == u'M' && last == u'H')
            token = u'N';
        if (token >= u'A' && token <= u'Z')
            last = token;
        // Hours 0 and 12 both show as 12, and 15 shows as 3.
        const int hour12 = p.hour % 12 == 0 ? 12 : p.hour % 12;
        switch (token) {
        // Five letters stand for the whole short date and six or more for the long one. At depth 1
        // such a run writes nothing, which limits the recursion to one level.
        case u'D':
            if (count == 1 || count == 2)
                out += Padded(p.day, static_cast<int>(count));
            else if (count == 3)
                out += shortDays[p.weekday];
            else if (count == 4)
                out += longDays[p.weekday];
            else if (depth == 0)
                AppendDateTime(out, count == 5 ? shortDateCode : longDateCode, p, 1);
            break;
        case u'M':
            if (count <= 2)
                out += Padded(p.month, static_cast<int>(count));
            else
                out += (count == 3 ? shortMonths : longMonths)[p.month - 1];
            break;
        case u'Y':
            // One or two letters give the last two digits, three or more the full year: 2005 is
            // "05" or "2005".
            out += count <= 2 ? Padded(p.year % 100, 2) : Padded(p.year, 4);
            break;
        case u'H':
            out += Padded(TwelveHourClock(code, i + count) ? hour12 : p.hour, count == 1 ? 1 : 2);
            break;
        case u'N':
            out += Padded(p.minute, count == 1 ? 1 : 2);
            break;
        case u'S':
            out += Padded(p.second, count == 1 ? 1 : 2);
            break;
        case u'A':
            if (StartsWithNoCase(code, i, u"AM/PM")) {
                // The marker is cut from the code itself and so keeps its letter case: "am/pm" at
                // 15:00 writes "pm". The ampm form below writes capitals whatever its case.
                out += code.substr(p.hour < 12 ? i : i + 3, 2);
                count = 5;
            } else if (StartsWithNoCase(code, i, u"A/P")) {
                out += code.substr(p.hour < 12 ? i : i + 2, 1);
                count = 3;
            } else if (StartsWithNoCase(code, i, u"AMPM")) {
                out += p.hour < 12 ? u"AM" : u"PM";
                count = 4;
            } else {
                out += c;
                // Only this letter is used up, so that a marker starting at the next one is still
                // found.
                count = 1;
            }
            break;
        default:
            out.append(code.substr(i, count));
            break;
        }
        i += count;
    }
}

// Text of a date variant: the date, and the time when there is one.
u16string DateText(double value)
{
    DateTimeParts p{};
    // A value outside the calendar range is shown as a plain number.
    if (!DecodeDateTime(value, p))
        return FloatToText(value);
    u16string out;
    AppendDateTime(out, shortDateCode, p, 1);
    if (p.hour || p.minute || p.second) {
        out += u' ';
        AppendDateTime(out, longTimeCode, p, 1);
    }
    return out;
}

u16string VariantText(const Variant& value)
{
    switch (value.type()) {
    case Variant::Type::Integer:
        return Ascii(std::to_string(value.asInteger()));
    case Variant::Type::Double:
        return FloatToText(value.asDouble());
    case Variant::Type::Date:
        return DateText(value.asDouble());
    case Variant::Type::Boolean:
        return value.asBoolean() ? u"True" : u"False";
    case Variant::Type::String:
    case Variant::Type::Error:
        return value.asString();
    default:
        return {};
    }
}

const std::ctype<wchar_t>* CaseFacet()
{
    // A fixed Unicode locale, never the process's one; without it only ASCII is mapped.
    static const std::ctype<wchar_t>* facet = []() -> const std::ctype<wchar_t>* {
        try {
            // Static as well, because the facet pointer is good only as long as a locale that
            // holds the facet lives.
            static const std::locale unicode("C.UTF-8");
            return &std::use_facet<std::ctype<wchar_t>>(unicode);
        } catch (const std::runtime_error&) {
            return nullptr;
        }
    }();
    return facet;
}

// Each character of the text (surrogate pairs as one) passed through map.
template <typename Map> u16string MapCharacters(const u16string& text, Map map)
{
    u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // A surrogate without its partner goes through map alone. The pair D834 DD1E becomes
        // 0x1D11E here and is split again below, by the size of the mapped value.
        const bool pair = c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                          text[i + 1] <= 0xDFFF;
        if (pair)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        c = map(c);
        if (c >= 0x10000) {
            out += char16_t(0xD800 + ((c - 0x10000) >> 10));
            out += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += char16_t(c);
        }
    }
    return out;
}

char32_t UpperChar(char32_t c)
{
    const auto* f = CaseFacet();
    return f ? static_cast<char32_t>(f->toupper(static_cast<wchar_t>(c)))
             : (c < 0x80 ? AsciiUpper(char16_t(c)) : c);
}

char32_t LowerChar(char32_t c)
{
    const auto* f = CaseFacet();
    return f ? static_cast<char32_t>(f->tolower(static_cast<wchar_t>(c)))
             : (c < 0x80 ? AsciiLower(char16_t(c)) : c);
}

bool IsLetter(char32_t c)
{
    const auto* f = CaseFacet();
    if (f)
        return f->is(std::ctype_base::alpha, static_cast<wchar_t>(c));
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

} // namespace

u16string FloatToText(double value)
{
    if (std::isnan(value))
        return u"NAN";
    if (std::isinf(value))
        return value < 0 ? u"-INF" : u"INF";
    if (value == 0)
        return u"0";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(value));
    std::string digits = std::string(1, buffer[0]) + std::string(buffer + 2, 14);
    const int exponent = std::atoi(buffer + 17);
    // Zero was dealt with above, so the first digit is not 0 and at least one digit stays.
    digits.erase(digits.find_last_not_of('0') + 1);
    std::string out = value < 0 ? "-" : "";
    if (exponent >= 15 || exponent < -5) {
        out += digits.substr(0, 1);
        if (digits.size() > 1)
            out += "." + digits.substr(1);
        out += "E" + std::to_string(exponent);
    } else if (exponent < 0) {
        out += "0." + std::string(-exponent - 1, '0') + digits;
    } else {
        // Puts back zeros of the whole part that were just stripped: 1200 is left with "12" and
        // exponent 3, and needs two more.
        if (digits.size() <= static_cast<std::size_t>(exponent))
            digits.append(exponent + 1 - digits.size(), '0');
        out += digits.substr(0, exponent + 1);
        if (digits.size() > static_cast<std::size_t>(exponent + 1))
            out += "." + digits.substr(exponent + 1);
    }
    return Ascii(out);
}

// Goes over the code twice, first to count the places, then to write. With "#,##0.0#" 1234.5 has
// four whole places and two fraction places, rounds to 1234 and 50, drops the last 0 because its
// place is a #, and comes out as "1,234.5".
u16string FormatFloat(const u16string& code, double value)
{
    if (!std::isfinite(value))
        return FloatToText(value);
    // Without a point this is npos, so every place in the code counts as a whole one.
    const std::size_t point = code.find(u'.');
    int wholePlaces = 0, fractionPlaces = 0, firstWholeZero = -1, lastFractionZero = 0;
    bool thousands = false;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char16_t c = code[i];
        thousands = thousands || c == u',';
        if (c != u'0' && c != u'#')
            continue;
        if (i < point) {
            if (c == u'0' && firstWholeZero < 0)
                firstWholeZero = wholePlaces;
            ++wholePlaces;
        } else {
            ++fractionPlaces;
            if (c == u'0')
                lastFractionZero = fractionPlaces;
        }
    }
    const Decimal d = RoundDecimal(std::fabs(value), fractionPlaces);
    std::string whole = d.whole;
    // Whole places from the first 0 onwards are filled even when the number is shorter: "000"
    // shows 5 as "005".
    const int minWhole = firstWholeZero < 0 ? 0 : wholePlaces - firstWholeZero;
    if (static_cast<int>(whole.size()) < minWhole)
        whole.insert(0, minWhole - whole.size(), '0');
    int shownFraction = fractionPlaces;
    while (shownFraction > lastFractionZero && d.fraction[shownFraction - 1] == '0')
        --shownFraction;
    const bool zero = d.whole.empty() && d.fraction.find_first_not_of('0') == std::string::npos;

    // A value that rounds to zero loses its sign, so -0.001 in "0.00" gives "0.00".
    u16string out = value < 0 && !zero && wholePlaces + fractionPlaces > 0 ? u"-" : u"";
    const int length = static_cast<int>(whole.size());
    auto putDigit = [&](int place) { // place 0 is the units digit
        out += char16_t(whole[length - 1 - place]);
        if (thousands && place > 0 && place % 3 == 0)
            out += u',';
    };
    int wholeSeen = 0, fractionSeen = 0;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char16_t c = code[i];
        // A comma only switches grouping on; the separators are written by putDigit, wherever the
        // commas stand in the code.
        if (c == u',')
            continue;
        if ((c == u'0' || c == u'#') && i < point) {
            // Digits beyond the places of the code all come out at its first place, so "0" shows
            // 12345 in full.
            if (wholeSeen == 0)
                for (int place = length - 1; place >= wholePlaces; --place)
                    putDigit(place);
            // Places are counted from the right, which lets literals stand among the digits:
            // "000-0000" shows 5551234 as "555-1234".
            const int place = wholePlaces - 1 - wholeSeen++;
            if (place < length)
                putDigit(place);
        } else if (c == u'0' || c == u'#') {
            if (fractionSeen < shownFraction)
                out += char16_t(d.fraction[fractionSeen]);
            ++fractionSeen;
        } else if (i == point) {
            if (shownFraction > 0)
                out += u'.';
        } else {
            out += c;
        }
    }
    return out;
}

// Gives an empty text for a value outside the calendar range, which FormatNumber takes as the sign
// to show the bare number.
u16string FormatDateTime(const u16string& code, double dateTime)
{
    DateTimeParts p{};
    if (!DecodeDateTime(dateTime, p))
        return {};
    u16string out;
    AppendDateTime(out, code, p, 0);
    return out;
}

u16string TXLSFormater::FormatValue(const Variant& value, const u16string& formatCode, bool html)
{
    if (formatCode.empty() || formatCode == u"@" || formatCode == u"General")
        return FormatAsText(value, html);
    switch (value.type()) {
    case Variant::Type::Integer:
    case Variant::Type::Double:
    case Variant::Type::Date:
        return FormatNumber(value, formatCode, html);
    case Variant::Type::Boolean:
        return FormatBoolean(value);
    default:
        return FormatAsText(value, html);
    }
}

// In HTML an empty text becomes a no-break space, while blanks inside a text stay plain, unlike in
// FormatNumber.
u16string TXLSFormater::FormatAsText(const Variant& value, bool html)
{
    const u16string text = value.isNull() ? u16string() : VariantText(value);
    if (!html)
        return text;
    return text.empty() ? u"&nbsp;" : HTMLEscape(text);
}

u16string TXLSFormater::FormatBoolean(const Variant& value)
{
    return value.asBoolean() ? u"True" : u"False";
}

// Date mode is decided on the whole code and uses the first section only. Otherwise the sign of
// the number picks the section: the first for positive, the second for negative, the third for
// zero.
u16string TXLSFormater::FormatNumber(const Variant& value, const u16string& formatCode, bool html)
{
    u16string s1, s2, s3, s4;
    SplitSections(formatCode, s1, s2, s3, s4);
    const bool isDate = value.type() == Variant::Type::Date;
    double number = value.asDouble();
    const bool dateMode = IsDateFormat(formatCode);
    const u16string* chosen = &s1;
    if (!dateMode) {
        // A date shown as a number shows its serial.
        if (isDate)
            number = DateToSerial(number);
        if (number < 0) {
            // A negative section of its own shows the number without its sign, so "0;(0)" turns -5
            // into "(5)". With one section, s2 is a copy of s1 and the sign stays: "-5".
            chosen = &s2;
            if (s2 != s1)
                number = -number;
        } else if (number == 0) {
            chosen = &s3;
        } else if (!(number > 0)) {
            // Only NaN comes here, being neither below, equal to nor above zero.
            chosen = &s4;
        }
    }
    Section part = SplitSection(*chosen);
    u16string body;
    if (dateMode) {
        if (!part.code.empty()) {
            // A plain number is a serial, where 60 is the non-existent 29 February 1900.
            const double dateTime = isDate ? number : SerialToDate(number).asDouble();
            body = FormatDateTime(part.code, dateTime);
            if (body.empty())
                body = FloatToText(number);
        }
    } else {
        // Scaling comes after the choice of section and before rounding, so "0.0%" rounds the
        // percentage and not the fraction.
        if (part.multiplier >= 2)
            number *= part.multiplier;
        // The minus goes in front of the prefix, so "$0" shows -5 as "-$5" and not as "$-5".
        if (!part.prefix.empty() && number < 0) {
            part.prefix.insert(0, 1, u'-');
            number = -number;
        }
        body = part.code.empty() ? FloatToText(number) : FormatFloat(part.code, number);
    }
    u16string text = part.prefix + body + part.suffix;
    if (!html)
        return text;
    if (text.empty())
        text = u" ";
    // Escaping has to come before the no-break spaces and the font tag go in; later it would turn
    // their & and < into visible text.
    text = HTMLEscape(text);
    ReplaceAll(text, u" ", u"&nbsp;");
    if (!part.colour.empty())
        text = u"<font color=\"" + part.colour + u"\">" + text + u"</font>";
    return text;
}

// Cuts the code at its first three semicolons; the fourth section takes all that is left. Sections
// not given are copies of the first: "0;(0)" gives "0", "(0)", "0", "0".
void TXLSFormater::SplitSections(const u16string& code, u16string& s1, u16string& s2, u16string& s3,
                                 u16string& s4)
{
    std::array<u16string*, 4> sections = {&s1, &s2, &s3, &s4};
    std::size_t from = 0;
    int found = 0;
    for (; found < 3; ++found) {
        const std::size_t at = code.find(u';', from);
        if (at == u16string::npos)
            break;
        *sections[found] = code.substr(from, at - from);
        from = at + 1;
    }
    *sections[found] = code.substr(from);
    for (int k = found + 1; k < 4; ++k)
        *sections[k] = s1;
}

// Takes one colour tag out of section and returns its name in lower case, or an empty text when
// there is none. With several tags, the order of the list below decides and not their order in the
// section.
u16string TXLSFormater::ExtractColor(u16string& section)
{
    // The lowered copy has the same length as section, so a position found in it can be used to
    // erase from the original.
    u16string lower = section;
    for (char16_t& c : lower)
        c = AsciiLower(c);
    for (const char16_t* name : {u"red", u"green", u"blue", u"black", u"maroon", u"yellow", u"white"}) {
        const u16string tag = u"[" + u16string(name) + u"]";
        const std::size_t at = lower.find(tag);
        if (at != u16string::npos) {
            section.erase(at, tag.size());
            return name;
        }
    }
    return {};
}

// Reads a section once from left to right, moving from prefix to code to suffix and never back, so
// a 0 or # after the code has ended is copied as it stands.
TXLSFormater::Section TXLSFormater::SplitSection(const u16string& section)
{
    Section part;
    u16string s = section;
    part.colour = ExtractColor(s);
    // As one @ the word is not taken apart letter by letter. The @ empties the code, and
    // FormatNumber then uses FloatToText, so General" kg" shows 5 as "5 kg".
    ReplaceAll(s, u"General", u"@");
    enum class State { Prefix, Code, Suffix } state = State::Prefix;
    bool quoted = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char16_t c = s[i];
        if (state == State::Code) {
            if (c == u'@') {
                part.code.clear();
                continue;
            }
            if (IsCodeChar(c)) {
                part.code += c;
                continue;
            }
            state = State::Suffix;
        }
        u16string& text = state == State::Prefix ? part.prefix : part.suffix;
        if (quoted) {
            if (c == u'"')
                quoted = false;
            else
                text += c;
        } else if (c == u'\\') {
            if (i + 1 < s.size())
                text += s[++i];
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u'[' && i + 1 < s.size() && s[i + 1] == u'$') {
            // Currency block "[$symbol-locale]": the symbol is kept.
            for (i += 2; i < s.size() && s[i] != u'-' && s[i] != u']'; ++i)
                text += s[i];
            while (i < s.size() && s[i] != u']')
                ++i;
        } else if (c == u'%') {
            // Reached only for a bare percent sign; one in quotes or after a backslash is text and
            // does not scale the number.
            part.multiplier *= 100;
            text += c;
        } else if (c == u'_') {
            // The character after the underscore is skipped and a single blank stands for its
            // width, so "_)" gives one blank.
            text += u' ';
            ++i;
        } else if (state == State::Prefix && IsCodeStart(c)) {
            state = State::Code;
            // Steps back so that the same character is read again as code. At i = 0 the unsigned
            // index wraps, and the loop's ++i brings it back to 0.
            --i;
        } else {
            text += c;
        }
    }
    return part;
}

// Looks for doubled letters, as a single one proves little: "[Red]0" has a d and is a number code,
// while "d/m/yy" is found by its yy.
bool TXLSFormater::IsDateFormat(const u16string& code)
{
    u16string upper = code;
    for (char16_t& c : upper)
        c = AsciiUpper(c);
    for (const char16_t* pair : {u"DD", u"MM", u"YY", u"HH", u"SS"})
        if (upper.find(pair) != u16string::npos)
            return true;
    return false;
}

u16string TXLSFormater::HTMLEscape(const u16string& text)
{
    u16string out = text;
    // The ampersand goes first, or it would escape those of the entities put in below. In the same
    // way "\r\n" goes before "\r", which would otherwise leave the "\n" behind each tag.
    ReplaceAll(out, u"&", u"&amp;");
    ReplaceAll(out, u"<", u"&lt;");
    ReplaceAll(out, u">", u"&gt;");
    ReplaceAll(out, u"\"", u"&quot;");
    ReplaceAll(out, u"\r\n", u"<br>");
    ReplaceAll(out, u"\r", u"<br>");
    return out;
}

u16string WideLowerCase(const u16string& text)
{
    return MapCharacters(text, LowerChar);
}

u16string WideUpperCase(const u16string& text)
{
    return MapCharacters(text, UpperChar);
}

// Raises a letter that follows a non-letter and lowers the others, so "o'neil 2nd" gives "O'Neil
// 2Nd". inWord carries over from one call to the next, which relies on MapCharacters going through
// the text in order.
u16string WideProperCase(const u16string& text)
{
    bool inWord = false;
    return MapCharacters(text, [&](char32_t c) {
        const bool letter = IsLetter(c);
        const char32_t mapped = letter && !inWord ? UpperChar(c) : LowerChar(c);
        inWord = letter;
        return mapped;
    });
}

// Replaces Cyrillic date letters outside quotes with Latin ones, one for one, so the length of the
// code stays the same.
u16string ConvertLocalDateLetters(const u16string& code)
{
    // Day, month, year, hour, minute and second.
    static constexpr char16_t letters[] = {u'\u0434', u'\u041C', u'\u0433', u'\u0447', u'\u043C', u'\u0441'};
    static constexpr char16_t replacements[] = u"DMYhms";
    u16string out = code;
    bool quoted = false;
    for (char16_t& c : out) {
        if (c == u'"') {
            quoted = !quoted;
            continue;
        }
        if (quoted || c < 0x80)
            continue;
        int match = -1;
        // Exact matches go first because the capital and the small Cyrillic em differ in meaning,
        // M for the month and m for the minute. The second pass ignores case and alone would turn
        // both into M.
        for (int k = 0; k < 6 && match < 0; ++k)
            if (c == letters[k])
                match = k;
        for (int k = 0; k < 6 && match < 0; ++k)
            if (UpperChar(c) == UpperChar(letters[k]))
                match = k;
        if (match >= 0)
            c = replacements[match];
    }
    return out;
}
