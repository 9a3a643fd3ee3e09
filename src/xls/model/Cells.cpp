/*
 * Holds the cells of a sheet and moves, merges, reads, writes, clears and copies them. A row
 * number leads through a page of 256 rows to a chain of segments, runs of neighbouring cell slots
 * in ascending column order that do not overlap. Cell records carry counted references to shared
 * strings and formats, so a record must be released, or handed on whole, exactly once. The used
 * bounds, each row's column span and the cell counts have to follow each change, since searches
 * for used rows and edges read them instead of the cells. The free functions below the heap put
 * Variant values, formulas, formats and notes on top of it.
 */
#include "xls/model/Cells.h"
#include "xls/core/XLSResult.h"

#include "xls/calc/Calculator.h"
#include "xls/drawing/SheetDrawing.h"
#include "xls/formula/CompiledFormula.h"
#include "xls/formula/FormulaBook.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/records/SST.h"
#include "xls/records/XF.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <type_traits>

// Pages and segments lie in the heap's chunks, so no page or segment is deleted one by one here.
// The string table is reached through the sheet, which must therefore still be usable at this
// point.
TXLSCellHeap::~TXLSCellHeap()
{
    // String cells give their shared-string references back.
    if (sheet_ && sheet_->Workbook()) {
        TXLSStringTable& strings = sheet_->Strings();
        for (Page* page : pages_) {
            if (!page)
                continue;
            for (const Segment* s : page->rows) {
                for (; s; s = s->next) {
                    for (int i = 0; i < s->count; ++i) {
                        const TXLSCellRef& cell = s->cells()[i];
                        if (cell.Present && cell.CellType == cellString && cell.StringIndex > 0)
                            strings.Release(cell.StringIndex);
                    }
                }
            }
        }
    }
}

namespace {

constexpr std::size_t firstChunk = 16 * 1024;
constexpr std::size_t largeChunk = 1024 * 1024;
// A segment made for a cell alone holds at least this many columns, so a row filled column by
// column stays a short chain; one made for a known run of columns holds that run.
constexpr int minSegment = 4;

} // namespace

// The rest of the current chunk is given up, as both next_ and left_ are replaced. A request
// larger than the usual chunk gets a chunk of its own size.
void TXLSCellHeap::NewChunk(std::size_t size)
{
    // A small first chunk for small sheets, then larger ones.
    const std::size_t chunk = std::max(size, chunks_.Empty() ? firstChunk : largeChunk);
    next_ = chunks_.Add(chunk);
    left_ = chunk;
}

// Row 1000 is entry 232 of page 3. The result is the address of the chain's first pointer, so that
// a caller can insert or unlink a segment without a special case for the head. The page is made
// when missing, so pure lookups use Find instead.
TXLSCellHeap::Segment** TXLSCellHeap::Chain(int row)
{
    Page*& page = pages_[row >> 8];
    if (!page)
        page = new (Allocate(sizeof(Page))) Page{};
    return &page->rows[row & 255];
}

// link must be the place Find would stop at: the first segment ending past the column. The new
// segment goes in front of it, which keeps the chain in order.
TXLSCellRef* TXLSCellHeap::NewSlot(Segment**& link, int column, int lastColumn)
{
    Segment* after = *link;
    // A new segment from the column to the last column wanted, short of the next segment.
    const int wanted = lastColumn >= column
                           ? lastColumn + 1 - column
                           : std::max(minSegment, (rowCount_ > 0 ? maxColumn_ : -1) + 1 - column);
    // Room ends at the next segment, or at column 256. If the sheet's last used column is 9,
    // column 2 wants max(4, 8) = 8 slots; with a next segment starting at 5 it gets 3.
    const int room = (after ? int{after->first} : 256) - column;
    Segment* segment = NewSegment(column, std::min(wanted, room), room);
    segment->next = after;
    *link = segment;
    return segment->cells();
}

TXLSCellHeap::Segment* TXLSCellHeap::NewSegment(int column, int count, int room)
{
    Segment* segment;
    // Only the spare segment given back last is looked at, which keeps this step short. A reused
    // segment takes as many columns as its capacity and the room allow, so it can span more than
    // was asked for.
    if (!spare_.empty() && spare_.back()->capacity >= count) {
        segment = spare_.back();
        spare_.pop_back();
        count = std::min(int{segment->capacity}, room);
    } else {
        // Header and cells are one block, with the cells directly behind the header. The capacity
        // stays with the block for good, while the count can be cut later.
        segment = new (Allocate(sizeof(Segment) + count * sizeof(TXLSCellRef))) Segment{};
        segment->capacity = static_cast<std::uint16_t>(count);
    }
    segment->first = static_cast<std::uint16_t>(column);
    segment->count = static_cast<std::uint16_t>(count);
    segment->held = 0;
    // Reused memory still holds old records, so the slots in use are built anew.
    for (int i = 0; i < count; ++i)
        new (&segment->cells()[i]) TXLSCellRef();
    return segment;
}

TXLSCellRef* TXLSCellHeap::Find(int row, int column, Segment**& link) const
{
    if (row < 0 || row > 65535 || column < 0 || column > 255)
        return nullptr;
    Page* page = pages_[row >> 8];
    if (!page)
        return nullptr;
    link = &page->rows[row & 255];
    // Passes the segments that end before the column. With segments 0..3 and 8..11, column 5
    // leaves link at the second one and gives nullptr, and that link is where a new segment
    // belongs. A slot that is found can still be empty, so callers test Present.
    while (*link && (*link)->first + (*link)->count <= column)
        link = &(*link)->next;
    Segment* s = *link;
    return s && s->first <= column ? &s->cells()[column - s->first] : nullptr;
}

// Must be called once for a slot that was empty, and be matched by one Vacate; otherwise held and
// the counts drift away from the cells.
void TXLSCellHeap::Occupy(Segment* segment, TXLSCellRef& cell, int row, int column)
{
    cell.Present = 1;
    ++segment->held;
    Count(row, column, 1);
}

// Wipes the record without releasing its string or format, so the caller has done that or has
// passed the record on. When the segment's last cell goes, the segment leaves the chain and link
// then points at its successor.
void TXLSCellHeap::Vacate(Segment** link, TXLSCellRef& cell, int row, int column)
{
    cell = TXLSCellRef{};
    Count(row, column, -1);
    Segment* segment = *link;
    if (--segment->held == 0) {
        *link = segment->next;
        spare_.push_back(segment);
    }
}

// Grows the used bounds and does not shrink them: rows 5..9 widened by row 2 become 2..9, a count
// of 8. While a count is 0 the stored limits mean nothing, so the first row or column sets both
// ends.
void TXLSCellHeap::Widen(int row, int firstColumn, int lastColumn)
{
    if (row < minRow_ || rowCount_ == 0) {
        if (rowCount_ == 0)
            maxRow_ = row;
        minRow_ = row;
        rowCount_ = maxRow_ - row + 1;
    }
    if (row > maxRow_ || rowCount_ == 0) {
        maxRow_ = row;
        rowCount_ = row - minRow_ + 1;
    }
    if (firstColumn < minColumn_ || columnCount_ == 0) {
        if (columnCount_ == 0)
            maxColumn_ = lastColumn;
        minColumn_ = firstColumn;
        columnCount_ = maxColumn_ - firstColumn + 1;
    }
    if (lastColumn > maxColumn_) {
        maxColumn_ = lastColumn;
        columnCount_ = lastColumn - minColumn_ + 1;
    }
}

