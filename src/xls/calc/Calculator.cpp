/*
 * Evaluates compiled formula trees to values, or to cell ranges when the caller asks for
 * references. An outermost call to Calculate or CalculateRef starts RunWorkList, which runs
 * CalculateNow; that walks the tree through Eval and EvalNode, while Resolve turns reference nodes
 * into areas and the cells object supplies their contents. Evaluation can re-enter Calculate, so
 * level_ counts the nesting and busy marks open formulas and names. A formula met too deep is put
 * in deferred_ and evaluated first from the work list. Outcomes are stored in the formula, and a
 * non-zero calcId lets the retry find them.
 */
#include "xls/calc/Calculator.h"

#include "xls/calc/CalcValues.h"
#include "xls/core/ValueFormat.h"
#include "xls/core/XLSCodePage.h"
#include "xls/formula/ExternSheet.h"
#include "xls/formula/FormulaText.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// An evaluation that met a formula too deep in a chain: it waits on the work list for that one.
constexpr int calcDeferred = -1000;
// Nesting levels (syntax nodes, plus formulaLevels for each formula) from which a formula that is
// not known yet goes to the work list instead of being evaluated in place.
constexpr int deferLevel = 200;
// In a chain where each formula is just a reference to the next one, a link costs 9 levels, 8 here
// and 1 in Eval. With 23 of them open the count is 207, above deferLevel, and the next one is
// deferred.
constexpr int formulaLevels = 8;
// Nesting no evaluation may pass (a name chain, a tree from elsewhere).
constexpr int maxLevel = 4000;
// Names followed to learn whether a name is a reference; a longer chain (or a circle) counts as one.
constexpr int maxNameChain = 64;

// The exponent field of an IEEE 754 double without its bias: 1.0 gives 0 and 0.3 gives -2. Zero
// has an all-zero field and gives -1023.
int binaryExponent(double x)
{
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return static_cast<int>((bits >> 52) & 0x7FF) - 1023;
}

// Wraps a row or column made from an offset into the sheet.
int wrap(int value, int size)
{
    // The remainder of a negative value is negative in C++, so size is added before the second
    // one: -1 in 256 columns gives -1, then 255.
    return ((value % size) + size) % size;
}

std::u16string decimalText(long long value)
{
    std::u16string out;
    for (char ch : std::to_string(value))
        out += static_cast<char16_t>(ch);
    return out;
}

} // namespace

std::string CalcResultText(int code)
{
    if (IsErrorCode(code))
        return WideToUtf8(ErrorValueText(code));
    switch (code) {
    case calcOk:
        return "value";
    case calcOutsideBook:
        return "reference outside the workbook";
    case calcCannotCalculate:
        return "cannot be calculated";
    case calcCircular:
        return "circular reference";
    case calcMalformedTree:
        return "malformed formula";
    default:
        return "unknown result " + std::to_string(code);
    }
}

const TXLSSyntaxItem* TXLSCalculator::SkipParentheses(const TXLSSyntaxItem* item)
{
    while (item && item->Kind() == nodeParenthesis)
        item = item->GetItem(1);
    return item;
}

// Decides whether a node is handled as cells (Resolve) or as a value (Eval). False for a name
// means that its formula and tree exist, which NameValue relies on. Two names that refer to each
// other reach the depth limit, count as a reference and are then reported as calcCircular by
// Resolve.
bool TXLSCalculator::IsReferenceItem(const TXLSSyntaxItem* item, int depth) const
{
    item = SkipParentheses(item);
    if (!item || item->Kind() == nodeReference)
        return item != nullptr;
    if (item->Kind() != nodeName)
        return false;
    // a name without a formula, or one in a chain too long, fails as a reference
    const TXLSCompiledFormula* name = cells_->NameFormula(item->Integer());
    return !name || !name->Tree() || depth >= maxNameChain || IsReferenceItem(name->Tree(), depth + 1);
}

