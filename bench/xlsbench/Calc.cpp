// xlsbench calc: calculates every formula cell of a workbook and prints the workbook as JSON.
//   xlsbench calc FILE [--save OUT.xls]
// FILE is a workbook (.xls), or a formula list: one cell a line, "Sheet!A1", a tab, then the
// cell's content (UTF-8): "=..." a formula, a number, TRUE or FALSE, empty for a blank cell,
// anything else (or a text after an apostrophe) a text. Sheets are made in the order they first
// appear; lines that are empty or start with "#" are skipped. Prints the JSON of `xlsbench read`
// ({"result", "biff", "date1904", "names", "sheets": [{"name", "visible", "cells": {"A1": {"t",
// "v", "f", "xf", "cached"}}, "merged", "notes"}]}) where a formula cell's "t" and "v" are the
// calculated value and "cached" the value the file stored (null from a list or for none, an
// error value as its text); "t" is "text", "number", "bool", "error" (with "v" the error's text,
// or the code for a result that is no BIFF error) or "blank". A workbook the library refuses:
// exit status 1 and {"result": code}. The calculation time goes to standard error. --save writes
// the workbook (in its version) with the results calculated for it, before the timed calculation.

#include "XlsBench.h"

#include "xls/calc/CalcValues.h"
#include "xls/calc/Calculator.h"
#include "xls/core/ValueFormat.h"
#include "xls/core/XLSCodePage.h"
#include "xls/core/XLSResult.h"
#include "xls/formula/CompiledFormula.h"
#include "xls/formula/FormulaParser.h"
#include "xls/model/Cells.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"
#include "xls/read/Reader.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

int usageError()
{
    std::fprintf(stderr, "usage: xlsbench calc FILE [--save OUT.xls]\n");
    return 2;
}

Variant parseContent(const std::string& text)
{
    if (text.empty())
        return Variant();
    if (text == "TRUE" || text == "FALSE")
        return Variant(text == "TRUE");
    double number;
    const std::u16string wide = Utf8ToWide(text);
    if (text[0] != '=' && text[0] != '\'' && TXLSCalculator::TextToNumber(wide, number))
        return Variant(number);
    return Variant(wide);
}

int runCalc(int argc, char** argv)
{
    if (argc < 2)
        return usageError();
    const char* list = argv[1];
    const char* save = nullptr;
    for (int i = 2; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--save") && i + 1 < argc)
            save = argv[++i];
        else
            return usageError();
    }
    TXLSWorkbook book;
    BiffVersion version = BiffVersion::Biff8;
    const int read = ReadWorkbookFile(book, list, std::nullopt, version);
    if (read != xlsOK && read != xlsNoWorkbook) {
        std::printf("{\"result\": %d}\n", read);
        return 1;
    }
    if (read != xlsOK)
        version = BiffVersion::Biff8;
    std::ifstream in(read == xlsOK ? "" : list, std::ios::binary);
    if (read != xlsOK && !in) {
        std::fprintf(stderr, "xlsbench calc: cannot open %s\n", list);
        return 1;
    }
    std::map<std::u16string, IXLSWorksheet*> sheets;
    std::string line;
    int lineNo = 0;
    while (read != xlsOK && std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        const std::size_t tab = line.find('\t');
        const std::size_t bang = line.rfind('!', tab);
        if (tab == std::string::npos || bang == std::string::npos) {
            std::fprintf(stderr, "xlsbench calc: line %d: expected Sheet!A1<TAB>content\n", lineNo);
            return 1;
        }
        const std::u16string sheetName = Utf8ToWide(line.substr(0, bang));
        std::int32_t row, column;
        bool rowAbsolute, columnAbsolute;
        if (TXLSSyntax::ParseCellAddress(Utf8ToWide(line.substr(bang + 1, tab - bang - 1)), row, column,
                                         rowAbsolute, columnAbsolute) != addressCell) {
            std::fprintf(stderr, "xlsbench calc: line %d: bad cell address\n", lineNo);
            return 1;
        }
        IXLSWorksheet*& sheet = sheets[sheetName];
        if (!sheet) {
            sheet = book.Worksheets().Add();
            if (!sheet->SetName(sheetName)) {
                std::fprintf(stderr, "xlsbench calc: line %d: bad sheet name\n", lineNo);
                return 1;
            }
        }
        sheet->SetValue(row, column, parseContent(line.substr(tab + 1)));
    }

    // The formula cells, sheet by sheet in row order, with the value the file kept for each
    // (before any calculation replaces it).
    std::vector<std::tuple<int, int, int>> cells;
    CachedValues cached;
    for (int s = 1; s <= book.Worksheets().Count(); ++s) {
        IXLSWorksheet* sheet = book.Worksheets().Item(s);
        const TXLSCellHeap& heap = sheet->CellHeap();
        for (int r = heap.MinRow(); heap.RowCount() > 0 && r <= heap.MaxRow(); ++r) {
            for (const TXLSCellHeap::Segment* seg = heap.FirstSegment(r); seg; seg = seg->next) {
                for (int k = 0; k < seg->count; ++k) {
                    const int c = seg->first + k;
                    if (!seg->cells()[k].Present || !IsFormulaCell(&seg->cells()[k], sheet, r, c))
                        continue;
                    cells.emplace_back(s, r, c);
                    cached[{s, r, c}] =
                        read == xlsOK ? FormulaValueJson(*sheet->GetCellFormula(r, c)) : "null";
                }
            }
        }
    }
    // Saving calculates the formulas for their results; the timed calculation starts afresh.
    if (save && book.SaveAsType(save, version == BiffVersion::Biff5 ? xlsSaveBiff5 : xlsSaveBiff8) != 1) {
        std::fprintf(stderr, "xlsbench calc: cannot save %s\n", save);
        return 1;
    }
    book.NextCalcId();
    // Each formula keeps its result.
    const auto start = std::chrono::steady_clock::now();
    for (const auto& [s, r, c] : cells) {
        Variant value;
        IXLSWorksheet* sheet = book.Worksheets().Item(s);
        book.CalculateFormula(s, r, c, *sheet->GetCellFormula(r, c), value);
    }
    const long formulas = long(cells.size());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "calculated %ld formula cells in %.6f s\n", formulas, seconds);

    std::printf("%s\n", WorkbookJson(book, version, &cached).c_str());
    return 0;
}

const bool registered = registerCommand(
    {"calc", "FILE [--save OUT.xls]  (FILE: a workbook, or lines Sheet!A1<TAB>value or =formula)", runCalc});

} // namespace
