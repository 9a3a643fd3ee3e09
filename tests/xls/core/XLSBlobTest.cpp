/*
 * Exercises the byte containers that records are built in and read from, and the text conversions
 * they rely on. A TXLSBlob is one growing buffer with separate length and capacity, TXLSRecord
 * puts a header in front of such a buffer, and TXLSBlobList chains bounded pieces that read as one
 * run of bytes. A blob reports a bad read by throwing, a list by returning -1. The code-page tests
 * depend on scope: a TXLSAnsiCodePage object changes how 8-bit text is converted until it is
 * destroyed.
 */
#include "xls/core/XLSBlob.h"
#include "xls/core/XLSCodePage.h"
#include "xls/core/XLSResult.h"

#include "../HexBytes.h"

#include <gtest/gtest.h>

#include <map>

// Add calls write at the length and move it forward; Put calls write at a given offset and only
// make sure the buffer is large enough.
TEST(Blob, PutsGrowCapacityAddsRaiseLength)
{
    TXLSBlob b;
    // Nothing is allocated before the first write.
    EXPECT_EQ(b.GetData(), nullptr);
    b.AddWord(0x1234);
    b.AddDWord(0xA1B2C3D4);
    b.AddByte(0xFF);
    b.AddDouble(1.5);
    b.AddWideString(u"Hi");
    b.AddAnsiString("ok");
    // The sizes are 2 + 4 + 1 + 8 + 4 + 2 = 21 bytes, low byte first. Neither string gets a count
    // or a terminator, so a reader has to know the length from elsewhere.
    EXPECT_EQ(ToHex(b.Bytes()), "34 12 D4 C3 B2 A1 FF 00 00 00 00 00 00 F8 3F 48 00 69 00 6F 6B");
    EXPECT_EQ(b.GetWord(0), 0x1234);
    EXPECT_EQ(b.GetDWord(2), 0xA1B2C3D4u);
    // Offset 7 is 2 + 4 + 1, so the double is read from an unaligned position.
    EXPECT_EQ(b.GetDouble(7), 1.5);
    EXPECT_EQ(b.GetCapacity(), b.GetLength()) << "grows to exactly the size needed";

    // A word at offset 40 ends at 42, which becomes the new capacity.
    b.PutWord(40, 7);
    EXPECT_EQ(b.GetCapacity(), 42u);
    EXPECT_EQ(b.GetLength(), 21u) << "a put leaves the length";
    b.SetLength(100);
    EXPECT_EQ(b.GetLength(), 42u) << "length is capped at the capacity";
    // Reset empties the blob but keeps the buffer for reuse.
    b.Reset();
    EXPECT_EQ(b.GetLength(), 0u);
    EXPECT_EQ(b.GetCapacity(), 42u);
}

// The flag governs reads as well as writes, so a value written and read under the same setting
// comes back unchanged.
TEST(Blob, BigEndianFlagReversesMultiByteValues)
{
    TXLSBlob b;
    b.SetBigEndian(true);
    b.AddWord(0x1234);
    b.AddDWord(0x01020304);
    EXPECT_EQ(ToHex(b.Bytes()), "12 34 01 02 03 04");
    EXPECT_EQ(b.GetDWord(2), 0x01020304u);
}

TEST(Blob, ReadsPastTheLengthThrowInsteadOfReadingMemory)
{
    // With capacity 16 the reads below stay inside the allocated buffer, yet must fail: the limit
    // is the length, 2 after one word, not the capacity.
    TXLSBlob b(16); // capacity 16, length 0
    b.AddWord(1);
    EXPECT_THROW(b.GetDWord(0), EXLSBlobOverflow);
    EXPECT_THROW(b.GetByte(2), EXLSBlobOverflow);
    // Offset 0xFFFFFFFF plus 2 wraps to 1 in 32 bits, so a bounds check that simply adds offset
    // and size would let this through.
    EXPECT_THROW(b.GetWord(0xFFFFFFFF), EXLSBlobOverflow);
    EXPECT_THROW(b.ReadWideChars(0, 4), EXLSBlobOverflow);
    TXLSBlob target;
    EXPECT_THROW(target.AppendBlobPart(b, 1, 2), EXLSBlobOverflow);
    // The message text is part of what is checked, and EXPECT_THROW looks only at the type, hence
    // the explicit try block.
    try {
        b.GetDouble(0);
        FAIL();
    } catch (const EXLSBlobOverflow& e) {
        EXPECT_STREQ(e.what(), "XLSBlobList overflow");
    }
}

