/*
 * Keeps the column and row properties of a sheet and turns them into BIFF records. Setters create
 * an entry from the list's default when one is needed and store the value in file units; getters
 * fall back when a column or row has no entry. Columns sit in a flat table of 256 slots, rows in
 * pages of 256 allocated on first use. Both lists report format changes to the XF list through
 * MoveRef, which needs the old xf and so runs before it is overwritten. Building the records also
 * gathers the highest outline level.
 */
#include "xls/records/ColRowInfo.h"

#include "xls/core/BiffWrite.h"
#include "xls/core/RecordIds.h"
#include "xls/records/XF.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Heights are kept in quarter points, 5 twips each: 12.8 gives whole 12 and quarters 3, so 12.75 *
// 20 = 255. The result has 16 bits, so points must lie between 0 and 3276.75.
std::uint16_t PointsToTwips(double points)
{
    const double whole = std::trunc(points);
    const double quarters = std::round((points - whole) * 4);
    return static_cast<std::uint16_t>(std::lround((whole + quarters / 4) * 20));
}

// Uses the same quarter-point steps as PointsToTwips, so a stored height reads back unchanged: 255
// / 5 = 51 and 51 / 4 = 12.75.
double TwipsToPoints(double twips)
{
    return std::round(twips / 5) / 4;
}

std::uint16_t CharsToWidthUnits(double chars)
{
    // From one character up, a fixed 182 units are added: 8.43 gives n = 8 and f = 110.08, so 110
    // + 2048 + 182 = 2340, the default width.
    const double n = std::trunc(chars);
    const double f = (chars - n) * 256;
    // Below one character the fraction is stretched by 1.8 instead of adding 182, so 0 stays 0 and
    // 0.5 becomes 230.
    if (n == 0)
        return static_cast<std::uint16_t>(std::lround(f * 1.8));
    return static_cast<std::uint16_t>(std::lround(f) + static_cast<long>(n) * 256 + 182);
}

double WidthUnitsToChars(double units)
{
    // 438 is 256 + 182, the width of exactly one character. Below it the stretch is undone, 460.8
    // being 256 * 1.8: 230 / 460.8 rounds to 0.5.
    if (units < 438)
        return std::round(units / 460.8 * 100) / 100;
    return std::round((units - 182) / 256 * 100) / 100;
}

namespace {

bool validColumn(int column)
{
    return column >= 0 && column <= 255;
}

bool validRow(int row)
{
    return row >= 0 && row <= 65535;
}

} // namespace

// ---- columns ----

TXLSColumnInfo* TXLSColumnInfoList::Ensure(int column)
{
    // The index is not checked here, so callers test validColumn first.
    auto& slot = entries_[column];
    if (!slot) {
        slot = std::make_unique<TXLSColumnInfo>(default_);
        // Width and format come from the default, but making an entry must neither hide nor group
        // the column.
        slot->hidden = 0;
        slot->level = 0;
        // The copied xf is a new use of that format, so it is registered as a move from 0; later
        // moves away from slot->xf rely on this.
        if (xfList_)
            xfList_->MoveRef(0, slot->xf);
        // first_ and last_ are 0 in an empty list, so without the count_ test a first entry at
        // column 5 would leave first_ at 0.
        if (count_ == 0 || column < first_)
            first_ = static_cast<std::uint16_t>(column);
        if (count_ == 0 || column > last_)
            last_ = static_cast<std::uint16_t>(column);
        ++count_;
    }
    return slot.get();
}

double TXLSColumnInfoList::GetColumnWidth(int column) const
{
    const auto* e = Get(column);
    return WidthUnitsToChars(e ? e->width : default_.width);
}

void TXLSColumnInfoList::SetColumnWidth(int column, double chars)
{
    if (validColumn(column))
        Ensure(column)->width = CharsToWidthUnits(chars);
}

void TXLSColumnInfoList::SetStandardWidth(double chars)
{
    // Columns that already have an entry keep the width they copied when it was made.
    default_.width = CharsToWidthUnits(chars);
}

void TXLSColumnInfoList::SetColumnXF(int column, std::int32_t xf)
{
    if (!validColumn(column))
        return;
    auto* e = Ensure(column);
    if (xfList_)
        xfList_->MoveRef(e->xf, xf);
    e->xf = xf;
}

