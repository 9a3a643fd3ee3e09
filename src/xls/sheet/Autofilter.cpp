/*
 * Keeps a sheet's autofilter in step with its columns, its drop-down arrows and its records. The
 * item list holds one entry per column counted from 0, while the rectangle is 1-based, so
 * conversions by one run through the code. A filter is set up by SetRange, or while reading by
 * SetColumnCount, after which AttachDropDown supplies the corner and ReadColumnFilter the
 * conditions. Items only point at arrows that live in the drawing, so dropping an item also means
 * deciding what happens to its arrow. BuildRecords writes the state out again, and
 * FilterDatabaseName gives the range its hidden name.
 */
#include "xls/sheet/Autofilter.h"
#include "xls/core/XLSResult.h"

#include "xls/core/BiffWrite.h"
#include "xls/core/RecordIds.h"
#include "xls/core/XLSCodePage.h"
#include "xls/drawing/SheetDrawing.h"

#include <algorithm>

// Lays out index, options, two 10-byte condition blocks and then the texts, so the texts begin at
// offset 24 (2 + 2 + 2 * 10), where Read looks for them.
std::unique_ptr<TXLSBlob> TXLSAutofilterItem::BuildRecord(std::uint16_t index, BiffVersion version) const
{
    auto r = biff::record(rid::AUTOFILTER);
    r->AddWord(index);
    // Bits 0-1 hold join, bits 2 and 3 mark a first and second condition testing for equality,
    // bits 4-5 hold the top-10 flags and bits 7-15 the top-10 value. Join 1, flags 1 and value 10
    // give 0x0001 + 0x0010 + 0x0500 = 0x0511.
    std::uint16_t options = join & 3;
    if (first && first->type != 0 && first->op == 2)
        options |= 0x0004;
    if (second && second->type != 0 && second->op == 2)
        options |= 0x0008;
    if (version == BiffVersion::Biff8) {
        options |= static_cast<std::uint16_t>((top10Flags & 3) << 4);
        if (top10Flags)
            options |= static_cast<std::uint16_t>(top10Value << 7);
    }
    r->AddWord(options);
    std::vector<std::u16string> texts;
    for (const TXLSAutofilterDOPER* c : {first.get(), second.get()}) {
        // An absent condition still fills its 10 bytes, so the second block stays at offset 14 and
        // an empty one reads back as type 0.
        if (!c) {
            for (int i = 0; i < 10; ++i)
                r->AddByte(0);
            continue;
        }
        r->AddByte(c->type);
        r->AddByte(c->op);
        // Each case must add exactly 8 bytes of value, padded with zeros, or the following block
        // and texts would shift.
        switch (c->type) {
        case 2:
            r->AddDWord(static_cast<std::uint32_t>(c->value.asInteger()));
            r->AddDWord(0);
            break;
        case 4:
            r->AddDouble(c->value.asDouble());
            break;
        case 6: {
            // The block has one byte for the length, hence the cut at 255 characters. The
            // characters themselves wait in texts and follow both blocks in the same order.
            const std::u16string text = c->value.asString().substr(0, 255);
            texts.push_back(text);
            r->AddDWord(0);
            r->AddByte(static_cast<std::uint8_t>(text.size()));
            r->AddWord(0);
            r->AddByte(0);
            break;
        }
        case 8:
            r->AddByte(0);
            r->AddByte(static_cast<std::uint8_t>(c->value.asInteger()));
            for (int i = 0; i < 6; ++i)
                r->AddByte(0);
            break;
        default:
            for (int i = 0; i < 8; ++i)
                r->AddByte(0);
            break;
        }
    }
    for (const std::u16string& text : texts) {
        if (version == BiffVersion::Biff5) {
            std::string ansi = WideToAnsi(text);
            // Conversion may yield a different number of bytes than characters, so the result is
            // forced to the length already written in the block; otherwise a second text would be
            // read from the wrong offset.
            ansi.resize(text.size(), '?');
            r->AddAnsiString(ansi);
        } else {
            r->AddByte(1);
            r->AddWideString(text);
        }
    }
    return biff::finish(std::move(r));
}

