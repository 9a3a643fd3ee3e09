/*
 * Checks the data a workbook's drawings share: the clusters of shape ids, the picture store and
 * the MSODRAWINGGROUP record that carries both. The tests fill a TMSODrawingGroup, write it and
 * compare bytes at fixed offsets, or strip the record headers with Bodies and read the pieces into
 * a second group. Shape ids are assigned before writing: ResetIds on the group, then
 * AssignShapeIds on one drawing after another. Malformed input is made by hand or by changing one
 * field of good output, and the result of ReadRecords and the pictures left in the store show how
 * it was taken.
 */
#include "xls/drawing/DrawingGroup.h"
#include "xls/drawing/MD4.h"
#include "xls/drawing/SheetDrawing.h"

#include "../HexBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Steps by 31 from the seed, modulo 256: Data(3, 1) is 1, 32, 63. As 31 is odd, the bytes repeat
// after 256 positions and not sooner, so data shifted by fewer bytes than that compares unequal,
// and two seeds give two different pictures.
std::vector<std::uint8_t> Data(std::size_t n, std::uint8_t seed)
{
    std::vector<std::uint8_t> d(n);
    for (std::size_t i = 0; i < n; ++i)
        d[i] = static_cast<std::uint8_t>(seed + i * 31);
    return d;
}

// The MSODRAWINGGROUP record body with its CONTINUE pieces, as a reader hands them over.
TXLSBlobList Bodies(const TXLSBlobList& records)
{
    const auto bytes = records.Bytes();
    TXLSBlobList bodies;
    // A record is a two-byte id, a two-byte length, low byte first, and the body. The id is not
    // looked at, so the group record and its CONTINUE records become one piece each, in file
    // order. The length is used unchecked, so the list has to hold whole records, as WriteRecords
    // leaves them.
    for (std::size_t at = 0; at + 4 <= bytes.size();) {
        const std::size_t length = bytes[at + 2] | bytes[at + 3] << 8;
        auto body = std::make_unique<TXLSBlob>(static_cast<std::uint32_t>(length));
        body->AddBytes(bytes.data() + at + 4, static_cast<std::uint32_t>(length));
        bodies.AddPiece(std::move(body));
        at += 4 + length;
    }
    return bodies;
}

} // namespace

TEST(DrawingGroup, EmptyGroupIsContainerOptAndSplitMenuColors)
{
    TMSODrawingGroup group;
    // The container header (8), an empty OPT (8) and the colours (8 + 16) make 40. GetSize leaves
    // out the 4-byte record header, and the container's own length of 32 leaves out its header
    // too. Without drawings or pictures there is neither a Dgg nor a store.
    EXPECT_EQ(group.GetSize(), 40u);
    TXLSBlobList list;
    ASSERT_EQ(group.WriteRecords(list, 8224), 1);
    EXPECT_EQ(ToHex(list.Bytes()), "EB 00 28 00 "             // MSODRAWINGGROUP, 40 bytes
                                   "0F 00 00 F0 20 00 00 00 " // DggContainer
                                   "03 00 0B F0 00 00 00 00 " // empty OPT
                                   "40 00 1E F1 10 00 00 00 " // SplitMenuColors
                                   "0D 00 00 08 0C 00 00 08 17 00 00 08 F7 00 00 10");
}

