#pragma once

#include "xls/Variant.h"
#include "xls/formula/SyntaxTree.h"

#include <memory>

// A formula as a cell or a defined name keeps it: its tree and the last value known for it
// (Empty while none is known).
struct TXLSCompiledFormula {
    std::unique_ptr<TXLSSyntaxItem> tree;
    Variant lastValue;
};
