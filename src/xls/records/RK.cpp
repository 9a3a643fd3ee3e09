/*
 * Packs doubles into the 32-bit RK form and back, and holds two small conversions for cell text
 * and dates. Encoding proposes a form through candidate and accepts it only after DecodeRK gives
 * back the same bits.
 */
#include "xls/records/RK.h"

#include <cmath>
#include <cstring>

namespace {

uint64_t bitsOf(double x)
{
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

bool candidate(double x, uint32_t& rk)
{
    if (!std::isfinite(x) || std::fabs(x) >= 2147483648.0)
        return false;
    constexpr double limit = 536870912.0; // 2^29
    const double n = std::trunc(x);
    // Bit 1 marks an integer and bit 0 a value stored times 100: 1 becomes 6, and 12.34 becomes
    // 1234 * 4 + 3 = 4939.
    if (x == n && n >= -limit && n < limit) {
        rk = (static_cast<uint32_t>(static_cast<int32_t>(n)) << 2) | 2;
        return true;
    }
    const double m = std::nearbyint(x * 100);
    if (m / 100 == x && m >= -limit && m < limit) {
        rk = (static_cast<uint32_t>(static_cast<int32_t>(m)) << 2) | 3;
        return true;
    }
    // An RK keeps only the top 30 bits of a double, so the lower 34 have to be zero.
    constexpr uint64_t low34 = (uint64_t{1} << 34) - 1;
    if ((bitsOf(x) & low34) == 0) {
        rk = static_cast<uint32_t>(bitsOf(x) >> 32);
        return true;
    }
    const double hundred = x * 100;
    if ((bitsOf(hundred) & low34) == 0) {
        rk = static_cast<uint32_t>(bitsOf(hundred) >> 32) | 1;
        return true;
    }
    return false;
}

} // namespace

double DecodeRK(uint32_t rk)
{
    double value;
    if (rk & 2) {
        // The signed shift drops the two flag bits and keeps the sign.
        value = static_cast<int32_t>(rk) >> 2;
    } else {
        const uint64_t bits = static_cast<uint64_t>(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    return (rk & 1) ? value / 100 : value;
}

// Comparing bits instead of values turns down -0.0, whose integer form decodes to +0.0. On failure
// rk keeps its old value.
bool EncodeRK(double value, uint32_t& rk)
{
    uint32_t encoded;
    // A form that does not give the value back exactly would change the number in the file.
    if (!candidate(value, encoded) || bitsOf(DecodeRK(encoded)) != bitsOf(value))
        return false;
    rk = encoded;
    return true;
}

bool IsRKValue(double value)
{
    uint32_t rk;
    return EncodeRK(value, rk);
}

std::u16string NormalizeLineBreaks(const std::u16string& text)
{
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            out.push_back(u'\r');
            ++i;
        } else {
            out.push_back(text[i] == u'\n' ? u'\r' : text[i]);
        }
    }
    return out;
}

double Date1904FileValue(double serial)
{
    return serial >= 1462 ? serial - 1462 : serial;
}
