/*
 * Changes the layout of a sheet under a range: inserts and deletes cells, merges, copies and moves
 * blocks, and handles notes, clearing and outline levels. An insert or delete is first planned as
 * a shift along one axis inside a band across it, then handed to the workbook as a change. The
 * cell store answers separately whether it can take such a change and then carries it out on
 * cells, line entries and merged areas. One set of code serves rows and columns by speaking of
 * positions along and across the shift. Positions are 0-based here, and merged areas are dissolved
 * before cells move and put back afterwards.
 */
#include "xls/drawing/SheetDrawing.h"
#include "xls/formula/FormulaBook.h"
#include "xls/model/Cells.h"
#include "xls/model/Range.h"
#include "xls/model/SheetParts.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

// The highest 0-based indexes, so a sheet has 65536 rows and 256 columns. Range members have
// similar names with a trailing underscore, which mean the corner of the range instead.
constexpr int lastRow = 65535;
constexpr int lastColumn = 255;

// Last row (rows) or column used by a cell or an entry of its own; -1 for none.
int lastUsed(const IXLSWorksheet& sheet, bool rows)
{
    // An empty store is tested by its row count before its maximum is asked, so -1 stands until a
    // line entry raises it.
    const TXLSCellHeap& heap = sheet.CellHeap();
    int last = heap.RowCount() > 0 ? (rows ? heap.MaxRow() : heap.MaxColumn()) : -1;
    if (rows) {
        if (sheet.RowInfo().Count() > 0)
            last = std::max(last, sheet.RowInfo().LastRow());
    } else {
        // Scans down from the right edge and stops at the last cell's column, so the first entry
        // met is the rightmost one. With cells up to column 3 and an entry at column 10 the result
        // is 10.
        for (int c = lastColumn; c > last; --c) {
            if (sheet.ColumnInfo().Get(c)) {
                last = c;
                break;
            }
        }
    }
    return last;
}

// First and last row (across = rows) or column holding a cell; false when the sheet has none.
bool usedAcross(const IXLSWorksheet& sheet, bool rows, int& first, int& last)
{
    // On false the outputs stay untouched, and moveCells relies on this to keep its empty band.
    // Row entries widen the result for rows, but only once the sheet holds some cell.
    const TXLSCellHeap& heap = sheet.CellHeap();
    if (heap.RowCount() == 0)
        return false;
    first = rows ? heap.MinRow() : heap.MinColumn();
    last = rows ? heap.MaxRow() : heap.MaxColumn();
    if (rows && sheet.RowInfo().Count() > 0) {
        first = std::min(first, sheet.RowInfo().FirstRow());
        last = std::max(last, sheet.RowInfo().LastRow());
    }
    return true;
}

// A copy of a merged area's top-left position and size, kept because the area itself is dissolved
// before the cells move.
struct Area {
    int row, column, rows, columns;
};

// The cells of lines a1..a2 (rows when rows is set, else columns) across b1..b2, as (line,
// position across) pairs, lines ascending and each line's positions ascending.
std::vector<std::pair<int, int>> cellsAlong(const TXLSCellHeap& heap, bool rows, int a1, int a2, int b1,
                                            int b2)
{
    std::vector<std::pair<int, int>> cells;
    if (rows) {
        heap.ForEachCell(a1, b1, a2, b2, [&](int r, int c) { cells.emplace_back(r, c); });
        return cells;
    }
    // The store walks row by row: the cells are put in column order, rows kept ascending.
    std::array<int, 257> start{};
    // A counting sort by column. The cells of column c are counted in start[c + 1], which is why
    // 257 slots are needed for 256 columns.
    heap.ForEachCell(b1, a1, b2, a2, [&](int r, int c) {
        cells.emplace_back(c, r);
        ++start[c + 1];
    });
    // Running sums turn the counts into each column's first index. Two cells in column 0 and one
    // in column 2 give start[0] = 0 and start[2] = 2, so the column 2 cell lands behind the other
    // two.
    for (int c = 1; c <= 256; ++c)
        start[c] += start[c - 1];
    std::vector<std::pair<int, int>> byColumn(cells.size());
    // Each placement advances its column's index. Cells are taken in the order of the row walk, so
    // rows stay ascending within a column.
    for (const auto& cell : cells)
        byColumn[start[cell.first]++] = cell;
    return byColumn;
}

