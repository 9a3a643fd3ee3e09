/*
 * Writes a formula tree back as formula text by walking it depth first and appending to a single
 * output string. A Writer holds what the walk needs: the formula's cell, the sheet and name
 * lookup, the array values and a count of the arrays met so far. That count ties array nodes to
 * their values, so operands have to be visited in token order. Reference helpers return an empty
 * text for a position they cannot write, which the walk turns into "#REF!". A node that cannot be
 * written ends the walk with false, and the caller then gets a failure and an empty text.
 */
#include "xls/formula/FormulaText.h"
#include "xls/core/XLSResult.h"

#include "xls/core/Variant.h"
#include "xls/formula/CompiledFormula.h"
#include "xls/formula/ExternSheet.h"
#include "xls/formula/FormulaArrays.h"
#include "xls/formula/FunctionTable.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// The text of a number as printf's %.15G gives it in the "C" locale, whatever locale the program
// runs in.
std::u16string numberText(double v)
{
    // Infinity and NaN have no number literal in a formula, and to_chars would write them as "inf"
    // or "nan".
    if (!std::isfinite(v))
        return u"#NUM!";
    // Fifteen significant digits with sign, point, leading zeros or exponent need fewer than 25
    // characters, so the buffer cannot run out and the error code of to_chars is not looked at.
    char buffer[40];
    const char* end = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 15).ptr;
    std::u16string text(static_cast<const char*>(buffer), end);
    // to_chars writes a lower-case exponent mark: 1e20 arrives as "1e+20" and leaves as "1E+20".
    std::replace(text.begin(), text.end(), u'e', u'E');
    return text;
}

// Makes a string literal by doubling each quote inside it, so that a"b becomes "a""b"; an empty
// string becomes two quotes.
std::u16string quoted(const std::u16string& s)
{
    std::u16string out = u"\"";
    for (char16_t c : s) {
        out += c;
        if (c == u'"')
            out += c;
    }
    return out + u"\"";
}

// Takes a 0-based row and shows it 1-based: row 4 gives "5", or "$5" when absolute. The empty
// result for a row outside the sheet is what CellText and AreaText test for.
std::u16string rowText(std::int32_t row, bool absolute)
{
    if (row < 0 || row > TXLSRangeItem::lastRow)
        return {};
    char digits[8];
    const char* end = std::to_chars(digits, digits + sizeof digits, row + 1).ptr;
    // The count constructor gives one "$" or none.
    std::u16string text(absolute ? 1 : 0, u'$');
    text.append(static_cast<const char*>(digits), end);
    return text;
}

// Doubles as the test for a two-operand node: Node treats a kind with a text here as an infix
// operator and goes on to its own switch on nullptr. The list operator is "," while function
// arguments are parted by ";", so a list inside an argument stays distinct from the next argument.
const char16_t* operatorText(std::int32_t kind)
{
    switch (kind) {
    case nodeMultiply:
        return u"*";
    case nodeDivide:
        return u"/";
    case nodeAdd:
        return u"+";
    case nodeSubtract:
        return u"-";
    case nodeConcat:
        return u"&";
    case nodeEqual:
        return u"=";
    case nodeNotEqual:
        return u"<>";
    case nodeGreater:
        return u">";
    case nodeLess:
        return u"<";
    case nodeGreaterEqual:
        return u">=";
    case nodeLessEqual:
        return u"<=";
    case nodePower:
        return u"^";
    case nodeList:
        return u",";
    case nodeIntersect:
        return u" ";
    case nodeRange:
        return u":";
    default:
        return nullptr;
    }
}

// The state of one conversion. It is used for a single tree, since out and arraysUsed only grow.
struct Writer {
    const TXLSExternSheet* externSheet;
    int row, column;
    const TXLSFormulatArrays* arrays;
    // Array nodes written so far, which is also the 1-based number of the latest one in arrays.
    int arraysUsed = 0;
    std::u16string out;

    // Empty both without a lookup and when the lookup has no text for the entry; callers decide
    // what to show instead.
    std::u16string SheetText(std::int32_t item) const
    {
        std::u16string sheet;
        if (!externSheet || externSheet->GetSheetRefText(item, sheet) != 1)
            return {};
        return sheet;
    }

