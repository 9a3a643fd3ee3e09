#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>

// An allocator for large blocks filled right after they are taken (chunks of records kept as
// read): the pages of a block of `prefaultedBytes` or more are made present in one call where
// each would otherwise fault in on first touch. The blocks come from the heap as usual.
template <typename T>
struct TPrefaultedAllocator {
    using value_type = T;
    static constexpr std::size_t prefaultedBytes = 0x10000;

    TPrefaultedAllocator() = default;
    template <typename U>
    TPrefaultedAllocator(const TPrefaultedAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t n)
    {
        T* block = std::allocator<T>().allocate(n);
        if (n * sizeof(T) >= prefaultedBytes) {
            // the whole pages inside the block; a kernel without this advice just faults later
            const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
            const auto begin = (reinterpret_cast<std::uintptr_t>(block) + page - 1) / page * page;
            const auto end = (reinterpret_cast<std::uintptr_t>(block) + n * sizeof(T)) / page * page;
#ifdef MADV_POPULATE_WRITE
            if (begin < end)
                madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#endif
        }
        return block;
    }
    void deallocate(T* block, std::size_t n) noexcept { std::allocator<T>().deallocate(block, n); }
    template <typename U>
    bool operator==(const TPrefaultedAllocator<U>&) const noexcept
    {
        return true;
    }
};
