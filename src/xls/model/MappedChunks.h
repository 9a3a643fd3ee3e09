#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Memory in chunks mapped with all their pages populated in one call, rather than a page fault
// for every page on first touch (which is what a large read pays most for); the chunks never move
// and are unmapped together when the owner goes.
class TXLSMappedChunks {
public:
    TXLSMappedChunks() = default;
    ~TXLSMappedChunks();
    TXLSMappedChunks(const TXLSMappedChunks&) = delete;
    TXLSMappedChunks& operator=(const TXLSMappedChunks&) = delete;

    // A new chunk of size bytes at least (whole pages); throws std::bad_alloc when none is left.
    std::uint8_t* Add(std::size_t size);

    std::size_t Count() const { return chunks_.size(); }
    bool Empty() const { return chunks_.empty(); }
    std::uint8_t* operator[](std::size_t i) const { return chunks_[i].memory; }
    // Bytes mapped in all.
    std::size_t Bytes() const { return bytes_; }

private:
    struct Chunk {
        std::uint8_t* memory;
        std::size_t size;
    };
    std::vector<Chunk> chunks_;
    std::size_t bytes_ = 0;
};
