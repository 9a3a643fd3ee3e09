/*
 * Builds one candidate cutting plan per call of Run: it sweeps the stocks in their current order,
 * packs unplaced pieces into them, then improves and adds up the result. Stocks filled tightly
 * enough are fixed: they leave the live orders and keep their pieces and their share in Fixed
 * through later runs, until ResetAttempt. Run works on folded lengths, so FoldGaps must come
 * first; fitting is then plain subtraction. Step 9 of Run turns the totals back to real lengths,
 * and UnfoldGaps restores the problem. ComputeIterationBudget stands apart and derives step counts
 * from the problem size.
 */
#include "engine/Fill.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

// Run resets just the live stocks, so what fixStock settled lasts until this call. The order
// counts that fixStock lowered are not touched here.
void Fill::ResetAttempt()
{
    const int32_t n = rec_.Pass.stockCount;
    for (int32_t s = 0; s <= n; ++s) {
        StockState[s] = StockFree;
        StockPieces[s] = 0;
        StockRemainder[s] = kFreeRemainder;
    }
    Fixed = FillTotals{};
}

// A group already listed costs nothing; a new one gets -1 when the list is full. Callers test
// DiffPieces > 0 first, because a limit of 0 would refuse the first group.
int32_t Fill::AddDistinctGroup(int32_t group)
{
    for (int32_t i = 1; i <= distinctCount_; ++i)
        if (distinct_[i] == group)
            return distinctCount_;
    if (distinctCount_ >= opt_.DiffPieces)
        return -1;
    distinct_[++distinctCount_] = static_cast<int16_t>(group);
    return distinctCount_;
}

// Tests the groups without listing them. They must differ from one another, or a new one would
// count twice; findBlock sees to that. A limit of 3 with two groups listed refuses two new ones.
bool Fill::distinctAccepts(const int32_t* groups, int n) const
{
    if (opt_.DiffPieces <= 0)
        return true;
    int32_t added = 0;
    for (int k = 0; k < n; ++k) {
        bool listed = false;
        for (int32_t i = 1; i <= distinctCount_ && !listed; ++i)
            listed = distinct_[i] == groups[k];
        if (!listed)
            ++added;
    }
    return distinctCount_ + added <= opt_.DiffPieces;
}

int32_t Fill::LongestPieceOfStock(int32_t stock) const
{
    int32_t longest = 0;
    for (int32_t p = 1; p <= rec_.Pass.partCount; ++p)
        if (rec_.Pass.partStock[p] == stock)
            longest = std::max(longest, prob_.PartGroupLength[rec_.Pass.partGroup[p]]);
    return longest;
}

void Fill::markGroupInUse(int32_t group)
{
    if (!groupInUse_[group]) {
        groupInUse_[group] = true;
        ++groupsInUse_;
    }
}

// fillStock finishes one stock before the next begins, so the pieces of a stock lie side by side
// in placed_, StockPieces of them from StockFirst on. reassignPieces and fixStock rely on this.
void Fill::place(int32_t item, int32_t stock)
{
    rec_.Pass.partStock[item] = static_cast<int16_t>(stock);
    placed_[++placedCount_] = static_cast<int16_t>(item);
    StockLongest[stock] = std::max(StockLongest[stock], prob_.PartGroupLength[rec_.Pass.partGroup[item]]);
}

// Target 0 makes the pieces unplaced. Call it before StockPieces of the source is cleared, since
// that count bounds the loop, and just for stocks filled in the current run.
void Fill::reassignPieces(int32_t from, int32_t to)
{
    const int32_t first = StockFirst[from];
    for (int32_t i = first; i < first + StockPieces[from]; ++i)
        rec_.Pass.partStock[placed_[i]] = static_cast<int16_t>(to);
}

// Finds the first run of unplaced pieces of one group from pos on. Placed pieces inside the run do
// not end it: with groups 7, 7, 7, 4 and the middle 7 placed, the count is 2 and next points at
// the 4.
Fill::Kind Fill::kindAt(int32_t pos, int32_t& next) const
{
    Kind kind;
    const auto& pass = rec_.Pass;
    while (pos <= workCount_ && pass.partStock[work_[pos]] != 0)
        ++pos;
    next = pos;
    if (pos > workCount_)
        return kind;
    kind.start = pos;
    kind.group = pass.partGroup[work_[pos]];
    kind.length = prob_.PartGroupLength[kind.group];
    for (; next <= workCount_; ++next) {
        const int32_t item = work_[next];
        if (pass.partStock[item] != 0)
            continue;
        if (pass.partGroup[item] != kind.group)
            break;
        ++kind.count;
    }
    return kind;
}