// Whether lines first..last show the format line before shows where neither holds a cell: the same
// row format, or none, for rows; the same column format for columns.
bool sameLineFormat(const IXLSWorksheet& sheet, bool rows, int before, int first, int last)
{
    // The first member separates a row without a format of its own from one whose format happens
    // to be 0. Columns have a format in every case, so there it is fixed to true.
    auto format = [&](int a) -> std::pair<bool, std::int32_t> {
        if (!rows)
            return {true, sheet.ColumnXF(a)};
        const TXLSRowInfo* e = sheet.RowInfo().Get(a);
        return e && e->hasFormat ? std::pair{true, e->xf} : std::pair{false, 0};
    };
    const auto shown = format(before);
    if (rows && !shown.first) {
        // Rows without an entry show no format: only those with one are looked at.
        const TXLSRowInfoList& info = sheet.RowInfo();
        for (int a = info.NextRow(first); a >= 0 && a <= last; a = info.NextRow(a + 1)) {
            if (format(a) != shown)
                return false;
        }
        return true;
    }
    for (int a = first; a <= last; ++a) {
        if (format(a) != shown)
            return false;
    }
    return true;
}

// Moves the cells, entries and merged areas of a sheet for rows or columns inserted or deleted.
void moveCells(IXLSWorksheet& sheet, const TXLSStructureShift& shift, bool wholeLines)
{
    TXLSCellHeap& heap = sheet.CellHeap();
    const bool rows = shift.rows;
    const int n = std::abs(shift.count);
    const bool deleting = shift.count < 0;
    // Taken before anything moves, because it bounds the shifting of the cells as well as the
    // copying of the entries.
    const int end = lastUsed(sheet, rows);
    auto at = [rows](int along, int across, int& r, int& c) {
        r = rows ? along : across;
        c = rows ? across : along;
    };

    // Merged areas that move along are taken out and put back; areas the change cuts dissolve.
    std::vector<Area> moving, cut;
    // The first line that survives and moves. Deleting rows 3 and 4 moves areas from row 5 on,
    // while an insert at row 3 moves those from row 3 on.
    const int movedFrom = deleting ? shift.first + n : shift.first;
    for (const auto& [key, m] : heap.MergeAreas()) {
        const int a1 = rows ? m.MasterRow : m.MasterColumn;
        const int a2 = a1 + (rows ? m.MergeRows : m.MergeColumns) - 1;
        const int b1 = rows ? m.MasterColumn : m.MasterRow;
        const int b2 = b1 + (rows ? m.MergeColumns : m.MergeRows) - 1;
        // Areas wholly before the change or beside its band keep their place.
        if (a2 < shift.first || b2 < shift.bandFirst || b1 > shift.bandLast)
            continue;
        const Area area{m.MasterRow, m.MasterColumn, m.MergeRows, m.MergeColumns};
        // An area moves only when it starts at or behind the first moving line and lies wholly
        // inside the band. When rows 3 and 4 are deleted, an area on rows 5 to 6 moves, while one
        // on rows 2 to 3 or 3 to 4 dissolves for good.
        if (a1 >= movedFrom && b1 >= shift.bandFirst && b2 <= shift.bandLast)
            moving.push_back(area);
        else
            cut.push_back(area);
    }
    // Dissolving waits until the walk over the areas has ended, since it changes the collection
    // being walked.
    for (const Area& a : moving)
        heap.Unmerge(a.row, a.column);
    for (const Area& a : cut)
        heap.Unmerge(a.row, a.column);

    // Starts as an empty band, which stays so on a sheet without cells. Otherwise the shift's band
    // is cut down to the used positions, which saves walking whole lines.
    int b1 = 0, b2 = -1;
    if (usedAcross(sheet, !rows, b1, b2)) {
        b1 = std::max(b1, shift.bandFirst);
        b2 = std::min(b2, shift.bandLast);
    }
    int r, c;
    if (deleting) {
        // The deleted lines are emptied first, so that the lines behind them shift into free
        // positions. The end is capped at the last used line.
        for (auto [a, b] : cellsAlong(heap, rows, shift.first, std::min(shift.first + n - 1, end), b1, b2)) {
            at(a, b, r, c);
            heap.RemoveCell(r, c);
        }
        heap.ShiftCells(rows, shift.first + n, end, -n, b1, b2);
    } else {
        heap.ShiftCells(rows, shift.first, end, n, b1, b2);
    }

    // Row and column entries belong to a whole line, so they follow only when whole lines move. A
    // block of cells leaves them in place.
    if (wholeLines) {
        TXLSRowInfoList& rowInfo = sheet.RowInfo();
        TXLSColumnInfoList& columnInfo = sheet.ColumnInfo();
        // A source beyond the sheet's edge is passed on as a null entry, the same as a line that
        // has none.
        auto copyEntry = [&](int to, int from) {
            if (rows)
                rowInfo.CopyRowInfo(to, from >= 0 && from <= lastRow ? rowInfo.Get(from) : nullptr);
            else
                columnInfo.CopyColumnInfo(to,
                                          from >= 0 && from <= lastColumn ? columnInfo.Get(from) : nullptr);
        };
        if (deleting) {
            for (int a = shift.first; a <= end; ++a)
                copyEntry(a, a + n);
            // Deleting every row (column) also takes the entries of the other axis.
            if (n > shift.Limit()) {
                for (int i = 0; i <= (rows ? lastColumn : lastRow); ++i)
                    rows ? columnInfo.RemoveColumnInfo(i) : rowInfo.RemoveRowInfo(i);
            }
        } else {
            // Descending order for the opposite direction: an ascending walk would overwrite
            // entries that are still to be moved.
            for (int a = end; a >= shift.first; --a)
                copyEntry(a + n, a);
            for (int a = shift.first; a < shift.first + n; ++a)
                copyEntry(a, shift.first - 1);
        }
    }

    // Inserted cells take the format of the cell before the inserted block, a row at a time.
    if (!deleting && shift.first > 0) {
        const int last = shift.first + n - 1;
        // The inserted positions hold no cells: when their lines show the format of the line
        // before, only positions beside a cell can differ, and alike on every inserted line.
        const bool alike = sameLineFormat(sheet, rows, shift.first - 1, shift.first, last);
        std::vector<std::pair<int, std::int32_t>> before; // position across, its format
        auto shown = [&](int a, int b) {
            at(a, b, r, c);
            return sheet.GetCellXF(r, c);
        };
        // When the lines are alike, only positions where the line before holds a cell need a look.
        // Otherwise every position of the band is compared.
        if (alike) {
            for (auto [a, b] : cellsAlong(heap, rows, shift.first - 1, shift.first - 1, b1, b2))
                before.emplace_back(b, shown(a, b));
        } else {
            for (int b = b1; b <= b2; ++b)
                before.emplace_back(b, shown(shift.first - 1, b));
        }
        std::vector<std::pair<int, std::int32_t>> formats; // column, format
        if (rows) {
            // Alike lines take the same formats: all of them at once.
            for (int a = shift.first; a <= last; a = alike ? last + 1 : a + 1) {
                formats.clear();
                // Only positions that show something other than the line before are listed, so
                // those already right are left alone.
                for (auto [b, xf] : before) {
                    if (shown(a, b) != xf)
                        formats.emplace_back(b, xf);
                }
                // Inserting 3 alike rows at row 5 makes one call for rows 5 to 7. If they are not
                // alike, each row is compared and set by itself.
                heap.SetCellXFs(a, alike ? last : a, formats);
            }
        } else {
            for (auto [b, xf] : before) {
                formats.clear();
                for (int a = shift.first; a <= last; ++a) {
                    // When the columns are alike, the first inserted one decides for the rest: if
                    // it was listed, the list is no longer empty and the others follow without a
                    // comparison.
                    if ((alike && a > shift.first) ? !formats.empty() : shown(a, b) != xf)
                        formats.emplace_back(a, xf);
                }
                heap.SetCellXFs(b, b, formats);
            }
        }
    }

    // The count carries its sign, so one addition serves both directions: an area at row 5 returns
    // at row 3 after deleting two rows and at row 7 after inserting two.
    for (Area a : moving) {
        (rows ? a.row : a.column) += shift.count;
        heap.Merge(a.row, a.column, a.rows, a.columns);
    }
}

