/*
 * Fits column widths and row heights to the formatted text of cells and converts between character
 * widths, pixels and points. AutoFitColumns and AutoFitRows clip the range to the used cells, take
 * the largest need in pixels over a column or row, and store it converted to the sheet's units.
 * The needs come from one process-wide measurer and the width w0 of "0", both set up on first use
 * by DefaultCharWidth, so code that dereferences the measurer must have passed through that
 * function first. Widths depend on row heights for wrapped text and heights depend on column
 * widths, so the order of the two fits matters.
 */
#include "xls/model/AutoFit.h"

#include "xls/core/ValueFormat.h"
#include "xls/measure/FreeTypeMeasurer.h"
#include "xls/model/Range.h"
#include "xls/model/Worksheet.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// The installed fonts when they can measure "0" in Arial 10, else every character 7 pixels wide.
IXLSTextMeasurer* DefaultMeasurer()
{
    // Both statics are built on the first call and kept for the process, so the pointer returned
    // stays valid.
    static TXLSFixedMeasurer fixed;
    static const std::unique_ptr<TXLSFreeTypeMeasurer> fonts = [] {
        auto m = std::make_unique<TXLSFreeTypeMeasurer>();
        int width = 0;
        // A measurer that cannot give a positive width for "0" is dropped here, and the null
        // pointer selects the fixed metric.
        return m->LineWidth({u"Arial", 10, false}, u"0", width) && width > 0 ? std::move(m) : nullptr;
    }();
    if (fonts)
        return fonts.get();
    return &fixed;
}

IXLSTextMeasurer* measurer = nullptr; // the default until one is installed
int w0 = 0;                           // width of "0" in Arial 10, 0 until measured

int Round(double value)
{
    // lround takes halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    return static_cast<int>(std::lround(value));
}

int DefaultCharWidth()
{
    // Callers also rely on this side effect: after the call the measurer pointer is set.
    if (!measurer)
        measurer = DefaultMeasurer();
    if (w0 <= 0) {
        int width = 0;
        w0 = measurer->LineWidth({u"Arial", 10, false}, u"0", width) && width > 0 ? width : 7;
    }
    return w0;
}

} // namespace

void TXLSAutoFit::SetMeasurer(IXLSTextMeasurer* m)
{
    // The cached width belongs to the previous measurer, so it is cleared below and measured again
    // on the next use.
    measurer = m ? m : DefaultMeasurer();
    w0 = 0;
}

IXLSTextMeasurer& TXLSAutoFit::Measurer()
{
    DefaultCharWidth();
    return *measurer;
}

int TXLSAutoFit::WidthToPixels(double width)
{
    const int w = DefaultCharWidth();
    // With w0 = 7 a width of 8.43 gives 59 + 5 = 64 pixels. Below one character the 5 pixels of
    // padding shrink in proportion: 0.5 gives 0.5 * 12 = 6.
    return width >= 1 ? Round(width * w) + 5 : Round(width * (w + 5));
}

double TXLSAutoFit::PixelsToWidth(int pixels)
{
    const int w = DefaultCharWidth();
    // Reverses WidthToPixels to two decimals. With w0 = 7, 6 pixels give 6 / 12 = 0.5, and 64
    // pixels give 5900 / 7 = 842.86, rounded to 843, so 8.43.
    if (pixels < w + 5)
        return Round(pixels * 100.0 / (w + 5)) / 100.0;
    return Round((pixels * 100.0 - 500) / w) / 100.0;
}

int TXLSAutoFit::PointsToPixels(double points)
{
    DefaultCharWidth();
    // A point is 1/72 inch: 12.75 points at 96 pixels per inch are 17 pixels.
    return Round(measurer->PixelsPerInch() * points / 72);
}

double TXLSAutoFit::PixelsToPoints(int pixels)
{
    DefaultCharWidth();
    return pixels * 72.0 / measurer->PixelsPerInch();
}

