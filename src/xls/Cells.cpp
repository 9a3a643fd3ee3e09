/*
 * Keeps a sheet's cells in a sparse table of pages (256 rows) and blocks (128 columns), carved
 * from large chunks, and converts between cells and Variants. Adding a cell widens the used range
 * held here and in the sheet's row info; taking one away narrows both. Cells own counted
 * references to shared strings and formats: RemoveCell gives them back, while DetachCell leaves
 * the counts as they are. Merged areas live in two maps beside the cells, and a covered cell
 * neither takes nor shows a value.
 */
#include "xls/Cells.h"

#include "xls/SST.h"
#include "xls/Workbook.h"
#include "xls/Worksheet.h"
#include "xls/XF.h"

#include <cstdlib>
#include <new>
#include <type_traits>

#include <sys/mman.h>

TXLSCellHeap::~TXLSCellHeap()
{
    // String cells give their shared-string references back.
    if (sheet_ && sheet_->Workbook()) {
        TXLSStringTable& strings = sheet_->Strings();
        for (Page* page : pages_) {
            if (!page)
                continue;
            for (auto& row : page->rows) {
                for (Block* block : row.blocks) {
                    if (!block)
                        continue;
                    for (auto& cell : block->cells) {
                        if (cell.Present && cell.CellType == cellString && cell.StringIndex > 0)
                            strings.Release(cell.StringIndex);
                    }
                }
            }
        }
    }
    // Last, because the loop above still reads pages and blocks lying in these chunks. Allocate
    // admits only trivially destructible types, so no destructors need to run.
    for (void* chunk : chunks_)
        std::free(chunk);
}

namespace {

constexpr std::size_t firstChunk = 64 * 1024;
constexpr std::size_t hugeChunk = 2 * 1024 * 1024;

} // namespace

// Cuts the next object from the current chunk and starts a new one when the rest is too small;
// that rest stays unused. The rounded size of T must fit into the 64 KiB first chunk, since the
// room is not checked again. Chunks never move, so pointers to slots stay valid.
template <class T> T* TXLSCellHeap::Allocate()
{
    static_assert(std::is_trivially_destructible_v<T>);
    // Rounds up to a multiple of 64, so 100 bytes take 128 and 128 stay 128. As chunks are aligned
    // to 4096 bytes or more, each object starts on a 64-byte boundary.
    constexpr std::size_t size = (sizeof(T) + 63) & ~std::size_t{63};
    if (size > left_) {
        // A small first chunk for small sheets; then large ones that the system may back with huge
        // pages, which saves most of the page faults of a large sheet.
        const std::size_t chunk = chunks_.empty() ? firstChunk : hugeChunk;
        void* memory = std::aligned_alloc(chunk == hugeChunk ? hugeChunk : 4096, chunk);
        if (!memory)
            throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
        if (chunk == hugeChunk)
            madvise(memory, chunk, MADV_HUGEPAGE);
#endif
        chunks_.push_back(memory);
        next_ = static_cast<unsigned char*>(memory);
        left_ = chunk;
    }
    T* object = new (next_) T();
    next_ += size;
    left_ -= size;
    return object;
}

// Finds the place of a cell and creates its page and block on first use. Row 300, column 200 is
// page 1, row 44, block 1, cell 72. The range is not checked, so callers must have limited row to
// 65535 and column to 255.
TXLSCellRef* TXLSCellHeap::Slot(int row, int column)
{
    Page*& page = pages_[row >> 8];
    if (!page)
        page = Allocate<Page>();
    Block*& block = page->rows[row & 255].blocks[column >> 7];
    if (!block)
        block = Allocate<Block>();
    return &block->cells[column & 127];
}

void TXLSCellHeap::ExtendBounds(int row, int column)
{
    // A count of 0 marks the empty range: the first cell sets both ends. With rows 5 to 9 in use,
    // row 3 gives minRow_ 3 and a count of 9 - 3 + 1 = 7.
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
    if (column < minColumn_ || columnCount_ == 0) {
        if (columnCount_ == 0)
            maxColumn_ = column;
        minColumn_ = column;
        columnCount_ = maxColumn_ - column + 1;
    }
    if (column > maxColumn_ || columnCount_ == 0) {
        maxColumn_ = column;
        columnCount_ = column - minColumn_ + 1;
    }
    if (!sheet_)
        return;
    TXLSRowInfo* info = sheet_->RowInfo().GetOrAddRowInfo(row);
    if (info->FirstColumn < 0 || info->FirstColumn > column)
        info->FirstColumn = column;
    if (info->LastColumn < column)
        info->LastColumn = column;
}

