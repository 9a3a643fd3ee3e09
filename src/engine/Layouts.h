#pragma once

// Per-stock results, layout numbers, saw cuts and totals of an assignment of part items to stock
// items, with the consistency checks of the result tables.

#include "engine/EngineChecks.h"
#include "engine/PassRecords.h"

namespace engine {

// One assignment: the pass lists of the search or the physical items of the final solution.
struct LayoutView {
    int32_t partCount = 0;
    int32_t stockCount = 0;
    const int16_t* partGroup = nullptr;  // part group of each part item
    int16_t* partStock = nullptr;        // stock item of each part item; 0 = not placed
    const int16_t* stockGroup = nullptr; // stock group of each stock item
    int16_t* layout = nullptr;           // layout number of each stock item; 0 = unused
    StockSignature* signature = nullptr; // per stock item
    const int32_t* markWeight = nullptr; // per part item; only read with marks
};

// The pieces of every stock item of an assignment, chained in part item order: the keys of a
// stock's pieces (part group, and the mark weight when marks count) can be walked in turn.
class StockPieces {
public:
    void start(int32_t stockCount, const int16_t* partGroup, const int32_t* markWeight);
    void add(int32_t part, int32_t stock);
    int32_t first(int32_t stock) const { return stock >= 1 && stock <= stockCount_ ? head_[stock] : 0; }
    int32_t next(int32_t part) const { return next_[part]; }
    int64_t key(int32_t part) const
    {
        return (static_cast<int64_t>(group_[part]) << 32) | (mark_ ? static_cast<uint32_t>(mark_[part]) : 0u);
    }

private:
    const int16_t* group_ = nullptr;
    const int32_t* mark_ = nullptr;
    int32_t stockCount_ = 0;
    ItemTable<int16_t> head_{};
    ItemTable<int16_t> tail_{};
    ItemTable<int16_t> next_{};
};

class Layouts {
public:
    bool MarksPresent = false;
    PartGroupTable<int32_t> GroupWeight{};
    ItemTable<int32_t> MarkWeight{}; // per physical part item
    ItemTable<StockSignature> FinalSignature{};

    Layouts(const Problem& problem, const WorkingOptions& options, PassRecords& records,
            EngineSignals& reporter)
        : prob_(problem), opt_(options), rec_(records), signals_(reporter)
    {
    }

    // MarksPresent := true exactly when layouts do not tell marks apart.
    void ResetRunState() { MarksPresent = !opt_.MarkMode; }

    void ComputeGroupWeights();

    // The pass lists and the physical tables of the final solution, as views.
    LayoutView passView();
    LayoutView finalView(int16_t* layoutTable);

    // Signatures, layout numbers and layout count; with withCuts also the saw cuts. Kept layouts
    // (a remainder pass after a first pass on bundles) are matched first.
    void BuildStockResults(const LayoutView& v, bool withCuts, bool withMarks, int32_t lastStock,
                           const PassLists* kept, const TSolutionTotals* keptTotals, int32_t& layoutCount,
                           int32_t& sawCuts);
    void CheckStockResults(const LayoutView& v, int32_t lastStock, bool withItems, int32_t expectedLayouts,
                           int32_t layoutCount);
    void RenumberLayouts(const LayoutView& v, int32_t layoutCount, int32_t& lastStock);
    void SortLayoutVariants(const LayoutView& v, bool byMark);
    void OrderLayoutsByOffcut(const LayoutView& v);
    // Layouts whose stock count is not a multiple of StockBundle, leaving out the set-aside
    // stock's own layout.
    int32_t CountIncompleteBundles(const LayoutView& v, int32_t layoutCount, int32_t lastStock);
    void ComputeTotals(TSolutionTotals& record, const LayoutView& v, bool countGroups, bool publish,
                       int32_t lastStock);

    // Layouts, variants and totals of the final solution (FinalPartStock) into FinalTotals.
    void BuildFinalSolution();

private:
    int32_t pieceLengthOf(const LayoutView& v, int32_t part) const
    {
        return prob_.PartGroupLength[v.partGroup[part]];
    }

    const Problem& prob_;
    const WorkingOptions& opt_;
    PassRecords& rec_;
    EngineSignals& signals_;

    ItemTable<int16_t> pieces_{};
    ItemTable<int64_t> lengthSum_{};
    ItemTable<int16_t> newPosition_{};
    ItemTable<int16_t> layoutBuffer_{};
    ItemTable<int32_t> offcut_{};
    ItemTable<int32_t> layoutCounts_{};

    // The signature is only the fast key: stocks share a number when their pieces are equal.
    StockPieces stockPieces_;
    StockPieces keptPieces_;
    ItemTable<int64_t> keysA_{};
    ItemTable<int64_t> keysB_{};
    bool samePieces(const StockPieces& a, int32_t s, const StockPieces& b, int32_t t);

    // Open-addressing table of (group run, pieces) -> layout number, hashed by the signature; a
    // slot is live when its stamp is the current one, so a call clears it by raising the stamp.
    struct LayoutSlot {
        uint32_t stamp = 0;
        int32_t run = 0;
        StockSignature signature;
        int32_t stock = 0;                   // the stock item that opened the layout
        const StockPieces* pieces = nullptr; // and the assignment it belongs to
        int32_t layout = 0;
    };
    static constexpr size_t kLayoutSlots = 16384; // more than twice the stock items
    LayoutSlot& findSlot(int32_t run, const StockSignature& sig, const StockPieces& pieces, int32_t stock);
    std::array<LayoutSlot, kLayoutSlots> slots_{};
    uint32_t tableStamp_ = 0;
};

// Square-root measure of a weight: rint(sqrt(w / N x 2,000,000,000)).
int32_t FillMeasure(int32_t weight, int32_t partItems);

} // namespace engine
