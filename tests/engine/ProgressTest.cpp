// The progress window as the engine drives it: opening, bars, throttled refresh, fading
// labels, Esc, and calls after the window is gone; and the engine clock.

#include "FakeHost.h"
#include "TestBlocks.h"

#include "engine/Engine.h"
#include "engine/EngineClock.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace enginetest;

namespace {

struct ProgressFixture : ::testing::Test {
    FakeHost host;
    std::unique_ptr<Engine> eng = std::make_unique<Engine>(host);

    void open(int runMsgMode, int intensity = 5)
    {
        eng->Options.ProgressSwitch = runMsgMode > 0;
        eng->Options.AbortSwitch = runMsgMode > 1;
        eng->Options.Intensity = intensity;
        eng->OpenProgress();
    }
    // Runs ticks with the clock advancing msPerTick before each one; returns the refreshes.
    int ticks(int total, int count, double msPerTick)
    {
        eng->Progress.TickCount = 0;
        eng->Progress.TickTotal = total;
        const int before = host.count("update");
        for (int i = 0; i < count; ++i) {
            host.nowMs += msPerTick;
            eng->TickProgress();
        }
        return host.count("update") - before;
    }
};

} // namespace

TEST_F(ProgressFixture, OpeningShowsTheStartState)
{
    host.nowMs = 5000;
    open(1);
    ASSERT_TRUE(host.windowExists);
    std::vector<std::string> order;
    for (const auto& c : host.calls)
        order.push_back(c.what);
    EXPECT_EQ(order, (std::vector<std::string>{"create", "place", "show", "repaint"}));
    const ProgressView& v = host.calls[2].view;
    EXPECT_EQ(v.caption, "Stavrin");
    EXPECT_FALSE(v.waitLabVisible); // Esc is offered only with RunMsgMode 2
    EXPECT_EQ(v.packBar, 0);
    EXPECT_EQ(v.multiBar, 0);
    EXPECT_EQ(v.timeLab, "0 sec");
    EXPECT_EQ(v.timeTopLab, "0 sec");
    EXPECT_EQ(v.critTopLab, "0");
    EXPECT_EQ(v.progLab, "Optimizer Run...  ");
    EXPECT_EQ(v.critTimeLab, "Criterion / Time:");

    FakeHost h2;
    auto e2 = std::make_unique<Engine>(h2);
    e2->Options.ProgressSwitch = e2->Options.AbortSwitch = true;
    e2->OpenProgress();
    EXPECT_TRUE(h2.calls[2].view.waitLabVisible);
}

TEST_F(ProgressFixture, NoWindowWithoutTheProgressSwitch)
{
    for (int mode : {0, -1}) {
        FakeHost h;
        auto e = std::make_unique<Engine>(h);
        auto b = groupBlock({{1000, 5, 0}}, {{300, 4}});
        b->RunMsgMode = mode;
        e->OptimizeGroups(*b);
        EXPECT_EQ(b->ErrorNumb, 0);
        EXPECT_TRUE(h.calls.empty()) << mode;
        EXPECT_EQ(h.processEventsCount, 0) << mode;
    }
}

TEST_F(ProgressFixture, EscSetsTheAbortFlagAndOpeningClearsIt)
{
    open(1);
    EXPECT_FALSE(eng->Progress.AbortRequested);
    host.escape();
    EXPECT_TRUE(eng->Progress.AbortRequested); // set, though nobody reads it with RunMsgMode 1
    eng->OpenProgress();
    EXPECT_FALSE(eng->Progress.AbortRequested);
    EXPECT_EQ(host.count("create"), 1); // the existing window is reused
}

TEST_F(ProgressFixture, TickRefreshIsThrottled)
{
    open(2);
    // 500 expected ticks: every 10th tick, and 5 ms per tick makes 50 ms between them.
    EXPECT_EQ(ticks(500, 500, 5), 50);
    // 1 ms per tick: every 10th tick is only 10 ms later, so every 20th refreshes.
    EXPECT_EQ(ticks(500, 500, 1), 25);
    // Fewer than 50 expected ticks: every tick may refresh, still at most every 20 ms.
    EXPECT_EQ(ticks(30, 30, 20), 30);
    EXPECT_EQ(ticks(30, 30, 10), 15);
    // Every refresh lets messages run once.
    EXPECT_EQ(host.processEventsCount, 50 + 25 + 30 + 15);
}

TEST_F(ProgressFixture, SearchBarMovesAtMostFourPointsARefresh)
{
    open(2);
    eng->Progress.TickCount = 0;
    eng->Progress.TickTotal = 100; // every 2nd tick
    std::vector<int> bars;
    for (int i = 0; i < 100; ++i) {
        host.nowMs += 30;
        eng->TickProgress();
        if (i % 2 == 1)
            bars.push_back(host.lastView()->packBar);
    }
    EXPECT_EQ(bars[0], 2);
    EXPECT_EQ(bars[1], 4);
    EXPECT_EQ(bars.back(), 100);
    // A jump (the search expected fewer ticks than it ran) is spread out.
    eng->Progress.TickTotal = 10;
    eng->Progress.TickCount = 0;
    eng->Progress.View.packBar = 0;
    host.nowMs += 30;
    eng->TickProgress();
    EXPECT_EQ(host.lastView()->packBar, 4);
}

