/*
 * Tests a font list that describes each font by one text key: hex digits for size, colour, style
 * flags, underline, family and charset, then the font name. A setter takes a font index and
 * returns the index of the font with the changed property, so the tests carry the returned index
 * into the next call. Records come out only after BuildWriteMap, which settles which fonts are
 * written and in what order. From there a font has a list index, a position for WriteRecord, and
 * the font number that cell formats refer to. The expected bytes cover both BIFF8 and BIFF5
 * records, in both directions.
 */
#include "xls/records/Fonts.h"
#include "xls/records/XF.h"

#include "../HexBytes.h"

#include <gtest/gtest.h>

namespace {

// Drops the four header bytes (record id and length), because KeyFromRecord takes a body whose
// offsets start at 0. The hex text must therefore hold at least those four bytes.
TXLSBlob Body(const std::string& recordHex)
{
    auto bytes = HexBytes(recordHex);
    TXLSBlob b;
    b.AddBytes(bytes.data() + 4, static_cast<std::uint32_t>(bytes.size() - 4));
    return b;
}

// Puts the four default fonts at indexes 0 to 3 before a test begins, which is why the first font
// a test creates gets index 4.
struct NewFonts : TXLSFontList {
    NewFonts() { SetDefaults(); }
};

} // namespace

TEST(FontList, DefaultFonts)
{
    NewFonts fonts;
    EXPECT_EQ(fonts.Count(), 4);
    for (int i = 0; i < 4; ++i) {
        // The four defaults share one key and still count as four entries. 00C8 is 200 twips, or
        // 10 points, and 7FFF is the automatic colour that GetColorIndex reports as -4105.
        EXPECT_EQ(fonts.GetKey(i), u"00C87FFF0000000000000Arial");
        EXPECT_EQ(fonts.GetSize(i), 10.0);
        EXPECT_EQ(fonts.GetColorIndex(i), -4105);
        EXPECT_FALSE(fonts.GetBold(i));
        EXPECT_EQ(fonts.GetName(i), u"Arial");
    }
    EXPECT_EQ(fonts.GetKey(50), fonts.GetKey(0)) << "outside the list: the default key";
    fonts.BuildWriteMap();
    ASSERT_EQ(fonts.WrittenCount(), 4);
    // The body length 1A is 26: 14 fixed bytes, a length byte, an option byte and five 16-bit
    // characters. BIFF5 has no option byte and uses 8-bit characters, so its length is 14 + 1 + 5
    // = 20, or 14 in hex.
    const char* biff8 =
        "31 00 1A 00 C8 00 00 00 FF 7F 90 01 00 00 00 00 00 00 05 01 41 00 72 00 69 00 61 00 6C 00";
    const char* biff5 = "31 00 14 00 C8 00 00 00 FF 7F 90 01 00 00 00 00 00 00 05 41 72 69 61 6C";
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(ToHex(fonts.WriteRecord(p, BiffVersion::Biff8)->Bytes()), biff8);
        EXPECT_EQ(ToHex(fonts.WriteRecord(p, BiffVersion::Biff5)->Bytes()), biff5);
    }
}

TEST(FontList, SizesRoundHalvesToEven)
{
    struct Case {
        double points;
        std::uint32_t twips;
    };
    // Sizes are kept as whole twips, 20 to the point. 10.125 points is 202.5 twips and goes down
    // to 202, while 10.375 is 207.5 and goes up to 208; rounding halves upwards would fail on the
    // first of these.
    for (Case c : {Case{10.5, 210}, Case{10.125, 202}, Case{10.375, 208}, Case{8, 160}, Case{0.01, 0}}) {
        NewFonts fonts;
        std::int32_t f = fonts.SetSize(0, c.points);
        EXPECT_EQ(fonts.GetSize(f) * 20, c.twips) << c.points;
    }
}

