#include "xls/formula/TokenWalk.h"

#include "../HexBytes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The sizes of the tokens a walk finds, and why it stopped.
std::string Walked(const std::string& hex, BiffVersion version)
{
    const std::vector<std::uint8_t> tokens = HexBytes(hex);
    TXLSTokenWalk walk(tokens, version);
    TXLSStreamToken token;
    std::string sizes;
    while (walk.Next(token))
        sizes += std::to_string(token.size) + " ";
    switch (walk.End()) {
    case TXLSWalkEnd::complete:
        return sizes + "end";
    case TXLSWalkEnd::unknown:
        return sizes + "unknown";
    case TXLSWalkEnd::cutShort:
        return sizes + "cut";
    }
    return sizes;
}

} // namespace

// Every token of both versions walks with its size: attributes with CHOOSE's jump table, strings
// by their option byte, the tMem tokens (their sub-expression follows inline), the labels of
// natural-language formulas, 3-D tokens and names of another sheet. A token the walk does not know
// stops it, and so does a last token that runs past the end.
TEST(TokenWalk, KnowsTheSizeOfEveryToken)
{
    const BiffVersion b8 = BiffVersion::Biff8, b5 = BiffVersion::Biff5;
    struct Case {
        BiffVersion version;
        const char* tokens;
        const char* walked;
    };
    const Case cases[] = {
        // tRef, tArea, tRefN, tAreaErr in value and array class, an operator
        {b8, "44 0000 00C0  25 0000 0100 0000 0100  2C FFFF 01C0  6B 0000 0000 0000 0000  03",
         "5 9 5 9 1 end"},
        {b5, "44 0000 00  25 0000 0100 00 01  2C FF3F 01  6B 0000 0000 00 00  03", "4 7 4 7 1 end"},
        // tInt, tNum, tBool, tErr, tMissArg, tFunc, tFuncVar, tArray
        {b8, "1E 0100  1F 000000000000F03F  1D 01  1C 07  16  41 1300  42 02 0400  60 00000000000000",
         "3 9 2 2 1 3 4 8 end"},
        // strings: 8-bit and UTF-16 in BIFF8, 8-bit in BIFF5
        {b8, "17 02 00 6162  17 02 01 61006200", "5 7 end"},
        {b5, "17 02 6162", "4 end"},
        // IF, a space, volatile and SUM attributes; CHOOSE with its jump table of 2 + 1 offsets
        {b8, "19 02 0400  19 40 0001  19 01 0000  19 10 0000  19 04 0200 0600 0A00 0E00", "4 4 4 4 10 end"},
        // tMemArea, tMemFunc and tMemNoMemN before their sub-expressions
        {b8, "26 00000000 0500 44 0000 00C0  29 0500 44 0000 00C0  2F 0000", "7 5 3 5 3 end"},
        // tName, tNameX, tRef3d, tArea3d, tRefErr3d, tAreaErr3d
        {b8,
         "23 0100 0000  39 0000 0100 0000  3A 0000 0000 0000  3B 0000 0000 0000 0000 0000  3C 0000 0000 0000 "
         " "
         "3D 0000 0000 0000 0000 0000",
         "5 7 7 11 7 11 end"},
        {b5,
         "23 0100 000000000000000000000000  39 FFFF 0000000000000000 0100 000000000000000000000000  "
         "3A FFFF 0000000000000000 0000 0000 0000 00  3B FFFF 0000000000000000 0000 0000 0000 0000 00 00",
         "15 25 18 21 end"},
        // a data table's cell, a shared formula's cell
        {b8, "02 0100 0200", "5 end"},
        {b5, "01 0000 0000", "5 end"},
        // natural-language labels: a row label, a deleted one
        {b8, "18 02 0100 0200  18 01 0000 0000", "6 6 end"},
        // tokens the walk does not know: an extended token of another kind, labels in BIFF5, 0x00,
        // 0x1A, an unused classed token
        {b8, "1E 0100 18 05 0000 0000", "3 unknown"},
        {b5, "18 02 0100 0200", "unknown"},
        {b8, "00", "unknown"},
        {b8, "1A 00", "unknown"},
        {b8, "1E 0100 30 00", "3 unknown"},
        // cut short: a tFuncVar without its number, a string, a jump table, an attribute's data
        {b8, "44 0000 00C0 22 01", "5 cut"},
        {b8, "17 05 01 6100", "cut"},
        {b8, "19 04 0300 0800", "cut"},
        {b8, "19 04", "cut"},
        {b5, "3A FFFF 00", "cut"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Walked(c.tokens, c.version), c.walked)
            << (c.version == b8 ? "BIFF8 " : "BIFF5 ") << c.tokens;
}

// The data after the tokens is cut into the parts the tokens call for, in their order: the values
// of each array constant, the areas of each tMemArea, the cells of a label of several cells.
TEST(TokenWalk, FindsTheDataAfterTheTokens)
{
    struct Case {
        BiffVersion version;
        const char* tokens;
        const char* trailing;
        bool found;
        std::vector<std::pair<std::size_t, std::size_t>> parts; // offset, size
    };
    const Case cases[] = {
        // an array of 2 x 1: a number and a UTF-16 string; then a tMemArea's one area
        {BiffVersion::Biff8,
         "60 00000000000000 26 00000000 0500 44 0000 00C0 03",
         "00 0100 01 000000000000F03F 02 0200 01 61006200  0100 0000 0000 0000 0000",
         true,
         {{0, 20}, {20, 10}}},
        // BIFF5: 2 columns (the byte counts them), 1 row; an 8-bit string and a Boolean
        {BiffVersion::Biff5, "60 00000000000000", "02 0100 02 02 6162 04 01 00000000000000", true, {{0, 16}}},
        // a label of several cells: a count of 2 and two cells
        {BiffVersion::Biff8,
         "18 0B 0000 0000 25 0000 0100 0000 0100",
         "02000000 0000 0100 0100 0100",
         true,
         {{0, 12}}},
        // values cut short, and an item of a kind arrays do not hold
        {BiffVersion::Biff8, "60 00000000000000", "00 0000 01 0000", false, {}},
        {BiffVersion::Biff8, "60 00000000000000", "00 0000 03 0000000000000000", false, {}},
    };
    for (const Case& c : cases) {
        std::vector<TXLSTrailingPart> parts;
        EXPECT_EQ(TrailingParts(HexBytes(c.tokens), HexBytes(c.trailing), c.version, parts), c.found)
            << c.tokens;
        if (!c.found)
            continue;
        ASSERT_EQ(parts.size(), c.parts.size()) << c.tokens;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            EXPECT_EQ(parts[i].at, c.parts[i].first) << c.tokens;
            EXPECT_EQ(parts[i].size, c.parts[i].second) << c.tokens;
        }
    }
}
