#include "xls/formula/Formula.h"
#include "xls/core/XLSResult.h"

#include "xls/core/XLSCodePage.h"
#include "xls/formula/ExternSheet.h"
#include "xls/formula/FormulaParser.h"

#include <cstring>

std::unique_ptr<TXLSSyntaxItem> TXLSFormula::Parse(std::u16string_view text, std::int32_t sheetId) const
{
    if (text.size() > static_cast<std::size_t>(formulaMaxTextLength))
        return nullptr;
    TXLSLexer lexer;
    lexer.SetText(std::u16string(text));
    if (lexer.Tokenize() != 1)
        return nullptr;
    TXLSSyntax syntax(functions_, extern_);
    if (syntax.Parse(lexer.Tokens(), sheetId) != 1)
        return nullptr;
    return syntax.TakeTree();
}

namespace {

bool isBinary(std::int32_t kind)
{
    return (kind >= nodeMultiply && kind <= nodePower) || kind == nodeList || kind == nodeIntersect ||
           kind == nodeRange;
}

bool isUnary(std::int32_t kind)
{
    return kind == nodeParenthesis || kind == nodeUnaryMinus || kind == nodeUnaryPlus || kind == nodePercent;
}

bool is3D(std::int32_t kind)
{
    return kind == refCell3D || kind == refArea3D || kind == refCell3D + refInvalid ||
           kind == refArea3D + refInvalid;
}

bool isArea(std::int32_t kind)
{
    return kind == refArea || kind == refArea3D || kind == refArea + refInvalid ||
           kind == refArea3D + refInvalid;
}

std::uint8_t operatorToken(std::int32_t kind)
{
    switch (kind) {
    case nodeAdd:
        return 0x03;
    case nodeSubtract:
        return 0x04;
    case nodeMultiply:
        return 0x05;
    case nodeDivide:
        return 0x06;
    case nodePower:
        return 0x07;
    case nodeConcat:
        return 0x08;
    case nodeLess:
        return 0x09;
    case nodeLessEqual:
        return 0x0A;
    case nodeEqual:
        return 0x0B;
    case nodeGreaterEqual:
        return 0x0C;
    case nodeGreater:
        return 0x0D;
    case nodeNotEqual:
        return 0x0E;
    case nodeIntersect:
        return 0x0F;
    case nodeList:
        return 0x10;
    case nodeRange:
        return 0x11;
    case nodeUnaryPlus:
        return 0x12;
    case nodeUnaryMinus:
        return 0x13;
    case nodePercent:
        return 0x14;
    default:
        return 0x15; // parenthesis
    }
}

// A call read from a file of a function the table does not know: it is written back by its
// number, with a fixed count where the file format names the function with one (else -1).
bool callByNumber(const THashFunc& functions, const TXLSSyntaxItem& node, std::int32_t& fixedCount)
{
    if (node.Kind() != nodeFunction || functions.FindByName(node.Text()) || node.Integer() < 0 ||
        node.Integer() > 0xFFFF)
        return false;
    const THashFuncEntry* entry = functions.FindByNumber(node.Integer());
    if (entry && !entry->fileOnly)
        return false;
    fixedCount = entry ? entry->argCount : -1;
    return true;
}

} // namespace

int TXLSFormula::ReferenceLength(const TXLSRangeItem& range) const
{
    const bool biff8 = version_ == BiffVersion::Biff8;
    const bool area = isArea(range.kind);
    if (is3D(range.kind))
        return area ? (biff8 ? 11 : 21) : (biff8 ? 7 : 18);
    if (range.kind != refCell && range.kind != refArea && range.kind != refCell + refInvalid &&
        range.kind != refArea + refInvalid)
        return -1;
    return area ? (biff8 ? 9 : 7) : (biff8 ? 5 : 4);
}

