#pragma once

// Constants and small helpers of the compound-file format, shared by reader and writer.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace xls::cfb {

constexpr std::uint8_t Signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// Special sector ids.
constexpr std::uint32_t MaxRegSect = 0xFFFFFFFA;
constexpr std::uint32_t DifSect = 0xFFFFFFFC;
constexpr std::uint32_t FatSect = 0xFFFFFFFD;
constexpr std::uint32_t EndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t FreeSect = 0xFFFFFFFF;
// Empty directory link.
constexpr std::uint32_t NoStream = 0xFFFFFFFF;

constexpr std::size_t HeaderSize = 512;
constexpr std::size_t DirEntrySize = 128;
constexpr std::size_t MiniSectorSize = 64;
constexpr std::size_t HeaderDifatCount = 109;

// Header field offsets.
namespace hdr {
constexpr std::size_t MinorVersion = 24;
constexpr std::size_t MajorVersion = 26;
constexpr std::size_t ByteOrder = 28;
constexpr std::size_t SectorShift = 30;
constexpr std::size_t MiniSectorShift = 32;
constexpr std::size_t DirSectorCount = 40;
constexpr std::size_t FatSectorCount = 44;
constexpr std::size_t FirstDirSector = 48;
constexpr std::size_t MiniCutoff = 56;
constexpr std::size_t FirstMiniFatSector = 60;
constexpr std::size_t MiniFatSectorCount = 64;
constexpr std::size_t FirstDifatSector = 68;
constexpr std::size_t DifatSectorCount = 72;
constexpr std::size_t Difat = 76;
} // namespace hdr

// Directory entry field offsets.
namespace dir {
constexpr std::size_t NameLength = 64;
constexpr std::size_t Type = 66;
constexpr std::size_t Color = 67;
constexpr std::size_t Left = 68;
constexpr std::size_t Right = 72;
constexpr std::size_t Child = 76;
constexpr std::size_t StartSector = 116;
constexpr std::size_t Size = 120;
} // namespace dir

constexpr std::uint8_t ColorRed = 0;
constexpr std::uint8_t ColorBlack = 1;

inline std::uint16_t getU16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::uint32_t getU32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline std::uint64_t getU64(const std::uint8_t* p)
{
    return getU32(p) | (static_cast<std::uint64_t>(getU32(p + 4)) << 32);
}

inline void putU16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

inline void putU32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline void putU64(std::uint8_t* p, std::uint64_t v)
{
    putU32(p, static_cast<std::uint32_t>(v));
    putU32(p + 4, static_cast<std::uint32_t>(v >> 32));
}

// The upper-case form of a UTF-16 code unit, as element names are compared: ASCII,
// Latin-1, Latin Extended-A, Greek and Cyrillic letters.
char16_t upperCaseUnit(char16_t c);

// The format's order of element names: shorter first, then unit by unit upper-cased.
// Negative, zero or positive like strcmp.
int compareNames(std::u16string_view a, std::u16string_view b);

} // namespace xls::cfb