    // Gives the text of a reference as seen from the formula's cell, or an empty text when a
    // corner falls outside the sheet or the sheet has no text. Node shows "#REF!" for the empty
    // text.
    std::u16string Reference(const TXLSRangeItem& source) const
    {
        if (source.kind > refInvalid)
            return {};
        // The offsets are resolved in a copy, so the tree keeps them and can be written again for
        // another cell.
        TXLSRangeItem r = source;
        // In offset form a relative part is a distance from the formula's cell, while an absolute
        // part is already a position. With the formula in row 4, a relative row1 of -1 becomes row
        // 3 and shows as "4".
        if (r.offsetForm) {
            if (!r.row1Absolute)
                r.row1 += row;
            if (!r.row2Absolute)
                r.row2 += row;
            if (!r.col1Absolute)
                r.col1 += column;
            if (!r.col2Absolute)
                r.col2 += column;
        }
        std::u16string text = r.kind == refCell || r.kind == refCell3D
                                  ? CellText(r.row1, r.col1, r.row1Absolute, r.col1Absolute)
                                  : AreaText(r);
        // Checked before the sheet is put in front, as "Sheet1!" with nothing behind it would no
        // longer be empty and would escape the "#REF!" of Node.
        if (text.empty())
            return {};
        if (r.kind == refCell3D || r.kind == refArea3D) {
            const std::u16string sheet = SheetText(r.externItem);
            if (sheet.empty())
                return {};
            text = sheet + u"!" + text;
        }
        return text;
    }

    // Writes the values of the next array, columns parted by "," and rows by ";". Without arrays,
    // or when Get finds none, the text is "{}".
    void ArrayValues()
    {
        const TXLSFormulatArray* array = arrays ? arrays->Get(++arraysUsed) : nullptr;
        out += u"{";
        for (std::int32_t r = 1; array && r <= array->Rows(); ++r) {
            if (r > 1)
                out += u";";
            for (std::int32_t c = 1; c <= array->Columns(); ++c) {
                if (c > 1)
                    out += u",";
                const TXLSFormulatArrayItem* item = array->Get(r, c);
                // The separator is already out, so a missing item leaves an empty place and the
                // later columns keep their positions.
                if (!item)
                    continue;
                switch (item->kind) {
                case arrayItemNumber:
                    out += numberText(item->value.asDouble());
                    break;
                case arrayItemString:
                    out += quoted(item->value.asString());
                    break;
                case arrayItemBoolean:
                    out += item->value.asBoolean() ? u"TRUE" : u"FALSE";
                    break;
                case arrayItemError:
                    out += ErrorValueText(item->value.asInteger());
                    break;
                default:
                    break;
                }
            }
        }
        out += u"}";
    }

    // Appends the text of a node and its operands, and returns false when the node has the wrong
    // number of operands or a kind that is not handled. The output may then end in the middle of
    // the formula, so it must not be used.
    bool Node(const TXLSSyntaxItem& node)
    {
        const std::int32_t kind = node.Kind();
        // Operators are written without regard to precedence; grouping comes only from
        // nodeParenthesis. For (1+2)*3 the tree needs a parenthesis node between the
        // multiplication and the addition, or the text would read 1+2*3.
        if (const char16_t* op = operatorText(kind)) {
            if (node.Count() != 2)
                return false;
            if (!Node(*node.GetItem(1)))
                return false;
            out += op;
            return Node(*node.GetItem(2));
        }
        switch (kind) {
        case nodeReference: {
            const std::u16string text = node.Range() ? Reference(*node.Range()) : std::u16string();
            out += text.empty() ? u"#REF!" : text;
            return true;
        }
        case nodeNumber:
            out += numberText(node.Number());
            return true;
        case nodeString:
            out += quoted(node.Text());
            return true;
        case nodeBoolean:
            out += node.Integer() ? u"TRUE" : u"FALSE";
            return true;
        case nodeError:
            out += ErrorValueText(node.Integer());
            return true;
        case nodeArray:
            ArrayValues();
            return true;
        // An omitted argument writes nothing, and the separators around it keep its place, as in
        // IF(A1;;2).
        case nodeMissingArg:
            return true;
        case nodeTable:
            // as the table's inputs: TABLE(row input;column input)
            out += u"TABLE(";
            for (int i = 1; i <= node.Count(); ++i) {
                if (i > 1)
                    out += u";";
                if (!Node(*node.GetItem(i)))
                    return false;
            }
            out += u")";
            return true;
        case nodeParenthesis:
            out += u"(";
            if (node.Count() != 1 || !Node(*node.GetItem(1)))
                return false;
            out += u")";
            return true;
        case nodeUnaryMinus:
        case nodeUnaryPlus:
            out += kind == nodeUnaryMinus ? u"-" : u"+";
            return node.Count() == 1 && Node(*node.GetItem(1));
        case nodePercent:
            if (node.Count() != 1 || !Node(*node.GetItem(1)))
                return false;
            out += u"%";
            return true;
        case nodeRefSubexpression:
            // An empty one (size 0 in the file) refers to nothing.
            if (node.Count() == 0) {
                out += u"#REF!";
                return true;
            }
            return node.Count() == 1 && Node(*node.GetItem(1));
        case nodeFunction: {
            // a call by name has the name as its first operand
            const bool byName = IsCallByName(node);
            // A call by name that is not an add-in's takes its name from the name table through
            // the number in operand 1. Without that name the call cannot be written, so the
            // conversion fails.
            if (byName && !IsAddInCall(node)) {
                const std::u16string name =
                    externSheet ? externSheet->GetNameText(node.GetItem(1)->Integer()) : std::u16string();
                if (name.empty())
                    return false;
                out += name + u"(";
            } else {
                // a call read from a file of a number known nowhere has no name
                out += (node.Text().empty() ? THashFunc::Shared().CallName(node.Integer()) : node.Text()) + u"(";
            }
            // The first operand of a call by name stands for the function itself and must not
            // appear again among the arguments.
            const int first = byName ? 2 : 1;
            for (int i = first; i <= node.Count(); ++i) {
                if (i > first)
                    out += u";";
                if (!Node(*node.GetItem(i)))
                    return false;
            }
            out += u")";
            return true;
        }
        case nodeName: {
            // Item 0 means the name carries no sheet entry, and it is then shown without a prefix.
            const std::int32_t item = node.Range() ? node.Range()->externItem : 0;
            if (node.Integer() < 0) {
                // an add-in function, or a name of another workbook
                const std::u16string book = SheetText(item);
                out += (book.empty() ? u"" : book + u"!") + node.Text();
                return true;
            }
            // a name reached through the whole book's entry is shown as the workbook's
            if (item != 0 && !(externSheet && externSheet->IsWholeBook(item))) {
                const std::u16string sheet = SheetText(item);
                out += (sheet.empty() ? u"#REF!" : sheet) + u"!";
            }
            const std::u16string name =
                externSheet ? externSheet->GetNameText(node.Integer()) : std::u16string();
            out += name.empty() ? u"NAME!" : name;
            return true;
        }
        default:
            return false;
        }
    }
};

} // namespace

