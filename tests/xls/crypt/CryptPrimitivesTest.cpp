// The digests and the cipher against their published test vectors.
#include "../HexBytes.h"
#include "xls/crypt/Md5.h"
#include "xls/crypt/Rc4.h"
#include "xls/crypt/Sha1.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The span borrows the string's bytes without copying them; a temporary passed by the tests lives
// until the end of the full expression, which is long enough for the digest call inside it.
std::span<const std::uint8_t> Bytes(const std::string& s)
{
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

template <std::size_t N> std::string Hex(const std::array<std::uint8_t, N>& a)
{
    std::string out;
    for (std::uint8_t b : a) {
        static const char* digits = "0123456789abcdef";
        // High half first: 0xd4 gives d, then 4.
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

TEST(Md5, Rfc1321Vectors)
{
    // The lengths matter for the padding: 62 characters leave no room in the 64-byte block for the
    // 0x80 byte and the 8-byte length, so a second block is needed, and 80 characters fill more
    // than one block by themselves.
    const std::pair<std::string, std::string> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [text, digest] : cases)
        EXPECT_EQ(Hex(Md5Digest(Bytes(text))), digest) << '"' << text << '"';
}

TEST(Md5, PreparedBlockAndPiecewiseUpdate)
{
    // "abc" laid out by hand in one final block.
    std::array<std::uint8_t, 64> block{};
    // The 0x80 byte closes the message, and the length field at byte 56 counts bits, low byte
    // first: 3 characters * 8 = 24.
    block[0] = 'a', block[1] = 'b', block[2] = 'c', block[3] = 0x80, block[56] = 24;
    EXPECT_EQ(Hex(MD5Block(block.data())), "900150983cd24fb0d6963f7d28e17f72");

    // Whole blocks fed in uneven pieces give the state of one call.
    std::vector<std::uint8_t> data(64 * 5);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = std::uint8_t(i * 7);
    TMD5Hash once, pieces;
    once.Update(data.data(), data.size());
    pieces.Update(data.data(), 3);
    // With 3 bytes pending, these 100 complete one block and leave 39 over (103 - 64); the last
    // 217 bring the total to 320, five whole blocks, so nothing is pending when the states are
    // compared.
    pieces.Update(data.data() + 3, 100);
    pieces.Update(data.data() + 103, data.size() - 103);
    EXPECT_EQ(once.GetState(), pieces.GetState());
}

TEST(Sha1, Fips180Vectors)
{
    EXPECT_EQ(Hex(Sha1Digest(Bytes(""))), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(Hex(Sha1Digest(Bytes("abc"))), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(Hex(Sha1Digest(Bytes("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"))),
              "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    // 1000000 bytes are exactly 15625 blocks of 64, so the padding takes a block of its own.
    EXPECT_EQ(Hex(Sha1Digest(Bytes(std::string(1000000, 'a')))), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

TEST(Rc4, PublishedVectors)
{
    struct Case {
        std::string key, plain, cipher;
    };
    const Case cases[] = {
        {"Key", "Plaintext", "BBF316E8D940AF0AD3"},
        {"Wiki", "pedia", "1021BF0420"},
        {"Secret", "Attack at dawn", "459448701A190F4FA514250A38D4"},
    };
    for (const auto& c : cases) {
        TRC4 rc4;
        rc4.SetKey(reinterpret_cast<const std::uint8_t*>(c.key.data()), c.key.size());
        std::vector<std::uint8_t> data(c.plain.begin(), c.plain.end());
        rc4.Crypt(data.data(), data.size());
        EXPECT_EQ(data, HexBytes(c.cipher)) << c.key;
    }

    // RFC 6229, 40-bit key 0102030405: the key stream at offsets 0 and 16, and at 240 after discarding.
    const std::vector<std::uint8_t> key = HexBytes("0102030405");
    TRC4 rc4;
    rc4.SetKey(key.data(), key.size());
    // Enciphering zeros gives the key stream itself, since RC4 combines data and key stream by
    // XOR.
    std::vector<std::uint8_t> stream(32);
    rc4.Crypt(stream.data(), stream.size());
    EXPECT_EQ(stream, HexBytes("b2396305f03dc027ccc3524a0a1118a8 6982944f18fc82d589c403a47a0d0919"));
    // A null pointer discards key stream: 32 bytes are used already, and 208 more bring the cipher
    // to offset 240.
    rc4.Crypt(nullptr, 240 - 32);
    std::vector<std::uint8_t> at240(16);
    rc4.Crypt(at240.data(), at240.size());
    EXPECT_EQ(at240, HexBytes("28cb1132c96ce286421dcaadb8b69eae"));
}

} // namespace
