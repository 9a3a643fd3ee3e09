#pragma once

// Drawing of the cutting layouts as a row of vertical bars, one per result row: the stock to
// scale from its base upwards, the pieces with their texts, the saw kerfs, the end zone and the
// offcut. Plain inputs and a QPainter, so it paints on the view window's picture, on an image or
// on a printer page alike.

#include <QColor>
#include <QFont>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QFontMetrics;
class QPainter;
struct NumberFormat;

// The solution as drawn. Every array is 1-based (element 0 unused).
struct LayoutDrawing {
    int layRows = 0;   // result rows = bars
    int layouts = 0;   // layout count (below layRows when marks split layouts into variants)
    int lastStock = 0; // the set-aside last stock item, 0 when none

    std::vector<int> rowFirstStock, rowMult;                            // per result row
    std::vector<uint8_t> layoutRowFlag;                                 // per result row: draw downwards
    std::vector<int> stockItemGroup, stockItemLayout, stockItemVariant; // per stock item
    std::vector<int> partsByLength;                                     // piece items, longest first
    std::vector<int> partItemStock, partItemGroup;                      // per piece item
    std::vector<int32_t> stockGrLth, partGrLth;                         // per group
    std::vector<std::string> partGrMark;                                // per piece group

    int32_t maxUsedStockLength = 0;
    int32_t gapItIt = 0, gapItEnd = 0, gapGripEnd = 0; // saw blade, end trim, gripping zone

    // Shown number of a layout (sequencing); empty: the layout's own number.
    std::function<int(int)> shownLayoutNumber;
};

// The eleven colours and the pen width of a drawing.
struct LayoutColors {
    QColor background, barFill, offcut, outline, cut, lastCut, kerf, text, multiplier, cutText;
    int penWidth = 1;
};
LayoutColors ScreenColors();
LayoutColors PrintColors();

inline const QColor PastSolutionColor{255, 0, 0};

struct LayoutDrawOptions {
    bool print = false;        // print colours and fonts
    double printScale = 1.0;   // report picture width / view picture width
    int cntPix = 1;            // bar pitch in view pixels
    double avgCharWidth = 6.0; // measured on the view's canvas
    int fontSizeCorrection = 0;
    int layoutImageFormat = 0; // 0 sizes, 1 marks, 2 all
    bool displayCuts = false;  // cut positions instead of sizes / marks
    bool keepLayoutNumbers = false;
    bool stale = false; // "Past Solution"
};

// Font of the layout texts; sizes below 1 become 1.
QFont LayoutFont(const LayoutDrawOptions& o);
QFont PastSolutionFont(int fontSizeCorrection);
// Width of "TextWidth125" / 12 in a font on a painter's device.
double AverageCharWidth(QPainter& painter, const QFont& font);

// Rounding to the nearest integer, halves to the even neighbour.
int RoundEven(double v);

struct LayoutDrawResult {
    bool drawn = false;
    int barsFit = 0;    // bars the canvas holds, one partly visible bar counted
    int lastLayout = 0; // last row drawn
    bool rightEnabled = false, leftEnabled = false;
};

// Paints rows from firstRow on a canvas of width x height pixels.
LayoutDrawResult DrawLayouts(QPainter& painter, int width, int height, const LayoutDrawing& d,
                             const NumberFormat& nf, const LayoutDrawOptions& o, int firstRow);

// The piece text of a group with sizes, marks or both (the results grid's form).
std::string LayoutPieceText(const LayoutDrawing& d, const NumberFormat& nf, int group, int imageFormat);
// The cut position text: the distance from the start, with the mark in brackets for format 2.
std::string CutPositionText(const LayoutDrawing& d, const NumberFormat& nf, int group, int64_t distance,
                            int imageFormat);
// Number under a bar: the shown layout number, "L" for the last stock, the variant letter, and
// "  <= Layout No" on the last row.
std::string LayoutNumberText(const LayoutDrawing& d, const LayoutDrawOptions& o, int row);
// Multiplier under a bar, with "  <= Multiplier" on the last row.
std::string MultiplierText(const LayoutDrawing& d, int row);
// Room the last row's number and multiplier texts take right of the bar's left edge.
int LastRowTextWidth(const QFontMetrics& fm, const LayoutDrawing& d, const LayoutDrawOptions& o);
