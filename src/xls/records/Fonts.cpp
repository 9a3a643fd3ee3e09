/*
 * Keeps a workbook's fonts as text keys and turns those keys into FONT records and back. The first
 * 21 characters of a key are hex digits at fixed positions, the rest is the font name, so reading
 * an attribute means cutting out a field and changing one means building a new key. Setters hand
 * the new key to AddKey and return the index it gives, which the caller must use from then on.
 * Writing goes by write-map position through WriteRecord, while KeyFromRecord builds a key from a
 * record body without touching any list.
 */
#include "xls/records/Fonts.h"

#include "xls/core/RecordIds.h"
#include "xls/core/XLSCodePage.h"
#include "xls/core/XLSKeys.h"

#include <cmath>

namespace {
// Field positions of a font key.
enum FontField {
    // Positions count from 1: the height takes 1 to 4, the colour 5 to 8, and the name everything
    // from 22 on. Moving a field changes what stored keys mean, so defaultFontKey and
    // KeyFromRecord have to follow.
    fHeight = 1,
    fColor = 5,
    fBold = 9,
    fItalic = 10,
    fStrike = 11,
    fOutline = 12,
    fShadow = 13,
    fUnderline = 14,
    fSubscript = 16,
    fSuperscript = 17,
    fFamily = 18,
    fCharset = 20,
    fName = 22,
};
// Callers see this number for the automatic colour; the key holds 0x7FFF in its place, because
// four hex digits can't carry a negative value.
constexpr std::int32_t automaticColor = -4105;
} // namespace

TXLSFontList::TXLSFontList()
{
    SetFirstIndex(0);
    SetFixedCount(4);
    SetDefaultKey(defaultFontKey);
}

void TXLSFontList::SetDefaults()
{
    for (int i = 0; i < 4; ++i)
        SetKey(i, defaultFontKey);
    // Four fonts now share one key; this runs after the loop so that a lookup of that key ends at
    // font 0.
    SetKeyIndex(defaultFontKey, 0);
}

std::int32_t TXLSFontList::Digits(std::int32_t font, int first, int count) const
{
    return static_cast<std::int32_t>(HexField(GetKey(font), first, count));
}

std::int32_t TXLSFontList::Change(std::int32_t font, int first, int count, std::uint32_t value)
{
    // count has to be the field's full width, otherwise the digits behind it would shift.
    return AddKey(font, WithField(GetKey(font), first, HexDigits(value, count)));
}

double TXLSFontList::GetSize(std::int32_t font) const
{
    // The key stores twentieths of a point: 00C8 is 200, which gives 10.0.
    return Digits(font, fHeight, 4) / 20.0;
}

std::int32_t TXLSFontList::GetColorIndex(std::int32_t font) const
{
    std::int32_t c = Digits(font, fColor, 4);
    return c == 0x7FFF ? automaticColor : c;
}

bool TXLSFontList::GetBold(std::int32_t font) const
{
    return Digits(font, fBold, 1) == 1;
}
bool TXLSFontList::GetItalic(std::int32_t font) const
{
    return Digits(font, fItalic, 1) == 1;
}
bool TXLSFontList::GetStrikethrough(std::int32_t font) const
{
    return Digits(font, fStrike, 1) == 1;
}
bool TXLSFontList::GetOutline(std::int32_t font) const
{
    return Digits(font, fOutline, 1) == 1;
}
bool TXLSFontList::GetShadow(std::int32_t font) const
{
    return Digits(font, fShadow, 1) == 1;
}
bool TXLSFontList::GetSubscript(std::int32_t font) const
{
    return Digits(font, fSubscript, 1) == 1;
}
bool TXLSFontList::GetSuperscript(std::int32_t font) const
{
    return Digits(font, fSuperscript, 1) == 1;
}
std::int32_t TXLSFontList::GetUnderline(std::int32_t font) const
{
    return Digits(font, fUnderline, 2);
}
std::int32_t TXLSFontList::GetFamily(std::int32_t font) const
{
    return Digits(font, fFamily, 2);
}
std::int32_t TXLSFontList::GetCharset(std::int32_t font) const
{
    return Digits(font, fCharset, 2);
}

std::u16string TXLSFontList::GetName(std::int32_t font) const
{
    std::u16string key = GetKey(font);
    // A key without a name part gives an empty name; substr would throw on one shorter than 21
    // characters.
    return key.size() > fName - 1 ? key.substr(fName - 1) : std::u16string();
}

std::int32_t TXLSFontList::SetSize(std::int32_t font, double points)
{
    // Twips, a half going to the even neighbour; the field holds at most 0xFFFF.
    double twips = std::nearbyint(points * 20.0);
    // 10.5 points are 210 twips, stored as 00D2; 4000 points would be 80000 and are held at
    // 0xFFFF.
    std::uint32_t h = twips <= 0 ? 0 : twips >= 0xFFFF ? 0xFFFF : static_cast<std::uint32_t>(twips);
    return Change(font, fHeight, 4, h);
}

std::int32_t TXLSFontList::SetColorIndex(std::int32_t font, std::int32_t color)
{
    return Change(font, fColor, 4, color == automaticColor ? 0x7FFF : std::uint32_t(color) & 0xFFFF);
}

