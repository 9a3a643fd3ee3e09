#pragma once

#include "xls/formula/SyntaxTree.h"

#include <functional>

// Rows or columns inserted into or deleted from a sheet: along the axis, everything from first on
// moves by count (> 0 inserted, < 0 deleted: rows first .. first - count - 1 go), but only inside
// the band of the other axis (all of it for whole rows or columns). 0-based.
struct TXLSStructureShift {
    bool rows = true;
    int first = 0;
    int count = 0;
    int bandFirst = 0, bandLast = 0;

    int Limit() const { return rows ? TXLSRangeItem::lastRow : TXLSRangeItem::lastColumn; }
    int BandLimit() const { return rows ? TXLSRangeItem::lastColumn : TXLSRangeItem::lastRow; }
};

// Puts the corners of a reference in order along both axes, with their absolute marks.
void OrderCorners(TXLSRangeItem& item);

// Follows the shift with one reference: parts at or after the insertion move, parts inside a
// deleted block shrink to what remains, and a reference left with nothing (or pushed off the
// sheet) becomes invalid. References in offset form, whole rows or columns along the axis and
// references reaching out of the band stay. True when the item changed.
bool ShiftReference(TXLSRangeItem& item, const TXLSStructureShift& shift);

// Shifts every reference of a tree that onSheet accepts (the references into the changed sheet);
// the number of references changed.
int ShiftTree(TXLSSyntaxItem& tree, const TXLSStructureShift& shift,
              const std::function<bool(const TXLSRangeItem&)>& onSheet);

// Moves the relative parts of every reference by the distance (a formula copied to another cell);
// a reference pushed off the sheet becomes invalid.
void OffsetTree(TXLSSyntaxItem& tree, int rowDelta, int columnDelta);
