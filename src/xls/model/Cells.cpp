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

#include <sys/mman.h>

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
    for (const Chunk& chunk : chunks_)
        munmap(chunk.memory, chunk.size);
}

namespace {

constexpr std::size_t firstChunk = 16 * 1024;
constexpr std::size_t largeChunk = 1024 * 1024;
// A new segment holds at least this many columns, so a row filled column by column stays a
// short chain.
constexpr int minSegment = 4;

} // namespace

void* TXLSCellHeap::Allocate(std::size_t size)
{
    size = (size + 15) & ~std::size_t{15};
    if (size > left_) {
        // A small first chunk for small sheets, then larger ones.
        const std::size_t chunk = std::max(size, chunks_.empty() ? firstChunk : largeChunk);
        // Populated at once: one call instead of a page fault for every page.
        void* memory =
            mmap(nullptr, chunk, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (memory == MAP_FAILED)
            throw std::bad_alloc();
        chunks_.push_back({memory, chunk});
        next_ = static_cast<unsigned char*>(memory);
        left_ = chunk;
    }
    void* object = next_;
    next_ += size;
    left_ -= size;
    return object;
}

TXLSCellRef* TXLSCellHeap::Slot(int row, int column, int lastColumn)
{
    Page*& page = pages_[row >> 8];
    if (!page)
        page = new (Allocate(sizeof(Page))) Page{};
    Segment** link = &page->rows[row & 255];
    while (*link && (*link)->first + (*link)->count <= column)
        link = &(*link)->next;
    Segment* after = *link;
    if (after && after->first <= column)
        return &after->cells()[column - after->first];
    // A new segment from the column to the last column wanted, short of the next segment.
    if (lastColumn < 0)
        lastColumn = rowCount_ > 0 ? maxColumn_ : -1;
    int end = std::max(column + minSegment, lastColumn + 1);
    end = std::min(end, after ? int{after->first} : 256);
    const auto count = static_cast<std::size_t>(end - column);
    void* memory = Allocate(sizeof(Segment) + count * sizeof(TXLSCellRef));
    auto* segment =
        new (memory) Segment{after, static_cast<std::uint16_t>(column), static_cast<std::uint16_t>(count), 0};
    for (std::size_t i = 0; i < count; ++i)
        new (&segment->cells()[i]) TXLSCellRef();
    *link = segment;
    return segment->cells();
}

void TXLSCellHeap::ExtendBounds(int row, int firstColumn, int lastColumn)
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
    if (!sheet_)
        return;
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
    TXLSCellRef* cell = Slot(row, column);
    if (cell->Present)
        return cell;
    const std::int32_t xf = sheet_ ? sheet_->GetCellXF(row, column) : 0;
    *cell = TXLSCellRef{};
    cell->Present = 1;
    Count(row, column, 1);
    if (xf > 0) {
        cell->XFIndex = xf;
        sheet_->XFList().MoveRef(0, xf);
    }
    if (MergedTo(row, column))
        cell->Merged = 1;
    ExtendBounds(row, column);
    return cell;
}

void TXLSCellHeap::PutCell(int row, int column, const TXLSCellRef& record)
{
    if (row < 0 || row > 65535 || column < 0 || column > 255)
        return;
    if (GetCell(row, column))
        RemoveCell(row, column);
    if (sheet_ && sheet_->Workbook())
        sheet_->Workbook()->NextCalcId();
    TXLSCellRef* cell = Slot(row, column);
    *cell = record;
    cell->Present = 1;
    Count(row, column, 1);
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
    if (sheet_ && sheet_->Workbook())
        sheet_->Workbook()->NextCalcId();
    ReleaseContent(*cell);
    if (cell->CellType == cellFormula && sheet_)
        sheet_->RemoveCellFormula(row, column);
    *cell = TXLSCellRef{};
    Count(row, column, -1);
    ShrinkBounds(row, column);
}

