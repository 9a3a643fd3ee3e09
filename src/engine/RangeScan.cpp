// The stock range scan (Range mode of the main window).

#include "engine/RangeScan.h"

#include "engine/Engine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>

namespace engine {

namespace {

// Solves the same pieces against one stock size after another and leaves the block describing the
// best size found. Run reads the range, then passes each step through RunStep to OptimizeGroups
// and ranks its outcome with InsertBestStep. The first sweep walks the range at lowered intensity;
// later sweeps re-solve the entries of Best while writing the new ranking into the same table,
// with Filled and TableSize bounding it. An abort request only shortens the sweeps, so the final
// run still takes place unless a step has failed.
constexpr int64_t SumLimit = 2000000000;

void ReportRangeError(Engine& engine, int32_t code)
{
    engine.ReportEngineError(false, code, EngineErrorText(code));
}

// Size and cost of step s (1-based) of the range, in 64 bits.
int64_t StepValue(int32_t max, int32_t inc, int32_t s)
{
    // With a maximum of 6000 and an increment of 500, step 1 gives 6000 and step 3 gives 5000.
    return int64_t{max} - int64_t{s - 1} * inc;
}

} // namespace

int32_t ReadStockRange(ExchangeBlock& b, StockRangeValues& r)
{
    // The ranges must be taken out before reduce overwrites elements 2 and 3.
    r.SizeMax = b.StockGrLth[1];
    r.SizeInc = b.StockGrLth[2];
    r.SizeMin = b.StockGrLth[3];
    r.CostMax = b.StockGrCst[1];
    r.CostInc = b.StockGrCst[2];
    r.CostMin = b.StockGrCst[3];
    r.Increments = 0;

    // From here on the arrays describe one group, whose element 1 each step fills.
    auto reduce = [](auto& a) {
        // Element 4 has to be moved before it is cleared below.
        a[2] = a[4];
        a[3] = 0;
        a[4] = 0;
        a[0] = 1;
    };
    // The reduction comes before the checks, so the arrays are already cut to one group when an
    // error code is returned.
    reduce(b.StockGrLth);
    reduce(b.StockGrCst);
    reduce(b.StockGrQty);

    if (r.SizeInc < 1)
        return err::StockSizeRange;
    // The division rounds down, so the minimum need not be reached: 6000 down to 4700 by 500 gives
    // 2 increments, that is 6000, 5500 and 5000. Equal ends give 0 and are refused.
    const int64_t s = (int64_t{r.SizeMax} - r.SizeMin) / r.SizeInc;
    if (s < 1 || s > RangeIncrementLimit)
        return err::StockSizeRange;
    r.Increments = static_cast<int32_t>(s);
    const int64_t costSum = int64_t{r.CostMax} + r.CostInc + r.CostMin;
    // Three zeros mean that no costs are ranged. Values that merely cancel out, such as 5, -5 and
    // 0, fall through to the error at the end.
    if (costSum == 0 && r.CostMax == 0 && r.CostInc == 0 && r.CostMin == 0)
        return 0;
    if (costSum > 0) {
        if (r.CostMax == 0 || r.CostInc == 0 || r.CostMin == 0)
            return err::StockCostRange;
        if (int64_t{r.CostInc} + r.CostMin > r.CostMax)
            return err::StockCostRange;
        // Size and cost move together step by step, so both ranges need the same number of
        // increments: 6000 to 5000 by 500 matches 30 to 20 by 5, each with 2.
        const int64_t h = (int64_t{r.CostMax} - r.CostMin) / r.CostInc;
        if (h != 0 && h != s)
            return err::RangeMismatch;
        return 0;
    }
    // A negative sum: no cost range but not all zero.
    return err::StockCostRange;
}

int32_t LoweredIntensity(int32_t intensity, int32_t steps)
{
    // 60 steps reach 17 and 52, so intensity 5 becomes 3. The result can drop below 0; RunStep
    // raises it to 0 for the engine, while the sweeps count from the unclamped value.
    int32_t lowered = intensity;
    for (int32_t limit : {17, 52, 152, 502})
        if (steps >= limit)
            --lowered;
    return lowered;
}

StockRangeScan::StockRangeScan(Engine& engine) : engine_(engine) {}

bool StockRangeScan::HoldsEveryPiece(const ExchangeBlock& b, int32_t length)
{
    const int n = std::clamp(b.PartGrLth.count(), 0, PartGroupLimit);
    for (int g = 1; g <= n; ++g) {
        if (b.PartGrQty[g] <= 0)
            continue;
        const int64_t d = b.PartGrLth[g];
        // A piece shorter than the gripping zone needs the zone and a cut beside it.
        const int64_t grip = b.GapGripEnd > 0 && d < b.GapGripEnd ? int64_t{b.GapGripEnd} + b.GapItIt : 0;
        // With GapGripEnd 100, GapItIt 5 and GapItEnd 10, a piece of 80 needs 80 + 10 + 105 = 195,
        // but a piece of 100 needs only 110.
        if (d + b.GapItEnd + grip > length)
            return false;
    }
    // Reached with no misfit, which is also the case when no group has pieces; the length itself
    // must still be positive.
    return length >= 1;
}

int32_t StockRangeScan::StepQuantity(const ExchangeBlock& b, int32_t length) const
{
    const int n = std::clamp(b.PartGrLth.count(), 0, PartGroupLimit);
    int64_t q = EstimateStockNeed(std::span<const int32_t>(b.PartGrLth.data(), b.PartGrLth.size()),
                                  std::span<const int16_t>(b.PartGrQty.data(), b.PartGrQty.size()), n, 1.4,
                                  b.GapGripEnd, b.GapItEnd, b.GapItIt, length, {b.MaxPieces, b.DiffPieces});
    // This cap also keeps the quantity within the 16 bits that RunStep stores it in.
    q = std::min<int64_t>(q, ItemLimit);
    // The engine refuses a stock length or cost sum above its limit.
    if (length > 0)
        q = std::min<int64_t>(q, SumLimit / length);
    // A cost of 1000000 allows at most 2000 items; without a positive cost there is nothing to
    // cap.
    if (b.StockGrCst[1] > 0)
        q = std::min<int64_t>(q, SumLimit / b.StockGrCst[1]);
    // A length above SumLimit makes the quotient 0, and the step still needs one stock item.
    return static_cast<int32_t>(std::max<int64_t>(q, 1));
}

bool StockRangeScan::RunStep(ExchangeBlock& b, int32_t length, int32_t cost, int32_t intensity)
{
    b.StockGrLth[1] = length;
    // The cost has to be in place before StepQuantity is called, because that reads it for its
    // cap.
    b.StockGrCst[1] = cost;
    b.StockGrQty[1] = static_cast<int16_t>(StepQuantity(b, length));
    // Every step is a fresh run: no restore target from the step before.
    b.ResUtilization = b.ResStocksUsed = b.ResPiecesCut = b.ResCost = b.ResLayouts = b.ResCuts = 0;
    // These three settings belong to the caller and are put back after the run. Run compares its
    // sweep level with b.Intensity, so a lowered value left there would end the refinement before
    // it began.
    const int32_t errorMsgs = b.ErrorMsgs;
    const int32_t runMsgMode = b.RunMsgMode;
    const int32_t given = b.Intensity;
    b.ErrorMsgs = std::min(errorMsgs, 1);
    b.RunMsgMode = -1;
    b.Intensity = std::max(intensity, 0);
    engine_.OptimizeGroups(b);
    b.ErrorMsgs = errorMsgs;
    b.RunMsgMode = runMsgMode;
    b.Intensity = given;
    return b.ErrorNumb == 0;
}

StepOutcome StockRangeScan::Outcome(const ExchangeBlock& b, int32_t length, int32_t cost)
{
    return {b.ResCriterion, length, cost, b.ResPiecesCut + b.ResLastPieces,
            int64_t{b.ResCost} + b.ResLastCost};
}

int StockRangeScan::Compare(const StepOutcome& v, int32_t i) const
{
    auto sign = [](auto a, auto b) { return a == b ? 0 : (a > b ? 1 : -1); };
    if (RankByCost) {
        if (const int pieces = sign(v.piecesCut, Best.piecesCut[i]))
            return pieces;
        // The operands are swapped so that the lower plan cost counts as the better one.
        if (const int cheaper = sign(Best.planCost[i], v.planCost))
            return cheaper;
    }
    return sign(v.criterion, Best.criterion[i]);
}

void StockRangeScan::InsertBestStep(int32_t solved, const StepOutcome& v, int32_t prefShort)
{
    const int32_t c = TableSize;
    // The new outcome is already counted in solved, so the search starts at the last entry
    // present, at most c. With c = 3 and solved = 5 it starts at 3; an outcome that does not pass
    // entry 3 gets position 4 and is dropped.
    int32_t p = std::min(solved, c + 1) - 1;
    // With a negative PrefShort a step goes ahead of the entries it ties with.
    const int passes = prefShort < 0 ? 0 : 1;
    while (p > 0 && Compare(v, p) >= passes)
        --p;
    ++p;
    if (p > c)
        return;
    // Shifting from the bottom up keeps each entry until it has been copied; in a full table the
    // old entry c falls out.
    for (int32_t i = std::min(solved, c); i > p; --i) {
        Best.criterion[i] = Best.criterion[i - 1];
        Best.length[i] = Best.length[i - 1];
        Best.cost[i] = Best.cost[i - 1];
        Best.piecesCut[i] = Best.piecesCut[i - 1];
        Best.planCost[i] = Best.planCost[i - 1];
    }
    Best.criterion[p] = v.criterion;
    Best.length[p] = v.length;
    Best.cost[p] = v.cost;
    Best.piecesCut[p] = v.piecesCut;
    Best.planCost[p] = v.planCost;
    Filled = std::min(std::max(Filled, solved), c);
}

void StockRangeScan::OpenRangeWait(const ExchangeBlock& b)
{
    if (b.RunMsgMode <= 0)
        return;
    EngineHost& host = engine_.host();
    if (!windowOpen_) {
        host.createProgress(ProgressKind::RangeScan, [this] { engine_.Progress.RangeAbortRequested = true; });
        windowOpen_ = true;
    }
    engine_.Progress.RangeAbortRequested = false;
    ProgressView& v = engine_.Progress.View;
    v = ProgressView{.caption = "Stavrin - Stock Range Scan",
                     .packBar = 0,
                     .multiBar = 0,
                     .waitLabVisible = b.RunMsgMode > 1,
                     .critTopLab = "0",
                     .timeTopLab = "0 sec"};
    host.placeProgress(ProgressKind::RangeScan);
    host.showProgress(ProgressKind::RangeScan, v);
    host.repaintProgress(ProgressKind::RangeScan);
}

void StockRangeScan::ShowRangeProgress(int32_t step, int32_t entries, int32_t levels)
{
    if (!windowOpen_)
        return;
    EngineHost& host = engine_.host();
    ProgressView& v = engine_.Progress.View;
    const double n = std::max(entries, 1);
    // Finished sweeps count as whole levels: step 5 of 10 with one sweep done and 3 levels gives
    // (0.5 + 1) / 3, or 50 percent.
    v.multiBar = std::clamp(
        static_cast<int>(std::lround(100 * ((step / n + SweepsDone) / std::max(levels, 1)))), 0, 100);
    v.packBar = std::clamp(static_cast<int>(std::lround(100 * step / n)), 0, 100);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", Best.criterion[1] / 1000.0);
    v.critTopLab = buf;
    v.timeTopLab = SecondsText(engine_.TimeMs() - startMs_, 1) + " sec";
    host.updateProgress(ProgressKind::RangeScan, v);
    host.repaintProgress(ProgressKind::RangeScan);
    host.processEvents();
}

void StockRangeScan::CloseRangeWait()
{
    if (!windowOpen_)
        return;
    engine_.host().destroyProgress(ProgressKind::RangeScan);
    windowOpen_ = false;
}

void StockRangeScan::Run(ExchangeBlock& b)
{
    Engine& e = engine_;
    e.Errors.MessageSwitch = b.ErrorMsgs != 0;
    if (b.ErrorMsgs >= 2)
        e.ListArguments(b, &b, nullptr);
    e.Errors.Code = 0;
    startMs_ = e.TimeMs();
    Best = {};
    Filled = FirstSweepSolved = SweepsDone = 0;
    // A refused range returns before the wait window is opened, so nothing has to be closed here.
    if (const int32_t code = ReadStockRange(b, Range)) {
        ReportRangeError(e, code);
        b.ErrorNumb = e.Errors.Code;
        return;
    }

    // Both ends count: 2 increments make 3 steps.
    Steps = Range.Increments + 1;
    int32_t lowered = LoweredIntensity(b.Intensity, Steps);
    FirstIntensity = lowered;
    const int32_t levels = b.Intensity - lowered + 1;
    OpenRangeWait(b);
    TableSize = std::max(3, Steps / 3);
    RankByCost = Range.CostMax > 0 && b.CostOptim != 0;
    // A reference, not a copy: the host's callback sets the flag while a sweep is running, and the
    // loop tests must see it.
    bool& abort = e.Progress.RangeAbortRequested;
    bool failed = false;

    // First sweep, from the longest stock to the shortest; a stock that cannot hold every piece
    // is passed over.
    int32_t solved = 0;
    for (int32_t s = 1; s <= Steps && !abort; ++s) {
        ShowRangeProgress(s, Steps, levels);
        const int64_t length = StepValue(Range.SizeMax, Range.SizeInc, s);
        if (length < 1 || !HoldsEveryPiece(b, static_cast<int32_t>(length)))
            continue;
        const auto cost =
            static_cast<int32_t>(std::max<int64_t>(StepValue(Range.CostMax, Range.CostInc, s), 0));
        if (!RunStep(b, static_cast<int32_t>(length), cost, lowered)) {
            failed = true;
            break;
        }
        // The count advances only for solved steps, so passed-over lengths leave no gaps in the
        // table.
        InsertBestStep(++solved, Outcome(b, static_cast<int32_t>(length), cost), b.PrefShort);
    }
    FirstSweepSolved = solved;

    // Refinement sweeps: the best third (at least 3) one level higher each time. After Esc the
    // sweep in hand ends with its current step, and a pending sweep still runs its first step.
    while (!failed && lowered < b.Intensity && Filled > 0) {
        // Read before the sweep begins. An abort raised during this sweep leaves it false, so one
        // more sweep may start; that one finds it true and is the last.
        const bool lastSweep = abort;
        ++SweepsDone;
        ++lowered;
        const int32_t entries = Filled;
        // The table shrinks with each sweep: 20 entries keep 6, and 6 keep 3. Clearing Filled
        // below makes InsertBestStep build the ranking anew.
        TableSize = std::max(3, entries / 3);
        Filled = 0;
        for (int32_t s = 1; s <= entries; ++s) {
            ShowRangeProgress(s, entries, levels);
            // Copied out before the insertion, which may overwrite entry s. Inserting outcome s
            // touches entries 1 to s only, so those still to be solved stay intact.
            const int32_t length = Best.length[s], cost = Best.cost[s];
            if (!RunStep(b, length, cost, lowered)) {
                failed = true;
                break;
            }
            InsertBestStep(s, Outcome(b, length, cost), b.PrefShort);
            if (abort)
                break;
        }
        if (lastSweep)
            break;
    }

    // The final run describes the best step; with no step solved, the longest stock of the range.
    if (!failed) {
        const bool any = Filled > 0;
        const int32_t length = any ? Best.length[1] : Range.SizeMax;
        const int32_t cost = any ? Best.cost[1] : std::max(Range.CostMax, 0);
        // Uses the intensity of the last sweep, the one at which the table's entries were ranked.
        RunStep(b, length, cost, lowered);
    }
    CloseRangeWait();
}

void ScanStockRange(Engine& engine, ExchangeBlock& b)
{
    StockRangeScan scan(engine);
    scan.Run(b);
}

} // namespace engine
