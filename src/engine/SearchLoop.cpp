// The search of one pass: attempts over levels and tolerances, part and stock steps, one fill
// and one criterion per candidate, and the best candidate restored and evaluated at the end.

#include "engine/SearchLoop.h"
#include "engine/Engine.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Every candidate's criterion, with the kept first pass added in a remainder pass.
struct CriterionContext {
    // Figures that stay the same for the whole pass; each candidate starts from a copy of them and
    // adds its own.
    CriterionTerms base;
    double keptPieceLength = 0;
    double keptWaste = 0;
    double keptCost = 0;
    double keptStocks = 0;
    double keptReusable = 0;
};

CriterionContext makeContext(const Engine& e, int32_t k)
{
    CriterionContext c;
    CriterionTerms& t = c.base;
    const Problem& prob = e.Prob;
    const WorkingOptions& opt = e.Options;
    t.bundleSize = k;
    t.partLengthSum = static_cast<double>(prob.PartLengthSum);
    t.stockLengthSum = static_cast<double>(prob.StockLengthSum);
    t.stockCostSum = static_cast<double>(prob.StockCostSum);
    t.avgStockLength = prob.AvgStockLength;
    t.piecesHeld = prob.EstPiecesHeld;
    t.stockNeeded = prob.EstStockNeeded;
    t.costMode = opt.CostMode;
    t.reduceLays = opt.ReduceLays;
    t.prefShort = opt.PrefShort;
    t.reusFactor = opt.ReusFactor;
    // Incomplete bundles count against a candidate only where bundling is asked for but this pass
    // places stocks singly.
    t.countBundles = opt.StockBundle > 1 && k == 1;
    const TSolutionTotals& kept = e.Records.KeptTotals;
    // The kept totals describe one stock of each bundle, so they are multiplied by the bundle
    // size; the max keeps a size of 0 from wiping them out.
    const double times = std::max(1, e.Records.BundleSize);
    // What is not waste is piece length: a kept stock length of 12000 with waste 500 and bundles
    // of 3 adds 34500.
    c.keptPieceLength = (static_cast<double>(kept.stockLength) - kept.waste) * times;
    c.keptWaste = static_cast<double>(kept.waste) * times;
    c.keptCost = static_cast<double>(kept.cost) * times;
    c.keptStocks = static_cast<double>(kept.stocksUsed) * times;
    c.keptReusable = static_cast<double>(kept.reusableSum) * times;
    return c;
}

} // namespace

