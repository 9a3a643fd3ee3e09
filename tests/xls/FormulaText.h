/*
 * Turns a formula tree into one line of text that a test can compare as a whole. The overload for
 * compiled formulas hands the tree's root to the recursive one, which joins the texts of a node's
 * items. Parentheses are never added, so a product of the sum 1+2 and 3 reads "1+2*3".
 */
#pragma once

#include "xls/formula/CompiledFormula.h"
#include "xls/formula/ExternSheet.h"
#include "xls/model/CellRef.h"

#include <string>

// A formula tree as A1 text for tests that look at where references point: references with their
// "$" marks ("#REF!" when invalid, 3-D ones prefixed with "3D!"), numbers, operators and calls.
namespace formulatext {

// Row and column count from 0: row 2, column 1 with only the row absolute gives "B$3".
inline std::string Cell(int row, int column, bool rowAbsolute, bool columnAbsolute)
{
    std::string letters = CellName(0, static_cast<std::uint8_t>(column));
    letters.pop_back(); // the row "1"
    return (columnAbsolute ? "$" : "") + letters + (rowAbsolute ? "$" : "") + std::to_string(row + 1);
}

inline std::string Of(const TXLSSyntaxItem& node)
{
    // Indexed by the distance from nodeMultiply, so the order must follow the node kinds up to
    // nodePower.
    static const char* const ops[] = {"*", "/", "+", "-", "&", "=", "<>", ">", "<", ">=", "<=", "^"};
    const std::int32_t kind = node.Kind();
    if (kind == nodeReference) {
        const TXLSRangeItem& r = *node.Range();
        // Relies on the enumeration order: each kind from refInvalid on counts as invalid.
        if (r.kind >= refInvalid)
            return "#REF!";
        const std::string prefix = r.kind == refCell3D || r.kind == refArea3D ? "3D!" : "";
        const std::string first = Cell(r.row1, r.col1, r.row1Absolute, r.col1Absolute);
        if (r.kind == refCell || r.kind == refCell3D)
            return prefix + first;
        return prefix + first + ":" + Cell(r.row2, r.col2, r.row2Absolute, r.col2Absolute);
    }
    if (kind == nodeNumber) {
        const double v = node.Number();
        // Whole numbers lose their decimals (3 gives "3"), others get six ("2.500000" for 2.5).
        return v == static_cast<int>(v) ? std::to_string(static_cast<int>(v)) : std::to_string(v);
    }
    if (kind >= nodeMultiply && kind <= nodePower)
        return Of(*node.GetItem(1)) + ops[kind - nodeMultiply] + Of(*node.GetItem(2));
    if (kind == nodeFunction) {
        std::string text(node.Text().begin(), node.Text().end());
        text += "(";
        for (int i = 1; i <= node.Count(); ++i)
            text += (i > 1 ? ";" : "") + Of(*node.GetItem(i));
        return text + ")";
    }
    return "?";
}

inline std::string Of(const TXLSCompiledFormula* formula)
{
    return formula && formula->Tree() ? Of(*formula->Tree()) : std::string("(none)");
}

} // namespace formulatext
