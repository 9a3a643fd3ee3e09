/*
 * Carries out the work of a rectangular block of cells: addressing, values, formats, borders,
 * sizes and hidden flags. A TXLSRange holds a sheet pointer and 0-based inclusive corners;
 * IXLSRange wraps a shared one with a view that chooses between rows and columns. Format setters
 * hand ApplyToCells a callback from an old XF index to a new one, run over column entries, row
 * entries or single cells, while XFRun reuses results and settles references. Border setters go
 * through ApplyToEdges, which also clears the facing edges of neighbours. Format getters read the
 * top left cell, but those of a single edge weigh both cells sharing it.
 */
#include "xls/model/Range.h"

#include "xls/model/AutoFit.h"
#include "xls/model/CellRef.h"
#include "xls/model/Cells.h"
#include "xls/model/RangeViews.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/records/ColRowInfo.h"
#include "xls/records/XF.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// 0-based limits. They are also the largest values of the 16-bit row and 8-bit column fields that
// hold the corners, so a checked index can be narrowed without loss.
constexpr int lastRowIndex = 65535;
constexpr int lastColumnIndex = 255;
constexpr double maxColumnWidth = 255;         // characters
// 32767 twentieths of a point, which is 1638.35 points.
constexpr double maxRowHeight = 0x7FFF / 20.0; // points: the most a ROW record holds

// Takes 64-bit values so that callers can add offsets to a corner without int overflow and have
// the true sum tested.
bool insideSheet(long long row, long long column)
{
    return row >= 0 && row <= lastRowIndex && column >= 0 && column <= lastColumnIndex;
}

// Must run before an index is cast to its stored type: column 256 cast to 8 bits would silently
// become column 0.
void checkInside(long long row, long long column)
{
    if (!insideSheet(row, column))
        throw EXLSRangeError();
}

// Fills the cells of a range that an array value does not reach; see SetValue.
const std::u16string notAvailable = u"#N/D";

// Element of an array value for a 0-based offset along a dimension of count elements: a single
// element repeats, an offset past the end has none (-1).
int elementFor(int offset, int count)
{
    if (count == 1)
        return 0;
    // With 3 elements, offset 2 gives element 2 and offset 3 gives -1. A count of 0 gives -1 for
    // every offset.
    return offset < count ? offset : -1;
}

} // namespace

// ---- the view-dependent operations

int IXLSRange::ViewCount() const
{
    // The items of a single row are its columns, so RowItem counts columns as the Columns view
    // does; the remaining views count rows. ViewItem must keep the same grouping, or a loop from 1
    // to ViewCount would walk the wrong dimension.
    switch (view_) {
    case XLSRangeView::RowItem:
    case XLSRangeView::Columns:
        return range_->ColumnCount();
    default:
        return range_->RowCount();
    }
}

Variant IXLSRange::GetHidden() const
{
    // The grouping differs from ViewCount: a RowItem is counted by its columns, but hiding it
    // concerns the row. Views other than the two row ones work on columns.
    switch (view_) {
    case XLSRangeView::RowItem:
    case XLSRangeView::Rows:
        return range_->GetRowsHidden();
    default:
        return range_->GetColumnsHidden();
    }
}

void IXLSRange::SetHidden(const Variant& hidden) const
{
    // Same grouping as GetHidden, so a flag is read back from the dimension it was set on.
    switch (view_) {
    case XLSRangeView::RowItem:
    case XLSRangeView::Rows:
        range_->SetRowsHidden(hidden);
        break;
    default:
        range_->SetColumnsHidden(hidden);
    }
}

IXLSRange IXLSRange::ViewItem(int index) const
{
    // The index is 1-based, as RowItem and ColumnItem expect. Taking an item of a Cells view gives
    // a RowItem view, and taking an item of that gives a single cell.
    switch (view_) {
    case XLSRangeView::RowItem:
    case XLSRangeView::Columns:
        return range_->ColumnItem(index);
    default:
        return range_->RowItem(index);
    }
}

// ---- creation and addressing

TXLSRange::TXLSRange(IXLSWorksheet* sheet, int firstRow, int firstColumn, int lastRow, int lastColumn)
    : sheet_(sheet)
{
    // Both corners are checked as given, before the casts below. They may come in either order:
    // rows 9 and 1 are stored as 1 and 9, so the loops over the range can rely on first <= last.
    checkInside(firstRow, firstColumn);
    checkInside(lastRow, lastColumn);
    firstRow_ = static_cast<std::uint16_t>(std::min(firstRow, lastRow));
    lastRow_ = static_cast<std::uint16_t>(std::max(firstRow, lastRow));
    firstColumn_ = static_cast<std::uint8_t>(std::min(firstColumn, lastColumn));
    lastColumn_ = static_cast<std::uint8_t>(std::max(firstColumn, lastColumn));
}

IXLSRange TXLSRange::Create(IXLSWorksheet* sheet, const std::string& firstCell, const std::string& lastCell)
{
    // Both names must parse, otherwise nothing is created and EXLSRangeError is thrown. The parser
    // fills row then column, while CreateRC takes column then row.
    std::uint16_t r1 = 0, r2 = 0;
    std::uint8_t c1 = 0, c2 = 0;
    if (ParseCellName(firstCell, r1, c1) != 1 || ParseCellName(lastCell, r2, c2) != 1)
        throw EXLSRangeError();
    return CreateRC(sheet, c1, r1, c2, r2);
}

// Takes column before row for each corner, the reverse of the constructor. The arguments are all
// ints, so a mix-up compiles without a warning.
IXLSRange TXLSRange::CreateRC(IXLSWorksheet* sheet, int firstColumn, int firstRow, int lastColumn,
                              int lastRow)
{
    return IXLSRange(std::make_shared<TXLSRange>(sheet, firstRow, firstColumn, lastRow, lastColumn),
                     XLSRangeView::Cells);
}

IXLSRange TXLSRange::Item(int row, int column)
{
    // Indexes are 1-based from the top left corner: for a range starting at B2 (row 1, column 1),
    // Item(1, 1) is 1 + 1 - 1 = row 1, column 1, so B2 itself. The result may lie outside the
    // range, as Item(0, 1) = B1 does, but not outside the sheet.
    const long long r = static_cast<long long>(firstRow_) + row - 1;
    const long long c = static_cast<long long>(firstColumn_) + column - 1;
    checkInside(r, c);
    return CreateRC(sheet_, static_cast<int>(c), static_cast<int>(r), static_cast<int>(c),
                    static_cast<int>(r));
}

IXLSRowsRange TXLSRange::EntireRow()
{
    // A new range over columns 0 to 255 of the same rows. SpanKind recognises that width, so
    // formats set through it go to the row entries.
    return IXLSRowsRange(std::make_shared<TXLSRange>(sheet_, firstRow_, 0, lastRow_, lastColumnIndex));
}

IXLSColsRange TXLSRange::EntireColumn()
{
    // A new range over rows 0 to 65535 of the same columns, which SpanKind reports as whole
    // columns.
    return IXLSColsRange(std::make_shared<TXLSRange>(sheet_, 0, firstColumn_, lastRowIndex, lastColumn_));
}

IXLSRowsRange TXLSRange::Rows()
{
    // The view shares this object rather than a copy, so moving or resizing the range shows in the
    // view. shared_from_this needs the range to be owned by a shared_ptr, as CreateRC arranges; a
    // range on the stack would throw here.
    return IXLSRowsRange(shared_from_this());
}

IXLSColsRange TXLSRange::Columns()
{
    return IXLSColsRange(shared_from_this());
}

IXLSRange TXLSRange::Cells()
{
    return IXLSRange(shared_from_this(), XLSRangeView::Cells);
}

