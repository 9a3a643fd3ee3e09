#pragma once

#include <cstdint>

namespace engine {

// The engine's totals record. The figures of the used stocks never include the set-aside
// last stock, whose figures stand in the four last-stock fields.
struct TSolutionTotals {
    double criterion = 0;
    double utilization = 0;
    int32_t lastStock = 0;
    int32_t resultRows = 0;
    int32_t layouts = 0;
    int32_t sawCuts = 0;
    int32_t piecesPlaced = 0;
    int32_t stockLength = 0;
    int32_t waste = 0;
    int32_t cost = 0;
    int32_t reusableSum = 0;
    int32_t lastPieces = 0;
    int32_t lastLength = 0;
    int32_t lastWaste = 0;
    int32_t stocksUsed = 0;
    int32_t largestOffcut = 0;
    int32_t lastCost = 0;
};

// Zeroes the figures; with all also the criterion, last stock, rows, layouts and saw cuts.
void ClearTotals(TSolutionTotals& record, bool all);

inline bool IsPositive(double x)
{
    return x > 0;
}

} // namespace engine

namespace engine {

// Running totals of one fill. Held in 64 bits: inside the fill the lengths include the kerfs,
// whose sum may pass 32 bits before the figures are turned back into real lengths.
struct FillTotals {
    int64_t stocksUsed = 0;
    int64_t piecesPlaced = 0;
    int64_t lastPieces = 0;
    int64_t waste = 0;
    int64_t cost = 0;
    int64_t pieceLength = 0;
    int64_t lastPieceLength = 0;
    int64_t lastWaste = 0;
    int64_t reusableSum = 0;
};

} // namespace engine
