/*
 * Checks the MD4 digest against known message and digest pairs, then checks that feeding data in
 * pieces gives the same result as the one-shot Digest. Digests are compared as upper-case hex text
 * in the first test and as raw bytes in the second.
 */
#include "xls/drawing/MD4.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::u16string Md4(const std::string& text)
{
    return TMD4Hash::HexText(
        TMD4Hash::Digest(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

} // namespace

TEST(MD4, PublishedTestSuite)
{
    const struct {
        const char* message;
        const char16_t* digest;
    } cases[] = {
        {"", u"31D6CFE0D16AE931B73C59D7E0C089C0"},
        {"a", u"BDE52CB31DE33E46245E05FBDBD6FB24"},
        {"abc", u"A448017AAF21D8525FC10AE87AA6729D"},
        {"message digest", u"D9130A8164549FE818874806E1C7014B"},
        {"abcdefghijklmnopqrstuvwxyz", u"D79E1C308AA5BBCDEEA8ED63DF412DA9"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         u"043F8582F241DB351CE627E153E7F0E4"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         u"E33B4DDC9C38F2199C3E7B164FCC0536"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Md4(c.message), c.digest) << c.message;
}

TEST(MD4, PiecewiseUpdatesAcrossBlockBoundariesGiveTheOneShotDigest)
{
    std::string text;
    for (int i = 0; i < 1000; ++i)
        text += static_cast<char>(i * 7);
    const auto whole = TMD4Hash::Digest(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    // MD4 works on blocks of 64 bytes and its padding needs 9 more, so 55 is the most that fits
    // one final block. The steps lie around both limits: 64 keeps the buffer empty until the last
    // 40 bytes, while 65 and 333 make an update finish a partly filled block and go on.
    for (std::size_t step : {1u, 55u, 56u, 63u, 64u, 65u, 333u}) {
        TMD4Hash md4;
        for (std::size_t at = 0; at < text.size(); at += step)
            md4.Update(reinterpret_cast<const std::uint8_t*>(text.data()) + at,
                       std::min(step, text.size() - at));
        EXPECT_EQ(md4.Final(), whole) << "step " << step;
    }
}
