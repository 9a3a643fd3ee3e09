#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The BIFF error codes a cell or a formula result can hold.
enum : int32_t {
    errorNull = 0x00,  // #NULL!
    errorDiv0 = 0x07,  // #DIV/0!
    errorValue = 0x0F, // #VALUE!
    errorRef = 0x17,   // #REF!
    errorName = 0x1D,  // #NAME?
    errorNum = 0x24,   // #NUM!
    errorNA = 0x2A,    // #N/A
};

// "#DIV/0!" and the other texts of the BIFF error codes; empty for any other code.
std::u16string ErrorValueText(int32_t code);
bool IsErrorCode(int32_t code);

// The value type that travels between the workbook model and its callers: empty, null, integer,
// double, date (a double serial), wide string, boolean, a 0-based array of variants laid out
// as rows x columns (a one-dimensional array has one row), or an error value (a BIFF error code;
// as a text it is the error's text).
class Variant {
public:
    enum class Type : uint8_t { Empty, Null, Integer, Double, Date, String, Boolean, Array, Error };

    Variant() = default;
    Variant(int value) : type_(Type::Integer), integer_(value) {}
    Variant(double value) : type_(Type::Double), number_(value) {}
    Variant(bool value) : type_(Type::Boolean), integer_(value ? 1 : 0) {}
    Variant(std::u16string text) : type_(Type::String), text_(std::move(text)) {}
    Variant(const char16_t* text) : type_(Type::String), text_(text) {}

    static Variant null()
    {
        Variant v;
        v.type_ = Type::Null;
        return v;
    }
    static Variant date(double serial)
    {
        Variant v(serial);
        v.type_ = Type::Date;
        return v;
    }
    // The error value of a BIFF error code (IsErrorCode).
    static Variant error(int32_t code)
    {
        Variant v;
        v.type_ = Type::Error;
        v.integer_ = code;
        v.text_ = ErrorValueText(code);
        return v;
    }
    // An array of rows x columns empty variants.
    static Variant array(int rows, int columns);
    // Text given as UTF-8.
    static Variant fromUtf8(const std::string& text);

    Type type() const { return type_; }
    bool isEmpty() const { return type_ == Type::Empty; }
    bool isNull() const { return type_ == Type::Null; }
    bool isEmptyOrNull() const { return type_ == Type::Empty || type_ == Type::Null; }
    bool isNumber() const { return type_ == Type::Integer || type_ == Type::Double; }
    bool isError() const { return type_ == Type::Error; }

    int32_t asInteger() const { return type_ == Type::Integer || type_ == Type::Boolean ? integer_ : 0; }
    // Numbers, dates and booleans as a double; 0 for anything else.
    double asDouble() const;
    bool asBoolean() const { return type_ == Type::Boolean ? integer_ != 0 : asDouble() != 0; }
    // A string's text, an error's text ("#N/A"); empty for anything else.
    const std::u16string& asString() const { return text_; }
    // The BIFF code of an error value; -1 for anything else.
    int32_t errorCode() const { return type_ == Type::Error ? integer_ : -1; }

    int arrayRows() const { return rows_; }
    int arrayColumns() const { return columns_; }
    Variant& at(int row, int column);
    const Variant& at(int row, int column) const;

    bool operator==(const Variant& other) const;

private:
    Type type_ = Type::Empty;
    int32_t integer_ = 0;
    double number_ = 0;
    std::u16string text_;
    int rows_ = 0;
    int columns_ = 0;
    std::vector<Variant> items_;
};

// Date values and spreadsheet serials: serial 60 is the non-existent 29 February 1900.
double DateToSerial(double date);
Variant SerialToDate(double serial);
