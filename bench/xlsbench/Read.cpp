// xlsbench read FILE [--password P]: reads a workbook and prints what the library holds as one
// JSON object:
//   {"result": 1, "biff": 5|8, "date1904": false, "names": [{"name", "sheet" (null: workbook), "formula"}],
//    "sheets": [{"name", "visible", "cells": {"A1": {"t", "v", "f", "xf"}}, "merged": ["A1:B2"], "notes":
//    {"A1": "text"}}]}
// "f" is the text of a formula; its "v" is the result the file keeps.
// "t" is "text", "number", "bool", "error" or "blank"; numbers are given as the file holds them, and
// one that is not finite as the text "inf", "-inf" or "nan", so the output stays JSON.
// A file the library refuses: exit status 1 and {"result": code}.
// xlsbench resave IN OUT [--password P]: reads IN and saves it again in the same BIFF version.
// xlsbench readtime FILE: times the reading alone: {"ms", "cells", "peak_rss_kb"}.

#include "XlsBench.h"

#include "xls/calc/Calculator.h"
#include "xls/core/XLSCodePage.h"
#include "xls/core/XLSResult.h"
#include "xls/drawing/Notes.h"
#include "xls/drawing/SheetDrawing.h"
#include "xls/formula/CompiledFormula.h"
#include "xls/formula/FormulaBook.h"
#include "xls/model/CellRef.h"
#include "xls/model/Cells.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"
#include "xls/read/Reader.h"
#include "xls/records/SST.h"
#include "xls/records/XF.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <sys/resource.h>

namespace {

std::string Json(std::u16string_view text)
{
    std::string out = "\"";
    for (unsigned char c : WideToUtf8(text)) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

// JSON has no form for infinity or NaN, so these become quoted texts. 17 significant digits bring
// back the same double when parsed, at the price of output such as 0.10000000000000001 for 0.1.
// The longest result, about 24 characters, fits the buffer.
std::string Number(double v)
{
    if (std::isnan(v))
        return "\"nan\"";
    if (std::isinf(v))
        return v > 0 ? "\"inf\"" : "\"-inf\"";
    char t[32];
    std::snprintf(t, sizeof t, "%.17g", v);
    return t;
}

// The file, the output (for resave) and the password of the command line; false on a bad line.
bool Arguments(int argc, char** argv, int files, std::vector<const char*>& paths,
               std::optional<std::u16string>& password)
{
    // Starts at 1 because argv[0] is the subcommand's name. The option may stand before, between
    // or after the paths, and a repeated one replaces the earlier password.
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--password")) {
            if (++i >= argc)
                return false;
            password = Utf8ToWide(argv[i]);
        } else {
            paths.push_back(argv[i]);
        }
    }
    return int(paths.size()) == files;
}

// "t" and "v" of a formula's last value: a value, or the error its result code names.
void FormulaValue(const TXLSCompiledFormula& formula, std::string& t, std::string& v)
{
    // These stay in force for value types the switch doesn't name, and FormulaValueJson relies on
    // "blank" to recognise a formula without a value.
    t = "blank";
    v = "\"\"";
    // A result code other than 1 means there is no value to show. Codes that are error codes give
    // their text, the rest their digits as a quoted string.
    if (formula.lastCode != 1) {
        t = "error";
        v = Json(Utf8ToWide(IsErrorCode(formula.lastCode) ? CalcResultText(formula.lastCode)
                                                          : std::to_string(formula.lastCode)));
        return;
    }
    const Variant& value = formula.lastValue;
    switch (value.type()) {
    case Variant::Type::Integer:
    case Variant::Type::Double:
    case Variant::Type::Date:
        t = "number";
        v = Number(value.asDouble());
        break;
    case Variant::Type::String:
        t = "text";
        v = Json(value.asString());
        break;
    case Variant::Type::Boolean:
        t = "bool";
        v = value.asBoolean() ? "true" : "false";
        break;
    // An error can also be the value itself with a result code of 1; FormulaValueJson keeps this
    // case and turns failed codes into null.
    case Variant::Type::Error:
        t = "error";
        v = Json(value.asString());
        break;
    default:
        break;
    }
}

