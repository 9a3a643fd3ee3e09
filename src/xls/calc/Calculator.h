#pragma once

#include "xls/core/Variant.h"
#include "xls/formula/CompiledFormula.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

class TXLSExternSheet;

// Result codes of every evaluation step: 1 a value; positive codes are the BIFF error codes.
enum : int {
    calcOk = 1,
    calcDivByZero = errorDiv0,   // #DIV/0!
    calcWrongValue = errorValue, // #VALUE!: a wrong type or argument count
    calcBadRef = errorRef,       // #REF!
    calcBadNumber = errorNum,    // #NUM!
    calcNotAvail = errorNA,      // #N/A
    calcOutsideBook = -1,        // a reference into another workbook, or a name that is no single area
    calcCannotCalculate = -100,
    calcCircular = -101,
    calcMalformedTree = -102,
};

// "#DIV/0!" and the other error texts for the BIFF codes (ErrorValueText); a short description for
// the others.
std::string CalcResultText(int code);

// Target classes of a conversion.
enum : int {
    calcClassNone = 0,
    calcClassNumber = 1,
    calcClassString = 2,
    calcClassBoolean = 3,
};

// One sheet's rectangle of an evaluated reference; sheets are 1-based positions, rows and columns
// 0-based.
struct TXLSCalcRange {
    int sheet = 0;
    int firstRow = 0, firstColumn = 0, lastRow = 0, lastColumn = 0;
};

// The rectangles of a reference, one per sheet, sheets ascending.
class TXLSCalcRangeList {
public:
    void Add(const TXLSCalcRange& range) { items_.push_back(range); }
    int Count() const { return static_cast<int>(items_.size()); }
    // 1..Count; nullptr outside.
    const TXLSCalcRange* Item(int i) const { return i >= 1 && i <= Count() ? &items_[i - 1] : nullptr; }
    void Clear() { items_.clear(); }
    const std::vector<TXLSCalcRange>& Items() const { return items_; }

private:
    std::vector<TXLSCalcRange> items_;
};

// What the calculator reads of its workbook.
class IXLSCalcCells {
public:
    virtual ~IXLSCalcCells() = default;
    // 1 and a cell's value (Null when blank), a formula cell calculated on demand; -1 for a sheet
    // or position outside the workbook; the code of a cell's error value; any other code comes
    // from the cell's formula. beyondUsed is set for a position past the sheet's used area.
    virtual int CellValue(int sheet, int row, int column, bool& beyondUsed, Variant& value) = 0;
    // Visits the cells that hold a record inside a rectangle, rows ascending and columns ascending
    // within a row; the walk ends at the first cell value or visit that gives a code other than 1,
    // which is returned. -1 for a sheet outside the workbook.
    using Visitor = std::function<int(int row, int column, const Variant& value)>;
    virtual int WalkCells(int sheet, int firstRow, int firstColumn, int lastRow, int lastColumn,
                          const Visitor& visit) = 0;
    // The formula of a defined name; nullptr when there is none.
    virtual TXLSCompiledFormula* NameFormula(std::int32_t nameId) = 0;
};

// Evaluates compiled formulas over the cells of one workbook. Formulas refer to each other
// through the cell source, which calculates formula cells on demand; each formula keeps its
// result for one calculation id, and a formula met again while it is being evaluated gives -101.
// Chains of formulas deeper than a fixed bound are evaluated from their far end through a work
// list instead of deeper recursion, so the stack stays small however long the chain.
class TXLSCalculator {
public:
    TXLSCalculator(TXLSExternSheet* externSheet, std::unique_ptr<IXLSCalcCells> cells);
    ~TXLSCalculator();
    TXLSCalculator(const TXLSCalculator&) = delete;
    TXLSCalculator& operator=(const TXLSCalculator&) = delete;

    // The value of a formula of the sheet at a 1-based position, in the given 0-based cell. An
    // empty or zero result becomes the integer 0. The result and its code are kept with the
    // formula for calcId (0: nothing kept).
    int Calculate(int sheet, TXLSCompiledFormula& formula, std::int32_t calcId, Variant& value, int row,
                  int column);
    // As Calculate, but a formula that is a reference gives its rectangles (value stays empty),
    // and there is no zero rule.
    int CalculateRef(int sheet, TXLSCompiledFormula& formula, std::int32_t calcId, Variant& value,
                     TXLSCalcRangeList& ranges, int row, int column);

