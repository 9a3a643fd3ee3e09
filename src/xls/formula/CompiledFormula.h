#pragma once

#include "xls/core/Variant.h"
#include "xls/formula/SyntaxTree.h"

#include <cstdint>
#include <memory>

// A formula as a cell or a defined name keeps it: its tree and the last value known for it
// (Empty while none is known).
struct TXLSCompiledFormula {
    std::unique_ptr<TXLSSyntaxItem> tree;
    Variant lastValue;
    // Calculation state: the pass (calculation id, 0 none) that gave lastValue and its result
    // code, and the flag set while the formula is being evaluated.
    std::int32_t calcId = 0;
    std::int32_t lastCode = 1;
    bool busy = false;

    // The tree copied; the value is not.
    std::unique_ptr<TXLSCompiledFormula> Clone() const
    {
        auto copy = std::make_unique<TXLSCompiledFormula>();
        if (tree)
            copy->tree = tree->Clone();
        return copy;
    }
};
