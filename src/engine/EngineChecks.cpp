/*
 * Checks the caller's options and arrays before any of them are used, and can list them in message
 * boxes. The option check tests every range first, then converts the values into the engine's
 * working options and takes the restore target out of the result fields. The two array checks
 * share one helper: they compare counts first and scan the data only when the counts agree.
 * Failures go through ReportEngineError, which keeps the first code, and the check returns false.
 */
#include "engine/EngineChecks.h"

#include "engine/Engine.h"

#include <string>

namespace engine {

namespace {

// Both ends are included.
bool inRange(int32_t v, int32_t lo, int32_t hi)
{
    return v >= lo && v <= hi;
}

// Starts at element 0, although the data scans start at 1, so the listing also shows what the
// caller passed in front of the data.
template <typename Array> std::string firstElements(const Array& a)
{
    std::string s;
    for (int i = 0; i <= 5; ++i)
        s += std::to_string(a[i]) + ", ";
    return s + "...";
}

// Array check shared by both forms: counts, then the data scans in order.
struct ArrayCheck {
    Engine& engine;
    bool failed = false;

    // Does not stop the check by itself. Several count errors can be reported in one call, and the
    // failed flag remembers that there was at least one.
    void report(int32_t code)
    {
        engine.ReportEngineError(false, code, EngineErrorText(code));
        failed = true;
    }

