/*
 * Holds cell formats as fixed-width hex keys, so that equal formats share one index, and
 * translates them to and from XF records. A getter picks the key in force for its attribute group,
 * the cell's own or its parent style's, and decodes digits from it. A setter edits a copy of the
 * whole group and passes it through ChangeGroup, which returns the index to use from then on. Font
 * and number format are indexes into their own lists. For writing, BuildIndexMaps must run before
 * FileIndex and WriteRecord. ExportXF and ImportXF carry a format between workbooks as text.
 */
#include "xls/records/XF.h"

#include "xls/core/XLSKeys.h"
#include "xls/core/XLSResult.h"
#include "xls/core/RecordIds.h"

#include <string>

namespace {

// Field positions of an XF key.
enum XFField {
    // Positions count from 1 and the groups adjoin without gaps: the flags fill digits 42 and 43,
    // so a key is 43 digits long. Code that uses substr has to subtract 1.
    kFont = 1,
    kFormat = 5,
    kProtection = 9,
    kParent = 10,
    kAlignment = 14, // six digits: vertical, horizontal, rotation (2), text flags, indent
    kBorders = 20,   // sixteen digits: word 1, word 2
    kFill = 36,      // six digits: pattern (2), colours (4)
    kFlags = 42,
};

constexpr const char16_t* xfDefaultKey = u"0000000000050000000000000000000Arial";

constexpr std::int32_t xlNone = -4142;
constexpr std::int32_t xlAutomatic = -4105;
constexpr std::int32_t xlContinuous = 1;
constexpr std::int32_t xlDash = -4115;
constexpr std::int32_t xlDot = -4118;
constexpr std::int32_t xlDouble = -4119;
constexpr std::int32_t xlDashDot = 4;
constexpr std::int32_t xlDashDotDot = 5;
constexpr std::int32_t xlSlantDashDot = 13;
constexpr std::int32_t xlHairline = 1;
constexpr std::int32_t xlThin = 2;
constexpr std::int32_t xlThick = 4;
constexpr std::int32_t xlMedium = -4138;

// Builds the 43 digits in field order: vertical alignment 2 with the rest of the alignment zero,
// no borders, no pattern, and the colours 64 and 65 packed as 64 + 65 * 128 = 0x20C0.
std::u16string BuiltInKey(int font, int format, int protection, const char16_t* parent, int flags)
{
    return HexDigits(font, 4) + HexDigits(format, 4) + HexDigits(protection, 1) + parent + u"20" + u"00" +
           u"00" + HexDigits(0, 8) + HexDigits(0, 8) + u"00" + HexDigits(64 | (65 << 7), 4) +
           HexDigits(flags, 2);
}

// Fill fields of the six fill digits.
struct Fill {
    // Colours are seven bits each, fore in bits 0-6 and back in bits 7-13. The top two bits of the
    // word belong to neither and are carried in high, so that Digits gives them back unchanged.
    std::uint32_t pattern, fore, back, high;
    explicit Fill(const std::u16string& digits)
    {
        pattern = HexField(digits, 1, 2) & 0x7F;
        std::uint32_t c = HexField(digits, 3, 4);
        fore = c & 0x7F;
        back = (c >> 7) & 0x7F;
        high = c & 0xC000;
    }
    std::u16string Digits() const { return HexDigits(pattern, 2) + HexDigits(high | fore | (back << 7), 4); }
};

// The written colour word: a pattern shows its foreground field, which the model keeps in the other
// field (solid: interior in B; hatch: interior in F); the two fields change places when a pattern is set.
std::uint16_t FileFillColors(std::uint32_t pattern, std::uint32_t colors)
{
    // Exchanging the two fields is its own inverse, so KeyFromRecord uses this function for
    // reading as well. A solid fill kept as fore 65, back 10 is written as fore 10, back 65.
    // Without a pattern the word passes through as it is.
    if (pattern == 0)
        return static_cast<std::uint16_t>(colors);
    return static_cast<std::uint16_t>((colors & 0xC000) | ((colors & 0x7F) << 7) | ((colors >> 7) & 0x7F));
}

// BIFF5 knows line styles 0-7 only; the newer ones become their nearest older kind.
std::uint32_t Biff5LineStyle(std::uint32_t code)
{
    // The result must fit the three bits that a BIFF5 edge style has in the record.
    switch (code) {
    case 8:  // medium dashed
    case 10: // medium dash-dotted
    case 13: // slanted medium dash-dotted
        return 3;
    case 9: // thin dash-dotted
        return 3;
    case 11: // thin dash-dot-dotted
    case 12: // medium dash-dot-dotted
        return 4;
    default:
        return code & 7;
    }
}

} // namespace

std::int32_t LineStyleToAutomation(std::int32_t code)
{
    // A file code joins line style and weight. This gives the style half: codes 1, 2, 5 and 7 are
    // all continuous and differ in LineStyleToWeight.
    switch (code) {
    case 1:
    case 2:
    case 5:
    case 7:
        return xlContinuous;
    case 3:
    case 8:
        return xlDash;
    case 4:
        return xlDot;
    case 6:
        return xlDouble;
    case 9:
    case 10:
        return xlDashDot;
    case 11:
    case 12:
        return xlDashDotDot;
    case 13:
        return xlSlantDashDot;
    default:
        return xlNone;
    }
}

std::int32_t LineStyleToWeight(std::int32_t code)
{
    // Code 0, no line, falls to thin. A line style set on an empty edge therefore starts out thin:
    // continuous on code 0 gives code 1.
    switch (code) {
    case 2:
    case 8:
    case 10:
    case 12:
    case 13:
        return xlMedium;
    case 5:
    case 6:
        return xlThick;
    case 7:
        return xlHairline;
    default:
        return xlThin;
    }
}