bool TXLSColumnInfoList::IsColumnHidden(int column) const
{
    const auto* e = Get(column);
    return e && e->hidden;
}

void TXLSColumnInfoList::SetColumnHidden(int column, bool hidden)
{
    if (validColumn(column))
        Ensure(column)->hidden = hidden ? 1 : 0;
}

int TXLSColumnInfoList::GetColumnLevel(int column) const
{
    const auto* e = Get(column);
    return e ? e->level + 1 : 1;
}

void TXLSColumnInfoList::SetColumnLevel(int column, int level)
{
    if (!validColumn(column) || level < 1 || level > 8)
        return;
    // Level 1 is what a column without an entry reports anyway, so none is created for it.
    if (level == 1) {
        if (auto* e = entries_[column].get())
            e->level = 0;
        return;
    }
    Ensure(column)->level = static_cast<std::uint8_t>(level - 1);
}

int TXLSColumnInfoList::LeadingHiddenColumns() const
{
    int n = 0;
    // Stops at the first column that is shown or has no entry; 256 means that the whole sheet is
    // hidden.
    while (n < 256 && IsColumnHidden(n))
        ++n;
    return n;
}

void TXLSColumnInfoList::CopyColumnInfo(int column, const TXLSColumnInfo* source)
{
    if (!validColumn(column))
        return;
    // A null source puts an existing entry back to the default values; the entry itself stays and
    // is still counted and written. A column without one is left alone.
    TXLSColumnInfo* e = source ? Ensure(column) : entries_[column].get();
    if (!e)
        return;
    const TXLSColumnInfo& from = source ? *source : default_;
    if (xfList_)
        xfList_->MoveRef(e->xf, from.xf);
    e->xf = from.xf;
    e->hidden = from.hidden;
    e->width = from.width;
    e->level = from.level;
}

void TXLSColumnInfoList::RemoveColumnInfo(int column)
{
    if (!validColumn(column) || !entries_[column])
        return;
    if (xfList_)
        xfList_->MoveRef(entries_[column]->xf, 0);
    entries_[column].reset();
    // While count_ stays above 0 some entry remains, so both loops below end on one: removing
    // column 2 from 2, 5 and 9 moves first_ to 5.
    if (--count_ <= 0) {
        count_ = 0;
        first_ = last_ = 0;
        return;
    }
    while (first_ < 255 && !entries_[first_])
        ++first_;
    while (last_ > 0 && !entries_[last_])
        --last_;
}

void TXLSColumnInfoList::SetColumnInfo(int column, std::uint16_t width, int level, std::int32_t xf,
                                       bool hidden)
{
    if (!validColumn(column))
        return;
    auto* e = Ensure(column);
    e->width = width;
    e->hidden = hidden ? 1 : 0;
    // A level outside 1 to 8 leaves the stored level as it was, while the other values are still
    // taken.
    if (level >= 1 && level <= 8)
        e->level = static_cast<std::uint8_t>(level - 1);
    SetColumnXF(column, xf);
}

std::uint16_t TXLSColumnInfoList::XFField(std::int32_t xf) const
{
    return xf > 0 && xfList_ ? static_cast<std::uint16_t>(xfList_->FileIndex(xf)) : 0;
}

std::unique_ptr<TXLSBlob> TXLSColumnInfoList::BuildDefColWidth() const
{
    // The body is 8 whatever default_.width holds; a different default width goes out through
    // BuildStandardWidth.
    return biff::words(rid::DEFCOLWIDTH, {8});
}

std::unique_ptr<TXLSBlob> TXLSColumnInfoList::BuildColInfo(int first, int count)
{
    // The first column speaks for the whole run, so it must have an entry and the others must
    // equal it.
    const TXLSColumnInfo& e = *entries_[first];
    int last = first + count - 1;
    // A run of several columns to the sheet's edge is stored with the end marker 256.
    if (count > 1 && last == 255)
        last = 256;
    if (e.level > highestLevel_)
        highestLevel_ = e.level;
    // The level goes in bits 8 to 10, hidden in bit 0, and bit 1 is set in each record: a hidden
    // column with stored level 2 gives 0x203.
    const auto options = static_cast<std::uint16_t>(((e.level << 8) & 0x7FF) | (e.hidden & 1) | 2);
    return biff::words(rid::COLINFO, {static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(last),
                                      e.width, XFField(e.xf), options, 2});
}

