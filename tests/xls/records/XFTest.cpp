/*
 * Drives the XF list and checks three views of a format against each other: the key of hex digits,
 * the values the getters give and the bytes of the BIFF5 and BIFF8 records. Setters take an XF
 * index and return the index of an XF with the changed value, so a test passes one result on to
 * the next call. Writing needs index maps that match the current references. Further tests cover
 * reference counts, border rules, transfer between workbooks and the reset before reading.
 */
#include "xls/records/XF.h"

#include "../HexBytes.h"

#include <gtest/gtest.h>

namespace {

// Starts with the 21 built-in XFs in place, so the first XF a test adds gets index 21.
struct NewXFs : TXLSXFList {
    NewXFs() { SetDefaults(); }
    std::int32_t Refs(std::int32_t xf) const { return Entry(xf) ? Entry(xf)->refCount : -1; }
    // Rebuilds the index maps first, since a setter may have changed which XFs are in use.
    // GetWriteIndex counts from one and WriteRecord from zero, hence the minus one.
    std::string Record(std::int32_t xf, int version)
    {
        BuildIndexMaps();
        return ToHex(WriteRecord(GetWriteIndex(xf) - 1, static_cast<BiffVersion>(version))->Bytes());
    }
};

// Drops the four header bytes. The record must have at least those four, or the unsigned
// subtraction wraps round.
TXLSBlob Body(const std::vector<std::uint8_t>& record)
{
    TXLSBlob b;
    b.AddBytes(record.data() + 4, static_cast<std::uint32_t>(record.size() - 4));
    return b;
}

} // namespace

// A key is 43 hex digits. The first four are the font index, the next four the format index, the
// last two the attribute flags and the six before those the fill: 0020C0 is pattern 0 with 0x20C0,
// or 64 | 65 << 7.
TEST(XFList, BuiltInKeys)
{
    NewXFs xfs;
    EXPECT_EQ(xfs.Count(), xfBuiltInCount);
    EXPECT_EQ(xfs.GetKey(0), u"000000001FFFF20000000000000000000000020C000");
    EXPECT_EQ(xfs.GetKey(1), u"000000001FFFF20000000000000000000000020C03D");
    EXPECT_EQ(xfs.GetKey(14), xfs.GetKey(1));
    EXPECT_EQ(xfs.GetKey(15), u"000000001000020000000000000000000000020C000");
    EXPECT_EQ(xfs.GetKey(16), u"0001002C50FFF20000000000000000000000020C03E");
    EXPECT_EQ(xfs.GetKey(17), u"0001002A50FFF20000000000000000000000020C03E");
    EXPECT_EQ(xfs.GetKey(18), u"0001000950FFF20000000000000000000000020C03E");
    EXPECT_EQ(xfs.GetKey(19), u"0001002B50FFF20000000000000000000000020C03E");
    EXPECT_EQ(xfs.GetKey(20), u"0001002950FFF20000000000000000000000020C03E");
    EXPECT_EQ(xfs.GetKey(99), u"0000000000050000000000000000000Arial") << "default key outside the list";
}