// Anything but an integer becomes 0, which equals none of the shift constants, so planShift falls
// back on the kind of the range.
int shiftValue(const Variant& shift)
{
    return shift.type() == Variant::Type::Integer ? shift.asInteger() : 0;
}

} // namespace

void TXLSRange::Merge(const Variant& across)
{
    // Enlarges this range itself, so that an area reaching over the border is covered wholly by
    // the new merge. This has to come before UnMerge, which dissolves the areas that guide the
    // growth.
    ExpandToMergeAreas();
    TXLSCellHeap& heap = sheet_->CellHeap();
    UnMerge();
    // Makes one merged area of the given rows over the range's columns. A single cell is passed
    // over, since there is nothing to join.
    auto mergeRows = [&](int r1, int r2) {
        if (r1 == r2 && firstColumn_ == lastColumn_)
            return;
        for (int r = r1; r <= r2; ++r) {
            // Only the top-left cell keeps its value. Positions without a cell record are skipped.
            for (int c = firstColumn_; c <= lastColumn_; ++c) {
                if (TXLSCellRef* cell = heap.GetCell(r, c); cell && (r != r1 || c != firstColumn_))
                    SetCellValue(cell, sheet_, r, c, Variant::null());
            }
        }
        heap.Merge(r1, firstColumn_, r2 - r1 + 1, lastColumn_ - firstColumn_ + 1);
    };
    // Only a true Boolean merges row by row; a number such as 1 does not count. For A1:C3 true
    // gives three areas of one row each, and other values give one area of 3 by 3.
    if (across.type() == Variant::Type::Boolean && across.asBoolean()) {
        for (int r = firstRow_; r <= lastRow_; ++r)
            mergeRows(r, r);
    } else {
        mergeRows(firstRow_, lastRow_);
    }
}

