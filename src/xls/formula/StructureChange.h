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
        nameDeleted,   // the defined name `nameId` was deleted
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
};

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
