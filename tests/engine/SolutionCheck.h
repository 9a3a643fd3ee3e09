/*
 * Recomputes a plan from the piece-to-stock assignment alone and compares it with what the block
 * reports. It first checks the counts and end markers, then gathers the piece lengths per stock,
 * then tests each stock while adding up totals, and last compares those totals with the result
 * fields. Row numbers are checked before they are used as an index, so a broken block ends the
 * check early.
 */
#pragma once

// Checks that the result of a group-form call is a sound cutting plan: every piece placed once
// or counted as unplaced, every stock holding its pieces with kerfs, trim and grip zone, the
// limits kept, and the totals, result arrays and check values agreeing.

#include "engine/ExchangeBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

namespace enginetest {

// A failed ASSERT leaves only this function, and the calling test runs on. Entry 0 of an item
// array holds its row count, and the entry after the last row must hold expectedCheck.
inline void expectSoundSolution(const engine::ExchangeBlock& b, int32_t expectedCheck = 1332)
{
    using engine::ItemLimit;
    ASSERT_EQ(b.ErrorNumb, 0);
    const int32_t stocks = b.StockItemGroup[0];
    const int32_t pieces = b.PartItemGroup[0];
    ASSERT_GE(stocks, 1);
    ASSERT_LE(stocks, ItemLimit);
    ASSERT_GE(pieces, 1);
    ASSERT_LE(pieces, ItemLimit);
    EXPECT_EQ(b.PartItemStock[0], pieces);
    for (const auto* a : {&b.StockItemLayout, &b.StockItemVariant, &b.StockItemPieces})
        EXPECT_EQ((*a)[0], stocks);
    EXPECT_EQ(b.StockItemWaste[0], stocks);
    EXPECT_EQ(b.StockItemGroup[stocks + 1], expectedCheck);
    EXPECT_EQ(b.PartItemGroup[pieces + 1], expectedCheck);
    EXPECT_EQ(b.PartItemStock[pieces + 1], expectedCheck);
    EXPECT_EQ(b.StockItemLayout[stocks + 1], expectedCheck);
    EXPECT_EQ(b.StockItemVariant[stocks + 1], expectedCheck);
    EXPECT_EQ(b.StockItemPieces[stocks + 1], expectedCheck);
    EXPECT_EQ(b.StockItemWaste[stocks + 1], expectedCheck);

    const int32_t kerf = b.GapItIt, trim = b.GapItEnd, grip = b.GapGripEnd;
    std::vector<std::vector<int32_t>> on(static_cast<std::size_t>(stocks) + 1);
    std::vector<std::vector<int32_t>> groupsOn(static_cast<std::size_t>(stocks) + 1);
    int32_t unplaced = 0;
    for (int32_t p = 1; p <= pieces; ++p) {
        const int32_t g = b.PartItemGroup[p];
        ASSERT_GE(g, 1);
        ASSERT_LE(g, b.PartGrLth[0]);
        // 0 marks an unplaced piece, which is counted here and enters the balance of pieces at the
        // end.
        const int32_t s = b.PartItemStock[p];
        ASSERT_GE(s, 0);
        ASSERT_LE(s, stocks);
        if (s == 0) {
            ++unplaced;
            continue;
        }
        on[s].push_back(b.PartGrLth[g]);
        groupsOn[s].push_back(g);
    }
    int32_t placedOnUsed = 0, used = 0;
    int64_t length = 0, waste = 0, cost = 0;
    std::map<int32_t, std::pair<int32_t, std::vector<int32_t>>> layouts; // layout -> stock group, pieces
    std::set<std::pair<int32_t, int32_t>> stockKinds;
    for (int32_t s = 1; s <= stocks; ++s) {
        const int32_t g = b.StockItemGroup[s];
        ASSERT_GE(g, 1);
        ASSERT_LE(g, b.StockGrLth[0]);
        const int32_t L = b.StockGrLth[g];
        auto& ps = on[s];
        EXPECT_EQ(b.StockItemPieces[s], static_cast<int32_t>(ps.size())) << "stock " << s;
        // An idle stock must carry no layout and no waste. Skipping it also keeps ps.size() - 1
        // below from wrapping around.
        if (ps.empty()) {
            EXPECT_EQ(b.StockItemLayout[s], 0) << "stock " << s;
            EXPECT_EQ(b.StockItemWaste[s], 0) << "stock " << s;
            continue;
        }
        int64_t sum = 0;
        bool longPiece = false;
        for (int32_t d : ps) {
            sum += d;
            longPiece = longPiece || d >= grip;
        }
        // Kerfs lie only between pieces, so n pieces need n - 1. The grip zone and one more kerf
        // are lost unless some piece is at least as long as the grip. With length 6000, trim 10,
        // grip 200 and kerf 3, two pieces of 100 need 203 of 5787; a piece of 200 would raise the
        // room to 5990.
        const int64_t need = sum + static_cast<int64_t>(ps.size() - 1) * kerf;
        const int64_t room = static_cast<int64_t>(L) - trim - (grip > 0 && !longPiece ? grip + kerf : 0);
        EXPECT_LE(need, room) << "stock " << s << " of length " << L;
        // Waste is all that is not piece length, so kerfs, trim and grip count in it: three pieces
        // of 1900 on 6000 leave 300 whatever the kerf.
        EXPECT_EQ(b.StockItemWaste[s], L - sum) << "stock " << s;
        if (b.MaxPieces > 0) {
            EXPECT_LE(static_cast<int32_t>(ps.size()), b.MaxPieces) << "stock " << s;
        }
        if (b.DiffPieces > 0) {
            // Kinds are told apart by length, so two part groups of equal length count as one.
            std::set<int32_t> kinds(ps.begin(), ps.end());
            EXPECT_LE(static_cast<int32_t>(kinds.size()), b.DiffPieces) << "stock " << s;
        }
        // Stock groups with the same length and cost count as one kind for DiffStocks.
        stockKinds.insert({L, b.StockGrCst[g]});
        auto sorted = ps;
        std::sort(sorted.begin(), sorted.end());
        const int32_t lay = b.StockItemLayout[s];
        ASSERT_GE(lay, 1) << "stock " << s;
        // The first stock with a layout number sets its length and sorted pieces, and later stocks
        // with that number must match, in whatever order their pieces were listed.
        auto [it, fresh] = layouts.emplace(lay, std::make_pair(L, sorted));
        if (!fresh) {
            EXPECT_EQ(it->second.first, L) << "layout " << lay;
            EXPECT_EQ(it->second.second, sorted) << "layout " << lay;
        }
        // The last stock is reported apart and stays out of the totals. This test comes after the
        // inserts above because its layout and stock kind still count.
        if (s == b.ResLastStock) {
            EXPECT_EQ(b.ResLastPieces, static_cast<int32_t>(ps.size()));
            EXPECT_EQ(b.ResLastLength, L);
            EXPECT_EQ(b.ResLastWaste, L - sum);
            EXPECT_EQ(b.ResLastCost, b.StockGrCst[g]);
            continue;
        }
        ++used;
        placedOnUsed += static_cast<int32_t>(ps.size());
        length += L;
        waste += L - sum;
        cost += b.StockGrCst[g];
    }
    if (b.DiffStocks > 0) {
        EXPECT_LE(static_cast<int32_t>(stockKinds.size()), b.DiffStocks);
    }
    if (b.ResLastStock == 0) {
        EXPECT_EQ(b.ResLastPieces, 0);
        EXPECT_EQ(b.ResLastLength, 0);
    } else {
        EXPECT_EQ(b.IgnoreLast, 1);
    }
    EXPECT_EQ(b.ResStocksUsed, used);
    EXPECT_EQ(b.ResPiecesCut, placedOnUsed);
    // Each piece falls in exactly one of three places: 7 on used stocks, 2 on the last stock and 1
    // unplaced make 10.
    EXPECT_EQ(b.ResPiecesCut + b.ResLastPieces + unplaced, pieces);
    EXPECT_EQ(b.ResStockLength, length);
    EXPECT_EQ(b.ResWaste, waste);
    EXPECT_EQ(b.ResCost, cost);
    EXPECT_EQ(b.ResLayouts, static_cast<int32_t>(layouts.size()));
    EXPECT_GE(b.ResLayRows, b.ResLayouts);
    // Length is 0 when no stock besides the last one is used, and the ratio would then divide by
    // zero. Utilization is in thousandths of a percent: 6000 with 300 waste gives 95000.
    if (length > 0) {
        EXPECT_NEAR(b.ResUtilization, static_cast<double>(length - waste) / length * 100000, 1.0);
    }
    EXPECT_GT(b.ResCriterion, 0);
}

} // namespace enginetest
