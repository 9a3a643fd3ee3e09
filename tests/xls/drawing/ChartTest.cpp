#include "xls/drawing/Chart.h"
#include "xls/drawing/DrawingGroup.h"
#include "xls/drawing/SheetDrawing.h"
#include "xls/formula/FormulaBook.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"
#include "xls/records/Fonts.h"

#include "../BiffRecords.h"
#include "../HexBytes.h"
#include "DrawingRecords.h"

#include <gtest/gtest.h>

namespace {

// A series link: id 1, type 2 (reference), options, format, then a token stream.
const char* brai = "01 02 00 00 00 00 07 00 3B 00 00 00 00 02 00 00 00";

std::vector<std::uint8_t> Bytes(const TXLSBlobList& list)
{
    return list.Bytes();
}

void Add(TXLSCustomChart& chart, std::uint16_t id, const std::string& hex)
{
    const auto body = HexBytes(hex);
    chart.AddRecord(id, static_cast<std::uint32_t>(body.size()), body.data());
}

} // namespace

TEST(Chart, RecordsAreWrittenBackAsRead)
{
    TXLSCustomChart chart(nullptr, 0x0600);
    Add(chart, 0x0809, "00 06 20 00 AF 18 CD 07 C9 80 00 00 06 01 00 00");
    Add(chart, 0x1002, "00 00 00 00 00 00 00 00 00 00 40 01 00 00 F0 00");
    Add(chart, 0x003C, "01 02 03");
    Add(chart, 0x1033, "");
    Add(chart, 0x1051, brai);
    EXPECT_EQ(chart.Count(), 5);
    TXLSBlobList list;
    chart.WriteRecords(list, BiffVersion::Biff8, 8224);
    EXPECT_EQ(ToHex(Bytes(list)), "09 08 10 00 00 06 20 00 AF 18 CD 07 C9 80 00 00 06 01 00 00 "
                                  "02 10 10 00 00 00 00 00 00 00 00 00 00 00 40 01 00 00 F0 00 "
                                  "3C 00 03 00 01 02 03 "
                                  "33 10 00 00 "
                                  "51 10 11 00 " +
                                      std::string(brai))
        << "without a decoder the series link keeps its tokens";
}

TEST(Chart, SeriesLinkThatDoesNotDecodeLosesOnlyItsFormula)
{
    int calls = 0;
    TXLSCustomChart chart(nullptr, 0x0600, [&](const TXLSBlob& tokens, std::uint16_t version) {
        ++calls;
        EXPECT_EQ(version, 0x0600);
        EXPECT_EQ(tokens.GetWord(0), 7) << "the size word comes first";
        return std::unique_ptr<TXLSCompiledFormula>();
    });
    Add(chart, 0x1051, brai);
    EXPECT_EQ(calls, 1);
    TXLSBlobList list;
    chart.WriteRecords(list, BiffVersion::Biff8, 8224);
    EXPECT_EQ(ToHex(Bytes(list)), "51 10 08 00 01 02 00 00 00 00 00 00");
}

TEST(Chart, SeriesLinkIsCompiledForTheSheetsAsWritten)
{
    TXLSWorkbook wb;
    IXLSWorksheet& first = *wb.Worksheets().Add();
    wb.Worksheets().Add();
    IXLSWorksheet& third = *wb.Worksheets().Add();
    third.SetName(u"Data");
    first.SetValue(0, 0, Variant(1.0));

    // A chart shape as a file brings it: a host control whose OBJ says chart.
    auto records = HostControlRecords();
    ASSERT_EQ(records.size(), 2u);
    records[1].data[4] = 5; // ot chart
    TMsoDrawing& drawing = *first.Drawing();
    for (int r : Replay(drawing, records))
        EXPECT_EQ(r, 1);
    ASSERT_EQ(drawing.ShapeCount(), 1);
    ASSERT_EQ(drawing.Shape(0)->Kind(), TMsoShapeKind::Chart);

    TXLSFormulaBook& formulas = wb.Formulas();
    auto chart = std::make_unique<TXLSCustomChart>(&formulas, 0x0600, [&](const TXLSBlob&, std::uint16_t) {
        return formulas.CompileFormula(u"Data!$A$1:$A$3", 0);
    });
    Add(*chart, 0x0809, "00 06 20 00 AF 18 CD 07 C9 80 00 00 06 01 00 00");
    Add(*chart, 0x1051, brai);
    ASSERT_EQ(drawing.AttachChart(std::move(chart)), 1);
    EXPECT_EQ(drawing.AttachChart(std::make_unique<TXLSCustomChart>(nullptr, 0x0600)), -1)
        << "a second chart finds no shape";

    int result = 0;
    const BiffStream stream = SaveAndRead(wb, xlsSaveBiff8, &result);
    ASSERT_EQ(result, 1);
    const int obj = stream.Find(0x005D);
    ASSERT_GE(obj, 0);
    EXPECT_EQ(stream.records[obj].u16(4), 5);
    ASSERT_EQ(stream.records[obj + 1].id, 0x0809) << "the chart follows its OBJ";
    const BiffRecord& link = stream.records[obj + 2];
    ASSERT_EQ(link.id, 0x1051);
    EXPECT_EQ(ToHex({link.data.begin(), link.data.begin() + 6}), "01 02 00 00 00 00");
    ASSERT_GE(link.data.size(), 11u);
    EXPECT_EQ(link.u16(6), link.data.size() - 8) << "size word";
    EXPECT_EQ(link.data[8] & 0x1F, 0x1B) << "a 3-D area";
    const std::uint16_t ixti = link.u16(9);
    const int externSheet = stream.Find(0x0017);
    ASSERT_GE(externSheet, 0);
    const BiffRecord& xti = stream.records[externSheet];
    ASSERT_LT(ixti, xti.u16(0));
    EXPECT_EQ(xti.u16(2 + 6 * ixti + 2), 2) << "first sheet: Data, the third";
    EXPECT_EQ(xti.u16(2 + 6 * ixti + 4), 2);
}