// Looks for two or three kinds that can fill the room together. Each kind must cover the theta2
// share of the room with its own run, and the running total must reach theta3 with the second kind
// and Theta4 with the third. The second kind is required, the third optional.
bool Fill::findBlock(int32_t pos, int32_t avail, Block& block) const
{
    const PassFigures& fig = rec_.Figures;
    const double room = avail;
    int32_t next = 0;
    block.kinds = 0;
    block.kind[0] = kindAt(pos, next);
    const Kind& k1 = block.kind[0];
    double total = static_cast<double>(k1.count) * k1.length;
    if (k1.count < 1 || room * fig.theta2 > total)
        return false;
    int32_t groups[3] = {k1.group, 0, 0};
    // Further kinds: the first following run that is long enough alone and with the kinds before.
    auto seek = [&](int n, double theta) {
        while (next <= workCount_) {
            const Kind k = kindAt(next, next);
            if (k.count < 1)
                return false;
            const double len = static_cast<double>(k.count) * k.length;
            groups[n] = k.group;
            if (std::find(groups, groups + n, k.group) == groups + n && room * fig.theta2 <= len &&
                room * theta <= total + len && k.length <= avail && distinctAccepts(groups, n + 1)) {
                block.kind[n] = k;
                block.kinds = n + 1;
                total += len;
                return true;
            }
        }
        return false;
    };
    if (!seek(1, fig.theta3))
        return false;
    if (fig.thirdKind)
        seek(2, Theta4);
    return true;
}

int32_t Fill::identicalRun(int32_t pos) const
{
    const int32_t group = rec_.Pass.stockGroup[ord_.stockOrder[pos]];
    int32_t end = pos;
    while (end < ord_.stockOrderCount && rec_.Pass.stockGroup[ord_.stockOrder[end + 1]] == group)
        ++end;
    return end;
}

// Tries piece counts for a block and keeps the mix with the lowest score, the earlier one on a
// tie. The last kind takes what still fits beside the others. The first kind starts at 1, so a
// block from fillStock places at least one piece.
void Fill::chooseCounts(const Block& block, int32_t stockPos, int32_t stockLength, int32_t counts[3])
{
    const bool third = block.kinds == 3;
    const Kind& k1 = block.kind[0];
    const Kind& k2 = block.kind[1];
    const Kind& k3 = block.kind[2];
    const int32_t capacity = remainder_;
    const int32_t pieceRoom =
        opt_.MaxPieces > 0 ? std::max(0, opt_.MaxPieces - pieces_) : std::numeric_limits<int32_t>::max();
    auto room = [](int64_t space, int32_t length, int32_t run, int32_t left) -> int32_t {
        if (space < length || length < 1)
            return 0;
        return static_cast<int32_t>(std::min<int64_t>({space / length, run, left}));
    };

    double total = static_cast<double>(k1.count) * k1.length + static_cast<double>(k2.count) * k2.length;
    if (third)
        total += static_cast<double>(k3.count) * k3.length;
    bool balanced = false;
    // Balance counts when the kinds need well over one stock and the row of identical stocks can
    // take enough of them. For a total of 4000 and stocks of 1000 the first test holds (1000 <=
    // 2200); three stocks pass the second (3000 >= 2600), two do not.
    if (stockLength <= 0.55 * total) {
        const int32_t w = identicalRun(stockPos) - stockPos + 1;
        balanced = static_cast<double>(stockLength) * w >= 0.65 * total;
    }
    // eps1 keeps the balance in play when nothing is left over, eps2 keeps the leftover in play at
    // perfect balance; otherwise one zero factor would hide the other.
    constexpr double eps1 = 0.002, eps2 = 0.1;

    double bestScore = std::numeric_limits<double>::infinity();
    counts[0] = counts[1] = counts[2] = 0;
    auto score = [&](int32_t c1, int32_t c2, int32_t c3, int64_t m, int32_t z) {
        if (third) {
            // Fill what is left with more of the second kind, then of the first.
            while (c2 < k2.count && c1 + c2 + c3 < pieceRoom && m - gripNeed(k2.length, z) >= k2.length) {
                z = gripNeed(k2.length, z);
                m -= k2.length;
                ++c2;
            }
            while (c1 < k1.count && c1 + c2 + c3 < pieceRoom && m - gripNeed(k1.length, z) >= k1.length) {
                z = gripNeed(k1.length, z);
                m -= k1.length;
                ++c1;
            }
        }
        double value = static_cast<double>(m);
        // Compares the used share of each run, scaled by rho, the runs' pieces per piece in this
        // mix. For runs of 8 and 4 and capacity 1000, 2 + 1 pieces with 50 left score 0.052 x 0.1
        // = 0.0052 and beat 3 + 0 with 10 left, at 0.012 x 1.6 = 0.0192.
        if (balanced) {
            const double f1 = static_cast<double>(c1) / k1.count;
            const double f2 = static_cast<double>(c2) / k2.count;
            if (third) {
                const double rho = static_cast<double>(k1.count + k2.count + k3.count) / (c1 + c2 + c3);
                const double f3 = static_cast<double>(c3) / k3.count;
                value = (m / static_cast<double>(capacity) + eps1) * (std::abs(f1 - f2) * rho + eps2) *
                        (eps2 + rho * std::abs(f1 - f3));
            } else {
                const double rho = static_cast<double>(k1.count + k2.count) / (c1 + c2);
                value = (m / static_cast<double>(capacity) + eps1) * (std::abs(f1 - f2) * rho + eps2);
            }
        }
        if (value < bestScore) {
            bestScore = value;
            counts[0] = c1;
            counts[1] = c2;
            counts[2] = c3;
        }
    };

    const int32_t need1 = gripNeed(k1.length, allowance_);
    const int32_t max1 = room(static_cast<int64_t>(capacity) - need1, k1.length, k1.count, pieceRoom);
    for (int32_t c1 = 1; c1 <= max1; ++c1) {
        const int64_t m1 = static_cast<int64_t>(capacity) - static_cast<int64_t>(c1) * k1.length;
        const int32_t z1 = need1;
        const int32_t need2 = gripNeed(k2.length, z1);
        const int32_t max2 = room(m1 - need2, k2.length, k2.count, pieceRoom - c1);
        if (!third) {
            score(c1, max2, 0, m1 - static_cast<int64_t>(max2) * k2.length, max2 > 0 ? need2 : z1);
            continue;
        }
        for (int32_t c2 = 0; c2 <= max2; ++c2) {
            const int64_t m2 = m1 - static_cast<int64_t>(c2) * k2.length;
            const int32_t z2 = c2 > 0 ? need2 : z1;
            const int32_t need3 = gripNeed(k3.length, z2);
            const int32_t c3 = room(m2 - need3, k3.length, k3.count, pieceRoom - c1 - c2);
            score(c1, c2, c3, m2 - static_cast<int64_t>(c3) * k3.length, c3 > 0 ? need3 : z2);
        }
    }
}

