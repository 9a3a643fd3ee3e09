/*
 * A cursor over one stretch of a byte span, from which the formula decoder takes a token's
 * operands in order. Reads ask Need for their bytes first, then advance the position. A failed
 * read gives zero or an empty text, which valid data can give too, so callers tell them apart with
 * Ok(); one test after several reads covers them all.
 */
#pragma once

#include "xls/core/BiffVersion.h"
#include "xls/core/XLSCodePage.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

// Little-endian reads from formula data that never pass a set end: a read that would fails and
// leaves the reader failed for good.
class TXLSFormulaBytes {
public:
    // An end past the data is cut to its size: 20 over 12 bytes becomes 12.
    TXLSFormulaBytes(std::span<const std::uint8_t> data, std::size_t position, std::size_t end)
        : data_(data), pos_(position), end_(end < data.size() ? end : data.size())
    {
    }

    bool Ok() const { return ok_; }
    std::span<const std::uint8_t> Data() const { return data_; }
    std::size_t Position() const { return pos_; }
    std::size_t End() const { return end_; }
    bool AtEnd() const { return pos_ >= end_; }
    // Compared first, because the unsigned difference would wrap to a huge count for a position
    // past the end.
    std::size_t Left() const { return pos_ < end_ ? end_ - pos_ : 0; }

    bool Skip(std::size_t n)
    {
        if (!Need(n))
            return false;
        pos_ += n;
        return true;
    }
    std::uint8_t U8()
    {
        if (!Need(1))
            return 0;
        return data_[pos_++];
    }
    std::uint16_t U16()
    {
        if (!Need(2))
            return 0;
        const auto v = static_cast<std::uint16_t>(data_[pos_] | data_[pos_ + 1] << 8);
        pos_ += 2;
        return v;
    }
    double F64()
    {
        if (!Need(8))
            return 0;
        double v;
        // Copied because the eight bytes may lie at any alignment.
        std::memcpy(&v, data_.data() + pos_, 8);
        pos_ += 8;
        return v;
    }
    // count characters: BIFF8 an option byte first (bit 0: UTF-16, else one byte each), BIFF5
    // 8-bit characters of the code page.
    std::u16string Text(std::size_t count, BiffVersion version)
    {
        std::u16string text;
        if (version == BiffVersion::Biff8) {
            const bool wide = (U8() & 1) != 0;
            // Checked whole before the loop: 5 wide characters need 10 bytes. If the option byte
            // was missing, this fails even for a count of 0.
            if (!Need(wide ? 2 * count : count))
                return {};
            text.reserve(count);
            for (std::size_t i = 0; i < count; ++i)
                text += wide ? static_cast<char16_t>(U16()) : static_cast<char16_t>(U8());
            return text;
        }
        if (!Need(count))
            return {};
        text = AnsiToWide(std::string_view(reinterpret_cast<const char*>(data_.data() + pos_), count));
        pos_ += count;
        return text;
    }

private:
    bool Need(std::size_t n)
    {
        // Comparing with Left() avoids a sum that could overflow.
        if (ok_ && n <= Left())
            return true;
        ok_ = false;
        return false;
    }

    std::span<const std::uint8_t> data_;
    std::size_t pos_;
    std::size_t end_;
    bool ok_ = true;
};