TEST(XFList, NewWorkbookWritesTheTwentyOneBuiltInRecords)
{
    NewXFs xfs;
    xfs.BuildIndexMaps();
    ASSERT_EQ(xfs.WrittenCount(), 21);
    //                         font  fmt   type  al ro in at  border1     border2     fill
    const std::string normal = "E0 00 14 00 00 00 00 00 F5 FF 20 00 00 00 00 00 00 00 00 00 00 00 C0 20";
    // Differs from the Normal record in the attribute byte alone: the key flags 3D shifted left by
    // two give F4, as 3E gives F8 for XF 16 to 20.
    const std::string style = "E0 00 14 00 00 00 00 00 F5 FF 20 00 00 F4 00 00 00 00 00 00 00 00 C0 20";
    const std::string cell = "E0 00 14 00 00 00 00 00 01 00 20 00 00 00 00 00 00 00 00 00 00 00 C0 20";
    EXPECT_EQ(ToHex(xfs.WriteRecord(0, BiffVersion::Biff8)->Bytes()), normal);
    for (int p = 1; p <= 14; ++p)
        EXPECT_EQ(ToHex(xfs.WriteRecord(p, BiffVersion::Biff8)->Bytes()), style) << p;
    EXPECT_EQ(ToHex(xfs.WriteRecord(15, BiffVersion::Biff8)->Bytes()), cell);
    const char* formats[] = {"2C", "2A", "09", "2B", "29"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ToHex(xfs.WriteRecord(16 + i, BiffVersion::Biff8)->Bytes()),
                  std::string("E0 00 14 00 01 00 ") + formats[i] +
                      " 00 F5 FF 20 00 00 F8 00 00 00 00 00 00 00 00 C0 20");

    // BIFF5: alignment, orientation and attribute flags share one word
    EXPECT_EQ(ToHex(xfs.WriteRecord(0, BiffVersion::Biff5)->Bytes()),
              "E0 00 10 00 00 00 00 00 F5 FF 20 00 C0 20 00 00 00 00 00 00");
    EXPECT_EQ(ToHex(xfs.WriteRecord(1, BiffVersion::Biff5)->Bytes()),
              "E0 00 10 00 00 00 00 00 F5 FF 20 F4 C0 20 00 00 00 00 00 00");
    EXPECT_EQ(ToHex(xfs.WriteRecord(15, BiffVersion::Biff5)->Bytes()),
              "E0 00 10 00 00 00 00 00 01 00 20 00 C0 20 00 00 00 00 00 00");
    EXPECT_EQ(ToHex(xfs.WriteRecord(16, BiffVersion::Biff5)->Bytes()),
              "E0 00 10 00 01 00 2C 00 F5 FF 20 F8 C0 20 00 00 00 00 00 00");
    // Index 0 in the list stands for the default cell format, so a cell that uses it refers to XF
    // 15 in the file and not to the Normal style.
    EXPECT_EQ(xfs.FileIndex(0), 15);
    EXPECT_EQ(xfs.FileIndex(15), 15);
}

// From the bytes of an XF record: the key, the attributes it gives, and the same bytes written back.
TEST(XFList, RecordBytesRoundTrip)
{
    struct Case {
        const char* hex;
        int version;
    };
    // Alignment byte 1A splits into horizontal 2 in the low three bits, the wrap bit 8 and
    // vertical 1 in bits 4 to 6. In BIFF8 the byte 12 is indent 2 plus the shrink bit 0x10. BIFF5
    // packs a line style into three bits: 0x188B gives top 3, left 1, right 2, and colour 12 in
    // the seven bits above.
    const Case cases[] = {
        {"E0 00 14 00"
         " 05 00 A4 00 01 00" // font 5 (list font 4), format 164, locked cell XF with parent 0
         " 1A 2D 12 FC"       // centre/wrap + centre; rotation 45; shrink + indent 2; all attribute flags
         " 21 43 08 45" // lines left 1, right 2, top 3, bottom 4; colours left 8, right 10; diagonal down
         " 0C 07 24 04" // colours top 12, bottom 14, diagonal 16; diagonal style 1; solid pattern
         " 8A 20",      // pattern colour 10 (the interior of a solid fill), background 65
         2},
        {"E0 00 10 00"
         " 05 00 A4 00 01 00"
         " 1A FC"  // centre/wrap + centre; horizontal text; all attribute flags
         " 8A 20"  // fill colours
         " 01 1D"  // solid pattern; bottom line 4 with colour 14
         " 8B 18"  // top line 3, left 1, right 2; top colour 12
         " 08 05", // left colour 8, right colour 10
         1},
    };
    for (const Case& c : cases) {
        auto bytes = HexBytes(c.hex);
        std::u16string key = TXLSXFList::KeyFromRecord(Body(bytes), static_cast<BiffVersion>(c.version));
        NewXFs xfs;
        // Font 4 must exist before the key that names it is added. It is font 5 in the file
        // because BIFF leaves out font number 4.
        std::int32_t font = xfs.Fonts().SetBold(0, true);
        ASSERT_EQ(font, 4);
        std::int32_t xf = xfs.AddKey(0, key);
        EXPECT_EQ(xfs.GetFontIndex(xf), 4);
        EXPECT_TRUE(xfs.GetFontBold(xf));
        EXPECT_EQ(xfs.GetFormatIndex(xf), 164);
        EXPECT_TRUE(xfs.GetLocked(xf));
        EXPECT_EQ(xfs.GetHorizontalAlignment(xf), 2);
        EXPECT_EQ(xfs.GetVerticalAlignment(xf), 1);
        EXPECT_TRUE(xfs.GetWrapText(xf));
        EXPECT_EQ(xfs.GetPattern(xf), 1);
        EXPECT_EQ(xfs.GetInteriorColor(xf), 10) << "a solid fill shows its pattern colour field";
        EXPECT_EQ(xfs.GetPatternColor(xf), 65);
        // Palette colours start at 8 in the file and at 1 in the getters, so 8 reads as 1 and 14
        // as 7.
        EXPECT_EQ(xfs.GetBorderColor(xf, edgeLeft), 1);
        EXPECT_EQ(xfs.GetBorderLineStyle(xf, edgeTop), -4115);
        EXPECT_EQ(xfs.GetBorderWeight(xf, edgeRight), -4138);
        EXPECT_EQ(xfs.GetBorderColor(xf, edgeBottom), 7);
        if (c.version == 2) {
            EXPECT_EQ(xfs.GetRotation(xf), 45);
            EXPECT_EQ(xfs.GetIndent(xf), 2);
            EXPECT_TRUE(xfs.GetShrinkToFit(xf));
            EXPECT_EQ(xfs.GetBorderStyleCode(xf, edgeDiagonalDown), 1);
            EXPECT_EQ(xfs.GetBorderStyleCode(xf, edgeDiagonalUp), 0);
            EXPECT_EQ(xfs.GetBorderColor(xf, edgeDiagonalDown), 9);
        }
        EXPECT_EQ(xfs.Record(xf, c.version), ToHex(bytes));
    }
}