void TXLSCellHeap::DetachCell(int row, int column)
{
    TXLSCellRef* cell = GetCell(row, column);
    if (!cell)
        return;
    *cell = TXLSCellRef{};
    Count(row, column, -1);
    ShrinkBounds(row, column);
}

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
            RowEmptied(row, *info);
        } else if (info->FirstColumn == column) {
            int c = column + 1;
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
        if (row == minRow_ && row == maxRow_) {
            minRow_ = maxRow_ = rowCount_ = 0;
            minColumn_ = maxColumn_ = columnCount_ = 0;
            return;
        }
        if (row == minRow_) {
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
    if (rows.RowMatchesDefault(info)) {
        rows.RemoveRowInfo(row);
    } else {
        info.FirstColumn = -1;
        info.LastColumn = -1;
    }
}

void TXLSCellHeap::ResetRowSpan(int row)
{
    TXLSRowInfo* info = sheet_->RowInfo().Get(row);
    if (!info || info->FirstColumn < 0)
        return;
    if (GetCell(row, info->FirstColumn) && GetCell(row, info->LastColumn))
        return;
    // An edge cell went: one walk along the row's segments finds the new edges, at the cost of the
    // slots the row holds rather than of the columns between its edges.
    int first = -1, last = -1;
    ForEachCell(row, info->FirstColumn, row, info->LastColumn, [&](int, int c) {
        if (first < 0)
            first = c;
        last = c;
    });
    if (first < 0) {
        RowEmptied(row, *info);
    } else {
        info->FirstColumn = first;
        info->LastColumn = last;
    }
}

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
    while (columnCells_[minColumn_] == 0)
        ++minColumn_;
    while (columnCells_[maxColumn_] == 0)
        --maxColumn_;
    columnCount_ = maxColumn_ - minColumn_ + 1;
}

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
    if (sheet_) {
        const TXLSRowInfo* e = sheet_->RowInfo().Get(row);
        return e && e->FirstColumn >= 0;
    }
    bool found = false;
    ForEachCell(row, 0, row, 255, [&](int, int) { found = true; });
    return found;
}

void TXLSCellHeap::MoveCell(int sourceRow, int sourceColumn, int targetRow, int targetColumn, bool keepFormat)
{
    const auto inside = [](int r, int c) { return r >= 0 && r <= 65535 && c >= 0 && c <= 255; };
    if (!sheet_ || !inside(sourceRow, sourceColumn) || !inside(targetRow, targetColumn) ||
        (sourceRow == targetRow && sourceColumn == targetColumn))
        return;
    RemoveCell(targetRow, targetColumn);
    TXLSCellRef* cell = GetCell(sourceRow, sourceColumn);
    if (!cell) {
        if (keepFormat) {
            const std::int32_t xf = sheet_->GetCellXF(sourceRow, sourceColumn);
            if (xf != sheet_->GetCellXF(targetRow, targetColumn))
                sheet_->SetCellXF(targetRow, targetColumn, xf);
        }
        return;
    }
    if (keepFormat && cell->XFIndex <= 0) {
        cell->XFIndex = sheet_->GetCellXF(sourceRow, sourceColumn);
        sheet_->XFList().MoveRef(0, cell->XFIndex);
    }
    if (cell->CellType == cellBlank && !cell->Merged &&
        cell->XFIndex == sheet_->GetCellXF(targetRow, targetColumn)) {
        RemoveCell(sourceRow, sourceColumn);
        return;
    }
    const TXLSCellRef record = *cell;
    PutCell(targetRow, targetColumn, record);
    DetachCell(sourceRow, sourceColumn);
    if (record.CellType == cellFormula)
        sheet_->MoveCellFormula(sourceRow, sourceColumn, targetRow, targetColumn);
    auto master = masters_.find(Key(sourceRow, sourceColumn));
    if (master != masters_.end()) {
        const TXLSMergeArea area = master->second;
        Unmerge(sourceRow, sourceColumn);
        Merge(targetRow, targetColumn, area.MergeRows, area.MergeColumns);
    }
}

