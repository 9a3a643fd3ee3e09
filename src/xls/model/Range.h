#pragma once

#include "xls/core/Variant.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class IXLSWorksheet;
class TXLSRange;
class TXLSFont;
class TXLSInterior;
class TXLSBorders;
class TXLSXFList;
class TXLSHyperLinks;
class TXLSComment;
struct TXLSStructureShift;

using IXLSFont = std::shared_ptr<TXLSFont>;
using IXLSInterior = std::shared_ptr<TXLSInterior>;
using IXLSBorders = std::shared_ptr<TXLSBorders>;

// Automation-style constants of ranges and their views.
enum : std::int32_t {
    xlAlignLeft = -4131,
    xlAlignRight = -4152,
    xlAlignCenter = -4108,
    xlAlignTop = -4160,
    xlAlignBottom = -4107,
    xlAlignJustify = -4130,
    xlAlignDistributed = -4117,
    xlColorAutomatic = -4105,
    xlColorNone = -4142,
    xlUnderlineSingle = 2,
    xlUnderlineDouble = -4119,
    xlUnderlineSingleAccounting = 4,
    xlUnderlineDoubleAccounting = 5,
    xlLineContinuous = 1,
    xlLineNone = -4142,
    xlWeightHairline = 1,
    xlWeightThin = 2,
    xlWeightMedium = -4138,
    xlWeightThick = 4,
};

// Shift directions of deleting and inserting cells.
enum : std::int32_t {
    xlShiftUp = -4162,
    xlShiftToLeft = -4159,
    xlShiftDown = -4121,
    xlShiftToRight = -4161,
};

// Border item kinds.
enum : std::int32_t {
    xlDiagonalDown = 5,
    xlDiagonalUp = 6,
    xlEdgeLeft = 7,
    xlEdgeTop = 8,
    xlEdgeBottom = 9,
    xlEdgeRight = 10,
    xlInsideVertical = 11,
    xlInsideHorizontal = 12,
    xlEdgeAround = 13,
    xlInsideAll = 14,
};

// Raised for a cell position outside the sheet.
class EXLSRangeError : public std::out_of_range {
public:
    EXLSRangeError() : std::out_of_range("Invalid row/column index") {}
};

// How a range is seen: the view decides what its count, hidden flags and items refer to.
enum class XLSRangeView : std::uint8_t {
    Cells,   // counts rows, hides columns, items are rows
    RowItem, // one row: counts columns, hides rows, items are columns
    Columns, // counts columns, hides columns, items are columns
    Rows,    // counts rows, hides rows, items are rows
};

// A counted reference to a range through one of its views. Copies share the range; the range is
// freed with its last reference. Common operations are reached with ->.
class IXLSRange {
public:
    IXLSRange() = default;
    IXLSRange(std::shared_ptr<TXLSRange> range, XLSRangeView view) : range_(std::move(range)), view_(view) {}

    TXLSRange* operator->() const { return range_.get(); }
    TXLSRange& operator*() const { return *range_; }
    explicit operator bool() const { return range_ != nullptr; }
    XLSRangeView View() const { return view_; }
    const std::shared_ptr<TXLSRange>& Object() const { return range_; }

    // The operations whose meaning depends on the view.
    int ViewCount() const;
    Variant GetHidden() const;
    void SetHidden(const Variant& hidden) const;
    IXLSRange ViewItem(int index) const;

private:
    std::shared_ptr<TXLSRange> range_;
    XLSRangeView view_ = XLSRangeView::Cells;
};

class IXLSRowsRange : public IXLSRange {
public:
    IXLSRowsRange() = default;
    explicit IXLSRowsRange(std::shared_ptr<TXLSRange> range) : IXLSRange(std::move(range), XLSRangeView::Rows)
    {
    }
};

class IXLSColsRange : public IXLSRange {
public:
    IXLSColsRange() = default;
    explicit IXLSColsRange(std::shared_ptr<TXLSRange> range)
        : IXLSRange(std::move(range), XLSRangeView::Columns)
    {
    }
};