TXLSCellRef* TXLSCellHeap::AddCell(int row, int column)
{
    if (row < 0 || row > 65535 || column < 0 || column > 255)
        return nullptr;
    TXLSCellRef* cell = Slot(row, column);
    if (cell->Present)
        return cell;
    const std::int32_t xf = sheet_ ? sheet_->GetCellXF(row, column) : 0;
    *cell = TXLSCellRef{};
    cell->Present = 1;
    // A new cell inherits the format valid at its place and takes a reference on it, which
    // ReleaseContent later gives back.
    if (xf > 0) {
        cell->XFIndex = xf;
        sheet_->XFList().MoveRef(0, xf);
    }
    // Merge flags only cells that exist at the time, so a cell added later into a merged area gets
    // its flag here.
    if (!mergedTo_.empty() && mergedTo_.count(Key(row, column)))
        cell->Merged = 1;
    ExtendBounds(row, column);
    return cell;
}

// Copies a ready record into place without taking references: those on its string and format must
// already be held and now belong to the cell. An old cell is removed first, which gives its own
// references back.
void TXLSCellHeap::PutCell(int row, int column, const TXLSCellRef& record)
{
    if (row < 0 || row > 65535 || column < 0 || column > 255)
        return;
    if (GetCell(row, column))
        RemoveCell(row, column);
    TXLSCellRef* cell = Slot(row, column);
    *cell = record;
    cell->Present = 1;
    ExtendBounds(row, column);
}

void TXLSCellHeap::ReleaseContent(TXLSCellRef& cell)
{
    if (cell.CellType == cellString && cell.StringIndex > 0 && sheet_)
        sheet_->Strings().Release(cell.StringIndex);
    if (cell.XFIndex > 0 && sheet_)
        sheet_->XFList().MoveRef(cell.XFIndex, 0);
}

void TXLSCellHeap::RemoveCell(int row, int column)
{
    TXLSCellRef* cell = GetCell(row, column);
    if (!cell)
        return;
    ReleaseContent(*cell);
    *cell = TXLSCellRef{};
    ShrinkBounds(row, column);
}

// Clears the cell without touching the reference counts, for a record that was copied elsewhere
// and goes on owning them; the counterpart of PutCell.
void TXLSCellHeap::DetachCell(int row, int column)
{
    TXLSCellRef* cell = GetCell(row, column);
    if (!cell)
        return;
    *cell = TXLSCellRef{};
    ShrinkBounds(row, column);
}

