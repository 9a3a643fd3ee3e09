#pragma once

// Piece labels: one label per placed piece, three side by side, four lines each, on one of four
// sheet layouts, to a file or the printer.

#include "output/core/TextSink.h"

#include <functional>
#include <string>

struct RunData;
struct NumberFormat;

struct LabelInput {
    const RunData* run = nullptr;
    const NumberFormat* format = nullptr;
    std::string taskFileName;
    // Labels show the engine's layout numbers, or the numbers the stacking sequence gives them.
    bool keepLayNoOnSeq = true;
    std::function<int(int)> laySeqNo;
    // Corrections from the settings.
    int leftMarginInc = 0;
    int topMarginInc = 0;
    int fontSizeDec = 0;
    // Printed pages firstPage..lastPage only (0: every page).
    int firstPage = 0;
    int lastPage = 0;
};

// Sheet layouts 1..4: 3 x 12 full (A4), 3 x 10 full, 3 x 10 short, 3 x 10 short with the mark alone.
inline constexpr int LabelSheetCount = 4;

// Trimmed; padded on the left to w, or cut to w - 1 characters and "?" appended.
std::string FitLabelField(const std::string& text, int w);

// Labels of the pieces that were placed. False when a write failed.
bool WriteLabelSheets(TextSink& sink, const LabelInput& input, int sheet);
