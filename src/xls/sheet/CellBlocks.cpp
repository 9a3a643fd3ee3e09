/*
 * Cuts, moves and shifts the rectangles of cells that conditional formats and validations apply
 * to. TCondRange does the arithmetic for one rectangle; TCondRangeList keeps several, with a
 * bounding range that serves as quick rejection test, emptiness flag and anchor for formulas.
 * Block edits go through Rebuild and inserted or deleted lines through Follow, and both build a
 * new list, put it in place and recompute the bounds. FollowRangedItem moves the ranges before the
 * formulas, because the formulas need the anchor from both sides of the change.
 */
#include "xls/sheet/CellBlocks.h"

#include "xls/formula/CompiledFormula.h"
#include "xls/formula/FormulaBook.h"

#include <algorithm>
#include <utility>

namespace {

// Last row and column counted from 0, for a sheet of 65536 rows and 256 columns.
constexpr std::int32_t sheetLastRow = 65535;
constexpr std::int32_t sheetLastColumn = 255;

// Both bounds given: the spans meet; one open: the given side decides.
bool spansMeet(std::int32_t first, std::int32_t last, std::int32_t b1, std::int32_t b2)
{
    if (b1 >= 0 && b2 >= 0)
        return b2 >= first && last >= b1;
    if (b1 < 0 && b2 < 0)
        return true;
    // An open start with end 4 misses the span 5..9, since 4 >= 5 is false; end 5 meets it.
    if (b1 < 0)
        return b2 >= first;
    return last >= b1;
}

} // namespace

// Sorts the corners, so they may come in either order and first <= last holds. The order is row,
// column, row, column, whereas the block methods take the last column before the last row.
TCondRange::TCondRange(std::int32_t row1, std::int32_t col1, std::int32_t row2, std::int32_t col2)
    : firstRow(std::min(row1, row2)), firstColumn(std::min(col1, col2)), lastRow(std::max(row1, row2)),
      lastColumn(std::max(col1, col2))
{
}

bool TCondRange::Intersects(std::int32_t r1, std::int32_t c1, std::int32_t c2, std::int32_t r2) const
{
    return spansMeet(firstRow, lastRow, r1, r2) && spansMeet(firstColumn, lastColumn, c1, c2);
}

// Rows 2..5 moved by -4 become -2..1 and are trimmed to 0..1. On false the bounds have already
// changed, so the caller must discard the range.
bool TCondRange::Offset(std::int32_t dRow, std::int32_t dCol)
{
    firstRow = std::max(firstRow + dRow, 0);
    lastRow += dRow;
    firstColumn = std::max(firstColumn + dCol, 0);
    lastColumn += dCol;
    if (lastRow < 0 || lastColumn < 0 || firstRow > sheetLastRow || firstColumn > sheetLastColumn)
        return false;
    lastRow = std::min(lastRow, sheetLastRow);
    lastColumn = std::min(lastColumn, sheetLastColumn);
    return true;
}

void TCondRange::Union(const TCondRange& other)
{
    firstRow = std::min(firstRow, other.firstRow);
    firstColumn = std::min(firstColumn, other.firstColumn);
    lastRow = std::max(lastRow, other.lastRow);
    lastColumn = std::max(lastColumn, other.lastColumn);
}

void TCondRange::Write(TXLSBlob& blob) const
{
    blob.AddWord(static_cast<std::uint16_t>(firstRow));
    blob.AddWord(static_cast<std::uint16_t>(lastRow));
    blob.AddWord(static_cast<std::uint16_t>(firstColumn));
    blob.AddWord(static_cast<std::uint16_t>(lastColumn));
}

bool TCondRangeList::Read(const TXLSBlob& blob, std::uint32_t at)
{
    // Sums are taken in 64 bits so that a large offset cannot wrap past the check. The full length
    // is tested before the first range is added: three ranges need 2 + 24 = 26 bytes.
    if (std::uint64_t(at) + 2 > blob.GetLength())
        return false;
    const std::uint32_t count = blob.GetWord(at);
    if (std::uint64_t(at) + 2 + 8ull * count > blob.GetLength())
        return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t p = at + 2 + 8 * i;
        // Both rows are stored ahead of the columns, so the middle two words are swapped to suit
        // the constructor.
        AddRange(TCondRange(blob.GetWord(p), blob.GetWord(p + 4), blob.GetWord(p + 2), blob.GetWord(p + 6)));
    }
    return true;
}

// Bounds can be widened in place when a range is added; code that removes or shrinks ranges must
// call RecalcBounds, because a union never gets smaller.
void TCondRangeList::AddRange(const TCondRange& range)
{
    ranges_.push_back(range);
    if (bounds_)
        bounds_->Union(range);
    else
        bounds_ = range;
}

void TCondRangeList::RecalcBounds()
{
    bounds_.reset();
    for (const TCondRange& r : ranges_) {
        if (bounds_)
            bounds_->Union(r);
        else
            bounds_ = r;
    }
}

void TCondRangeList::DeleteBlock(std::int32_t r1, std::int32_t c1, std::int32_t c2, std::int32_t r2)
{
    Rebuild(r1, c1, c2, r2, false, 0, 0);
}

// The column distance comes before the row distance here, the reverse of Rebuild.
void TCondRangeList::MoveBlock(std::int32_t r1, std::int32_t c1, std::int32_t dCol, std::int32_t dRow,
                               std::int32_t c2, std::int32_t r2)
{
    Rebuild(r1, c1, c2, r2, true, dRow, dCol);
}

