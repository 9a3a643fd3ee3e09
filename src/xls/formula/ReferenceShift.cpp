#include "xls/formula/ReferenceShift.h"

#include "xls/formula/CompiledFormula.h"

#include <algorithm>
#include <utility>

namespace {

bool isArea(std::int32_t kind)
{
    return kind == refArea || kind == refArea3D;
}

} // namespace

void OrderCorners(TXLSRangeItem& r)
{
    if (r.row1 > r.row2) {
        std::swap(r.row1, r.row2);
        std::swap(r.row1Absolute, r.row2Absolute);
    }
    if (r.col1 > r.col2) {
        std::swap(r.col1, r.col2);
        std::swap(r.col1Absolute, r.col2Absolute);
    }
}

namespace {

void invalidate(TXLSRangeItem& r)
{
    if (r.kind < refInvalid)
        r.kind += refInvalid;
}

} // namespace

bool ShiftReference(TXLSRangeItem& item, const TXLSStructureShift& shift)
{
    if (item.offsetForm || item.kind >= refInvalid || shift.count == 0)
        return false;
    if (item.kind == refCell || item.kind == refCell3D) {
        item.row2 = item.row1;
        item.col2 = item.col1;
    }
    OrderCorners(item);
    int& a1 = shift.rows ? item.row1 : item.col1;
    int& a2 = shift.rows ? item.row2 : item.col2;
    const int b1 = shift.rows ? item.col1 : item.row1;
    const int b2 = shift.rows ? item.col2 : item.row2;
    const int limit = shift.Limit();
    if ((a1 == 0 && a2 == limit) || b1 < shift.bandFirst || b2 > shift.bandLast)
        return false;
    const int old1 = a1, old2 = a2;
    if (shift.count > 0) {
        if (a1 >= shift.first)
            a1 += shift.count;
        if (a2 >= shift.first)
            a2 = std::min(a2 + shift.count, limit);
        if (a1 > limit) {
            a1 = old1;
            a2 = old2;
            invalidate(item);
            return true;
        }
    } else {
        const int last = shift.first - shift.count - 1;
        if (a1 > last)
            a1 += shift.count;
        else if (a1 >= shift.first)
            a1 = shift.first;
        if (a2 > last)
            a2 += shift.count;
        else if (a2 >= shift.first)
            a2 = shift.first - 1;
        if (a2 < a1) {
            // Nothing of the reference is left.
            a1 = old1;
            a2 = old2;
            invalidate(item);
            return true;
        }
    }
    if (a1 == old1 && a2 == old2)
        return false;
    if (isArea(item.kind) && item.row1 == item.row2 && item.col1 == item.col2)
        item.kind = item.kind == refArea ? refCell : refCell3D;
    return true;
}

namespace {

template <class Visit> void forEachReference(TXLSSyntaxItem& node, Visit& visit)
{
    if (node.Kind() == nodeReference && node.Range())
        visit(*node.Range());
    for (int i = 1; i <= node.Count(); ++i)
        forEachReference(*node.GetItem(i), visit);
}

} // namespace

int ShiftTree(TXLSSyntaxItem& tree, const TXLSStructureShift& shift,
              const std::function<bool(const TXLSRangeItem&)>& onSheet)
{
    int changed = 0;
    auto visit = [&](TXLSRangeItem& item) {
        if (onSheet(item) && ShiftReference(item, shift))
            ++changed;
    };
    forEachReference(tree, visit);
    return changed;
}

void OffsetTree(TXLSSyntaxItem& tree, int rowDelta, int columnDelta)
{
    auto visit = [&](TXLSRangeItem& r) {
        // Offsets from the formula's cell move with the cell by themselves.
        if (r.kind >= refInvalid || r.offsetForm)
            return;
        if (!r.row1Absolute)
            r.row1 += rowDelta;
        if (!r.col1Absolute)
            r.col1 += columnDelta;
        if (isArea(r.kind)) {
            if (!r.row2Absolute)
                r.row2 += rowDelta;
            if (!r.col2Absolute)
                r.col2 += columnDelta;
        } else {
            r.row2 = r.row1;
            r.col2 = r.col1;
        }
        OrderCorners(r);
        if (r.row1 < 0 || r.col1 < 0 || r.row2 > TXLSRangeItem::lastRow || r.col2 > TXLSRangeItem::lastColumn)
            invalidate(r);
    };
    forEachReference(tree, visit);
}

std::unique_ptr<TXLSCompiledFormula> TXLSCompiledFormula::CloneOffset(int rowDelta, int columnDelta) const
{
    auto copy = Clone();
    if (rowDelta || columnDelta) {
        if (TXLSSyntaxItem* tree = copy->EditTree())
            OffsetTree(*tree, rowDelta, columnDelta);
    }
    return copy;
}
