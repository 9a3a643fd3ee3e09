#pragma once

#include "xls/core/Variant.h"
#include "xls/formula/FormulaText.h"

#include <string>

// Value tests, A1 texts and the rounding family shared by the calculator and its worksheet
// functions.

inline bool IsNumberValue(const Variant& v)
{
    return v.type() == Variant::Type::Integer || v.type() == Variant::Type::Double ||
           v.type() == Variant::Type::Date;
}
inline bool IsBooleanValue(const Variant& v)
{
    return v.type() == Variant::Type::Boolean;
}
inline bool IsEmptyValue(const Variant& v)
{
    return v.isEmptyOrNull();
}
inline bool IsTextValue(const Variant& v)
{
    return v.type() == Variant::Type::String;
}

// -1, 0 or 1 as an integer and 1; 15 (#VALUE!) for a value that is no number.
int SignValue(const Variant& value, Variant& out);

// Columns, cells and areas as A1 texts: ColumnLetters, CellText, AreaText (xls/formula/FormulaText.h).

// Inverse of the standard normal distribution (Acklam's rational approximation); throws
// std::domain_error "Invalid value in NormSInv" unless 0 < p < 1.
double NormSInv(double p);

// The rounding family. "Tolerant" forms treat a value within a few units of the 15th significant
// digit of an integer as that integer, so 2.9999999999999996 floors to 3.
double FloorValue(double x);
double CeilValue(double x);
// Digits before the decimal point (0 below 1, negative for negative x).
int IntegerDigits(double x);
// The tolerance of x: 5e-15 scaled to x's magnitude; 0 from 16 integer digits on.
double RoundTolerance(double x);
double TolerantFloor(double x);
double TolerantCeil(double x);
double TolerantTrunc(double x);
double RoundHalfUp(double x);
double RoundAwayFromZero(double x);
// value rounded at a number of decimal digits (negative: to tens, hundreds, ...).
double TruncDigits(double value, double digits);
double RoundDigits(double value, double digits);
double RoundUpDigits(double value, double digits);
double RoundDownDigits(double value, double digits);