// A rectangle of cells on one worksheet. Interface positions are 1-based, the corner fields
// 0-based. The sheet must outlive its ranges.
class TXLSRange : public std::enable_shared_from_this<TXLSRange> {
public:
    // A changed XF for an old one; owned tells whether the caller holds a reference to old that
    // moves to the result (else the result gains one).
    using XFSetter = std::function<std::int32_t(std::int32_t xf, bool owned)>;
    // The same for border edges given by an edge mask.
    using EdgeSetter = std::function<std::int32_t(std::int32_t xf, std::int32_t mask, bool owned)>;

    TXLSRange(IXLSWorksheet* sheet, int firstRow, int firstColumn, int lastRow, int lastColumn);

    // Between two A1 cell names; raises EXLSRangeError when a name does not parse.
    static IXLSRange Create(IXLSWorksheet* sheet, const std::string& firstCell, const std::string& lastCell);
    // Between 0-based corners, put in order; raises EXLSRangeError outside the sheet.
    static IXLSRange CreateRC(IXLSWorksheet* sheet, int firstColumn, int firstRow, int lastColumn,
                              int lastRow);

    // Addressing.
    IXLSRange Item(int row, int column);
    IXLSRowsRange EntireRow();
    IXLSColsRange EntireColumn();
    IXLSRowsRange Rows();
    IXLSColsRange Columns();
    IXLSRange Cells();
    IXLSRange RowItem(int index);
    IXLSRange ColumnItem(int index);
    // The one offset range of this range, moved to the new place on every call.
    IXLSRange Offset(int rowDelta, int columnDelta);
    // 0-based new top-left, size kept; raises EXLSRangeError when the rectangle would leave the sheet.
    void MoveTo(int row, int column);
    int Row() const { return firstRow_ + 1; }
    int Column() const { return firstColumn_ + 1; }
    int Count() const { return RowCount() * ColumnCount(); }
    int RowCount() const { return lastRow_ - firstRow_ + 1; }
    int ColumnCount() const { return lastColumn_ - firstColumn_ + 1; }
    int TopRowIndex() const { return firstRow_; }
    int BottomRowIndex() const { return lastRow_; }
    int LeftColumnIndex() const { return firstColumn_; }
    int RightColumnIndex() const { return lastColumn_; }
    IXLSWorksheet* Worksheet() const { return sheet_; }
    std::string Address() const;

    // Values.
    void SetValue(const Variant& value);
    Variant GetValue() const;
    Variant GetFormula() const;
    bool HasFormula() const;

    // Merged areas: grows or shrinks the rectangle in place until no area crosses its border.
    void ExpandToMergeAreas();
    void ShrinkToMergeAreas();

    // Formatting: every setter goes through ApplyToCells; getters answer for the top-left cell.
    std::int32_t CellXF(int row, int column, bool& owned) const;
    // 1 whole columns, 2 whole rows, 0 otherwise.
    int SpanKind() const;
    void ApplyToCells(const XFSetter& setter);
    std::int32_t XFIndex() const;

    Variant GetWrapText() const;
    void SetWrapText(const Variant& on);
    std::int32_t GetOrientation() const;
    void SetOrientation(std::int32_t degrees);
    std::u16string GetNumberFormat() const;
    void SetNumberFormat(const std::u16string& format);
    bool GetLocked() const;
    void SetLocked(bool on);
    bool GetFormulaHidden() const;
    void SetFormulaHidden(bool on);
    bool GetShrinkToFit() const;
    void SetShrinkToFit(bool on);
    std::int32_t GetReadingOrder() const;
    void SetReadingOrder(std::int32_t order);
    std::int32_t GetHorizontalAlignment() const;
    void SetHorizontalAlignment(std::int32_t alignment);
    std::int32_t GetVerticalAlignment() const;
    void SetVerticalAlignment(std::int32_t alignment);
    std::int32_t GetIndentLevel() const;
    void SetIndentLevel(std::int32_t level);

