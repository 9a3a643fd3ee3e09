#include "xls/drawing/SheetDrawing.h"
#include "xls/core/XLSCodePage.h"
#include "xls/drawing/DrawingGroup.h"

#include "../HexBytes.h"
#include "DrawingRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::uint16_t> Ids(const std::vector<DrawingRecord>& records)
{
    std::vector<std::uint16_t> ids;
    for (const auto& r : records)
        ids.push_back(r.id);
    return ids;
}

std::uint16_t U16(const std::vector<std::uint8_t>& d, std::size_t at)
{
    return static_cast<std::uint16_t>(d.at(at) | d.at(at + 1) << 8);
}

std::vector<DrawingRecord> Write(TMsoDrawing& drawing, std::uint16_t bofVersion = 0x0600)
{
    drawing.Group().ResetIds();
    drawing.AssignShapeIds();
    TXLSBlobList list;
    if (bofVersion >= 0x0600)
        drawing.WriteRecords(list, 8224);
    drawing.WriteNotes(list, bofVersion);
    return RecordsOf(list);
}

// A small PNG header: 8-byte signature, IHDR of 40 x 20 pixels; the rest does not matter here.
std::vector<std::uint8_t> Png(std::uint8_t fill)
{
    std::vector<std::uint8_t> png =
        HexBytes("89 50 4E 47 0D 0A 1A 0A 00 00 00 0D 49 48 44 52 00 00 00 28 00 00 00 14");
    png.resize(64, fill);
    return png;
}

} // namespace

TEST(SheetDrawing, OneNoteWritesDrawingObjTextAndNote)
{
    TMSODrawingGroup group;
    TMsoDrawing drawing(group, 1);
    TMSOShapeTextBox* box = drawing.AddNoteBox(3, 1);
    box->text = u"Hi";
    box->author = u"Ann";
    const auto records = Write(drawing);
    const std::vector<std::uint16_t> expected = {0xEC, 0x5D, 0xEC, 0x1B6, 0x3C, 0x3C, 0x1C};
    ASSERT_EQ(Ids(records), expected);
    const auto& first = records[0].data;
    ASSERT_EQ(first.size(), 80u + 120);
    EXPECT_EQ(ToHex({first.begin(), first.begin() + 8}), "0F 00 02 F0 C8 00 00 00")
        << "DgContainer: 80 + 128 - 8";
    EXPECT_EQ(ToHex({first.begin() + 8, first.begin() + 24}),
              "10 00 08 F0 08 00 00 00 02 00 00 00 01 04 00 00")
        << "Dg: drawing 1, two shapes, last id 1025";
    EXPECT_EQ(ToHex({first.begin() + 80, first.begin() + 96}),
              "0F 00 04 F0 78 00 00 00 A2 0C 0A F0 08 00 00 00");
    EXPECT_EQ(ToHex(records[1].data),
              "15 00 12 00 19 00 01 00 11 60 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00")
        << "OBJ: note, object 1, options 0x6011, then ftEnd";
    EXPECT_EQ(ToHex(records[2].data), "00 00 0D F0 00 00 00 00");
    EXPECT_EQ(ToHex(records[3].data), "12 00 00 00 00 00 00 00 00 00 02 00 10 00 00 00 00 00");
    EXPECT_EQ(ToHex(records[4].data), "01 48 00 69 00");
    EXPECT_EQ(ToHex(records[5].data), "00 00 00 00 00 00 00 00 02 00 00 00 00 00 00 00");
    EXPECT_EQ(ToHex(records[6].data), "03 00 01 00 00 00 01 00 03 00 00 41 6E 6E 00")
        << "NOTE: cell, hidden, object 1, author";
}

TEST(SheetDrawing, EmptyNoteTextHasNoContinueRecords)
{
    TMSODrawingGroup group;
    TMsoDrawing drawing(group, 1);
    drawing.AddNoteBox(0, 0);
    const auto records = Write(drawing);
    const std::vector<std::uint16_t> expected = {0xEC, 0x5D, 0xEC, 0x1B6, 0x1C};
    ASSERT_EQ(Ids(records), expected);
    EXPECT_EQ(U16(records[3].data, 10), 0);
    EXPECT_EQ(U16(records[3].data, 12), 0);
    EXPECT_EQ(records[4].data.size(), 12u) << "an empty author";
}

