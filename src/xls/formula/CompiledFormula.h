#pragma once

#include "xls/core/Variant.h"
#include "xls/formula/SyntaxTree.h"

#include <memory>

// A formula as a cell or a defined name keeps it: its tree and the last value known for it
// (Empty while none is known).
struct TXLSCompiledFormula {
    std::unique_ptr<TXLSSyntaxItem> tree;
    Variant lastValue;

    // The tree copied; the value is not.
    std::unique_ptr<TXLSCompiledFormula> Clone() const
    {
        auto copy = std::make_unique<TXLSCompiledFormula>();
        if (tree)
            copy->tree = tree->Clone();
        return copy;
    }
    // A copy for a cell that lies rowDelta rows and columnDelta columns away: relative references
    // move by the distance.
    std::unique_ptr<TXLSCompiledFormula> CloneOffset(int rowDelta, int columnDelta) const;
};