    // Font attributes in the XF list's terms (the font view converts the constants).
    std::u16string GetFontName() const;
    double GetFontSize() const;
    std::int32_t GetFontColorIndex() const;
    bool GetFontBold() const;
    bool GetFontItalic() const;
    bool GetFontStrikethrough() const;
    bool GetFontOutline() const;
    bool GetFontShadow() const;
    std::int32_t GetFontUnderline() const;
    bool GetFontSubscript() const;
    bool GetFontSuperscript() const;
    std::int32_t GetFontCharset() const;
    std::int32_t GetFontFamily() const;
    void SetFontName(const std::u16string& name);
    void SetFontSize(float points);
    void SetFontColorIndex(std::int32_t color);
    void SetFontBold(bool on);
    void SetFontItalic(bool on);
    void SetFontStrikethrough(bool on);
    void SetFontOutline(bool on);
    void SetFontShadow(bool on);
    void SetFontUnderline(std::int32_t code);
    void SetFontSubscript(bool on);
    void SetFontSuperscript(bool on);
    void SetFontCharset(std::int32_t charset);
    void SetFontFamily(std::int32_t family);

    // Fill in palette indexes and pattern codes (the fill view converts).
    std::int32_t GetInteriorColorIndex() const;
    std::int32_t GetInteriorPattern() const;
    std::int32_t GetInteriorPatternColorIndex() const;
    void SetInteriorColorIndex(std::int32_t color);
    void SetInteriorPattern(std::int32_t pattern);
    void SetInteriorPatternColorIndex(std::int32_t color);

    // Column widths in characters (0..255) and row heights in points (0..409.5): a scalar for
    // every column or row, or a one-dimensional array element by element; values outside the
    // limits and values that are not numbers are ignored.
    Variant GetColumnWidth() const;
    void SetColumnWidth(const Variant& width);
    Variant GetRowHeight() const;
    void SetRowHeight(const Variant& height);
    // The columns' widths summed in pixels, and that sum in points (two decimals).
    int WidthPixels() const;
    double WidthPoints() const;
    // Fit the column widths or the row heights to the formatted cell texts; AutoFit(true) fits the
    // columns, AutoFit(false) the rows.
    void AutoFitColumns();
    void AutoFitRows();
    void AutoFit(bool columns);
    Variant GetColumnsHidden() const;
    void SetColumnsHidden(const Variant& hidden);
    Variant GetRowsHidden() const;
    void SetRowsHidden(const Variant& hidden);

    // Structure (RangeStructure.cpp). Merge with a true Boolean merges each row by itself.
    void Merge(const Variant& across);
    void MergeAll() { Merge(Variant(false)); }
    void SetMergeCells(bool on);
    void UnMerge();
    // Dissolves the merged areas that cross the border of rows r1..r2, columns c1..c2 (0-based).
    void UnmergeCrossing(int r1, int r2, int c1, int c2);
    bool GetMergeCells() const;
    IXLSRange MergeArea();
    void Select();
    void ClearContents();
    void Clear();
    // Shift: the xlShift constants; other values choose by the range's kind. Always true.
    bool Delete(const Variant& shift);
    bool Insert(const Variant& shift);
    // This range is the destination. Options: the cellPart bits of Cells.h and 4 for column widths.
    void CopyFrom(const TXLSRange& source, int options, bool keepSource);
    void MoveCells(TXLSRange& destination) { destination.CopyFrom(*this, 23, false); }
    void CopyCells(TXLSRange& destination) { destination.CopyFrom(*this, 23, true); }
    void MoveCellsEx(TXLSRange& destination, int options) { destination.CopyFrom(*this, options, false); }
    void CopyCellsEx(TXLSRange& destination, int options) { destination.CopyFrom(*this, options, true); }
    std::shared_ptr<TXLSHyperLinks> Hyperlinks();
    // The note of the top-left cell: nullptr when it has none (Find), made when missing
    // (Comment, AddComment, which also sets its text). nullptr on a sheet without a workbook.
    TXLSComment* FindComment() const;
    TXLSComment* Comment();
    TXLSComment* AddComment(const std::u16string& text);
    // Removes every note whose cell lies in the range.
    void ClearComments();
    // Removes the sheet's autofilter, or sets one on this range when there is none.
    void AutoFilter();
    // Outline levels 1..8 of the range's rows (true) or columns.
    void Group(bool rows);
    void Ungroup(bool rows);
    void SetRowOutlineLevel(int level);
    void SetColumnOutlineLevel(int level);
    int GetRowOutlineLevel() const;
    int GetColumnOutlineLevel() const;
    void ClearOutline();

