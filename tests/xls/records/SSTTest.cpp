/*
 * Tests a table of shared strings with reference counts, and the SST, CONTINUE and EXTSST records
 * written from it. AddString returns a 1-based id and adds a reference, Release and Reassign take
 * or move one, and an id whose count reaches 0 can be given to another text. WriteRecords splits
 * long data over CONTINUE records and ends with an index of string positions, which the tests
 * check by cutting the output back into records. ReadRecords goes the other way, from record
 * bodies to a list of texts. Most of the expected offsets follow from the limit of 8224 data bytes
 * per record.
 */
#include "xls/records/SST.h"
#include "xls/core/RecordIds.h"

#include "../HexBytes.h"

#include <gtest/gtest.h>

namespace {

// One record cut from the written bytes: its id, and its data without the 4-byte header.
struct Record {
    std::uint16_t id;
    std::vector<std::uint8_t> data;
};

// Walks the output from header to header, each being a little-endian id and a data length. The
// check after the loop fails if a length led past the end or if a few bytes too short for a header
// remain.
std::vector<Record> Records(const TXLSBlobList& list)
{
    std::vector<Record> out;
    auto bytes = list.Bytes();
    std::size_t at = 0;
    while (at + 4 <= bytes.size()) {
        std::uint16_t id = bytes[at] | (bytes[at + 1] << 8);
        std::uint16_t len = bytes[at + 2] | (bytes[at + 3] << 8);
        out.push_back({id, {bytes.begin() + at + 4, bytes.begin() + at + 4 + len}});
        at += 4 + len;
    }
    EXPECT_EQ(at, bytes.size());
    return out;
}

std::uint16_t Word(const std::vector<std::uint8_t>& d, std::size_t at)
{
    return static_cast<std::uint16_t>(d[at] | (d[at + 1] << 8));
}

// Builds the value from two little-endian words, low word first.
std::uint32_t DWord(const std::vector<std::uint8_t>& d, std::size_t at)
{
    return Word(d, at) | (std::uint32_t(Word(d, at + 2)) << 16);
}

} // namespace

TEST(StringTable, IdsCountsAndReuse)
{
    TXLSStringTable t;
    EXPECT_EQ(t.AddString(u"a"), 1);
    // Adding a known text returns its id and raises its count, so three calls give three
    // references but two distinct strings.
    EXPECT_EQ(t.AddString(u"a"), 1);
    EXPECT_EQ(t.AddString(u"b"), 2);
    EXPECT_EQ(t.TotalReferences(), 3);
    EXPECT_EQ(t.DistinctStrings(), 2);

    t.Release(1);
    t.Release(1);
    EXPECT_EQ(t.GetString(1), u"");
    EXPECT_EQ(t.DistinctStrings(), 1);
    EXPECT_EQ(t.AddString(u"c"), 1) << "a freed id is used again";
    // The old entry for this text went with its last reference and id 1 now belongs to "c", so the
    // text comes back as a new string with id 3.
    EXPECT_EQ(t.AddString(u"a"), 3);
    EXPECT_EQ(t.GetString(3), u"a");
    EXPECT_EQ(t.GetString(0), u"");
    EXPECT_EQ(t.GetString(4), u"");
}

TEST(StringTable, ReleasingAnUnusedIdIsIgnored)
{
    TXLSStringTable t;
    t.AddString(u"a");
    t.AddString(u"b");
    t.Release(1);
    // If this second release put id 1 on the free list again, "c" and "d" would both be given id 1
    // and one would overwrite the other.
    t.Release(1); // already at 0
    t.Release(0);
    t.Release(-3);
    t.Release(9);
    EXPECT_EQ(t.TotalReferences(), 1);
    EXPECT_EQ(t.DistinctStrings(), 1);
    EXPECT_EQ(t.AddString(u"c"), 1);
    EXPECT_EQ(t.AddString(u"d"), 3) << "id 1 was freed once, not twice";
    EXPECT_EQ(t.GetString(1), u"c");
}

