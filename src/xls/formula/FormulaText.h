#pragma once

#include "xls/formula/SyntaxTree.h"

#include <cstdint>
#include <string>

class TXLSExternSheet;
class TXLSFormulatArrays;
struct TXLSCompiledFormula;

// The text of a formula tree without its "=", for a formula in the 0-based cell (row, column):
// references in offset form are placed from there, 3-D references and sheet names get their
// quoted sheet text, arrays show their values from arrays in token order ("{1,2;3,4}"). A
// reference that cannot be placed shows "#REF!". 1, or -1 for a node kind it does not know.
int FormulaToText(const TXLSSyntaxItem& tree, const TXLSExternSheet* externSheet, int row, int column,
                  std::u16string& text, const TXLSFormulatArrays* arrays);
// The same of a compiled formula: its tree with its arrays' values; -1 without a tree. Every text
// of a formula (cells, names, the calculator's) is made here.
int FormulaToText(const TXLSCompiledFormula& formula, const TXLSExternSheet* externSheet, int row, int column,
                  std::u16string& text);

// A1 texts of the sheet's cells and areas; empty outside the sheet. An area over every column
// shows as rows ("1:3"), one over every row (of BIFF8 or BIFF5) as columns ("A:C").
std::u16string ColumnLetters(std::int32_t column, bool absolute);
std::u16string CellText(std::int32_t row, std::int32_t column, bool rowAbsolute, bool columnAbsolute);
std::u16string AreaText(const TXLSRangeItem& area);
