/*
 * Turns a token list into a syntax tree by recursive descent. Parse starts at Comparison, and each
 * level calls the next tighter one: Additive, Multiplicative, Power, Percent, Primary. Primary
 * goes back to Comparison for parentheses and, through Function, for arguments. The levels share
 * the cursor in tokens_ and hand finished nodes up by ownership; a null node means failure and
 * travels up until Parse returns xlsFail. depth_ bounds the recursion, formulaMaxHeight the height
 * of the tree.
 */
#include "xls/formula/FormulaParser.h"
#include "xls/core/XLSResult.h"

#include "xls/core/Variant.h"

#include "xls/formula/ExternSheet.h"
#include "xls/formula/FunctionTable.h"
#include "xls/formula/ReferenceShift.h"

#include <charconv>
#include <string>

namespace {

// Counts one level of recursion for as long as it lives.
class DepthGuard {
public:
    // Holds a reference to the parser's own counter, so the destructor undoes the step on every
    // return path.
    explicit DepthGuard(int& depth) : depth_(depth) { ++depth_; }
    ~DepthGuard() { --depth_; }
    // The level is already counted here, so depth formulaMaxNesting itself is still allowed.
    bool Exceeded() const { return depth_ > formulaMaxNesting; }

private:
    int& depth_;
};

// Row digits 1..65536 as a 0-based row; -1 for anything else.
std::int32_t parseRow(std::u16string_view digits)
{
    // Five digits give at most 99999, so row cannot overflow.
    if (digits.empty() || digits.size() > 5)
        return -1;
    std::int32_t row = 0;
    for (char16_t c : digits) {
        if (!IsFormulaDigit(c))
            return -1;
        row = row * 10 + (c - u'0');
    }
    // "1" gives 0 and "65536" gives 65535, while "0" and "65537" give -1.
    return row >= 1 && row <= 65536 ? row - 1 : -1;
}

bool isUpperLetter(char16_t c)
{
    return c >= u'A' && c <= u'Z';
}

// Only a is folded, so b must be passed in upper case.
bool equalsNoCase(std::u16string_view a, const char16_t* b)
{
    return FormulaUpper(a) == b;
}

// A reference without a sheet: one cell, or an area of cells, whole rows or whole columns.
bool resolveLocal(std::u16string_view text, TXLSRangeItem& range)
{
    // May leave range partly filled when it returns false, so the caller must not use it then.
    const std::size_t colon = text.find(u':');
    if (colon == std::u16string_view::npos) {
        // Without a colon only a full cell counts: "A" or "5" alone is no reference and may still
        // be tried as a name.
        if (TXLSSyntax::ParseCellAddress(text, range.row1, range.col1, range.row1Absolute,
                                         range.col1Absolute) != addressCell)
            return false;
        range.row2 = range.row1;
        range.col2 = range.col1;
        range.row2Absolute = range.row1Absolute;
        range.col2Absolute = range.col1Absolute;
        range.kind = refCell;
        return true;
    }
    const int a = TXLSSyntax::ParseCellAddress(text.substr(0, colon), range.row1, range.col1,
                                               range.row1Absolute, range.col1Absolute);
    const int b = TXLSSyntax::ParseCellAddress(text.substr(colon + 1), range.row2, range.col2,
                                               range.row2Absolute, range.col2Absolute);
    // Both ends must be of the same sort: "A1:B2", "A:C" and "2:4" pass, "A1:B" does not.
    if (a != b || a == addressInvalid)
        return false;
    // Whole rows span all columns: "2:4" becomes rows 1 to 3 and columns 0 to lastColumn.
    if (a == addressRow) {
        range.col1 = 0;
        range.col2 = TXLSRangeItem::lastColumn;
    } else if (a == addressColumn) {
        range.row1 = 0;
        range.row2 = TXLSRangeItem::lastRow;
    }
    OrderCorners(range);
    range.kind = refArea;
    return true;
}

} // namespace

