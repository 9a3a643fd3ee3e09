/*
 * Lets callers read and change the font, fill and borders of a range through automation constants,
 * while the range itself stores palette entries and format codes. The views keep no formatting of
 * their own: each getter reads from the shared range and each setter writes to it, so two views of
 * one range see each other's changes. Fonts and fills translate colour indexes, underlines and
 * patterns here, whereas border values are handed to the range unchanged. RGB colours take a
 * detour through the workbook palette: a setter first picks a colour index for the RGB value, and
 * a getter looks up the colour of the current index.
 */
#include "xls/model/RangeViews.h"

#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"

namespace {

constexpr std::int32_t paletteFirst = 8;       // palette index of colour 1
constexpr std::int32_t paletteLast = 63;       // palette index of colour 56
constexpr std::int32_t paletteForeground = 64; // automatic pattern colour
constexpr std::int32_t paletteBackground = 65; // automatic fill colour
// Distance between a colour index and its palette entry: colour 1 is entry 8, and colour 56 is
// entry 63.
constexpr std::int32_t userOffset = paletteFirst - 1;

bool isUserColor(std::int32_t v)
{
    return v >= 1 && v <= 56;
}

// The index is what a view's GetColorIndex returns, not a raw palette entry. Without a workbook
// the result is 0.
std::uint32_t paletteColor(const TXLSRange& range, std::int32_t index)
{
    const TXLSWorkbook* workbook = range.Worksheet()->Workbook();
    return workbook ? workbook->GetPaletteColor(index) : 0;
}

// Falls back to colour 1 without a workbook. That is a valid index, so the calling setter still
// stores a colour.
std::int32_t nearestColor(const TXLSRange& range, std::uint32_t rgb)
{
    const TXLSWorkbook* workbook = range.Worksheet()->Workbook();
    return workbook ? workbook->NearestColorIndex(rgb) : 1;
}

// Fill colour indexes: the automatic colour is the given palette entry.
std::int32_t fillColorToPalette(std::int32_t v, std::int32_t automatic)
{
    if (v == 0 || v == xlColorNone)
        return 0;
    if (isUserColor(v))
        return v + userOffset;
    // The two fill colours differ only here: the caller passes 65 for the fill colour and 64 for
    // the pattern colour.
    if (v == xlColorAutomatic)
        return automatic;
    // Valid entries are never negative, so -1 tells the setters to leave the range as it is.
    return -1;
}

std::int32_t fillColorFromPalette(std::int32_t p)
{
    if (p == 0)
        return xlColorNone;
    // Entries 1 to 7 lie below the offset range and are returned as they are. Entry 3 and entry 10
    // therefore both read as colour 3, while setting colour 3 writes entry 10.
    if (p >= 1 && p <= 7)
        return p;
    if (p == paletteForeground || p == paletteBackground)
        return xlColorAutomatic;
    return p - userOffset;
}

struct Code {
    std::int32_t constant, code;
};

// Searched by constant when setting and by code when reading, so both columns must stay free of
// duplicates. xlColorNone doubles as the "no underline" constant.
constexpr Code underlineCodes[] = {{xlUnderlineSingle, 1},
                                   {xlUnderlineDouble, 2},
                                   {xlUnderlineSingleAccounting, 0x21},
                                   {xlUnderlineDoubleAccounting, 0x22},
                                   {xlColorNone, 0}};

// Holds only patterns whose constant needs a lookup; 9 to 18 are the same number on both sides and
// are handled by range checks.
constexpr Code patternCodes[] = {{1, 1},     {-4125, 2}, {-4126, 3}, {-4124, 4},
                                 {-4128, 5}, {-4166, 6}, {-4121, 7}, {-4162, 8}};

} // namespace

// ---- font

std::u16string TXLSFont::GetName() const
{
    return range_->GetFontName();
}
float TXLSFont::GetSize() const
{
    return static_cast<float>(range_->GetFontSize());
}

std::int32_t TXLSFont::GetColorIndex() const
{
    const std::int32_t p = range_->GetFontColorIndex();
    if (p >= paletteFirst && p <= paletteLast)
        return p - userOffset;
    // Entries outside 8 to 63 pass through unchanged, except 0, which means no colour.
    return p == 0 ? xlColorNone : p;
}

