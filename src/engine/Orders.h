#pragma once

#include "engine/Random.h"
#include "engine/Tables.h"
#include "engine/Totals.h"

namespace engine {

// What the moves read of the current pass; set by the search before its first move.
struct OrderInputs {
    int32_t partGroupCount = 0;
    int32_t stockGroupCount = 0;
    const int16_t* partGroup = nullptr;   // per part list item
    const int16_t* stockGroup = nullptr;  // per stock list item
    const int32_t* partLength = nullptr;  // per part group
    const int16_t* partQty = nullptr;     // working quantity per part group
    const int32_t* stockLength = nullptr; // per stock group
    const int32_t* stockCost = nullptr;   // per stock group
    const int16_t* stockQty = nullptr;    // working quantity per stock group
    double costThreshold = 0;             // 0 unless cost mode is on
    int32_t maxPartQty = 0;               // largest part group quantity of the pass
    int32_t maxStockQty = 0;              // largest stock group quantity of the pass
    int32_t emptyPartGroups = 0;          // part groups with no pieces in the pass
    int32_t idleStockGroups = 0;          // stock groups that take no part in the pass
};

// A candidate of the search: the order in which the part list items are offered and the order in
// which the stock list items are filled, with the class tables the moves work on. Items beyond a
// live length are the ones the fill has fixed.
class OrderState {
public:
    ItemTable<int16_t> partOrder{};
    int32_t partOrderCount = 0;
    ItemTable<int16_t> stockOrder{};
    int32_t stockOrderCount = 0;
    ItemTable<int16_t> partClass{};
    int32_t partClassCount = 0;
    ItemTable<int16_t> stockClass{};
    int32_t stockClassCount = 0;
    // Part and stock list sizes (the splits work on runs of item numbers).
    int32_t partItemCount = 0;
    int32_t stockItemCount = 0;

    OrderInputs in;
    RandomGenerator* random = nullptr;

    void MovePartItem(int32_t p, int32_t q) { moveItem(partOrder, p, q); }
    void RotatePartItem(int32_t p, int32_t q) { rotateItem(partOrder, p, q); }
    void MoveStockItem(int32_t p, int32_t q) { moveItem(stockOrder, p, q); }
    void RotateStockItem(int32_t p, int32_t q) { rotateItem(stockOrder, p, q); }
    void SwapPartItems(int32_t p, int32_t q) { std::swap(partOrder[p], partOrder[q]); }
    void SwapStockItems(int32_t p, int32_t q) { std::swap(stockOrder[p], stockOrder[q]); }

    void SortPartsByKey(float x);
    void SortPartsByWeightedKey(int32_t r, float x);
    void SortStocksByKey(int32_t dir, float x);
    void SortStocksByWeightedKey(int32_t dir, int32_t r, float x);
    void ShufflePartClasses();
    void ShuffleStockClasses();
    void SwapPartBlocks(int32_t a);
    void SwapStockBlocks(int32_t a);
    bool SplitPartClass();
    bool SplitStockClass();

    // The ordering length of a stock group: its length, plus a cost share in cost mode.
    float stockKeyLength(int32_t group) const;

private:
    static void moveItem(ItemTable<int16_t>& seq, int32_t p, int32_t q);
    static void rotateItem(ItemTable<int16_t>& seq, int32_t p, int32_t q);
    // Stable sort of seq[1..n] by keys_[1..n], highest first.
    void sortByKeys(ItemTable<int16_t>& seq, int32_t n);
    void shuffleClasses(ItemTable<int16_t>& seq, int32_t n, const ItemTable<int16_t>& cls, int32_t classCount,
                        int32_t groupCount, const int16_t* qty);
    void swapBlocks(ItemTable<int16_t>& seq, int32_t n, const ItemTable<int16_t>& cls, int32_t a);
    bool splitClass(const ItemTable<int16_t>& seq, int32_t n, ItemTable<int16_t>& cls, int32_t& classCount,
                    int32_t itemCount, int32_t maxQty, int32_t idleGroups);

    ItemTable<float> keys_{};
    ItemTable<float> keyBuffer_{};
    ItemTable<int16_t> itemBuffer_{};
    ItemTable<float> classKeys_{};
};

// The best candidate of a search: criterion, utilization term, running totals, assignment and
// stock order.
struct SavedSearchState {
    double criterion = 0;
    double utilization = 0;
    int32_t lastStock = 0;
    FillTotals totals;
    ItemTable<int16_t> partStock{};
    ItemTable<int16_t> stockOrder{};
    int32_t stockOrderCount = 0;
};

void ClearSavedSearchState(SavedSearchState& saved);
void SaveSearchState(SavedSearchState& saved, const TSolutionTotals& best, const FillTotals& totals,
                     const ItemTable<int16_t>& partStock, int32_t partItemCount, const OrderState& orders);
void RestoreSearchState(const SavedSearchState& saved, TSolutionTotals& best, FillTotals& totals,
                        ItemTable<int16_t>& partStock, int32_t partItemCount, OrderState& orders);

} // namespace engine
