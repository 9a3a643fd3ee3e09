// The engine's progress window: opening, the bars of a run, the throttled refresh during a
// search and the fading best-so-far labels.

#include "engine/Progress.h"

#include "engine/Engine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace engine {

namespace {

// Turns the counters of a run into bar positions and label texts in Progress.View and hands that
// view to the host. OpenProgress resets the view and the clock and must come first: without an
// open window, or with the switch off, the step, tick and best-stage calls return at once.
// StepProgress moves the whole-run bar and TickProgress the bar of the current search, for which
// the search sets TickCount and TickTotal. The host's callback merely raises AbortRequested; the
// search polls it and stops by itself.
constexpr std::array<int32_t, 11> TaskSteps = {2, 3, 6, 9, 18, 32, 60, 40, 135, 220, 320};
constexpr std::array<int32_t, 11> LevelSteps = {6, 21, 33, 90, 144, 325, 481, 885, 1290, 2590, 3646};

// Refreshes at most 50 times over a search's expected ticks and never within 20 ms.
constexpr int32_t RefreshesPerSearch = 50;
constexpr double MinRefreshMs = 1000.0 / RefreshesPerSearch;

// Fading stops at grey (red, green and blue 128 each).
constexpr uint32_t FadeLimit = 8421504;
constexpr uint32_t FadeStep = 257; // one step of red and one of green

int32_t roundToInt(double v)
{
    // In the default rounding mode halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4.
    return static_cast<int32_t>(std::nearbyint(v));
}

} // namespace

int32_t TaskStep(int32_t stagePower)
{
    return stagePower >= 0 && stagePower <= 10 ? TaskSteps[static_cast<std::size_t>(stagePower)] : 1;
}

int32_t LevelStep(int32_t level)
{
    return level >= 0 && level <= 10 ? LevelSteps[static_cast<std::size_t>(level)] : 1;
}

std::string CriterionText(double criterion)
{
    char buf[64];
    // A criterion of 0.95123 becomes 95123, then 95.123; %.15g drops trailing zeros, so 0.95 shows
    // as "95".
    std::snprintf(buf, sizeof buf, "%.15g", std::nearbyint(criterion * 100000) / 1000);
    return buf;
}

std::string SecondsText(double ms, int decimals)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, ms / 1000);
    return buf;
}

void Engine::RefreshProgressView()
{
    host_.updateProgress(ProgressKind::Run, Progress.View);
}

void Engine::OpenProgress()
{
    if (!Options.ProgressSwitch)
        return;
    ProgressState& s = Progress;
    if (!s.WindowOpen) {
        // The window is created once and reused until CloseProgress. The callback captures this,
        // so the engine must outlive the window.
        host_.createProgress(ProgressKind::Run, [this] { Progress.AbortRequested = true; });
        s.WindowOpen = true;
    }
    // A request left over from an earlier run would otherwise stop the next search after its first
    // candidate.
    s.AbortRequested = false;
    s.View = ProgressView{.caption = "Stavrin",
                          .packBar = 0,
                          .multiBar = 0,
                          .waitLabVisible = Options.AbortSwitch,
                          .timeLab = "0 sec",
                          .critTopLab = "0",
                          .timeTopLab = "0 sec"};
    s.StartMs = TimeMs();
    s.LastRefreshMs = s.StartMs;
    host_.placeProgress(ProgressKind::Run);
    host_.showProgress(ProgressKind::Run, s.View);
    host_.repaintProgress(ProgressKind::Run);
}

void Engine::CloseProgress()
{
    if (!Progress.WindowOpen)
        return;
    host_.destroyProgress(ProgressKind::Run);
    Progress.WindowOpen = false;
}

void Engine::StepProgress(int32_t mode)
{
    if (!Options.ProgressSwitch || !Progress.WindowOpen)
        return;
    ProgressView& v = Progress.View;
    const double whole = LevelStep(Options.Intensity);
    // Mode 0 adds a task's share, mode 1 sets the bar outright. At Intensity 2 (33 points), stage
    // power 1 adds 3 * 100 / 33, rounded to 9, while level 1 sets 21 * 100 / 33, rounded to 64.
    if (mode == 0)
        v.multiBar += roundToInt(TaskStep(Driver.StagePower) * 100 / whole);
    else if (mode == 1)
        v.multiBar = roundToInt(LevelStep(Driver.Level) * 100 / whole);
    else
        return;
    v.multiBar = std::clamp(v.multiBar, 0, 100);
    RefreshProgressView();
    if (v.multiBar == 100)
        for (int i = 0; i < 16; ++i)
            host_.repaintProgress(ProgressKind::Run);
}

void Engine::TickProgress()
{
    if (!Options.ProgressSwitch || !Progress.WindowOpen)
        return;
    ProgressState& s = Progress;
    ++s.TickCount;
    // With 1000 expected ticks each 20th passes; below 50 the division gives 0, and the max keeps
    // the modulo valid.
    const int32_t every = std::max(1, s.TickTotal / RefreshesPerSearch);
    if (s.TickCount % every != 0)
        return;
    const double now = TimeMs();
    if (now - s.LastRefreshMs < MinRefreshMs)
        return;
    ProgressView& v = s.View;
    // The bar climbs at most 4 points per refresh (from 10, with 30 percent done, to 14) but drops
    // at once when a new search restarts the count.
    if (s.TickTotal > 0)
        v.packBar = std::min(
            v.packBar + 4, roundToInt(std::min(100.0, static_cast<double>(s.TickCount) / s.TickTotal * 100)));
    v.packBar = std::clamp(v.packBar, 0, 100);
    const double elapsed = now - s.StartMs;
    v.timeLab = SecondsText(elapsed, 1) + " sec";
    s.LastRefreshMs = now;
    // The fade follows the parity of the elapsed time in units of 10 ms: 1040 ms gives 104 and
    // fades a step, 1050 ms gives 105 and does not.
    if (v.critTopColor < FadeLimit && static_cast<int64_t>(std::nearbyint(elapsed / 10)) % 2 == 0) {
        v.critTopColor += FadeStep;
        v.timeTopColor = v.critTopColor;
    }
    RefreshProgressView();
    host_.processEvents();
}

void Engine::ShowBestStage(double criterion, double elapsedMs)
{
    if (!Options.ProgressSwitch || !Progress.WindowOpen)
        return;
    ProgressView& v = Progress.View;
    // Resetting both colours restarts the fade that TickProgress carries on.
    v.critTopColor = ColorNavy;
    v.timeTopColor = ColorNavy;
    v.critTopLab = CriterionText(criterion);
    v.timeTopLab = SecondsText(elapsedMs, 1) + " sec";
    RefreshProgressView();
    host_.processEvents();
}

} // namespace engine