// A string is a character count, an optional option byte and the text. The count alone decides how
// far the position moves, even when a NUL cuts the returned text short.
TEST(Blob, BiffStrings)
{
    // shortCount selects a one-byte count instead of two bytes, and withOptions says whether an
    // option byte follows it. end is the position expected after the read: the first row has 1 + 1
    // + 3 * 2 = 8, the second 2 + 1 + 2 = 5.
    struct Case {
        const char* hex;
        bool shortCount, withOptions;
        std::u16string text;
        std::uint32_t end;
    };
    const Case cases[] = {
        // short count 3, option 1, "A" NUL "B": cut at the NUL, position past all 6 bytes of text
        {"03 01 41 00 00 00 42 00", true, true, u"A", 8},
        // 16-bit count, option 0: compressed UTF-16, each byte the low byte of a character
        {"02 00 00 E9 80", false, true, u"\u00E9\u0080", 5},
        // no option byte: code-page text (0x80 is the euro sign in Windows-1252)
        {"02 68 80", true, false, u"h\u20AC", 3},
        // empty
        {"00 00 01", false, true, u"", 3},
    };
    for (const Case& c : cases) {
        TXLSBlob b;
        auto bytes = HexBytes(c.hex);
        b.AddBytes(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        // The position is passed by reference and advanced by the call, so consecutive strings can
        // be read with the same variable.
        std::uint32_t pos = 0;
        EXPECT_EQ(b.GetBiffString(pos, c.shortCount, c.withOptions), c.text) << c.hex;
        EXPECT_EQ(pos, c.end) << c.hex;
    }
    TXLSBlob raw;
    auto bytes = HexBytes("03 01 41 00 00 00 42 00");
    raw.AddBytes(bytes.data(), 8);
    std::uint32_t pos = 0;
    // The raw variant keeps what follows the NUL. The expected string needs its explicit length 3,
    // since building it from the pointer alone would stop after "A".
    EXPECT_EQ(raw.GetBiffStringRaw(pos, true, true), std::u16string(u"A\0B", 3));

    // A count that runs past the data throws and leaves the position.
    TXLSBlob cut;
    // Count 5 with option 1 asks for 10 bytes of text, but only 2 follow.
    bytes = HexBytes("05 01 41 00");
    cut.AddBytes(bytes.data(), 4);
    pos = 0;
    EXPECT_THROW(cut.GetBiffString(pos, true, true), EXLSBlobOverflow);
    EXPECT_EQ(pos, 0u);
}

// The header is the record type and then the body size, two bytes each. The size here is 2 + 1 = 3
// and leaves out the four header bytes. Finish comes after the last add, so that the size covers
// the whole body.
TEST(Blob, RecordHeaderIsPatched)
{
    TXLSRecord r(0x0031, 2);
    r.AddWord(0xBEEF);
    r.AddByte(1);
    r.Finish();
    EXPECT_EQ(ToHex(r.Bytes()), "31 00 03 00 EF BE 01");
}

TEST(Blob, WriteToStreamReportsShortWrites)
{
    // Claims one byte less than it was given, like a disk that fills up during a write.
    struct Short : TXLSWriteStream {
        std::uint32_t Write(const std::uint8_t*, std::uint32_t count) override { return count - 1; }
    };
    TXLSBlob b;
    b.AddDWord(7);
    TXLSMemoryStream mem;
    // The result is 1 or -1 and not a number of bytes; the four bytes are checked on the stream
    // itself.
    EXPECT_EQ(b.WriteToStream(mem), 1);
    EXPECT_EQ(mem.bytes.size(), 4u);
    Short s;
    EXPECT_EQ(b.WriteToStream(s), -1);

    // A list hands its pieces to the stream one after another and must pass on the failure of a
    // piece instead of reporting success.
    TXLSBlobList list;
    list.AppendBlob(b);
    list.AppendBlob(b);
    EXPECT_EQ(list.WriteToStream(s), -1);
}

namespace {
// The pattern repeats every 251 bytes, which does not divide the piece size: 4048 % 251 is 32.
// Equal offsets in neighbouring pieces therefore hold different values, and a swapped or repeated
// piece shows up in the comparisons.
TXLSBlobList TenThousand()
{
    TXLSBlob src;
    for (int i = 0; i < 10000; ++i)
        src.AddByte(static_cast<std::uint8_t>(i % 251));
    TXLSBlobList list;
    list.AppendBlob(src);
    return list;
}
} // namespace

// A piece holds at most 4048 bytes, so 10000 splits into 4048 + 4048 + 1904. An index past the
// last piece gives null instead of throwing.
TEST(BlobList, PiecesAreBoundedAndHoldTheBytesInOrder)
{
    TXLSBlobList list = TenThousand();
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.GetBlob(0)->GetLength(), 4048u);
    EXPECT_EQ(list.GetBlob(1)->GetLength(), 4048u);
    EXPECT_EQ(list.GetBlob(2)->GetLength(), 1904u);
    EXPECT_EQ(list.GetBlob(3), nullptr);
    EXPECT_EQ(list.Total(), 10000);
    auto all = list.Bytes();
    // ASSERT is needed here because the loop below indexes up to 9999 and would run outside a
    // shorter vector.
    ASSERT_EQ(all.size(), 10000u);
    for (int i = 0; i < 10000; ++i)
        ASSERT_EQ(all[i], i % 251);

    // Small appends fill the last piece first.
    TXLSBlob five;
    // The last piece has 1904 bytes, so five more fit and no fourth piece is started.
    five.AddAnsiString("12345");
    list.AppendBlob(five);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Total(), 10005);

    TXLSBlobList copy;
    copy.AppendList(list);
    EXPECT_EQ(copy.Bytes(), list.Bytes());
}

