#pragma once

// State of the engine's progress window and the tables by which a run advances its bars.

#include "engine/EngineHost.h"

#include <cstdint>
#include <string>

namespace engine {

// Points of the whole-run bar per task, by stage power 0..10 (1 for any other index).
int32_t TaskStep(int32_t stagePower);
// Points of the whole run up to a level, by Intensity or level 0..10 (1 for any other index).
int32_t LevelStep(int32_t level);

// round(criterion x 100000) / 1000 as general decimal text: "95.123".
std::string CriterionText(double criterion);
// Seconds with a fixed number of decimals, as the window and the track label show them.
std::string SecondsText(double ms, int decimals);

struct ProgressState {
    bool WindowOpen = false; // the window exists; every progress call needs it
    ProgressView View;
    int32_t TickCount = 0; // the search sets it to 0 ...
    int32_t TickTotal = 0; // ... and this to the ticks it expects
    double LastRefreshMs = 0;
    double StartMs = 0; // start of the run, the origin of the elapsed times shown
    bool AbortRequested = false;
    bool RangeAbortRequested = false;
};

} // namespace engine
