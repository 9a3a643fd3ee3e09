/*
 * Turns the figures of a bundle scan into display data: memo lines as strings, and a chart as
 * plain lists of coloured polylines and labels. Nothing is drawn or kept between calls; each
 * function works from its arguments and returns a new value, so no call order is needed. The
 * candidate list and the chart walk the table alike, from index 1 to the smaller of its count and
 * CandidateLimit, and both skip a candidate whose criterion at the chosen power is negative.
 */
#include "engine/MultiTrack.h"

#include "engine/Progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace engine {

namespace {

std::string general(double value)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15g", value);
    return buf;
}

std::string thousandths(double value)
{
    return general(std::nearbyint(value * 1000) / 1000);
}

constexpr uint32_t ChartGrey = 0x808080;
constexpr int Margin = 20;
constexpr int LargestUnits = 2048;

// Logarithmic axis on which each doubling takes the same width. At width 1600 the 1560 pixels
// between the margins hold 11 doublings: 1 lands at 20, 64 at 871 and 2048 at 1580. Counts below 1
// are raised to 1, because log(0) is not finite.
int unitsX(double units, int width)
{
    return Margin + static_cast<int>(std::lround(std::log(std::max(1.0, units)) * (width - 2 * Margin) /
                                                 std::log(double(LargestUnits))));
}

} // namespace

std::string MultiHeaderCaption()
{
    return "TM/Ini         Boxes        BoxUsd      Crit               EffUsd        Lays     Cuts     Cost  "
           "   "
           "CntUsd      CntNumb     VolUsd     WstUsd    LastWst    LastBox      Last      Sec       Iter";
}

std::string MultiHeaderLine()
{
    return "TM/Ini\tBoxes\tBoxUsd\tCrit\tEffUsd\tLays     Cuts     Cost     CntUsd      CntNumb     VolUsd   "
           "  "
           "WstUsd    LastWst    LastBox      Last      Sec       Iter";
}

std::string MultiLineText(const MultiLineFigures& f)
{
    const TSolutionTotals& t = f.totals;
    const std::string tab = "\t";
    // Both scales are divisors and must not be 0. The time is rounded to whole milliseconds before
    // it is shown in seconds, so 1234.4 ms prints as 1.234.
    return f.prefix + std::to_string(f.units) + tab + std::to_string(f.pieceCount) + tab +
           std::to_string(t.piecesPlaced) + tab + CriterionText(t.criterion) + tab +
           CriterionText(t.utilization) + std::string(10, ' ') + std::to_string(t.layouts) +
           std::string(9, ' ') + std::to_string(t.sawCuts) + tab + general(t.cost / f.costScale) + tab +
           std::to_string(t.stocksUsed) + tab + std::to_string(f.stockCount) + tab +
           general(t.stockLength / f.sizeScale) + tab + general(t.waste / f.sizeScale) + tab +
           general(t.lastWaste / f.sizeScale) + tab + std::to_string(t.lastPieces) + tab +
           std::to_string(t.lastStock) + std::string(9, ' ') + general(std::nearbyint(f.ms) / 1000) +
           std::string(7, ' ') + std::to_string(f.iterations);
}

std::vector<std::string> ScanTaskLines(const StageTables& stages, int32_t power, double bestCriterion)
{
    std::vector<std::string> lines{"", "TM\tBoxM\tBoxB\tCrit\tSec"};
    // The power indexes the criterion array, so it is forced into 0..10 first.
    const auto p = static_cast<std::size_t>(std::clamp(power, 0, 10));
    for (int32_t i = 1; i <= std::min(stages.CandidateCount, CandidateLimit); ++i) {
        const BundleCandidate& c = stages.Candidates[static_cast<std::size_t>(i)];
        if (c.criterion[p] < 0)
            continue;
        // The star needs exact equality, so bestCriterion has to be the stored double itself and
        // not a rounded copy; tied candidates each get one.
        lines.push_back(std::to_string(c.k) + "\t" + std::to_string(c.fullPieces) + "\t" +
                        std::to_string(c.leftPieces) + "\t" + CriterionText(c.criterion[p]) + " " +
                        (c.criterion[p] == bestCriterion ? "*" : " ") + "\t" +
                        general(std::nearbyint(c.taskMs) / 1000));
    }
    return lines;
}