TEST(StringTable, ReassignMovesAReference)
{
    TXLSStringTable t;
    std::int32_t a = t.AddString(u"a");
    std::int32_t b = t.AddString(u"b");
    // Moving the only reference of a frees it, while the total stays at 2 because b gains what a
    // loses.
    t.Reassign(a, b);
    EXPECT_EQ(t.GetRefCount(a), 0);
    EXPECT_EQ(t.GetRefCount(b), 2);
    EXPECT_EQ(t.TotalReferences(), 2);
    t.Reassign(0, a); // a is no longer in use: nothing to add to
    EXPECT_EQ(t.GetRefCount(a), 0);
    EXPECT_EQ(t.TotalReferences(), 2);
}

TEST(StringTable, PagesShrinkWithHysteresis)
{
    TXLSStringTable t;
    // Each text ends in a different character, so no two are shared and the ids run from 1 to 300
    // in order.
    for (int i = 1; i <= 300; ++i)
        ASSERT_EQ(t.AddString(u"s" + std::u16string(1, char16_t(0x4E00 + i))), i);
    EXPECT_EQ(t.AllocatedEntries(), 300);
    for (int i = 300; i > 100; --i)
        t.Release(i);
    EXPECT_EQ(t.HighestId(), 100);
    // With ids 1 to 100 in use, 200 entries stay allocated: one spare block of a hundred is kept.
    // Adding and releasing around the boundary then does not allocate and free a block each time,
    // and the next id, 101, goes into the spare one.
    EXPECT_EQ(t.AllocatedEntries(), 200);
    EXPECT_EQ(t.AddString(u"new"), 101);
    for (int i = 1; i <= 100; ++i)
        EXPECT_EQ(t.GetRefCount(i), 1);
}

TEST(StringTable, TextsSurviveReleaseReuseAndCompaction)
{
    TXLSStringTable t;
    // The number in front makes each text unique, and the length varies from 50 to 349 characters
    // after it, so a text moved or cut wrongly in storage would not match.
    auto text = [](int i) {
        std::string n = std::to_string(i);
        return std::u16string(n.begin(), n.end()) + std::u16string(50 + i % 300, char16_t(0x3040 + i % 80));
    };
    std::vector<std::int32_t> ids;
    for (int i = 0; i < 5000; ++i)
        ids.push_back(t.AddString(text(i)));
    // Release most of them (old texts then take more room than the live ones), and churn.
    for (int i = 0; i < 5000; ++i)
        if (i % 10 != 0)
            t.Release(ids[i]);
    // 4000 texts are added and released at once, reusing freed ids and storage. The "churn" prefix
    // keeps them different from the 500 live texts, whose count must not change.
    for (int round = 0; round < 20; ++round)
        for (int i = 0; i < 200; ++i)
            t.Release(t.AddString(u"churn" + text(i + round)));
    EXPECT_EQ(t.DistinctStrings(), 500);
    for (int i = 0; i < 5000; i += 10) {
        ASSERT_EQ(t.GetString(ids[i]), text(i)) << i;
        // Getting the same id back shows that lookup by text still works after the storage has
        // been rearranged, not just access by id.
        ASSERT_EQ(t.AddString(text(i)), ids[i]) << "still found by its text";
    }
    // The empty text is a string like others, with one shared id. GetString also returns an empty
    // text for unused ids, so its result alone does not tell the two apart.
    EXPECT_EQ(t.AddString(u""), t.AddString(u""));
    EXPECT_EQ(t.GetString(t.AddString(u"")), u"");
}