void TXLSColumnInfoList::BuildColumnRecords(TXLSBlobList& list, BiffVersion /*version*/)
{
    // Starts afresh, or a level since lowered would linger from an earlier build.
    highestLevel_ = 0;
    list.AddBlob(BuildDefColWidth());
    int runStart = -1;
    auto same = [](const TXLSColumnInfo& a, const TXLSColumnInfo& b) {
        return a.width == b.width && a.xf == b.xf && a.level == b.level && a.hidden == b.hidden;
    };
    for (int c = 0; c < 256; ++c) {
        const auto* e = entries_[c].get();
        // A gap or a differing column ends the run. With columns 0 to 2 equal and 3 different, c =
        // 3 writes BuildColInfo(0, 3) and then opens the next run at 3 in the same pass.
        if (runStart >= 0 && (!e || !same(*entries_[runStart], *e))) {
            list.AddBlob(BuildColInfo(runStart, c - runStart));
            runStart = -1;
        }
        if (e && runStart < 0)
            runStart = c;
    }
    // A run that reaches column 255 meets no later column to close it.
    if (runStart >= 0)
        list.AddBlob(BuildColInfo(runStart, 256 - runStart));
}

std::unique_ptr<TXLSBlob> TXLSColumnInfoList::BuildStandardWidth() const
{
    if (default_.width == defaultColumnWidth)
        return nullptr;
    return biff::words(rid::STANDARDWIDTH, {default_.width});
}

// ---- rows ----

TXLSRowInfoList::TXLSRowInfoList(TXLSXFList* xfList) : xfList_(xfList)
{
    default_.xf = 0;
    // These two flags do not reach new rows, because AddRowInfo copies just the height.
    // customHeight makes BuildDefaultRowHeight write default_.height.
    default_.customHeight = 1;
    default_.heightUnsynced = 1;
}

TXLSRowInfo* TXLSRowInfoList::AddRowInfo(int row)
{
    if (!validRow(row))
        return nullptr;
    // The high byte of the row picks the page and the low byte the slot: row 1000 is slot 232 of
    // page 3.
    auto& page = pages_[row >> 8];
    if (!page)
        page = std::make_unique<Page>();
    const int slot = row & 255;
    if (!page->present[slot]) {
        page->present[slot] = true;
        // RemoveRowInfo clears just the present mark, so the slot may still hold an old entry's
        // values.
        page->rows[slot] = TXLSRowInfo{};
        page->rows[slot].height = default_.height;
        if (count_ == 0 || row < first_)
            first_ = row;
        if (count_ == 0 || row > last_)
            last_ = row;
        ++count_;
    }
    return &page->rows[slot];
}

int TXLSRowInfoList::NextRow(int row) const
{
    for (row = std::max(row, 0); count_ > 0 && row <= last_; ++row) {
        const Page* page = pages_[row >> 8].get();
        // For row 300 with page 1 absent, this gives 511 and the loop's increment moves on to 512,
        // the start of page 2.
        if (!page)
            row |= 255; // a page without entries is passed whole
        else if (page->present[row & 255])
            return row;
    }
    return -1;
}

double TXLSRowInfoList::GetRowHeight(int row) const
{
    if (!validRow(row))
        return 0;
    const auto* e = Get(row);
    // The stored height is untouched by hiding, so it returns when the row is shown again.
    if (e && e->hidden)
        return 0;
    return TwipsToPoints(e ? e->height : default_.height);
}

void TXLSRowInfoList::SetRowHeight(int row, double points)
{
    auto* e = GetOrAddRowInfo(row);
    if (!e)
        return;
    // Giving a row a height also shows it.
    e->hidden = 0;
    e->height = PointsToTwips(points);
    e->customHeight = 1;
    e->heightUnsynced = 1;
}

void TXLSRowInfoList::SetStandardHeight(double points)
{
    defaultOptions_ = static_cast<std::uint16_t>(defaultOptions_ & ~2u); // empty rows shown
    default_.hidden = 0;
    default_.height = PointsToTwips(points);
    default_.customHeight = 1;
    default_.heightUnsynced = 1;
}

std::int32_t TXLSRowInfoList::GetRowXF(int row) const
{
    const auto* e = Get(row);
    // Without hasFormat, xf may still be the initial 15, which is not a format of the row.
    return e && e->hasFormat ? e->xf : 0;
}