std::uint32_t TXLSFont::GetColor() const
{
    return paletteColor(*range_, GetColorIndex());
}
bool TXLSFont::GetBold() const
{
    return range_->GetFontBold();
}
bool TXLSFont::GetItalic() const
{
    return range_->GetFontItalic();
}
bool TXLSFont::GetStrikethrough() const
{
    return range_->GetFontStrikethrough();
}
bool TXLSFont::GetOutlineFont() const
{
    return range_->GetFontOutline();
}
bool TXLSFont::GetShadow() const
{
    return range_->GetFontShadow();
}

std::int32_t TXLSFont::GetUnderline() const
{
    const std::int32_t code = range_->GetFontUnderline();
    for (const Code& e : underlineCodes)
        if (e.code == code)
            return e.constant;
    // A code missing from the table reads as no underline.
    return xlColorNone;
}

bool TXLSFont::GetSubscript() const
{
    return range_->GetFontSubscript();
}
bool TXLSFont::GetSuperscript() const
{
    return range_->GetFontSuperscript();
}
std::int32_t TXLSFont::GetCharset() const
{
    return range_->GetFontCharset();
}
std::int32_t TXLSFont::GetFamily() const
{
    return range_->GetFontFamily();
}
void TXLSFont::SetSize(float points)
{
    range_->SetFontSize(points);
}

// Colour 3 is stored as entry 10. Unlike the fill setters, the automatic constant is passed on
// untranslated, and other values change nothing.
void TXLSFont::SetColorIndex(std::int32_t index)
{
    if (isUserColor(index))
        range_->SetFontColorIndex(index + userOffset);
    else if (index == 0 || index == xlColorNone)
        range_->SetFontColorIndex(0);
    else if (index == xlColorAutomatic)
        range_->SetFontColorIndex(xlColorAutomatic);
}

void TXLSFont::SetColor(std::uint32_t rgb)
{
    SetColorIndex(nearestColor(*range_, rgb));
}
void TXLSFont::SetBold(bool on)
{
    range_->SetFontBold(on);
}
void TXLSFont::SetItalic(bool on)
{
    range_->SetFontItalic(on);
}
void TXLSFont::SetStrikethrough(bool on)
{
    range_->SetFontStrikethrough(on);
}
void TXLSFont::SetOutlineFont(bool on)
{
    range_->SetFontOutline(on);
}
void TXLSFont::SetShadow(bool on)
{
    range_->SetFontShadow(on);
}

void TXLSFont::SetUnderline(std::int32_t underline)
{
    // A constant that is not in the table leaves the underline unchanged.
    for (const Code& e : underlineCodes)
        if (e.constant == underline) {
            range_->SetFontUnderline(e.code);
            return;
        }
}

void TXLSFont::SetSubscript(bool on)
{
    range_->SetFontSubscript(on);
}
void TXLSFont::SetSuperscript(bool on)
{
    range_->SetFontSuperscript(on);
}
void TXLSFont::SetName(const std::u16string& name)
{
    range_->SetFontName(name);
}
void TXLSFont::SetCharset(std::uint8_t charset)
{
    range_->SetFontCharset(charset);
}
void TXLSFont::SetFamily(std::uint8_t family)
{
    range_->SetFontFamily(family);
}

// ---- interior

void TXLSInterior::SetColor(std::uint32_t rgb)
{
    SetColorIndex(nearestColor(*range_, rgb));
}
std::uint32_t TXLSInterior::GetColor() const
{
    return paletteColor(*range_, GetColorIndex());
}
void TXLSInterior::SetPatternColor(std::uint32_t rgb)
{
    SetPatternColorIndex(nearestColor(*range_, rgb));
}
std::uint32_t TXLSInterior::GetPatternColor() const
{
    return paletteColor(*range_, GetPatternColorIndex());
}

void TXLSInterior::SetColorIndex(std::int32_t index)
{
    const std::int32_t p = fillColorToPalette(index, paletteBackground);
    // Entry 0 must pass this test, because it is how a fill colour is cleared.
    if (p >= 0)
        range_->SetInteriorColorIndex(p);
}

