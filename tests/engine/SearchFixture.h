/*
 * Builds by hand the tables a search pass works on, so that a test can drive the fill without a
 * full engine run. Data goes from setGroups, which fills prob, through buildPass, which derives
 * the pass lists, figures and orders, to startAttempt, which puts the orders back to their start;
 * groupsPerStock then reads the placement. The calls must come in that order, since each reads
 * what the one before it left. Tables count from 1, while the spec vectors passed in count from 0.
 */
#pragma once

// A small search pass built by hand: groups, physical items, pass lists, pass figures, orders
// and the fill wired together, without the engine object.

#include "engine/EngineChecks.h"
#include "engine/Fill.h"
#include "engine/Layouts.h"
#include "engine/Orders.h"
#include "engine/PassRecords.h"
#include "engine/Random.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace enginetest {

// Serves parts and stocks alike: setGroups reads cost only for stocks and mark only for parts.
struct GroupSpec {
    int32_t length;
    int32_t qty;
    int32_t cost = 0;
    int32_t mark = 0;
};

// Members are built in the order of declaration, so prob, opt and the others handed to rec, fill
// and layouts must stay above them. The object must also stay where it was built, because reporter
// keeps a pointer to errors and a lambda that captures this.
struct SearchFixture {
    engine::Problem prob;
    engine::WorkingOptions opt;
    engine::ErrorState errors;
    engine::EngineSignals reporter;
    engine::RandomGenerator random;
    engine::PassRecords rec{prob, reporter};
    engine::OrderState orders;
    engine::Fill fill{prob, opt, rec, orders, random, reporter};
    engine::Layouts layouts{prob, opt, rec, reporter};
    std::vector<int32_t> reported;

    SearchFixture()
    {
        reporter.errors = &errors;
        // Every reported code is kept in order, but errors.Code holds only the first one until
        // reset.
        reporter.report = [this](int32_t code) {
            reported.push_back(code);
            if (errors.Code == 0)
                errors.Code = code;
        };
    }

    // Back to a fresh state between problems (the tables are large: reuse one fixture).
    void reset()
    {
        // Assigned in place, so the pointer that reporter holds stays valid. The groups in prob
        // are replaced by setGroups and the orders by buildPass.
        errors = engine::ErrorState{};
        reported.clear();
        opt = engine::WorkingOptions{};
        rec.ResetKeptPass();
        rec.ResetRunState(true);
        rec.PassPhase = 0;
    }

    // Stock groups must come longest first (and dearest first among equal lengths).
    void setGroups(const std::vector<GroupSpec>& parts, const std::vector<GroupSpec>& stocks)
    {
        prob.clear();
        prob.PartGroupCount = static_cast<int32_t>(parts.size());
        // Items are numbered through all groups, so those of one group are adjacent: quantities 2
        // and 1 give items 1 and 2 to group 1 and item 3 to group 2. Quantities and item numbers
        // are narrowed to 16 bits and must stay within 32767.
        int32_t item = 0;
        for (int32_t g = 1; g <= prob.PartGroupCount; ++g) {
            const GroupSpec& spec = parts[g - 1];
            prob.PartGroupLength[g] = spec.length;
            prob.PartGroupQty[g] = static_cast<int16_t>(spec.qty);
            for (int32_t i = 0; i < spec.qty; ++i) {
                ++item;
                prob.PartItemLength[item] = spec.length;
                prob.PartItemMark[item] = spec.mark;
                prob.PartItemGroupOf[item] = static_cast<int16_t>(g);
                prob.PartItemCaller[item] = static_cast<int16_t>(item);
            }
        }
        prob.PartItemCount = item;
        prob.StockGroupCount = static_cast<int32_t>(stocks.size());
        item = 0;
        for (int32_t g = 1; g <= prob.StockGroupCount; ++g) {
            const GroupSpec& spec = stocks[g - 1];
            prob.StockGroupLength[g] = spec.length;
            prob.StockGroupCost[g] = spec.cost;
            prob.StockGroupQty[g] = static_cast<int16_t>(spec.qty);
            for (int32_t i = 0; i < spec.qty; ++i) {
                ++item;
                prob.StockItemLength[item] = spec.length;
                prob.StockItemCost[item] = spec.cost;
                prob.StockItemGroupOf[item] = static_cast<int16_t>(g);
                prob.StockItemCaller[item] = static_cast<int16_t>(item);
            }
        }
        prob.StockItemCount = item;
        // Each product is widened before it is taken, so long stocks in large quantities don't
        // overflow 32 bits.
        int64_t stockSum = 0, partSum = 0;
        for (int32_t g = 1; g <= prob.StockGroupCount; ++g)
            stockSum += static_cast<int64_t>(prob.StockGroupLength[g]) * prob.StockGroupQty[g];
        for (int32_t g = 1; g <= prob.PartGroupCount; ++g)
            partSum += static_cast<int64_t>(prob.PartGroupLength[g]) * prob.PartGroupQty[g];
        prob.StockLengthSum = stockSum;
        prob.PartLengthSum = partSum;
        // The averages round down, and an empty list gives 0 instead of a division by zero. Two
        // stocks of 6000 and one of 4000 give 16000 / 3 = 5333.
        prob.AvgStockLength = prob.StockItemCount ? static_cast<int32_t>(stockSum / prob.StockItemCount) : 0;
        prob.AvgPartLength = prob.PartItemCount ? static_cast<int32_t>(partSum / prob.PartItemCount) : 0;
        layouts.ComputeGroupWeights();
    }

