// Malformed compound files: every defect is refused with its result code, in bounded
// time, without reading outside the file. Defects are planted in files we write, and
// kept as fixtures in workbooks written by another program.

#include "CfbTestSupport.h"

#include "TestSupport.h"
#include "xls/cfb/CompoundFile.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace xls::cfb;
using cfbtest::pattern;
using cfbtest::RawFile;
using cfbtest::readAll;

namespace {

// Root: "Big" (5000 bytes, regular sectors), "Small" (100 bytes, mini stream) and the
// storage "Sub" holding "Inner" (300 bytes).
std::string baseFile()
{
    // Big takes ten 512-byte sectors (5000 / 512, rounded up), so the defects below can index its
    // chain up to [9]. Small's 100 bytes take two 64-byte mini sectors.
    Storage root;
    EXPECT_EQ(createInMemory(root), CfbOk);
    auto put = [](Storage& st, const std::u16string& name, std::size_t n, std::uint32_t seed) {
        Stream s;
        EXPECT_EQ(st.createStream(name, s), CfbOk);
        std::string data = pattern(n, seed);
        EXPECT_EQ(s.write(data.data(), data.size()), CfbOk);
    };
    put(root, u"Big", 5000, 1);
    put(root, u"Small", 100, 2);
    Storage sub;
    EXPECT_EQ(root.createStorage(u"Sub", sub), CfbOk);
    put(sub, u"Inner", 300, 3);
    sub.release();
    std::vector<std::uint8_t> image;
    EXPECT_EQ(root.commit(), CfbOk);
    EXPECT_EQ(root.memoryImage(image), CfbOk);
    return std::string(image.begin(), image.end());
}

// One row of the defect table. plant damages a copy of the base file, openResult is what opening
// that copy must return, and the stream is tried only if the open is expected to succeed. Rows
// refused at the open leave stream empty and streamResult 0, which nothing reads.
struct Defect {
    const char* name;
    std::function<void(RawFile&)> plant;
    int openResult;
    std::u16string stream; // opened after a successful open
    // Result of openStream, not of a later read: a broken chain has to be reported before the
    // caller gets any bytes.
    int streamResult;
};

// Opens the bytes, then the named stream, and reads it whole when it opens.
void expectRefusal(const std::string& bytes, int openResult, const std::u16string& stream, int streamResult)
{
    Storage root;
    // A failed ASSERT returns from this helper only, so the remaining rows of the calling test
    // still run.
    ASSERT_EQ(openMemory(bytes.data(), bytes.size(), root), openResult);
    if (openResult != CfbOk || stream.empty())
        return;
    // Declared outside the if because parent may point to it when the stream is opened below.
    Storage holder;
    Storage* parent = &root;
    if (stream == u"Inner") {
        ASSERT_EQ(root.openStorage(u"Sub", holder), CfbOk);
        parent = &holder;
    }
    Stream s;
    EXPECT_EQ(parent->openStream(stream, s), streamResult);
    // Reading the whole stream walks its chain to the end. The bytes are not compared here.
    if (streamResult == CfbOk)
        readAll(s);
}

} // namespace

// Guards the defect table: if the undamaged file were refused, the refusals there would prove
// nothing.
TEST(CfbMalformedTest, BaseFileIsSound)
{
    std::string bytes = baseFile();
    for (const char16_t* name : {u"Big", u"Small", u"Inner"})
        expectRefusal(bytes, CfbOk, name, CfbOk);
}