std::int32_t ToBiffLineStyle(std::int32_t lineStyle, std::int32_t weight, bool byStyle)
{
    // The attribute being set wins and the other one is kept where a code for the pair exists.
    // Setting dash on a thick line gives 3, plain dash; setting thick on a dashed line gives 5,
    // solid thick.
    if (byStyle) {
        bool medium = weight == xlMedium;
        switch (lineStyle) {
        case xlContinuous:
            return medium ? 2 : weight == xlHairline ? 7 : weight == xlThick ? 5 : 1;
        case xlDash:
            return medium ? 8 : 3;
        case xlDot:
            return 4;
        case xlDouble:
            return 6;
        case xlDashDot:
            return medium ? 10 : 9;
        case xlDashDotDot:
            return medium ? 12 : 11;
        case xlSlantDashDot:
            return 13;
        // This takes in xlNone, which removes the line.
        default:
            return 0;
        }
    }
    // Going by weight, a style that has no code at that weight becomes a continuous line: double
    // at medium gives 2. A weight that is none of the four gives 0, no line.
    switch (weight) {
    case xlHairline:
        return 7;
    case xlThin:
        return lineStyle == xlDot          ? 4
               : lineStyle == xlDash       ? 3
               : lineStyle == xlDashDot    ? 9
               : lineStyle == xlDashDotDot ? 11
                                           : 1;
    case xlThick:
        return lineStyle == xlDouble ? 6 : 5;
    case xlMedium:
        return lineStyle == xlDash           ? 8
               : lineStyle == xlDashDot      ? 10
               : lineStyle == xlDashDotDot   ? 12
               : lineStyle == xlSlantDashDot ? 13
                                             : 2;
    default:
        return 0;
    }
}

TXLSXFList::TXLSXFList()
    : styles_(std::make_unique<TXLSStyles>(this)), numFormats_(std::make_unique<TXLSNumFormatList>()),
      fonts_(std::make_unique<TXLSFontList>())
{
    // The style list received a plain pointer to this object and calls back into it for write
    // indexes and references, so it must not be used beyond this object's life.
    SetFirstIndex(0);
    SetFixedCount(xfBuiltInCount);
    SetDefaultKey(xfDefaultKey);
}

TXLSXFList::~TXLSXFList() = default;

void TXLSXFList::SetDefaults()
{
    SetFixedCount(xfBuiltInCount);
    // The XF numbers here must agree with the order of the formats array below: XF 16 gets format
    // 44, 17 gets 42, 18 gets 9, 19 gets 43 and 20 gets 41.
    styles_->AddBuiltIn(styleComma, 19);
    styles_->AddBuiltIn(styleCurrency, 16);
    styles_->AddBuiltIn(styleComma0, 20);
    styles_->AddBuiltIn(styleCurrency0, 17);
    styles_->AddBuiltIn(stylePercent, 18);
    styles_->AddBuiltIn(styleNormal, 0);
    fonts_->SetDefaults();
    SetKey(0, BuiltInKey(0, 0, 1, u"FFFF", 0x00));
    // In a style XF a set flag means that the style does not supply the group, the reverse of a
    // cell XF. 0x3D leaves one of the six bits clear, so these styles hand down a single group; XF
    // 0 with 0x00 hands down all six.
    for (int i = 1; i <= 14; ++i)
        SetKey(i, BuiltInKey(0, 0, 1, u"FFFF", 0x3D));
    // Parent 0000 makes this a cell XF under style XF 0. Its flags are all clear, so what it shows
    // comes from that style.
    SetKey(15, BuiltInKey(0, 0, 1, u"0000", 0x00));
    const int formats[] = {44, 42, 9, 43, 41};
    // Parent 0FFF marks a style XF just as FFFF does, since WriteRecord looks at the last three
    // digits. 0x3E again leaves one flag clear.
    for (int i = 0; i < 5; ++i)
        SetKey(16 + i, BuiltInKey(1, formats[i], 5, u"0FFF", 0x3E));
}

void TXLSXFList::ResetForReading()
{
    // The lists are emptied so that entries read from a file begin at the first index, as the XF,
    // font and format numbers in its records expect. The number format list is replaced as a
    // whole, so a pointer to the old one is no longer valid.
    Clear();
    SetFixedCount(16);
    styles_->Clear();
    numFormats_ = std::make_unique<TXLSNumFormatList>();
    fonts_->Clear();
}

// ---- attribute in force

std::u16string TXLSXFList::KeyOf(std::int32_t xf) const
{
    // Index 0 stands for a cell without a format of its own and is read as the default cell XF.
    // The style XF at 0 can be reached through GetKey alone.
    return GetKey(xf == 0 ? xfDefaultCell : xf);
}

std::u16string TXLSXFList::KeyInForce(std::int32_t xf, std::uint8_t flag) const
{
    // A group set in the cell's own flags comes from the cell. Otherwise the parent decides: a
    // clear flag there means the style supplies the group, a set flag means it does not and the
    // cell's digits count after all. The whole key is returned, but just the group asked for is
    // meaningful to the caller.
    std::u16string key = KeyOf(xf);
    if (HexField(key, kFlags, 2) & flag)
        return key;
    // GetKey is used and not KeyOf, because parent 0 really means style XF 0 and must not turn
    // into the default cell XF.
    std::u16string parent = GetKey(static_cast<std::int32_t>(HexField(key, kParent, 4)));
    if (!(HexField(parent, kFlags, 2) & flag))
        return parent;
    return key;
}

std::uint32_t TXLSXFList::Field(std::int32_t xf, std::uint8_t flag, int first, int count) const
{
    return HexField(KeyInForce(xf, flag), first, count);
}

std::int32_t TXLSXFList::ChangeGroup(std::int32_t xf, std::uint8_t flag, int first,
                                     const std::u16string& digits, bool moveRef)
{
    // Writes the digits of one group and marks the group as the cell's own. The flag covers the
    // whole group, so callers pass it complete, starting from the values in force; otherwise
    // inherited parts of it would be lost.
    std::u16string key = WithField(KeyOf(xf), first, digits);
    key = WithField(key, kFlags, HexDigits(HexField(key, kFlags, 2) | flag, 2));
    // At the file's limit a key is refused only if it would make the list longer; a format that
    // already exists can still be chosen. On refusal the cell keeps its old format and result_
    // holds the error.
    if (FixedCount() + UsedCount() >= xfFileLimit && AddKeyGrows(moveRef ? xf : 0, key)) {
        result_ = xlsTooManyFormats;
        // The caller is about to hold the returned index. Without moveRef it brought no reference
        // along, so one is added for it.
        if (!moveRef)
            AddRef(xf);
        return xf;
    }
    // With moveRef the old index is handed over so that its reference passes to the new key; 0
    // means there is no old index.
    return AddKey(moveRef ? xf : 0, key);
}

// ---- font and number format

std::int32_t TXLSXFList::GetFontIndex(std::int32_t xf) const
{
    return static_cast<std::int32_t>(Field(xf, xfFlagFont, kFont, 4));
}