IXLSRange TXLSRange::RowItem(int index)
{
    // 1-based, and like Item it may reach rows beyond the range as long as they are on the sheet.
    const long long r = static_cast<long long>(firstRow_) + index - 1;
    checkInside(r, firstColumn_);
    // The RowItem view makes a further ViewItem step along the columns of this row. ColumnItem
    // gives a Cells view instead, whose items go down the rows.
    return IXLSRange(std::make_shared<TXLSRange>(sheet_, static_cast<int>(r), firstColumn_,
                                                 static_cast<int>(r), lastColumn_),
                     XLSRangeView::RowItem);
}

IXLSRange TXLSRange::ColumnItem(int index)
{
    // The mirror of RowItem: a 1-based column, kept to the rows of this range.
    const long long c = static_cast<long long>(firstColumn_) + index - 1;
    checkInside(firstRow_, c);
    return CreateRC(sheet_, static_cast<int>(c), firstRow_, static_cast<int>(c), lastRow_);
}

IXLSRange TXLSRange::Offset(int rowDelta, int columnDelta)
{
    // Both corners are tested before offset_ is touched, so an offset that leaves the sheet throws
    // and a range handed out earlier keeps its place. Rows 2 to 4 moved by 3 start at 5 and end at
    // 5 + 4 - 2 = 7.
    const long long r = static_cast<long long>(firstRow_) + rowDelta;
    const long long c = static_cast<long long>(firstColumn_) + columnDelta;
    checkInside(r, c);
    checkInside(r + lastRow_ - firstRow_, c + lastColumn_ - firstColumn_);
    // One range object is kept and moved by later calls. Results of Offset on the same range
    // therefore share their position: the next call moves the earlier results as well.
    if (!offset_)
        offset_ = std::make_shared<TXLSRange>(sheet_, firstRow_, firstColumn_, lastRow_, lastColumn_);
    offset_->MoveTo(static_cast<int>(r), static_cast<int>(c));
    return IXLSRange(offset_, XLSRangeView::Cells);
}

void TXLSRange::MoveTo(int row, int column)
{
    // The far corner is worked out from the old corners, so this has to come before the
    // assignments. Both checks also precede them, which leaves the range unchanged when one
    // throws.
    const long long lastRow = static_cast<long long>(row) + lastRow_ - firstRow_;
    const long long lastColumn = static_cast<long long>(column) + lastColumn_ - firstColumn_;
    checkInside(row, column);
    checkInside(lastRow, lastColumn);
    firstRow_ = static_cast<std::uint16_t>(row);
    firstColumn_ = static_cast<std::uint8_t>(column);
    lastRow_ = static_cast<std::uint16_t>(lastRow);
    lastColumn_ = static_cast<std::uint8_t>(lastColumn);
}

std::string TXLSRange::Address() const
{
    // One cell is named alone, as B2 and not as an area with two equal corners.
    if (firstRow_ == lastRow_ && firstColumn_ == lastColumn_)
        return CellName(firstRow_, firstColumn_);
    return AreaName(firstRow_, firstColumn_, lastRow_, lastColumn_);
}

// ---- values

void TXLSRange::SetValue(const Variant& value)
{
    TXLSCellHeap& heap = sheet_->CellHeap();
    const bool isArray = value.type() == Variant::Type::Array;
    // An array without elements changes nothing. Without this return elementFor would give -1
    // throughout and each cell would be overwritten with the notAvailable text.
    if (isArray && (value.arrayRows() == 0 || value.arrayColumns() == 0))
        return;
    for (int r = firstRow_; r <= lastRow_; ++r)
        for (int c = firstColumn_; c <= lastColumn_; ++c) {
            // A record is requested for each position, even one that ends up with an empty value,
            // so writing to a very large range is costly.
            TXLSCellRef* cell = heap.AddCell(r, c);
            if (!isArray) {
                SetCellValue(cell, sheet_, r, c, value);
                continue;
            }
            // The two dimensions are resolved separately. A 1 x 3 array written to 2 rows and 4
            // columns repeats its single row in both rows, fills the first three columns and
            // leaves the fourth to notAvailable.
            const int i = elementFor(r - firstRow_, value.arrayRows());
            const int j = elementFor(c - firstColumn_, value.arrayColumns());
            if (i < 0 || j < 0)
                SetCellValue(cell, sheet_, r, c, Variant(notAvailable));
            else
                SetCellValue(cell, sheet_, r, c, value.at(i, j));
        }
}

Variant TXLSRange::CellValue(int row, int column, bool formulaText) const
{
    // A position without a record yields a null Variant, for formula text as well as for values,
    // and no record is created by reading.
    const TXLSCellRef* cell = sheet_->CellHeap().GetCell(row, column);
    if (!cell)
        return Variant::null();
    Variant v;
    if (formulaText) {
        GetCellFormulaValue(cell, sheet_, row, column, v);
        return v;
    }
    GetCellValueOrNull(cell, sheet_, row, column, v);
    // A date is stored as a number, and the number format alone tells it apart. The conversion
    // therefore looks at the XF in force at the cell, and other types are returned as they are.
    if (v.type() == Variant::Type::Double) {
        bool owned = false;
        if (XFList().IsDateTimeXF(CellXF(row, column, owned)))
            return SerialToDate(v.asDouble());
    }
    return v;
}

Variant TXLSRange::Values(bool formulaText) const
{
    // A single cell gives a plain value and a larger range a two-dimensional array, so callers
    // have to be ready for both shapes.
    if (Count() == 1)
        return CellValue(firstRow_, firstColumn_, formulaText);
    Variant result = Variant::array(RowCount(), ColumnCount());
    // Array elements count from 0, so the sheet position is reduced by the first corner: with
    // firstRow_ 4, row 6 goes to element row 2.
    for (int r = firstRow_; r <= lastRow_; ++r)
        for (int c = firstColumn_; c <= lastColumn_; ++c)
            result.at(r - firstRow_, c - firstColumn_) = CellValue(r, c, formulaText);
    return result;
}

Variant TXLSRange::GetValue() const
{
    return Values(false);
}

Variant TXLSRange::GetFormula() const
{
    return Values(true);
}

bool TXLSRange::HasFormula() const
{
    // True as soon as one cell holds a formula; it does not mean that they all do.
    const TXLSCellHeap& heap = sheet_->CellHeap();
    for (int r = firstRow_; r <= lastRow_; ++r)
        for (int c = firstColumn_; c <= lastColumn_; ++c)
            if (IsFormulaCell(heap.GetCell(r, c), sheet_, r, c))
                return true;
    return false;
}

void TXLSRange::ExpandToMergeAreas()
{
    // Grows the range until no merge area is cut by its border. Rows 1 to 2 and columns 1 to 2
    // (B2:C3) with A3:B3 merged first grow left to column 0. That brings the merged A1:A2 to the
    // border, and the next pass grows up to row 0, giving A1:C3.
    const TXLSCellHeap& heap = sheet_->CellHeap();
    if (heap.MergeAreas().empty())
        return;
    // Fetches the inclusive corners of the merge area covering a cell and returns false, with the
    // outputs unset, when there is none. The && after each call is what keeps unset corners from
    // being read.
    auto area = [&](int r, int c, int& r1, int& c1, int& r2, int& c2) {
        const TXLSMergeArea* m = heap.MergeMasterOf(r, c);
        if (!m)
            return false;
        r1 = m->MasterRow;
        c1 = m->MasterColumn;
        r2 = r1 + m->MergeRows - 1;
        c2 = c1 + m->MergeColumns - 1;
        return true;
    };
    // Checking the border cells is enough, since an area that sticks out must have a cell there.
    // After one change the pass ends and starts again, because the moved side has a new set of
    // cells. The range only grows and areas lie on the sheet, so the loop ends.
    bool changed = true;
    while (changed) {
        changed = false;
        int r1, c1, r2, c2;
        for (int r = firstRow_; r <= lastRow_ && !changed; ++r) {
            if (area(r, firstColumn_, r1, c1, r2, c2) && c1 < firstColumn_) {
                firstColumn_ = static_cast<std::uint8_t>(c1);
                changed = true;
            } else if (area(r, lastColumn_, r1, c1, r2, c2) && c2 > lastColumn_) {
                lastColumn_ = static_cast<std::uint8_t>(c2);
                changed = true;
            }
        }
        // Top and bottom are examined only in a pass where left and right needed no change.
        for (int c = firstColumn_; c <= lastColumn_ && !changed; ++c) {
            if (area(firstRow_, c, r1, c1, r2, c2) && r1 < firstRow_) {
                firstRow_ = static_cast<std::uint16_t>(r1);
                changed = true;
            } else if (area(lastRow_, c, r1, c1, r2, c2) && r2 > lastRow_) {
                lastRow_ = static_cast<std::uint16_t>(r2);
                changed = true;
            }
        }
    }
}