void TCondRangeList::Rebuild(std::int32_t r1, std::int32_t c1, std::int32_t c2, std::int32_t r2, bool move,
                             std::int32_t dRow, std::int32_t dCol)
{
    // A block that misses the bounds leaves the list as it is; one that meets them also reverses
    // the order of the ranges.
    if (!bounds_ || !bounds_->Intersects(r1, c1, c2, r2))
        return;
    std::vector<TCondRange> result;
    // Walked from the last range to the first, as the stored files have it.
    for (auto it = ranges_.rbegin(); it != ranges_.rend(); ++it) {
        const TCondRange& range = *it;
        if (!range.Intersects(r1, c1, c2, r2)) {
            result.push_back(range);
            continue;
        }
        // Up to four pieces around the block: above, right, below, left.
        std::int32_t f = range.firstRow, e = range.lastRow, g = range.firstColumn, h = range.lastColumn;
        // Each cut shrinks f, e, g or h, so later pieces cannot overlap earlier ones. Rows and
        // columns 0..9 around a block of rows 3..5, columns 4..6 leave rows 0..2 whole, rows 3..9
        // of columns 7..9, rows 6..9 of columns 0..6 and rows 3..5 of columns 0..3: 91 cells, 100
        // less the block's 9. An open bound yields no piece on its side.
        if (r1 >= 0 && f < r1) {
            result.emplace_back(f, g, r1 - 1, h);
            f = r1;
        }
        if (c2 >= 0 && e >= f && c2 < h) {
            result.emplace_back(f, c2 + 1, e, h);
            h = c2;
        }
        if (r2 >= 0 && r2 < e && e >= f && h >= g) {
            result.emplace_back(r2 + 1, g, e, h);
            e = r2;
        }
        if (c1 >= 0 && c1 > g && e >= f && h >= g)
            result.emplace_back(f, g, e, c1 - 1);
        if (move) {
            // The part shared by range and block, an open bound taking the range's own edge. It is
            // dropped when the move takes it off the sheet.
            TCondRange inside(std::max(range.firstRow, r1 >= 0 ? r1 : range.firstRow),
                              std::max(range.firstColumn, c1 >= 0 ? c1 : range.firstColumn),
                              std::min(range.lastRow, r2 >= 0 ? r2 : range.lastRow),
                              std::min(range.lastColumn, c2 >= 0 ? c2 : range.lastColumn));
            if (inside.Offset(dRow, dCol))
                result.push_back(inside);
        }
    }
    ranges_ = std::move(result);
    RecalcBounds();
}

void TCondRangeList::Follow(const TXLSStructureShift& shift)
{
    std::vector<TCondRange> result;
    for (const TCondRange& range : ranges_) {
        const std::int32_t across1 = shift.rows ? range.firstColumn : range.firstRow;
        const std::int32_t across2 = shift.rows ? range.lastColumn : range.lastRow;
        // The band runs across the shift: columns when rows move, rows when columns move. With
        // rows shifting in columns 2..4, a range over columns 1..6 splits into 1, 2..4 and 5..6,
        // and only the middle part follows. An empty overlap gives in1 > in2.
        const std::int32_t in1 = std::max(across1, shift.bandFirst), in2 = std::min(across2, shift.bandLast);
        // A range across the band's edge: the parts beside it stay.
        auto piece = [&](std::int32_t b1, std::int32_t b2) {
            TCondRange p = range;
            (shift.rows ? p.firstColumn : p.firstRow) = b1;
            (shift.rows ? p.lastColumn : p.lastRow) = b2;
            return p;
        };
        if (in1 > in2) {
            result.push_back(range);
            continue;
        }
        if (across1 < in1)
            result.push_back(piece(across1, in1 - 1));
        TCondRange inside = piece(in1, in2);
        // ShiftArea changes the piece in place; a piece with nothing left is not added, which may
        // leave the whole list empty.
        if (ShiftArea(shift, inside.firstRow, inside.lastRow, inside.firstColumn, inside.lastColumn))
            result.push_back(inside);
        if (in2 < across2)
            result.push_back(piece(in2 + 1, across2));
    }
    ranges_ = std::move(result);
    RecalcBounds();
}

bool FollowRangedItem(TXLSFormulaBook& book, TCondRangeList& ranges, const TRangedFormulas& formulas,
                      std::int32_t ownSheet, std::int32_t changedSheet, const TXLSStructureShift& shift)
{
    const bool own = ownSheet == changedSheet;
    TXLSCellPlace before, seenFrom, after;
    if (own) {
        if (ranges.IsEmpty())
            return false;
        // Copied before the shift, because Follow replaces the bounds.
        before = {ranges.Bounds()->firstRow, ranges.Bounds()->firstColumn};
        ranges.Follow(shift);
        if (ranges.IsEmpty())
            return false;
        // The new first cell is the anchor from now on. PlaceBefore turns seenFrom into that
        // cell's place before the shift; when it has none, the old anchor stands in.
        after = seenFrom = {ranges.Bounds()->firstRow, ranges.Bounds()->firstColumn};
        if (!PlaceBefore(shift, seenFrom))
            seenFrom = before;
    }
    // Tells whether a reference in a formula on ownSheet points into the changed sheet, so that
    // others keep their targets.
    const auto onSheet = [&](const TXLSRangeItem& item) { return book.PointsInto(item, ownSheet, changedSheet); };
    formulas([&](TXLSCompiledFormula& formula) {
        // A formula that gives no tree is skipped. On another sheet the ranges did not move, so no
        // anchors are needed there.
        TXLSSyntaxItem* tree = formula.EditTree();
        if (!tree)
            return;
        if (own)
            ShiftAnchoredTree(*tree, shift, onSheet, before, seenFrom, after);
        else
            ShiftTree(*tree, shift, onSheet);
    });
    return true;
}
