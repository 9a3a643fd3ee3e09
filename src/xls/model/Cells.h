#pragma once

#include "xls/core/Variant.h"
#include "xls/formula/StructureChange.h"
#include "xls/core/Prefaulted.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class IXLSWorksheet;
struct TXLSRowInfo;

enum : std::uint8_t {
    cellBlank = 0,
    cellString = 1,
    cellNumber = 2,
    cellDate = 3,
    cellBoolean = 4,
    cellFormula = 5,
    cellError = 6, // Value holds the BIFF error code
};

// One cell, kept inline in its block of the store (16 bytes), so a block never moves and a
// pointer to a record stays valid until the record is removed.
struct TXLSCellRef {
    union {
        double Value;             // number, date serial, 0/1 for a boolean, an error's code
        std::int32_t StringIndex; // string cells: id in the shared string table, -1 when released
        std::uint32_t FormulaSlot; // formula cells: the cell's entry in its sheet's formula store
    };
    std::int32_t XFIndex = 0; // 0 or below: no own format
    std::uint8_t CellType = cellBlank;
    std::uint8_t Merged = 0; // the cell belongs to a merged area
    std::uint8_t Present = 0;
    std::uint8_t Reserved = 0;

    TXLSCellRef() : Value(0) {}
};

// A merged area, kept for its top-left (master) cell.
struct TXLSMergeArea {
    std::uint16_t MasterRow = 0;
    std::uint8_t MasterColumn = 0;
    std::int32_t MergeRows = 1;
    std::uint16_t MergeColumns = 1;
};

// The sparse cell store of a sheet: pages of 256 rows; each row a chain of segments, sorted by
// column, each holding the cells of a run of columns. A segment is sized to the columns the sheet
// uses when it is made and never moves, so a pointer to a record stays valid until the record is
// removed; a segment left without cells leaves its chain and is used again for the next one made.
// Rows 0..65535, columns 0..255. The cells follow the rows and columns of their sheet, with their
// merged areas and, for whole rows or columns, the row and column entries.
class TXLSCellHeap : public IXLSReferenceHolder {
public:
    struct Segment {
        Segment* next;
        std::uint16_t first;    // first column
        std::uint16_t count;    // columns it covers
        std::uint16_t capacity; // slots allocated, count or more
        std::uint16_t held;     // cells present
        TXLSCellRef* cells() { return reinterpret_cast<TXLSCellRef*>(this + 1); }
        const TXLSCellRef* cells() const { return reinterpret_cast<const TXLSCellRef*>(this + 1); }
    };
    static_assert(sizeof(Segment) == 16);
    struct Page {
        std::array<Segment*, 256> rows;
    };

    explicit TXLSCellHeap(IXLSWorksheet* sheet) : sheet_(sheet) {}
    ~TXLSCellHeap() override;
    TXLSCellHeap(const TXLSCellHeap&) = delete;
    TXLSCellHeap& operator=(const TXLSCellHeap&) = delete;

    TXLSCellRef* GetCell(int row, int column) const
    {
        if (row < 0 || row > 65535 || column < 0 || column > 255)
            return nullptr;
        const Page* page = pages_[row >> 8];
        if (!page)
            return nullptr;
        for (Segment* s = page->rows[row & 255]; s && s->first <= column; s = s->next) {
            if (column < s->first + s->count) {
                TXLSCellRef* cell = &s->cells()[column - s->first];
                return cell->Present ? cell : nullptr;
            }
        }
        return nullptr;
    }
    // The first segment of a row, nullptr when none was allocated (for walking).
    const Segment* FirstSegment(int row) const
    {
        const Page* page = pages_[row >> 8];
        return page ? page->rows[row & 255] : nullptr;
    }

    // Calls visit(row, column) for every cell of the rectangle, row by row, each row's columns
    // ascending; the cost follows the rows the store holds, not the rectangle. visit must not add
    // cells.
    template <class Visit>
    void ForEachCell(int firstRow, int firstColumn, int lastRow, int lastColumn, Visit visit) const
    {
        firstRow = std::max(firstRow, 0);
        lastRow = std::min(lastRow, 65535);
        firstColumn = std::max(firstColumn, 0);
        for (int p = firstRow >> 8; firstRow <= lastRow && p <= lastRow >> 8; ++p) {
            const Page* page = pages_[p];
            if (!page || pageCells_[p] == 0)
                continue;
            const int last = std::min(lastRow, p << 8 | 255);
            for (int r = std::max(firstRow, p << 8); r <= last; ++r) {
                for (const Segment* s = page->rows[r & 255]; s && s->first <= lastColumn; s = s->next) {
                    const int end = std::min(int{s->count}, lastColumn - s->first + 1);
                    for (int i = std::max(0, firstColumn - s->first); i < end; ++i) {
                        if (s->cells()[i].Present)
                            visit(r, s->first + i);
                    }
                }
            }
        }
    }

    // The nearest row from row towards last (step 1 or -1, last included) that holds a cell; -1
    // when none does.
    int UsedRow(int row, int step, int last) const;