// Counterpart of BuildRecord. Data that ends too soon raises EXLSBlobOverflow, which
// ReadColumnFilter catches; fields set before that keep their new values.
void TXLSAutofilterItem::Read(const TXLSBlob& d, std::uint16_t bofVersion)
{
    const std::uint16_t options = d.GetWord(2);
    join = options & 3;
    top10Flags = (options >> 4) & 3;
    top10Value = options >> 7;
    // Position in the texts. Only a text condition advances it, so the second text starts where
    // the first one ended.
    std::uint32_t at = 24;
    for (int i = 0; i < 2; ++i) {
        const std::uint32_t block = 4 + 10 * static_cast<std::uint32_t>(i);
        // Both conditions are created even for an empty block, which is why HasCondition tests the
        // type as well as the pointer.
        auto c = std::make_unique<TXLSAutofilterDOPER>();
        c->type = d.GetByte(block);
        c->op = d.GetByte(block + 1);
        switch (c->type) {
        case 2:
            c->value = Variant(static_cast<std::int32_t>(d.GetDWord(block + 2)));
            break;
        case 4:
            c->value = Variant(d.GetDouble(block + 2));
            break;
        case 6: {
            const std::uint32_t length = d.GetByte(block + 6);
            if (bofVersion == 0x0500) {
                c->value = Variant(d.GetAnsiString(at, length));
                at += length;
            } else {
                // Each BIFF8 text has its own flag byte: 1 means two bytes per character, so
                // length 5 takes 1 + 10 bytes, otherwise 1 + 5.
                const bool wide = d.GetByte(at) == 1;
                ++at;
                c->value = Variant(wide ? d.GetWideString(at, 2 * length) : d.GetAnsiString(at, length));
                at += wide ? 2 * length : length;
            }
            break;
        }
        case 8:
            c->value = Variant(static_cast<std::int32_t>(d.GetByte(block + 3)));
            break;
        default:
            c->value = Variant(0);
            break;
        }
        (i == 0 ? first : second) = std::move(c);
    }
}

TXLSAutofilterItem* TXLSAutofilter::Item(int column0) const
{
    if (column0 < 0 || column0 >= ColumnCount())
        return nullptr;
    return items_[static_cast<std::size_t>(column0)].get();
}

// Corners may come in either order, and the last column precedes the last row. Rows 3 to 10 with
// columns 2 to 4 give three items, with arrows at 0-based row 2 and columns 1, 2 and 3.
void TXLSAutofilter::SetRange(std::int32_t firstRow, std::int32_t firstColumn, std::int32_t lastColumn,
                              std::int32_t lastRow)
{
    Clear();
    firstRow_ = std::min(firstRow, lastRow);
    lastRow_ = std::max(firstRow, lastRow);
    firstColumn_ = std::min(firstColumn, lastColumn);
    lastColumn_ = std::max(firstColumn, lastColumn);
    TMsoDrawing* drawing = drawing_ ? drawing_() : nullptr;
    for (int i = firstColumn_; i <= lastColumn_; ++i) {
        items_.push_back(std::make_unique<TXLSAutofilterItem>());
        if (drawing)
            items_.back()->dropDown = drawing->AddComboBox(firstRow_ - 1, i - 1);
    }
}

void TXLSAutofilter::RemoveDropDown(TXLSAutofilterItem& item)
{
    if (item.dropDown && item.dropDown->Drawing())
        item.dropDown->Drawing()->RemoveShape(item.dropDown);
    // Nulled in either case, so the item no longer refers to a shape that has left the drawing.
    item.dropDown = nullptr;
}

// The rectangle keeps its numbers; without items IsActive is false regardless.
void TXLSAutofilter::Clear(bool removeDropDowns)
{
    if (removeDropDowns)
        for (auto& item : items_)
            RemoveDropDown(*item);
    items_.clear();
}

// Gives items without arrows and leaves the rectangle alone. Must come before AttachDropDown and
// ReadColumnFilter, which ignore their input while there are no items.
void TXLSAutofilter::SetColumnCount(int count)
{
    Clear();
    for (int i = 0; i < count; ++i)
        items_.push_back(std::make_unique<TXLSAutofilterItem>());
}