std::int32_t TXLSXFList::SetFontIndex(std::int32_t xf, std::int32_t font, bool moveRef)
{
    return ChangeGroup(xf, xfFlagFont, kFont, HexDigits(font, 4), moveRef);
}

std::int32_t TXLSXFList::GetFormatIndex(std::int32_t xf) const
{
    // A nonzero index in the cell's own key counts even with the flag clear, unlike the other
    // groups. Own index 14 without the flag gives 14; own index 0 without the flag asks the
    // parent; own index 0 with the flag stays 0.
    std::u16string own = KeyOf(xf);
    std::uint32_t index = HexField(own, kFormat, 4);
    if ((HexField(own, kFlags, 2) & xfFlagFormat) || index != 0)
        return static_cast<std::int32_t>(index);
    return static_cast<std::int32_t>(Field(xf, xfFlagFormat, kFormat, 4));
}

std::int32_t TXLSXFList::SetFormatIndex(std::int32_t xf, std::int32_t format, bool moveRef)
{
    return ChangeGroup(xf, xfFlagFormat, kFormat, HexDigits(format, 4), moveRef);
}

std::u16string TXLSXFList::GetFormatText(std::int32_t xf) const
{
    return numFormats_->GetFormat(GetFormatIndex(xf));
}

std::int32_t TXLSXFList::SetNumberFormat(std::int32_t xf, const std::u16string& text, bool moveRef)
{
    return SetFormatIndex(xf, numFormats_->AddFormat(text), moveRef);
}

bool TXLSXFList::IsDateTimeXF(std::int32_t xf) const
{
    return numFormats_->IsDateTimeIndex(GetFormatIndex(xf));
}

// ---- protection

std::int32_t TXLSXFList::GetProtection(std::int32_t xf) const
{
    return static_cast<std::int32_t>(Field(xf, xfFlagProtection, kProtection, 1));
}

std::int32_t TXLSXFList::SetProtection(std::int32_t xf, std::int32_t value, bool moveRef)
{
    // The group is a single digit, so the value is cut to four bits to keep it from running into
    // the parent field.
    return ChangeGroup(xf, xfFlagProtection, kProtection, HexDigits(value & 0xF, 1), moveRef);
}

bool TXLSXFList::GetLocked(std::int32_t xf) const
{
    return GetProtection(xf) & 1;
}

std::int32_t TXLSXFList::SetLocked(std::int32_t xf, bool on, bool moveRef)
{
    // Bit 0 is locked and bit 1 hidden. The change starts from the digit in force, so an inherited
    // neighbour bit survives when the group becomes the cell's own: with 1 in force, hiding the
    // formula stores 3.
    return SetProtection(xf, (GetProtection(xf) & ~1) | (on ? 1 : 0), moveRef);
}

bool TXLSXFList::GetFormulaHidden(std::int32_t xf) const
{
    return GetProtection(xf) & 2;
}

std::int32_t TXLSXFList::SetFormulaHidden(std::int32_t xf, bool on, bool moveRef)
{
    return SetProtection(xf, (GetProtection(xf) & ~2) | (on ? 2 : 0), moveRef);
}

// ---- alignment (six digits: 1 vertical, 2 horizontal + wrap, 3-4 rotation, 5 text flags, 6 indent)

std::u16string TXLSXFList::GetAlignment(std::int32_t xf) const
{
    // Returns the six digits on their own; the positions used by the alignment methods count from
    // 1 within them.
    return KeyInForce(xf, xfFlagAlignment).substr(kAlignment - 1, 6);
}

std::int32_t TXLSXFList::SetAlignment(std::int32_t xf, const std::u16string& digits, bool moveRef)
{
    return ChangeGroup(xf, xfFlagAlignment, kAlignment, digits, moveRef);
}

namespace {
std::uint32_t Digit(const std::u16string& a, int at)
{
    return HexField(a, at, 1);
}
std::u16string WithDigit(const std::u16string& a, int at, std::uint32_t v)
{
    // The mask keeps a large value from widening the string, which would shift the digits behind
    // it.
    return WithField(a, at, HexDigits(v & 0xF, 1));
}
bool IsLeftOrRight(std::uint32_t h)
{
    return h == 1 || h == 3;
}
} // namespace

std::int32_t TXLSXFList::GetHorizontalAlignment(std::int32_t xf) const
{
    // Bit 3 of this digit is the wrap flag, so three bits are left for the alignment.
    return Digit(GetAlignment(xf), 2) & 7;
}

std::int32_t TXLSXFList::SetHorizontalAlignment(std::int32_t xf, std::int32_t v, bool moveRef)
{
    std::u16string a = GetAlignment(xf);
    std::uint32_t h = static_cast<std::uint32_t>(v) & 7;
    // The wrap bit shares the digit and is kept: 9, wrap with left, becomes 10 when the alignment
    // is set to 2.
    a = WithDigit(a, 2, (Digit(a, 2) & 8) | h);
    // An indent goes with left or right alignment alone, so it is dropped for the others.
    // SetIndent keeps the same rule from its side.
    if (!IsLeftOrRight(h) && Digit(a, 6) > 0)
        a = WithDigit(a, 6, 0);
    return SetAlignment(xf, a, moveRef);
}

std::int32_t TXLSXFList::GetVerticalAlignment(std::int32_t xf) const
{
    return Digit(GetAlignment(xf), 1) & 7;
}

std::int32_t TXLSXFList::SetVerticalAlignment(std::int32_t xf, std::int32_t v, bool moveRef)
{
    std::u16string a = GetAlignment(xf);
    return SetAlignment(xf, WithDigit(a, 1, (Digit(a, 1) & 8) | (static_cast<std::uint32_t>(v) & 7)),
                        moveRef);
}

bool TXLSXFList::GetWrapText(std::int32_t xf) const
{
    return Digit(GetAlignment(xf), 2) & 8;
}

std::int32_t TXLSXFList::SetWrapText(std::int32_t xf, bool on, bool moveRef)
{
    std::u16string a = GetAlignment(xf);
    return SetAlignment(xf, WithDigit(a, 2, (Digit(a, 2) & 7) | (on ? 8 : 0)), moveRef);
}

std::int32_t TXLSXFList::GetRotation(std::int32_t xf) const
{
    return static_cast<std::int32_t>(HexField(GetAlignment(xf), 3, 2));
}

