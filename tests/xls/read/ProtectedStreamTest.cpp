// Workbooks protected by Apache POI in each scheme, read through the read stream, give the records
// of their unprotected twin; msoffcrypto-tool's deciphering of the RC4 and CryptoAPI files gives
// the same bytes.
#include "../ExternalTools.h"
#include "TestSupport.h"
#include "xls/cfb/CompoundFile.h"
#include "xls/core/XLSResult.h"
#include "xls/read/ReadStream.h"

#include <gtest/gtest.h>

#include <optional>

using externaltools::Have;
using externaltools::Quote;
using externaltools::Shell;

namespace {

struct Record {
    std::uint16_t id = 0;
    std::vector<std::uint8_t> body;
};

// The records of a workbook file as the read stream gives them, deciphered from FILEPASS on.
int ReadRecords(const std::filesystem::path& file, const std::optional<std::u16string>& password,
                std::vector<Record>& records, std::vector<std::uint8_t>* raw = nullptr)
{
    TXLSReadStream stream(password);
    int r = stream.OpenFile(file);
    if (r != xlsOK)
        return r;
    std::uint16_t id = 0, length = 0;
    TXLSBlob body;
    while ((r = stream.ReadHeader(id, length)) == xlsOK) {
        if ((r = stream.ReadBody(length, body)) != xlsOK)
            return r;
        records.push_back({id, body.Bytes()});
        if (id == 0x002F && !stream.Decrypting() &&
            (r = stream.SetupDecryption(records.back().body)) != xlsOK)
            return r;
    }
    if (raw) {
        xls::cfb::Storage root;
        xls::cfb::Stream s;
        if (xls::cfb::openFile(file, root) == xls::cfb::CfbOk &&
            root.openStream(u"Workbook", s) == xls::cfb::CfbOk) {
            raw->resize(std::size_t(s.size()));
            std::size_t done = 0;
            s.read(raw->data(), raw->size(), &done);
        }
    }
    return r == 100 ? xlsOK : r;
}

class PoiFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string jars = "/usr/share/java/poi.jar:/usr/share/java/commons-collections4.jar:"
                                 "/usr/share/java/commons-math3.jar:/usr/share/java/commons-codec.jar";
        if (!Have("javac") || !std::filesystem::exists("/usr/share/java/poi.jar"))
            GTEST_SKIP() << "Apache POI (libapache-poi-java) and a JDK are needed";
        int status = 0;
        const std::string out = Shell("javac -d " + Quote(dir.path()) + " -cp " + jars + " " +
                                          Quote(testsupport::sourceDir() / "tests/xls/read/PoiEncrypt.java"),
                                      &status);
        ASSERT_EQ(status, 0) << out;
        java = "java -cp " + Quote(dir.path()) + ":" + jars + " PoiEncrypt ";
    }

    std::filesystem::path Write(const std::string& mode, const std::string& password, int rows)
    {
        const auto file = dir / (mode + "-" + password + ".xls");
        int status = 0;
        const std::string out =
            Shell(java + mode + " " + password + " " + std::to_string(rows) + " " + Quote(file), &status);
        EXPECT_EQ(status, 0) << out;
        return file;
    }

    testsupport::TempDir dir;
    std::string java;
};

// Records whose bodies hold stream offsets differ between a file and its twin with a FILEPASS
// record; a sheet's offset is compared apart.
bool HoldsOffsets(std::uint16_t id)
{
    return id == 0x020B /*INDEX*/ || id == 0x00D7 /*DBCELL*/ || id == 0x00FF /*EXTSST*/;
}

// Where the BOUNDSHEET records of a stream say their sheets begin, as the stream has them.
std::vector<std::uint32_t> SheetOffsets(const std::vector<Record>& records)
{
    std::vector<std::uint32_t> offsets;
    for (const Record& r : records)
        if (r.id == 0x0085)
            offsets.push_back(std::uint32_t(r.body[0] | r.body[1] << 8 | r.body[2] << 16 | r.body[3] << 24));
    return offsets;
}