// A name that belongs to one sheet has its sheetless references read on that sheet, not on the
// caller's. Row and column stay the caller's, since relative parts of the name count from the
// calling cell.
TXLSCalculator::Context TXLSCalculator::NameContext(const Context& c, std::int32_t nameId) const
{
    Context scoped = c;
    const std::int32_t scope = extern_ ? extern_->GetNameScope(nameId) : 0;
    if (scope > 0) {
        const std::int32_t position = extern_->GetSheetPosition(scope);
        if (position >= 1)
            scoped.sheet = position;
    }
    return scoped;
}

int TXLSCalculator::NameValue(const Context& c, const TXLSSyntaxItem* item, int cls, Variant& out)
{
    TXLSCompiledFormula* name = cells_->NameFormula(item->Integer());
    // A name defined as itself plus 1 meets its own busy flag here and ends as calcCircular. The
    // flag is cleared after a failure or deferral too, otherwise the next use would look like a
    // circle.
    if (name->busy)
        return calcCircular;
    name->busy = true;
    const int code = Eval(NameContext(c, item->Integer()), name->Tree(), cls, out);
    name->busy = false;
    return code;
}

TXLSCalculator::TXLSCalculator(TXLSExternSheet* externSheet, std::unique_ptr<IXLSCalcCells> cells)
    : extern_(externSheet), cells_(std::move(cells)), random_(std::random_device{}())
{
}

TXLSCalculator::~TXLSCalculator() = default;

int TXLSCalculator::Calculate(int sheet, TXLSCompiledFormula& formula, std::int32_t calcId, Variant& value,
                              int row, int column)
{
    if (formula.busy)
        return calcCircular;
    // Within one pass the stored outcome, failures included, is returned without a second
    // evaluation. An id of 0 means that nothing can be reused and skips this.
    if (calcId != 0 && formula.calcId == calcId) {
        value = formula.lastCode == calcOk ? formula.lastValue : Variant();
        return formula.lastCode;
    }
    const Pending p{sheet, &formula, row, column};
    if (level_ == 0)
        return RunWorkList(p, calcId, value, nullptr);
    if (level_ > deferLevel) {
        // Without an id nothing is kept, so the work list could not finish: the bound is reported.
        if (calcId == 0)
            return calcCannotCalculate;
        // RunWorkList picks the formula up from this member, so the code in between must pass
        // calcDeferred up unchanged.
        deferred_ = p;
        return calcDeferred;
    }
    return CalculateNow(p, calcId, value, nullptr);
}

// Gives either ranges, with value left empty, or a value and no ranges when the formula is not a
// plain reference. A stored result is not used, because it holds no ranges.
int TXLSCalculator::CalculateRef(int sheet, TXLSCompiledFormula& formula, std::int32_t calcId, Variant& value,
                                 TXLSCalcRangeList& ranges, int row, int column)
{
    ranges.Clear();
    if (formula.busy)
        return calcCircular;
    const Pending p{sheet, &formula, row, column};
    if (level_ == 0)
        return RunWorkList(p, calcId, value, &ranges);
    return CalculateNow(p, 0, value, &ranges);
}

int TXLSCalculator::RunWorkList(const Pending& root, std::int32_t calcId, Variant& value,
                                TXLSCalcRangeList* ranges)
{
    // The formulas that wait for the one after them; each stays busy while it waits, so meeting
    // one of them again is a circle.
    std::vector<Pending> work{root};
    int code = calcOk;
    while (!work.empty()) {
        const Pending p = work.back();
        p.formula->busy = false;
        Variant v;
        // Only the root can be asked for ranges; a formula above it on the stack is there to get
        // its value stored.
        code = CalculateNow(p, calcId, v, work.size() == 1 ? ranges : nullptr);
        if (code == calcDeferred) {
            p.formula->busy = true;
            // If A needs X, the list becomes A, X. X finishes and is stored, then A runs again
            // from its start and finds X's outcome by calcId. That is why Calculate refuses to
            // defer without an id.
            work.push_back(deferred_);
            continue;
        }
        work.pop_back();
        // An intermediate outcome reaches the waiting formula through lastValue and lastCode; the
        // caller gets the root's value alone.
        if (work.empty())
            value = v;
    }
    return code;
}