void Fill::placeRun(const Kind& kind, int32_t count, int32_t stock)
{
    for (int32_t p = kind.start; p <= workCount_ && count > 0; ++p) {
        const int32_t item = work_[p];
        if (rec_.Pass.partStock[item] != 0)
            continue;
        if (rec_.Pass.partGroup[item] != kind.group)
            break;
        place(item, stock);
        remainder_ -= kind.length;
        allowance_ = gripNeed(kind.length, allowance_);
        ++pieces_;
        --count;
    }
}

// Takes pieces in list order, as a block where findBlock finds one and singly otherwise. False
// means that the stock was passed by in this sweep: no piece was placed and its state stays free.
bool Fill::fillStock(int32_t pos, int32_t stock, int32_t group, bool runSkip)
{
    const PassFigures& fig = rec_.Figures;
    const auto& pass = rec_.Pass;
    const int32_t stockLength = prob_.StockGroupLength[group];
    remainder_ = stockLength;
    allowance_ = grip_;
    pieces_ = 0;
    distinctCount_ = 0;
    StockFirst[stock] = static_cast<int16_t>(placedCount_ + 1);
    StockLongest[stock] = 0;
    // A new stamp voids the tried_ marks of earlier stocks without clearing the array; a group
    // gets at most one block search per stock.
    ++stamp_;
    bool firstSearch = true;
    bool firstBlock = true;

    for (int32_t wp = 1; wp <= workCount_;) {
        const int32_t item = work_[wp];
        if (pass.partStock[item] != 0) {
            ++wp;
            continue;
        }
        if (remainder_ < fig.minPartLength || (opt_.MaxPieces > 0 && pieces_ >= opt_.MaxPieces))
            break;
        const int32_t pg = pass.partGroup[item];
        const int32_t d = prob_.PartGroupLength[pg];
        const int32_t need = gripNeed(d, allowance_);
        const int32_t avail = remainder_ - need;

        if (fig.blockFill && tried_[pg] != stamp_ && avail >= d && distinctAccepts(&pg, 1)) {
            tried_[pg] = stamp_;
            Block block;
            if (stockLength * Theta1 <= avail) {
                const bool found = findBlock(wp, avail, block);
                const bool first = firstSearch;
                firstSearch = false;
                if (found) {
                    const int32_t n = prob_.StockGroupCount - fig.idleStockGroups;
                    const auto& previous = lastBlock_[group];
                    const std::array<int16_t, 3> kinds = {
                        static_cast<int16_t>(block.kind[0].group), static_cast<int16_t>(block.kind[1].group),
                        static_cast<int16_t>(block.kinds == 3 ? block.kind[2].group : 0)};
                    // A stock group whose last first block had another mix may be left for the
                    // second sweep, and the sweep goes on behind its row. The draw stands last, so
                    // it is made when the other conditions hold; moving it would shift the random
                    // numbers that follow.
                    if (runSkip && first && pieces_ == 0 && previous[0] != 0 && previous != kinds &&
                        opt_.DiffStocks != 1 && opt_.DiffStocks != 2 && ord_.stockOrderCount - pos + 1 >= 2 &&
                        n >= 2 && random_.below(n) >= 1)
                        return false;
                    int32_t counts[3];
                    chooseCounts(block, pos, stockLength, counts);
                    for (int k = 0; k < block.kinds; ++k) {
                        if (counts[k] <= 0)
                            continue;
                        placeRun(block.kind[k], counts[k], stock);
                        if (opt_.DiffPieces > 0)
                            AddDistinctGroup(block.kind[k].group);
                    }
                    if (firstBlock)
                        lastBlock_[group] = kinds;
                    firstBlock = false;
                    // wp stays: the next rounds step over the pieces just placed and go on with
                    // the smaller remainder.
                    continue;
                }
            }
        }
        // AddDistinctGroup changes the list, so the length test comes first; otherwise a piece
        // that does not fit could use up an allowed group.
        if (avail >= d && (opt_.DiffPieces <= 0 || AddDistinctGroup(pg) >= 0)) {
            place(item, stock);
            remainder_ -= d;
            allowance_ = need;
            ++pieces_;
        }
        ++wp;
    }
    StockPieces[stock] = static_cast<int16_t>(pieces_);
    StockRemainder[stock] = remainder_;
    // A stock shorter than its end trim starts below zero; it can take no piece.
    if (remainder_ < 0 && pieces_ > 0)
        signals_.raise(kFillStateCounter);
    return true;
}