void TXLSRange::SetMergeCells(bool on)
{
    if (on)
        MergeAll();
    else
        UnMerge();
}

// Dissolves every area that touches the range, even one that shares a single cell with it. The
// top-left positions are collected first, because dissolving changes the collection.
void TXLSRange::UnMerge()
{
    TXLSCellHeap& heap = sheet_->CellHeap();
    std::vector<std::pair<int, int>> masters;
    for (const auto& [key, m] : heap.MergeAreas()) {
        if (m.MasterRow <= lastRow_ && m.MasterRow + m.MergeRows - 1 >= firstRow_ &&
            m.MasterColumn <= lastColumn_ && m.MasterColumn + m.MergeColumns - 1 >= firstColumn_)
            masters.emplace_back(m.MasterRow, m.MasterColumn);
    }
    for (auto [r, c] : masters)
        heap.Unmerge(r, c);
}

void TXLSRange::UnmergeCrossing(int r1, int r2, int c1, int c2)
{
    sheet_->CellHeap().UnmergeCrossing(r1, r2, c1, c2);
}

// An area crosses when it meets the rectangle without lying wholly inside. For rows 2 to 5, an
// area on rows 4 to 6 dissolves, while one on rows 3 to 4 stays if its columns fit too.
void TXLSCellHeap::UnmergeCrossing(int r1, int r2, int c1, int c2)
{
    std::vector<std::pair<int, int>> masters;
    for (const auto& [key, m] : masters_) {
        const int mr2 = m.MasterRow + m.MergeRows - 1;
        const int mc2 = m.MasterColumn + m.MergeColumns - 1;
        const bool meets = m.MasterRow <= r2 && mr2 >= r1 && m.MasterColumn <= c2 && mc2 >= c1;
        const bool inside = m.MasterRow >= r1 && mr2 <= r2 && m.MasterColumn >= c1 && mc2 <= c2;
        if (meets && !inside)
            masters.emplace_back(m.MasterRow, m.MasterColumn);
    }
    for (auto [r, c] : masters)
        Unmerge(r, c);
}

// True only when one merged area covers the whole range. The area found already contains the
// top-left cell, so only the bottom and right borders are left to compare.
bool TXLSRange::GetMergeCells() const
{
    const TXLSMergeArea* m = sheet_->CellHeap().MergeMasterOf(firstRow_, firstColumn_);
    return m && lastRow_ <= m->MasterRow + m->MergeRows - 1 &&
           lastColumn_ <= m->MasterColumn + m->MergeColumns - 1;
}

