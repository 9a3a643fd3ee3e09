#pragma once

// The fill: decodes a pair of orders into an assignment of part list items to stock list items
// and the running totals of the candidate. Lengths inside the fill are folded: every piece
// carries one kerf, every stock one kerf less the end trim.

#include "engine/EngineChecks.h"
#include "engine/Orders.h"
#include "engine/PassRecords.h"
#include "engine/Random.h"

namespace engine {

enum StockFillState : int16_t { StockFree = 0, StockClosed = 1, StockUsed = 2, StockFixed = 3 };

// Impossible fill states (a negative remainder, inconsistent counts) raise this counter.
constexpr int kFillStateCounter = 29;

class Fill {
public:
    // Per stock list item.
    ItemTable<int16_t> StockState{};
    ItemTable<int16_t> StockPieces{};
    ItemTable<int32_t> StockRemainder{};
    // Where the pieces of a stock filled in the current candidate stand in the placement record,
    // and its longest piece.
    ItemTable<int16_t> StockFirst{};
    ItemTable<int32_t> StockLongest{};

    FillTotals Totals; // running totals of the candidate, real lengths after a fill
    FillTotals Fixed;  // figures of the stocks fixed during the current attempt

    double Theta1 = 0.5;
    double Theta4 = 0.9;

    Fill(const Problem& problem, const WorkingOptions& options, PassRecords& records, OrderState& orders,
         RandomGenerator& random, EngineSignals& reporter)
        : prob_(problem), opt_(options), rec_(records), ord_(orders), random_(random), signals_(reporter)
    {
    }

    // Start of an attempt: every stock list item free, no fixed figures.
    void ResetAttempt();
    // Fills the stocks in stock order from the part order. tau < 0 never fixes a stock; k is the
    // bundle size of the pass.
    void Run(double tau, int32_t k);

    // The current stock's distinct part groups under DiffPieces: count when listed, -1 when the
    // list is full, else the group is appended and the new count returned.
    int32_t AddDistinctGroup(int32_t group);
    int32_t LongestPieceOfStock(int32_t stock) const;
    void DownsizeStocks();

    struct PickedStock {
        int32_t stock = 0;
        int32_t group = 0;
        int32_t pieces = 0;
        int32_t length = 0;
        int32_t remainder = 0;
        int32_t cost = 0;
        int32_t used = 0;
    };
    PickedStock PickLastStock() const;
    void SetAsideLastStock(const PickedStock& picked);
    int64_t SumReusableOffcuts() const;
    // Compares BestTotals (from the totals routine) with the running totals.
    void CheckRunningTotals(bool withQuantities);

private:
    struct Kind {
        int32_t group = 0;
        int32_t length = 0;
        int32_t count = 0; // run length
        int32_t start = 0; // working-list position of the run
    };
    struct Block {
        Kind kind[3];
        int32_t kinds = 0;
    };

    int32_t gripNeed(int32_t length, int32_t allowance) const { return length >= grip_ ? 0 : allowance; }
    bool distinctAccepts(const int32_t* groups, int n) const;
    void markGroupInUse(int32_t group);
    // The run of unplaced working-list items of one part group that starts at or after pos.
    Kind kindAt(int32_t pos, int32_t& next) const;
    bool findBlock(int32_t pos, int32_t avail, Block& block) const;
    void chooseCounts(const Block& block, int32_t stockPos, int32_t stockLength, int32_t counts[3]);
    void placeRun(const Kind& kind, int32_t count, int32_t stock);
    void place(int32_t item, int32_t stock);
    // Points the pieces of stock `from` (filled in this candidate) at stock `to`, or unplaces them.
    void reassignPieces(int32_t from, int32_t to);
    // Fills one stock; false when the run of identical stocks starting here is left unfilled
    // (only with runSkip).
    bool fillStock(int32_t pos, int32_t stock, int32_t group, bool runSkip);
    // Fills the free live stocks in stock order while pieces remain.
    void sweepStocks(double tau, bool runSkip);
    int32_t identicalRun(int32_t pos) const;
    void compactWorkingList();
    void fixStock(int32_t pos, int32_t stock, int32_t length, int32_t cost);

    const Problem& prob_;
    const WorkingOptions& opt_;
    PassRecords& rec_;
    OrderState& ord_;
    RandomGenerator& random_;
    EngineSignals& signals_;

    ItemTable<int16_t> work_{};
    int32_t workCount_ = 0;
    ItemTable<int16_t> placed_{}; // part items in the order they were placed in this candidate
    int32_t placedCount_ = 0;
    PartGroupTable<int32_t> tried_{};
    int32_t stamp_ = 0;
    PartGroupTable<int16_t> distinct_{};
    int32_t distinctCount_ = 0;
    StockGroupTable<bool> groupInUse_{};
    int32_t groupsInUse_ = 0;
    StockGroupTable<std::array<int16_t, 3>> lastBlock_{};
    // Downsizing: live stocks by group (group g ends at groupStart_[g]) and the used stocks.
    ItemTable<int16_t> byGroup_{};
    ItemTable<int16_t> used_{};
    StockGroupTable<int32_t> groupStart_{};

    // Per-fill working values.
    int32_t grip_ = 0;      // Z
    int32_t remainder_ = 0; // of the stock being filled
    int32_t allowance_ = 0; // grip allowance of the stock being filled
    int32_t pieces_ = 0;
};

struct IterationBudget {
    int32_t partSteps = 0;    // part step bound
    int32_t stockSteps = 0;   // stock step bound
    int64_t rawPartSteps = 0; // A and B before the caps
    int64_t rawStockSteps = 0;
};

// Part and stock step bounds of a level: iterFactor IterMult x 0.002 (x 5 with bundles),
// partSide and stockSide the sizes nP and nS of the pass, partOrders and stockOrders the
// order-count figures of the two lists.
IterationBudget ComputeIterationBudget(int32_t level, double iterFactor, int32_t partGroups, int32_t partSide,
                                       int32_t stockSide, int32_t partOrders, int32_t stockOrders);

// Folds the saw kerf and the end trim into the group lengths. A folded length that would pass
// 2,000,000,000 is reported (stock side 17, piece side 18) and nothing is changed.
bool FoldGaps(Problem& problem, const WorkingOptions& options, EngineSignals& reporter);
void UnfoldGaps(Problem& problem, const WorkingOptions& options);

} // namespace engine