void Fill::compactWorkingList()
{
    int32_t kept = 0;
    for (int32_t p = 1; p <= workCount_; ++p)
        if (rec_.Pass.partStock[work_[p]] == 0)
            work_[++kept] = work_[p];
    workCount_ = kept;
}

// Settles a stock for the rest of the attempt. It and its pieces move behind the live part of
// their orders, so later runs neither reset nor refill them. Each rotation must come before its
// count is lowered.
void Fill::fixStock(int32_t pos, int32_t stock, int32_t length, int32_t cost)
{
    const int32_t r = StockRemainder[stock];
    StockState[stock] = StockFixed;
    Fixed.stocksUsed += 1;
    Fixed.piecesPlaced += StockPieces[stock];
    Fixed.waste += r;
    Fixed.cost += cost;
    Fixed.pieceLength += static_cast<int64_t>(length) - r;
    ord_.RotateStockItem(pos, ord_.stockOrderCount);
    --ord_.stockOrderCount;
    const int32_t first = StockFirst[stock];
    for (int32_t i = first; i < first + StockPieces[stock]; ++i) {
        const int16_t item = placed_[i];
        for (int32_t p = 1; p <= ord_.partOrderCount; ++p)
            if (ord_.partOrder[p] == item) {
                ord_.RotatePartItem(p, ord_.partOrderCount);
                --ord_.partOrderCount;
                break;
            }
    }
}

// Stocks already used or closed are skipped, so the second call from Run reaches those that the
// run skip left free. A negative tau fixes nothing.
void Fill::sweepStocks(double tau, bool runSkip)
{
    const auto& pass = rec_.Pass;
    const PassFigures& fig = rec_.Figures;
    for (int32_t pos = 1; pos <= ord_.stockOrderCount && workCount_ > 0;) {
        const int32_t s = ord_.stockOrder[pos];
        const int32_t g = pass.stockGroup[s];
        if (StockState[s] != StockFree) {
            ++pos;
            continue;
        }
        if (opt_.DiffStocks >= 1 && groupsInUse_ >= opt_.DiffStocks && !groupInUse_[g]) {
            // Closed rather than left free: the number of groups in use does not fall during the
            // sweeps, so a second try would fail too.
            StockState[s] = StockClosed;
            ++pos;
            continue;
        }
        if (!fillStock(pos, s, g, runSkip)) {
            pos = identicalRun(pos) + 1;
            continue;
        }
        if (StockPieces[s] == 0) {
            StockState[s] = StockClosed;
            ++pos;
            continue;
        }
        compactWorkingList();
        const int32_t length = prob_.StockGroupLength[g];
        const int32_t cost = prob_.StockGroupCost[g];
        const int32_t r = StockRemainder[s];
        double widen = 1;
        bool fix = tau >= 0;
        if (opt_.CostMode) {
            // Cheap stocks get up to twice the tolerance, and stocks above the threshold are not
            // fixed. With costThreshold 1.5, length 1000 and cost 1000 widen is 1.5, so tau 0.01
            // allows a remainder of 15 instead of 10. The 1e-11 covers a cost of 0.
            widen = std::max(1.0, std::min(2.0, fig.costThreshold * length / (cost + 1e-11)));
            fix = fix && static_cast<double>(cost) / length <= fig.costThreshold + 1e-31;
        }
        fix = fix && r <= tau * widen * length;
        if (opt_.DiffStocks >= 1)
            markGroupInUse(g);
        if (fix) {
            // The next stock has moved up to pos, so pos must not advance.
            fixStock(pos, s, length, cost);
            continue;
        }
        StockState[s] = StockUsed;
        Totals.stocksUsed += 1;
        Totals.piecesPlaced += StockPieces[s];
        Totals.waste += r;
        Totals.cost += cost;
        Totals.pieceLength += static_cast<int64_t>(length) - r;
        ++pos;
    }
}

