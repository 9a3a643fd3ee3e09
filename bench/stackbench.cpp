// links: output_core engine
// stackbench: times the stacking-sequence search on generated layouts and prints one JSON line
// per case: whether an order was found, the trials run and the milliseconds taken.
//
//   stackbench [LAYOUTS [KINDS [BINS [CASES]]]]     (defaults 200 60 5 10)
//
// "planted" cases have an order within the bins by construction; "random" cases have layouts of
// one to three random kinds and mostly none, so they show how many trials fit in the time limit.

#include "engine/EngineClock.h"
#include "output/core/StackSequence.h"
#include "tests/output/core/PlantedLayouts.h"

#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

StackProblem RandomProblem(unsigned seed, int layouts, int kinds, int bins)
{
    std::mt19937 rng(seed);
    auto draw = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    StackProblem p;
    p.layoutKinds.assign(1, KindSet());
    for (int n = 1; n <= layouts; ++n) {
        KindSet set;
        for (int i = 0, count = 1 + draw(3); i < count; ++i)
            set.set(std::size_t(1 + draw(kinds)));
        p.layoutKinds.push_back(set);
    }
    p.kindCount = kinds;
    p.bins = bins;
    p.groupKind.assign(1, 0);
    p.groupQuantity.assign(1, 0);
    for (int k = 1; k <= kinds; ++k) {
        p.groupKind.push_back(k);
        p.groupQuantity.push_back(1 + draw(20));
    }
    return p;
}

void Report(const char* kind, unsigned seed, const StackProblem& p)
{
    engine::RandomGenerator random;
    random.setSeed(1);
    const double start = engine::MonotonicMs();
    const StackResult r = StackSearch(p, random, engine::MonotonicMs);
    const double ms = engine::MonotonicMs() - start;
    const int open = r.outcome == StackOutcome::Found ? MaxOpenBins(p, r.order) : 0;
    std::printf("{\"case\": \"%s\", \"seed\": %u, \"layouts\": %d, \"kinds\": %d, \"bins\": %d, "
                "\"found\": %s, \"open_bins\": %d, \"trials\": %lld, \"ms\": %.1f}\n",
                kind, seed, p.layouts(), p.kindCount, p.bins,
                r.outcome == StackOutcome::Found ? "true" : "false", open, static_cast<long long>(r.trials),
                ms);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    const int layouts = argc > 1 ? std::atoi(argv[1]) : 200;
    const int kinds = argc > 2 ? std::atoi(argv[2]) : 60;
    const int bins = argc > 3 ? std::atoi(argv[3]) : 5;
    const int cases = argc > 4 ? std::atoi(argv[4]) : 10;
    for (int c = 1; c <= cases; ++c)
        Report("planted", unsigned(c), PlantedProblem(unsigned(c), layouts, kinds, bins));
    for (int c = 1; c <= 2; ++c)
        Report("random", unsigned(c), RandomProblem(unsigned(c), layouts, kinds, bins));
    return 0;
}