// A formula cell: its formula's last value (the result the file keeps, until calculated) and the
// formula's text (an array formula's cells show the array's formula).
void FormulaJson(TXLSWorkbook& book, IXLSWorksheet& sheet, int row, int column, std::string& t,
                 std::string& v, std::string& f)
{
    t = "blank";
    v = "\"\"";
    // Declared out here so that anything the call stores in it lives until the formula's text has
    // been made.
    std::unique_ptr<TXLSCompiledFormula> made;
    const TXLSCompiledFormula* formula = sheet.ViewCellFormula(row, column, made);
    if (!formula)
        return;
    // Must come before the switch to the array's formula below: the value belongs to this cell,
    // while the text belongs to the array.
    FormulaValue(*formula, t, v);
    int fromRow = row, fromColumn = column;
    // For a cell of an array that isn't its master, the text is made from the array's formula at
    // the master's position, so all such cells show the same text instead of one shifted to their
    // own place.
    if (formula->arrayLink && formula->arrayLink->formula && !formula->arrayLink->master) {
        fromRow = formula->arrayLink->masterRow;
        fromColumn = formula->arrayLink->masterColumn;
        formula = formula->arrayLink->formula;
    }
    std::u16string text;
    // The piece starts with a comma because SheetJson puts it straight after the value. If no text
    // can be made, f stays empty and the cell has no "f" key.
    if (book.Formulas().FormulaText(*formula, fromRow, fromColumn, text) == 1)
        f = ", \"f\": " + Json(text);
}

// index is the sheet's position counted from 1 and serves only to look up cached values, whose
// keys are sheet, row and column. With a null cached, no "cached" key is written.
std::string SheetJson(TXLSWorkbook& book, int index, IXLSWorksheet& sheet, const CachedValues* cached)
{
    std::string out =
        "{\"name\": " + Json(sheet.Name()) + ", \"visible\": " + (sheet.Visible() == 0 ? "true" : "false");
    out += ", \"cells\": {";
    const TXLSCellHeap& heap = sheet.CellHeap();
    bool first = true;
    // The test on RowCount keeps the loop from running on a heap without rows, whatever its row
    // limits say. Rows in between without cells have no first segment and add nothing.
    for (int row = heap.MinRow(); heap.RowCount() > 0 && row <= heap.MaxRow(); ++row) {
        for (const auto* s = heap.FirstSegment(row); s; s = s->next) {
            for (int k = 0; k < s->count; ++k) {
                const TXLSCellRef& cell = s->cells()[k];
                // A segment covers a run of neighbouring columns and may have unused slots; the
                // column below is therefore worked out from the slot's position.
                if (!cell.Present)
                    continue;
                const int column = s->first + k;
                std::string t, v, f;
                switch (cell.CellType) {
                case cellString:
                    t = "text";
                    v = Json(book.Strings().GetString(cell.StringIndex));
                    break;
                case cellNumber:
                case cellDate: {
                    double value = cell.Value;
                    // Day numbers of the 1904 date system are 1462 lower than those of the 1900
                    // system. Cells with a date format hold the 1900 number, so the shift is taken
                    // off to show the file's own: 1463.5 gives 1.5. Other numbers are shown as
                    // held.
                    if (book.GetDate1904() && book.XFList().IsDateTimeXF(sheet.GetCellXF(row, column))) {
                        // Adding and then subtracting 1462 can lose the last bits of a fraction.
                        // The number kept from the file is preferred, but only while it still
                        // matches the cell's value; otherwise the difference is used.
                        const double* kept = sheet.KeptFileNumber(row, column);
                        value = kept && *kept + 1462 == value ? *kept : value - 1462;
                    }
                    t = "number";
                    v = Number(value);
                    break;
                }
                case cellBoolean:
                    t = "bool";
                    v = cell.Value > 0 ? "true" : "false";
                    break;
                // The error's code is held as a number in Value.
                case cellError:
                    t = "error";
                    v = Json(ErrorValueText(std::int32_t(cell.Value)));
                    break;
                case cellFormula:
                    FormulaJson(book, sheet, row, column, t, v, f);
                    // The cached entries are JSON already and go in without quoting. They are
                    // appended to f, so they follow the formula's text; a cell missing from the
                    // map shows null.
                    if (cached) {
                        const auto kept = cached->find({index, row, column});
                        f += ", \"cached\": " + (kept == cached->end() ? std::string("null") : kept->second);
                    }
                    break;
                default:
                    t = "blank";
                    v = "\"\"";
                    break;
                }
                out += std::string(first ? "" : ", ") + "\"" +
                       CellName(std::uint16_t(row), std::uint8_t(column)) + "\": {\"t\": \"" + t +
                       "\", \"v\": " + v + f + ", \"xf\": " + std::to_string(cell.XFIndex) + "}";
                first = false;
            }
        }
    }
    out += "}, \"merged\": [";
    first = true;
    for (const auto& [key, area] : heap.MergeAreas()) {
        const std::string from = CellName(area.MasterRow, area.MasterColumn);
        // The corner is inclusive, hence the -1: a master row of 3 with 2 merged rows ends at row
        // 4.
        const std::string to = CellName(std::uint16_t(area.MasterRow + area.MergeRows - 1),
                                        std::uint8_t(area.MasterColumn + area.MergeColumns - 1));
        out += std::string(first ? "" : ", ") + "\"" + from + ":" + to + "\"";
        first = false;
    }
    out += "], \"notes\": {";
    // A sheet without a drawing leaves notes null, and the loop condition then gives an empty
    // "notes" object.
    const TXLSComments* notes = sheet.DrawingIfAny() ? &sheet.DrawingIfAny()->Comments() : nullptr;
    for (int i = 1; notes && i <= notes->Count(); ++i) {
        const TXLSComment& note = *notes->Get(i);
        out += std::string(i > 1 ? ", " : "") + "\"" +
               CellName(std::uint16_t(note.Row()), std::uint8_t(note.Column())) +
               "\": " + Json(note.GetText());
    }
    return out + "}}";
}