TEST(DrawingGroup, ShapeIdsComeInClustersOf1024PerDrawing)
{
    TMSODrawingGroup group;
    TMsoDrawing first(group, 1), second(group, 2);
    std::vector<TMSOShapeTextBox*> boxes;
    // The patriarch takes an id as well, so 1024 notes make 1025 shapes, one more than a cluster
    // holds.
    for (int i = 0; i < 1024; ++i)
        boxes.push_back(first.AddNoteBox(i, 0));
    second.AddNoteBox(0, 0);
    group.ResetIds();
    // The order of these two calls decides which drawing gets which cluster: the first takes 1024
    // to 2047 and begins the one at 2048, so the second starts at 3072 although 2049 to 3071 are
    // unused.
    first.AssignShapeIds();
    second.AssignShapeIds();
    EXPECT_EQ(first.DrawingId(), 1);
    EXPECT_EQ(first.PatriarchId(), 1024u);
    EXPECT_EQ(boxes[0]->Sp().shapeId, 1025u);
    EXPECT_EQ(boxes[1022]->Sp().shapeId, 2047u);
    EXPECT_EQ(boxes[1023]->Sp().shapeId, 2048u) << "the drawing's 1025th shape opens its second cluster";
    EXPECT_EQ(second.DrawingId(), 2);
    EXPECT_EQ(second.PatriarchId(), 3072u) << "the second drawing's cluster comes after the first's two";
    // A cluster's count includes the patriarch: 1024 and 1 for the first drawing. The second has
    // its patriarch at 3072 and its note at 3073, the largest id, which brings the saved shapes to
    // 1025 + 2 = 1027.
    const auto& clusters = group.Dgg().Clusters();
    ASSERT_EQ(clusters.size(), 3u);
    EXPECT_EQ(clusters[0].drawingId, 1u);
    EXPECT_EQ(clusters[0].used, 1024u);
    EXPECT_EQ(clusters[1].drawingId, 1u);
    EXPECT_EQ(clusters[1].used, 1u);
    EXPECT_EQ(clusters[2].drawingId, 2u);
    EXPECT_EQ(group.Dgg().MaxShapeId(), 3073u);
    EXPECT_EQ(group.Dgg().SavedShapes(), 1027u);
    EXPECT_EQ(group.Dgg().SavedDrawings(), 2u);

    TXLSBlobList list;
    group.WriteRecords(list, 8224);
    // Offset 12 skips the record header (4) and the container header (8). The Dgg's length is 16 +
    // 3 * 8 = 40 (0x28); the slice ends after the fixed 16 bytes: 0x0C02 is 3074, then 4, 0x0403
    // is 1027 shapes, and 2 drawings.
    const auto bytes = list.Bytes();
    // Dgg after the container header: spidMax = largest id + 1, cidcl = clusters + 1.
    EXPECT_EQ(ToHex({bytes.begin() + 12, bytes.begin() + 36}),
              "00 00 06 F0 28 00 00 00 02 0C 00 00 04 00 00 00 03 04 00 00 02 00 00 00");

    // A second save keeps every id; a released drawing's clusters are never matched again.
    group.ResetIds();
    first.AssignShapeIds();
    EXPECT_EQ(boxes[0]->Sp().shapeId, 1025u);
    EXPECT_EQ(group.Dgg().Clusters().size(), 3u);
    // The released cluster stays in the list with drawing id 0. A cluster's place determines its
    // ids, the first covering 1024 to 2047, so taking one out would shift the ids of those behind
    // it.
    group.ReleaseDrawing(2);
    EXPECT_EQ(group.Dgg().Clusters()[2].drawingId, 0u);
}

TEST(PictureStore, EntryLayoutByPictureType)
{
    TMSODrawingGroup group;
    const auto jpeg = Data(100, 1);
    const auto wmf = Data(60, 2);
    TMSOPicture* j = group.AddPicture(msoPictureJPEG, jpeg.data(), 100);
    TMSOPicture* w = group.AddPicture(msoPictureWMF, wmf.data(), 60);
    ASSERT_TRUE(j && w);
    // An entry is its header (8), a fixed part (36), the blip's header (8), a prefix and the data.
    // The prefix of a JPEG is 17 bytes, a 16-byte identifier and one more; that of a WMF is 50,
    // the identifier and 34 bytes of metafile header.
    EXPECT_EQ(j->EntrySize(), 8u + 36 + 8 + 17 + 100);
    EXPECT_EQ(w->EntrySize(), 8u + 36 + 8 + 50 + 60);
    TXLSBlob blob;
    j->WriteTo(blob);
    const auto b = blob.Bytes();
    EXPECT_EQ(ToHex({b.begin(), b.begin() + 8}), "52 00 07 F0 A1 00 00 00")
        << "BSE: version 2, JPEG, 36+8+17+100";
    EXPECT_EQ(b[8], 5);
    EXPECT_EQ(b[9], 5);
    EXPECT_EQ(ToHex({b.begin() + 10, b.begin() + 26}), ToHex({j->id.begin(), j->id.end()}));
    // The size field lies 20 bytes into the entry's body and counts the blip with its header: 8 +
    // 17 + 100 = 125, or 0x7D.
    EXPECT_EQ(ToHex({b.begin() + 28, b.begin() + 36}), "7D 00 00 00 01 00 00 00")
        << "size = blip + 8, cRef 1";
    // The blip begins at 8 + 36 = 44. Its first word, 0x46A0, holds the instance above four bits
    // of version, and 0x75 is 117.
    EXPECT_EQ(ToHex({b.begin() + 44, b.begin() + 52}), "A0 46 1D F0 75 00 00 00") << "blip 0x46A, 17 + 100";
    // The identifier is the MD4 digest of the picture data alone, without type or header, so equal
    // data gives an equal identifier.
    EXPECT_EQ(j->IdText(), TMD4Hash::HexText(TMD4Hash::Digest(jpeg.data(), 100)));
    TXLSBlob wb;
    w->WriteTo(wb);
    EXPECT_EQ(wb.GetDWord(48), 50u + 60) << "a metafile blip carries its 34-byte header";
    EXPECT_EQ(wb.GetWord(44), 0x2160);
}

