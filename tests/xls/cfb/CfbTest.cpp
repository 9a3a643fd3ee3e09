// Compound-file storage: writing and reading back, stream operations, names, the
// directory's red-black trees, atomic saves and version 4 files.

#include "CfbTestSupport.h"

#include "TestSupport.h"
#include "xls/cfb/CfbFormat.h"
#include "xls/cfb/CompoundFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <map>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace xls::cfb;
using cfbtest::pattern;
using cfbtest::readAll;

namespace {

// Writes a stream of the given bytes below storage.
void putStream(Storage& storage, const std::u16string& name, const std::string& bytes)
{
    // The handle goes out of scope on return, so callers can commit without a stream left open. A
    // failed ASSERT leaves only this helper, and the calling test goes on.
    Stream s;
    ASSERT_EQ(storage.createStream(name, s), CfbOk);
    ASSERT_EQ(s.write(bytes.data(), bytes.size()), CfbOk);
}

// Uses EXPECT because ASSERT cannot return from a function with a result. The new handle starts at
// position 0, so the whole stream is read.
std::string streamBytes(Storage& storage, const std::u16string& name)
{
    Stream s;
    EXPECT_EQ(storage.openStream(name, s), CfbOk);
    return readAll(s);
}

// The image is taken after the commit. The root stays open for reading afterwards, but its
// elements can no longer be changed.
std::vector<std::uint8_t> commitToMemory(Storage& root)
{
    std::vector<std::uint8_t> image;
    EXPECT_EQ(root.commit(), CfbOk);
    EXPECT_EQ(root.memoryImage(image), CfbOk);
    return image;
}

// Sizes around the mini-stream cutoff, the sector size and the write cache's block.
const std::vector<std::size_t> sizes = {0, 1, 63, 64, 65, 511, 512, 4095, 4096, 4097, 65535, 65536, 70000};

// Copying char by char is enough because the name is plain ASCII: 4096 becomes S4096.
std::u16string sizeName(std::size_t n)
{
    std::string s = "S" + std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

} // namespace

// Runs the same steps against a file and against memory, with streams both in the root and two
// storages deep.
TEST(CfbTest, StreamsOfEverySizeRoundTripThroughMemoryAndFile)
{
    testsupport::TempDir dir;
    for (bool toFile : {false, true}) {
        SCOPED_TRACE(toFile ? "file" : "memory");
        Storage root;
        ASSERT_EQ(toFile ? createFile(dir / "sizes.xls", root) : createInMemory(root), CfbOk);
        Storage sub, subsub;
        ASSERT_EQ(root.createStorage(u"Sub", sub), CfbOk);
        ASSERT_EQ(sub.createStorage(u"Deeper", subsub), CfbOk);
        for (std::size_t n : sizes) {
            putStream(root, sizeName(n), pattern(n, 1));
            // Same names as in the root but another seed, so a stream looked up in the wrong
            // storage shows up as wrong bytes.
            putStream(subsub, sizeName(n), pattern(n, 2));
        }
        std::vector<std::uint8_t> image;
        if (toFile)
            ASSERT_EQ(root.commit(), CfbOk);
        else
            image = commitToMemory(root);
        root.release();

        Storage back;
        ASSERT_EQ(toFile ? openFile(dir / "sizes.xls", back) : openMemory(image.data(), image.size(), back),
                  CfbOk);
        Storage s1, s2;
        // Created as Sub and Deeper: storages, like streams, are found whatever the case.
        ASSERT_EQ(back.openStorage(u"sub", s1), CfbOk);
        ASSERT_EQ(s1.openStorage(u"DEEPER", s2), CfbOk);
        for (std::size_t n : sizes) {
            SCOPED_TRACE(n);
            EXPECT_EQ(streamBytes(back, sizeName(n)), pattern(n, 1));
            EXPECT_EQ(streamBytes(s2, sizeName(n)), pattern(n, 2));
        }
    }
}

// The elements are created in an order unlike the expected one, so the listing cannot pass by
// returning them as they were added. The name lengths are 1, 1, 8, 16 and 19.
TEST(CfbTest, EnumerationListsChildrenInNameOrderWithKindsAndSizes)
{
    Storage root;
    ASSERT_EQ(createInMemory(root), CfbOk);
    putStream(root, u"Workbook", pattern(5000, 3));
    putStream(root, u"b", "xy");
    Storage vba;
    ASSERT_EQ(root.createStorage(u"_VBA_PROJECT_CUR", vba), CfbOk);
    putStream(root, u"\x05SummaryInformation", pattern(200, 4));
    putStream(root, u"A", "");
    auto image = commitToMemory(root);

    Storage back;
    ASSERT_EQ(openMemory(image.data(), image.size(), back), CfbOk);
    std::vector<Element> elements;
    ASSERT_EQ(back.elements(elements), CfbOk);
    ASSERT_EQ(elements.size(), 5u);
    // Shorter names first, then without regard to case.
    EXPECT_EQ(elements[0].name, u"A");
    EXPECT_EQ(elements[1].name, u"b");
    EXPECT_EQ(elements[2].name, u"Workbook");
    EXPECT_EQ(elements[3].name, u"_VBA_PROJECT_CUR");
    EXPECT_EQ(elements[4].name, u"\x05SummaryInformation");
    EXPECT_EQ(elements[2].type, ElementType::Stream);
    EXPECT_EQ(elements[2].size, 5000u);
    EXPECT_EQ(elements[3].type, ElementType::Storage);
    EXPECT_EQ(elements[0].size, 0u);
}

TEST(CfbTest, NamesAreMatchedWithoutRegardToCase)
{
    Storage root;
    ASSERT_EQ(createInMemory(root), CfbOk);
    putStream(root, u"Workbook", "BIFF");
    // Accented Latin and Cyrillic letters: folding only A to Z would miss the upper-case lookup
    // below.
    putStream(root, u"\u00e9t\u00e9\u0434", "accents");
    auto image = commitToMemory(root);
    Storage back;
    ASSERT_EQ(openMemory(image.data(), image.size(), back), CfbOk);
    for (std::u16string name : {u"workbook", u"WORKBOOK", u"WorkBook"})
        EXPECT_EQ(streamBytes(back, name), "BIFF");
    EXPECT_EQ(streamBytes(back, u"\u00c9T\u00c9\u0414"), "accents");
    Stream s;
    // The end of an existing name is not a match.
    EXPECT_EQ(back.openStream(u"Book", s), CfbNotFound);
    Storage st;
    EXPECT_EQ(back.openStorage(u"Workbook", st), CfbNotFound); // a stream, not a storage
}

// The order the directory trees are built on. A negative result means that the first name sorts
// earlier.
TEST(CfbTest, NameOrderIsLengthThenUpperCase)
{
    // Length decides before any letter is compared, so Z comes before aa.
    EXPECT_LT(compareNames(u"Z", u"aa"), 0);
    EXPECT_EQ(compareNames(u"abc", u"ABC"), 0);
    EXPECT_LT(compareNames(u"abc", u"ABD"), 0);
    // Folding to lower case would turn this round, since 'a' is 0x61 and lies above 0x5F.
    EXPECT_GT(compareNames(u"_", u"a"), 0); // '_' (0x5F) sorts after 'A' (0x41)
    // The capital of U+00FF lies outside Latin-1, so the usual distance of 0x20 between the cases
    // does not hold here.
    EXPECT_EQ(compareNames(u"\u00ff", u"\u0178"), 0);
    EXPECT_EQ(compareNames(u"\u03c3", u"\u03a3"), 0);
}

TEST(CfbTest, InvalidNamesAreRefused)
{
    Storage root;
    ASSERT_EQ(createInMemory(root), CfbOk);
    Stream s;
    Storage st;
    // The directory entry's name field holds 32 UTF-16 units including the terminating zero, which
    // leaves 31 for the name.
    const std::u16string longest(31, u'n');
    EXPECT_EQ(root.createStream(longest, s), CfbOk);
    // Empty, one unit too long, each of the four forbidden characters, and a lone zero unit. The
    // last is built by count because a literal would end at the zero and give an empty name.
    for (const std::u16string& bad :
         {std::u16string(), std::u16string(32, u'n'), std::u16string(u"a/b"), std::u16string(u"a\\b"),
          std::u16string(u"a:b"), std::u16string(u"a!b"), std::u16string(1, u'\0')}) {
        EXPECT_EQ(root.createStream(bad, s), CfbInvalidName);
        EXPECT_EQ(root.createStorage(bad, st), CfbInvalidName);
    }
    s.release();
    auto image = commitToMemory(root);
    Storage back;
    ASSERT_EQ(openMemory(image.data(), image.size(), back), CfbOk);
    std::vector<Element> elements;
    ASSERT_EQ(back.elements(elements), CfbOk);
    // None of the refused calls may leave an element behind.
    ASSERT_EQ(elements.size(), 1u);
    EXPECT_EQ(elements[0].name, longest);
}

// Every change to the stream is repeated on the string expected, which the stream must equal at
// each full read, before and after the commit.
TEST(CfbTest, SeekReadWriteAndSetSizeBehaveLikeAFile)
{
    Storage root;
    ASSERT_EQ(createInMemory(root), CfbOk);
    Stream s;
    ASSERT_EQ(root.createStream(u"Data", s), CfbOk);
    std::string expected = pattern(100000, 5);
    ASSERT_EQ(s.write(expected.data(), expected.size()), CfbOk);

    // Overwrite inside a block already written out, across a block boundary.
    std::string patch = pattern(3000, 6);
    std::uint64_t pos = 0;
    // The patch covers 64000 to 67000 and crosses 65536: 1536 bytes fall before the boundary and
    // 1464 after it.
    ASSERT_EQ(s.seek(64000, SeekOrigin::Begin, &pos), CfbOk);
    EXPECT_EQ(pos, 64000u);
    ASSERT_EQ(s.write(patch.data(), patch.size()), CfbOk);
    expected.replace(64000, patch.size(), patch);
    // Moving by 0 from the current position is how the position is queried.
    ASSERT_EQ(s.seek(0, SeekOrigin::Current, &pos), CfbOk);
    EXPECT_EQ(pos, 67000u);

    // Past the end: the gap reads as zeros.
    ASSERT_EQ(s.seek(20000, SeekOrigin::End, &pos), CfbOk);
    ASSERT_EQ(s.write("end", 3), CfbOk);
    expected += std::string(20000, '\0') + "end";
    EXPECT_EQ(s.size(), expected.size());

    EXPECT_EQ(s.seek(-1, SeekOrigin::Begin), CfbInvalidArgument);
    // Beyond the largest stream: refused before anything is allocated.
    ASSERT_EQ(s.seek(static_cast<std::int64_t>(MaxStreamSize), SeekOrigin::Begin), CfbOk);
    EXPECT_EQ(s.write("x", 1), CfbTooLarge);
    EXPECT_EQ(s.setSize(MaxStreamSize + 1), CfbTooLarge);
    // The refused write and resize leave the size as it was.
    EXPECT_EQ(s.size(), expected.size());
    // Three bytes before the end, with room for ten: the read succeeds and reports the shorter
    // count. At the end it still succeeds, with a count of 0, so callers must look at the count
    // and not at the result code.
    ASSERT_EQ(s.seek(-3, SeekOrigin::End, &pos), CfbOk);
    char tail[10] = {};
    std::size_t got = 0;
    ASSERT_EQ(s.read(tail, sizeof tail, &got), CfbOk);
    EXPECT_EQ(got, 3u);
    EXPECT_EQ(std::string(tail, got), "end");
    ASSERT_EQ(s.read(tail, sizeof tail, &got), CfbOk);
    EXPECT_EQ(got, 0u);

    ASSERT_EQ(s.seek(0, SeekOrigin::Begin), CfbOk);
    EXPECT_EQ(readAll(s), expected);

    // Cut, then grow again: the regrown part is zeros, not the old bytes.
    ASSERT_EQ(s.setSize(70001), CfbOk);
    ASSERT_EQ(s.setSize(80000), CfbOk);
    expected = expected.substr(0, 70001) + std::string(80000 - 70001, '\0');
    ASSERT_EQ(s.seek(0, SeekOrigin::Begin), CfbOk);
    EXPECT_EQ(readAll(s), expected);

    // A second stream shrunk below the cutoff moves to the mini stream.
    Stream t;
    ASSERT_EQ(root.createStream(u"Shrunk", t), CfbOk);
    std::string big = pattern(9000, 7);
    ASSERT_EQ(t.write(big.data(), big.size()), CfbOk);
    t.release();
    // Reopened before the commit, so the stream can still be changed. 1000 bytes are below the
    // cutoff of 4096, while the 9000 written before were above it.
    ASSERT_EQ(root.openStream(u"Shrunk", t), CfbOk);
    ASSERT_EQ(t.setSize(1000), CfbOk);
    t.release();
    s.release();

    auto image = commitToMemory(root);
    EXPECT_EQ(s.write("x", 1), CfbInvalidArgument); // released handle
    Stream again;
    ASSERT_EQ(root.openStream(u"Data", again), CfbOk);
    EXPECT_EQ(again.write("x", 1), CfbReadOnly); // committed
    EXPECT_EQ(readAll(again), expected);         // still readable after the commit

    Storage back;
    ASSERT_EQ(openMemory(image.data(), image.size(), back), CfbOk);
    EXPECT_EQ(streamBytes(back, u"Data"), expected);
    EXPECT_EQ(streamBytes(back, u"Shrunk"), big.substr(0, 1000));
    // A file opened from memory is read-only: writing, resizing and creating are all refused with
    // the same code.
    Stream ro;
    ASSERT_EQ(back.openStream(u"Data", ro), CfbOk);
    EXPECT_EQ(ro.write("x", 1), CfbReadOnly);
    EXPECT_EQ(ro.setSize(1), CfbReadOnly);
    EXPECT_EQ(back.createStream(u"New", ro), CfbReadOnly);
}

TEST(CfbTest, StreamsWrittenInTurnsKeepTheirOwnBytes)
{
    // Two streams written alternately get interleaved sector chains.
    Storage root;
    ASSERT_EQ(createInMemory(root), CfbOk);
    Stream a, b;
    ASSERT_EQ(root.createStream(u"A", a), CfbOk);
    ASSERT_EQ(root.createStream(u"B", b), CfbOk);
    const std::string da = pattern(300000, 13), db = pattern(250001, 14);
    // The step of 10007 is no multiple of a sector or block size, so nearly all writes start and
    // end inside a sector. A takes 30 writes, the last of 9797 bytes.
    for (std::size_t at = 0; at < da.size(); at += 10007) {
        ASSERT_EQ(a.write(da.data() + at, std::min<std::size_t>(10007, da.size() - at)), CfbOk);
        // B is shorter and finishes after 25 writes, while A goes on alone.
        if (at < db.size()) {
            ASSERT_EQ(b.write(db.data() + at, std::min<std::size_t>(10007, db.size() - at)), CfbOk);
        }
        // 70049 is 7 * 10007, so this holds in every seventh round, starting with the first.
        if (at % 70049 < 10007) {
            // Read back a piece of the other stream between writes.
            std::uint64_t pos;
            ASSERT_EQ(b.seek(at / 2, SeekOrigin::Begin, &pos), CfbOk);
            char c[100];
            std::size_t got;
            ASSERT_EQ(b.read(c, sizeof c, &got), CfbOk);
            EXPECT_EQ(std::string(c, got), db.substr(at / 2, got));
            // Back to the end, because reading moved the position and the next write would
            // otherwise overwrite the middle of B.
            ASSERT_EQ(b.seek(0, SeekOrigin::End), CfbOk);
        }
    }
    a.release();
    b.release();
    auto image = commitToMemory(root);
    Storage back;
    ASSERT_EQ(openMemory(image.data(), image.size(), back), CfbOk);
    // Comparing with == inside EXPECT_TRUE keeps a mismatch from printing hundreds of kilobytes.
    EXPECT_TRUE(streamBytes(back, u"A") == da);
    EXPECT_TRUE(streamBytes(back, u"B") == db);
}

// model holds what each stream must contain, open the handles currently held. A name can be in
// model without being in open, but not the other way round.
TEST(CfbTest, RandomOperationsMatchAPlainModel)
{
    // Writes, seeks, resizes and reads at random against strings, then commits and
    // compares what a reader sees.
    for (std::uint32_t seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        std::uint32_t x = seed;
        // A small generator with fixed seeds, so a failing run repeats exactly. The low eight bits
        // are dropped because they repeat after short cycles. The result lies in 0 to bound - 1,
        // and bound must not be 0.
        auto next = [&](std::uint32_t bound) {
            x = x * 1664525u + 1013904223u;
            return (x >> 8) % bound;
        };
        // Positions and lengths near the mini-stream cutoff and the cache's block size.
        auto spot = [&]() -> std::size_t {
            const std::size_t marks[] = {0, 4096, 65536, 131072};
            std::size_t base = marks[next(4)];
            std::size_t delta = next(600);
            // Lands up to 599 bytes on either side of a mark: 4096 with a delta of 10 gives 4086
            // or 4106. The comparison keeps the unsigned subtraction from wrapping, so around mark
            // 0 only the upper side is used.
            return next(2) && base >= delta ? base - delta : base + delta;
        };
        Storage root;
        ASSERT_EQ(createInMemory(root), CfbOk);
        std::map<std::u16string, std::string> model;
        std::map<std::u16string, Stream> open;
        for (int step = 0; step < 400; ++step) {
            std::u16string name = u"S" + std::u16string(1, static_cast<char16_t>(u'a' + next(6)));
            if (!open.count(name)) {
                Stream s;
                // A known name has to be opened, since creating it again would replace the stream
                // with an empty one.
                if (model.count(name)) {
                    ASSERT_EQ(root.openStream(name, s), CfbOk);
                } else {
                    ASSERT_EQ(root.createStream(name, s), CfbOk);
                    // Indexing the map adds an empty string, the contents of a new stream.
                    model[name];
                }
                open.emplace(name, std::move(s));
            }
            Stream& s = open[name];
            std::string& m = model[name];
            switch (next(5)) {
            case 0:
            case 1: { // write
                // Two writes in three are shorter than 200 bytes; the others can be up to 69999
                // and so span a whole cache block.
                std::size_t pos = spot(), len = next(3) ? next(200) : next(70000);
                std::string data = pattern(len, x);
                ASSERT_EQ(s.seek(static_cast<std::int64_t>(pos), SeekOrigin::Begin), CfbOk);
                ASSERT_EQ(s.write(data.data(), data.size()), CfbOk);
                // A write past the end fills the gap with zeros, so the model grows first and is
                // then overwritten in place.
                if (m.size() < pos + len)
                    m.resize(pos + len, '\0');
                m.replace(pos, len, data);
                break;
            }
            case 2: { // resize
                std::size_t size = spot();
                ASSERT_EQ(s.setSize(size), CfbOk);
                // Cuts or grows with zeros, as setSize must.
                m.resize(size, '\0');
                break;
            }
            case 3: { // read somewhere
                std::size_t pos = spot();
                std::string buffer(next(5000), '\0');
                std::size_t got = 0;
                ASSERT_EQ(s.seek(static_cast<std::int64_t>(pos), SeekOrigin::Begin), CfbOk);
                ASSERT_EQ(s.read(buffer.data(), buffer.size(), &got), CfbOk);
                // At or past the end nothing is expected; otherwise substr stops at the end of the
                // data, like the read. Comparing the strings also checks the count, because
                // different lengths are unequal.
                std::string want = pos < m.size() ? m.substr(pos, buffer.size()) : std::string();
                ASSERT_EQ(buffer.substr(0, got), want) << "step " << step;
                break;
            }
            default: // release
                open.erase(name);
                // s refers to the handle just erased, so the size check after the switch must be
                // skipped. The model keeps the bytes for the next time the name comes up.
                continue;
            }
            EXPECT_EQ(s.size(), m.size());
        }
        open.clear();
        auto image = commitToMemory(root);
        Storage back;
        ASSERT_EQ(openMemory(image.data(), image.size(), back), CfbOk);
        for (const auto& [name, bytes] : model)
            EXPECT_TRUE(streamBytes(back, name) == bytes);
    }
}

// Names that differ only in case count as the same element, so each second creation below replaces
// the first.
TEST(CfbTest, CreatingAnExistingNameReplacesTheElement)
{
    Storage root;
    ASSERT_EQ(createInMemory(root), CfbOk);
    putStream(root, u"Workbook", pattern(10000, 8));
    putStream(root, u"WORKBOOK", "short");
    Storage st;
    ASSERT_EQ(root.createStorage(u"Thing", st), CfbOk);
    putStream(st, u"Inside", "gone");
    // Replacing a storage drops what it held: Inside must be gone when the file is read back.
    ASSERT_EQ(root.createStorage(u"thing", st), CfbOk); // replaced: empty again
    putStream(root, u"Other", "x");
    ASSERT_EQ(root.createStorage(u"Other", st), CfbOk); // a stream replaced by a storage
    st.release();
    auto image = commitToMemory(root);

    Storage back;
    ASSERT_EQ(openMemory(image.data(), image.size(), back), CfbOk);
    EXPECT_EQ(streamBytes(back, u"Workbook"), "short");
    std::vector<Element> elements;
    ASSERT_EQ(back.elements(elements), CfbOk);
    // Six creations in the root leave three elements. Other and thing have five letters and come
    // before Workbook, with O before T.
    ASSERT_EQ(elements.size(), 3u);
    EXPECT_EQ(elements[0].name, u"Other");
    EXPECT_EQ(elements[0].type, ElementType::Storage);
    Storage thing;
    ASSERT_EQ(back.openStorage(u"Thing", thing), CfbOk);
    ASSERT_EQ(thing.elements(elements), CfbOk);
    EXPECT_TRUE(elements.empty());
}

TEST(CfbTest, ManyFatSectorsUseTheDifat)
{
    // 12 MB takes more than 109 FAT sectors (109 * 128 * 512 bytes = 7.1 MB).
    const std::size_t n = 12u << 20;
    Storage root;
    ASSERT_EQ(createInMemory(root), CfbOk);
    std::string data = pattern(n, 9);
    putStream(root, u"Big", data);
    auto image = commitToMemory(root);
    // Read from the raw header, so the test fails if the file stops being large enough to need the
    // DIFAT.
    EXPECT_GT(getU32(image.data() + hdr::FatSectorCount), 109u);
    EXPECT_GE(getU32(image.data() + hdr::DifatSectorCount), 1u);
    Storage back;
    ASSERT_EQ(openMemory(image.data(), image.size(), back), CfbOk);
    EXPECT_EQ(streamBytes(back, u"Big"), data);
}

TEST(CfbTest, DirectoryTreesAreValidRedBlackTreesInNameOrder)
{
    // Small counts cover each early tree shape, and 15, 16, 17 and 31 lie around the sizes at
    // which a balanced tree is full.
    for (std::size_t count : {1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 17, 31, 100, 300}) {
        SCOPED_TRACE(count);
        Storage root;
        ASSERT_EQ(createInMemory(root), CfbOk);
        Storage sub;
        ASSERT_EQ(root.createStorage(u"Sub", sub), CfbOk);
        for (std::size_t i = 0; i < count; ++i) {
            // Names of mixed length and case, created out of order.
            std::string s =
                std::string(1 + (i * 7) % 5, "abcdeABCDE"[i % 10]) + std::to_string((i * 37) % count);
            putStream(sub, std::u16string(s.begin(), s.end()), "x");
        }
        sub.release();
        auto image = commitToMemory(root);
        // The check gets only the written bytes, not the Storage that produced them.
        cfbtest::RawFile raw(std::string(image.begin(), image.end()));
        raw.checkTrees(); // reports through gtest
    }
}

// The target keeps its old contents up to the commit, whether the save is given up or still under
// way.
TEST(CfbTest, SavingToAFileReplacesItOnlyOnCommit)
{
    testsupport::TempDir dir;
    const auto target = dir / "book.xls";
    testsupport::writeFile(target, "old contents");

    {
        Storage root;
        ASSERT_EQ(createFile(target, root), CfbOk);
        putStream(root, u"Workbook", pattern(20000, 10));
        // Released without commit: a failed save.
    }
    EXPECT_EQ(testsupport::readFile(target), "old contents");
    // Counts the entries in the folder: the target must be the only one.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "temporary file left";

    Storage root;
    ASSERT_EQ(createFile(target, root), CfbOk);
    putStream(root, u"Workbook", pattern(20000, 10));
    EXPECT_EQ(testsupport::readFile(target), "old contents");
    ASSERT_EQ(root.commit(), CfbOk);
    // Committing again after a success is harmless and reports success, but new elements are
    // refused from the first commit on.
    EXPECT_EQ(root.commit(), CfbOk); // nothing more to do
    Stream s;
    EXPECT_EQ(root.createStream(u"Late", s), CfbReadOnly);
    root.release();
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

    Storage back;
    ASSERT_EQ(openFile(target, back), CfbOk);
    EXPECT_EQ(streamBytes(back, u"Workbook"), pattern(20000, 10));
}

TEST(CfbTest, AFileThatAnotherHolderLocksIsNotReplaced)
{
    testsupport::TempDir dir;
    const auto target = dir / "held.xls";
    testsupport::writeFile(target, "old contents");
    // Another holder takes the lock before the save starts, or while it is under way.
    for (bool lockedFirst : {true, false}) {
        Storage root;
        int holder = -1;
        // flock locks belong to the open file description, so this one conflicts with the
        // library's own even within one process. LOCK_NB makes a conflict fail at once and not
        // hang the test.
        auto hold = [&] {
            holder = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
        };
        if (lockedFirst) {
            hold();
            // With the lock already held, the save is refused before it starts.
            EXPECT_EQ(createFile(target, root), CfbFileError);
        } else {
            ASSERT_EQ(createFile(target, root), CfbOk);
            putStream(root, u"Workbook", pattern(1000, 3));
            hold();
            // The lock came after createFile had succeeded, so the commit has to notice it.
            EXPECT_EQ(root.commit(), CfbFileError);
            root.release();
        }
        ::close(holder);
        // The lock is advisory and does not affect reading or closing. Both orders must leave the
        // old contents.
        EXPECT_EQ(testsupport::readFile(target), "old contents") << lockedFirst;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1)
            << "temporary file left";
    }
    // Released: saved as usual.
    Storage root;
    // Closing the descriptor gave up the lock, so the same target can be saved now.
    ASSERT_EQ(createFile(target, root), CfbOk);
    ASSERT_EQ(root.commit(), CfbOk);
    EXPECT_NE(testsupport::readFile(target), "old contents");
}

