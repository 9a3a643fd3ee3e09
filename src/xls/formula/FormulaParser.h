#pragma once

#include "xls/formula/FormulaLexer.h"
#include "xls/formula/SyntaxTree.h"

#include <cstdint>
#include <memory>
#include <string>

class THashFunc;
class TXLSExternSheet;

// Bounds that keep every recursion over a formula shallow, whatever the input.
constexpr int formulaMaxTextLength = 8192; // characters after the "="
constexpr int formulaMaxNesting = 64; // parentheses, unary signs, calls and comparisons inside each other
constexpr int formulaMaxHeight = 512; // levels of a tree, long operator chains included

// Results of ParseCellAddress.
enum : int {
    addressCell = 1,
    addressRow = 2,
    addressColumn = 3,
    addressInvalid = 255,
};

// Builds a syntax tree from the tokens of a formula by recursive descent, resolving references,
// 3-D references, defined names and function names.
class TXLSSyntax {
public:
    TXLSSyntax(const THashFunc& functions, TXLSExternSheet* externSheet)
        : functions_(functions), extern_(externSheet)
    {
    }

    // 1, or -1 when the tokens are no formula (then there is no tree).
    int Parse(TXLSTokens& tokens, std::int32_t sheetId);
    std::unique_ptr<TXLSSyntaxItem> TakeTree() { return std::move(tree_); }

    // A1 address, "$" marks; row and column come back 0-based.
    static int ParseCellAddress(std::u16string_view text, std::int32_t& row, std::int32_t& column,
                                bool& rowAbsolute, bool& columnAbsolute);

private:
    using Node = std::unique_ptr<TXLSSyntaxItem>;
    Node Comparison();
    Node Additive();
    Node Multiplicative();
    Node Power();
    Node Percent();
    Node Primary();
    Node Function();
    Node Binary(std::int32_t kind, const std::u16string& text, Node left, Node right);
    Node Wrap(std::int32_t kind, const std::u16string& text, Node child);
    Node ResolveReference(const std::u16string& text);
    Node ResolveName(const std::u16string& text);

    const THashFunc& functions_;
    TXLSExternSheet* extern_;
    TXLSTokens* tokens_ = nullptr;
    std::unique_ptr<TXLSSyntaxItem> tree_;
    std::int32_t sheetId_ = 0;
    int depth_ = 0;
};