TEST(BlobList, ReadsAcrossPiecesAndFailsPastTheEnd)
{
    TXLSBlobList list = TenThousand();
    TXLSBlob got;
    // The read begins 4 bytes before the end of the first piece and takes the other 6 from the
    // second.
    ASSERT_EQ(list.ReadBytes(4044, 10, got), 1);
    ASSERT_EQ(got.GetLength(), 10u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(got.GetByte(i), (4044 + i) % 251);

    int result = 0;
    // 9990 + 10 ends exactly at the total, the furthest a read may reach. The status comes back
    // through the pointer, next to the returned buffer.
    auto tail = list.CopyBytes(9990, 10, &result);
    ASSERT_TRUE(tail);
    EXPECT_EQ(result, 1);

    struct Case {
        std::uint32_t offset, count;
    };
    // at the total, running past the last piece, and an absurd count (no huge allocation first)
    for (Case c :
         {Case{10000, 1}, Case{10000, 0}, Case{9995, 6}, Case{0, 0xFFFFFFFF}, Case{0xFFFFFFF0, 0x20}}) {
        TXLSBlob into;
        EXPECT_EQ(list.ReadBytes(c.offset, c.count, into), -1) << c.offset << "+" << c.count;
        EXPECT_EQ(list.CopyBytes(c.offset, c.count, &result), nullptr);
        EXPECT_EQ(result, -1);
    }
}

// The character count comes from the caller, so the data starts with the option byte. used counts
// that byte and the text, including what lies behind a NUL: "00 41 00 42" uses 1 + 3 = 4. On
// failure the text stays empty and used stays 0.
TEST(BlobList, ReadString)
{
    struct Case {
        const char* hex;
        std::uint32_t chars;
        int result;
        std::u16string text;
        std::uint32_t used;
    };
    // In the 0x80000001 row, doubling the count for UTF-16 gives 2 in 32-bit arithmetic, exactly
    // the two bytes present. The size has to be worked out without wrapping for the read to be
    // refused.
    const Case cases[] = {
        {"01 41 00 42 00", 2, 1, u"AB", 5},     // option 1: UTF-16
        {"05 41 42", 2, 1, u"AB", 3},           // option 5: 8-bit characters
        {"00 E9 FF", 2, 1, u"\u00E9\u00FF", 3}, // compressed: Latin-1, whatever the code page
        {"00 41 00 42", 3, 1, u"A", 4},         // cut at the NUL
        {"01 41 00", 2, -1, u"", 0},            // runs past the data
        {"01 41 00", 0x80000001u, -1, u"", 0},  // byte count beyond 32 bits
        {"", 1, -1, u"", 0},                    // no option byte
    };
    for (const Case& c : cases) {
        TXLSBlob b;
        auto bytes = HexBytes(c.hex);
        b.AddBytes(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        TXLSBlobList list;
        list.AppendBlob(b);
        std::u16string text;
        std::uint32_t used = 0;
        EXPECT_EQ(list.ReadString(0, c.chars, text, used), c.result) << c.hex;
        EXPECT_EQ(text, c.text) << c.hex;
        EXPECT_EQ(used, c.used) << c.hex;
    }
}

// The list takes ownership of each blob through the unique_ptr. An index equal to the count
// appends and a lower one replaces.
TEST(BlobList, SetBlobAddsAtTheEndAndReplacesBelow)
{
    TXLSBlobList list;
    auto b = std::make_unique<TXLSBlob>();
    b->AddDWord(1);
    list.SetBlob(0, std::move(b));
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Total(), 4);
    auto c = std::make_unique<TXLSBlob>();
    c->AddWord(2);
    list.SetBlob(0, std::move(c));
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetBlob(0)->GetLength(), 2u);
    EXPECT_EQ(list.Total(), 4) << "replacing leaves the total";
    // With one entry, index 5 is neither the end nor an existing place, so the call adds nothing
    // and leaves no gap.
    list.SetBlob(5, std::make_unique<TXLSBlob>());
    EXPECT_EQ(list.Count(), 1);
    list.AddBlob(nullptr);
    EXPECT_EQ(list.Total(), 4) << "no record, no bytes";
}