// The short names follow the search's own description: k the bundle size of the pass; L the
// stage power (highest level) and N the number of pieces; p the round (0..L/2), v the level and
// t the tolerance index, tau0 the tolerance step and tau the tolerance of an attempt; A and B
// the part and stock steps of an attempt, i and j the current part and stock step; thetaP and
// thetaS the step at which the next part or stock class is split; pv the sort pivots.
void Engine::SearchOrders(int32_t k)
{
    // Each candidate takes the same path: a part move and a stock move change the orders,
    // Filler.Run fills the stocks from them, CandidateCriterion rates the fill, and
    // SaveSearchState keeps it if it beats the saved one. Around this lie the loops over rounds,
    // levels, tolerances, part steps and stock steps. The orders and totals in use are therefore
    // those of the latest candidate, not of the best, until the saved state is restored after the
    // loops.
    PassLists& pass = Records.Pass;
    const PassFigures& fig = Records.Figures;
    const int32_t L = fig.stagePower;
    const int32_t N = pass.partCount;

    OrderInputs& in = Orders.in;
    in.partGroupCount = Prob.PartGroupCount;
    in.stockGroupCount = Prob.StockGroupCount;
    // The inputs hold plain pointers into the tables of Records, Prob and Stages, so those tables
    // must stay in place while moves are applied.
    in.partGroup = pass.partGroup.data();
    in.stockGroup = pass.stockGroup.data();
    in.partLength = Prob.PartGroupLength.data();
    in.partQty = Records.WorkPartQty.data();
    in.stockLength = Prob.StockGroupLength.data();
    in.stockCost = Prob.StockGroupCost.data();
    in.stockQty = Stages.UsableStockQty.data();
    in.costThreshold = fig.costThreshold;
    in.maxPartQty = fig.maxPartQty;
    in.maxStockQty = fig.maxStockQty;
    in.emptyPartGroups = fig.emptyPartGroups;
    in.idleStockGroups = fig.idleStockGroups;
    Orders.random = &Random;
    Orders.partItemCount = N;
    Orders.stockItemCount = pass.stockCount;

    MovePivots pv;
    pv.a = fig.minPartLength;
    pv.b = fig.maxPartLength;
    pv.c = fig.meanPartLength;
    pv.s = fig.minStockLength;
    pv.m = fig.meanStockLength;
    pv.Q = fig.maxPartQty;
    pv.R = fig.maxStockQty;

    const CriterionContext context = makeContext(*this, k);
    const bool needLayouts = Options.ReduceLays > 0 || context.base.countBundles;
    const bool remainderOfBundles = Records.PassPhase == 6;
    // A mean part of 1000 on a mean stock of 6000 gives a step of about 0.00033. The floor of
    // 0.0002 takes over once the mean part is shorter than a tenth of the mean stock.
    const double tau0 = std::max(0.0002, 0.002 * fig.meanPartLength / std::max(1, fig.meanStockLength));
    // Without stock bundles only the highest level is tried; with them the search works up from
    // level 0.
    const int32_t startLevel = Options.StockBundle <= 1 ? L : 0;
    const bool timed = Options.TimeLimitMs > 0;

    // Expected candidates of the whole search, for the progress bar.
    int64_t expected = 0;
    // This estimate repeats the loops and step limits of the search below; a change to one must be
    // made in the other, or the bar runs at the wrong pace.
    for (int32_t p = 0; p <= L / 2; ++p)
        for (int32_t v = startLevel; v <= L; ++v) {
            const IterationBudget b =
                ComputeIterationBudget(v, Options.IterFactor, Prob.PartGroupCount, fig.partSide,
                                       fig.stockSide, fig.partOrderFigure, fig.stockOrderFigure);
            for (int32_t t : ToleranceSet(v)) {
                const int64_t a = t < 0 ? std::min(b.partSteps, b.partSteps / 2 + 8) : b.partSteps;
                const int64_t s = t < 0 ? std::min(b.stockSteps, b.stockSteps / 2 + 8) : b.stockSteps;
                // Steps run from 0 up to and including the limit, hence the added 1 on each side.
                expected += (a + 1) * (s + 1);
            }
        }
    Progress.TickCount = 0;
    // The sum is built in 64 bits and capped before it is narrowed to the 32-bit counter.
    Progress.TickTotal = static_cast<int32_t>(std::min<int64_t>(expected, ValueLimit));

    int64_t evaluations = 0;
    bool stop = false;
    // Outside bundle passes a candidate that cuts more pieces wins whatever the criteria, which
    // may rate a tighter or cheaper plan with uncut pieces higher; the criterion ranks equals. A
    // bundle pass may leave pieces to the remainder pass, so there the criterion alone ranks.
    const bool piecesFirst = k == 1;
    int32_t savedPieces = 0;
    for (int32_t p = 0; p <= L / 2 && !stop; ++p) {
        for (int32_t v = startLevel; v <= L && !stop; ++v) {
            const IterationBudget budget =
                ComputeIterationBudget(v, Options.IterFactor, Prob.PartGroupCount, fig.partSide,
                                       fig.stockSide, fig.partOrderFigure, fig.stockOrderFigure);
            Developer.PartSteps = budget.rawPartSteps;
            Developer.StockSteps = budget.rawStockSteps;
            Developer.CappedPartSteps = budget.partSteps;
            Developer.CappedStockSteps = budget.stockSteps;
            bool levelDone = false;
            for (int32_t t : ToleranceSet(v)) {
                if (levelDone || stop)
                    break;
                // Attempt set-up.
                const double tau = t >= 0 ? t * tau0 : -1.0;
                // Attempts with a negative tolerance get about half the steps: 40 become 28. For
                // small budgets the min prevents an increase, so 10 stay 10 rather than becoming
                // 13.
                const int32_t A =
                    t < 0 ? std::min(budget.partSteps, budget.partSteps / 2 + 8) : budget.partSteps;
                const int32_t B =
                    t < 0 ? std::min(budget.stockSteps, budget.stockSteps / 2 + 8) : budget.stockSteps;
                // Spreads about 100 clock readings over an attempt: with A = 99 and B = 9 there
                // are 1000 candidates and the clock is due on each 11th. The added 1 keeps the
                // divisor above 0.
                const int64_t timeEvery =
                    (static_cast<int64_t>(B) + 1) * (static_cast<int64_t>(A) + 1) / 100 + 1;
                // Each attempt starts again from the initial stock order and from the parts in
                // item order, so nothing that the moves of an earlier attempt did to the orders or
                // classes carries over.
                Orders.stockOrderCount = fig.activeStockCount;
                std::copy(fig.initialStockOrder.begin(), fig.initialStockOrder.begin() + pass.stockCount + 1,
                          Orders.stockOrder.begin());
                Orders.partOrderCount = N;
                for (int32_t i = 1; i <= N; ++i) {
                    Orders.partOrder[i] = static_cast<int16_t>(i);
                    Orders.partClass[i] = pass.partGroup[i];
                    pass.partStock[i] = 0;
                }
                Orders.partClassCount = Prob.PartGroupCount;
                Filler.ResetAttempt();
                // Holds back the first split until i reaches this threshold, which is taken from
                // the number of part groups that still have pieces.
                int32_t thetaP = Factorial(Prob.PartGroupCount - fig.emptyPartGroups);

                for (int32_t i = 0; i <= A && !levelDone && !stop; ++i) {
                    // The seed depends on the loop counters alone, so a part step draws the same
                    // numbers in each run, however many draws came before it. With p = 1, v = 5, t
                    // = 2 and i = 10 it is 119.
                    Random.setSeed(101 + p + v + t + i);
                    // The order of the operands matters. SplitPartClass changes the classes and
                    // may run only once i has reached thetaP; the test against 25555 comes after
                    // it and stops the growth of the threshold, not the split.
                    if (Prob.PartGroupCount >= 2 && Options.DiffPieces != 1 && i >= thetaP &&
                        Orders.SplitPartClass() && thetaP < 25555) {
                        // The wait for the next split grows with the classes: from 6, with 4
                        // classes and no empty group, it becomes 6 * 2.5 = 15, and with 5 classes
                        // 15 * 3.5 = 52.5, rounded to 52. The max below keeps it from falling to
                        // 0.
                        thetaP = static_cast<int32_t>(
                            std::nearbyint(thetaP * (Orders.partClassCount - fig.emptyPartGroups - 1.5)));
                        thetaP = std::max(thetaP, 1);
                    }
                    ApplyPartMove(Orders, fig.moveVariant, i, pv);

                    // Stock classes go back to the plain groups at each part step, and stocks
                    // beyond the active ones get class 0. The loop runs over positions but writes
                    // by item, and it leaves the stock order itself as the last moves made it.
                    for (int32_t pos = 1; pos <= pass.stockCount; ++pos) {
                        const int32_t s = Orders.stockOrder[pos];
                        Orders.stockClass[s] = pos > fig.activeStockCount ? int16_t(0) : pass.stockGroup[s];
                    }
                    Orders.stockClassCount = Prob.StockGroupCount;
                    // The stock side follows the same splitting rule as the parts, except that its
                    // threshold starts afresh at each part step.
                    int32_t thetaS = Factorial(Prob.StockGroupCount - fig.idleStockGroups);

                    for (int32_t j = 0; j <= B; ++j) {
                        if (Prob.StockGroupCount >= 2 && Options.DiffStocks != 1 && j >= thetaS &&
                            Orders.SplitStockClass() && thetaS < 25555) {
                            thetaS = static_cast<int32_t>(std::nearbyint(
                                thetaS * (Orders.stockClassCount - fig.idleStockGroups - 1.5)));
                            thetaS = std::max(thetaS, 1);
                        }
                        ApplyStockMove(Orders, j, Options.DiffStocks, Options.CostMode, pv);

                        ++evaluations;
                        ++Developer.SearchEvaluations;
                        TickProgress();
                        Filler.Run(tau, k);

                        const FillTotals& ft = Filler.Totals;
                        CriterionTerms terms = context.base;
                        terms.pieceLength = static_cast<double>(ft.pieceLength) + context.keptPieceLength;
                        terms.waste = static_cast<double>(ft.waste) + context.keptWaste;
                        terms.cost = static_cast<double>(ft.cost) + context.keptCost;
                        terms.stocksUsed = static_cast<double>(ft.stocksUsed) + context.keptStocks;
                        terms.reusableSum = static_cast<double>(ft.reusableSum) + context.keptReusable;
                        // Without a last stock both terms keep their defaults, so the filler's
                        // last-stock figures do not enter the criterion.
                        if (Records.BestTotals.lastStock > 0) {
                            terms.lastWaste = static_cast<double>(ft.lastWaste);
                            terms.lastPieceLength = static_cast<double>(ft.lastPieceLength);
                        }
                        // Building the layouts for each candidate is extra work, done only when
                        // saw cuts or incomplete bundles enter the criterion.
                        if (needLayouts) {
                            const LayoutView view = Layout.passView();
                            int32_t layouts = 0, cuts = 0;
                            Layout.BuildStockResults(
                                view, Options.ReduceLays > 0, false, Records.BestTotals.lastStock,
                                remainderOfBundles ? &Records.Kept : nullptr,
                                remainderOfBundles ? &Records.KeptTotals : nullptr, layouts, cuts);
                            terms.sawCuts = cuts;
                            if (terms.countBundles)
                                terms.incompleteBundles = Layout.CountIncompleteBundles(
                                    view, layouts, Records.BestTotals.lastStock);
                        }
                        const CriterionValue value = CandidateCriterion(terms);
                        // BestTotals is overwritten by each candidate, better or not; the best so
                        // far is in Saved. The criterion has to be stored here before
                        // SaveSearchState is given these totals.
                        Records.BestTotals.criterion = value.criterion;
                        Records.BestTotals.utilization = value.utilization;
                        const int32_t pieces = ft.piecesPlaced + ft.lastPieces;
                        // With k = 1, 40 pieces beat a saved 38 even at a lower criterion. At
                        // equal counts the criterion must be strictly higher, so the earlier of
                        // two level candidates stays.
                        const bool better = piecesFirst && pieces != savedPieces
                                                ? pieces > savedPieces
                                                : value.criterion > Saved.criterion;
                        if (better) {
                            SaveSearchState(Saved, Records.BestTotals, Filler.Totals, pass.partStock, N,
                                            Orders);
                            savedPieces = pieces;
                        }

                        // The stop tests come after the save, so at least one candidate has been
                        // rated when the search ends, and the one in hand is not lost.
                        if (Options.AbortSwitch && Progress.AbortRequested) {
                            stop = true;
                            break;
                        }
                        // The count runs on across attempts while timeEvery is set anew for each,
                        // so the limit is noticed only at the next multiple and can be overrun by
                        // the candidates in between.
                        if (timed && evaluations % timeEvery == 0 &&
                            TimeMs() - Driver.StartMs >= Options.TimeLimitMs) {
                            stop = true;
                            break;
                        }
                        // With no part or no stock left in the order, the remaining steps and
                        // tolerances of this level are skipped; the next level refills both
                        // orders.
                        if (Orders.partOrderCount <= 0 || Orders.stockOrderCount <= 0) {
                            levelDone = true;
                            break;
                        }
                    }
                }
            }
        }
    }

    // The best candidate, in real lengths, with its layouts and totals.
    if (Saved.utilization > 0)
        RestoreSearchState(Saved, Records.BestTotals, Filler.Totals, pass.partStock, N, Orders);
    // Has to wait until the search is over, since the candidates were filled and compared on the
    // lengths as they stood before this call.
    UnfoldGaps(Prob, Options);
    const LayoutView view = Layout.passView();
    const PassLists* kept = remainderOfBundles ? &Records.Kept : nullptr;
    const TSolutionTotals* keptTotals = remainderOfBundles ? &Records.KeptTotals : nullptr;
    int32_t last = Records.BestTotals.lastStock;
    int32_t count = 0, cuts = 0;
    // This first build supplies the layout count that the renumbering needs.
    Layout.BuildStockResults(view, true, false, last, kept, keptTotals, count, cuts);
    Layout.CheckStockResults(view, last, true, 0, count);
    Layout.RenumberLayouts(view, count, last);
    Layout.SortLayoutVariants(view, false);
    // Renumbering and sorting change the layouts, so they are built once more, and the second
    // check is given the first count to hold the new one against.
    const int32_t expectedLayouts = count;
    Layout.BuildStockResults(view, true, false, last, kept, keptTotals, count, cuts);
    Layout.CheckStockResults(view, last, true, expectedLayouts, count);
    Records.BestTotals.lastStock = last;
    // Layouts and cuts come from the second build, which matches the final order; the totals are
    // computed after it for the same reason.
    Records.BestTotals.layouts = count;
    Records.BestTotals.sawCuts = cuts;
    Layout.ComputeTotals(Records.BestTotals, view, k > 1, false, last);
    Filler.CheckRunningTotals(k >= 2);
}

} // namespace engine
