#pragma once

// The optimizer engine: one object holding all working state of a call. Its state is large
// (fixed 1-based tables), so create it on the heap: std::make_unique<Engine>(host).

#include "engine/Driver.h"
#include "engine/EngineChecks.h"
#include "engine/EngineErrors.h"
#include "engine/EngineHost.h"
#include "engine/ExchangeBlock.h"
#include "engine/Fill.h"
#include "engine/Layouts.h"
#include "engine/Orders.h"
#include "engine/PassRecords.h"
#include "engine/Problem.h"
#include "engine/Progress.h"
#include "engine/Random.h"
#include "engine/SolutionTrack.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace engine {

// Engine defaults, set at the start of every call.
struct EngineDefaults {
    int32_t ScanMode = 2;         // 2 staged bundle scan; 0 one fixed bundle size
    int32_t FixedBundleSize = 10; // replaced by StockBundle when that is 2 or more
    bool BundleScan = true;
    bool MultiTaskDisplay = false;
    int32_t FirstTwoSubPassLevel = 2;
    bool SortItems = true;
    bool CapStockByEstimate = true;
    int32_t ForcedMoveVariant = 0;
};

// Stage state of the driver.
struct DriverState {
    int32_t Level = 0;
    int32_t StagePower = 0;
    int32_t Tasks = 0;
    int32_t SubPass = 0;
    int32_t TaskIndex = 0;
    double BestCriterion = 0; // best criterion of the call so far
    int32_t BestBundleSize = 0;
    double StartMs = 0;
    bool TargetReproduced = false;
};

// Figures the developer labels show after a run.
struct DeveloperFigures {
    int64_t SearchEvaluations = 0; // candidates evaluated over the whole call
    // Part and stock step figures of the last iteration budget, before and after their caps.
    int64_t PartSteps = 0;
    int64_t StockSteps = 0;
    int64_t CappedPartSteps = 0;
    int64_t CappedStockSteps = 0;
};

class Engine {
public:
    explicit Engine(EngineHost& host);
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // ---- Entries -------------------------------------------------------------------------
    void OptimizeGroups(ExchangeBlock& b);
    void OptimizeItems(ItemExchangeBlock& b);

    EngineHost& host() { return host_; }

    // ---- Errors and checks ---------------------------------------------------------------
    // Keeps the first non-zero code, shows "Vela: <text> (#<code>)." when boxes are on and
    // closes the progress window. A fatal report ends the call like any other; it never ends
    // the hosting program.
    void ReportEngineError(bool fatal, int32_t code, const std::string& text);
    bool CheckEngineOptions(EngineArgs& args, EngineResults& restore);
    bool CheckEngineArrays(const ExchangeBlock& b);
    bool CheckEngineItemArrays(const ItemExchangeBlock& b);
    void CheckCalcCounters();
    void ListArguments(const EngineArgs& args, const ExchangeBlock* groups, const ItemExchangeBlock* items);

    // ---- Preparation ---------------------------------------------------------------------
    void ExpandGroups(ExchangeBlock& b);
    void TakeItemArrays(const ItemExchangeBlock& b);
    void GroupItems();
    void CheckEngineInput();

    // ---- Clock and progress window --------------------------------------------------------
    double TimeMs() { return host_.clockMs(); }
    void OpenProgress();
    void CloseProgress();
    void StepProgress(int32_t mode);
    void TickProgress();
    void ShowBestStage(double criterion, double elapsedMs);

    // ---- Solution track ------------------------------------------------------------------
    void ResetTrack();
    // Records the stage when it qualifies; true when it reproduces the restore target.
    bool RecordStage(const TrackEntry& stage, double criterion);
    void SortTrack();

    // ---- State ---------------------------------------------------------------------------
    ErrorState Errors;
    WorkingOptions Options;
    EngineDefaults Defaults;
    Problem Prob;
    ProgressState Progress;
    SolutionTrackState Track;
    DriverState Driver;
    DeveloperFigures Developer;
    std::string TrackTimeText; // what the driver last wrote into the track window's time label
    // Developer switch: turns the per-call multi view default on (no control of the program
    // sets it).
    bool MultiViewSwitch = false;

    // ==== Search components (layouts, totals, bundles, search state, fill) ================
    // Constructed after Prob, Options and Errors, which they refer to.
    EngineSignals Signals;
    RandomGenerator Random;
    PassRecords Records{Prob, Signals};
    OrderState Orders;
    Layouts Layout{Prob, Options, Records, Signals};
    Fill Filler{Prob, Options, Records, Orders, Random, Signals};
    SavedSearchState Saved;
    StageTables Stages;

    // Search of one pass over the current lists with bundle size k (SearchLoop.cpp).
    void SearchOrders(int32_t k);
    // Part and stock lists, folded gaps and pass figures of a pass; false when a list is empty,
    // no stock is usable or an error was reported (Driver.cpp).
    bool BuildStageLists();
    // Multi Track window: a memo line of the pass just run, and the candidate list and chart
    // after a level; nothing while the multi view switch is off.
    void AddMultiLine(const char* prefix, int32_t units, const TSolutionTotals& totals);
    void ShowScanTasks();

    // ==== End of search components ========================================================

private:
    template <typename Block> void RunCall(Block& b);
    void SetEngineDefaults();
    // The driver: runs the search on the prepared problem and leaves the final solution.
    void RunOptimizer();
    // Clears the working tables before a problem is taken over.
    void ClearWorkingTables();
    // Writes the final solution into the result values and arrays (caller's item numbers).
    void WriteFinalSolution(ResultTarget& out);
    void WriteDeveloperFigures();
    void RefreshProgressView();

    EngineHost& host_;
};

// What one stock item may take: at most maxPieces pieces and diffPieces piece groups (0: no
// limit), as the options MaxPieces and DiffPieces set them.
struct PieceLimits {
    int32_t maxPieces = 0;
    int32_t diffPieces = 0;
};

// Lower bound of stock items of one length for a set of piece groups (1-based arrays),
// times factor, rounded. Under piece limits it is at least what the limits leave per stock.
int32_t EstimateStockNeed(std::span<const int32_t> lengths, std::span<const int16_t> quantities,
                          int32_t groupCount, double factor, int32_t gripGap, int32_t endGap,
                          int32_t bladeGap, int32_t stockLength, PieceLimits limits = {});
// The same for several stock lengths over one set of piece groups: the groups are sorted by
// length once, and each length then counts its length classes by binary search.
class StockNeedEstimate {
public:
    StockNeedEstimate(std::span<const int32_t> lengths, std::span<const int16_t> quantities,
                      int32_t groupCount, int32_t bladeGap);
    int32_t operator()(double factor, int32_t gripGap, int32_t endGap, int32_t bladeGap, int32_t stockLength,
                       PieceLimits limits = {}) const;

private:
    // Stock items needed when no stock takes more than the limits allow; 0 when no piece fits.
    int64_t limitedNeed(int64_t usable, int32_t gripGap, PieceLimits limits) const;

    int32_t count_ = 0;
    std::array<int16_t, PartGroupTableSize> order_{};
    std::array<double, PartGroupTableSize> keys_{};
    std::array<int64_t, PartGroupTableSize> above_{};
};
// Pieces of length class i (i - 1 fit in the usable length) that one stock takes.
int32_t PiecesPerStock(int32_t cls, int32_t gripGap, int64_t usableLength);

} // namespace engine
