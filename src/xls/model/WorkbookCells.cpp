/*
 * Feeds the calculator with cell values and named formulas from a workbook. The calculator asks
 * for one cell, for a walk over an area or for a name's formula, and each request looks the sheet
 * or name up again, so nothing is cached here. Sheets go by position, rows and columns count from
 * 0.
 */
#include "xls/model/WorkbookCells.h"

#include "xls/formula/FormulaBook.h"
#include "xls/model/Cells.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"

#include <algorithm>

namespace {

// A cell holding an error value gives the error's code, as a formula that fails does.
int ErrorAsCode(int code, Variant& value)
{
    // A good read of an error value turns into that error's code with a Null value, so callers
    // need to check the code alone.
    if (code != calcOk || !value.isError())
        return code;
    code = value.errorCode();
    value = Variant::null();
    return code;
}

class TXLSWorkbookCells : public IXLSCalcCells {
public:
    explicit TXLSWorkbookCells(TXLSWorkbook& book) : book_(book) {}

    int CellValue(int sheet, int row, int column, bool& beyondUsed, Variant& value) override
    {
        IXLSWorksheet* s = book_.Worksheets().Item(sheet);
        if (!s || row < 0 || row > 65535 || column < 0 || column > 255) {
            value = Variant::null();
            return calcOutsideBook;
        }
        const TXLSCellHeap& heap = s->CellHeap();
        // Only the far edges count: with the used area ending at row 9, row 10 is beyond it, while
        // an empty cell above the first used row is not.
        beyondUsed = heap.RowCount() == 0 || row > heap.MaxRow() || column > heap.MaxColumn();
        return ErrorAsCode(GetCellValue(heap.GetCell(row, column), s, row, column, value), value);
    }

    int WalkCells(int sheet, int firstRow, int firstColumn, int lastRow, int lastColumn,
                  const Visitor& visit) override
    {
        IXLSWorksheet* s = book_.Worksheets().Item(sheet);
        if (!s)
            return calcOutsideBook;
        const TXLSCellHeap& heap = s->CellHeap();
        if (heap.RowCount() == 0)
            return calcOk;
        // Only the used area holds cells.
        const int r1 = std::max(firstRow, heap.MinRow()), r2 = std::min(lastRow, heap.MaxRow());
        const int c1 = std::max(firstColumn, heap.MinColumn()), c2 = std::min(lastColumn, heap.MaxColumn());
        Variant value;
        for (int row = r1; row <= r2; ++row) {
            // The walk relies on segments linked in ascending column order: it leaves the row at
            // the first one starting past c2.
            for (const TXLSCellHeap::Segment* seg = heap.FirstSegment(row); seg && seg->first <= c2;
                 seg = seg->next) {
                // A segment with first 4 and count 8 holds columns 4 to 11; clipped to 6..20 it
                // gives 6 to 11, read from slots 2 to 7. One lying wholly before c1 gives an empty
                // loop.
                const int from = std::max(c1, int{seg->first});
                const int to = std::min(c2, seg->first + seg->count - 1);
                for (int column = from; column <= to; ++column) {
                    const TXLSCellRef& cell = seg->cells()[column - seg->first];
                    if (!cell.Present)
                        continue;
                    int code = ErrorAsCode(GetCellValue(&cell, s, row, column, value), value);
                    if (code == calcOk)
                        code = visit(row, column, value);
                    // An error value in a cell or a code from the visitor ends the whole walk and
                    // becomes its result.
                    if (code != calcOk)
                        return code;
                }
            }
        }
        return calcOk;
    }

    TXLSCompiledFormula* NameFormula(std::int32_t nameId) override
    {
        TXLSCustomName* name = book_.Formulas().Names().FindById(nameId);
        return name ? name->formula.get() : nullptr;
    }

private:
    TXLSWorkbook& book_;
};

} // namespace

std::unique_ptr<IXLSCalcCells> CreateWorkbookCells(TXLSWorkbook& workbook)
{
    return std::make_unique<TXLSWorkbookCells>(workbook);
}

std::unique_ptr<TXLSCalculator> CreateWorkbookCalculator(TXLSWorkbook& workbook)
{
    return std::make_unique<TXLSCalculator>(&workbook.Formulas().ExternSheet(),
                                            CreateWorkbookCells(workbook));
}
