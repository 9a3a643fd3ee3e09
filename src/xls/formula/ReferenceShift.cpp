#include "xls/formula/ReferenceShift.h"

#include "xls/formula/CompiledFormula.h"
#include "xls/formula/TokenWalk.h"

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

bool ShiftArea(const TXLSStructureShift& shift, std::int32_t& r1, std::int32_t& r2, std::int32_t& c1,
               std::int32_t& c2)
{
    TXLSRangeItem area;
    area.kind = refArea;
    area.row1Absolute = area.row2Absolute = area.col1Absolute = area.col2Absolute = true;
    area.row1 = r1;
    area.row2 = r2;
    area.col1 = c1;
    area.col2 = c2;
    ShiftReference(area, shift);
    if (area.kind >= refInvalid)
        return false;
    r1 = area.row1;
    r2 = area.row2;
    c1 = area.col1;
    c2 = area.col2;
    return true;
}

namespace {

// References and the first cells data tables name.
template <class Visit> void forEachReference(TXLSSyntaxItem& node, Visit& visit)
{
    if ((node.Kind() == nodeReference || node.Kind() == nodeTable) && node.Range())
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

namespace {

// A copy rowDelta rows and columnDelta columns away: relative parts move; false when nothing
// moved. One pushed off the sheet becomes invalid.
bool offsetReference(TXLSRangeItem& r, int rowDelta, int columnDelta)
{
    // Offsets from the formula's cell move with the cell by themselves.
    if (r.kind >= refInvalid || r.offsetForm)
        return false;
    const TXLSRangeItem old = r;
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
    return r.row1 != old.row1 || r.row2 != old.row2 || r.col1 != old.col1 || r.col2 != old.col2 ||
           r.kind != old.kind;
}

} // namespace

void OffsetTree(TXLSSyntaxItem& tree, int rowDelta, int columnDelta)
{
    auto visit = [&](TXLSRangeItem& r) { offsetReference(r, rowDelta, columnDelta); };
    forEachReference(tree, visit);
}

bool PlaceBefore(const TXLSStructureShift& shift, TXLSCellPlace& place)
{
    int& along = shift.rows ? place.row : place.column;
    const int across = shift.rows ? place.column : place.row;
    if (shift.count == 0 || across < shift.bandFirst || across > shift.bandLast || along < shift.first)
        return true;
    if (shift.count < 0) {
        along -= shift.count;
        return true;
    }
    if (along < shift.first + shift.count)
        return false;
    along -= shift.count;
    return true;
}

namespace {

// The relative parts of an item in offset form seen from the cell (delta 1), or positions seen
// from it turned back into offsets (delta -1). Positions wrap round the sheet as the calculator
// reads them; offsets stay within what a token holds.
void moveRelativeParts(TXLSRangeItem& r, TXLSCellPlace cell, int delta)
{
    auto move = [&](int& value, bool absolute, int by, int size) {
        if (absolute)
            return;
        value += delta * by;
        if (delta > 0)
            value = ((value % size) + size) % size;
        else if (value >= size / 2)
            value -= size;
        else if (value < -size / 2)
            value += size;
    };
    move(r.row1, r.row1Absolute, cell.row, TXLSRangeItem::lastRow + 1);
    move(r.row2, r.row2Absolute, cell.row, TXLSRangeItem::lastRow + 1);
    move(r.col1, r.col1Absolute, cell.column, TXLSRangeItem::lastColumn + 1);
    move(r.col2, r.col2Absolute, cell.column, TXLSRangeItem::lastColumn + 1);
}

bool sameReference(const TXLSRangeItem& a, const TXLSRangeItem& b)
{
    return a.row1 == b.row1 && a.row2 == b.row2 && a.col1 == b.col1 && a.col2 == b.col2 &&
           a.row1Absolute == b.row1Absolute && a.row2Absolute == b.row2Absolute &&
           a.col1Absolute == b.col1Absolute && a.col2Absolute == b.col2Absolute && a.kind == b.kind;
}

} // namespace

int ShiftAnchoredTree(TXLSSyntaxItem& tree, const TXLSStructureShift& shift,
                      const std::function<bool(const TXLSRangeItem&)>& onSheet, TXLSCellPlace before,
                      TXLSCellPlace seenFrom, TXLSCellPlace after)
{
    int changed = 0;
    auto visit = [&](TXLSRangeItem& item) {
        if (item.kind >= refInvalid)
            return;
        const bool follows = onSheet(item);
        const TXLSRangeItem old = item;
        const bool offsets = item.offsetForm;
        if (offsets) {
            if (item.kind == refCell) {
                item.row2 = item.row1;
                item.col2 = item.col1;
            }
            moveRelativeParts(item, seenFrom, 1);
            item.offsetForm = false;
        } else {
            offsetReference(item, seenFrom.row - before.row, seenFrom.column - before.column);
        }
        if (follows)
            ShiftReference(item, shift);
        if (offsets) {
            moveRelativeParts(item, after, -1);
            item.offsetForm = true;
        }
        if (!sameReference(item, old))
            ++changed;
    };
    forEachReference(tree, visit);
    return changed;
}

std::unique_ptr<TXLSCompiledFormula> TXLSCompiledFormula::CloneOffset(int rowDelta, int columnDelta) const
{
    auto copy = Clone();
    if (!rowDelta && !columnDelta)
        return copy;
    if (!copy->HasKept()) {
        if (TXLSSyntaxItem* tree = copy->EditTree())
            OffsetTree(*tree, rowDelta, columnDelta);
        return copy;
    }
    // kept bytes follow the copy as bytes; bytes that cannot leave the copy no formula
    std::vector<std::uint8_t> bytes = copy->Kept();
    switch (OffsetTokens(bytes, copy->KeptVersion(), rowDelta, columnDelta)) {
    case TXLSTokenEdit::unchanged:
        break;
    case TXLSTokenEdit::changed:
        copy->EditKept() = std::move(bytes);
        break;
    default:
        copy->SetTree(nullptr);
        break;
    }
    return copy;
}

namespace {

// Natural-language labels whose place on the sheet the token or the data after the stream holds.
bool labelWithPlace(std::uint8_t second)
{
    switch (second) {
    case 0x02:
    case 0x03:
    case 0x06:
    case 0x07:
    case 0x0A:
    case 0x0B:
    case 0x0D:
    case 0x0F:
        return true;
    default:
        return false;
    }
}

// One edit of a stream: the tokens are walked over the stream as it was, the changes go to a copy
// that replaces the stream only when the whole edit holds.
class StreamEdit {
public:
    StreamEdit(std::vector<std::uint8_t>& stream, BiffVersion version) : stream_(stream), version_(version) {}

    // Visits every token with its bytes in the copy; the visitor calls Changed, Lost or Unfollowed.
    template <class Visit> TXLSTokenEdit Run(Visit visit)
    {
        if (stream_.size() < 2)
            return TXLSTokenEdit::damaged;
        const std::size_t size = TokenWord(stream_, 0);
        if (2 + size > stream_.size())
            return TXLSTokenEdit::damaged;
        out_ = stream_;
        const std::span<const std::uint8_t> tokens(stream_.data() + 2, size);
        TXLSTokenWalk walk(tokens, version_);
        TXLSStreamToken token;
        while (walk.Next(token))
            visit(token, std::span<std::uint8_t>(out_.data() + 2 + token.at, token.size));
        if (walk.End() == TXLSWalkEnd::cutShort)
            return TXLSTokenEdit::damaged;
        if (walk.End() == TXLSWalkEnd::unknown || unfollowed_)
            return TXLSTokenEdit::unfollowed;
        if (lost_)
            return TXLSTokenEdit::lost;
        if (!changed_)
            return TXLSTokenEdit::unchanged;
        if (!DropAreaCaches(tokens))
            return TXLSTokenEdit::damaged;
        stream_ = std::move(out_);
        return TXLSTokenEdit::changed;
    }

    void Changed() { changed_ = true; }
    void Lost() { lost_ = true; }
    // An extended token: a label whose place lies where the edit reaches cannot follow it. True for
    // any extended token, which holds nothing else to edit.
    bool Label(std::span<const std::uint8_t> token, bool reached)
    {
        if (token[0] != ptg::extended)
            return false;
        if (reached && labelWithPlace(token[1]))
            unfollowed_ = true;
        return true;
    }
    BiffVersion Version() const { return version_; }

    // A reference token with nothing left to refer to: its error form of the same size, the sheet
    // fields of a 3-D one kept, the cell fields zero.
    void ToErrorForm(std::span<std::uint8_t> token)
    {
        const std::uint8_t base = TokenBase(token[0]);
        const TXLSTokenFields fields = TXLSTokenWalk::TokenFields(base, version_);
        const bool area = fields.area;
        const int fieldsAt = fields.cell;
        std::uint8_t errorBase;
        switch (base) {
        case ptg::ref3d:
            errorBase = ptg::refErr3d;
            break;
        case ptg::area3d:
            errorBase = ptg::areaErr3d;
            break;
        default:
            errorBase = area ? ptg::areaErr : ptg::refErr;
            break;
        }
        token[0] = static_cast<std::uint8_t>((token[0] & 0x60) | (errorBase & 0x1F));
        std::fill(token.begin() + fieldsAt, token.end(), 0);
        Changed();
    }

private:
    // A tMemArea keeps the areas its sub-expression gave when it was written; once references
    // moved they are no longer sound. It becomes a tMemFunc, which holds no areas and which every
    // reader takes: 4 bytes shorter, so the sizes of the sub-expressions around it, the jumps of
    // IF, CHOOSE and skips over it, and the size word follow, and its areas leave the data after
    // the tokens.
    bool DropAreaCaches(std::span<const std::uint8_t> tokens)
    {
        constexpr std::size_t cut = 4; // the bytes a tMemArea holds before its sub-expression's size
        std::vector<TXLSStreamToken> walked;
        std::vector<std::size_t> caches; // where the cut bytes start
        TXLSTokenWalk walk(tokens, version_);
        TXLSStreamToken token;
        while (walk.Next(token)) {
            walked.push_back(token);
            if (token.base == ptg::memArea)
                caches.push_back(token.at + 1);
        }
        if (caches.empty())
            return true;
        const std::size_t end = 2 + tokens.size();
        std::vector<TXLSTrailingPart> parts;
        if (!TrailingParts(tokens, std::span(stream_).subspan(end), version_, parts))
            return false;
        // an offset within the old tokens to the new
        auto moved = [&](std::size_t at) {
            std::size_t gone = 0;
            for (std::size_t c : caches)
                if (c < at)
                    gone += std::min(cut, at - c);
            return at - gone;
        };
        std::vector<std::uint8_t> out(out_.begin(), out_.begin() + 2);
        for (const TXLSStreamToken& t : walked) {
            const std::uint8_t* bytes = out_.data() + 2 + t.at;
            const std::size_t at = out.size() - 2; // the token's new offset
            const std::size_t size = t.base == ptg::memArea ? t.size - cut : t.size;
            if (t.base == ptg::memArea) {
                out.push_back(static_cast<std::uint8_t>((bytes[0] & 0x60) | (ptg::memFunc & 0x1F)));
                out.insert(out.end(), bytes + 1 + cut, bytes + t.size);
            } else {
                out.insert(out.end(), bytes, bytes + t.size);
            }
            std::span<std::uint8_t> mine(out.data() + 2 + at, size);
            // a sub-expression's size: the tokens after this one that it covers
            const bool memLong = t.base == ptg::memErr || t.base == ptg::memNoMem;
            const bool memShort = t.base == ptg::memArea || t.base == ptg::memFunc ||
                                  t.base == ptg::memAreaN || t.base == ptg::memNoMemN;
            if (memLong || memShort) {
                const std::size_t sizeAt = memLong ? 1 + cut : 1;
                const std::size_t from = t.at + t.size, to = from + TokenWord(mine, sizeAt);
                if (to > tokens.size())
                    return false;
                PutTokenWord(mine, sizeAt, static_cast<std::int32_t>(moved(to) - moved(from)));
            } else if (t.token == ptg::attr) {
                // jumps, counted from the end of the token's first 4 bytes
                const std::size_t base = t.at + 4;
                auto jump = [&](std::size_t fieldAt) {
                    PutTokenWord(mine, fieldAt,
                                 static_cast<std::int32_t>(moved(base + TokenWord(mine, fieldAt)) - moved(base)));
                };
                if (mine[1] & ptg::attrChoose) {
                    for (std::size_t i = 0; i <= TokenWord(mine, 2); ++i)
                        jump(4 + 2 * i);
                } else if (mine[1] & (ptg::attrIf | ptg::attrSkip)) {
                    jump(2);
                }
            }
        }
        PutTokenWord(out, 0, static_cast<std::int32_t>(out.size() - 2));
        // the data after the tokens without the areas
        std::size_t done = end;
        for (const TXLSTrailingPart& part : parts) {
            const std::size_t from = end + part.at;
            if (part.base == ptg::memArea) {
                out.insert(out.end(), out_.begin() + static_cast<std::ptrdiff_t>(done),
                           out_.begin() + static_cast<std::ptrdiff_t>(from));
                done = from + part.size;
            }
        }
        out.insert(out.end(), out_.begin() + static_cast<std::ptrdiff_t>(done), out_.end());
        out_ = std::move(out);
        return true;
    }

    std::vector<std::uint8_t>& stream_;
    std::vector<std::uint8_t> out_;
    BiffVersion version_;
    bool changed_ = false, lost_ = false, unfollowed_ = false;
};

// The cell or area of a reference token (2-D or 3-D, not in offset form), with its fields' place;
// false for any other token.
bool readReference(std::span<const std::uint8_t> token, BiffVersion version, TXLSRangeItem& item,
                   std::size_t& fieldsAt)
{
    const std::uint8_t base = TokenBase(token[0]);
    if (base != ptg::ref && base != ptg::area && base != ptg::ref3d && base != ptg::area3d)
        return false;
    const TXLSTokenFields fields = TXLSTokenWalk::TokenFields(base, version);
    fieldsAt = static_cast<std::size_t>(fields.cell);
    item = TXLSRangeItem();
    item.kind =
        base == ptg::ref3d ? refCell3D : base == ptg::area3d ? refArea3D : fields.area ? refArea : refCell;
    ReadReferenceFields(token.subspan(fieldsAt), fields.area, version, item);
    return true;
}

// Writes a reference back; its error form where the version cannot hold it.
void writeReference(StreamEdit& edit, std::span<std::uint8_t> token, std::size_t fieldsAt,
                    const TXLSRangeItem& item)
{
    const bool area = TXLSTokenWalk::TokenFields(TokenBase(token[0]), edit.Version()).area;
    if (item.kind >= refInvalid || !WriteReferenceFields(token.subspan(fieldsAt), area, edit.Version(), item))
        edit.ToErrorForm(token);
    else
        edit.Changed();
}

// Where a 3-D token's sheets are.
TXLSTokenSheets tokenSheets(std::span<const std::uint8_t> token, BiffVersion version)
{
    const TXLSTokenFields f = TXLSTokenWalk::TokenFields(TokenBase(token[0]), version);
    TXLSTokenSheets sheets;
    if (version == BiffVersion::Biff8) {
        sheets.entry = TokenWord(token, std::size_t(f.entry)) + 1;
    } else {
        sheets.entry = static_cast<std::int16_t>(TokenWord(token, std::size_t(f.entry)));
        sheets.firstSheet = TokenWord(token, std::size_t(f.firstSheet));
        sheets.lastSheet = TokenWord(token, std::size_t(f.lastSheet));
    }
    return sheets;
}

} // namespace

TXLSTokenEdit ShiftTokens(std::vector<std::uint8_t>& stream, BiffVersion version,
                          const TXLSStructureShift& shift, const TXLSShiftScope& scope)
{
    if (shift.count == 0)
        return TXLSTokenEdit::unchanged;
    // references reach the version's last row: a BIFF5 whole column stays one, and one reaching
    // row 16383 keeps reaching it
    const TXLSStructureShift inVersion = shift.InVersion(version);
    StreamEdit edit(stream, version);
    return edit.Run([&](const TXLSStreamToken& token, std::span<std::uint8_t> bytes) {
        if (token.token == ptg::tbl || token.token == ptg::exp) {
            // the first cell of a data table or of a shared or array formula, on the same sheet
            if (!scope.ownSheet)
                return;
            const auto at = static_cast<std::size_t>(TXLSTokenWalk::TokenFields(token.base, version).anchor);
            TXLSRangeItem cell;
            cell.row1 = cell.row2 = TokenWord(bytes, at);
            cell.col1 = cell.col2 = TokenWord(bytes, at + 2);
            if (!ShiftReference(cell, inVersion))
                return;
            if (cell.kind >= refInvalid) {
                edit.Lost();
                return;
            }
            PutTokenWord(bytes, at, static_cast<std::uint32_t>(cell.row1));
            PutTokenWord(bytes, at + 2, static_cast<std::uint32_t>(cell.col1));
            edit.Changed();
            return;
        }
        if (edit.Label(bytes, scope.ownSheet))
            return;
        TXLSRangeItem item;
        std::size_t fieldsAt;
        if (!readReference(bytes, version, item, fieldsAt))
            return;
        const bool threeD = item.kind == refCell3D || item.kind == refArea3D;
        if (threeD ? !(scope.threeD && scope.threeD(tokenSheets(bytes, version))) : !scope.ownSheet)
            return;
        if (ShiftReference(item, inVersion))
            writeReference(edit, bytes, fieldsAt, item);
    });
}

TXLSTokenEdit OffsetTokens(std::vector<std::uint8_t>& stream, BiffVersion version, int rowDelta,
                           int columnDelta)
{
    if (rowDelta == 0 && columnDelta == 0)
        return TXLSTokenEdit::unchanged;
    StreamEdit edit(stream, version);
    return edit.Run([&](const TXLSStreamToken&, std::span<std::uint8_t> bytes) {
        if (edit.Label(bytes, true))
            return;
        TXLSRangeItem item;
        std::size_t fieldsAt;
        if (readReference(bytes, version, item, fieldsAt) && offsetReference(item, rowDelta, columnDelta))
            writeReference(edit, bytes, fieldsAt, item);
    });
}

TXLSTokenEdit SharedTokensForCell(std::vector<std::uint8_t>& stream, BiffVersion version, int row, int column,
                                  int firstRow, int firstColumn)
{
    StreamEdit edit(stream, version);
    return edit.Run([&](const TXLSStreamToken& token, std::span<std::uint8_t> bytes) {
        if (edit.Label(bytes, true))
            return;
        if (token.base == ptg::memAreaN || token.base == ptg::memNoMemN) {
            bytes[0] = static_cast<std::uint8_t>((bytes[0] & 0x60) | (ptg::memFunc & 0x1F));
            edit.Changed();
            return;
        }
        if (token.base == ptg::refN || token.base == ptg::areaN) {
            // offsets from the cell become the cell's positions
            const bool area = token.base == ptg::areaN;
            TXLSRangeItem item;
            item.kind = area ? refArea : refCell;
            item.offsetForm = true;
            ReadReferenceFields(bytes.subspan(1), area, version, item);
            item.offsetForm = false;
            if (!item.row1Absolute)
                item.row1 += row;
            if (!item.col1Absolute)
                item.col1 += column;
            if (!item.row2Absolute)
                item.row2 += row;
            if (!item.col2Absolute)
                item.col2 += column;
            bytes[0] = static_cast<std::uint8_t>(bytes[0] - (ptg::refN - ptg::ref));
            writeReference(edit, bytes, 1, item);
            return;
        }
        TXLSRangeItem item;
        std::size_t fieldsAt;
        if (readReference(bytes, version, item, fieldsAt) &&
            offsetReference(item, row - firstRow, column - firstColumn))
            writeReference(edit, bytes, fieldsAt, item);
    });
}
