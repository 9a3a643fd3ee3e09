#pragma once

#include "xls/core/Variant.h"

#include <cstdint>
#include <string>
#include <vector>

class TWFileStream;

// Writes a value as comma-separated text: a scalar is one line of one field, an array one line
// per row. Output is 8-bit (Windows-1252, '?' for characters it cannot hold) or UTF-16LE after a
// byte-order mark. Lines end with CR LF.
class TXLSCSVSaver {
public:
    TXLSCSVSaver() = default;
    explicit TXLSCSVSaver(bool utf16) : utf16_(utf16) {}
    virtual ~TXLSCSVSaver() = default;

    // 1 on success, -1 when the file cannot be created or written (what was written stays).
    int SaveToFile(const std::u16string& fileName, const Variant& value);
    int SaveToStream(std::vector<std::uint8_t>& stream, const Variant& value);

    // The text of one field: "True"/"False", empty for null, numbers in the general form and
    // dates as m/d/yyyy with the time of day when it is not midnight.
    static std::u16string FieldText(const Variant& value);
    // Quoted when the text holds a blank, CR, LF, the separator or a double quote.
    static std::u16string QuoteField(const std::u16string& text, char16_t separator);

protected:
    explicit TXLSCSVSaver(bool utf16, char16_t separator) : separator_(separator), utf16_(utf16) {}

private:
    std::vector<std::uint8_t> Encode(const Variant& value) const;
    void AppendLine(std::vector<std::uint8_t>& out, const std::u16string& line) const;

    char16_t separator_ = u',';
    bool utf16_ = false;
};

// The same with a TAB between fields.
class TXLSTSVSaver : public TXLSCSVSaver {
public:
    explicit TXLSTSVSaver(bool utf16 = false) : TXLSCSVSaver(utf16, u'\t') {}
};
