#pragma once

#include "xls/core/BiffVersion.h"
#include "xls/formula/SyntaxTree.h"

#include <cstdint>
#include <functional>
#include <vector>

// Rows or columns inserted into or deleted from a sheet: along the axis, everything from first on
// moves by count (> 0 inserted, < 0 deleted: rows first .. first - count - 1 go), but only inside
// the band of the other axis (all of it for whole rows or columns). 0-based.
struct TXLSStructureShift {
    bool rows = true;
    int first = 0;
    int count = 0;
    int bandFirst = 0, bandLast = 0;
    // The sheet's last row as the references that follow see it: a file version's (BIFF5 16383)
    // for their bytes kept as read.
    int lastRow = TXLSRangeItem::lastRow;

    int Limit() const { return rows ? lastRow : TXLSRangeItem::lastColumn; }
    int BandLimit() const { return rows ? TXLSRangeItem::lastColumn : lastRow; }
    // Whether an insert pushes something off the sheet that lies on lines a1..a2 along the axis and
    // b1..b2 across it: all of it in the band, moving, and its last line past the edge.
    bool PushesOff(int a1, int a2, int b1, int b2) const
    {
        return count > 0 && a1 >= first && a2 > Limit() - count && b1 >= bandFirst && b2 <= bandLast;
    }
    // The same shift over references of a version's bytes.
    TXLSStructureShift InVersion(BiffVersion version) const
    {
        TXLSStructureShift s = *this;
        s.lastRow = BiffLastRow(version);
        return s;
    }
};

// Puts the corners of a reference in order along both axes, with their absolute marks.
void OrderCorners(TXLSRangeItem& item);

// Follows the shift with one reference: parts at or after the insertion move, parts inside a
// deleted block shrink to what remains, and a reference left with nothing (or pushed off the
// sheet) becomes invalid. References in offset form, whole rows or columns along the axis and
// references reaching out of the band stay. True when the item changed.
bool ShiftReference(TXLSRangeItem& item, const TXLSStructureShift& shift);

// Rows r1..r2 and columns c1..c2 (0-based, in order) follow the shift as an absolute area
// reference does (a print range, a filter, the cells of a format); false, with them as they were,
// when nothing of them is left.
bool ShiftArea(const TXLSStructureShift& shift, std::int32_t& r1, std::int32_t& r2, std::int32_t& c1,
               std::int32_t& c2);

// Shifts every reference of a tree that onSheet accepts (the references into the changed sheet);
// the number of references changed.
int ShiftTree(TXLSSyntaxItem& tree, const TXLSStructureShift& shift,
              const std::function<bool(const TXLSRangeItem&)>& onSheet);

// A cell, 0-based.
struct TXLSCellPlace {
    int row = 0, column = 0;
};

// Where the cell that stands at `place` after the shift stood before it; false for a cell the
// shift inserted.
bool PlaceBefore(const TXLSStructureShift& shift, TXLSCellPlace& place);

// Follows the shift with the tree of a formula seen from an anchor cell that itself moves with the
// edit (the first cell of a conditional format's or validation's ranges): relative parts of
// references in offset form are offsets from the anchor, those of the others positions as the
// anchor sees them. The anchor stood at `before`; `seenFrom` is where the cell stood that is the
// anchor afterwards, at `after` (a first cell deleted hands the part on to the next one). Each
// reference is seen from seenFrom, shifted as ShiftReference does where onSheet accepts it, and
// seen from after again. The number of references changed.
int ShiftAnchoredTree(TXLSSyntaxItem& tree, const TXLSStructureShift& shift,
                      const std::function<bool(const TXLSRangeItem&)>& onSheet, TXLSCellPlace before,
                      TXLSCellPlace seenFrom, TXLSCellPlace after);

// Moves the relative parts of every reference by the distance (a formula copied to another cell);
// a reference pushed off the sheet becomes invalid.
void OffsetTree(TXLSSyntaxItem& tree, int rowDelta, int columnDelta);

// Token streams kept as bytes follow the same edits. A stream here is a size word, the tokens and
// the data after them (array values, cached areas), as a FORMULA, NAME or SHRFMLA record holds it;
// the tokens keep their sizes.

// What a 3-D reference or a name of another sheet holds: BIFF8 its EXTERNSHEET index + 1; BIFF5 its
// signed EXTERNSHEET index (negative: the own workbook) and its first and last sheet numbers
// (0-based, 0xFFFF for a deleted sheet).
struct TXLSTokenSheets {
    std::int32_t entry = 0;
    std::int32_t firstSheet = -1, lastSheet = -1;
};

// Which references of a stream point into the changed sheet: its 2-D references, tables and
// labels when the formula lies on that sheet; 3-D references as the caller judges them (none
// without a judge).
struct TXLSShiftScope {
    bool ownSheet = false;
    std::function<bool(const TXLSTokenSheets&)> threeD;
};

enum class TXLSTokenEdit {
    unchanged,  // nothing the stream refers to moved
    changed,    // references moved, or became their error forms, in place
    lost,       // a reference without an error form (the first cell of a table or shared formula)
                // was deleted or pushed off the sheet: the stream is left as it was and says
                // nothing sound any more
    unfollowed, // a token the walk does not know, or a natural-language label on the changed
                // sheet: what it refers to may have moved; the stream is left as it was
    damaged,    // the stream is cut short (size word, last token or the data after the tokens)
};

// Follows rows or columns inserted into or deleted from a sheet, as ShiftReference does for a
// tree: a reference left with nothing becomes its error form of the same size (tRef to tRefErr,
// tArea to tAreaErr, tRef3d to tRefErr3d, tArea3d to tAreaErr3d); references in offset form stay.
// A tMemArea becomes a tMemFunc without its cached areas when anything changed.
TXLSTokenEdit ShiftTokens(std::vector<std::uint8_t>& stream, BiffVersion version,
                          const TXLSStructureShift& shift, const TXLSShiftScope& scope);

// A formula copied rowDelta rows and columnDelta columns away: the relative parts of every
// reference not in offset form move, as OffsetTree does; one pushed off the sheet becomes its
// error form.
TXLSTokenEdit OffsetTokens(std::vector<std::uint8_t>& stream, BiffVersion version, int rowDelta,
                           int columnDelta);

// The tokens of a shared formula (as its SHRFMLA record holds them, first cell firstRow,
// firstColumn) for its cell at row, column (0-based): tRefN and tAreaN become tRef and tArea at
// the cell's offsets (their error forms where they fall off the sheet), tMemAreaN and tMemNoMemN
// become tMemFunc, and other references move their relative parts by the cell's distance from
// the first cell.
TXLSTokenEdit SharedTokensForCell(std::vector<std::uint8_t>& stream, BiffVersion version, int row, int column,
                                  int firstRow, int firstColumn);