int TXLSCalculator::CalculateNow(const Pending& p, std::int32_t calcId, Variant& value,
                                 TXLSCalcRangeList* ranges)
{
    TXLSCompiledFormula& f = *p.formula;
    const Context c{p.sheet, p.row, p.column, calcId};
    f.busy = true;
    // The branches below set code instead of returning, so that the matching subtraction and the
    // reset of busy are reached.
    level_ += formulaLevels;
    int code;
    const TXLSSyntaxItem* root = f.Tree();
    if (f.arrayLink) {
        code = calcCannotCalculate; // a cell of an array formula, its master as well
    } else if (!root) {
        code = calcMalformedTree;
    } else if (ranges && IsReferenceItem(root)) {
        Ranges found;
        code = Resolve(c, root, found);
        for (const TXLSCalcRange& r : found)
            ranges->Add(r);
        value = Variant();
    } else {
        code = Eval(c, root, calcClassNone, value);
        // A formula that refers to an empty cell gives 0, and a zero of type Double or Date
        // becomes the integer 0. With ranges requested, an empty value stays empty.
        if (code == calcOk && !ranges &&
            (IsEmptyValue(value) || (IsNumberValue(value) && value.asDouble() == 0)))
            value = Variant(0);
    }
    level_ -= formulaLevels;
    f.busy = false;
    // Leaves before anything is stored: an interrupted evaluation kept under this calcId would
    // pass for a finished one on the retry.
    if (code == calcDeferred)
        return code;
    if (code != calcOk)
        value = Variant();
    // Failures are kept for the pass as well, so a failing formula is evaluated once per pass. A
    // formula that cannot be calculated here keeps the value it had (the one read with it).
    if (!ranges) {
        // For a code that is neither, such as calcCannotCalculate, lastValue survives, although
        // Calculate then returns an empty value with that code.
        if (code == calcOk || IsErrorCode(code))
            f.lastValue = value;
        f.lastCode = code;
        f.calcId = calcId;
    }
    return code;
}

int TXLSCalculator::Eval(const Context& c, const TXLSSyntaxItem* item, int cls, Variant& out)
{
    if (!item)
        return calcMalformedTree;
    if (level_ >= maxLevel)
        return calcMalformedTree;
    ++level_;
    int code;
    // A std::exception from below becomes calcDivByZero at the nearest Eval, so the callers
    // further up see an ordinary code and still restore their level counts and busy flags.
    try {
        code = EvalNode(c, item, cls, out);
    } catch (const std::exception&) {
        code = calcDivByZero;
    }
    --level_;
    return code;
}