// A BIFF5 note holds at most 2048 bytes of its text; the rest follows in NOTE records of row 0xFFFF,
// each with the count it holds, cut between the characters of a double-byte code page.
TEST(SheetDrawing, Biff5WritesOnlyNotesAndContinuesLongOnes)
{
    TMSODrawingGroup group;
    TMsoDrawing drawing(group, 1);
    drawing.AddNoteBox(0, 0)->text = std::u16string(2048, u'x');
    drawing.AddNoteBox(1, 2)->text = std::u16string(5000, u'y');
    drawing.AddNoteBox(2, 0)->text = u"a" + std::u16string(1100, u'\u65E5');
    std::vector<DrawingRecord> records;
    {
        TXLSAnsiCodePage japanese(932);
        ASSERT_EQ(japanese.CodePage(), 932);
        records = Write(drawing, 0x0500);
    }
    const std::vector<std::uint16_t> ids(6, 0x1C);
    ASSERT_EQ(Ids(records), ids);
    struct Expected {
        std::uint16_t row, column, count;
        std::size_t bytes;
    };
    const Expected expected[] = {
        {0, 0, 2048, 2048},      // fills one record
        {1, 2, 5000, 2048},      // the count of the whole text
        {0xFFFF, 0, 2048, 2048}, // then each piece's own
        {0xFFFF, 0, 904, 904},   //
        {2, 0, 2201, 2047},      // 'a' and 1023 characters of two bytes
        {0xFFFF, 0, 154, 154},   // the other 77
    };
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto& d = records[i].data;
        EXPECT_EQ(U16(d, 0), expected[i].row) << i;
        EXPECT_EQ(U16(d, 2), expected[i].column) << i;
        EXPECT_EQ(U16(d, 4), expected[i].count) << i;
        EXPECT_EQ(d.size(), 6 + expected[i].bytes) << i;
    }
    EXPECT_EQ(ToHex({records[5].data.begin() + 6, records[5].data.begin() + 8}), "93 FA")
        << "a whole character";
}

TEST(SheetDrawing, LongShapeRecordsAndTextsContinueAndReadBack)
{
    TMSODrawingGroup group;
    TMsoDrawing drawing(group, 1);
    TMSOShapeTextBox* box = drawing.AddNoteBox(2, 2);
    std::u16string text;
    for (int i = 0; i < 10000; ++i)
        text += static_cast<char16_t>(u'a' + i % 26);
    box->text = text;
    auto big = std::make_unique<TXLSBlob>();
    for (int i = 0; i < 10000; ++i)
        big->AddByte(static_cast<std::uint8_t>(i));
    box->Opt().SetComplex(0x0380, std::move(big));
    const auto records = Write(drawing);
    for (const auto& r : records)
        EXPECT_LE(r.data.size(), 8224u);
    const std::vector<std::uint16_t> expected = {0xEC, 0x3C, 0x5D, 0xEC, 0x1B6, 0x3C, 0x3C, 0x3C, 0x3C, 0x1C};
    ASSERT_EQ(Ids(records), expected) << "drawing data and text over one record continue";
    for (int piece : {5, 6, 7})
        EXPECT_EQ(records[piece].data[0], 1) << "each text piece starts with its option byte";

    TMsoDrawing read(group, 2);
    const auto results = Replay(read, records);
    for (int r : results)
        EXPECT_EQ(r, 1);
    ASSERT_EQ(read.Comments().Count(), 1);
    EXPECT_EQ(read.Comments().Get(1)->GetText(), text);
    EXPECT_EQ(read.Comments().Get(1)->Box()->Opt().Find(0x0380)->data->GetLength(), 10000u);
}

