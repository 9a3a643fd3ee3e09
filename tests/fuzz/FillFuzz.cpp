// links: engine
// Fills generated from arbitrary bytes: group lengths anywhere up to the 2,000,000,000 limit,
// kerfs, trims and grip zones of any size, the fill's limits and tolerances, random orders.
// Folding must refuse what would pass the limit; every fill it allows must be a valid cutting
// plan whose running totals agree with the totals routine.

#include "tests/engine/SearchFixture.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>

using namespace engine;

namespace {

// Turns the input into parameters, one read after another. Once the data runs out each read gives
// 0, so a short input still yields a complete, repeatable case.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    // Both ends are included: small(1, 6) on byte 7 gives 1 + 7 % 6 = 2. One byte is read, so a
    // range wider than 256 values would not be covered.
    int32_t small(int32_t lo, int32_t hi) { return lo + byte() % (hi - lo + 1); }
    // Mostly modest values, sometimes anywhere in 0..2,000,000,000.
    int32_t length()
    {
        // Takes five bytes whichever range is chosen, so a change of kind does not shift the reads
        // that follow. One kind in four uses the full range, the others stay at 0..4999.
        const uint8_t kind = byte();
        const uint32_t raw = byte() | (byte() << 8) | (byte() << 16) | (static_cast<uint32_t>(byte()) << 24);
        if (kind % 4 == 0)
            return static_cast<int32_t>(raw % 2000000001u);
        return static_cast<int32_t>(raw % 5000u);
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// Aborts by itself instead of using assert, so the checks also hold in builds with NDEBUG.
void require(bool condition, int line)
{
    if (!condition) {
        std::fprintf(stderr, "FillFuzz: check at line %d failed\n", line);
        std::abort();
    }
}
#define REQUIRE(c) require((c), __LINE__)

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Bytes in(data, size);
    // One fixture for all runs (its tables are large); every run resets what it reads.
    static auto fixture = enginetest::makeFixture();
    auto* f = fixture.get();
    // Must come before the options are set, since opt refers into the fixture that the previous
    // run left behind.
    f->reset();
    WorkingOptions& opt = f->opt;
    opt.GapItIt = in.length();
    opt.GapItEnd = in.byte() % 2 ? in.length() : 0;
    opt.GapGripEnd = in.byte() % 2 ? in.length() : 0;
    opt.DiffPieces = in.small(0, 3);
    opt.MaxPieces = in.small(0, 4);
    opt.DiffStocks = in.small(0, 2);
    opt.SetAside = in.byte() % 2;
    opt.ReusLength = in.byte() % 2 ? in.length() : 0;
    opt.ReusFactor = 0.5;
    opt.CostMode = in.byte() % 4 == 0;
    // The same k goes to the options, the pass and the fill, which have to agree on the bundle
    // size.
    const int32_t k = in.byte() % 5 == 0 ? 2 : 1;
    opt.StockBundle = k;

    // Groups as the preparation leaves them: distinct lengths, longest first, sums within the limit.
    std::set<int32_t, std::greater<>> partLengths, stockLengths;
    // These are upper bounds: equal lengths collapse in the sets, so fewer groups may result. A
    // length of 0 is raised to 1.
    const int partGroups = in.small(1, 6), stockGroups = in.small(1, 3);
    for (int g = 0; g < partGroups; ++g)
        partLengths.insert(std::max(1, in.length()));
    for (int g = 0; g < stockGroups; ++g)
        stockLengths.insert(std::max(1, in.length()));
    std::vector<enginetest::GroupSpec> parts, stocks;
    int64_t partSum = 0, stockSum = 0, costSum = 0;
    for (int32_t len : partLengths) {
        parts.push_back({len, in.small(1, 8)});
        // Widened before multiplying: 8 pieces of 2,000,000,000 make 16,000,000,000, beyond 32
        // bits.
        partSum += static_cast<int64_t>(len) * parts.back().qty;
    }
    for (int32_t len : stockLengths) {
        stocks.push_back({len, in.small(1, 6), in.length()});
        stockSum += static_cast<int64_t>(len) * stocks.back().qty;
        costSum += static_cast<int64_t>(stocks.back().cost) * stocks.back().qty;
    }
    if (partSum > kSumLimit || stockSum > kSumLimit || costSum > kSumLimit)
        return 0;
    f->setGroups(parts, stocks);
    if (!f->buildPass(k)) {
        // A refused pass is a valid outcome, but only with one of the two length sum codes.
        REQUIRE(f->errors.Code == err::StockLengthSum || f->errors.Code == err::PartLengthSum);
        return 0;
    }
    f->rec.Figures.costThreshold = opt.CostMode ? 0.01 : 0;
    const double tolerances[] = {-1, 0, 0.002, 0.02};
    for (int attempt = 0; attempt < 2; ++attempt) {
        f->startAttempt();
        const double tau = tolerances[in.byte() % 4];
        // Nothing here restores the order between candidates, and the default case fills the order
        // as it stands.
        for (int candidate = 0; candidate < 3; ++candidate) {
            f->random.setSeed(in.byte() | (in.byte() << 8));
            switch (in.byte() % 4) {
            case 0:
                f->orders.ShufflePartClasses();
                break;
            case 1:
                f->orders.SortPartsByKey(static_cast<float>(in.length()));
                break;
            case 2:
                f->orders.SwapPartBlocks(in.small(0, 2));
                break;
            default:
                break;
            }
            if (in.byte() % 2)
                f->orders.ShuffleStockClasses();
            f->fill.Run(tau, k);
            // The checks below add the gaps themselves, so they need the plain lengths; on folded
            // ones the gaps would count twice.
            UnfoldGaps(f->prob, opt);

            const auto& pass = f->rec.Pass;
            // Stocks and pieces count from 1; a piece with stock 0 is not placed and adds to no
            // stock.
            std::vector<int64_t> lengthOn(pass.stockCount + 1, 0), count(pass.stockCount + 1, 0);
            for (int32_t p = 1; p <= pass.partCount; ++p) {
                const int32_t s = pass.partStock[p];
                REQUIRE(s >= 0 && s <= pass.stockCount);
                if (s > 0) {
                    lengthOn[s] += f->prob.PartGroupLength[pass.partGroup[p]];
                    ++count[s];
                }
            }
            for (int32_t s = 1; s <= pass.stockCount; ++s) {
                // An unused stock has no cuts to check, and its count - 1 would be a negative
                // number of gaps.
                if (count[s] == 0)
                    continue;
                const int64_t length = f->prob.StockGroupLength[pass.stockGroup[s]];
                // Pieces on one stock have one gap fewer than their count: three of 100 with
                // GapItIt 5 and GapItEnd 20 need 300 + 10 + 20 = 330.
                REQUIRE(lengthOn[s] + (count[s] - 1) * opt.GapItIt + opt.GapItEnd <= length);
                REQUIRE(f->fill.StockRemainder[s] >= 0);
            }
            LayoutView v = f->layouts.passView();
            // Recomputes the totals from the finished layout before CheckRunningTotals runs; the
            // counters are read only after both.
            f->layouts.ComputeTotals(f->rec.BestTotals, v, k > 1, false, f->rec.BestTotals.lastStock);
            f->fill.CheckRunningTotals(k > 1);
            for (int i = 1; i <= CheckCounterCount; ++i) {
                if (f->errors.CheckCounters[i] != 0)
                    std::fprintf(stderr, "FillFuzz: check counter %d\n", i);
                REQUIRE(f->errors.CheckCounters[i] == 0);
            }
            REQUIRE(f->errors.Code == 0);
            // Folds the gaps in again for the next candidate's fill, undoing the unfolding above;
            // with unchanged lengths and options this has to succeed.
            REQUIRE(FoldGaps(f->prob, opt, f->reporter));
        }
    }
    return 0;
}
