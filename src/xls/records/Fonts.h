#pragma once

#include "xls/core/BiffVersion.h"
#include "xls/core/XLSBlob.h"
#include "xls/core/XLSLists.h"

#include <cstdint>
#include <memory>
#include <string>

// Font key: 21 upper-case hex digits (height, colour, bold, italic, strikethrough, outline, shadow,
// underline, subscript, superscript, family, character set) followed by the font name.
constexpr const char16_t* defaultFontKey = u"00C87FFF0000000000000Arial";

// The fonts of a workbook; fonts 0-3 are built in.
class TXLSFontList : public TXLSKeyList {
public:
    TXLSFontList();

    double GetSize(std::int32_t font) const;
    std::int32_t GetColorIndex(std::int32_t font) const; // -4105 automatic
    bool GetBold(std::int32_t font) const;
    bool GetItalic(std::int32_t font) const;
    bool GetStrikethrough(std::int32_t font) const;
    bool GetOutline(std::int32_t font) const;
    bool GetShadow(std::int32_t font) const;
    bool GetSubscript(std::int32_t font) const;
    bool GetSuperscript(std::int32_t font) const;
    std::int32_t GetUnderline(std::int32_t font) const;
    std::int32_t GetFamily(std::int32_t font) const;
    std::int32_t GetCharset(std::int32_t font) const;
    std::u16string GetName(std::int32_t font) const;

    // Each returns the index of the font with the attribute changed, moving one reference.
    std::int32_t SetSize(std::int32_t font, double points);
    std::int32_t SetColorIndex(std::int32_t font, std::int32_t color);
    std::int32_t SetBold(std::int32_t font, bool on);
    std::int32_t SetItalic(std::int32_t font, bool on);
    std::int32_t SetStrikethrough(std::int32_t font, bool on);
    std::int32_t SetOutline(std::int32_t font, bool on);
    std::int32_t SetShadow(std::int32_t font, bool on);
    std::int32_t SetSubscript(std::int32_t font, bool on);
    std::int32_t SetSuperscript(std::int32_t font, bool on);
    std::int32_t SetUnderline(std::int32_t font, std::uint8_t kind);
    std::int32_t SetFamily(std::int32_t font, std::uint8_t family);
    std::int32_t SetCharset(std::int32_t font, std::uint8_t charset);
    std::int32_t SetName(std::int32_t font, const std::u16string& name);

    // Written fonts are numbered 0, 1, 2, 3, 5, 6, ... (valid after the write map is built); a font
    // not written also gives 0, IsWritten tells them apart.
    std::int32_t GetWriteIndex(std::int32_t font) const override;
    bool IsWritten(std::int32_t font) const { return TXLSKeyList::GetWriteIndex(font) > 0; }
    // FONT record of the font at a write-map position; version 1 BIFF5, else BIFF8.
    std::unique_ptr<TXLSBlob> WriteRecord(std::int32_t position, BiffVersion version) const;
    // The key of a FONT record body (BIFF5 or BIFF8 by version); throws EXLSBlobOverflow when short.
    static std::u16string KeyFromRecord(const TXLSBlob& body, BiffVersion version);

    // Fonts 0-3 set to the default key, registered under 0.
    void SetDefaults();

private:
    std::int32_t Digits(std::int32_t font, int first, int count) const;
    std::int32_t Change(std::int32_t font, int first, int count, std::uint32_t value);
};
