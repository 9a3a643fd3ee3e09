#include "xls/formula/CompiledFormula.h"

const TXLSSyntaxItem* TXLSCompiledFormula::Tree() const
{
    if (!decoded_) {
        decoded_ = true;
        if (decoder_ && !kept_.empty())
            tree_ = decoder_->DecodeKept(*this, arrays);
    }
    return tree_.get();
}

TXLSSyntaxItem* TXLSCompiledFormula::EditTree()
{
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