    // The existing record, else a new one with the sheet's effective format of the position;
    // nullptr outside the sheet.
    TXLSCellRef* AddCell(int row, int column);
    void PutCell(int row, int column, const TXLSCellRef& record);
    void RemoveCell(int row, int column);
    void DetachCell(int row, int column);
    void ShrinkBounds(int row, int column);
    // Moves one cell for row or column insertion and deletion; with keepFormat the cell keeps the
    // format it showed. A merged area moves with its master.
    void MoveCell(int sourceRow, int sourceColumn, int targetRow, int targetColumn, bool keepFormat);
    // Moves the cells of lines from..to (rows when rows is set, else columns) across b1..b2 by delta
    // lines, a row at a time, with the result of MoveCell (without keepFormat) applied to each cell
    // from the far end. Merged areas in those lines are the caller's to take out and put back.
    void ShiftCells(bool rows, int from, int to, int delta, int b1, int b2);
    // Gives the positions of rows firstRow..lastRow formats (columns ascending, the same on every
    // row), as IXLSWorksheet::SetCellXF does one position at a time.
    void SetCellXFs(int firstRow, int lastRow, const std::vector<std::pair<int, std::int32_t>>& formats);

    // Bytes the pages and segments take.
    std::size_t MemoryUsed() const
    {
        return chunks_.Bytes() - left_;
    }

    std::int32_t MinRow() const { return minRow_; }
    std::int32_t MaxRow() const { return maxRow_; }
    std::int32_t RowCount() const { return rowCount_; }
    std::int32_t MinColumn() const { return minColumn_; }
    std::int32_t MaxColumn() const { return maxColumn_; }
    std::int32_t ColumnCount() const { return columnCount_; }

    // Merged areas: Merge marks the area whose top-left cell is (row, column); the master's record
    // is created. Unmerge clears an area by its master.
    void Merge(int row, int column, int rows, int columns);
    void Unmerge(int row, int column);
    // The area of a master cell, nullptr when the cell is not the master of an area.
    const TXLSMergeArea* MergeAreaOf(int row, int column) const;
    // The master of the area holding the position, nullptr when it lies in none.
    const TXLSMergeArea* MergeMasterOf(int row, int column) const;
    bool IsMergeMaster(int row, int column) const { return MergeAreaOf(row, column) != nullptr; }
    const std::unordered_map<std::uint32_t, TXLSMergeArea>& MergeAreas() const { return masters_; }
    // Dissolves the merged areas that cross the border of rows r1..r2, columns c1..c2 (0-based).
    void UnmergeCrossing(int r1, int r2, int c1, int c2);

    // Structure changes (RangeStructure.cpp).
    bool CanFollow(const TXLSStructureChange& change) const override;
    void Follow(const TXLSStructureChange& change) override;

    static std::uint32_t Key(int row, int column) { return static_cast<std::uint32_t>(row) << 8 | column; }

private:
    // The head of a row's chain, its page made when missing.
    Segment** Chain(int row);
    // The slot of a column in the chain from link on, made when missing; link is left at the
    // segment holding it, so that a later column of the row is found from there. A new segment
    // reaches to lastColumn when given, else to the sheet's last used column and over a few
    // columns at least.
    TXLSCellRef* SlotFrom(Segment**& link, int column, int lastColumn = -1)
    {
        while (*link && (*link)->first + (*link)->count <= column)
            link = &(*link)->next;
        if (*link && (*link)->first <= column)
            return &(*link)->cells()[column - (*link)->first];
        return NewSlot(link, column, lastColumn);
    }
    // A new segment holding the column at link, for SlotFrom.
    TXLSCellRef* NewSlot(Segment**& link, int column, int lastColumn);
    // A segment of count columns from column, at most room: an emptied one when one is at hand.
    Segment* NewSegment(int column, int count, int room);
    // The slot of a position with the link to its segment; nullptr when no segment covers it.
    TXLSCellRef* Find(int row, int column, Segment**& link) const;
    // Marks a slot of the segment present, and empties one: a segment left without cells leaves
    // its chain.
    void Occupy(Segment* segment, TXLSCellRef& cell, int row, int column);
    void Vacate(Segment** link, TXLSCellRef& cell, int row, int column);
    // Frees a record with its string, format reference and formula, leaving the bounds and the
    // row's span to the caller; false when the position holds none.
    bool Discard(int row, int column);
    // One row of a shift (ShiftCells): false when it held no cell to move.
    struct RowMove;
    bool MoveRow(RowMove& move);
    // The cells of a segment that travels whole, counted at their targets; true when none stayed
    // and the segment left the chain at link.
    bool Carry(RowMove& move, Segment** link);
    // Takes out the cells of a segment that move; true when it left the chain at link.
    bool Take(RowMove& move, Segment** link);
    // A blank cell that would only show the format its empty target shows anyway.
    bool RepeatsFormat(const RowMove& move, const TXLSCellRef& cell, int column) const;
    // Pages and segments live in chunks owned by the store until it is destroyed.
    void* Allocate(std::size_t size)
    {
        size = (size + 15) & ~std::size_t{15};
        if (size > left_)
            NewChunk(size);
        void* object = next_;
        next_ += size;
        left_ -= size;
        return object;
    }
    // A chunk with room for size bytes at least.
    void NewChunk(std::size_t size);

