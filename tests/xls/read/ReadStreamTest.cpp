// Opening workbook sources and reading their records.
#include "xls/read/ReadStream.h"
#include "../HexBytes.h"
#include "TestSupport.h"
#include "xls/cfb/CompoundFile.h"
#include "xls/core/XLSResult.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// BOF (16 bytes), a 3-byte record, an empty record, EOF.
const std::vector<std::uint8_t> records = HexBytes("0908 1000 0006 0500 d310 cc07 4100 0000 0602 0000"
                                                   "4200 0300 aabbcc"
                                                   "e200 0000"
                                                   "0a00 0000");

// Wraps the bytes in a compound file built wholly in memory, as the one stream of its root, and
// returns the file image. The checks are EXPECTs because a function that returns a value cannot
// use ASSERT; a failed step is reported and the image still comes back.
std::vector<std::uint8_t> CompoundFile(const std::u16string& streamName,
                                       const std::vector<std::uint8_t>& bytes)
{
    xls::cfb::Storage root;
    xls::cfb::Stream stream;
    std::vector<std::uint8_t> image;
    EXPECT_EQ(xls::cfb::createInMemory(root), xls::cfb::CfbOk);
    EXPECT_EQ(root.createStream(streamName, stream), xls::cfb::CfbOk);
    EXPECT_EQ(stream.write(bytes.data(), bytes.size()), xls::cfb::CfbOk);
    stream.release();
    EXPECT_EQ(root.commit(), xls::cfb::CfbOk);
    EXPECT_EQ(root.memoryImage(image), xls::cfb::CfbOk);
    return image;
}

// The range constructor keeps zero bytes, which these streams are full of.
std::string Text(const std::vector<std::uint8_t>& bytes)
{
    return {bytes.begin(), bytes.end()};
}

// Reads every record: "id:length" for each, then the final result.
std::string Walk(TXLSReadStream& s)
{
    std::string out;
    std::uint16_t id = 0, length = 0;
    TXLSBlob body;
    int r;
    // Both calls store into r, so the closing number tells where the walk stopped: a failed header
    // read or a failed body read. A record whose body fails is not listed.
    while ((r = s.ReadHeader(id, length)) == xlsOK) {
        if ((r = s.ReadBody(length, body)) != xlsOK)
            break;
        out += std::to_string(id) + ":" + std::to_string(body.GetLength()) + " ";
    }
    return out + std::to_string(r);
}

TEST(ReadStream, OpensCompoundFilesByEitherStreamNameAndBareBiff)
{
    testsupport::TempDir dir;
    struct Case {
        const char* what;
        std::vector<std::uint8_t> file;
        int result;
        // Looked at only where result is xlsOK.
        bool bare;
    };
    // The low byte of the BOF length goes from 16 to 64, more than the 35 bytes the whole stream
    // has.
    std::vector<std::uint8_t> longBof = records;
    longBof[2] = 0x40;
    const Case cases[] = {
        {"Workbook", CompoundFile(u"Workbook", records), xlsOK, false},
        {"Book, any case", CompoundFile(u"BOOK", records), xlsOK, false},
        {"no workbook stream", CompoundFile(u"Other", records), -3, false},
        {"bare BIFF", records, xlsOK, true},
        {"bare, BOF of 64 bytes", longBof, -3, false},
        {"neither", HexBytes("0102 0304 0506"), -3, false},
        {"empty", {}, -3, false},
    };
    for (const auto& c : cases) {
        const auto file = dir / "f.xls";
        testsupport::writeFile(file, Text(c.file));
        TXLSReadStream fromFile;
        EXPECT_EQ(fromFile.OpenFile(file), c.result) << c.what;
        std::istringstream source(Text(c.file));
        // Starting off the beginning gives the tellg check below something to prove. For the empty
        // case this seek fails and sets failbit, so tellg can give 0 only if OpenStream also
        // clears the error state.
        source.seekg(3);
        TXLSReadStream fromStream;
        EXPECT_EQ(fromStream.OpenStream(source), c.result) << c.what;
        EXPECT_EQ(source.tellg(), 0) << c.what << ": the caller's stream goes back to the start";
        if (c.result != xlsOK)
            continue;
        EXPECT_EQ(fromFile.BareMode(), c.bare) << c.what;
        // Ids in decimal: 0x0809, 0x42, 0xE2 and 0x0A; the closing 100 is the result at the end of
        // the stream.
        EXPECT_EQ(Walk(fromFile), "2057:16 66:3 226:0 10:0 100") << c.what;
        EXPECT_EQ(Walk(fromStream), "2057:16 66:3 226:0 10:0 100") << c.what;
    }
    TXLSReadStream missing;
    EXPECT_EQ(missing.OpenFile(dir / "missing.xls"), -3);
}

