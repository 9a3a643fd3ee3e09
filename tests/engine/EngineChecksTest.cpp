// Option and array checks, the error reporter, the argument listings and the check counters.

#include "FakeHost.h"
#include "TestBlocks.h"

#include "engine/Engine.h"

#include <gtest/gtest.h>

#include <functional>

using namespace engine;
using namespace enginetest;

namespace {

// Each TEST_F gets a new host and engine. The host is declared first because the engine is built
// from it, and members are destroyed in reverse order, so the host outlives the engine.
struct Fixture : ::testing::Test {
    FakeHost host;
    std::unique_ptr<Engine> eng = std::make_unique<Engine>(host);

    // One stock group of length 1000, quantity 5 and cost 1000, then piece groups of 300 x 4 and
    // 200 x 3. The block passes every check as it stands, so a test breaks exactly what it wants
    // to see refused.
    std::unique_ptr<ExchangeBlock> simple() { return groupBlock({{1000, 5, 1000}}, {{300, 4}, {200, 3}}); }
};

// One row: set changes a single setting in an otherwise valid block, and expected is the ErrorNumb
// the call must return, 0 for accepted or 25 for refused options.
struct OptionCase {
    const char* name;
    std::function<void(EngineArgs&)> set;
    int32_t expected;
};

} // namespace

TEST_F(Fixture, OptionRangesAndBoundaries)
{
    // Where both sides of a limit are listed, the pair pins it exactly: ReduceLays passes at 6 and
    // fails at 7, IterMult passes at 100 and fails at 0 and 101. Moving a limit in the engine
    // means changing both rows.
    const OptionCase cases[] = {
        {"CostOptim 1", [](EngineArgs& a) { a.CostOptim = 1; }, 0},
        {"CostOptim 2", [](EngineArgs& a) { a.CostOptim = 2; }, 25},
        {"IgnoreLast -1", [](EngineArgs& a) { a.IgnoreLast = -1; }, 25},
        {"LayByMark 2", [](EngineArgs& a) { a.LayByMark = 2; }, 25},
        {"PrefShort -5", [](EngineArgs& a) { a.PrefShort = -5; }, 0},
        {"PrefShort 6", [](EngineArgs& a) { a.PrefShort = 6; }, 25},
        {"ReduceLays 6", [](EngineArgs& a) { a.ReduceLays = 6; }, 0},
        {"ReduceLays 7", [](EngineArgs& a) { a.ReduceLays = 7; }, 25},
        {"Intensity 10", [](EngineArgs& a) { a.Intensity = 10; }, 0},
        {"Intensity 11", [](EngineArgs& a) { a.Intensity = 11; }, 25},
        {"Intensity -1", [](EngineArgs& a) { a.Intensity = -1; }, 25},
        {"IterMult 0", [](EngineArgs& a) { a.IterMult = 0; }, 25},
        {"IterMult 100", [](EngineArgs& a) { a.IterMult = 100; }, 0},
        {"IterMult 101", [](EngineArgs& a) { a.IterMult = 101; }, 25},
        {"OptimTime 0", [](EngineArgs& a) { a.OptimTime = 0; }, 0},
        {"OptimTime 55555", [](EngineArgs& a) { a.OptimTime = 55555; }, 0},
        {"OptimTime 55556", [](EngineArgs& a) { a.OptimTime = 55556; }, 25},
        {"DiffStocks 11", [](EngineArgs& a) { a.DiffStocks = 11; }, 25},
        {"DiffPieces 101", [](EngineArgs& a) { a.DiffPieces = 101; }, 25},
        {"MaxPieces 101", [](EngineArgs& a) { a.MaxPieces = 101; }, 25},
        {"StockBundle 101", [](EngineArgs& a) { a.StockBundle = 101; }, 25},
        {"ReusLength -1", [](EngineArgs& a) { a.ReusLength = -1; }, 25},
        {"ReusAbility -1", [](EngineArgs& a) { a.ReusAbility = -1; }, 25},
        {"GapItIt -1", [](EngineArgs& a) { a.GapItIt = -1; }, 25},
        {"GapItEnd -1", [](EngineArgs& a) { a.GapItEnd = -1; }, 25},
        {"GapGripEnd -1", [](EngineArgs& a) { a.GapGripEnd = -1; }, 25},
        {"RunMsgMode -1", [](EngineArgs& a) { a.RunMsgMode = -1; }, 0},
        {"RunMsgMode -2", [](EngineArgs& a) { a.RunMsgMode = -2; }, 25},
        {"spare arguments unchecked", [](EngineArgs& a) { a.SpareArg1 = a.SpareArg4 = -99; }, 0},
    };
    // The block is new for each row but the engine is shared, so a refusal must not leak into the
    // next call: "OptimTime 0" expects 0 straight after "IterMult 101" gave 25.
    for (const auto& c : cases) {
        auto b = simple();
        c.set(*b);
        eng->OptimizeGroups(*b);
        EXPECT_EQ(b->ErrorNumb, c.expected) << c.name;
    }
}

