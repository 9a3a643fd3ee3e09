#pragma once

#include "xls/calc/Calculator.h"

#include <memory>

class TXLSWorkbook;

// A calculator over a workbook's cells: formula cells are calculated through the workbook with its
// current calculation id, walks stay inside each sheet's used area, names come from the
// workbook's defined names.
std::unique_ptr<TXLSCalculator> CreateWorkbookCalculator(TXLSWorkbook& workbook);
// The cell source of that calculator.
std::unique_ptr<IXLSCalcCells> CreateWorkbookCells(TXLSWorkbook& workbook);
