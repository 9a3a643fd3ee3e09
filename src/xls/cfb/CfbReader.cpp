// Loading a compound file for reading: header, sector tables and the directory tree.
// Every id is range-checked and every sector claimed once per walk, so a malformed file
// fails in time and memory bounded by its size.

#include "xls/cfb/CfbDocument.h"

#include <algorithm>
#include <cstring>

namespace xls::cfb {

namespace {

// Testing the remainder instead of adding b - 1 first keeps large values of a from overflowing; b
// must not be zero.
std::uint64_t ceilDiv(std::uint64_t a, std::uint64_t b)
{
    return a / b + (a % b != 0 ? 1 : 0);
}

// A sector id that cannot be followed: past the end of the file, or a special value.
int badSector(std::uint32_t id)
{
    // An ordinary id points beyond a file that was cut short, while a reserved one means the
    // tables themselves are wrong.
    return id <= MaxRegSect ? CfbTruncated : CfbCorrupt;
}

// Joins the table's sectors into one flat array, so that an id is directly the index of its link.
// With 512-byte sectors each holds 128 entries, and the link of id 300 is entry 44 of the third
// sector. The caller must have range-checked the ids in sectors and set sectorSize.
int readTable(const SectorFile& file, const Document& doc, const std::vector<std::uint32_t>& sectors,
              std::vector<std::uint32_t>& table)
{
    std::size_t perSector = doc.sectorSize / 4;
    table.assign(sectors.size() * perSector, FreeSect);
    // Sectors that follow each other in the file are read at once, up to 64 of them.
    std::vector<std::uint8_t> buffer(std::size_t(doc.sectorSize) * 64);
    for (std::size_t i = 0; i < sectors.size();) {
        std::size_t run = 1;
        while (run < 64 && i + run < sectors.size() && sectors[i + run] == sectors[i + run - 1] + 1)
            ++run;
        if (!file.readAt(doc.sectorOffset(sectors[i]), buffer.data(), run * doc.sectorSize))
            return CfbTruncated;
        for (std::size_t j = 0; j < run * perSector; ++j)
            table[i * perSector + j] = getU32(buffer.data() + 4 * j);
        i += run;
    }
    return CfbOk;
}

} // namespace

int Document::walkChain(const std::vector<std::uint32_t>& table, std::uint32_t start, std::uint64_t domain,
                        std::uint64_t limit, std::vector<std::uint32_t>& out) const
{
    out.clear();
    // The table is recognised by its address: FAT ids name sectors of the file, so one out of
    // range may mean truncation, while in another table it is corruption.
    const bool inFile = &table == &fat;
    std::vector<bool> seen(static_cast<std::size_t>(std::min<std::uint64_t>(domain, table.size())));
    std::uint32_t id = start;
    // Reaching the limit and reaching the end of the chain both give CfbOk, so a caller that needs
    // a certain length must check out.size() itself. A start of EndOfChain gives an empty chain.
    while (out.size() < limit && id != EndOfChain) {
        // Both bounds must be tested before seen[id] and table[id] are touched, as seen is only as
        // long as the smaller of the two.
        if (id >= domain)
            return inFile ? badSector(id) : CfbCorrupt;
        if (id >= table.size())
            return CfbCorrupt; // no table entry says where it goes on
        if (seen[id])
            return CfbCorrupt; // a cycle
        seen[id] = true;
        out.push_back(id);
        id = table[id];
    }
    return CfbOk;
}

// The order of steps matters: the header gives the sector size, the FAT is then needed to follow
// the chains of the directory, the mini FAT and the mini stream. The first failure returns at once
// and leaves the fields partly filled, so the document may be used only after CfbOk. Chains of
// single streams are not walked here.
int Document::load()
{
    const std::uint64_t fileSize = file.size();
    std::uint8_t h[HeaderSize];
    // The signature is tested before the header's length, so a short file of another kind is
    // reported as no compound file, not as truncated.
    if (fileSize < sizeof Signature || !file.readAt(0, h, sizeof Signature) ||
        std::memcmp(h, Signature, sizeof Signature) != 0)
        return CfbNotCompoundFile;
    if (fileSize < HeaderSize || !file.readAt(0, h, HeaderSize))
        return CfbTruncated;

    majorVersion = getU16(h + hdr::MajorVersion);
    if (majorVersion != 3 && majorVersion != 4)
        return CfbNotCompoundFile;
    unsigned shift = getU16(h + hdr::SectorShift);
    if (getU16(h + hdr::ByteOrder) != 0xFFFE || shift != (majorVersion == 3 ? 9u : 12u) ||
        getU16(h + hdr::MiniSectorShift) != 6 || getU32(h + hdr::MiniCutoff) != MiniStreamCutoff)
        return CfbCorrupt;
    sectorSize = 1u << shift;
    // The header takes up the first sector's space, and a partial last sector counts: 1600 bytes
    // with 512-byte sectors give 3.
    sectorCount = fileSize > sectorSize ? ceilDiv(fileSize - sectorSize, sectorSize) : 0;
    // With this cap, a test against sectorCount also turns away every special id.
    sectorCount = std::min<std::uint64_t>(sectorCount, std::uint64_t(MaxRegSect) + 1);

    // The FAT's sectors: 109 in the header, the rest in the DIFAT chain.
    const std::uint32_t fatCount = getU32(h + hdr::FatSectorCount);
    // Checked before the reserve below, so the header's count cannot demand more memory than the
    // file's size justifies.
    if (fatCount > sectorCount)
        return CfbTruncated;
    // Shared by DIFAT and FAT sectors, so no sector can serve twice or in both roles.
    std::vector<bool> claimed(static_cast<std::size_t>(sectorCount));
    std::vector<std::uint32_t> fatSectors;
    fatSectors.reserve(fatCount);
    for (std::size_t i = 0; i < HeaderDifatCount && fatSectors.size() < fatCount; ++i)
        fatSectors.push_back(getU32(h + hdr::Difat + 4 * i));
    std::vector<std::uint8_t> buffer(sectorSize);
    std::uint32_t difat = getU32(h + hdr::FirstDifatSector);
    while (fatSectors.size() < fatCount) {
        if (difat >= sectorCount)
            return badSector(difat);
        if (claimed[difat])
            return CfbCorrupt;
        claimed[difat] = true;
        if (!file.readAt(sectorOffset(difat), buffer.data(), sectorSize))
            return CfbTruncated;
        // The last four bytes link to the next DIFAT sector, which leaves 127 ids in a 512-byte
        // one.
        std::size_t perSector = sectorSize / 4 - 1;
        for (std::size_t j = 0; j < perSector && fatSectors.size() < fatCount; ++j)
            fatSectors.push_back(getU32(buffer.data() + 4 * j));
        difat = getU32(buffer.data() + 4 * perSector);
    }
    // The ids were collected unchecked, and readTable relies on them being in range.
    for (std::uint32_t s : fatSectors) {
        if (s >= sectorCount)
            return badSector(s);
        if (claimed[s])
            return CfbCorrupt;
        claimed[s] = true;
    }
    int r = readTable(file, *this, fatSectors, fat);
    if (r != CfbOk)
        return r;

    // The directory.
    std::vector<std::uint32_t> dirChain;
    r = walkChain(fat, getU32(h + hdr::FirstDirSector), sectorCount, UINT64_MAX, dirChain);
    if (r != CfbOk)
        return r;
    // At least one sector is needed for the root entry, which is read below as entry 0.
    if (dirChain.empty())
        return CfbCorrupt;
    std::vector<std::uint8_t> dir(dirChain.size() * sectorSize);
    for (std::size_t i = 0; i < dirChain.size(); ++i)
        if (!file.readAt(sectorOffset(dirChain[i]), dir.data() + i * sectorSize, sectorSize))
            return CfbTruncated;
    const std::size_t entryCount = dir.size() / DirEntrySize;

    // The mini FAT.
    std::uint32_t miniFatStart = getU32(h + hdr::FirstMiniFatSector);
    if (miniFatStart != EndOfChain && getU32(h + hdr::MiniFatSectorCount) != 0) {
        std::vector<std::uint32_t> miniFatChain;
        r = walkChain(fat, miniFatStart, sectorCount, UINT64_MAX, miniFatChain);
        if (r != CfbOk)
            return r;
        r = readTable(file, *this, miniFatChain, miniFat);
        if (r != CfbOk)
            return r;
    }

    // The element tree, from the root entry down; every entry is taken once.
    auto entry = [&](std::uint32_t id) { return dir.data() + std::size_t(id) * DirEntrySize; };
    auto entrySize = [&](const std::uint8_t* e) {
        // Version 3 uses only the low 32 bits of the size field and ignores the upper half.
        return majorVersion == 3 ? std::uint64_t(getU32(e + dir::Size)) : getU64(e + dir::Size);
    };
    auto entryName = [&](const std::uint8_t* e, std::u16string& name) {
        std::uint16_t bytes = getU16(e + dir::NameLength);
        if (bytes > 64 || bytes % 2 != 0)
            return false;
        name.clear();
        // The stored length is in bytes and includes the terminating zero, so 22 bytes give 10
        // units and 0 gives an empty name.
        for (std::size_t i = 0; i + 1 < bytes / 2u; ++i) {
            char16_t c = getU16(e + 2 * i);
            if (c == 0)
                break;
            name.push_back(c);
        }
        return true;
    };

    const std::uint8_t* rootEntry = entry(0);
    if (rootEntry[dir::Type] != static_cast<std::uint8_t>(ElementType::Root))
        return CfbCorrupt;
    nodes.clear();
    std::u16string name;
    if (!entryName(rootEntry, name))
        return CfbCorrupt;
    addNode(-1, name, ElementType::Root);

    std::vector<bool> taken(entryCount);
    taken[0] = true;
    // Pairs a storage's node index with the entry at the top of its children's tree. Explicit
    // stacks replace recursion, so deep nesting does not use up the call stack.
    std::vector<std::pair<int, std::uint32_t>> storages{{0, getU32(rootEntry + dir::Child)}};
    std::vector<std::uint32_t> stack;
    while (!storages.empty()) {
        auto [parent, child] = storages.back();
        storages.pop_back();
        // In-order walk of the siblings' tree gives the children in name order.
        stack.clear();
        std::uint32_t current = child;
        while (current != NoStream || !stack.empty()) {
            while (current != NoStream) {
                // taken covers the whole directory, not one storage, so an entry linked from two
                // places or from its own subtree is rejected, as is a link back to the root.
                if (current >= entryCount || taken[current])
                    return CfbCorrupt;
                taken[current] = true;
                stack.push_back(current);
                current = getU32(entry(current) + dir::Left);
            }
            std::uint32_t id = stack.back();
            stack.pop_back();
            const std::uint8_t* e = entry(id);
            std::uint8_t type = e[dir::Type];
            if (type != static_cast<std::uint8_t>(ElementType::Storage) &&
                type != static_cast<std::uint8_t>(ElementType::Stream))
                return CfbCorrupt;
            if (!entryName(e, name))
                return CfbCorrupt;
            int node = addNode(parent, name, static_cast<ElementType>(type));
            if (type == static_cast<std::uint8_t>(ElementType::Storage)) {
                storages.emplace_back(node, getU32(e + dir::Child));
            } else {
                // This reference must not be kept past the next addNode, as growing the vector may
                // move the nodes.
                Node& n = nodes[node];
                n.size = entrySize(e);
                n.start = getU32(e + dir::StartSector);
                // Decides whether start is an id in the mini stream or in the file; a size equal
                // to the cutoff means the file. The start itself is not checked here.
                n.mini = n.size < MiniStreamCutoff;
            }
            current = getU32(e + dir::Right);
        }
    }

    // The mini stream, held in the root entry's chain.
    miniContainerSize = entrySize(rootEntry);
    if (miniContainerSize > 0) {
        // A size of 1000 with 512-byte sectors needs 2; the walk stops there even if the chain
        // goes on.
        std::uint64_t needed = ceilDiv(miniContainerSize, sectorSize);
        if (needed > sectorCount)
            return CfbTruncated;
        r = walkChain(fat, getU32(rootEntry + dir::StartSector), sectorCount, needed, miniContainer);
        if (r != CfbOk)
            return r;
        // walkChain accepts a chain that ends early, so the shortfall has to be caught here.
        if (miniContainer.size() < needed)
            return CfbCorrupt;
    }
    return CfbOk;
}

} // namespace xls::cfb