TEST(StringTable, WriteIndexNumbersStringsInUse)
{
    TXLSStringTable t;
    t.AddString(u"a");
    t.AddString(u"b");
    t.AddString(u"c");
    t.Release(2);
    // Ids may have gaps, but the records number strings from 0 without any. With id 2 released, id
    // 1 becomes 0 and id 3 becomes 1; ids not in use give -1.
    t.BuildWriteIndex();
    EXPECT_EQ(t.GetWriteIndex(1), 0);
    EXPECT_EQ(t.GetWriteIndex(2), -1);
    EXPECT_EQ(t.GetWriteIndex(3), 1);
    EXPECT_EQ(t.GetWriteIndex(4), -1);
}

TEST(StringTable, EmptyTableWritesNothing)
{
    TXLSStringTable t;
    TXLSBlobList list;
    // The result 1 means success and is not a record count, as the list stays empty.
    EXPECT_EQ(t.WriteRecords(list, 0), 1);
    EXPECT_EQ(list.Total(), 0);
}

// From the bytes of an SST record: parse its strings, add them, write them back byte for byte.
TEST(StringTable, RecordBytesRoundTrip)
{
    // The length 14 is 20 in decimal: 8 bytes of counts, 7 for the first string and 5 for the
    // second. A string is a 2-byte character count, an option byte and its characters.
    const std::string sstHex = "FC 00 14 00"               // SST, 20 bytes
                               " 03 00 00 00"              // total references
                               " 02 00 00 00"              // distinct strings
                               " 02 00 01 61 00 62 00"     // "ab", UTF-16
                               " 01 00 01 AC 20";          // euro sign
    const std::string extHex = "FF 00 0A 00 08 00"         // EXTSST, 8 strings per bucket
                               " 70 00 00 00 0C 00 00 00"; // string 0 at stream 100 + 12, offset 12
    auto sst = HexBytes(sstHex);
    TXLSBlob body;
    body.AddBytes(sst.data() + 4, static_cast<std::uint32_t>(sst.size() - 4));
    std::uint32_t refs = body.GetDWord(0), count = body.GetDWord(4);
    std::uint32_t pos = 8;
    std::vector<std::u16string> texts;
    // GetBiffString moves pos past the string it has read, which is how the next turn finds the
    // second one.
    for (std::uint32_t i = 0; i < count; ++i)
        texts.push_back(body.GetBiffString(pos, false, true));
    ASSERT_EQ(texts, (std::vector<std::u16string>{u"ab", u"\u20AC"}));

    TXLSStringTable t;
    t.AddString(texts[0]);
    t.AddString(texts[1]);
    // Three references to two strings leave one over, so the first text is added once more to
    // bring the total back to 3.
    for (std::uint32_t r = count; r < refs; ++r)
        t.AddString(texts[0]);
    TXLSBlobList list;
    // The second argument is the stream position at which the SST record will start; the EXTSST
    // entries hold absolute positions and depend on it.
    ASSERT_EQ(t.WriteRecords(list, 100), 1);
    EXPECT_EQ(ToHex(list.Bytes()), ToHex(HexBytes(sstHex + extHex)));
}

TEST(StringTable, LongStringsContinueBetweenCharacters)
{
    TXLSStringTable t;
    std::u16string first(3000, u'x'), second(3000, u'y');
    t.AddString(first);
    t.AddString(second);
    TXLSBlobList list;
    t.WriteRecords(list, 0);
    auto recs = Records(list);
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(recs[0].id, rid::SST);
    EXPECT_EQ(recs[0].data.size(), 8224u);
    // The second string starts at 4 + 8 + 3 + 6000 = 6015 with its full count and 1105 characters.
    EXPECT_EQ(Word(recs[0].data, 6015 - 4), 3000);
    EXPECT_EQ(recs[0].data[6015 - 4 + 2], 1);
    // 8224 - 6011 - 3 leaves 2210 bytes, room for 1105 characters of the second string. The other
    // 1895 follow in the CONTINUE record after one option byte, without a second character count.
    EXPECT_EQ(recs[0].data.size() - (6015 - 4 + 3), 2u * 1105);
    EXPECT_EQ(recs[1].id, rid::CONTINUE);
    EXPECT_EQ(recs[1].data.size(), 1u + 2 * 1895);
    EXPECT_EQ(recs[1].data[0], 1) << "the option byte is repeated";
    EXPECT_EQ(Word(recs[1].data, 1), u'y');
    EXPECT_EQ(recs[2].id, rid::EXTSST);
}

