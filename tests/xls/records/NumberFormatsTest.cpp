/*
 * Tests a number format list in which indexes below 164 belong to the built-in formats and new
 * texts are numbered from 164 upwards. AddFormat looks a text up before adding it, SetFormat and
 * ReadRecord place a text at a given index, and WriteRecord returns null for a built-in format
 * that has not been replaced. The tests also cover the date and time test, by index and by text,
 * and the record layouts of BIFF8 and BIFF5.
 */
#include "xls/records/NumberFormats.h"

#include "../HexBytes.h"

#include <gtest/gtest.h>

TEST(NumberFormats, BuiltInAndOwnIndexes)
{
    TXLSNumFormatList formats;
    EXPECT_EQ(formats.AddFormat(u"0.00"), 2);
    EXPECT_EQ(formats.WriteRecord(2, BiffVersion::Biff8), nullptr) << "built-in formats are not written";
    EXPECT_EQ(formats.AddFormat(u"0.000"), TXLSNumFormatList::firstCustomIndex);
    EXPECT_EQ(formats.AddFormat(u"0.000"), 164);
    EXPECT_EQ(formats.AddFormat(u"0.0000"), 165);
    EXPECT_EQ(formats.AddFormat(u"GENERAL"), 166) << "matched case-sensitively";
    // Going through the whole index range shows that just the three added formats, 164 to 166,
    // give records; the built-in slots below them give null.
    int written = 0;
    for (int i = 0; i < formats.Count(); ++i)
        written += formats.WriteRecord(i, BiffVersion::Biff8) != nullptr;
    EXPECT_EQ(written, 3);
    EXPECT_EQ(formats.WriteRecord(164, BiffVersion::Biff8)->GetWord(4), 164);
}

TEST(NumberFormats, BuiltInTexts)
{
    TXLSNumFormatList formats;
    struct Case {
        std::int32_t index;
        std::u16string text;
    };
    // The backslash in the fraction format keeps the compiler from reading two question marks and
    // a slash as a trigraph. Indexes without a format, such as 30, and indexes out of range, such
    // as 200 or -1, give an empty text instead of failing.
    const Case cases[] = {
        {0, u"General"},
        {13, u"# ?\?/??"},
        {30, u""},
        {41, u"_(* #,##0_);_(* (#,##0);_(* \"-\"_);_(@_)"},
        {44, u"_(\"$\"* #,##0.00_);_(\"$\"* (#,##0.00);_(\"$\"* \"-\"??_);_(@_)"},
        {49, u"@"},
        {50, u""},
        {200, u""},
        {-1, u""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formats.GetFormat(c.index), c.text) << c.index;
        // Four of the cases have an empty text, so looking it up could not lead back to one
        // particular index.
        if (!c.text.empty()) {
            EXPECT_EQ(formats.AddFormat(c.text), c.index);
        }
    }
}

TEST(NumberFormats, DateTimeFlags)
{
    TXLSNumFormatList formats;
    for (int i = 0; i < 60; ++i) {
        // The built-in date and time formats are 14 to 22 and 45 to 47. The loop runs on to 59 to
        // show that the unassigned indexes from 50 are not taken for dates.
        bool expected = (i >= 14 && i <= 22) || (i >= 45 && i <= 47);
        EXPECT_EQ(formats.IsDateTimeIndex(i), expected) << i;
    }
    struct Case {
        const char16_t* text;
        bool dateTime;
    };
    // Letter case matters: dd.mm.yyyy counts as a date, M/D in capitals does not.
    for (Case c : {Case{u"dd.mm.yyyy", true}, Case{u"yy", true}, Case{u"h:mm", true}, Case{u"mm:ss", true},
                   Case{u"#,##0.0", false}, Case{u"M/D", false}, Case{u"0.00", false}, Case{u"hh", true}}) {
        EXPECT_EQ(TXLSNumFormatList::IsDateTimeFormat(c.text), c.dateTime);
        std::int32_t index = formats.AddFormat(c.text);
        // The answer by index must agree with the answer by text, whether AddFormat found a
        // built-in format (0.00 is index 2) or added a new one.
        EXPECT_EQ(formats.IsDateTimeIndex(index), c.dateTime);
    }
}

