#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Fixed-width upper-case hexadecimal fields of format keys; positions are 1-based.

inline std::u16string HexDigits(std::uint32_t value, int count)
{
    static constexpr char16_t digits[] = u"0123456789ABCDEF";
    std::u16string s(count, u'0');
    for (int i = count - 1; i >= 0; --i) {
        s[i] = digits[value & 0xF];
        value >>= 4;
    }
    return s;
}

// The field read as a hexadecimal number; characters beyond the key or not hex read as 0.
inline std::uint32_t HexField(std::u16string_view key, int first, int count)
{
    std::uint32_t v = 0;
    for (int i = 0; i < count; ++i) {
        std::size_t at = std::size_t(first - 1 + i);
        char16_t c = at < key.size() ? key[at] : u'0';
        std::uint32_t d = (c >= u'0' && c <= u'9')   ? c - u'0'
                          : (c >= u'A' && c <= u'F') ? c - u'A' + 10
                          : (c >= u'a' && c <= u'f') ? c - u'a' + 10
                                                     : 0;
        v = (v << 4) | d;
    }
    return v;
}

// The key with the field at first replaced by digits (the key is padded with '0' when short).
inline std::u16string WithField(std::u16string key, int first, std::u16string_view digits)
{
    std::size_t end = std::size_t(first - 1) + digits.size();
    if (key.size() < end)
        key.resize(end, u'0');
    key.replace(std::size_t(first - 1), digits.size(), digits);
    return key;
}
