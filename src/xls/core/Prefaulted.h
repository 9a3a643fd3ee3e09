#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// Blocks filled right after they are taken (a read's cells, formula bytes, records kept as read)
// have their pages made present in one call, where each page would otherwise fault in on first
// touch, which is most of what a large read pays. The blocks come from the heap as usual, so
// letting them go costs no unmapping of small blocks. A kernel without the advice just faults
// later.
inline void PrefaultPages(void* block, std::size_t bytes)
{
#ifdef MADV_POPULATE_WRITE
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = (reinterpret_cast<std::uintptr_t>(block) + page - 1) / page * page;
    const auto end = (reinterpret_cast<std::uintptr_t>(block) + bytes) / page * page;
    if (begin < end)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    (void)block;
    (void)bytes;
#endif
}

// Prefaulted chunks that never move and go together with their owner. A chunk is either taken
// whole (Add) or filled with pieces one after another (Append), a piece never crossing two.
class TXLSPrefaultedChunks {
public:
    // A new chunk of size bytes, all of it the caller's; throws std::bad_alloc when none is left.
    std::uint8_t* Add(std::size_t size)
    {
        std::uint8_t* chunk = NewChunk(size);
        chunks_.back().used = size;
        return chunk;
    }
    // Room for a piece of size bytes after the last one: in the last chunk, or in a new one. Chunks
    // grow from 4 KiB to 64 KiB (or to the piece), so a few pieces keep little room unused.
    std::uint8_t* Append(std::size_t size)
    {
        if (chunks_.empty() || chunks_.back().used + size > chunks_.back().size) {
            const std::size_t last = chunks_.empty() ? 0 : chunks_.back().size;
            NewChunk(std::max({std::min<std::size_t>(last * 2, 0x10000), std::size_t{4096}, size}));
        }
        Chunk& chunk = chunks_.back();
        std::uint8_t* piece = chunk.bytes.get() + chunk.used;
        chunk.used += size;
        return piece;
    }

    std::size_t Count() const { return chunks_.size(); }
    bool Empty() const { return chunks_.empty(); }
    std::uint8_t* operator[](std::size_t i) const { return chunks_[i].bytes.get(); }
    // What chunk i holds: all of it when taken whole, its pieces when filled with them.
    std::span<const std::uint8_t> Used(std::size_t i) const { return {chunks_[i].bytes.get(), chunks_[i].used}; }
    // Bytes taken in all.
    std::size_t Bytes() const { return bytes_; }

private:
    struct Chunk {
        std::unique_ptr<std::uint8_t[]> bytes;
        std::size_t size = 0, used = 0;
    };
    std::uint8_t* NewChunk(std::size_t size)
    {
        chunks_.reserve(chunks_.size() + 1);
        chunks_.push_back({std::make_unique_for_overwrite<std::uint8_t[]>(size), size, 0});
        PrefaultPages(chunks_.back().bytes.get(), size);
        bytes_ += size;
        return chunks_.back().bytes.get();
    }

    std::vector<Chunk> chunks_;
    std::size_t bytes_ = 0;
};