TEST(PictureStore, SameDataIsOneEntry)
{
    TMSODrawingGroup group;
    const auto png = Data(40, 9);
    TMSOPicture* a = group.AddPicture(msoPicturePNG, png.data(), 40);
    TMSOPicture* b = group.AddPicture(msoPicturePNG, png.data(), 40);
    // The second call hands back the existing entry and raises its reference count, so one pointer
    // may stand for several uses.
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->refCount, 2u);
    EXPECT_EQ(group.Pictures().Count(), 1);
    // Refusals are null pointers: a PICT cannot be added, though one that is read from a file is
    // kept, and neither can a picture of zero bytes.
    EXPECT_EQ(group.AddPicture(msoPicturePICT, png.data(), 40), nullptr);
    EXPECT_EQ(group.AddPicture(msoPicturePNG, png.data(), 0), nullptr);
}

TEST(PictureStore, WrittenGroupReadsBackAcrossContinuePieces)
{
    TMSODrawingGroup group;
    TMsoDrawing drawing(group, 1);
    drawing.AddNoteBox(1, 1);
    // More than two records of 8224 bytes can hold, so both cuts fall inside the JPEG's data and
    // the EMF entry lies wholly in the last piece.
    const auto big = Data(20000, 3);
    const auto small = Data(10, 4);
    group.AddPicture(msoPictureJPEG, big.data(), 20000);
    group.AddPicture(msoPictureEMF, small.data(), 10);
    group.ResetIds();
    drawing.AssignShapeIds();
    TXLSBlobList list;
    group.WriteRecords(list, 8224);
    const auto bytes = list.Bytes();
    // GetSize counts the body without record headers, hence 4 bytes more for each of the three
    // records. The first CONTINUE starts at 4 + 8224 = 8228.
    EXPECT_EQ(bytes.size(), group.GetSize() + 4u * 3) << "a record and two CONTINUE pieces";
    EXPECT_EQ(bytes[8228], 0x3C);

    TMSODrawingGroup read;
    ASSERT_EQ(read.ReadRecords(Bodies(list)), 1);
    ASSERT_EQ(read.Pictures().Count(), 2);
    EXPECT_EQ(read.Pictures().Get(0)->type, msoPictureJPEG);
    EXPECT_EQ(read.Pictures().Get(0)->data->Bytes(), big);
    EXPECT_EQ(read.Pictures().Get(0)->IdText(), group.Pictures().Get(0)->IdText());
    EXPECT_EQ(read.Pictures().Get(1)->data->Bytes(), small);
    EXPECT_EQ(read.Dgg().Clusters().size(), 1u);
    EXPECT_EQ(read.Dgg().LastDrawingId(), 1);
    TXLSBlobList again;
    read.WriteRecords(again, 8224);
    // The Dgg's counters are counted again at each write; the store comes back byte for byte.
    const std::size_t store = 4 + 8 + 32;
    // The store begins after the record header (4), the container header (8) and a Dgg with one
    // cluster (8 + 16 + 8 = 32).
    const auto readBytes = again.Bytes();
    // Equal sizes are a precondition of the std::equal below, which reads as many bytes from the
    // second range as the first one has.
    ASSERT_EQ(readBytes.size(), bytes.size());
    EXPECT_TRUE(std::equal(bytes.begin() + store, bytes.end(), readBytes.begin() + store));
}