TEST(SheetDrawing, NotesAndPicturesReadBackAndWriteAgainByteForByte)
{
    TMSODrawingGroup group;
    TMsoDrawing drawing(group, 1);
    TXLSComment* note = drawing.Comments().FindOrAdd(4, 2);
    note->SetText(u"Первая строка\nsecond line 日本");
    note->SetAuthor(u"Jürgen Ω");
    TXLSComment* shown = drawing.Comments().FindOrAdd(0, 5);
    shown->SetText(u"always shown");
    shown->SetVisible(true);
    const auto png = Png(7);
    TMSOShapePictureFrame* frame = drawing.AddPictureFrame(10, 3, msoPicturePNG, png.data(), 64);
    ASSERT_NE(frame, nullptr);
    EXPECT_DOUBLE_EQ(frame->width, 30.0) << "40 pixels at 96 dpi";
    EXPECT_DOUBLE_EQ(frame->height, 15.0);
    const auto records = Write(drawing);
    TXLSBlobList groupRecords;
    group.WriteRecords(groupRecords, 8224);

    // Read as a reader would: the group first, then the sheet's records.
    TMSODrawingGroup readGroup;
    TXLSBlobList groupBody;
    for (const auto& r : RecordsOf(groupRecords)) {
        auto blob = std::make_unique<TXLSBlob>();
        blob->AddBytes(r.data.data(), static_cast<std::uint32_t>(r.data.size()));
        groupBody.AddPiece(std::move(blob));
    }
    ASSERT_EQ(readGroup.ReadRecords(groupBody), 1);
    TMsoDrawing read(readGroup, 1);
    for (int r : Replay(read, records))
        EXPECT_EQ(r, 1);
    ASSERT_EQ(read.Comments().Count(), 2);
    const TXLSComment* n = read.Comments().Find(4, 2);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->GetText(), u"Первая строка\nsecond line 日本");
    EXPECT_EQ(n->GetAuthor(), u"Jürgen Ω");
    EXPECT_FALSE(n->GetVisible());
    ASSERT_NE(read.Comments().Find(0, 5), nullptr);
    EXPECT_TRUE(read.Comments().Find(0, 5)->GetVisible());
    ASSERT_EQ(read.Pictures().Count(), 1);
    EXPECT_EQ(read.Pictures().Get(1)->Row(), 10);
    EXPECT_EQ(read.Pictures().Get(1)->Column(), 3);
    ASSERT_NE(read.Pictures().Get(1)->Picture(), nullptr);
    EXPECT_EQ(read.Pictures().Get(1)->Picture()->data->Bytes(), png);
    EXPECT_NEAR(read.Pictures().Get(1)->Frame()->width, 30.0, 0.1);

    // The ids read are kept, so the second write is the first one.
    const auto again = Write(read);
    ASSERT_EQ(again.size(), records.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(ToHex(again[i].data), ToHex(records[i].data)) << "record " << i;
}

TEST(SheetDrawing, MalformedRecordsFailWithoutCrashingAndKeepWhatWasRead)
{
    TMSODrawingGroup group;
    TMsoDrawing source(group, 1);
    source.AddNoteBox(0, 0)->text = u"first";
    source.AddNoteBox(1, 0)->text = u"second";
    source.AddNoteBox(2, 0)->text = u"third";
    const auto good = Write(source);
    // Per note: MSODRAWING, OBJ, MSODRAWING, TXO, two CONTINUE records; then the three NOTE records.
    ASSERT_EQ(good.size(), 21u);
    ASSERT_EQ(good[6].id, 0xEC);

    struct Defect {
        const char* name;
        std::function<void(std::vector<DrawingRecord>&)> spoil;
    };
    const Defect defects[] = {
        {"OBJ without its common part, then the next shape",
         [](auto& r) { r[7].data = HexBytes("00 00 00 00"); }},
        {"anchor of 17 bytes",
         [](auto& r) {
             auto& d = r[6].data;
             const std::size_t at = d.size() - 8 - 26;
             d[at + 4] = 17;
         }},
        {"shape record of 4 bytes", [](auto& r) { r[6].data[8 + 4] = 4; }},
        {"drawing data cut short", [](auto& r) { r[6].data.resize(20); }},
        {"TXO cut short", [](auto& r) { r[9].data.resize(6); }},
        {"NOTE naming no note", [](auto& r) { r[19].data[6] = 99; }},
        {"NOTE author longer than the record", [](auto& r) { r[19].data[8] = 200; }},
    };
    for (const auto& d : defects) {
        auto records = good;
        d.spoil(records);
        TMsoDrawing read(group, 2);
        const auto results = Replay(read, records);
        EXPECT_NE(std::find(results.begin(), results.end(), -1), results.end()) << d.name;
        ASSERT_GE(read.Comments().Count(), 1) << d.name;
        EXPECT_EQ(read.Comments().Get(1)->GetText(), u"first") << d.name;
    }
}

