#pragma once

#include "xls/core/TextMeasure.h"

#include <string>

class TXLSRange;
class IXLSWorksheet;

// Sets the column widths or row heights of a range so that the formatted cell texts fit, and
// converts column widths between characters, pixels and points. Measuring goes through the
// process-wide measurer: by default the installed fonts at 96 pixels per inch, or where they cannot
// measure, a fixed metric (w0 = 7).
class TXLSAutoFit {
public:
    explicit TXLSAutoFit(TXLSRange& range);

    void AutoFitColumns();
    void AutoFitRows();

    // w0 is the width of "0" in Arial 10.
    static int WidthToPixels(double width);
    static double PixelsToWidth(int pixels);
    static int PointsToPixels(double points);
    static double PixelsToPoints(int pixels);

    // The measurer stays owned by the caller and must outlive its use; nullptr returns to the
    // default.
    static void SetMeasurer(IXLSTextMeasurer* measurer);
    static IXLSTextMeasurer& Measurer();

private:
    // Needs in pixels of the cell at (row, column); 0 for none. currentNeed is the column's largest
    // need so far.
    int WidthNeed(int row, int column, int currentNeed);
    int HeightNeed(int row, int column);
    bool WorkingArea(int& r1, int& c1, int& r2, int& c2) const;
    int NarrowestWrappedWidth(const XLSMeasureFont& font, const std::u16string& text, int width,
                              int lineHeight, int availableHeight, int currentNeed);

    TXLSRange& range_;
    IXLSWorksheet& sheet_;
};