TEST(StringTable, AStringNeedsRoomForItsHeaderAndOneCharacter)
{
    struct Case {
        std::uint32_t firstLen, secondLen; // bytes left after them: 8216 - 6 - 2 * (sum)
        bool thirdInContinue;
    };
    // 4 bytes left: the third string starts in a CONTINUE record;
    // 6 bytes left: its header and one character stay in the SST record.
    for (Case c : {Case{3000, 1103, true}, Case{3000, 1102, false}}) {
        // A string's header and first character take 3 + 2 = 5 bytes. The two long strings take 6
        // bytes of headers and 2 bytes per character, so 4103 characters leave 8216 - 6 - 8206 = 4
        // bytes, one too few, and 4102 leave 6.
        TXLSStringTable t;
        t.AddString(std::u16string(c.firstLen, u'a'));
        t.AddString(std::u16string(c.secondLen, u'b'));
        t.AddString(u"xyz");
        TXLSBlobList list;
        t.WriteRecords(list, 0);
        auto recs = Records(list);
        ASSERT_EQ(recs.size(), 3u);
        ASSERT_EQ(recs[1].id, rid::CONTINUE);
        if (c.thirdInContinue) {
            EXPECT_EQ(recs[0].data.size(), 8220u);
            // A string that begins in a CONTINUE record has its normal header and no extra option
            // byte in front. In the other case the record starts in the middle of a string, so the
            // option byte comes first.
            EXPECT_EQ(ToHex(recs[1].data), "03 00 01 78 00 79 00 7A 00");
        } else {
            EXPECT_EQ(recs[0].data.size(), 8223u) << "one byte stays free: no half character";
            EXPECT_EQ(ToHex({recs[0].data.end() - 5, recs[0].data.end()}), "03 00 01 78 00");
            EXPECT_EQ(ToHex(recs[1].data), "01 79 00 7A 00");
        }
    }
}

TEST(StringTable, SurrogatePairsAreNeverSplit)
{
    TXLSStringTable t;
    t.SetMaxRecordData(100); // 104 bytes with the header: 44 characters fit after the SST header
    std::u16string text = std::u16string(43, u'x') + u"\U0001F600" + std::u16string(10, u'y');
    t.AddString(text);
    TXLSBlobList list;
    t.WriteRecords(list, 0);
    auto recs = Records(list);
    ASSERT_GE(recs.size(), 2u);
    // 100 - 8 - 3 = 89 bytes hold 44 characters. The 43 x leave one place, where the high
    // surrogate D83D alone would fit, so the place stays empty and the data ends at 97 bytes.
    EXPECT_EQ(recs[0].data.size(), 8u + 3 + 2 * 43) << "the pair moves whole to the next record";
    EXPECT_EQ(ToHex({recs[1].data.begin(), recs[1].data.begin() + 5}), "01 3D D8 00 DE");

    // Reassembled, the text is intact.
    std::u16string back;
    for (std::size_t i = 8 + 3; i < recs[0].data.size(); i += 2)
        back.push_back(Word(recs[0].data, i));
    // Starts at 1 to pass over the option byte, which is not part of the text.
    for (std::size_t i = 1; i < recs[1].data.size(); i += 2)
        back.push_back(Word(recs[1].data, i));
    EXPECT_EQ(back, text);
}