TEST_F(Fixture, OptionsAreTakenOverAfterThePassedCheck)
{
    auto b = simple();
    b->IterMult = 20;
    b->StockBundle = 1;
    b->ReusAbility = 35;
    b->OptimTime = 3;
    // Mode 2 has to turn on both the progress and the abort switch, checked below.
    b->RunMsgMode = 2;
    // These Res fields act as inputs here: the engine copies the six figures into
    // Track.RestoreTarget.
    b->ResUtilization = 95000;
    b->ResStocksUsed = 3;
    b->ResPiecesCut = 7;
    b->ResCost = 3000;
    b->ResLayouts = 2;
    b->ResCuts = 6;
    eng->OptimizeGroups(*b);
    // IterMult 20 becomes 0.04 while StockBundle is 1, which leaves the factor unmultiplied.
    EXPECT_DOUBLE_EQ(eng->Options.IterFactor, 0.04);
    // ReusAbility is a percentage, so 35 becomes 0.35.
    EXPECT_DOUBLE_EQ(eng->Options.ReusFactor, 0.35);
    // OptimTime is given in seconds and kept in milliseconds: 3 becomes 3000.
    EXPECT_DOUBLE_EQ(eng->Options.TimeLimitMs, 3000);
    EXPECT_TRUE(eng->Options.ProgressSwitch);
    EXPECT_TRUE(eng->Options.AbortSwitch);
    // The target is a copy and keeps its figures even though a passed option check sets the
    // block's own fields back to 0.
    const TrackEntry& t = eng->Track.RestoreTarget;
    EXPECT_EQ(t.utilization, 95000);
    EXPECT_EQ(t.stocks, 3);
    EXPECT_EQ(t.pieces, 7);
    EXPECT_EQ(t.cost, 3000);
    EXPECT_EQ(t.layouts, 2);
    EXPECT_EQ(t.cuts, 6);

    // A bundle size above 1 multiplies the iteration factor by 5.
    b = simple();
    b->StockBundle = 2;
    eng->OptimizeGroups(*b);
    // The new block has IterMult at its default of 20 again, hence 0.04 * 5 = 0.2.
    EXPECT_DOUBLE_EQ(eng->Options.IterFactor, 0.2);
}

TEST_F(Fixture, RestoreInputsAreClearedOnlyByAPassedOptionCheck)
{
    auto b = simple();
    b->ResUtilization = 1;
    b->ResCuts = 2;
    b->StockGrQty[0] = 7; // the arrays fail afterwards
    eng->OptimizeGroups(*b);
    // Code 3 comes from the quantity count 7 against one stock group. The array check runs after
    // the options were accepted, so the restore fields are already 0 although the call fails.
    EXPECT_EQ(b->ErrorNumb, 3);
    EXPECT_EQ(b->ResUtilization, 0);
    EXPECT_EQ(b->ResCuts, 0);

    b = simple();
    b->ResUtilization = 1;
    b->ResCuts = 2;
    // With 12 above the limit of 10 the options are refused before the clearing, so the caller's
    // restore figures survive and can be used for another call.
    b->Intensity = 12;
    eng->OptimizeGroups(*b);
    EXPECT_EQ(b->ErrorNumb, 25);
    EXPECT_EQ(b->ResUtilization, 1);
    EXPECT_EQ(b->ResCuts, 2);
}

