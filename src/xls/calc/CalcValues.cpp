/*
 * Supplies the number work behind formula evaluation: a sign test, the inverse normal distribution
 * and rounding that forgives binary noise. The digit-based functions go through roundAt, which
 * scales the value, applies a tolerant mode and scales back. Those modes rest on TolerantFloor and
 * TolerantCeil, which compare the fraction with RoundTolerance and pass the result through settle.
 */
#include "xls/calc/CalcValues.h"

#include "xls/core/XLSResult.h"

#include <cmath>
#include <stdexcept>

int SignValue(const Variant& value, Variant& out)
{
    if (!IsNumberValue(value))
        return 0x0F;
    const double x = value.asDouble();
    out = Variant(x > 0 ? 1 : x < 0 ? -1 : 0);
    return xlsOK;
}

double NormSInv(double p)
{
    static constexpr double a[] = {-39.6968302866538, 220.946098424521,  -275.928510446969,
                                   138.357751867269,  -30.6647980661472, 2.50662827745924};
    static constexpr double b[] = {-54.4760987982241, 161.585836858041, -155.698979859887, 66.8013118877197,
                                   -13.2806815528857};
    static constexpr double c[] = {-0.00778489400243029, -0.322396458041136, -2.40075827716184,
                                   -2.54973253934373,    4.37466414146497,   2.93816398269878};
    static constexpr double d[] = {0.00778469570904146, 0.32246712907004, 2.445134137143, 3.75440866190742};
    // Written as a negated test so that NaN is rejected too; p <= 0 || p >= 1 would let it
    // through.
    if (!(p > 0 && p < 1))
        throw std::domain_error("Invalid value in NormSInv");
    constexpr double low = 0.02425;
    // The lower tail; the upper one is its mirror.
    auto tail = [&](double q) {
        return (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
               ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
    };
    if (p < low)
        return tail(std::sqrt(-2 * std::log(p)));
    if (p > 1 - low)
        return -tail(std::sqrt(-2 * std::log(1 - p)));
    const double q = p - 0.5;
    const double r = q * q;
    return (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q /
           (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1);
}

double FloorValue(double x)
{
    return std::floor(x);
}

double CeilValue(double x)
{
    return std::ceil(x);
}

int IntegerDigits(double x)
{
    if (x < 0)
        return -IntegerDigits(-x);
    if (x < 1)
        return 0;
    if (x < 10)
        return 1;
    return static_cast<int>(std::log10(x)) + 1;
}

// Callers pass a magnitude, since a negative x would give a negative digit count. For 250 the
// count is 3 and the tolerance 5e-15 * 1000 / 10 = 5e-13.
double RoundTolerance(double x)
{
    const int d = IntegerDigits(x);
    return d >= 16 ? 0 : 5e-15 * std::pow(10.0, d) / 10;
}

namespace {

// No negative zero, and nothing between -0.5 and 0.5 but 0.
double settle(double r)
{
    return std::fabs(r) < 0.5 ? 0 : r;
}

double fraction(double x)
{
    return x - std::trunc(x);
}

} // namespace

double TolerantFloor(double x)
{
    // NaN, infinities and magnitudes from 1e15 on come back unchanged; the negated test is what
    // catches NaN.
    if (!(std::fabs(x) < 1e15))
        return x;
    double f = FloorValue(x);
    if (x >= 0) {
        if (fraction(x) > 1 - RoundTolerance(x))
            f += 1;
    } else {
        const double a = -x;
        const double fa = fraction(a);
        // -3.000000000000001 floors to -4 but lies within 5e-15 of -3, so it is moved up. The a >
        // 0.5 test keeps a tiny negative such as -1e-16 at -1.
        if (a > 0.5 && fa > 0 && fa <= RoundTolerance(a))
            f += 1;
    }
    return settle(f);
}

double TolerantCeil(double x)
{
    if (!(std::fabs(x) < 1e15))
        return x;
    double c = CeilValue(x);
    if (x >= 0) {
        const double fx = fraction(x);
        if (x > 0.5 && fx > 0 && fx <= RoundTolerance(x))
            c -= 1;
    } else if (x < -0.5 && fraction(-x) > 1 - RoundTolerance(-x)) {
        c -= 1;
    }
    return settle(c);
}

double TolerantTrunc(double x)
{
    return settle(x >= 0 ? TolerantFloor(x) : -TolerantFloor(-x));
}

double RoundHalfUp(double x)
{
    // RoundDigits(1.005, 2) arrives as 100.49999999999999; adding 0.5 gives a value just under
    // 101, which the tolerance lifts to 101, hence 1.01. Working on the magnitude sends -2.5 to
    // -3.
    const double r = TolerantFloor(std::fabs(x) + 0.5);
    return settle(x < 0 ? -r : r);
}

double RoundAwayFromZero(double x)
{
    return x >= 0 ? TolerantCeil(x) : TolerantFloor(x);
}

namespace {

double roundAt(double value, double digits, double (*mode)(double))
{
    const double d = std::nearbyint(digits);
    if (d >= 0) {
        const double scale = std::pow(10.0, d);
        return mode(value * scale) / scale;
    }
    // Dividing by 100 avoids multiplying by an inexact 0.01: RoundDigits(1234, -2) goes through
    // 12.34 and 12 to 1200.
    const double scale = std::pow(10.0, -d);
    return mode(value / scale) * scale;
}

} // namespace

double TruncDigits(double value, double digits)
{
    return roundAt(value, digits, TolerantTrunc);
}

double RoundDigits(double value, double digits)
{
    return roundAt(value, digits, RoundHalfUp);
}

double RoundUpDigits(double value, double digits)
{
    return roundAt(value, digits, RoundAwayFromZero);
}

double RoundDownDigits(double value, double digits)
{
    return roundAt(value, digits, TolerantTrunc);
}
