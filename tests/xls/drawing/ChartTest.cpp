/*
 * Builds charts from hand-written BIFF records and checks what they write back. A chart takes its
 * records one by one through AddRecord; a series link among them goes to an optional decoder
 * callback, and the formula that comes back is written in place of the tokens read. Tests that
 * save a whole workbook first give the chart to a sheet, through a shape of its drawing or as a
 * chart sheet, then look up the links in the saved stream. Font numbers are reported as references
 * to the font list and written as that list numbers its fonts.
 */
#include "xls/drawing/Chart.h"
#include "xls/drawing/DrawingGroup.h"
#include "xls/drawing/SheetDrawing.h"
#include "xls/formula/FormulaBook.h"
#include "xls/model/Range.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"
#include "xls/records/Fonts.h"

#include "../BiffRecords.h"
#include "../HexBytes.h"
#include "DrawingRecords.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A series link: id 1, type 2 (reference), options, format, then a token stream.
const char* brai = "01 02 00 00 00 00 07 00 3B 00 00 00 00 02 00 00 00";

std::vector<std::uint8_t> Bytes(const TXLSBlobList& list)
{
    return list.Bytes();
}

// An empty hex string gives a record without a body, as for 0x1033 in the first test.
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
    // This record stays one of its own, with its length of 3, and is not joined to the record
    // before it.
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
    // The decoder gets what follows the six fixed bytes: the size word 7, then seven token bytes.
    // It runs while the record is added, as the count of calls checked before writing shows.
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
    // Eight bytes remain: the six fixed ones and a size word of 0.
    EXPECT_EQ(ToHex(Bytes(list)), "51 10 08 00 01 02 00 00 00 00 00 00");
}

TEST(Chart, SeriesLinkIsCompiledForTheSheetsAsWritten)
{
    TXLSWorkbook wb;
    IXLSWorksheet& first = *wb.Worksheets().Add();
    wb.Worksheets().Add();
    // Two sheets come before this one, so a link to it must carry sheet index 2 and cannot pass by
    // falling back to 0.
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
    // The callback ignores the stored tokens and returns a formula compiled from text, so the
    // expected reference does not depend on brai; the link record just has to trigger the call.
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
    // The chart holds two records, so its link stands two places after the OBJ.
    const BiffRecord& link = stream.records[obj + 2];
    ASSERT_EQ(link.id, 0x1051);
    EXPECT_EQ(ToHex({link.data.begin(), link.data.begin() + 6}), "01 02 00 00 00 00");
    ASSERT_GE(link.data.size(), 11u);
    // The word counts the token bytes alone: a 3-D area has 11, which makes 19 bytes with the six
    // fixed ones and the word itself.
    EXPECT_EQ(link.u16(6), link.data.size() - 8) << "size word";
    // The mask drops the operand class bits, so 0x3B, 0x5B and 0x7B all pass.
    EXPECT_EQ(link.data[8] & 0x1F, 0x1B) << "a 3-D area";
    // The link names its sheet through an index into the EXTERNSHEET entries, stored right after
    // the token byte.
    const std::uint16_t ixti = link.u16(9);
    const int externSheet = stream.Find(0x0017);
    ASSERT_GE(externSheet, 0);
    const BiffRecord& xti = stream.records[externSheet];
    ASSERT_LT(ixti, xti.u16(0));
    // After a count word come entries of six bytes, whose second and third words are the first and
    // last sheet: for entry 0 these are at offsets 4 and 6. Sheets count from 0.
    EXPECT_EQ(xti.u16(2 + 6 * ixti + 2), 2) << "first sheet: Data, the third";
    EXPECT_EQ(xti.u16(2 + 6 * ixti + 4), 2);
}

