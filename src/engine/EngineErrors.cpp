/*
 * Turns error codes into fixed texts and runs the error reporter. A report keeps the first code of
 * the call in Errors.Code, shows a box when the message switch is on and, if it is fatal or has a
 * code, closes the progress window. CheckCalcCounters sends the positive check counters through
 * the same reporter as codes above err::CalcCheckBase, so an error reported before it stays the
 * code of the call.
 */
#include "engine/EngineErrors.h"

#include "engine/Engine.h"

namespace engine {

const char* EngineErrorText(int32_t code)
{
    switch (code) {
    case err::StockIndexRange:
        return "Stock array index out of range";
    case err::PartIndexRange:
        return "Part array index out of range";
    case err::StockIndexDiff:
        return "Stock array index difference";
    case err::PartIndexDiff:
        return "Part array index difference";
    case err::StockLengthData:
        return "Stock Length array data error";
    case err::PartLengthData:
        return "Part Length array data error";
    case err::StockCostData:
        return "Stock Cost array data error";
    case err::PartMarkData:
        return "Part MarkID array data error";
    case err::StockQtyData:
        return "Stock Quantity array data error";
    case err::PartQtyData:
        return "Part Quantity array data error";
    case err::NoStocks:
        return "No any suitable stocks defined,\ror Gripping/End-zone is too long";
    case err::NoParts:
        return "No any parts defined";
    case err::TooManyStockGroups:
        return "Too many stock groups";
    case err::TooManyPartGroups:
        return "Too many part groups";
    case err::TooManyStockItems:
        return "Too many stock items";
    case err::TooManyPartItems:
        return "Too many part items";
    case err::StockLengthSum:
        return "Stock length sum exceeds limit";
    case err::PartLengthSum:
        return "Part length sum exceeds limit";
    case err::StockCostSum:
        return "Stock cost sum exceeds limit";
    case err::NoPartsFit:
        return "No parts fit in any stock";
    case err::EndGapTooLong:
        return "End Gap exceeds stock length";
    case err::BundleAbovePartQty:
        return "Stock bundle exceeds part Qty";
    case err::OptionSettings:
        return "Error Opt.Settings";
    case err::StockSizeRange:
        return "Wrong stock Size range";
    case err::StockCostRange:
        return "Wrong stock Cost range";
    case err::RangeMismatch:
        return "Stock vs Cost range mismatch";
    case err::StageListBase:
    case err::StagePartQty:
    case err::StagePartItems:
    case err::StageStockQty:
    case err::StageStockItems:
    case err::StageStockSum:
    case err::StagePartSum:
    case err::StageCostSum:
    case err::PartGrouping:
    case err::StockGrouping:
        return "Calc.Error";
    case err::CriterEstimate:
        return "CriterEst?";
    default:
        // Counter codes have no case of their own: 101 to 150 share one text, while 100, 151 and
        // other unlisted numbers give an empty string.
        return code > err::CalcCheckBase && code <= err::CalcCheckBase + CheckCounterCount ? "Calc.Check"
                                                                                           : "";
    }
}

void Engine::ReportEngineError(bool fatal, int32_t code, const std::string& text)
{
    // Later codes can still get their box, but they do not replace the first one.
    if (code != 0 && Errors.Code == 0)
        Errors.Code = code;
    // Code 12 with its own text reads: Vela: No any parts defined (#12).
    if (Errors.MessageSwitch) {
        std::string box = "Vela: " + text + " (#" + std::to_string(code) + ").";
        if (fatal)
            box += "\rClose program (Unit)";
        host_.showMessage(MessageKind::Error, box);
    }
    // A report that is not fatal and has code 0 is a mere message; the progress window stays open.
    if (fatal || code != 0)
        CloseProgress();
    // A fatal report used to end the hosting program; now it only ends the call, through the
    // kept code. A fatal report without a code keeps the call failing all the same.
    if (fatal && Errors.Code == 0)
        Errors.Code = err::CriterEstimate;
}

void Engine::CheckCalcCounters()
{
    if (!Errors.CounterSwitch)
        return;
    int64_t sum = 0;
    // Negative counters are left out here and below, so they cannot cancel a positive one.
    for (int i = 1; i <= CheckCounterCount; ++i)
        if (Errors.CheckCounters[i] > 0)
            sum += Errors.CheckCounters[i];
    if (sum <= 0)
        return;
    // Reporting goes in rising order: with counters 19 and 22 positive and no earlier error, the
    // call ends with code 119.
    for (int i = 1; i <= CheckCounterCount; ++i)
        if (Errors.CheckCounters[i] > 0)
            ReportEngineError(false, err::CalcCheckBase + i, "Calc.Check");
}

} // namespace engine
