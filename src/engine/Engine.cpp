// The two engine entries and the calling order they share.

#include "engine/Engine.h"

#include <exception>
#include <string>
#include <type_traits>

namespace engine {

void Engine::SetEngineDefaults()
{
    Defaults = EngineDefaults{};
    Errors.CounterSwitch = true;
    Errors.CheckCounters.fill(0);
    Driver = DriverState{};
    Developer = DeveloperFigures{};
    TrackTimeText.clear();
}

void Engine::ClearWorkingTables()
{
    Prob.clear();
}

// Until the search exists a call ends here with no solution: the final totals are empty.
void Engine::RunOptimizer() {}

void Engine::WriteFinalSolution(ResultTarget& out)
{
    EngineResults& r = out.values;
    r.ResCriterion = 0;
    r.ResUtilization = 0;
    r.ResStocksUsed = 0;
    r.ResPiecesCut = 0;
    r.ResStockLength = 0;
    r.ResWaste = 0;
    r.ResCost = 0;
    r.ResLastStock = 0;
    r.ResLastPieces = 0;
    r.ResLastLength = 0;
    r.ResLastWaste = 0;
    r.ResLastCost = 0;
    r.ResLayRows = 0;
    r.ResLayouts = 0;
    r.ResCuts = 0;
    for (int i = 1; i <= Prob.PartItemCount; ++i)
        out.PartItemStock[i] = 0;
    for (int i = 1; i <= Prob.StockItemCount; ++i) {
        out.StockItemLayout[i] = 0;
        out.StockItemVariant[i] = 0;
        out.StockItemPieces[i] = 0;
        out.StockItemWaste[i] = 0;
    }
}

void Engine::WriteDeveloperFigures()
{
    if (!host_.developerMode())
        return;
    if (Errors.Code != 0) {
        host_.setDeveloperFigures("0", "?", "?");
        return;
    }
    const std::string iterations =
        std::to_string(Developer.SearchEvaluations) + "\t" +
        std::to_string((Developer.CappedPartSteps + 1) * (Developer.CappedStockSteps + 1)) + "\t" +
        std::to_string(Developer.PartSteps * Developer.StockSteps);
    host_.setDeveloperFigures(CriterionText(Driver.BestCriterion), iterations, TrackTimeText);
}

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
        check = b.StockGrLth.checkValue() + b.PartGrLth.checkValue();
    } else {
        if (!CheckEngineItemArrays(b) && failed())
            return;
        check = b.StockLength.checkValue() + b.PartLength.checkValue();
    }

    // 6.-9. Progress window, working tables, expansion, grouping and validation.
    OpenProgress();
    ClearWorkingTables();
    if constexpr (isGroupForm)
        ExpandGroups(b);
    else
        TakeItemArrays(b);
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
    const int stocks = Prob.StockItemCount;
    const int pieces = Prob.PartItemCount;
    auto frame = [check](auto& array, int count) {
        array[0] = static_cast<std::remove_reference_t<decltype(array[0])>>(count);
        array[static_cast<std::size_t>(count) + 1] =
            static_cast<std::remove_reference_t<decltype(array[0])>>(check);
    };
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
