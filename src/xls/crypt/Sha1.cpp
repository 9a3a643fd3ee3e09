/*
 * Computes SHA-1 over a message first padded to whole blocks. Sha1Digest lets PaddedMessage lay
 * out the padding, folds the 64-byte blocks one by one into five state words with Block, and
 * writes those words out high byte first.
 */
#include "xls/crypt/Sha1.h"

#include "xls/crypt/Md5.h"

namespace {

// n must lie in 1 to 31, because a shift by 32 is undefined.
std::uint32_t RotateLeft(std::uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

void Block(std::array<std::uint32_t, 5>& h, const std::uint8_t* block)
{
    std::uint32_t w[80];
    for (int i = 0; i < 16; ++i)
        w[i] = std::uint32_t(block[4 * i]) << 24 | std::uint32_t(block[4 * i + 1]) << 16 |
               std::uint32_t(block[4 * i + 2]) << 8 | std::uint32_t(block[4 * i + 3]);
    // Stretches 16 words to one for each of the 80 rounds: w[16] mixes w[13], w[8], w[2] and w[0].
    for (int i = 16; i < 80; ++i)
        w[i] = RotateLeft(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    for (int i = 0; i < 80; ++i) {
        std::uint32_t f, k;
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5a827999;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ed9eba1;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8f1bbcdc;
        } else {
            f = b ^ c ^ d;
            k = 0xca62c1d6;
        }
        const std::uint32_t t = RotateLeft(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = RotateLeft(b, 30);
        b = a;
        a = t;
    }
    // Adding to the old state, not replacing it, chains the blocks together.
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
}

} // namespace

std::array<std::uint8_t, 20> Sha1Digest(std::span<const std::uint8_t> message)
{
    const std::vector<std::uint8_t> padded = PaddedMessage(message, true);
    std::array<std::uint32_t, 5> h = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0};
    // An empty message still gives one block of padding.
    for (std::size_t at = 0; at < padded.size(); at += 64)
        Block(h, padded.data() + at);
    std::array<std::uint8_t, 20> out{};
    for (int i = 0; i < 5; ++i)
        for (int k = 0; k < 4; ++k)
            out[std::size_t(4 * i + k)] = std::uint8_t(h[std::size_t(i)] >> (24 - 8 * k));
    return out;
}
