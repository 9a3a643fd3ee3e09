// Committing a written compound file (version 3): small streams go to the mini stream,
// then the directory, the mini FAT, the FAT and the DIFAT are appended behind the stream
// sectors, the header is written last, and a file target is renamed into place.

#include "xls/cfb/CfbDocument.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace xls::cfb {

namespace {

// Divides rounding up, as in ceilDiv(1300, 512) = 3 and ceilDiv(0, 512) = 0. Testing the remainder
// avoids the sum a + b - 1, which could overflow; b must not be zero.
std::uint64_t ceilDiv(std::uint64_t a, std::uint64_t b)
{
    return a / b + (a % b != 0 ? 1 : 0);
}

struct Links {
    std::uint32_t left = NoStream;
    std::uint32_t right = NoStream;
    std::uint32_t child = NoStream;
    std::uint8_t color = ColorBlack;
};

// A balanced tree over ids[lo, hi), split at the middle; returns its root. Every level but
// the deepest is full, so colouring the nodes of an incomplete deepest level red and all
// others black gives a valid red-black tree.
std::uint32_t buildTree(const std::vector<std::uint32_t>& ids, std::size_t lo, std::size_t hi, unsigned depth,
                        unsigned redDepth, std::vector<Links>& links)
{
    if (lo >= hi)
        return NoStream;
    // Five ids give position 2 as root, 1 and 4 below it, and 0 and 3 on the third level.
    // fullLevels(5) is 2, so just those last two, at depth 2, turn red. The ids must already be in
    // name order, since a lookup goes left or right by comparing names.
    std::size_t mid = lo + (hi - lo) / 2;
    Links& l = links[ids[mid]];
    l.left = buildTree(ids, lo, mid, depth + 1, redDepth, links);
    links[ids[mid]].right = buildTree(ids, mid + 1, hi, depth + 1, redDepth, links);
    links[ids[mid]].color = depth == redDepth ? ColorRed : ColorBlack;
    return ids[mid];
}

// Counts the levels that n nodes fill completely: 3 to 6 nodes give 2, 7 give 3. Depths start at
// 0, so the count is also the depth of an incomplete last level; without one, no node is that deep
// and the tree stays black.
unsigned fullLevels(std::size_t n)
{
    unsigned levels = 0;
    while ((std::size_t(2) << levels) - 1 <= n)
        ++levels;
    return levels;
}

// Syncs the folder so that a rename in it survives a power loss. This is best effort: a folder
// that can't be opened or synced isn't reported, because the new file is already in place by then.
void fsyncFolder(const std::filesystem::path& file)
{
    std::filesystem::path folder = file.parent_path();
    if (folder.empty())
        folder = ".";
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

int Document::commit()
{
    // A second commit is a success without work. An error kept from an earlier flush or a failed
    // commit comes back here, before anything is written.
    if (committed)
        return CfbOk;
    if (deferredError != CfbOk)
        return deferredError;

    // Live elements, the root first; their directory entry ids follow this order.
    std::vector<int> order;
    std::vector<std::uint32_t> entryOf(nodes.size(), NoStream);
    // Walks the tree depth first with an explicit stack, so deep nesting costs no call stack.
    // Children are pushed in reverse to come off in their stored order. Node 0 is taken first and
    // so gets entry 0, where the format expects the root.
    for (std::vector<int> stack{0}; !stack.empty();) {
        int n = stack.back();
        stack.pop_back();
        entryOf[n] = static_cast<std::uint32_t>(order.size());
        order.push_back(n);
        const auto& children = nodes[n].children;
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if (!nodes[*it].removed)
                stack.push_back(*it);
    }

    // Streams: large ones complete in their sectors, small ones into the mini stream.
    std::vector<std::uint8_t> mini;
    std::vector<std::uint32_t> startOf(nodes.size(), EndOfChain);
    std::vector<std::uint32_t> miniFatTable;
    for (int id : order) {
        Node& n = nodes[id];
        if (n.type != ElementType::Stream || n.size == 0)
            continue;
        if (n.size >= MiniStreamCutoff) {
            // The cached block must reach the sectors before they are counted; otherwise its data
            // would be missing and its place taken by zeros.
            int r = flushCache(n);
            if (r != CfbOk)
                return r;
            std::uint64_t needed = ceilDiv(n.size, sectorSize);
            std::uint64_t have = n.chain.size();
            if (have < needed) {
                // Grown by setSize without writing: zeros.
                r = allocateSectors(n.chain, needed - have);
                if (r != CfbOk)
                    return r;
                for (std::uint64_t i = have; i < needed; ++i)
                    if (!file.writeZerosAt(sectorOffset(n.chain[i]), sectorSize))
                        return CfbFileError;
            }
            n.chain.resize(static_cast<std::size_t>(needed));
            startOf[id] = n.chain.front();
            std::vector<std::uint8_t>().swap(n.cache);
        } else {
            std::vector<std::uint8_t> bytes(static_cast<std::size_t>(n.size));
            std::size_t done = 0;
            int r = readStream(n, 0, bytes.data(), bytes.size(), &done);
            if (r != CfbOk)
                return r;
            // mini is kept a multiple of MiniSectorSize, so this division is exact and first
            // equals the table's current length. With first = 5 and 130 bytes in 64-byte units,
            // count is 3, the table gains 6, 7 and EndOfChain, and mini grows to 8 * 64 = 512
            // bytes.
            std::uint32_t first = static_cast<std::uint32_t>(mini.size() / MiniSectorSize);
            std::uint32_t count = static_cast<std::uint32_t>(ceilDiv(n.size, MiniSectorSize));
            startOf[id] = first;
            for (std::uint32_t k = 0; k < count; ++k)
                miniFatTable.push_back(k + 1 < count ? first + k + 1 : EndOfChain);
            mini.insert(mini.end(), bytes.begin(), bytes.end());
            mini.resize(std::size_t(first + count) * MiniSectorSize);
            // Later reads come from memory; the stream's old sectors, if any, are free.
            n.cache = std::move(bytes);
            // Block 0 now stands for the whole stream, which relies on streams below
            // MiniStreamCutoff fitting in one cache block. Clearing the chain keeps link() from
            // claiming the old sectors.
            n.cacheBlock = 0;
            n.cacheDirty = false;
            n.chain.clear();
        }
    }

    // Appends bytes in newly allocated sectors and records their numbers in chain, which must be
    // empty on entry because writing starts at its position 0. Empty input takes no sector and
    // leaves the chain empty. The casts give the lambda a single return type.
    auto writeChainBytes = [&](std::vector<std::uint32_t>& chain, const std::vector<std::uint8_t>& bytes) {
        if (bytes.empty())
            return static_cast<int>(CfbOk);
        int r = allocateSectors(chain, ceilDiv(bytes.size(), sectorSize));
        if (r != CfbOk)
            return r;
        r = writeSectorBytes(chain, 0, bytes.data(), bytes.size());
        if (r != CfbOk)
            return r;
        std::size_t tail = bytes.size() % sectorSize;
        if (tail != 0 && !file.writeZerosAt(sectorOffset(chain.back()) + tail, sectorSize - tail))
            return static_cast<int>(CfbFileError);
        return static_cast<int>(CfbOk);
    };

    std::vector<std::uint32_t> miniChain;
    int r = writeChainBytes(miniChain, mini);
    if (r != CfbOk)
        return r;

    std::vector<std::uint32_t> miniFatChain;
    if (!miniFatTable.empty()) {
        // Rounds the table up to whole sectors and marks the spare entries free: 3 entries become
        // 128 with 512-byte sectors.
        miniFatTable.resize(ceilDiv(miniFatTable.size() * 4, sectorSize) * sectorSize / 4, FreeSect);
        std::vector<std::uint8_t> bytes(miniFatTable.size() * 4);
        for (std::size_t i = 0; i < miniFatTable.size(); ++i)
            putU32(bytes.data() + 4 * i, miniFatTable[i]);
        r = writeChainBytes(miniFatChain, bytes);
        if (r != CfbOk)
            return r;
    }

    // The directory: one entry per live element, siblings in balanced red-black trees.
    std::vector<Links> links(order.size());
    for (int id : order) {
        const Node& n = nodes[id];
        if (n.type == ElementType::Stream)
            continue;
        std::vector<std::uint32_t> kids;
        for (int c : n.children)
            if (!nodes[c].removed)
                kids.push_back(entryOf[c]);
        std::sort(kids.begin(), kids.end(), [&](std::uint32_t a, std::uint32_t b) {
            return compareNames(nodes[order[a]].name, nodes[order[b]].name) < 0;
        });
        links[entryOf[id]].child = buildTree(kids, 0, kids.size(), 0, fullLevels(kids.size()), links);
    }
    std::size_t entriesPerSector = sectorSize / DirEntrySize;
    std::size_t entrySlots = ceilDiv(order.size(), entriesPerSector) * entriesPerSector;
    std::vector<std::uint8_t> dir(entrySlots * DirEntrySize, 0);
    for (std::size_t i = 0; i < entrySlots; ++i) {
        std::uint8_t* e = dir.data() + i * DirEntrySize;
        // A spare slot needs its links set by hand, because the zeros left by the buffer would
        // point to entry 0, the root.
        if (i >= order.size()) {
            putU32(e + dir::Left, NoStream);
            putU32(e + dir::Right, NoStream);
            putU32(e + dir::Child, NoStream);
            continue;
        }
        const Node& n = nodes[order[i]];
        for (std::size_t k = 0; k < n.name.size(); ++k)
            putU16(e + 2 * k, n.name[k]);
        // The length is in bytes and counts the terminating zero, which the zeroed buffer already
        // supplies: "Root Entry" has 10 characters and gives 22.
        putU16(e + dir::NameLength, static_cast<std::uint16_t>((n.name.size() + 1) * 2));
        e[dir::Type] = static_cast<std::uint8_t>(n.type);
        e[dir::Color] = links[i].color;
        putU32(e + dir::Left, links[i].left);
        putU32(e + dir::Right, links[i].right);
        putU32(e + dir::Child, links[i].child);
        // The root entry describes the mini stream: its first sector and padded length. A storage
        // has neither and keeps zeros.
        if (n.type == ElementType::Root) {
            putU32(e + dir::StartSector, miniChain.empty() ? EndOfChain : miniChain.front());
            putU64(e + dir::Size, mini.size());
        } else if (n.type == ElementType::Stream) {
            putU32(e + dir::StartSector, startOf[order[i]]);
            putU64(e + dir::Size, n.size);
        }
    }
    std::vector<std::uint32_t> dirChain;
    r = writeChainBytes(dirChain, dir);
    if (r != CfbOk)
        return r;

    // The FAT covers every sector, its own and the DIFAT's included.
    const std::uint64_t perFat = sectorSize / 4;
    const std::uint64_t perDifat = perFat - 1;
    std::uint64_t fatCount = 0;
    std::uint64_t difatCount = 0;
    // The counts depend on each other, since FAT sectors need FAT entries too, so they are
    // recomputed until they stop growing. With 128 entries per sector, 128 sectors first give one
    // FAT sector, then 129 need two, and 130 still need two, which ends the loop.
    for (;;) {
        std::uint64_t f = ceilDiv(sectorCount + fatCount + difatCount, perFat);
        std::uint64_t d = f > HeaderDifatCount ? ceilDiv(f - HeaderDifatCount, perDifat) : 0;
        if (f == fatCount && d == difatCount)
            break;
        fatCount = f;
        difatCount = d;
    }
    const std::uint64_t firstFat = sectorCount;
    const std::uint64_t firstDifat = firstFat + fatCount;
    if (firstDifat + difatCount > MaxRegSect)
        return CfbTooLarge;
    sectorCount = firstDifat + difatCount;

    // What no chain claims stays FreeSect, such as the sectors of removed or replaced streams.
    std::vector<std::uint32_t> fatTable(static_cast<std::size_t>(fatCount * perFat), FreeSect);
    auto link = [&](const std::vector<std::uint32_t>& chain) {
        for (std::size_t i = 0; i < chain.size(); ++i)
            fatTable[chain[i]] = i + 1 < chain.size() ? chain[i + 1] : EndOfChain;
    };
    for (int id : order)
        if (nodes[id].type == ElementType::Stream)
            link(nodes[id].chain);
    link(miniChain);
    link(miniFatChain);
    link(dirChain);
    for (std::uint64_t i = 0; i < fatCount; ++i)
        fatTable[firstFat + i] = FatSect;
    for (std::uint64_t i = 0; i < difatCount; ++i)
        fatTable[firstDifat + i] = DifSect;

    {
        std::vector<std::uint8_t> bytes(
            static_cast<std::size_t>(std::min<std::uint64_t>(fatCount, 128) * sectorSize));
        std::size_t perChunk = bytes.size() / 4;
        for (std::size_t at = 0; at < fatTable.size(); at += perChunk) {
            std::size_t count = std::min(perChunk, fatTable.size() - at);
            for (std::size_t i = 0; i < count; ++i)
                putU32(bytes.data() + 4 * i, fatTable[at + i]);
            std::uint64_t offset = sectorOffset(static_cast<std::uint32_t>(firstFat)) + at * 4;
            if (!file.writeAt(offset, bytes.data(), count * 4))
                return CfbFileError;
        }
    }
    std::vector<std::uint8_t> sector(sectorSize);
    for (std::uint64_t k = 0; k < difatCount; ++k) {
        for (std::uint64_t j = 0; j < perDifat; ++j) {
            // The header lists the first HeaderDifatCount FAT sectors, so the DIFAT starts behind
            // them. The last slot of a DIFAT sector links to the next one, which is why it holds
            // 127 numbers rather than 128.
            std::uint64_t fat = HeaderDifatCount + k * perDifat + j;
            putU32(sector.data() + 4 * j,
                   fat < fatCount ? static_cast<std::uint32_t>(firstFat + fat) : FreeSect);
        }
        putU32(sector.data() + 4 * perDifat,
               k + 1 < difatCount ? static_cast<std::uint32_t>(firstDifat + k + 1) : EndOfChain);
        if (!file.writeAt(sectorOffset(static_cast<std::uint32_t>(firstDifat + k)), sector.data(),
                          sectorSize))
            return CfbFileError;
    }

    // The header.
    std::uint8_t h[HeaderSize] = {};
    std::memcpy(h, Signature, sizeof Signature);
    putU16(h + hdr::MinorVersion, 0x003E);
    putU16(h + hdr::MajorVersion, 3);
    putU16(h + hdr::ByteOrder, 0xFFFE);
    putU16(h + hdr::SectorShift, 9);
    putU16(h + hdr::MiniSectorShift, 6);
    putU32(h + hdr::FatSectorCount, static_cast<std::uint32_t>(fatCount));
    putU32(h + hdr::FirstDirSector, dirChain.front());
    putU32(h + hdr::MiniCutoff, static_cast<std::uint32_t>(MiniStreamCutoff));
    putU32(h + hdr::FirstMiniFatSector, miniFatChain.empty() ? EndOfChain : miniFatChain.front());
    putU32(h + hdr::MiniFatSectorCount, static_cast<std::uint32_t>(miniFatChain.size()));
    putU32(h + hdr::FirstDifatSector, difatCount ? static_cast<std::uint32_t>(firstDifat) : EndOfChain);
    putU32(h + hdr::DifatSectorCount, static_cast<std::uint32_t>(difatCount));
    for (std::size_t i = 0; i < HeaderDifatCount; ++i)
        putU32(h + hdr::Difat + 4 * i, i < fatCount ? static_cast<std::uint32_t>(firstFat + i) : FreeSect);
    if (!file.writeAt(0, h, HeaderSize) ||
        !file.truncate(sectorOffset(static_cast<std::uint32_t>(sectorCount))))
        return CfbFileError;

    if (!file.inMemory()) {
        // The order matters: the file is finished before it can replace the target, and the rename
        // swaps it in as one step, so a failure up to here leaves the old target in place. temp is
        // still set then, and discard() removes the file.
        if (!file.finish(target) || SectorFile::heldElsewhere(target) ||
            ::rename(temp.c_str(), target.c_str()) != 0)
            return CfbFileError;
        // The temporary name is gone after the rename, so discard() must not try to delete it.
        temp.clear();
        fsyncFolder(target);
    }
    committed = true;
    return CfbOk;
}

} // namespace xls::cfb
