#include "xls/core/Variant.h"
#include "xls/formula/ExternSheet.h"
#include "xls/formula/Formula.h"
#include "xls/formula/FormulaBytes.h"
#include "xls/formula/FormulaParser.h"
#include "xls/formula/TokenWalk.h"

#include <vector>

// Reverse Polish tokens to a tree: operands push a node, operators pop theirs. The walk cuts the
// stream into tokens; each handler reads the fields of its own token.
struct TXLSFormula::Decoder {
    const TXLSFormula& f;
    BiffVersion version;
    TXLSNumbering numbering;
    std::span<const std::uint8_t> tokens;
    TXLSFormulaBytes in{{}, 0, 0}; // the bytes of the token being read, after its token byte
    std::vector<std::unique_ptr<TXLSSyntaxItem>> stack;
    std::size_t tokenAt = 0;  // the token being read
    TXLSTokenFields fields{}; // where its fields stand

    // A 16-bit field of the token being read; the walk gives whole tokens only.
    std::uint16_t Field(int offset) const { return TokenWord(tokens, tokenAt + std::size_t(offset)); }

    bool biff8() const { return version == BiffVersion::Biff8; }

    bool Push(std::unique_ptr<TXLSSyntaxItem> node)
    {
        // Deep trees would only strain the recursive walks over them.
        if (!in.Ok() || node->Height() > formulaMaxHeight)
            return false;
        stack.push_back(std::move(node));
        return true;
    }

    // The top count nodes in their original order, appended to parent.
    bool PopInto(TXLSSyntaxItem& parent, std::size_t count)
    {
        if (stack.size() < count)
            return false;
        const auto first = stack.end() - static_cast<std::ptrdiff_t>(count);
        parent.Reserve(parent.Count() + count);
        for (auto it = first; it != stack.end(); ++it)
            parent.Add(std::move(*it));
        stack.erase(first, stack.end());
        return true;
    }

    bool Operator(std::int32_t kind, std::size_t operands)
    {
        auto node = std::make_unique<TXLSSyntaxItem>(kind);
        if (!PopInto(*node, operands))
            return false;
        // an argument left out stands only inside a call
        for (int i = 1; i <= node->Count(); ++i)
            if (node->GetItem(i)->Kind() == nodeMissingArg)
                return false;
        return Push(std::move(node));
    }

    bool Function(std::int32_t number, std::size_t count)
    {
        auto node = std::make_unique<TXLSSyntaxItem>(nodeFunction);
        node->SetInteger(number);
        // a number known nowhere keeps no name: the text shows it by its number
        if (const THashFuncEntry* entry = f.functions_.FindByNumber(number))
            node->SetText(entry->name);
        return PopInto(*node, count) && Push(std::move(node));
    }

    // The fixed argument count of a function number; -1 for none (a variable count, or a number
    // known nowhere).
    std::int32_t FixedCount(std::uint16_t number) const
    {
        const THashFuncEntry* entry = f.functions_.FindByNumber(number);
        return entry ? entry->argCount : -1;
    }

    // A cell of a data table names the table's first cell.
    bool Table()
    {
        auto node = std::make_unique<TXLSSyntaxItem>(nodeTable);
        TXLSRangeItem& r = node->EnsureRange();
        r.row1 = r.row2 = Field(fields.anchor);
        r.col1 = r.col2 = Field(fields.anchor + 2);
        r.row1Absolute = r.row2Absolute = r.col1Absolute = r.col2Absolute = true;
        return r.col1 <= TXLSRangeItem::lastColumn && Push(std::move(node));
    }

    // Row and column fields of a cell or an area in the version's layout.
    void CellFields(TXLSRangeItem& r)
    {
        ReadReferenceFields(tokens.subspan(tokenAt + std::size_t(fields.cell)), fields.area, version, r);
    }

