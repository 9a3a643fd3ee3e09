#pragma once

// The stock page's twin lists as plain data: the stock inventory (Size, Avail, Copy, Cost) and
// the piece samples (Size, Plan, Copy, Mark). Their files (".stc", ".spl": one cell block and the
// comment), their change stamps, and their updating from a solution.

#include "workspace/core/CellFile.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct NumberFormat;

enum class StockListKind { Stock, Sample };

// Columns of both lists.
inline constexpr int ListSizeCol = 0;
inline constexpr int ListQuantityCol = 1; // Avail / Plan
inline constexpr int ListCopyCol = 2;
inline constexpr int ListThirdCol = 3; // Cost / Mark
inline constexpr int ListColumns = 4;

// The comment is stored after "<Comments>" and read back from at most 64 cells (256 characters),
// so a longer one would be cut on the next load.
inline constexpr int ListCommentCells = 64;
inline constexpr const char* ListCommentMark = "<Comments>";
inline constexpr int ListCommentLimit = 4 * ListCommentCells - 10;

// A list as its window holds it.
struct StockListData {
    CellRows Rows;       // row 0 holds the heads; rows beyond RowCount are empty
    int RowCount = 0;    // filled rows
    std::string Comment; // as the comment edit shows it
};

// Rows a list file may hold: far more than any list kept by hand, so that a damaged file is
// refused before it takes long.
inline constexpr int ListRowLimit = 100000;

// Empty rows below the filled ones that a list keeps.
inline constexpr int ListExtraRows = 2;
// Makes the table hold max(6, filled + 3) rows of four cells, keeping row 0.
void FitListRows(StockListData& list);

// The comment as stored: trimmed and cut to ListCommentLimit bytes at a character boundary.
std::string StoredListComment(const std::string& comment);

// The file's bytes: the list's block at the accuracies of nf, then the comment as packed cells.
std::string StockListFileBytes(StockListKind kind, const NumberFormat& nf, const StockListData& list);

// Reads a list file into list (rows shown at the accuracies of nf). A fault gives a non-zero
// error sum and leaves the list empty (the heads stay).
int32_t ReadStockListFile(std::string_view bytes, StockListKind kind, const NumberFormat& nf,
                          StockListData& list);

// A text that changes whenever a filled row or the comment changes: every cell as its parsed
// value (or its trimmed text when it does not read), the trimmed comment last.
std::string StockListStamp(StockListKind kind, const NumberFormat& nf, const StockListData& list);

// Folds filled rows of equal size and equal cost (or mark) into the earliest one, adding their
// Avail / Plan and Copy; values are compared as read, texts that do not read as they are.
void MergeListRows(StockListKind kind, const NumberFormat& nf, StockListData& list);

// Updating from a solution. Rows are matched on their trimmed texts, not on their values;
// quantities are read as whole numbers (blank or unreadable as 0).

// Task stock rows (Size, Max, Use, Cost): every row with Use above 0 is taken off the Avail of the
// first list row with the same size and cost, or added as a row with Avail "-Use".
void WriteOffUsedStock(StockListData& list, const CellRows& taskStock, int taskRowCount);
// Task piece rows (Size, Q'ty, Left, Mark): every row that produced pieces (Q'ty - Left above 0)
// is taken off the Plan of the first list row with the same size and mark, or added with Plan "-n".
void WriteOffProducedPieces(StockListData& list, const CellRows& taskPieces, int taskRowCount);

// A results-grid row as far as the offcut return needs it.
struct LayoutOffcut {
    std::string multiplicity; // column 1
    std::string offcut;       // column 3
};
// True for an offcut read at the size accuracy that is at least minimum and at least 1.
bool IsReusableOffcut(const NumberFormat& nf, const LayoutOffcut& layout, int minimum);
// Adds the multiplicity of every reusable offcut to the Avail of the first list row of that size,
// or adds a row with cost "0". Returns the number of reusable layout rows.
int ReturnReusableOffcuts(StockListData& list, const NumberFormat& nf,
                          const std::vector<LayoutOffcut>& layouts, int minimum);

// Copying into the task: every list row whose Copy is above 0, in list order, adds Copy to the
// quantity (column 1, 0 when not a whole number) of the first task row whose trimmed size and
// column 3 texts equal the list row's, or is added as a task row (size, Copy, blank, cost or mark)
// while the task holds fewer than rowLimit rows. An unlimited stock quantity (-1) stays unlimited.
struct ListCopyResult {
    int copiedRows = 0;                // list rows with Copy above 0
    std::vector<std::string> notAdded; // sizes of the rows the task had no room for
};
ListCopyResult CopyListToTask(StockListKind kind, const StockListData& list, CellRows& task,
                              int& taskRowCount, int rowLimit);

// A printed list: lines of pieces of text, each in the body look (bold on white) or the head look
// (bold italic on light grey), at a point size.
struct PrintPiece {
    std::string text;
    bool head = false;
    int points = 10;
    bool operator==(const PrintPiece&) const = default;
};
using PrintLine = std::vector<PrintPiece>;
// The lines of a printed list: three empty lines, the file name, the comment, the date, the heads
// and the rows, in two columns when asked and the list holds at least 6 rows.
std::vector<PrintLine> StockListPrintLines(StockListKind kind, const StockListData& list,
                                           const std::string& fileName, const std::string& date,
                                           int markLengthQuads, bool twoColumns);
// Columns a print uses.
int PrintColumns(const StockListData& list, bool twoColumns);

// The end of a write-off question for its n-th time: "?", " (2-nd time)?", " (3-rd time)?", " (n-th time)?".
std::string WriteOffRepeatSuffix(int n);
