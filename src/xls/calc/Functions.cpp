// The worksheet functions of the calculator, dispatched by their BIFF function number.
#include "xls/calc/CalcValues.h"
#include "xls/calc/Calculator.h"
#include "xls/calc/Masks.h"
#include "xls/core/ValueFormat.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>
#include <unordered_set>

namespace {

// Computes worksheet functions from syntax nodes: CallFunction reads the function number below,
// evaluates the arguments through Arg, ArgInteger or TwoNumbers, and writes the result to out.
// Functions that work on rectangles go on to Aggregate, Lookup, Criteria or SumProduct, which turn
// references into rectangles with Resolve and read cells through cells_, either one position at a
// time or by walking the cells that hold a record. Success and failure travel in the returned
// code, so a value may be used only after calcOk, and a failing argument or cell normally ends the
// function with its own code. The helpers in the unnamed namespace keep the calendar, lookup
// comparison and criterion rules that several functions share. A function number that is not
// handled gives calcCannotCalculate.
enum : std::int32_t {
    fnCount = 0,
    fnIf = 1,
    fnSum = 4,
    fnAverage = 5,
    fnMin = 6,
    fnMax = 7,
    fnRow = 8,
    fnColumn = 9,
    fnNA = 10,
    fnNPV = 11,
    fnSin = 15,
    fnCos = 16,
    fnTan = 17,
    fnAtan = 18,
    fnPi = 19,
    fnSqrt = 20,
    fnExp = 21,
    fnLn = 22,
    fnLog10 = 23,
    fnAbs = 24,
    fnInt = 25,
    fnSign = 26,
    fnRound = 27,
    fnLookup = 28,
    fnMid = 31,
    fnLen = 32,
    fnValue = 33,
    fnTrue = 34,
    fnFalse = 35,
    fnAnd = 36,
    fnOr = 37,
    fnNot = 38,
    fnMod = 39,
    fnText = 48,
    fnRand = 63,
    fnDate = 65,
    fnDay = 67,
    fnMonth = 68,
    fnYear = 69,
    fnWeekday = 70,
    fnNow = 74,
    fnRows = 76,
    fnColumns = 77,
    fnOffset = 78,
    fnHLookup = 101,
    fnVLookup = 102,
    fnLog = 109,
    fnLower = 112,
    fnUpper = 113,
    fnProper = 114,
    fnLeft = 115,
    fnRight = 116,
    fnIsText = 127,
    fnIsBlank = 129,
    fnCountA = 169,
    fnTrunc = 197,
    fnRoundUp = 212,
    fnRoundDown = 213,
    fnToday = 221,
    fnSumProduct = 228,
    fnFloor = 285,
    fnCeiling = 288,
    fnNormSInv = 296,
    fnConcatenate = 336,
    fnPower = 337,
    fnSumIf = 345,
    fnCountIf = 346,
};

// A result that is no finite number is a numeric failure (#NUM!).
int numberResult(double r, Variant& out)
{
    // Domain errors and overflow need no test of their own in the callers: the square root of -1
    // arrives here as NaN and the logarithm of 0 as minus infinity, and both become #NUM!.
    if (!std::isfinite(r))
        return calcBadNumber;
    // Negative zero also compares equal to 0, so this replaces it with plain 0.0 and no sign is
    // left on a zero result.
    out = Variant(r == 0 ? 0.0 : r);
    return calcOk;
}

// Days from 1 January 1970 of a civil date (proleptic Gregorian).
long long daysFromCivil(long long y, unsigned m, unsigned d)
{
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the very end of a year.
    y -= m <= 2;
    // Integer division rounds toward zero, so negative years are shifted first to get a floor:
    // year -1 gives (-1 - 399) / 400 = -1, not 0. This keeps yoe within 0..399.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // The months run from March as 0 to February as 11, and (153 * month + 2) / 5 gives the days
    // before each one: 0, 31, 61, 92 and so on.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days, and 719468 days lie between 1 March of year 0 and 1
    // January 1970. For 1 January 1970 the year is 1969, era 4, yoe 369, doy 306 and doe 135080,
    // so 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

// Inverse of daysFromCivil, going through the same March-based years and 400-year eras; a change
// to the shift or the epoch in one must be made in the other.
void civilFromDays(long long z, int& y, int& m, int& d)
{
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The corrections take out the leap days gathered up to doe, so that the division by 365 does
    // not run into the next year on the last days of a 4, 100 or 400 year cycle.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February were counted with the year before, so they get their year back here.
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// Date values count days from 30 December 1899, except below 61: as in the file format's own
// calendar, day 1 is 1 January 1900, day 60 the 29 February 1900 that never was, and day 0 the
// 0 January 1900.
constexpr long long dateEpoch = -25569; // 30 December 1899 in days from 1970
constexpr int firstTrueDay = 61;        // 1 March 1900

// Splits a day number of the file format's calendar into year, month and day. fnDate builds the
// same numbers in the other direction, so the two must agree on the days below 61.
void dateOfDay(long long day, int& y, int& m, int& d)
{
    // Day 31 is 31 January, day 32 is 1 February, day 60 gives 29 February, and day 0 gives day 0
    // of January. Negative days skip this branch and follow the real calendar: -1 is 29 December
    // 1899.
    if (day >= 0 && day < firstTrueDay) {
        y = 1900;
        m = day <= 31 ? 1 : 2;
        d = static_cast<int>(day <= 31 ? day : day - 31);
        return;
    }
    civilFromDays(day + dateEpoch, y, m, d);
}

// Plain Gregorian rule, so 1900 is no leap year here; fnDate adds the exception of the file
// format's calendar itself.
bool leapYear(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The comparison of a lookup: numbers within 1e-7 are equal, an empty side takes the other's zero.
int lookupCompare(const Variant& cell, const Variant& value)
{
    // Two empty sides must be settled first, because the branch below takes its class from the
    // side that is not empty.
    if (IsEmptyValue(cell) && IsEmptyValue(value))
        return 0;
    if (IsEmptyValue(cell) || IsEmptyValue(value)) {
        Variant zero;
        const Variant& other = IsEmptyValue(cell) ? value : cell;
        TXLSCalculator::ConvertClass(zero, IsTextValue(other)      ? calcClassString
                                           : IsBooleanValue(other) ? calcClassBoolean
                                                                   : calcClassNumber);
        // The recursion keeps the order of the sides, since the sign of the result says whether
        // the cell lies below or above the value searched for.
        return IsEmptyValue(cell) ? lookupCompare(zero, value) : lookupCompare(cell, zero);
    }
    if (IsNumberValue(cell) && IsNumberValue(value)) {
        const double a = cell.asDouble(), b = value.asDouble();
        // The tolerance lets computed keys be found: 0.1 + 0.2 and 0.3 differ in their last bits
        // but count as equal. It is absolute, so keys closer than 1e-7 to each other cannot be
        // told apart.
        if (std::fabs(a - b) < 1e-7)
            return 0;
        return a < b ? -1 : 1;
    }
    return TXLSCalculator::CompareValues(cell, value);
}

// A criterion of SUMIF and COUNTIF: "<" 1, "<=" 2, "=" 3, ">=" 4, ">" 5, "<>" 6, and its operand.
struct Criterion {
    // A criterion without an operator, or one that is not a text, means equality.
    int op = 3;
    Variant operand;
    std::unique_ptr<TMask> mask; // for a text operand; nullptr when the mask is invalid

    explicit Criterion(const Variant& value)
    {
        // A number, boolean or empty criterion is compared as it stands, without a search for an
        // operator.
        if (!IsTextValue(value)) {
            operand = value;
            return;
        }
        // An empty text is the empty value, which blank cells equal.
        if (value.asString().empty())
            return;
        // The text has at least one character here, which the reads of text[0] below rely on.
        std::u16string text = value.asString();
        std::size_t i = 0;
        if (text[0] == u'=') {
            op = 3;
            i = 1;
        } else if (text[0] == u'>' || text[0] == u'<') {
            op = text[0] == u'>' ? 5 : 1;
            i = 1;
            // A second character may extend the operator: ">=5" starts as 5, becomes 4 and leaves
            // "5" as the operand, while "<>" turns 1 into 6. The size test covers a criterion that
            // is only "<" or ">".
            if (i < text.size() && text[i] == u'=') {
                op = op == 5 ? 4 : 2;
                ++i;
            } else if (op == 1 && i < text.size() && text[i] == u'>') {
                op = 6;
                ++i;
            }
        }
        operand = Variant(text.substr(i));
        // The conversion works on a copy, so the operand stays a text when it fails. After it
        // succeeds, the criterion "5" means the number 5 and no longer equals a cell that holds
        // the text "5".
        Variant number = operand;
        if (TXLSCalculator::ConvertClass(number, calcClassNumber) == calcOk)
            operand = number;
        if (IsTextValue(operand)) {
            // An invalid mask does not fail the function. The mask stays null, Equal is then false
            // for each text cell, and so "<>" with such an operand matches them.
            try {
                mask = std::make_unique<TMask>(operand.asString());
            } catch (const TMaskError&) {
            }
        }
    }

    bool Equal(const Variant& cell) const
    {
        if (IsTextValue(cell) && IsTextValue(operand))
            return mask && mask->MatchText(cell.asString());
        // A blank equals only an empty operand, so a blank cell does not match the criterion 0.
        if (IsEmptyValue(cell) || IsEmptyValue(operand))
            return IsEmptyValue(cell) && IsEmptyValue(operand);
        if (IsNumberValue(cell) && IsNumberValue(operand))
            return cell.asDouble() == operand.asDouble();
        if (IsBooleanValue(cell) && IsBooleanValue(operand))
            return cell.asBoolean() == operand.asBoolean();
        return false;
    }

    bool Matches(const Variant& cell) const
    {
        if (op == 3)
            return Equal(cell);
        // Values of different kinds are unequal, so "<>5" matches texts, booleans and blanks as
        // well. Criteria depends on this when it asks whether blank positions match.
        if (op == 6)
            return !Equal(cell);
        // Ordering holds only between values of one kind; a text against a number is no match.
        int r;
        if (IsNumberValue(cell) && IsNumberValue(operand))
            r = cell.asDouble() < operand.asDouble() ? -1 : cell.asDouble() > operand.asDouble() ? 1 : 0;
        else if ((IsTextValue(cell) && IsTextValue(operand)) ||
                 (IsBooleanValue(cell) && IsBooleanValue(operand)))
            r = TXLSCalculator::CompareValues(cell, operand);
        else
            return false;
        switch (op) {
        case 1:
            return r < 0;
        case 2:
            return r <= 0;
        case 4:
            return r >= 0;
        default:
            return r > 0;
        }
    }
};

} // namespace

// Argument numbers are 1-based, as in GetItem. With calcClassNone as the class the caller asks for
// no conversion and looks at the kind of the value itself.
int TXLSCalculator::Arg(const Context& c, const TXLSSyntaxItem* item, int i, int cls, Variant& out)
{
    return Eval(c, item->GetItem(i), cls, out);
}

// Evaluates from left to right and stops at the first failure, so the first argument's code wins
// and b is left untouched.
int TXLSCalculator::TwoNumbers(const Context& c, const TXLSSyntaxItem* item, Variant& a, Variant& b)
{
    const int code = Arg(c, item, 1, calcClassNumber, a);
    return code == calcOk ? Arg(c, item, 2, calcClassNumber, b) : code;
}

int TXLSCalculator::ArgInteger(const Context& c, const TXLSSyntaxItem* item, int i, int& out)
{
    Variant v;
    const int code = Arg(c, item, i, calcClassNumber, v);
    if (code != calcOk)
        return code;
    const double d = std::trunc(v.asDouble());
    // The test is written as a negated range so that NaN fails it too; the cast below is defined
    // only for values inside the range of int.
    if (!(d >= std::numeric_limits<int>::min() && d <= std::numeric_limits<int>::max()))
        return calcWrongValue;
    out = static_cast<int>(d);
    return calcOk;
}

// Hands the values of the arguments from firstArg on to visit, and stops at the first code other
// than calcOk from an argument, a cell or the visitor. An error value in a summed range therefore
// becomes the result of the whole function.
int TXLSCalculator::ForEachValue(const Context& c, const TXLSSyntaxItem* item, int firstArg,
                                 const ValueVisitor& visit)
{
    for (int i = firstArg; i <= item->Count(); ++i) {
        const TXLSSyntaxItem* arg = item->GetItem(i);
        int code;
        // A reference is walked, not evaluated to one value, so positions without a record are
        // never passed to visit. Any other argument is passed exactly once, even when its value is
        // empty.
        if (IsReferenceItem(arg)) {
            Ranges ranges;
            code = Resolve(c, arg, ranges);
            for (std::size_t k = 0; code == calcOk && k < ranges.size(); ++k) {
                const TXLSCalcRange& r = ranges[k];
                code = cells_->WalkCells(r.sheet, r.firstRow, r.firstColumn, r.lastRow, r.lastColumn,
                                         [&](int, int, const Variant& v) { return visit(v); });
            }
        } else {
            Variant v;
            code = Eval(c, arg, calcClassNone, v);
            if (code == calcOk)
                code = visit(v);
        }
        if (code != calcOk)
            return code;
    }
    return calcOk;
}

// One pass serves the six functions; n counts the values taken so far and acc holds the running
// result.
int TXLSCalculator::Aggregate(const Context& c, const TXLSSyntaxItem* item, std::int32_t number, Variant& out)
{
    double acc = 0;
    long long n = 0;
    const int code = ForEachValue(c, item, 1, [&](const Variant& v) {
        // COUNTA has to come before the number filter, since it also counts texts and booleans.
        if (number == fnCountA) {
            if (!IsEmptyValue(v))
                ++n;
            return calcOk;
        }
        // Values that are not numbers are passed over without an error, also when they are written
        // directly as arguments.
        if (!IsNumberValue(v))
            return calcOk;
        const double x = v.asDouble();
        switch (number) {
        case fnSum:
            acc += x;
            break;
        case fnAverage:
            // A running mean keeps acc in the range of the values instead of building a large sum
            // that could overflow. For 2, 4, 9 it goes 2, then 2 * 1/2 + 4/2 = 3, then 3 * 2/3 +
            // 9/3 = 5.
            acc = n == 0 ? x : acc * (double(n) / double(n + 1)) + x / double(n + 1);
            break;
        case fnMin:
            // The first number is taken whatever it is; starting from the 0 in acc would give
            // MIN(3, 5) = 0.
            if (n == 0 || x < acc)
                acc = x;
            break;
        case fnMax:
            if (n == 0 || x > acc)
                acc = x;
            break;
        default:
            break;
        }
        ++n;
        return calcOk;
    });
    if (code != calcOk)
        return code;
    // Only the average fails without numbers; the sum, minimum and maximum of nothing stay 0.
    if (number == fnAverage && n == 0)
        return calcDivByZero;
    if (number == fnCount || number == fnCountA)
        acc = static_cast<double>(n);
    return numberResult(acc, out);
}

// Finds a position along the first column or row of the table, then reads the result cell at that
// position. The value is evaluated before the table is resolved, so its error code comes first.
int TXLSCalculator::Lookup(const Context& c, const TXLSSyntaxItem* item, std::int32_t number, Variant& out)
{
    const int count = item->Count();
    Variant value;
    int code;
    if (number == fnLookup) {
        if (count < 2 || count > 3)
            return calcWrongValue;
    } else if (count < 3 || count > 4) {
        return calcWrongValue;
    }
    // A table or vector that is not a reference: an array constant is a kind the evaluator does
    // not know; anything else has the wrong type.
    auto notReference = [](const TXLSSyntaxItem* arg) {
        const TXLSSyntaxItem* inner = SkipParentheses(arg);
        return inner && inner->Kind() == nodeArray ? calcMalformedTree : calcWrongValue;
    };
    code = Arg(c, item, 1, calcClassNone, value);
    if (code != calcOk)
        return code;
    if (!IsReferenceItem(item->GetItem(2)))
        return notReference(item->GetItem(2));
    Ranges table;
    code = Resolve(c, item->GetItem(2), table);
    if (code != calcOk)
        return code;
    // Only the first rectangle is searched, so a reference over several sheets is looked up on its
    // first sheet. This relies on Resolve giving at least one rectangle with calcOk.
    const TXLSCalcRange t = table[0];
    const int height = t.lastRow - t.firstRow + 1, width = t.lastColumn - t.firstColumn + 1;
    // LOOKUP picks its direction from the shape: a table at least as high as wide is searched down
    // its first column, a wider one along its first row.
    bool vertical = number == fnVLookup || (number == fnLookup && height >= width);
    int index = 0;
    bool rangeLookup = true;
    if (number != fnLookup) {
        code = ArgInteger(c, item, 3, index);
        if (code != calcOk)
            return code;
        // The index is 1-based and counts across the search direction: columns for VLOOKUP, rows
        // for HLOOKUP. Index 1 returns the key cell itself.
        if (index < 1 || index > (vertical ? width : height))
            return calcWrongValue;
        if (count == 4) {
            Variant flag;
            code = Arg(c, item, 4, calcClassBoolean, flag);
            if (code != calcOk)
                return code;
            rangeLookup = flag.asBoolean();
        }
    }
    // The first column (row) is scanned; the scan ends past the sheet's used area.
    const int steps = vertical ? height : width;
    // Offset from the start of the table of the best key so far; -1 means none and becomes #N/A.
    int found = -1;
    for (int k = 0; k < steps; ++k) {
        const int row = vertical ? t.firstRow + k : t.firstRow;
        const int column = vertical ? t.firstColumn : t.firstColumn + k;
        bool beyond = false;
        Variant cell;
        code = cells_->CellValue(t.sheet, row, column, beyond, cell);
        if (code != calcOk)
            return code;
        // This keeps a reference to a whole column from being stepped through to its last row. A
        // blank inside the used area does not end the scan; lookupCompare treats it as the zero of
        // the value's class.
        if (beyond && IsEmptyValue(cell))
            break;
        const int r = lookupCompare(cell, value);
        // The approximate search takes the last key not above the value and needs ascending keys,
        // because it stops at the first greater one. With keys 10, 20, 30 and the value 25, found
        // goes 0, 1 and the scan stops at 30, leaving 20. The exact search needs no order. In
        // both, the first of several equal keys wins.
        if (rangeLookup) {
            if (r > 0)
                break;
            found = k;
            if (r == 0)
                break;
        } else if (r == 0) {
            found = k;
            break;
        }
    }
    if (found < 0)
        return calcNotAvail;
    bool beyond = false;
    if (number == fnLookup) {
        if (count == 3) {
            if (!IsReferenceItem(item->GetItem(3)))
                return notReference(item->GetItem(3));
            Ranges result;
            code = Resolve(c, item->GetItem(3), result);
            if (code != calcOk)
                return code;
            const TXLSCalcRange& v = result[0];
            // The result vector runs along its own longer side, whatever the direction of the
            // search, so keys in a column can pick from a row.
            const bool down = v.lastRow - v.firstRow >= v.lastColumn - v.firstColumn;
            return cells_->CellValue(v.sheet, down ? v.firstRow + found : v.firstRow,
                                     down ? v.firstColumn : v.firstColumn + found, beyond, out);
        }
        // Without a result vector the far edge of the table is read: the last column after a
        // vertical search, the last row after a horizontal one.
        return cells_->CellValue(t.sheet, vertical ? t.firstRow + found : t.lastRow,
                                 vertical ? t.lastColumn : t.firstColumn + found, beyond, out);
    }
    return cells_->CellValue(t.sheet, vertical ? t.firstRow + found : t.firstRow + index - 1,
                             vertical ? t.firstColumn + index - 1 : t.firstColumn + found, beyond, out);
}

// Serves SUMIF and COUNTIF. The first walk tests the cells that hold a record; the positions it
// cannot see are settled afterwards, and only if a blank satisfies the criterion.
int TXLSCalculator::Criteria(const Context& c, const TXLSSyntaxItem* item, bool sum, Variant& out)
{
    const int count = item->Count();
    if (sum ? (count < 2 || count > 3) : count != 2)
        return calcNotAvail;
    if (!IsReferenceItem(item->GetItem(1)))
        return calcWrongValue;
    Ranges ranges;
    int code = Resolve(c, item->GetItem(1), ranges);
    if (code != calcOk)
        return code;
    Variant value;
    // No conversion is asked for, because Criterion treats a number and a text differently.
    code = Arg(c, item, 2, calcClassNone, value);
    if (code != calcOk)
        return code;
    const Criterion criterion(value);
    Ranges sumRanges;
    if (count == 3) {
        if (!IsReferenceItem(item->GetItem(3)))
            return calcWrongValue;
        code = Resolve(c, item->GetItem(3), sumRanges);
        if (code != calcOk)
            return code;
    }
    // Positions without a cell are blank: they are counted without being visited.
    const bool blankMatches = criterion.Matches(Variant::null());
    double total = 0;
    for (const TXLSCalcRange& r : ranges) {
        // Both are kept per rectangle: visited counts the cells the walk reported, and seen holds
        // their positions relative to its corner.
        long long visited = 0;
        std::unordered_set<std::uint32_t> seen;
        code = cells_->WalkCells(
            r.sheet, r.firstRow, r.firstColumn, r.lastRow, r.lastColumn,
            [&](int row, int column, const Variant& v) -> int {
                ++visited;
                // Each visited position is noted, matching or not, because it is decided right
                // here and the second walk must not add it again.
                if (blankMatches && !sumRanges.empty())
                    seen.insert(static_cast<std::uint32_t>(row - r.firstRow) << 8 | (column - r.firstColumn));
                if (!criterion.Matches(v))
                    return calcOk;
                if (!sum) {
                    total += 1;
                    return calcOk;
                }
                if (sumRanges.empty()) {
                    if (IsNumberValue(v))
                        total += v.asDouble();
                    return calcOk;
                }
                // Only the top left corner of the sum range matters; its cells are found by the
                // offset within the tested range, so its own size plays no part.
                const TXLSCalcRange& s = sumRanges[0];
                bool beyond = false;
                Variant addend;
                const int cellCode =
                    cells_->CellValue(s.sheet, s.firstRow + (row - r.firstRow),
                                      s.firstColumn + (column - r.firstColumn), beyond, addend);
                // An offset that leads off the sheet adds nothing, while any other failing code
                // ends the function.
                if (cellCode == calcOutsideBook)
                    return calcOk;
                if (cellCode == calcOk && IsNumberValue(addend))
                    total += addend.asDouble();
                return cellCode;
            });
        if (code != calcOk)
            return code;
        if (!blankMatches)
            continue;
        if (!sum) {
            // For "<>5" over ten cells of which three hold 5, 7 and a text, the walk counts 2 and
            // visits 3; the remaining 10 - 3 = 7 blank positions match as well, giving 9. The cast
            // comes before the multiplication so that the product is formed in 64 bits.
            const long long area =
                static_cast<long long>(r.lastRow - r.firstRow + 1) * (r.lastColumn - r.firstColumn + 1);
            total += static_cast<double>(area - visited);
        } else if (!sumRanges.empty()) {
            // The sum range's numbers at the blank positions of the range.
            const TXLSCalcRange& s = sumRanges[0];
            const int rows = r.lastRow - r.firstRow, columns = r.lastColumn - r.firstColumn;
            // The sum rectangle gets the size of the tested one and is cut off at the last row and
            // column index, 65535 and 255, so the walk stays on the sheet.
            code = cells_->WalkCells(s.sheet, s.firstRow, s.firstColumn, std::min(65535, s.firstRow + rows),
                                     std::min(255, s.firstColumn + columns),
                                     [&](int row, int column, const Variant& v) -> int {
                                         // Must be built exactly as the keys put into seen. A
                                         // column offset is at most 255 and fits the low 8 bits:
                                         // row offset 2 and column offset 3 give 2 * 256 + 3 =
                                         // 515.
                                         const auto key = static_cast<std::uint32_t>(row - s.firstRow) << 8 |
                                                          (column - s.firstColumn);
                                         if (IsNumberValue(v) && !seen.count(key))
                                             total += v.asDouble();
                                         return calcOk;
                                     });
            if (code != calcOk)
                return code;
        }
    }
    return numberResult(total, out);
}

// Multiplies cells at equal offsets and adds the products: 2, 3 against 4, 5 gives 8 + 15 = 23.
// Every argument must be a reference to a single rectangle.
int TXLSCalculator::SumProduct(const Context& c, const TXLSSyntaxItem* item, Variant& out)
{
    const int count = item->Count();
    if (count < 2)
        return calcNotAvail;
    std::vector<TXLSCalcRange> args;
    for (int i = 1; i <= count; ++i) {
        if (!IsReferenceItem(item->GetItem(i)))
            return calcWrongValue;
        Ranges ranges;
        const int code = Resolve(c, item->GetItem(i), ranges);
        if (code != calcOk)
            return code;
        if (ranges.size() != 1)
            return calcWrongValue;
        const TXLSCalcRange& r = ranges[0];
        // Sizes must agree in both directions, so a column is not paired with a row of the same
        // length. The offsets used below stay inside each range because of this check.
        if (!args.empty() && (r.lastRow - r.firstRow != args[0].lastRow - args[0].firstRow ||
                              r.lastColumn - r.firstColumn != args[0].lastColumn - args[0].firstColumn))
            return calcWrongValue;
        args.push_back(r);
    }
    // A blank in the first range makes the product 0, so only its cells are visited.
    double total = 0;
    const TXLSCalcRange& first = args[0];
    const int code =
        cells_->WalkCells(first.sheet, first.firstRow, first.firstColumn, first.lastRow, first.lastColumn,
                          [&](int row, int column, const Variant& v) -> int {
                              if (!IsNumberValue(v))
                                  return calcOk;
                              double product = v.asDouble();
                              for (std::size_t k = 1; k < args.size(); ++k) {
                                  bool beyond = false;
                                  Variant other;
                                  const int cellCode = cells_->CellValue(
                                      args[k].sheet, args[k].firstRow + (row - first.firstRow),
                                      args[k].firstColumn + (column - first.firstColumn), beyond, other);
                                  if (cellCode != calcOk)
                                      return cellCode;
                                  // A blank, text or boolean makes the product 0, but the loop
                                  // goes on so that an error value in a later range is still
                                  // reported.
                                  product = IsNumberValue(other) ? product * other.asDouble() : 0;
                              }
                              total += product;
                              return calcOk;
                          });
    if (code != calcOk)
        return code;
    return numberResult(total, out);
}

// Tries the table of plain mathematical functions first, then the switch. The local lambdas hold
// the argument checks that several cases share, and they evaluate into the same a and b as the
// cases do.
int TXLSCalculator::CallFunction(const Context& c, const TXLSSyntaxItem* item, Variant& out)
{
    const std::int32_t number = item->Integer();
    const int count = item->Count();
    Variant a, b;
    int code;
    // One numeric argument through f.
    auto unary = [&](double (*f)(double)) -> int {
        if (count != 1)
            return calcWrongValue;
        const int rc = Arg(c, item, 1, calcClassNumber, a);
        return rc == calcOk ? numberResult(f(a.asDouble()), out) : rc;
    };
    // Value and optional digits through a rounding mode.
    auto rounding = [&](double (*f)(double, double), bool digitsRequired) -> int {
        if (digitsRequired ? count != 2 : (count < 1 || count > 2))
            return calcWrongValue;
        int rc = Arg(c, item, 1, calcClassNumber, a);
        if (rc == calcOk && count == 2)
            rc = Arg(c, item, 2, calcClassNumber, b);
        if (rc != calcOk)
            return rc;
        return numberResult(f(a.asDouble(), count == 2 ? b.asDouble() : 0), out);
    };
    // One text argument through f.
    auto text = [&](std::u16string (*f)(const std::u16string&)) -> int {
        if (count != 1)
            return calcWrongValue;
        const int rc = Arg(c, item, 1, calcClassString, a);
        if (rc == calcOk)
            out = Variant(f(a.asString()));
        return rc;
    };
    // The date of a date value (days from 30 December 1899).
    auto datePart = [&](int part) -> int {
        if (count != 1)
            return calcWrongValue;
        const int rc = Arg(c, item, 1, calcClassNumber, a);
        if (rc != calcOk)
            return rc;
        // The negated test also rejects NaN. Day 2958466 would be 1 January 10000, so the last
        // date accepted is 31 December 9999.
        if (!(a.asDouble() > -693594 && a.asDouble() < 2958466))
            return calcBadNumber;
        int y, m, dd;
        // The floor drops the time of day and also works before the epoch: -0.25 belongs to day
        // -1, where a plain cast would give day 0.
        dateOfDay(static_cast<long long>(std::floor(a.asDouble())), y, m, dd);
        out = Variant(part == 0 ? dd : part == 1 ? m : y);
        return calcOk;
    };
    // The lambdas give each function one plain double signature, since the std functions are
    // overloaded and have no single address to store.
    static constexpr struct {
        std::int32_t number;
        double (*f)(double);
    } mathFunctions[] = {
        {fnSin, [](double x) { return std::sin(x); }},   {fnCos, [](double x) { return std::cos(x); }},
        {fnTan, [](double x) { return std::tan(x); }},   {fnAtan, [](double x) { return std::atan(x); }},
        {fnSqrt, [](double x) { return std::sqrt(x); }}, {fnExp, [](double x) { return std::exp(x); }},
        {fnLn, [](double x) { return std::log(x); }},    {fnLog10, [](double x) { return std::log10(x); }},
        {fnAbs, [](double x) { return std::fabs(x); }},
    };
    for (const auto& m : mathFunctions)
        if (m.number == number)
            return unary(m.f);
    switch (number) {
    case fnCount:
    case fnSum:
    case fnAverage:
    case fnMin:
    case fnMax:
    case fnCountA:
        return Aggregate(c, item, number, out);
    case fnIf: {
        if (count < 2 || count > 3)
            return calcWrongValue;
        code = Arg(c, item, 1, calcClassBoolean, a);
        if (code != calcOk)
            return code;
        // Only the chosen branch is evaluated, so an error or a circular reference in the other
        // one has no effect. The branch keeps the kind of its value, and a missing third argument
        // counts as FALSE.
        if (a.asBoolean())
            return Arg(c, item, 2, calcClassNone, out);
        if (count == 3)
            return Arg(c, item, 3, calcClassNone, out);
        out = Variant(false);
        return calcOk;
    }
    case fnRow:
    case fnColumn:
    case fnRows:
    case fnColumns: {
        const bool size = number == fnRows || number == fnColumns;
        const bool rows = number == fnRow || number == fnRows;
        // ROW and COLUMN without an argument tell the position of the cell being calculated; ROWS
        // and COLUMNS have no such form.
        if (count == 0 && !size) {
            out = Variant((rows ? c.row : c.column) + 1);
            return calcOk;
        }
        if (count != 1 || !IsReferenceItem(item->GetItem(1)))
            return calcCannotCalculate;
        Ranges ranges;
        code = Resolve(c, item->GetItem(1), ranges);
        if (code != calcOk)
            return code;
        // Positions are 0-based inside and 1-based in the result: for B2:B5, with rows 1 to 4, ROW
        // gives 2 and ROWS gives 4. Only the first rectangle counts.
        const TXLSCalcRange& r = ranges[0];
        if (size)
            out = Variant(rows ? r.lastRow - r.firstRow + 1 : r.lastColumn - r.firstColumn + 1);
        else
            out = Variant((rows ? r.firstRow : r.firstColumn) + 1);
        return calcOk;
    }
    case fnNA:
    case fnOffset:
        return calcCannotCalculate;
    case fnNPV: {
        if (count < 2)
            return calcNotAvail;
        code = Arg(c, item, 1, calcClassNumber, a);
        if (code != calcOk)
            return code;
        const double rate = a.asDouble();
        // A rate of -1 would make the divisor 1 + rate zero.
        if (rate == -1)
            return calcDivByZero;
        double total = 0, factor = 1;
        code = ForEachValue(c, item, 2, [&](const Variant& v) {
            if (IsNumberValue(v)) {
                // The factor is reduced before use, so the first value is already discounted by
                // one period. At rate 0.1, the values 110 and 121 give 100 + 100 = 200. Values
                // that are not numbers take up no period.
                factor /= 1 + rate;
                total += v.asDouble() * factor;
            }
            return calcOk;
        });
        return code == calcOk ? numberResult(total, out) : code;
    }
    case fnPi:
        out = Variant(3.1415926535897932385);
        return calcOk;
    case fnInt:
        return unary(TolerantFloor);
    case fnSign:
        if (count != 1)
            return calcWrongValue;
        code = Arg(c, item, 1, calcClassNumber, a);
        return code == calcOk ? SignValue(a, out) : code;
    // ROUND insists on its second argument; the other three rounding functions work with 0 digits
    // when it is absent.
    case fnRound:
        return rounding(RoundDigits, true);
    case fnTrunc:
        return rounding(TruncDigits, false);
    case fnRoundUp:
        return rounding(RoundUpDigits, false);
    case fnRoundDown:
        return rounding(RoundDownDigits, false);
    case fnLookup:
    case fnHLookup:
    case fnVLookup:
        return Lookup(c, item, number, out);
    case fnMid: {
        if (count != 3)
            return calcWrongValue;
        int start = 0, length = 0;
        code = Arg(c, item, 1, calcClassString, a);
        if (code == calcOk)
            code = ArgInteger(c, item, 2, start);
        if (code == calcOk)
            code = ArgInteger(c, item, 3, length);
        if (code != calcOk)
            return code;
        // These limits must be checked before the casts to size_t, where a negative number would
        // become a huge one.
        if (start < 1 || length < 0)
            return calcWrongValue;
        const std::u16string& s = a.asString();
        // The start is 1-based, so MID("abcdef", 3, 2) becomes substr(2, 2), "cd". A start past
        // the end gives an empty text here because substr would throw for a position far beyond
        // it; a length that is too large is cut by substr itself.
        out = Variant(static_cast<std::size_t>(start) > s.size()
                          ? std::u16string()
                          : s.substr(static_cast<std::size_t>(start) - 1, static_cast<std::size_t>(length)));
        return calcOk;
    }
    case fnLeft:
    case fnRight: {
        if (count < 1 || count > 2)
            return calcWrongValue;
        // Without a second argument one character is taken.
        int n = 1;
        code = Arg(c, item, 1, calcClassString, a);
        if (code == calcOk && count == 2)
            code = ArgInteger(c, item, 2, n);
        if (code != calcOk)
            return code;
        if (n < 0)
            return calcWrongValue;
        const std::u16string& s = a.asString();
        if (s.empty()) {
            out = Variant();
            return calcOk;
        }
        // The limit keeps s.size() - k from wrapping below zero: RIGHT("abc", 5) takes k = 3 and
        // returns the whole text.
        const std::size_t k = std::min(s.size(), static_cast<std::size_t>(n));
        out = Variant(number == fnLeft ? s.substr(0, k) : s.substr(s.size() - k));
        return calcOk;
    }
    case fnLen:
        if (count != 1)
            return calcWrongValue;
        code = Arg(c, item, 1, calcClassString, a);
        // Counts UTF-16 units, so a character stored as a surrogate pair counts as two.
        if (code == calcOk)
            out = Variant(static_cast<int>(a.asString().size()));
        return code;
    case fnValue:
        if (count != 1)
            return calcWrongValue;
        return Arg(c, item, 1, calcClassNumber, out);
    case fnTrue:
    case fnFalse:
        out = Variant(number == fnTrue);
        return calcOk;
    case fnAnd:
    case fnOr: {
        if (count < 1)
            return calcWrongValue;
        // Stays empty until the first argument that has a value, and is returned empty when there
        // is none.
        Variant acc;
        for (int i = 1; i <= count; ++i) {
            // Arguments are fetched without conversion so that empty ones can be recognised and
            // skipped. There is no early exit: an error in a later argument is returned even if
            // the outcome is already settled.
            code = Arg(c, item, i, calcClassNone, a);
            if (code != calcOk)
                return code;
            if (IsEmptyValue(a))
                continue;
            code = ConvertClass(a, calcClassBoolean);
            if (code != calcOk)
                return code;
            if (IsEmptyValue(acc))
                acc = a;
            else
                acc = Variant(number == fnAnd ? acc.asBoolean() && a.asBoolean()
                                              : acc.asBoolean() || a.asBoolean());
        }
        out = acc;
        return calcOk;
    }
    case fnNot:
        if (count != 1)
            return calcWrongValue;
        code = Arg(c, item, 1, calcClassBoolean, a);
        if (code == calcOk)
            out = Variant(!a.asBoolean());
        return code;
    case fnMod: {
        if (count != 2)
            return calcWrongValue;
        code = TwoNumbers(c, item, a, b);
        if (code != calcOk)
            return code;
        const double n = a.asDouble(), dv = b.asDouble();
        if (dv == 0)
            return calcDivByZero;
        // n - d * floor(n / d): the remainder takes the divisor's sign.
        double r = std::fmod(n, dv);
        // fmod takes the sign of the dividend, so the result is moved by one divisor when the
        // signs differ: for -7 and 3, -1 becomes 2, and for 7 and -3, 1 becomes -2. An exact
        // multiple is left at 0.
        if (r != 0 && (r < 0) != (dv < 0))
            r += dv;
        return numberResult(r, out);
    }
    case fnText: {
        if (count != 2)
            return calcWrongValue;
        // The value keeps its kind for FormatValue; only the format argument is turned into text.
        code = Arg(c, item, 1, calcClassNone, a);
        if (code == calcOk)
            code = Arg(c, item, 2, calcClassString, b);
        if (code != calcOk)
            return code;
        out = Variant(TXLSFormater::FormatValue(a, ConvertLocalDateLetters(b.asString())));
        return calcOk;
    }
    case fnRand:
        // The result is at least 0 and below 1, and each call advances the generator held by the
        // calculator.
        out = Variant(std::uniform_real_distribution<double>(0.0, 1.0)(random_));
        return calcOk;
    case fnDate: {
        if (count != 3)
            return calcWrongValue;
        int y = 0, m = 0, dd = 0;
        code = ArgInteger(c, item, 1, y);
        if (code == calcOk)
            code = ArgInteger(c, item, 2, m);
        if (code == calcOk)
            code = ArgInteger(c, item, 3, dd);
        if (code != calcOk)
            return code;
        // Short years count from 1900, so 99 means 1999. This applies to every year below 1900:
        // 1899 becomes 3799.
        if (y < 1900)
            y += 1900;
        static constexpr int monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        // 1900 counts as a leap year in the file format's calendar.
        if (y < 1 || y > 9999 || m < 1 || m > 12 || dd < 1 ||
            dd > monthDays[m - 1] + (m == 2 && (leapYear(y) || y == 1900) ? 1 : 0))
            return calcWrongValue;
        // These two months are numbered directly, the reverse of dateOfDay: 29 February 1900 is 31
        // + 29 = 60. The next day, 1 March, goes through daysFromCivil and gives -25508 + 25569 =
        // 61, so the numbering has no gap.
        if (y == 1900 && m <= 2) {
            out = Variant::date(static_cast<double>(m == 1 ? dd : 31 + dd));
            return calcOk;
        }
        out = Variant::date(static_cast<double>(
            daysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(dd)) - dateEpoch));
        return calcOk;
    }
    case fnDay:
        return datePart(0);
    case fnMonth:
        return datePart(1);
    case fnYear:
        return datePart(2);
    case fnWeekday: {
        if (count < 1 || count > 2)
            return calcWrongValue;
        int type = 1;
        code = Arg(c, item, 1, calcClassNumber, a);
        if (code == calcOk && count == 2)
            code = ArgInteger(c, item, 2, type);
        if (code != calcOk)
            return code;
        const double day = std::floor(a.asDouble());
        // Checked before the cast below, which has no defined result for NaN or infinity.
        if (!std::isfinite(day))
            return calcBadNumber;
        // Day 0 (30 December 1899) is a Saturday; 0 = Sunday .. 6 = Saturday.
        const int sunday0 = static_cast<int>(std::fmod(std::fmod(day + 6, 7) + 7, 7));
        const int monday0 = (sunday0 + 6) % 7;
        // Type 2 counts Monday as 1 to Sunday as 7, type 3 counts Monday as 0 to Sunday as 6, and
        // every other type counts Sunday as 1 to Saturday as 7.
        out = Variant(type == 2 ? monday0 + 1 : type == 3 ? monday0 : sunday0 + 1);
        return calcOk;
    }
    case fnNow:
    case fnToday: {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        // The date and time are those of the local time zone; tm_year counts from 1900 and tm_mon
        // from 0, hence the additions below.
        localtime_r(&now, &local);
        double value =
            static_cast<double>(daysFromCivil(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                                              static_cast<unsigned>(local.tm_mday)) -
                                dateEpoch);
        // The time is a fraction of a day in whole seconds: 18:00:00 gives 64800 / 86400 = 0.75.
        // TODAY leaves it out and stays a whole number.
        if (number == fnNow)
            value += (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) / 86400.0;
        out = Variant::date(value);
        return calcOk;
    }
    case fnLog: {
        if (count < 1 || count > 2)
            return calcWrongValue;
        code = Arg(c, item, 1, calcClassNumber, a);
        if (code == calcOk && count == 2)
            code = Arg(c, item, 2, calcClassNumber, b);
        if (code != calcOk)
            return code;
        const double base = count == 2 ? b.asDouble() : 10;
        // The logarithm of 1 is 0 and would be the divisor. A negative number or base gives NaN
        // and is reported by numberResult as #NUM!.
        if (base == 1)
            return calcDivByZero;
        return numberResult(std::log(a.asDouble()) / std::log(base), out);
    }
    case fnLower:
        return text(WideLowerCase);
    case fnUpper:
        return text(WideUpperCase);
    case fnProper:
        return text(WideProperCase);
    case fnIsText:
    case fnIsBlank:
        if (count != 1)
            return calcWrongValue;
        code = Arg(c, item, 1, calcClassNone, a);
        if (code == calcOk)
            out = Variant(number == fnIsText ? IsTextValue(a) : IsEmptyValue(a));
        return code;
    case fnSumProduct:
        return SumProduct(c, item, out);
    case fnFloor:
    case fnCeiling: {
        if (count != 2)
            return calcWrongValue;
        code = TwoNumbers(c, item, a, b);
        if (code != calcOk)
            return code;
        const double x = a.asDouble(), s = b.asDouble();
        // Zero is answered before the step is looked at, so a step of 0 is no error here.
        if (x == 0) {
            out = Variant(0.0);
            return calcOk;
        }
        if (s == 0)
            return calcDivByZero;
        // With equal signs the quotient is positive, so FLOOR moves toward zero and CEILING away
        // from it for negative numbers too: -7 with step -2 has the quotient 3.5, giving -6 and
        // -8.
        if ((x > 0 && s < 0) || (x < 0 && s > 0))
            return calcWrongValue;
        const double q = number == fnFloor ? TolerantFloor(x / s) : TolerantCeil(x / s);
        return numberResult(q == 0 ? 0 : q * s, out);
    }
    case fnNormSInv: {
        if (count != 1)
            return calcWrongValue;
        code = Arg(c, item, 1, calcClassNumber, a);
        if (code != calcOk)
            return code;
        // Both ends are excluded, since the inverse of the normal distribution is infinite at 0
        // and 1; the negated form also catches NaN.
        if (!(a.asDouble() > 0 && a.asDouble() < 1))
            return calcBadNumber;
        return numberResult(NormSInv(a.asDouble()), out);
    }
    case fnConcatenate: {
        std::u16string joined;
        for (int i = 1; i <= count; ++i) {
            // Each argument is converted to text in turn, and the first that fails ends the
            // function without a partial result in out.
            code = Arg(c, item, i, calcClassString, a);
            if (code != calcOk)
                return code;
            joined += a.asString();
        }
        out = count == 0 ? Variant() : Variant(joined);
        return calcOk;
    }
    case fnPower: {
        if (count != 2)
            return calcWrongValue;
        code = TwoNumbers(c, item, a, b);
        if (code != calcOk)
            return code;
        if (a.asDouble() == 0) {
            out = Variant(0.0);
            return calcOk;
        }
        // A negative base with a fractional exponent gives NaN, which numberResult turns into
        // #NUM!, as it does for an overflow.
        return numberResult(std::pow(a.asDouble(), b.asDouble()), out);
    }
    case fnSumIf:
    case fnCountIf:
        return Criteria(c, item, number == fnSumIf, out);
    default:
        return calcCannotCalculate;
    }
}