void TXLSRange::ShrinkToMergeAreas()
{
    // The opposite of ExpandToMergeAreas: sides are drawn in past each merge area that crosses
    // them. For B2:D4 with A3:B3 merged, the first column becomes 0 + 2 = 2, leaving C2:D4.
    const TXLSCellHeap& heap = sheet_->CellHeap();
    if (heap.MergeAreas().empty())
        return;
    // Works on copies, because the sides can cross when the areas take up the whole range. The
    // members are written only once a valid rectangle remains.
    int r1 = firstRow_, r2 = lastRow_, c1 = firstColumn_, c2 = lastColumn_;
    bool changed = true;
    while (changed && r1 <= r2 && c1 <= c2) {
        changed = false;
        for (int r = r1; r <= r2 && !changed; ++r) {
            // An area reaching out to the left moves the side to the first column after it; one
            // reaching out to the right moves the side to the column before its master. An area
            // wholly inside is left alone.
            if (const TXLSMergeArea* m = heap.MergeMasterOf(r, c1); m && m->MasterColumn < c1) {
                c1 = m->MasterColumn + m->MergeColumns;
                changed = true;
            } else if (const TXLSMergeArea* n = heap.MergeMasterOf(r, c2);
                       n && n->MasterColumn + n->MergeColumns - 1 > c2) {
                c2 = n->MasterColumn - 1;
                changed = true;
            }
        }
        // The same for the top and bottom sides. Drawing in one side can cut an area that was
        // inside before, hence the repeated passes.
        for (int c = c1; c <= c2 && !changed; ++c) {
            if (const TXLSMergeArea* m = heap.MergeMasterOf(r1, c); m && m->MasterRow < r1) {
                r1 = m->MasterRow + m->MergeRows;
                changed = true;
            } else if (const TXLSMergeArea* n = heap.MergeMasterOf(r2, c);
                       n && n->MasterRow + n->MergeRows - 1 > r2) {
                r2 = n->MasterRow - 1;
                changed = true;
            }
        }
    }
    // Nothing is left, so the range keeps its former corners.
    if (r1 > r2 || c1 > c2)
        return;
    firstRow_ = static_cast<std::uint16_t>(r1);
    lastRow_ = static_cast<std::uint16_t>(r2);
    firstColumn_ = static_cast<std::uint8_t>(c1);
    lastColumn_ = static_cast<std::uint8_t>(c2);
}

// ---- the one formatting routine

TXLSXFList& TXLSRange::XFList() const
{
    return sheet_->XFList();
}

std::int32_t TXLSRange::CellXF(int row, int column, bool& owned) const
{
    // An index of 0 or below means no format was found, and the default cell format stands in for
    // it. The owned flag tells whether the cell itself holds a reference to the index; the setters
    // use it to choose between moving a reference and adding one.
    const std::int32_t xf = sheet_->GetCellXF(row, column, &owned);
    return xf > 0 ? xf : xfDefaultCell;
}

std::int32_t TXLSRange::TopLeftXF() const
{
    // Getters have no use for the owned flag; CellXF just needs somewhere to put it.
    bool owned = false;
    return CellXF(firstRow_, firstColumn_, owned);
}

std::int32_t TXLSRange::XFIndex() const
{
    return TopLeftXF();
}

int TXLSRange::SpanKind() const
{
    // 1 stands for whole columns, 2 for whole rows and 0 for a plain block. The whole sheet meets
    // both tests and counts as whole columns, which means at most 256 entries to change instead of
    // 65536.
    if (firstRow_ == 0 && lastRow_ == lastRowIndex)
        return 1;
    if (firstColumn_ == 0 && lastColumn_ == lastColumnIndex)
        return 2;
    return 0;
}

// Turns an old XF index into the new one for successive cells, calling change only when the old
// index differs from the previous cell's. For old indexes 20, 20, 21 it is called for the first
// and third cells, and the second takes over the first result. Since change settles the reference
// only for the cell it ran for, a repeated cell must do so here: it moves its own reference, or
// adds one if it had none.
template <class Change>
std::int32_t TXLSRange::XFRun::Next(TXLSXFList& xfs, std::int32_t old, bool owned, Change change)
{
    if (old != last) {
        result = change();
        last = old;
    } else if (owned) {
        xfs.MoveRef(old, result);
    } else {
        xfs.AddRef(result);
    }
    return result;
}

void TXLSRange::ApplyToCell(int row, int column, const XFSetter& setter, XFRun& run)
{
    TXLSCellHeap& heap = sheet_->CellHeap();
    // Fetches or adds the record first, so that the XF index and owned flag read next describe the
    // record that is then written.
    TXLSCellRef* cell = heap.AddCell(row, column);
    // In a merge area the master alone takes the change; the covered cells keep their formats.
    if (!cell || (cell->Merged && !heap.IsMergeMaster(row, column)))
        return;
    bool owned = false;
    const std::int32_t old = CellXF(row, column, owned);
    cell->XFIndex = run.Next(XFList(), old, owned, [&] { return setter(old, owned); });
}

void TXLSRange::ApplyToCells(const XFSetter& setter)
{
    // Whole columns and rows go through their entries, which saves creating a record for each of
    // the 65536 or 256 positions in a line.
    switch (SpanKind()) {
    case 1:
        ApplyToColumns(setter);
        return;
    case 2:
        ApplyToRows(setter);
        return;
    default:
        break;
    }
    // One run serves the whole block, so neighbouring cells of equal format need a single call of
    // the setter, also from the end of one row to the start of the next.
    XFRun run;
    for (int r = firstRow_; r <= lastRow_; ++r)
        for (int c = firstColumn_; c <= lastColumn_; ++c)
            ApplyToCell(r, c, setter, run);
}

// Whole columns: the column entries, then the cells inside the used rows that have a record or
// lie in a row with a format of its own (which would hide the column's). Other positions show
// the column's new format.
void TXLSRange::ApplyToColumnSpan(int firstColumn, int lastColumn, const XFSetter& setter)
{
    TXLSCellHeap& heap = sheet_->CellHeap();
    TXLSRowInfoList& rows = sheet_->RowInfo();
    TXLSColumnInfoList& columns = sheet_->ColumnInfo();
    // last below first means no rows at all. It stays that way when there are neither cells nor
    // row entries, and the inner loop below then does nothing.
    int first = 0, last = -1;
    if (heap.RowCount() > 0) {
        first = heap.MinRow();
        last = heap.MaxRow();
    }
    if (rows.Count() > 0) {
        // Joins the two extents: cells in rows 3 to 10 and row entries from 0 to 5 give 0 to 10.
        // When there were no cells, the starting 0 must not take part in the minimum, so the row
        // entries' own start is used.
        first = last < first ? rows.FirstRow() : std::min(first, rows.FirstRow());
        last = std::max(last, rows.LastRow());
    }
    for (int c = firstColumn; c <= lastColumn; ++c) {
        const std::int32_t old = columns.GetColumnXF(c);
        // The setter is told that the index is owned, so it moves the column's reference from the
        // old format to the new one. The line after it moves the reference back, because
        // SetColumnXF does the same move and would otherwise count it twice.
        const std::int32_t changed = setter(old > 0 ? old : xfDefaultCell, true);
        XFList().MoveRef(changed, old); // SetColumnXF moves the reference itself
        columns.SetColumnXF(c, changed);
        XFRun run;
        for (int r = first; r <= last; ++r)
            if (heap.GetCell(r, c) || rows.GetRowXF(r) > 0)
                ApplyToCell(r, c, setter, run);
    }
}

