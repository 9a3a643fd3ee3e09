// The Multi Track window's feed: memo lines per pass and per candidate while the multi view
// switch is on, nothing while it is off, and the chart's geometry.

#include "FakeHost.h"
#include "TestBlocks.h"

#include "engine/Engine.h"
#include "engine/MultiTrack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace engine;
using namespace enginetest;

namespace {

// Records what the engine sends to its host so the tests can read it after a run. The header line
// and the list lines go into the same memo, so an entry's position in it is the order of emission,
// and the tests below rely on that order.
class MultiHost : public FakeHost {
public:
    std::vector<std::string> memo;
    std::string caption;
    std::vector<MultiChart> charts;
    void multiTrackHeaders(const std::string& c, const std::string& line) override
    {
        caption = c;
        memo.push_back(line);
    }
    void multiTrackLines(const std::vector<std::string>& lines) override
    {
        memo.insert(memo.end(), lines.begin(), lines.end());
    }
    void multiTrackChart(const MultiChart& chart) override { charts.push_back(chart); }
    double sizeScale() const override { return 10; }
};

// Builds its block from fixed figures on each call, so two blocks made with the same intensity
// start out equal and can feed two runs whose results are compared.
std::unique_ptr<ExchangeBlock> bundleTask(int intensity)
{
    auto b = groupBlock({{6000, 40, 600}, {4000, 30, 420}},
                        {{1730, 12, 1}, {1250, 16, 2}, {980, 20, 0}, {760, 12, 1}, {433, 24, 0}});
    b->Intensity = intensity;
    b->IterMult = 5;
    return b;
}

bool startsWith(const std::string& s, const std::string& head)
{
    // The compared range is clipped to the length of s, so a line shorter than head compares
    // unequal instead of throwing.
    return s.compare(0, head.size(), head) == 0;
}

} // namespace

TEST(MultiTrack, OffByDefaultAndNeverChangesTheResult)
{
    MultiHost quiet;
    auto plain = std::make_unique<Engine>(quiet);
    auto a = bundleTask(1);
    plain->OptimizeGroups(*a);
    EXPECT_TRUE(quiet.memo.empty());
    EXPECT_TRUE(quiet.charts.empty());

    MultiHost host;
    auto viewed = std::make_unique<Engine>(host);
    viewed->MultiViewSwitch = true;
    auto b = bundleTask(1);
    viewed->OptimizeGroups(*b);
    ASSERT_EQ(b->ErrorNumb, 0);
    EXPECT_FALSE(host.memo.empty());
    const EngineResults& ra = *a;
    const EngineResults& rb = *b;
    // A byte comparison is stricter than one by fields: it tells 0.0 from -0.0 and includes any
    // padding. A result field that varies from run to run, such as an elapsed time, would break
    // this test.
    EXPECT_EQ(std::memcmp(&ra, &rb, sizeof(EngineResults)), 0);
    EXPECT_EQ(a->PartItemStock, b->PartItemStock);
}

// A run with the multi view on: the head, a pass line for every task, and after each level
// one list line per bundle candidate that ran at the level's stage power.
TEST(MultiTrack, OneMemoLinePerBundleCandidate)
{
    MultiHost host;
    auto eng = std::make_unique<Engine>(host);
    eng->MultiViewSwitch = true;
    auto b = bundleTask(0);
    eng->OptimizeGroups(*b);
    ASSERT_EQ(b->ErrorNumb, 0);
    ASSERT_GE(eng->Stages.CandidateCount, 2);

    EXPECT_EQ(host.caption, MultiHeaderCaption());
    ASSERT_FALSE(host.memo.empty());
    EXPECT_EQ(host.memo[0], MultiHeaderLine());

    // Level 0 is the only level: the list closes the memo.
    const auto head = std::find(host.memo.begin(), host.memo.end(), "TM\tBoxM\tBoxB\tCrit\tSec");
    // Must stop the test here, because the lines below step back from head and read past it.
    ASSERT_NE(head, host.memo.end());
    ASSERT_EQ(*(head - 1), "");
    const std::vector<std::string> listed(head + 1, host.memo.end());
    // With a memo of header, p1, p2, blank, column heads, l1, l2, this takes p1 and p2, while
    // listed takes l1 and l2.
    const std::vector<std::string> passes(host.memo.begin() + 1, head - 1);

    std::vector<std::string> expected;
    int stars = 0;
    for (int i = 1; i <= eng->Stages.CandidateCount; ++i) {
        const BundleCandidate& c = eng->Stages.Candidates[std::size_t(i)];
        // A negative criterion at stage 0 means no list line is expected, so expected can be
        // shorter than CandidateCount.
        if (c.criterion[0] < 0)
            continue;
        // Just the first three columns are compared. The closing tab ends the third number, so an
        // expected 1 cannot match a 12.
        expected.push_back(std::to_string(c.k) + "\t" + std::to_string(c.fullPieces) + "\t" +
                           std::to_string(c.leftPieces) + "\t");
        // The candidate's task wrote its pass lines.
        const std::string first = "M: " + std::to_string(c.fullPieces) + "\t";
        const std::string rest = "B: " + std::to_string(c.leftPieces) + "\t";
        EXPECT_TRUE(std::any_of(
            passes.begin(), passes.end(),
            [&](const std::string& line) { return startsWith(line, first) || startsWith(line, rest); }))
            << "k " << c.k;
    }
    ASSERT_EQ(listed.size(), expected.size());
    // Two candidates in the table do not ensure that two of them ran, so the number of listed
    // lines is checked too.
    ASSERT_GE(listed.size(), 2u);
    for (std::size_t i = 0; i < listed.size(); ++i) {
        EXPECT_TRUE(startsWith(listed[i], expected[i])) << listed[i];
        // Adds 1 for a line with the star mark and 0 otherwise.
        stars += listed[i].find(" *\t") != std::string::npos;
    }
    EXPECT_EQ(stars, 1);
    for (const std::string& line : passes)
        EXPECT_TRUE(startsWith(line, "M: ") || startsWith(line, "B: ")) << line;
    ASSERT_EQ(host.charts.size(), 1u);
    EXPECT_FALSE(host.charts[0].lines.empty());
}