    // The first element of a[1..n] below `lowest` ends the check with `code`.
    template <typename Array> bool scan(const Array& a, int n, int32_t lowest, int32_t code)
    {
        for (int i = 1; i <= n; ++i)
            if (a[i] < lowest) {
                report(code);
                return false;
            }
        return true;
    }
};

} // namespace

// Nothing is stored until all ranges have passed, so a rejected call leaves Options at its
// defaults and the caller's result fields unchanged.
bool Engine::CheckEngineOptions(EngineArgs& a, EngineResults& restore)
{
    const bool ok = inRange(a.CostOptim, 0, 1) && inRange(a.IgnoreLast, 0, 1) && inRange(a.LayByMark, 0, 1) &&
                    inRange(a.PrefShort, -5, 5) && inRange(a.ReduceLays, 0, 6) &&
                    inRange(a.Intensity, 0, 10) && inRange(a.IterMult, 1, 100) &&
                    inRange(a.OptimTime, 0, 55555) && inRange(a.DiffStocks, 0, 10) &&
                    inRange(a.DiffPieces, 0, 100) && inRange(a.MaxPieces, 0, 100) &&
                    inRange(a.StockBundle, 0, 100) && a.ReusLength >= 0 && a.ReusAbility >= 0 &&
                    a.GapItIt >= 0 && a.GapItEnd >= 0 && a.GapGripEnd >= 0 && a.RunMsgMode >= -1;
    if (!ok) {
        ReportEngineError(false, err::OptionSettings, EngineErrorText(err::OptionSettings));
        return false;
    }
    WorkingOptions& o = Options;
    o.CostMode = a.CostOptim != 0;
    o.SetAside = a.IgnoreLast != 0;
    o.PrefShort = a.PrefShort;
    o.ReduceLays = a.ReduceLays;
    o.Intensity = a.Intensity;
    // Seconds become milliseconds in floating point: 30 gives 30000.
    o.TimeLimitMs = a.OptimTime * 1000.0;
    o.DiffStocks = a.DiffStocks;
    o.DiffPieces = a.DiffPieces;
    o.MaxPieces = a.MaxPieces;
    o.StockBundle = a.StockBundle;
    o.ReusLength = a.ReusLength;
    // A percentage becomes a factor, so 25 gives 0.25. The check sets no upper limit, so values
    // over 100 give a factor above 1.
    o.ReusFactor = a.ReusAbility * 0.01;
    o.GapItIt = a.GapItIt;
    o.GapItEnd = a.GapItEnd;
    o.GapGripEnd = a.GapGripEnd;
    // With IterMult 10 the factor is 0.02, and a StockBundle of 2 or more raises it to 0.1. Over
    // the whole permitted range it runs from 0.002 to 1.
    o.IterFactor = a.IterMult * 0.002;
    if (a.StockBundle > 1)
        o.IterFactor *= 5;
    o.MarkMode = a.LayByMark != 0;
    // Modes -1 and 0 turn both switches off, 1 turns on progress only, and 2 or more turns on
    // progress and abort.
    o.ProgressSwitch = a.RunMsgMode > 0;
    o.AbortSwitch = a.RunMsgMode > 1;

    // These result fields also serve as input: the caller passes the figures of an earlier
    // solution in them, and RecordStage reports when a stage reproduces that target. They are read
    // before being zeroed, because RunCall passes the same block for both parameters. If the call
    // fails later, they stay 0.
    TrackEntry& t = Track.RestoreTarget;
    t.utilization = restore.ResUtilization;
    t.stocks = restore.ResStocksUsed;
    t.pieces = restore.ResPiecesCut;
    t.cost = restore.ResCost;
    t.layouts = restore.ResLayouts;
    t.cuts = restore.ResCuts;
    restore.ResUtilization = 0;
    restore.ResStocksUsed = 0;
    restore.ResPiecesCut = 0;
    restore.ResCost = 0;
    restore.ResLayouts = 0;
    restore.ResCuts = 0;
    return true;
}

// An array without elements is an error on either side, so the later steps can rely on at least
// one stock group and one part group.
bool Engine::CheckEngineArrays(const ExchangeBlock& b)
{
    ArrayCheck c{*this};
    const int n = b.StockGrLth.count();
    const int m = b.PartGrLth.count();
    if (n < 1)
        c.report(err::StockIndexRange);
    if (m < 1)
        c.report(err::PartIndexRange);
    if (n > StockGroupLimit)
        c.report(err::StockIndexRange);
    if (m > PartGroupLimit)
        c.report(err::PartIndexRange);
    if (n != b.StockGrQty.count() || n != b.StockGrCst.count())
        c.report(err::StockIndexDiff);
    if (m != b.PartGrQty.count() || m != b.PartGrMrkID.count())
        c.report(err::PartIndexDiff);
    // The scans below index every array up to n or m, so they must not start while the counts
    // differ.
    if (c.failed)
        return false;
    // The && chain stops at the first bad array, so one data error at most is reported. Lengths
    // must be at least 1, while costs, marks and quantities may be 0.
    return c.scan(b.StockGrLth, n, 1, err::StockLengthData) &&
           c.scan(b.PartGrLth, m, 1, err::PartLengthData) && c.scan(b.StockGrCst, n, 0, err::StockCostData) &&
           c.scan(b.PartGrMrkID, m, 0, err::PartMarkData) && c.scan(b.StockGrQty, n, 0, err::StockQtyData) &&
           c.scan(b.PartGrQty, m, 0, err::PartQtyData);
}

// Here each element is a single item, so there are no quantities to check, and stocks and parts
// share the same limit.
bool Engine::CheckEngineItemArrays(const ItemExchangeBlock& b)
{
    ArrayCheck c{*this};
    const int n = b.StockLength.count();
    const int m = b.PartLength.count();
    if (n < 1)
        c.report(err::StockIndexRange);
    if (m < 1)
        c.report(err::PartIndexRange);
    if (n > ItemLimit)
        c.report(err::StockIndexRange);
    if (m > ItemLimit)
        c.report(err::PartIndexRange);
    if (n != b.StockCost.count())
        c.report(err::StockIndexDiff);
    if (m != b.PartMarkID.count())
        c.report(err::PartIndexDiff);
    if (c.failed)
        return false;
    return c.scan(b.StockLength, n, 1, err::StockLengthData) &&
           c.scan(b.PartLength, m, 1, err::PartLengthData) && c.scan(b.StockCost, n, 0, err::StockCostData) &&
           c.scan(b.PartMarkID, m, 0, err::PartMarkData);
}

// RunCall calls this before any check, so the values appear just as received, even when they are
// out of range. It passes the pointer for its own block form and null for the other.
void Engine::ListArguments(const EngineArgs& a, const ExchangeBlock* groups, const ItemExchangeBlock* items)
{
    const std::pair<const char*, int32_t> scalars[] = {
        {"ErrorNumb:     ", a.ErrorNumb},   {"ErrorMsgs:     ", a.ErrorMsgs},
        {"CostOptim:     ", a.CostOptim},   {"IgnoreLast:    ", a.IgnoreLast},
        {"Intensity:     ", a.Intensity},   {"ReduceLays:    ", a.ReduceLays},
        {"PrefShort:     ", a.PrefShort},   {"DiffStocks:    ", a.DiffStocks},
        {"DiffPieces:    ", a.DiffPieces},  {"MaxPieces:     ", a.MaxPieces},
        {"StockBundle:   ", a.StockBundle}, {"ReusLength:    ", a.ReusLength},
        {"ReusAbility:   ", a.ReusAbility}, {"GapItIt:       ", a.GapItIt},
        {"GapItEnd:      ", a.GapItEnd},    {"GapGripEnd:    ", a.GapGripEnd},
        {"OptimTime:     ", a.OptimTime},   {"IterMult:      ", a.IterMult},
        {"LayByMark:     ", a.LayByMark},   {"RunMsgMode:    ", a.RunMsgMode},
    };
    std::string text = "DLL input arguments received: \r\r";
    // Puts the line break between entries, so that none follows the last one.
    bool first = true;
    for (const auto& [label, value] : scalars) {
        if (!first)
            text += "\r";
        first = false;
        text += label + std::to_string(value);
    }
    host_.showMessage(MessageKind::Information, text);

    text = "DLL input array data[0,1,2,3,4,5...] received:\r\r";
    if (groups) {
        text += "StockGrLth:  " + firstElements(groups->StockGrLth) + "\r";
        text += "StockGrCst:  " + firstElements(groups->StockGrCst) + "\r";
        text += "StockGrQty:  " + firstElements(groups->StockGrQty) + "\r";
        text += "PartGrLth:    " + firstElements(groups->PartGrLth) + "\r";
        text += "PartGrMrkID: " + firstElements(groups->PartGrMrkID) + "\r";
        text += "PartGrQty:    " + firstElements(groups->PartGrQty);
    } else if (items) {
        text += "StockLength:  " + firstElements(items->StockLength) + "\r";
        text += "StockCost:   " + firstElements(items->StockCost) + "\r";
        text += "PartLength:    " + firstElements(items->PartLength) + "\r";
        text += "PartMarkID:  " + firstElements(items->PartMarkID);
    }
    // The array data goes into a second box, shown after the one with the scalar arguments.
    host_.showMessage(MessageKind::Information, text);
}

} // namespace engine
