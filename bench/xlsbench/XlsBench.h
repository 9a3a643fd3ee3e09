#pragma once

// Subcommands of xlsbench. A subcommand file registers itself at start-up:
//   static const bool registered = registerCommand({"name", "ARGS...", runName});
// run receives argv[0] = the subcommand's name and returns the exit status.

struct XlsBenchCommand {
    const char* name;
    const char* usage;
    int (*run)(int argc, char** argv);
};

bool registerCommand(const XlsBenchCommand& command);

#include "xls/core/BiffVersion.h"

#include <map>
#include <string>
#include <tuple>

class TXLSWorkbook;

// The JSON of `xlsbench read` for a workbook of a BIFF version (1 BIFF5, 2 BIFF8). A formula cell's
// "t" and "v" are its formula's last value; with cached given (keyed by 1-based sheet, row and
// column, 0-based), each formula cell also gets "cached": the JSON value kept for it there.
using CachedValues = std::map<std::tuple<int, int, int>, std::string>;
std::string WorkbookJson(TXLSWorkbook& book, BiffVersion version, const CachedValues* cached = nullptr);
// The JSON value of a formula's last value ("null" when it has none; an error value as its text).
struct TXLSCompiledFormula;
std::string FormulaValueJson(const TXLSCompiledFormula& formula);
