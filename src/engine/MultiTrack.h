#pragma once

// Texts and chart of the Multi Track window: the bundle scan of the driver while the engine's
// multi view switch is on. The engine computes them; the host only shows them.

#include "engine/Driver.h"
#include "engine/Totals.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// The chart's drawing surface.
constexpr int MultiImageWidth = 1600;
constexpr int MultiImageHeight = 1200;

// Caption of the memo's head label and the memo's first line.
std::string MultiHeaderCaption();
std::string MultiHeaderLine();

// One memo line of a pass: prefix "M: " with the bundle units after a first pass, "B: " with
// the remainder after a remainder pass. Sizes and costs are divided by the caller's scales.
struct MultiLineFigures {
    std::string prefix;
    int32_t units = 0;
    TSolutionTotals totals;
    double ms = 0;
    int32_t stockCount = 0;
    int32_t pieceCount = 0;
    double sizeScale = 1;
    double costScale = 1;
    int64_t iterations = 0;
};
std::string MultiLineText(const MultiLineFigures& f);

// The candidate list after a stage: an empty line, a head, then one line per candidate that
// has run at stage power `power` ("*" marks the best criterion so far).
std::vector<std::string> ScanTaskLines(const StageTables& stages, int32_t power, double bestCriterion);

// The chart of the candidates on an image of width x height: grey grid, then one polyline per
// series over the candidates in table order, with the value labels of its extremes.
struct ChartPoint {
    int x = 0;
    int y = 0;
    bool operator==(const ChartPoint&) const = default;
};
struct ChartText {
    int x = 0;
    int y = 0;
    std::string text;
    uint32_t color = 0;
    bool operator==(const ChartText&) const = default;
};
struct ChartLine {
    uint32_t color = 0; // 0xBBGGRR
    std::vector<ChartPoint> points;
    bool operator==(const ChartLine&) const = default;
};
struct MultiChart {
    int width = 0;
    int height = 0;
    std::vector<ChartLine> lines; // grid lines first, then the series
    std::vector<ChartText> texts; // grid labels (grey) and value labels (in their series' colour)

    bool operator==(const MultiChart&) const = default;
};
// Empty (no lines) while the table holds exactly one candidate.
MultiChart ScanChart(const StageTables& stages, int32_t power, int width, int height);

} // namespace engine