// Gives this same range back, not a copy, when no single area covers it. Otherwise a new range
// spans the area; note that CreateRC takes each column before its row.
IXLSRange TXLSRange::MergeArea()
{
    if (!GetMergeCells())
        return IXLSRange(shared_from_this(), XLSRangeView::Cells);
    const TXLSMergeArea* m = sheet_->CellHeap().MergeMasterOf(firstRow_, firstColumn_);
    return CreateRC(sheet_, m->MasterColumn, m->MasterRow, m->MasterColumn + m->MergeColumns - 1,
                    m->MasterRow + m->MergeRows - 1);
}

TXLSComment* TXLSRange::FindComment() const
{
    // A sheet without a drawing simply has no notes, so the lookup ends there.
    TMsoDrawing* drawing = sheet_->DrawingIfAny();
    return drawing ? drawing->Comments().Find(firstRow_, firstColumn_) : nullptr;
}

TXLSComment* TXLSRange::Comment()
{
    TMsoDrawing* drawing = sheet_->Drawing();
    return drawing ? drawing->Comments().FindOrAdd(firstRow_, firstColumn_) : nullptr;
}

// A note already on the cell is reused and its text replaced. When the sheet gives no drawing,
// nothing is set and the result is null.
TXLSComment* TXLSRange::AddComment(const std::u16string& text)
{
    TXLSComment* note = Comment();
    if (note)
        note->SetText(text);
    return note;
}

void TXLSRange::ClearComments()
{
    // The last column comes before the last row in this call, unlike in most rectangle calls here.
    if (TMsoDrawing* drawing = sheet_->DrawingIfAny())
        drawing->Comments().DeleteInRect(firstRow_, firstColumn_, lastColumn_, lastRow_);
}

void TXLSRange::Select()
{
    // Grows this range in place, so a caller that keeps using it sees the larger rectangle and not
    // the one it asked for.
    ExpandToMergeAreas();
    sheet_->SetSelection(firstRow_, firstColumn_, lastRow_, lastColumn_);
}

namespace {

// Calls visit for every existing cell record of the rectangle.
template <class Visit> void forEachCell(IXLSWorksheet& sheet, int r1, int c1, int r2, int c2, Visit visit)
{
    const TXLSCellHeap& heap = sheet.CellHeap();
    heap.ForEachCell(r1, c1, r2, c2, [&](int r, int c) { visit(heap.GetCell(r, c), r, c); });
}

} // namespace

void TXLSRange::ClearContents()
{
    // Visits existing cell records only, so the cost depends on the filled cells and not on the
    // size of the rectangle.
    forEachCell(*sheet_, firstRow_, firstColumn_, lastRow_, lastColumn_,
                [&](TXLSCellRef* cell, int r, int c) { SetCellValue(cell, sheet_, r, c, Variant::null()); });
}

void TXLSRange::Clear()
{
    // Goes further than ClearContents: formats go with the contents, then the notes, then whatever
    // the sheet's parts hold for the rectangle. A sheet without parts skips the last step.
    forEachCell(*sheet_, firstRow_, firstColumn_, lastRow_, lastColumn_, [&](TXLSCellRef*, int r, int c) {
        ClearCell(sheet_, r, c, cellApplyCells, cellPartFormats | cellPartContents);
    });
    ClearComments();
    if (TXLSSheetParts* parts = sheet_->PartsIfAny())
        parts->Clear(firstRow_, firstColumn_, lastRow_, lastColumn_);
}