// The order of the steps matters: DownsizeStocks changes remainders that the choice of the last
// stock reads, and both work on folded totals, so they must come before the correction in step 9.
void Fill::Run(double tau, int32_t k)
{
    auto& pass = rec_.Pass;
    grip_ = prob_.WorkGripGap;

    // 1. The working list follows the live part order; the live stocks start free.
    workCount_ = ord_.partOrderCount;
    for (int32_t i = 1; i <= workCount_; ++i) {
        work_[i] = ord_.partOrder[i];
        pass.partStock[work_[i]] = 0;
    }
    for (int32_t pos = 1; pos <= ord_.stockOrderCount; ++pos) {
        const int32_t s = ord_.stockOrder[pos];
        StockState[s] = StockFree;
        StockPieces[s] = 0;
        StockRemainder[s] = kFreeRemainder;
    }
    Totals = FillTotals{};
    // placed_ starts over, so StockFirst of a stock fixed in an earlier run no longer finds its
    // pieces. That is why DownsizeStocks and step 8 move pieces out of StockUsed stocks and not
    // out of fixed ones.
    placedCount_ = 0;
    rec_.BestTotals.lastStock = 0;
    for (int32_t g = 0; g <= prob_.StockGroupCount; ++g)
        lastBlock_[g] = {0, 0, 0};

    // 2. Stock groups already in use under DiffStocks.
    std::fill(groupInUse_.begin(), groupInUse_.end(), false);
    groupsInUse_ = 0;
    if (opt_.DiffStocks >= 1) {
        for (int32_t pos = ord_.stockOrderCount + 1; pos <= pass.stockCount; ++pos) {
            const int32_t s = ord_.stockOrder[pos];
            if (StockState[s] >= StockUsed)
                markGroupInUse(pass.stockGroup[s]);
        }
        for (int32_t s = 1; s <= rec_.Kept.stockCount; ++s)
            if (rec_.Kept.stockLayout[s] > 0)
                markGroupInUse(rec_.Kept.stockGroup[s]);
    }

    // 3./4. Stocks in order; a stock within the tolerance is fixed and leaves both orders. Pieces
    // left over go to the stocks that the run skip passed by.
    sweepStocks(tau, true);
    if (workCount_ > 0)
        sweepStocks(tau, false);

    // 5. The stocks fixed earlier in the attempt count in every candidate.
    Totals.stocksUsed += Fixed.stocksUsed;
    Totals.piecesPlaced += Fixed.piecesPlaced;
    Totals.waste += Fixed.waste;
    Totals.cost += Fixed.cost;
    Totals.pieceLength += Fixed.pieceLength;

    // 6.
    if (ord_.stockOrderCount > 1)
        DownsizeStocks();

    // 7. Set aside the stock with the largest reusable offcut.
    const int32_t kerf = opt_.GapItIt;
    const int32_t endGap = prob_.WorkEndGap;
    if (opt_.SetAside && k == 1 && workCount_ == 0 && (Totals.stocksUsed > 1 || rec_.PassPhase == 6)) {
        const PickedStock last = PickLastStock();
        if (last.stock > 0 && last.pieces > 0) {
            // The offcut is what lies behind the cut after the last piece, end trim included:
            // remainder 5, end gap 20 and cut 5 give 20. It must exceed the largest kept offcut;
            // an equal one is not enough.
            const int64_t offcut = static_cast<int64_t>(last.remainder) + endGap - kerf;
            if (offcut >= opt_.ReusLength && offcut > rec_.KeptTotals.largestOffcut) {
                rec_.BestTotals.lastStock = last.stock;
                Totals.lastPieces = last.pieces;
                Totals.lastPieceLength = last.used;
                Totals.lastWaste = last.remainder;
                SetAsideLastStock(last);
            }
        }
    }

    // 8. On bundles, a poor last stock goes back to the remainder pass.
    if (k > 1 && opt_.StockBundle > 1 && Totals.waste * 20 > Totals.waste + Totals.pieceLength &&
        Totals.stocksUsed > 1) {
        // Waste is above 5% of the stock length here. The picked stock must also hold over four
        // times the average waste: with 400 on 5 stocks, more than 320. Fixed stocks are excluded,
        // since their share in Fixed would come back with the next run.
        const PickedStock last = PickLastStock();
        if (last.stock > 0 && last.pieces > 0 && StockState[last.stock] == StockUsed &&
            static_cast<double>(last.remainder) > 4.0 * Totals.waste / Totals.stocksUsed) {
            reassignPieces(last.stock, 0);
            StockState[last.stock] = StockFree;
            StockPieces[last.stock] = 0;
            StockRemainder[last.stock] = 0;
            SetAsideLastStock(last);
        }
    }

    // 9. Real lengths: kerfs and end trims count as waste.
    Totals.pieceLength -= static_cast<int64_t>(kerf) * Totals.piecesPlaced;
    Totals.waste += static_cast<int64_t>(kerf) * Totals.piecesPlaced +
                    static_cast<int64_t>(endGap - static_cast<int64_t>(kerf)) * Totals.stocksUsed;
    if (rec_.BestTotals.lastStock > 0) {
        Totals.lastWaste += (Totals.lastPieces - 1) * kerf + static_cast<int64_t>(endGap);
        Totals.lastPieceLength -= static_cast<int64_t>(kerf) * Totals.lastPieces;
    }

    // 10.
    Totals.reusableSum = (opt_.ReusLength > 0 && opt_.ReusFactor > 0) ? SumReusableOffcuts() : 0;
}

