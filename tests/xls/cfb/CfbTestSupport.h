/*
 * Makes repeatable test data and lets tests look into a compound file without going through its
 * Stream class. RawFile keeps the file's bytes in a public string and finds its way from the
 * header: the FAT gives the sector chains, the directory chain gives the entries, and an entry
 * gives its name, links and start sector. fatEntry, miniFatEntry and entry return byte offsets,
 * which the set functions can write to. Chains are followed afresh on each call, so a planted
 * change counts in the next lookup. version4File lays out a small file with larger sectors by
 * hand.
 */
#pragma once

// Helpers of the compound-file tests: test data, whole-stream reads, and raw access to a
// version 3 file's bytes for checking and for planting defects.

#include "xls/cfb/CfbFormat.h"
#include "xls/cfb/CompoundFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace cfbtest {

// n bytes that differ between seeds and do not repeat at sector periods.
inline std::string pattern(std::size_t n, std::uint32_t seed)
{
    std::string s(n, '\0');
    std::uint32_t x = seed * 2654435761u + 12345;
    for (std::size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345;
        // The low bits of this generator repeat soon: the lowest eight have a period of 256, which
        // divides a sector. Bits 16 to 23 together repeat only after 2^24 steps.
        s[i] = static_cast<char>(x >> 16);
    }
    return s;
}

// The rest of a stream from its position, read in odd-sized pieces.
inline std::string readAll(xls::cfb::Stream& s)
{
    std::string out;
    // 3001 neither divides nor is a multiple of 64, 512 or 4096, so the reads start at shifting
    // places within sectors and cross their borders.
    char buffer[3001];
    for (;;) {
        std::size_t got = 0;
        int r = s.read(buffer, sizeof buffer, &got);
        EXPECT_EQ(r, xls::cfb::CfbOk);
        // A failed read has just been recorded as a test failure; the bytes read so far are still
        // returned. CfbOk with zero bytes is the end of the stream.
        if (r != xls::cfb::CfbOk || got == 0)
            return out;
        out.append(buffer, got);
    }
}

// A version 3 compound file as bytes (512-byte sectors; FAT sectors from the header).
class RawFile {
public:
    explicit RawFile(std::string data) : bytes(std::move(data)) {}

    std::string bytes;

    std::uint32_t u32(std::size_t at) const { return xls::cfb::getU32(p(at)); }
    std::uint16_t u16(std::size_t at) const { return xls::cfb::getU16(p(at)); }
    void set32(std::size_t at, std::uint32_t v) { xls::cfb::putU32(p(at), v); }
    void set16(std::size_t at, std::uint16_t v) { xls::cfb::putU16(p(at), v); }
    void set64(std::size_t at, std::uint64_t v) { xls::cfb::putU64(p(at), v); }

    // The header takes the first 512 bytes, so sector 0 starts at 512 and sector 3 at 2048.
    static std::size_t sector(std::uint32_t s) { return (std::size_t(s) + 1) * 512; }
    std::size_t fatEntry(std::uint32_t s) const
    {
        // A FAT sector holds 128 entries of 4 bytes. For sector 200 the second DIFAT slot of the
        // header names the FAT sector, and the entry is number 72 in it, at offset 288.
        return sector(u32(xls::cfb::hdr::Difat + 4 * (s / 128))) + 4 * (s % 128);
    }
    std::uint32_t fat(std::uint32_t s) const { return u32(fatEntry(s)); }

    // A chain through the FAT, stopped at its end, a repeat or an id outside the file.
    std::vector<std::uint32_t> chain(std::uint32_t start) const
    {
        std::vector<std::uint32_t> out;
        // End and free marks are huge numbers, so they fail the bound and stop the walk. The cap
        // on the length ends a chain that loops back.
        for (std::uint32_t s = start; s < bytes.size() / 512 && out.size() < bytes.size() / 512; s = fat(s))
            out.push_back(s);
        return out;
    }
    std::vector<std::uint32_t> miniChain(std::uint32_t start) const
    {
        std::vector<std::uint32_t> out;
        auto table = chain(u32(xls::cfb::hdr::FirstMiniFatSector));
        // Mini sector ids index the mini FAT, which is itself a chain of ordinary sectors: id 130
        // is entry 2 of the second sector in table. Without a mini FAT the result is empty.
        for (std::uint32_t s = start; s / 128 < table.size() && out.size() < 128 * table.size();
             s = u32(sector(table[s / 128]) + 4 * (s % 128)))
            out.push_back(s);
        return out;
    }
    std::size_t miniFatEntry(std::uint32_t s) const
    {
        // Does no range check: s must lie within the mini FAT's chain.
        return sector(chain(u32(xls::cfb::hdr::FirstMiniFatSector))[s / 128]) + 4 * (s % 128);
    }

