/*
 * Checks the single drawing records, the writer that cuts long records and the parser that walks
 * nested ones. Records are built through their classes and compared as hex, then read back from
 * bytes given as hex strings, where Pieces turns each string into one piece of a split record.
 * Failures come in two forms: the header, the property table and the parser return -1, while the
 * shape and anchor records throw EMsoDrawing. The parser reports what it meets through callbacks
 * and keeps its state between calls, so a container may end in a later call than it began.
 */
#include "xls/drawing/MsoRecords.h"
#include "xls/drawing/DrawingParser.h"

#include "../HexBytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each string becomes a piece of its own, so the place where a test splits the hex is the place
// where the data is cut.
TXLSBlobList Pieces(const std::vector<std::string>& hexPieces)
{
    TXLSBlobList list;
    for (const auto& hex : hexPieces) {
        const auto bytes = HexBytes(hex);
        auto blob = std::make_unique<TXLSBlob>(static_cast<std::uint32_t>(bytes.size()));
        blob->AddBytes(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        list.AddPiece(std::move(blob));
    }
    return list;
}

std::string Hex(const TMsoFbt& record)
{
    return ToHex(record.ToBlob()->Bytes());
}

} // namespace

TEST(MsoHeader, FieldsShareTheFirstWord)
{
    // The first word is the instance shifted left by four, with the version below it: 0x234 and
    // 0xF give 0x234F, stored as 4F 23. The top digit of 0x1234 does not fit and is lost.
    TMSOHeader h(0xF, 0x1234, 0xF004, 40);
    EXPECT_EQ(h.Version(), 0xF);
    EXPECT_EQ(h.Instance(), 0x234) << "cut to 12 bits";
    EXPECT_EQ(h.Type(), 0xF004);
    EXPECT_TRUE(h.IsContainer());
    TXLSBlob blob;
    h.WriteTo(&blob);
    EXPECT_EQ(ToHex(blob.Bytes()), "4F 23 04 F0 28 00 00 00");
    // A missing target is answered with 255, not with an exception or -1.
    EXPECT_EQ(h.WriteTo(nullptr), 255);
    TXLSBlobList pieces = Pieces({"4F 23", "04 F0 28 00 00 00"});
    std::uint32_t offset = 0;
    TMSOHeader read;
    ASSERT_EQ(read.Read(pieces, offset), 1) << "a header may straddle two pieces";
    EXPECT_EQ(offset, 8u);
    EXPECT_EQ(read.Instance(), 0x234);
    EXPECT_EQ(read.Length(), 40u);
    // The offset was moved to 8 by the successful read, which is the end of the data, so no second
    // header is left.
    EXPECT_EQ(read.Read(pieces, offset), -1);
}

TEST(MsoOpt, WritesPropertiesInAscendingIdWithComplexDataLast)
{
    TMsoFbtOpt opt;
    // The ids are set out of order on purpose of the check: 0x03BF goes in first and has to be
    // written last.
    opt.SetValue(0x03BF, 0x00020002);
    opt.SetValue(0x0080, 0x00BF0000);
    auto name = std::make_unique<TXLSBlob>();
    // The length is passed explicitly because the text is UTF-16 and contains zero bytes, at which
    // a C string would end.
    name->AddBytes(reinterpret_cast<const std::uint8_t*>("A\0B\0\0\0"), 6);
    opt.SetComplex(0x0380, std::move(name));
    opt.SetValue(0x0181, 0x08000050);
    // Four entries of 6 bytes and 6 bytes of complex data make 30, or 0x1E. A complex entry has
    // bit 0x8000 set in its id, so 0x0380 is stored as 80 83, and its value is the length of its
    // data.
    EXPECT_EQ(Hex(opt), "43 00 0B F0 1E 00 00 00 " // version 3, 4 properties, 30 bytes
                        "80 00 00 00 BF 00 "       // 0x0080
                        "81 01 50 00 00 08 "       // 0x0181
                        "80 83 06 00 00 00 "       // 0x0380 complex, 6 data bytes
                        "BF 03 02 00 02 00 "       // 0x03BF
                        "41 00 42 00 00 00");      // the complex data after all entries
    EXPECT_EQ(Hex(TMsoFbtOpt()), "03 00 0B F0 00 00 00 00") << "an empty table is its bare header";

    // Read back: same values, same bytes.
    TMsoFbtOpt read;
    const auto bytes = opt.ToBlob()->Bytes();
    TXLSBlob body;
    // ReadFromBlob takes the body alone, so the 8 header bytes are skipped and the property count
    // comes from the instance of the header passed in.
    body.AddBytes(bytes.data() + 8, static_cast<std::uint32_t>(bytes.size() - 8));
    ASSERT_EQ(read.ReadFromBlob(TMSOHeader(3, 4, fbt::Opt, body.GetLength()), body), 1);
    EXPECT_EQ(read.Count(), 4);
    EXPECT_EQ(read.GetValue(0x0181), 0x08000050u);
    // A property that is not in the table reads as 0, so GetValue cannot tell it from one set to
    // 0; Find can.
    EXPECT_EQ(read.GetValue(0x0123), 0u);
    EXPECT_EQ(Hex(read), Hex(opt));
}