void TXLSCellHeap::ExtendBounds(int row, int firstColumn, int lastColumn)
{
    Widen(row, firstColumn, lastColumn);
    if (!sheet_)
        return;
    // A row with cells needs an entry, because the search for used rows reads the span kept there.
    // A first column of -1 means that the row has none.
    TXLSRowInfo* info = sheet_->RowInfo().GetOrAddRowInfo(row);
    if (info->FirstColumn < 0 || info->FirstColumn > firstColumn)
        info->FirstColumn = firstColumn;
    if (info->LastColumn < lastColumn)
        info->LastColumn = lastColumn;
}

TXLSCellRef* TXLSCellHeap::AddCell(int row, int column)
{
    if (row < 0 || row > 65535 || column < 0 || column > 255)
        return nullptr;
    Segment** link = Chain(row);
    // An existing cell comes back unchanged, so AddCell also serves as "get or create".
    TXLSCellRef* cell = SlotFrom(link, column);
    if (cell->Present)
        return cell;
    // The format in force is read before the slot becomes a cell and is then made the cell's own,
    // so a new cell looks as its place did before.
    const std::int32_t xf = sheet_ ? sheet_->GetCellXF(row, column) : 0;
    *cell = TXLSCellRef{};
    Occupy(*link, *cell, row, column);
    if (xf > 0) {
        cell->XFIndex = xf;
        sheet_->XFList().MoveRef(0, xf);
    }
    // Merge flags just the cells that exist at that moment, so one made later inside the area must
    // get its flag here.
    if (MergedTo(row, column))
        cell->Merged = 1;
    ExtendBounds(row, column);
    return cell;
}

// The record is stored as it is, without counting its string or format again. The caller must hand
// over its references, as MoveCell does by detaching the source afterwards.
void TXLSCellHeap::PutCell(int row, int column, const TXLSCellRef& record)
{
    if (row < 0 || row > 65535 || column < 0 || column > 255)
        return;
    // Removal comes before the chain is walked, since it can unlink the segment that holds the
    // slot.
    if (GetCell(row, column))
        RemoveCell(row, column);
    if (sheet_ && sheet_->Workbook())
        sheet_->Workbook()->NextCalcId();
    Segment** link = Chain(row);
    TXLSCellRef* cell = SlotFrom(link, column);
    *cell = record;
    Occupy(*link, *cell, row, column);
    ExtendBounds(row, column);
}

// Leaves the record itself unchanged, so the caller must overwrite or drop it at once; a second
// call would release the same references again. Formulas are not handled here.
void TXLSCellHeap::ReleaseContent(TXLSCellRef& cell)
{
    if (cell.CellType == cellString && cell.StringIndex > 0 && sheet_)
        sheet_->Strings().Release(cell.StringIndex);
    if (cell.XFIndex > 0 && sheet_)
        sheet_->XFList().MoveRef(cell.XFIndex, 0);
}

// Removes a cell with its content but leaves bounds and row span as they were. RemoveCell shrinks
// them afterwards, while MoveRow sets them anew for whole rows.
bool TXLSCellHeap::Discard(int row, int column)
{
    Segment** link = nullptr;
    TXLSCellRef* cell = Find(row, column, link);
    if (!cell || !cell->Present)
        return false;
    if (sheet_ && sheet_->Workbook())
        sheet_->Workbook()->NextCalcId();
    // The content is released while the record still names it; Vacate wipes the record and so
    // comes last.
    ReleaseContent(*cell);
    if (cell->CellType == cellFormula && sheet_)
        sheet_->RemoveCellFormula(row, column);
    Vacate(link, *cell, row, column);
    return true;
}

void TXLSCellHeap::RemoveCell(int row, int column)
{
    if (Discard(row, column))
        ShrinkBounds(row, column);
}

// Takes a cell out without releasing anything, because its references now belong to a copy of the
// record elsewhere.
void TXLSCellHeap::DetachCell(int row, int column)
{
    Segment** link = nullptr;
    TXLSCellRef* cell = Find(row, column, link);
    if (!cell || !cell->Present)
        return;
    Vacate(link, *cell, row, column);
    ShrinkBounds(row, column);
}

// Expects the cell to be gone already. The row's span is corrected first, since UsedRow below
// relies on it, and the sheet's rows and columns follow.
void TXLSCellHeap::ShrinkBounds(int row, int column)
{
    if (!sheet_)
        return;
    TXLSRowInfoList& rows = sheet_->RowInfo();
    TXLSRowInfo* info = rows.Get(row);
    bool rowEmpty = false;
    if (info) {
        // The cell was the only one of its row. RowEmptied can remove the entry, so info is not
        // used after it.
        if (info->FirstColumn == column && info->LastColumn == column) {
            rowEmpty = true;
            RowEmptied(row, *info);
        } else if (info->FirstColumn == column) {
            int c = column + 1;
            // The search for the new first cell needs no test at the far end, because the span's
            // other edge is known to hold a cell.
            while (c < info->LastColumn && !GetCell(row, c))
                ++c;
            info->FirstColumn = c;
        } else if (info->LastColumn == column) {
            int c = column - 1;
            while (c > info->FirstColumn && !GetCell(row, c))
                --c;
            info->LastColumn = c;
        }
    }
    if (rowEmpty && rowCount_ > 0) {
        // The last used row went, so the sheet is empty and the bounds return to zero counts.
        if (row == minRow_ && row == maxRow_) {
            minRow_ = maxRow_ = rowCount_ = 0;
            minColumn_ = maxColumn_ = columnCount_ = 0;
            return;
        }
        if (row == minRow_) {
            // An edge row moves in to the next row with cells, and the opposite edge is the
            // fallback when the search finds none.
            const int next = UsedRow(row + 1, 1, maxRow_);
            minRow_ = next < 0 ? maxRow_ : next;
        } else if (row == maxRow_) {
            const int next = UsedRow(row - 1, -1, minRow_);
            maxRow_ = next < 0 ? minRow_ : next;
        }
        rowCount_ = maxRow_ - minRow_ + 1;
    }
    // An edge column moves in only when its last cell went.
    if (column == minColumn_ && columnCells_[column] == 0) {
        int c = column + 1;
        while (c < 256 && columnCells_[c] == 0)
            ++c;
        if (c < 256)
            minColumn_ = c;
    }
    if (column == maxColumn_ && columnCells_[column] == 0) {
        int c = column - 1;
        while (c >= 0 && columnCells_[c] == 0)
            --c;
        if (c >= 0)
            maxColumn_ = c;
    }
    columnCount_ = maxColumn_ - minColumn_ + 1;
}

void TXLSCellHeap::RowEmptied(int row, TXLSRowInfo& info)
{
    TXLSRowInfoList& rows = sheet_->RowInfo();
    // An entry that says nothing beyond the defaults is dropped; one with settings of its own
    // stays, marked as having no cells. The caller's reference may be dead afterwards.
    if (rows.RowMatchesDefault(info)) {
        rows.RemoveRowInfo(row);
    } else {
        info.FirstColumn = -1;
        info.LastColumn = -1;
    }
}

// Finds the span by reading the chain, for rows where a move has left the old span unreliable. It
// needs correct held counts, because segments with none are passed over and the inner loops stop
// at a present cell without a limit.
void TXLSCellHeap::ResetRowSpan(int row)
{
    // The first cell lies in the first segment holding one, the last in the last such segment.
    const Segment *head = nullptr, *tail = nullptr;
    for (const Segment* s = FirstSegment(row); s; s = s->next) {
        if (s->held == 0)
            continue;
        if (!head)
            head = s;
        tail = s;
    }
    if (!head) {
        SetRowSpan(row, -1, -1);
        return;
    }
    int first = 0, last = tail->count - 1;
    while (!head->cells()[first].Present)
        ++first;
    while (!tail->cells()[last].Present)
        --last;
    SetRowSpan(row, head->first + first, tail->first + last);
}