// Reads an optional "$", up to two letters, another optional "$" and row digits, and returns which
// of these forms it found. Row and column come out 0-based: "$AB$12" gives column 1*26+2-1 = 27
// and row 11, both absolute. On addressInvalid the outputs may already be changed.
int TXLSSyntax::ParseCellAddress(std::u16string_view text, std::int32_t& row, std::int32_t& column,
                                 bool& rowAbsolute, bool& columnAbsolute)
{
    const std::u16string s = FormulaUpper(text);
    std::size_t i = 0;
    // Whether this "$" belongs to the column or the row is known only once the next character is
    // seen, as in "$A1" and "$5".
    bool firstMark = false;
    if (i < s.size() && s[i] == u'$') {
        firstMark = true;
        ++i;
    }
    if (i < s.size() && isUpperLetter(s[i])) {
        std::int32_t col = s[i++] - u'A' + 1;
        if (i < s.size() && isUpperLetter(s[i]))
            col = col * 26 + (s[i++] - u'A' + 1);
        bool rowMark = false;
        if (i < s.size() && s[i] == u'$') {
            rowMark = true;
            ++i;
        }
        // "IV" is 9*26+22 = 256, the last column allowed; "IW" is 257 and fails.
        if (col > 256)
            return addressInvalid;
        columnAbsolute = firstMark;
        column = col - 1;
        if (i == s.size()) {
            // A "$" with no row after it, as in "A$", is refused.
            if (rowMark)
                return addressInvalid;
            row = 0;
            rowAbsolute = true;
            return addressColumn;
        }
        // A third letter ends up in these digits, so parseRow refuses it.
        row = parseRow(std::u16string_view(s).substr(i));
        if (row < 0)
            return addressInvalid;
        rowAbsolute = rowMark;
        return addressCell;
    }
    if (i < s.size() && IsFormulaDigit(s[i])) {
        row = parseRow(std::u16string_view(s).substr(i));
        if (row < 0)
            return addressInvalid;
        rowAbsolute = firstMark;
        column = 0;
        columnAbsolute = false;
        return addressRow;
    }
    return addressInvalid;
}

// Clears the former tree first, so after a failure tree_ is empty. The parser moves the cursor of
// the caller's list and keeps a pointer to that list.
int TXLSSyntax::Parse(TXLSTokens& tokens, std::int32_t sheetId)
{
    tokens_ = &tokens;
    sheetId_ = sheetId;
    depth_ = 0;
    tree_.reset();
    tokens.First();
    Node tree = Comparison();
    // Leftover tokens are an error too: "1 2" parses the 1 and then stops before the end.
    if (!tree || !tokens.End())
        return xlsFail;
    tree_ = std::move(tree);
    return xlsOK;
}

// Takes ownership of both operands and passes on a failure of either, so callers need not check
// the right one.
TXLSSyntax::Node TXLSSyntax::Binary(std::int32_t kind, const std::u16string& text, Node left, Node right)
{
    if (!left || !right)
        return nullptr;
    auto node = std::make_unique<TXLSSyntaxItem>(kind);
    node->SetText(text);
    node->Add(std::move(left));
    node->Add(std::move(right));
    // Chains such as 1+1+1 grow the tree in a loop without raising depth_, so the height needs its
    // own limit.
    return node->Height() > formulaMaxHeight ? nullptr : std::move(node);
}

TXLSSyntax::Node TXLSSyntax::Wrap(std::int32_t kind, const std::u16string& text, Node child)
{
    if (!child)
        return nullptr;
    auto node = std::make_unique<TXLSSyntaxItem>(kind);
    node->SetText(text);
    node->Add(std::move(child));
    return node->Height() > formulaMaxHeight ? nullptr : std::move(node);
}

// additive [op comparison]: a chain of comparisons groups to the right.
TXLSSyntax::Node TXLSSyntax::Comparison()
{
    // Every nested parenthesis or argument passes through here and through Primary, so it costs
    // two levels of depth_.
    DepthGuard guard(depth_);
    if (guard.Exceeded())
        return nullptr;
    Node left = Additive();
    if (!left)
        return nullptr;
    static constexpr std::int32_t ops[][2] = {
        {tokEqual, nodeEqual}, {tokNotEqual, nodeNotEqual},         {tokGreater, nodeGreater},
        {tokLess, nodeLess},   {tokGreaterEqual, nodeGreaterEqual}, {tokLessEqual, nodeLessEqual}};
    for (const auto& op : ops) {
        if (tokens_->CurrentKind() == op[0]) {
            // Copied before Next, since CurrentText follows the cursor.
            const std::u16string text = tokens_->CurrentText();
            tokens_->Next();
            // Recursing for the right side makes 1=2=3 into 1=(2=3), and each further comparison
            // costs one more level.
            return Binary(op[1], text, std::move(left), Comparison());
        }
    }
    return left;
}

TXLSSyntax::Node TXLSSyntax::Additive()
{
    Node left = Multiplicative();
    // Looping groups to the left: 10-2-3 becomes (10-2)-3. A failed operand makes left null and
    // ends the loop.
    while (left) {
        const std::int32_t k = tokens_->CurrentKind();
        const std::int32_t kind = k == tokPlus     ? nodeAdd
                                  : k == tokMinus  ? nodeSubtract
                                  : k == tokConcat ? nodeConcat
                                                   : 0;
        if (!kind)
            break;
        const std::u16string text = tokens_->CurrentText();
        tokens_->Next();
        left = Binary(kind, text, std::move(left), Multiplicative());
    }
    return left;
}