std::int32_t TXLSXFList::SetRotation(std::int32_t xf, std::int32_t v, bool moveRef)
{
    // The low byte is stored as given: an angle code, or 255 for stacked text as WriteRecord
    // treats it.
    return SetAlignment(xf, WithField(GetAlignment(xf), 3, HexDigits(v & 0xFF, 2)), moveRef);
}

std::int32_t TXLSXFList::GetIndent(std::int32_t xf) const
{
    return Digit(GetAlignment(xf), 6);
}

std::int32_t TXLSXFList::SetIndent(std::int32_t xf, std::int32_t v, bool moveRef)
{
    std::u16string a = WithDigit(GetAlignment(xf), 6, static_cast<std::uint32_t>(v));
    // An indent needs left or right alignment, so another one gives way to left (1) with the wrap
    // bit kept: digit 8 becomes 9. Removing the indent leaves the alignment alone.
    if (v > 0 && !IsLeftOrRight(Digit(a, 2) & 7))
        a = WithDigit(a, 2, (Digit(a, 2) & 8) | 1);
    return SetAlignment(xf, a, moveRef);
}

bool TXLSXFList::GetShrinkToFit(std::int32_t xf) const
{
    return Digit(GetAlignment(xf), 5) & 1;
}

std::int32_t TXLSXFList::SetShrinkToFit(std::int32_t xf, bool on, bool moveRef)
{
    std::u16string a = GetAlignment(xf);
    // Bit 0 of digit 5 is shrink and bits 2-3 are the text direction; each setter masks so that
    // the other's bits stay.
    return SetAlignment(xf, WithDigit(a, 5, (Digit(a, 5) & 0xE) | (on ? 1 : 0)), moveRef);
}

std::int32_t TXLSXFList::GetTextDirection(std::int32_t xf) const
{
    return (Digit(GetAlignment(xf), 5) >> 2) & 3;
}

std::int32_t TXLSXFList::SetTextDirection(std::int32_t xf, std::int32_t v, bool moveRef)
{
    std::u16string a = GetAlignment(xf);
    // Direction 2 becomes 8 in the digit, and a shrink bit already there makes it 9.
    return SetAlignment(xf, WithDigit(a, 5, ((static_cast<std::uint32_t>(v) << 2) & 0xC) | (Digit(a, 5) & 3)),
                        moveRef);
}

// ---- borders

std::u16string TXLSXFList::GetBorders(std::int32_t xf) const
{
    return KeyInForce(xf, xfFlagBorder).substr(kBorders - 1, 16);
}

std::int32_t TXLSXFList::SetBorders(std::int32_t xf, const std::u16string& digits, bool moveRef)
{
    return ChangeGroup(xf, xfFlagBorder, kBorders, digits, moveRef);
}

bool TXLSXFList::HasOwnBorder(std::int32_t xf) const
{
    // This looks at the flag alone. A cell whose own group says no lines still answers true, and
    // borders taken from the style answer false.
    return HexField(KeyOf(xf), kFlags, 2) & xfFlagBorder;
}

namespace {

constexpr std::uint32_t diagDownBit = 1u << 30;
constexpr std::uint32_t diagUpBit = 1u << 31;

// The layout is that of the BIFF8 border words. w1 holds four 4-bit edge styles in bits 0-15, the
// left colour from bit 16, the right from bit 23 and the two diagonal switches on top. w2 holds
// the top colour from bit 0, bottom from 7, diagonal from 14 and the diagonal style from 21. Bits
// 26-31 of w2 must stay clear, because WriteRecord puts the fill pattern there.
struct Borders {
    std::uint32_t w1, w2;
    explicit Borders(const std::u16string& digits) : w1(HexField(digits, 1, 8)), w2(HexField(digits, 9, 8)) {}
    std::u16string Digits() const { return HexDigits(w1, 8) + HexDigits(w2, 8); }

    // Straight edges 0-3: left, right, top, bottom.
    std::uint32_t Style(int edge) const { return (w1 >> (4 * edge)) & 0xF; }
    void SetStyle(int edge, std::uint32_t code)
    {
        // The old nibble is cleared before the new one goes in: edge 2 with code 5 clears 0xF00
        // and sets 0x500.
        w1 = (w1 & ~(0xFu << (4 * edge))) | ((code & 0xF) << (4 * edge));
    }
    std::uint32_t Color(int edge) const
    {
        switch (edge) {
        case 0:
            return (w1 >> 16) & 0x7F;
        case 1:
            return (w1 >> 23) & 0x7F;
        case 2:
            return w2 & 0x7F;
        default:
            return (w2 >> 7) & 0x7F;
        }
    }
    void SetColor(int edge, std::uint32_t c)
    {
        c &= 0x7F;
        switch (edge) {
        case 0:
            w1 = (w1 & ~(0x7Fu << 16)) | (c << 16);
            break;
        case 1:
            w1 = (w1 & ~(0x7Fu << 23)) | (c << 23);
            break;
        case 2:
            w2 = (w2 & ~0x7Fu) | c;
            break;
        default:
            w2 = (w2 & ~(0x7Fu << 7)) | (c << 7);
            break;
        }
    }
    std::uint32_t DiagStyle() const { return (w2 >> 21) & 0xF; }
    void SetDiagStyle(std::uint32_t code) { w2 = (w2 & ~(0xFu << 21)) | ((code & 0xF) << 21); }
    std::uint32_t DiagColor() const { return (w2 >> 14) & 0x7F; }
    void SetDiagColor(std::uint32_t c) { w2 = (w2 & ~(0x7Fu << 14)) | ((c & 0x7F) << 14); }
    void SetDiagBits(std::int32_t edges, bool on)
    {
        // Touches the switches of the diagonals named in edges and leaves the other one alone.
        std::uint32_t bits =
            ((edges & edgeDiagonalDown) ? diagDownBit : 0) | ((edges & edgeDiagonalUp) ? diagUpBit : 0);
        w1 = on ? (w1 | bits) : (w1 & ~bits);
    }
    bool AnyDiag() const { return w1 & (diagDownBit | diagUpBit); }
    // Both diagonals share one style and one colour, so these may be cleared only once neither
    // switch is on.
    void ClearDiag()
    {
        SetDiagStyle(0);
        SetDiagColor(0);
    }
};

} // namespace