// A last column of -1 means that no cell is left. An entry that already has no span is then left
// alone, and a missing one is not created.
void TXLSCellHeap::SetRowSpan(int row, int first, int last)
{
    TXLSRowInfoList& rows = sheet_->RowInfo();
    if (last < 0) {
        if (TXLSRowInfo* info = rows.Get(row); info && info->FirstColumn >= 0)
            RowEmptied(row, *info);
        return;
    }
    TXLSRowInfo* info = rows.GetOrAddRowInfo(row);
    info->FirstColumn = first;
    info->LastColumn = last;
}

// Moves the edges inwards only, so the bounds must already cover the cells; after a shift Widen
// runs first.
void TXLSCellHeap::ResetBounds()
{
    if (rowCount_ == 0)
        return;
    // Every cell lies inside the bounds; only empty edges are left to pass over.
    const int first = UsedRow(minRow_, 1, maxRow_);
    if (first < 0) {
        minRow_ = maxRow_ = rowCount_ = 0;
        minColumn_ = maxColumn_ = columnCount_ = 0;
        return;
    }
    minRow_ = first;
    maxRow_ = UsedRow(maxRow_, -1, first);
    rowCount_ = maxRow_ - minRow_ + 1;
    // These loops need no limit: a used row was found above, so some column between the edges has
    // a count above 0.
    while (columnCells_[minColumn_] == 0)
        ++minColumn_;
    while (columnCells_[maxColumn_] == 0)
        --maxColumn_;
    columnCount_ = maxColumn_ - minColumn_ + 1;
}

// Walks from row to last, last included, in steps of 1 or -1, and gives -1 when no row holds
// cells. An empty page is jumped: going down from row 300, the row becomes 511 and the step leads
// to 512; going up it becomes 256 and then 255.
int TXLSCellHeap::UsedRow(int row, int step, int last) const
{
    for (; step > 0 ? row <= last : row >= last; row += step) {
        if (row < 0 || row > 65535)
            return -1;
        if (pageCells_[row >> 8] == 0) {
            // A page without cells is passed whole.
            row = step > 0 ? row | 255 : row & ~255;
            continue;
        }
        if (RowHoldsCells(row))
            return row;
    }
    return -1;
}

bool TXLSCellHeap::RowHoldsCells(int row) const
{
    // With a sheet the row's span answers without touching cells, so it must be correct whenever
    // UsedRow runs. A heap without a sheet has no row entries and looks at the cells.
    if (sheet_) {
        const TXLSRowInfo* e = sheet_->RowInfo().Get(row);
        return e && e->FirstColumn >= 0;
    }
    bool found = false;
    ForEachCell(row, 0, row, 255, [&](int, int) { found = true; });
    return found;
}

// Moves one cell with its content, formula and merged area, replacing what the target held. Moves
// onto itself and positions outside the sheet do nothing. With keepFormat the target also takes
// the format the source showed, even if that came from the source's row or column.
void TXLSCellHeap::MoveCell(int sourceRow, int sourceColumn, int targetRow, int targetColumn, bool keepFormat)
{
    const auto inside = [](int r, int c) { return r >= 0 && r <= 65535 && c >= 0 && c <= 255; };
    if (!sheet_ || !inside(sourceRow, sourceColumn) || !inside(targetRow, targetColumn) ||
        (sourceRow == targetRow && sourceColumn == targetColumn))
        return;
    RemoveCell(targetRow, targetColumn);
    TXLSCellRef* cell = GetCell(sourceRow, sourceColumn);
    // An empty source has already emptied the target; what remains is the format it showed,
    // written only where the target would show another.
    if (!cell) {
        if (keepFormat) {
            const std::int32_t xf = sheet_->GetCellXF(sourceRow, sourceColumn);
            if (xf != sheet_->GetCellXF(targetRow, targetColumn))
                sheet_->SetCellXF(targetRow, targetColumn, xf);
        }
        return;
    }
    // The format shown through row or column is made the cell's own before the move, as it would
    // not travel otherwise.
    if (keepFormat && cell->XFIndex <= 0) {
        cell->XFIndex = sheet_->GetCellXF(sourceRow, sourceColumn);
        sheet_->XFList().MoveRef(0, cell->XFIndex);
    }
    // A blank cell that would look the same as the bare target needs no record there, so the
    // source is removed instead.
    if (cell->CellType == cellBlank && !cell->Merged &&
        cell->XFIndex == sheet_->GetCellXF(targetRow, targetColumn)) {
        RemoveCell(sourceRow, sourceColumn);
        return;
    }
    // A copy is needed because DetachCell wipes the source slot while the type is still asked for
    // below. PutCell and DetachCell leave the reference counts alone, so the references pass to
    // the target unchanged.
    const TXLSCellRef record = *cell;
    PutCell(targetRow, targetColumn, record);
    DetachCell(sourceRow, sourceColumn);
    if (record.CellType == cellFormula)
        sheet_->MoveCellFormula(sourceRow, sourceColumn, targetRow, targetColumn);
    // Areas are found by the position of their master, so the area is taken down and set up again
    // at the target. It is copied first, because Unmerge erases the entry.
    auto master = masters_.find(Key(sourceRow, sourceColumn));
    if (master != masters_.end()) {
        const TXLSMergeArea area = master->second;
        Unmerge(sourceRow, sourceColumn);
        Merge(targetRow, targetColumn, area.MergeRows, area.MergeColumns);
    }
}

namespace {

// The column of a segment's last cell, -1 when it holds none.
int lastHeld(const TXLSCellHeap::Segment* s)
{
    int i = s->count - 1;
    while (i >= 0 && !s->cells()[i].Present)
        --i;
    return i < 0 ? -1 : s->first + i;
}

} // namespace

// What a shift gathers while it moves the cells of columns c1..c2 of one row to the target row,
// dColumn columns on.
struct TXLSCellHeap::RowMove {
    int row = 0, target = 0, c1 = 0, c2 = 0, dColumn = 0;
    // The target row's entry as it was before the move.
    const TXLSRowInfo* targetInfo = nullptr;
    // 256 and -1 mean that nothing was put yet, so the first cell sets both through min and max.
    // MoveRow resets these three for each row, while the limits below collect over the whole
    // shift.
    int moved = 0, firstPut = 256, lastPut = -1;
    // The rows and columns the whole shift put cells in, for the bounds.
    int firstRow = 65536, lastRow = -1, firstColumn = 256, lastColumn = -1;
    // Records waiting here still own their string and format references. They must end in a slot
    // or in ReleaseContent.
    std::vector<std::pair<int, TXLSCellRef>> taken; // column, record
    std::vector<int> formulas;                      // columns of the formulas moved, ascending
};

bool TXLSCellHeap::RepeatsFormat(const RowMove& m, const TXLSCellRef& cell, int column) const
{
    // The target is empty when the cell arrives: it shows its row's format, else its column's.
    if (cell.CellType != cellBlank || cell.Merged)
        return false;
    // A row format hides the column's. A blank, unmerged cell that repeats what the empty target
    // shows anyway is dropped by the callers.
    const bool rowFormat = m.targetInfo && m.targetInfo->hasFormat;
    return cell.XFIndex == (rowFormat ? m.targetInfo->xf : sheet_->ColumnXF(column));
}

