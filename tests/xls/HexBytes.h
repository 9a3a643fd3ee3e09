/*
 * Converts between bytes and hex text, pairing digits in reading order.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Bytes from hex text ("3C 00 0a" and the like; anything but hex digits is skipped), and back.
inline std::vector<std::uint8_t> HexBytes(const std::string& text)
{
    std::vector<std::uint8_t> bytes;
    // The first digit of a pair, or -1 between pairs. Skipped characters leave it alone, so "3 C"
    // still gives 3 * 16 + 12 = 60; an unpaired last digit is dropped.
    int half = -1;
    for (char c : text) {
        int d = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
        if (d < 0)
            continue;
        if (half < 0) {
            half = d;
        } else {
            bytes.push_back(static_cast<std::uint8_t>(half * 16 + d));
            half = -1;
        }
    }
    return bytes;
}

// Upper case, with one space between bytes and none at the ends.
inline std::string ToHex(const std::vector<std::uint8_t>& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i)
            s += ' ';
        s += digits[bytes[i] >> 4];
        s += digits[bytes[i] & 15];
    }
    return s;
}