TEST(XFList, ShortRecordThrows)
{
    EXPECT_THROW(
        TXLSXFList::KeyFromRecord(Body(HexBytes("E0 00 06 00 00 00 00 00 01 00")), BiffVersion::Biff8),
        EXLSBlobOverflow);
    // Here 14 of the 16 body bytes are present; the last word, with the left and right colours, is
    // missing.
    EXPECT_THROW(
        TXLSXFList::KeyFromRecord(Body(HexBytes("E0 00 0E 00 00 00 00 00 01 00 20 00 00 00 00 00 00 00")),
                                  BiffVersion::Biff5),
        EXLSBlobOverflow);
}

TEST(XFList, InteriorColourIsWrittenWhereReadersShowIt)
{
    NewXFs xfs;
    std::int32_t red = xfs.SetInteriorColor(xfDefaultCell, 10, true);
    EXPECT_EQ(xfs.GetPattern(red), 1);
    EXPECT_EQ(xfs.GetInteriorColor(red), 10);
    EXPECT_EQ(xfs.GetPatternColor(red), 65);
    // 0x0541 is 65 | 10 << 7. A solid fill swaps the two colours on writing, giving 0x208A, or 10
    // | 65 << 7, while the hatch below keeps the order of the key.
    EXPECT_EQ(xfs.GetFill(red), u"010541") << "model: colour in B (bits 7-13), 65 in F";
    // XF record: fill pattern 1 in the top bits of the dword at 14, then pattern colour 10 | background 65
    // << 7.
    EXPECT_EQ(xfs.Record(red, 2), "E0 00 14 00 00 00 00 00 01 00 20 00 00 40 00 00 00 00 00 00 00 04 8A 20");
    EXPECT_EQ(xfs.Record(red, 1), "E0 00 10 00 00 00 00 00 01 00 20 40 8A 20 01 00 00 00 00 00");

    // A hatch keeps the interior colour: it becomes the background, the pattern lines automatic.
    std::int32_t hatch = xfs.SetPattern(red, 3, true);
    EXPECT_EQ(xfs.GetInteriorColor(hatch), 10);
    EXPECT_EQ(xfs.GetPatternColor(hatch), 65);
    // Each byte takes three characters in the hex text, so this starts at byte 22, the last word
    // of the record.
    EXPECT_EQ(xfs.Record(hatch, 2).substr(3 * 22), "41 05") << "foreground 65, background 10";
    std::int32_t lines = xfs.SetPatternColor(hatch, 12, true);
    EXPECT_EQ(xfs.GetPatternColor(lines), 12);
    EXPECT_EQ(xfs.Record(lines, 2).substr(3 * 22), "0C 05");

    std::int32_t none = xfs.SetInteriorColor(lines, 0, true);
    EXPECT_EQ(xfs.GetPattern(none), 0);
    EXPECT_EQ(xfs.GetInteriorColor(none), 0);
    EXPECT_EQ(xfs.Record(none, 2).substr(3 * 22), "C0 20") << "no fill: the usual 64/65";

    std::int32_t patterned = xfs.SetPatternColor(xfDefaultCell, 12, true);
    EXPECT_EQ(xfs.GetPattern(patterned), 1);
    EXPECT_EQ(xfs.GetPatternColor(patterned), 12);
    EXPECT_EQ(xfs.GetInteriorColor(patterned), 64);
}