TXLSSyntax::Node TXLSSyntax::Multiplicative()
{
    Node left = Power();
    while (left) {
        const std::int32_t k = tokens_->CurrentKind();
        const std::int32_t kind = k == tokMultiply ? nodeMultiply : k == tokDivide ? nodeDivide : 0;
        if (!kind)
            break;
        const std::u16string text = tokens_->CurrentText();
        tokens_->Next();
        left = Binary(kind, text, std::move(left), Power());
    }
    return left;
}

TXLSSyntax::Node TXLSSyntax::Power()
{
    Node left = Percent();
    // Also groups to the left: 2^3^2 is (2^3)^2. Signs are read in Primary and so bind tighter:
    // -2^2 is (-2)^2.
    while (left && tokens_->CurrentKind() == tokPower) {
        tokens_->Next();
        left = Binary(nodePower, u"^", std::move(left), Percent());
    }
    return left;
}

TXLSSyntax::Node TXLSSyntax::Percent()
{
    Node node = Primary();
    // The sign is a suffix and may repeat, each one wrapping the node before it.
    while (node && tokens_->CurrentKind() == tokPercent) {
        tokens_->Next();
        node = Wrap(nodePercent, u"%", std::move(node));
    }
    return node;
}

// Reads one operand with its leading signs. Each accepted token is stepped over before returning,
// so the callers find the cursor on the next operator.
TXLSSyntax::Node TXLSSyntax::Primary()
{
    DepthGuard guard(depth_);
    if (guard.Exceeded())
        return nullptr;
    const std::int32_t kind = tokens_->CurrentKind();
    const std::u16string text = tokens_->CurrentText();
    switch (kind) {
    case tokIdentifier:
        // Only a "(" right after the name makes it a function; the lexer has already dropped
        // spaces between them.
        if (tokens_->PeekKind(1) == tokOpen)
            return Function();
        // A plain cell such as "A1" comes from the lexer as an identifier, so it is resolved like
        // a reference.
        [[fallthrough]];
    case tokReference:
    case tokSheetReference:
        tokens_->Next();
        return ResolveReference(text);
    case tokNumber: {
        tokens_->Next();
        // Narrowing loses nothing, because the lexer puts only digits, "." into a number token.
        std::string ascii(text.begin(), text.end());
        double value = 0;
        const auto [end, ec] =
            std::from_chars(ascii.data(), ascii.data() + ascii.size(), value, std::chars_format::fixed);
        // The whole text must be used: for "1.2.3" the conversion stops at the second dot. A lone
        // "." or a value out of range sets ec.
        if (ec != std::errc() || end != ascii.data() + ascii.size())
            return nullptr;
        auto node = std::make_unique<TXLSSyntaxItem>(nodeNumber);
        node->SetNumber(value);
        node->SetText(text);
        return node;
    }
    case tokError: {
        tokens_->Next();
        auto node = std::make_unique<TXLSSyntaxItem>(nodeError);
        // The lexer stored the spelling of ErrorValueText, so an exact comparison finds the code.
        for (std::int32_t code : {errorNull, errorDiv0, errorValue, errorRef, errorName, errorNum, errorNA})
            if (ErrorValueText(code) == text)
                node->SetInteger(code);
        node->SetText(text);
        return node;
    }
    case tokString: {
        tokens_->Next();
        auto node = std::make_unique<TXLSSyntaxItem>(nodeString);
        node->SetText(text);
        return node;
    }
    case tokOpen: {
        tokens_->Next();
        Node inner = Comparison();
        if (!inner || tokens_->CurrentKind() != tokClose)
            return nullptr;
        tokens_->Next();
        return Wrap(nodeParenthesis, u"()", std::move(inner));
    }
    case tokMinus:
        tokens_->Next();
        // Calls Primary again, so "--1" nests two nodes and each sign counts against depth_.
        return Wrap(nodeUnaryMinus, u"-", Primary());
    case tokPlus:
        tokens_->Next();
        return Wrap(nodeUnaryPlus, u"+", Primary());
    default:
        return nullptr;
    }
}

