// Many small generated problems, filled from random orders: every fill must be a valid cutting
// plan, and the totals must equal the sums over the items.

#include "SearchFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <sstream>

using namespace engine;
using enginetest::makeFixture;
using enginetest::SearchFixture;

namespace {

// One generated problem: part and stock groups, longest length first, plus the bundle size handed
// to both buildPass and Run. A bundle of 1 means single stocks.
struct Scenario {
    std::vector<enginetest::GroupSpec> parts, stocks;
    int32_t bundle = 1;
};

// Fills opt as well as the returned groups. The draws come from one shared rng in a fixed order,
// so adding, removing or moving a pick changes this scenario and the ones after it.
Scenario makeScenario(std::mt19937& rng, WorkingOptions& opt)
{
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    Scenario sc;
    std::set<int32_t> lengths;
    const int partGroups = pick(1, 6);
    // A repeated length does not grow the set, so the loop runs until there are partGroups
    // distinct lengths. There are 861 values to choose from and at most 6 are wanted.
    while (static_cast<int>(lengths.size()) < partGroups)
        lengths.insert(pick(40, 900));
    // Walking the set backwards lists the groups in descending length.
    for (auto it = lengths.rbegin(); it != lengths.rend(); ++it)
        sc.parts.push_back({*it, pick(1, 8)});
    std::set<int32_t> stockLengths;
    const int stockGroups = pick(1, 3);
    // Stocks start at 950 so that each part fits alone on any of them: the longest part with the
    // widest end trim needs 900 + 25 = 925. A part too short for a 200 grip zone needs less than
    // 200 + 8 + 200 + 25 = 433.
    while (static_cast<int>(stockLengths.size()) < stockGroups)
        stockLengths.insert(pick(950, 3000));
    // The third value is the group's cost, zero in about one group of four. Braced initialisers
    // are evaluated left to right, so the order of these picks is well defined.
    for (auto it = stockLengths.rbegin(); it != stockLengths.rend(); ++it)
        sc.stocks.push_back({*it, pick(1, 6), pick(0, 3) == 0 ? 0 : pick(1, 500)});

    // Starts from default options, so nothing carries over from the previous trial. Mind the sense
    // of the picks below: for the kerf and the trim a 0 switches the option off, for the grip zone
    // and the limits a 0 switches it on.
    opt = WorkingOptions{};
    opt.GapItIt = pick(0, 2) == 0 ? 0 : pick(1, 8);
    opt.GapItEnd = pick(0, 1) == 0 ? 0 : pick(1, 25);
    opt.GapGripEnd = pick(0, 2) == 0 ? pick(20, 200) : 0;
    opt.DiffPieces = pick(0, 2) == 0 ? pick(1, 3) : 0;
    opt.MaxPieces = pick(0, 2) == 0 ? pick(1, 4) : 0;
    opt.DiffStocks = pick(0, 2) == 0 ? pick(1, 2) : 0;
    opt.SetAside = pick(0, 2) == 0;
    opt.ReusLength = pick(0, 1) == 0 ? 0 : pick(10, 600);
    opt.ReusFactor = opt.ReusLength > 0 ? 0.5 : 0;
    opt.CostMode = pick(0, 4) == 0;
    // About one problem in five runs on bundles of two. sc.bundle and opt.StockBundle have to
    // agree, as the test passes the first to the pass and the fill while the engine reads the
    // second.
    if (pick(0, 4) == 0) {
        sc.bundle = 2;
        opt.StockBundle = 2;
    }
    return sc;
}

// Reseeds the fixture's own generator from rng, then applies one to four moves on top of the
// current orders. Nothing is restored between candidates, so the orders of an attempt drift
// further with each call.
void applyRandomMoves(SearchFixture& f, std::mt19937& rng)
{
    auto& o = f.orders;
    f.random.setSeed(static_cast<int32_t>(rng()));
    const int moves = std::uniform_int_distribution<int>(1, 4)(rng);
    for (int m = 0; m < moves; ++m) {
        switch (std::uniform_int_distribution<int>(0, 9)(rng)) {
        case 0:
            o.SortPartsByKey(static_cast<float>(std::uniform_int_distribution<int>(0, 2000)(rng)));
            break;
        case 1:
            o.SortPartsByWeightedKey(std::uniform_int_distribution<int>(0, 20)(rng), 0);
            break;
        case 2:
            o.ShufflePartClasses();
            break;
        case 3:
            o.SwapPartBlocks(1);
            break;
        case 4:
            o.SortStocksByKey(std::uniform_int_distribution<int>(0, 1)(rng) ? 1 : -1, 0);
            break;
        case 5:
            o.SortStocksByWeightedKey(1, 2, 0);
            break;
        case 6:
            o.ShuffleStockClasses();
            break;
        case 7:
            o.SwapStockBlocks(1);
            break;
        case 8:
            o.SplitPartClass();
            break;
        default:
            o.SplitStockClass();
            break;
        }
    }
}

// Checks one fill; the group lengths are real (unfolded) while it runs.
void checkFill(SearchFixture& f, int32_t k, const std::string& where)
{
    SCOPED_TRACE(where);
    const auto& pass = f.rec.Pass;
    const auto& opt = f.opt;
    const int32_t kerf = opt.GapItIt;
    const int32_t endGap = opt.GapItEnd;
    const int32_t grip = opt.GapGripEnd;
    const int32_t last = f.rec.BestTotals.lastStock;

    // Items are numbered from 1, so slot 0 stays unused; in partStock a 0 means the piece is not
    // placed.
    std::vector<std::vector<int32_t>> groupsOn(pass.stockCount + 1);
    std::vector<int64_t> lengthOn(pass.stockCount + 1, 0);
    std::vector<bool> longPiece(pass.stockCount + 1, false);
    for (int32_t p = 1; p <= pass.partCount; ++p) {
        const int32_t s = pass.partStock[p];
        if (s == 0)
            continue;
        // The range is asserted, not just expected, because s indexes the vectors on the next
        // lines.
        ASSERT_GE(s, 1);
        ASSERT_LE(s, pass.stockCount);
        const int32_t d = f.prob.PartGroupLength[pass.partGroup[p]];
        groupsOn[s].push_back(pass.partGroup[p]);
        lengthOn[s] += d;
        // Without a grip zone grip is 0 and any piece counts as long, which agrees with the grip
        // check being skipped below.
        longPiece[s] = longPiece[s] || d >= grip;
    }

    int64_t used = 0, placed = 0, pieceLength = 0, waste = 0, cost = 0, stockLength = 0;
    std::set<int32_t> stockGroups;
    for (int32_t s = 1; s <= pass.stockCount; ++s) {
        const int64_t n = static_cast<int64_t>(groupsOn[s].size());
        const int32_t g = pass.stockGroup[s];
        const int64_t length = f.prob.StockGroupLength[g];
        if (n == 0) {
            // Relies on the order of the state values: states of stocks without pieces lie below
            // StockUsed, while StockUsed and StockFixed do not.
            EXPECT_LT(f.fill.StockState[s], StockUsed) << "stock " << s;
            continue;
        }
        EXPECT_GE(f.fill.StockState[s], StockUsed) << "stock " << s;
        EXPECT_EQ(f.fill.StockPieces[s], n) << "stock " << s;
        // Pieces with a cut between each, the end trim; the grip zone after a cut unless a piece
        // long enough to be gripped is on the stock.
        EXPECT_LE(lengthOn[s] + (n - 1) * kerf + endGap, length) << "stock " << s;
        if (grip > 0 && !longPiece[s]) {
            // Here n cuts are counted instead of n - 1, because the last piece must also be cut
            // off from the grip zone.
            EXPECT_LE(lengthOn[s] + n * kerf + grip + endGap, length) << "stock " << s;
        }
        // The remainder of the fill is the folded length minus the folded pieces.
        EXPECT_EQ(f.fill.StockRemainder[s], length + kerf - endGap - lengthOn[s] - n * kerf) << "stock " << s;
        if (opt.MaxPieces > 0) {
            EXPECT_LE(n, opt.MaxPieces) << "stock " << s;
        }
        if (opt.DiffPieces > 0) {
            EXPECT_LE(std::set<int32_t>(groupsOn[s].begin(), groupsOn[s].end()).size(),
                      static_cast<size_t>(opt.DiffPieces))
                << "stock " << s;
        }
        // Recorded before the set-aside stock is skipped, so that stock's group counts towards
        // DiffStocks too. The sums after the skip leave it out, since its figures are kept in the
        // last... fields of the totals.
        stockGroups.insert(g);
        if (s == last)
            continue;
        ++used;
        placed += n;
        pieceLength += lengthOn[s];
        // Waste is stock length minus piece length, so kerfs and trim are part of it. In the
        // example above it is 300, although the remainder is 285.
        waste += length - lengthOn[s];
        cost += f.prob.StockGroupCost[g];
        stockLength += length;
    }
    if (opt.DiffStocks > 0) {
        EXPECT_LE(stockGroups.size(), static_cast<size_t>(opt.DiffStocks));
    }

    // Running totals against the sums over the items.
    const FillTotals& t = f.fill.Totals;
    EXPECT_EQ(t.stocksUsed, used);
    EXPECT_EQ(t.piecesPlaced, placed);
    EXPECT_EQ(t.pieceLength, pieceLength);
    EXPECT_EQ(t.waste, waste);
    EXPECT_EQ(t.cost, cost);
    EXPECT_EQ(stockLength - t.waste, t.pieceLength);
    if (last > 0) {
        EXPECT_EQ(t.lastPieces, static_cast<int64_t>(groupsOn[last].size()));
        EXPECT_EQ(t.lastPieceLength, lengthOn[last]);
        EXPECT_EQ(t.lastWaste, f.prob.StockGroupLength[pass.stockGroup[last]] - lengthOn[last]);
    } else {
        EXPECT_EQ(t.lastPieces, 0);
    }

    // The orders stay permutations; the fixed tail holds exactly the fixed stocks and their pieces.
    std::set<int32_t> parts(f.orders.partOrder.begin() + 1, f.orders.partOrder.begin() + pass.partCount + 1);
    EXPECT_EQ(parts.size(), static_cast<size_t>(pass.partCount));
    std::set<int32_t> stocks(f.orders.stockOrder.begin() + 1,
                             f.orders.stockOrder.begin() + pass.stockCount + 1);
    EXPECT_EQ(stocks.size(), static_cast<size_t>(pass.stockCount));
    // Fixed stocks are moved behind stockOrderCount, and their pieces behind partOrderCount. The
    // next loop therefore expects each piece in the part tail to lie on a fixed stock.
    for (int32_t pos = f.orders.stockOrderCount + 1; pos <= f.rec.Figures.activeStockCount; ++pos)
        EXPECT_EQ(f.fill.StockState[f.orders.stockOrder[pos]], StockFixed);
    for (int32_t pos = f.orders.partOrderCount + 1; pos <= pass.partCount; ++pos) {
        const int32_t s = pass.partStock[f.orders.partOrder[pos]];
        ASSERT_GT(s, 0);
        EXPECT_EQ(f.fill.StockState[s], StockFixed);
    }

    // Layout numbers: equal numbers hold equal multisets of piece groups on one stock group.
    LayoutView v = f.layouts.passView();
    int32_t count = 0, cuts = 0;
    f.layouts.BuildStockResults(v, true, false, last, nullptr, nullptr, count, cuts);
    f.layouts.CheckStockResults(v, last, true, 0, count);
    std::map<int32_t, int32_t> firstOfLayout;
    for (int32_t s = 1; s <= pass.stockCount; ++s) {
        const int32_t c = pass.stockLayout[s];
        EXPECT_EQ(c == 0, groupsOn[s].empty()) << "stock " << s;
        if (c == 0)
            continue;
        auto sorted = groupsOn[s];
        std::sort(sorted.begin(), sorted.end());
        // The first stock seen with a number becomes the reference for later ones. Only this
        // direction is tested: equal pieces may carry different numbers, because the set-aside
        // stock never shares its layout. The size of the map is also the number of distinct
        // layouts.
        auto [it, inserted] = firstOfLayout.emplace(c, s);
        if (inserted)
            continue;
        auto other = groupsOn[it->second];
        std::sort(other.begin(), other.end());
        EXPECT_EQ(sorted, other) << "layout " << c;
        EXPECT_EQ(pass.stockGroup[s], pass.stockGroup[it->second]) << "layout " << c;
        EXPECT_NE(s, last);
    }
    EXPECT_EQ(static_cast<int32_t>(firstOfLayout.size()), count);

    // The totals routine agrees with the running totals.
    f.layouts.ComputeTotals(f.rec.BestTotals, v, k > 1, false, last);
    f.fill.CheckRunningTotals(k > 1);
    for (int i = 1; i <= CheckCounterCount; ++i)
        EXPECT_EQ(f.errors.CheckCounters[i], 0) << "check counter " << i;
    EXPECT_EQ(f.errors.Code, 0);
}

// The final steps on a copy of the pass: renumbering keeps every stock's pieces and the totals,
// orders each stock group's items by layout and keeps the set-aside stock apart.
void checkRenumbering(SearchFixture& f)
{
    const PassLists before = f.rec.Pass;
    const TSolutionTotals totals = f.rec.BestTotals;
    auto& pass = f.rec.Pass;
    LayoutView v = f.layouts.passView();
    int32_t count = 0, cuts = 0, last = totals.lastStock;
    f.layouts.BuildStockResults(v, true, false, last, nullptr, nullptr, count, cuts);
    std::map<int32_t, std::vector<int32_t>> piecesOfLayout; // layout -> sorted groups of one of its stocks
    for (int32_t s = 1; s <= pass.stockCount; ++s) {
        std::vector<int32_t> groups;
        for (int32_t p = 1; p <= pass.partCount; ++p)
            if (pass.partStock[p] == s)
                groups.push_back(pass.partGroup[p]);
        std::sort(groups.begin(), groups.end());
        if (pass.stockLayout[s] > 0)
            piecesOfLayout[pass.stockLayout[s]] = groups;
    }
    // Moves stocks within the pass and updates last to the new position of the set-aside stock.
    // From here on totals.lastStock is out of date and last must be used.
    f.layouts.RenumberLayouts(v, count, last);
    // May exchange equal pieces between stocks, so the comparison below uses sorted part groups
    // and not item numbers.
    f.layouts.SortLayoutVariants(v, false);
    // Saved because the second build overwrites count. That build assigns the numbers afresh, and
    // they have to match the first build's, since piecesOfLayout is keyed by them.
    const int32_t expected = count;
    f.layouts.BuildStockResults(v, true, false, last, nullptr, nullptr, count, cuts);
    f.layouts.CheckStockResults(v, last, true, expected, count);
    for (int32_t s = 1; s < pass.stockCount; ++s) {
        if (pass.stockGroup[s] != pass.stockGroup[s + 1])
            continue;
        const int32_t a = pass.stockLayout[s], b = pass.stockLayout[s + 1];
        // Within a stock group the numbers may not fall and unused stocks come last: 1, 1, 2, 0, 0
        // passes, while 1, 0, 2 fails at the pair 0, 2.
        EXPECT_TRUE(b == 0 || (a != 0 && a <= b)) << "stocks " << s << ", " << s + 1;
    }
    for (int32_t s = 1; s <= pass.stockCount; ++s) {
        std::vector<int32_t> groups;
        for (int32_t p = 1; p <= pass.partCount; ++p)
            if (pass.partStock[p] == s)
                groups.push_back(pass.partGroup[p]);
        std::sort(groups.begin(), groups.end());
        if (pass.stockLayout[s] > 0 && piecesOfLayout.count(pass.stockLayout[s])) {
            EXPECT_EQ(groups, piecesOfLayout[pass.stockLayout[s]]) << "stock " << s;
        }
    }
    if (last > 0) {
        for (int32_t s = 1; s <= pass.stockCount; ++s) {
            if (s != last) {
                EXPECT_NE(pass.stockLayout[s], pass.stockLayout[last]);
            }
        }
    }
    TSolutionTotals after = totals;
    // Uses the moved last, so the set-aside stock is still counted apart and the figures can be
    // compared one to one.
    f.layouts.ComputeTotals(after, v, false, false, last);
    EXPECT_EQ(after.piecesPlaced, totals.piecesPlaced);
    EXPECT_EQ(after.waste, totals.waste);
    EXPECT_EQ(after.cost, totals.cost);
    EXPECT_EQ(after.stocksUsed, totals.stocksUsed);
    EXPECT_EQ(after.lastWaste, totals.lastWaste);
    EXPECT_EQ(after.largestOffcut, totals.largestOffcut);
    pass = before;
}

// A pass on bundles, kept and expanded with no remainder pass: every physical stock carries
// the pieces of its bundle stock, one piece per stock for each bundle piece.
void checkBundleExpansion(SearchFixture& f)
{
    auto& rec = f.rec;
    const int32_t k = rec.BundleSize;
    rec.KeepSearchPass();
    LayoutView v = f.layouts.passView();
    // Has to come before ResetSearchPass, because v refers to the pass. Passing 0 as the last
    // stock counts the pieces of each used stock in piecesPlaced, as the comparison with placed
    // needs.
    f.layouts.ComputeTotals(rec.KeptTotals, v, true, false, 0);
    rec.ResetSearchPass(false, false);
    rec.ResetRunState(false);
    rec.ExpandBundleSolution();
    std::vector<std::vector<int32_t>> physical(f.prob.StockItemCount + 1);
    int32_t placed = 0;
    for (int32_t p = 1; p <= f.prob.PartItemCount; ++p) {
        const int32_t s = rec.FinalPartStock[p];
        if (s == 0)
            continue;
        ASSERT_LE(s, f.prob.StockItemCount);
        physical[s].push_back(f.prob.PartItemGroupOf[p]);
        ++placed;
    }
    // Each bundle piece stands for k physical ones: 10 pieces placed on bundles of two must give
    // 20.
    EXPECT_EQ(placed, rec.KeptTotals.piecesPlaced * k);
    for (int32_t b = 1; b <= rec.Kept.stockCount; ++b) {
        std::vector<int32_t> groups;
        for (int32_t p = 1; p <= rec.Kept.partCount; ++p)
            if (rec.Kept.partStock[p] == b)
                groups.push_back(rec.Kept.partGroup[p]);
        if (groups.empty())
            continue;
        std::sort(groups.begin(), groups.end());
        // The physical stocks of a bundle are consecutive, from first to first + k - 1, and each
        // must hold the same part groups as the bundle stock.
        const int32_t first = rec.FirstStockOfBundle(b);
        for (int32_t j = 0; j < k; ++j) {
            auto got = physical[first + j];
            std::sort(got.begin(), got.end());
            EXPECT_EQ(got, groups) << "bundle " << b << " stock " << first + j;
            EXPECT_EQ(f.prob.StockItemGroupOf[first + j], rec.Kept.stockGroup[b]);
        }
    }
    EXPECT_EQ(f.errors.CheckCounters[kBundleIndexCounter], 0);
}

} // namespace

