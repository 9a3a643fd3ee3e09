#pragma once

#include "xls/core/XLSBlob.h"
#include "xls/formula/StructureChange.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TXLSFormulaBook;
struct TXLSCompiledFormula;

// A rectangle of cells of a conditional format or a validation: 0-based bounds, first <= last.
struct TCondRange {
    std::int32_t firstRow = 0, firstColumn = 0, lastRow = 0, lastColumn = 0;

    TCondRange() = default;
    TCondRange(std::int32_t row1, std::int32_t col1, std::int32_t row2, std::int32_t col2);

    // Whether the range meets the block rows r1..r2, columns c1..c2; a negative bound leaves that
    // side open.
    bool Intersects(std::int32_t r1, std::int32_t c1, std::int32_t c2, std::int32_t r2) const;
    // Moves the range; a first row or column pushed below 0 is raised to 0, a last one pushed past
    // the sheet is lowered to its edge. False when nothing of the range is left on the sheet.
    bool Offset(std::int32_t dRow, std::int32_t dCol);
    void Union(const TCondRange& other);
    // First row, last row, first column, last column as 16-bit words.
    void Write(TXLSBlob& blob) const;

    bool operator==(const TCondRange&) const = default;
};
using TDVRange = TCondRange;

// The ranges of one conditional format or validation with their bounding range.
class TCondRangeList {
public:
    bool IsEmpty() const { return !bounds_; }
    int Count() const { return static_cast<int>(ranges_.size()); }
    const TCondRange& GetRange(int i) const { return ranges_.at(static_cast<std::size_t>(i)); }
    const std::vector<TCondRange>& Ranges() const { return ranges_; }
    const std::optional<TCondRange>& Bounds() const { return bounds_; }
    void AddRange(const TCondRange& range);
    void RecalcBounds();
    // A range count word at the offset and the ranges after it (first row, last row, first column,
    // last column); false, adding nothing, when the blob ends too soon.
    bool Read(const TXLSBlob& blob, std::uint32_t at);

    // Cuts the block (rows r1..r2, columns c1..c2, a negative bound open) out of every range.
    void DeleteBlock(std::int32_t r1, std::int32_t c1, std::int32_t c2, std::int32_t r2);
    // Moves the part of every range inside the block by (dRow, dCol); the rest stays.
    void MoveBlock(std::int32_t r1, std::int32_t c1, std::int32_t dCol, std::int32_t dRow, std::int32_t c2,
                   std::int32_t r2);
    // Rows or columns inserted or deleted: the part of each range inside the shift's band follows
    // them as an area reference does (lines inserted inside it widen it, lines deleted narrow it,
    // a range left with nothing goes), the parts beside the band stay.
    void Follow(const TXLSStructureShift& shift);

private:
    void Rebuild(std::int32_t r1, std::int32_t c1, std::int32_t c2, std::int32_t r2, bool move,
                 std::int32_t dRow, std::int32_t dCol);

    std::optional<TCondRange> bounds_;
    std::vector<TCondRange> ranges_;
};
using TDVRangeList = TCondRangeList;

// Every formula of an item that keeps its cells in a range list.
using TRangedFormulas = std::function<void(const std::function<void(TXLSCompiledFormula&)>&)>;

// Rows or columns inserted into or deleted from the sheet changedSheet, followed by the ranges and
// formulas of an item on the sheet ownSheet: on its own sheet the ranges follow and the formulas'
// relative references stay relative to the ranges' first cell; elsewhere only references into the
// changed sheet move. False when the item has no range left.
bool FollowRangedItem(TXLSFormulaBook& book, TCondRangeList& ranges, const TRangedFormulas& formulas,
                      std::int32_t ownSheet, std::int32_t changedSheet, const TXLSStructureShift& shift);

// Owned items that keep their cells in a range list `ranges` and give their formulas through
// ForEachFormula (conditional formats, validations) on the sheet with id sheetId: cutting or moving
// a block reaches every item, and items left without ranges go. Their ranges and formulas follow
// the workbook's structure changes (FollowRangedItem).
template <class T> class TRangedItems : public IXLSReferenceHolder {
public:
    TRangedItems(TXLSFormulaBook& formulas, std::int32_t sheetId) : formulas_(formulas), sheetId_(sheetId) {}

    void Follow(const TXLSStructureChange& change) override
    {
        if (change.kind != TXLSStructureChange::Kind::lines)
            return;
        for (auto& item : items_)
            FollowRangedItem(
                formulas_, item->ranges, [&item](const auto& visit) { item->ForEachFormula(visit); }, sheetId_,
                change.sheetId, change.shift);
        DropEmpty();
    }
    int Count() const { return static_cast<int>(items_.size()); }
    T& Item(int i) { return *items_.at(static_cast<std::size_t>(i)); }
    T& Add()
    {
        items_.push_back(std::make_unique<T>());
        return *items_.back();
    }
    // The block (a negative bound open) leaves every item.
    void DeleteCells(std::int32_t row1, std::int32_t col1, std::int32_t col2, std::int32_t row2)
    {
        for (auto& item : items_)
            item->ranges.DeleteBlock(row1, col1, col2, row2);
        DropEmpty();
    }
    void MoveCells(std::int32_t row1, std::int32_t col1, std::int32_t dCol, std::int32_t dRow,
                   std::int32_t col2, std::int32_t row2)
    {
        for (auto& item : items_)
            item->ranges.MoveBlock(row1, col1, dCol, dRow, col2, row2);
        DropEmpty();
    }

protected:
    void DropEmpty()
    {
        std::erase_if(items_, [](const auto& item) { return item->ranges.IsEmpty(); });
    }

    TXLSFormulaBook& formulas_;
    std::vector<std::unique_ptr<T>> items_;
    std::int32_t sheetId_;
};
