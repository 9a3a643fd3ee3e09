/*
 * Exercises the conversion from UTF-16 to UTF-8, text replacement, and a file stream opened by a
 * wide name with access and share modes. Conversions are compared as hex dumps, so zero bytes and
 * untouched buffer bytes show. The last test holds a real lock through a second descriptor while
 * streams try to open the same file, so its order of locking, opening and closing matters.
 */
#include "xls/convert/WideStream.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Empty input stays empty. The loop variable is unsigned so that E9 does not widen to FFFFFFE9,
// which would not fit: the buffer holds two digits, a blank and the terminator.
std::string Hex(const std::string& bytes)
{
    std::string out;
    char buffer[4];
    for (unsigned char b : bytes) {
        std::snprintf(buffer, sizeof buffer, "%02X ", b);
        out += buffer;
    }
    if (!out.empty())
        out.pop_back();
    return out;
}

std::u16string Wide(const std::filesystem::path& p)
{
    return p.u16string();
}

TEST(WideStream, Utf8EncodeTable)
{
    // The fourth row walks the length limits: U+007F takes one byte, U+0080 and U+07FF two, U+0800
    // and U+FFFF three. The texts carry their length, so the zero character in the last row
    // counts.
    struct Case {
        std::u16string text;
        const char* bytes;
    } cases[] = {
        {u"", ""},
        {u"a", "61"},
        {u"\u00E9\u20AC", "C3 A9 E2 82 AC"},
        {u"\u007F\u0080\u07FF\u0800\uFFFF", "7F C2 80 DF BF E0 A0 80 EF BF BF"},
        // A surrogate pair is one 4-byte sequence.
        {u"\U0001F600", "F0 9F 98 80"},
        {u"x\U00010000\U0010FFFFy", "78 F0 90 80 80 F4 8F BF BF 79"},
        // Lone surrogates keep three bytes each.
        {std::u16string(1, char16_t(0xD83D)) + u"a", "ED A0 BD 61"},
        {std::u16string(1, char16_t(0xDE00)), "ED B8 80"},
        {std::u16string(1, u'\0') + u"b", "00 62"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Hex(Utf8Encode(c.text)), c.bytes) << c.bytes;
}

TEST(WideStream, UnicodeToUtf8KeepsToItsBuffer)
{
    const char16_t text[] = u"a\u00E9";
    char dest[8];
    // The 55 fill marks bytes the call must leave alone; the fourth byte of the dump shows that
    // nothing passes the size of 3.
    std::memset(dest, 0x55, sizeof dest);
    // The second character fills the three places; the terminator replaces its last byte.
    EXPECT_EQ(UnicodeToUtf8(dest, 3, text, 2), 3u);
    EXPECT_EQ(Hex(std::string(dest, 4)), "61 C3 00 55");

    std::memset(dest, 0x55, sizeof dest);
    const char16_t euro[] = u"a\u20AC";
    // No room for the three bytes of the euro sign: it is left out.
    EXPECT_EQ(UnicodeToUtf8(dest, 3, euro, 2), 2u);
    EXPECT_EQ(Hex(std::string(dest, 4)), "61 00 55 55");

    const char16_t pair[] = u"\U0001F600";
    std::memset(dest, 0x55, sizeof dest);
    // Four bytes do not fit in three, so the pair is dropped whole and the terminator alone is
    // counted.
    EXPECT_EQ(UnicodeToUtf8(dest, 3, pair, 2), 1u);
    EXPECT_EQ(Hex(std::string(dest, 2)), "00 55");
    EXPECT_EQ(UnicodeToUtf8(dest, 5, pair, 2), 5u);
    EXPECT_EQ(Hex(std::string(dest, 5)), "F0 9F 98 80 00");

    // A null destination measures the size needed with the terminator: 4 + 1 for the pair, 1 + 2 +
    // 1 for the other text.
    EXPECT_EQ(UnicodeToUtf8(nullptr, 0, pair, 2), 5u);
    EXPECT_EQ(UnicodeToUtf8(nullptr, 0, text, 2), 4u);
    EXPECT_EQ(UnicodeToUtf8(dest, 8, nullptr, 3), 0u);
    dest[0] = 0x55;
    // Unlike a null destination, a real one of size 0 gives 0 and gets no terminator either.
    EXPECT_EQ(UnicodeToUtf8(dest, 0, text, 2), 0u);
    EXPECT_EQ(dest[0], 0x55);
}

TEST(WideStream, ReplaceAll)
{
    // Matches run from left to right without overlap, and inserted text is not searched again:
    // "aaa" gives "ba", and the doubled dashes stay doubled. Case counts, and an empty pattern
    // changes nothing.
    struct Case {
        std::u16string source, pattern, replacement, expected;
    } cases[] = {
        {u"a-b-c", u"-", u"--", u"a--b--c"},
        {u"aaa", u"aa", u"b", u"ba"},
        {u"abcabc", u"abc", u"", u""},
        {u"xAbx", u"ab", u"!", u"xAbx"},
        {u"\u00E9\u00E9", u"\u00E9", u"e", u"ee"},
        {u"abc", u"", u"x", u"abc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WideStringReplaceAll(c.source, c.pattern, c.replacement), c.expected);
}

TEST(WideStream, CreateWriteAndReadBack)
{
    testsupport::TempDir dir;
    const std::filesystem::path file = dir / "\xC3\xA9t\xC3\xA9.htm";
    // Joined with a backslash, while the file is read back under its native path, so the stream
    // has to translate the separator.
    const std::u16string name = dir.path().u16string() + u"\\\u00E9t\u00E9.htm";
    {
        TWFileStream out(name, fmCreate);
        WriteAnsiString(out, "old contents that are longer");
    }
    {
        // Creating over the 28 old bytes must empty the file, or their tail would follow the 8 new
        // ones.
        TWFileStream out(name, fmCreate);
        WriteAnsiString(out, Utf8Encode(u"\u20AC \U0001F600"));
        EXPECT_EQ(out.Size(), 8);
    }
    EXPECT_EQ(Hex(testsupport::readFile(file)), "E2 82 AC 20 F0 9F 98 80");

    TWFileStream in(Wide(file), fmOpenRead | fmShareDenyWrite);
    char buffer[16] = {};
    // Offset 4 lies behind the euro sign's three bytes and the blank. The read asks for 16 bytes
    // and gets the 4 that are left.
    EXPECT_EQ(in.Seek(4, TWFileStream::Origin::Begin), 4);
    EXPECT_EQ(in.Read(buffer, sizeof buffer), 4u);
    EXPECT_EQ(Hex(std::string(buffer, 4)), "F0 9F 98 80");
    EXPECT_EQ(in.Position(), 8);
}

TEST(WideStream, OpenAndCreateFailures)
{
    testsupport::TempDir dir;
    const std::filesystem::path file = dir / "held.xls";
    testsupport::writeFile(file, "keep");
    const std::u16string name = Wide(file);

    // A share code of 5 and an access code of 3 are both refused; the function returns -1 where
    // the stream's constructor throws.
    EXPECT_EQ(WideFileOpen(name, fmOpenRead | 0x50), -1);
    EXPECT_EQ(WideFileOpen(name, 3), -1);
    try {
        TWFileStream s(name, fmOpenRead | 0x50);
        ADD_FAILURE() << "opened with share code 5";
    } catch (const EWFileError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file " + file.string());
    }
    EXPECT_THROW(TWFileStream(Wide(dir / "missing.xls"), fmOpenRead), EWFileError);

    // Another holder keeps the file locked: creating it fails and leaves it whole.
    const int other = ::open(file.c_str(), O_RDONLY);
    ASSERT_GE(other, 0);
    // Separate opens of a file hold separate flock locks even within one process, so this one
    // conflicts as another program's would.
    ASSERT_EQ(::flock(other, LOCK_SH), 0);
    try {
        TWFileStream s(name, fmCreate);
        ADD_FAILURE() << "created a held file";
    } catch (const EWFileError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file " + file.string());
    }
    // The lock has to be tried before the file is emptied; truncating while opening would already
    // have lost "keep".
    EXPECT_EQ(testsupport::readFile(file), "keep");
    // Readers that deny only writing share the file; an exclusive opener is refused.
    EXPECT_NO_THROW(TWFileStream(name, fmOpenRead | fmShareDenyWrite));
    EXPECT_THROW(TWFileStream(name, fmOpenRead | fmShareExclusive), EWFileError);
    EXPECT_NO_THROW(TWFileStream(name, fmOpenReadWrite | fmShareDenyNone));
    ::close(other);
    // Closing the other descriptor released its lock, so the exclusive open refused above now
    // succeeds.
    EXPECT_NO_THROW(TWFileStream(name, fmOpenRead | fmShareExclusive));
    EXPECT_THROW(TWFileStream(Wide(dir / "no" / "folder.htm"), fmCreate), EWFileError);
}

} // namespace