namespace {

// True when the column has an entry whose format is neither missing nor the default, so that a row
// format laid over it would hide something.
bool hasOwnFormat(const TXLSColumnInfoList& columns, int column)
{
    const std::int32_t xf = columns.GetColumnXF(column);
    return columns.Get(column) && xf > 0 && xf != xfDefaultCell;
}

} // namespace

// Whole rows, the mirror image; a new cell where a column has a format of its own starts from
// the column's format.
void TXLSRange::ApplyToRowSpan(int firstRow, int lastRow, const XFSetter& setter)
{
    TXLSCellHeap& heap = sheet_->CellHeap();
    TXLSRowInfoList& rows = sheet_->RowInfo();
    TXLSColumnInfoList& columns = sheet_->ColumnInfo();
    TXLSXFList& xfs = XFList();
    // Starts as an empty extent, as in ApplyToColumnSpan.
    int first = 0, last = -1;
    if (heap.ColumnCount() > 0) {
        first = heap.MinColumn();
        last = heap.MaxColumn();
    }
    // Column entries without a format of their own do not widen the extent, as the row's format
    // can stand for them. Formatted columns B and F with cells in C to D give B to F.
    if (columns.Count() > 0)
        for (int c = 0; c <= lastColumnIndex; ++c)
            if (hasOwnFormat(columns, c)) {
                first = last < first ? c : std::min(first, c);
                last = std::max(last, c);
            }
    for (int r = firstRow; r <= lastRow; ++r) {
        const std::int32_t old = rows.GetRowXF(r);
        // The same exchange of references as for a column entry: the setter moves the reference,
        // the next line returns it, and SetRowXF makes the final move.
        const std::int32_t changed = setter(old > 0 ? old : xfDefaultCell, true);
        xfs.MoveRef(changed, old); // SetRowXF moves the reference itself
        rows.SetRowXF(r, changed);
        XFRun run;
        for (int c = first; c <= last; ++c) {
            // Where neither a record nor a column format exists, the row entry is enough and no
            // cell is made.
            if (!heap.GetCell(r, c)) {
                if (!hasOwnFormat(columns, c))
                    continue;
                // The new record is switched to the column's format before the setter sees it. The
                // reference held for the record's first format moves along, so the counts stay in
                // step with XFIndex.
                TXLSCellRef* cell = heap.AddCell(r, c);
                const std::int32_t columnXF = columns.GetColumnXF(c);
                xfs.MoveRef(cell->XFIndex, columnXF);
                cell->XFIndex = columnXF;
            }
            ApplyToCell(r, c, setter, run);
        }
    }
}

// ---- format attributes

namespace {

// Pairs an automation constant with the alignment code that the XF list stores. One table serves
// both directions, so a constant that is set reads back as itself.
struct HAlign {
    std::int32_t constant, code;
};
constexpr HAlign horizontalCodes[] = {
    {1, 0}, {xlAlignLeft, 1},       {xlAlignCenter, 2}, {xlAlignRight, 3}, {5, 4}, {xlAlignJustify, 5},
    {7, 6}, {xlAlignDistributed, 7}};
constexpr HAlign verticalCodes[] = {
    {xlAlignTop, 0}, {xlAlignCenter, 1}, {xlAlignBottom, 2}, {xlAlignJustify, 3}, {xlAlignDistributed, 4}};

// -1 for a constant that is not in the table; the alignment setters then leave the range as it
// was.
template <std::size_t N> std::int32_t codeOf(const HAlign (&table)[N], std::int32_t constant)
{
    for (const HAlign& e : table)
        if (e.constant == constant)
            return e.code;
    return -1;
}

// 0 for a stored code that the table does not list.
template <std::size_t N> std::int32_t constantOf(const HAlign (&table)[N], std::int32_t code)
{
    for (const HAlign& e : table)
        if (e.code == code)
            return e.constant;
    return 0;
}

} // namespace

// Call is a member call on the XF list and may use xf and owned, the parameters of the lambda
// around it. Locals are captured by reference, which works because ApplyToCells runs the lambda
// before it returns and does not keep it.
#define XLS_RANGE_SETTER(Call) ApplyToCells([&](std::int32_t xf, bool owned) { return XFList().Call; })

Variant TXLSRange::GetWrapText() const
{
    return Variant(XFList().GetWrapText(TopLeftXF()));
}

void TXLSRange::SetWrapText(const Variant& on)
{
    // Converted once here, so the cells share one plain bool.
    const bool value = on.asBoolean();
    XLS_RANGE_SETTER(SetWrapText(xf, value, owned));
}

std::int32_t TXLSRange::GetOrientation() const
{
    const std::int32_t r = XFList().GetRotation(TopLeftXF());
    // Stored values 91 to 180 stand for negative angles: 135 reads as 90 - 135 = -45. Values up to
    // 90, and 255, are returned as stored.
    return r > 90 && r <= 180 ? 90 - r : r;
}

void TXLSRange::SetOrientation(std::int32_t degrees)
{
    // The inverse of GetOrientation: -45 is stored as 90 + 45 = 135 and -90 as 180. An angle of
    // -91 would give 181 and is ignored, as are other values above 180 except 255.
    std::int32_t v = degrees < 0 ? 90 - degrees : degrees;
    if (v > 180 && v != 255)
        return;
    XLS_RANGE_SETTER(SetRotation(xf, v, owned));
}

std::u16string TXLSRange::GetNumberFormat() const
{
    return XFList().GetFormatText(TopLeftXF());
}

void TXLSRange::SetNumberFormat(const std::u16string& format)
{
    XLS_RANGE_SETTER(SetNumberFormat(xf, format, owned));
}

bool TXLSRange::GetLocked() const
{
    return XFList().GetLocked(TopLeftXF());
}

void TXLSRange::SetLocked(bool on)
{
    XLS_RANGE_SETTER(SetLocked(xf, on, owned));
}

bool TXLSRange::GetFormulaHidden() const
{
    return XFList().GetFormulaHidden(TopLeftXF());
}

void TXLSRange::SetFormulaHidden(bool on)
{
    XLS_RANGE_SETTER(SetFormulaHidden(xf, on, owned));
}

bool TXLSRange::GetShrinkToFit() const
{
    return XFList().GetShrinkToFit(TopLeftXF());
}

void TXLSRange::SetShrinkToFit(bool on)
{
    XLS_RANGE_SETTER(SetShrinkToFit(xf, on, owned));
}

std::int32_t TXLSRange::GetReadingOrder() const
{
    return XFList().GetTextDirection(TopLeftXF());
}

void TXLSRange::SetReadingOrder(std::int32_t order)
{
    // Just the low byte is passed on.
    const std::int32_t v = order & 0xFF;
    XLS_RANGE_SETTER(SetTextDirection(xf, v, owned));
}

std::int32_t TXLSRange::GetHorizontalAlignment() const
{
    return constantOf(horizontalCodes, XFList().GetHorizontalAlignment(TopLeftXF()));
}

