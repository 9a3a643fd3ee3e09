/*
 * Builds random cutting tasks from a caller's generator and turns the figures of solved runs into
 * table text. SeriesForTask picks a series by task path, and MakeRandomTask fills a RunData for
 * one of its types. BenchmarkStats then expects StartType, an AddRun per solved task and EndType
 * for each type, with TotalLines after the last. Criterion and utilization travel as whole
 * thousandths, so the sums and the check sum are exact integers.
 */
#include "workspace/core/BenchmarkSeries.h"

#include "engine/ExchangeBlock.h"
#include "engine/Random.h"
#include "workspace/core/NumberText.h"
#include "workspace/core/RunData.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <type_traits>

namespace {

// pieces, group limit, length, spread; stocks, group limit, length, spread
const std::vector<RandomTaskType> TypesA = {
    {50, 2, 1000, 0.7, 25, 100, 4000, 0.5},     {50, 10, 1000, 0.7, 25, 50, 4000, 0.5},
    {50, 25, 1000, 0.7, 25, 25, 4000, 0.5},     {200, 4, 1000, 0.7, 100, 200, 4000, 0.5},
    {200, 20, 1000, 0.7, 100, 100, 4000, 0.5},  {200, 50, 1000, 0.7, 100, 50, 4000, 0.5},
    {800, 8, 1000, 0.7, 400, 400, 4000, 0.5},   {800, 40, 1000, 0.7, 400, 200, 4000, 0.5},
    {800, 100, 1000, 0.7, 400, 100, 4000, 0.5},
};
const std::vector<RandomTaskType> TypesB = {
    {1600, 20, 1000, 0.7, 500, 200, 8000, 0.5},   {1600, 20, 1000, 0.7, 500, 9900, 8000, 0.1},
    {1600, 320, 1000, 0.7, 500, 200, 8000, 0.5},  {1600, 320, 1000, 0.7, 500, 9900, 8000, 0.1},
    {1600, 20, 1000, 0.6, 2000, 800, 2000, 0.4},  {1600, 20, 1000, 0.7, 2000, 9900, 2000, 0.1},
    {1600, 320, 1000, 0.5, 2000, 800, 2000, 0.3}, {1600, 320, 1000, 0.7, 2000, 9900, 2000, 0.1},
    {1600, 80, 1000, 0.7, 1000, 1000, 4000, 0.5},
};

// Groups of 1..limit items until total items are made, each with a length drawn around the
// middle length. False when more than maxGroups groups would be needed.
template <typename Lengths, typename Quantities>
bool MakeGroups(int total, int limit, int length, double spread, double scale, int maxGroups,
                engine::RandomGenerator& random, Lengths& lengths, Quantities& quantities, int& count)
{
    // Bounds in scaled units: length 1000, spread 0.7 and scale 100 give base 30000 and span
    // 140000, so draws run from 30000 to 170000. The caller has to check the longest length first,
    // as both are narrowed to 32 bits.
    const int32_t span = static_cast<int32_t>(std::lround(2 * length * scale * spread));
    const int32_t base = static_cast<int32_t>(std::lround(length * scale * (1 - spread)));
    int made = 0;
    count = 0;
    while (made < total) {
        // Tested before the next group is written, so slot maxGroups is the last one used. On this
        // exit count and the groups made so far stay in the caller's arrays.
        if (count == maxGroups)
            return false;
        // Each group draws its quantity first and its length second. Swapping the two would give
        // other tasks for the same seed. The last group is cut to what is missing, so the
        // quantities add up to exactly total.
        const int quantity = std::min(random.below(limit) + 1, total - made);
        const double drawn = double(random.below(span + 1)) + base;
        // Groups are numbered from 1, so count is raised before the write and slot 0 stays
        // untouched.
        ++count;
        quantities[count] = static_cast<std::remove_reference_t<decltype(quantities[0])>>(quantity);
        // Rounds to a whole display unit: at scale 100 a draw of 123456 becomes 1235 units, stored
        // as 123500.
        lengths[count] = static_cast<int32_t>(std::lround(drawn / scale) * scale);
        made += quantity;
    }
    return true;
}

} // namespace