void TXLSCellHeap::ShiftCells(bool rows, int from, int to, int delta, int b1, int b2)
{
    // Cells whose target lies outside the sheet stay where they are, as with MoveCell.
    const int lines = rows ? 65535 : 255;
    from = std::max({from, 0, -delta});
    to = std::min({to, lines, lines - delta});
    b1 = std::max(b1, 0);
    b2 = std::min(b2, rows ? 255 : 65535);
    if (!sheet_ || delta == 0 || from > to || b1 > b2)
        return;
    std::vector<std::pair<int, TXLSCellRef>> taken; // column, record
    bool changed = false;
    // The cells of columns c1..c2 of a row are taken out together, then put down at their
    // targets; cells that do not move and lie on a target go first.
    auto moveRow = [&](int row, int c1, int c2, int dRow, int dColumn) {
        taken.clear();
        ForEachCell(row, c1, row, c2, [&](int, int c) { taken.emplace_back(c, *GetCell(row, c)); });
        if (taken.empty())
            return;
        changed = true;
        const int target = row + dRow;
        for (const auto& [column, cell] : taken) {
            if (const int c = column + dColumn; dRow != 0 || c < c1 || c > c2)
                RemoveCell(target, c);
        }
        for (const auto& [column, cell] : taken) {
            *GetCell(row, column) = TXLSCellRef{};
            Count(row, column, -1);
        }
        // Put down left to right, so that new segments span the cells put.
        const int lastTarget = taken.back().first + dColumn;
        int firstPut = 256, lastPut = -1;
        // The targets are empty now: they show their row's format, else their column's.
        const TXLSRowInfo* targetInfo = sheet_->RowInfo().Get(target);
        const bool rowFormat = targetInfo && targetInfo->hasFormat;
        for (auto& [column, cell] : taken) {
            const int c = column + dColumn;
            // A blank cell that would only show the format its target shows anyway goes.
            if (cell.CellType == cellBlank && !cell.Merged &&
                cell.XFIndex == (rowFormat ? targetInfo->xf : sheet_->ColumnXF(c))) {
                ReleaseContent(cell);
                continue;
            }
            *Slot(target, c, lastTarget) = cell;
            Count(target, c, 1);
            firstPut = std::min(firstPut, c);
            lastPut = std::max(lastPut, c);
        }
        // Formulas from the far end, so that none lands on one not yet moved.
        for (std::size_t i = 0; i < taken.size(); ++i) {
            const auto& [column, cell] = taken[dColumn > 0 ? taken.size() - 1 - i : i];
            if (cell.CellType == cellFormula)
                sheet_->MoveCellFormula(row, column, target, column + dColumn);
        }
        if (lastPut >= 0) {
            ExtendBounds(target, firstPut, lastPut);
        }
        ResetRowSpan(row);
    };
    if (rows) {
        const int start = delta > 0 ? to : from, last = delta > 0 ? from : to, step = delta > 0 ? -1 : 1;
        for (int r = UsedRow(start, step, last); r >= 0; r = UsedRow(r + step, step, last))
            moveRow(r, b1, b2, delta, 0);
    } else {
        for (int r = UsedRow(b1, 1, b2); r >= 0; r = UsedRow(r + 1, 1, b2))
            moveRow(r, from, to, 0, delta);
    }
    if (!changed)
        return;
    if (sheet_->Workbook())
        sheet_->Workbook()->NextCalcId();
    ResetBounds();
}

void TXLSCellHeap::SetCellXFs(int row, const std::vector<std::pair<int, std::int32_t>>& formats)
{
    if (!sheet_ || formats.empty() || row < 0 || row > 65535)
        return;
    ExtendBounds(row, formats.front().first, formats.back().first);
    TXLSXFList& xfs = sheet_->XFList();
    const bool merges = mergedRows_.contains(row);
    for (auto [column, xf] : formats) {
        TXLSCellRef* cell = Slot(row, column, formats.back().first);
        if (!cell->Present) {
            *cell = TXLSCellRef{};
            cell->Present = 1;
            cell->Merged = merges && MergedTo(row, column) ? 1 : 0;
            Count(row, column, 1);
        }
        xfs.MoveRef(cell->XFIndex > 0 ? cell->XFIndex : 0, xf);
        cell->XFIndex = xf;
    }
}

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
    ForEachCell(row, column, lastRow, lastColumn, [this](int r, int c) { GetCell(r, c)->Merged = 1; });
    AddCell(row, column)->Merged = 1;
}

void TXLSCellHeap::Unmerge(int row, int column)
{
    auto it = masters_.find(Key(row, column));
    if (it == masters_.end())
        return;
    const TXLSMergeArea area = it->second;
    const std::uint32_t master = it->first;
    masters_.erase(it);
    const int lastRow = row + area.MergeRows - 1, lastColumn = column + area.MergeColumns - 1;
    for (int r = row; r <= lastRow; ++r) {
        auto spans = mergedRows_.find(r);
        if (spans == mergedRows_.end())
            continue;
        std::erase_if(spans->second, [master](const MergeSpan& s) { return s.master == master; });
        if (spans->second.empty())
            mergedRows_.erase(spans);
    }
    ForEachCell(row, column, lastRow, lastColumn, [this](int r, int c) { GetCell(r, c)->Merged = 0; });
}