TEST(StringTable, ExtSstHasOneEntryPerEightStrings)
{
    TXLSStringTable t;
    for (int i = 0; i < 17; ++i)
        t.AddString(u"s" + std::u16string(1, char16_t(u'A' + i)));
    TXLSBlobList list;
    t.WriteRecords(list, 1000);
    auto recs = Records(list);
    ASSERT_EQ(recs.size(), 2u);
    const auto& ext = recs[1].data;
    EXPECT_EQ(recs[1].id, rid::EXTSST);
    // Strings 0, 8 and 16 begin a bucket, so 17 strings need three entries of 8 bytes after the
    // word with the bucket size. Their offsets are 12, 68 and 124.
    ASSERT_EQ(ext.size(), 2u + 3 * 8);
    EXPECT_EQ(Word(ext, 0), 8);
    // Every string is 3 + 4 bytes: string n starts at record offset 12 + 7n.
    for (int k = 0; k < 3; ++k) {
        std::uint32_t offset = 12 + 7 * 8 * k;
        EXPECT_EQ(DWord(ext, 2 + 8 * k), 1000 + offset);
        EXPECT_EQ(Word(ext, 6 + 8 * k), offset);
        EXPECT_EQ(Word(ext, 8 + 8 * k), 0);
    }
}

TEST(StringTable, ExtSstPointsIntoContinueRecords)
{
    TXLSStringTable t;
    for (int i = 0; i < 9; ++i)
        t.AddString(std::u16string(1000, char16_t(u'a' + i)));
    TXLSBlobList list;
    // A start other than 0 shows whether the entries hold stream positions or positions within the
    // list.
    const std::uint32_t start = 500;
    t.WriteRecords(list, start);
    auto recs = Records(list);
    ASSERT_EQ(recs.back().id, rid::EXTSST);
    const auto& ext = recs.back().data;
    ASSERT_EQ(ext.size(), 2u + 2 * 8);
    // String 8 sits in the record its entry names, at the offset given, counted from that record's id.
    auto bytes = list.Bytes();
    // Four strings of 2003 bytes and 100 characters of the fifth fill the SST record to 8223 data
    // bytes. The ninth string then begins 7814 bytes into the CONTINUE record, so its stream
    // position is 500 + 8227 + 7814 = 16541.
    std::uint32_t streamPos = DWord(ext, 10), offset = Word(ext, 14);
    std::size_t at = streamPos - start;
    ASSERT_LT(at + 3, bytes.size());
    EXPECT_EQ(Word(bytes, at), 1000);
    EXPECT_EQ(bytes[at + 2], 1);
    EXPECT_EQ(Word(bytes, at + 3), u'i');
    // Going back by the offset must land on a record id. An offset counted from the start of the
    // SST record, or from the data after the header, would miss it.
    std::uint16_t recordStartId = Word(bytes, at - offset);
    EXPECT_EQ(recordStartId, rid::CONTINUE);
}

TEST(StringTable, OverlongTextsAreCutToTheCellLimit)
{
    TXLSStringTable t;
    t.AddString(std::u16string(40000, u'z'));
    TXLSBlobList list;
    t.WriteRecords(list, 0);
    auto recs = Records(list);
    EXPECT_EQ(Word(recs[0].data, 8), 32767);
    // The 11 bytes are the two counts and the string header. Each CONTINUE record has one option
    // byte instead, and the loop stops before the last record because that is the EXTSST.
    std::size_t chars = (recs[0].data.size() - 11) / 2;
    for (std::size_t i = 1; i + 1 < recs.size(); ++i)
        chars += (recs[i].data.size() - 1) / 2;
    EXPECT_EQ(chars, 32767u);
}

