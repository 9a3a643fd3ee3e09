#pragma once

// The engine exchange block: the one record through which callers hand a cutting problem
// to the engine and read its result back. Group form for OptimizeGroups, item form for
// OptimizeItems. Sizes and costs are fixed-point integers in the caller's scale.

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace engine {

constexpr int StockGroupLimit = 100;
constexpr int PartGroupLimit = 1000;
constexpr int ItemLimit = 5000;

// Check values the caller writes right after the last element of the length arrays; the
// engine writes their sum after every result array.
constexpr int32_t StockCheckValue = 555;
constexpr int32_t PartCheckValue = 777;
constexpr int32_t ResultCheckValue = StockCheckValue + PartCheckValue;

// A 1-based array with room for Limit elements: [0] holds the element count, [1..count] the
// data and [count + 1] the check value, so it has Limit + 2 elements.
template <typename T, int Limit> struct BlockArray : std::array<T, Limit + 2> {
    int count() const { return static_cast<int>((*this)[0]); }
    // The element after the last one (0 when the count lies outside the array).
    T checkValue() const
    {
        const int n = count();
        return n >= 0 && n <= Limit ? (*this)[static_cast<std::size_t>(n) + 1] : T(0);
    }
};

// Writes an array's frame: the count in element 0 and the check value right after the last element.
template <typename A> void FrameArray(A& array, int count, int32_t check)
{
    using T = std::remove_reference_t<decltype(array[0])>;
    array[0] = static_cast<T>(count);
    array[static_cast<std::size_t>(count) + 1] = static_cast<T>(check);
}

using StockGroupInt32 = BlockArray<int32_t, StockGroupLimit>;
using StockGroupInt16 = BlockArray<int16_t, StockGroupLimit>;
using PartGroupInt32 = BlockArray<int32_t, PartGroupLimit>;
using PartGroupInt16 = BlockArray<int16_t, PartGroupLimit>;
using ItemInt32 = BlockArray<int32_t, ItemLimit>;
using ItemInt16 = BlockArray<int16_t, ItemLimit>;

// Arguments 1-24, the same in both forms. ErrorNumb and ErrorMsgs are in/out references in
// the flat call; here they are plain fields of the record.
struct EngineArgs {
    int32_t ErrorNumb = 0;   // out: first error code of the call; 0 = success
    int32_t ErrorMsgs = 0;   // 0 no boxes; non-zero error boxes; 2+ also the argument listings
    int32_t CostOptim = 0;   // 0..1
    int32_t IgnoreLast = 0;  // 0..1
    int32_t Intensity = 0;   // 0..10
    int32_t ReduceLays = 0;  // 0..6
    int32_t PrefShort = 0;   // -5..5
    int32_t DiffStocks = 0;  // 0..10
    int32_t DiffPieces = 0;  // 0..100
    int32_t MaxPieces = 0;   // 0..100
    int32_t StockBundle = 0; // 0..100
    int32_t ReusLength = 0;  // 0+
    int32_t ReusAbility = 0; // 0+ percent
    int32_t GapItIt = 0;     // 0+ saw cut width
    int32_t GapItEnd = 0;    // 0+ trim at the stock end
    int32_t GapGripEnd = 0;  // 0+ gripping zone
    int32_t OptimTime = 0;   // 0..55555 seconds, 0 = no limit
    int32_t IterMult = 0;    // 1..100
    int32_t LayByMark = 0;   // 0..1
    int32_t RunMsgMode = 0;  // -1+: >0 progress window, >1 Esc abort
    int32_t SpareArg1 = 0;
    int32_t SpareArg2 = 0;
    int32_t SpareArg3 = 0;
    int32_t SpareArg4 = 0;
};

// Result values 31-48. ResUtilization, ResStocksUsed, ResPiecesCut, ResCost, ResLayouts and
// ResCuts are also inputs: the figures of a track stage to restore (0 for an ordinary run).
struct EngineResults {
    int32_t ResCriterion = 0;
    int32_t ResUtilization = 0;
    int32_t ResStocksUsed = 0;
    int32_t ResPiecesCut = 0;
    int32_t ResStockLength = 0;
    int32_t ResWaste = 0;
    int32_t ResCost = 0;
    int32_t ResLastStock = 0;
    int32_t ResLastPieces = 0;
    int32_t ResLastLength = 0;
    int32_t ResLastWaste = 0;
    int32_t ResLastCost = 0;
    int32_t ResLayRows = 0;
    int32_t ResLayouts = 0;
    int32_t ResCuts = 0;
    int32_t ResSpare1 = 0;
    int32_t ResSpare2 = 0;
    int32_t ResSpare3 = 0;
};

// Group form (OptimizeGroups). About 200 KB: allocate it on the heap.
struct ExchangeBlock : EngineArgs, EngineResults {
    StockGroupInt32 StockGrLth{}; // [0] n 1..100, lengths >= 1, [n+1] 555
    StockGroupInt32 StockGrCst{}; // costs >= 0
    StockGroupInt16 StockGrQty{}; // items available >= 0
    PartGroupInt32 PartGrLth{};   // [0] m 1..1000, lengths >= 1, [m+1] 777
    PartGroupInt32 PartGrMrkID{}; // mark identifiers >= 0
    PartGroupInt16 PartGrQty{};   // pieces wanted >= 0

    ItemInt16 StockItemGroup{};   // stock group of each stock item
    ItemInt16 PartItemGroup{};    // piece group of each piece item
    ItemInt16 PartItemStock{};    // stock item each piece is cut from, 0 = not placed
    ItemInt16 StockItemLayout{};  // layout number of each stock item, 0 = not used
    ItemInt16 StockItemVariant{}; // layout number telling piece marks apart
    ItemInt16 StockItemPieces{};  // pieces cut from each stock item
    ItemInt32 StockItemWaste{};   // stock length minus its pieces' lengths
};

// Item form (OptimizeItems): one element per physical item, no quantities and no group
// arrays; item numbers are the caller's element indexes.
struct ItemExchangeBlock : EngineArgs, EngineResults {
    ItemInt32 StockLength{}; // [0] 1..5000, >= 1, check value after the last
    ItemInt32 StockCost{};   // >= 0
    ItemInt32 PartLength{};  // [0] 1..5000, >= 1, check value after the last
    ItemInt32 PartMarkID{};  // >= 0

    ItemInt16 PartItemStock{};
    ItemInt16 StockItemLayout{};
    ItemInt16 StockItemVariant{};
    ItemInt16 StockItemPieces{};
    ItemInt32 StockItemWaste{};
};

// Where the entries copy a final solution to: the result values and the five result arrays
// that both forms share, indexed by the caller's item numbers.
struct ResultTarget {
    EngineResults& values;
    ItemInt16& PartItemStock;
    ItemInt16& StockItemLayout;
    ItemInt16& StockItemVariant;
    ItemInt16& StockItemPieces;
    ItemInt32& StockItemWaste;
};

} // namespace engine