// The defined names of the workbook, then those of each sheet.
std::string NamesJson(TXLSWorkbook& book)
{
    // Shared by all calls of add, so that the test for an empty text places the commas correctly
    // across the workbook's names and those of every sheet.
    std::string out;
    TXLSFormulaBook& formulas = book.Formulas();
    const auto add = [&](const TXLSCustomNames* names, const std::string& sheet) {
        for (int i = 1; names && i <= names->Count(); ++i) {
            const TXLSCustomName& name = *names->Item(i);
            std::u16string text;
            // A name without a formula is still listed, with an empty text.
            if (name.formula)
                formulas.FormulaText(*name.formula, 0, 0, text);
            out += std::string(out.empty() ? "" : ", ") + "{\"name\": " + Json(name.text) +
                   ", \"sheet\": " + sheet + ", \"formula\": " + Json(text) + "}";
        }
    };
    // The second argument is inserted as finished JSON: a bare null for the workbook, a quoted
    // name for a sheet.
    add(&formulas.Names(), "null");
    for (int i = 1; i <= book.Worksheets().Count(); ++i) {
        IXLSWorksheet& sheet = *book.Worksheets().Item(i);
        // Names are looked up by the sheet's id, not by its position i. The loop in add accepts a
        // null list.
        add(formulas.Names().SheetNames(std::int32_t(sheet.SheetId())), Json(sheet.Name()));
    }
    return "[" + out + "]";
}

} // namespace

// Gives the value in the form SheetJson expects in its cached map. It has to be called before a
// calculation replaces the formula's last value, as the calc subcommand does.
std::string FormulaValueJson(const TXLSCompiledFormula& formula)
{
    std::string t, v;
    FormulaValue(formula, t, v);
    // a kept error value shows its text; a failed calculation has no value
    return t == "blank" || formula.lastCode != 1 ? "null" : v;
}

