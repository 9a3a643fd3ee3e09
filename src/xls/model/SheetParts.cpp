/*
 * Sets up a sheet's conditional formats, validations, hyperlinks and autofilter for that sheet,
 * passes the clearing of a range on to the first three, and gathers the records for saving.
 */
#include "xls/model/SheetParts.h"

#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"

TXLSSheetParts::TXLSSheetParts(IXLSWorksheet& sheet)
    : sheet_(sheet), condFormats_(sheet.Workbook()->Formulas(), static_cast<std::int32_t>(sheet.SheetId())),
      validations_(sheet.Workbook()->Formulas(), static_cast<std::int32_t>(sheet.SheetId())), hyperlinks_(sheet),
      autofilter_(static_cast<std::int32_t>(sheet.SheetId()))
{
    autofilter_.SetDrawing([&sheet] { return sheet.Drawing(); });
}

void TXLSSheetParts::Clear(int row1, int col1, int row2, int col2)
{
    condFormats_.DeleteCells(row1, col1, col2, row2);
    validations_.DeleteCells(row1, col1, col2, row2);
    // RangeRC counts rows and columns from 1, so the 0-based cell 0, 0 is passed as 1, 1.
    hyperlinks_.DeleteInRange(sheet_.RangeRC(row1 + 1, col1 + 1, col2 + 1, row2 + 1));
}

void TXLSSheetParts::BuildFilterRecords(TXLSBlobList& list, BiffVersion version) const
{
    autofilter_.BuildRecords(list, version);
}

int TXLSSheetParts::BuildTrailingRecords(TXLSBlobList& list)
{
    std::int32_t total = 0;
    // The hyperlinks add their bytes to total themselves; the other two return theirs.
    hyperlinks_.WriteRecords(list, total);
    total += condFormats_.WriteRecords(list);
    total += validations_.WriteRecords(list);
    return total;
}