TEST_F(Fixture, ListingsComeBeforeTheChecks)
{
    auto b = simple();
    // Level 2 adds the two argument listings to the error boxes; level 1 shows the error boxes
    // alone and level 0 shows nothing.
    b->ErrorMsgs = 2;
    b->Intensity = 11;
    eng->OptimizeGroups(*b);
    EXPECT_EQ(b->ErrorNumb, 25);
    // ASSERT rather than EXPECT, because the lines below index into messages and must not run when
    // there are fewer than three.
    ASSERT_EQ(host.messages.size(), 3u);
    EXPECT_EQ(host.messages[0].kind, MessageKind::Information);
    // The comparison is exact, including the padding and the \r line ends. Settings the test did
    // not touch show the block's defaults, such as IterMult 20 and RunMsgMode -1.
    EXPECT_EQ(host.messages[0].text,
              "DLL input arguments received: \r\r"
              "ErrorNumb:     0\rErrorMsgs:     2\rCostOptim:     0\rIgnoreLast:    0\r"
              "Intensity:     11\rReduceLays:    0\rPrefShort:     0\rDiffStocks:    0\r"
              "DiffPieces:    0\rMaxPieces:     0\rStockBundle:   0\rReusLength:    0\r"
              "ReusAbility:   0\rGapItIt:       0\rGapItEnd:      0\rGapGripEnd:    0\r"
              "OptimTime:     0\rIterMult:      20\rLayByMark:     0\rRunMsgMode:    -1");
    // Six elements are printed whatever the count says. Element 0 is the count, and the check
    // value sits right after the last length: 555 at index 2 for one stock group, 777 at index 3
    // for two piece groups.
    EXPECT_EQ(host.messages[1].text, "DLL input array data[0,1,2,3,4,5...] received:\r\r"
                                     "StockGrLth:  1, 1000, 555, 0, 0, 0, ...\r"
                                     "StockGrCst:  1, 1000, 0, 0, 0, 0, ...\r"
                                     "StockGrQty:  1, 5, 0, 0, 0, 0, ...\r"
                                     "PartGrLth:    2, 300, 200, 777, 0, 0, ...\r"
                                     "PartGrMrkID: 2, 0, 0, 0, 0, 0, ...\r"
                                     "PartGrQty:    2, 4, 3, 0, 0, 0, ...");
    EXPECT_EQ(host.messages[2].kind, MessageKind::Error);
    EXPECT_EQ(host.messages[2].text, "Vela: Error Opt.Settings (#25).");
}

TEST_F(Fixture, ItemFormListingLabels)
{
    // The arguments are stock lengths, stock costs, piece lengths and piece marks. This form has
    // no quantities: each element is one item.
    auto b = itemBlock({1000}, {5}, {300, 200}, {1, 2});
    b->ErrorMsgs = 2;
    // An IterMult of 0 is refused with 25, which ends the call after the listings and fixes the
    // number of boxes at three.
    b->IterMult = 0;
    eng->OptimizeItems(*b);
    EXPECT_EQ(b->ErrorNumb, 25);
    ASSERT_EQ(host.messages.size(), 3u);
    EXPECT_EQ(host.messages[1].text, "DLL input array data[0,1,2,3,4,5...] received:\r\r"
                                     "StockLength:  1, 1000, 555, 0, 0, 0, ...\r"
                                     "StockCost:   1, 5, 0, 0, 0, 0, ...\r"
                                     "PartLength:    2, 300, 200, 777, 0, 0, ...\r"
                                     "PartMarkID:  2, 1, 2, 0, 0, 0, ...");
}