const std::uint32_t* TXLSCellHeap::MergedTo(int row, int column) const
{
    if (mergedRows_.empty())
        return nullptr;
    const auto spans = mergedRows_.find(row);
    if (spans == mergedRows_.end())
        return nullptr;
    for (auto s = spans->second.rbegin(); s != spans->second.rend(); ++s)
        if (s->first <= column && column <= s->last)
            return &s->master;
    return nullptr;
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
    const std::uint32_t* master = MergedTo(row, column);
    if (!master)
        return nullptr;
    const auto it = masters_.find(*master);
    return it == masters_.end() ? nullptr : &it->second;
}

namespace {

bool isHiddenMergedCell(const TXLSCellRef* cell, const IXLSWorksheet* sheet, int row, int column)
{
    return cell->Merged && !sheet->CellHeap().IsMergeMaster(row, column);
}

} // namespace

void SetCellValue(TXLSCellRef* cell, IXLSWorksheet* sheet, int row, int column, const Variant& value)
{
    if (!cell || isHiddenMergedCell(cell, sheet, row, column))
        return;
    sheet->Workbook()->NextCalcId();
    if (cell->CellType == cellString) {
        if (cell->StringIndex > 0)
            sheet->Strings().Release(cell->StringIndex);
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
        if (text[0] == u'=') {
            auto formula = sheet->Workbook()->Formulas().CompileFormula(
                std::u16string_view(text).substr(1), static_cast<std::int32_t>(sheet->SheetId()));
            if (formula) {
                sheet->SetCellFormula(row, column, std::move(formula));
                break;
            }
        } else if (text[0] == u'\'') {
            text.erase(0, 1);
        }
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
    TXLSCellRef* cell = sheet->CellHeap().AddCell(row, column);
    return cell && cell->CellType == cellBlank && !cell->Merged ? cell : nullptr;
}

void setReadXF(IXLSWorksheet* sheet, TXLSCellRef* cell, std::int32_t xf)
{
    sheet->XFList().MoveRef(cell->XFIndex > 0 ? cell->XFIndex : 0, xf);
    cell->XFIndex = xf;
}

} // namespace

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
    if (!text.empty() && text.find(u'\n') == std::u16string::npos) {
        if (TXLSCellRef* cell = freshReadCell(sheet, row, column)) {
            cell->StringIndex = sheet->Strings().AddString(text);
            cell->CellType = cellString;
            setReadXF(sheet, cell, xf);
            return;
        }
    }
    sheet->SetValue(row, column, Variant(u"'" + text));
    sheet->SetCellXF(row, column, xf);
}

void StoreReadSharedText(IXLSWorksheet* sheet, int row, int column, std::int32_t id, std::int32_t xf)
{
    if (TXLSCellRef* cell = freshReadCell(sheet, row, column)) {
        sheet->Strings().Reassign(0, id);
        cell->StringIndex = id;
        cell->CellType = cellString;
        setReadXF(sheet, cell, xf);
        return;
    }
    StoreReadText(sheet, row, column, sheet->Strings().GetString(id), xf);
}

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
        if (TXLSCompiledFormula* formula = sheet->GetCellFormula(row, column))
            return sheet->Workbook()->CalculateFormula(sheet->Index(), row, column, *formula, value);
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