TEST(FontList, SettersShareEqualFonts)
{
    NewFonts fonts;
    std::int32_t bold = fonts.SetBold(0, true);
    EXPECT_EQ(bold, 4);
    EXPECT_EQ(fonts.SetBold(bold, true), bold) << "same value, same font";
    // Font 1 starts with the same key as font 0, so making it bold leads to the key already stored
    // at index 4 and no further font is added.
    EXPECT_EQ(fonts.SetBold(1, true), bold) << "equal key found";
    std::int32_t named = fonts.SetName(bold, u"Courier New");
    EXPECT_EQ(fonts.GetName(named), u"Courier New");
    EXPECT_TRUE(fonts.GetBold(named));
    std::int32_t all = named;
    all = fonts.SetItalic(all, true);
    all = fonts.SetStrikethrough(all, true);
    all = fonts.SetOutline(all, true);
    all = fonts.SetShadow(all, true);
    all = fonts.SetUnderline(all, 0x21);
    all = fonts.SetSuperscript(all, true);
    all = fonts.SetFamily(all, 2);
    all = fonts.SetCharset(all, 0xEE);
    all = fonts.SetColorIndex(all, 10);
    // After size 00C8 and colour 000A come five one-digit style flags, then underline 21, the
    // subscript and superscript digits 0 and 1, family 02, charset EE and the name.
    EXPECT_EQ(fonts.GetKey(all), u"00C8000A11111210102EECourier New");
    EXPECT_TRUE(fonts.GetItalic(all) && fonts.GetStrikethrough(all) && fonts.GetOutline(all) &&
                fonts.GetShadow(all));
    EXPECT_TRUE(fonts.GetSuperscript(all));
    EXPECT_FALSE(fonts.GetSubscript(all));
    EXPECT_EQ(fonts.GetUnderline(all), 0x21);
    EXPECT_EQ(fonts.GetFamily(all), 2);
    EXPECT_EQ(fonts.GetCharset(all), 0xEE);
    EXPECT_EQ(fonts.GetColorIndex(all), 10);
}

TEST(FontList, AutomaticAndZeroColoursAreWrittenAs7FFF)
{
    NewFonts fonts;
    std::int32_t automatic = fonts.SetColorIndex(fonts.SetBold(0, true), -4105);
    EXPECT_EQ(fonts.GetColorIndex(automatic), -4105);
    // Colour 0 stays 0 in memory and becomes 7FFF only in the record, so the written bytes cannot
    // tell it from the automatic colour.
    std::int32_t zero = fonts.SetColorIndex(fonts.SetItalic(0, true), 0);
    EXPECT_EQ(fonts.GetColorIndex(zero), 0);
    fonts.BuildWriteMap();
    // Four defaults and the two final fonts make six. The italic font that existed only between
    // the two nested calls is not among them.
    ASSERT_EQ(fonts.WrittenCount(), 6);
    // Offset 8 is the 4-byte header plus the 4 bytes of height and option flags that precede the
    // colour.
    EXPECT_EQ(fonts.WriteRecord(4, BiffVersion::Biff8)->GetWord(8), 0x7FFF);
    EXPECT_EQ(fonts.WriteRecord(5, BiffVersion::Biff8)->GetWord(8), 0x7FFF);
}

TEST(FontList, WrittenFontsSkipIndexFour)
{
    NewFonts fonts;
    std::int32_t a = fonts.SetBold(0, true);
    std::int32_t b = fonts.SetItalic(0, true);
    std::int32_t unused = fonts.SetShadow(0, true);
    // Moving its reference to font 0 leaves the shadow font without a user, and BuildWriteMap then
    // leaves it out.
    fonts.MoveRef(unused, 0);
    fonts.BuildWriteMap();
    EXPECT_EQ(fonts.GetWriteIndex(0), 0);
    EXPECT_EQ(fonts.GetWriteIndex(3), 3);
    // BIFF font numbers have no 4, so the font at write position 4 is number 5 and the next one is
    // 6. WriteRecord takes the position without the gap, GetWriteIndex returns the number with it.
    EXPECT_EQ(fonts.GetWriteIndex(a), 5);
    EXPECT_EQ(fonts.GetWriteIndex(b), 6);
    EXPECT_FALSE(fonts.IsWritten(unused));
    EXPECT_TRUE(fonts.IsWritten(0));
}