TXLSAutoFit::TXLSAutoFit(TXLSRange& range) : range_(range), sheet_(*range.Worksheet())
{
    // The member functions use the measurer pointer directly, so it must be set before any of them
    // runs.
    DefaultCharWidth();
}

bool TXLSAutoFit::WorkingArea(int& r1, int& c1, int& r2, int& c2) const
{
    const TXLSCellHeap& heap = sheet_.CellHeap();
    if (heap.RowCount() == 0 || heap.ColumnCount() == 0)
        return false;
    // Clipping to the heap's bounds keeps a fit of whole columns or rows from visiting the unused
    // part of the sheet.
    r1 = std::max(range_.TopRowIndex(), heap.MinRow());
    r2 = std::min(range_.BottomRowIndex(), heap.MaxRow());
    c1 = std::max(range_.LeftColumnIndex(), heap.MinColumn());
    c2 = std::min(range_.RightColumnIndex(), heap.MaxColumn());
    return r1 <= r2 && c1 <= c2;
}

namespace {

struct CellText {
    XLSMeasureFont font;
    std::u16string text;
    bool wrap = false;
    bool rotated = false;
};

CellText ReadCell(IXLSWorksheet& sheet, int row, int column)
{
    IXLSRange cell = sheet.RangeRC(row + 1, column + 1, column + 1, row + 1);
    CellText out;
    out.font.name = cell->GetFontName();
    out.font.size = Round(cell->GetFontSize());
    out.font.bold = cell->GetFontBold();
    out.text = TXLSFormater::FormatValue(sheet.GetValue(row, column), cell->GetNumberFormat());
    out.wrap = cell->GetWrapText().asBoolean();
    const std::int32_t orientation = cell->GetOrientation();
    // Only a quarter turn swaps width and height later; text at other angles is measured as if it
    // were horizontal.
    out.rotated = orientation == 90 || orientation == -90;
    return out;
}

} // namespace

// W is the single-line width, L the height of one line and H the height the cell offers. The
// search halves a step a from the current need n towards W, keeping the narrowest width whose
// wrapped text still fits in H.
int TXLSAutoFit::NarrowestWrappedWidth(const XLSMeasureFont& font, const std::u16string& text, int width,
                                       int lineHeight, int availableHeight, int currentNeed)
{
    // With room for about one line wrapping gains nothing: 25 pixels for lines of 17 is 1.47,
    // which rounds to 1, so the single-line width stands.
    if (lineHeight <= 0 || Round(static_cast<double>(availableHeight) / lineHeight) <= 1)
        return width;
    int result = width;
    // For width 100 and need 50, n starts at 40 and a at 60, so the first width tried is 70. If it
    // fits, the next is 40; if that does not, 55.
    int n = currentNeed > 10 ? currentNeed - 10 : currentNeed;
    int a = width - n;
    n += a / 2;
    while (a > 3) {
        int w = 0, h = 0;
        // A width of 0 would measure a single line.
        if (!measurer->Measure(font, text, std::max(n, 1), w, h))
            return width;
        n += h > availableHeight ? a / 2 : -(a / 2);
        // True on the last pass alone, since a step of 4 to 7 halves to 2 or 3 and ends the loop.
        if (a < 8)
            result = n + 3;
        a /= 2;
    }
    return result;
}

