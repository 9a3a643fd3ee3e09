// The criterion of a candidate, the tolerance sets and the move menus of the search.

#include "engine/SearchLoop.h"

#include <array>

namespace engine {

// The criterion starts from utilization and cost, and the options and shortfalls then scale it by
// factors, so the order of the later steps matters only to rounding. The tiny eps keeps the
// divisions defined when lengths, cost or counts are zero.
CriterionValue CandidateCriterion(const CriterionTerms& t)
{
    constexpr double eps = 1e-11;
    const double P = t.pieceLength;
    const double W = t.waste;
    const double k = t.bundleSize;
    CriterionValue out;
    // Reusable remainder counts as used length in proportion to reusFactor. With P = 90, W = 10, O
    // = 5 and a factor of 0.5, u is 92.5 / 100 = 0.925.
    const double u = (P + t.reusableSum * t.reusFactor) / (P + W + eps);
    // Twice the cost of the part length at the mean price per unit of stock length; without any
    // stock length it is 0.
    const double q = t.stockLengthSum > 0 ? 2 * t.stockCostSum * t.partLengthSum / t.stockLengthSum : 0;
    // Compares the cost over all k repeats with q: a cost equal to q gives 1, half of q gives
    // about 1.33, and the value stays below 2 for costs from zero up.
    const double e = 2 * q / (t.cost * k + q + eps);
    // The leading term is multiplied in full, while the other one only nudges it: by 0.1 per unit
    // of u in cost mode, by 0.01 per unit of e otherwise.
    double crit = t.costMode ? (1 + 0.1 * u) * e : (1 + 0.01 * e) * u;
    if (t.reduceLays > 0) {
        // Indexed by reduceLays, with levels above 6 held at the last weight.
        static constexpr std::array<double, 7> f = {0, 1, 3, 10, 25, 50, 100};
        const double fr = f[static_cast<std::size_t>(t.reduceLays > 6 ? 6 : t.reduceLays)];
        // Saw cuts are weighed per piece held: level 2 with 10 cuts and 50 pieces divides by 1 + 3
        // * 0.05 * 0.2 = 1.03.
        crit /= 1 + fr * 0.05 * t.sawCuts / (t.piecesHeld + eps);
    }
    // Each incomplete bundle adds a whole 1 to the divisor, so a single one already halves the
    // criterion.
    if (t.countBundles)
        crit /= 1 + t.incompleteBundles;
    // The sign picks the direction and the magnitude, held at 5, picks the weight.
    if (t.prefShort != 0) {
        static constexpr std::array<double, 6> h = {0, 1, 2, 4, 8, 20};
        const int32_t level = t.prefShort < 0 ? -t.prefShort : t.prefShort;
        const double hv = h[static_cast<std::size_t>(level > 5 ? 5 : level)];
        const double mu = t.avgStockLength > 0 ? t.avgStockLength : 1;
        // Relative deviation of the mean used stock length from mu. A used length of 12000 on 5
        // stocks with mu = 3000 gives 4 / 5 - 1 = -0.2.
        const double sigma = ((P + W) / mu) / (t.stocksUsed + eps) - 1;
        // Dividing raises the criterion for stocks shorter than the mean, multiplying raises it
        // for longer ones.
        if (t.prefShort < 0)
            crit /= 1 + hv * 0.05 * sigma;
        else
            crit *= 1 + hv * 0.05 * sigma;
    }
    if (t.lastWaste > 0 && t.partLengthSum > 0)
        crit /= 1 + t.lastWaste * 0.003 * t.stockNeeded / t.partLengthSum;
    // Part length left unplaced costs up to a third: everything placed divides by 1, half placed
    // by 1.25, nothing by 1.5. The pass counts k times, as its layouts are repeated.
    if (t.partLengthSum > 0)
        crit /= 1 + 0.5 * (1 - (P + t.lastPieceLength) * k / t.partLengthSum);
    out.criterion = crit;
    out.utilization = u;
    return out;
}

// Levels below 0 use row 0 and levels above 10 share row 11. The span points into static storage,
// so it stays valid after the call.
std::span<const int32_t> ToleranceSet(int32_t level)
{
    static constexpr int32_t sets[12][2] = {{-1, 9}, {10, 15}, {8, 13}, {6, 11}, {4, 9},   {2, 12},
                                            {1, 7},  {5, 0},   {3, 7},  {0, 17}, {-1, 20}, {3, 10}};
    const int32_t row = level < 0 ? 0 : (level > 10 ? 11 : level);
    // Row 7 holds one index only; its second value is padding and must not be handed out.
    return {sets[row], static_cast<std::size_t>(row == 7 ? 1 : 2)};
}

namespace {

// Apart from PZero, each pivot is twice a length or twice a weighted mean of a and b, as worked
// out in pivotValue.
enum Pivot : int8_t { P2A, P2B, P2C, PA3B, P3AB, PA5B, P5AB, P2A2B, PZero };
// Default marks a step without a sort of its own, which ApplyPartMove turns into a shuffle or a
// block swap.
enum Kind : int8_t { Default, Sort, WSort };

struct PartMove {
    Kind kind = Default;
    int8_t qTimes = 0; // weight r = qTimes x Q
    Pivot pivot = PZero;
};

// Must exceed the highest step in the menus, which is 31 in Variant3. A larger step would not
// compile, because the menus are built as constants.
constexpr int MenuLength = 32;
using Menu = std::array<PartMove, MenuLength>;

// Steps that are not listed keep the Default move; if a step were listed twice, the later entry
// would win.
constexpr Menu makeMenu(std::initializer_list<std::pair<int, PartMove>> entries)
{
    Menu m{};
    for (const auto& [i, move] : entries)
        m[static_cast<std::size_t>(i)] = move;
    return m;
}

constexpr PartMove sortBy(Pivot p)
{
    return {Sort, 0, p};
}
// A factor of 0 still selects the weighted sort, with weight 0, and not the plain one.
constexpr PartMove wsortBy(int8_t q, Pivot p)
{
    return {WSort, q, p};
}

// Step 0 and the odd steps up to 19 sort, so the even steps between them fall through to shuffles.
// The other two menus follow the same pattern up to 27 and 31.
constexpr Menu Variant1 = makeMenu({{0, sortBy(P2A)},
                                    {1, sortBy(P2B)},
                                    {3, sortBy(P2C)},
                                    {5, wsortBy(1, P2A)},
                                    {7, wsortBy(3, P2C)},
                                    {9, sortBy(PA3B)},
                                    {11, sortBy(P3AB)},
                                    {13, sortBy(PA5B)},
                                    {15, sortBy(P5AB)},
                                    {17, sortBy(P2A2B)},
                                    {19, sortBy(PZero)}});
constexpr Menu Variant2 = makeMenu({{0, sortBy(P2A)},
                                    {1, sortBy(P2B)},
                                    {3, sortBy(P2C)},
                                    {5, wsortBy(0, P2A)},
                                    {7, wsortBy(4, P2A)},
                                    {9, wsortBy(0, P2B)},
                                    {11, wsortBy(4, P2B)},
                                    {13, wsortBy(1, P2C)},
                                    {15, wsortBy(3, P2C)},
                                    {17, wsortBy(2, P2A)},
                                    {19, wsortBy(2, P2B)},
                                    {21, sortBy(PA3B)},
                                    {23, sortBy(P3AB)},
                                    {25, sortBy(PA5B)},
                                    {27, sortBy(P5AB)}});
constexpr Menu Variant3 = makeMenu({{0, sortBy(P2A)},
                                    {1, sortBy(P2B)},
                                    {3, wsortBy(1, P2A)},
                                    {5, wsortBy(4, P2A)},
                                    {7, wsortBy(0, P2A)},
                                    {9, wsortBy(0, P2B)},
                                    {11, wsortBy(0, P2C)},
                                    {13, wsortBy(2, P2A)},
                                    {15, wsortBy(2, P2B)},
                                    {17, wsortBy(3, P2C)},
                                    {19, wsortBy(1, P2B)},
                                    {21, wsortBy(4, P2B)},
                                    {23, wsortBy(1, P2C)},
                                    {25, wsortBy(4, P2C)},
                                    {27, sortBy(PA3B)},
                                    {29, sortBy(P3AB)},
                                    {31, sortBy(P2C)}});

// With a = 100 and b = 500, PA3B gives (100 + 1500) / 2 = 800, twice the weighted mean 400. The
// sum is formed in double and narrowed to float only at the end.
float pivotValue(Pivot p, const MovePivots& v)
{
    switch (p) {
    case P2A:
        return static_cast<float>(2 * v.a);
    case P2B:
        return static_cast<float>(2 * v.b);
    case P2C:
        return static_cast<float>(2 * v.c);
    case PA3B:
        return static_cast<float>((v.a + 3 * v.b) / 2);
    case P3AB:
        return static_cast<float>((3 * v.a + v.b) / 2);
    case PA5B:
        return static_cast<float>((v.a + 5 * v.b) / 3);
    case P5AB:
        return static_cast<float>((5 * v.a + v.b) / 3);
    case P2A2B:
        return static_cast<float>((2 * v.a + 2 * v.b) / 2);
    case PZero:
        break;
    }
    return 0.0f;
}

} // namespace

void ApplyPartMove(OrderState& orders, int32_t variant, int32_t i, const MovePivots& pv)
{
    // Any variant other than 1 and 3 uses the second menu; the choice of lastShuffle below must
    // follow the same rule.
    const Menu& menu = variant == 1 ? Variant1 : (variant == 3 ? Variant3 : Variant2);
    // One past the last sorting step of the chosen menu, so it has to move along when a menu
    // grows.
    const int32_t lastShuffle = variant == 1 ? 20 : (variant == 3 ? 32 : 28);
    // Steps outside the menu, negative ones included, become Default moves instead of reading past
    // the array.
    const PartMove move = i >= 0 && i < MenuLength ? menu[static_cast<std::size_t>(i)] : PartMove{};
    switch (move.kind) {
    case Sort:
        orders.SortPartsByKey(pivotValue(move.pivot, pv));
        return;
    case WSort:
        orders.SortPartsByWeightedKey(move.qTimes * pv.Q, pivotValue(move.pivot, pv));
        return;
    case Default:
        break;
    }
    // Reached only by steps without a sort. Under variant 1, step 20 still shuffles, 21 to 24 swap
    // blocks and 25 shuffles again.
    if (i <= lastShuffle || i % 5 == 0)
        orders.ShufflePartClasses();
    else
        orders.SwapPartBlocks(1);
}

// Unlike the parts, stock step 0 has no sort and shuffles. The first argument of the sort calls is
// +1 or -1, and diffStocks selects between a short and a long list of sorts.
void ApplyStockMove(OrderState& orders, int32_t j, int32_t diffStocks, bool costMode, const MovePivots& pv)
{
    const auto s2 = static_cast<float>(2 * pv.s);
    const auto m2 = static_cast<float>(2 * pv.m);
    // Step 13 of the longer list lies past this limit but has its own case, so the limit affects
    // only steps that leave the switch.
    int32_t lastShuffle = 12;
    if (diffStocks > 0) {
        // The short list ends at step 5, so steps 6 to 10 all shuffle, and 11 is the first to swap
        // blocks.
        lastShuffle = 10;
        switch (j) {
        case 1:
            orders.SortStocksByKey(+1, s2);
            return;
        case 3:
            orders.SortStocksByKey(-1, m2);
            return;
        case 5:
            orders.SortStocksByKey(+1, m2);
            return;
        default:
            break;
        }
    } else {
        switch (j) {
        case 1:
            orders.SortStocksByKey(+1, s2);
            return;
        case 3:
            orders.SortStocksByKey(-1, s2);
            return;
        case 5:
            orders.SortStocksByKey(+1, m2);
            return;
        case 7:
            orders.SortStocksByWeightedKey(+1, 0, s2);
            return;
        case 9:
            orders.SortStocksByWeightedKey(-1, 3 * pv.R, s2);
            return;
        case 11:
            // In cost mode this sort is skipped, and step 11 shuffles because it is within
            // lastShuffle.
            if (!costMode) {
                orders.SortStocksByWeightedKey(+1, 10 * pv.R, s2);
                return;
            }
            break;
        case 13:
            orders.SortStocksByWeightedKey(+1, 2 * pv.R, m2);
            return;
        default:
            break;
        }
    }
    if (j <= lastShuffle || j % 5 == 0)
        orders.ShuffleStockClasses();
    else
        orders.SwapStockBlocks(1);
}

} // namespace engine