// cls is the class the parent node needs. Operands are evaluated with the class their operator
// needs, and the result is then converted to cls. After a failure code, out may hold a partial
// result and must not be used.
int TXLSCalculator::EvalNode(const Context& c, const TXLSSyntaxItem* item, int cls, Variant& out)
{
    int code;
    switch (item->Kind()) {
    case nodeNumber:
        out = Variant(item->Number());
        return ConvertClass(out, cls);
    case nodeString:
        out = Variant(item->Text());
        return ConvertClass(out, cls);
    case nodeBoolean:
        out = Variant(item->Integer() != 0);
        return ConvertClass(out, cls);
    case nodeError:
        // the error value itself; an operand of an operator or function gives its code
        out = Variant::error(item->Integer());
        return ConvertClass(out, cls);
    case nodeMissingArg:
        // an argument left out counts as empty: IF(TRUE;;1) is 0
        out = Variant();
        return ConvertClass(out, cls);
    case nodeTable:
        return calcCannotCalculate; // the cells of a data table keep the values read with them
    case nodeParenthesis:
        return Eval(c, item->GetItem(1), cls, out);
    case nodeName:
        if (!IsReferenceItem(item))
            return NameValue(c, item, cls, out);
        [[fallthrough]];
    case nodeReference:
        code = ReferenceValue(c, item, out);
        return code == calcOk ? ConvertClass(out, cls) : code;
    case nodeUnaryMinus:
        code = Eval(c, item->GetItem(1), calcClassNumber, out);
        if (code != calcOk)
            return code;
        // The smallest int has no positive counterpart, so it is negated as a double, giving
        // 2147483648. The zero test in the other branch avoids a negative zero.
        if (out.type() == Variant::Type::Integer && out.asInteger() != std::numeric_limits<int>::min())
            out = Variant(-out.asInteger());
        else
            out = Variant(out.asDouble() == 0 ? 0.0 : -out.asDouble());
        return ConvertClass(out, cls);
    case nodeUnaryPlus:
        code = Eval(c, item->GetItem(1), calcClassNone, out);
        if (code != calcOk)
            return code;
        // Plus does not force a number: +"abc" stays text. An empty operand becomes 0 here when
        // the parent asks for no class.
        if (IsEmptyValue(out) && cls == calcClassNone)
            out = Variant(0);
        return ConvertClass(out, cls);
    case nodePercent:
        code = Eval(c, item->GetItem(1), calcClassNumber, out);
        if (code != calcOk)
            return code;
        out = Variant(out.asDouble() / 100);
        return ConvertClass(out, cls);
    case nodeMultiply:
    case nodeDivide:
    case nodeAdd:
    case nodeSubtract:
    case nodePower:
        code = Arithmetic(c, item, out);
        return code == calcOk ? ConvertClass(out, cls) : code;
    case nodeConcat: {
        Variant right;
        code = Eval(c, item->GetItem(1), calcClassString, out);
        if (code == calcOk)
            code = Eval(c, item->GetItem(2), calcClassString, right);
        if (code != calcOk)
            return code;
        out = Variant(out.asString() + right.asString());
        return ConvertClass(out, cls);
    }
    case nodeEqual:
    case nodeNotEqual:
    case nodeGreater:
    case nodeLess:
    case nodeGreaterEqual:
    case nodeLessEqual: {
        Variant right;
        // No class is requested, so both sides keep their types and CompareValues can rank them
        // apart: 1="1" is FALSE.
        code = Eval(c, item->GetItem(1), calcClassNone, out);
        if (code == calcOk)
            code = Eval(c, item->GetItem(2), calcClassNone, right);
        if (code != calcOk)
            return code;
        const int r = CompareValues(out, right);
        const std::int32_t k = item->Kind();
        const bool result = k == nodeEqual          ? r == 0
                            : k == nodeNotEqual     ? r != 0
                            : k == nodeGreater      ? r > 0
                            : k == nodeLess         ? r < 0
                            : k == nodeGreaterEqual ? r >= 0
                                                    : r <= 0;
        out = Variant(result);
        return ConvertClass(out, cls);
    }
    case nodeFunction:
        code = CallFunction(c, item, out);
        return code == calcOk ? ConvertClass(out, cls) : code;
    default:
        return calcMalformedTree;
    }
}

int TXLSCalculator::Arithmetic(const Context& c, const TXLSSyntaxItem* item, Variant& out)
{
    Variant left, right;
    int code = Eval(c, item->GetItem(1), calcClassNumber, left);
    if (code == calcOk)
        code = Eval(c, item->GetItem(2), calcClassNumber, right);
    if (code != calcOk)
        return code;
    const double x = left.asDouble();
    const double y = right.asDouble();
    double r;
    switch (item->Kind()) {
    case nodeMultiply:
        r = x * y;
        break;
    case nodeDivide:
        if (y == 0)
            return calcDivByZero;
        r = x / y;
        break;
    case nodePower:
        // 0 to the power -1 gives infinity, and a negative base with a fractional exponent gives
        // NaN; both end as calcBadNumber in the check after the switch.
        r = std::pow(x, y);
        break;
    default: {
        const bool add = item->Kind() == nodeAdd;
        if (!item->Parent()) {
            // The top of a formula: a result that only repeats the rounding noise of the left
            // operand is 0 (0.1+0.2-0.3).
            r = add ? x + y : x - y;
            // For 0.1+0.2-0.3 the left side has exponent -2 and the residue 5.55e-17 has -54, a
            // gap of 52, so r becomes 0. The same subtraction inside parentheses has a parent and
            // keeps the residue.
            if (r != 0 && std::fabs(r) < 1 && binaryExponent(x) - binaryExponent(r) >= 50)
                r = 0;
        } else if (left.type() == Variant::Type::Integer && right.type() == Variant::Type::Integer) {
            // Summed in 64 bits, so 2147483647 + 1 cannot overflow; it fails the range test and
            // goes on as the double 2147483648.
            const long long s = add ? static_cast<long long>(left.asInteger()) + right.asInteger()
                                    : static_cast<long long>(left.asInteger()) - right.asInteger();
            if (s >= std::numeric_limits<int>::min() && s <= std::numeric_limits<int>::max()) {
                out = Variant(static_cast<int>(s));
                return calcOk;
            }
            r = static_cast<double>(s);
        } else {
            r = add ? x + y : x - y;
        }
        break;
    }
    }
    // Overflow and invalid operations are numeric failures.
    if (!std::isfinite(r))
        return calcBadNumber;
    out = Variant(r == 0 ? 0.0 : r);
    return calcOk;
}