TEST(MsoOpt, FlagsAndIdsStayInTheirBits)
{
    TMsoFbtOpt opt;
    opt.SetItem(0x0104, 3, true);
    opt.SetValue(0x0104, 4);
    ASSERT_NE(opt.Find(0x0104), nullptr);
    EXPECT_TRUE(opt.Find(0x0104)->IsBlipId()) << "a new value keeps the flags";
    // The two bits above the 14 of the id hold flags. An id such as 0x4001 would set one of them,
    // so the call changes nothing instead of storing property 1.
    opt.SetValue(0x4001, 1);
    EXPECT_EQ(opt.Count(), 1) << "an id wider than 14 bits is ignored";
    opt.Remove(0x0104);
    EXPECT_EQ(opt.Count(), 0);
}

TEST(MsoOpt, MalformedTablesAreRefused)
{
    // An entry takes 6 bytes and the first body has 4. The second announces 0x20 = 32 data bytes
    // and brings 2.
    const struct {
        const char* name;
        const char* body;
    } defects[] = {
        {"entry cut short", "80 00 00 00"},
        {"complex data longer than the body", "80 83 20 00 00 00 41 00"},
    };
    for (const auto& d : defects) {
        TMsoFbtOpt opt;
        TXLSBlob body;
        const auto bytes = HexBytes(d.body);
        body.AddBytes(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        EXPECT_EQ(opt.ReadFromBlob(TMSOHeader(3, 1, fbt::Opt, body.GetLength()), body), -1) << d.name;
    }
}

TEST(MsoSp, ShapeRecordAndItsRefusals)
{
    // The shape type is not in the body but in the header's instance: 202 is 0xCA, and with
    // version 2 below it the word is 0x0CA2. The body is the id, 1025 or 0x0401, and the flags.
    TMsoFbtSp sp(2, 0x0A00, 202);
    sp.shapeId = 1025;
    EXPECT_EQ(Hex(sp), "A2 0C 0A F0 08 00 00 00 01 04 00 00 00 0A 00 00");
    TXLSBlob body;
    body.AddDWord(2048);
    body.AddDWord(5);
    const TMsoFbtSp read(TMSOHeader(2, 75, fbt::Sp, 8), &body);
    EXPECT_EQ(read.shapeType, 75);
    EXPECT_EQ(read.shapeId, 2048u);
    EXPECT_EQ(read.flags, 5u);
    // A constructor has no return value to report with, so a missing body and one of 7 bytes
    // instead of 8 both throw.
    EXPECT_THROW(TMsoFbtSp(TMSOHeader(2, 75, fbt::Sp, 8), nullptr), EMsoDrawing);
    TXLSBlob shortBody;
    shortBody.AddBytes(body.GetData(), 7);
    EXPECT_THROW(TMsoFbtSp(TMSOHeader(2, 75, fbt::Sp, 7), &shortBody), EMsoDrawing);
}

TEST(MsoClientAnchor, NineWordsAndExactlyEighteenBytes)
{
    TMsoFbtClientAnchor anchor;
    anchor.flags = 2;
    // The arguments are not in the order of the record. After the flags the bytes show column 1
    // with offset 100, row 3 with offset 128, column 4 with offset 512 and row 7 with offset 64.
    anchor.SetAnchor(3, 128, 512, 4, 64, 7, 100, 1);
    const std::string hex = Hex(anchor);
    EXPECT_EQ(hex, "00 00 10 F0 12 00 00 00 02 00 01 00 64 00 03 00 80 00 04 00 00 02 07 00 40 00");
    // A byte takes three characters in the hex text, so 24 characters are the 8-byte header.
    TXLSBlobList pieces = Pieces({hex.substr(24)});
    TMsoFbtClientAnchor read;
    ASSERT_EQ(read.ReadFrom(TMSOHeader(0, 0, fbt::ClientAnchor, 18), pieces, 18, 0), 1);
    EXPECT_EQ(Hex(read), hex);
    for (std::uint32_t length : {17u, 19u})
        EXPECT_THROW(read.ReadFrom(TMSOHeader(0, 0, fbt::ClientAnchor, length), pieces, length, 0),
                     EMsoDrawing)
            << length;
}

TEST(BiffWriter, LongRecordContinuesInPiecesOfTheMaximum)
{
    TXLSBlobList list;
    {
        TXLSBiffWriter writer(list, 8224);
        // The full length is announced up front, and the writer divides it: the first header says
        // 8224 (0x2020) and the CONTINUE header the remaining 1776 (0x06F0).
        writer.StartRecord(0x00EB, 10000);
        std::vector<std::uint8_t> bytes(10000);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<std::uint8_t>(i);
        // Appended in uneven parts that straddle the cut.
        writer.Append(bytes.data(), 5000);
        // This part runs from byte 5000 to 9999 and so crosses the cut at 8224.
        writer.Append(bytes.data() + 5000, 5000);
        writer.Flush();
    }
    const auto all = list.Bytes();
    // 10000 bytes and two headers of 4. The second header is at 4 + 8224 = 8228, and the data goes
    // on at 8232 with byte 8224, whose low eight bits are 0x20.
    ASSERT_EQ(all.size(), 10008u);
    EXPECT_EQ(ToHex({all.begin(), all.begin() + 4}), "EB 00 20 20");
    EXPECT_EQ(ToHex({all.begin() + 8228, all.begin() + 8232}), "3C 00 F0 06");
    EXPECT_EQ(all[8232], static_cast<std::uint8_t>(8224));
    EXPECT_EQ(all.back(), static_cast<std::uint8_t>(9999));
}

TEST(DrawingParser, ContainerSplitAcrossTwoCallsEndsAfterItsChildren)
{
    // A container holding two atoms; the second atom comes with the second call.
    const std::string container = "0F 00 02 F0 14 00 00 00";
    // The container's length of 0x14 = 20 is this atom's 12 bytes and the 8 of the next.
    const std::string atom1 = "00 00 08 F0 04 00 00 00 01 02 03 04";
    const std::string atom2 = "00 00 11 F0 00 00 00 00";
    TXLSDrawingParser parser;
    std::vector<std::string> events;
    parser.OnHeader = [&](TXLSDrawingParser&, const TMSOHeader& h, bool&, bool) {
        events.push_back("header " + std::to_string(h.Type() & 0xFF));
    };
    parser.OnRecord = [&](TXLSDrawingParser&, const TMSOHeader& h, const TXLSBlob& body) {
        events.push_back("record " + std::to_string(h.Type() & 0xFF) + " " + ToHex(body.Bytes()));
    };
    parser.OnRecordEnd = [&](TXLSDrawingParser&, const TMSOHeader& h, bool container) {
        events.push_back(std::string(container ? "end container " : "end ") +
                         std::to_string(h.Type() & 0xFF));
    };
    parser.OnFinish = [&](TXLSDrawingParser&) { events.push_back("finish"); };
    TXLSBlobList first = Pieces({container + atom1});
    ASSERT_EQ(parser.Parse(first), 1);
    // Eight bytes of the container are still to come, so it stays open and neither its end nor the
    // finish is reported yet.
    EXPECT_TRUE(parser.Open());
    TXLSBlobList second = Pieces({atom2});
    ASSERT_EQ(parser.Parse(second), 1);
    EXPECT_FALSE(parser.Open());
    // The container gets a header and an end event but no record event, and its end follows that
    // of its last child. An atom with an empty body still gets its record event.
    const std::vector<std::string> expected = {"header 2", "header 8",        "record 8 01 02 03 04",
                                               "end 8",    "header 17",       "record 17 ",
                                               "end 17",   "end container 2", "finish"};
    EXPECT_EQ(events, expected);
}

TEST(DrawingParser, SkippedRecordsGetNoFurtherEventsAndParseFromLeavesOutLeadingPieces)
{
    TXLSDrawingParser parser;
    int records = 0;
    parser.OnHeader = [](TXLSDrawingParser&, const TMSOHeader& h, bool& skip, bool) {
        // Setting skip on the container's header also passes over the atom inside it, so of the
        // two atoms in the data only the one behind the container is counted.
        skip = h.Type() == 0xF003;
    };
    parser.OnRecord = [&](TXLSDrawingParser&, const TMSOHeader&, const TXLSBlob&) { ++records; };
    // A leading piece that is not drawing data, then a skipped container and an atom.
    TXLSBlobList pieces =
        Pieces({"FF FF FF", "0F 00 03 F0 08 00 00 00 00 00 08 F0 00 00 00 00 00 00 08 F0 00 00 00 00"});
    // The 1 is the number of leading pieces to leave out; read as data, the FF bytes would shift
    // each header by three.
    ASSERT_EQ(parser.ParseFrom(pieces, 1), 1);
    EXPECT_EQ(records, 1);
}

TEST(DrawingParser, MalformedDataEndsTheWalkWithFailure)
{
    // In the third case the data does hold the child's 4 bytes, but the container ends before
    // them, so the container's limit is what counts. In the last, adding the 8 header bytes to the
    // length in 32 bits would wrap round to 7.
    const struct {
        const char* name;
        std::vector<std::string> pieces;
    } defects[] = {
        {"header cut short", {"0F 00 02 F0"}},
        {"atom longer than the data", {"00 00 08 F0 10 00 00 00 01 02"}},
        {"child longer than its container", {"0F 00 02 F0 08 00 00 00 00 00 08 F0 04 00 00 00 01 02 03 04"}},
        {"length near 4 GB", {"00 00 08 F0 FF FF FF FF 00"}},
    };
    for (const auto& d : defects) {
        TXLSDrawingParser parser;
        TXLSBlobList pieces = Pieces(d.pieces);
        EXPECT_EQ(parser.Parse(pieces), -1) << d.name;
        // The failure also closes containers already entered, as in the third case, so the parser
        // does not wait for more data.
        EXPECT_FALSE(parser.Open()) << d.name;
    }
}