TEST(SheetDrawing, AutofilterDropDownIsAComboBoxOverItsCell)
{
    TMSODrawingGroup group;
    TMsoDrawing drawing(group, 1);
    drawing.AddComboBox(4, 2);
    const auto records = Write(drawing);
    const std::vector<std::uint16_t> expected = {0xEC, 0x5D};
    ASSERT_EQ(Ids(records), expected);
    const auto& d = records[0].data;
    const std::size_t anchor = d.size() - 8 - 26 + 8;
    EXPECT_EQ(ToHex({d.begin() + anchor + 2, d.begin() + anchor + 18}),
              "02 00 00 00 04 00 00 00 03 00 00 00 05 00 00 00")
        << "column 2 to 3, row 4 to 5, no offsets";
    EXPECT_EQ(ToHex(records[1].data),
              "15 00 12 00 14 00 01 00 21 01 00 00 00 00 00 00 00 00 00 00 00 00 "
              "0C 00 14 00 00 00 00 00 00 00 00 00 64 00 01 00 0A 00 00 00 10 00 01 00 "
              "13 00 EE 1F 00 00 00 00 04 00 01 03 00 00 02 00 08 00 A2 00 00 00 00 00")
        << "ftCmo, default ftSbs, default ftLbsData, no ftEnd";

    TMsoDrawing read(group, 2);
    for (int r : Replay(read, records))
        EXPECT_EQ(r, 1);
    ASSERT_EQ(read.ShapeCount(), 1);
    ASSERT_EQ(read.Shape(0)->Kind(), TMsoShapeKind::ComboBox);
    const auto& combo = static_cast<const TMSOShapeComboBox&>(*read.Shape(0));
    EXPECT_TRUE(combo.autofilter);
    EXPECT_EQ(combo.row, 4);
    EXPECT_EQ(combo.column, 2);
    const auto again = Write(read);
    ASSERT_EQ(again.size(), 2u);
    std::string kept = ToHex(records[1].data);
    kept.replace(kept.find("13 00 EE 1F"), 11, "13 00 DE 1F");
    EXPECT_EQ(ToHex(again[1].data), kept) << "list data kept as read, under the length field of a read one";
}