void TXLSAutofilter::AttachDropDown(int row, int column, TMSOShapeComboBox* dropDown)
{
    if (!dropDown || items_.empty())
        return;
    // The first arrow fixes the corner and the item count gives the width: with three items, an
    // arrow at row 4, column 2 makes first row 5 and columns 3 to 5. An arrow tells nothing about
    // the last row, so it is set equal to the first.
    if (!IsActive()) {
        firstRow_ = lastRow_ = row + 1;
        firstColumn_ = column + 1;
        lastColumn_ = firstColumn_ + ColumnCount() - 1;
    }
    TXLSAutofilterItem* item = row == firstRow_ - 1 ? Item(column - (firstColumn_ - 1)) : nullptr;
    // An arrow the item already holds must be left alone: going on would take that very shape out
    // of the drawing.
    if (!item || item->dropDown == dropDown)
        return;
    RemoveDropDown(*item);
    item->dropDown = dropDown;
}

void TXLSAutofilter::Follow(const TXLSStructureChange& change)
{
    if (!change.LinesOf(sheetId_) || !IsActive())
        return;
    const TXLSStructureShift& shift = change.shift;
    std::int32_t r1 = firstRow_ - 1, r2 = lastRow_ - 1, c1 = firstColumn_ - 1, c2 = lastColumn_ - 1;
    // ShiftArea changes 0-based copies and returns false when nothing is left; the arrows then go
    // too, and the rectangle returns to its unset state.
    if (!ShiftArea(shift, r1, r2, c1, c2)) {
        Clear();
        firstRow_ = firstColumn_ = lastRow_ = lastColumn_ = -1;
        return;
    }
    if (r1 == firstRow_ - 1 && r2 == lastRow_ - 1 && c1 == firstColumn_ - 1 && c2 == lastColumn_ - 1)
        return;
    const int oldFirstColumn = firstColumn_;
    firstRow_ = r1 + 1;
    lastRow_ = r2 + 1;
    firstColumn_ = c1 + 1;
    lastColumn_ = c2 + 1;
    TMsoDrawing* drawing = drawing_ ? drawing_() : nullptr;
    // Each column's item goes to where its column went; columns that came in get new ones.
    std::vector<std::unique_ptr<TXLSAutofilterItem>> items(static_cast<std::size_t>(lastColumn_ - firstColumn_ + 1));
    for (std::size_t i = 0; i < items_.size(); ++i) {
        int column = oldFirstColumn - 1 + static_cast<int>(i);
        // A row shift leaves columns alone. With filter columns 2 to 5 and two columns deleted at
        // 3, column 2 stays, 3 and 4 land on 1 and 2, below shift.first, and so count as deleted,
        // and 5 becomes 3.
        if (!shift.rows && column >= shift.first) {
            column += shift.count;
            if (shift.count < 0 && column < shift.first)
                column = -1; // deleted
        }
        // Slot in the new rectangle; an item without one loses its arrow and is freed with the old
        // list. Entries moved out of items_ are null until the final assignment, so nothing may
        // walk items_ before it.
        const int at = column - (firstColumn_ - 1);
        if (column >= 0 && at >= 0 && at < static_cast<int>(items.size()))
            items[static_cast<std::size_t>(at)] = std::move(items_[i]);
        else
            RemoveDropDown(*items_[i]);
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        const int row = firstRow_ - 1, column = firstColumn_ - 1 + static_cast<int>(i);
        // An empty slot is a column that came in. Surviving arrows are placed again, because the
        // first row or their column may have moved.
        if (!items[i]) {
            items[i] = std::make_unique<TXLSAutofilterItem>();
            if (drawing)
                items[i]->dropDown = drawing->AddComboBox(row, column);
        } else if (items[i]->dropDown) {
            items[i]->dropDown->row = static_cast<std::uint16_t>(row);
            items[i]->dropDown->column = static_cast<std::uint16_t>(column);
        }
    }
    items_ = std::move(items);
}

// Gives xlsFail only for a record that ends too soon; an ignored column still counts as xlsOK.
int TXLSAutofilter::ReadColumnFilter(const TXLSBlob& data, std::uint16_t bofVersion)
{
    try {
        if (TXLSAutofilterItem* item = Item(data.GetWord(0)))
            item->Read(data, bofVersion);
    } catch (const EXLSBlobOverflow&) {
        return xlsFail;
    }
    return xlsOK;
}