TEST_F(Fixture, NoBoxesWhenMessagesAreOffButTheCodeIsKept)
{
    auto b = simple();
    b->ErrorMsgs = 0;
    b->StockGrLth[0] = 0;
    eng->OptimizeGroups(*b);
    EXPECT_EQ(b->ErrorNumb, 1);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(Fixture, GroupArrayCodes)
{
    // The code alone cannot show how many checks failed, since only the first is kept; boxes
    // counts every report made during the call.
    struct Case {
        const char* name;
        std::function<void(ExchangeBlock&)> set;
        int32_t expected;
        int boxes;
    };
    // A count out of range also disagrees with the counts of its sister arrays, and both are
    // reported. Stock count 101 gives boxes for codes 1 and 3; with both counts 0 the codes 1, 2,
    // 3 and 4 make four boxes. A bad element gives a single box.
    const Case cases[] = {
        {"both counts 0", [](ExchangeBlock& b) { b.StockGrLth[0] = 0, b.PartGrLth[0] = 0; }, 1, 4},
        {"stock count 101", [](ExchangeBlock& b) { b.StockGrLth[0] = 101; }, 1, 2},
        {"piece count 1001", [](ExchangeBlock& b) { b.PartGrLth[0] = 1001; }, 2, 2},
        {"piece count 0", [](ExchangeBlock& b) { b.PartGrLth[0] = 0; }, 2, 2},
        {"stock qty count", [](ExchangeBlock& b) { b.StockGrQty[0] = 2; }, 3, 1},
        {"stock cost count", [](ExchangeBlock& b) { b.StockGrCst[0] = 2; }, 3, 1},
        {"piece qty count", [](ExchangeBlock& b) { b.PartGrQty[0] = 1; }, 4, 1},
        {"piece mark count", [](ExchangeBlock& b) { b.PartGrMrkID[0] = 3; }, 4, 1},
        {"stock and piece counts", [](ExchangeBlock& b) { b.StockGrQty[0] = 2, b.PartGrQty[0] = 1; }, 3, 2},
        {"stock length 0", [](ExchangeBlock& b) { b.StockGrLth[1] = 0; }, 5, 1},
        {"piece length 0", [](ExchangeBlock& b) { b.PartGrLth[2] = 0; }, 6, 1},
        {"stock cost -1", [](ExchangeBlock& b) { b.StockGrCst[1] = -1; }, 7, 1},
        {"piece mark -1", [](ExchangeBlock& b) { b.PartGrMrkID[1] = -1; }, 8, 1},
        {"stock qty -1", [](ExchangeBlock& b) { b.StockGrQty[1] = -1; }, 9, 1},
        {"piece qty -1", [](ExchangeBlock& b) { b.PartGrQty[2] = -1; }, 10, 1},
        // The scans run array after array: the first bad array wins, not the first element.
        {"piece length before stock cost", [](ExchangeBlock& b) { b.StockGrCst[1] = -1, b.PartGrLth[1] = 0; },
         6, 1},
        {"piece qty after stock qty", [](ExchangeBlock& b) { b.StockGrQty[1] = -1, b.PartGrQty[1] = -1; }, 9,
         1},
    };
    // Host and engine are new for each row, so the number of boxes belongs to that row alone.
    for (const auto& c : cases) {
        FakeHost h;
        auto e = std::make_unique<Engine>(h);
        auto b = simple();
        b->ErrorMsgs = 1;
        c.set(*b);
        e->OptimizeGroups(*b);
        EXPECT_EQ(b->ErrorNumb, c.expected) << c.name;
        EXPECT_EQ(static_cast<int>(h.messages.size()), c.boxes) << c.name;
    }
}

TEST_F(Fixture, BothCountsZeroShowTwoBoxesAndKeepTheFirst)
{
    auto b = simple();
    b->ErrorMsgs = 1;
    // All counts of a family are set to 0 together. They agree with each other, so the mismatch
    // reports 3 and 4 drop out and only the two range reports remain.
    b->StockGrLth[0] = b->StockGrCst[0] = 0;
    b->StockGrQty[0] = 0;
    b->PartGrLth[0] = b->PartGrMrkID[0] = 0;
    b->PartGrQty[0] = 0;
    eng->OptimizeGroups(*b);
    EXPECT_EQ(b->ErrorNumb, 1);
    ASSERT_EQ(host.errorTexts().size(), 2u);
    EXPECT_EQ(host.errorTexts()[0], "Vela: Stock array index out of range (#1).");
    EXPECT_EQ(host.errorTexts()[1], "Vela: Part array index out of range (#2).");
}

TEST_F(Fixture, ItemArrayCodes)
{
    // Same scheme as the group form, without a box count: codes 1 to 8 mean the same, and no row
    // expects 9 or 10 because there are no quantity arrays.
    struct Case {
        const char* name;
        std::function<void(ItemExchangeBlock&)> set;
        int32_t expected;
    };
    // The limit here is 5000 items for stocks and pieces alike, while the group form already
    // refuses 101 stock groups and 1001 piece groups.
    const Case cases[] = {
        {"5001 stock items", [](ItemExchangeBlock& b) { b.StockLength[0] = 5001; }, 1},
        {"5001 piece items", [](ItemExchangeBlock& b) { b.PartLength[0] = 5001; }, 2},
        {"no pieces", [](ItemExchangeBlock& b) { b.PartLength[0] = 0; }, 2},
        {"stock cost count", [](ItemExchangeBlock& b) { b.StockCost[0] = 3; }, 3},
        {"piece mark count", [](ItemExchangeBlock& b) { b.PartMarkID[0] = 1; }, 4},
        {"stock length 0", [](ItemExchangeBlock& b) { b.StockLength[2] = 0; }, 5},
        {"piece length -4", [](ItemExchangeBlock& b) { b.PartLength[1] = -4; }, 6},
        {"stock cost -1", [](ItemExchangeBlock& b) { b.StockCost[1] = -1; }, 7},
        {"piece mark -1", [](ItemExchangeBlock& b) { b.PartMarkID[2] = -1; }, 8},
    };
    for (const auto& c : cases) {
        auto b = itemBlock({1000, 800}, {10, 8}, {300, 200}, {0, 0});
        c.set(*b);
        eng->OptimizeItems(*b);
        EXPECT_EQ(b->ErrorNumb, c.expected) << c.name;
    }
    // 5000 items of each kind are within the limit.
    auto b = itemBlock(std::vector<int32_t>(5000, 1000), std::vector<int32_t>(5000, 0),
                       std::vector<int32_t>(5000, 10), std::vector<int32_t>(5000, 0));
    // The lengths add up to 5000 * 1000 = 5,000,000 for the stocks and 5000 * 10 = 50,000 for the
    // pieces. A result of 0 means the whole run passes at this size, not just the count check.
    eng->OptimizeItems(*b);
    EXPECT_EQ(b->ErrorNumb, 0);
}

TEST_F(Fixture, ReporterKeepsTheFirstCodeAndFrameOfTheBox)
{
    // The reporter is called directly, with no block whose ErrorMsgs could set the switch, so the
    // test turns the boxes on itself.
    eng->Errors.MessageSwitch = true;
    // A report with code 0 shows its box but does not count as the first error, so 17 can still
    // take the place.
    eng->ReportEngineError(false, 0, "just a note");
    EXPECT_EQ(eng->Errors.Code, 0);
    eng->ReportEngineError(false, 17, "Stock length sum exceeds limit");
    eng->ReportEngineError(false, 18, "Part length sum exceeds limit");
    // The later 18 gets its box but must not replace 17: the caller sees the first cause, not a
    // follow-up.
    EXPECT_EQ(eng->Errors.Code, 17);
    ASSERT_EQ(host.messages.size(), 3u);
    EXPECT_EQ(host.messages[0].text, "Vela: just a note (#0).");
    EXPECT_EQ(host.messages[2].text, "Vela: Part length sum exceeds limit (#18).");
}

TEST_F(Fixture, FatalReportEndsTheCallNotTheProgram)
{
    // Set by hand so that OpenProgress has a window to open and the fatal report has one to close.
    eng->Options.ProgressSwitch = true;
    eng->OpenProgress();
    eng->Errors.MessageSwitch = true;
    // The first argument marks the report as fatal: the box gets the extra closing line and the
    // progress window is taken down.
    eng->ReportEngineError(true, 202, EngineErrorText(202));
    EXPECT_EQ(eng->Errors.Code, 202);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "Vela: CriterEst? (#202).\rClose program (Unit)");
    EXPECT_FALSE(host.windowExists);
    EXPECT_FALSE(eng->Progress.WindowOpen);
    // The engine stays usable: the next call runs normally.
    auto b = simple();
    // The 202 still held in Errors must not reach this block, so the entry has to reset the error
    // state before it works.
    eng->OptimizeGroups(*b);
    EXPECT_EQ(b->ErrorNumb, 0);
}