// Narrows the row's column span first, then the sheet's row range, then its column range, since
// each step reads what the one before has settled. Without a sheet there is no row info and the
// range stays as it was.
void TXLSCellHeap::ShrinkBounds(int row, int column)
{
    if (!sheet_)
        return;
    TXLSRowInfoList& rows = sheet_->RowInfo();
    TXLSRowInfo* info = rows.Get(row);
    bool rowEmpty = false;
    if (info) {
        if (info->FirstColumn == column && info->LastColumn == column) {
            rowEmpty = true;
            if (rows.RowMatchesDefault(*info)) {
                rows.RemoveRowInfo(row);
            } else {
                info->FirstColumn = -1;
                info->LastColumn = -1;
            }
        } else if (info->FirstColumn == column) {
            int c = column + 1;
            // The row's last column holds a cell, so the search can stop there untested: cells in
            // columns 2, 7 and 9 without 2 give first column 7.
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
    auto rowStart = [&](int r) {
        const TXLSRowInfo* e = rows.Get(r);
        return e ? e->FirstColumn : -1;
    };
    if (rowEmpty && rowCount_ > 0) {
        if (row == minRow_ && row == maxRow_) {
            minRow_ = maxRow_ = rowCount_ = 0;
            minColumn_ = maxColumn_ = columnCount_ = 0;
            return;
        }
        if (row == minRow_) {
            int r = row + 1;
            while (r < maxRow_ && rowStart(r) < 0)
                ++r;
            minRow_ = r;
        } else if (row == maxRow_) {
            int r = row - 1;
            while (r > minRow_ && rowStart(r) < 0)
                --r;
            maxRow_ = r;
        }
        rowCount_ = maxRow_ - minRow_ + 1;
    }
    if (column == minColumn_) {
        // 256 lies past the last column and means nothing found. Another row that starts at the
        // same column ends the search, as the minimum then stays.
        int best = 256;
        for (int r = minRow_; r <= maxRow_; ++r) {
            const int first = rowStart(r);
            if (first >= 0 && first < best) {
                best = first;
                if (best == column)
                    break;
            }
        }
        if (best < 256)
            minColumn_ = best;
    }
    if (column == maxColumn_) {
        int best = -1;
        for (int r = minRow_; r <= maxRow_; ++r) {
            const TXLSRowInfo* e = rows.Get(r);
            if (e && e->FirstColumn >= 0 && e->LastColumn > best) {
                best = e->LastColumn;
                if (best == column)
                    break;
            }
        }
        if (best >= 0)
            maxColumn_ = best;
    }
    columnCount_ = maxColumn_ - minColumn_ + 1;
}

// Records the area under its upper left cell in masters_ and points each covered place, master
// included, to that key in mergedTo_. Merge(2, 1, 2, 3) gives one area and six entries. An area
// reaching beyond the sheet is ignored.
void TXLSCellHeap::Merge(int row, int column, int rows, int columns)
{
    if (row < 0 || column < 0 || rows < 1 || columns < 1 || row + rows - 1 > 65535 ||
        column + columns - 1 > 255)
        return;
    TXLSMergeArea area;
    area.MasterRow = static_cast<std::uint16_t>(row);
    area.MasterColumn = static_cast<std::uint8_t>(column);
    area.MergeRows = static_cast<std::int16_t>(rows > 32767 ? 32767 : rows);
    area.MergeColumns = static_cast<std::uint16_t>(columns);
    const std::uint32_t master = Key(row, column);
    masters_[master] = area;
    for (int r = row; r < row + rows; ++r) {
        for (int c = column; c < column + columns; ++c) {
            mergedTo_[Key(r, c)] = master;
            if (TXLSCellRef* cell = GetCell(r, c))
                cell->Merged = 1;
        }
    }
    AddCell(row, column)->Merged = 1;
}

// Works only from the master's own position; for another place in the area it does nothing. The
// cells stay, with only the flag cleared.
void TXLSCellHeap::Unmerge(int row, int column)
{
    auto it = masters_.find(Key(row, column));
    if (it == masters_.end())
        return;
    const TXLSMergeArea area = it->second;
    masters_.erase(it);
    for (int r = row; r < row + area.MergeRows; ++r) {
        for (int c = column; c < column + area.MergeColumns; ++c) {
            mergedTo_.erase(Key(r, c));
            if (TXLSCellRef* cell = GetCell(r, c))
                cell->Merged = 0;
        }
    }
}

const TXLSMergeArea* TXLSCellHeap::MergeAreaOf(int row, int column) const
{
    if (masters_.empty())
        return nullptr;
    auto it = masters_.find(Key(row, column));
    return it == masters_.end() ? nullptr : &it->second;
}

const TXLSMergeArea* TXLSCellHeap::MergeMasterOf(int row, int column) const
{
    if (mergedTo_.empty())
        return nullptr;
    auto it = mergedTo_.find(Key(row, column));
    if (it == mergedTo_.end())
        return nullptr;
    return &masters_.at(it->second);
}

// Days before 1 March 1900 differ by one between the two counts, since the sheet's calendar has a
// 29 February 1900: date 60 (28 February) becomes serial 59, and 61 stays 61.
double DateToSerial(double date)
{
    return date >= 1 && date < 61 ? date - 1 : date;
}

// Reverses DateToSerial: serial 59 becomes date 60. Serial 60, the day that never was, stays 60
// and so falls on 28 February.
Variant SerialToDate(double serial)
{
    return Variant::date(serial >= 0 && serial < 60 ? serial + 1 : serial);
}

namespace {

bool isHiddenMergedCell(const TXLSCellRef* cell, const IXLSWorksheet* sheet, int row, int column)
{
    return cell->Merged && !sheet->CellHeap().IsMergeMaster(row, column);
}

} // namespace

// Drops old text or formula content first, then stores by the type of value. The format stays,
// except that text with a line feed switches wrapping on. A null cell or one covered by a merged
// area is left alone.
void SetCellValue(TXLSCellRef* cell, IXLSWorksheet* sheet, int row, int column, const Variant& value)
{
    if (!cell || isHiddenMergedCell(cell, sheet, row, column))
        return;
    if (cell->CellType == cellString) {
        if (cell->StringIndex > 0)
            sheet->Strings().Release(cell->StringIndex);
        // Cleared so that the reference just released cannot be given back twice.
        cell->StringIndex = -1;
        cell->CellType = cellBlank;
    } else if (cell->CellType == cellFormula) {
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
    case Variant::Type::String: {
        std::u16string text = value.asString();
        if (text.empty()) {
            cell->CellType = cellBlank;
            cell->Value = 0;
            break;
        }
        // One leading apostrophe only marks the entry as text: '007 is stored as 007.
        if (text[0] == u'\'')
            text.erase(0, 1);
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

// Returns 1 with value set, or -1 with value untouched for a type without a case here, such as a
// formula. Null stands for missing, blank and covered cells alike.
int GetCellValue(const TXLSCellRef* cell, IXLSWorksheet* sheet, int row, int column, Variant& value)
{
    if (!cell || isHiddenMergedCell(cell, sheet, row, column)) {
        value = Variant::null();
        return 1;
    }
    switch (cell->CellType) {
    case cellBlank:
        value = Variant::null();
        return 1;
    case cellString:
        value = Variant(sheet->Strings().GetString(cell->StringIndex));
        return 1;
    case cellNumber:
        value = Variant(cell->Value);
        return 1;
    case cellDate:
        value = Variant::date(cell->Value);
        return 1;
    case cellBoolean:
        value = Variant(cell->Value > 0);
        return 1;
    default:
        return -1;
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