TEST(XFList, CloneOnWriteSharesEqualFormats)
{
    NewXFs xfs;
    std::int32_t italic = xfs.SetFontItalic(xfDefaultCell, true, false);
    xfs.AddRef(italic);
    xfs.AddRef(italic); // three cells use it
    EXPECT_EQ(xfs.Refs(italic), 3);
    // The new XF came with one reference and two were added. With true as the last argument, one
    // reference moves from the old XF to the result, so two calls take italic from 3 to 1 and
    // bring both to 2. The second call finds the existing XF and font.
    std::int32_t both = xfs.SetFontBold(italic, true, true);
    EXPECT_EQ(xfs.SetFontBold(italic, true, true), both);
    EXPECT_EQ(xfs.Refs(italic), 1);
    EXPECT_EQ(xfs.Refs(both), 2);
    EXPECT_EQ(xfs.Fonts().Count(), 6) << "italic and italic+bold";

    EXPECT_EQ(xfs.SetFontBold(both, true, true), both) << "same value: same XF, no count changes";
    EXPECT_EQ(xfs.Refs(both), 2);

    // Moving back finds the earlier XF.
    EXPECT_EQ(xfs.SetFontBold(both, false, true), italic);
    EXPECT_EQ(xfs.Refs(italic), 2);
    EXPECT_EQ(xfs.Refs(both), 1);

    // Unused XFs are not written; the rest are numbered without gaps.
    xfs.MoveRef(both, italic);
    xfs.BuildIndexMaps();
    EXPECT_EQ(xfs.WrittenCount(), 22);
    EXPECT_EQ(xfs.FileIndex(italic), 21);
    EXPECT_EQ(xfs.FileIndex(both), 15) << "an XF not written falls back to the default cell XF";
    EXPECT_EQ(xfs.Fonts().WrittenCount(), 5);
}

TEST(XFList, IndexZeroIsTheDefaultCellFormat)
{
    NewXFs xfs;
    // Index 0 is taken as the default cell format before the change, so the result is a cell XF
    // and the Normal style stays as it was.
    std::int32_t bold = xfs.SetFontBold(0, true, true);
    EXPECT_EQ(bold, 21);
    EXPECT_EQ(xfs.GetKey(bold).substr(41), u"02") << "font flag of a cell XF";
    EXPECT_FALSE(xfs.GetFontBold(0));

    // Cells without an own font read the font of XF 0, the Normal style.
    std::u16string normal = xfs.GetKey(0);
    // Replaces the first four digits, the font index. XF 15 has its font flag clear and follows XF
    // 0 to font 4, while bold has the flag set and uses its own font, which is also 4.
    xfs.SetKey(0, u"0004" + normal.substr(4));
    EXPECT_EQ(xfs.GetFontIndex(xfDefaultCell), 4);
    EXPECT_EQ(xfs.GetFontIndex(bold), 4);
}

