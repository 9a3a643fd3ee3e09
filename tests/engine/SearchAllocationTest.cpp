// The search evaluates many candidates per call: none of them may touch the heap. The count of
// global allocations of a whole call must not grow with the number of evaluations.

#include "FakeHost.h"
#include "TestBlocks.h"

#include "engine/Engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> allocations{0};
}

// The replacement pair below allocates with malloc and frees with free, which GCC cannot match up.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size)
{
    ++allocations;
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
    ++allocations;
    return std::malloc(size ? size : 1);
}

void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}

using namespace engine;
using namespace enginetest;

TEST(SearchAllocation, CallsAllocateTheSameHoweverManyCandidates)
{
    FakeHost host;
    auto eng = std::make_unique<Engine>(host);
    auto run = [&](int32_t intensity, int64_t& evaluations) {
        auto b = groupBlock({{6000, 12, 600}, {4000, 8, 420}}, {{1730, 5}, {1250, 7}, {980, 9}, {433, 11}});
        b->Intensity = intensity;
        b->GapItIt = 3;
        b->ReduceLays = 2;
        b->IgnoreLast = 1;
        const long before = allocations.load();
        eng->OptimizeGroups(*b);
        evaluations = eng->Developer.SearchEvaluations;
        EXPECT_EQ(b->ErrorNumb, 0);
        return allocations.load() - before;
    };
    int64_t few = 0, many = 0;
    const long small = run(1, few);
    const long large = run(4, many);
    EXPECT_GT(many, few * 5);
    EXPECT_EQ(small, large);
}
