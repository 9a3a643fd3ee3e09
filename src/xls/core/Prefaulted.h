#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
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

// Prefaulted chunks that never move and go together with their owner.
class TXLSPrefaultedChunks {
public:
    // A new chunk of size bytes; throws std::bad_alloc when none is left.
    std::uint8_t* Add(std::size_t size)
    {
        chunks_.reserve(chunks_.size() + 1);
        chunks_.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(size));
        PrefaultPages(chunks_.back().get(), size);
        bytes_ += size;
        return chunks_.back().get();
    }

    std::size_t Count() const { return chunks_.size(); }
    bool Empty() const { return chunks_.empty(); }
    std::uint8_t* operator[](std::size_t i) const { return chunks_[i].get(); }
    // Bytes taken in all.
    std::size_t Bytes() const { return bytes_; }

private:
    std::vector<std::unique_ptr<std::uint8_t[]>> chunks_;
    std::size_t bytes_ = 0;
};
