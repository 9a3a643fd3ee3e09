#pragma once

// The solution track: the best distinct solution stages of a run, for the track window to
// list and restore.

#include <array>
#include <cstdint>

namespace engine {

struct TrackEntry {
    int32_t time = 0;        // ms from the start of the driver, rounded
    int32_t criterion = 0;   // x 100000, rounded
    int32_t utilization = 0; // (length - waste) / length x 100000, rounded
    int32_t pieces = 0;
    int32_t stocks = 0;
    int32_t cost = 0;
    int32_t layouts = 0;
    int32_t cuts = 0;

    bool operator==(const TrackEntry&) const = default;
};

constexpr int TrackSize = 10;

// The figures of one search pass that a stage is built from.
struct StagePass {
    double criterion = 0;
    int32_t pieces = 0;
    int32_t stocks = 0;
    int32_t cost = 0;
    int32_t length = 0;
    int32_t waste = 0;
    int32_t layouts = 0;
    int32_t cuts = 0;
    int32_t lastStock = 0;  // set-aside item, 0 = none
    int32_t lastPieces = 0; // pieces on it
};

// A stage: the kept bundle pass counts bundleSize times, the pass just finished once.
TrackEntry MakeTrackEntry(const StagePass& kept, const StagePass& current, int32_t bundleSize,
                          double elapsedMs);

struct SolutionTrackState {
    std::array<TrackEntry, TrackSize + 1> SolutionTrack{}; // [0] scratch, [1..10] kept stages
    int32_t SolutionTrackCount = 0;
    int32_t SolutionTrackBest = 0;
    // The stage a run is to reproduce: utilization, cost, layouts, cuts, stocks, pieces.
    TrackEntry RestoreTarget{};
};

} // namespace engine
