// The search evaluates many candidates per call: none of them may touch the heap. The count of
// global allocations of a whole call must not grow with the number of evaluations.

#include "FakeHost.h"
#include "TestBlocks.h"

#include "engine/Engine.h"

#include "CountingAllocator.h"

#include <gtest/gtest.h>

using enginetest::allocations;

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
