#pragma once

// The workbook of the formula fuzz targets: three sheets, the second named "My Sheet", with a name
// "Rate" of the workbook and one of the third sheet. Made once and kept for the whole run.

#include "xls/formula/FormulaBook.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"

#include <cstdint>

inline TXLSWorkbook* NewFormulaFuzzBook()
{
    auto* b = new TXLSWorkbook;
    IXLSWorkSheets& sheets = b->Worksheets();
    sheets.Add();
    sheets.Add()->SetName(u"My Sheet");
    sheets.Add();
    TXLSCustomNames& names = b->Formulas().Names();
    names.AddName(u"Rate", u"=Sheet1!$A$1", true);
    names.EnsureSheetNames(static_cast<std::int32_t>(sheets.Item(2)->SheetId()))
        .AddName(u"Rate", u"=Sheet3!A1:B2", true);
    return b;
}
