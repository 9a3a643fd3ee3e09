#pragma once

// Fixed 1-based tables of the search components and the way they reach the error reporter.

#include "engine/EngineErrors.h"
#include "engine/Problem.h"
#include "engine/ValueLimit.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>

namespace engine {

// Remainder of a stock that has not been filled yet.
constexpr int32_t kFreeRemainder = ValueLimit;
// Sums that could pass 32 bits are computed in 64 bits and compared with this.
constexpr int64_t kSumLimit = ValueLimit;

// a / b rounded up, for a >= 0 and b > 0.
constexpr int64_t ceilDiv(int64_t a, int64_t b)
{
    return (a + b - 1) / b;
}

// v rounded to the nearest integer and held within 32 bits (NaN gives 0): a criterion in cost
// mode times 100000 can pass them.
inline int32_t roundToInt32(double v)
{
    if (std::isnan(v))
        return 0;
    const double r = std::nearbyint(v);
    if (r >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (r <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(r);
}

template <class T> using ItemTable = std::array<T, ItemTableSize>;
template <class T> using PartGroupTable = std::array<T, PartGroupTableSize>;
template <class T> using StockGroupTable = std::array<T, StockGroupTableSize>;

// Internal check counters and error codes of the search components. The engine wires `report`
// to its reporter; without it the first code is kept in the error state.
struct EngineSignals {
    ErrorState* errors = nullptr;
    std::function<void(int32_t code)> report;

    void raise(int counter)
    {
        if (errors && counter >= 1 && counter <= CheckCounterCount)
            ++errors->CheckCounters[counter];
    }
    void fail(int32_t code)
    {
        if (report)
            report(code);
        else if (errors && errors->Code == 0)
            errors->Code = code;
    }
    bool failed() const { return errors && errors->Code != 0; }
};

} // namespace engine
