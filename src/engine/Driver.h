#pragma once

// State of the driver: the ranked bundle candidates, the order in which a level's second
// sub-pass takes them, and the usable stock quantities of the current pass.

#include "engine/Tables.h"

#include <array>
#include <cstdint>

namespace engine {

constexpr double NotRunCriterion = -5.55; // a candidate not yet run at a stage power
constexpr int32_t CandidateLimit = 77;    // records 1..77; record 0 is scratch

struct BundleCandidate {
    int32_t k = 0;
    int32_t fullPieces = 0; // pieces in full bundles
    int32_t leftPieces = 0; // pieces left over
    int64_t fullLength = 0; // piece length in full bundles
    int64_t leftLength = 0; // left-over piece length
    double estimate = 0;
    double taskMs = 0; // time of the candidate's last task
    double keptCriterion = 0;
    double keptUtilization = 0;
    double passUtilization = 0;
    std::array<double, 11> criterion{}; // per stage power 0..10

    BundleCandidate() { criterion.fill(NotRunCriterion); }
};

struct StageTables {
    std::array<BundleCandidate, CandidateLimit + 1> Candidates{};
    std::array<int32_t, CandidateLimit + 1> CandidateOrder{};
    int32_t CandidateCount = 0;
    // Stock quantities of the pass after capping by the estimated need.
    StockGroupTable<int16_t> UsableStockQty{};

    void reset() { *this = StageTables{}; }
};

// Stage power and task counts of the two sub-passes of a level 0..10.
struct LevelSchedule {
    int32_t firstPower = 0; // first of two sub-passes (levels 2..10)
    int32_t firstTasks = 0;
    int32_t lastTasks = 0; // the last (or only) sub-pass, at stage power = level
};
LevelSchedule ScheduleOfLevel(int32_t level);

} // namespace engine