// Takes a 0-based column. Two letters reach up to column 701 ("ZZ"), so lastColumn must not go
// beyond that.
std::u16string ColumnLetters(std::int32_t column, bool absolute)
{
    if (column < 0 || column > TXLSRangeItem::lastColumn)
        return {};
    std::u16string text = absolute ? u"$" : u"";
    // The -1 is there because the first letter has no zero: column 26 gives 26 / 26 - 1 = 0 and 26
    // % 26 = 0, hence "AA", and column 255 gives 8 and 21, hence "IV".
    if (column >= 26)
        text += static_cast<char16_t>(u'A' + column / 26 - 1);
    text += static_cast<char16_t>(u'A' + column % 26);
    return text;
}

// Both halves must be valid; a bad row or column empties the whole text rather than leaving half
// an address.
std::u16string CellText(std::int32_t row, std::int32_t column, bool rowAbsolute, bool columnAbsolute)
{
    const std::u16string letters = ColumnLetters(column, columnAbsolute);
    const std::u16string digits = rowText(row, rowAbsolute);
    if (letters.empty() || digits.empty())
        return {};
    return letters + digits;
}

// Picks the shortest form that describes the area. The test for full width comes first, so an area
// over the whole sheet shows as rows, not as columns.
std::u16string AreaText(const TXLSRangeItem& a)
{
    if (a.col1 == 0 && a.col2 == TXLSRangeItem::lastColumn) {
        const std::u16string first = rowText(a.row1, a.row1Absolute);
        const std::u16string last = rowText(a.row2, a.row2Absolute);
        return first.empty() || last.empty() ? std::u16string() : first + u":" + last;
    }
    // whole columns of either version
    if (a.row1 != 0 || (a.row2 != BiffLastRow(BiffVersion::Biff8) && a.row2 != BiffLastRow(BiffVersion::Biff5))) {
        // Both corners are written even when they are the same cell, as in "A1:A1".
        const std::u16string first = CellText(a.row1, a.col1, a.row1Absolute, a.col1Absolute);
        const std::u16string last = CellText(a.row2, a.col2, a.row2Absolute, a.col2Absolute);
        return first.empty() || last.empty() ? std::u16string() : first + u":" + last;
    }
    const std::u16string first = ColumnLetters(a.col1, a.col1Absolute);
    const std::u16string last = ColumnLetters(a.col2, a.col2Absolute);
    return first.empty() || last.empty() ? std::u16string() : first + u":" + last;
}

int FormulaToText(const TXLSSyntaxItem& tree, const TXLSExternSheet* externSheet, int row, int column,
                  std::u16string& text, const TXLSFormulatArrays* arrays)
{
    Writer writer{externSheet, row, column, arrays, 0, {}};
    if (!writer.Node(tree)) {
        // Drops what was written before the node that failed, so a caller never sees part of a
        // formula.
        text.clear();
        return xlsFail;
    }
    text = std::move(writer.out);
    return xlsOK;
}

int FormulaToText(const TXLSCompiledFormula& formula, const TXLSExternSheet* externSheet, int row, int column,
                  std::u16string& text)
{
    // Cleared here because without a tree the other overload, which sets the text, is not called.
    text.clear();
    const TXLSSyntaxItem* tree = formula.Tree();
    return tree ? FormulaToText(*tree, externSheet, row, column, text, formula.Arrays()) : xlsFail;
}