// Prepares a segment to travel with its cells in place: it updates the counts, notes formulas and
// drops blanks that are not needed. Columns are computed from the old start, so the caller shifts
// s->first afterwards. With start 4 and shift 3, slot 1 goes from column 5 to 8. True means that
// the segment was emptied and unlinked.
bool TXLSCellHeap::Carry(RowMove& m, Segment** link)
{
    Segment* s = *link;
    const int first = s->first;
    // left is a copy of held, which can fall inside the loop, and it ends the loop at the last
    // cell without visiting trailing empty slots.
    for (int i = 0, left = s->held; left > 0; ++i) {
        TXLSCellRef& cell = s->cells()[i];
        if (!cell.Present)
            continue;
        --left;
        ++m.moved;
        const int c = first + i, t = c + m.dColumn;
        Count(m.row, c, -1);
        if (RepeatsFormat(m, cell, t)) {
            ReleaseContent(cell);
            cell = TXLSCellRef{};
            --s->held;
            continue;
        }
        if (cell.CellType == cellFormula)
            m.formulas.push_back(c);
        Count(m.target, t, 1);
        m.firstPut = std::min(m.firstPut, t);
        m.lastPut = std::max(m.lastPut, t);
    }
    if (s->held > 0)
        return false;
    *link = s->next;
    spare_.push_back(s);
    return true;
}

// Takes the cells inside c1..c2 out of a segment and leaves its others. True means that the
// segment lost its last cell and link has moved on to the next one.
bool TXLSCellHeap::Take(RowMove& m, Segment** link)
{
    Segment* s = *link;
    const int first = s->first;
    const int end = std::min(int{s->count}, m.c2 - first + 1);
    for (int i = std::max(0, m.c1 - first), left = s->held; i < end && left > 0; ++i) {
        TXLSCellRef& cell = s->cells()[i];
        if (!cell.Present)
            continue;
        --left;
        if (cell.CellType == cellFormula)
            m.formulas.push_back(first + i);
        // The record is copied before Vacate wipes it, and its references go along with the copy.
        m.taken.emplace_back(first + i, cell);
        Vacate(link, cell, m.row, first + i);
    }
    return *link != s;
}

// Moves the band of one row in up to three ways: the whole chain at once, a run of segments in
// place, or cell by cell through m.taken. Counts, formulas and row spans are brought up to date
// here, while the bounds of the sheet are left to ShiftCells. The result is false when the band
// held no cells.
bool TXLSCellHeap::MoveRow(RowMove& m)
{
    TXLSRowInfoList& rowInfo = sheet_->RowInfo();
    const int row = m.row, target = m.target, dColumn = m.dColumn;
    const bool sameRow = row == target;
    m.targetInfo = rowInfo.Get(target);
    m.moved = 0;
    m.firstPut = 256;
    m.lastPut = -1;
    m.taken.clear();
    m.formulas.clear();
    Segment** link = Chain(row);
    TXLSRowInfo* span = rowInfo.Get(row);
    // Whether every cell of the row moves: the row's new span is then that of the cells put.
    const bool wholeRow = span && span->FirstColumn >= m.c1 && span->LastColumn <= m.c2;
    const bool emptyTarget = !sameRow && !FirstSegment(target);
    // In place, the first segment must not start left of column 0 after the shift. A segment
    // starting at 2 whose first cell is at 5 cannot go whole by -3, so its cells are moved singly.
    if (wholeRow && (sameRow ? (*link)->first + dColumn >= 0 : emptyTarget)) {
        // The row's chain goes whole: to an empty row, or in place, cut after its last cell.
        if (sameRow) {
            Segment* tail = *link;
            while (tail->next)
                tail = tail->next;
            // The slots after the last cell could pass the sheet's edge. A segment at 250 with 6
            // slots and its last cell at 252 is cut to 3, so a shift by 3 gives 253..255.
            tail->count = static_cast<std::uint16_t>(span->LastColumn - tail->first + 1);
        } else {
            Segment** head = Chain(target);
            *head = *link;
            *link = nullptr;
            link = head;
        }
        while (Segment* s = *link) {
            const bool left = Carry(m, link);
            // The start moves only after Carry has used the old one. If Carry unlinked the
            // segment, link already points to the next and must not advance.
            s->first = static_cast<std::uint16_t>(s->first + dColumn);
            if (!left)
                link = &s->next;
        }
    } else {
        Segment* before = nullptr; // the last segment of the chain before link
        // Steps over a segment that is still in the chain and remembers it; a removed one has
        // already been replaced under link.
        auto next = [&](bool left) {
            if (!left) {
                before = *link;
                link = &before->next;
            }
        };
        // Segments that start left of the band can reach into it, so just their cells inside the
        // band are taken out.
        while (*link && (*link)->first < m.c1)
            next(Take(m, link));
        // A run of segments whose cells all lie in the band moves in place when it stays clear
        // of the cells of its neighbours, their slots past those cells cut.
        Segment* last = nullptr;
        // Finds the longest run of segments ending inside the band. One whose last cell lies
        // beyond c2 ends the run, as part of it has to stay.
        int lastCell = -1;
        for (Segment* s = *link; sameRow && s; s = s->next) {
            const int c = lastHeld(s);
            if (c > m.c2)
                break;
            last = s;
            lastCell = c;
        }
        const int beforeCell = before ? lastHeld(before) : -1;
        // The chain must stay ordered and free of overlap. With a last cell at 3 before the run
        // and a run starting at 6, a shift by -2 lands on 4 and fits, while -3 would land on 3 and
        // does not.
        if (last && (*link)->first + dColumn > beforeCell &&
            (!last->next || lastCell + dColumn < last->next->first)) {
            // Unused slots behind the last cell are cut on both sides, so that the shifted column
            // ranges cannot overlap.
            if (before)
                before->count = static_cast<std::uint16_t>(beforeCell - before->first + 1);
            last->count = static_cast<std::uint16_t>(lastCell - last->first + 1);
            for (Segment* const stop = last->next; *link != stop;) {
                Segment* s = *link;
                const bool left = Carry(m, link);
                s->first = static_cast<std::uint16_t>(s->first + dColumn);
                next(left);
            }
        }
        // Takes what did not travel whole: the run if it did not fit, and the segments that cross
        // c2.
        while (*link && (*link)->first <= m.c2)
            next(Take(m, link));
    }
    if (m.taken.empty() && m.moved == 0)
        return false;
    // Cells that stay and lie on a target go; the target row's span still covers them.
    if (const TXLSRowInfo* t = m.targetInfo; t && t->FirstColumn >= 0) {
        for (const auto& [column, cell] : m.taken) {
            const int c = column + dColumn;
            // Inside the band of the same row the cells have already been taken out, so a target
            // there is free. Elsewhere a cell that stays must go before the new one lands on it.
            if ((!sameRow || c < m.c1 || c > m.c2) && c >= t->FirstColumn && c <= t->LastColumn)
                Discard(target, c);
        }
    }
    // Put down left to right, so that new segments span the cells put.
    Segment** put = Chain(target);
    // Knowing the last target lets SlotFrom make a segment for the rest of the run instead of many
    // short ones.
    const int lastTarget = m.taken.empty() ? -1 : m.taken.back().first + dColumn;
    for (auto& [column, cell] : m.taken) {
        const int c = column + dColumn;
        if (RepeatsFormat(m, cell, c)) {
            ReleaseContent(cell);
            continue;
        }
        TXLSCellRef* slot = SlotFrom(put, c, lastTarget);
        *slot = cell;
        // The slot takes over the references held by the taken record, so only the counts change.
        Occupy(*put, *slot, target, c);
        m.firstPut = std::min(m.firstPut, c);
        m.lastPut = std::max(m.lastPut, c);
    }
    // Formulas from the far end, so that none lands on one not yet moved.
    for (std::size_t i = 0; i < m.formulas.size(); ++i) {
        // Formulas in columns 2 and 3 moving by 1 go 3 to 4 first and then 2 to 3. For a shift to
        // the left the ascending order does the same.
        const int c = m.formulas[dColumn > 0 ? m.formulas.size() - 1 - i : i];
        sheet_->MoveCellFormula(row, c, target, c + dColumn);
    }
    if (m.lastPut >= 0) {
        m.firstRow = std::min(m.firstRow, target);
        m.lastRow = std::max(m.lastRow, target);
        m.firstColumn = std::min(m.firstColumn, m.firstPut);
        m.lastColumn = std::max(m.lastColumn, m.lastPut);
    }
    // The extent of the cells put is the new span when the whole row moved, which saves reading
    // the chain.
    if (wholeRow && sameRow && m.lastPut >= 0) {
        span->FirstColumn = m.firstPut;
        span->LastColumn = m.lastPut;
    } else if (wholeRow && (sameRow || emptyTarget)) {
        // The source row is now empty. If blanks were all dropped, lastPut is -1 and the target's
        // span is cleared as well.
        if (!sameRow)
            SetRowSpan(row, -1, -1);
        SetRowSpan(target, m.firstPut, m.lastPut);
    } else {
        // Some cells stayed, or the target had its own, so both spans are read from the chains
        // again.
        ResetRowSpan(row);
        if (!sameRow)
            ResetRowSpan(target);
    }
    return true;
}