namespace {

// The rows or columns a delete or insert of the range takes away or makes: whole rows or columns
// for such ranges, else a block of cells moving along the shift's direction (whole is set for the
// former).
TXLSStructureShift planShift(const TXLSRange& range, const Variant& shift, bool inserting, bool& whole)
{
    // Starts from what the range is: whole columns shift along columns, anything else along rows.
    // A shift constant can then overrule this. A range over the whole sheet is expected as kind 1
    // and stays a change of whole columns.
    int kind = range.SpanKind();
    const bool wholeSheet =
        kind == 1 && range.LeftColumnIndex() == 0 && range.RightColumnIndex() == lastColumn;
    const int value = shiftValue(shift);
    bool alongRows = kind != 1;
    // Whole columns told to move down or up are treated as a block of cells, because the movement
    // runs along the columns and not across them. The next branch does the same for whole rows
    // moved sideways.
    if (value == (inserting ? xlShiftDown : xlShiftUp)) {
        if (kind == 1 && !wholeSheet)
            kind = 0;
        alongRows = kind != 1;
    } else if (value == (inserting ? xlShiftToRight : xlShiftToLeft)) {
        if (kind == 2 && !wholeSheet)
            kind = 0;
        alongRows = kind == 2;
    }
    whole = kind != 0;
    // Deleting B3:C4 with xlShiftUp gives rows = true, first = 2, count = -2 and the band 1 to 2:
    // columns B and C from row 5 on move up by two.
    TXLSStructureShift s;
    s.rows = alongRows;
    s.first = alongRows ? range.TopRowIndex() : range.LeftColumnIndex();
    const int count = alongRows ? range.RowCount() : range.ColumnCount();
    s.count = inserting ? count : -count;
    s.bandFirst = whole ? 0 : (alongRows ? range.LeftColumnIndex() : range.TopRowIndex());
    s.bandLast = whole ? s.BandLimit() : (alongRows ? range.RightColumnIndex() : range.BottomRowIndex());
    return s;
}

} // namespace

bool TXLSCellHeap::CanFollow(const TXLSStructureChange& change) const
{
    // A change that does not concern this sheet's lines gives no reason to refuse. Follow makes
    // none of the checks below itself, so the answer is needed before it runs.
    if (!change.LinesOf(static_cast<std::int32_t>(sheet_->SheetId())))
        return true;
    // Nothing that cuts through an array formula.
    if (!sheet_->ArraysCanFollow(change.shift))
        return false;
    // A delete pushes nothing off the sheet, so array formulas alone can prevent it.
    if (change.shift.count <= 0)
        return true;
    // An insert pushes the last lines off the sheet: it goes ahead unless a cell or a merged area
    // of the band lies there. Row and column entries are cut at the edge. Lines as many as the
    // sheet has never fit.
    const TXLSStructureShift& shift = change.shift;
    // With the last row at 65535, inserting 2 rows makes 65534 the first row pushed off. Inserting
    // 65536 rows gives 0, which is refused.
    const int limit = shift.Limit();
    const int edge = limit - shift.count + 1; // the first line pushed off
    if (edge <= 0)
        return false;
    const bool rows = shift.rows;
    // When the last used line lies before the edge, the walk over the cells is spared. The row
    // count guards against asking an empty store for its maximum.
    if (rowCount_ > 0 && (rows ? maxRow_ : maxColumn_) >= edge) {
        bool held = false;
        if (rows)
            ForEachCell(edge, shift.bandFirst, limit, shift.bandLast, [&](int, int) { held = true; });
        else
            ForEachCell(shift.bandFirst, edge, shift.bandLast, limit, [&](int, int) { held = true; });
        if (held)
            return false;
    }
    // Merged areas need their own test, since an area can reach past the edge where none of its
    // positions holds a cell.
    for (const auto& [key, m] : masters_) {
        const int a1 = rows ? m.MasterRow : m.MasterColumn;
        const int a2 = a1 + (rows ? m.MergeRows : m.MergeColumns) - 1;
        const int b1 = rows ? m.MasterColumn : m.MasterRow;
        const int b2 = b1 + (rows ? m.MergeColumns : m.MergeRows) - 1;
        if (shift.PushesOff(a1, a2, b1, b2))
            return false;
    }
    return true;
}

void TXLSCellHeap::Follow(const TXLSStructureChange& change)
{
    if (!change.LinesOf(static_cast<std::int32_t>(sheet_->SheetId())))
        return;
    // An insert directly behind the used area still goes on, because its new cells take the format
    // of the line before. With row 9 as the last used one, an insert at row 10 proceeds and one at
    // row 11 ends here.
    const TXLSStructureShift& shift = change.shift;
    // Beyond the used area no cell moves.
    if (shift.count > 0 && shift.first > lastUsed(*sheet_, shift.rows) + 1)
        return;
    // Merged areas reaching into a moving block of cells from outside dissolve.
    if (!change.wholeLines) {
        // The moving block reaches from the first line to the edge of the sheet within the band.
        // When B3:C4 is deleted upwards, an area on C5:D5 sticks out into column D and dissolves.
        if (shift.rows)
            UnmergeCrossing(shift.first, lastRow, shift.bandFirst, shift.bandLast);
        else
            UnmergeCrossing(shift.bandFirst, shift.bandLast, shift.first, lastColumn);
    }
    moveCells(*sheet_, shift, change.wholeLines);
    // the array formulas' rectangles with their cells
    sheet_->ArraysFollow(shift);
}

