/*
 * Holds one workbook's colour table and translates between colour indexes and RGB values. Indexes
 * 1 to 56 are shifted by 7 to reach entries 8 to 63, and the eight entries before them stay fixed,
 * because SetColor can't reach them. Each palette works on its own copy of the shared default
 * table, so a changed colour affects that object alone until Reset copies the defaults back.
 */
#include "xls/records/Palette.h"

#include <cstdlib>

namespace {

constexpr std::uint32_t rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    // Red goes in the lowest byte, so pure red is 0x0000FF and the tooltip colour comes out as
    // 0xE1FFFF.
    return r | g << 8 | b << 16;
}

// System colours as a workbook sees them on a default desktop.
constexpr std::uint32_t windowText = rgb(0, 0, 0);
constexpr std::uint32_t tooltipBackground = rgb(0xFF, 0xFF, 0xE1);

} // namespace

const std::array<std::uint32_t, 64>& TXLSPalette::Defaults()
{
    // Built on the first call and shared from then on. The order matters, as an entry's place
    // decides its colour index.
    static const std::array<std::uint32_t, 64> table = {
        // The eight fixed colours.
        rgb(0, 0, 0),
        rgb(255, 255, 255),
        rgb(255, 0, 0),
        rgb(0, 255, 0),
        rgb(0, 0, 255),
        rgb(255, 255, 0),
        rgb(255, 0, 255),
        rgb(0, 255, 255),
        // The 56 colours of the default BIFF8 colour table, indexes 1..56.
        rgb(0x00, 0x00, 0x00),
        rgb(0xFF, 0xFF, 0xFF),
        rgb(0xFF, 0x00, 0x00),
        rgb(0x00, 0xFF, 0x00),
        rgb(0x00, 0x00, 0xFF),
        rgb(0xFF, 0xFF, 0x00),
        rgb(0xFF, 0x00, 0xFF),
        rgb(0x00, 0xFF, 0xFF),
        rgb(0x80, 0x00, 0x00),
        rgb(0x00, 0x80, 0x00),
        rgb(0x00, 0x00, 0x80),
        rgb(0x80, 0x80, 0x00),
        rgb(0x80, 0x00, 0x80),
        rgb(0x00, 0x80, 0x80),
        rgb(0xC0, 0xC0, 0xC0),
        rgb(0x80, 0x80, 0x80),
        rgb(0x99, 0x99, 0xFF),
        rgb(0x99, 0x33, 0x66),
        rgb(0xFF, 0xFF, 0xCC),
        rgb(0xCC, 0xFF, 0xFF),
        rgb(0x66, 0x00, 0x66),
        rgb(0xFF, 0x80, 0x80),
        rgb(0x00, 0x66, 0xCC),
        rgb(0xCC, 0xCC, 0xFF),
        rgb(0x00, 0x00, 0x80),
        rgb(0xFF, 0x00, 0xFF),
        rgb(0xFF, 0xFF, 0x00),
        rgb(0x00, 0xFF, 0xFF),
        rgb(0x80, 0x00, 0x80),
        rgb(0x80, 0x00, 0x00),
        rgb(0x00, 0x80, 0x80),
        rgb(0x00, 0x00, 0xFF),
        rgb(0x00, 0xCC, 0xFF),
        rgb(0xCC, 0xFF, 0xFF),
        rgb(0xCC, 0xFF, 0xCC),
        rgb(0xFF, 0xFF, 0x99),
        rgb(0x99, 0xCC, 0xFF),
        rgb(0xFF, 0x99, 0xCC),
        rgb(0xCC, 0x99, 0xFF),
        rgb(0xFF, 0xCC, 0x99),
        rgb(0x33, 0x66, 0xFF),
        rgb(0x33, 0xCC, 0xCC),
        rgb(0x99, 0xCC, 0x00),
        rgb(0xFF, 0xCC, 0x00),
        rgb(0xFF, 0x99, 0x00),
        rgb(0xFF, 0x66, 0x00),
        rgb(0x66, 0x66, 0x99),
        rgb(0x96, 0x96, 0x96),
        rgb(0x00, 0x33, 0x66),
        rgb(0x33, 0x99, 0x66),
        rgb(0x00, 0x33, 0x00),
        rgb(0x33, 0x33, 0x00),
        rgb(0x99, 0x33, 0x00),
        rgb(0x99, 0x33, 0x66),
        rgb(0x33, 0x33, 0x99),
        rgb(0x33, 0x33, 0x33),
    };
    return table;
}

void TXLSPalette::Reset()
{
    entries_ = Defaults();
}

std::uint32_t TXLSPalette::GetColor(std::int32_t index) const
{
    if (index == 0)
        return entries_[0];
    if (index >= 1 && index <= 56)
        return entries_[index + 7];
    if (index == 57)
        return 0;
    // Masking to 16 bits lets -4105 and 61431, both 0xEFF7, mean the same colour; -4105 is what
    // TXLSFontList gives for automatic.
    const auto low = static_cast<std::uint32_t>(index) & 0xFFFF;
    if (low == 0xEFF0 || low == 0xEFF7)
        return windowText;
    if (index == 80)
        return tooltipBackground;
    return 0;
}

void TXLSPalette::SetColor(std::int32_t index, std::uint32_t rgbValue)
{
    // The top byte is dropped, so stored entries stay plain 24-bit values.
    if (index >= 1 && index <= 56)
        entries_[index + 7] = rgbValue & 0xFFFFFF;
}

std::int32_t TXLSPalette::NearestColorIndex(std::uint32_t rgbValue) const
{
    auto part = [](std::uint32_t c, int shift) { return static_cast<int>((c >> shift) & 0xFF); };
    std::int32_t best = 1;
    int bestDistance = -1;
    // Starts at 8 because entries 0 to 7 have no index in 1 to 56. The distance is the sum of the
    // three channel differences: 0x0000FE is 254 from black, 511 from white and 1 from red, so it
    // gives index 3.
    for (int entry = 8; entry < 64; ++entry) {
        const std::uint32_t c = entries_[entry];
        const int d = std::abs(part(c, 0) - part(rgbValue, 0)) + std::abs(part(c, 8) - part(rgbValue, 8)) +
                      std::abs(part(c, 16) - part(rgbValue, 16));
        // An exact match can't be beaten, so the search ends; magenta stands at 7 and 26 and gives
        // 7.
        if (d == 0)
            return entry - 7;
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = entry - 7;
        }
    }
    return best;
}
