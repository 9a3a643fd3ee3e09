#pragma once

// The developer's benchmark: series of random tasks with fixed seeds, solved one after the other
// and tabulated per task type, so that changes to the engine can be compared run by run. The
// tasks and the tables are built here; the window runs the engine and shows the text.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct RunData;
namespace engine {
class RandomGenerator;
}

// One task type: how many pieces and stock items, the largest group of each, and their middle
// length (display units) with the spread around it (0.7: lengths within 30% .. 170%).
struct RandomTaskType {
    int pieces = 0;
    int pieceGroupLimit = 1;
    int pieceLength = 0;
    double pieceSpread = 0;
    int stocks = 0;
    int stockGroupLimit = 1;
    int stockLength = 0;
    double stockSpread = 0;
};

struct BenchmarkSeries {
    char letter = 'A';
    int tasksPerType = 0;
    // The iteration multiplier divided by this for the series' runs.
    int iterationDivisor = 1;
    std::vector<RandomTaskType> types;
};

// The series of a task path: "estA" gives series A, "estB" series B; "estC" or neither gives none.
// Tested in the order estA, estB, estC, the last match winning.
std::optional<BenchmarkSeries> SeriesForTask(const std::string& taskPath);
inline constexpr const char* NoSeriesText = "No RandTask defined";

// The engine's iteration multiplier for the series' runs (at least 1).
int SeriesIterationMultiplier(const BenchmarkSeries& series, int multiplier);

// The generator's seed for task n (1-based) of type t (1-based).
inline int32_t TaskSeed(int task, int type)
{
    return task + 1 + type;
}

// "pieces / stocks;     piece group limit / stock group limit;     piece length / stock length"
std::string RandomTaskDescription(const RandomTaskType& type);

// Fills the piece and stock group arrays of d (lengths at the size scale, quantities, mark ids 0,
// empty marks) and their counts from the generator. Groups take 1..limit items, cut down to what
// is still missing; lengths are whole display units within length x (1 +- spread). Returns an
// empty text, or the refusal: "Too many boxes" / "Too many conts" when the pieces or the stock
// items (or their groups) pass the engine's limits, or when the lengths pass the size limit.
std::string MakeRandomTask(RunData& d, const RandomTaskType& type, int sizeScale,
                           engine::RandomGenerator& random);
inline constexpr const char* TooManyBoxesText = "Too many boxes";
inline constexpr const char* TooManyContsText = "Too many conts";
inline constexpr const char* LengthsTooLargeText =
    "Test task lengths pass the size limit\rat this size accuracy";

// The figures of one solved task.
struct BenchmarkRun {
    std::string criterionText; // as the main window's criterion label shows it
    int32_t utilization = 0;   // thousandths of a percent
    int32_t cuts = 0;
    int32_t layouts = 0;
    int32_t lastPieces = 0;
    int32_t pieceItems = 0;
    int32_t piecesCut = 0;
    int32_t moveVariant = 0; // the part-move variant of the engine's last pass, 0 without a result
    int32_t leftPieces() const { return pieceItems - piecesCut - lastPieces; }
};

// Heads of the run list, its caption and the type table.
inline constexpr const char* RunListHead =
    "Rand\tCriter\tEffsum\tCutSum\tLaySum\tLastBox\tLeftBox\tGrReg    ms/";
inline constexpr const char* RunListCaption = "Rand\t  Criter\t     Effsum\t        CutSum      LaySum     "
                                              "LastBox     LeftBox       GrReg    ms/";
inline constexpr const char* TypeTableHead =
    "T    CritMin\t   CritAvr\tCritMax\t  EffMin \t EffAvr \t EffMax \t ms/\t Box/Cnt\t GrMax\t LthAver";

// "    Type t"
std::string TypeLine(int type);
// Task n's line of the run list: n, criterion, utilization, cuts, layouts, last pieces, pieces
// left, move variant.
std::string RunLine(int task, const BenchmarkRun& run);

// Thousandths as a decimal with at most three places ("95.5", "100", "-0.25").
std::string ThousandthsText(int64_t thousandths);
// A criterion label's text in thousandths (0 when it is no number).
int64_t CriterionThousandths(const std::string& text);

// The statistics of a series: per type the minimum, average and maximum of the criterion and the
// utilization and the milliseconds per task; over the series the averages of the type averages
// and a check sum of every run's figures.
class BenchmarkStats {
public:
    void StartType(int type, const std::string& description);
    void AddRun(const BenchmarkRun& run);
    // The finished type's line of the type table; elapsedMs is the type's time.
    std::string EndType(double elapsedMs);
    // The closing lines: "TotAvr: ..." and "Check: ..." (an empty line goes before them).
    std::vector<std::string> TotalLines(int tasksPerType) const;

    int Runs() const { return runs_; }
    int64_t CheckSum() const { return check_; }

private:
    struct Range {
        int64_t min = 0, max = 0, sum = 0;
        void add(int64_t v, bool first);
        int64_t average(int count) const;
    };
    int type_ = 0;
    std::string description_;
    int runs_ = 0;
    Range criterion_, utilization_;
    // Over the finished types.
    std::vector<int64_t> criterionAverages_, utilizationAverages_;
    int64_t msPerTaskSum_ = 0;
    int64_t check_ = 0;
};

// Milliseconds of the wall clock, continuing across midnight.
double DemoClockMs();
