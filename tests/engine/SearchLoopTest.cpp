// How the search ranks its candidates: bundle passes may leave pieces to the remainder pass, and
// a plan that cuts more pieces wins over a tighter or cheaper one.

#include "FakeHost.h"
#include "SolutionCheck.h"
#include "TestBlocks.h"

#include "engine/Engine.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace enginetest;

namespace {

int32_t piecesCut(const ExchangeBlock& b)
{
    int32_t cut = 0;
    for (int32_t p = 1; p <= b.PartItemStock[0]; ++p)
        cut += b.PartItemStock[p] != 0;
    return cut;
}

} // namespace

// A poor last stock of the bundle pass is dropped so that its pieces go to the remainder pass;
// the plan then needs the 27 bars that the piece length calls for.
TEST(SearchLoop, BundlePassLeavesAPoorLastStockToTheRemainderPass)
{
    FakeHost host;
    auto eng = std::make_unique<Engine>(host);
    auto b =
        groupBlock({{6000, 400, 0}}, {{1266, 24}, {722, 30}, {2261, 14}, {669, 9}, {381, 30}, {2550, 23}});
    b->Intensity = 5;
    b->StockBundle = 5;
    eng->OptimizeGroups(*b);
    expectSoundSolution(*b);
    EXPECT_EQ(piecesCut(*b), 130);
    EXPECT_EQ(b->ResStocksUsed + (b->ResLastStock > 0 ? 1 : 0), 27);
}
