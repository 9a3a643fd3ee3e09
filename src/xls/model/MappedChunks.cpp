/*
 * Maps private anonymous memory chunk by chunk and unmaps it all on destruction.
 */
#include "xls/model/MappedChunks.h"

#include <new>

#include <sys/mman.h>

TXLSMappedChunks::~TXLSMappedChunks()
{
    for (const Chunk& chunk : chunks_)
        munmap(chunk.memory, chunk.size);
}

std::uint8_t* TXLSMappedChunks::Add(std::size_t size)
{
    // Growing the vector first means push_back cannot throw after the mapping succeeds and leak
    // it.
    chunks_.reserve(chunks_.size() + 1);
    void* memory =
        mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (memory == MAP_FAILED)
        throw std::bad_alloc();
    chunks_.push_back({static_cast<std::uint8_t*>(memory), size});
    bytes_ += size;
    return chunks_.back().memory;
}