TEST(XFList, AlignmentRules)
{
    NewXFs xfs;
    std::int32_t centred = xfs.SetHorizontalAlignment(xfDefaultCell, 2, true);
    std::int32_t indented = xfs.SetIndent(centred, 3, true);
    EXPECT_EQ(xfs.GetHorizontalAlignment(indented), 1) << "a positive indent turns a centred cell left";
    EXPECT_EQ(xfs.GetIndent(indented), 3);
    std::int32_t right = xfs.SetHorizontalAlignment(indented, 3, true);
    EXPECT_EQ(xfs.GetIndent(right), 3) << "right keeps the indent";
    std::int32_t centreAgain = xfs.SetHorizontalAlignment(right, 2, true);
    EXPECT_EQ(xfs.GetIndent(centreAgain), 0) << "centre clears it";

    std::int32_t wrapped = xfs.SetWrapText(centreAgain, true, true);
    EXPECT_TRUE(xfs.GetWrapText(wrapped));
    EXPECT_EQ(xfs.GetHorizontalAlignment(wrapped), 2);
    std::int32_t top = xfs.SetVerticalAlignment(wrapped, 0, true);
    EXPECT_EQ(xfs.GetVerticalAlignment(top), 0);
    EXPECT_TRUE(xfs.GetWrapText(top));
    std::int32_t turned = xfs.SetRotation(top, 255, true);
    std::int32_t shrunk = xfs.SetShrinkToFit(xfs.SetTextDirection(turned, 2, true), true, true);
    EXPECT_EQ(xfs.GetRotation(shrunk), 255);
    EXPECT_EQ(xfs.GetTextDirection(shrunk), 2);
    EXPECT_TRUE(xfs.GetShrinkToFit(shrunk));
    // 0A is horizontal 2 plus the wrap bit 8 with vertical 0, FF is rotation 255, and 90 is text
    // direction 2 << 6 plus the shrink bit 0x10 with indent 0.
    EXPECT_EQ(xfs.GetAlignment(shrunk), u"0AFF90");
    // BIFF5 orientation: stacked letters
    EXPECT_EQ(xfs.Record(shrunk, 1).substr(3 * 10, 5), "0A 11");
}

TEST(XFList, ProtectionAndNumberFormat)
{
    NewXFs xfs;
    std::int32_t open = xfs.SetLocked(xfDefaultCell, false, true);
    EXPECT_FALSE(xfs.GetLocked(open));
    std::int32_t hidden = xfs.SetFormulaHidden(open, true, true);
    EXPECT_TRUE(xfs.GetFormulaHidden(hidden));
    EXPECT_EQ(xfs.GetProtection(hidden), 2);

    std::int32_t dated = xfs.SetNumberFormat(xfDefaultCell, u"dd.mm.yyyy", true);
    // User formats are numbered from 164. A text that matches a built-in format takes that number,
    // as 0% does with 9 below.
    EXPECT_EQ(xfs.GetFormatIndex(dated), 164);
    EXPECT_TRUE(xfs.IsDateTimeXF(dated));
    EXPECT_EQ(xfs.GetFormatText(dated), u"dd.mm.yyyy");
    EXPECT_FALSE(xfs.IsDateTimeXF(xfDefaultCell));
    EXPECT_EQ(xfs.GetFormatIndex(xfs.SetNumberFormat(dated, u"0%", true)), 9);
}

