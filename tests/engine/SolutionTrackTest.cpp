// The solution track: which stages enter, which are replaced, the final time order and the
// restore test.

#include "FakeHost.h"

#include "engine/Engine.h"

#include <gtest/gtest.h>

#include <limits>

using namespace engine;
using namespace enginetest;

namespace {

struct TrackFixture : ::testing::Test {
    FakeHost host;
    std::unique_ptr<Engine> eng = std::make_unique<Engine>(host);

    // A distinct stage found at `time` ms with `criterion`; records it as the driver does.
    bool record(int time, double criterion, int cost)
    {
        TrackEntry e;
        e.time = time;
        e.utilization = 90000;
        e.pieces = 10;
        e.stocks = 3;
        e.cost = cost;
        e.layouts = 2;
        e.cuts = 9;
        const bool hit = eng->RecordStage(e, criterion);
        eng->Driver.BestCriterion = std::max(eng->Driver.BestCriterion, criterion);
        return hit;
    }
};

} // namespace

TEST_F(TrackFixture, ElevenBetterStagesLeaveTheTenBestInTimeOrder)
{
    for (int i = 1; i <= 11; ++i)
        record(i * 100, 0.5 + i * 0.01, 1000 - i);
    eng->SortTrack();
    const SolutionTrackState& t = eng->Track;
    EXPECT_EQ(t.SolutionTrackCount, 10);
    for (int i = 1; i <= 10; ++i) {
        EXPECT_EQ(t.SolutionTrack[i].time, (i + 1) * 100) << i;
        EXPECT_EQ(t.SolutionTrack[i].criterion, 50000 + (i + 1) * 1000) << i;
    }
    EXPECT_EQ(t.SolutionTrackBest, 10);
}

TEST_F(TrackFixture, WorseStagesReplaceTheLowestAndTheBestFollowsTheSort)
{
    // The best comes first; later, worse stages fill the table and then replace the lowest.
    record(10, 0.9, 1);
    for (int i = 2; i <= 12; ++i)
        record(i * 10, 0.5 + i * 0.01, i);
    eng->SortTrack();
    const SolutionTrackState& t = eng->Track;
    EXPECT_EQ(t.SolutionTrackCount, 10);
    EXPECT_EQ(t.SolutionTrack[1].time, 10);
    EXPECT_EQ(t.SolutionTrackBest, 1);
    EXPECT_EQ(t.SolutionTrack[t.SolutionTrackBest].criterion, 90000);
    // Times 20 and 30 (the two lowest) gave way to 110 and 120.
    EXPECT_EQ(t.SolutionTrack[2].time, 40);
    EXPECT_EQ(t.SolutionTrack[10].time, 120);
    for (int i = 1; i < 10; ++i)
        EXPECT_LT(t.SolutionTrack[i].time, t.SolutionTrack[i + 1].time);
}

TEST_F(TrackFixture, BestEntryIsTrackedThroughTheSort)
{
    // Fill the table, then a new best replaces the lowest entry in the middle of the table.
    for (int i = 1; i <= 10; ++i)
        record(i * 10, 0.6 - i * 0.01, i);
    record(500, 0.95, 99);
    eng->SortTrack();
    const SolutionTrackState& t = eng->Track;
    EXPECT_EQ(t.SolutionTrack[t.SolutionTrackBest].criterion, 95000);
    EXPECT_EQ(t.SolutionTrack[t.SolutionTrackBest].time, 500);
    EXPECT_EQ(t.SolutionTrackBest, 10);
}

TEST_F(TrackFixture, DuplicatesAndWeakStagesAreNotRecorded)
{
    EXPECT_FALSE(record(10, 0.8, 100));
    EXPECT_EQ(eng->Track.SolutionTrackCount, 1);
    // Same six figures, found later with another criterion: not again.
    record(20, 0.85, 100);
    EXPECT_EQ(eng->Track.SolutionTrackCount, 1);
    EXPECT_EQ(eng->Track.SolutionTrack[1].time, 10);
    // A criterion of 0 or below never enters, though the table has room.
    record(30, 0.0, 7);
    record(40, -0.2, 8);
    EXPECT_EQ(eng->Track.SolutionTrackCount, 1);
    // A criterion that rounds to the lowest kept one (0 here, of an empty entry) is not above it.
    record(50, 0.000004, 9);
    EXPECT_EQ(eng->Track.SolutionTrackCount, 1);
    record(60, 0.000006, 10);
    EXPECT_EQ(eng->Track.SolutionTrackCount, 2);
}

TEST_F(TrackFixture, RestoreTargetIsReproduced)
{
    TrackEntry& target = eng->Track.RestoreTarget;
    target.utilization = 90000;
    target.pieces = 10;
    target.stocks = 3;
    target.cost = 77;
    target.layouts = 2;
    target.cuts = 9;
    EXPECT_FALSE(record(10, 0.7, 76));
    EXPECT_TRUE(record(20, 0.6, 77)); // time and criterion are not compared
    eng->ResetTrack();
    EXPECT_EQ(eng->Track.RestoreTarget, TrackEntry{});
    EXPECT_EQ(eng->Track.SolutionTrackCount, 0);
}

TEST(MakeTrackEntryTest, KeptPassCountsBundleSizeTimes)
{
    StagePass kept{0.7, 4, 2, 100, 2000, 200, 1, 5, 0, 0};
    StagePass current{0.81234567, 3, 1, 60, 1000, 150, 3, 7, 0, 0};
    TrackEntry e = MakeTrackEntry(kept, current, 3, 1234.6);
    EXPECT_EQ(e.time, 1235);
    EXPECT_EQ(e.criterion, 81235);
    EXPECT_EQ(e.pieces, 15);
    EXPECT_EQ(e.stocks, 7);
    EXPECT_EQ(e.cost, 360);
    EXPECT_EQ(e.utilization, 89286); // (7000 - 750) / 7000
    EXPECT_EQ(e.layouts, 3);
    EXPECT_EQ(e.cuts, 7);

    // The set-aside item counts in the track.
    current.lastStock = 4;
    current.lastPieces = 2;
    e = MakeTrackEntry(kept, current, 3, 0);
    EXPECT_EQ(e.stocks, 8);
    EXPECT_EQ(e.pieces, 17);
}

TEST(MakeTrackEntryTest, ACriterionBeyondThirtyTwoBitsIsHeldAtTheLimit)
{
    // Found by fuzzing: a cost-mode criterion of about 21760 times 100000 passes 32 bits.
    StagePass current{21760.5, 3, 1, 60, 1000, 150, 3, 7, 0, 0};
    EXPECT_EQ(MakeTrackEntry({}, current, 1, 0).criterion, std::numeric_limits<int32_t>::max());
    current.criterion = -21760.5;
    EXPECT_EQ(MakeTrackEntry({}, current, 1, 0).criterion, std::numeric_limits<int32_t>::min());
}