void TXLSRange::SetHorizontalAlignment(std::int32_t alignment)
{
    const std::int32_t code = codeOf(horizontalCodes, alignment);
    // An unknown constant is dropped before ApplyToCells, so it does not even create cell records.
    if (code < 0)
        return;
    XLS_RANGE_SETTER(SetHorizontalAlignment(xf, code, owned));
}

std::int32_t TXLSRange::GetVerticalAlignment() const
{
    return constantOf(verticalCodes, XFList().GetVerticalAlignment(TopLeftXF()));
}

void TXLSRange::SetVerticalAlignment(std::int32_t alignment)
{
    const std::int32_t code = codeOf(verticalCodes, alignment);
    // As for the horizontal alignment, an unknown constant changes nothing.
    if (code < 0)
        return;
    XLS_RANGE_SETTER(SetVerticalAlignment(xf, code, owned));
}

std::int32_t TXLSRange::GetIndentLevel() const
{
    return XFList().GetIndent(TopLeftXF());
}

void TXLSRange::SetIndentLevel(std::int32_t level)
{
    // Levels outside 0 to 15 are ignored rather than clamped.
    if (level < 0 || level > 15)
        return;
    XLS_RANGE_SETTER(SetIndent(xf, level, owned));
}

// ---- font attributes

std::u16string TXLSRange::GetFontName() const
{
    return XFList().GetFontName(TopLeftXF());
}
double TXLSRange::GetFontSize() const
{
    return XFList().GetFontSize(TopLeftXF());
}
std::int32_t TXLSRange::GetFontColorIndex() const
{
    return XFList().GetFontColorIndex(TopLeftXF());
}
bool TXLSRange::GetFontBold() const
{
    return XFList().GetFontBold(TopLeftXF());
}
bool TXLSRange::GetFontItalic() const
{
    return XFList().GetFontItalic(TopLeftXF());
}
bool TXLSRange::GetFontStrikethrough() const
{
    return XFList().GetFontStrikethrough(TopLeftXF());
}
bool TXLSRange::GetFontOutline() const
{
    return XFList().GetFontOutline(TopLeftXF());
}
bool TXLSRange::GetFontShadow() const
{
    return XFList().GetFontShadow(TopLeftXF());
}
std::int32_t TXLSRange::GetFontUnderline() const
{
    return XFList().GetFontUnderline(TopLeftXF());
}
bool TXLSRange::GetFontSubscript() const
{
    return XFList().GetFontSubscript(TopLeftXF());
}
bool TXLSRange::GetFontSuperscript() const
{
    return XFList().GetFontSuperscript(TopLeftXF());
}
std::int32_t TXLSRange::GetFontCharset() const
{
    return XFList().GetFontCharset(TopLeftXF());
}
std::int32_t TXLSRange::GetFontFamily() const
{
    return XFList().GetFontFamily(TopLeftXF());
}

void TXLSRange::SetFontName(const std::u16string& name)
{
    XLS_RANGE_SETTER(SetFontName(xf, name, owned));
}
void TXLSRange::SetFontSize(float points)
{
    XLS_RANGE_SETTER(SetFontSize(xf, points, owned));
}
void TXLSRange::SetFontColorIndex(std::int32_t color)
{
    XLS_RANGE_SETTER(SetFontColorIndex(xf, color, owned));
}
void TXLSRange::SetFontBold(bool on)
{
    XLS_RANGE_SETTER(SetFontBold(xf, on, owned));
}
void TXLSRange::SetFontItalic(bool on)
{
    XLS_RANGE_SETTER(SetFontItalic(xf, on, owned));
}
void TXLSRange::SetFontStrikethrough(bool on)
{
    XLS_RANGE_SETTER(SetFontStrikethrough(xf, on, owned));
}
void TXLSRange::SetFontOutline(bool on)
{
    XLS_RANGE_SETTER(SetFontOutline(xf, on, owned));
}
void TXLSRange::SetFontShadow(bool on)
{
    XLS_RANGE_SETTER(SetFontShadow(xf, on, owned));
}
void TXLSRange::SetFontSubscript(bool on)
{
    XLS_RANGE_SETTER(SetFontSubscript(xf, on, owned));
}
void TXLSRange::SetFontSuperscript(bool on)
{
    XLS_RANGE_SETTER(SetFontSuperscript(xf, on, owned));
}

void TXLSRange::SetFontUnderline(std::int32_t code)
{
    // The XF list takes a byte here, so the code is cut to its low 8 bits before the cells are
    // visited.
    const auto kind = static_cast<std::uint8_t>(code);
    XLS_RANGE_SETTER(SetFontUnderline(xf, kind, owned));
}

void TXLSRange::SetFontCharset(std::int32_t charset)
{
    // Narrowed to a byte like the underline code, and the family below likewise.
    const auto value = static_cast<std::uint8_t>(charset);
    XLS_RANGE_SETTER(SetFontCharset(xf, value, owned));
}

void TXLSRange::SetFontFamily(std::int32_t family)
{
    const auto value = static_cast<std::uint8_t>(family);
    XLS_RANGE_SETTER(SetFontFamily(xf, value, owned));
}

// ---- fill

std::int32_t TXLSRange::GetInteriorColorIndex() const
{
    return XFList().GetInteriorColor(TopLeftXF());
}
std::int32_t TXLSRange::GetInteriorPattern() const
{
    return XFList().GetPattern(TopLeftXF());
}
std::int32_t TXLSRange::GetInteriorPatternColorIndex() const
{
    return XFList().GetPatternColor(TopLeftXF());
}
void TXLSRange::SetInteriorColorIndex(std::int32_t color)
{
    XLS_RANGE_SETTER(SetInteriorColor(xf, color, owned));
}
void TXLSRange::SetInteriorPattern(std::int32_t pattern)
{
    XLS_RANGE_SETTER(SetPattern(xf, pattern, owned));
}
void TXLSRange::SetInteriorPatternColorIndex(std::int32_t color)
{
    XLS_RANGE_SETTER(SetPatternColor(xf, color, owned));
}

#undef XLS_RANGE_SETTER

// ---- column widths, row heights, hidden flags

// Calls apply(k, element) for each of count columns or rows: a scalar for all of them, a
// one-dimensional array element by element (one element for all); other shapes are ignored.
template <class Apply> void TXLSRange::ForEachLine(const Variant& value, int count, Apply apply)
{
    // The scalar goes to apply as it is; checking its type is left to the callback.
    if (value.type() != Variant::Type::Array) {
        for (int k = 0; k < count; ++k)
            apply(k, value);
        return;
    }
    // One row of elements is the accepted shape, for row heights too. A vertical array is ignored
    // even when its length matches the number of rows.
    if (value.arrayRows() != 1 || value.arrayColumns() == 0)
        return;
    const int n = value.arrayColumns();
    for (int k = 0; k < count; ++k) {
        // Lines past the end of the array are left alone: two widths for four columns set the
        // first two. SetValue, by contrast, fills such places with notAvailable.
        const int e = elementFor(k, n);
        if (e >= 0)
            apply(k, value.at(0, e));
    }
}

namespace {

template <class Get> Variant lineValues(int first, int last, Get get)
{
    // One line gives a plain value, several a 1 x n array. ForEachLine accepts both shapes, so
    // widths, heights or flags read from one range can be set on another of the same size.
    if (first == last)
        return get(first);
    Variant result = Variant::array(1, last - first + 1);
    for (int k = first; k <= last; ++k)
        result.at(0, k - first) = get(k);
    return result;
}

} // namespace

Variant TXLSRange::GetColumnWidth() const
{
    const TXLSColumnInfoList& columns = sheet_->ColumnInfo();
    return lineValues(firstColumn_, lastColumn_, [&](int c) { return Variant(columns.GetColumnWidth(c)); });
}