int TXLSFormula::TokenLength(const TXLSSyntaxItem& node) const
{
    const bool biff8 = version_ == BiffVersion::Biff8;
    const std::int32_t kind = node.Kind();
    if (isBinary(kind) || isUnary(kind)) {
        const int want = isBinary(kind) ? 2 : 1;
        if (node.Count() != want)
            return -1;
        int total = 1;
        for (int i = 1; i <= want; ++i) {
            const int n = TokenLength(*node.GetItem(i));
            if (n < 0)
                return -1;
            total += n;
        }
        return total;
    }
    switch (kind) {
    case nodeReference:
        return node.Range() ? ReferenceLength(*node.Range()) : -1;
    case nodeNumber:
        return 9;
    case nodeBoolean:
    case nodeError:
        return 2;
    case nodeMissingArg:
        return 1;
    case nodeTable:
        return node.Range() ? 5 : -1;
    case nodeArray:
        return 8;
    case nodeString: {
        const std::size_t chars = biff8 ? node.Text().size() : WideToAnsi(node.Text()).size();
        if (chars > 255)
            return -1;
        return biff8 ? 3 + 2 * static_cast<int>(chars) : 2 + static_cast<int>(chars);
    }
    case nodeName:
        if (node.Range() && node.Range()->externItem != 0)
            return biff8 ? 7 : 25;
        return biff8 ? 5 : 15;
    case nodeFunction: {
        const bool byName = IsCallByName(node);
        std::int32_t fixedCount = -1;
        const bool byNumber = !byName && callByNumber(functions_, node, fixedCount);
        const THashFuncEntry* entry = byName || byNumber ? nullptr : functions_.FindByName(node.Text());
        // BIFF5 writes the EXTERNNAME records of one add-in book
        if (byName ? IsAddInCall(node) && !biff8 && !(extern_ && extern_->SupBook().AddInIndex() >= 0)
                   : !entry && !byNumber)
            return -1;
        if (entry)
            fixedCount = entry->argCount;
        const bool fixed = fixedCount >= 0;
        if (fixed ? node.Count() != fixedCount : node.Count() > 255)
            return -1;
        int total = fixed ? 3 : 4;
        for (int i = 1; i <= node.Count(); ++i) {
            const int n = TokenLength(*node.GetItem(i));
            if (n < 0)
                return -1;
            total += n;
        }
        return total;
    }
    case nodeRefSubexpression: {
        if (node.Count() != 1)
            return -1;
        const int n = TokenLength(*node.GetItem(1));
        return n < 0 ? -1 : 3 + n;
    }
    default:
        return -1;
    }
}

// Writes the tokens of a tree in reverse Polish order.
struct TXLSFormula::Emitter {
    const TXLSFormula& f;
    int cellRow, cellColumn;
    std::vector<std::uint8_t>& out;

    void u8(std::uint32_t v) { out.push_back(static_cast<std::uint8_t>(v)); }
    void u16(std::uint32_t v)
    {
        u8(v);
        u8(v >> 8);
    }
    void zeros(int n) { out.insert(out.end(), n, 0); }
    void f64(double v)
    {
        std::uint8_t bytes[8];
        std::memcpy(bytes, &v, 8);
        out.insert(out.end(), bytes, bytes + 8);
    }
    bool biff8() const { return f.version_ == BiffVersion::Biff8; }

    // One corner: the row and column fields with their relative marks; false when it lies outside.
    bool EncodeCell(std::int32_t row, std::int32_t column, bool rowAbsolute, bool columnAbsolute,
                    bool offsetForm, std::uint16_t& rowField, std::uint16_t& columnField) const
    {
        const bool modeB = f.mode_ == 'B';
        if (offsetForm && !modeB) {
            if (!rowAbsolute)
                row += cellRow;
            if (!columnAbsolute)
                column += cellColumn;
        }
        bool valid;
        if (!modeB) {
            valid = row >= 0 && row <= BiffLastRow(f.version_) && column >= 0 && column <= BiffLastColumn(f.version_);
        } else {
            const std::int32_t rowLimit = biff8() ? 32767 : 8191;
            valid = row >= -rowLimit - 1 && row <= rowLimit && column >= -128 && column <= 127;
        }
        const std::uint16_t marks =
            static_cast<std::uint16_t>((rowAbsolute ? 0 : 0x8000) | (columnAbsolute ? 0 : 0x4000));
        if (biff8()) {
            rowField = static_cast<std::uint16_t>(row);
            columnField = static_cast<std::uint16_t>((column & 0xFF) | marks);
        } else {
            rowField = static_cast<std::uint16_t>((row & 0x3FFF) | marks);
            columnField = static_cast<std::uint16_t>(column & 0xFF);
        }
        return valid;
    }

    // Row and column fields of a cell or area in the version's layout; zeros for an error form.
    bool ReferenceFields(const TXLSRangeItem& r, bool area, std::vector<std::uint8_t>& fields) const
    {
        std::int32_t row2 = r.row2;
        // Whole columns reach the last row the version has.
        if (!r.offsetForm && r.row1 == 0 && r.row2 == TXLSRangeItem::lastRow)
            row2 = BiffLastRow(f.version_);
        std::uint16_t r1, c1, r2 = 0, c2 = 0;
        bool valid = EncodeCell(r.row1, r.col1, r.row1Absolute, r.col1Absolute, r.offsetForm, r1, c1);
        if (area)
            valid = EncodeCell(row2, r.col2, r.row2Absolute, r.col2Absolute, r.offsetForm, r2, c2) && valid;
        auto put16 = [&](std::uint16_t v) {
            fields.push_back(static_cast<std::uint8_t>(v));
            fields.push_back(static_cast<std::uint8_t>(v >> 8));
        };
        if (biff8()) {
            put16(r1);
            if (area)
                put16(r2);
            put16(c1);
            if (area)
                put16(c2);
        } else {
            put16(r1);
            if (area)
                put16(r2);
            fields.push_back(static_cast<std::uint8_t>(c1));
            if (area)
                fields.push_back(static_cast<std::uint8_t>(c2));
        }
        return valid;
    }