namespace {

void PutU32(std::vector<std::uint8_t>& d, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        d.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t U32(const std::vector<std::uint8_t>& d, std::size_t at)
{
    return U16(d, at) | static_cast<std::uint32_t>(U16(d, at + 2)) << 16;
}

} // namespace

// Files write container records with a version of 0 as well as 0xF: a container is one by its type,
// and the shapes in it are read.
TEST(SheetDrawing, ContainersAreKnownByTheirTypeWhateverTheirVersion)
{
    TMSODrawingGroup group;
    TMsoDrawing source(group, 1);
    source.AddNoteBox(3, 1)->text = u"note";
    const auto png = Png(1);
    ASSERT_NE(source.AddPictureFrame(10, 3, msoPicturePNG, png.data(), 64), nullptr);
    const auto good = Write(source);
    // MSODRAWING (containers and the note), OBJ, MSODRAWING (text box), TXO, 2 CONTINUE; then the
    // picture's MSODRAWING and OBJ; NOTE.
    const std::vector<std::uint16_t> ids = {0xEC, 0x5D, 0xEC, 0x1B6, 0x3C, 0x3C, 0xEC, 0x5D, 0x1C};
    ASSERT_EQ(Ids(good), ids);
    struct Case {
        const char* container;
        std::size_t record, at;
    };
    const Case cases[] = {{"DgContainer", 0, 0},
                          {"SpgrContainer", 0, 24},
                          {"patriarch's SpContainer", 0, 32},
                          {"note's SpContainer", 0, 80},
                          {"picture's SpContainer", 6, 0}};
    for (const Case& c : cases) {
        auto records = good;
        ASSERT_EQ(records[c.record].data.at(c.at), 0x0F) << c.container;
        ASSERT_EQ(records[c.record].data.at(c.at + 3), 0xF0) << c.container;
        records[c.record].data[c.at] = 0x00;
        TMsoDrawing read(group, 2);
        for (int r : Replay(read, records))
            EXPECT_EQ(r, 1) << c.container;
        ASSERT_EQ(read.Comments().Count(), 1) << c.container;
        EXPECT_EQ(read.Comments().Get(1)->GetText(), u"note") << c.container;
        ASSERT_EQ(read.Pictures().Count(), 1) << c.container;
        EXPECT_EQ(read.Pictures().Get(1)->Row(), 10) << c.container;
    }
}

// A group as Excel writes one: the group's container and its own shape in one MSODRAWING, each shape
// in it in an MSODRAWING of its own, so the container runs over several records. The shapes in the
// group are passed over; a picture and a note after it are read, and the drawing keeps the file's
// last shape id.
TEST(SheetDrawing, ShapesAfterAGroupAreRead)
{
    TMSODrawingGroup group;
    TMsoDrawing source(group, 1);
    const auto png = Png(2);
    ASSERT_NE(source.AddPictureFrame(1, 1, msoPicturePNG, png.data(), 64), nullptr);
    ASSERT_NE(source.AddPictureFrame(1, 4, msoPicturePNG, png.data(), 64), nullptr);
    ASSERT_NE(source.AddPictureFrame(10, 2, msoPicturePNG, png.data(), 64), nullptr);
    source.AddNoteBox(3, 6)->text = u"after the group";
    const auto written = Write(source);
    ASSERT_EQ(written.size(), 13u);

    // The first two pictures go into a group: its container header and its own shape (Spgr and a
    // shape record) follow the drawing's headers, with an OBJ of the group after them.
    std::vector<std::uint8_t> head(written[0].data.begin(), written[0].data.begin() + 80);
    const std::vector<std::uint8_t> first(written[0].data.begin() + 80, written[0].data.end());
    const std::vector<std::uint8_t> groupShape =
        HexBytes("0F 00 04 F0 28 00 00 00  01 00 09 F0 10 00 00 00  00000000 00000000 00000000 00000000 "
                 "02 00 0A F0 08 00 00 00  10 04 00 00  01 02 00 00");
    std::vector<std::uint8_t> groupHeader = HexBytes("0F 00 03 F0 00 00 00 00");
    PutU32(groupHeader, 4,
           static_cast<std::uint32_t>(groupShape.size() + first.size() + written[2].data.size()));
    const auto added = static_cast<std::uint32_t>(groupHeader.size() + groupShape.size());
    PutU32(head, 4, U32(head, 4) + added);   // DgContainer
    PutU32(head, 28, U32(head, 28) + added); // the drawing's SpgrContainer
    PutU32(head, 20, 0x0409);                // Dg: the last shape id, of a shape the reader drops
    head.insert(head.end(), groupHeader.begin(), groupHeader.end());
    head.insert(head.end(), groupShape.begin(), groupShape.end());
    std::vector<DrawingRecord> records = {
        {0xEC, head},
        {0x5D, HexBytes("15 00 12 00 00 00 09 00 11 60 00000000 00000000 00000000 00 00 00 00")},
        {0xEC, first}};
    records.insert(records.end(), written.begin() + 1, written.end());

    TMsoDrawing read(group, 2);
    for (int r : Replay(read, records))
        EXPECT_EQ(r, 1);
    EXPECT_EQ(read.ShapeCount(), 2);
    ASSERT_EQ(read.Pictures().Count(), 1);
    EXPECT_EQ(read.Pictures().Get(1)->Row(), 10);
    EXPECT_EQ(read.Pictures().Get(1)->Column(), 2);
    ASSERT_EQ(read.Comments().Count(), 1);
    EXPECT_EQ(read.Comments().Get(1)->GetText(), u"after the group");
    // a save writes the file's last shape id, as a save of that save does
    const auto again = Write(read);
    ASSERT_FALSE(again.empty());
    EXPECT_EQ(U32(again[0].data, 20), 0x0409u);
}

// A note read keeps the box its file gave it, so a save of a save writes the same anchor, also beside
// columns whose widths put the box's start between two anchor units; a box a file put past the
// sheet's last column is placed beside its cell. A note moved with its cell takes its box along; a
// new note is placed beside its cell.
TEST(SheetDrawing, NotesReadKeepTheirBoxes)
{
    // columns L and M, right of K14, of 36.95 and 10 mm
    TXLSDrawingGeometry geometry = TXLSDrawingGeometry::Default();
    const auto standard = geometry.columnPoints;
    geometry.columnPoints = [standard](int column) {
        return column == 11 ? 36.95 / 25.4 * 72 : column == 12 ? 10 / 25.4 * 72 : standard(column);
    };
    TMSODrawingGroup group;
    TMsoDrawing source(group, 1, geometry);
    source.AddNoteBox(13, 10)->text = u"K14";
    source.AddNoteBox(0, 255)->text = u"IV1";
    const auto first = Write(source);
    ASSERT_EQ(first.size(), 14u);

    // the box of IV1 in column 256, as LibreOffice writes it
    auto file = first;
    std::vector<std::uint8_t>& iv1 = file[6].data;
    const std::size_t anchor = iv1.size() - 8 - 26 + 8;
    ASSERT_LT(U16(iv1, anchor + 2), 255) << "the box left of IV1";
    iv1[anchor + 2] = iv1[anchor + 10] = 0;
    iv1[anchor + 3] = iv1[anchor + 11] = 1;
    TMsoDrawing read(group, 2, geometry);
    for (int r : Replay(read, file))
        EXPECT_EQ(r, 1);
    const auto second = Write(read);
    ASSERT_EQ(Ids(second), Ids(first));
    for (std::size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(ToHex(second[i].data), ToHex(first[i].data)) << "record " << i;

    const TMsoFbtClientAnchor before = read.Comments().Find(13, 10)->Box()->Anchor();
    read.Comments().MoveInRect(0, 0, 1, 2, 255, 65535);
    read.Comments().FindOrAdd(0, 0)->SetText(u"new");
    const auto third = Write(read);
    TMsoDrawing again(group, 3, geometry);
    Replay(again, third);
    ASSERT_NE(again.Comments().Find(15, 11), nullptr);
    const TMsoFbtClientAnchor moved = again.Comments().Find(15, 11)->Box()->Anchor();
    EXPECT_EQ(moved.row1, before.row1 + 2);
    EXPECT_EQ(moved.col2, before.col2 + 1);
    EXPECT_EQ(moved.dx1, before.dx1);
    EXPECT_EQ(moved.dx2, before.dx2);
    EXPECT_EQ(moved.dy2, before.dy2);
    ASSERT_NE(again.Comments().Find(0, 0), nullptr);
    const TMsoFbtClientAnchor placed = again.Comments().Find(0, 0)->Box()->Anchor();
    EXPECT_EQ(placed.col1, 1) << "right of A1";
    EXPECT_GT(placed.col2, placed.col1);
}

namespace {

// Gives the client anchors of the records, in order, the values col1, dx1, row1, dy1, col2, dx2,
// row2, dy2.
void SetAnchors(std::vector<DrawingRecord>& records, const std::vector<std::array<int, 8>>& anchors)
{
    const std::vector<std::uint8_t> header = HexBytes("00 00 10 F0 12 00 00 00");
    std::size_t next = 0;
    for (DrawingRecord& r : records) {
        if (r.id != 0x00EC)
            continue;
        for (auto at = r.data.begin(); next < anchors.size();) {
            at = std::search(at, r.data.end(), header.begin(), header.end());
            if (at == r.data.end())
                break;
            const auto body = static_cast<std::size_t>(at - r.data.begin()) + 8;
            for (std::size_t i = 0; i < 8; ++i) {
                r.data.at(body + 2 + 2 * i) = static_cast<std::uint8_t>(anchors[next][i]);
                r.data.at(body + 3 + 2 * i) = static_cast<std::uint8_t>(anchors[next][i] >> 8);
            }
            ++next;
            at += 26;
        }
    }
    ASSERT_EQ(next, anchors.size());
}

} // namespace

// Anchors come back as read, also where a corner lies on a cell edge or at an offset of a whole cell
// (1024 or 256), as long as neither the shape nor the columns and rows under it change; pictures,
// check boxes and charts alike. A shape made bigger, or over a column made wider, is placed again
// from its top-left corner and its size.
TEST(SheetDrawing, AnchorsComeBackAsReadUnlessTheShapeOrItsCellsChange)
{
    const std::vector<std::array<int, 8>> file = {
        {7, 0, 1, 0, 9, 0, 5, 0},           // every corner on a cell edge
        {7, 0, 1, 0, 8, 1024, 4, 256},      // the same corners as the far edges of cells
        {1, 100, 14, 50, 3, 1023, 17, 255}, // just before an edge
        {5, 512, 14, 128, 7, 512, 18, 128}, // inside cells
        {3, 0, 5, 0, 1, 0, 2, 0},           // corners out of order
        {1, 0, 20, 0, 4, 0, 30, 0},         // a check box on cell edges
        {1, 0, 31, 0, 4, 0, 41, 0},         // a chart on cell edges
    };
    auto widths = std::make_shared<std::vector<double>>(256, TXLSDrawingGeometry::Default().columnPoints(0));
    TXLSDrawingGeometry geometry = TXLSDrawingGeometry::Default();
    geometry.columnPoints = [widths](int column) { return (*widths)[static_cast<std::size_t>(column)]; };

    std::vector<DrawingRecord> records = HostControlRecords(static_cast<int>(file.size()));
    ASSERT_EQ(records.size(), 2 * file.size());
    records[11].data.at(4) = objCheckBox;
    records[13].data.at(4) = objChart;
    SetAnchors(records, file);
    TMSODrawingGroup group;
    TMsoDrawing read(group, 1, geometry);
    for (int r : Replay(read, records))
        EXPECT_EQ(r, 1);
    ASSERT_EQ(read.ShapeCount(), static_cast<int>(file.size()));
    EXPECT_EQ(read.Shape(5)->Kind(), TMsoShapeKind::CheckBox);
    EXPECT_EQ(read.Shape(6)->Kind(), TMsoShapeKind::Chart);
    EXPECT_EQ(AnchorsOf(Write(read)), file);
    EXPECT_EQ(AnchorsOf(Write(read)), file) << "the second save";

    read.Shape(3)->width += 20;
    (*widths)[8] *= 1.5; // under the first two
    const auto changed = AnchorsOf(Write(read));
    ASSERT_EQ(changed.size(), file.size());
    for (std::size_t i : {0u, 1u, 3u}) {
        EXPECT_NE(changed[i], file[i]) << i;
        EXPECT_EQ(std::vector<int>(changed[i].begin(), changed[i].begin() + 4),
                  std::vector<int>(file[i].begin(), file[i].begin() + 4))
            << i << ": the top-left corner stays";
    }
    EXPECT_EQ(changed[0][4], 8) << "the picture's right edge inside the wider column";
    for (std::size_t i : {2u, 4u, 5u, 6u})
        EXPECT_EQ(changed[i], file[i]) << i;
}

// A new picture that fills whole columns and rows ends at the start of the next cell.
TEST(SheetDrawing, NewPictureOnCellEdgesEndsAtTheNextCell)
{
    const double column = TXLSDrawingGeometry::Default().columnPoints(0);
    TMSODrawingGroup group;
    TMsoDrawing drawing(group, 1);
    const auto png = Png(3);
    ASSERT_NE(drawing.AddPictureFrame(1, 7, msoPicturePNG, png.data(), 64, 2 * column, 4 * 12.75), nullptr);
    ASSERT_NE(drawing.AddPictureFrame(0, 254, msoPicturePNG, png.data(), 64, 2 * column, 12.75), nullptr);
    const std::vector<std::array<int, 8>> expected = {{7, 0, 1, 0, 9, 0, 5, 0}, {254, 0, 0, 0, 255, 1023, 1, 0}};
    EXPECT_EQ(AnchorsOf(Write(drawing)), expected) << "the last column ends inside it";
}

// An autofilter's arrow is known by its options or, as POI writes them without that bit, by the kind
// of its list; the sheet is told of each. A combo box of a plain list stays a combo box.
TEST(SheetDrawing, AutofilterArrowsAreKnownByTheirOptionsOrTheirList)
{
    TMSODrawingGroup group;
    TMsoDrawing source(group, 1);
    source.AddComboBox(0, 0);
    source.AddComboBox(0, 3);
    const auto written = Write(source);
    ASSERT_EQ(Ids(written), (std::vector<std::uint16_t>{0xEC, 0x5D, 0xEC, 0x5D}));
    const struct {
        const char* name;
        std::uint16_t options;
        std::uint8_t list;
        bool arrow;
    } cases[] = {
        {"as Excel writes them", 0x0121, 3, true},
        {"as POI writes them", 0x2001, 3, true},
        {"a plain drop-down list", 0x2001, 1, false},
    };
    for (const auto& c : cases) {
        auto records = written;
        for (std::size_t obj : {1u, 3u}) {
            std::vector<std::uint8_t>& d = records[obj].data;
            d.at(8) = static_cast<std::uint8_t>(c.options);
            d.at(9) = static_cast<std::uint8_t>(c.options >> 8);
            const std::vector<std::uint8_t> lbs = HexBytes("13 00 EE 1F");
            const auto at = std::search(d.begin(), d.end(), lbs.begin(), lbs.end());
            ASSERT_NE(at, d.end());
            *(at + 4 + 7) = c.list;
        }
        TMsoDrawing read(group, 2);
        std::vector<int> told;
        read.onDropDown = [&](TMSOShapeComboBox& box) { told.push_back(box.column); };
        for (int r : Replay(read, records))
            EXPECT_EQ(r, 1) << c.name;
        ASSERT_EQ(read.ShapeCount(), 2) << c.name;
        EXPECT_EQ(static_cast<const TMSOShapeComboBox*>(read.Shape(1))->autofilter, c.arrow) << c.name;
        EXPECT_EQ(told, (c.arrow ? std::vector<int>{0, 3} : std::vector<int>{})) << c.name;
    }
}

// A picture frame whose picture the store lacks loses the property that names it, and gains it when it
// shows a picture again: the lengths of the drawing's containers count the properties written.
TEST(SheetDrawing, ContainerLengthsCountThePicturePropertiesWritten)
{
    TMSODrawingGroup group;
    TMsoDrawing source(group, 1);
    const auto png = Png(4);
    ASSERT_NE(source.AddPictureFrame(1, 1, msoPicturePNG, png.data(), 64), nullptr);
    source.AddNoteBox(3, 4)->text = u"between";
    ASSERT_NE(source.AddPictureFrame(8, 1, msoPicturePNG, png.data(), 64), nullptr);
    const auto records = Write(source);
    ASSERT_EQ(ContainerLengthsMismatch(records), "");

    TMSODrawingGroup empty;
    TMsoDrawing read(empty, 1);
    Replay(read, records);
    ASSERT_EQ(read.Pictures().Count(), 2);
    EXPECT_EQ(read.Pictures().Get(1)->Picture(), nullptr);
    const auto without = Write(read);
    EXPECT_EQ(ContainerLengthsMismatch(without), "");
    EXPECT_EQ(DrawingBytes(without).size() + 2 * 6, DrawingBytes(records).size());

    TMSOPicture* picture = empty.AddPicture(msoPicturePNG, png.data(), 64);
    for (int i = 1; i <= 2; ++i)
        read.Pictures().Get(i)->Frame()->picture = picture;
    const auto with = Write(read);
    EXPECT_EQ(ContainerLengthsMismatch(with), "");
    EXPECT_EQ(DrawingBytes(with).size(), DrawingBytes(records).size());
}

// A note's shape that no NOTE record ties to a cell is kept as a shape, as read: no cell gets a note
// and no NOTE record is written for it.
TEST(SheetDrawing, NoteShapeWithoutNoteRecordStaysAShapeOnly)
{
    TMSODrawingGroup group;
    TMsoDrawing source(group, 1);
    source.AddNoteBox(3, 1)->text = u"without NOTE";
    source.AddNoteBox(5, 2)->text = u"with NOTE";
    auto records = Write(source);
    ASSERT_EQ(records.back().id, 0x001C);
    ASSERT_EQ(records[records.size() - 2].id, 0x001C);
    records.erase(records.end() - 2);

    TMsoDrawing read(group, 2);
    for (int r : Replay(read, records))
        EXPECT_EQ(r, 1);
    EXPECT_EQ(read.ShapeCount(), 2);
    ASSERT_EQ(read.Comments().Count(), 1);
    EXPECT_EQ(read.Comments().Get(1)->GetText(), u"with NOTE");
    EXPECT_EQ(read.Comments().Find(0, 0), nullptr);
    const auto again = Write(read);
    ASSERT_EQ(Ids(again), Ids(records));
    for (std::size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(ToHex(again[i].data), ToHex(records[i].data)) << "record " << i;
}