// Moves the cells of lines from..to, rows or columns, by delta, limited to b1..b2 in the other
// direction. The row spans are corrected row by row, and the bounds of the sheet once at the end.
void TXLSCellHeap::ShiftCells(bool rows, int from, int to, int delta, int b1, int b2)
{
    // Cells whose target lies outside the sheet stay where they are, as with MoveCell.
    const int lines = rows ? 65535 : 255;
    // With delta -3 the first line is at least 3, and with delta 2 the last row is at most 65533,
    // so no target leaves the sheet.
    from = std::max({from, 0, -delta});
    to = std::min({to, lines, lines - delta});
    b1 = std::max(b1, 0);
    b2 = std::min(b2, rows ? 255 : 65535);
    if (!sheet_ || delta == 0 || from > to || b1 > b2)
        return;
    // A row at a time: its cells move together. Segments holding only cells that move travel
    // whole where they fit; the other cells are taken out and put down at their targets.
    RowMove m;
    bool changed = false;
    if (rows) {
        m.c1 = b1;
        m.c2 = b2;
        // Rows go in the order that frees each target first: moving 5..7 down by 1 starts with 7
        // to 8, then 6 to 7. In the other order cells would land on rows not yet moved.
        const int start = delta > 0 ? to : from, last = delta > 0 ? from : to, step = delta > 0 ? -1 : 1;
        for (int r = UsedRow(start, step, last); r >= 0; r = UsedRow(r + step, step, last)) {
            m.row = r;
            m.target = r + delta;
            changed |= MoveRow(m);
        }
    } else {
        m.c1 = from;
        m.c2 = to;
        m.dColumn = delta;
        for (int r = UsedRow(b1, 1, b2); r >= 0; r = UsedRow(r + 1, 1, b2)) {
            m.row = m.target = r;
            changed |= MoveRow(m);
        }
    }
    if (!changed)
        return;
    // Widening comes before ResetBounds, which only moves edges inwards and would miss cells put
    // outside the old bounds.
    if (m.lastRow >= 0) {
        Widen(m.firstRow, m.firstColumn, m.lastColumn);
        Widen(m.lastRow, m.firstColumn, m.lastColumn);
    }
    if (sheet_->Workbook())
        sheet_->Workbook()->NextCalcId();
    ResetBounds();
}

// Gives the same columns their formats in each row of a block, creating cells where needed. The
// list must be in ascending order of columns, since its ends give the span and the chain is
// followed in one direction.
void TXLSCellHeap::SetCellXFs(int firstRow, int lastRow,
                              const std::vector<std::pair<int, std::int32_t>>& formats)
{
    firstRow = std::max(firstRow, 0);
    lastRow = std::min(lastRow, 65535);
    if (!sheet_ || formats.empty() || firstRow > lastRow)
        return;
    const int first = formats.front().first, last = formats.back().first;
    // Widening by the first and last row covers the rows between, so the bounds need no work
    // inside the loop.
    Widen(firstRow, first, last);
    Widen(lastRow, first, last);
    TXLSRowInfoList& rowInfo = sheet_->RowInfo();
    TXLSXFList& xfs = sheet_->XFList();
    for (int row = firstRow; row <= lastRow; ++row) {
        TXLSRowInfo* info = rowInfo.GetOrAddRowInfo(row);
        if (info->FirstColumn < 0 || info->FirstColumn > first)
            info->FirstColumn = first;
        if (info->LastColumn < last)
            info->LastColumn = last;
        // A test per row spares the merge lookup for rows outside the merged range.
        const bool merges = row >= mergedFirstRow_ && row <= mergedLastRow_;
        // link is carried from one column to the next, so a row's chain is walked once rather than
        // from its head for each cell.
        Segment** link = Chain(row);
        for (auto [column, xf] : formats) {
            TXLSCellRef* cell = SlotFrom(link, column, last);
            if (!cell->Present) {
                *cell = TXLSCellRef{};
                cell->Merged = merges && MergedTo(row, column) ? 1 : 0;
                Occupy(*link, *cell, row, column);
            }
            // Moves the counted use from the old format to the new one; a cell without a format of
            // its own counts as 0.
            xfs.MoveRef(cell->XFIndex > 0 ? cell->XFIndex : 0, xf);
            cell->XFIndex = xf;
        }
    }
}

// Records an area under its master and as a span in each of its rows, so that lookups by cell stay
// short. An area that is empty or leaves the sheet is ignored.
void TXLSCellHeap::Merge(int row, int column, int rows, int columns)
{
    if (row < 0 || column < 0 || rows < 1 || columns < 1 || row + rows - 1 > 65535 ||
        column + columns - 1 > 255)
        return;
    TXLSMergeArea area;
    area.MasterRow = static_cast<std::uint16_t>(row);
    area.MasterColumn = static_cast<std::uint8_t>(column);
    area.MergeRows = rows;
    area.MergeColumns = static_cast<std::uint16_t>(columns);
    const std::uint32_t master = Key(row, column);
    masters_[master] = area;
    const int lastRow = row + rows - 1, lastColumn = column + columns - 1;
    for (int r = row; r <= lastRow; ++r)
        mergedRows_[r].push_back({std::uint16_t(column), std::uint16_t(lastColumn), master});
    // A first row above the last means that nothing is merged yet. The range is otherwise only
    // widened and serves as a quick filter for MergedTo.
    const bool none = mergedFirstRow_ > mergedLastRow_;
    mergedFirstRow_ = none ? row : std::min(mergedFirstRow_, row);
    mergedLastRow_ = none ? lastRow : std::max(mergedLastRow_, lastRow);
    // Existing cells are flagged here, and AddCell flags those made later. The master gets a
    // record even when blank, while the covered positions need none.
    ForEachCell(row, column, lastRow, lastColumn, [this](int r, int c) { GetCell(r, c)->Merged = 1; });
    AddCell(row, column)->Merged = 1;
}