    bool Reference(const TXLSRangeItem& r, std::int32_t cls)
    {
        const bool area = isArea(r.kind);
        const bool invalidKind = r.kind > refInvalid;
        std::vector<std::uint8_t> fields;
        const bool valid = ReferenceFields(r, area, fields) && !invalidKind;
        if (!valid)
            std::fill(fields.begin(), fields.end(), 0);
        if (!is3D(r.kind)) {
            std::uint8_t token = static_cast<std::uint8_t>((area ? 0x25 : 0x24) + 32 * cls);
            if (!valid)
                token += 6;
            else if (r.offsetForm && f.mode_ == 'B')
                token += 8;
            u8(token);
            out.insert(out.end(), fields.begin(), fields.end());
            return true;
        }
        std::uint8_t token = static_cast<std::uint8_t>((area ? 0x3B : 0x3A) + 32 * cls);
        if (!valid)
            token += 2;
        if (!f.extern_)
            return false;
        if (biff8()) {
            const std::int32_t index = f.extern_->GetExternIndex(r.externItem);
            if (index < 1)
                return false;
            u8(token);
            u16(static_cast<std::uint32_t>(index - 1));
        } else if (f.extern_->IsDeletedSheet(r.externItem)) {
            // the own workbook's entry, no sheet
            u8(token);
            u16(static_cast<std::uint32_t>(-f.extern_->GetSheetCountPlusOne()));
            zeros(8);
            u16(0xFFFF);
            u16(0xFFFF);
        } else {
            std::int32_t supBook, first, last;
            if (f.extern_->IsOtherBook(r.externItem) ||
                f.extern_->GetSheetRange(r.externItem, supBook, first, last) != 1)
                return false;
            u8(token);
            u16(static_cast<std::uint32_t>(-first));
            zeros(8);
            u16(static_cast<std::uint32_t>(first - 1));
            u16(static_cast<std::uint32_t>(last - 1));
        }
        out.insert(out.end(), fields.begin(), fields.end());
        return true;
    }

    bool Name(const TXLSSyntaxItem& node, std::int32_t cls)
    {
        const std::int32_t item = node.Range() ? node.Range()->externItem : 0;
        // a name of another book keeps the index of its EXTERNNAME; BIFF5 writes only those of the
        // add-in, its entry after the own workbook's
        const bool external = node.Integer() < 0;
        if (external && !biff8()) {
            std::int32_t supBook, first, last;
            if (!f.extern_ || f.extern_->GetEntry(item, supBook, first, last) != 1 ||
                supBook != f.extern_->SupBook().AddInIndex())
                return false;
            u8(0x39 + 32 * cls);
            u16(static_cast<std::uint32_t>(f.extern_->GetSheetCountPlusOne() + 1));
            zeros(8);
            u16(static_cast<std::uint32_t>(-node.Integer()));
            zeros(12);
            return true;
        }
        // a name of this workbook must have been written: NAME records count from 1
        const std::int32_t index = external    ? -node.Integer()
                                   : f.extern_ ? f.extern_->GetNameIndex(node.Integer())
                                               : -1;
        if (index < 1)
            return false;
        if (item == 0) {
            u8(0x23 + 32 * cls);
            u16(static_cast<std::uint32_t>(index));
            u16(0);
            if (!biff8())
                zeros(10);
            return true;
        }
        if (!f.extern_)
            return false;
        if (biff8()) {
            const std::int32_t externIndex = f.extern_->GetExternIndex(item);
            if (externIndex < 1)
                return false;
            u8(0x39 + 32 * cls);
            u16(static_cast<std::uint32_t>(externIndex - 1));
            u16(static_cast<std::uint32_t>(index));
            u16(0);
        } else {
            u8(0x39 + 32 * cls);
            u16(static_cast<std::uint32_t>(-f.extern_->GetSheetCountPlusOne()));
            zeros(8);
            u16(static_cast<std::uint32_t>(index));
            zeros(12);
        }
        return true;
    }

