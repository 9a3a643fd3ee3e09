#pragma once

// The state behind storage and stream handles: the element tree, the sector tables and
// the bytes underneath. Shared by the handles of one compound file.

#include "xls/cfb/CfbFormat.h"
#include "xls/cfb/CompoundFile.h"
#include "xls/cfb/SectorFile.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace xls::cfb {

// Written streams keep one block of this size in memory; the rest is in the sectors.
constexpr std::size_t CacheBlockSize = 64 * 1024;
constexpr std::uint64_t NoBlock = UINT64_MAX;

struct Node {
    std::u16string name;
    ElementType type = ElementType::Stream;
    int parent = -1;
    std::vector<int> children; // in the format's name order once read; creation order when written
    bool removed = false;
    std::uint64_t size = 0;

    // The stream's sectors (mini sectors when mini). Read mode: walked on first open.
    std::vector<std::uint32_t> chain;
    std::uint32_t start = EndOfChain;
    bool mini = false;
    bool chainWalked = false;
    int chainResult = CfbOk;

    // Write mode: one block of the stream, the bytes [cacheBlock * CacheBlockSize, + cache.size()).
    std::vector<std::uint8_t> cache;
    std::uint64_t cacheBlock = NoBlock;
    bool cacheDirty = false;
    int openStreams = 0;
};

struct Document {
    SectorFile file;
    bool writable = false;
    bool committed = false;
    bool released = false;
    int deferredError = CfbOk; // a failed flush at a stream's release, reported by commit
    unsigned majorVersion = 3;
    std::uint32_t sectorSize = 512;
    std::uint64_t sectorCount = 0; // read: sectors in the file; write: sectors allocated
    std::vector<std::uint32_t> fat;
    std::vector<std::uint32_t> miniFat;
    std::vector<std::uint32_t> miniContainer; // sectors of the mini stream (read mode)
    std::uint64_t miniContainerSize = 0;
    std::vector<Node> nodes;
    std::filesystem::path target;
    std::filesystem::path temp; // the uncommitted temporary file, empty once renamed

    ~Document();

    std::uint64_t sectorOffset(std::uint32_t sector) const
    {
        return (static_cast<std::uint64_t>(sector) + 1) * sectorSize;
    }

    int findChild(int storage, std::u16string_view name) const;
    int addNode(int parent, std::u16string_view name, ElementType type);
    void removeNode(int node);
    // Drops the temporary file and every cached byte of an abandoned write.
    void discard();

    // Stream data, in either mode.
    int prepareStream(Node& node);
    int readStream(Node& node, std::uint64_t pos, void* buffer, std::size_t n, std::size_t* done);
    int writeStream(Node& node, std::uint64_t pos, const void* data, std::size_t n);
    int resizeStream(Node& node, std::uint64_t size);
    int flushCache(Node& node);
    int allocateSectors(std::vector<std::uint32_t>& chain, std::uint64_t count);
    int readSectorBytes(const std::vector<std::uint32_t>& chain, std::uint64_t pos, std::uint8_t* out,
                        std::size_t n);
    int writeSectorBytes(const std::vector<std::uint32_t>& chain, std::uint64_t pos, const std::uint8_t* in,
                         std::size_t n);

    // Reader: loads the header, tables and directory.
    int load();
    // Reader: walks a chain through a table, each id claimed once, at most limit links.
    int walkChain(const std::vector<std::uint32_t>& table, std::uint32_t start, std::uint64_t domain,
                  std::uint64_t limit, std::vector<std::uint32_t>& out) const;

    // Writer: writes the whole compound file.
    int commit();
};

} // namespace xls::cfb
