/*
 * Resets a totals record in place, either completely or so that the criterion and the layout
 * figures outlive the fill figures.
 */
#include "engine/Totals.h"

namespace engine {

void ClearTotals(TSolutionTotals& record, bool all)
{
    record.utilization = 0;
    record.piecesPlaced = 0;
    record.stockLength = 0;
    record.waste = 0;
    record.cost = 0;
    record.reusableSum = 0;
    record.lastPieces = 0;
    record.lastLength = 0;
    record.lastWaste = 0;
    record.lastCost = 0;
    record.stocksUsed = 0;
    record.largestOffcut = 0;
    // Without all, lastStock survives although its pieces, length, waste and cost are already
    // zero.
    if (all) {
        record.criterion = 0;
        record.lastStock = 0;
        record.resultRows = 0;
        record.layouts = 0;
        record.sawCuts = 0;
    }
}

} // namespace engine