    std::uint32_t entryCount() const { return static_cast<std::uint32_t>(dirChain().size() * 4); }
    // Four entries of 128 bytes fill a sector, so id 6 is at offset 256 of the second directory
    // sector. The id must be below entryCount().
    std::size_t entry(std::uint32_t id) const { return sector(dirChain()[id / 4]) + 128 * (id % 4); }
    std::u16string name(std::uint32_t id) const
    {
        std::u16string n;
        std::size_t e = entry(id);
        // The stored length is in bytes and counts the terminating zero: "Root Entry" has 22,
        // which gives 11 units and 10 characters read. A length of 0 gives an empty name.
        for (std::size_t i = 0; i + 1 < u16(e + xls::cfb::dir::NameLength) / 2u; ++i)
            n.push_back(static_cast<char16_t>(u16(e + 2 * i)));
        return n;
    }
    std::uint32_t find(const std::u16string& n) const
    {
        for (std::uint32_t id = 0; id < entryCount(); ++id)
            if (bytes[entry(id) + xls::cfb::dir::Type] != 0 && name(id) == n)
                return id;
        // Not fatal: the test goes on with entry 0, so later checks may fail as a consequence.
        ADD_FAILURE() << "no entry of that name";
        return 0;
    }
    std::uint32_t link(std::uint32_t id, std::size_t field) const { return u32(entry(id) + field); }
    std::uint32_t start(std::uint32_t id) const { return link(id, xls::cfb::dir::StartSector); }

    // Every storage's children form a red-black tree in the format's name order.
    void checkTrees() const
    {
        for (std::uint32_t id = 0; id < entryCount(); ++id) {
            std::uint8_t type = static_cast<std::uint8_t>(bytes[entry(id) + xls::cfb::dir::Type]);
            // Storages (1) and the root entry (5) own a tree of children; the other types are
            // passed over.
            if (type == 1 || type == 5) {
                std::uint32_t root = link(id, xls::cfb::dir::Child);
                if (root != xls::cfb::NoStream) {
                    EXPECT_EQ(color(root), xls::cfb::ColorBlack) << "tree root is red";
                }
                std::vector<std::u16string> names;
                checkSubtree(root, names, 0);
                // The names were collected in order, so comparing neighbours proves the whole
                // order. The strict comparison also refuses duplicates.
                for (std::size_t i = 1; i < names.size(); ++i)
                    EXPECT_LT(xls::cfb::compareNames(names[i - 1], names[i]), 0) << "siblings out of order";
            }
        }
    }

private:
    std::uint8_t* p(std::size_t at) { return reinterpret_cast<std::uint8_t*>(bytes.data() + at); }
    const std::uint8_t* p(std::size_t at) const
    {
        return reinterpret_cast<const std::uint8_t*>(bytes.data() + at);
    }
    std::vector<std::uint32_t> dirChain() const { return chain(u32(xls::cfb::hdr::FirstDirSector)); }
    std::uint8_t color(std::uint32_t id) const
    {
        return static_cast<std::uint8_t>(bytes[entry(id) + xls::cfb::dir::Color]);
    }

    // Returns the black height; collects names in order.
    int checkSubtree(std::uint32_t id, std::vector<std::u16string>& names, int depth) const
    {
        // An absent child counts as a black leaf of height 1, so a node with one black child and
        // one missing child is reported as unbalanced.
        if (id == xls::cfb::NoStream)
            return 1;
        // Stops links that lead back to an ancestor. A valid red-black tree would need about 2^32
        // entries to get this deep.
        if (depth > 64) {
            ADD_FAILURE() << "tree too deep";
            return 0;
        }
        std::uint32_t left = link(id, xls::cfb::dir::Left);
        std::uint32_t right = link(id, xls::cfb::dir::Right);
        if (color(id) == xls::cfb::ColorRed) {
            for (std::uint32_t c : {left, right})
                if (c != xls::cfb::NoStream) {
                    EXPECT_EQ(color(c), xls::cfb::ColorBlack) << "red node with a red child";
                }
        }
        int lh = checkSubtree(left, names, depth + 1);
        names.push_back(name(id));
        int rh = checkSubtree(right, names, depth + 1);
        EXPECT_EQ(lh, rh) << "black heights differ";
        // After a mismatch only the left height goes up, so the failure is reported where the
        // heights differ.
        return lh + (color(id) == xls::cfb::ColorBlack ? 1 : 0);
    }
};

