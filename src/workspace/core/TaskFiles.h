#pragma once

// The files of a task, as plain bytes: the task file ".tsk" (four cell blocks: pieces, stock,
// stock range, range results) and the solution file ".res" (the stored solution as 32-bit
// cells). The title, comment and settings go to the ".opt" file (SettingsFiles.h).

#include "workspace/core/CellFile.h"

#include <cstdint>
#include <string>
#include <string_view>

struct NumberFormat;
struct RunData;

// The four tables of a task as text rows (row 0 = heads) and their filled row counts.
struct TaskTables {
    CellRows Pieces;       // Size, Q'ty, Left, Mark
    CellRows Stock;        // Size, Max, Use, Cost
    CellRows Range;        // size, cost; rows Maximum, Increment, Minimum
    CellRows RangeResults; // quantity, size, cost; two rows
    int PieceRowCount = 0;
    int StockRowCount = 0;
};

// Rows a pieces or stock table of a task file may hold: one per item at most. A file past it is
// unreadable.
inline constexpr int TaskTableRowLimit = 5000;

// The ".tsk" bytes of the tables at the accuracies of nf.
std::string TaskFileBytes(const NumberFormat& nf, const TaskTables& tables);

// What reading a task file found. Errors of the range blocks count only from version 299 on;
// older files have no range blocks and leave those tables as given.
struct TaskReadResult {
    int32_t ErrorSum = 0;
    int32_t CellFileVersion = 100;
    int32_t CellFileSizeScale = 100;
    int32_t CellFileCostScale = 100;
};
TaskReadResult ReadTaskFile(std::string_view bytes, const NumberFormat& nf, TaskTables& tables);

inline constexpr int32_t SolutionFileMark = -55555;
inline constexpr int32_t SolutionPresentCell = 555;

// The ".res" bytes: the whole solution, or the two-cell empty form when withSolution is false.
std::string SolutionFileBytes(const RunData& d, bool withSolution);
std::string EmptySolutionFileBytes();

// Reads a solution file into d (cleared first; the option arguments stay). The layout depends on
// the version of the task file read with it. Every count and index is checked against the
// exchange block's limits; a fault gives a non-zero error sum and leaves d cleared.
struct SolutionReadResult {
    int32_t ErrorSum = 0;
    bool Present = false; // the second cell announced a solution
};
SolutionReadResult ReadSolutionFile(std::string_view bytes, int32_t cellFileVersion, int markLengthQuads,
                                    RunData& d);

// True when a solution belongs to the tables: its piece groups are the pieces rows of non-zero
// quantity, in order, with their sizes, quantities and marks, and its stock groups the stock rows
// of non-zero quantity with their sizes and costs, never more items than a row allows (a run may
// bound them lower). In range mode the stock is the one size the scan chose. Sizes and costs of
// the solution are at the scales of nf.
bool SolutionMatchesTables(const RunData& d, const TaskTables& tables, const NumberFormat& nf,
                           bool rangeMode);

// Brings the stored sizes and costs from the file's scales to the current ones (nearest, halves
// to even). False, with d unchanged, when a value would leave the 32-bit range.
bool RescaleSolution(RunData& d, int64_t sizeScale, int64_t fileSizeScale, int64_t costScale,
                     int64_t fileCostScale);

// Task file names: "<stem>.opt" and "<stem>.res" next to "<stem>.tsk".
std::string ChangeFileExt(const std::string& name, const std::string& ext);