// Expects the cursor on the name with "(" after it, as Primary has checked. An unknown name fails
// the whole parse. The number of arguments is not compared with the table here.
TXLSSyntax::Node TXLSSyntax::Function()
{
    const std::u16string name = FormulaUpper(tokens_->CurrentText());
    const THashFuncEntry* entry = functions_.FindByName(name);
    if (!entry)
        return nullptr;
    tokens_->Next(); // name
    tokens_->Next(); // "("
    auto node = std::make_unique<TXLSSyntaxItem>(nodeFunction);
    node->SetText(name);
    node->SetInteger(entry->number);
    // "()" right away means no arguments at all, not one left out.
    if (tokens_->CurrentKind() != tokClose) {
        for (;;) {
            // nothing before ";" or ")": an argument left out
            const std::int32_t next = tokens_->CurrentKind();
            // "(1;)" gives two arguments, the second a nodeMissingArg, and "(;1)" gives the
            // missing one first.
            Node argument = next == tokSeparator || next == tokClose
                                ? std::make_unique<TXLSSyntaxItem>(nodeMissingArg)
                                : Comparison();
            if (!argument)
                return nullptr;
            node->Add(std::move(argument));
            if (tokens_->CurrentKind() != tokSeparator)
                break;
            tokens_->Next();
        }
    }
    // Arguments are added without Binary or Wrap, so the height is checked here. A list that ends
    // without ")" fails as well, as CurrentKind is then -1.
    if (tokens_->CurrentKind() != tokClose || node->Height() > formulaMaxHeight)
        return nullptr;
    tokens_->Next();
    return node;
}

// Tries a boolean, then cells, then a defined name, so text that reads as a cell address is never
// looked up as a name when it has no sheet.
TXLSSyntax::Node TXLSSyntax::ResolveReference(const std::u16string& text)
{
    if (equalsNoCase(text, u"TRUE") || equalsNoCase(text, u"FALSE")) {
        auto node = std::make_unique<TXLSSyntaxItem>(nodeBoolean);
        node->SetInteger(equalsNoCase(text, u"TRUE") ? 1 : 0);
        node->SetText(text);
        return node;
    }
    auto node = std::make_unique<TXLSSyntaxItem>(nodeReference);
    node->SetText(text);
    // Points into node, so resolveLocal fills the node directly; if it fails, the node is dropped
    // and ResolveName builds another.
    TXLSRangeItem& range = node->EnsureRange();
    const std::size_t bang = text.find(u'!');
    if (bang == std::u16string::npos) {
        if (resolveLocal(text, range))
            return node;
        return ResolveName(text);
    }
    // Text after "!" that is no address, as in "Sheet1!Total", falls through to ResolveName.
    if (extern_ && resolveLocal(std::u16string_view(text).substr(bang + 1), range)) {
        const std::u16string sheets = text.substr(0, bang);
        const std::size_t colon = sheets.find(u':');
        // With no colon, substr takes the whole text and first equals last; "Jan:Mar" gives "Jan"
        // and "Mar".
        const std::u16string first = sheets.substr(0, colon);
        const std::u16string last = colon == std::u16string::npos ? first : sheets.substr(colon + 1);
        // A quoted empty sheet name leaves first empty, which is refused without a lookup.
        const std::int32_t item = first.empty() ? -1 : extern_->GetRefBySheetNames(first, last);
        if (item > 0) {
            // resolveLocal has set refCell or refArea, and the sheet turns it into the matching 3D
            // kind.
            range.kind = range.kind == refCell ? refCell3D : refArea3D;
            range.externItem = item;
            return node;
        }
    }
    return ResolveName(text);
}

// Looks the name up for the sheet given to Parse, or for the one written before "!". Without
// extern_ no name can be resolved.
TXLSSyntax::Node TXLSSyntax::ResolveName(const std::u16string& text)
{
    if (!extern_)
        return nullptr;
    // Stays 0 when no sheet is written, and is stored that way in externItem below.
    std::int32_t item = 0;
    std::int32_t sheetId = sheetId_;
    std::u16string name = text;
    const std::size_t bang = text.find(u'!');
    if (bang != std::u16string::npos) {
        const std::u16string sheet = text.substr(0, bang);
        item = sheet.empty() ? -1 : extern_->GetRefBySheetNames(sheet, sheet);
        if (item < 1)
            return nullptr;
        std::int32_t supBook, first, last;
        if (extern_->GetEntry(item, supBook, first, last) != 1)
            return nullptr;
        // The sheet written in the text replaces the formula's own one as the scope of the search.
        sheetId = first;
        name = text.substr(bang + 1);
    }
    const std::int32_t id = extern_->FindName(name, sheetId);
    if (id < 1)
        return nullptr;
    auto node = std::make_unique<TXLSSyntaxItem>(nodeName);
    // Keeps the name without its sheet; the sheet survives only through externItem.
    node->SetText(name);
    node->SetInteger(id);
    node->EnsureRange().externItem = item;
    return node;
}