bool TXLSAutofilter::HoldsDropDown(const TMsoShapeContainer* shape) const
{
    // The null test matters: items without an arrow hold nullptr and would match a null shape.
    return shape && std::any_of(items_.begin(), items_.end(), [shape](const auto& i) {
               return static_cast<const TMsoShapeContainer*>(i->dropDown) == shape;
           });
}

bool TXLSAutofilter::HasConditions() const
{
    return IsActive() &&
           std::any_of(items_.begin(), items_.end(), [](const auto& i) { return i->HasCondition(); });
}

void TXLSAutofilter::BuildRecords(TXLSBlobList& list, BiffVersion version) const
{
    // Conditions imply an active filter, so FILTERMODE never goes out without the AUTOFILTERINFO
    // after it. Columns without a condition are skipped, which works because each record carries
    // its column index.
    if (HasConditions())
        list.AddBlob(biff::words(rid::FILTERMODE, {}));
    if (!IsActive())
        return;
    list.AddBlob(biff::words(rid::AUTOFILTERINFO, {static_cast<std::uint16_t>(ColumnCount())}));
    for (int i = 0; i < ColumnCount(); ++i) {
        if (items_[static_cast<std::size_t>(i)]->HasCondition())
            list.AddBlob(
                items_[static_cast<std::size_t>(i)]->BuildRecord(static_cast<std::uint16_t>(i), version));
    }
}

// The filter must be active: an unset first row of -1 would become -2 and, cast to 16 bits, 65534.
std::unique_ptr<TXLSBlob> FilterDatabaseName(const TXLSAutofilter& filter, std::uint16_t position,
                                             std::int32_t index, BiffVersion version)
{
    const bool biff5 = version == BiffVersion::Biff5;
    auto r = biff::record(rid::NAME);
    r->AddWord(0x0021); // hidden, built in
    r->AddByte(0);
    r->AddByte(1);
    // Size of the formula in bytes. In BIFF5 the token, seven words, two row words and two column
    // bytes make 1 + 14 + 4 + 2 = 21; in BIFF8 the token and five words make 11.
    r->AddWord(biff5 ? 21 : 11);
    r->AddWord(static_cast<std::uint16_t>(biff5 ? index : 0));
    r->AddWord(position);
    r->AddDWord(0);
    if (!biff5)
        r->AddByte(0);
    r->AddByte(0x0D); // _FilterDatabase
    // Token of a 3-D area reference; its operands below must add up to the size given above.
    r->AddByte(0x3B);
    const auto row1 = static_cast<std::uint16_t>(filter.FirstRow() - 1);
    const auto row2 = static_cast<std::uint16_t>(filter.LastRow() - 1);
    if (biff5) {
        // The negated entry is stored as 16-bit two's complement, so 3 becomes 0xFFFD. The 0-based
        // sheet position appears twice, as first and last sheet of the reference.
        for (std::uint16_t w :
             {static_cast<std::uint16_t>(-index), std::uint16_t{0}, std::uint16_t{0}, std::uint16_t{0x1087},
              std::uint16_t{0x8005}, static_cast<std::uint16_t>(position - 1),
              static_cast<std::uint16_t>(position - 1)})
            r->AddWord(w);
        // Rows past the BIFF5 limit are pulled back to it, since that format has fewer rows than
        // BIFF8.
        r->AddWord(static_cast<std::uint16_t>(std::min<int>(row1, BiffLastRow(BiffVersion::Biff5))));
        r->AddWord(static_cast<std::uint16_t>(std::min<int>(row2, BiffLastRow(BiffVersion::Biff5))));
        r->AddByte(static_cast<std::uint8_t>(filter.FirstColumn() - 1));
        r->AddByte(static_cast<std::uint8_t>(filter.LastColumn() - 1));
    } else {
        r->AddWord(static_cast<std::uint16_t>(index - 1));
        r->AddWord(row1);
        r->AddWord(row2);
        r->AddWord(static_cast<std::uint16_t>(filter.FirstColumn() - 1));
        r->AddWord(static_cast<std::uint16_t>(filter.LastColumn() - 1));
    }
    return biff::finish(std::move(r));
}