std::int32_t TXLSXFList::GetBorderStyleCode(std::int32_t xf, std::int32_t edge) const
{
    // With several edges in the mask the first one decides, in the order left, right, top, bottom,
    // diagonal down, diagonal up.
    Borders b(GetBorders(xf));
    for (int e = 0; e < 4; ++e)
        if (edge & (1 << e))
            return static_cast<std::int32_t>(b.Style(e));
    // The shared diagonal style says nothing about which line is drawn, so the switch of the
    // direction asked for is tested first.
    if (edge & edgeDiagonalDown)
        return (b.w1 & diagDownBit) ? static_cast<std::int32_t>(b.DiagStyle()) : 0;
    if (edge & edgeDiagonalUp)
        return (b.w1 & diagUpBit) ? static_cast<std::int32_t>(b.DiagStyle()) : 0;
    return 0;
}

std::int32_t TXLSXFList::GetBorderLineStyle(std::int32_t xf, std::int32_t edge) const
{
    return LineStyleToAutomation(GetBorderStyleCode(xf, edge));
}

std::int32_t TXLSXFList::GetBorderWeight(std::int32_t xf, std::int32_t edge) const
{
    return LineStyleToWeight(GetBorderStyleCode(xf, edge));
}

std::int32_t TXLSXFList::GetBorderColor(std::int32_t xf, std::int32_t edge) const
{
    Borders b(GetBorders(xf));
    std::uint32_t c = 0;
    bool found = false;
    for (int e = 0; e < 4 && !found; ++e)
        if (edge & (1 << e)) {
            c = b.Color(e);
            found = true;
        }
    if (!found && (edge & edgeDiagonalDown))
        c = (b.w1 & diagDownBit) ? b.DiagColor() : 0;
    else if (!found && (edge & edgeDiagonalUp))
        c = (b.w1 & diagUpBit) ? b.DiagColor() : 0;
    // File colour 0 means no line colour and 64 automatic. Palette colours start at 8 in the file
    // and at 1 for the caller, so 10 comes back as 3 and 63 as 56.
    if (c == 0)
        return xlNone;
    if (c == 64)
        return xlAutomatic;
    return c < 8 ? static_cast<std::int32_t>(c) : static_cast<std::int32_t>(c) - 7;
}

std::int32_t TXLSXFList::SetBorderEdges(std::int32_t xf, std::int32_t edges, bool moveRef, std::int32_t value,
                                        bool byStyle)
{
    // Serves both line style and weight: value is the one being set and byStyle tells which. The
    // other is worked out from each edge's present code, so edges of different kinds keep their
    // differences.
    if ((edges & 0x3F) == 0)
        return xf;
    // False just when the lines are being removed by style; then the colours go too.
    bool keep = !(byStyle && value == xlNone);
    auto newCode = [&](std::uint32_t code) {
        std::int32_t c = static_cast<std::int32_t>(code);
        // A medium dashed edge, code 8, set to continuous is read as medium weight and becomes 2,
        // medium continuous.
        return static_cast<std::uint32_t>(byStyle ? ToBiffLineStyle(value, LineStyleToWeight(c), true)
                                                  : ToBiffLineStyle(LineStyleToAutomation(c), value, false));
    };
    Borders b(GetBorders(xf));
    for (int e = 0; e < 4; ++e) {
        if (!(edges & (1 << e)))
            continue;
        std::uint32_t code = newCode(b.Style(e));
        // A line needs a colour, so an edge that has none gets automatic, 64. A colour already
        // there is kept.
        if (keep && b.Color(e) == 0)
            b.SetColor(e, 64);
        if (!keep)
            b.SetColor(e, 0);
        b.SetStyle(e, code);
    }
    if (edges & (edgeDiagonalDown | edgeDiagonalUp)) {
        std::uint32_t code = newCode(b.DiagStyle());
        // The named switches follow the new code, on for a line and off for none.
        b.SetDiagBits(edges, code > 0);
        // If the other diagonal is still on after one was removed, neither branch applies and it
        // keeps the shared style and colour. If a line was set, both diagonals take the new style,
        // since there is a single field for it.
        if (!b.AnyDiag()) {
            b.ClearDiag();
        } else if (code > 0) {
            b.SetDiagStyle(code);
            if (b.DiagColor() == 0)
                b.SetDiagColor(64);
        }
    }
    return SetBorders(xf, b.Digits(), moveRef);
}

std::int32_t TXLSXFList::SetBorderLineStyle(std::int32_t xf, std::int32_t edges, bool moveRef,
                                            std::int32_t lineStyle)
{
    return SetBorderEdges(xf, edges, moveRef, lineStyle, true);
}

std::int32_t TXLSXFList::SetBorderWeight(std::int32_t xf, std::int32_t edges, bool moveRef,
                                         std::int32_t weight)
{
    return SetBorderEdges(xf, edges, moveRef, weight, false);
}

std::int32_t TXLSXFList::SetBorderColor(std::int32_t xf, std::int32_t edges, bool moveRef,
                                        std::int32_t colorIndex)
{
    // The inverse of the mapping in GetBorderColor: 3 becomes 10, and 0 or xlNone becomes 0, which
    // removes the line. A value outside these ranges, such as 57, changes nothing.
    std::uint32_t c;
    if (colorIndex == 0 || colorIndex == xlNone)
        c = 0;
    else if (colorIndex >= 1 && colorIndex <= 56)
        c = static_cast<std::uint32_t>(colorIndex) + 7;
    else if (colorIndex == xlAutomatic)
        c = 64;
    else
        return xf;
    if ((edges & 0x3F) == 0)
        return xf;
    Borders b(GetBorders(xf));
    for (int e = 0; e < 4; ++e) {
        if (!(edges & (1 << e)))
            continue;
        if (c > 0) {
            b.SetColor(e, c);
            // A colour on an edge without a line would not show, so the edge gets a thin line,
            // code 1.
            if (b.Style(e) == 0)
                b.SetStyle(e, 1);
        } else {
            b.SetStyle(e, 0);
            b.SetColor(e, 0);
        }
    }
    if (edges & (edgeDiagonalDown | edgeDiagonalUp)) {
        if (c > 0) {
            b.SetDiagColor(c);
            if (b.DiagStyle() == 0)
                b.SetDiagStyle(1);
            b.SetDiagBits(edges, true);
        } else {
            // As with the straight edges, no colour means no line, but the shared style and colour
            // stay while the other diagonal is drawn.
            b.SetDiagBits(edges, false);
            if (!b.AnyDiag())
                b.ClearDiag();
        }
    }
    return SetBorders(xf, b.Digits(), moveRef);
}

