// Workbooks protected by Apache POI in each scheme, deciphered record by record as the read stream
// does it, give the records of their unprotected twin; msoffcrypto-tool's deciphering of the RC4
// and CryptoAPI files gives the same bytes.
#include "../ExternalTools.h"
#include "TestSupport.h"
#include "xls/cfb/CompoundFile.h"
#include "xls/core/XLSResult.h"
#include "xls/crypt/Decrypter.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>

using externaltools::Have;
using externaltools::Quote;
using externaltools::Shell;

namespace {

struct Record {
    std::uint16_t id = 0;
    std::vector<std::uint8_t> body;
};

std::vector<std::uint8_t> WorkbookStream(const std::filesystem::path& file)
{
    xls::cfb::Storage root;
    xls::cfb::Stream s;
    std::vector<std::uint8_t> bytes;
    if (xls::cfb::openFile(file, root) != xls::cfb::CfbOk ||
        root.openStream(u"Workbook", s) != xls::cfb::CfbOk)
        return bytes;
    bytes.resize(std::size_t(s.size()));
    std::size_t done = 0;
    s.read(bytes.data(), bytes.size(), &done);
    bytes.resize(done);
    return bytes;
}

// The records of a workbook stream, deciphered from a FILEPASS record on as the read stream does
// it (the body after FILEPASS passes through).
int ReadRecords(const std::vector<std::uint8_t>& stream, const std::optional<std::u16string>& password,
                std::vector<Record>& records)
{
    std::unique_ptr<TXLSDecrypter> decrypter;
    bool passThrough = false;
    std::size_t at = 0;
    while (at + 4 <= stream.size()) {
        Record r;
        r.id = std::uint16_t(stream[at] | stream[at + 1] << 8);
        const std::size_t size = std::size_t(stream[at + 2] | stream[at + 3] << 8);
        if (at + 4 + size > stream.size())
            return xlsFail;
        r.body.assign(stream.begin() + std::ptrdiff_t(at + 4),
                      stream.begin() + std::ptrdiff_t(at + 4 + size));
        at += 4 + size;
        if (decrypter) {
            DecipherRecord(*decrypter, r.id, r.body.data(), std::uint32_t(size), passThrough);
            passThrough = false;
        }
        if (r.id == 0x002F && !decrypter) {
            const int result = SelectDecrypter(r.body, password, decrypter);
            if (result != xlsOK)
                return result;
            decrypter->Skip(std::uint32_t(at));
            passThrough = true;
        }
        records.push_back(std::move(r));
    }
    return xlsOK;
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
                                          Quote(testsupport::sourceDir() / "tests/xls/crypt/PoiEncrypt.java"),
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
        ASSERT_EQ(ReadRecords(WorkbookStream(Write("none", "x", rows)), std::nullopt, plain), xlsOK);
        const auto stream = WorkbookStream(Write(mode, "secret", rows));
        std::vector<Record> records;
        ASSERT_EQ(ReadRecords(stream, u"Secret", records), xlsWrongPassword) << mode;
        records.clear();
        ASSERT_EQ(ReadRecords(stream, std::nullopt, records), xlsPasswordNeeded) << mode;
        records.clear();
        ASSERT_EQ(ReadRecords(stream, u"secret", records), xlsOK) << mode;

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
        EXPECT_EQ(ReadRecords(WorkbookStream(Write(mode, "VelvetSweatshop", 5)), std::nullopt, records),
                  xlsOK)
            << mode;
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
        ASSERT_EQ(ReadRecords(WorkbookStream(file), u"secret", ours), xlsOK);
        ASSERT_EQ(ReadRecords(WorkbookStream(clear), std::nullopt, theirs), xlsOK);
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