std::optional<BenchmarkSeries> SeriesForTask(const std::string& taskPath)
{
    char letter = 0;
    // C is searched although it has no series: a path holding both "estA" and "estC" ends with
    // letter C and so gets none. The match is case-sensitive and may fall in a folder name.
    for (char c : {'A', 'B', 'C'})
        if (taskPath.find(std::string("est") + c) != std::string::npos)
            letter = c;
    if (letter == 'A')
        return BenchmarkSeries{'A', 10, 1, TypesA};
    if (letter == 'B')
        return BenchmarkSeries{'B', 5, 4, TypesB};
    return std::nullopt;
}

int SeriesIterationMultiplier(const BenchmarkSeries& series, int multiplier)
{
    // The inner max keeps a divisor of 0 from dividing by zero. With divisor 4, a multiplier of 10
    // gives 2 and one of 3 gives 0, raised to 1.
    return std::max(1, multiplier / std::max(1, series.iterationDivisor));
}

// The first type of series A reads "50 / 25;     2 / 100;     1000 / 4000". The spreads are not
// part of the text.
std::string RandomTaskDescription(const RandomTaskType& t)
{
    const auto n = [](int v) { return std::to_string(v); };
    return n(t.pieces) + " / " + n(t.stocks) + ";     " + n(t.pieceGroupLimit) + " / " +
           n(t.stockGroupLimit) + ";     " + n(t.pieceLength) + " / " + n(t.stockLength);
}

// Pieces are drawn before stocks from the same generator, so this order is part of what a seed
// reproduces. The refusals up to the length check leave d untouched. A refusal from MakeGroups
// comes after groups were written, so d then holds a partial task.
std::string MakeRandomTask(RunData& d, const RandomTaskType& t, int sizeScale,
                           engine::RandomGenerator& random)
{
    if (t.pieces > engine::ItemLimit)
        return TooManyBoxesText;
    if (t.stocks > engine::ItemLimit)
        return TooManyContsText;
    const double scale = sizeScale;
    // Worked out in double, so a large size scale cannot overflow before the comparison. Length
    // 1000 at scale 100 with spread 0.7 gives 170000.
    const auto longest = [scale](int length, double spread) {
        return length * scale * (1 + std::abs(spread));
    };
    if (longest(t.pieceLength, t.pieceSpread) > FixedLimit ||
        longest(t.stockLength, t.stockSpread) > FixedLimit)
        return LengthsTooLargeText;
    engine::ExchangeBlock& b = d.Block;
    if (!MakeGroups(t.pieces, t.pieceGroupLimit, t.pieceLength, t.pieceSpread, scale, engine::PartGroupLimit,
                    random, b.PartGrLth, b.PartGrQty, d.PartGrCount))
        return TooManyBoxesText;
    // Clears what an earlier task may have left in the slots now in use.
    for (int g = 1; g <= d.PartGrCount; ++g) {
        b.PartGrMrkID[g] = 0;
        d.PartGrMark[std::size_t(g)].clear();
    }
    if (!MakeGroups(t.stocks, t.stockGroupLimit, t.stockLength, t.stockSpread, scale, engine::StockGroupLimit,
                    random, b.StockGrLth, b.StockGrQty, d.StockGrCount))
        return TooManyContsText;
    return {};
}

std::string TypeLine(int type)
{
    return "    Type " + std::to_string(type);
}

std::string RunLine(int task, const BenchmarkRun& r)
{
    const auto n = [](int64_t v) { return std::to_string(v); };
    return n(task) + "\t" + r.criterionText + "\t" + ThousandthsText(r.utilization) + "\t" + n(r.cuts) +
           "\t" + n(r.layouts) + "\t" + n(r.lastPieces) + "\t" + n(r.leftPieces()) + "\t" + n(r.moveVariant);
}

