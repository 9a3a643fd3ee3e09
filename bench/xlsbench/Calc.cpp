// xlsbench calc: calculates every formula cell of a workbook and prints the workbook as JSON.
//   xlsbench calc LIST [--save OUT.xls]
// Until workbooks can be read, LIST is a formula list: one cell a line, "Sheet!A1", a tab, then
// the cell's content (UTF-8): "=..." a formula, a number, TRUE or FALSE, empty for a blank cell,
// anything else (or a text after an apostrophe) a text. Sheets are made in the order they first
// appear; lines that are empty or start with "#" are skipped. Prints
// {"result", "biff", "date1904", "names", "sheets": [{"name", "visible", "cells": {"A1": {"t",
// "v", "f", "xf", "cached"}}, "merged", "notes"}]} where a formula cell's "t" and "v" are the
// calculated value and "cached" the value stored before (null from a list); "t" is "text",
// "number", "bool", "error" (with "v" the error's text, or the code for a result that is no BIFF
// error) or "blank". The calculation time goes to standard error. --save writes the workbook
// (BIFF8) as the list built it, before the calculation, so its formulas carry no results.

#include "XlsBench.h"

#include "xls/calc/CalcValues.h"
#include "xls/calc/Calculator.h"
#include "xls/convert/ValueFormat.h"
#include "xls/core/XLSCodePage.h"
#include "xls/formula/CompiledFormula.h"
#include "xls/formula/FormulaParser.h"
#include "xls/model/Cells.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

int usageError()
{
    std::fprintf(stderr, "usage: xlsbench calc LIST [--save OUT.xls]\n");
    return 2;
}

std::string jsonText(const std::string& s)
{
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string jsonNumber(double v)
{
    if (!std::isfinite(v))
        return "null";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// "t" and "v" of a value with its result code.
std::string typedValue(int code, const Variant& v)
{
    if (code != calcOk) {
        const std::string text = code > 1 ? CalcResultText(code) : std::to_string(code);
        return "\"t\": \"error\", \"v\": " + jsonText(text);
    }
    switch (v.type()) {
    case Variant::Type::String:
        return "\"t\": \"text\", \"v\": " + jsonText(WideToUtf8(v.asString()));
    case Variant::Type::Boolean:
        return std::string("\"t\": \"bool\", \"v\": ") + (v.asBoolean() ? "true" : "false");
    case Variant::Type::Integer:
    case Variant::Type::Double:
    case Variant::Type::Date:
        return "\"t\": \"number\", \"v\": " + jsonNumber(v.asDouble());
    default:
        return "\"t\": \"blank\", \"v\": null";
    }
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
    std::ifstream in(list, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "xlsbench calc: cannot open %s\n", list);
        return 1;
    }
    TXLSWorkbook book;
    std::map<std::u16string, IXLSWorksheet*> sheets;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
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

    if (save && book.SaveAsType(save, xlsSaveBiff8) != 1) {
        std::fprintf(stderr, "xlsbench calc: cannot save %s\n", save);
        return 1;
    }

    // Every formula cell, sheet by sheet in row order; each formula keeps its result.
    const auto start = std::chrono::steady_clock::now();
    long formulas = 0;
    for (int s = 1; s <= book.Worksheets().Count(); ++s) {
        IXLSWorksheet* sheet = book.Worksheets().Item(s);
        const TXLSCellHeap& heap = sheet->CellHeap();
        if (heap.RowCount() == 0)
            continue;
        for (int r = heap.MinRow(); r <= heap.MaxRow(); ++r) {
            for (const TXLSCellHeap::Segment* seg = heap.FirstSegment(r); seg; seg = seg->next) {
                for (int k = 0; k < seg->count; ++k) {
                    const TXLSCellRef& cell = seg->cells()[k];
                    const int c = seg->first + k;
                    if (!cell.Present || !IsFormulaCell(&cell, sheet, r, c))
                        continue;
                    Variant value;
                    book.CalculateFormula(s, r, c, *sheet->GetCellFormula(r, c), value);
                    ++formulas;
                }
            }
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "calculated %ld formula cells in %.6f s\n", formulas, seconds);

    std::ostringstream out;
    out << "{\"result\": 1, \"biff\": 8, \"date1904\": " << (book.GetDate1904() ? "true" : "false")
        << ", \"names\": [], \"sheets\": [";
    for (int s = 1; s <= book.Worksheets().Count(); ++s) {
        IXLSWorksheet* sheet = book.Worksheets().Item(s);
        out << (s > 1 ? ", " : "") << "{\"name\": " << jsonText(WideToUtf8(sheet->Name()))
            << ", \"visible\": " << (sheet->Visible() == 0 ? "true" : "false") << ", \"cells\": {";
        const TXLSCellHeap& heap = sheet->CellHeap();
        bool first = true;
        for (int r = heap.MinRow(); heap.RowCount() > 0 && r <= heap.MaxRow(); ++r) {
            for (const TXLSCellHeap::Segment* seg = heap.FirstSegment(r); seg; seg = seg->next) {
                for (int k = 0; k < seg->count; ++k) {
                    const TXLSCellRef& cell = seg->cells()[k];
                    const int c = seg->first + k;
                    if (!cell.Present)
                        continue;
                    out << (first ? "" : ", ") << jsonText(WideToUtf8(CellText(r, c, false, false))) << ": {";
                    first = false;
                    if (IsFormulaCell(&cell, sheet, r, c)) {
                        const TXLSCompiledFormula* formula = sheet->GetCellFormula(r, c);
                        out << typedValue(formula->lastCode, formula->lastValue) << ", \"f\": "
                            << jsonText(
                                   WideToUtf8(book.Calculator().GetFormulaText(*formula, r, c)).substr(1))
                            << ", \"xf\": " << cell.XFIndex << ", \"cached\": null}";
                    } else {
                        Variant v;
                        const int code = GetCellValue(&cell, sheet, r, c, v);
                        out << typedValue(code, v) << ", \"xf\": " << cell.XFIndex << "}";
                    }
                }
            }
        }
        out << "}, \"merged\": [], \"notes\": {}}";
    }
    out << "]}\n";
    std::fputs(out.str().c_str(), stdout);
    return 0;
}

const bool registered =
    registerCommand({"calc", "LIST [--save OUT.xls]  (LIST: lines Sheet!A1<TAB>value or =formula)", runCalc});

} // namespace