// Byte 0x81 has no character in Windows-1252 and is read as the control character U+0081, not as a
// replacement. In the other direction a character the code page lacks is written as "?".
TEST(CodePage, Windows1252RoundTrip)
{
    EXPECT_EQ(AnsiToWide("\x80\x9F\xE4\x81"), u"\u20AC\u0178\u00E4\u0081");
    EXPECT_EQ(WideToAnsi(u"\u20AC\u00E4\u4E2D"), "\x80\xE4?");
    EXPECT_EQ(WideToAnsi(u"\U0001F600"), "?") << "a surrogate pair is one character";
    EXPECT_EQ(Utf8ToWide("\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80"), u"\u00E4\u20AC\U0001F600");
    EXPECT_EQ(WideToUtf8(u"\u00E4\u20AC\U0001F600"), "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(Utf8ToWide("\xC3"), u"\uFFFD") << "a cut sequence";
}

// While a code page object lives, 8-bit texts are read in its code page: double-byte characters
// whole, a byte without a character as U+FFFD; afterwards, and for a code page the system cannot
// convert or that does not keep ASCII, in Windows-1252.
TEST(CodePage, TextsAreReadInTheCodePageOfTheThread)
{
    {
        // The inner block limits the object's life; the check after it relies on the destructor
        // having put the earlier code page back.
        TXLSAnsiCodePage japanese(932);
        ASSERT_EQ(japanese.CodePage(), 932);
        const struct {
            const char* bytes;
            std::u16string text;
        } cases[] = {
            {"\x93\xFA\x96\x7B", u"\u65E5\u672C"},
            {"A\x82\xA0z", u"A\u3042z"},
            {"\x93\xFA\x93", u"\u65E5\uFFFD"}, // a lead byte cut off
            {"\x80\x41", u"\uFFFDA"},          // a byte without a character, then 'A'
        };
        for (const auto& c : cases)
            EXPECT_EQ(AnsiToWide(c.bytes), c.text) << c.bytes;
        // 2000 bytes must give exactly 1000 characters, so no double-byte pair may be torn apart
        // inside a long text.
        std::string many;
        for (int i = 0; i < 1000; ++i)
            many += "\x93\xFA";
        EXPECT_EQ(AnsiToWide(many), std::u16string(1000, u'\u65E5'));
        EXPECT_EQ(WideToAnsi(u"\u65E5\u672C"), "\x93\xFA\x96\x7B");
    }
    // The same two bytes that were one Japanese character are now a left quotation mark and a u
    // with acute.
    EXPECT_EQ(AnsiToWide("\x93\xFA"), u"\u201C\u00FA");
    // 1 is no code page, 1200 is UTF-16 and 37 is an EBCDIC page, whose letters do not sit at
    // their ASCII values.
    for (const std::uint16_t unusable : {1, 1200, 37}) {
        TXLSAnsiCodePage page(unusable);
        EXPECT_EQ(page.CodePage(), 1252) << unusable;
        EXPECT_EQ(AnsiToWide("\x80z"), u"\u20ACz") << unusable;
    }
}

// Every code page converts a text that ends in a letter whole, both ways: the last letter is not
// held back for a combining mark that never comes (1255 and 1258 combine), and it is flushed before
// a byte without a character too.
TEST(CodePage, EveryCodePageConvertsTheLastLetterBothWays)
{
    // Keyed by code page, each entry holds a word and its bytes in that page. Letters beyond ASCII
    // are what tell the pages apart; 367 is plain ASCII and has none.
    const std::map<std::uint16_t, std::pair<std::u16string, const char*>> samples = {
        {367, {u"Format", "46 6f 72 6d 61 74"}},
        {437, {u"Caf\u00E9", "43 61 66 82"}},
        {737, {u"\u0391\u03B8\u03AE\u03BD\u03B1", "80 9f e3 a4 98"}},
        {775, {u"R\u012Bg\u0105", "52 8c 67 d0"}},
        {850, {u"Caf\u00E9", "43 61 66 82"}},
        {852, {u"\u0141\u00F3d\u017A", "9d a2 64 ab"}},
        {855, {u"\u041C\u043E\u0441\u043A\u0432\u0430", "d3 d6 e3 c6 eb a0"}},
        {857, {u"Ka\u015F", "4b 61 9f"}},
        {858, {u"Caf\u00E9", "43 61 66 82"}},
        {860, {u"S\u00E3o Tom\u00E9", "53 84 6f 20 54 6f 6d 82"}},
        {861, {u"\u00DE\u00F3r\u00F0", "8d a2 72 8c"}},
        {862, {u"\u05E9\u05DC\u05D5\u05DD", "99 8c 85 8d"}},
        {863, {u"Caf\u00E9", "43 61 66 82"}},
        {864, {u"\uFEB3\uFE8E", "d3 a8"}},
        {865, {u"\u00C6r\u00F8", "92 72 9b"}},
        {866, {u"\u041C\u043E\u0441\u043A\u0432\u0430", "8c ae e1 aa a2 a0"}},
        {869, {u"\u0391\u03B8\u03AE\u03BD\u03B1", "a4 e2 9e e7 d6"}},
        {874, {u"\u0E44\u0E17\u0E22", "e4 b7 c2"}},
        {932, {u"\u65E5\u672C", "93 fa 96 7b"}},
        {936, {u"\u4E2D\u6587", "d6 d0 ce c4"}},
        {949, {u"\uD55C\uAD6D", "c7 d1 b1 b9"}},
        {950, {u"\u4E2D\u6587", "a4 a4 a4 e5"}},
        {1250, {u"\u0141\u00F3d\u017A", "a3 f3 64 9f"}},
        {1251, {u"\u041C\u043E\u0441\u043A\u0432\u0430", "cc ee f1 ea e2 e0"}},
        {1253, {u"\u0391\u03B8\u03AE\u03BD\u03B1", "c1 e8 de ed e1"}},
        {1254, {u"Ka\u015F", "4b 61 fe"}},
        {1255, {u"\u05E9\u05DC\u05D5\u05DD", "f9 ec e5 ed"}},
        {1256, {u"\u0633\u0644\u0627\u0645", "d3 e1 c7 e3"}},
        {1257, {u"R\u012Bg\u0105", "52 ee 67 e0"}},
        // a letter the code page writes as a base letter and a combining mark
        {1258, {u"Ti\u1EBFng Vi\u1EC7t", "54 69 ea ec 6e 67 20 56 69 ea f2 74"}},
        {1361, {u"\uD55C\uAD6D", "d0 65 8a 82"}},
        {10000, {u"\u00E4\u00F8", "8a bf"}},
        {10007, {u"\u041C\u043E\u0441\u043A\u0432\u0430", "8c ee f1 ea e2 e0"}},
        {10017, {u"\u041C\u043E\u0441\u043A\u0432\u0430", "8c ee f1 ea e2 e0"}},
        {10029, {u"\u0141\u00F3d\u017A", "fc 97 64 90"}},
        {32768, {u"\u00E4\u00F8", "8a bf"}},
    };
    const auto bytes = [](const char* hex) {
        const std::vector<std::uint8_t> b = HexBytes(hex);
        return std::string(b.begin(), b.end());
    };
    // The loop runs over the list the library reports, not over the samples, so a code page added
    // there without a sample fails at the lookup below.
    for (const std::uint16_t codePage : MappedCodePages()) {
        SCOPED_TRACE(codePage);
        TXLSAnsiCodePage page(codePage);
        ASSERT_EQ(page.CodePage(), codePage) << "the system converts it";
        // ASCII words have to keep their bytes in each of these code pages.
        for (const char* word : {"Format", "Implied", "SSF", "h:mm", "Dofmt"}) {
            EXPECT_EQ(WideToAnsi(Utf8ToWide(word)), word);
            EXPECT_EQ(WideToUtf8(AnsiToWide(word)), word);
        }
        const auto sample = samples.find(codePage);
        ASSERT_NE(sample, samples.end()) << "a sample in the code page's own letters";
        const auto& [text, hex] = sample->second;
        EXPECT_EQ(WideToAnsi(text), bytes(hex));
        EXPECT_EQ(AnsiToWide(bytes(hex)), text);
        // No substitute character was needed in the conversions above, so the page must not report
        // one.
        EXPECT_FALSE(page.Replaced());
    }
    TXLSAnsiCodePage vietnamese(1258);
    // 0xEC is a combining acute accent that joins the "a" before it into one letter. 0x81 has no
    // character, and the finished letter has to come out ahead of its replacement.
    EXPECT_EQ(AnsiToWide("Tha\xEC\x81z"), u"Th\u00E1\uFFFDz")
        << "a letter held back before a byte without a character";
    // The second argument limits the result in bytes. "Vi" takes 2 and the next letter needs 2
    // more for base and mark, which exceeds 3, so the letter is dropped whole.
    EXPECT_EQ(WideToAnsi(u"Vi\u1EC7t", 3), "Vi") << "a letter and its mark are not cut apart";
}

// A number without a text of its own still gives a printable string, so callers need not test for
// null.
TEST(Results, CodesHaveNames)
{
    EXPECT_STREQ(XLSResultText(1), "success");
    EXPECT_STREQ(XLSResultText(-1), "failure");
    EXPECT_STREQ(XLSResultText(-4), "no file name or version to save to");
    EXPECT_STRNE(XLSResultText(-1102), "unknown result") << "compound-file codes are named too";
    EXPECT_STREQ(XLSResultText(-77), "unknown result");
}