void TXLSRange::SetColumnWidth(const Variant& width)
{
    TXLSColumnInfoList& columns = sheet_->ColumnInfo();
    ForEachLine(width, ColumnCount(), [&](int k, const Variant& v) {
        const double chars = v.asDouble();
        // Elements are judged one by one: a text or negative entry in an array is skipped while
        // the rest still apply. A width of 300 is cut to 255.
        if (v.isNumber() && chars >= 0) // also false for NaN
            columns.SetColumnWidth(firstColumn_ + k, std::min(chars, maxColumnWidth));
    });
}

Variant TXLSRange::GetRowHeight() const
{
    const TXLSRowInfoList& rows = sheet_->RowInfo();
    return lineValues(firstRow_, lastRow_, [&](int r) { return Variant(rows.GetRowHeight(r)); });
}

void TXLSRange::SetRowHeight(const Variant& height)
{
    TXLSRowInfoList& rows = sheet_->RowInfo();
    ForEachLine(height, RowCount(), [&](int k, const Variant& v) {
        const double points = v.asDouble();
        // Same rules as for widths, with the limit at 1638.35 points.
        if (v.isNumber() && points >= 0)
            rows.SetRowHeight(firstRow_ + k, std::min(points, maxRowHeight));
    });
}

Variant TXLSRange::GetColumnsHidden() const
{
    const TXLSColumnInfoList& columns = sheet_->ColumnInfo();
    return lineValues(firstColumn_, lastColumn_, [&](int c) { return Variant(columns.IsColumnHidden(c)); });
}

void TXLSRange::SetColumnsHidden(const Variant& hidden)
{
    TXLSColumnInfoList& columns = sheet_->ColumnInfo();
    // Unlike widths and heights, the elements get no type check; whatever asBoolean makes of them
    // is used.
    ForEachLine(hidden, ColumnCount(),
                [&](int k, const Variant& v) { columns.SetColumnHidden(firstColumn_ + k, v.asBoolean()); });
}

Variant TXLSRange::GetRowsHidden() const
{
    const TXLSRowInfoList& rows = sheet_->RowInfo();
    return lineValues(firstRow_, lastRow_, [&](int r) { return Variant(rows.IsRowHidden(r)); });
}

void TXLSRange::SetRowsHidden(const Variant& hidden)
{
    TXLSRowInfoList& rows = sheet_->RowInfo();
    ForEachLine(hidden, RowCount(),
                [&](int k, const Variant& v) { rows.SetRowHidden(firstRow_ + k, v.asBoolean()); });
}

// ---- views

IXLSFont TXLSRange::Font()
{
    // Each call makes a new view object over this same range, so what is set through the view
    // lands in these cells. As with Rows, the range has to be owned by a shared_ptr.
    return std::make_shared<TXLSFont>(shared_from_this());
}

IXLSInterior TXLSRange::Interior()
{
    return std::make_shared<TXLSInterior>(shared_from_this());
}

IXLSBorders TXLSRange::Borders()
{
    return std::make_shared<TXLSBorders>(shared_from_this());
}

// ---- borders

void TXLSRange::ApplyToEdges(int firstRow, int firstColumn, int lastRow, int lastColumn,
                             const EdgeSetter& setter, std::int32_t mask, bool neighbour)
{
    // Callers may pass a strip just off the sheet. Below the last row, firstRow is 65536 while
    // lastRow is cut to 65535, so the test that follows finds the strip empty and nothing happens.
    firstRow = std::max(firstRow, 0);
    firstColumn = std::max(firstColumn, 0);
    lastRow = std::min(lastRow, lastRowIndex);
    lastColumn = std::min(lastColumn, lastColumnIndex);
    if (firstRow > lastRow || firstColumn > lastColumn)
        return;
    TXLSCellHeap& heap = sheet_->CellHeap();
    TXLSXFList& xfs = XFList();
    // Whole columns or rows take the edges in their column or row info, and cells only where a
    // cell or a crossing row or column has a format of its own, as the other setters do.
    const bool wholeColumns = firstRow == 0 && lastRow == lastRowIndex;
    const bool wholeRows = firstColumn == 0 && lastColumn == lastColumnIndex;
    // With neighbour set, the setter is not used at all: the strip lies beside the range, and its
    // edge given by mask is cleared. The line shared by two cells then comes from the range alone.
    if (wholeColumns || wholeRows) {
        // Wraps both modes as a plain XF setter, so that the span methods can run it over the
        // entries and over the cells they choose. A facing format without borders is returned
        // unchanged.
        const XFSetter line = [&](std::int32_t xf, bool owned) {
            if (neighbour)
                return xfs.HasOwnBorder(xf) ? xfs.SetBorderLineStyle(xf, mask, owned, xlLineNone) : xf;
            return setter(xf, mask, owned);
        };
        // The span methods have handled the cells too, so a normal change ends here and the loop
        // below does not create 65536 records per column.
        if (!neighbour) {
            if (wholeColumns)
                ApplyToColumnSpan(firstColumn, lastColumn, line);
            else
                ApplyToRowSpan(firstRow, lastRow, line);
            return;
        }
        // A facing line changes only where its format has borders; its cells follow below.
        if (wholeColumns) {
            for (int c = firstColumn; c <= lastColumn; ++c)
                if (xfs.HasOwnBorder(sheet_->ColumnInfo().GetColumnXF(c)))
                    ApplyToColumnSpan(c, c, line);
        } else {
            for (int r = firstRow; r <= lastRow; ++r)
                if (xfs.HasOwnBorder(sheet_->RowInfo().GetRowXF(r)))
                    ApplyToRowSpan(r, r, line);
        }
    }
    XFRun run;
    for (int r = firstRow; r <= lastRow; ++r)
        for (int c = firstColumn; c <= lastColumn; ++c) {
            // The range's own cells get a record if they lack one, while a neighbour without a
            // record has no edge to clear and is passed over. This loop does not skip the covered
            // cells of a merge area as ApplyToCell does, so the far sides of a merged block can
            // carry their lines.
            TXLSCellRef* cell = neighbour ? heap.GetCell(r, c) : heap.AddCell(r, c);
            if (!cell)
                continue;
            bool owned = false;
            const std::int32_t old = CellXF(r, c, owned);
            // A neighbour without borders of its own has no facing edge to clear.
            if (neighbour && !xfs.HasOwnBorder(old))
                continue;
            // XFRun works as in ApplyToCell: equal old formats share one new one, whichever of the
            // two modes made it.
            cell->XFIndex = run.Next(xfs, old, owned, [&] {
                return neighbour ? xfs.SetBorderLineStyle(old, mask, owned, xlLineNone)
                                 : setter(old, mask, owned);
            });
        }
}