    bool Reference(std::uint8_t token)
    {
        auto node = std::make_unique<TXLSSyntaxItem>(nodeReference);
        node->SetInteger(token);
        TXLSRangeItem& r = node->EnsureRange();
        const std::uint8_t base = token & 0x1F;
        const bool area = base == 0x05 || base == 0x0B || base == 0x0D;
        if (base == 0x0A || base == 0x0B) {
            // A reference that was deleted: its fields carry nothing.
            r.kind = (area ? refArea : refCell) + refInvalid;
            r.row1Absolute = r.row2Absolute = r.col1Absolute = r.col2Absolute = true;
        } else {
            r.kind = area ? refArea : refCell;
            r.offsetForm = (token & 0x08) != 0;
            CellFields(r);
        }
        return Push(std::move(node));
    }

    bool Reference3D(std::uint8_t token)
    {
        if (!f.extern_)
            return false;
        auto node = std::make_unique<TXLSSyntaxItem>(nodeReference);
        node->SetInteger(token);
        TXLSRangeItem& r = node->EnsureRange();
        const std::uint8_t base = token & 0x1F;
        const bool area = base == 0x1B || base == 0x1D;
        std::int32_t supBook, first, last;
        // a reference to a deleted sheet stands for #REF! and keeps its entry
        if (biff8()) {
            r.externItem = Item(Field(fields.entry));
            if (f.extern_->GetSheetRange(r.externItem, supBook, first, last) != 1 &&
                !f.extern_->IsDeletedSheet(r.externItem))
                return false;
        } else {
            const auto index = static_cast<std::int16_t>(Field(fields.entry));
            // another workbook
            if (index > 0)
                return false;
            r.externItem = f.extern_->FileSheetsItem(Field(fields.firstSheet), Field(fields.lastSheet));
            if (r.externItem < 1)
                return false;
        }
        CellFields(r);
        r.kind = area ? refArea3D : refCell3D;
        if (base >= 0x1C)
            r.kind += refInvalid;
        return Push(std::move(node));
    }

    // A name by the index a token holds: kept bytes hold the name's id.
    std::int32_t NameId(std::uint16_t index) const
    {
        return numbering == TXLSNumbering::written && f.nameResolver_ ? f.nameResolver_(index) : index;
    }

    // The extern item of a BIFF8 EXTERNSHEET index as a token holds it: kept bytes hold the item
    // (read from a file, the entry's number is its item's).
    std::int32_t Item(std::uint16_t index) const
    {
        return numbering == TXLSNumbering::written ? f.extern_->ItemOfIndex(index + 1) : index + 1;
    }

    bool Name()
    {
        const std::uint16_t index = Field(fields.name);
        auto node = std::make_unique<TXLSSyntaxItem>(nodeName);
        node->SetInteger(NameId(index));
        node->EnsureRange().externItem = 0;
        return Push(std::move(node));
    }

    bool SheetName()
    {
        if (!f.extern_)
            return false;
        auto node = std::make_unique<TXLSSyntaxItem>(nodeName);
        TXLSRangeItem& r = node->EnsureRange();
        if (biff8()) {
            r.externItem = Item(Field(fields.entry));
            std::int32_t supBook, first, last;
            const bool sheets = f.extern_->GetSheetRange(r.externItem, supBook, first, last) == 1;
            const std::uint16_t index = Field(fields.name);
            if (!sheets) {
                // the own workbook as a whole (0xFFFE) or a deleted sheet: the name by its index,
                // written back through the same entry; through an unknown entry by its index alone
                if (!f.extern_->IsWholeBook(r.externItem) && !f.extern_->IsDeletedSheet(r.externItem))
                    r.externItem = 0;
                node->SetInteger(NameId(index));
                return Push(std::move(node));
            }
            if (f.extern_->IsOtherBook(r.externItem)) {
                // an add-in function or a name of another workbook: its EXTERNNAME, by a negative index
                node->SetText(f.extern_->SupBook().ExternName(supBook, index));
                if (node->Text().empty())
                    return false;
                node->SetInteger(-static_cast<std::int32_t>(index));
                return Push(std::move(node));
            }
            node->SetInteger(NameId(index));
        } else {
            const std::uint16_t index = Field(fields.entry);
            const std::uint16_t name = Field(fields.name);
            if (!(index & 0x8000)) {
                // a function of the add-in entry: its EXTERNNAME, by a negative index
                if (!f.extern_->IsReaderAddIn(index))
                    return false;
                node->SetText(f.extern_->SupBook().ExternName(f.extern_->SupBook().AddInIndex(), name));
                r.externItem = f.extern_->AddInItem();
                if (node->Text().empty() || r.externItem < 1)
                    return false;
                node->SetInteger(-static_cast<std::int32_t>(name));
                return Push(std::move(node));
            }
            node->SetInteger(NameId(name));
            // a workbook-level name through the own workbook's entry is written back through it
            const std::int32_t item = f.extern_->GetNameSheetRef(node->Integer());
            r.externItem = item < 0 ? f.extern_->WholeBookItem() : item;
        }
        return Push(std::move(node));
    }

