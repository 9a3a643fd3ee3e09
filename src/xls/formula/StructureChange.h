#pragma once

#include "xls/formula/ReferenceShift.h"

#include <cstdint>

// One change of a workbook's structure, described once and followed by everything that holds a
// reference: cell formulas, names, data tables, arrays, conditional formats, validations,
// hyperlinks, notes, merged areas, the print area and titles, the autofilter, chart series and
// drawing anchors.
struct TXLSStructureChange {
    enum class Kind {
        lines,         // rows or columns of the sheet `sheetId` inserted or deleted, as `shift` says
        sheetInserted, // the sheet `sheetId` was inserted at the 1-based `position`
        nameDeleted,   // the defined name `nameId` goes: holders follow while it still stands, and
                       // the workbook removes it once all have followed
    };
    Kind kind = Kind::lines;
    std::int32_t sheetId = 0;
    TXLSStructureShift shift;
    // lines: whole rows or columns, so that their row or column entries move too.
    bool wholeLines = false;
    int position = 0;
    std::int32_t nameId = 0;

    static TXLSStructureChange Lines(std::int32_t sheetId, const TXLSStructureShift& shift, bool wholeLines)
    {
        TXLSStructureChange c;
        c.sheetId = sheetId;
        c.shift = shift;
        c.wholeLines = wholeLines;
        return c;
    }
    static TXLSStructureChange SheetInserted(std::int32_t sheetId, int position)
    {
        TXLSStructureChange c;
        c.kind = Kind::sheetInserted;
        c.sheetId = sheetId;
        c.position = position;
        return c;
    }
    static TXLSStructureChange NameDeleted(std::int32_t nameId)
    {
        TXLSStructureChange c;
        c.kind = Kind::nameDeleted;
        c.nameId = nameId;
        return c;
    }

    // Whether lines of the sheet with this id change.
    bool LinesOf(std::int32_t sheet) const { return kind == Kind::lines && sheetId == sheet; }

    // A lines change as blocks of cells (0-based rows row1..row2, columns col1..col2, a negative
    // bound open): the block it takes away (none for an insert) and the block that moves by
    // (dRow, dCol) to the sheet's end.
    struct Block {
        std::int32_t row1 = -1, col1 = -1, col2 = -1, row2 = -1;
        std::int32_t dRow = 0, dCol = 0;
    };
    bool RemovedBlock(Block& block) const
    {
        if (shift.count >= 0)
            return false;
        block = Along(shift.first, shift.first - shift.count - 1);
        return true;
    }
    Block MovedBlock() const
    {
        Block block = Along(shift.count < 0 ? shift.first - shift.count : shift.first, -1);
        (shift.rows ? block.dRow : block.dCol) = shift.count;
        return block;
    }

private:
    // Lines a1..a2 across the band (open across whole lines).
    Block Along(std::int32_t a1, std::int32_t a2) const
    {
        const std::int32_t b1 = wholeLines ? -1 : shift.bandFirst;
        const std::int32_t b2 = wholeLines ? -1 : shift.bandLast;
        Block block;
        if (shift.rows)
            block = {a1, b1, b2, a2};
        else
            block = {b1, a1, a2, b2};
        return block;
    }
};

// Follows a lines change with a holder of cell blocks: its DeleteCells(row1, col1, col2, row2) takes
// away the block the change removes, its MoveCells(row1, col1, dCol, dRow, col2, row2) moves the rest.
template <class Blocks> void FollowCellBlocks(const TXLSStructureChange& change, Blocks& blocks)
{
    TXLSStructureChange::Block b;
    if (change.RemovedBlock(b))
        blocks.DeleteCells(b.row1, b.col1, b.col2, b.row2);
    b = change.MovedBlock();
    blocks.MoveCells(b.row1, b.col1, b.dCol, b.dRow, b.col2, b.row2);
}

// Anything that holds a reference into the workbook. The workbook asks every holder whether it
// can follow a change before any of them follows it, so a refused change leaves everything as it
// was.
class IXLSReferenceHolder {
public:
    virtual ~IXLSReferenceHolder() = default;
    // False when following the change would lose or cut what the holder keeps (an array formula cut
    // through, a cell or object pushed off the sheet).
    virtual bool CanFollow(const TXLSStructureChange&) const { return true; }
    virtual void Follow(const TXLSStructureChange& change) = 0;
};
