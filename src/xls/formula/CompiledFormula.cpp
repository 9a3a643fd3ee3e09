/*
 * Keeps a formula as the bytes it was read with, as a tree, or as both, and makes the tree from
 * the bytes when it is first asked for. Changing one form discards the other: EditTree and SetTree
 * clear the bytes, EditKept clears the tree and its array constants. For array formulas, Meets
 * tells how an inserted or deleted block of lines touches the rectangle, and Move then shifts it.
 */
#include "xls/formula/CompiledFormula.h"

const TXLSSyntaxItem* TXLSCompiledFormula::Tree() const
{
    if (!decoded_) {
        // Set before decoding, so bytes that do not decode are not tried again at each call.
        decoded_ = true;
        if (decoder_ && !kept_.empty())
            tree_ = decoder_->DecodeKept(*this, arrays);
    }
    return tree_.get();
}

TXLSSyntaxItem* TXLSCompiledFormula::EditTree()
{
    // Decoding comes first: once the bytes are cleared there is nothing left to make the tree
    // from.
    Tree();
    kept_.clear();
    kept_.shrink_to_fit();
    return tree_.get();
}

void TXLSCompiledFormula::SetTree(std::unique_ptr<TXLSSyntaxItem> tree)
{
    tree_ = std::move(tree);
    kept_.clear();
    kept_.shrink_to_fit();
    decoded_ = true;
}

void TXLSCompiledFormula::Keep(std::vector<std::uint8_t> bytes, BiffVersion version, IXLSKeptDecoder* decoder)
{
    kept_ = std::move(bytes);
    keptVersion_ = version;
    decoder_ = decoder;
    decoded_ = tree_ != nullptr;
}

std::vector<std::uint8_t>& TXLSCompiledFormula::EditKept()
{
    tree_.reset();
    arrays.reset();
    decoded_ = false;
    return kept_;
}

void TXLSCompiledFormula::DropKept()
{
    EditTree();
}

std::unique_ptr<TXLSCompiledFormula> TXLSCompiledFormula::Clone() const
{
    auto copy = std::make_unique<TXLSCompiledFormula>();
    copy->kept_ = kept_;
    copy->keptVersion_ = keptVersion_;
    copy->decoder_ = decoder_;
    copy->decoded_ = decoded_;
    if (decoded_) {
        if (tree_)
            copy->tree_ = tree_->Clone();
        if (arrays)
            copy->arrays = std::make_unique<TXLSFormulatArrays>(*arrays);
    }
    return copy;
}

TXLSArrayFormula::Edit TXLSArrayFormula::Meets(const TXLSStructureShift& shift) const
{
    const int a1 = shift.rows ? firstRow : firstColumn, a2 = shift.rows ? lastRow : lastColumn;
    const int b1 = shift.rows ? firstColumn : firstRow, b2 = shift.rows ? lastColumn : lastRow;
    if (shift.count == 0 || b2 < shift.bandFirst || b1 > shift.bandLast || a2 < shift.first)
        return Edit::stays;
    const bool inBand = b1 >= shift.bandFirst && b2 <= shift.bandLast;
    // the first line the change moves: the insertion's, or the one after the deleted block
    const int moved = shift.count > 0 ? shift.first : shift.first - shift.count;
    if (a1 >= moved)
        return inBand ? Edit::moves : Edit::cut;
    if (shift.count < 0 && a1 >= shift.first && a2 < moved)
        return inBand ? Edit::deleted : Edit::cut;
    return Edit::cut;
}

void TXLSArrayFormula::Move(const TXLSStructureShift& shift)
{
    std::int32_t& first = shift.rows ? firstRow : firstColumn;
    std::int32_t& last = shift.rows ? lastRow : lastColumn;
    std::int32_t& masterLine = shift.rows ? masterRow : masterColumn;
    first += shift.count;
    last += shift.count;
    masterLine += shift.count;
}