TEST(PictureStore, AnEntryThatCannotBeReadIsDroppedAlone)
{
    TMSODrawingGroup group;
    const auto a = Data(30, 1), b = Data(30, 2), c = Data(30, 3);
    group.AddPicture(msoPicturePNG, a.data(), 30);
    group.AddPicture(msoPicturePNG, b.data(), 30);
    group.AddPicture(msoPicturePNG, c.data(), 30);
    // Entry 1 has a good entry behind it and entry 2 is the last, so the reader has to both carry
    // on after a bad entry and end on one.
    for (int broken : {1, 2}) {
        TXLSBlobList list;
        group.WriteRecords(list, 8224);
        TXLSBlobList bodies = Bodies(list);
        // The entry's size field no longer matches its blip length.
        const std::uint32_t entryAt = 8 + 8 + static_cast<std::uint32_t>(broken) * (8 + 36 + 8 + 17 + 30);
        // The whole group is far below 8224 bytes, so the first piece holds all of it and offsets
        // in the body are offsets in this blob.
        TXLSBlob* body = bodies.GetBlob(0);
        // An entry is 99 bytes and the first starts at 16, after the container and store headers,
        // as no Dgg is written here. Entry 1 is at 115 and its size field at 115 + 8 + 20 = 143,
        // where 55 becomes 56.
        body->PutDWord(entryAt + 8 + 20, body->GetDWord(entryAt + 8 + 20) + 1);
        TMSODrawingGroup read;
        ASSERT_EQ(read.ReadRecords(bodies), 1) << "the last entry failing fails nothing else";
        ASSERT_EQ(read.Pictures().Count(), 2);
        EXPECT_EQ(read.Pictures().EntriesRead(), 3);
        // The dropped entry still occupies its position, as null, so the entries behind it do not
        // move up. EntriesRead includes it and Count does not.
        EXPECT_EQ(read.Pictures().AtPosition(broken), nullptr);
        EXPECT_EQ(read.Pictures().AtPosition(0)->data->Bytes(), a);
        EXPECT_EQ(read.Pictures().AtPosition(broken == 1 ? 2 : 1)->data->Bytes(), broken == 1 ? c : b);
    }
}