void TXLSRange::SetEdge(std::int32_t kind, const EdgeSetter& setter)
{
    // An outer edge takes two steps: the range's own border cells get the change, then the
    // touching edge of the cells beyond is cleared. Diagonals and inside lines have no cells
    // beyond and need just the first step.
    const int r1 = firstRow_, r2 = lastRow_, c1 = firstColumn_, c2 = lastColumn_;
    switch (kind) {
    case xlDiagonalDown:
        ApplyToEdges(r1, c1, r2, c2, setter, edgeDiagonalDown, false);
        break;
    case xlDiagonalUp:
        ApplyToEdges(r1, c1, r2, c2, setter, edgeDiagonalUp, false);
        break;
    case xlEdgeLeft:
        ApplyToEdges(r1, c1, r2, c1, setter, edgeLeft, false);
        if (c1 > 0)
            ApplyToEdges(r1, c1 - 1, r2, c1 - 1, setter, edgeRight, true);
        break;
    case xlEdgeTop:
        ApplyToEdges(r1, c1, r1, c2, setter, edgeTop, false);
        if (r1 > 0)
            ApplyToEdges(r1 - 1, c1, r1 - 1, c2, setter, edgeBottom, true);
        break;
    case xlEdgeBottom:
        ApplyToEdges(r2, c1, r2, c2, setter, edgeBottom, false);
        // No test for the last row is needed, as ApplyToEdges drops a strip beyond the sheet. The
        // right edge relies on the same.
        ApplyToEdges(r2 + 1, c1, r2 + 1, c2, setter, edgeTop, true);
        break;
    case xlEdgeRight:
        ApplyToEdges(r1, c2, r2, c2, setter, edgeRight, false);
        ApplyToEdges(r1, c2 + 1, r2, c2 + 1, setter, edgeLeft, true);
        break;
    case xlInsideVertical:
        // An inside line is set on both cells that share it. For columns 1 to 4, column 1 gets its
        // right edge, column 4 its left edge, and columns 2 to 3 both; with two columns there is
        // no middle part. A single column has no inside line and is left alone.
        if (c2 > c1) {
            ApplyToEdges(r1, c1, r2, c1, setter, edgeRight, false);
            ApplyToEdges(r1, c2, r2, c2, setter, edgeLeft, false);
            if (c2 - c1 >= 2)
                ApplyToEdges(r1, c1 + 1, r2, c2 - 1, setter, edgeLeft | edgeRight, false);
        }
        break;
    case xlInsideHorizontal:
        // The same by rows: the top row gets bottom edges, the bottom row top edges, and the rows
        // between both.
        if (r2 > r1) {
            ApplyToEdges(r1, c1, r1, c2, setter, edgeBottom, false);
            ApplyToEdges(r2, c1, r2, c2, setter, edgeTop, false);
            if (r2 - r1 >= 2)
                ApplyToEdges(r1 + 1, c1, r2 - 1, c2, setter, edgeTop | edgeBottom, false);
        }
        break;
    case xlEdgeAround:
        // Each side is a full SetEdge, so the neighbours on the four sides are cleared as well.
        for (std::int32_t k : {xlEdgeRight, xlEdgeTop, xlEdgeBottom, xlEdgeLeft})
            SetEdge(k, setter);
        break;
    case xlInsideAll:
        SetEdge(xlInsideHorizontal, setter);
        SetEdge(xlInsideVertical, setter);
        break;
    // An unknown kind changes nothing.
    default:
        break;
    }
}

void TXLSRange::SetAllBorders(const EdgeSetter& setter)
{
    const int r1 = firstRow_, r2 = lastRow_, c1 = firstColumn_, c2 = lastColumn_;
    // Setting four edges in one call gives a cell one new format instead of four in turn. Diagonal
    // lines are not in the mask and stay. The strips around the range are then cleared as in
    // SetEdge.
    ApplyToEdges(r1, c1, r2, c2, setter, edgeLeft | edgeRight | edgeTop | edgeBottom, false);
    if (r1 > 0)
        ApplyToEdges(r1 - 1, c1, r1 - 1, c2, setter, edgeBottom, true);
    ApplyToEdges(r2 + 1, c1, r2 + 1, c2, setter, edgeTop, true);
    if (c1 > 0)
        ApplyToEdges(r1, c1 - 1, r2, c1 - 1, setter, edgeRight, true);
    ApplyToEdges(r1, c2 + 1, r2, c2 + 1, setter, edgeLeft, true);
}

std::int32_t TXLSRange::EdgeValueAt(int rowA, int columnA, std::int32_t maskA, int rowB, int columnB,
                                    std::int32_t maskB, EdgeValue what) const
{
    const TXLSXFList& xfs = XFList();
    bool owned = false;
    // The position is tested first, so a cell beyond the sheet is not looked up; at the sheet's
    // border the other cell decides alone. A format without borders of its own does not count
    // either.
    const bool countsA = insideSheet(rowA, columnA) && xfs.HasOwnBorder(CellXF(rowA, columnA, owned));
    const bool countsB = insideSheet(rowB, columnB) && xfs.HasOwnBorder(CellXF(rowB, columnB, owned));
    // The 0 is a mere filler: every use below first tests the matching counts flag.
    const std::int32_t xfA = countsA ? CellXF(rowA, columnA, owned) : 0;
    const std::int32_t xfB = countsB ? CellXF(rowB, columnB, owned) : 0;
    switch (what) {
    case EdgeValue::Color:
        // A colour counts only where a line is drawn, with cell A asked before cell B. With no
        // line on either side the answer is xlColorNone.
        if (countsA && xfs.GetBorderLineStyle(xfA, maskA) != xlLineNone)
            return xfs.GetBorderColor(xfA, maskA);
        if (countsB && xfs.GetBorderLineStyle(xfB, maskB) != xlLineNone)
            return xfs.GetBorderColor(xfB, maskB);
        return xlColorNone;
    case EdgeValue::LineStyle:
        if (countsA) {
            const std::int32_t s = xfs.GetBorderLineStyle(xfA, maskA);
            if (s != xlLineNone)
                return s;
        }
        return countsB ? xfs.GetBorderLineStyle(xfB, maskB) : xlLineNone;
    case EdgeValue::Weight:
        if (countsA) {
            const std::int32_t w = xfs.GetBorderWeight(xfA, maskA);
            // A thin weight in A does not settle the matter: if A is thin and B is thick, the
            // result is thick. Thin is also the answer when neither cell counts.
            if (w != xlWeightThin)
                return w;
        }
        return countsB ? xfs.GetBorderWeight(xfB, maskB) : xlWeightThin;
    }
    return 0;
}

std::int32_t TXLSRange::BorderValue(std::int32_t kind, EdgeValue what) const
{
    const int r1 = firstRow_, r2 = lastRow_, c1 = firstColumn_, c2 = lastColumn_;
    // The answer when the range has no such inside line, or when its inside lines disagree: 0 for
    // a colour, -1 for style and weight.
    const std::int32_t none = what == EdgeValue::Color ? 0 : -1;
    switch (kind) {
    case xlDiagonalDown:
    case xlDiagonalUp: {
        const std::int32_t mask = kind == xlDiagonalDown ? edgeDiagonalDown : edgeDiagonalUp;
        // A diagonal belongs to one cell, so there is no second cell to weigh.
        const std::int32_t xf = TopLeftXF();
        const TXLSXFList& xfs = XFList();
        return what == EdgeValue::Color       ? xfs.GetBorderColor(xf, mask)
               : what == EdgeValue::LineStyle ? xfs.GetBorderLineStyle(xf, mask)
                                              : xfs.GetBorderWeight(xf, mask);
    }
    case xlEdgeLeft:
        // Left and top edges are read at the top left cell, with the neighbour outside as cell A.
        // Bottom and right edges are read at the bottom right cell, with the range's own cell as
        // A. Other cells along the edge are not looked at.
        return EdgeValueAt(r1, c1 - 1, edgeRight, r1, c1, edgeLeft, what);
    case xlEdgeTop:
    // The edge around the range is represented by its top edge.
    case xlEdgeAround:
        return EdgeValueAt(r1 - 1, c1, edgeBottom, r1, c1, edgeTop, what);
    case xlEdgeBottom:
        return EdgeValueAt(r2, c2, edgeBottom, r2 + 1, c2, edgeTop, what);
    case xlEdgeRight:
        return EdgeValueAt(r2, c2, edgeRight, r2, c2 + 1, edgeLeft, what);
    case xlInsideVertical:
        // Read between the first two columns of the top row only, as a sample for the lines
        // further in.
        return c2 > c1 ? EdgeValueAt(r1, c1, edgeRight, r1, c1 + 1, edgeLeft, what) : none;
    case xlInsideHorizontal:
        return r2 > r1 ? EdgeValueAt(r1, c1, edgeBottom, r1 + 1, c1, edgeTop, what) : none;
    case xlInsideAll: {
        const std::int32_t horizontal = BorderValue(xlInsideHorizontal, what);
        const std::int32_t vertical = BorderValue(xlInsideVertical, what);
        // Equal values are reported once. The horizontal value also stands when the vertical one
        // is none, as in a range of one column.
        return horizontal == vertical || vertical == none ? horizontal : none;
    }
    default:
        return what == EdgeValue::Color ? 0 : what == EdgeValue::LineStyle ? xlLineNone : xlWeightThin;
    }
}

