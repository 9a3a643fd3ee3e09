#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Kinds of a cell reference; a kind + 8 marks a reference that has become invalid.
enum : std::int32_t {
    refCell = 1,
    refCell3D = 2,
    refArea = 3,
    refArea3D = 4,
    refInvalid = 8,
};

// The reference of a syntax node: 0-based corners with absolute marks.
struct TXLSRangeItem {
    std::int32_t row1 = 0, row2 = 0, col1 = 0, col2 = 0;
    bool row1Absolute = false, row2Absolute = false, col1Absolute = false, col2Absolute = false;
    std::int32_t kind = refCell;
    // The external sheet item of a 3-D reference or a sheet-scoped name; 0 for none.
    std::int32_t externItem = 0;
    // Relative parts are offsets from the formula's cell (formulas read from files).
    bool offsetForm = false;

    static constexpr std::int32_t lastRow = 65535;
    static constexpr std::int32_t lastColumn = 255;
};

// Node kinds of a formula tree.
enum : std::int32_t {
    nodeReference = 1,
    nodeNumber = 2,
    nodeString = 3,
    nodeError = 4, // an error constant; Integer() is its BIFF code
    nodeParenthesis = 5,
    nodeBoolean = 6,
    nodeArray = 7,
    nodeMissingArg = 8, // an argument left out, as in IF(A1;;1)
    nodeUnaryMinus = 1000,
    nodeUnaryPlus = 1001,
    nodeMultiply = 1002,
    nodeDivide = 1003,
    nodeAdd = 1004,
    nodeSubtract = 1005,
    nodeConcat = 1006,
    nodeEqual = 1007,
    nodeNotEqual = 1008,
    nodeGreater = 1009,
    nodeLess = 1010,
    nodeGreaterEqual = 1011,
    nodeLessEqual = 1012,
    nodePower = 1013,
    nodePercent = 1014,
    nodeList = 1015,
    nodeIntersect = 1016, // the space between two references
    nodeRange = 1017,     // ":" between two references that are not plain cells
    nodeFunction = 2000,
    nodeRefSubexpression = 2001,
    nodeName = 2002,
    // A cell of a data table: the table's first cell in the range item; the row input and the
    // column input cell (or a left-out argument) as children once the table is known.
    nodeTable = 2003,
};

// One node of a formula tree; it owns its children and its reference.
class TXLSSyntaxItem {
public:
    explicit TXLSSyntaxItem(std::int32_t kind) : kind_(kind) {}

    std::int32_t Kind() const { return kind_; }
    const std::u16string& Text() const { return text_; }
    void SetText(std::u16string text) { text_ = std::move(text); }
    double Number() const { return number_; }
    void SetNumber(double v) { number_ = v; }
    std::int32_t Integer() const { return integer_; }
    void SetInteger(std::int32_t v) { integer_ = v; }
    TXLSRangeItem* Range() const { return range_.get(); }
    // The operand class (reference 0, value 1, array 2) of the token the node was read from; -1
    // for a token without one, or a node not read from a file.
    std::int32_t TokenClass() const { return tokenClass_; }
    void SetTokenClass(std::int32_t cls) { tokenClass_ = static_cast<std::int8_t>(cls); }
    TXLSRangeItem& EnsureRange();

    int Count() const { return static_cast<int>(children_.size()); }
    // 1-based; nullptr outside 1..Count.
    TXLSSyntaxItem* GetItem(int i) const;
    void Add(std::unique_ptr<TXLSSyntaxItem> child);
    // Room for n children in all, so that adding them allocates once.
    void Reserve(std::size_t n) { children_.reserve(n); }
    void Insert(std::unique_ptr<TXLSSyntaxItem> child);
    TXLSSyntaxItem* Parent() const { return parent_; }
    // Levels of the subtree below and including this node.
    int Height() const { return height_; }
    // A deep copy without a parent.
    std::unique_ptr<TXLSSyntaxItem> Clone() const;

private:
    std::int32_t kind_;
    std::u16string text_;
    std::vector<std::unique_ptr<TXLSSyntaxItem>> children_;
    double number_ = 0;
    std::int32_t integer_ = 0;
    std::unique_ptr<TXLSRangeItem> range_;
    TXLSSyntaxItem* parent_ = nullptr;
    int height_ = 1;
    std::int8_t tokenClass_ = -1;
};

// The function number of a call by name (an add-in or macro function): the name is its first operand.
constexpr std::int32_t functionByName = 255;

// A call of a function outside the function table: its first operand is the function's name, in
// another book (an add-in's; a name node with a negative index, that of its EXTERNNAME record) or
// in this workbook (a hidden function name such as "_xlfn.FLOOR.MATH"; the name's id).
inline bool IsCallByName(const TXLSSyntaxItem& node)
{
    const TXLSSyntaxItem* name = node.Count() >= 1 ? node.GetItem(1) : nullptr;
    return node.Kind() == nodeFunction && node.Integer() == functionByName && name &&
           name->Kind() == nodeName && name->Integer() != 0;
}

// The same through an EXTERNNAME of another book.
inline bool IsAddInCall(const TXLSSyntaxItem& node)
{
    return IsCallByName(node) && node.GetItem(1)->Integer() < 0;
}