std::vector<std::uint32_t> BofOffsets(const std::vector<std::uint8_t>& stream)
{
    std::vector<std::uint32_t> offsets;
    for (std::size_t at = 0; at + 4 <= stream.size();
         at += 4 + std::size_t(stream[at + 2] | stream[at + 3] << 8))
        if (at > 0 && stream[at] == 0x09 && stream[at + 1] == 0x08)
            offsets.push_back(std::uint32_t(at));
    return offsets;
}

TEST_F(PoiFiles, EachSchemeGivesTheRecordsOfTheUnprotectedTwin)
{
    // 400 rows of numbers and texts spread the records over many 1024-byte blocks. POI's XOR writer
    // garbles the records at its 4096-byte chunk boundaries (what it writes there no reader can
    // take back), so its file stays within one chunk.
    for (const char* mode : {"xor", "rc4", "cryptoapi"}) {
        const int rows = std::string(mode) == "xor" ? 20 : 400;
        std::vector<Record> plain;
        ASSERT_EQ(ReadRecords(Write("none", "x", rows), std::nullopt, plain), xlsOK);
        const auto file = Write(mode, "secret", rows);
        std::vector<Record> records;
        ASSERT_EQ(ReadRecords(file, u"Secret", records), xlsWrongPassword) << mode;
        records.clear();
        ASSERT_EQ(ReadRecords(file, std::nullopt, records), xlsPasswordNeeded) << mode;
        records.clear();
        std::vector<std::uint8_t> stream;
        ASSERT_EQ(ReadRecords(file, u"secret", records, &stream), xlsOK) << mode;

        std::vector<Record> compared;
        for (const Record& r : records)
            if (r.id != 0x002F)
                compared.push_back(r);
        ASSERT_EQ(compared.size(), plain.size()) << mode;
        int cells = 0;
        for (std::size_t i = 0; i < plain.size(); ++i) {
            ASSERT_EQ(compared[i].id, plain[i].id) << mode << " record " << i;
            if (HoldsOffsets(plain[i].id))
                continue;
            if (plain[i].id == 0x0085) {
                EXPECT_TRUE(
                    std::equal(plain[i].body.begin() + 4, plain[i].body.end(), compared[i].body.begin() + 4));
                continue;
            }
            EXPECT_EQ(compared[i].body, plain[i].body) << mode << " record " << i << " id " << plain[i].id;
            cells += plain[i].id == 0x00FD || plain[i].id == 0x0203;
        }
        EXPECT_EQ(cells, 2 * rows + 1) << mode;
        EXPECT_EQ(SheetOffsets(records), BofOffsets(stream)) << mode;
    }
}

TEST_F(PoiFiles, TheDefaultPasswordNeedsNoPassword)
{
    for (const char* mode : {"xor", "rc4", "cryptoapi"}) {
        std::vector<Record> records;
        EXPECT_EQ(ReadRecords(Write(mode, "VelvetSweatshop", 5), std::nullopt, records), xlsOK) << mode;
    }
}

TEST_F(PoiFiles, Rc4AndCryptoApiAgreeWithMsoffcrypto)
{
    if (!Have("msoffcrypto-tool"))
        GTEST_SKIP() << "msoffcrypto-tool (python3-msoffcrypto-tool) is needed";
    for (const char* mode : {"rc4", "cryptoapi"}) {
        const auto file = Write(mode, "secret", 300);
        const auto clear = dir / (std::string(mode) + "-clear.xls");
        int status = 0;
        const std::string out =
            Shell("msoffcrypto-tool -p secret " + Quote(file) + " " + Quote(clear), &status);
        ASSERT_EQ(status, 0) << out;
        std::vector<Record> ours, theirs;
        ASSERT_EQ(ReadRecords(file, u"secret", ours), xlsOK);
        ASSERT_EQ(ReadRecords(clear, std::nullopt, theirs), xlsOK);
        ASSERT_EQ(ours.size(), theirs.size()) << mode;
        for (std::size_t i = 0; i < ours.size(); ++i) {
            if (ours[i].id == 0x002F)
                continue; // msoffcrypto blanks the FILEPASS record
            EXPECT_EQ(ours[i].id, theirs[i].id) << mode << " record " << i;
            EXPECT_EQ(ours[i].body, theirs[i].body) << mode << " record " << i << " id " << ours[i].id;
        }
    }
}

} // namespace