    TXLSPrefaultedChunks chunks_;
    unsigned char* next_ = nullptr;
    std::size_t left_ = 0;
    // Segments left without cells, the latest last.
    std::vector<Segment*> spare_;
    // Takes the cells firstColumn..lastColumn of a row into the bounds and the row's span.
    void ExtendBounds(int row, int firstColumn, int lastColumn);
    void ExtendBounds(int row, int column) { ExtendBounds(row, column, column); }
    // The same for the bounds alone.
    void Widen(int row, int firstColumn, int lastColumn);
    // Sets a row's first and last column from the cells it holds.
    void ResetRowSpan(int row);
    // Sets them to first..last, or marks the row empty when last is below 0.
    void SetRowSpan(int row, int first, int last);
    // A row left without cells: its entry goes when it holds nothing else.
    void RowEmptied(int row, TXLSRowInfo& info);
    // The bounds from the cells held, after moves that left them to the end.
    void ResetBounds();
    bool RowHoldsCells(int row) const;
    void Count(int row, int column, int delta)
    {
        pageCells_[row >> 8] += delta;
        columnCells_[column] += delta;
    }
    void ReleaseContent(TXLSCellRef& cell);

    IXLSWorksheet* sheet_;
    std::array<Page*, 256> pages_{};
    std::int32_t minRow_ = 0, maxRow_ = 0, rowCount_ = 0;
    std::int32_t minColumn_ = 0, maxColumn_ = 0, columnCount_ = 0;
    // Cells held by each page of rows and by each column.
    std::array<std::int32_t, 256> pageCells_{};
    std::array<std::int32_t, 256> columnCells_{};
    // Masters by position, and the merged column spans of each row with their master's key, the
    // latest merge last: an area costs its rows, not its positions.
    struct MergeSpan {
        std::uint16_t first, last;
        std::uint32_t master;
    };
    const std::uint32_t* MergedTo(int row, int column) const;
    std::unordered_map<std::uint32_t, TXLSMergeArea> masters_;
    std::unordered_map<int, std::vector<MergeSpan>> mergedRows_;
    // The rows merged spans have reached since the sheet last had none.
    int mergedFirstRow_ = 0, mergedLastRow_ = -1;
};

// Parts of a cell that clearing and copying touch; all of them together are cellPartsAll, which
// removes a cleared record. Column widths concern the range's columns, not the cells.
enum : int {
    cellPartFormats = 1,
    cellPartContents = 2,
    cellPartColumnWidths = 4,
    cellPartNumberFormat = 8,
    cellPartNotes = 16,
    cellPartsAll = 23,
};

// Whether parts holds every part of cellPartsAll (a number format beside the formats adds nothing).
inline bool AllCellParts(int parts)
{
    return (parts & cellPartsAll) == cellPartsAll;
}

// What a clear is applied to: whole rows, whole columns, or cells.
enum : int {
    cellApplyCells = 0,
    cellApplyRows = 1,
    cellApplyColumns = 2,
};

// Clears parts of one cell; positions outside the sheet are ignored.
void ClearCell(IXLSWorksheet* sheet, int row, int column, int applyKind, int parts);
// Copies parts of one cell to a cell of the same or another sheet, also of another workbook.
void CopyCell(IXLSWorksheet* source, int sourceRow, int sourceColumn, int parts, IXLSWorksheet* target,
              int targetRow, int targetColumn);

// Cell-level value operations.
void SetCellValue(TXLSCellRef* cell, IXLSWorksheet* sheet, int row, int column, const Variant& value);
// Stores a cell read from a file, its value and XF with one look-up: a number, or a text taken as
// it is (no formula, no leading quote). The caller renews the workbook's calc id once at the end.
void StoreReadNumber(IXLSWorksheet* sheet, int row, int column, double value, std::int32_t xf);
void StoreReadText(IXLSWorksheet* sheet, int row, int column, const std::u16string& text, std::int32_t xf);
// A text already in the workbook's string table (not empty, no line break): one more reference.
void StoreReadSharedText(IXLSWorksheet* sheet, int row, int column, std::int32_t id, std::int32_t xf);
int GetCellValue(const TXLSCellRef* cell, IXLSWorksheet* sheet, int row, int column, Variant& value);
void GetCellValueOrNull(const TXLSCellRef* cell, IXLSWorksheet* sheet, int row, int column, Variant& value);
bool IsFormulaCell(const TXLSCellRef* cell, const IXLSWorksheet* sheet, int row, int column);
// A formula cell's formula text ("=..." or, in an array formula, "{=...}"; Null when no text can
// be made); any other cell's value as GetCellValueOrNull gives it.
void GetCellFormulaValue(const TXLSCellRef* cell, IXLSWorksheet* sheet, int row, int column, Variant& value);