// Moves the whole content of a used stock into a free stock of a higher group number that is no
// longer than it, which saves the difference as waste. Fixed stocks are not touched.
void Fill::DownsizeStocks()
{
    const auto& pass = rec_.Pass;
    const int32_t groups = prob_.StockGroupCount;
    if (groups < 2)
        return;
    // The live stocks of each group and the used stocks, both in stock order. A move fills a free
    // stock of group i and frees a used stock of a lower group, so for one group both scans go on
    // where the last move found its stocks, and the stocks it fills are never sources.
    std::fill(groupStart_.begin(), groupStart_.begin() + groups + 2, 0);
    int32_t usedCount = 0;
    for (int32_t pos = 1; pos <= ord_.stockOrderCount; ++pos) {
        const int32_t s = ord_.stockOrder[pos];
        // Counting one place up makes the sums below give each group's start: with 2 stocks in
        // group 1 and 3 in group 2 the starts are 0 and 2, and filling byGroup_ moves them on to
        // the ends 2 and 5.
        ++groupStart_[pass.stockGroup[s] + 1];
        if (StockState[s] == StockUsed)
            used_[usedCount++] = static_cast<int16_t>(s);
    }
    for (int32_t g = 1; g <= groups + 1; ++g)
        groupStart_[g] += groupStart_[g - 1];
    for (int32_t pos = 1; pos <= ord_.stockOrderCount; ++pos) {
        const int32_t s = ord_.stockOrder[pos];
        byGroup_[groupStart_[pass.stockGroup[s]]++] = static_cast<int16_t>(s);
    }
    // groupStart_[g] now ends group g; group g starts where group g - 1 ends.
    for (int32_t i = groups; i >= 2; --i) {
        if (opt_.CostMode && prob_.StockGroupCost[i - 1] < prob_.StockGroupCost[i])
            continue;
        const int32_t lengthI = prob_.StockGroupLength[i];
        int32_t t = groupStart_[i - 1];
        const int32_t tEnd = groupStart_[i];
        int32_t u = 0;
        for (;;) {
            // The first move into group i marks it, so at the limit a new group is refused while
            // one in use can take more.
            if (opt_.DiffStocks > 0 && groupsInUse_ >= opt_.DiffStocks && !groupInUse_[i])
                break;
            while (t < tEnd && StockState[byGroup_[t]] >= StockUsed)
                ++t;
            if (t >= tEnd)
                break;
            const int32_t target = byGroup_[t];
            int32_t source = 0;
            int32_t shorter = 0;
            for (; u < usedCount && source == 0; ++u) {
                const int32_t c = used_[u];
                const int32_t gc = pass.stockGroup[c];
                if (StockState[c] != StockUsed || gc >= i)
                    continue;
                // b is the length lost by the move and must fit in the remainder: from 1000 to 800
                // with 300 left, 100 remain. Then either that rest or the longest piece has to
                // reach grip_.
                const int32_t b = prob_.StockGroupLength[gc] - lengthI;
                const int32_t r = StockRemainder[c];
                if (b < 0 || r < b)
                    continue;
                if (r - b >= grip_ || StockLongest[c] >= grip_) {
                    source = c;
                    shorter = b;
                }
            }
            if (source == 0)
                break;
            const int32_t gs = pass.stockGroup[source];
            // The pieces keep their places in placed_, so the target takes over StockFirst. The
            // freed source can become a target itself when i reaches its group.
            reassignPieces(source, target);
            StockFirst[target] = StockFirst[source];
            StockLongest[target] = StockLongest[source];
            StockState[target] = StockUsed;
            StockPieces[target] = StockPieces[source];
            StockRemainder[target] = StockRemainder[source] - shorter;
            StockState[source] = StockFree;
            StockPieces[source] = 0;
            StockRemainder[source] = kFreeRemainder;
            Totals.cost -= static_cast<int64_t>(prob_.StockGroupCost[gs]) - prob_.StockGroupCost[i];
            Totals.waste -= shorter;
            if (opt_.DiffStocks > 0)
                markGroupInUse(i);
        }
    }
}