    bool Node(const TXLSSyntaxItem& node, std::int32_t cls)
    {
        const std::int32_t kind = node.Kind();
        if (isBinary(kind) || isUnary(kind)) {
            // the reference operators take references
            const bool references = kind == nodeList || kind == nodeIntersect || kind == nodeRange;
            for (int i = 1; i <= node.Count(); ++i)
                if (!Node(*node.GetItem(i), references ? classReference : classValue))
                    return false;
            u8(operatorToken(kind));
            return true;
        }
        switch (kind) {
        case nodeReference:
            return Reference(*node.Range(), cls);
        case nodeNumber:
            u8(0x1F);
            f64(node.Number());
            return true;
        case nodeBoolean:
            u8(0x1D);
            u8(node.Integer() ? 1 : 0);
            return true;
        case nodeError:
            u8(0x1C);
            u8(static_cast<std::uint32_t>(node.Integer()));
            return true;
        case nodeMissingArg:
            u8(0x16);
            return true;
        case nodeTable:
            u8(0x02);
            u16(static_cast<std::uint32_t>(node.Range()->row1));
            u16(static_cast<std::uint32_t>(node.Range()->col1));
            return true;
        case nodeArray:
            u8(cls == classValue ? 0x40 : 0x60);
            zeros(7);
            return true;
        case nodeString:
            u8(0x17);
            if (biff8()) {
                u8(static_cast<std::uint32_t>(node.Text().size()));
                u8(1);
                for (char16_t c : node.Text())
                    u16(c);
            } else {
                const std::string s = WideToAnsi(node.Text());
                u8(static_cast<std::uint32_t>(s.size()));
                out.insert(out.end(), s.begin(), s.end());
            }
            return true;
        case nodeName:
            return Name(node, cls);
        case nodeFunction: {
            if (IsCallByName(node)) {
                // a function name of this workbook must have been written
                const std::int32_t nameId = node.GetItem(1)->Integer();
                if (nameId > 0 && (!f.extern_ || f.extern_->GetNameIndex(nameId) < 1))
                    return false;
                // the name, the arguments (references kept as such), then the call with them all
                for (int i = 1; i <= node.Count(); ++i)
                    if (!Node(*node.GetItem(i), classReference))
                        return false;
                u8(0x22 + 32 * classValue);
                u8(static_cast<std::uint32_t>(node.Count()));
                u16(static_cast<std::uint32_t>(functionByName));
                return true;
            }
            std::int32_t fixedCount;
            if (callByNumber(f.functions_, node, fixedCount)) {
                // the classes the file gave the arguments and the call
                for (int i = 1; i <= node.Count(); ++i) {
                    const TXLSSyntaxItem& argument = *node.GetItem(i);
                    if (!Node(argument, argument.TokenClass() >= 0 ? argument.TokenClass() : classValue))
                        return false;
                }
                const std::int32_t resultClass = node.TokenClass() >= 0 ? node.TokenClass() : cls;
                if (fixedCount >= 0) {
                    u8(0x21 + 32 * resultClass);
                } else {
                    u8(0x22 + 32 * resultClass);
                    u8(static_cast<std::uint32_t>(node.Count()));
                }
                u16(static_cast<std::uint32_t>(node.Integer()));
                return true;
            }
            const THashFuncEntry* entry = f.functions_.FindByName(node.Text());
            if (!entry)
                return false;
            for (int i = 1; i <= node.Count(); ++i)
                if (!Node(*node.GetItem(i), entry->ArgClass(i)))
                    return false;
            std::int32_t resultClass = entry->resultClass;
            if (resultClass == classReference && cls == classValue)
                resultClass = classValue;
            if (entry->argCount >= 0) {
                u8(0x21 + 32 * resultClass);
            } else {
                u8(0x22 + 32 * resultClass);
                u8(static_cast<std::uint32_t>(node.Count()));
            }
            u16(static_cast<std::uint32_t>(entry->number));
            return true;
        }
        case nodeRefSubexpression: {
            // tMemFunc over a reference expression, whatever tMem token it was read from
            u8(0x29);
            const std::size_t at = out.size();
            u16(0);
            if (!Node(*node.GetItem(1), classReference))
                return false;
            const std::size_t size = out.size() - at - 2;
            out[at] = static_cast<std::uint8_t>(size);
            out[at + 1] = static_cast<std::uint8_t>(size >> 8);
            return true;
        }
        default:
            return false;
        }
    }
};

int TXLSFormula::Compile(const TXLSSyntaxItem& tree, int row, int column, std::int32_t topClass,
                         std::vector<std::uint8_t>& out) const
{
    out.clear();
    const int size = TokenLength(tree);
    if (size < 1 || size > formulaMaxTokenBytes)
        return xlsFail;
    out.reserve(size + 2);
    out.push_back(static_cast<std::uint8_t>(size));
    out.push_back(static_cast<std::uint8_t>(size >> 8));
    Emitter emitter{*this, row, column, out};
    if (!emitter.Node(tree, topClass) || out.size() != static_cast<std::size_t>(size) + 2) {
        out.clear();
        return xlsFail;
    }
    return xlsOK;
}