TEST(CfbTest, SavedFilesKeepTheTargetsPermissions)
{
    namespace fs = std::filesystem;
    testsupport::TempDir dir;
    auto save = [](const fs::path& path) {
        Storage root;
        ASSERT_EQ(createFile(path, root), CfbOk);
        ASSERT_EQ(root.commit(), CfbOk);
    };
    // A new file gets the usual permissions, not those of a private temporary file.
    save(dir / "new.xls");
    // umask can only be read by setting it, so the old value is put back at once. With a mask of
    // 022 the new file must have mode 0644.
    mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(static_cast<mode_t>(fs::status(dir / "new.xls").permissions()), 0666 & ~mask);
    // A replaced file keeps its own.
    testsupport::writeFile(dir / "old.xls", "old");
    // Mode 0640 differs from what a new file gets under the common mask of 022, so losing the old
    // permissions would be noticed.
    fs::permissions(dir / "old.xls", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    save(dir / "old.xls");
    EXPECT_EQ(fs::status(dir / "old.xls").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(CfbTest, FileErrorsAreReported)
{
    testsupport::TempDir dir;
    Storage root;
    EXPECT_EQ(createFile(dir / "missing" / "book.xls", root), CfbFileError);
    EXPECT_EQ(createFile(dir.path(), root), CfbFileError); // a folder
    EXPECT_EQ(createFile("", root), CfbFileError);
    // A failed create leaves the handle closed, which is why createStream below reports an invalid
    // argument and not a file error.
    EXPECT_FALSE(root.isOpen());
    EXPECT_EQ(openFile(dir / "none.xls", root), CfbFileError);
    EXPECT_EQ(openFile(dir.path(), root), CfbFileError);
    Stream s;
    EXPECT_EQ(root.createStream(u"x", s), CfbInvalidArgument);

    // The target's folder vanishes before the commit: the commit fails, nothing is left.
    std::filesystem::create_directory(dir / "gone");
    ASSERT_EQ(createFile(dir / "gone" / "book.xls", root), CfbOk);
    putStream(root, u"Workbook", "x");
    std::filesystem::remove_all(dir / "gone");
    EXPECT_EQ(root.commit(), CfbFileError);
    // Unlike a second commit after a success, a retry after a failure must not report success.
    EXPECT_NE(root.commit(), CfbOk); // stays failed
}

TEST(CfbTest, ReleasingTheRootOfAnUncommittedFileRevertsItsElements)
{
    Storage root;
    ASSERT_EQ(createInMemory(root), CfbOk);
    Storage sub;
    ASSERT_EQ(root.createStorage(u"Sub", sub), CfbOk);
    Stream s;
    ASSERT_EQ(sub.createStream(u"S", s), CfbOk);
    // The handles for Sub and S outlive the root. They must answer with CfbReleased, which differs
    // from the CfbInvalidArgument of a handle that was itself released.
    root.release();
    EXPECT_EQ(s.write("x", 1), CfbReleased);
    EXPECT_EQ(sub.createStream(u"T", s), CfbReleased);
}

TEST(CfbTest, ReadsVersion4Files)
{
    // Built by hand: 4096-byte sectors, a mini stream and a regular stream.
    std::string small = pattern(300, 11);
    std::string large = pattern(5000, 12);
    // Small lies below the cutoff of 4096 and Large above it, so one file covers both ways of
    // storing a stream.
    std::string file = cfbtest::version4File(small, large);
    Storage root;
    ASSERT_EQ(openMemory(file.data(), file.size(), root), CfbOk);
    EXPECT_EQ(streamBytes(root, u"Small"), small);
    EXPECT_EQ(streamBytes(root, u"Large"), large);
    std::vector<Element> elements;
    ASSERT_EQ(root.elements(elements), CfbOk);
    ASSERT_EQ(elements.size(), 2u);
    // Both names have five letters, so the first letter decides.
    EXPECT_EQ(elements[0].name, u"Large");
    EXPECT_EQ(elements[1].size, 300u);
}

TEST(CfbTest, ResultCodesHaveTexts)
{
    EXPECT_STREQ(cfbResultText(CfbOk), "success");
    EXPECT_STREQ(cfbResultText(CfbCorrupt), "compound file is corrupt");
    // A number that is no result code still gets a text, so messages can be built from any value.
    EXPECT_STREQ(cfbResultText(12345), "unknown result");
}
