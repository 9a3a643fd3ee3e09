/*
 * Folds UTF-16 units to upper case through a chain of range tests and orders element names by the
 * result. One unit always maps to one unit, so comparing lengths before folding is sound, and a
 * unit outside the listed ranges comes back unchanged.
 */
#include "xls/cfb/CfbFormat.h"

namespace xls::cfb {

char16_t upperCaseUnit(char16_t c)
{
    if (c < 0x80)
        return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 0x20) : c;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return static_cast<char16_t>(c - 0x20);
    if (c == 0xFF)
        return 0x178;
    if (c == 0xB5)
        return 0x39C;
    // Latin Extended-A: pairs of capital (even) and small (odd), with a shifted block.
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
        return static_cast<char16_t>(c & ~1u);
    // The capital is the odd one here: 0x13A becomes 0x139, and 0x139 stays.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
        return (c % 2 == 0) ? static_cast<char16_t>(c - 1) : c;
    // Greek.
    if (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2)
        return static_cast<char16_t>(c - 0x20);
    // Shares its capital with 0x3C3; subtracting 0x20 would give 0x3A2 instead.
    if (c == 0x3C2)
        return 0x3A3;
    // Cyrillic.
    if (c >= 0x430 && c <= 0x44F)
        return static_cast<char16_t>(c - 0x20);
    if (c >= 0x450 && c <= 0x45F)
        return static_cast<char16_t>(c - 0x50);
    return c;
}

int compareNames(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char16_t x = upperCaseUnit(a[i]);
        char16_t y = upperCaseUnit(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

} // namespace xls::cfb
