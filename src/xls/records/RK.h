#pragma once

#include <cstdint>
#include <string>

// The compressed 30-bit number form of RK and MULRK records. A value is encoded only when the
// encoded form decodes back to exactly the same double; otherwise it must go out as NUMBER.
bool EncodeRK(double value, uint32_t& rk);
double DecodeRK(uint32_t rk);
bool IsRKValue(double value);

// Every CR LF pair becomes CR, then every remaining LF becomes CR.
std::u16string NormalizeLineBreaks(const std::u16string& text);

// The value a 1900-based date serial takes in a workbook of the 1904 date system: 1462 days less
// from 1462 on; times and earlier values stay as they are.
double Date1904FileValue(double serial);