int TXLSAutoFit::WidthNeed(int row, int column, int currentNeed)
{
    const TXLSCellHeap& heap = sheet_.CellHeap();
    int available = 0;
    if (const TXLSMergeArea* area = heap.MergeMasterOf(row, column)) {
        // A merged area counts once, at its master, and only when it is one column wide; a wider
        // one cannot be assigned to a single column. Its rows together give the height.
        if (area->MasterRow != row || area->MasterColumn != column || area->MergeColumns != 1)
            return 0;
        for (int r = row; r < row + area->MergeRows; ++r)
            available += PointsToPixels(sheet_.RowInfo().GetRowHeight(r));
    } else {
        available = PointsToPixels(sheet_.RowInfo().GetRowHeight(row));
    }
    const CellText cell = ReadCell(sheet_, row, column);
    if (cell.text.empty())
        return 0;
    int w = 0, h = 0, zero = 0, zeroHeight = 0;
    if (!measurer->Measure(cell.font, cell.text, 0, w, h) ||
        !measurer->Measure(cell.font, u"0", 0, zero, zeroHeight))
        return 0;
    // Turned text takes up its line height across the column. The wrap search runs only when the
    // text would widen the column and the cell is higher than the text.
    if (cell.rotated)
        std::swap(w, h);
    else if (cell.wrap && currentNeed < w && h < available)
        w = NarrowestWrappedWidth(cell.font, cell.text, w, h, available, currentNeed);
    // The margin is a third of a "0" plus 5 pixels: for a "0" of 7 pixels that is 2 + 5 = 7.
    return w + Round(zero / 3.0) + 5;
}

int TXLSAutoFit::HeightNeed(int row, int column)
{
    const TXLSCellHeap& heap = sheet_.CellHeap();
    int available = 0;
    if (const TXLSMergeArea* area = heap.MergeMasterOf(row, column)) {
        if (area->MasterRow != row || area->MasterColumn != column || area->MergeRows != 1)
            return 0;
        for (int c = column; c < column + area->MergeColumns; ++c)
            available += WidthToPixels(sheet_.ColumnInfo().GetColumnWidth(c));
    } else {
        available = WidthToPixels(sheet_.ColumnInfo().GetColumnWidth(column));
    }
    CellText cell = ReadCell(sheet_, row, column);
    // Without wrapping, the row needs one line whatever the text says, so a sample with a tall
    // letter and a descender stands in. An empty cell thus still asks for the height of its font.
    if (!cell.wrap || cell.text.empty())
        cell.text = u"Wg";
    XLSFontMetrics metrics;
    int w = 0, t = 0;
    if (!measurer->Metrics(cell.font, metrics) || metrics.height <= 0 ||
        !measurer->Measure(cell.font, cell.text, cell.wrap ? available : 0, w, t))
        return 0;
    if (cell.rotated)
        t = w;
    if (t < 1)
        return 0;
    // With height 16, descent 3 and internal leading 3, a line is 16 and one line needs 17 pixels,
    // or 12.75 points at 96 pixels per inch. Small fonts get extra pixels below.
    const int lines = t / metrics.height;
    const int line = metrics.height + metrics.descent - metrics.internalLeading;
    int need = lines * (line + 1);
    if (metrics.height < 11)
        ++need;
    if (line < 9)
        need += 2 * lines;
    return need;
}

void TXLSAutoFit::AutoFitColumns()
{
    int r1, c1, r2, c2;
    if (!WorkingArea(r1, c1, r2, c2))
        return;
    for (int c = c1; c <= c2; ++c) {
        int need = 0;
        // The need so far goes back in, so that a wrapped cell is not narrowed below what the
        // column already has.
        for (int r = r1; r <= r2; ++r)
            need = std::max(need, WidthNeed(r, c, need));
        // A column without anything to measure keeps its width.
        if (need > 0)
            sheet_.ColumnInfo().SetColumnWidth(c, PixelsToWidth(need));
    }
}

void TXLSAutoFit::AutoFitRows()
{
    int r1, c1, r2, c2;
    if (!WorkingArea(r1, c1, r2, c2))
        return;
    // HeightNeed wraps at the present column widths, so when both are fitted a later change of the
    // columns leaves these heights out of date.
    for (int r = r1; r <= r2; ++r) {
        int need = 0;
        for (int c = c1; c <= c2; ++c)
            need = std::max(need, HeightNeed(r, c));
        if (need > 0)
            sheet_.RowInfo().SetRowHeight(r, PixelsToPoints(need));
    }
}
