#pragma once

#include "xls/formula/ReferenceShift.h"

#include <cstdint>
#include <span>
#include <vector>

// A data table as its TABLE record gives it: the area of its result cells and its input cells
// (0-based). A table of two inputs has its row input first and its column input second; a table of
// one input has it first, a row input when the flags say so.
class TXLSDataTable {
public:
    // From a TABLE record's body; false when it is too short.
    bool Parse(std::span<const std::uint8_t> body);
    // The body as read, with the area and the inputs as they are now.
    std::vector<std::uint8_t> Body() const;

    int FirstRow() const { return firstRow_; }
    int LastRow() const { return lastRow_; }
    int FirstColumn() const { return firstColumn_; }
    int LastColumn() const { return lastColumn_; }
    bool Contains(int row, int column) const
    {
        return row >= firstRow_ && row <= lastRow_ && column >= firstColumn_ && column <= lastColumn_;
    }
    bool TwoInputs() const { return flags_ & 0x08; }
    bool RowInput() const { return flags_ & 0x04; }
    // The first and the second input cell (row, column); the second only with two inputs.
    int InputRow(int which) const { return which == 1 ? input1Row_ : input2Row_; }
    int InputColumn(int which) const { return which == 1 ? input1Column_ : input2Column_; }

    // Follows rows or columns inserted into or deleted from the table's sheet, as the formulas
    // there do. False when the edit cuts through the area (rows or columns inserted or deleted
    // inside it, or the area's part in the band moved apart from the rest) or deletes the area or
    // an input cell: the table no longer holds; it is left as it was.
    bool Shift(const TXLSStructureShift& shift);

private:
    std::vector<std::uint8_t> body_;
    int firstRow_ = 0, lastRow_ = 0, firstColumn_ = 0, lastColumn_ = 0;
    std::uint16_t flags_ = 0;
    int input1Row_ = 0, input1Column_ = 0, input2Row_ = 0, input2Column_ = 0;
};