// A series of constant values (="{1,2}"): the array's values follow the rebuilt tokens.
TEST(Chart, SeriesLinkKeepsItsArrayConstant)
{
    TXLSWorkbook wb;
    wb.Worksheets().Add();
    TXLSFormulaBook& formulas = wb.Formulas();
    formulas.PrepareWrite(BiffVersion::Biff8);
    TXLSCustomChart chart(&formulas, 0x0600, [&](const TXLSBlob& tokens, std::uint16_t) {
        return formulas.DecodeFormula(std::span(tokens.GetData(), tokens.GetLength()), BiffVersion::Biff8);
    });
    const std::string link = "01 02 00 00 00 00 "       // values, a reference, options, format
                             "08 00 "                   // 8 bytes of tokens
                             "60 00 00 00 00 00 00 00 " // the array token
                             "01 00 00 "                // two columns, one row
                             "01 00 00 00 00 00 00 F0 3F 01 00 00 00 00 00 00 00 40"; // 1, 2
    Add(chart, 0x1051, link);
    TXLSBlobList list;
    chart.WriteRecords(list, BiffVersion::Biff8, 8224);
    EXPECT_EQ(ToHex(Bytes(list)), "51 10 25 00 " + ToHex(HexBytes(link)));
}

// The font numbers of a chart's records (FONTX, FBI, ALRUNS) are given to the font list to keep and
// are written as the list numbers its fonts in the file; number 4, which names no font, and a number
// past the list are written as they stand.
TEST(Chart, FontNumbersFollowTheFontTable)
{
    // fonts 0-7 of the list are the file's 0-3 and 5-8
    TXLSFontList fonts;
    fonts.SetDefaults();
    for (int i = 4; i < 8; ++i)
        fonts.SetKey(i, u"00C87FFF0000000000000Font" + std::u16string(1, char16_t(u'0' + i)));
    TXLSCustomChart chart(nullptr, 0x0600, {}, &fonts);
    Add(chart, 0x1026, "06 00");                         // FONTX: list font 5
    Add(chart, 0x1060, "10 0E 68 0B C8 00 01 00 08 00"); // FBI: list font 7
    Add(chart, 0x1050, "03 00  00 00 00 00  02 00 06 00  05 00 08 00"); // ALRUNS: fonts 0, 5, 7
    Add(chart, 0x1026, "04 00");
    Add(chart, 0x1026, "09 00");
    std::vector<std::int32_t> refs;
    chart.AddFontRefs(refs);
    EXPECT_EQ(refs, (std::vector<std::int32_t>{5, 7, 0, 5, 7}));

    // list font 4 is not written: the file's fonts 6 and 8 become 5 and 6
    fonts.ClearRefs();
    for (std::int32_t font : refs)
        fonts.AddRef(font);
    fonts.BuildWriteMap();
    TXLSBlobList list;
    chart.WriteRecords(list, BiffVersion::Biff8, 8224);
    EXPECT_EQ(ToHex(Bytes(list)), "26 10 02 00 05 00 "
                                  "60 10 0A 00 10 0E 68 0B C8 00 01 00 06 00 "
                                  "50 10 0E 00 03 00 00 00 00 00 02 00 05 00 05 00 06 00 "
                                  "26 10 02 00 04 00 "
                                  "26 10 02 00 09 00");
}
