#include "engine/EngineErrors.h"

#include "engine/Engine.h"

namespace engine {

const char* EngineErrorText(int32_t code)
{
    switch (code) {
    case 1:
        return "Stock array index out of range";
    case 2:
        return "Part array index out of range";
    case 3:
        return "Stock array index difference";
    case 4:
        return "Part array index difference";
    case 5:
        return "Stock Length array data error";
    case 6:
        return "Part Length array data error";
    case 7:
        return "Stock Cost array data error";
    case 8:
        return "Part MarkID array data error";
    case 9:
        return "Stock Quantity array data error";
    case 10:
        return "Part Quantity array data error";
    case 11:
        return "No any suitable stocks defined,\ror Gripping/End-zone is too long";
    case 12:
        return "No any parts defined";
    case 13:
        return "Too many stock groups";
    case 14:
        return "Too many part groups";
    case 15:
        return "Too many stock items";
    case 16:
        return "Too many part items";
    case 17:
        return "Stock length sum exceeds limit";
    case 18:
        return "Part length sum exceeds limit";
    case 19:
        return "Stock cost sum exceeds limit";
    case 21:
        return "No parts fit in any stock";
    case 22:
        return "End Gap exceeds stock length";
    case 23:
        return "Stock bundle exceeds part Qty";
    case 25:
        return "Error Opt.Settings";
    case 51:
        return "Wrong stock Size range";
    case 52:
        return "Wrong stock Cost range";
    case 53:
        return "Stock vs Cost range mismatch";
    case 201:
    case 211:
    case 212:
    case 214:
    case 215:
    case 217:
    case 218:
    case 219:
    case 221:
    case 222:
        return "Calc.Error";
    case 202:
        return "CriterEst?";
    default:
        return code > err::CalcCheckBase && code <= err::CalcCheckBase + CheckCounterCount ? "Calc.Check"
                                                                                           : "";
    }
}

void Engine::ReportEngineError(bool fatal, int32_t code, const std::string& text)
{
    if (code != 0 && Errors.Code == 0)
        Errors.Code = code;
    if (Errors.MessageSwitch) {
        std::string box = "Vela: " + text + " (#" + std::to_string(code) + ").";
        if (fatal)
            box += "\rClose program (Unit)";
        host_.showMessage(MessageKind::Error, box);
    }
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
    for (int i = 1; i <= CheckCounterCount; ++i)
        if (Errors.CheckCounters[i] > 0)
            sum += Errors.CheckCounters[i];
    if (sum <= 0)
        return;
    for (int i = 1; i <= CheckCounterCount; ++i)
        if (Errors.CheckCounters[i] > 0)
            ReportEngineError(false, err::CalcCheckBase + i, "Calc.Check");
}

} // namespace engine