// Searches live and fixed stocks from the end of the order for the largest remainder. Two equal
// best ones in the same group cancel the choice until a larger one turns up. Stock 0 means no
// choice, so callers test for it.
Fill::PickedStock Fill::PickLastStock() const
{
    const auto& pass = rec_.Pass;
    PickedStock picked;
    int64_t best = std::numeric_limits<int64_t>::min();
    int32_t bestGroup = 0;
    for (int32_t pos = pass.stockCount; pos >= 1; --pos) {
        const int32_t s = ord_.stockOrder[pos];
        if (s < 1 || s > pass.stockCount || StockState[s] < StockUsed)
            continue;
        const int32_t r = StockRemainder[s];
        if (r > best) {
            best = r;
            bestGroup = pass.stockGroup[s];
            picked.stock = s;
        } else if (r == best && pass.stockGroup[s] == bestGroup) {
            picked.stock = 0; // identical stocks with equal offcuts: none stands out
        }
    }
    if (picked.stock == 0)
        return picked;
    const int32_t s = picked.stock;
    picked.group = pass.stockGroup[s];
    picked.pieces = StockPieces[s];
    picked.length = prob_.StockGroupLength[picked.group];
    picked.remainder = StockRemainder[s];
    picked.cost = prob_.StockGroupCost[picked.group];
    picked.used = picked.length - picked.remainder;
    return picked;
}

// Takes the stock out of the folded totals and nothing else; its pieces stay assigned unless the
// caller frees them, as step 8 does.
void Fill::SetAsideLastStock(const PickedStock& picked)
{
    Totals.pieceLength -= picked.used;
    Totals.waste -= picked.remainder;
    Totals.cost -= picked.cost;
    Totals.stocksUsed -= 1;
    Totals.piecesPlaced -= picked.pieces;
}

// An offcut qualifies by what lies behind the last cut, but the stock's whole waste is added.
// Remainder 5, end gap 20, cut 5 and four pieces: 20 is tested and 40 added, the same waste as in
// step 9.
int64_t Fill::SumReusableOffcuts() const
{
    const auto& pass = rec_.Pass;
    const int32_t kerf = opt_.GapItIt;
    const int64_t endGap = prob_.WorkEndGap;
    int64_t sum = 0;
    for (int32_t s = 1; s <= pass.stockCount; ++s) {
        if (StockState[s] < StockUsed || s == rec_.BestTotals.lastStock)
            continue;
        const int64_t r = StockRemainder[s];
        if (r + endGap - kerf >= opt_.ReusLength)
            sum += r + endGap + static_cast<int64_t>(StockPieces[s] - 1) * kerf;
    }
    return sum;
}

// Compares the totals that Run kept up step by step with BestTotals. Each kind of difference
// raises its own number, which tells the figure that went astray. Totals must be past step 9, in
// real lengths.
void Fill::CheckRunningTotals(bool withQuantities)
{
    const TSolutionTotals& best = rec_.BestTotals;
    const auto& pass = rec_.Pass;
    if (best.lastPieces != Totals.lastPieces)
        signals_.raise(18);
    if (best.piecesPlaced != Totals.piecesPlaced)
        signals_.raise(19);
    if (best.stocksUsed != Totals.stocksUsed)
        signals_.raise(20);
    if (best.cost != Totals.cost)
        signals_.raise(21);
    if (best.waste != Totals.waste)
        signals_.raise(22);
    if (static_cast<int64_t>(best.stockLength) - best.waste != Totals.pieceLength)
        signals_.raise(23);
    if (best.reusableSum != Totals.reusableSum)
        signals_.raise(28);
    if (Totals.piecesPlaced > pass.partCount || Totals.piecesPlaced < 0)
        signals_.raise(24);
    if (Totals.stocksUsed > pass.stockCount || Totals.stocksUsed < 0)
        signals_.raise(25);
    if (!withQuantities)
        return;
    for (int32_t g = 1; g <= prob_.StockGroupCount; ++g)
        if (rec_.UsedStockBundles[g] > rec_.WorkStockQty[g]) {
            signals_.raise(26);
            break;
        }
    for (int32_t g = 1; g <= prob_.PartGroupCount; ++g)
        if (rec_.UsedPartBundles[g] > rec_.WorkPartQty[g]) {
            signals_.raise(27);
            break;
        }
}