int TXLSCalculator::SingleCell(const TXLSCalcRange& r, Variant& out)
{
    bool beyondUsed = false;
    return cells_->CellValue(r.sheet, r.firstRow, r.firstColumn, beyondUsed, out);
}

int TXLSCalculator::ReferenceValue(const Context& c, const TXLSSyntaxItem* item, Variant& out)
{
    Ranges ranges;
    int code = Resolve(c, item, ranges);
    if (code != calcOk)
        return code;
    // A single cell keeps its type, so text stays text. One cell taken over three sheets arrives
    // as three ranges and is summed instead.
    if (ranges.size() == 1 && ranges[0].firstRow == ranges[0].lastRow &&
        ranges[0].firstColumn == ranges[0].lastColumn)
        return SingleCell(ranges[0], out);
    // More than one cell: the sum of its numbers.
    double sum = 0;
    for (const TXLSCalcRange& r : ranges) {
        code = cells_->WalkCells(r.sheet, r.firstRow, r.firstColumn, r.lastRow, r.lastColumn,
                                 [&](int, int, const Variant& v) {
                                     // Text, booleans and empty cells add nothing: 1, "x" and 2
                                     // sum to 3.
                                     if (IsNumberValue(v))
                                         sum += v.asDouble();
                                     return calcOk;
                                 });
        if (code != calcOk)
            return code;
    }
    out = Variant(sum);
    return calcOk;
}

int TXLSCalculator::Resolve(const Context& c, const TXLSSyntaxItem* item, Ranges& out)
{
    item = SkipParentheses(item);
    if (!item)
        return calcMalformedTree;
    if (item->Kind() == nodeName) {
        TXLSCompiledFormula* name = cells_->NameFormula(item->Integer());
        if (!name || !name->Tree() || !IsReferenceItem(name->Tree()))
            return calcOutsideBook;
        if (name->busy)
            return calcCircular;
        // Resolve calls itself without passing through Eval, so it has to count and limit its own
        // nesting.
        if (level_ >= maxLevel)
            return calcMalformedTree;
        name->busy = true;
        ++level_;
        Ranges found;
        const int code = Resolve(NameContext(c, item->Integer()), name->Tree(), found);
        --level_;
        name->busy = false;
        if (code != calcOk)
            return code;
        // a 3-D reference gives one area per sheet
        out.insert(out.end(), found.begin(), found.end());
        return calcOk;
    }
    if (item->Kind() != nodeReference || !item->Range())
        return calcMalformedTree;
    const TXLSRangeItem& r = *item->Range();
    if (r.kind < refCell || r.kind > refArea3D)
        return calcBadRef;
    const bool area = r.kind == refArea || r.kind == refArea3D;
    int row1 = r.row1, col1 = r.col1;
    int row2 = area ? r.row2 : r.row1, col2 = area ? r.col2 : r.col1;
    bool row2Absolute = area ? r.row2Absolute : r.row1Absolute;
    bool col2Absolute = area ? r.col2Absolute : r.col1Absolute;
    // In offset form the relative parts are distances from the formula's cell: column offset 2 in
    // column 255 makes 257 and wraps to 1. Absolute parts are taken as they are.
    if (r.offsetForm) {
        if (!r.row1Absolute)
            row1 = wrap(row1 + c.row, 65536);
        if (!r.col1Absolute)
            col1 = wrap(col1 + c.column, 256);
        if (!row2Absolute)
            row2 = wrap(row2 + c.row, 65536);
        if (!col2Absolute)
            col2 = wrap(col2 + c.column, 256);
    }
    if (row1 < 0 || row1 > 65535 || row2 < 0 || row2 > 65535 || col1 < 0 || col1 > 255 || col2 < 0 ||
        col2 > 255)
        return calcBadRef;
    // Wrapping can turn the corners round: row offsets -1 and 1 in row 0 become 65535 and 1, which
    // are then ordered as 1 to 65535.
    if (row1 > row2)
        std::swap(row1, row2);
    if (col1 > col2)
        std::swap(col1, col2);
    int first = c.sheet, last = c.sheet;
    if (r.kind == refCell3D || r.kind == refArea3D) {
        if (!extern_)
            return calcOutsideBook;
        std::int32_t supBook = 0, a = 0, b = 0;
        if (extern_->GetSheetRange(r.externItem, supBook, a, b) != 1)
            return calcBadRef;
        // The sheet numbers are used only if they belong to this workbook itself.
        if (supBook != extern_->SupBook().GetSelfIndex())
            return calcOutsideBook;
        first = a;
        last = b;
    }
    for (int s = first; s <= last; ++s)
        out.push_back({s, row1, col1, row2, col2});
    return calcOk;
}

