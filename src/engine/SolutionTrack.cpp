/*
 * Turns the figures of search passes into rounded stage records and keeps up to ten distinct ones
 * with the highest criteria. RecordStage writes a candidate to slot 0 of the shared Track, then
 * copies it over the weakest kept slot if it is new. SortTrack later puts the kept stages in time
 * order and moves the index of the best one along with its entry.
 */
#include "engine/SolutionTrack.h"

#include "engine/Engine.h"

#include <algorithm>
#include <utility>

namespace engine {

namespace {

// The six figures by which stages are told apart and a restore target is matched.
bool sameFigures(const TrackEntry& a, const TrackEntry& b)
{
    // Time and criterion are left out, so the same result reached again later counts as a
    // duplicate.
    return a.utilization == b.utilization && a.cost == b.cost && a.layouts == b.layouts && a.cuts == b.cuts &&
           a.stocks == b.stocks && a.pieces == b.pieces;
}

} // namespace

TrackEntry MakeTrackEntry(const StagePass& kept, const StagePass& current, int32_t bundleSize,
                          double elapsedMs)
{
    // Widened to 64 bits so that the products below are not formed in 32 bits.
    const int64_t k = bundleSize;
    const int64_t length = kept.length * k + current.length;
    const int64_t waste = kept.waste * k + current.waste;
    TrackEntry e;
    e.time = roundToInt32(elapsedMs);
    e.criterion = roundToInt32(current.criterion * 100000);
    // Kept length 1000 with waste 100, k = 2, and current length 500 with waste 50 give 2250 /
    // 2500, stored as 90000.
    e.utilization = length > 0 ? roundToInt32(static_cast<double>(length - waste) / length * 100000) : 0;
    e.pieces = static_cast<int32_t>(kept.pieces * k + current.pieces);
    e.stocks = static_cast<int32_t>(kept.stocks * k + current.stocks);
    e.cost = static_cast<int32_t>(kept.cost * k + current.cost);
    e.layouts = current.layouts;
    e.cuts = current.cuts;
    // The set-aside stock adds itself and its pieces, but no cost or length.
    if (current.lastStock > 0) {
        e.stocks += 1;
        e.pieces += current.lastPieces;
    }
    return e;
}

// Clears RestoreTarget too, so a target has to be set after the reset.
void Engine::ResetTrack()
{
    Track = SolutionTrackState{};
}

// Returns true only if the stage was stored and matches RestoreTarget; a rejected or duplicate
// stage gives false.
bool Engine::RecordStage(const TrackEntry& stage, double criterion)
{
    SolutionTrackState& t = Track;
    int lowest = 0;
    int32_t lowestCriterion = ValueLimit;
    // Unused slots hold criterion 0 and so are taken before filled slots with positive criteria;
    // on a tie the lowest index wins.
    for (int i = 1; i <= TrackSize; ++i)
        if (t.SolutionTrack[i].criterion < lowestCriterion) {
            lowestCriterion = t.SolutionTrack[i].criterion;
            lowest = i;
        }
    if (roundToInt32(criterion * 100000) <= lowestCriterion)
        return false;
    t.SolutionTrack[0] = stage;
    t.SolutionTrack[0].criterion = roundToInt32(criterion * 100000);
    for (int i = 1; i <= TrackSize; ++i)
        if (sameFigures(t.SolutionTrack[i], t.SolutionTrack[0]))
            return false;
    t.SolutionTrackCount = std::min(TrackSize, t.SolutionTrackCount + 1);
    // Compares the unrounded criterion, and BestCriterion itself is not updated here.
    if (criterion > Driver.BestCriterion)
        t.SolutionTrackBest = lowest;
    t.SolutionTrack[lowest] = t.SolutionTrack[0];
    return sameFigures(t.SolutionTrack[0], t.RestoreTarget);
}

void Engine::SortTrack()
{
    SolutionTrackState& t = Track;
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (int i = 1; i < t.SolutionTrackCount; ++i)
            if (t.SolutionTrack[i].time > t.SolutionTrack[i + 1].time) {
                std::swap(t.SolutionTrack[i], t.SolutionTrack[i + 1]);
                if (t.SolutionTrackBest == i)
                    t.SolutionTrackBest = i + 1;
                else if (t.SolutionTrackBest == i + 1)
                    t.SolutionTrackBest = i;
                swapped = true;
            }
    }
}

} // namespace engine
