#pragma once

#include <array>
#include <cstdint>

// The workbook's 64 colour entries (red, green, blue as 0x00BBGGRR): entries 0..7 the eight fixed
// colours, entries 8..63 the 56 colours a sheet addresses by index 1..56.
class TXLSPalette {
public:
    TXLSPalette() { Reset(); }

    void Reset();
    // Index 0: entry 0; 1..56: entry index + 7; 57: 0; the two window-text codes and 80 give the
    // system colours of window text and tooltip backgrounds; anything else 0.
    std::uint32_t GetColor(std::int32_t index) const;
    // Index 1..56 only.
    void SetColor(std::int32_t index, std::uint32_t rgb);
    // The colour index 1..56 nearest to an RGB value (first of equally near ones).
    std::int32_t NearestColorIndex(std::uint32_t rgb) const;
    std::uint32_t Entry(int entry) const { return entries_[entry]; }

    static const std::array<std::uint32_t, 64>& Defaults();

private:
    std::array<std::uint32_t, 64> entries_{};
};