// Each trial builds one problem and fills it in two attempts of five candidates. Stocks fixed by
// one candidate stay fixed for the rest of its attempt, so later candidates also test fills that
// start from a partly fixed plan.
TEST(FillProperties, RandomProblemsAndOrders)
{
    // The fixed seed makes the trials repeatable. The standard does not prescribe how
    // uniform_int_distribution maps its input, so a trial number identifies the same problem only
    // with the same standard library.
    std::mt19937 rng(20261212);
    // Largest remainder, as a share of the stock length, at which a stock is fixed; -1 fixes
    // nothing. With 0.01 a stock of 2000 is fixed at a remainder of up to 20.
    const double tolerances[] = {-1, 0, 0.002, 0.01, 0.05, 0.2};
    int fills = 0;
    auto fixture = makeFixture();
    SearchFixture* f = fixture.get();
    for (int trial = 0; trial < 1500; ++trial) {
        f->reset();
        const Scenario sc = makeScenario(rng, f->opt);
        // The options must be in place before buildPass, which leaves the group lengths folded
        // with the gaps.
        f->setGroups(sc.parts, sc.stocks);
        ASSERT_TRUE(f->buildPass(sc.bundle));
        if (f->opt.CostMode)
            f->rec.Figures.costThreshold = 0.05;
        f->rec.PassPhase = sc.bundle > 1 ? 2 : 4;
        for (int attempt = 0; attempt < 2; ++attempt) {
            f->startAttempt();
            const double tau = tolerances[std::uniform_int_distribution<int>(0, 5)(rng)];
            for (int candidate = 0; candidate < 5; ++candidate) {
                applyRandomMoves(*f, rng);
                f->fill.Run(tau, sc.bundle);
                // Run works on folded lengths and the checks on real ones, so the gaps are taken
                // out here and folded back before the next candidate.
                UnfoldGaps(f->prob, f->opt);
                std::ostringstream where;
                where << "trial " << trial << " attempt " << attempt << " candidate " << candidate << " tau "
                      << tau;
                checkFill(*f, sc.bundle, where.str());
                checkRenumbering(*f);
                ASSERT_TRUE(FoldGaps(f->prob, f->opt, f->reporter));
                ++fills;
                // Stops the whole test at the first bad fill. It also catches an ASSERT that
                // failed inside a helper, which does not end this function.
                if (::testing::Test::HasFailure())
                    return;
            }
        }
        if (sc.bundle > 1)
            checkBundleExpansion(*f);
    }
    // 1500 trials x 2 attempts x 5 candidates; adjust this when a loop bound changes.
    EXPECT_EQ(fills, 15000);
}

TEST(FillProperties, SameOrdersSameFill)
{
    // The fill and the moves depend only on the orders and the seed.
    std::vector<int16_t> first;
    // Each run gets a new fixture, so no state from the first can reach the second; only the
    // problem, the seed and the sequence of calls are shared.
    for (int run = 0; run < 2; ++run) {
        auto f = makeFixture();
        f->setGroups({{700, 3}, {450, 5}, {300, 6}, {120, 9}}, {{2400, 4}, {2000, 4}, {1500, 4}});
        ASSERT_TRUE(f->buildPass());
        f->random.setSeed(4242);
        f->orders.ShufflePartClasses();
        f->orders.ShuffleStockClasses();
        f->fill.Run(0.01, 1);
        std::vector<int16_t> assignment(f->rec.Pass.partStock.begin(),
                                        f->rec.Pass.partStock.begin() + f->rec.Pass.partCount + 1);
        if (run == 0)
            first = assignment;
        else
            EXPECT_EQ(assignment, first);
    }
}