void TXLSRowInfoList::SetRowXF(int row, std::int32_t xf)
{
    auto* e = GetOrAddRowInfo(row);
    if (!e)
        return;
    // A row without hasFormat holds no reference, so its old side is 0 whatever xf contains.
    if (xfList_)
        xfList_->MoveRef(e->hasFormat ? e->xf : 0, xf);
    e->xf = xf;
    e->hasFormat = 1;
}

bool TXLSRowInfoList::IsRowHidden(int row) const
{
    const auto* e = Get(row);
    return e && e->hidden;
}

void TXLSRowInfoList::SetRowHidden(int row, bool hidden)
{
    if (auto* e = GetOrAddRowInfo(row))
        e->hidden = hidden ? 1 : 0;
}

bool TXLSRowInfoList::HasCustomHeight(int row) const
{
    const auto* e = Get(row);
    return e && e->customHeight;
}

int TXLSRowInfoList::GetRowLevel(int row) const
{
    const auto* e = Get(row);
    return e ? e->level + 1 : 1;
}

void TXLSRowInfoList::SetRowLevel(int row, int level)
{
    if (!validRow(row) || level < 1 || level > 8)
        return;
    if (level == 1) {
        if (auto* e = Get(row))
            e->level = 0;
        return;
    }
    GetOrAddRowInfo(row)->level = static_cast<std::uint8_t>(level - 1);
}

int TXLSRowInfoList::LeadingHiddenRows() const
{
    int n = 0;
    while (n < 65536 && IsRowHidden(n))
        ++n;
    return n;
}

void TXLSRowInfoList::CopyRowInfo(int row, const TXLSRowInfo* source)
{
    if (!validRow(row))
        return;
    if (source) {
        // A copy, so writes to e cannot alter it even when source is this very entry. FirstColumn
        // and LastColumn are not taken over, since they describe this row's own cells.
        const TXLSRowInfo from = *source;
        auto* e = GetOrAddRowInfo(row);
        if (xfList_)
            xfList_->MoveRef(e->hasFormat ? e->xf : 0, from.hasFormat ? from.xf : 0);
        e->xf = from.xf;
        e->hasFormat = from.hasFormat;
        e->hidden = from.hidden;
        e->height = from.height;
        e->customHeight = from.customHeight;
        e->heightUnsynced = from.heightUnsynced;
        e->level = from.level;
        return;
    }
    auto* e = Get(row);
    if (!e)
        return;
    // With a null source, an entry without cells can go. One with cells must stay, because it
    // holds their column span.
    if (e->FirstColumn < 0) {
        RemoveRowInfo(row);
        return;
    }
    if (xfList_)
        xfList_->MoveRef(e->hasFormat ? e->xf : 0, default_.hasFormat ? default_.xf : 0);
    e->xf = default_.xf;
    e->hasFormat = default_.hasFormat;
    e->hidden = default_.hidden;
    e->height = default_.height;
    e->customHeight = default_.customHeight;
    e->level = default_.level;
}

void TXLSRowInfoList::RemoveRowInfo(int row)
{
    auto* e = Get(row);
    if (!e)
        return;
    if (xfList_ && e->hasFormat)
        xfList_->MoveRef(e->xf, 0);
    pages_[row >> 8]->present[row & 255] = false;
    --count_;
    // The bounds move only when an edge row goes: with rows 5, 9 and 20, removing 5 walks first_
    // to 9, while removing 9 changes neither.
    if (count_ > 0 && row == first_) {
        while (first_ < last_ && !Get(first_))
            ++first_;
    }
    if (count_ > 0 && row == last_) {
        while (last_ > first_ && !Get(last_))
            --last_;
    }
    if (count_ <= 0 || first_ > last_) {
        count_ = 0;
        first_ = last_ = 0;
    }
}

bool TXLSRowInfoList::RowMatchesDefault(const TXLSRowInfo& e) const
{
    // An entry that says no more than a fresh one: only the cells made it.
    return e.height == default_.height && !e.customHeight && !e.hasFormat && !e.hidden && !e.heightUnsynced &&
           e.level == 0;
}