// Moves nothing itself: the plan, with a negative count, goes to the workbook as a change of this
// sheet, and the workbook's answer is returned.
bool TXLSRange::Delete(const Variant& shift)
{
    bool whole = false;
    const TXLSStructureShift s = planShift(*this, shift, false, whole);
    return sheet_->Workbook()->FollowChange(
        TXLSStructureChange::Lines(static_cast<std::int32_t>(sheet_->SheetId()), s, whole));
}

// Same path as Delete with a positive count. The size of the range tells how many lines are
// inserted, and its top-left corner where.
bool TXLSRange::Insert(const Variant& shift)
{
    bool whole = false;
    const TXLSStructureShift s = planShift(*this, shift, true, whole);
    return sheet_->Workbook()->FollowChange(
        TXLSStructureChange::Lines(static_cast<std::int32_t>(sheet_->SheetId()), s, whole));
}

void TXLSRange::CopyFrom(const TXLSRange& source, int options, bool keepSource)
{
    // This range sets the size of what is written. Widths come first, then cells, then hyperlinks,
    // and the source of a move is emptied last, when all has been read from it.
    IXLSWorksheet* from = source.sheet_;
    const int sr1 = source.firstRow_, sc1 = source.firstColumn_;
    const int rows = source.RowCount(), columns = source.ColumnCount();
    // Walked so that source cells not yet copied are never overwritten.
    const bool fromBottom = firstRow_ > sr1;
    // Moving columns 0 to 2 onto 1 to 3 has to start with column 3. From the left, column 1 would
    // be overwritten before it was read for column 2.
    const bool fromRight = firstColumn_ > sc1;
    // The column-width bit stays in, so that 23 reaches the cells as "everything".
    const int parts = options & (cellPartFormats | cellPartContents | cellPartColumnWidths |
                                 cellPartNumberFormat | cellPartNotes);
    // A width belongs to the whole column, so cells above and below the range are affected as
    // well.
    if (options & cellPartColumnWidths) {
        for (int c = firstColumn_; c <= lastColumn_; ++c) {
            const int sc = sc1 + (c - firstColumn_) % columns;
            sheet_->ColumnInfo().SetColumnWidth(c, from->ColumnInfo().GetColumnWidth(sc));
        }
    }
    for (int i = 0; i < RowCount(); ++i) {
        const int r = fromBottom ? lastRow_ - i : firstRow_ + i;
        // The remainder repeats a smaller source over a larger destination. With two source rows
        // from row 0 and a destination from row 4, row 8 takes row 0 again. Columns work the same
        // way.
        const int sr = sr1 + (r - firstRow_) % rows;
        for (int j = 0; j < ColumnCount(); ++j) {
            const int c = fromRight ? lastColumn_ - j : firstColumn_ + j;
            const int sc = sc1 + (c - firstColumn_) % columns;
            CopyCell(from, sr, sc, parts, sheet_, r, c);
        }
    }
    // Hyperlinks anchored in the source go along with the contents.
    TXLSSheetParts* sourceParts = from->PartsIfAny();
    if ((options & cellPartContents) && sourceParts && sourceParts->Hyperlinks().Count() > 0) {
        TXLSCustomHyperlinks& links = sourceParts->Hyperlinks();
        const int dRow = firstRow_ - sr1, dCol = firstColumn_ - sc1;
        const int sr2 = source.lastRow_, sc2 = source.lastColumn_;
        // Within one sheet the links can be moved in place. Between sheets they are copied into
        // the other sheet's list and, for a move, deleted here afterwards. These calls take
        // columns before rows in the offsets and in the last corner.
        if (!keepSource && from == sheet_) {
            links.MoveCells(sr1, sc1, dCol, dRow, sc2, sr2);
        } else {
            links.CopyCells(sheet_->Parts().Hyperlinks(), sr1, sc1, dCol, dRow, sc2, sr2);
            if (!keepSource)
                links.DeleteCells(sr1, sc1, sc2, sr2);
        }
    }
    if (keepSource)
        return;
    // Source cells that the destination covers on the same sheet already hold moved content and
    // must stay. Moving A1:A3 to A2:A4 therefore clears only A1. On another sheet equal positions
    // do not overlap.
    const bool sameSheet = from == sheet_;
    for (int r = sr1; r <= source.lastRow_; ++r) {
        for (int c = sc1; c <= source.lastColumn_; ++c) {
            if (sameSheet && r >= firstRow_ && r <= lastRow_ && c >= firstColumn_ && c <= lastColumn_)
                continue;
            // Clears the same parts that were copied, so a move of the contents alone leaves the
            // source formats.
            ClearCell(from, r, c, cellApplyCells, parts);
        }
    }
}