// A series of constant values (="{1,2}"): the array's values follow the rebuilt tokens.
TEST(Chart, SeriesLinkKeepsItsArrayConstant)
{
    TXLSWorkbook wb;
    wb.Worksheets().Add();
    TXLSFormulaBook& formulas = wb.Formulas();
    // No save runs here, so the test prepares the formula book itself before the chart writes.
    formulas.PrepareWrite(BiffVersion::Biff8);
    TXLSCustomChart chart(&formulas, 0x0600, [&](const TXLSBlob& tokens, std::uint16_t) {
        // The whole blob is handed on, size word and array values included, because the values lie
        // beyond the 8 bytes the size word counts.
        return formulas.DecodeFormula(std::span(tokens.GetData(), tokens.GetLength()), BiffVersion::Biff8);
    });
    // The array's dimensions are stored less one: 01 for two columns and 00 00 for one row. Both
    // values are a type byte 1 followed by an 8-byte floating-point number.
    const std::string link = "01 02 00 00 00 00 "       // values, a reference, options, format
                             "08 00 "                   // 8 bytes of tokens
                             "60 00 00 00 00 00 00 00 " // the array token
                             "01 00 00 "                // two columns, one row
                             "01 00 00 00 00 00 00 F0 3F 01 00 00 00 00 00 00 00 40"; // 1, 2
    Add(chart, 0x1051, link);
    TXLSBlobList list;
    chart.WriteRecords(list, BiffVersion::Biff8, 8224);
    // 0x25 is 37: 6 fixed bytes, 2 of size, 8 of tokens, 3 of dimensions and 2 * 9 of values.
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
    // The digit at the end makes the four keys differ.
    for (int i = 4; i < 8; ++i)
        fonts.SetKey(i, u"00C87FFF0000000000000Font" + std::u16string(1, char16_t(u'0' + i)));
    TXLSCustomChart chart(nullptr, 0x0600, {}, &fonts);
    Add(chart, 0x1026, "06 00");                         // FONTX: list font 5
    Add(chart, 0x1060, "10 0E 68 0B C8 00 01 00 08 00"); // FBI: list font 7
    // A count of 3, then pairs of first character and font: file fonts 0, 6 and 8. File numbers
    // above 4 are one more than the list's.
    Add(chart, 0x1050, "03 00  00 00 00 00  02 00 06 00  05 00 08 00"); // ALRUNS: fonts 0, 5, 7
    Add(chart, 0x1026, "04 00");
    Add(chart, 0x1026, "09 00");
    std::vector<std::int32_t> refs;
    chart.AddFontRefs(refs);
    // One reference per use, in record order and with repeats kept; file number 4 and number 9,
    // which would be list font 8, add none.
    EXPECT_EQ(refs, (std::vector<std::int32_t>{5, 7, 0, 5, 7}));

    // list font 4 is not written: the file's fonts 6 and 8 become 5 and 6
    fonts.ClearRefs();
    for (std::int32_t font : refs)
        fonts.AddRef(font);
    // The map is built after the counting and before the chart writes, because the written font
    // numbers depend on it.
    fonts.BuildWriteMap();
    TXLSBlobList list;
    chart.WriteRecords(list, BiffVersion::Biff8, 8224);
    EXPECT_EQ(ToHex(Bytes(list)), "26 10 02 00 05 00 "
                                  "60 10 0A 00 10 0E 68 0B C8 00 01 00 06 00 "
                                  "50 10 0E 00 03 00 00 00 00 00 02 00 05 00 05 00 06 00 "
                                  "26 10 02 00 04 00 "
                                  "26 10 02 00 09 00");
}

namespace {

// The cells a written series link names, as A1 text of its 3-D reference ("#REF!" for an error
// form); what else it holds, as hex.
std::string LinkCells(const BiffRecord& link)
{
    // The token is byte 8, so a shorter link has none to look at.
    if (link.data.size() < 9)
        return "(none)";
    // Takes offsets into the record. The column's upper byte is masked off because it carries the
    // relative flags, and rows are stored from 0.
    auto cell = [&](std::size_t rowAt, std::size_t columnAt) {
        const int column = link.u16(columnAt) & 0xFF;
        std::string name;
        // Letters act as base 26 digits without a zero, hence the - 1 at each step: column 27
        // starts as 28 and gives B, then 1 gives A, so the name is AB.
        for (int c = column + 1; c > 0; c = (c - 1) / 26)
            name.insert(name.begin(), char('A' + (c - 1) % 26));
        return name + std::to_string(link.u16(rowAt) + 1);
    };
    // The operand classes of a token fold to one value: 0x5B becomes 0x1B, then 0x3B.
    switch ((link.data[8] & 0x1F) | 0x20) {
    case 0x3A:
        return cell(11, 13);
    case 0x3B:
        // An area stores both rows before both columns.
        return cell(11, 15) + ":" + cell(13, 17);
    case 0x3C:
    case 0x3D:
        return "#REF!";
    default:
        return ToHex(std::vector<std::uint8_t>(link.data.begin() + 6, link.data.end()));
    }
}

} // namespace