TEST_F(ProgressFixture, TimeLabelShowsTheElapsedSeconds)
{
    host.nowMs = 1000;
    open(1);
    eng->Progress.TickTotal = 1;
    host.nowMs = 13449;
    eng->TickProgress();
    EXPECT_EQ(host.lastView()->timeLab, "12.4 sec");
}

TEST_F(ProgressFixture, BestLabelsFadeUntilANewBest)
{
    open(1);
    eng->Progress.TickTotal = 1;
    // Refreshes at elapsed 20, 40, 60 ... ms: round(t / 10) is even each time.
    for (int i = 1; i <= 3; ++i) {
        host.nowMs += 20;
        eng->TickProgress();
    }
    EXPECT_EQ(host.lastView()->critTopColor, ColorNavy + 3 * 257);
    EXPECT_EQ(host.lastView()->timeTopColor, ColorNavy + 3 * 257);
    // Odd tens do not fade.
    host.nowMs += 30;
    eng->TickProgress();
    EXPECT_EQ(host.lastView()->critTopColor, ColorNavy + 3 * 257);
    // Fading stops at grey.
    host.nowMs += 10; // too soon for a refresh; brings the elapsed tens back to even
    eng->TickProgress();
    for (int i = 0; i < 400; ++i) {
        host.nowMs += 20;
        eng->TickProgress();
    }
    EXPECT_EQ(host.lastView()->critTopColor, 0x808080u);

    host.nowMs = 61234;
    eng->ShowBestStage(0.9512345, 61234);
    const ProgressView* v = host.lastView();
    EXPECT_EQ(v->critTopColor, ColorNavy);
    EXPECT_EQ(v->timeTopColor, ColorNavy);
    EXPECT_EQ(v->critTopLab, "95.123");
    EXPECT_EQ(v->timeTopLab, "61.2 sec");
}

TEST_F(ProgressFixture, RunBarSteps)
{
    open(2, 10);
    eng->Driver.StagePower = 9;
    eng->StepProgress(0);
    EXPECT_EQ(host.lastView()->multiBar, 6); // round(220 x 100 / 3646)
    eng->Driver.StagePower = 5;
    eng->StepProgress(0);
    EXPECT_EQ(host.lastView()->multiBar, 7); // + round(32 x 100 / 3646)
    eng->Driver.StagePower = 12;             // outside the table: 1
    eng->StepProgress(0);
    EXPECT_EQ(host.lastView()->multiBar, 7);
    eng->Driver.Level = 8;
    eng->StepProgress(1);
    EXPECT_EQ(host.lastView()->multiBar, 35); // round(1290 x 100 / 3646)
    const int updates = host.count("update");
    eng->StepProgress(2); // other modes change nothing
    EXPECT_EQ(host.count("update"), updates);

    const int repaints = host.count("repaint");
    eng->Driver.Level = 10;
    eng->StepProgress(1);
    EXPECT_EQ(host.lastView()->multiBar, 100);
    EXPECT_EQ(host.count("repaint") - repaints, 16);
    eng->StepProgress(0); // the bar stays at its maximum
    EXPECT_EQ(host.lastView()->multiBar, 100);
}

TEST_F(ProgressFixture, StepTables)
{
    const int tasks[] = {2, 3, 6, 9, 18, 32, 60, 40, 135, 220, 320};
    const int levels[] = {6, 21, 33, 90, 144, 325, 481, 885, 1290, 2590, 3646};
    for (int i = 0; i <= 10; ++i) {
        EXPECT_EQ(TaskStep(i), tasks[i]);
        EXPECT_EQ(LevelStep(i), levels[i]);
    }
    EXPECT_EQ(TaskStep(-1), 1);
    EXPECT_EQ(LevelStep(11), 1);
}

TEST_F(ProgressFixture, CallsAfterTheWindowIsGoneDoNothing)
{
    open(2);
    eng->Errors.MessageSwitch = false;
    eng->ReportEngineError(false, 21, "No parts fit in any stock"); // an error closes the window
    EXPECT_FALSE(host.windowExists);
    const auto calls = host.calls.size();
    eng->Progress.TickTotal = 1;
    host.nowMs += 100;
    eng->TickProgress();
    eng->StepProgress(0);
    eng->StepProgress(1);
    eng->ShowBestStage(0.5, 100);
    eng->CloseProgress();
    EXPECT_EQ(host.calls.size(), calls);
    EXPECT_EQ(host.processEventsCount, 0);
}

TEST_F(ProgressFixture, CallOpensAndClosesItsWindow)
{
    auto b = groupBlock({{1000, 5, 0}}, {{300, 4}});
    b->RunMsgMode = 2;
    eng->OptimizeGroups(*b);
    EXPECT_EQ(host.count("create"), 1);
    EXPECT_EQ(host.count("destroy"), 1);
    EXPECT_FALSE(host.windowExists);

    // A validation error closes it as well, once.
    b = groupBlock({{100, 5, 0}}, {{300, 4}});
    b->RunMsgMode = 2;
    eng->OptimizeGroups(*b);
    EXPECT_EQ(b->ErrorNumb, 21);
    EXPECT_EQ(host.count("create"), 2);
    EXPECT_EQ(host.count("destroy"), 2);
}

TEST(EngineClockTest, NeverRunsBackwards)
{
    double last = MonotonicMs();
    for (int i = 0; i < 100000; ++i) {
        const double now = MonotonicMs();
        ASSERT_GE(now, last);
        last = now;
    }
}