std::string ThousandthsText(int64_t v)
{
    // Negated as unsigned, because the lowest int64_t has no positive counterpart.
    const uint64_t magnitude = v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v);
    // The sign is written separately, since -250 / 1000 is 0 and would lose it: -250 gives "-0",
    // then "25", joined as "-0.25".
    std::string text = (v < 0 ? "-" : "") + std::to_string(magnitude / 1000);
    // Adding 1000 keeps the leading zeros: 5 becomes "1005" and then "005".
    std::string fraction = std::to_string(1000 + magnitude % 1000).substr(1);
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    return fraction.empty() ? text : text + "." + fraction;
}

int64_t CriterionThousandths(const std::string& text)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtod stops at the first character that does not fit, so a unit after the number is
    // ignored.
    const double value = std::strtod(begin, &end);
    // The limit of 1e12 keeps the product with 1000 well inside int64_t. Texts such as "inf" and
    // "nan" parse as numbers and are turned into 0 here.
    if (end == begin || !std::isfinite(value) || std::abs(value) > 1e12)
        return 0;
    return std::llround(value * 1000);
}

// The first value replaces the zeros of a fresh Range, which would otherwise count as a minimum or
// maximum.
void BenchmarkStats::Range::add(int64_t v, bool first)
{
    min = first ? v : std::min(min, v);
    max = first ? v : std::max(max, v);
    sum = first ? v : sum + v;
}

int64_t BenchmarkStats::Range::average(int count) const
{
    return count > 0 ? std::llround(double(sum) / count) : 0;
}

// Resets only the figures of one type. The type averages, the time sum and the check sum go on
// growing over the series.
void BenchmarkStats::StartType(int type, const std::string& description)
{
    type_ = type;
    description_ = description;
    runs_ = 0;
    criterion_ = utilization_ = Range{};
}

void BenchmarkStats::AddRun(const BenchmarkRun& run)
{
    const int64_t criterion = CriterionThousandths(run.criterionText);
    // Both ranges need the run count from before the increment, as zero marks the type's first
    // run.
    criterion_.add(criterion, runs_ == 0);
    utilization_.add(run.utilization, runs_ == 0);
    ++runs_;
    // Every figure with its own weight, so that two runs trading figures change the sum.
    check_ += criterion + run.utilization + 7 * int64_t(run.cuts) + 11 * int64_t(run.layouts) +
              13 * int64_t(run.lastPieces) + 17 * int64_t(run.leftPieces()) + 19 * int64_t(run.moveVariant);
}

// Call it once per type: each call adds the type's averages and time to the series totals. A type
// without runs adds zeros.
std::string BenchmarkStats::EndType(double elapsedMs)
{
    const int64_t msPerTask = runs_ > 0 ? std::llround(elapsedMs / runs_) : 0;
    const int64_t criterionAverage = criterion_.average(runs_);
    const int64_t utilizationAverage = utilization_.average(runs_);
    criterionAverages_.push_back(criterionAverage);
    utilizationAverages_.push_back(utilizationAverage);
    msPerTaskSum_ += msPerTask;
    const auto t = ThousandthsText;
    return std::to_string(type_) + "    " + t(criterion_.min) + " \t   " + t(criterionAverage) + " \t" +
           t(criterion_.max) + " \t  " + t(utilization_.min) + "  \t " + t(utilizationAverage) + "  \t " +
           t(utilization_.max) + "  \t " + std::to_string(msPerTask) + "\t " + description_;
}

// Each finished type weighs the same, however many runs it had. The time is left as a product: "10
// * 450" means ten tasks per type and 450 ms as the sum of the types' rounded times per task.
std::vector<std::string> BenchmarkStats::TotalLines(int tasksPerType) const
{
    const auto average = [](const std::vector<int64_t>& values) {
        int64_t sum = 0;
        for (int64_t v : values)
            sum += v;
        return values.empty() ? int64_t(0) : std::llround(double(sum) / double(values.size()));
    };
    return {"TotAvr:    Crit= " + ThousandthsText(average(criterionAverages_)) +
                "    Eff= " + ThousandthsText(average(utilizationAverages_)) +
                "    time: " + std::to_string(tasksPerType) + " * " + std::to_string(msPerTaskSum_),
            "Check:    " + std::to_string(check_)};
}

double DemoClockMs()
{
    using namespace std::chrono;
    // Counted from the clock's epoch; a double holds such millisecond counts exactly.
    return double(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}