MultiChart ScanChart(const StageTables& stages, int32_t power, int width, int height)
{
    MultiChart chart;
    chart.width = width;
    chart.height = height;
    // A count of 0 does not stop here: it yields the bare grid through the empty check further
    // down.
    if (stages.CandidateCount == 1)
        return chart;
    const int plotH = height - 2 * Margin;
    for (int j = 0; j <= 10; ++j) {
        // Multiplying before dividing keeps the integer rounding from piling up; at height 1200
        // the lines stand 116 pixels apart, from 20 to 1180.
        const int y = Margin + plotH * j / 10;
        chart.lines.push_back({ChartGrey, {{Margin, y}, {width - Margin, y}}});
    }
    for (int u = 1; u <= LargestUnits; u *= 2) {
        const int x = unitsX(u, width);
        chart.lines.push_back({ChartGrey, {{x, Margin}, {x, height - Margin}}});
        chart.texts.push_back({x - 7, height - 19, std::to_string(u), ChartGrey});
    }

    const auto p = static_cast<std::size_t>(std::clamp(power, 0, 10));
    std::vector<const BundleCandidate*> ran;
    for (int32_t i = 1; i <= std::min(stages.CandidateCount, CandidateLimit); ++i)
        if (stages.Candidates[static_cast<std::size_t>(i)].criterion[p] >= 0)
            ran.push_back(&stages.Candidates[static_cast<std::size_t>(i)]);
    if (ran.empty())
        return chart;

    // One curve: how to read its value from a candidate, and which label row it uses. The lambdas
    // capture nothing, so they convert to plain function pointers and the table can be static.
    struct Series {
        uint32_t color;
        int labelOffset;
        double (*value)(const BundleCandidate&, std::size_t);
    };
    static const Series series[] = {
        {0x00FFFF, -5, [](const BundleCandidate& c, std::size_t) { return c.estimate; }},
        {0x0000FF, 5, [](const BundleCandidate& c, std::size_t q) { return c.criterion[q]; }},
        {0xFF00FF, 4, [](const BundleCandidate& c, std::size_t) { return c.keptCriterion; }},
        {0xC0C0C0, 3, [](const BundleCandidate& c, std::size_t) { return c.taskMs; }},
        {0x008000, 1, [](const BundleCandidate& c, std::size_t) { return c.keptUtilization; }},
        {0x008080, 2, [](const BundleCandidate& c, std::size_t) { return c.passUtilization; }},
        {0x00FF00, 0, [](const BundleCandidate& c, std::size_t) { return double(c.fullPieces); }},
        {0xFF0000, 0, [](const BundleCandidate& c, std::size_t) { return double(c.leftPieces); }},
    };
    for (const Series& s : series) {
        // Each series is scaled to its own range.
        double lo = s.value(*ran.front(), p), hi = lo;
        // The strict comparisons below keep the first candidate in table order when several share
        // an extreme, and the labels are placed at that one.
        const BundleCandidate *atLo = ran.front(), *atHi = ran.front();
        for (const BundleCandidate* c : ran) {
            const double v = s.value(*c, p);
            if (v < lo) {
                lo = v;
                atLo = c;
            }
            if (v > hi) {
                hi = v;
                atHi = c;
            }
        }
        ChartLine line{s.color, {}};
        for (const BundleCandidate* c : ran) {
            const double v = s.value(*c, p);
            // Pixel rows grow downwards, hence the subtraction. At height 1200 with lo 2 and hi 6,
            // a value of 4 rises 580 pixels to row 600. The tiny addend prevents 0 / 0 for a
            // constant series, which then runs flat along the bottom.
            line.points.push_back(
                {unitsX(c->fullPieces, width),
                 (height - Margin) - static_cast<int>(std::lround((v - lo) * plotH / (hi - lo + 1e-14)))});
        }
        chart.lines.push_back(std::move(line));
        // The estimate series, with offset -5, gets no labels. Higher offsets move the maximum
        // label down and the minimum label up, by 16 pixels a step.
        if (s.labelOffset >= -4) {
            chart.texts.push_back(
                {unitsX(atHi->fullPieces, width) - 16, 70 + 16 * s.labelOffset, thousandths(hi), s.color});
            chart.texts.push_back({unitsX(atLo->fullPieces, width) - 16, height - 40 - 16 * s.labelOffset,
                                   thousandths(lo), s.color});
        }
    }
    return chart;
}

} // namespace engine