// Damage to one stream's own chain or size leaves the file openable and is reported by that
// stream. Damage to the header, FAT, directory or mini stream size is reported by the open.
// CfbTruncated is expected where a sector number, count or size asks for more than the file holds,
// CfbCorrupt where the structures contradict each other: a size of 6000 needs twelve sectors and
// Big's chain has ten.
TEST(CfbMalformedTest, DefectsAreRefusedWithTheirCodes)
{
    const std::string base = baseFile();
    const std::vector<Defect> defects = {
        {"stream chain loops back",
         [](RawFile& f) {
             // The chain becomes 0, 1, 2, 3, 4, 5, 2, 3 and so on, so a walk that waits for the
             // end mark would never finish.
             auto c = f.chain(f.start(f.find(u"Big")));
             f.set32(f.fatEntry(c[5]), c[2]);
         },
         CfbOk, u"Big", CfbCorrupt},
        {"stream chain runs past the file",
         [](RawFile& f) { f.set32(f.fatEntry(f.chain(f.start(f.find(u"Big")))[3]), 0x00100000); }, CfbOk,
         u"Big", CfbTruncated},
        {"free sector inside a chain",
         [](RawFile& f) { f.set32(f.fatEntry(f.chain(f.start(f.find(u"Big")))[3]), FreeSect); }, CfbOk,
         u"Big", CfbCorrupt},
        {"stream longer than its chain",
         [](RawFile& f) { f.set32(f.entry(f.find(u"Big")) + dir::Size, 6000); }, CfbOk, u"Big", CfbCorrupt},
        {"absurd stream size", [](RawFile& f) { f.set32(f.entry(f.find(u"Big")) + dir::Size, 0xFFFFFFF0); },
         CfbOk, u"Big", CfbTruncated},
        {"other streams stay readable",
         [](RawFile& f) { f.set32(f.entry(f.find(u"Big")) + dir::Size, 0xFFFFFFF0); }, CfbOk, u"Small",
         CfbOk},
        {"mini chain loops back",
         [](RawFile& f) {
             // The first mini sector names itself as its successor, the shortest possible loop.
             auto c = f.miniChain(f.start(f.find(u"Small")));
             f.set32(f.miniFatEntry(c[0]), c[0]);
         },
         CfbOk, u"Small", CfbCorrupt},
        {"mini sector beyond the mini stream",
         [](RawFile& f) { f.set32(f.miniFatEntry(f.start(f.find(u"Small"))), 5000); }, CfbOk, u"Small",
         CfbCorrupt},
        {"mini stream's size is absurd", [](RawFile& f) { f.set32(f.entry(0) + dir::Size, 0xFFFFFF00); },
         CfbTruncated, u"", 0},
        {"child links back to its storage",
         [](RawFile& f) { f.set32(f.entry(f.find(u"Inner")) + dir::Left, f.find(u"Sub")); }, CfbCorrupt, u"",
         0},
        {"sibling links to itself",
         [](RawFile& f) {
             std::uint32_t id = f.find(u"Small");
             f.set32(f.entry(id) + dir::Right, id);
         },
         CfbCorrupt, u"", 0},
        {"link past the directory", [](RawFile& f) { f.set32(f.entry(0) + dir::Child, 5000); }, CfbCorrupt,
         u"", 0},
        {"directory chain loops",
         [](RawFile& f) {
             // Linking the last sector to the first also works for a chain of one sector, which
             // then names itself.
             auto c = f.chain(f.u32(hdr::FirstDirSector));
             f.set32(f.fatEntry(c.back()), c.front());
         },
         CfbCorrupt, u"", 0},
        {"unknown entry type", [](RawFile& f) { f.bytes[f.entry(f.find(u"Inner")) + dir::Type] = 3; },
         CfbCorrupt, u"", 0},
        {"root entry is not a root", [](RawFile& f) { f.bytes[f.entry(0) + dir::Type] = 1; }, CfbCorrupt, u"",
         0},
        {"name length beyond the field",
         [](RawFile& f) { f.set16(f.entry(f.find(u"Big")) + dir::NameLength, 66); }, CfbCorrupt, u"", 0},
        {"FAT sector past the file", [](RawFile& f) { f.set32(hdr::Difat, 0x00FFFFFF); }, CfbTruncated, u"",
         0},
        {"FAT sector id is special", [](RawFile& f) { f.set32(hdr::Difat, EndOfChain); }, CfbCorrupt, u"", 0},
        {"FAT sector listed twice",
         [](RawFile& f) {
             // The count must rise to 2 as well, otherwise the second DIFAT slot, four bytes after
             // the first, would not be in use.
             f.set32(hdr::FatSectorCount, 2);
             f.set32(hdr::Difat + 4, f.u32(hdr::Difat));
         },
         CfbCorrupt, u"", 0},
        {"absurd FAT sector count", [](RawFile& f) { f.set32(hdr::FatSectorCount, 0xFFFFFFFF); },
         CfbTruncated, u"", 0},
        {"DIFAT past the file",
         [](RawFile& f) {
             // The header has room for 109 FAT sectors, so the 110th can only be found through the
             // DIFAT chain, whose first sector lies far past the end.
             f.set32(hdr::FatSectorCount, 110);
             f.set32(hdr::FirstDifatSector, 0x00FFFFFF);
         },
         CfbTruncated, u"", 0},
        {"file cut in half", [](RawFile& f) { f.bytes.resize(f.bytes.size() / 2); }, CfbTruncated, u"", 0},
        {"header only", [](RawFile& f) { f.bytes.resize(512); }, CfbTruncated, u"", 0},
        {"header cut short", [](RawFile& f) { f.bytes.resize(100); }, CfbTruncated, u"", 0},
        {"no signature", [](RawFile& f) { f.bytes[0] = 'X'; }, CfbNotCompoundFile, u"", 0},
        {"shorter than a signature", [](RawFile& f) { f.bytes.resize(5); }, CfbNotCompoundFile, u"", 0},
        {"empty file", [](RawFile& f) { f.bytes.clear(); }, CfbNotCompoundFile, u"", 0},
        {"unknown version", [](RawFile& f) { f.set16(hdr::MajorVersion, 5); }, CfbNotCompoundFile, u"", 0},
        {"sector size of the other version", [](RawFile& f) { f.set16(hdr::SectorShift, 12); }, CfbCorrupt,
         u"", 0},
        {"wrong byte order mark", [](RawFile& f) { f.set16(hdr::ByteOrder, 0xFEFF); }, CfbCorrupt, u"", 0},
        {"mini stream cutoff changed", [](RawFile& f) { f.set32(hdr::MiniCutoff, 512); }, CfbCorrupt, u"", 0},
    };
    for (const Defect& d : defects) {
        SCOPED_TRACE(d.name);
        // Each row starts from a fresh copy, so defects do not add up.
        RawFile f(base);
        d.plant(f);
        expectRefusal(f.bytes, d.openResult, d.stream, d.streamResult);
    }
}

