#pragma once

// The engine's working option values, taken over from the exchange block after the option
// check.

#include <cstdint>

namespace engine {

struct WorkingOptions {
    bool CostMode = false; // CostOptim; the preparation turns it off for proportional costs
    bool SetAside = false; // IgnoreLast
    int32_t PrefShort = 0;
    int32_t ReduceLays = 0; // working copy; the preparation may set it to 0
    int32_t Intensity = 0;
    double TimeLimitMs = 0; // OptimTime x 1000; 0 = none
    int32_t DiffStocks = 0; // 0 = no limit (also when the limit cannot bind)
    int32_t DiffPieces = 0;
    int32_t MaxPieces = 0;
    int32_t StockBundle = 0;
    int32_t ReusLength = 0;
    double ReusFactor = 0; // ReusAbility x 0.01
    int32_t GapItIt = 0;
    int32_t GapItEnd = 0;
    int32_t GapGripEnd = 0;
    double IterFactor = 0;       // IterMult x 0.002, x 5 when StockBundle > 1
    bool MarkMode = false;       // LayByMark
    bool ProgressSwitch = false; // RunMsgMode > 0
    bool AbortSwitch = false;    // RunMsgMode > 1
};

} // namespace engine
