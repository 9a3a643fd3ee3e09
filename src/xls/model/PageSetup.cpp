/*
 * Applies page setup changes to a sheet's stored settings, ignoring out-of-range values, and moves
 * the print area and titles along when the sheet's structure changes. Print area bounds are
 * 0-based with -1 for none, while title bounds are 1-based with 0 for none. A new print area,
 * whether from text or from a structure change, goes through SetPrintAreaRC, so its bounds and its
 * text stay matched.
 */
#include "xls/model/PageSetup.h"

#include "xls/model/CellRef.h"

#include <algorithm>

std::string IXLSPageSetup::PrintTitleColumns() const
{
    return ColumnRangeRef(s_.printTitleFirstColumn, s_.printTitleLastColumn);
}

std::string IXLSPageSetup::PrintTitleRows() const
{
    return RowRangeRef(s_.printTitleFirstRow, s_.printTitleLastRow);
}

Variant IXLSPageSetup::Zoom() const
{
    return s_.fitMode ? Variant(false) : Variant(int{s_.scale});
}

void IXLSPageSetup::SetOrientation(int orientation)
{
    if (orientation == 1 || orientation == 2)
        s_.portrait = orientation == 1 ? 1 : 0;
}

void IXLSPageSetup::SetPaperSize(int size)
{
    // Both 0 and 256 are stored as 0; a negative or larger size changes nothing.
    if (size == 256)
        s_.paperSize = 0;
    else if (size >= 0 && size < 256)
        s_.paperSize = static_cast<std::uint16_t>(size);
}

void IXLSPageSetup::setFit(std::uint16_t& count, const Variant& pages)
{
    if (pages.type() == Variant::Type::Boolean) {
        if (!pages.asBoolean())
            count = 0;
        s_.fitMode = pages.asBoolean() ? 1 : 0;
    } else if (pages.type() == Variant::Type::Integer && pages.asInteger() >= 0 &&
               pages.asInteger() <= 32767) {
        // A count from 0 to 32767 turns fit mode on as well; other integers change neither.
        count = static_cast<std::uint16_t>(pages.asInteger());
        s_.fitMode = 1;
    }
}

void IXLSPageSetup::SetZoom(const Variant& zoom)
{
    // A Boolean only switches the mode and keeps the scale: at scale 80, false makes Zoom() return
    // false, and true brings 80 back.
    if (zoom.type() == Variant::Type::Boolean) {
        s_.fitMode = zoom.asBoolean() ? 0 : 1;
    } else if (zoom.type() == Variant::Type::Integer && zoom.asInteger() >= 10 && zoom.asInteger() <= 400) {
        s_.scale = static_cast<std::uint16_t>(zoom.asInteger());
        s_.fitMode = 0;
    }
}

void IXLSPageSetup::SetPrintArea(const std::string& area)
{
    if (area.empty()) {
        s_.printAreaFirstRow = s_.printAreaLastRow = s_.printAreaFirstColumn = s_.printAreaLastColumn = -1;
        s_.printAreaText.clear();
        return;
    }
    std::uint16_t firstRow, lastRow;
    std::uint8_t firstColumn, lastColumn;
    // Text for which ParseArea does not return 1 leaves the old area in place.
    if (ParseArea(area, firstRow, firstColumn, lastRow, lastColumn) == 1)
        SetPrintAreaRC(firstRow, firstColumn, lastColumn, lastRow);
}

void IXLSPageSetup::SetPrintAreaRC(int firstRow, int firstColumn, int lastColumn, int lastRow)
{
    if (firstRow < 0 || firstColumn < 0 || lastRow < firstRow || lastColumn < firstColumn ||
        lastRow > maxRowIndex || lastColumn > maxColumnIndex)
        return;
    s_.printAreaFirstRow = firstRow;
    s_.printAreaLastRow = lastRow;
    s_.printAreaFirstColumn = firstColumn;
    s_.printAreaLastColumn = lastColumn;
    s_.printAreaText = AreaName(static_cast<std::uint16_t>(firstRow), static_cast<std::uint8_t>(firstColumn),
                                static_cast<std::uint16_t>(lastRow), static_cast<std::uint8_t>(lastColumn));
}

void IXLSPageSetup::SetPrintTitleColumns(const std::string& columns)
{
    std::int32_t first, last;
    if (ParseColumnRange(columns, first, last)) {
        s_.printTitleFirstColumn = first;
        s_.printTitleLastColumn = last;
    }
}

void IXLSPageSetup::SetPrintTitleRows(const std::string& rows)
{
    std::int32_t first, last;
    if (ParseRowRange(rows, first, last)) {
        s_.printTitleFirstRow = first;
        s_.printTitleLastRow = last;
    }
}

void TXLSPageSetup::Follow(const TXLSStructureChange& change)
{
    if (!change.LinesOf(sheetId))
        return;
    const TXLSStructureShift& shift = change.shift;
    if (printAreaFirstRow >= 0) {
        std::int32_t r1 = printAreaFirstRow, r2 = printAreaLastRow;
        std::int32_t c1 = printAreaFirstColumn, c2 = printAreaLastColumn;
        // ShiftArea works on copies of the bounds; the setter then writes bounds and text
        // together.
        IXLSPageSetup setup(*this);
        if (!ShiftArea(shift, r1, r2, c1, c2))
            setup.SetPrintArea({});
        else
            setup.SetPrintAreaRC(r1, c1, c2, r2);
    }
    // Title rows reach across every column, title columns down every row.
    if (printTitleFirstRow > 0) {
        // ShiftArea gets 0-based bounds: title rows 3-4 go in as 2-3, and a result of 4-5 is
        // stored as 5-6.
        std::int32_t r1 = printTitleFirstRow - 1, r2 = printTitleLastRow - 1, c1 = 0, c2 = maxColumnIndex;
        const bool kept = ShiftArea(shift, r1, r2, c1, c2);
        printTitleFirstRow = kept ? r1 + 1 : 0;
        printTitleLastRow = kept ? r2 + 1 : 0;
    }
    if (printTitleFirstColumn > 0) {
        std::int32_t r1 = 0, r2 = maxRowIndex, c1 = printTitleFirstColumn - 1, c2 = printTitleLastColumn - 1;
        const bool kept = ShiftArea(shift, r1, r2, c1, c2);
        printTitleFirstColumn = kept ? c1 + 1 : 0;
        printTitleLastColumn = kept ? c2 + 1 : 0;
    }
}

// Expects the breaks in ascending order and keeps them so, without duplicates. The result is the
// 1-based position: adding 20 to {10, 30} inserts it and returns 2, and adding 20 again returns 2
// with no insert.
int AddPageBreak(std::vector<int>& breaks, int position)
{
    auto it = std::lower_bound(breaks.begin(), breaks.end(), position);
    // An insert may reallocate the vector, so the iterator is taken anew before the position is
    // computed from it.
    if (it == breaks.end() || *it != position)
        it = breaks.insert(it, position);
    return static_cast<int>(it - breaks.begin()) + 1;
}