void GetCellFormulaValue(const TXLSCellRef* cell, IXLSWorksheet* sheet, int row, int column, Variant& value)
{
    if (!IsFormulaCell(cell, sheet, row, column)) {
        GetCellValueOrNull(cell, sheet, row, column, value);
        return;
    }
    const TXLSCompiledFormula* formula = sheet->GetCellFormula(row, column);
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

void ClearCell(IXLSWorksheet* sheet, int row, int column, int applyKind, int parts)
{
    if (!sheet || !insideSheet(row, column))
        return;
    if (parts & cellPartNotes)
        removeNote(sheet, row, column);
    TXLSCellHeap& heap = sheet->CellHeap();
    TXLSXFList& xfs = sheet->XFList();
    if (TXLSCellRef* cell = heap.GetCell(row, column)) {
        if (AllCellParts(parts)) {
            if (heap.IsMergeMaster(row, column))
                heap.Unmerge(row, column);
            heap.RemoveCell(row, column);
            return;
        }
        if (parts & cellPartFormats) {
            xfs.MoveRef(cell->XFIndex > 0 ? cell->XFIndex : 0, 0);
            cell->XFIndex = 0;
            if (heap.IsMergeMaster(row, column))
                heap.Unmerge(row, column);
        } else if ((parts & cellPartNumberFormat) &&
                   xfs.GetFormatText(sheet->GetCellXF(row, column)) != u"General") {
            setCellNumberFormat(sheet, row, column, u"General");
        }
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
    if (applyKind == cellApplyRows)
        blank = rowXF <= 0 && columnXF > 0 && columnXF != xfDefaultCell;
    else if (applyKind == cellApplyColumns)
        blank = rowXF > 0 && rowXF != sheet->ColumnXF(column);
    else
        blank = rowXF > 0 ? rowXF != xfDefaultCell : columnXF > 0 && columnXF != xfDefaultCell;
    if (blank)
        sheet->SetCellXF(row, column, 0);
}

void CopyCell(IXLSWorksheet* source, int sourceRow, int sourceColumn, int parts, IXLSWorksheet* target,
              int targetRow, int targetColumn)
{
    if (!source || !target || !insideSheet(targetRow, targetColumn))
        return;
    if (!insideSheet(sourceRow, sourceColumn)) {
        ClearCell(target, targetRow, targetColumn, cellApplyCells, parts);
        return;
    }
    if (source == target && sourceRow == targetRow && sourceColumn == targetColumn)
        return;
    const bool sameBook = source->Workbook() == target->Workbook();
    TXLSCellHeap& targetHeap = target->CellHeap();
    const TXLSCellRef* from = source->CellHeap().GetCell(sourceRow, sourceColumn);

    if ((parts & cellPartNumberFormat) && !(parts & cellPartFormats)) {
        const std::u16string text =
            source->XFList().GetFormatText(source->GetCellXF(sourceRow, sourceColumn));
        if (target->XFList().GetFormatText(target->GetCellXF(targetRow, targetColumn)) != text)
            setCellNumberFormat(target, targetRow, targetColumn, text);
    }

    if (parts & cellPartContents) {
        target->Workbook()->NextCalcId();
        if (from) {
            TXLSCellRef* to = targetHeap.AddCell(targetRow, targetColumn);
            if (sameBook) {
                const std::int32_t oldId = to->CellType == cellString ? to->StringIndex : 0;
                const std::int32_t newId = from->CellType == cellString ? from->StringIndex : 0;
                if (oldId > 0 || newId > 0)
                    target->Strings().Reassign(oldId, newId);
                if (to->CellType == cellFormula)
                    target->RemoveCellFormula(targetRow, targetColumn);
                to->Value = from->Value; // the string id shares the value's place
                to->CellType = from->CellType;
                if (const TXLSCompiledFormula* formula = source->GetCellFormula(sourceRow, sourceColumn))
                    target->SetCellFormula(
                        targetRow, targetColumn,
                        formula->CloneOffset(targetRow - sourceRow, targetColumn - sourceColumn));
            } else {
                Variant value;
                GetCellValueOrNull(from, source, sourceRow, sourceColumn, value);
                SetCellValue(to, target, targetRow, targetColumn, value);
            }
        } else if (TXLSCellRef* to = targetHeap.GetCell(targetRow, targetColumn)) {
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
            target->XFList().MoveRef(to->XFIndex > 0 ? to->XFIndex : 0, 0);
            to->XFIndex = xf;
        }
    }

    if (parts & cellPartNotes) {
        if (const TXLSComment* note = findNote(source, sourceRow, sourceColumn)) {
            const std::u16string text = note->GetText(), author = note->GetAuthor();
            TMsoDrawing* drawing = target->Drawing();
            if (TXLSComment* copy =
                    drawing ? drawing->Comments().FindOrAdd(targetRow, targetColumn) : nullptr) {
                copy->SetText(text);
                copy->SetAuthor(author);
            }
        } else {
            removeNote(target, targetRow, targetColumn);
        }
    }
}