// The view holds a counted reference that keeps this range alive, so the range must itself be
// owned by a shared_ptr.
std::shared_ptr<TXLSHyperLinks> TXLSRange::Hyperlinks()
{
    return std::make_shared<TXLSHyperLinks>(sheet_->Parts().Hyperlinks(),
                                            IXLSRange(shared_from_this(), XLSRangeView::Cells));
}

void TXLSRange::AutoFilter()
{
    TXLSAutofilter& filter = sheet_->Parts().Autofilter();
    // Acts as a switch, and an active filter is removed even if it lies on other cells. SetRange
    // counts from 1 and takes the last column before the last row, so A1:C10 is passed as 1, 1, 3,
    // 10.
    if (filter.IsActive())
        filter.Clear();
    else
        filter.SetRange(firstRow_ + 1, firstColumn_ + 1, lastColumn_ + 1, lastRow_ + 1);
}

void TXLSRange::Group(bool rows)
{
    // Each line is raised from its own level, so inner groups stay deeper than outer ones: levels
    // 1 and 2 become 2 and 3.
    if (rows) {
        for (int r = firstRow_; r <= lastRow_; ++r)
            sheet_->RowInfo().SetRowLevel(r, sheet_->RowInfo().GetRowLevel(r) + 1);
    } else {
        for (int c = firstColumn_; c <= lastColumn_; ++c)
            sheet_->ColumnInfo().SetColumnLevel(c, sheet_->ColumnInfo().GetColumnLevel(c) + 1);
    }
}

void TXLSRange::Ungroup(bool rows)
{
    // Undoes one Group step line by line, keeping the differences between the lines.
    if (rows) {
        for (int r = firstRow_; r <= lastRow_; ++r)
            sheet_->RowInfo().SetRowLevel(r, sheet_->RowInfo().GetRowLevel(r) - 1);
    } else {
        for (int c = firstColumn_; c <= lastColumn_; ++c)
            sheet_->ColumnInfo().SetColumnLevel(c, sheet_->ColumnInfo().GetColumnLevel(c) - 1);
    }
}

void TXLSRange::SetRowOutlineLevel(int level)
{
    for (int r = firstRow_; r <= lastRow_; ++r)
        sheet_->RowInfo().SetRowLevel(r, level);
}

void TXLSRange::SetColumnOutlineLevel(int level)
{
    for (int c = firstColumn_; c <= lastColumn_; ++c)
        sheet_->ColumnInfo().SetColumnLevel(c, level);
}

int TXLSRange::GetRowOutlineLevel() const
{
    // Answers with the deepest level in the range and never less than 1. Rows at levels 1, 3 and 2
    // give 3.
    int level = 1;
    for (int r = firstRow_; r <= lastRow_; ++r)
        level = std::max(level, sheet_->RowInfo().GetRowLevel(r));
    return level;
}

int TXLSRange::GetColumnOutlineLevel() const
{
    int level = 1;
    for (int c = firstColumn_; c <= lastColumn_; ++c)
        level = std::max(level, sheet_->ColumnInfo().GetColumnLevel(c));
    return level;
}

void TXLSRange::ClearOutline()
{
    // Levels belong to whole lines, so this flattens every row and column that the range touches,
    // beyond its own cells.
    SetColumnOutlineLevel(1);
    SetRowOutlineLevel(1);
}