// ---- fill

std::u16string TXLSXFList::GetFill(std::int32_t xf) const
{
    return KeyInForce(xf, xfFlagFill).substr(kFill - 1, 6);
}

std::int32_t TXLSXFList::SetFill(std::int32_t xf, const std::u16string& digits, bool moveRef)
{
    return ChangeGroup(xf, xfFlagFill, kFill, digits, moveRef);
}

std::int32_t TXLSXFList::GetPattern(std::int32_t xf) const
{
    return static_cast<std::int32_t>(Fill(GetFill(xf)).pattern);
}

std::int32_t TXLSXFList::GetInteriorColor(std::int32_t xf) const
{
    Fill f(GetFill(xf));
    // The interior colour sits in back for a solid fill, pattern 1, and in fore for a hatch.
    // GetPatternColor reads the opposite field, and ChangeFill has to move the colours when a fill
    // changes between the two.
    return static_cast<std::int32_t>(f.pattern == 0 ? 0 : f.pattern == 1 ? f.back : f.fore);
}

std::int32_t TXLSXFList::GetPatternColor(std::int32_t xf) const
{
    Fill f(GetFill(xf));
    return static_cast<std::int32_t>(f.pattern == 0 ? 0 : f.pattern == 1 ? f.fore : f.back);
}

// which: 0 pattern, 1 interior colour, 2 pattern colour.
std::int32_t TXLSXFList::ChangeFill(std::int32_t xf, bool moveRef, int which, std::int32_t value)
{
    Fill f(GetFill(xf));
    // A value of 0 for the pattern or for either colour removes the fill and restores the default
    // colours 64 and 65.
    if (value == 0) {
        f.pattern = 0;
        f.fore = 64;
        f.back = 65;
        return SetFill(xf, f.Digits(), moveRef);
    }
    std::uint32_t v = static_cast<std::uint32_t>(value) & 0x7F;
    switch (which) {
    case 0:
        // Going into or out of solid changes the field in which the interior lies. The swap keeps
        // both colours in their roles: a hatch with fore 10, back 64 turned solid has back 10,
        // still its interior.
        if ((f.pattern == 1) != (v == 1))
            std::swap(f.fore, f.back);
        f.pattern = v;
        break;
    case 1:
        // Colouring an empty cell makes the fill solid. From the defaults 64 and 65, interior 10
        // gives fore 65, back 10, so the pattern colour keeps its 65.
        if (f.pattern == 0) {
            f.pattern = 1;
            f.fore = f.back;
            f.back = v;
        } else if (f.pattern == 1) {
            f.back = v;
        } else {
            f.fore = v;
        }
        break;
    default:
        // Here too the fill becomes solid; the old fore, 64 by default, moves to back and stays
        // the interior colour.
        if (f.pattern == 0) {
            f.pattern = 1;
            f.back = f.fore;
            f.fore = v;
        } else if (f.pattern == 1) {
            f.fore = v;
        } else {
            f.back = v;
        }
        break;
    }
    return SetFill(xf, f.Digits(), moveRef);
}

std::int32_t TXLSXFList::SetPattern(std::int32_t xf, std::int32_t v, bool moveRef)
{
    return ChangeFill(xf, moveRef, 0, v);
}

std::int32_t TXLSXFList::SetInteriorColor(std::int32_t xf, std::int32_t v, bool moveRef)
{
    return ChangeFill(xf, moveRef, 1, v);
}

std::int32_t TXLSXFList::SetPatternColor(std::int32_t xf, std::int32_t v, bool moveRef)
{
    return ChangeFill(xf, moveRef, 2, v);
}

// ---- font attributes

template <class F> std::int32_t TXLSXFList::ChangeFont(std::int32_t xf, bool moveRef, F change)
{
    // The change starts from the font in force, which may be the style's, and gives back the index
    // of the changed font. Storing that index makes the font group the cell's own.
    return SetFontIndex(xf, change(*fonts_, GetFontIndex(xf)), moveRef);
}

