// Replaces the global allocation functions with ones that count every allocation, for tests that
// show a hot path never touches the heap. Include it in exactly one source file of a test executable.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

namespace enginetest {
inline std::atomic<long> allocations{0};
}

// The replacement pairs allocate with malloc and free with free, which GCC cannot match up.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size)
{
    ++enginetest::allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

// The standard library asks for temporary buffers through the nothrow form (stable_sort).
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    ++enginetest::allocations;
    return std::malloc(size ? size : 1);
}

void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
