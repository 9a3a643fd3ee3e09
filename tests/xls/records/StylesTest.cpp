/*
 * Checks that the style table of an XF list writes, replaces and reads STYLE records byte for
 * byte. A list gets its XFs as defaults or by key, styles are added or read, and the written
 * records are compared as hex text. Styles refer to XFs by index, so BuildIndexMaps runs before a
 * record is written.
 */
#include "xls/records/Styles.h"
#include "xls/records/XF.h"

#include "../HexBytes.h"

#include <gtest/gtest.h>

namespace {
std::vector<std::string> StyleRecords(const TXLSXFList& xfs, int version)
{
    std::vector<std::string> out;
    for (int p = 0; p < xfs.Styles().Count(); ++p)
        out.push_back(ToHex(xfs.Styles().WriteRecord(p, static_cast<BiffVersion>(version))->Bytes()));
    return out;
}
} // namespace

TEST(Styles, NewWorkbookWritesTheSixBuiltInStyles)
{
    TXLSXFList xfs;
    xfs.SetDefaults();
    xfs.BuildIndexMaps();
    // The first body word holds the XF index, with bit 15 set for a built-in style: 13 80 is
    // 0x8013, so XF 19. The byte after it is the built-in number.
    const std::vector<std::string> expected = {
        "93 02 04 00 13 80 03 FF", // Comma, XF 19
        "93 02 04 00 10 80 04 FF", // Currency, XF 16
        "93 02 04 00 14 80 06 FF", // Comma[0], XF 20
        "93 02 04 00 11 80 07 FF", // Currency[0], XF 17
        "93 02 04 00 12 80 05 FF", // Percent, XF 18
        "93 02 04 00 00 80 00 FF", // Normal, XF 0
    };
    EXPECT_EQ(StyleRecords(xfs, 2), expected);
    EXPECT_EQ(StyleRecords(xfs, 1), expected);
}

TEST(Styles, BuiltInNumberAgainReplacesInPlace)
{
    TXLSXFList xfs;
    xfs.SetDefaults();
    xfs.Styles().AddBuiltIn(styleComma, 1);
    xfs.BuildIndexMaps();
    EXPECT_EQ(xfs.Styles().Count(), 6);
    EXPECT_EQ(StyleRecords(xfs, 2)[0], "93 02 04 00 01 80 03 FF");
}

TEST(Styles, UserStyleRecordsRoundTrip)
{
    struct Case {
        const char* hex;
        int version;
    };
    // XF 16 named "Heading" (7 characters)
    for (Case c : {Case{"93 02 13 00 10 00 07 00 01 48 00 65 00 61 00 64 00 69 00 6E 00 67 00", 2},
                   Case{"93 02 0A 00 10 00 07 48 65 61 64 69 6E 67", 1}}) {
        auto bytes = HexBytes(c.hex);
        TXLSBlob body;
        // Skips the four header bytes, record number and length, because ReadRecord takes the body
        // alone.
        body.AddBytes(bytes.data() + 4, static_cast<std::uint32_t>(bytes.size() - 4));
        TXLSXFList xfs;
        xfs.SetDefaults();
        ASSERT_EQ(xfs.Styles().ReadRecord(body, static_cast<BiffVersion>(c.version), xfs.Count()), 1);
        EXPECT_EQ(xfs.Styles().Count(), 7);
        xfs.BuildIndexMaps();
        EXPECT_EQ(StyleRecords(xfs, c.version).back(), ToHex(bytes));
    }
}

TEST(Styles, ReadingBuiltInStylesChecksTheXF)
{
    TXLSXFList xfs;
    xfs.ResetForReading();
    for (int i = 0; i < 22; ++i) // as read: 16 fixed XFs, then counted ones
        xfs.SetKey(i, u"0000000" + std::u16string(36, char16_t(u'A' + i % 6)));
    // Zeroes the counts so that the one reference checked at the end can come just from a user
    // style read below.
    xfs.ClearRefs();
    const std::int32_t user = 21;
    auto body = [](const char* hex) {
        auto bytes = HexBytes(hex);
        TXLSBlob b;
        b.AddBytes(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        return b;
    };
    EXPECT_EQ(xfs.Styles().ReadRecord(body("00 80 00 FF"), BiffVersion::Biff8, xfs.Count()),
              1); // Normal, XF 0
    EXPECT_EQ(xfs.Styles().ReadRecord(body("40 80 03 FF"), BiffVersion::Biff8, xfs.Count()),
              1); // XF 64: not in the file
    EXPECT_EQ(xfs.Styles().ReadRecord(body("15 00 00 00 01"), BiffVersion::Biff8, xfs.Count()),
              1); // empty name
    EXPECT_EQ(xfs.Styles().ReadRecord(body("15 00 01 00 01 41 00"), BiffVersion::Biff8, xfs.Count()),
              1); // "A" on XF 21
    // The name claims five characters, but one UTF-16 unit follows.
    EXPECT_EQ(xfs.Styles().ReadRecord(body("15 00 05 00 01 41 00"), BiffVersion::Biff8, xfs.Count()),
              -1); // name cut short
    EXPECT_EQ(xfs.Styles().ReadRecord(body("00"), BiffVersion::Biff8, xfs.Count()), -1);
    // A return of 1 does not mean that a style was stored: four calls return 1, yet the count is
    // 2.
    EXPECT_EQ(xfs.Styles().Count(), 2);
    EXPECT_EQ(xfs.Entry(user)->refCount, 1) << "the user style's XF gained a reference";
}