TEST(DrawingGroup, MalformedGroupsFailWithoutThrowing)
{
    // A result of 1 also covers a record that is passed over; -1 means the walk broke off. In the
    // third case the child claims 32 bytes where 8 are left in its container, and in the last a
    // store of 4 bytes cannot hold an 8-byte entry header.
    const struct {
        const char* name;
        const char* body;
        int result;
    } cases[] = {
        {"not a group container: ignored", "00 00 08 F0 00 00 00 00", 1},
        {"container longer than the record", "0F 00 00 F0 40 00 00 00", -1},
        {"child longer than its container",
         "0F 00 00 F0 10 00 00 00 00 00 06 F0 20 00 00 00 00 00 00 00 00 00 00 00", -1},
        {"Dgg too short", "0F 00 00 F0 0C 00 00 00 00 00 06 F0 04 00 00 00 01 00 00 00", -1},
        {"store entry header past the store", "0F 00 00 F0 0C 00 00 00 0F 00 01 F0 04 00 00 00 00 00 07 F0",
         -1},
    };
    for (const auto& c : cases) {
        const auto bytes = HexBytes(c.body);
        TXLSBlobList pieces;
        auto blob = std::make_unique<TXLSBlob>();
        blob->AddBytes(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        pieces.AddPiece(std::move(blob));
        TMSODrawingGroup group;
        EXPECT_EQ(group.ReadRecords(pieces), c.result) << c.name;
    }
}

namespace {

// Appends the low 16 bits, low byte first, and drops the rest, so callers can pass header words
// computed in wider types.
void Add16(std::vector<std::uint8_t>& d, std::uint32_t v)
{
    d.push_back(static_cast<std::uint8_t>(v));
    d.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Add32(std::vector<std::uint8_t>& d, std::uint32_t v)
{
    Add16(d, v & 0xFFFF);
    Add16(d, v >> 16);
}

// A store entry: BSE with the Windows and Mac types, then a blip of the record type and instance whose
// body is `blip`.
std::vector<std::uint8_t> Entry(std::uint8_t win32, std::uint8_t mac, std::uint16_t blipType,
                                std::uint16_t blipInstance, const std::vector<std::uint8_t>& blip)
{
    std::vector<std::uint8_t> d;
    // The version 2 fills the low four bits and the Windows type goes above it as the instance:
    // type 5 gives 0x52.
    Add16(d, 2 | win32 << 4);
    Add16(d, 0xF007);
    // This length covers the fixed part (36), the blip's header (8) and the blip. The size field
    // below says 8 + blip.size() and has to agree with it, or the reader drops the entry.
    Add32(d, static_cast<std::uint32_t>(36 + 8 + blip.size()));
    d.push_back(win32);
    d.push_back(mac);
    // A0 to AF is not computed from the picture, so the entry comes back unchanged only if the
    // identifier is kept as read.
    for (std::uint8_t i = 0; i < 16; ++i)
        d.push_back(static_cast<std::uint8_t>(0xA0 + i)); // the identifier
    Add16(d, 0x00FF);
    Add32(d, static_cast<std::uint32_t>(8 + blip.size()));
    Add32(d, 1);    // references
    Add32(d, 0);    // delay
    Add32(d, 0);    // usage, no name, two reserved bytes
    Add16(d, blipInstance << 4);
    Add16(d, blipType);
    Add32(d, static_cast<std::uint32_t>(blip.size()));
    d.insert(d.end(), blip.begin(), blip.end());
    return d;
}

std::vector<std::uint8_t> Concat(std::initializer_list<std::vector<std::uint8_t>> parts)
{
    std::vector<std::uint8_t> d;
    for (const auto& p : parts)
        d.insert(d.end(), p.begin(), p.end());
    return d;
}

} // namespace

// Entries of every blip kind come back byte for byte, also a PICT blip in an entry that says WMF or
// EMF for Windows (a picture made on a Mac), blips with a second identifier and kinds the library does
// not make; the data of the metafile and bitmap kinds is read.
TEST(PictureStore, BlipsOfEveryKindComeBackAsRead)
{
    const auto uid = Data(16, 9), uid2 = Data(16, 40);
    const auto header = Data(34, 70); // a metafile header
    const auto pict = Data(20, 3), jpeg = Data(12, 5), tiff = Data(9, 6);
    // The rows with a second identifier have an odd instance, 0x543 beside 0x542 and 0x46B beside
    // 0x46A, and 16 more bytes before the data. In the first two rows the expected type is that of
    // the blip, not the entry's Windows type.
    const struct {
        const char* name;
        std::vector<std::uint8_t> entry;
        std::uint8_t type;
        std::vector<std::uint8_t> data;
    } cases[] = {
        {"PICT in a WMF entry", Entry(msoPictureWMF, msoPicturePICT, 0xF01C, 0x542, Concat({uid, header, pict})),
         msoPicturePICT, pict},
        {"PICT in an EMF entry", Entry(msoPictureEMF, msoPicturePICT, 0xF01C, 0x542, Concat({uid, header, pict})),
         msoPicturePICT, pict},
        {"PICT with a second identifier",
         Entry(msoPicturePICT, msoPicturePICT, 0xF01C, 0x543, Concat({uid, uid2, header, pict})), msoPicturePICT,
         pict},
        {"JPEG with a second identifier",
         Entry(msoPictureJPEG, msoPictureJPEG, 0xF01D, 0x46B, Concat({uid, uid2, {0xFF}, jpeg})), msoPictureJPEG,
         jpeg},
        {"TIFF", Entry(17, 17, 0xF029, 0x6E4, Concat({uid, {0xFF}, tiff})), 17, tiff},
    };
    std::vector<std::uint8_t> store;
    for (const auto& c : cases)
        store.insert(store.end(), c.entry.begin(), c.entry.end());
    std::vector<std::uint8_t> body;
    Add16(body, 0xF);
    Add16(body, 0xF000);
    // The store with its header, then the 8 bytes of the OPT and the 8 + 16 of the colours. The
    // group has no Dgg, and writing must not add one.
    Add32(body, static_cast<std::uint32_t>(8 + store.size() + 8 + 24));
    // The low four bits, 0xF, mark a container and the instance is the number of entries: five
    // give 0x5F.
    Add16(body, static_cast<std::uint32_t>(0xF | std::size(cases) << 4));
    Add16(body, 0xF001);
    Add32(body, static_cast<std::uint32_t>(store.size()));
    body.insert(body.end(), store.begin(), store.end());
    const auto rest = HexBytes("03 00 0B F0 00 00 00 00 "                       // empty OPT
                               "40 00 1E F1 10 00 00 00 0D 00 00 08 0C 00 00 08 " // SplitMenuColors
                               "17 00 00 08 F7 00 00 10");
    body.insert(body.end(), rest.begin(), rest.end());

    TXLSBlobList pieces;
    auto blob = std::make_unique<TXLSBlob>();
    blob->AddBytes(body.data(), static_cast<std::uint32_t>(body.size()));
    pieces.AddPiece(std::move(blob));
    TMSODrawingGroup group;
    ASSERT_EQ(group.ReadRecords(pieces), 1);
    // The loop uses the picture's index for cases too, so a wrong count has to stop the test here.
    ASSERT_EQ(group.Pictures().Count(), static_cast<int>(std::size(cases)));
    for (int i = 0; i < group.Pictures().Count(); ++i) {
        const TMSOPicture& p = *group.Pictures().Get(i);
        EXPECT_EQ(p.type, cases[i].type) << cases[i].name;
        ASSERT_NE(p.data, nullptr) << cases[i].name;
        EXPECT_EQ(p.data->Bytes(), cases[i].data) << cases[i].name;
    }
    TXLSBlobList written;
    group.WriteRecords(written, 8224);
    const auto bytes = written.Bytes();
    ASSERT_GE(bytes.size(), 4u);
    // The five entries fit in one record, so skipping its 4-byte header leaves exactly the group's
    // body, with no CONTINUE header inside.
    EXPECT_EQ(ToHex({bytes.begin() + 4, bytes.end()}), ToHex(body));
}