    // Attributes pass over (the walk knows CHOOSE's jump table), except the sum of one argument.
    bool Attribute()
    {
        const std::uint8_t flags = in.U8();
        if (!in.Ok())
            return false;
        if (flags == 0x10)
            return Function(4, 1);
        return true;
    }

    // The tMem tokens before a reference sub-expression: tMemFunc and the N forms hold its size
    // alone, tMemArea, tMemErr and tMemNoMem 4 bytes before it. The sub-expression's tokens follow
    // inline; they are read apart and the walk goes on after them. The node keeps the token.
    bool Subexpression(std::uint8_t token, TXLSTokenWalk& walk, int depth)
    {
        const std::uint8_t base = token & 0x1F;
        if (base >= 0x06 && base <= 0x08)
            in.Skip(4);
        const std::uint16_t size = in.U16();
        if (!in.Ok())
            return false;
        auto node = std::make_unique<TXLSSyntaxItem>(nodeRefSubexpression);
        node->SetInteger(token);
        if (size != 0) {
            const std::size_t from = walk.Position();
            if (size > tokens.size() - from || depth >= formulaMaxNesting)
                return false;
            Decoder nested{f, version, numbering, tokens.subspan(from, size), {{}, 0, 0}, {}, 0, {}};
            auto child = nested.Run(depth + 1);
            if (!child)
                return false;
            walk.SkipTo(from + size);
            node->Add(std::move(child));
        }
        return Push(std::move(node));
    }

    bool Step(std::uint8_t token, TXLSTokenWalk& walk, int depth)
    {
        switch (token) {
        case 0x03:
            return Operator(nodeAdd, 2);
        case 0x04:
            return Operator(nodeSubtract, 2);
        case 0x05:
            return Operator(nodeMultiply, 2);
        case 0x06:
            return Operator(nodeDivide, 2);
        case 0x07:
            return Operator(nodePower, 2);
        case 0x08:
            return Operator(nodeConcat, 2);
        case 0x09:
            return Operator(nodeLess, 2);
        case 0x0A:
            return Operator(nodeLessEqual, 2);
        case 0x0B:
            return Operator(nodeEqual, 2);
        case 0x0C:
            return Operator(nodeGreaterEqual, 2);
        case 0x0D:
            return Operator(nodeGreater, 2);
        case 0x0E:
            return Operator(nodeNotEqual, 2);
        case 0x0F:
            return Operator(nodeIntersect, 2);
        case 0x10:
            return Operator(nodeList, 2);
        case 0x11:
            return Operator(nodeRange, 2);
        case 0x12:
            return Operator(nodeUnaryPlus, 1);
        case 0x13:
            return Operator(nodeUnaryMinus, 1);
        case 0x14:
            return Operator(nodePercent, 1);
        case 0x15:
            return Operator(nodeParenthesis, 1);
        case 0x02:
            return Table();
        case 0x16:
            return Push(std::make_unique<TXLSSyntaxItem>(nodeMissingArg));
        case 0x17: {
            auto node = std::make_unique<TXLSSyntaxItem>(nodeString);
            const std::uint8_t count = in.U8();
            node->SetText(in.Text(count, version));
            return Push(std::move(node));
        }
        case 0x19:
            return Attribute();
        case 0x1C: {
            const std::uint8_t code = in.U8();
            if (!in.Ok() || !IsErrorCode(code))
                return false;
            auto node = std::make_unique<TXLSSyntaxItem>(nodeError);
            node->SetInteger(code);
            return Push(std::move(node));
        }
        case 0x1D: {
            auto node = std::make_unique<TXLSSyntaxItem>(nodeBoolean);
            node->SetInteger(in.U8() ? 1 : 0);
            return Push(std::move(node));
        }
        case 0x1E: {
            auto node = std::make_unique<TXLSSyntaxItem>(nodeNumber);
            node->SetNumber(in.U16());
            return Push(std::move(node));
        }
        case 0x1F: {
            auto node = std::make_unique<TXLSSyntaxItem>(nodeNumber);
            node->SetNumber(in.F64());
            return Push(std::move(node));
        }
        default:
            break;
        }
        if (token < 0x20 || token > 0x7F)
            return false;
        if (!Classed(token, walk, depth))
            return false;
        // the node of the token on top
        stack.back()->SetTokenClass(((token >> 5) & 3) - 1);
        return true;
    }

