#pragma once

// The stock range scan: one stock size (and cost) per step of a range, each step solved with a
// single stock group through OptimizeGroups at lowered intensity; the best steps are re-solved
// one level higher per sweep, and the best one is solved last so that the block describes it.

#include "engine/ExchangeBlock.h"

#include <array>
#include <cstdint>

namespace engine {

class Engine;

// Entries 1..1002; entry 1 is the best.
constexpr int BestStepTableSize = 1002;
// More increments than this are refused.
constexpr int32_t RangeIncrementLimit = 1000;

struct BestStepTable {
    std::array<int32_t, BestStepTableSize + 1> criterion{};
    std::array<int32_t, BestStepTableSize + 1> length{};
    std::array<int32_t, BestStepTableSize + 1> cost{};
    // Pieces the step's plan cuts and what its stock costs, the last stock included.
    std::array<int32_t, BestStepTableSize + 1> piecesCut{};
    std::array<int64_t, BestStepTableSize + 1> planCost{};
};

// What a solved step brings to the table.
struct StepOutcome {
    int32_t criterion = 0;
    int32_t length = 0;
    int32_t cost = 0;
    int32_t piecesCut = 0;
    int64_t planCost = 0;
};

struct StockRangeValues {
    int32_t SizeMax = 0, SizeInc = 0, SizeMin = 0;
    int32_t CostMax = 0, CostInc = 0, CostMin = 0;
    int32_t Increments = 0; // (SizeMax - SizeMin) div SizeInc
};

// Reads the ranges from elements 1..3 of the stock arrays and reduces the arrays to one group
// (check value moved to element 2). Returns 0 or the error code (51 also for a size increment
// below 1, 52 also for a cost increment of 0 in a cost range).
int32_t ReadStockRange(ExchangeBlock& b, StockRangeValues& r);

// Intensity of the first sweep: one level less for each of 17, 52, 152 and 502 steps reached.
int32_t LoweredIntensity(int32_t intensity, int32_t steps);

class StockRangeScan {
public:
    explicit StockRangeScan(Engine& engine);

    // Runs the scan on b; the result values and arrays are those of the final run.
    void Run(ExchangeBlock& b);

    // Stock items a step of this length gets: the estimate of the pieces' need (factor 1.4),
    // kept within 1..5000.
    int32_t StepQuantity(const ExchangeBlock& b, int32_t length) const;
    // Whether one stock of this length holds every piece kind on its own.
    static bool HoldsEveryPiece(const ExchangeBlock& b, int32_t length);

    StockRangeValues Range;
    BestStepTable Best;
    int32_t Steps = 0;            // N
    int32_t FirstIntensity = 0;   // lowered Intensity of the first sweep
    int32_t FirstSweepSolved = 0; // steps of the first sweep that were solved
    int32_t TableSize = 0;        // C
    int32_t Filled = 0;           // meaningful entries of Best
    int32_t SweepsDone = 0;
    // Costs are ranged and the caller optimizes cost: steps rank by the pieces they cut, then by
    // the cheaper plan, then by criterion. Otherwise by criterion alone (each step has one stock
    // group, so its own run never weighs cost).
    bool RankByCost = false;

private:
    bool RunStep(ExchangeBlock& b, int32_t length, int32_t cost, int32_t intensity);
    static StepOutcome Outcome(const ExchangeBlock& b, int32_t length, int32_t cost);
    // 1 when the outcome ranks above table entry i, 0 when level with it, -1 below.
    int Compare(const StepOutcome& v, int32_t i) const;
    void InsertBestStep(int32_t solved, const StepOutcome& v, int32_t prefShort);
    void OpenRangeWait(const ExchangeBlock& b);
    void ShowRangeProgress(int32_t step, int32_t entries, int32_t levels);
    void CloseRangeWait();

    Engine& engine_;
    bool windowOpen_ = false;
    double startMs_ = 0;
};

// The engine entry for Range mode: the arguments of OptimizeGroups, with the ranges in the stock
// arrays; element 1 of the stock arrays keeps the final run's size, cost and quantity.
void ScanStockRange(Engine& engine, ExchangeBlock& b);

} // namespace engine