std::int32_t TXLSFontList::SetBold(std::int32_t font, bool on)
{
    return Change(font, fBold, 1, on);
}
std::int32_t TXLSFontList::SetItalic(std::int32_t font, bool on)
{
    return Change(font, fItalic, 1, on);
}
std::int32_t TXLSFontList::SetStrikethrough(std::int32_t font, bool on)
{
    return Change(font, fStrike, 1, on);
}
std::int32_t TXLSFontList::SetOutline(std::int32_t font, bool on)
{
    return Change(font, fOutline, 1, on);
}
std::int32_t TXLSFontList::SetShadow(std::int32_t font, bool on)
{
    return Change(font, fShadow, 1, on);
}
// Subscript and superscript exclude each other: a font has one escapement.
std::int32_t TXLSFontList::SetSubscript(std::int32_t font, bool on)
{
    // Both digits change before the one AddKey call, so no font with both set enters the list on
    // the way. Switching off leaves the other digit alone.
    std::u16string key = WithField(GetKey(font), fSubscript, HexDigits(on, 1));
    if (on)
        key = WithField(key, fSuperscript, u"0");
    return AddKey(font, key);
}
std::int32_t TXLSFontList::SetSuperscript(std::int32_t font, bool on)
{
    std::u16string key = WithField(GetKey(font), fSuperscript, HexDigits(on, 1));
    if (on)
        key = WithField(key, fSubscript, u"0");
    return AddKey(font, key);
}
std::int32_t TXLSFontList::SetUnderline(std::int32_t font, std::uint8_t kind)
{
    return Change(font, fUnderline, 2, kind);
}
std::int32_t TXLSFontList::SetFamily(std::int32_t font, std::uint8_t family)
{
    return Change(font, fFamily, 2, family);
}
std::int32_t TXLSFontList::SetCharset(std::int32_t font, std::uint8_t charset)
{
    return Change(font, fCharset, 2, charset);
}

std::int32_t TXLSFontList::SetName(std::int32_t font, const std::u16string& name)
{
    std::u16string key = GetKey(font);
    // Cuts the old name off, and fills a shorter key with zeros so that the new name still starts
    // at position 22.
    key.resize(fName - 1, u'0');
    return AddKey(font, key + name);
}

std::int32_t TXLSFontList::GetWriteIndex(std::int32_t font) const
{
    std::int32_t w = TXLSKeyList::GetWriteIndex(font);
    // Position 4 gives 3 and position 5 stays 5, so the number 4, which BIFF leaves out of its
    // font numbering, never comes out.
    return w >= 1 && w <= 4 ? w - 1 : w;
}

std::unique_ptr<TXLSBlob> TXLSFontList::WriteRecord(std::int32_t position, BiffVersion version) const
{
    std::u16string key = GetKey(WrittenIndex(position));
    auto field = [&](int first, int count) { return HexField(key, first, count); };
    // A name holds at most 255 characters.
    std::u16string name = key.size() > fName - 1 ? SoundUtf16(key.substr(fName - 1), 255) : std::u16string();

    auto rec = std::make_unique<TXLSRecord>(rid::FONT, 16 + 2 * static_cast<std::uint32_t>(name.size()));
    rec->AddWord(static_cast<std::uint16_t>(field(fHeight, 4)));
    // Bit 0 repeats the weight's bold: readers such as xlrd take boldness from it.
    const std::uint32_t bold = field(fBold, 1) == 1 ? 1 : 0;
    rec->AddWord(static_cast<std::uint16_t>(bold | (field(fItalic, 1) << 1) | (field(fStrike, 1) << 3) |
                                            (field(fOutline, 1) << 4) | (field(fShadow, 1) << 5)));
    std::uint32_t color = field(fColor, 4);
    rec->AddWord(static_cast<std::uint16_t>(color == 0 ? 0x7FFF : color));
    rec->AddWord(bold ? 700 : 400);
    // 1 is superscript and 2 subscript, the same two bits KeyFromRecord takes apart.
    rec->AddWord(static_cast<std::uint16_t>(field(fSuperscript, 1) + 2 * field(fSubscript, 1)));
    rec->AddByte(static_cast<std::uint8_t>(field(fUnderline, 2)));
    rec->AddByte(static_cast<std::uint8_t>(field(fFamily, 2)));
    rec->AddByte(static_cast<std::uint8_t>(field(fCharset, 2)));
    rec->AddByte(0);
    if (version == BiffVersion::Biff5) {
        // only BIFF5 writes the name in the code page (BIFF8 in UTF-16)
        const std::string name8 = WideToAnsi(name, 255);
        rec->AddByte(static_cast<std::uint8_t>(name8.size()));
        rec->AddAnsiString(name8);
    } else {
        rec->AddByte(static_cast<std::uint8_t>(name.size()));
        rec->AddByte(1);
        rec->AddWideString(name);
    }
    rec->Finish();
    return rec;
}

std::u16string TXLSFontList::KeyFromRecord(const TXLSBlob& body, BiffVersion version)
{
    std::uint16_t options = body.GetWord(2);
    std::uint16_t escapement = body.GetWord(8);
    std::u16string key = HexDigits(body.GetWord(0), 4) + HexDigits(body.GetWord(4), 4);
    // Boldness comes from the weight alone: 600 is above 400, so it is kept as 1 and would be
    // written back as 700.
    key += HexDigits(body.GetWord(6) > 400 ? 1 : 0, 1);
    key += HexDigits((options >> 1) & 1, 1) + HexDigits((options >> 3) & 1, 1);
    key += HexDigits((options >> 4) & 1, 1) + HexDigits((options >> 5) & 1, 1);
    key += HexDigits(body.GetByte(10), 2);
    // The pieces must be joined in the order of FontField, so subscript, which is bit 1, comes
    // before superscript, bit 0.
    key += HexDigits((escapement >> 1) & 1, 1) + HexDigits(escapement & 1, 1);
    key += HexDigits(body.GetByte(11), 2) + HexDigits(body.GetByte(12), 2);
    std::uint32_t pos = 14;
    return key + body.GetBiffString(pos, true, version != BiffVersion::Biff5);
}
