/*
 * Builds variant arrays, reads values as numbers, compares variants, and converts between date
 * values and sheet serials. The type tag decides which stored field counts: integers, booleans and
 * errors share integer_, while doubles and dates share number_.
 */
#include "xls/core/Variant.h"

#include "xls/core/XLSCodePage.h"

#include <stdexcept>

std::u16string ErrorValueText(int32_t code)
{
    switch (code) {
    case errorNull:
        return u"#NULL!";
    case errorDiv0:
        return u"#DIV/0!";
    case errorValue:
        return u"#VALUE!";
    case errorRef:
        return u"#REF!";
    case errorName:
        return u"#NAME?";
    case errorNum:
        return u"#NUM!";
    case errorNA:
        return u"#N/A";
    default:
        return {};
    }
}

bool IsErrorCode(int32_t code)
{
    return !ErrorValueText(code).empty();
}

Variant Variant::array(int rows, int columns)
{
    Variant v;
    v.type_ = Type::Array;
    v.rows_ = rows > 0 ? rows : 0;
    v.columns_ = columns > 0 ? columns : 0;
    // Elements lie row by row, so at() finds row 1, column 2 of a 3-column array at index 5.
    // Negative sizes have become 0 by now, giving an empty array.
    v.items_.resize(static_cast<size_t>(v.rows_) * v.columns_);
    return v;
}

Variant Variant::fromUtf8(const std::string& text)
{
    return Variant(Utf8ToWide(text));
}

double Variant::asDouble() const
{
    switch (type_) {
    case Type::Integer:
    case Type::Boolean:
        return integer_;
    case Type::Double:
    case Type::Date:
        return number_;
    default:
        return 0;
    }
}

Variant& Variant::at(int row, int column)
{
    if (type_ != Type::Array || row < 0 || row >= rows_ || column < 0 || column >= columns_)
        throw std::out_of_range("Variant array index");
    return items_[static_cast<size_t>(row) * columns_ + column];
}

const Variant& Variant::at(int row, int column) const
{
    return const_cast<Variant*>(this)->at(row, column);
}

bool Variant::operator==(const Variant& other) const
{
    // No conversion takes place: the integer 1 differs from the double 1.0, and a date differs
    // from a double with the same serial.
    if (type_ != other.type_)
        return false;
    switch (type_) {
    case Type::Empty:
    case Type::Null:
        return true;
    case Type::Integer:
    case Type::Boolean:
    case Type::Error:
        return integer_ == other.integer_;
    case Type::Double:
    case Type::Date:
        return number_ == other.number_;
    case Type::String:
        return text_ == other.text_;
    case Type::Array:
        return rows_ == other.rows_ && columns_ == other.columns_ && items_ == other.items_;
    }
    return false;
}

double DateToSerial(double date)
{
    // Date 60 (28 February 1900) becomes serial 59 while date 61 (1 March) stays 61, so no date
    // yields serial 60.
    return date >= 1 && date < 61 ? date - 1 : date;
}

Variant SerialToDate(double serial)
{
    // Serials 59 and 60 both give date 60.
    return Variant::date(serial >= 0 && serial < 60 ? serial + 1 : serial);
}