TEST(FontList, RecordBytesRoundTrip)
{
    struct Case {
        const char* hex;
        int version;
        const char16_t* key;
    };
    // Each record must give the key and come back from it byte for byte. In the first, the flags
    // 0B are bits 0, 1 and 3 for bold, italic and strikethrough; in the second, 30 sets bits 4 and
    // 5 for outline and shadow. Escapement 1 turns into the key digits 01 and escapement 2 into
    // 10.
    const Case cases[] = {
        {"31 00 1E 00"
         " DC 00 0B 00 0C 00 BC 02" // 11 pt; bold + italic + strikethrough; colour 12; weight 700
         " 01 00 01 02 EE 00"       // superscript; single underline; family 2; charset EE
         " 07 01 43 00 61 00 6C 00 69 00 62 00 72 00 69 00", // "Calibri" in UTF-16
         2, u"00DC000C11100010102EECalibri"},
        {"31 00 16 00"
         " A0 00 30 00 FF 7F 90 01"  // 8 pt; outline + shadow; automatic colour; weight 400
         " 02 00 02 00 00 00"        // subscript; double underline
         " 07 54 61 68 6F 6D 61 E4", // "Tahoma" and a-umlaut, 8-bit
         1, u"00A07FFF0001102100000Tahoma\u00E4"},
    };
    for (const Case& c : cases) {
        std::u16string key = TXLSFontList::KeyFromRecord(Body(c.hex), static_cast<BiffVersion>(c.version));
        EXPECT_EQ(key, c.key);
        NewFonts fonts;
        std::int32_t f = fonts.AddKey(0, key);
        fonts.BuildWriteMap();
        // Position 4 is the first one after the defaults, so it has to lead back to the font just
        // added.
        EXPECT_EQ(fonts.WrittenIndex(4), f);
        EXPECT_EQ(ToHex(fonts.WriteRecord(4, static_cast<BiffVersion>(c.version))->Bytes()),
                  ToHex(HexBytes(c.hex)));
    }
}

TEST(FontList, ShortRecordThrows)
{
    // This body ends after the weight, 8 bytes in, before the fixed 14 bytes are complete.
    EXPECT_THROW(TXLSFontList::KeyFromRecord(Body("31 00 08 00 C8 00 00 00 FF 7F 90 01"), BiffVersion::Biff8),
                 EXLSBlobOverflow);
    // name length beyond the data
    EXPECT_THROW(
        TXLSFontList::KeyFromRecord(Body("31 00 11 00 C8 00 00 00 FF 7F 90 01 00 00 00 00 00 00 09 01 41"),
                                    BiffVersion::Biff8),
        EXLSBlobOverflow);
}

TEST(FontList, BoldCellGetsTheFifthWrittenFont)
{
    // The XF list owns a font list of its own, and BuildIndexMaps prepares both, so the font
    // records can be written without a separate BuildWriteMap call.
    TXLSXFList xfs;
    xfs.SetDefaults();
    std::int32_t xf = xfs.SetFontBold(xfDefaultCell, true, true);
    // The defaults occupy XF indexes 0 to 20, so the bold variant becomes 21 and the written count
    // 22.
    EXPECT_EQ(xf, 21);
    EXPECT_EQ(xfs.Fonts().Count(), 5);
    xfs.BuildIndexMaps();
    ASSERT_EQ(xfs.Fonts().WrittenCount(), 5);
    auto fifth = xfs.Fonts().WriteRecord(4, BiffVersion::Biff8);
    EXPECT_EQ(fifth->GetWord(4 + 6), 700);
    EXPECT_EQ(fifth->GetWord(4 + 2), 1) << "the bold bit of the option flags";
    ASSERT_EQ(xfs.WrittenCount(), 22);
    EXPECT_EQ(xfs.WriteRecord(21, BiffVersion::Biff8)->GetWord(4), 5) << "font index 5 in the XF record";
}

TEST(FontList, SubscriptAndSuperscriptExcludeEachOther)
{
    NewFonts fonts;
    std::int32_t sub = fonts.SetSubscript(0, true);
    std::int32_t super = fonts.SetSuperscript(sub, true);
    EXPECT_TRUE(fonts.GetSuperscript(super));
    EXPECT_FALSE(fonts.GetSubscript(super));
    std::int32_t back = fonts.SetSubscript(super, true);
    // Switching back to subscript clears superscript again, which gives the earlier key and
    // therefore the earlier index.
    EXPECT_EQ(back, sub);
    EXPECT_EQ(fonts.SetSuperscript(sub, false), sub) << "clearing the other one changes nothing";
    fonts.BuildWriteMap();
    // The escapement field holds a single value from 0 to 2, so a font carrying both flags would
    // have no valid encoding.
    for (std::int32_t p = 4; p < fonts.WrittenCount(); ++p)
        EXPECT_LT(fonts.WriteRecord(p, BiffVersion::Biff8)->GetWord(4 + 8), 3) << "escapement 0, 1 or 2";
}
