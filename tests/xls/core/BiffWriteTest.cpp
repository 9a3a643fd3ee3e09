#include "xls/core/BiffWrite.h"
#include "xls/core/RecordIds.h"

#include "../HexBytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Piece {
    std::uint16_t id;
    std::vector<std::uint8_t> data;
};

// The records of a list's bytes, each checked to hold what its header says.
std::vector<Piece> Records(const TXLSBlobList& list)
{
    const std::vector<std::uint8_t> bytes = list.Bytes();
    std::vector<Piece> out;
    std::size_t at = 0;
    while (at + 4 <= bytes.size()) {
        const std::size_t length = bytes[at + 2] | bytes[at + 3] << 8;
        EXPECT_LE(at + 4 + length, bytes.size());
        out.push_back({static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8),
                       {bytes.begin() + long(at + 4), bytes.begin() + long(at + 4 + length)}});
        at += 4 + length;
    }
    EXPECT_EQ(at, bytes.size());
    return out;
}

std::unique_ptr<TXLSBlob> Record(std::uint16_t id, std::uint32_t dataBytes)
{
    auto r = std::make_unique<TXLSRecord>(id, dataBytes);
    for (std::uint32_t i = 0; i < dataBytes; ++i)
        r->AddByte(static_cast<std::uint8_t>(i));
    r->Finish();
    return r;
}

} // namespace

// A record longer than the largest body goes on in CONTINUE records only where its type lets it, cut
// only between its items; any other is left out and counted, never written past the limit.
TEST(RecordLimit, LongRecordsGoOnWhereTheirTypeAllowsIt)
{
    struct Case {
        std::uint16_t id;
        std::uint16_t maxData;
        std::uint32_t dataBytes;
        std::vector<std::size_t> pieces; // data bytes per record; empty: left out
    };
    const Case cases[] = {
        {rid::NAME, 8224, 10000, {8224, 1776}},
        {rid::NAME, 2080, 5000, {2080, 2080, 840}},
        {rid::NAME, 2080, 2080, {2080}},
        // 2 bytes of count, then entries of 6: the first record ends after 1370 of them
        {rid::EXTERNSHEET, 8224, 2 + 6 * 1500, {2 + 6 * 1370, 6 * 130}},
        {rid::INDEX, 2080, 12 + 4 * 600, {2080, 12 + 4 * 600 - 2080}},
        {rid::MSODRAWING, 8224, 9000, {8224, 776}},
        {rid::HLINK, 8224, 8300, {}},
        {rid::SUPBOOK, 8224, 9000, {}},
        {rid::FONT, 2080, 2081, {}},
    };
    for (const Case& c : cases) {
        TXLSBlobList list;
        list.SetRecordLimit(c.maxData);
        list.AddBlob(Record(c.id, c.dataBytes));
        const std::vector<Piece> written = Records(list);
        ASSERT_EQ(written.size(), c.pieces.size()) << std::hex << c.id;
        EXPECT_EQ(list.RecordsLeftOut(), c.pieces.empty() ? 1 : 0);
        std::uint32_t next = 0;
        for (std::size_t i = 0; i < written.size(); ++i) {
            EXPECT_EQ(written[i].id, i == 0 ? c.id : rid::CONTINUE);
            EXPECT_EQ(written[i].data.size(), c.pieces[i]) << std::hex << c.id << " piece " << i;
            for (std::uint8_t b : written[i].data)
                ASSERT_EQ(b, static_cast<std::uint8_t>(next++)) << "bytes in order";
        }
    }
    // A list without a limit takes the bytes as they come; AddSplitRecord gives the limit.
    TXLSBlobList raw;
    raw.AddBlob(Record(0x1234, 9000));
    EXPECT_EQ(Records(raw).size(), 1u);
    EXPECT_FALSE(AddSplitRecord(raw, Record(0x1234, 9000), 8224));
    EXPECT_EQ(raw.RecordsLeftOut(), 1);
}

// Strings go on after a cut between characters with an option byte of their own; other fields
// stay whole.
TEST(RecordLimit, ContinuedRecordCutsStringsBetweenCharacters)
{
    TXLSContinuedRecord r(rid::SUPBOOK, 16);
    r.AddWord(3);
    r.AddString(u"abcdefghijklmnopqrst", false); // 8-bit: 3 bytes of head, 20 characters
    r.AddString(u"\u0416\u0416\u0416\u0416\u0416\u0416\u0416", false); // UTF-16
    r.AddDouble(1.5);
    TXLSBlobList list;
    ASSERT_TRUE(r.AppendTo(list));
    const std::vector<Piece> written = Records(list);
    std::vector<std::string> hex;
    for (const Piece& p : written) {
        EXPECT_LE(p.data.size(), 16u);
        hex.push_back(ToHex(p.data));
    }
    const std::vector<std::string> want = {
        // count of books, the first string's count, option 0 and 11 characters
        "03 00 14 00 00 61 62 63 64 65 66 67 68 69 6A 6B",
        // its rest after an option byte 0, then the second string's head and first character
        "00 6C 6D 6E 6F 70 71 72 73 74 07 00 01 16 04",
        // its rest after an option byte 1
        "01 16 04 16 04 16 04 16 04 16 04 16 04",
        // the double stays whole in a record of its own
        "00 00 00 00 00 00 F8 3F",
    };
    EXPECT_EQ(hex, want);
    EXPECT_EQ(written[0].id, rid::SUPBOOK);
    for (std::size_t i = 1; i < written.size(); ++i)
        EXPECT_EQ(written[i].id, rid::CONTINUE);
    EXPECT_EQ(r.Size(), static_cast<std::uint32_t>(list.Total()));
}

TEST(RecordLimit, ContinuedRecordKeepsSurrogatePairsAndLeavesOutFieldsLongerThanARecord)
{
    // after the count and the string's head, 'a' to 'd' fill the record: the pair goes on together
    TXLSContinuedRecord r(rid::SUPBOOK, 15);
    r.AddWord(1);
    r.AddString(u"abcd\U0001F600xyz", false, false);
    TXLSBlobList list;
    ASSERT_TRUE(r.AppendTo(list));
    const std::vector<Piece> written = Records(list);
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(ToHex(written[0].data), "01 00 09 00 01 61 00 62 00 63 00 64 00");
    EXPECT_EQ(ToHex(written[1].data), "01 3D D8 00 DE 78 00 79 00 7A 00");

    TXLSContinuedRecord tooLong(rid::SUPBOOK, 16);
    tooLong.AddWord(1);
    const std::vector<std::uint8_t> field(17, 0);
    tooLong.AddBytes(field.data(), 17);
    EXPECT_FALSE(tooLong.Fits());
    TXLSBlobList out;
    EXPECT_FALSE(tooLong.AppendTo(out));
    EXPECT_EQ(out.Total(), 0);
    EXPECT_EQ(out.RecordsLeftOut(), 1);
}