TEST(ReadStream, EndsInsideHeaderOrBody)
{
    std::vector<std::uint8_t> cut = records;
    cut.resize(20 + 4 + 2); // inside the 3-byte body
    std::istringstream source(Text(cut));
    TXLSReadStream s;
    ASSERT_EQ(s.OpenStream(source), xlsOK);
    // The header of record 66 is read, then its body gives -1, so only the BOF is listed.
    EXPECT_EQ(Walk(s), "2057:16 -1");

    cut.resize(20 + 2); // inside the second header
    std::istringstream shortHeader(Text(cut));
    // The same reader is opened again without CloseStream in between.
    ASSERT_EQ(s.OpenStream(shortHeader), xlsOK);
    // Two bytes of a header count as the end of the stream, not as a failure, and the position
    // stays at 20, before them.
    EXPECT_EQ(Walk(s), "2057:16 100");
    EXPECT_EQ(s.Position(), 20u);
    s.CloseStream();
    EXPECT_EQ(s.Position(), 0u);
}

TEST(ReadStream, DecryptionFailuresAreReported)
{
    std::istringstream source(Text(records));
    TXLSReadStream s;
    ASSERT_EQ(s.OpenStream(source), xlsOK);
    // One byte is too short, a first word of 2 is no known scheme, and the third body gets as far
    // as the password, which s was not given. None of the three may leave the reader deciphering.
    EXPECT_EQ(s.SetupDecryption(HexBytes("01")), xlsFilepassShort);
    EXPECT_EQ(s.SetupDecryption(HexBytes("0200 0100 0100")), xlsUnknownEncryption);
    EXPECT_EQ(s.SetupDecryption(HexBytes("0000 4d01 a7da")), xlsPasswordNeeded);
    EXPECT_FALSE(s.Decrypting());
}

} // namespace

// A stream several times the read-ahead window: records of every length up to the largest cross
// its refills and come back byte for byte; a stream cut inside the last body ends with -1.
TEST(ReadStream, LongStreamsComeBackWholeAcrossRefills)
{
    std::vector<std::uint8_t> bytes(records.begin(), records.begin() + 20); // the BOF
    std::vector<std::vector<std::uint8_t>> bodies;
    std::uint32_t seed = 7;
    while (bytes.size() < 1200 * 1024) {
        // Unsigned arithmetic wraps, and the fixed seed gives the same records on every run.
        seed = seed * 1103515245u + 12345u;
        // Records 0, 50, 100 and so on take the largest length 16 bits hold; the others have 0 to
        // 8999 bytes.
        const std::uint16_t length = bodies.size() % 50 == 0 ? 65535 : std::uint16_t(seed >> 16) % 9000;
        std::vector<std::uint8_t> body(length);
        for (std::uint16_t i = 0; i < length; ++i)
            body[i] = std::uint8_t(seed >> 8 ^ i ^ bodies.size());
        // Ids run from 0x100 to 0x106 and repeat, so the read loop can work out the expected id
        // from the record number alone. It must be taken before the body is pushed, while
        // bodies.size() is still this record's index.
        const std::uint16_t id = std::uint16_t(0x100 + bodies.size() % 7);
        bytes.insert(bytes.end(), {std::uint8_t(id), std::uint8_t(id >> 8), std::uint8_t(length),
                                   std::uint8_t(length >> 8)});
        bytes.insert(bytes.end(), body.begin(), body.end());
        bodies.push_back(std::move(body));
    }
    for (const bool cut : {false, true}) {
        std::vector<std::uint8_t> stream = bytes;
        // This cuts into a body only while the last record is not empty; check that when changing
        // the seed or the lengths.
        if (cut)
            stream.pop_back();
        const std::vector<std::uint8_t> file = CompoundFile(u"Workbook", stream);
        std::istringstream source(Text(file));
        TXLSReadStream s;
        ASSERT_EQ(s.OpenStream(source), xlsOK);
        std::uint16_t id = 0, length = 0;
        TXLSBlob body;
        // The BOF is read apart, since bodies does not hold it and n counts from the record after
        // it.
        ASSERT_EQ(s.ReadHeader(id, length), xlsOK);
        ASSERT_EQ(s.ReadBody(length, body), xlsOK);
        std::size_t n = 0;
        int r;
        while ((r = s.ReadHeader(id, length)) == xlsOK) {
            if ((r = s.ReadBody(length, body)) != xlsOK)
                break;
            // Stops the test before bodies[n] is indexed past its end.
            ASSERT_LT(n, bodies.size());
            EXPECT_EQ(id, 0x100 + n % 7);
            ASSERT_EQ(body.GetLength(), bodies[n].size()) << "record " << n;
            EXPECT_TRUE(body.GetLength() == 0 ||
                        std::equal(bodies[n].begin(), bodies[n].end(), body.GetData()))
                << "record " << n;
            ++n;
        }
        // No EOF record was appended, so the uncut walk ends where the bytes do.
        EXPECT_EQ(r, cut ? xlsFail : 100);
        EXPECT_EQ(n, cut ? bodies.size() - 1 : bodies.size());
        // Cut: the last header was read, its body was not.
        EXPECT_EQ(s.Position(), cut ? bytes.size() - bodies.back().size() : stream.size());
    }
}