TEST_F(Fixture, CheckCountersReportEachFailingCounter)
{
    eng->Errors.MessageSwitch = true;
    // Set in the order 7, 3 but reported by ascending index: 103 comes first and stays in Code.
    // The value 2 in counter 3 still makes only one box.
    eng->Errors.CheckCounters[7] = 1;
    eng->Errors.CheckCounters[3] = 2;
    eng->CheckCalcCounters();
    EXPECT_EQ(eng->Errors.Code, 103);
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.messages[0].text, "Vela: Calc.Check (#103).");
    EXPECT_EQ(host.messages[1].text, "Vela: Calc.Check (#107).");

    // Negative counters are not failures; counter 50 gives 150.
    FakeHost h;
    auto e = std::make_unique<Engine>(h);
    e->Errors.CheckCounters[4] = -3;
    e->CheckCalcCounters();
    EXPECT_EQ(e->Errors.Code, 0);
    // Counter 4 still holds -3 here, so the code 100 + 50 = 150 comes from this counter alone.
    e->Errors.CheckCounters[50] = 1;
    e->CheckCalcCounters();
    EXPECT_EQ(e->Errors.Code, 150);
    EXPECT_STREQ(EngineErrorText(150), "Calc.Check");
    // STREQ tells a null pointer from an empty string, so a code without a text must return "" and
    // not null.
    EXPECT_STREQ(EngineErrorText(151), "");
}

TEST(EngineErrorTextTest, CodeTable)
{
    EXPECT_STREQ(EngineErrorText(11), "No any suitable stocks defined,\ror Gripping/End-zone is too long");
    EXPECT_STREQ(EngineErrorText(23), "Stock bundle exceeds part Qty");
    EXPECT_STREQ(EngineErrorText(53), "Stock vs Cost range mismatch");
    // These codes share one text; streaming the code shows which of them failed.
    for (int code : {201, 211, 212, 214, 215, 217, 218, 219, 221, 222})
        EXPECT_STREQ(EngineErrorText(code), "Calc.Error") << code;
    // Gaps in the table, including 100, which lies just below the codes of the check counters.
    for (int code : {0, 20, 24, 26, 100, 203})
        EXPECT_STREQ(EngineErrorText(code), "") << code;
}