// Changes value in place. With calcClassNone everything is accepted as it is, error values
// included; with another class, a number that needs no change keeps its type, so a Date asked for
// as a number stays a Date.
int TXLSCalculator::ConvertClass(Variant& value, int targetClass)
{
    if (targetClass == calcClassNone)
        return calcOk;
    switch (value.type()) {
    case Variant::Type::Empty:
    case Variant::Type::Null:
        value = targetClass == calcClassNumber   ? Variant(0)
                : targetClass == calcClassString ? Variant(std::u16string())
                                                 : Variant(false);
        return calcOk;
    case Variant::Type::Integer:
    case Variant::Type::Double:
    case Variant::Type::Date:
        if (targetClass == calcClassString)
            value = value.type() == Variant::Type::Integer ? Variant(decimalText(value.asInteger()))
                                                           : Variant(FloatToText(value.asDouble()));
        else if (targetClass == calcClassBoolean)
            value = Variant(value.asDouble() != 0);
        return calcOk;
    case Variant::Type::Boolean:
        if (targetClass == calcClassNumber)
            value = Variant(value.asBoolean() ? 1 : 0);
        else if (targetClass == calcClassString)
            value = Variant(value.asBoolean() ? u"TRUE" : u"FALSE");
        return calcOk;
    case Variant::Type::String: {
        if (targetClass == calcClassString)
            return calcOk;
        if (targetClass == calcClassNumber) {
            // Empty text asked for as a number gives an empty value and calcOk, whereas text such
            // as "abc" fails with calcWrongValue.
            if (value.asString().empty()) {
                value = Variant();
                return calcOk;
            }
            double number;
            if (!TextToNumber(value.asString(), number))
                return calcWrongValue;
            value = Variant(number);
            return calcOk;
        }
        // As a boolean, only the words TRUE and FALSE count, in any letter case; the text "1"
        // gives calcWrongValue.
        const std::u16string upper = WideUpperCase(value.asString());
        if (upper != u"TRUE" && upper != u"FALSE")
            return calcWrongValue;
        value = Variant(upper == u"TRUE");
        return calcOk;
    }
    case Variant::Type::Array:
        return calcWrongValue;
    // Once a class is requested, an error value surfaces as its own code, which is how an error in
    // an arithmetic operand ends the whole operation.
    case Variant::Type::Error:
        return value.errorCode();
    }
    return calcWrongValue;
}