    // The text of a formula for a cell (without "="), array constants with their values, as the
    // formula book makes it; result 1, or -1 without a tree or for a node kind that has no text.
    std::u16string FormulaToText(const TXLSCompiledFormula& formula, int row, int column, int& result) const;
    // "=" + text, or "{=" + text + "}" in every cell of an array formula (a member shows the
    // master its link names); empty when no text can be made.
    std::u16string GetFormulaText(const TXLSCompiledFormula& formula, int row, int column) const;

    // A value converted to a class (calcClassNumber, calcClassString, calcClassBoolean); 1 or 15.
    static int ConvertClass(Variant& value, int targetClass);
    // -1, 0 or 1: numbers < texts < booleans; texts without letter case; an empty side takes the
    // other side's class.
    static int CompareValues(const Variant& a, const Variant& b);
    // A number in a text: blanks around, an optional sign, digits with a "." and an optional
    // exponent.
    static bool TextToNumber(const std::u16string& text, double& value);

private:
    struct Context {
        int sheet;
        int row;
        int column;
        std::int32_t calcId;
    };
    struct Pending {
        int sheet;
        TXLSCompiledFormula* formula;
        int row;
        int column;
    };
    using Ranges = std::vector<TXLSCalcRange>;

    static const TXLSSyntaxItem* SkipParentheses(const TXLSSyntaxItem* item);
    // A reference, or a defined name whose formula is one, inside any parentheses.
    bool IsReferenceItem(const TXLSSyntaxItem* item, int depth = 0) const;
    // The context a defined name's formula is evaluated in: the caller's, on the name's own sheet
    // for a sheet-level name.
    Context NameContext(const Context& c, std::int32_t nameId) const;
    // The value of a defined name whose formula is not a reference (a constant, an expression).
    int NameValue(const Context& c, const TXLSSyntaxItem* item, int cls, Variant& out);

    int CalculateNow(const Pending& p, std::int32_t calcId, Variant& value, TXLSCalcRangeList* ranges);
    int RunWorkList(const Pending& root, std::int32_t calcId, Variant& value, TXLSCalcRangeList* ranges);

    int Eval(const Context& c, const TXLSSyntaxItem* item, int cls, Variant& out);
    int EvalNode(const Context& c, const TXLSSyntaxItem* item, int cls, Variant& out);
    int Arithmetic(const Context& c, const TXLSSyntaxItem* item, Variant& out);
    int ReferenceValue(const Context& c, const TXLSSyntaxItem* item, Variant& out);
    int Resolve(const Context& c, const TXLSSyntaxItem* item, Ranges& out);
    int SingleCell(const TXLSCalcRange& r, Variant& out);

    // Worksheet functions (Functions.cpp).
    int CallFunction(const Context& c, const TXLSSyntaxItem* item, Variant& out);
    int Arg(const Context& c, const TXLSSyntaxItem* item, int i, int cls, Variant& out);
    // An argument as a whole number (toward zero); 15 beyond 32 bits.
    int ArgInteger(const Context& c, const TXLSSyntaxItem* item, int i, int& out);
    int TwoNumbers(const Context& c, const TXLSSyntaxItem* item, Variant& a, Variant& b);
    using ValueVisitor = std::function<int(const Variant&)>;
    int ForEachValue(const Context& c, const TXLSSyntaxItem* item, int firstArg, const ValueVisitor& visit);
    int Aggregate(const Context& c, const TXLSSyntaxItem* item, std::int32_t number, Variant& out);
    int Lookup(const Context& c, const TXLSSyntaxItem* item, std::int32_t number, Variant& out);
    int Criteria(const Context& c, const TXLSSyntaxItem* item, bool sum, Variant& out);
    int SumProduct(const Context& c, const TXLSSyntaxItem* item, Variant& out);

    TXLSExternSheet* extern_;
    std::unique_ptr<IXLSCalcCells> cells_;
    // Nesting of the evaluation in progress: levels of syntax nodes and formulas, 0 outside.
    int level_ = 0;
    // The formula that a too deep evaluation left for the work list.
    Pending deferred_{};
    std::mt19937_64 random_;
};
