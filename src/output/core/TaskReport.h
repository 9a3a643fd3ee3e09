#pragma once

// The whole task as fixed-pitch text: title, the pieces and stock tables (or the stock range),
// the optimizer settings and, with a solution, its totals, the cutting layouts and the piece
// completing sequence. Written from the texts the windows show, so the report matches the screen.

#include "output/core/LayoutList.h"
#include "output/core/TextSink.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

struct TaskReportInput {
    std::string dateTime; // short date, ", ", long time
    std::string title, comment;
    std::string taskFileName, sampleFileName, stockFileName;

    // Pieces rows: size, quantity, left, mark; totals of size, quantity and left.
    std::vector<std::array<std::string, 4>> pieces;
    std::string pieceSizeTotal, pieceQuantityTotal, pieceLeftTotal;
    // Stock rows: size, max, use, cost; totals.
    std::vector<std::array<std::string, 4>> stock;
    std::string stockSizeTotal, stockCostTotal, stockMaxTotal, stockUsedTotal;
    // Stock range: rows Maximum, Increment, Minimum (size, cost); result rows USE and Totals
    // (quantity, size, cost).
    bool rangeMode = false;
    std::array<std::array<std::string, 2>, 3> range;
    std::array<std::array<std::string, 3>, 2> rangeResult;

    // Settings as the settings window shows them.
    int intensity = 0;
    bool costOptim = false;
    bool ignoreLast = false;
    int lowerLayouts = 0;  // track-bar position
    int shorterLonger = 0; // track-bar position
    int stockTypes = 0, pieceKinds = 0, maxPieces = 0, bundle = 0, reusability = 0;
    bool endZone = false; // the end zone is not usable (else a usable gripping zone)
    std::string reusableLength, bladeThickness, endZoneLength;

    // Solution totals as shown.
    std::string utilization, totalLength, totalWaste, totalCost, maxOffcut;
    int cuts = 0, layouts = 0;
    LayoutListInput layoutList;
    bool costColumn = false;

    // The piece completing sequence: layout number and piece size per entry.
    bool stackSequenceOn = false;
    int stackingBins = 0, ignorePieceQuantity = 0;
    std::vector<std::pair<std::string, std::string>> sequence;

    // Number text choices.
    bool inchSizes = false;
    bool feetFormat = false;
    int markLengthQuads = 2;
};

inline constexpr const char* ApplicationTitle = "Stavrin";

// With solution: the Left and Use columns, the range result, the totals, the layouts and the
// sequence. Form 0 is the compact form, above 0 the normal one. False when a write failed.
bool WriteTaskReport(TextSink& sink, const TaskReportInput& input, bool solution, int form);