    // Export (defined with the exports, in xls_convert): type xlsSaveHTML writes an HTML page,
    // xlsSaveCSV and xlsSaveUnicodeCSV the values as comma-separated text, xlsSaveTabText and
    // xlsSaveUnicodeTabText as tab-separated text (UTF-16 for the Unicode types). The writer's
    // code (1 for success); -1 for another type or when the writer fails.
    int SaveAs(const std::filesystem::path& fileName, int type);
    int SaveToStream(std::vector<std::uint8_t>& stream, int type);
    // The values as 8-bit comma-separated text.
    int SaveAsCSV(const std::filesystem::path& fileName);

    // Views.
    IXLSFont Font();
    IXLSInterior Interior();
    IXLSBorders Borders();

    // Borders: the edge kinds of the border items, values as automation constants.
    void ApplyToEdges(int firstRow, int firstColumn, int lastRow, int lastColumn, const EdgeSetter& setter,
                      std::int32_t mask, bool neighbour);
    void SetEdge(std::int32_t kind, const EdgeSetter& setter);
    void SetAllBorders(const EdgeSetter& setter);
    std::int32_t GetBorderColorIndex(std::int32_t kind) const;
    std::int32_t GetBorderLineStyle(std::int32_t kind) const;
    std::int32_t GetBorderWeight(std::int32_t kind) const;
    void SetBorderColorIndex(std::int32_t kind, std::int32_t color);
    void SetBorderLineStyle(std::int32_t kind, std::int32_t style);
    void SetBorderWeight(std::int32_t kind, std::int32_t weight);
    std::int32_t OuterStyleCode() const;
    std::int32_t GetBordersColorIndex() const;
    std::int32_t GetBordersLineStyle() const;
    std::int32_t GetBordersWeight() const;
    void SetBordersColorIndex(std::int32_t color);
    void SetBordersLineStyle(std::int32_t style);
    void SetBordersWeight(std::int32_t weight);

private:
    enum class EdgeValue { Color, LineStyle, Weight };
    TXLSXFList& XFList() const;
    std::int32_t TopLeftXF() const;
    std::int32_t EdgeValueAt(int rowA, int columnA, std::int32_t maskA, int rowB, int columnB,
                             std::int32_t maskB, EdgeValue what) const;
    std::int32_t BorderValue(std::int32_t kind, EdgeValue what) const;
    // The cell's value (a date in a date format) or, with formulaText, its formula text.
    Variant CellValue(int row, int column, bool formulaText) const;
    // One cell's, or an array of the cells' (rows by columns).
    Variant Values(bool formulaText) const;
    void ApplyToColumns(const XFSetter& setter) { ApplyToColumnSpan(firstColumn_, lastColumn_, setter); }
    void ApplyToRows(const XFSetter& setter) { ApplyToRowSpan(firstRow_, lastRow_, setter); }
    void ApplyToColumnSpan(int firstColumn, int lastColumn, const XFSetter& setter);
    void ApplyToRowSpan(int firstRow, int lastRow, const XFSetter& setter);
    // The last old and new XF of a formatting pass: a cell whose old XF equals the last one takes
    // the same new XF, and only a reference moves (owned) or is added.
    struct XFRun {
        std::int32_t last = -1, result = 0;
        template <class Change>
        std::int32_t Next(TXLSXFList& xfs, std::int32_t old, bool owned, Change change);
    };
    void ApplyToCell(int row, int column, const XFSetter& setter, XFRun& run);
    template <class Apply> void ForEachLine(const Variant& value, int count, Apply apply);

    IXLSWorksheet* sheet_;
    std::uint16_t firstRow_, lastRow_;
    std::uint8_t firstColumn_, lastColumn_;
    std::shared_ptr<TXLSRange> offset_;
};
