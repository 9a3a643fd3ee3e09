#pragma once

// Pieces of the search loop that stand alone: the criterion of a candidate, the tolerance sets
// of the levels and the menus of order moves.

#include "engine/Orders.h"

#include <cstdint>
#include <span>

namespace engine {

// What the criterion of a candidate is computed from. Lengths are real lengths; P, W, C, U and
// O already include the kept first pass of a remainder pass.
struct CriterionTerms {
    double pieceLength = 0;     // P
    double waste = 0;           // W
    double cost = 0;            // C
    double stocksUsed = 0;      // U
    double reusableSum = 0;     // O
    double lastWaste = 0;       // WL, 0 without a set-aside stock
    double lastPieceLength = 0; // PL
    int32_t bundleSize = 1;     // k of the pass
    double sawCuts = 0;         // n, read with reduceLays > 0
    int32_t incompleteBundles = 0;

    // Call data.
    double partLengthSum = 0;  // TP
    double stockLengthSum = 0; // TS
    double stockCostSum = 0;   // TC
    double avgStockLength = 0; // mu
    double piecesHeld = 0;     // lambda
    double stockNeeded = 0;    // kappa

    // Options.
    bool costMode = false;
    int32_t reduceLays = 0;
    int32_t prefShort = 0;
    double reusFactor = 0;
    bool countBundles = false; // StockBundle > 1 and k = 1
};

struct CriterionValue {
    double criterion = 0;
    double utilization = 0; // the utilization term u
};

CriterionValue CandidateCriterion(const CriterionTerms& t);

// Tolerance indices of a level (-1 = never fix a stock).
std::span<const int32_t> ToleranceSet(int32_t level);

// Sort pivots of a pass: a, b, c shortest, longest and mean piece length, s shortest and m mean
// stock length, Q and R the largest part and stock group quantities.
struct MovePivots {
    double a = 0, b = 0, c = 0, s = 0, m = 0;
    int32_t Q = 0, R = 0;
};

// The move of part step i under move variant 1, 2 or 3.
void ApplyPartMove(OrderState& orders, int32_t variant, int32_t i, const MovePivots& pv);
// The move of stock step j.
void ApplyStockMove(OrderState& orders, int32_t j, int32_t diffStocks, bool costMode, const MovePivots& pv);

} // namespace engine