    // A token with an operand class in bits 5-6.
    bool Classed(std::uint8_t token, TXLSTokenWalk& walk, int depth)
    {
        switch (token & 0x1F) {
        case 0x00:
            return Push(std::make_unique<TXLSSyntaxItem>(nodeArray));
        case 0x01: {
            const std::uint16_t number = in.U16();
            const std::int32_t count = FixedCount(number);
            return in.Ok() && count >= 0 && Function(number, static_cast<std::size_t>(count));
        }
        case 0x02: {
            const std::uint8_t count = in.U8();
            const std::uint16_t number = in.U16();
            if (!in.Ok() || !Function(number, count))
                return false;
            // A function of an add-in or of a macro: the name its first operand gives; a call
            // through a name the workbook does not have names no function.
            TXLSSyntaxItem& call = *stack.back();
            if (IsAddInCall(call))
                call.SetText(call.GetItem(1)->Text());
            else if (IsCallByName(call) && f.extern_)
                call.SetText(f.extern_->GetNameText(call.GetItem(1)->Integer()));
            return !IsCallByName(call) || !call.Text().empty();
        }
        case 0x03:
            return Name();
        case 0x04:
        case 0x05:
        case 0x0A:
        case 0x0B:
        case 0x0C:
        case 0x0D:
            return Reference(token);
        case 0x06: // tMemArea
        case 0x07: // tMemErr
        case 0x08: // tMemNoMem
        case 0x09: // tMemFunc
        case 0x0E: // tMemAreaN
        case 0x0F: // tMemNoMemN
            return Subexpression(token, walk, depth);
        case 0x19:
            return SheetName();
        case 0x1A:
        case 0x1B:
        case 0x1C:
        case 0x1D:
            return Reference3D(token);
        default:
            return false;
        }
    }

    std::unique_ptr<TXLSSyntaxItem> Run(int depth)
    {
        TXLSTokenWalk walk(tokens, version);
        TXLSStreamToken token;
        while (walk.Next(token)) {
            in = TXLSFormulaBytes(tokens, token.at + 1, token.at + token.size);
            tokenAt = token.at;
            fields = walk.Fields(token);
            if (!Step(token.token, walk, depth))
                return nullptr;
        }
        if (walk.End() != TXLSWalkEnd::complete)
            return nullptr;
        // an argument left out stands only inside a call
        if (stack.size() != 1 || stack.back()->Kind() == nodeMissingArg)
            return nullptr;
        return std::move(stack.back());
    }
};

std::unique_ptr<TXLSSyntaxItem> TXLSFormula::Decode(std::span<const std::uint8_t> data, std::size_t& position,
                                                    BiffVersion version, std::size_t size,
                                                    TXLSNumbering numbering) const
{
    if (position > data.size() || size > data.size() - position)
        return nullptr;
    Decoder decoder{*this, version, numbering, data.subspan(position, size), {{}, 0, 0}, {}, 0, {}};
    auto tree = decoder.Run(0);
    if (tree)
        position += size;
    return tree;
}

std::unique_ptr<TXLSSyntaxItem> TXLSFormula::DecodeCounted(std::span<const std::uint8_t> data,
                                                           std::size_t& position, BiffVersion version,
                                                           TXLSNumbering numbering) const
{
    if (position > data.size() || data.size() - position < 2)
        return nullptr;
    const std::size_t size = data[position] | data[position + 1] << 8;
    std::size_t at = position + 2;
    auto tree = Decode(data, at, version, size, numbering);
    if (tree)
        position = at;
    return tree;
}
