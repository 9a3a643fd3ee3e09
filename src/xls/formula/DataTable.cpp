#include "xls/formula/DataTable.h"

#include "xls/formula/TokenWalk.h"

namespace {

// Field positions of a TABLE record's body.
constexpr std::size_t rowsAt = 0, columnsAt = 4, flagsAt = 6, input1At = 8, input2At = 12, bodySize = 16;

// An input cell moved by the edit; false when it was deleted or pushed off the sheet.
bool shiftCell(int& row, int& column, const TXLSStructureShift& shift)
{
    TXLSRangeItem cell;
    cell.row1 = cell.row2 = row;
    cell.col1 = cell.col2 = column;
    if (!ShiftReference(cell, shift))
        return true;
    if (cell.kind >= refInvalid)
        return false;
    row = cell.row1;
    column = cell.col1;
    return true;
}

} // namespace

bool TXLSDataTable::Parse(std::span<const std::uint8_t> body)
{
    if (body.size() < bodySize)
        return false;
    body_.assign(body.begin(), body.end());
    firstRow_ = TokenWord(body, rowsAt);
    lastRow_ = TokenWord(body, rowsAt + 2);
    firstColumn_ = body[columnsAt];
    lastColumn_ = body[columnsAt + 1];
    flags_ = static_cast<std::uint16_t>(TokenWord(body, flagsAt));
    input1Row_ = TokenWord(body, input1At);
    input1Column_ = TokenWord(body, input1At + 2) & 0xFF;
    input2Row_ = TokenWord(body, input2At);
    input2Column_ = TokenWord(body, input2At + 2) & 0xFF;
    return true;
}

std::vector<std::uint8_t> TXLSDataTable::Body() const
{
    std::vector<std::uint8_t> body = body_;
    if (body.size() < bodySize)
        return body;
    PutTokenWord(body, rowsAt, firstRow_);
    PutTokenWord(body, rowsAt + 2, lastRow_);
    body[columnsAt] = static_cast<std::uint8_t>(firstColumn_);
    body[columnsAt + 1] = static_cast<std::uint8_t>(lastColumn_);
    // the column fields keep their high bits as read
    PutTokenWord(body, input1At, input1Row_);
    body[input1At + 2] = static_cast<std::uint8_t>(input1Column_);
    if (TwoInputs()) {
        PutTokenWord(body, input2At, input2Row_);
        body[input2At + 2] = static_cast<std::uint8_t>(input2Column_);
    }
    return body;
}

bool TXLSDataTable::Shift(const TXLSStructureShift& shift)
{
    if (shift.count == 0)
        return true;
    // the table's range: its area with the row of formulas above it and the column of inputs
    // left of it (or the other way round), along the edit's axis (a) and across it (b)
    int a1 = (shift.rows ? firstRow_ : firstColumn_) - 1, a2 = shift.rows ? lastRow_ : lastColumn_;
    const int b1 = (shift.rows ? firstColumn_ : firstRow_) - 1, b2 = shift.rows ? lastColumn_ : lastRow_;
    if (b1 <= shift.bandLast && b2 >= shift.bandFirst && shift.first <= a2) {
        // the edit reaches the range: it moves the range whole or cuts through it
        const bool insideBand = b1 >= shift.bandFirst && b2 <= shift.bandLast;
        const int lastLine = shift.count > 0 ? shift.first - 1 : shift.first - shift.count - 1;
        if (!insideBand || lastLine >= a1)
            return false;
        a1 += shift.count;
        a2 += shift.count;
        if (a2 > shift.Limit())
            return false;
    }
    int row1 = input1Row_, column1 = input1Column_, row2 = input2Row_, column2 = input2Column_;
    if (!shiftCell(row1, column1, shift) || (TwoInputs() && !shiftCell(row2, column2, shift)))
        return false;
    (shift.rows ? firstRow_ : firstColumn_) = a1 + 1;
    (shift.rows ? lastRow_ : lastColumn_) = a2;
    input1Row_ = row1;
    input1Column_ = column1;
    input2Row_ = row2;
    input2Column_ = column2;
    return true;
}
