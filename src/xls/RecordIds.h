#pragma once

#include <cstdint>

// BIFF record ids, one table for the whole library.
namespace rid {
constexpr std::uint16_t CONTINUE = 0x003C;
constexpr std::uint16_t FONT = 0x0031;
constexpr std::uint16_t FORMAT = 0x041E;
constexpr std::uint16_t XF = 0x00E0;
constexpr std::uint16_t STYLE = 0x0293;
constexpr std::uint16_t SST = 0x00FC;
constexpr std::uint16_t EXTSST = 0x00FF;
} // namespace rid

// Largest record body the writers produce for BIFF8 (BIFF5: 2080).
constexpr std::uint16_t biff8MaxRecordData = 8224;
constexpr std::uint16_t biff5MaxRecordData = 2080;