// A version 4 file (4096-byte sectors) built by hand: the stream "Small" in the mini
// stream and "Large" in regular sectors.
inline std::string version4File(const std::string& small, const std::string& large)
{
    using namespace xls::cfb;
    const std::size_t ssz = 4096;
    // The sizes are fixed: small may have at most 4096 bytes and large at most 8192, or the copies
    // below run past their sectors. To be looked up in regular sectors, large must also reach the
    // mini cutoff of 4096 bytes.
    std::string f(ssz * 7, '\0'); // header sector + FAT, directory, mini FAT, mini stream, 2 x large
    auto at = [&](std::size_t off) { return reinterpret_cast<std::uint8_t*>(f.data() + off); };
    auto sec = [&](std::uint32_t s) { return (std::size_t(s) + 1) * ssz; };
    std::memcpy(at(0), Signature, 8);
    putU16(at(hdr::MinorVersion), 0x3E);
    putU16(at(hdr::MajorVersion), 4);
    putU16(at(hdr::ByteOrder), 0xFFFE);
    putU16(at(hdr::SectorShift), 12);
    putU16(at(hdr::MiniSectorShift), 6);
    putU32(at(hdr::DirSectorCount), 1);
    putU32(at(hdr::FatSectorCount), 1);
    putU32(at(hdr::FirstDirSector), 1);
    putU32(at(hdr::MiniCutoff), 4096);
    putU32(at(hdr::FirstMiniFatSector), 2);
    putU32(at(hdr::MiniFatSectorCount), 1);
    putU32(at(hdr::FirstDifatSector), EndOfChain);
    for (std::size_t i = 0; i < HeaderDifatCount; ++i)
        putU32(at(hdr::Difat + 4 * i), i == 0 ? 0 : FreeSect);
    // Sector 0 marks itself as FAT; the directory, the mini FAT and the mini stream take one
    // sector each; "Large" runs from sector 4 to 5.
    const std::uint32_t fatValues[] = {FatSect, EndOfChain, EndOfChain, EndOfChain, 5, EndOfChain};
    for (std::size_t i = 0; i < ssz / 4; ++i)
        putU32(at(sec(0) + 4 * i), i < 6 ? fatValues[i] : FreeSect);
    // 100 bytes round up to 2 mini sectors, chained 0, 1, end. An empty text gives 0 and leaves
    // the whole table free.
    std::uint32_t miniCount = static_cast<std::uint32_t>((small.size() + 63) / 64);
    for (std::uint32_t i = 0; i < ssz / 4; ++i)
        putU32(at(sec(2) + 4 * i), i + 1 < miniCount ? i + 1 : (i + 1 == miniCount ? EndOfChain : FreeSect));
    std::memcpy(at(sec(3)), small.data(), small.size());
    std::memcpy(at(sec(4)), large.data(), large.size());
    struct E {
        std::u16string name;
        std::uint8_t type, color;
        std::uint32_t left, child, start;
        std::uint64_t size;
    };
    // The root's child is "Small", whose left child is "Large": the names are equally long and L
    // sorts before S. The red child keeps the black heights equal. The root's start and size
    // describe the mini stream, in whole mini sectors.
    const E entries[] = {{u"Root Entry", 5, ColorBlack, NoStream, 1, 3, miniCount * 64u},
                         {u"Small", 2, ColorBlack, 2, NoStream, 0, small.size()},
                         {u"Large", 2, ColorRed, NoStream, NoStream, 4, large.size()}};
    for (std::size_t i = 0; i < ssz / DirEntrySize; ++i) {
        std::uint8_t* e = at(sec(1) + i * DirEntrySize);
        putU32(e + dir::Left, NoStream);
        putU32(e + dir::Right, NoStream);
        putU32(e + dir::Child, NoStream);
        // The other slots of the directory sector stay unused, with type 0 and no links.
        if (i >= 3)
            continue;
        const E& x = entries[i];
        for (std::size_t k = 0; k < x.name.size(); ++k)
            putU16(e + 2 * k, x.name[k]);
        putU16(e + dir::NameLength, static_cast<std::uint16_t>(2 * (x.name.size() + 1)));
        e[dir::Type] = x.type;
        e[dir::Color] = x.color;
        putU32(e + dir::Left, x.left);
        putU32(e + dir::Child, x.child);
        putU32(e + dir::StartSector, x.start);
        putU64(e + dir::Size, x.size);
    }
    return f;
}

} // namespace cfbtest
