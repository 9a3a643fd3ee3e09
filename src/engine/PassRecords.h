#pragma once

// The records of a search pass: the part and stock lists, the kept first-pass lists, the pass
// quantities and bundle counts, the three totals records and the final per-item tables, with
// the routines that prepare a pass, keep it and expand a solution found on bundles.

#include "engine/Tables.h"
#include "engine/Totals.h"

#include <cstdint>
#include <span>

namespace engine {

// Layout signature of a stock list item: equal multisets of part groups (and marks) give equal
// signatures; unequal ones may collide, so it serves as a key and not as proof of equal contents.
struct StockSignature {
    int32_t weightSum = 0;
    int32_t fillMeasure = 0;
    int32_t markWeightSum = 0;
    int32_t markFillMeasure = 0;

    bool operator==(const StockSignature&) const = default;
};

struct PassLists {
    int32_t partCount = 0;
    int32_t stockCount = 0;
    ItemTable<int16_t> partGroup{};  // part group of each part list item
    ItemTable<int16_t> partStock{};  // stock list item it is cut from; 0 = not placed
    ItemTable<int16_t> stockGroup{}; // stock group of each stock list item
    ItemTable<int16_t> stockLayout{};
    ItemTable<StockSignature> signature{};

    void clear() { *this = PassLists{}; }
};

// Figures of a pass that the list building leaves for the search, the fill and the moves.
// Lengths are the folded lengths of the pass.
struct PassFigures {
    ItemTable<int16_t> initialStockOrder{};
    int32_t activeStockCount = 0;
    int32_t partOrderFigure = 0;  // distinct orders of the part list (capped at 25555), plus 1
    int32_t stockOrderFigure = 0; // the same for the stock list
    int32_t emptyPartGroups = 0;  // G0
    int32_t idleStockGroups = 0;  // H0: stock groups without items or capped to none
    int32_t minPartLength = 0;
    int32_t maxPartLength = 0;
    int32_t minStockLength = 0;
    int32_t maxPartQty = 0;  // Q
    int32_t maxStockQty = 0; // R
    int32_t meanPartLength = 0;
    int32_t meanStockLength = 0;
    int32_t partSide = 0;  // nP
    int32_t stockSide = 0; // nS
    int32_t moveVariant = 2;
    bool blockFill = true;
    bool thirdKind = true;
    double theta2 = 0.2;
    double theta3 = 0.6;
    double costThreshold = 0; // kappa S; 0 unless cost mode is on
    int32_t stagePower = 0;
};

class PassRecords {
public:
    TSolutionTotals BestTotals;  // best state of the search pass in progress
    TSolutionTotals KeptTotals;  // first-pass result, kept during the remainder pass
    TSolutionTotals FinalTotals; // what the entries copy into the result values
    int32_t BundleSize = 1;
    int32_t PassPhase = 0;

    PassLists Pass;
    PassLists Kept;
    PassFigures Figures;

    PartGroupTable<int16_t> WorkPartQty{};
    StockGroupTable<int16_t> WorkStockQty{};
    PartGroupTable<int16_t> UsedPartBundles{};
    StockGroupTable<int16_t> UsedStockBundles{};

    // Final solution over the physical items.
    ItemTable<int16_t> FinalPartStock{};
    ItemTable<int16_t> FinalStockLayout{};
    ItemTable<int16_t> FinalStockVariant{};
    ItemTable<int16_t> FinalStockPieces{};
    ItemTable<int32_t> FinalStockWaste{};
    PartGroupTable<int16_t> FinalUsedPartBundles{};
    StockGroupTable<int16_t> FinalUsedStockBundles{};

    PassRecords(const Problem& problem, EngineSignals& reporter) : prob_(problem), signals_(reporter) {}

    // With whole: BundleSize := 1 as well. Always: the final totals and final item tables.
    void ResetRunState(bool whole);
    void ResetKeptPass();
    void ResetSearchPass(bool withLists, bool clearUsed);
    void KeepSearchPass();
    void SetBundleQuantities();
    void SetRemainderQuantities();

    int32_t FirstPieceOfBundle(int32_t keptPart) const;
    int32_t FirstStockOfBundle(int32_t keptStock) const;
    int32_t RemainderPieceItem(int32_t passPart) const;
    int32_t RemainderStockItem(int32_t passStock) const;
    void ExpandBundleSolution();
    void AdoptKeptTotals();

    // Rates bundle size k from the averages of the prepared problem.
    double EstimateBundle(int32_t k, int32_t bundles, int32_t remainder) const;

private:
    const Problem& prob_;
    EngineSignals& signals_;
};

// Index violations in the bundle mapping raise this internal check counter.
constexpr int kBundleIndexCounter = 40;

// A factor near 1 that rates bundle size k: S average stock item length, A average piece length,
// P part group count. 0 when there are no bundles.
double EstimateBundle(int32_t k, int32_t bundles, int32_t remainder, int32_t avgStock, int32_t avgPart,
                      int32_t partGroups);

// n! for n = 1..7, 0 for 0, 12777 otherwise.
int32_t Factorial(int32_t n);

// element[0] := element[i]; element[i] := element[i+1]; element[i+1] := element[0].
// False, touching nothing, when i + 1 lies outside the array.
bool SwapNextInt16(int32_t i, std::span<int16_t> a);
bool SwapNextInt32(int32_t i, std::span<int32_t> a);

} // namespace engine