// Splits about beta x 1000000 / (parts x stocks) trials between the two sides. Five levels more
// multiply beta by ten. balance favours part steps when part groups are few: 5 for two groups, 1
// for ten, 0.2 from fifty on.
IterationBudget ComputeIterationBudget(int32_t level, double iterFactor, int32_t partGroups, int32_t partSide,
                                       int32_t stockSide, int32_t partOrders, int32_t stockOrders)
{
    IterationBudget out;
    const double nP = std::max(1, partSide);
    const double nS = std::max(1, stockSide);
    double beta = std::pow(10.0, level / 5.0) * iterFactor;
    const double balance = std::min(std::max(10.0 / std::max(1, partGroups), 0.2), 5.0);
    const double f = nP * nS / 300;
    if (f < 1)
        beta *= f;
    double a = std::rint(std::sqrt(beta * balance / nP / nS) * 1000) + 1;
    double b = std::rint(a / balance) + 1;
    out.rawPartSteps = static_cast<int64_t>(a);
    out.rawStockSteps = static_cast<int64_t>(b);
    const double cp = std::max(1, partOrders);
    const double cs = std::max(1, stockOrders);
    // A side with fewer orders than steps passes the rest to the other. With a = 59, b = 60 and 30
    // part orders, b becomes 60 / 30 x 59 = 118, and 30 x 118 equals 59 x 60. The second test sees
    // the raised b.
    if (cp < a)
        b = std::min(25555.0, std::rint(b / cp * a));
    if (cs < b)
        a = std::min(25555.0, std::rint(a / cs * b));
    out.partSteps = static_cast<int32_t>(std::min(cp, a)) - 1;
    out.stockSteps = static_cast<int32_t>(std::min(cs, b)) - 1;
    return out;
}

// A row of n pieces needs n - 1 cuts between them; one cut on each piece and one on the stock make
// the sums agree. With cut 5 and trim 20 a stock of 1000 becomes 985 and a piece of 240 becomes
// 245. The limits are tested before the first write, so a failure leaves the problem unchanged.
// Folding twice would add the cut twice.
bool FoldGaps(Problem& problem, const WorkingOptions& options, EngineSignals& reporter)
{
    const int64_t kerf = options.GapItIt;
    const int64_t endGap = options.GapItEnd > 0 ? options.GapItEnd : problem.WorkEndGap;
    const int64_t grip = options.GapGripEnd > 0 ? options.GapGripEnd + kerf : problem.WorkGripGap;
    bool stockFits = grip <= kSumLimit;
    // kerf and endGap are 64-bit, so the sum cannot wrap before the test. A trim longer than the
    // stock passes and gives a length below zero.
    for (int32_t g = 1; g <= problem.StockGroupCount; ++g)
        stockFits = stockFits && problem.StockGroupLength[g] + kerf - endGap <= kSumLimit;
    if (!stockFits) {
        reporter.fail(err::StockLengthSum);
        return false;
    }
    for (int32_t g = 1; g <= problem.PartGroupCount; ++g)
        if (problem.PartGroupLength[g] + kerf > kSumLimit) {
            reporter.fail(err::PartLengthSum);
            return false;
        }
    problem.WorkEndGap = static_cast<int32_t>(endGap);
    problem.WorkGripGap = static_cast<int32_t>(grip);
    for (int32_t g = 1; g <= problem.StockGroupCount; ++g)
        problem.StockGroupLength[g] = static_cast<int32_t>(problem.StockGroupLength[g] + kerf - endGap);
    for (int32_t g = 1; g <= problem.PartGroupCount; ++g)
        problem.PartGroupLength[g] = static_cast<int32_t>(problem.PartGroupLength[g] + kerf);
    return true;
}

// Needs a successful FoldGaps before it, because the stock loop adds back the WorkEndGap stored
// there: 985 - 5 + 20 = 1000. A grip zone from the options loses its added cut again.
void UnfoldGaps(Problem& problem, const WorkingOptions& options)
{
    for (int32_t g = 1; g <= problem.PartGroupCount; ++g)
        problem.PartGroupLength[g] -= options.GapItIt;
    for (int32_t g = 1; g <= problem.StockGroupCount; ++g)
        problem.StockGroupLength[g] = problem.StockGroupLength[g] - options.GapItIt + problem.WorkEndGap;
    if (options.GapGripEnd > 0)
        problem.WorkGripGap = options.GapGripEnd;
    if (options.GapItEnd > 0)
        problem.WorkEndGap = options.GapItEnd;
}

} // namespace engine