void TXLSInterior::SetPatternColorIndex(std::int32_t index)
{
    const std::int32_t p = fillColorToPalette(index, paletteForeground);
    if (p >= 0)
        range_->SetInteriorPatternColorIndex(p);
}

void TXLSInterior::SetPattern(std::int32_t pattern)
{
    // Starts from the pass-through range; an unknown pattern ends as code 0, so it overwrites the
    // current pattern instead of being ignored.
    std::int32_t code = pattern >= 9 && pattern <= 18 ? pattern : 0;
    if (pattern == xlColorAutomatic)
        code = 1;
    // For example, -4124 is stored as 4, and GetPattern turns 4 back into -4124.
    for (const Code& e : patternCodes)
        if (e.constant == pattern)
            code = e.code;
    range_->SetInteriorPattern(code);
}

std::int32_t TXLSInterior::GetColorIndex() const
{
    return fillColorFromPalette(range_->GetInteriorColorIndex());
}

std::int32_t TXLSInterior::GetPatternColorIndex() const
{
    return fillColorFromPalette(range_->GetInteriorPatternColorIndex());
}

std::int32_t TXLSInterior::GetPattern() const
{
    const std::int32_t code = range_->GetInteriorPattern();
    if (code == 0)
        return xlColorNone;
    // Codes above 18 have no constant and read as 0, which differs from xlColorNone for an empty
    // pattern.
    if (code > 18)
        return 0;
    for (const Code& e : patternCodes)
        if (e.code == code)
            return e.constant;
    // Codes 1 to 8 were found in the table, so 9 to 18 arrive here and are their own constants.
    return code;
}

// ---- borders

std::uint32_t TXLSBorders::GetColor() const
{
    return paletteColor(*range_, GetColorIndex());
}
std::int32_t TXLSBorders::GetColorIndex() const
{
    // No offset is applied here, so the range's border calls must themselves work in the index
    // numbering that paletteColor expects.
    return range_->GetBordersColorIndex();
}
std::int32_t TXLSBorders::GetLineStyle() const
{
    return range_->GetBordersLineStyle();
}
void TXLSBorders::SetColor(std::uint32_t rgb)
{
    SetColorIndex(nearestColor(*range_, rgb));
}
void TXLSBorders::SetColorIndex(std::int32_t index)
{
    range_->SetBordersColorIndex(index);
}
void TXLSBorders::SetLineStyle(std::int32_t style)
{
    range_->SetBordersLineStyle(style);
}
std::int32_t TXLSBorders::GetWeight() const
{
    return range_->GetBordersWeight();
}
void TXLSBorders::SetWeight(std::int32_t weight)
{
    range_->SetBordersWeight(weight);
}

// Each call makes a new view that shares ownership of the range, so it stays usable after this
// object is gone. The kind is not checked here; it is simply passed along with every later call.
IXLSBorder TXLSBorders::Item(std::int32_t kind) const
{
    return std::make_shared<TXLSBorder>(range_, kind);
}

std::uint32_t TXLSBorder::GetColor() const
{
    return paletteColor(*range_, GetColorIndex());
}
std::int32_t TXLSBorder::GetColorIndex() const
{
    return range_->GetBorderColorIndex(kind_);
}
std::int32_t TXLSBorder::GetLineStyle() const
{
    return range_->GetBorderLineStyle(kind_);
}
void TXLSBorder::SetColor(std::uint32_t rgb)
{
    // The edge keeps a colour index rather than the RGB value, so GetColor returns the palette's
    // colour, which may differ from the one given.
    SetColorIndex(nearestColor(*range_, rgb));
}
void TXLSBorder::SetColorIndex(std::int32_t index)
{
    range_->SetBorderColorIndex(kind_, index);
}
void TXLSBorder::SetLineStyle(std::int32_t style)
{
    range_->SetBorderLineStyle(kind_, style);
}
std::int32_t TXLSBorder::GetWeight() const
{
    return range_->GetBorderWeight(kind_);
}
void TXLSBorder::SetWeight(std::int32_t weight)
{
    range_->SetBorderWeight(kind_, weight);
}
