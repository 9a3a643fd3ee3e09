#pragma once

// The text of the results grid: one line per layout variant with its multiplicity, stock size,
// offcut, pieces and cost, and the result totals. Built from a result without any window; on the
// way it notes each row's first stock item and multiplicity and the kind sets of the layouts.

#include "workspace/core/RunData.h"

#include <array>
#include <string>
#include <vector>

struct NumberFormat;

// How the piece list of a line is written.
struct PieceListFormat {
    int viewFormat = 0;          // 0..13
    int showFormat = 0;          // 0 sizes, 1 marks, 2 mark=size, 3 size (mark)
    bool commaSeparated = false; // the layout list's form instead of the screen's
};

// Separator and multiplier sign of a format ("N": every piece one by one, no counts).
std::string PieceSeparator(const PieceListFormat& f);
std::string MultiplierSign(const PieceListFormat& f);

// The text of one piece of a group: size, mark or both.
std::string SizeMark(const RunData& d, const NumberFormat& nf, int group, int showFormat);

// The piece list of one stock item.
std::string PieceLine(const RunData& d, const NumberFormat& nf, const PieceListFormat& f, int stockItem);

struct ResultsGridOptions {
    PieceListFormat format;
    bool showLayoutNumbers = false; // column "No" shows layout numbers instead of positions
    int ignoreQuantity = 0;         // kinds ordered at most this often stay out of the kind sets
    int capacity = 0;               // result rows the grid can hold
};

struct ResultsGridText {
    // Rows 1..n of the grid: No, Mult, Size, Offcut, Pieces to cut out, Cost.
    std::vector<std::array<std::string, 6>> rows;
    std::string maxOffcutText = "0";
    bool rowsRanOut = false; // not every layout found a row
    int64_t pieceSum = 0, stockSum = 0;
    // Total edits and label.
    std::string utilization, waste, length, cost, cuts, cutLayouts;
    // Developer labels.
    std::string developerUtilization, developerWaste;
};

// Fills RowFirstStock, RowMult and the kind sets of d and returns the grid's text.
ResultsGridText BuildResultsGrid(RunData& d, const NumberFormat& nf, const ResultsGridOptions& options);