TEST(MultiTrack, PassLineFields)
{
    MultiLineFigures f;
    f.prefix = "B: ";
    f.units = 7;
    f.pieceCount = 84;
    f.stockCount = 70;
    f.totals.piecesPlaced = 80;
    f.totals.criterion = 0.9123456;
    f.totals.utilization = 0.875;
    f.totals.layouts = 5;
    f.totals.sawCuts = 77;
    f.totals.cost = 12345;
    f.totals.stocksUsed = 9;
    f.totals.stockLength = 540000;
    f.totals.waste = 6750;
    f.totals.lastWaste = 250;
    f.totals.lastPieces = 3;
    f.totals.lastStock = 10;
    f.sizeScale = 100;
    f.costScale = 10;
    f.ms = 1234.4;
    f.iterations = 4321;
    // Lengths are divided by sizeScale (540000 / 100 = 5400, 6750 / 100 = 67.5) and the cost by
    // costScale (12345 / 10 = 1234.5). The criterion and utilization appear as percentages, 91.235
    // and 87.5, and 1234.4 ms appears as 1.234 s.
    EXPECT_EQ(MultiLineText(f),
              "B: 7\t84\t80\t91.235\t87.5          5         77\t1234.5\t9\t70\t5400\t67.5\t2.5\t3\t"
              "10         1.234       4321");
}

TEST(MultiTrack, ChartGeometry)
{
    StageTables stages;
    // A single candidate yields an empty chart.
    stages.CandidateCount = 1;
    EXPECT_TRUE(ScanChart(stages, 0, 1600, 1200).lines.empty());

    const int units[] = {1, 30, 200};
    stages.CandidateCount = 3;
    for (int i = 1; i <= 3; ++i) {
        BundleCandidate& c = stages.Candidates[std::size_t(i)];
        c.k = 4 - i;
        c.fullPieces = units[i - 1];
        c.leftPieces = i;
        c.estimate = 0.5 + i;
        c.taskMs = 100.0 * i;
        // Index 2 matches the stage passed to ScanChart below; the values are 0.81, 0.82 and 0.83.
        c.criterion[2] = 0.8 + 0.01 * i;
        c.keptCriterion = 0.7;
        c.keptUtilization = 0.9 - 0.1 * i;
        c.passUtilization = 0.85;
    }
    const MultiChart chart = ScanChart(stages, 2, 1600, 1200);
    // Indexes 0 to 10 are the horizontal grid lines, 11 to 22 the vertical ones and 23 to 30 the
    // series. The fixed indexes below depend on this order.
    ASSERT_EQ(chart.lines.size(), 11u + 12u + 8u);
    EXPECT_EQ(chart.lines[0].points.front().y, 20);
    EXPECT_EQ(chart.lines[10].points.front().y, 1180);
    EXPECT_EQ(chart.lines[11].points.front().x, 20);   // 1 unit
    EXPECT_EQ(chart.lines[22].points.front().x, 1580); // 2048 units
    for (std::size_t s = 23; s < chart.lines.size(); ++s) {
        ASSERT_EQ(chart.lines[s].points.size(), 3u);
        for (const ChartPoint& p : chart.lines[s].points) {
            EXPECT_GE(p.x, 20);
            EXPECT_LE(p.x, 1580);
            EXPECT_GE(p.y, 20);
            EXPECT_LE(p.y, 1180);
        }
    }
    // Criterion at the stage (red, offset 5): its maximum at the third candidate, top label.
    const ChartLine& criterion = chart.lines[24];
    EXPECT_EQ(criterion.color, 0x0000FFu);
    // y grows downwards, so the largest value, 0.83, sits at the top margin and the smallest,
    // 0.81, at 1200 - 20 = 1180.
    EXPECT_EQ(criterion.points[2].y, 20);
    EXPECT_EQ(criterion.points[0].y, 1180);
    // Colour and row together pick out the label: offset 5 puts it at y = 70 + 80 = 150.
    const auto label = std::find_if(chart.texts.begin(), chart.texts.end(), [](const ChartText& t) {
        return t.color == 0x0000FF && t.y == 70 + 16 * 5;
    });
    ASSERT_NE(label, chart.texts.end());
    EXPECT_EQ(label->text, "0.83");
    EXPECT_EQ(label->x, criterion.points[2].x - 16);
    // A candidate not run at the stage power is left out.
    stages.Candidates[2].criterion[2] = NotRunCriterion;
    // The last series is not the criterion line at index 24, so losing a point here shows that the
    // skip reaches beyond the criterion itself.
    EXPECT_EQ(ScanChart(stages, 2, 1600, 1200).lines.back().points.size(), 2u);
}