TEST(XFList, BorderRules)
{
    NewXFs xfs;
    // A colour on an edge without a line gives it a thin line.
    std::int32_t coloured = xfs.SetBorderColor(xfDefaultCell, edgeLeft, true, 3);
    EXPECT_EQ(xfs.GetBorderStyleCode(coloured, edgeLeft), 1);
    EXPECT_EQ(xfs.GetBorderColor(coloured, edgeLeft), 3);
    // Line style none clears the colour.
    std::int32_t cleared = xfs.SetBorderLineStyle(coloured, edgeLeft, true, -4142);
    EXPECT_EQ(xfs.GetBorderStyleCode(cleared, edgeLeft), 0);
    EXPECT_EQ(xfs.GetBorderColor(cleared, edgeLeft), -4142);
    // A line on an edge with colour 0 gets the automatic colour 64.
    std::int32_t lined = xfs.SetBorderLineStyle(xfDefaultCell, edgeTop | edgeBottom, true, -4115);
    EXPECT_EQ(xfs.GetBorderStyleCode(lined, edgeBottom), 3);
    EXPECT_EQ(xfs.GetBorderColor(lined, edgeTop), -4105);
    std::int32_t medium = xfs.SetBorderWeight(lined, edgeTop, true, -4138);
    EXPECT_EQ(xfs.GetBorderStyleCode(medium, edgeTop), 8) << "medium dashed";
    EXPECT_EQ(xfs.GetBorderStyleCode(medium, edgeBottom), 3);
    // Values outside the table and empty masks change nothing.
    EXPECT_EQ(xfs.SetBorderColor(medium, edgeLeft, true, 57), medium);
    EXPECT_EQ(xfs.SetBorderColor(medium, edgeLeft, true, -1), medium);
    EXPECT_EQ(xfs.SetBorderColor(medium, 0x40, true, 3), medium);
    EXPECT_EQ(xfs.SetBorderLineStyle(medium, 0, true, 1), medium);

    // Diagonals: one line style and colour for both, a bit for each direction.
    std::int32_t down = xfs.SetBorderLineStyle(xfDefaultCell, edgeDiagonalDown, true, 1);
    EXPECT_EQ(xfs.GetBorderStyleCode(down, edgeDiagonalDown), 1);
    EXPECT_EQ(xfs.GetBorderStyleCode(down, edgeDiagonalUp), 0);
    EXPECT_EQ(xfs.GetBorderColor(down, edgeDiagonalDown), -4105);
    // The up direction had no line. Colouring it sets its bit, and it shares line style 1, already
    // there for the down direction.
    std::int32_t both = xfs.SetBorderColor(down, edgeDiagonalUp, true, 5);
    EXPECT_EQ(xfs.GetBorderColor(both, edgeDiagonalUp), 5);
    EXPECT_EQ(xfs.GetBorderStyleCode(both, edgeDiagonalUp), 1);
    // Colour 0 removes the down bit but not the shared style, since the up direction still needs
    // it.
    std::int32_t upOnly = xfs.SetBorderColor(both, edgeDiagonalDown, true, 0);
    EXPECT_EQ(xfs.GetBorderStyleCode(upOnly, edgeDiagonalDown), 0);
    EXPECT_EQ(xfs.GetBorderStyleCode(upOnly, edgeDiagonalUp), 1);
    // With the last direction gone, the shared style and colour are cleared too. The XF still
    // counts as having its own border, though an empty one.
    std::int32_t none = xfs.SetBorderLineStyle(upOnly, edgeDiagonalUp, true, -4142);
    EXPECT_EQ(xfs.GetBorders(none), u"0000000000000000");
    EXPECT_TRUE(xfs.HasOwnBorder(none));
    EXPECT_FALSE(xfs.HasOwnBorder(xfDefaultCell));
}

TEST(XFList, LineStyleConversions)
{
    struct Case {
        std::int32_t code, automation, weight;
    };
    const Case cases[] = {
        {0, -4142, 2},  {1, 1, 2},     {2, 1, -4138},  {3, -4115, 2},     {4, -4118, 2},
        {5, 1, 4},      {6, -4119, 4}, {7, 1, 1},      {8, -4115, -4138}, {9, 4, 2},
        {10, 4, -4138}, {11, 5, 2},    {12, 5, -4138}, {13, 13, -4138},   {14, -4142, 2},
    };
    // Codes 0 and 14 lie outside the 13 real lines and give no line with weight 2. They are left
    // out of the way back, where an exact pair of line and weight must return its code whatever
    // the flag is.
    for (const Case& c : cases) {
        EXPECT_EQ(LineStyleToAutomation(c.code), c.automation) << c.code;
        EXPECT_EQ(LineStyleToWeight(c.code), c.weight) << c.code;
        if (c.code >= 1 && c.code <= 13) {
            EXPECT_EQ(ToBiffLineStyle(c.automation, c.weight, true), c.code) << c.code;
            EXPECT_EQ(ToBiffLineStyle(c.automation, c.weight, false), c.code) << c.code;
        }
    }
    // The table has no double line of weight -4138. With the flag true the line style decides, so
    // -4119 still gives 6.
    EXPECT_EQ(ToBiffLineStyle(-4119, -4138, true), 6);
    EXPECT_EQ(ToBiffLineStyle(1, 7, false), 0) << "unknown weight";
}

