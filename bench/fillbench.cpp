// links: engine
// fillbench: times the fill, the engine's hot path (one run per evaluation of the search), on
// generated problems of growing size, with random orders between the fills.
//
//   fillbench [fills]        (default 2000 fills per problem)
//
// Prints one line per problem: pieces, stocks, fills per second and microseconds per fill, and
// the microseconds of numbering the layouts of a fill (run per evaluation when layouts are
// weighed in the criterion).

#include "tests/engine/SearchFixture.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

using namespace engine;

namespace {

void runProblem(int partGroups, int perGroup, int stockGroups, int perStock, int fills, double tau)
{
    auto f = enginetest::makeFixture();
    std::mt19937 rng(7);
    std::vector<enginetest::GroupSpec> parts, stocks;
    for (int g = 0; g < partGroups; ++g)
        parts.push_back({1500 - g * (1400 / partGroups), perGroup});
    for (int g = 0; g < stockGroups; ++g)
        stocks.push_back({6000 - g * 500, perStock, 100 - g});
    f->opt.GapItIt = 3;
    f->opt.GapItEnd = 10;
    f->setGroups(parts, stocks);
    if (!f->buildPass())
        return;
    f->random.setSeed(1);
    double seconds = 0, layoutSeconds = 0;
    LayoutView v = f->layouts.passView();
    for (int i = 0; i < fills; ++i) {
        if (i % 50 == 0)
            f->startAttempt();
        f->random.setSeed(static_cast<int32_t>(rng()));
        f->orders.ShufflePartClasses();
        f->orders.ShuffleStockClasses();
        const auto start = std::chrono::steady_clock::now();
        f->fill.Run(tau, 1);
        const auto filled = std::chrono::steady_clock::now();
        seconds += std::chrono::duration<double>(filled - start).count();
        int32_t count = 0, cuts = 0;
        f->layouts.BuildStockResults(v, true, false, 0, nullptr, nullptr, count, cuts);
        layoutSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - filled).count();
    }
    std::printf("pieces %5d  stocks %5d  tau %5.3f  %10.0f fills/s  %8.1f us/fill  %8.1f us/layouts\n",
                f->rec.Pass.partCount, f->rec.Pass.stockCount, tau, fills / seconds, seconds / fills * 1e6,
                layoutSeconds / fills * 1e6);
}

} // namespace

int main(int argc, char** argv)
{
    const int fills = argc > 1 ? std::atoi(argv[1]) : 2000;
    runProblem(5, 20, 2, 30, fills, -1);
    runProblem(20, 25, 3, 100, fills, -1);
    runProblem(50, 40, 4, 300, fills, -1);
    runProblem(50, 40, 4, 300, fills, 0.01);
    runProblem(100, 50, 5, 500, fills / 4 + 1, -1);
    runProblem(1000, 5, 1, 2500, fills / 4 + 1, -1);
    return 0;
}