TEST(NumberFormats, ReadFormatsAreWrittenBackUnderTheirIndex)
{
    TXLSNumFormatList formats;
    // Replacing a built-in text makes the index count as the file's own: it now gives a record,
    // and AddFormat finds the new text there.
    formats.SetFormat(5, u"#,##0 \"EUR\"");
    auto rec = formats.WriteRecord(5, BiffVersion::Biff8);
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->GetWord(4), 5);
    EXPECT_EQ(formats.GetFormat(5), u"#,##0 \"EUR\"");
    EXPECT_EQ(formats.AddFormat(u"#,##0 \"EUR\""), 5);
    formats.SetFormat(5, u"0.0");
    EXPECT_EQ(formats.AddFormat(u"#,##0 \"EUR\""), 164) << "the replaced text no longer names index 5";
}

TEST(NumberFormats, RecordLengths)
{
    TXLSNumFormatList formats;
    std::int32_t index = formats.AddFormat(std::u16string(300, u'0'));
    // 609 is 4 header bytes, 2 for the index, 2 for the character count, 1 option byte and 300
    // characters of 2 bytes. BIFF5 stores the count in one byte, which is why its text stops at
    // 255.
    EXPECT_EQ(formats.WriteRecord(index, BiffVersion::Biff8)->GetLength(), 609u);
    EXPECT_EQ(formats.WriteRecord(index, BiffVersion::Biff5)->GetLength(), 4u + 2 + 1 + 255)
        << "8-bit text holds 255 characters";
}

TEST(NumberFormats, RecordBytesRoundTrip)
{
    struct Case {
        const char* hex;
        int version;
        std::u16string text;
    };
    // The length 0F is 15: index 2, count 2, option byte 1 and five characters of 2 bytes. The
    // last case reads index 165 into a list that has nothing at 164, so the index must come from
    // the record and not from the next free slot.
    const Case cases[] = {
        {"1E 04 0F 00 A4 00 05 00 01 30 00 2E 00 30 00 30 00 30 00", 2, u"0.000"}, // index 164, UTF-16
        {"1E 04 08 00 A4 00 05 30 2E 30 30 30", 1, u"0.000"},                      // BIFF5, 8-bit
        {"1E 04 0B 00 A5 00 03 00 01 AC 20 20 00 30 00", 2, u"\u20AC 0"},
    };
    for (const Case& c : cases) {
        auto bytes = HexBytes(c.hex);
        TXLSBlob body;
        body.AddBytes(bytes.data() + 4, static_cast<std::uint32_t>(bytes.size() - 4));
        TXLSNumFormatList formats;
        ASSERT_EQ(formats.ReadRecord(body, static_cast<BiffVersion>(c.version)), 1);
        std::int32_t index = body.GetWord(0);
        EXPECT_EQ(formats.GetFormat(index), c.text);
        EXPECT_EQ(ToHex(formats.WriteRecord(index, static_cast<BiffVersion>(c.version))->Bytes()),
                  ToHex(bytes));
    }
    // Bodies cut short are refused and change nothing.
    for (const char* hex : {"A4", "A4 00 05 00 01 30 00", "A4 00 09 30"}) {
        auto bytes = HexBytes(hex);
        TXLSBlob body;
        body.AddBytes(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        TXLSNumFormatList formats;
        // Only the last hex text is 11 characters long, so it alone is read as BIFF5, where the
        // count byte 9 is followed by a single character. The others are BIFF8: one ends inside
        // the index, the other announces five characters and holds one.
        EXPECT_EQ(
            formats.ReadRecord(body, std::string(hex).size() == 11 ? BiffVersion::Biff5 : BiffVersion::Biff8),
            -1)
            << hex;
        // A refused record must not leave an entry behind, so the count stays at 164, the built-in
        // range.
        EXPECT_EQ(formats.Count(), TXLSNumFormatList::firstCustomIndex);
    }
}
