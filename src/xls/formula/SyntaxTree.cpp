/*
 * Builds and copies formula trees: a node owns its children, and each attached child points back
 * to its parent without owning it.
 */
#include "xls/formula/SyntaxTree.h"

#include <algorithm>

TXLSRangeItem& TXLSSyntaxItem::EnsureRange()
{
    if (!range_)
        range_ = std::make_unique<TXLSRangeItem>();
    return *range_;
}

TXLSSyntaxItem* TXLSSyntaxItem::GetItem(int i) const
{
    return i >= 1 && i <= Count() ? children_[i - 1].get() : nullptr;
}

void TXLSSyntaxItem::Add(std::unique_ptr<TXLSSyntaxItem> child)
{
    child->parent_ = this;
    // Only this node's height is raised, not its ancestors', so a subtree must be complete before
    // it is attached.
    height_ = std::max(height_, child->height_ + 1);
    children_.push_back(std::move(child));
}

void TXLSSyntaxItem::Insert(std::unique_ptr<TXLSSyntaxItem> child)
{
    child->parent_ = this;
    height_ = std::max(height_, child->height_ + 1);
    children_.insert(children_.begin(), std::move(child));
}

std::unique_ptr<TXLSSyntaxItem> TXLSSyntaxItem::Clone() const
{
    auto copy = std::make_unique<TXLSSyntaxItem>(kind_);
    copy->text_ = text_;
    copy->number_ = number_;
    copy->integer_ = integer_;
    copy->tokenClass_ = tokenClass_;
    if (range_)
        copy->range_ = std::make_unique<TXLSRangeItem>(*range_);
    // Add sets the parent and works out the height anew, so neither is copied above.
    for (const auto& child : children_)
        copy->Add(child->Clone());
    return copy;
}