    // Pass lists over the working quantities (bundle size k), folded gaps, pass figures and
    // initial orders, as the list building leaves them.
    bool buildPass(int32_t k = 1)
    {
        // The working quantities for this bundle size must stand before the lists below are filled
        // from them.
        rec.BundleSize = k;
        rec.ResetSearchPass(true, true);
        rec.SetBundleQuantities();
        // Slots are filled from 1 by counting up first, which relies on the counts being zero
        // after the reset. Working quantities 2 and 1 give the list 1, 1, 2.
        auto& pass = rec.Pass;
        for (int32_t g = 1; g <= prob.PartGroupCount; ++g)
            for (int32_t i = 0; i < rec.WorkPartQty[g]; ++i)
                pass.partGroup[++pass.partCount] = static_cast<int16_t>(g);
        for (int32_t g = 1; g <= prob.StockGroupCount; ++g)
            for (int32_t i = 0; i < rec.WorkStockQty[g]; ++i)
                pass.stockGroup[++pass.stockCount] = static_cast<int16_t>(g);
        // The gaps are copied from the options again on each build, before FoldGaps runs on prob.
        // If it fails, the figures and orders are not rebuilt, so a caller must not go on after
        // false.
        prob.WorkGripGap = opt.GapGripEnd;
        prob.WorkEndGap = opt.GapItEnd;
        if (!engine::FoldGaps(prob, opt, reporter))
            return false;
        auto& fig = rec.Figures;
        // The counters and maxima below accumulate, so they have to start afresh for each pass.
        fig = engine::PassFigures{};
        fig.activeStockCount = pass.stockCount;
        for (int32_t s = 1; s <= pass.stockCount; ++s)
            fig.initialStockOrder[s] = static_cast<int16_t>(s);
        // Starts above any real length so that the first group with pieces sets it; it keeps this
        // value when no group has any.
        fig.minPartLength = 2000000000;
        int32_t withPieces = 0;
        for (int32_t g = 1; g <= prob.PartGroupCount; ++g) {
            if (rec.WorkPartQty[g] < 1) {
                ++fig.emptyPartGroups;
                continue;
            }
            ++withPieces;
            fig.minPartLength = std::min(fig.minPartLength, prob.PartGroupLength[g]);
            fig.maxPartLength = std::max(fig.maxPartLength, prob.PartGroupLength[g]);
            fig.maxPartQty = std::max<int32_t>(fig.maxPartQty, rec.WorkPartQty[g]);
        }
        for (int32_t g = 1; g <= prob.StockGroupCount; ++g) {
            if (rec.WorkStockQty[g] < 1)
                ++fig.idleStockGroups;
            fig.maxStockQty = std::max<int32_t>(fig.maxStockQty, rec.WorkStockQty[g]);
        }
        // Both flags need enough groups with pieces and limits that let one bar take that many
        // pieces and kinds. With three such groups, DiffPieces 2 and MaxPieces 0, blockFill is
        // true and thirdKind false, so the two theta values are replaced.
        fig.blockFill = withPieces >= 2 && opt.DiffPieces != 1 && opt.MaxPieces != 1;
        fig.thirdKind = withPieces >= 3 && opt.DiffPieces != 1 && opt.DiffPieces != 2 && opt.MaxPieces != 1 &&
                        opt.MaxPieces != 2;
        if (!fig.thirdKind) {
            fig.theta2 = 0.4;
            fig.theta3 = 0.95;
        }
        // The tables are passed as pointers into prob and rec, but the counts and maxima are
        // copies. After a change of groups or quantities, buildPass has to run again to bring them
        // back in line.
        orders.in.partGroupCount = prob.PartGroupCount;
        orders.in.stockGroupCount = prob.StockGroupCount;
        orders.in.partGroup = pass.partGroup.data();
        orders.in.stockGroup = pass.stockGroup.data();
        orders.in.partLength = prob.PartGroupLength.data();
        orders.in.partQty = rec.WorkPartQty.data();
        orders.in.stockLength = prob.StockGroupLength.data();
        orders.in.stockCost = prob.StockGroupCost.data();
        orders.in.stockQty = rec.WorkStockQty.data();
        orders.in.maxPartQty = fig.maxPartQty;
        orders.in.maxStockQty = fig.maxStockQty;
        orders.in.emptyPartGroups = fig.emptyPartGroups;
        orders.in.idleStockGroups = fig.idleStockGroups;
        orders.random = &random;
        orders.partItemCount = pass.partCount;
        orders.stockItemCount = pass.stockCount;
        startAttempt();
        return true;
    }

