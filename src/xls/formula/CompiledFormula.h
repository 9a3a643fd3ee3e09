#pragma once

#include "xls/core/BiffVersion.h"
#include "xls/core/Variant.h"
#include "xls/formula/DataTable.h"
#include "xls/formula/FormulaArrays.h"
#include "xls/formula/SyntaxTree.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct TXLSCompiledFormula;

// The link of a cell to an array formula: the array's rectangle and the cell that holds the
// formula (0-based). The master's link is flagged; a member's only points at the master.
struct TXLSArrayFormula {
    std::int32_t firstRow = 0, firstColumn = 0, lastRow = 0, lastColumn = 0;
    std::int32_t masterRow = 0, masterColumn = 0;
    std::uint8_t master = 0;
    const TXLSCompiledFormula* formula = nullptr; // the master's, not owned
};

// A formula as a cell or a defined name keeps it: its tree, the values of its array constants,
// the last value known for it (Empty while none is known) and, in an array formula, its link.
struct TXLSCompiledFormula {
    std::unique_ptr<TXLSSyntaxItem> tree; // none in a member of an array formula
    std::unique_ptr<TXLSFormulatArrays> arrays;
    Variant lastValue;
    std::unique_ptr<TXLSArrayFormula> arrayLink;
    // The first cell of a data table keeps the table its TABLE record gives, written again after
    // the cell's FORMULA.
    std::optional<TXLSDataTable> table;
    // Calculation state: the pass (calculation id, 0 none) that gave lastValue and its result
    // code, and the flag set while the formula is being evaluated.
    std::int32_t calcId = 0;
    std::int32_t lastCode = 1;
    bool busy = false;

    bool HasArrayConstants() const { return arrays != nullptr; }
    bool IsArrayMember() const { return arrayLink != nullptr; }

    // The tree and the arrays copied; the value and the link are not.
    std::unique_ptr<TXLSCompiledFormula> Clone() const
    {
        auto copy = std::make_unique<TXLSCompiledFormula>();
        if (tree)
            copy->tree = tree->Clone();
        if (arrays)
            copy->arrays = std::make_unique<TXLSFormulatArrays>(*arrays);
        return copy;
    }

    // The values of the array constants as they follow a token stream; empty when there are none.
    std::vector<std::uint8_t> WriteArrays(BiffVersion version) const
    {
        std::vector<std::uint8_t> out;
        if (arrays)
            arrays->Write(out, version);
        return out;
    }
    // A copy for a cell that lies rowDelta rows and columnDelta columns away: relative references
    // move by the distance.
    std::unique_ptr<TXLSCompiledFormula> CloneOffset(int rowDelta, int columnDelta) const;
};