void TXLSCellHeap::Unmerge(int row, int column)
{
    auto it = masters_.find(Key(row, column));
    if (it == masters_.end())
        return;
    // The area is copied before its entry is erased, because the rows and the flags below still
    // need its size.
    const TXLSMergeArea area = it->second;
    const std::uint32_t master = it->first;
    masters_.erase(it);
    const int lastRow = row + area.MergeRows - 1, lastColumn = column + area.MergeColumns - 1;
    for (int r = row; r <= lastRow; ++r) {
        auto spans = mergedRows_.find(r);
        if (spans == mergedRows_.end())
            continue;
        // Only this master's spans go; a row can also belong to other areas.
        std::erase_if(spans->second, [master](const MergeSpan& s) { return s.master == master; });
        if (spans->second.empty())
            mergedRows_.erase(spans);
    }
    // The row range shrinks just when no area is left. Until then it may be too wide, which costs
    // MergedTo a lookup but gives no wrong answer.
    if (mergedRows_.empty()) {
        mergedFirstRow_ = 0;
        mergedLastRow_ = -1;
    }
    ForEachCell(row, column, lastRow, lastColumn, [this](int r, int c) { GetCell(r, c)->Merged = 0; });
}

const std::uint32_t* TXLSCellHeap::MergedTo(int row, int column) const
{
    if (row < mergedFirstRow_ || row > mergedLastRow_)
        return nullptr;
    const auto spans = mergedRows_.find(row);
    if (spans == mergedRows_.end())
        return nullptr;
    // Searched from the newest span back, so where areas overlap the later merge wins. The pointer
    // returned is into the row's list and lasts only until the merges change.
    for (auto s = spans->second.rbegin(); s != spans->second.rend(); ++s)
        if (s->first <= column && column <= s->last)
            return &s->master;
    return nullptr;
}

// Answers for the master's own position alone; for a covered cell use MergeMasterOf.
const TXLSMergeArea* TXLSCellHeap::MergeAreaOf(int row, int column) const
{
    if (masters_.empty())
        return nullptr;
    auto it = masters_.find(Key(row, column));
    return it == masters_.end() ? nullptr : &it->second;
}

const TXLSMergeArea* TXLSCellHeap::MergeMasterOf(int row, int column) const
{
    const std::uint32_t* master = MergedTo(row, column);
    if (!master)
        return nullptr;
    const auto it = masters_.find(*master);
    return it == masters_.end() ? nullptr : &it->second;
}

namespace {

bool isHiddenMergedCell(const TXLSCellRef* cell, const IXLSWorksheet* sheet, int row, int column)
{
    // A cell covered by a merged area, as opposed to its master. Such cells read as null and
    // ignore writes.
    return cell->Merged && !sheet->CellHeap().IsMergeMaster(row, column);
}

} // namespace

// Clears the old string or formula first and then stores by the type of the value. The cell must
// be the record at (row, column), since formulas are found by position and not through the
// pointer.
void SetCellValue(TXLSCellRef* cell, IXLSWorksheet* sheet, int row, int column, const Variant& value)
{
    if (!cell || isHiddenMergedCell(cell, sheet, row, column))
        return;
    sheet->Workbook()->NextCalcId();
    if (cell->CellType == cellString) {
        if (cell->StringIndex > 0)
            sheet->Strings().Release(cell->StringIndex);
        // The reference has been given back, so the record must no longer name the string.
        cell->StringIndex = -1;
        cell->CellType = cellBlank;
    } else if (cell->CellType == cellFormula) {
        sheet->RemoveCellFormula(row, column);
        cell->CellType = cellBlank;
    }
    switch (value.type()) {
    case Variant::Type::Empty:
    case Variant::Type::Null:
        cell->CellType = cellBlank;
        cell->Value = 0;
        break;
    case Variant::Type::Integer:
    case Variant::Type::Double:
        cell->CellType = cellNumber;
        cell->Value = value.asDouble();
        break;
    case Variant::Type::Date:
        cell->CellType = cellDate;
        cell->Value = DateToSerial(value.asDouble());
        break;
    case Variant::Type::Boolean:
        cell->CellType = cellBoolean;
        cell->Value = value.asBoolean() ? 1 : 0;
        break;
    case Variant::Type::Error: {
        // an unknown code makes the cell blank
        const bool known = IsErrorCode(value.errorCode());
        cell->CellType = known ? cellError : cellBlank;
        cell->Value = known ? value.errorCode() : 0;
        break;
    }
    case Variant::Type::String: {
        std::u16string text = value.asString();
        if (text.empty()) {
            cell->CellType = cellBlank;
            cell->Value = 0;
            break;
        }
        // A text starting with "=" is tried as a formula, compiled without the sign. If that gives
        // nothing, the whole text, sign included, is stored as a string.
        if (text[0] == u'=') {
            auto formula = sheet->Workbook()->Formulas().CompileFormula(
                std::u16string_view(text).substr(1), static_cast<std::int32_t>(sheet->SheetId()));
            if (formula) {
                sheet->SetCellFormula(row, column, std::move(formula));
                break;
            }
        } else if (text[0] == u'\'') {
            // A leading apostrophe forces text and is not stored: "'=1" becomes the string "=1".
            text.erase(0, 1);
        }
        // A line break turns on wrapping. The last argument is true where the cell has a format of
        // its own, false where the format in force is the starting point.
        if (text.find(u'\n') != std::u16string::npos) {
            TXLSXFList& xfs = sheet->XFList();
            if (cell->XFIndex > 0)
                cell->XFIndex = xfs.SetWrapText(cell->XFIndex, true, true);
            else
                cell->XFIndex = xfs.SetWrapText(sheet->GetCellXF(row, column), true, false);
        }
        cell->StringIndex = sheet->Strings().AddString(text);
        cell->CellType = cellString;
        break;
    }
    case Variant::Type::Array:
        break;
    }
}

namespace {

// The cell to store a read value in directly, or nullptr where SetCellValue must decide (a cell
// with a value or formula to replace, or a merged one).
TXLSCellRef* freshReadCell(IXLSWorksheet* sheet, int row, int column)
{
    // AddCell also creates the record, so in either case the cell exists afterwards.
    TXLSCellRef* cell = sheet->CellHeap().AddCell(row, column);
    return cell && cell->CellType == cellBlank && !cell->Merged ? cell : nullptr;
}

void setReadXF(IXLSWorksheet* sheet, TXLSCellRef* cell, std::int32_t xf)
{
    sheet->XFList().MoveRef(cell->XFIndex > 0 ? cell->XFIndex : 0, xf);
    cell->XFIndex = xf;
}

} // namespace

// Stores a number while a file is read, skipping the general path where the cell is blank. Where
// something has to be replaced, the sheet's own setters do the work.
void StoreReadNumber(IXLSWorksheet* sheet, int row, int column, double value, std::int32_t xf)
{
    if (TXLSCellRef* cell = freshReadCell(sheet, row, column)) {
        cell->CellType = cellNumber;
        cell->Value = value;
        setReadXF(sheet, cell, xf);
        return;
    }
    sheet->SetValue(row, column, Variant(value));
    sheet->SetCellXF(row, column, xf);
}

