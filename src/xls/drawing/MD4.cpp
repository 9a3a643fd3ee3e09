/*
 * Computes a 16-byte digest from data fed in chunks of any size. Update gathers bytes in buffer_
 * and hands each full 64 bytes to Block, which mixes them into state_. Final pads the message,
 * writes state_ out and resets the object for the next message.
 */
#include "xls/drawing/MD4.h"

#include <algorithm>
#include <cstring>

namespace {

// s must lie in 1 to 31, since a shift by 32 is undefined; the tables in Block use 3 to 19.
std::uint32_t Rotl(std::uint32_t x, int s)
{
    return (x << s) | (x >> (32 - s));
}

} // namespace

void TMD4Hash::Init()
{
    state_[0] = 0x67452301;
    state_[1] = 0xEFCDAB89;
    state_[2] = 0x98BADCFE;
    state_[3] = 0x10325476;
    bits_ = 0;
    fill_ = 0;
}

// Three rounds of 16 steps: F = (x & y) | (~x & z), G = majority, H = parity; round 2 adds
// 0x5A827999, round 3 adds 0x6ED9EBA1.
void TMD4Hash::Block(const std::uint8_t* block)
{
    std::uint32_t x[16];
    // Words are built low byte first whatever the host's byte order: 01 02 03 04 gives 0x04030201.
    for (int i = 0; i < 16; ++i)
        x[i] = std::uint32_t{block[4 * i]} | std::uint32_t{block[4 * i + 1]} << 8 |
               std::uint32_t{block[4 * i + 2]} << 16 | std::uint32_t{block[4 * i + 3]} << 24;
    std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    auto f = [](std::uint32_t u, std::uint32_t v, std::uint32_t w) { return (u & v) | (~u & w); };
    auto g = [](std::uint32_t u, std::uint32_t v, std::uint32_t w) { return (u & v) | (u & w) | (v & w); };
    auto h = [](std::uint32_t u, std::uint32_t v, std::uint32_t w) { return u ^ v ^ w; };
    static const int s1[4] = {3, 7, 11, 19}, s2[4] = {3, 5, 9, 13}, s3[4] = {3, 9, 11, 15};
    for (int i = 0; i < 16; ++i) {
        const std::uint32_t t = Rotl(a + f(b, c, d) + x[i], s1[i % 4]);
        a = d, d = c, c = b, b = t;
    }
    for (int i = 0; i < 16; ++i) {
        // Round 2 takes the words by columns of a 4 by 4 table: 0, 4, 8, 12, then 1, 5 and so on.
        const int k = (i % 4) * 4 + i / 4;
        const std::uint32_t t = Rotl(a + g(b, c, d) + x[k] + 0x5A827999, s2[i % 4]);
        a = d, d = c, c = b, b = t;
    }
    static const int order3[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
    for (int i = 0; i < 16; ++i) {
        const std::uint32_t t = Rotl(a + h(b, c, d) + x[order3[i]] + 0x6ED9EBA1, s3[i % 4]);
        a = d, d = c, c = b, b = t;
    }
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
}

void TMD4Hash::Update(const std::uint8_t* bytes, std::size_t count)
{
    bits_ += std::uint64_t{count} * 8;
    while (count > 0) {
        // fill_ is below 64 here, so n is at least 1. With fill_ at 60, 10 bytes go in as 4, a
        // Block call, then 6.
        const std::size_t n = std::min<std::size_t>(64 - fill_, count);
        std::memcpy(buffer_ + fill_, bytes, n);
        fill_ += n;
        bytes += n;
        count -= n;
        if (fill_ == 64) {
            Block(buffer_);
            fill_ = 0;
        }
    }
}

std::array<std::uint8_t, 16> TMD4Hash::Final()
{
    // Taken before the padding, which Update counts into bits_ as well.
    const std::uint64_t bits = bits_;
    const std::uint8_t one = 0x80, zero = 0;
    Update(&one, 1);
    // Stops at 56 to leave 8 bytes for the length. After a 60-byte message fill_ is 61, so 3 zeros
    // complete that block and 56 more go into another.
    while (fill_ != 56)
        Update(&zero, 1);
    std::uint8_t length[8];
    for (int i = 0; i < 8; ++i)
        length[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    Update(length, 8);
    std::array<std::uint8_t, 16> digest;
    for (int i = 0; i < 16; ++i)
        digest[i] = static_cast<std::uint8_t>(state_[i / 4] >> (8 * (i % 4)));
    Init();
    return digest;
}

std::array<std::uint8_t, 16> TMD4Hash::Digest(const std::uint8_t* bytes, std::size_t count)
{
    TMD4Hash md4;
    md4.Update(bytes, count);
    return md4.Final();
}

std::u16string TMD4Hash::HexText(const std::array<std::uint8_t, 16>& digest)
{
    static const char16_t digits[] = u"0123456789ABCDEF";
    std::u16string s;
    for (std::uint8_t b : digest) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}