void TXLSRowInfoList::SetRowInfo(int row, std::uint16_t height, bool heightUnsynced, int level, bool hidden,
                                 bool hasFormat, std::int32_t xf, bool customHeight)
{
    auto* e = GetOrAddRowInfo(row);
    if (!e)
        return;
    // 4095 counts as no format. xf then becomes 0, so the move below releases the row's old format
    // without taking a new one.
    if (xf == 4095)
        hasFormat = false;
    if (!hasFormat)
        xf = 0;
    if (xfList_)
        xfList_->MoveRef(e->hasFormat ? e->xf : 0, xf);
    e->height = height;
    e->heightUnsynced = heightUnsynced ? 1 : 0;
    if (level >= 1 && level <= 8)
        e->level = static_cast<std::uint8_t>(level - 1);
    e->hidden = hidden ? 1 : 0;
    e->hasFormat = hasFormat ? 1 : 0;
    e->xf = xf;
    e->customHeight = customHeight ? 1 : 0;
}

void TXLSRowInfoList::SetDefaultRowHeight(std::uint16_t options, std::uint16_t height)
{
    // The options are kept whole and written back by BuildDefaultRowHeight.
    defaultOptions_ = options;
    default_.height = height;
    default_.customHeight = 1;
}

std::unique_ptr<TXLSBlob> TXLSRowInfoList::BuildDefaultRowHeight() const
{
    return biff::words(rid::DEFAULTROWHEIGHT,
                       {defaultOptions_, default_.customHeight ? default_.height : defaultRowHeight});
}

int TXLSRowInfoList::BuildRows(int first, int last, std::uint8_t* out, const std::uint32_t* columns)
{
    int built = 0;
    // The counting pass lets a caller size the buffer, 20 bytes a row. Both passes raise
    // highestLevel_ without resetting it, so it builds up over several calls until
    // ResetHighestLevel.
    if (!out) {
        for (int row = first; row <= last; ++row) {
            if (const TXLSRowInfo* e = Get(row)) {
                ++built;
                highestLevel_ = std::max(highestLevel_, e->level);
            }
        }
        return built;
    }
    const TXLSRowInfo* e = Get(first);
    // The row before first may lie outside the range, but its level still decides the 0x0010
    // option of the first row.
    std::uint8_t previousLevel = first > 0 && Get(first - 1) ? Get(first - 1)->level : 0;
    for (int row = first; row <= last; ++row) {
        const TXLSRowInfo* next = row < 65535 ? Get(row + 1) : nullptr;
        if (e) {
            std::uint16_t options = 0x0100;
            std::uint16_t xfField = 15;
            if (e->hasFormat) {
                options |= 0x0080;
                xfField = e->xf > 0 && xfList_ ? static_cast<std::uint16_t>(xfList_->FileIndex(e->xf)) : 0;
            }
            if (e->hidden)
                options |= 0x0020;
            if (e->customHeight && e->heightUnsynced)
                options |= 0x0040;
            options |= e->level & 7;
            const std::uint8_t nextLevel = next ? next->level : 0;
            // Set where the level differs from a neighbour's, a row without an entry counting as
            // level 0. Of rows with stored levels 0, 1, 1, 0 all four get it.
            if ((row > 0 && previousLevel != e->level) || (row < 65535 && nextLevel != e->level))
                options |= 0x0010;
            if (e->level > highestLevel_)
                highestLevel_ = e->level;
            // built advances just for rows with an entry, so the records are packed without gaps.
            std::uint8_t* p = out + 20 * built++;
            biff::put16(p + 0, rid::ROW);
            biff::put16(p + 2, 16);
            biff::put16(p + 4, static_cast<std::uint16_t>(row));
            if (columns) {
                // One 32-bit write fills both column fields, the same bytes as the two 16-bit
                // writes below.
                biff::put32(p + 6, columns[row - first]);
            } else {
                biff::put16(p + 6, e->FirstColumn >= 0 ? static_cast<std::uint16_t>(e->FirstColumn) : 0);
                biff::put16(p + 8, e->LastColumn >= 0 ? static_cast<std::uint16_t>(e->LastColumn + 1) : 0);
            }
            // a height of the row's own, or the default it was given, marked as such
            biff::put16(p + 10, e->customHeight ? e->height : static_cast<std::uint16_t>(e->height | 0x8000));
            biff::put16(p + 12, 0);
            biff::put16(p + 14, 0);
            biff::put16(p + 16, options);
            biff::put16(p + 18, xfField);
        }
        previousLevel = e ? e->level : 0;
        e = next;
    }
    return built;
}