// Each use defines the getter and setter of one on/off attribute, and Name must match the Get and
// Set methods of the font list.
#define XF_FONT_BOOL(Name)                                                                                   \
    bool TXLSXFList::GetFont##Name(std::int32_t xf) const                                                    \
    {                                                                                                        \
        return fonts_->Get##Name(GetFontIndex(xf));                                                          \
    }                                                                                                        \
    std::int32_t TXLSXFList::SetFont##Name(std::int32_t xf, bool on, bool moveRef)                           \
    {                                                                                                        \
        return ChangeFont(xf, moveRef,                                                                       \
                          [&](TXLSFontList& f, std::int32_t font) { return f.Set##Name(font, on); });        \
    }

XF_FONT_BOOL(Bold)
XF_FONT_BOOL(Italic)
XF_FONT_BOOL(Strikethrough)
XF_FONT_BOOL(Outline)
XF_FONT_BOOL(Shadow)
XF_FONT_BOOL(Subscript)
XF_FONT_BOOL(Superscript)
#undef XF_FONT_BOOL

std::int32_t TXLSXFList::GetFontUnderline(std::int32_t xf) const
{
    return fonts_->GetUnderline(GetFontIndex(xf));
}

std::int32_t TXLSXFList::SetFontUnderline(std::int32_t xf, std::uint8_t kind, bool moveRef)
{
    return ChangeFont(xf, moveRef,
                      [&](TXLSFontList& f, std::int32_t font) { return f.SetUnderline(font, kind); });
}

double TXLSXFList::GetFontSize(std::int32_t xf) const
{
    return fonts_->GetSize(GetFontIndex(xf));
}

std::int32_t TXLSXFList::SetFontSize(std::int32_t xf, double points, bool moveRef)
{
    return ChangeFont(xf, moveRef,
                      [&](TXLSFontList& f, std::int32_t font) { return f.SetSize(font, points); });
}

std::int32_t TXLSXFList::GetFontColorIndex(std::int32_t xf) const
{
    return fonts_->GetColorIndex(GetFontIndex(xf));
}

std::int32_t TXLSXFList::SetFontColorIndex(std::int32_t xf, std::int32_t color, bool moveRef)
{
    return ChangeFont(xf, moveRef,
                      [&](TXLSFontList& f, std::int32_t font) { return f.SetColorIndex(font, color); });
}

std::int32_t TXLSXFList::GetFontFamily(std::int32_t xf) const
{
    return fonts_->GetFamily(GetFontIndex(xf));
}

std::int32_t TXLSXFList::SetFontFamily(std::int32_t xf, std::uint8_t family, bool moveRef)
{
    return ChangeFont(xf, moveRef,
                      [&](TXLSFontList& f, std::int32_t font) { return f.SetFamily(font, family); });
}

std::int32_t TXLSXFList::GetFontCharset(std::int32_t xf) const
{
    return fonts_->GetCharset(GetFontIndex(xf));
}

std::int32_t TXLSXFList::SetFontCharset(std::int32_t xf, std::uint8_t charset, bool moveRef)
{
    return ChangeFont(xf, moveRef,
                      [&](TXLSFontList& f, std::int32_t font) { return f.SetCharset(font, charset); });
}

std::u16string TXLSXFList::GetFontName(std::int32_t xf) const
{
    return fonts_->GetName(GetFontIndex(xf));
}

std::int32_t TXLSXFList::SetFontName(std::int32_t xf, const std::u16string& name, bool moveRef)
{
    return ChangeFont(xf, moveRef, [&](TXLSFontList& f, std::int32_t font) { return f.SetName(font, name); });
}

// ---- writing

void TXLSXFList::BuildIndexMaps(const std::vector<std::int32_t>& moreFonts)
{
    // The order matters. Font references are counted afresh from the XFs that will be written, so
    // their write map comes first; the fonts used elsewhere are added next, and the font map is
    // built last from the full counts.
    fonts_->ClearRefs();
    BuildWriteMap();
    for (std::int32_t p = 0; p < WrittenCount(); ++p)
        fonts_->AddRef(static_cast<std::int32_t>(HexField(GetKey(WrittenIndex(p)), kFont, 4)));
    for (const std::int32_t font : moreFonts)
        fonts_->AddRef(font);
    fonts_->BuildWriteMap();
}

std::int32_t TXLSXFList::FileIndex(std::int32_t xf) const
{
    // Write indexes count from 1, with 0 or less for an XF that is not written; the file counts
    // from 0, so 16 becomes 15. A format that is not written falls back to the default cell XF.
    std::int32_t w = GetWriteIndex(xf == 0 ? xfDefaultCell : xf);
    if (w <= 0)
        w = GetWriteIndex(xfDefaultCell);
    return w > 0 ? w - 1 : xfDefaultCell;
}

std::unique_ptr<TXLSBlob> TXLSXFList::WriteRecord(std::int32_t position, BiffVersion version) const
{
    const std::u16string key = GetKey(WrittenIndex(position));
    auto field = [&](int first, int count) { return HexField(key, first, count); };
    const std::uint32_t parent = field(kParent, 4);
    // The last three digits decide, so parents FFFF and 0FFF both mark a style XF.
    const bool styleXF = field(kParent + 1, 3) == 0xFFF;
    // The cast drops what the shift pushes past 16 bits: a locked style XF with parent FFFF gives
    // 0xFFF5, and a locked cell XF under parent 0 gives 0x0001.
    const auto type =
        static_cast<std::uint16_t>((field(kProtection, 1) & 3) | (styleXF ? 4 : 0) | (parent << 4));
    const std::uint32_t align = field(kAlignment, 2);
    const std::uint32_t rotation = field(kAlignment + 2, 2);
    const std::uint32_t flags = field(kFlags, 2);
    const std::uint32_t w1 = field(kBorders, 8);
    const std::uint32_t w2 = field(kBorders + 8, 8);
    const std::uint32_t pattern = field(kFill, 2) & 0x7F;
    const std::uint16_t colors = FileFillColors(pattern, field(kFill + 2, 4));
    // The key holds the index in the font list, the record the number the font gets in the file;
    // hence BuildIndexMaps has to come first.
    const auto font =
        static_cast<std::uint16_t>(fonts_->GetWriteIndex(static_cast<std::int32_t>(field(kFont, 4))));
    const auto format = static_cast<std::uint16_t>(field(kFormat, 4));

    auto rec = std::make_unique<TXLSRecord>(rid::XF, version == BiffVersion::Biff5 ? 16 : 20);
    rec->AddWord(font);
    rec->AddWord(format);
    rec->AddWord(type);
    if (version == BiffVersion::Biff5) {
        // BIFF5 has four orientations instead of angles: 0 for codes up to 45, 2 for 46-135, 3 for
        // 136-254 and 1 for stacked text. 255 is tested first because it would also pass the test
        // for 136.
        std::uint32_t orientation = rotation == 255 ? 1 : rotation >= 136 ? 3 : rotation < 46 ? 0 : 2;
        rec->AddWord(static_cast<std::uint16_t>(align | (orientation << 8) | (flags << 10)));
        // Styles shrink to three bits here, and the diagonal lines are left out of this layout.
        std::uint32_t left = Biff5LineStyle(w1 & 0xF), right = Biff5LineStyle((w1 >> 4) & 0xF);
        std::uint32_t top = Biff5LineStyle((w1 >> 8) & 0xF), bottom = Biff5LineStyle((w1 >> 12) & 0xF);
        rec->AddWord(colors);
        // The bottom colour moves from bits 7-13 of w2 to bits 9-15, above the pattern and the
        // bottom style.
        rec->AddWord(static_cast<std::uint16_t>((pattern & 0x3F) | (bottom << 6) | ((w2 & 0x3F80) << 2)));
        // The shift puts the top colour in bits 9-15, and the cast cuts off the rest of w2.
        rec->AddWord(static_cast<std::uint16_t>(top | (left << 3) | (right << 6) | (w2 << 9)));
        // The mask removes the diagonal switches, which sit directly above the right colour in w1.
        rec->AddWord(static_cast<std::uint16_t>(((w1 >> 16) & 0x7F) | (((w1 >> 23) << 7) & 0x3FFF)));
    } else {
        rec->AddByte(static_cast<std::uint8_t>(align));
        rec->AddByte(static_cast<std::uint8_t>(rotation));
        rec->AddByte(static_cast<std::uint8_t>(field(kAlignment + 4, 2)));
        rec->AddByte(static_cast<std::uint8_t>(flags << 2));
        rec->AddDWord(w1);
        // The pattern takes the top six bits of the second border word, which the key keeps clear.
        rec->AddDWord(w2 | ((pattern & 0x3F) << 26));
        rec->AddWord(colors);
    }
    rec->Finish();
    return rec;
}

std::u16string TXLSXFList::KeyFromRecord(const TXLSBlob& body, BiffVersion version)
{
    const bool biff5 = version == BiffVersion::Biff5;
    std::uint32_t font = body.GetWord(0);
    // BIFF font numbers leave out 4, so file font 5 is the fifth font read and has index 4 in the
    // list.
    if (font > 4)
        --font;
    const std::uint16_t t = body.GetWord(4);
    std::u16string key = HexDigits(font, 4) + HexDigits(body.GetWord(2), 4);
    // The style bit stays in the protection digit; WriteRecord masks it off and derives it again
    // from the parent. Parents read have twelve bits, so a style XF shows as 0FFF.
    key += HexDigits(t & 7, 1) + HexDigits((t >> 4) & 0xFFF, 4);
    key += HexDigits(body.GetByte(6), 2);
    if (biff5) {
        // Indexed by the two orientation bits; each value lands in the range that WriteRecord
        // turns back into the same orientation.
        static constexpr std::uint32_t rotations[4] = {0, 255, 90, 180};
        key += HexDigits(rotations[body.GetByte(7) & 3], 2) + u"00";
    } else {
        key += HexDigits(body.GetByte(7), 2) + HexDigits(body.GetByte(8), 2);
    }
    std::uint32_t w1, w2, pattern, colors, flags;
    if (biff5) {
        std::uint32_t h = body.GetWord(10), l = body.GetWord(12), m = body.GetWord(14);
        // Spreads the 3-bit BIFF5 styles over the 4-bit places that Borders expects: a right style
        // of 2, in bits 6-8 of l, becomes 0x20. The bottom style comes from h, and both side
        // colours move up together from m to bits 16-29.
        w1 = ((l >> 3) & 7) | (((l >> 6) << 4) & 0x7F) | ((l << 8) & 0x7FF) | (((h >> 6) << 12) & 0x7FFF) |
             ((m << 16) & 0x3FFFFFFF);
        w2 = (((h >> 9) << 7) & 0x3FFF) | ((l >> 9) & 0x7F);
        pattern = (body.GetDWord(8) >> 16) & 0x3F;
        colors = body.GetWord(8);
        flags = (body.GetByte(7) >> 2) & 0x3F;
    } else {
        w1 = body.GetDWord(10);
        // The upper six bits are the fill pattern and get their own field in the key.
        w2 = body.GetDWord(14) & 0x3FFFFFF;
        pattern = body.GetDWord(14) >> 26;
        colors = body.GetWord(18);
        flags = (body.GetByte(9) >> 2) & 0x3F;
    }
    // The same exchange as in writing, which takes the file's colour order back to the one kept in
    // the key.
    key += HexDigits(w1, 8) + HexDigits(w2, 8) + HexDigits(pattern, 2) +
           HexDigits(FileFillColors(pattern, colors), 4);
    return key + HexDigits(flags, 2);
}

// ---- transfer between workbooks

std::u16string TXLSXFList::ExportXF(std::int32_t xf) const
{
    // Font, format and parent are indexes into this workbook's lists and mean nothing in another,
    // so they are zeroed; font and format travel as their own text behind the key.
    std::u16string key = KeyOf(xf);
    key = WithField(key, kFont, u"0000");
    key = WithField(key, kFormat, u"0000");
    key = WithField(key, kParent, u"0000");
    std::uint32_t flags = HexField(key, kFlags, 2);
    struct Group {
        std::uint8_t flag;
        int first, count;
    };
    // The style does not travel along, so each of these four groups that the cell does not own is
    // copied in from the key in force and marked as own.
    for (Group g : {Group{xfFlagProtection, kProtection, 1}, Group{xfFlagAlignment, kAlignment, 6},
                    Group{xfFlagBorder, kBorders, 16}, Group{xfFlagFill, kFill, 6}}) {
        if (flags & g.flag)
            continue;
        key = WithField(key, g.first, KeyInForce(xf, g.flag).substr(g.first - 1, g.count));
        flags |= g.flag;
    }
    key = WithField(key, kFlags, HexDigits(flags, 2));
    std::u16string fontKey = fonts_->GetKey(GetFontIndex(xf));
    std::int32_t format = GetFormatIndex(xf);
    std::u16string formatText;
    // Formats from 50 up go as text, lower ones as their decimal number, which ImportXF recognises
    // by its digits.
    if (format >= 50) {
        formatText = numFormats_->GetFormat(format);
    } else {
        std::string n = std::to_string(format);
        formatText.assign(n.begin(), n.end());
    }
    // Two lengths of four digits each come first, then the 35 digits from protection to flags (43
    // less the 8 of font and format), the font key and the format text.
    return HexDigits(static_cast<std::uint32_t>(fontKey.size()), 4) +
           HexDigits(static_cast<std::uint32_t>(formatText.size()), 4) + key.substr(kProtection - 1, 35) +
           fontKey + formatText;
}

std::int32_t TXLSXFList::ImportXF(const std::u16string& text)
{
    constexpr std::size_t head = 8 + 35;
    if (text.size() < head)
        return xfDefaultCell;
    std::size_t fontLen = HexField(text, 1, 4), formatLen = HexField(text, 5, 4);
    // The lengths in the head must fit into the text; otherwise nothing is added and the default
    // cell XF is returned. Lengths 31 and 2 need 43 + 31 + 2 = 76 characters.
    if (text.size() < head + fontLen + formatLen)
        return xfDefaultCell;
    std::int32_t font = fonts_->AddKey(0, text.substr(head, fontLen));
    std::u16string formatText = text.substr(head + fontLen, formatLen);
    std::int32_t format = -1;
    // Up to five digits are taken as a format number, a limit that also keeps stoi within range.
    // Other text, empty included, goes to the format list, which supplies the index.
    if (!formatText.empty() && formatText.size() <= 5 &&
        formatText.find_first_not_of(u"0123456789") == std::u16string::npos)
        format = std::stoi(std::string(formatText.begin(), formatText.end()));
    if (format < 0)
        format = numFormats_->AddFormat(formatText);
    // The font and format indexes of this workbook take the eight places where the lengths stood,
    // which makes a full key of 43 digits again.
    return AddKey(-1, HexDigits(font, 4) + HexDigits(format, 4) + text.substr(8, 35));
}