void StoreReadText(IXLSWorksheet* sheet, int row, int column, const std::u16string& text, std::int32_t xf)
{
    // An empty text or one with a line break takes the general path, which also deals with
    // wrapping.
    if (!text.empty() && text.find(u'\n') == std::u16string::npos) {
        if (TXLSCellRef* cell = freshReadCell(sheet, row, column)) {
            cell->StringIndex = sheet->Strings().AddString(text);
            cell->CellType = cellString;
            setReadXF(sheet, cell, xf);
            return;
        }
    }
    // The apostrophe keeps a text such as "=A1" from being compiled. The format is set after the
    // value, so that the one read wins over a change made for wrapping.
    sheet->SetValue(row, column, Variant(u"'" + text));
    sheet->SetCellXF(row, column, xf);
}

void StoreReadSharedText(IXLSWorksheet* sheet, int row, int column, std::int32_t id, std::int32_t xf)
{
    if (TXLSCellRef* cell = freshReadCell(sheet, row, column)) {
        // Adds a use of a string already in the table, with 0 as the old id since the cell had
        // none. The text itself is not looked up.
        sheet->Strings().Reassign(0, id);
        cell->StringIndex = id;
        cell->CellType = cellString;
        setReadXF(sheet, cell, xf);
        return;
    }
    StoreReadText(sheet, row, column, sheet->Strings().GetString(id), xf);
}

// Gives the cell's value, calculating a formula when needed, and xlsOK or xlsFail. Empty and
// covered cells count as success with null, so failure points to a formula without an entry, a
// failed calculation or an unknown cell type.
int GetCellValue(const TXLSCellRef* cell, IXLSWorksheet* sheet, int row, int column, Variant& value)
{
    if (!cell || isHiddenMergedCell(cell, sheet, row, column)) {
        value = Variant::null();
        return xlsOK;
    }
    switch (cell->CellType) {
    case cellBlank:
        value = Variant::null();
        return xlsOK;
    case cellString:
        value = Variant(sheet->Strings().GetString(cell->StringIndex));
        return xlsOK;
    case cellNumber:
        value = Variant(cell->Value);
        return xlsOK;
    case cellDate:
        value = Variant::date(cell->Value);
        return xlsOK;
    case cellBoolean:
        value = Variant(cell->Value > 0);
        return xlsOK;
    case cellError:
        value = Variant::error(static_cast<std::int32_t>(cell->Value));
        return xlsOK;
    case cellFormula:
        if (TXLSCompiledFormula* formula = sheet->GetCellFormula(row, column)) {
            // tokens kept as read that do not decode, or that could not follow an edit: the
            // result known for them
            if (!formula->arrayLink && !formula->Tree()) {
                value = formula->lastValue;
                return xlsOK;
            }
            // The calculation sets the value and its result is passed on, so a caller that needs a
            // defined value after a failure uses GetCellValueOrNull.
            return sheet->Workbook()->CalculateFormula(sheet->Index(), row, column, *formula, value);
        }
        value = Variant::null();
        return xlsFail;
    default:
        return xlsFail;
    }
}

void GetCellValueOrNull(const TXLSCellRef* cell, IXLSWorksheet* sheet, int row, int column, Variant& value)
{
    if (GetCellValue(cell, sheet, row, column, value) != 1)
        value = Variant::null();
}

bool IsFormulaCell(const TXLSCellRef* cell, const IXLSWorksheet* sheet, int row, int column)
{
    return cell && cell->CellType == cellFormula && !isHiddenMergedCell(cell, sheet, row, column);
}

// Gives the text of a formula, as it would be edited, where GetCellValue gives its result. Other
// cells give their plain value, and a formula without text gives null.
void GetCellFormulaValue(const TXLSCellRef* cell, IXLSWorksheet* sheet, int row, int column, Variant& value)
{
    if (!IsFormulaCell(cell, sheet, row, column)) {
        GetCellValueOrNull(cell, sheet, row, column, value);
        return;
    }
    // Declared out here so that a formula placed in it for this call lives until the text has been
    // made.
    std::unique_ptr<TXLSCompiledFormula> made;
    const TXLSCompiledFormula* formula = sheet->ViewCellFormula(row, column, made);
    if (formula && formula->arrayLink && !formula->arrayLink->master) {
        // A cell of an array formula shows its master's text, found through the sheet so that a
        // master that is gone gives no text.
        const TXLSArrayFormula& link = *formula->arrayLink;
        formula = sheet->GetCellFormula(link.masterRow, link.masterColumn);
        if (!formula || !formula->arrayLink || !formula->arrayLink->master)
            formula = nullptr;
    }
    const std::u16string text = formula && sheet->Workbook()
                                    ? sheet->Workbook()->Calculator().GetFormulaText(*formula, row, column)
                                    : std::u16string();
    value = text.empty() ? Variant::null() : Variant(text);
}

namespace {

bool insideSheet(int row, int column)
{
    return row >= 0 && row <= 65535 && column >= 0 && column <= 255;
}

// Gives a cell the number format of a text, through its own XF or the one in force.
void setCellNumberFormat(IXLSWorksheet* sheet, int row, int column, const std::u16string& text)
{
    // Creates the record if there is none, because the new format index needs a place.
    TXLSCellRef* cell = sheet->CellHeap().AddCell(row, column);
    if (!cell)
        return;
    TXLSXFList& xfs = sheet->XFList();
    if (cell->XFIndex > 0)
        cell->XFIndex = xfs.SetNumberFormat(cell->XFIndex, text, true);
    else
        cell->XFIndex = xfs.SetNumberFormat(sheet->GetCellXF(row, column), text, false);
}

// The cell's note, nullptr when the sheet has none there.
const TXLSComment* findNote(const IXLSWorksheet* sheet, int row, int column)
{
    TMsoDrawing* drawing = sheet->DrawingIfAny();
    return drawing ? drawing->Comments().Find(row, column) : nullptr;
}

void removeNote(IXLSWorksheet* sheet, int row, int column)
{
    if (TMsoDrawing* drawing = sheet->DrawingIfAny())
        drawing->Comments().Delete(row, column);
}

} // namespace

// Clears the parts named by the bits for one cell. applyKind tells whether the cells, whole rows
// or whole columns are being cleared, which matters only where no record exists.
void ClearCell(IXLSWorksheet* sheet, int row, int column, int applyKind, int parts)
{
    if (!sheet || !insideSheet(row, column))
        return;
    if (parts & cellPartNotes)
        removeNote(sheet, row, column);
    TXLSCellHeap& heap = sheet->CellHeap();
    TXLSXFList& xfs = sheet->XFList();
    if (TXLSCellRef* cell = heap.GetCell(row, column)) {
        // The area is dissolved before its master's record goes; otherwise it would stay without a
        // cell.
        if (AllCellParts(parts)) {
            if (heap.IsMergeMaster(row, column))
                heap.Unmerge(row, column);
            heap.RemoveCell(row, column);
            return;
        }
        if (parts & cellPartFormats) {
            // The use of the old format is given back before the index is lost. Merging counts as
            // formatting, so it goes too.
            xfs.MoveRef(cell->XFIndex > 0 ? cell->XFIndex : 0, 0);
            cell->XFIndex = 0;
            if (heap.IsMergeMaster(row, column))
                heap.Unmerge(row, column);
        } else if ((parts & cellPartNumberFormat) &&
                   xfs.GetFormatText(sheet->GetCellXF(row, column)) != u"General") {
            setCellNumberFormat(sheet, row, column, u"General");
        }
        // Comes after the formats, as a covered cell whose area was just dissolved through its
        // master can take the write.
        if (parts & cellPartContents)
            SetCellValue(cell, sheet, row, column, Variant::null());
        return;
    }
    if (!(parts & cellPartFormats))
        return;
    // Without a record, a blank one with no format hides a row or column format where it would show.
    const std::int32_t rowXF = sheet->RowXF(row);
    const TXLSColumnInfo* columnInfo = sheet->ColumnInfo().Get(column);
    const std::int32_t columnXF = columnInfo ? columnInfo->xf : 0;
    bool blank;
    // For single cells, a row without a format and a column with one other than xfDefaultCell
    // gives a blank with format 0, which hides the column's. When rows are cleared just the
    // column's format can still show, and when columns are cleared just the row's.
    if (applyKind == cellApplyRows)
        blank = rowXF <= 0 && columnXF > 0 && columnXF != xfDefaultCell;
    else if (applyKind == cellApplyColumns)
        blank = rowXF > 0 && rowXF != sheet->ColumnXF(column);
    else
        blank = rowXF > 0 ? rowXF != xfDefaultCell : columnXF > 0 && columnXF != xfDefaultCell;
    if (blank)
        sheet->SetCellXF(row, column, 0);
}