// The result is always written as 1, so callers print their own object for a failed read and come
// here only with a usable workbook. The version is only reported; it doesn't affect how cells are
// shown.
std::string WorkbookJson(TXLSWorkbook& book, BiffVersion version, const CachedValues* cached)
{
    std::string out = "{\"result\": 1, \"biff\": " + std::string(version == BiffVersion::Biff8 ? "8" : "5") +
                      ", \"date1904\": " + (book.GetDate1904() ? "true" : "false") +
                      ", \"names\": " + NamesJson(book) + ", \"sheets\": [";
    for (int i = 1; i <= book.Worksheets().Count(); ++i)
        out += (i > 1 ? ", " : "") + SheetJson(book, i, *book.Worksheets().Item(i), cached);
    return out + "]}";
}

namespace {

// Exit status 2 stands for a bad command line and 1 for a file that could not be read, so scripts
// can tell them apart.
int runRead(int argc, char** argv)
{
    std::vector<const char*> paths;
    std::optional<std::u16string> password;
    if (!Arguments(argc, argv, 1, paths, password)) {
        std::fprintf(stderr,
                     "usage: xlsbench read FILE [--password P]\n"
                     "  a number that is not finite shows as the text \"inf\", \"-inf\" or \"nan\"\n");
        return 2;
    }
    TXLSWorkbook book;
    BiffVersion version{};
    const int result = ReadWorkbookFile(book, paths[0], password, version);
    if (result != xlsOK) {
        std::printf("{\"result\": %d}\n", result);
        return 1;
    }
    std::printf("%s\n", WorkbookJson(book, version).c_str());
    return 0;
}

// The password serves only to read IN; none is passed on to the save. The version found while
// reading picks the format of OUT.
int runResave(int argc, char** argv)
{
    std::vector<const char*> paths;
    std::optional<std::u16string> password;
    if (!Arguments(argc, argv, 2, paths, password)) {
        std::fprintf(stderr, "usage: xlsbench resave IN OUT [--password P]\n");
        return 2;
    }
    TXLSWorkbook book;
    BiffVersion version{};
    int result = ReadWorkbookFile(book, paths[0], password, version);
    // Saving is skipped after a failed read, so the code printed belongs to the last step that
    // ran.
    if (result == xlsOK)
        result = book.SaveAsType(paths[1], version == BiffVersion::Biff8 ? xlsSaveBiff8 : xlsSaveBiff5);
    std::printf("{\"result\": %d}\n", result);
    // Replaced text and left-out records also exit with 0; the printed code is what tells them
    // from a plain success.
    return result == xlsOK || result == xlsTextReplaced || result == xlsRecordsLeftOut ? 0 : 1;
}

int runReadTime(int argc, char** argv)
{
    std::vector<const char*> paths;
    std::optional<std::u16string> password;
    if (!Arguments(argc, argv, 1, paths, password)) {
        std::fprintf(stderr, "usage: xlsbench readtime FILE\n");
        return 2;
    }
    // Started before the workbook is constructed, so its setup is part of the time, while counting
    // the cells comes after the clock is read.
    const auto start = std::chrono::steady_clock::now();
    TXLSWorkbook book;
    BiffVersion version{};
    const int result = ReadWorkbookFile(book, paths[0], password, version);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    long cells = 0;
    for (int i = 1; i <= book.Worksheets().Count(); ++i) {
        const TXLSCellHeap& heap = book.Worksheets().Item(i)->CellHeap();
        // Present adds 1 for a used slot and 0 for an unused one. The count also runs after a
        // failed read, over whatever the workbook holds by then.
        for (int row = heap.MinRow(); heap.RowCount() > 0 && row <= heap.MaxRow(); ++row)
            for (const auto* s = heap.FirstSegment(row); s; s = s->next)
                for (int k = 0; k < s->count; ++k)
                    cells += s->cells()[k].Present;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("{\"result\": %d, \"ms\": %.1f, \"cells\": %ld, \"peak_rss_kb\": %ld}\n", result, ms, cells,
                usage.ru_maxrss);
    return result == xlsOK ? 0 : 1;
}

// Each call returns true, so the chain reaches all three registrations before main starts.
const bool registered = registerCommand({"read",
                                         "FILE [--password P]   (a number that is not finite shows as "
                                         "the text \"inf\", \"-inf\" or \"nan\")",
                                         runRead}) &&
                        registerCommand({"resave", "IN OUT [--password P]", runResave}) &&
                        registerCommand({"readtime", "FILE", runReadTime});

} // namespace