TEST(CfbMalformedTest, DifatLoopIsRefused)
{
    // 150000 bytes take 293 sectors, enough to claim 237 FAT sectors: 109 in the header,
    // 127 in a DIFAT sector that names itself as the next one.
    Storage root;
    ASSERT_EQ(createInMemory(root), CfbOk);
    Stream s;
    ASSERT_EQ(root.createStream(u"Big", s), CfbOk);
    std::string data = pattern(150000, 4);
    ASSERT_EQ(s.write(data.data(), data.size()), CfbOk);
    s.release();
    std::vector<std::uint8_t> image;
    ASSERT_EQ(root.commit(), CfbOk);
    ASSERT_EQ(root.memoryImage(image), CfbOk);
    RawFile f(std::string(image.begin(), image.end()));
    // Borrows a sector from the middle of the stream, so the DIFAT link points inside the file and
    // only the loop is left to object to.
    std::uint32_t sector = f.chain(f.start(f.find(u"Big")))[5];
    // 109 + 127 = 236, so one FAT sector is still missing after the DIFAT sector has been read
    // once, and the reader has to follow its link.
    f.set32(hdr::FatSectorCount, 237);
    f.set32(hdr::FirstDifatSector, sector);
    f.set32(hdr::DifatSectorCount, 2);
    // The first 508 bytes of a DIFAT sector are 127 FAT sector numbers, the last four the number
    // of the next DIFAT sector.
    f.set32(RawFile::sector(sector) + 508, sector);
    expectRefusal(f.bytes, CfbCorrupt, u"", 0);
}

TEST(CfbMalformedTest, StreamsInACutShortLastSectorAreRefused)
{
    // A version 4 file cut inside the sector that holds the mini stream.
    std::string file = cfbtest::version4File(pattern(300, 11), pattern(5000, 12));
    // Leaves 157 bytes of the mini stream's sector, fewer than Small's 300. Large starts one
    // sector later, at 20480, and is gone entirely. The open still succeeds, so the damage shows
    // only when a stream is opened.
    file.resize(4096 * 4 + 157);
    expectRefusal(file, CfbOk, u"Small", CfbTruncated);
    expectRefusal(file, CfbOk, u"Large", CfbTruncated);
    // Cut inside the last sector of a regular stream, past the bytes it needs: still whole.
    file = cfbtest::version4File(pattern(300, 11), pattern(5000, 12));
    // Large starts at 5 * 4096 = 20480 and ends at 20480 + 5000 = 25480, which is exactly this
    // size. The missing rest of its last sector is padding.
    file.resize(4096 * 6 + 5000 - 4096);
    expectRefusal(file, CfbOk, u"Large", CfbOk);
    // One byte less takes the last byte of Large itself.
    file.resize(file.size() - 1);
    expectRefusal(file, CfbOk, u"Large", CfbTruncated);
}

TEST(CfbMalformedTest, DamagedWorkbookFixtures)
{
    // streamResult counts only when the file opens; the other rows carry 0.
    struct Fixture {
        const char* file;
        int openResult;
        int streamResult;
    };
    for (const Fixture& fx :
         {Fixture{"BrokenSectorLoop.xls", CfbOk, CfbCorrupt}, Fixture{"DirectoryCycle.xls", CfbCorrupt, 0},
          Fixture{"TruncatedFile.xls", CfbTruncated, 0}}) {
        SCOPED_TRACE(fx.file);
        auto path = testsupport::sourceDir() / "tests/data/xls" / fx.file;
        Storage root;
        // An unexpected result here ends the whole test, so later fixtures are not tried.
        ASSERT_EQ(openFile(path, root), fx.openResult);
        if (fx.openResult == CfbOk) {
            Stream s;
            EXPECT_EQ(root.openStream(u"Workbook", s), fx.streamResult);
        }
    }
}
