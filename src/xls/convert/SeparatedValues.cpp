/*
 * Turns a value into separated text for a file or a byte vector. Both save calls go through
 * Encode, which walks rows and columns, has each cell formatted by FieldText and quoted by
 * QuoteField, and passes each joined line to AppendLine for its line end and byte form. The output
 * is complete in memory before the target is touched, and exceptions become xlsFail.
 */
#include "xls/convert/SeparatedValues.h"
#include "xls/core/XLSResult.h"

#include "xls/convert/WideStream.h"
#include "xls/core/ValueFormat.h"
#include "xls/core/XLSCodePage.h"

#include <cmath>
#include <exception>
#include <string_view>

std::u16string TXLSCSVSaver::FieldText(const Variant& value)
{
    switch (value.type()) {
    case Variant::Type::Boolean:
        return value.asBoolean() ? u"True" : u"False";
    case Variant::Type::Integer:
    case Variant::Type::Double:
        return FloatToText(value.asDouble());
    case Variant::Type::Date: {
        const double serial = value.asDouble();
        // The whole part of the serial is the day, the fraction the time: 2.5 gives date and time,
        // 2 the date alone, 0.5 the time alone, and 0 counts as a date.
        const double days = std::floor(serial);
        if (serial == days)
            return FormatDateTime(u"m/d/yyyy", serial);
        if (days == 0)
            return FormatDateTime(u"h:nn:ss", serial);
        return FormatDateTime(u"m/d/yyyy h:nn:ss", serial);
    }
    case Variant::Type::String:
    case Variant::Type::Error:
        return value.asString();
    default:
        return {};
    }
}

std::u16string TXLSCSVSaver::QuoteField(const std::u16string& text, char16_t separator)
{
    if (text.find_first_of(std::u16string{u' ', u'\n', u'\r', u'"', separator}) == std::u16string::npos)
        return text;
    // Inner quotes are doubled, so a"b becomes "a""b", and a line break inside stays as it is.
    std::u16string out = u"\"";
    for (char16_t c : text) {
        out += c;
        if (c == u'"')
            out += u'"';
    }
    out += u'"';
    return out;
}

void TXLSCSVSaver::AppendLine(std::vector<std::uint8_t>& out, const std::u16string& line) const
{
    const std::u16string text = line + u"\r\n";
    if (utf16_) {
        // Low byte first, matching the FF FE mark that Encode writes.
        for (char16_t c : text) {
            out.push_back(static_cast<std::uint8_t>(c & 0xFF));
            out.push_back(static_cast<std::uint8_t>(c >> 8));
        }
    } else {
        const std::string bytes = WideToAnsi(text);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
}

std::vector<std::uint8_t> TXLSCSVSaver::Encode(const Variant& value) const
{
    std::vector<std::uint8_t> out;
    if (utf16_) {
        out.push_back(0xFF);
        out.push_back(0xFE);
    }
    // A scalar runs through the same loops as a 1 by 1 array; an array without rows yields no
    // lines.
    const bool array = value.type() == Variant::Type::Array;
    const int rows = array ? value.arrayRows() : 1;
    const int columns = array ? value.arrayColumns() : 1;
    for (int r = 0; r < rows; ++r) {
        std::u16string line;
        for (int c = 0; c < columns; ++c) {
            if (c > 0)
                line += separator_;
            line += QuoteField(FieldText(array ? value.at(r, c) : value), separator_);
        }
        AppendLine(out, line);
    }
    return out;
}

int TXLSCSVSaver::SaveToStream(std::vector<std::uint8_t>& stream, const Variant& value)
{
    try {
        const std::vector<std::uint8_t> bytes = Encode(value);
        stream.insert(stream.end(), bytes.begin(), bytes.end());
        return xlsOK;
    } catch (const std::exception&) {
        return xlsFail;
    }
}

int TXLSCSVSaver::SaveToFile(const std::u16string& fileName, const Variant& value)
{
    try {
        // Encoding comes before the open because fmCreate empties an existing file; a value that
        // fails to format leaves the old file alone.
        const std::vector<std::uint8_t> bytes = Encode(value);
        TWFileStream file(fileName, fmCreate);
        return file.Write(bytes.data(), bytes.size()) == bytes.size() ? xlsOK : xlsFail;
    } catch (const std::exception&) {
        return xlsFail;
    }
}
