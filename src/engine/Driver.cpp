// The driver: bundle candidates, the stage schedule of Intensity, the passes of one task, the
// final solution of the best stage, and the list building of a pass.

#include "engine/Engine.h"
#include "engine/MultiTrack.h"

#include <algorithm>
#include <cmath>

namespace engine {

// Searches for the best cutting solution in stages of rising effort. RunOptimizer ranks bundle
// sizes when scanning, then runs one task per chosen size; a task searches the bundled quantities
// first and the remainder after. Each pass sets its quantities in Records, has BuildStageLists
// turn them into item lists and figures, and only then calls SearchOrders. The stages share
// Records, Stages and Driver, and a nonzero Errors.Code ends the run. A winning stage is rebuilt
// at once into the final solution, because the next task resets the records.
LevelSchedule ScheduleOfLevel(int32_t level)
{
    // Indexed by level. Level 5 run as two sub-passes tries up to 14 candidates at power 3, then
    // up to 2 at power 5. Levels 0 and 1 have no first tasks; run as a single sub-pass they use
    // lastTasks, 3 and 5.
    static constexpr int32_t firstPower[11] = {0, 0, 1, 2, 2, 3, 3, 4, 4, 5, 5};
    static constexpr int32_t firstTasks[11] = {0, 0, 7, 9, 12, 14, 18, 20, 20, 22, 25};
    static constexpr int32_t lastTasks[11] = {3, 5, 1, 1, 2, 2, 2, 2, 3, 3, 3};
    const int32_t l = std::clamp(level, 0, 10);
    return {firstPower[l], firstTasks[l], lastTasks[l]};
}

namespace {

constexpr int32_t OrderFigureCap = 25555;

// Appends w entries of group g and grows the order-count figure (distinct orders of the list,
// no longer grown once it reaches the cap).
void growOrderFigure(int64_t& figure, int32_t entriesSoFar, int32_t entriesOfGroup)
{
    // Multiply before dividing: the product is then an exact multiple of entriesOfGroup, while
    // dividing first would lose the remainder.
    if (figure < OrderFigureCap)
        figure = figure * entriesSoFar / entriesOfGroup;
}

int64_t orderFigure(const int16_t* qty, int32_t groups)
{
    // Quantities 2 and 1 give 1*1/1 = 1, 1*2/2 = 1, 1*3/1 = 3: the orders AAB, ABA and BAA. Groups
    // with quantity 0 change nothing.
    int64_t figure = 1;
    int32_t n = 0;
    for (int32_t g = 1; g <= groups; ++g)
        for (int32_t j = 1; j <= qty[g]; ++j)
            growOrderFigure(figure, ++n, j);
    return figure;
}

// Kept and current totals both go through here, so the two halves of a track entry have the same
// form.
StagePass stageOf(const TSolutionTotals& t)
{
    StagePass s;
    s.criterion = t.criterion;
    s.pieces = t.piecesPlaced;
    s.stocks = t.stocksUsed;
    s.cost = t.cost;
    s.length = t.stockLength;
    s.waste = t.waste;
    s.layouts = t.layouts;
    s.cuts = t.sawCuts;
    s.lastStock = t.lastStock;
    s.lastPieces = t.lastPieces;
    return s;
}

} // namespace

// Turns the work quantities in Records into the item lists, the active stock order and the figures
// of one pass. False has two meanings: a reported error, or simply nothing to cut or to cut from.
// Callers have to look at Errors.Code to tell them apart.
bool Engine::BuildStageLists()
{
    PassLists& pass = Records.Pass;
    PassFigures& fig = Records.Figures;
    // Several figures below are built with ++ and max, so those of the previous pass must be
    // dropped first.
    fig = PassFigures{};
    fig.stagePower = Driver.StagePower;
    // The working gaps start from the options again in each pass, and the stock estimate reads
    // them before FoldGaps runs.
    Prob.WorkGripGap = Options.GapGripEnd;
    Prob.WorkEndGap = Options.GapItEnd;

    // One entry per piece (per stock item) holding its group; a negative quantity or more than
    // the item limit is a calculation error.
    auto buildList = [this](const int16_t* qty, int32_t groups, ItemTable<int16_t>& list, int32_t& count,
                            int32_t& emptyGroups, int32_t negativeCode, int32_t overCode) {
        count = 0;
        for (int32_t g = 1; g <= groups; ++g) {
            const int32_t w = qty[g];
            // Checked before any entry of the group is written, so the list cannot run past the
            // item limit.
            const int32_t code = w < 0 ? negativeCode : (count + w > ItemLimit ? overCode : 0);
            if (code != 0) {
                ReportEngineError(false, code, EngineErrorText(code));
                return false;
            }
            if (w == 0)
                ++emptyGroups;
            // Entries start at index 1. Quantities 2, 0, 1 give the list 1, 1, 3 and one empty
            // group.
            for (int32_t j = 0; j < w; ++j)
                list[static_cast<std::size_t>(++count)] = static_cast<int16_t>(g);
        }
        // An empty list ends the pass without an error code.
        return count > 0;
    };
    if (!buildList(Records.WorkPartQty.data(), Prob.PartGroupCount, pass.partGroup, pass.partCount,
                   fig.emptyPartGroups, err::StagePartQty, err::StagePartItems))
        return false;
    // At least 1 here, because an empty part list has already returned; the division for rho below
    // relies on it.
    const int32_t withPieces = Prob.PartGroupCount - fig.emptyPartGroups;
    fig.partOrderFigure =
        static_cast<int32_t>(orderFigure(Records.WorkPartQty.data(), Prob.PartGroupCount) + 1);
    if (!buildList(Records.WorkStockQty.data(), Prob.StockGroupCount, pass.stockGroup, pass.stockCount,
                   fig.idleStockGroups, err::StageStockQty, err::StageStockItems))
        return false;

    // Initial stock order; a group beyond its estimated need keeps only that many items active.
    for (int32_t s = 0; s <= pass.stockCount; ++s)
        fig.initialStockOrder[s] = static_cast<int16_t>(s);
    int32_t active = pass.stockCount;
    auto& usable = Stages.UsableStockQty;
    usable.fill(0);
    // Built before FoldGaps changes the problem data, which is why the gaps are handed over as
    // separate arguments.
    const StockNeedEstimate estimate(Prob.PartGroupLength, Records.WorkPartQty, Prob.PartGroupCount,
                                     Options.GapItIt);
    for (int32_t g = 1, first = 1; g <= Prob.StockGroupCount; ++g) {
        const int32_t w = Records.WorkStockQty[g];
        usable[g] = static_cast<int16_t>(w);
        if (w < 1)
            continue;
        // Number of the group's first item in the stock list. first moves on before the skips
        // below, otherwise the item numbers of all later groups would be off.
        const int32_t start = first;
        first += w;
        if (!Defaults.CapStockByEstimate)
            continue;
        const int32_t e = estimate(1.4, Prob.WorkGripGap, Prob.WorkEndGap, Options.GapItIt,
                                   Prob.StockGroupLength[g], {Options.MaxPieces, Options.DiffPieces});
        if (e >= w)
            continue;
        // The group's items after the first e go, one by one, to the end of the active order.
        const int32_t keep = std::max(0, e);
        // With 10 items, a group holding items 4 to 8 and an estimate of 2, items 8, 7 and 6 are
        // moved in turn. The order becomes 1 2 3 4 5 9 10 6 7 8 with 7 active. Each move ends at
        // the last active place and active then shrinks, so a parked item is not touched again.
        for (int32_t item = start + w - 1; item >= start + keep; --item) {
            auto* order = fig.initialStockOrder.data();
            auto* at = std::find(order + 1, order + active + 1, static_cast<int16_t>(item));
            std::rotate(at, at + 1, order + active + 1);
            --active;
        }
        usable[g] = static_cast<int16_t>(keep);
        // Groups that had no stock from the start were counted by buildList and skipped above, so
        // no group is counted twice.
        if (keep == 0)
            ++fig.idleStockGroups;
    }
    fig.activeStockCount = active;
    if (active < 1)
        return false; // no stock left to cut from
    fig.stockOrderFigure = static_cast<int32_t>(orderFigure(usable.data(), Prob.StockGroupCount) + 1);
    int32_t counted = 0;
    for (int32_t g = 1; g <= Prob.StockGroupCount; ++g)
        counted += usable[g];
    // The active count came from moving items one by one, the sum from the group quantities. If
    // they differ, the order and the quantities no longer describe the same stock, and the pass
    // must not be searched.
    if (counted != active) {
        ReportEngineError(false, err::StageListBase, EngineErrorText(err::StageListBase));
        return false;
    }

    // Has to come after the estimate and before the sums, which are meant to use the folded
    // lengths.
    if (!FoldGaps(Prob, Options, Signals))
        return false;

    // Pass sums over the usable stock and the pieces of the pass (folded lengths).
    int64_t stockSum = 0, costSum = 0, partSum = 0;
    // Starts at the upper limit so that the first usable group replaces it; one exists because
    // active is at least 1.
    fig.minStockLength = ValueLimit;
    for (int32_t g = 1; g <= Prob.StockGroupCount; ++g) {
        if (usable[g] < 1)
            continue;
        stockSum += static_cast<int64_t>(Prob.StockGroupLength[g]) * usable[g];
        costSum += static_cast<int64_t>(Prob.StockGroupCost[g]) * usable[g];
        fig.minStockLength = std::min(fig.minStockLength, Prob.StockGroupLength[g]);
        fig.maxStockQty = std::max<int32_t>(fig.maxStockQty, usable[g]);
    }
    fig.minPartLength = ValueLimit;
    for (int32_t g = 1; g <= Prob.PartGroupCount; ++g) {
        const int32_t w = Records.WorkPartQty[g];
        if (w < 1)
            continue;
        partSum += static_cast<int64_t>(Prob.PartGroupLength[g]) * w;
        fig.minPartLength = std::min(fig.minPartLength, Prob.PartGroupLength[g]);
        fig.maxPartLength = std::max(fig.maxPartLength, Prob.PartGroupLength[g]);
        fig.maxPartQty = std::max(fig.maxPartQty, w);
    }
    // The sums are held in 64 bits and tested before figures are derived from them. If several are
    // too large, stock is reported before parts, and parts before cost.
    const int32_t sumCode =
        stockSum > kSumLimit
            ? err::StageStockSum
            : (partSum > kSumLimit ? err::StagePartSum : (costSum > kSumLimit ? err::StageCostSum : 0));
    if (sumCode != 0) {
        ReportEngineError(false, sumCode, EngineErrorText(sumCode));
        return false;
    }

    // Neither divisor can be zero: an empty part list and an active count below 1 have both
    // returned earlier.
    fig.meanPartLength = static_cast<int32_t>(partSum / pass.partCount);
    fig.meanStockLength = static_cast<int32_t>(stockSum / active);
    // How many mean pieces the usable stock could hold, rounded up and capped at the piece count.
    // A ratio of 3.33 becomes 3.84 and rounds to 4; an exact 3 becomes 3.51 and also gives 4.
    // stockSide is the same reckoning the other way round.
    fig.partSide = static_cast<int32_t>(std::min<double>(
        pass.partCount,
        std::nearbyint(static_cast<double>(stockSum) / std::max(1, fig.meanPartLength) + 0.51)));
    fig.stockSide = static_cast<int32_t>(std::min<double>(
        active, std::nearbyint(static_cast<double>(partSum) / std::max(1, fig.meanStockLength) + 0.51)));

    if (Defaults.ForcedMoveVariant >= 1 && Defaults.ForcedMoveVariant <= 3) {
        fig.moveVariant = Defaults.ForcedMoveVariant;
    } else {
        // Mean total length per non-empty part group, measured in mean stock lengths. Pieces of
        // 12000 in all and a mean stock of 6000 give 0.5 for four groups (variant 1), 1 for two
        // groups (variant 2) and 2 for one group (variant 3).
        const double rho = static_cast<double>(partSum) / withPieces / std::max(1, fig.meanStockLength);
        fig.moveVariant = rho <= 0.5 ? 1 : (rho >= 2 ? 3 : 2);
    }
    // If even the shortest usable stock item is as long as all pieces together, the pass runs at
    // power 0 whatever the stage asked for.
    if (fig.minStockLength >= partSum)
        fig.stagePower = 0;

    fig.blockFill =
        !(fig.moveVariant == 1 || Options.DiffPieces == 1 || Options.MaxPieces == 1 || withPieces < 2);
    // Needs at least three non-empty part groups and piece limits other than 1 and 2; the two
    // thresholds below follow from it.
    fig.thirdKind = !(Options.DiffPieces == 1 || Options.DiffPieces == 2 || Options.MaxPieces == 1 ||
                      Options.MaxPieces == 2 || withPieces < 3);
    fig.theta2 = fig.thirdKind ? 0.2 : 0.4;
    fig.theta3 = fig.thirdKind ? 0.6 : 0.95;

    // Cost threshold: the cost per length unit of the cheapest groups that hold the pieces.
    fig.costThreshold = 0;
    if (Options.CostMode) {
        StockGroupTable<bool> taken{};
        double remaining = static_cast<double>(partSum);
        bool firstTaken = true;
        // Each round takes the cheapest group per length unit not yet taken, so the loop ends at
        // the latest when no group is left, even if the stock cannot hold all pieces.
        while (remaining >= 1) {
            int32_t next = 0;
            double best = 5.5e26;
            for (int32_t g = 1; g <= Prob.StockGroupCount; ++g) {
                if (usable[g] < 1 || taken[g] || Prob.StockGroupLength[g] < 1)
                    continue;
                const double perLength =
                    static_cast<double>(Prob.StockGroupCost[g]) / Prob.StockGroupLength[g];
                if (perLength < best) {
                    best = perLength;
                    next = g;
                }
            }
            if (next == 0)
                break;
            taken[next] = true;
            const double capacity = static_cast<double>(Prob.StockGroupLength[next]) * usable[next];
            // A dearer group raises the threshold only when a fair share of it is needed. With
            // pieces of 10000 and a cheapest group of 6000, 4300 remain. A next group of 10000
            // raises the threshold, as 4300 exceeds 3000; one of 20000 does not, as 4300 is below
            // 6000.
            if (firstTaken || std::abs(best - fig.costThreshold) <= 1e-11 || remaining > 0.3 * capacity)
                fig.costThreshold = best;
            firstTaken = false;
            // Only 95 percent of a group's length counts as filled, which leaves room for waste.
            remaining -= std::nearbyint(0.95 * capacity);
        }
    }
    return true;
}

namespace {

// The passes of one task with bundle size Records.BundleSize; false when the task is dropped.
// Fixed bundles that cannot all be formed fall back to one pass over the full quantities.
bool runTask(Engine& e, bool fixedBundle, bool haveLeftOver, const BundleCandidate& cand)
{
    PassRecords& rec = e.Records;
    const int32_t K = rec.BundleSize;
    // The kept totals of the previous task must not leak into this one; with K = 1 no bundle pass
    // runs to replace them.
    rec.PassPhase = 0;
    rec.ResetKeptPass();
    bool firstRan = false;
    if (K >= 2) {
        rec.PassPhase = haveLeftOver ? 3 : 2;
        // The order matters: clear the old search results, set the quantities, then build the
        // lists from them.
        rec.ResetSearchPass(true, true);
        ClearSavedSearchState(e.Saved);
        rec.SetBundleQuantities();
        if (e.BuildStageLists()) {
            e.SearchOrders(K);
            e.CheckCalcCounters();
            if (e.Errors.Code != 0)
                return false;
            // A bundle pass is kept only when it uses more than half of its stock; a poorer one is
            // treated as if it had not run.
            if (rec.BestTotals.utilization > 0.5) {
                rec.KeepSearchPass();
                firstRan = true;
                e.AddMultiLine("M: ", cand.fullPieces, rec.KeptTotals);
            }
        }
        // BuildStageLists may have returned false because of an error or only because there was
        // nothing to do. Only the error ends the task here.
        if (e.Errors.Code != 0)
            return false;
        if (!firstRan) {
            // A scanned size is dropped, since other candidates remain. A fixed size is the only
            // task, so it goes on with an emptied kept pass.
            if (!fixedBundle)
                return false;
            rec.ResetKeptPass();
        }
    }
    rec.ResetSearchPass(false, false);

    // The kept pass stands for K repetitions. With K = 4, 25 placed pieces cover an order of 100,
    // so no second pass is needed; the same holds once all stock items are used.
    const bool allPlaced =
        firstRan && (static_cast<int64_t>(rec.KeptTotals.piecesPlaced) * K >= e.Prob.PartItemCount ||
                     static_cast<int64_t>(rec.KeptTotals.stocksUsed) * K >= e.Prob.StockItemCount);
    if (allPlaced) {
        rec.AdoptKeptTotals();
        return true;
    }
    // Phase 4 is a plain run without bundles, 6 the remainder after a kept bundle pass, 5 the
    // single pass after a bundle pass that was not kept.
    rec.PassPhase = K == 1 ? 4 : (firstRan ? 6 : 5);
    rec.ResetSearchPass(true, K == 1 || !firstRan);
    ClearSavedSearchState(e.Saved);
    rec.SetRemainderQuantities();
    if (!e.BuildStageLists())
        return false;
    e.SearchOrders(1);
    e.CheckCalcCounters();
    if (e.Errors.Code != 0)
        return false;
    e.AddMultiLine("B: ", cand.leftPieces, rec.BestTotals);
    return true;
}

// Rebuilds the final solution from the stage just found, with its consistency checks.
void rebuildFinalSolution(Engine& e)
{
    PassRecords& rec = e.Records;
    const int64_t K = std::max(1, rec.BundleSize);
    // Both totals are copied because the steps below reset and change the records, and the checks
    // need the figures as the search left them.
    const TSolutionTotals current = rec.BestTotals;
    const TSolutionTotals kept = rec.KeptTotals;
    rec.ResetRunState(false);
    rec.ExpandBundleSolution();
    rec.KeptTotals.layouts = 0;
    rec.KeptTotals.sawCuts = 0;
    rec.KeptTotals.resultRows = 0;
    e.Layout.BuildFinalSolution();
    const TSolutionTotals& fin = rec.FinalTotals;
    EngineSignals& sig = e.Signals;
    // The last-stock figures must match the second pass alone, as that pass ends the solution.
    // Each mismatch raises its own signal and the checks go on, so one rebuild can raise several.
    if (fin.lastPieces != current.lastPieces)
        sig.raise(30);
    if (fin.lastLength != current.lastLength)
        sig.raise(31);
    if (fin.lastWaste != current.lastWaste)
        sig.raise(32);
    if (fin.lastCost != current.lastCost)
        sig.raise(33);
    // Only a smaller offcut is a mismatch; the rebuilt solution may show a larger one than either
    // pass.
    if (fin.largestOffcut < std::max(kept.largestOffcut, current.largestOffcut))
        sig.raise(34);
    // Sums count the kept pass K times and the current pass once: 3 kept stock items with K = 4
    // and 2 current ones must give 14. K is 64-bit, so the products are too.
    if (fin.stocksUsed != kept.stocksUsed * K + current.stocksUsed)
        sig.raise(35);
    if (fin.piecesPlaced != kept.piecesPlaced * K + current.piecesPlaced)
        sig.raise(36);
    if (fin.stockLength != kept.stockLength * K + current.stockLength)
        sig.raise(37);
    if (fin.waste != kept.waste * K + current.waste)
        sig.raise(38);
    if (fin.cost != kept.cost * K + current.cost)
        sig.raise(39);
    e.CheckCalcCounters();
}

} // namespace

// Without a scan this runs one task at the chosen intensity; with a scan it climbs from level 0 up
// to it, so an early stop still leaves the best result so far. An error returns at once and skips
// the track sorting and the time label.
void Engine::RunOptimizer()
{
    Driver.StartMs = TimeMs();
    Layout.ComputeGroupWeights();
    if (Errors.Code != 0)
        return;
    // A bundle size given in the options overrules the scan.
    if (Options.StockBundle >= 2) {
        Defaults.ScanMode = 0;
        Defaults.FixedBundleSize = Options.StockBundle;
    }
    Records.BundleSize = 1;
    Stages.reset();
    Stages.CandidateCount = 1;
    const bool scan = Defaults.ScanMode == 2;

    if (scan) {
        Stages.CandidateCount = 0;
        // A size above the largest part quantity would form no bundle in any group. The outer max
        // keeps size 1 in the scan.
        const int32_t K = std::max(1, std::min({Prob.PartItemCount, Prob.MaxPartQty, Prob.MaxStockQty}));
        auto& rec = Stages.Candidates;
        for (int32_t k = K; k >= 1; --k) {
            BundleCandidate c;
            c.k = k;
            for (int32_t g = 1; g <= Prob.PartGroupCount; ++g) {
                const int32_t q = std::max<int32_t>(0, Prob.PartGroupQty[g]);
                const int64_t len = Prob.PartGroupLength[g];
                // A quantity of 10 with k = 4 adds 2 pieces to the bundle and leaves 2 for the
                // remainder pass.
                c.fullPieces += q / k;
                c.leftPieces += q % k;
                c.fullLength += (q / k) * len;
                c.leftLength += (q % k) * len;
            }
            // A bundle must hold more than half of the shortest stock length to be worth a pass:
            // for 6000, 3000 is dropped and 3001 stays. Size 1 is exempt, so the plain run is
            // always estimated.
            if (k != 1 && !(c.fullLength > Prob.MinStockLength / 2.0))
                continue;
            c.estimate = Records.EstimateBundle(k, c.fullPieces, c.leftPieces);
            if (Errors.Code != 0)
                return;
            rec[0] = c;
            // Slots from 1 on are kept in falling order of estimate: 8 placed into 9, 7, 5 gives
            // 9, 8, 7, 5, and the entry in the last slot drops out. The test is strict, so on a
            // tie the earlier and larger size stays ahead.
            for (int32_t i = 1; i <= CandidateLimit; ++i)
                if (rec[i].estimate < c.estimate) {
                    std::move_backward(rec.begin() + i, rec.begin() + CandidateLimit,
                                       rec.begin() + CandidateLimit + 1);
                    rec[i] = c;
                    Stages.CandidateCount = std::min(CandidateLimit, Stages.CandidateCount + 1);
                    break;
                }
        }
    }

    if (scan && Defaults.MultiTaskDisplay)
        host().multiTrackHeaders(MultiHeaderCaption(), MultiHeaderLine());

    Driver.BestCriterion = 0;
    Driver.BestBundleSize = 0;
    bool stopped = false;
    // As in the search, a stage that cuts more pieces wins; the criterion ranks equals.
    int64_t bestPieces = 0;
    for (int32_t L = scan ? 0 : Options.Intensity; L <= Options.Intensity && !stopped; ++L) {
        Driver.Level = L;
        // Each level starts from the order of the estimates; the swaps made after a first sub-pass
        // hold for that level only.
        for (int32_t i = 0; i <= CandidateLimit; ++i)
            Stages.CandidateOrder[i] = i;
        const LevelSchedule schedule = ScheduleOfLevel(L);
        const int32_t subPasses = scan && L >= Defaults.FirstTwoSubPassLevel ? 2 : 1;
        for (int32_t sub = 1; sub <= subPasses && !stopped; ++sub) {
            Driver.SubPass = sub;
            const bool lastOfTwo = subPasses == 2 && sub == 2;
            int32_t power = 0, tasks = 0;
            if (!scan) {
                power = Options.Intensity;
                tasks = 1;
            } else if (subPasses == 2 && sub == 1) {
                power = schedule.firstPower;
                tasks = schedule.firstTasks;
            } else {
                power = L;
                tasks = schedule.lastTasks;
            }
            power = std::clamp(power, 0, 10);
            Driver.StagePower = power;
            Driver.Tasks = tasks = std::min(tasks, Stages.CandidateCount);
            for (int32_t t = 1; t <= tasks; ++t) {
                Driver.TaskIndex = t;
                // Only the second of two sub-passes goes through CandidateOrder; the others take
                // the candidates in order of estimate.
                BundleCandidate& cand = Stages.Candidates[static_cast<std::size_t>(
                    lastOfTwo ? Stages.CandidateOrder[static_cast<std::size_t>(t)] : t)];
                Records.BundleSize = scan ? cand.k : Defaults.FixedBundleSize;
                // A criterion that is no longer negative marks a size already run at this power.
                // Levels 3 and 4 both use power 2 in their first sub-pass, so level 4 need not
                // repeat what level 3 finished. The size test also guards the modulo below.
                if (Records.BundleSize >= 1 && cand.criterion[static_cast<std::size_t>(power)] < 0) {
                    Driver.StagePower = power;
                    const double taskStart = TimeMs();
                    bool leftOver = false;
                    for (int32_t g = 1; g <= Prob.PartGroupCount; ++g)
                        leftOver = leftOver || Prob.PartGroupQty[g] % Records.BundleSize != 0;
                    const bool ranOk = runTask(*this, !scan, leftOver, cand);
                    if (ranOk) {
                        const StagePass keptStage = stageOf(Records.KeptTotals);
                        const StagePass currentStage = stageOf(Records.BestTotals);
                        const double elapsed = TimeMs() - Driver.StartMs;
                        // A reproduced target is taken as the result even when it is not better,
                        // and it ends the run.
                        Driver.TargetReproduced =
                            RecordStage(MakeTrackEntry(keptStage, currentStage, Records.BundleSize, elapsed),
                                        Records.BestTotals.criterion);
                        cand.taskMs = TimeMs() - taskStart;
                        cand.criterion[static_cast<std::size_t>(power)] = Records.BestTotals.criterion;
                        cand.keptCriterion = Records.KeptTotals.criterion;
                        cand.keptUtilization = Records.KeptTotals.utilization;
                        cand.passUtilization = Records.BestTotals.utilization;
                        // Kept pieces count once per bundle: 20 kept with size 4, 7 placed and 3
                        // last pieces make 90.
                        const int64_t pieces =
                            static_cast<int64_t>(Records.KeptTotals.piecesPlaced) * Records.BundleSize +
                            Records.BestTotals.piecesPlaced + Records.BestTotals.lastPieces;
                        const bool better = pieces != bestPieces
                                                ? pieces > bestPieces
                                                : Records.BestTotals.criterion > Driver.BestCriterion;
                        if (better || Driver.TargetReproduced) {
                            bestPieces = pieces;
                            Driver.BestCriterion = Records.BestTotals.criterion;
                            Driver.BestBundleSize = Records.BundleSize;
                            ShowBestStage(Driver.BestCriterion, elapsed);
                            // Must happen before the next task, whose resets would wipe the passes
                            // this solution is built from.
                            rebuildFinalSolution(*this);
                        }
                    }
                    Driver.StagePower = power;
                    StepProgress(0);
                }
                if (Errors.Code != 0)
                    return;
                // Tested between tasks, also after a skipped one. An abort counts only with its
                // switch on, and a time limit of 0 means none.
                if (Driver.TargetReproduced || !scan || (Options.AbortSwitch && Progress.AbortRequested) ||
                    (Options.TimeLimitMs > 0 && TimeMs() >= Driver.StartMs + Options.TimeLimitMs)) {
                    stopped = true;
                    break;
                }
            }
            if (!stopped && subPasses == 2 && sub == 1) {
                // The second sub-pass takes the best candidates of the first.
                auto& order = Stages.CandidateOrder;
                // Reads through the order table, so the sort swaps indexes and leaves the
                // candidates in place. Criteria 5, 9, 7 for candidates 1 to 3 give the order 2, 3,
                // 1.
                auto crit = [&](int32_t i) {
                    return Stages.Candidates[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])]
                        .criterion[static_cast<std::size_t>(power)];
                };
                for (int32_t pass = 1; pass <= CandidateLimit; ++pass)
                    for (int32_t i = 1; i < CandidateLimit; ++i)
                        if (crit(i + 1) > crit(i))
                            std::swap(order[static_cast<std::size_t>(i)],
                                      order[static_cast<std::size_t>(i) + 1]);
            }
        }
        // Shown once per level, with StagePower still at the power of the last sub-pass.
        if (scan)
            ShowScanTasks();
        if (!stopped)
            StepProgress(1);
    }

    SortTrack();
    TrackTimeText = SecondsText(TimeMs() - Driver.StartMs, 2) + " sec,";
    host().setTrackTimeLabel(TrackTimeText);
}

// The time shown is counted from the start of the optimizer, not of the pass, while the piece and
// stock counts are those of the whole problem.
void Engine::AddMultiLine(const char* prefix, int32_t units, const TSolutionTotals& totals)
{
    if (!Defaults.MultiTaskDisplay)
        return;
    MultiLineFigures f;
    f.prefix = prefix;
    f.units = units;
    f.totals = totals;
    f.ms = TimeMs() - Driver.StartMs;
    f.stockCount = Prob.StockItemCount;
    f.pieceCount = Prob.PartItemCount;
    f.sizeScale = host().sizeScale();
    f.costScale = host().costScale();
    f.iterations = Developer.SearchEvaluations;
    host().multiTrackLines({MultiLineText(f)});
}

void Engine::ShowScanTasks()
{
    if (!Defaults.MultiTaskDisplay)
        return;
    host().multiTrackLines(ScanTaskLines(Stages, Driver.StagePower, Driver.BestCriterion));
    host().multiTrackChart(ScanChart(Stages, Driver.StagePower, MultiImageWidth, MultiImageHeight));
}

} // namespace engine