// Copies the chosen parts of one cell in a fixed order: number format, contents, formats, notes.
// Within one workbook string and format indexes can be shared; between workbooks they mean
// nothing, so values and format descriptions are carried over instead.
void CopyCell(IXLSWorksheet* source, int sourceRow, int sourceColumn, int parts, IXLSWorksheet* target,
              int targetRow, int targetColumn)
{
    if (!source || !target || !insideSheet(targetRow, targetColumn))
        return;
    // A source outside the sheet acts as an empty cell, so the same parts of the target are
    // cleared.
    if (!insideSheet(sourceRow, sourceColumn)) {
        ClearCell(target, targetRow, targetColumn, cellApplyCells, parts);
        return;
    }
    if (source == target && sourceRow == targetRow && sourceColumn == targetColumn)
        return;
    const bool sameBook = source->Workbook() == target->Workbook();
    TXLSCellHeap& targetHeap = target->CellHeap();
    const TXLSCellRef* from = source->CellHeap().GetCell(sourceRow, sourceColumn);

    // Copying the full format brings the number format with it, so this step is for the number
    // format alone.
    if ((parts & cellPartNumberFormat) && !(parts & cellPartFormats)) {
        const std::u16string text =
            source->XFList().GetFormatText(source->GetCellXF(sourceRow, sourceColumn));
        if (target->XFList().GetFormatText(target->GetCellXF(targetRow, targetColumn)) != text)
            setCellNumberFormat(target, targetRow, targetColumn, text);
    }

    if (parts & cellPartContents) {
        target->Workbook()->NextCalcId();
        if (from) {
            // Adding a cell does not move existing segments, so from stays valid even when both
            // cells are in the same heap.
            TXLSCellRef* to = targetHeap.AddCell(targetRow, targetColumn);
            if (sameBook) {
                // An id of 0 stands for no string. One call gives back the target's old string and
                // counts the new one, before the ids in the record change.
                const std::int32_t oldId = to->CellType == cellString ? to->StringIndex : 0;
                const std::int32_t newId = from->CellType == cellString ? from->StringIndex : 0;
                if (oldId > 0 || newId > 0)
                    target->Strings().Reassign(oldId, newId);
                if (to->CellType == cellFormula)
                    target->RemoveCellFormula(targetRow, targetColumn);
                if (from->CellType == cellFormula) {
                    // the entry of the source's formula is the source's own: the copy gets a new one
                    to->CellType = cellBlank;
                    to->Value = 0;
                    if (const TXLSCompiledFormula* formula = source->GetCellFormula(sourceRow, sourceColumn)) {
                        // References follow the distance of the copy: from row 2 to row 5 the row
                        // offset is 3.
                        auto copy = formula->CloneOffset(targetRow - sourceRow, targetColumn - sourceColumn);
                        // tokens that cannot follow the copy leave the copy the value they showed
                        if (copy->Tree() || copy->HasKept())
                            target->SetCellFormula(targetRow, targetColumn, std::move(copy));
                        else
                            SetCellValue(to, target, targetRow, targetColumn, formula->lastValue);
                    }
                } else {
                    to->Value = from->Value; // the string id shares the value's place
                    to->CellType = from->CellType;
                }
            } else {
                // Between workbooks a formula arrives as its result, because GetCellValueOrNull
                // calculates it.
                Variant value;
                GetCellValueOrNull(from, source, sourceRow, sourceColumn, value);
                SetCellValue(to, target, targetRow, targetColumn, value);
            }
        } else if (TXLSCellRef* to = targetHeap.GetCell(targetRow, targetColumn)) {
            // The source has no record, so the target loses its content. Its record goes too if it
            // is merged, or if a full copy would leave a blank that looks like the source.
            SetCellValue(to, target, targetRow, targetColumn, Variant::null());
            const bool sameFormat =
                target->GetCellXF(targetRow, targetColumn) == source->GetCellXF(sourceRow, sourceColumn);
            if (to->Merged || (AllCellParts(parts) && sameBook && sameFormat)) {
                if (targetHeap.IsMergeMaster(targetRow, targetColumn))
                    targetHeap.Unmerge(targetRow, targetColumn);
                targetHeap.RemoveCell(targetRow, targetColumn);
            }
        }
    }

    if (parts & cellPartFormats) {
        // Merging travels with the format: the target's own area is dissolved, and if the source
        // is a master an area of the same size is set up at the target.
        if (targetHeap.IsMergeMaster(targetRow, targetColumn))
            targetHeap.Unmerge(targetRow, targetColumn);
        if (const TXLSMergeArea* area = source->CellHeap().MergeAreaOf(sourceRow, sourceColumn))
            targetHeap.Merge(targetRow, targetColumn, area->MergeRows, area->MergeColumns);
        const std::int32_t sourceXF = source->GetCellXF(sourceRow, sourceColumn);
        if (sameBook) {
            if (target->GetCellXF(targetRow, targetColumn) != sourceXF)
                target->SetCellXF(targetRow, targetColumn, sourceXF);
        } else {
            // The format's description is looked up, or added, in the target workbook's list.
            const std::int32_t xf = target->XFList().ImportXF(source->XFList().ExportXF(sourceXF));
            TXLSCellRef* to = targetHeap.AddCell(targetRow, targetColumn);
            // Gives back the use of the old format only; the index from ImportXF is stored as it
            // comes, without a further MoveRef.
            target->XFList().MoveRef(to->XFIndex > 0 ? to->XFIndex : 0, 0);
            to->XFIndex = xf;
        }
    }

    if (parts & cellPartNotes) {
        if (const TXLSComment* note = findNote(source, sourceRow, sourceColumn)) {
            // Text and author are copied before the target's note is added, since both cells can
            // be on one sheet and an insertion may disturb the source note.
            const std::u16string text = note->GetText(), author = note->GetAuthor();
            TMsoDrawing* drawing = target->Drawing();
            if (TXLSComment* copy =
                    drawing ? drawing->Comments().FindOrAdd(targetRow, targetColumn) : nullptr) {
                copy->SetText(text);
                copy->SetAuthor(author);
            }
        } else {
            // A source without a note removes the target's, so that the copy matches the source.
            removeNote(target, targetRow, targetColumn);
        }
    }
}