namespace {

// Values of different kinds compare by kind alone: numbers are below text and text is below
// booleans, so "a" > 99 and FALSE > "z" both hold.
int typeRank(const Variant& v)
{
    if (IsNumberValue(v) || IsEmptyValue(v))
        return 1;
    if (IsTextValue(v))
        return 2;
    if (IsBooleanValue(v))
        return 3;
    return 0;
}

template <typename T> int order(const T& a, const T& b)
{
    return a < b ? -1 : b < a ? 1 : 0;
}

} // namespace

int TXLSCalculator::CompareValues(const Variant& a, const Variant& b)
{
    const bool emptyA = IsEmptyValue(a), emptyB = IsEmptyValue(b);
    if (emptyA && emptyB)
        return 0;
    if (emptyA || emptyB) {
        // The empty side takes on the zero value of the other side's type, so an empty cell equals
        // 0, "" and FALSE alike.
        Variant zero;
        const Variant& other = emptyA ? b : a;
        const int cls = IsTextValue(other)      ? calcClassString
                        : IsBooleanValue(other) ? calcClassBoolean
                                                : calcClassNumber;
        ConvertClass(zero, cls);
        return emptyA ? CompareValues(zero, b) : CompareValues(a, zero);
    }
    const int ra = typeRank(a), rb = typeRank(b);
    if (ra != rb)
        return order(ra, rb);
    switch (ra) {
    case 1:
        return order(a.asDouble(), b.asDouble());
    case 2:
        return order(WideUpperCase(a.asString()), WideUpperCase(b.asString()));
    case 3:
        return order(a.asBoolean(), b.asBoolean());
    default:
        return 0;
    }
}

// Accepts spaces around an optional sign, digits with at most one point, and an optional exponent:
// " -1.5e3 " gives -1500, while "12%" and "1 000" fail. Characters are narrowed only after they
// are recognised as ASCII, so nothing is lost.
bool TXLSCalculator::TextToNumber(const std::u16string& text, double& value)
{
    std::size_t i = 0, n = text.size();
    while (i < n && text[i] == u' ')
        ++i;
    while (n > i && text[n - 1] == u' ')
        --n;
    std::string ascii;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        ascii += static_cast<char>(text[i++]);
    int digits = 0;
    bool point = false;
    for (; i < n; ++i) {
        const char16_t ch = text[i];
        if (ch >= u'0' && ch <= u'9') {
            ++digits;
        } else if (ch == u'.' && !point) {
            point = true;
        } else {
            break;
        }
        ascii += static_cast<char>(ch);
    }
    // Digits on both sides of the point are counted together, so ".5" and "5." pass and "." alone
    // does not.
    if (digits == 0)
        return false;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ascii += 'e';
        ++i;
        if (i < n && (text[i] == u'+' || text[i] == u'-'))
            ascii += static_cast<char>(text[i++]);
        int exponentDigits = 0;
        for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i, ++exponentDigits)
            ascii += static_cast<char>(text[i]);
        if (exponentDigits == 0)
            return false;
    }
    if (i != n)
        return false;
    value = std::strtod(ascii.c_str(), nullptr);
    // Text such as "1e999" overflows to infinity and is refused, but value has been written by
    // then; use it only after true.
    return std::isfinite(value);
}

std::u16string TXLSCalculator::GetFormulaText(const TXLSCompiledFormula& formula, int row, int column) const
{
    const TXLSArrayFormula* link = formula.arrayLink.get();
    // A cell of an array formula shows the master's text.
    const TXLSCompiledFormula* shown = link && !link->master ? link->formula : &formula;
    if (!shown)
        return {};
    if (link) {
        // The master's position replaces the caller's, so relative references read the same in
        // each cell of the array.
        row = link->masterRow;
        column = link->masterColumn;
    }
    std::u16string text;
    if (::FormulaToText(*shown, extern_, row, column, text) != 1)
        return {};
    return link ? u"{=" + text + u"}" : u"=" + text;
}

// Unlike GetFormulaText, this adds no equals sign or braces, does not follow arrayLink and hands
// the result code to the caller.
std::u16string TXLSCalculator::FormulaToText(const TXLSCompiledFormula& formula, int row, int column,
                                             int& result) const
{
    std::u16string text;
    result = ::FormulaToText(formula, extern_, row, column, text);
    return text;
}
