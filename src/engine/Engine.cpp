// The two engine entries and the calling order they share.

#include "engine/Engine.h"

#include <cmath>
#include <exception>
#include <string>
#include <type_traits>

namespace engine {

namespace {

// The check value written after every result array; any input check values, however large,
// wrap rather than overflow.
int32_t checkSum(int32_t stock, int32_t part)
{
    // The sum is taken modulo 2^32 and then read back as signed, so 2147483647 + 1 gives
    // -2147483648.
    return static_cast<int32_t>(static_cast<uint32_t>(stock) + static_cast<uint32_t>(part));
}

} // namespace

Engine::Engine(EngineHost& host) : host_(host)
{
    // Both members tie Signals to this object: a pointer to Errors and a lambda that captures
    // this. The engine therefore has to stay at one address, which the deleted copy operations
    // ensure.
    Signals.errors = &Errors;
    Signals.report = [this](int32_t code) { ReportEngineError(false, code, EngineErrorText(code)); };
}

// Has to run before CheckEngineOptions, which fills Options from the caller's arguments; a later
// call would wipe them again. Errors.Code and Track are not touched here, so RunCall resets those
// itself.
void Engine::SetEngineDefaults()
{
    Defaults = EngineDefaults{};
    // MultiViewSwitch is not reset between calls, so it is applied again after the defaults have
    // been replaced.
    Defaults.MultiTaskDisplay = MultiViewSwitch;
    Options = WorkingOptions{};
    Errors.CounterSwitch = true;
    Errors.CheckCounters.fill(0);
    Driver = DriverState{};
    Developer = DeveloperFigures{};
    TrackTimeText.clear();
}

// Leaves Options and Track.RestoreTarget alone, since the options check has already filled them
// when this runs.
void Engine::ClearWorkingTables()
{
    Prob.clear();
    Records.ResetRunState(true);
    Layout.ResetRunState();
}

void Engine::WriteFinalSolution(ResultTarget& out)
{
    const TSolutionTotals& t = Records.FinalTotals;
    EngineResults& r = out.values;
    // Fractions travel as integers scaled by 100000, so a criterion of 0.98765 is returned as
    // 98765.
    r.ResCriterion = roundToInt32(t.criterion * 100000);
    r.ResUtilization = roundToInt32(t.utilization * 100000);
    r.ResStocksUsed = t.stocksUsed;
    r.ResPiecesCut = t.piecesPlaced;
    r.ResStockLength = t.stockLength;
    r.ResWaste = t.waste;
    r.ResCost = t.cost;
    // Stock number 0 means that there is no last stock, and it is passed on as 0 instead of being
    // looked up.
    r.ResLastStock = t.lastStock > 0 ? Prob.StockItemCaller[static_cast<std::size_t>(t.lastStock)] : 0;
    r.ResLastPieces = t.lastPieces;
    r.ResLastLength = t.lastLength;
    r.ResLastWaste = t.lastWaste;
    r.ResLastCost = t.lastCost;
    r.ResLayRows = t.resultRows;
    r.ResLayouts = t.layouts;
    r.ResCuts = t.sawCuts;
    // The final tables are in the engine's item order; the caller reads its own numbers.
    for (int i = 1; i <= Prob.PartItemCount; ++i) {
        // Both the index and the value are translated. If item 3 has caller number 7 and lies on
        // stock 2 with caller number 5, PartItemStock[7] becomes 5. A part without a stock gets 0.
        const int16_t s = Records.FinalPartStock[static_cast<std::size_t>(i)];
        out.PartItemStock[static_cast<std::size_t>(Prob.PartItemCaller[i])] =
            s > 0 ? Prob.StockItemCaller[static_cast<std::size_t>(s)] : int16_t(0);
    }
    for (int i = 1; i <= Prob.StockItemCount; ++i) {
        const auto c = static_cast<std::size_t>(Prob.StockItemCaller[i]);
        out.StockItemLayout[c] = Records.FinalStockLayout[static_cast<std::size_t>(i)];
        out.StockItemVariant[c] = Records.FinalStockVariant[static_cast<std::size_t>(i)];
        out.StockItemPieces[c] = Records.FinalStockPieces[static_cast<std::size_t>(i)];
        out.StockItemWaste[c] = Records.FinalStockWaste[static_cast<std::size_t>(i)];
    }
}

void Engine::WriteDeveloperFigures()
{
    if (!host_.developerMode())
        return;
    // RunCall calls this before its own error test, so a failed run replaces the figures with
    // placeholders.
    if (Errors.Code != 0) {
        host_.setDeveloperFigures("0", "?", "?");
        return;
    }
    const std::string iterations =
        std::to_string(Developer.SearchEvaluations) + "\t" +
        std::to_string((Developer.CappedPartSteps + 1) * (Developer.CappedStockSteps + 1)) + "\t" +
        std::to_string(Developer.PartSteps * Developer.StockSteps);
    host_.setDeveloperFigures(CriterionText(Records.FinalTotals.criterion), iterations, TrackTimeText);
}

// Runs one call for either block type. The steps report trouble through Errors.Code, and failed()
// is asked after each stage that may set it; the if constexpr branches keep each form from
// touching arrays that only the other has.
template <typename Block> void Engine::RunCall(Block& b)
{
    constexpr bool isGroupForm = std::is_same_v<Block, ExchangeBlock>;

    // 1. Message switch and argument listings (before any check).
    Errors.MessageSwitch = b.ErrorMsgs != 0;
    if (b.ErrorMsgs >= 2) {
        if constexpr (isGroupForm)
            ListArguments(b, &b, nullptr);
        else
            ListArguments(b, nullptr, &b);
    }
    // 2. Fresh error state, track and defaults.
    Errors.Code = 0;
    ResetTrack();
    SetEngineDefaults();
    Progress.AbortRequested = false;

    // Copies the code into the caller's block and closes the progress window, so a caller of this
    // lambda only has to return.
    auto failed = [&] {
        if (Errors.Code == 0)
            return false;
        b.ErrorNumb = Errors.Code;
        CloseProgress();
        return true;
    };

    // 3. Options.
    if (!CheckEngineOptions(b, b) && failed())
        return;
    // 4.-5. The arrays, then the check value that follows the last element of each.
    int32_t check = 0;
    if constexpr (isGroupForm) {
        if (!CheckEngineArrays(b) && failed())
            return;
        // Taken from the input arrays up front, then written behind each result array by frame()
        // at the end.
        check = checkSum(b.StockGrLth.checkValue(), b.PartGrLth.checkValue());
    } else {
        if (!CheckEngineItemArrays(b) && failed())
            return;
        check = checkSum(b.StockLength.checkValue(), b.PartLength.checkValue());
    }

    // 6.-9. Progress window, working tables, expansion, grouping and validation.
    OpenProgress();
    ClearWorkingTables();
    if constexpr (isGroupForm)
        ExpandGroups(b);
    else
        TakeItemArrays(b);
    // The preparation steps return nothing, so an error in them shows only in Errors.Code.
    if (failed())
        return;
    CheckEngineInput();
    if (failed())
        return;

    // 10.-12. The driver.
    RunOptimizer();
    WriteDeveloperFigures();
    if (failed())
        return;

    // 13. Results in the caller's item numbering, with counts and check values.
    ResultTarget out{
        b, b.PartItemStock, b.StockItemLayout, b.StockItemVariant, b.StockItemPieces, b.StockItemWaste};
    WriteFinalSolution(out);
    b.ResSpare1 = 0;
    b.ResSpare2 = 0;
    b.ResSpare3 = 0;
    // These counts come from the prepared problem, so in the group form they are numbers of single
    // items, not of groups.
    const int stocks = Prob.StockItemCount;
    const int pieces = Prob.PartItemCount;
    auto frame = [check](auto& array, int count) { FrameArray(array, count, check); };
    if constexpr (isGroupForm) {
        frame(b.StockItemGroup, stocks);
        frame(b.PartItemGroup, pieces);
    }
    frame(b.PartItemStock, pieces);
    frame(b.StockItemLayout, stocks);
    frame(b.StockItemVariant, stocks);
    frame(b.StockItemPieces, stocks);
    frame(b.StockItemWaste, stocks);

    // 14.
    CloseProgress();
}

void Engine::OptimizeGroups(ExchangeBlock& b)
{
    try {
        RunCall(b);
    } catch (const std::exception&) {
        // A broken internal invariant ends the call with a code; the engine never raises.
        ReportEngineError(false, err::StageListBase, EngineErrorText(err::StageListBase));
        // ReportEngineError keeps the first non-zero code, so an error reported before the
        // exception is the one returned here, not necessarily StageListBase.
        b.ErrorNumb = Errors.Code;
        CloseProgress();
    }
}

void Engine::OptimizeItems(ItemExchangeBlock& b)
{
    try {
        RunCall(b);
    } catch (const std::exception&) {
        ReportEngineError(false, err::StageListBase, EngineErrorText(err::StageListBase));
        b.ErrorNumb = Errors.Code;
        CloseProgress();
    }
}

} // namespace engine
