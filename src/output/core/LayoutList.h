#pragma once

// The list of cutting layouts written from the rows of the results grid: fixed-width columns or
// comma-separated, in four forms. Serves the task report and the layout export files.

#include "output/core/TextSink.h"
#include "workspace/core/ResultsGrid.h"

#include <array>
#include <string>
#include <vector>

class TextLines;
struct NumberFormat;

struct LayoutListInput {
    // Results grid rows: No, Mult, Size, Offcut, Pieces to cut out, Cost.
    std::vector<std::array<std::string, 6>> rows;
    // The separator between the pieces of column 4.
    std::string pieceSeparator = "    ";
    bool inchSizes = false; // sizes in inch fractions
    bool feetFormat = false;
};

struct LayoutListOptions {
    bool heading = false;
    bool costColumn = false;
    bool comma = false; // comma-separated (rows built in the comma-separated form)
    // 0 pieces in line with the numbers; 1 first piece in line, the others below it; 2 every piece
    // on its own line under the pieces column; 3 every piece on its own line at the left edge.
    int form = 0;
    bool wrapping = false; // long piece lines are broken to fit a printed page
};

// Room a size needs beyond a plain number: 1 for decimals, 5 for fractions, 7 with feet.
int SizeAllowance(bool inchSizes, bool feetFormat);

// False when a write failed (the list stops there).
bool WriteLayoutList(TextSink& sink, const LayoutListInput& input, const LayoutListOptions& options);
// The same on lines already being written (throws TextWriteFailed).
void PutLayoutList(TextLines& out, const LayoutListInput& input, const LayoutListOptions& options);

// The list's rows from a result, with the grid's options (the same as on the screen); comma
// gives the comma-separated form. Fills the result rows of d as the grid does.
LayoutListInput LayoutListFromResult(RunData& d, const NumberFormat& nf, ResultsGridOptions options,
                                     bool comma);