// The series links of a chart (title, values, categories) name the cells of another sheet; they
// follow rows and columns inserted into and deleted from it, as the cells do, for a chart in a
// sheet's drawing and for a chart sheet.
TEST(Chart, SeriesLinksFollowRowAndColumnEdits)
{
    struct Case {
        const char* edit;
        std::function<void(IXLSWorksheet&)> apply;
        const char *title, *values, *categories;
    };
    // The cases start from title D1, values D1:D10 and categories C1:C10. Two rows put in above
    // row 3 fall inside the ranges and stretch them to row 12, while above row 1 they push the
    // start down as well. Deleting column C leaves the categories no cells, hence the error form,
    // and moves the D references to C.
    const Case cases[] = {
        {"2 rows inserted above row 3", [](IXLSWorksheet& s) { s.Range("A3", "A4")->EntireRow()->Insert(Variant()); },
         "D1", "D1:D12", "C1:C12"},
        {"2 rows inserted above row 1", [](IXLSWorksheet& s) { s.Range("A1", "A2")->EntireRow()->Insert(Variant()); },
         "D3", "D3:D12", "C3:C12"},
        {"row 2 deleted", [](IXLSWorksheet& s) { s.Range("A2", "A2")->EntireRow()->Delete(Variant()); },
         "D1", "D1:D9", "C1:C9"},
        {"column inserted before B", [](IXLSWorksheet& s) { s.Range("B1", "B1")->EntireColumn()->Insert(Variant()); },
         "E1", "E1:E10", "D1:D10"},
        {"column A deleted", [](IXLSWorksheet& s) { s.Range("A1", "A1")->EntireColumn()->Delete(Variant()); },
         "C1", "C1:C10", "B1:B10"},
        {"the categories' column deleted", [](IXLSWorksheet& s) { s.Range("C1", "C1")->EntireColumn()->Delete(Variant()); },
         "C1", "C1:C10", "#REF!"},
        {"rows below the series inserted", [](IXLSWorksheet& s) { s.Range("A11", "A12")->EntireRow()->Insert(Variant()); },
         "D1", "D1:D10", "C1:C10"},
    };
    // The first byte says what the link is for: 0 title, 1 values, 2 categories. The order has to
    // match texts below and the fields compared at the end.
    const char* const links[] = {"00 02 00 00 00 00", "01 02 00 00 00 00", "02 02 00 00 00 00"};
    for (const bool chartSheet : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.edit) + (chartSheet ? ", chart sheet" : ", embedded chart"));
            TXLSWorkbook wb;
            IXLSWorksheet& first = *wb.Worksheets().Add();
            IXLSWorksheet& data = *wb.Worksheets().Add();
            data.SetName(u"Data");
            for (int r = 0; r < 10; ++r) {
                data.SetValue(r, 2, Variant(double(r)));
                data.SetValue(r, 3, Variant(double(r * r)));
            }
            TXLSFormulaBook& formulas = wb.Formulas();
            const char16_t* const texts[] = {u"Data!$D$1", u"Data!$D$1:$D$10", u"Data!$C$1:$C$10"};
            // Hands out one text per call, so it relies on the decoder running once for each link,
            // in the order added; a fourth call would read past texts.
            int next = 0;
            auto chart = std::make_unique<TXLSCustomChart>(&formulas, 0x0600, [&](const TXLSBlob&, std::uint16_t) {
                return formulas.CompileFormula(texts[next++], 0);
            });
            Add(*chart, 0x0809, "00 06 20 00 AF 18 CD 07 C9 80 00 00 06 01 00 00");
            for (const char* link : links)
                Add(*chart, 0x1051, std::string(link) + " 07 00 3B 00 00 00 00 02 00 00 00");
            if (chartSheet) {
                first.SetChart(std::move(chart));
            } else {
                // The chart shape has to be in the drawing before AttachChart, which returns -1
                // when it finds none to take the chart.
                auto records = HostControlRecords();
                records[1].data[4] = 5; // ot chart
                for (int r : Replay(*first.Drawing(), records))
                    ASSERT_EQ(r, 1);
                ASSERT_EQ(first.Drawing()->AttachChart(std::move(chart)), 1);
            }

            // The edit comes after the links are compiled and the chart has its place, and it is
            // made on Data, not on the sheet that holds the chart.
            c.apply(data);

            int result = 0;
            const BiffStream stream = SaveAndRead(wb, xlsSaveBiff8, &result);
            ASSERT_EQ(result, 1);
            std::vector<std::string> found;
            // Links are collected in stream order; comparing the whole vector also catches a
            // missing or an extra one.
            for (int i = stream.Find(0x1051); i >= 0; i = stream.Find(0x1051, i + 1))
                found.push_back(LinkCells(stream.records[i]));
            EXPECT_EQ(found, (std::vector<std::string>{c.title, c.values, c.categories}));
        }
    }
}