    // Lets a test run another attempt on the same pass without building it again: the orders
    // return to the initial sequence and all pieces come off their stocks. It needs the lists and
    // figures of a successful buildPass.
    void startAttempt()
    {
        auto& pass = rec.Pass;
        orders.partOrderCount = pass.partCount;
        for (int32_t i = 1; i <= pass.partCount; ++i) {
            orders.partOrder[i] = static_cast<int16_t>(i);
            orders.partClass[i] = pass.partGroup[i];
            // Stock 0 means that the piece is not placed.
            pass.partStock[i] = 0;
        }
        orders.partClassCount = prob.PartGroupCount;
        // The order count comes from the figures, while the loop below fills an entry for each
        // stock in the list.
        orders.stockOrderCount = rec.Figures.activeStockCount;
        for (int32_t s = 1; s <= pass.stockCount; ++s) {
            orders.stockOrder[s] = rec.Figures.initialStockOrder[s];
            orders.stockClass[s] = pass.stockGroup[s];
        }
        orders.stockClassCount = prob.StockGroupCount;
        fill.ResetAttempt();
    }

    // The part groups on each stock list item, sorted.
    std::vector<std::vector<int32_t>> groupsPerStock() const
    {
        // One extra entry lets stock numbers index directly; entry 0 stays empty. Unplaced pieces
        // are left out, and sorting makes the result independent of the order of placement.
        std::vector<std::vector<int32_t>> out(rec.Pass.stockCount + 1);
        for (int32_t p = 1; p <= rec.Pass.partCount; ++p) {
            const int32_t s = rec.Pass.partStock[p];
            if (s >= 1 && s <= rec.Pass.stockCount)
                out[s].push_back(rec.Pass.partGroup[p]);
        }
        for (auto& groups : out)
            std::sort(groups.begin(), groups.end());
        return out;
    }
};

// Creates the fixture on the heap, which keeps its large tables off the test's stack and its
// address fixed when the pointer is moved.
inline std::unique_ptr<SearchFixture> makeFixture()
{
    return std::make_unique<SearchFixture>();
}

} // namespace enginetest