namespace {

// The bodies of the SST record and its CONTINUE records in a written list.
std::vector<TXLSBlob> SstPieces(const TXLSBlobList& list)
{
    std::vector<TXLSBlob> pieces;
    // Stops at the first other record, the EXTSST, since ReadRecords expects just the string data,
    // one body per record.
    for (const Record& r : Records(list)) {
        if (r.id != rid::SST && r.id != rid::CONTINUE)
            break;
        pieces.emplace_back();
        pieces.back().AddBytes(r.data.data(), static_cast<std::uint32_t>(r.data.size()));
    }
    return pieces;
}

// Unlike the written records, these hex texts hold bodies only, so no header bytes are removed.
std::vector<TXLSBlob> HexPieces(std::initializer_list<const char*> hexes)
{
    std::vector<TXLSBlob> pieces;
    for (const char* hex : hexes) {
        auto bytes = HexBytes(hex);
        pieces.emplace_back();
        pieces.back().AddBytes(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    }
    return pieces;
}

} // namespace

TEST(StringTable, ReadsBackWhatItWrites)
{
    // The texts must all differ: a repeated one would be shared and written once, and the list
    // read back would be shorter. The 5000 y start in the SST record with 1102 characters and go
    // on in a CONTINUE record with 3898.
    std::vector<std::u16string> texts = {u"a", std::u16string(3000, u'x'), std::u16string(5000, u'y'), u"",
                                         std::u16string(4110, u'z') + u"\U0001F600" + u"end"};
    for (int i = 0; i < 17; ++i)
        texts.push_back(u"s" + std::u16string(1, char16_t(0x0410 + i)));
    TXLSStringTable t;
    for (const auto& text : texts)
        t.AddString(text);
    TXLSBlobList list;
    t.WriteRecords(list, 0);
    std::vector<std::u16string> back;
    EXPECT_EQ(TXLSStringTable::ReadRecords(SstPieces(list), back), static_cast<std::int32_t>(texts.size()));
    EXPECT_EQ(back, texts);
}

TEST(StringTable, ReadsContinuedRichAndPhoneticStrings)
{
    std::vector<std::u16string> back;
    // The option byte at the start of the second piece switches "abcde" from 8-bit to 16-bit
    // characters in mid-string. The formatting run that crosses into the third piece goes on
    // without such a byte, because it is not character data; taking 01 for an option byte there
    // would shift what follows.
    auto pieces = HexPieces({
        "05 00 00 00 04 00 00 00" // 5 references, 4 strings
        " 05 00 00 61 62 63"      // "abcde", compressed, continues ...
        ,
        "01 64 00 E9 00"              // ... with 16-bit characters: "d", "é"
        " 02 00 08 01 00 41 42 00 00" // rich "AB" with one run of 4 bytes, crossing into the next piece
        ,
        "01 00"                          // rest of the run
        " 01 00 04 02 00 00 00 E9 AA BB" // compressed "é" with 2 bytes of phonetic data
        " 02 00 01 3D D8",               // a text cut short at the end
    });
    // The result is the announced count, 4, although the last text has one of its two characters
    // and is left out of the list.
    EXPECT_EQ(TXLSStringTable::ReadRecords(pieces, back), 4);
    EXPECT_EQ(back, (std::vector<std::u16string>{u"abcd\u00E9", u"AB", u"\u00E9"}));

    // The first piece holds only the header: the strings start in the next one.
    back.clear();
    EXPECT_EQ(TXLSStringTable::ReadRecords(HexPieces({"01 00 00 00 01 00 00 00", "02 00 00 68 69"}), back),
              1);
    EXPECT_EQ(back, (std::vector<std::u16string>{u"hi"}));

    back.clear();
    // The two counts need 8 bytes; with 6, or with no piece at all, the result is -1.
    EXPECT_EQ(TXLSStringTable::ReadRecords(HexPieces({"01 00 00 00 01 00"}), back), -1);
    EXPECT_EQ(TXLSStringTable::ReadRecords({}, back), -1);
    // An announced count far above what is there stops at the end of the data.
    EXPECT_EQ(TXLSStringTable::ReadRecords(HexPieces({"00 00 00 00 FF FF FF 7F 01 00 00 41"}), back),
              0x7FFFFFFF);
    EXPECT_EQ(back, (std::vector<std::u16string>{u"A"}));
}