std::int32_t TXLSRange::GetBorderColorIndex(std::int32_t kind) const
{
    return BorderValue(kind, EdgeValue::Color);
}

std::int32_t TXLSRange::GetBorderLineStyle(std::int32_t kind) const
{
    return BorderValue(kind, EdgeValue::LineStyle);
}

std::int32_t TXLSRange::GetBorderWeight(std::int32_t kind) const
{
    return BorderValue(kind, EdgeValue::Weight);
}

void TXLSRange::SetBorderColorIndex(std::int32_t kind, std::int32_t color)
{
    TXLSXFList& xfs = XFList();
    // SetEdge chooses the cells and the mask; the callback adds the colour. The callback is used
    // during the call only, so capturing the local reference is enough.
    SetEdge(kind, [&](std::int32_t xf, std::int32_t mask, bool owned) {
        return xfs.SetBorderColor(xf, mask, owned, color);
    });
}

void TXLSRange::SetBorderLineStyle(std::int32_t kind, std::int32_t style)
{
    TXLSXFList& xfs = XFList();
    SetEdge(kind, [&](std::int32_t xf, std::int32_t mask, bool owned) {
        return xfs.SetBorderLineStyle(xf, mask, owned, style);
    });
}

void TXLSRange::SetBorderWeight(std::int32_t kind, std::int32_t weight)
{
    TXLSXFList& xfs = XFList();
    SetEdge(kind, [&](std::int32_t xf, std::int32_t mask, bool owned) {
        return xfs.SetBorderWeight(xf, mask, owned, weight);
    });
}

std::int32_t TXLSRange::OuterStyleCode() const
{
    const TXLSXFList& xfs = XFList();
    const std::int32_t xf = TopLeftXF();
    // The result is 0 for no borders, -1 when the four outer edges differ, and otherwise their
    // common code. Just the top left cell's own format is read; facing edges of neighbours, which
    // EdgeValueAt considers, play no part.
    if (!xfs.HasOwnBorder(xf))
        return 0;
    const std::int32_t code = xfs.GetBorderStyleCode(xf, edgeLeft);
    for (std::int32_t edge : {edgeRight, edgeTop, edgeBottom})
        if (xfs.GetBorderStyleCode(xf, edge) != code)
            return -1;
    return code;
}

std::int32_t TXLSRange::GetBordersLineStyle() const
{
    const std::int32_t code = OuterStyleCode();
    // -1 means mixed and is not a style code, so it must not reach the conversion.
    return code == -1 ? -1 : LineStyleToAutomation(code);
}

std::int32_t TXLSRange::GetBordersWeight() const
{
    const std::int32_t code = OuterStyleCode();
    return code == -1 ? -1 : LineStyleToWeight(code);
}

std::int32_t TXLSRange::GetBordersColorIndex() const
{
    const std::int32_t code = OuterStyleCode();
    // No borders gives xlColorNone and mixed line styles give 0. Edges of one style can still
    // differ in colour, and these give 0 too.
    if (code == 0)
        return xlColorNone;
    if (code == -1)
        return 0;
    const TXLSXFList& xfs = XFList();
    const std::int32_t xf = TopLeftXF();
    const std::int32_t color = xfs.GetBorderColor(xf, edgeLeft);
    for (std::int32_t edge : {edgeRight, edgeTop, edgeBottom})
        if (xfs.GetBorderColor(xf, edge) != color)
            return 0;
    return color;
}

void TXLSRange::SetBordersColorIndex(std::int32_t color)
{
    TXLSXFList& xfs = XFList();
    // Goes through SetAllBorders, so the four outer edges of each cell change, inside lines
    // included, and the strips around the range are cleared.
    SetAllBorders([&](std::int32_t xf, std::int32_t mask, bool owned) {
        return xfs.SetBorderColor(xf, mask, owned, color);
    });
}

void TXLSRange::SetBordersLineStyle(std::int32_t style)
{
    TXLSXFList& xfs = XFList();
    SetAllBorders([&](std::int32_t xf, std::int32_t mask, bool owned) {
        return xfs.SetBorderLineStyle(xf, mask, owned, style);
    });
}

void TXLSRange::SetBordersWeight(std::int32_t weight)
{
    TXLSXFList& xfs = XFList();
    SetAllBorders([&](std::int32_t xf, std::int32_t mask, bool owned) {
        return xfs.SetBorderWeight(xf, mask, owned, weight);
    });
}

// ---- the sheet's ranges

IXLSRange IXLSWorksheet::Cells()
{
    // The whole sheet, which SpanKind treats as whole columns: a format set on it changes 256
    // column entries and the cells that need it, not 65536 rows of cells. The range keeps the
    // sheet's pointer, so the sheet must outlive it.
    return TXLSRange::CreateRC(this, 0, 0, lastColumnIndex, lastRowIndex);
}

IXLSRange IXLSWorksheet::Range(const std::string& firstCell, const std::string& lastCell)
{
    return TXLSRange::Create(this, firstCell, lastCell);
}

IXLSRange IXLSWorksheet::RangeRC(int firstRow, int firstColumn, int lastColumn, int lastRow)
{
    // Takes 1-based numbers and pulls them onto the sheet instead of throwing: 0 becomes index 0
    // and column 300 becomes index 255. Note that the parameters end with column then row, though
    // they start with row then column.
    auto clamp = [](int v, int hi) { return std::clamp(v, 1, hi) - 1; };
    return TXLSRange::CreateRC(this, clamp(firstColumn, lastColumnIndex + 1),
                               clamp(firstRow, lastRowIndex + 1), clamp(lastColumn, lastColumnIndex + 1),
                               clamp(lastRow, lastRowIndex + 1));
}

IXLSRange IXLSWorksheet::UsedCells()
{
    // A sheet without cells gives A1, as a range cannot be empty. The extent comes from the cell
    // records alone; formatted rows or columns without cells do not widen it.
    if (cells_.RowCount() == 0 || cells_.ColumnCount() == 0)
        return TXLSRange::CreateRC(this, 0, 0, 0, 0);
    return TXLSRange::CreateRC(this, cells_.MinColumn(), cells_.MinRow(), cells_.MaxColumn(),
                               cells_.MaxRow());
}

IXLSRange IXLSWorksheet::Selection()
{
    // The constructor puts the corners in order, so a selection stored from bottom to top still
    // gives a proper range.
    return TXLSRange::CreateRC(this, selFirstColumn_, selFirstRow_, selLastColumn_, selLastRow_);
}

int TXLSRange::WidthPixels() const
{
    int pixels = 0;
    // Widths are kept in characters, so each column is converted to pixels before it is added.
    for (int c = firstColumn_; c <= lastColumn_; ++c)
        pixels += TXLSAutoFit::WidthToPixels(sheet_->ColumnInfo().GetColumnWidth(c));
    return pixels;
}

double TXLSRange::WidthPoints() const
{
    // Rounded to two decimals: 48.756 becomes 4875.6, then 4876, then 48.76.
    return std::round(TXLSAutoFit::PixelsToPoints(WidthPixels()) * 100) / 100;
}

void TXLSRange::AutoFitColumns()
{
    // The helper is a temporary that works on this range for the length of the call.
    TXLSAutoFit(*this).AutoFitColumns();
}

void TXLSRange::AutoFitRows()
{
    TXLSAutoFit(*this).AutoFitRows();
}

void TXLSRange::AutoFit(bool columns)
{
    if (columns)
        AutoFitColumns();
    else
        AutoFitRows();
}