TEST(XFList, Biff5HasNoNewerLineStyles)
{
    NewXFs xfs;
    std::int32_t xf =
        xfs.SetBorderLineStyle(xfDefaultCell, edgeLeft | edgeRight | edgeTop | edgeBottom, true, 5);
    xf = xfs.SetBorderWeight(xf, edgeLeft | edgeRight | edgeTop | edgeBottom, true, -4138); // code 12
    ASSERT_EQ(xfs.GetBorderStyleCode(xf, edgeTop), 12);
    // BIFF5 has three bits for a line style, and 12 needs four. Written as it is, the fourth bit
    // would fall into the next field, so the line comes back as 4.
    auto record = HexBytes(xfs.Record(xf, 1));
    std::u16string key = TXLSXFList::KeyFromRecord(Body(record), BiffVersion::Biff5);
    // Every edge reads back as one dotted line of its own: no code spills into a neighbour.
    NewXFs back;
    std::int32_t read = back.AddKey(0, key);
    for (std::int32_t edge : {edgeLeft, edgeRight, edgeTop, edgeBottom}) {
        EXPECT_EQ(back.GetBorderStyleCode(read, edge), 4) << edge;
        EXPECT_EQ(back.GetBorderColor(read, edge), -4105) << edge;
    }
}

TEST(XFList, ExportImportCarriesAFormatToAnotherWorkbook)
{
    NewXFs from;
    std::int32_t xf = from.SetFontName(xfDefaultCell, u"Courier New", true);
    xf = from.SetFontSize(xf, 12, true);
    xf = from.SetNumberFormat(xf, u"0.000 \"m\"", true);
    xf = from.SetInteriorColor(xf, 13, true);
    xf = from.SetBorderLineStyle(xf, edgeBottom, true, 1);
    xf = from.SetHorizontalAlignment(xf, 3, true);
    std::int32_t builtIn = from.SetNumberFormat(xfDefaultCell, u"0.00", true);

    NewXFs to;
    // Makes the indexes differ: the exported format is 164 in the source and must become 165 here.
    // The exported text therefore has to carry the format and font themselves, not their indexes.
    to.SetNumberFormat(xfDefaultCell, u"other", true); // takes index 164 in the target
    std::int32_t copy = to.ImportXF(from.ExportXF(xf));
    EXPECT_EQ(to.GetFontName(copy), u"Courier New");
    EXPECT_EQ(to.GetFontSize(copy), 12.0);
    EXPECT_EQ(to.GetFormatText(copy), u"0.000 \"m\"");
    EXPECT_EQ(to.GetFormatIndex(copy), 165);
    EXPECT_EQ(to.GetInteriorColor(copy), 13);
    EXPECT_EQ(to.GetBorderStyleCode(copy, edgeBottom), 1);
    EXPECT_EQ(to.GetHorizontalAlignment(copy), 3);
    EXPECT_TRUE(to.GetLocked(copy)) << "protection in force is carried";
    EXPECT_EQ(to.GetFormatIndex(to.ImportXF(from.ExportXF(builtIn))), 2);
    EXPECT_EQ(to.ImportXF(u"garbage"), xfDefaultCell);
}

TEST(XFList, ResetForReadingEmptiesTheTables)
{
    NewXFs xfs;
    xfs.SetNumberFormat(xfDefaultCell, u"0.0000", true);
    xfs.ResetForReading();
    EXPECT_EQ(xfs.Count(), 0);
    // The number of fixed XFs stays at 16 on an empty list, because it marks where the counted XFs
    // begin among those about to be read.
    EXPECT_EQ(xfs.FixedCount(), 16);
    EXPECT_EQ(xfs.Styles().Count(), 0);
    EXPECT_EQ(xfs.Fonts().Count(), 0);
    EXPECT_EQ(xfs.NumFormats().AddFormat(u"0.0000"), 164);
}
