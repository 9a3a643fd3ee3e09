#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The value type that travels between the workbook model and its callers: empty, null, integer,
// double, date (a double serial), wide string, boolean, or a 0-based array of variants laid out
// as rows x columns (a one-dimensional array has one row).
class Variant {
public:
    enum class Type : uint8_t { Empty, Null, Integer, Double, Date, String, Boolean, Array };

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
    // An array of rows x columns empty variants.
    static Variant array(int rows, int columns);
    // Text given as UTF-8.
    static Variant fromUtf8(const std::string& text);

    Type type() const { return type_; }
    bool isEmpty() const { return type_ == Type::Empty; }
    bool isNull() const { return type_ == Type::Null; }
    bool isEmptyOrNull() const { return type_ == Type::Empty || type_ == Type::Null; }
    bool isNumber() const { return type_ == Type::Integer || type_ == Type::Double; }

    int32_t asInteger() const { return type_ == Type::Integer || type_ == Type::Boolean ? integer_ : 0; }
    // Numbers, dates and booleans as a double; 0 for anything else.
    double asDouble() const;
    bool asBoolean() const { return type_ == Type::Boolean ? integer_ != 0 : asDouble() != 0; }
    const std::u16string& asString() const { return text_; }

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
