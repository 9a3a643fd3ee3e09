/*
 * Keeps a sheet's hyperlinks as a numbered list, restyles cells as links are added or deleted, and
 * turns the links into HLINK and HLINKTOOLTIP records and back. The list owns the links; a link
 * points back to its list and holds its own 1-based number, which has to be renewed after a
 * removal. Add, SetRange and Delete also change cell fonts, while ReadHLINK, CopyCells, MoveCells
 * and DeleteCells touch only the list. TXLSHyperLink and TXLSHyperLinks are thin fronts that pass
 * calls on to one link or to the list, the latter optionally narrowed to a range.
 */
#include "xls/model/Hyperlinks.h"
#include "xls/core/XLSResult.h"

#include "xls/core/BiffWrite.h"
#include "xls/core/RecordIds.h"
#include "xls/core/XLSCodePage.h"
#include "xls/model/RangeViews.h"
#include "xls/model/Worksheet.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

using Guid = std::array<std::uint8_t, 16>;
// Binary forms: the first three groups little-endian.
constexpr Guid stdLinkGuid = {0xD0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11,
                              0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B};
constexpr Guid urlMonikerGuid = {0xE0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11,
                                 0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B};
constexpr Guid fileMonikerGuid = {0x03, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                  0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

// Bits of the flags word of an HLINK record. They tell which optional parts follow, and the reader
// must take these in the order the writer puts them: display text, frame, moniker, location.
enum : std::uint32_t {
    hasMoniker = 0x01,
    isAbsolute = 0x02,
    siteGaveName = 0x04,
    hasLocation = 0x08,
    hasDisplayName = 0x10,
    hasFrame = 0x80,
    monikerAsText = 0x100,
};

// Folds only A to Z, whatever the locale, which is enough for the ASCII prefixes KindOf compares.
std::string lowerAnsi(const std::u16string& text)
{
    std::string s = WideToAnsi(text);
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return s;
}

bool startsWith(const std::u16string& text, const char16_t* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// Character count with the terminator, the characters, a zero word.
void addCountedText(TXLSBlob& r, const std::u16string& text)
{
    r.AddDWord(static_cast<std::uint32_t>(text.size() + 1));
    r.AddWideString(text);
    r.AddWord(0);
}

void addGuid(TXLSBlob& r, const Guid& guid)
{
    r.AddBytes(guid.data(), static_cast<std::uint32_t>(guid.size()));
}

} // namespace

// The order of the tests matters. Known prefixes win first, then a leading double backslash, so a
// network path that also has a slash in it stays a network path. Any other address with a slash
// counts as a URL: "docs/a.xls" gives linkUrl, "docs\a.xls" gives linkLocalFile. An empty address
// means a place given by the location alone.
std::uint8_t TXLSCustomHyperlink::KindOf(const std::u16string& address)
{
    const std::string a = lowerAnsi(address);
    for (const char* prefix : {"http://", "https://", "mailto:", "www.", "ftp."}) {
        if (a.rfind(prefix, 0) == 0)
            return linkUrl;
    }
    if (startsWith(address, u"\\\\"))
        return linkNetworkPath;
    if (a.find('/') != std::string::npos)
        return linkUrl;
    return address.empty() ? linkPlace : linkLocalFile;
}

void TXLSCustomHyperlink::SetAddress(const std::u16string& text)
{
    address_ = text;
    kind = KindOf(text);
}

// The moniker bytes read from a file are reused only while the link is still a local file with the
// very address they were read with. After SetAddress to another path this gives nullptr, and
// WriteRecords builds a new moniker.
const TXLSCustomHyperlink::KeptMoniker* TXLSCustomHyperlink::KeptFileMoniker() const
{
    return kind == linkLocalFile && fileMoniker_ && fileMoniker_->address == address_ ? &*fileMoniker_
                                                                                      : nullptr;
}

void TXLSCustomHyperlink::SetSubAddress(const std::u16string& text)
{
    // The kind is worked out from the address again, so a kind taken from a file record gives way
    // to what KindOf says.
    kind = KindOf(address_);
    location_ = text;
}

// Also writes the text into the top-left cell of the link, so the bounds must be set before. The
// leading quote marks the value as text, so that a display text starting with "=" is not taken as
// a formula.
void TXLSCustomHyperlink::SetTextToDisplay(const std::u16string& text)
{
    text_ = text;
    if (owner_)
        owner_->Sheet().SetValue(firstRow, firstColumn, Variant(u"'" + text));
}

// Takes the columns between the two rows, the order RangeRC uses too, and accepts corners in
// either order. The cells get the link look at once; those covered before are not reset here,
// which is why SetRange does that first.
void TXLSCustomHyperlink::SetBounds(int row1, int col1, int col2, int row2)
{
    firstRow = std::min(row1, row2);
    lastRow = std::max(row1, row2);
    firstColumn = std::min(col1, col2);
    lastColumn = std::max(col1, col2);
    if (owner_)
        owner_->SetLook(firstRow, firstColumn, lastRow, lastColumn, true);
}

void TXLSCustomHyperlink::SetRange(const IXLSRange& range)
{
    if (!owner_ || !range || range->Worksheet() != &owner_->Sheet())
        return;
    // The old cells lose the look while the old bounds are still known; SetBounds overwrites them.
    // The display text is not moved to the new place.
    owner_->SetLook(firstRow, firstColumn, lastRow, lastColumn, false);
    SetBounds(range->TopRowIndex(), range->LeftColumnIndex(), range->RightColumnIndex(),
              range->BottomRowIndex());
}

IXLSRange TXLSCustomHyperlink::GetRange() const
{
    if (!owner_)
        return {};
    // Bounds are kept 0-based, RangeRC counts from 1.
    return owner_->Sheet().RangeRC(firstRow + 1, firstColumn + 1, lastColumn + 1, lastRow + 1);
}

void TXLSCustomHyperlink::Delete()
{
    // The list destroys this link in the call, so nothing here may use a member afterwards.
    if (owner_)
        owner_->Delete(index_);
}

TXLSCustomHyperlink* TXLSCustomHyperlinks::Item(int index) const
{
    if (index < 1 || index > Count())
        return nullptr;
    return links_[static_cast<std::size_t>(index - 1)].get();
}

TXLSCustomHyperlink& TXLSCustomHyperlinks::Append()
{
    // The number is the count before the push plus one, so the first link gets 1, matching Item.
    links_.push_back(std::make_unique<TXLSCustomHyperlink>(this, Count() + 1));
    return *links_.back();
}

// Adds a link on a range of this sheet; an empty anchor or one of another sheet gives nullptr and
// leaves the list alone. The bounds come first because SetTextToDisplay writes to the cell they
// name.
TXLSCustomHyperlink* TXLSCustomHyperlinks::Add(const IXLSRange& anchor, const std::u16string& address,
                                               const std::u16string& subAddress,
                                               const std::u16string& screenTip,
                                               const std::u16string& textToDisplay)
{
    if (!anchor || anchor->Worksheet() != &sheet_)
        return nullptr;
    TXLSCustomHyperlink& link = Append();
    link.SetBounds(anchor->TopRowIndex(), anchor->LeftColumnIndex(), anchor->RightColumnIndex(),
                   anchor->BottomRowIndex());
    link.SetAddress(address);
    link.SetSubAddress(subAddress);
    std::u16string text = textToDisplay;
    // Without a display text the cell shows the target: address "a.xls" with sub-address
    // "Sheet1!A1" shows "a.xls#Sheet1!A1", and with just one of the two that one is shown.
    if (text.empty())
        text = address.empty() ? subAddress : (subAddress.empty() ? address : address + u"#" + subAddress);
    link.SetTextToDisplay(text);
    link.screenTip = screenTip;
    return &link;
}

// Has to follow every erase: a link deletes itself by its stored number, and an outdated one would
// remove a different link.
void TXLSCustomHyperlinks::Renumber()
{
    for (std::size_t i = 0; i < links_.size(); ++i)
        links_[i]->index_ = static_cast<int>(i + 1);
}

void TXLSCustomHyperlinks::Delete(int index)
{
    TXLSCustomHyperlink* link = Item(index);
    if (!link)
        return;
    // The look goes first, as the erase destroys the link that holds the bounds. The text in the
    // cell stays.
    SetLook(link->firstRow, link->firstColumn, link->lastRow, link->lastColumn, false);
    links_.erase(links_.begin() + (index - 1));
    Renumber();
}

void TXLSCustomHyperlinks::Clear()
{
    // Goes from the end so that the renumbering in Delete leaves the numbers still to come
    // unchanged. Using Delete rather than emptying the vector also resets the look of the cells.
    for (int i = Count(); i >= 1; --i)
        Delete(i);
}

namespace {

// One shared cell is enough: a link on rows 2 to 5 meets a range on rows 5 to 9 if their columns
// meet as well.
bool overlaps(const TXLSCustomHyperlink& link, const IXLSRange& range)
{
    return link.firstRow <= range->BottomRowIndex() && link.lastRow >= range->TopRowIndex() &&
           link.firstColumn <= range->RightColumnIndex() && link.lastColumn >= range->LeftColumnIndex();
}

// A position inside a block whose negative bounds are open.
bool insideBlock(std::int32_t row, std::int32_t column, std::int32_t row1, std::int32_t col1,
                 std::int32_t col2, std::int32_t row2)
{
    // With row1 = 4, row2 = 6 and both columns -1 the block is the whole of rows 4 to 6.
    return (row1 < 0 || row >= row1) && (row2 < 0 || row <= row2) && (col1 < 0 || column >= col1) &&
           (col2 < 0 || column <= col2);
}

} // namespace

void TXLSCustomHyperlinks::DeleteInRange(const IXLSRange& range)
{
    if (!range || range->Worksheet() != &sheet_)
        return;
    // Backwards, because Delete closes the gap and shifts the numbers of the links behind it.
    for (int i = Count(); i >= 1; --i) {
        if (overlaps(*Item(i), range))
            Delete(i);
    }
}

int TXLSCustomHyperlinks::CountInRange(const IXLSRange& range) const
{
    if (!range || range->Worksheet() != &sheet_)
        return 0;
    return static_cast<int>(
        std::count_if(links_.begin(), links_.end(), [&](const auto& l) { return overlaps(*l, range); }));
}

TXLSCustomHyperlink* TXLSCustomHyperlinks::ItemInRange(const IXLSRange& range, int index) const
{
    if (!range || range->Worksheet() != &sheet_)
        return nullptr;
    for (const auto& l : links_) {
        // The index counts down only on links that overlap, so it is 1-based within the range. An
        // index of 0 or below never reaches zero here and ends in nullptr.
        if (overlaps(*l, range) && --index == 0)
            return l.get();
    }
    return nullptr;
}

// A link belongs to the block that holds its top-left cell, even when it reaches beyond it. Unlike
// Delete, this leaves the fonts of the cells as they are.
void TXLSCustomHyperlinks::DeleteCells(std::int32_t row1, std::int32_t col1, std::int32_t col2,
                                       std::int32_t row2)
{
    std::erase_if(links_, [&](const auto& l) {
        return insideBlock(l->firstRow, l->firstColumn, row1, col1, col2, row2);
    });
    Renumber();
}

void TXLSCustomHyperlinks::Follow(const TXLSStructureChange& change)
{
    // Changes that concern other sheets are passed over.
    if (change.LinesOf(static_cast<std::int32_t>(sheet_.SheetId())))
        FollowCellBlocks(change, *this);
}

// Shifts the links whose top-left cell lies in the block and drops those that would leave the
// sheet. With dRow = 5 a link ending at row 65533 would end at 65538, past 65535, and is removed
// instead of being cut.
void TXLSCustomHyperlinks::MoveCells(std::int32_t row1, std::int32_t col1, std::int32_t dCol,
                                     std::int32_t dRow, std::int32_t col2, std::int32_t row2)
{
    std::erase_if(links_, [&](const auto& l) {
        if (!insideBlock(l->firstRow, l->firstColumn, row1, col1, col2, row2))
            return false;
        l->firstRow += dRow;
        l->lastRow += dRow;
        l->firstColumn += dCol;
        l->lastColumn += dCol;
        return l->firstRow < 0 || l->firstColumn < 0 || l->lastRow > 65535 || l->lastColumn > 255;
    });
    Renumber();
}

void TXLSCustomHyperlinks::CopyCells(TXLSCustomHyperlinks& target, std::int32_t row1, std::int32_t col1,
                                     std::int32_t dCol, std::int32_t dRow, std::int32_t col2,
                                     std::int32_t row2) const
{
    // The count is taken once because the target may be this very list; copies appended during the
    // loop must not be copied again. The reference to the source link survives the growth of the
    // vector, as the links are held by pointer.
    const std::size_t count = links_.size();
    for (std::size_t i = 0; i < count; ++i) {
        const TXLSCustomHyperlink& from = *links_[i];
        if (!insideBlock(from.firstRow, from.firstColumn, row1, col1, col2, row2))
            continue;
        // Tested before Append, so a copy that does not fit on the sheet leaves no empty link in
        // the target.
        if (from.firstRow + dRow < 0 || from.firstColumn + dCol < 0 || from.lastRow + dRow > 65535 ||
            from.lastColumn + dCol > 255)
            continue;
        TXLSCustomHyperlink& link = target.Append();
        // The fields are set directly instead of through the setters, which would rewrite cell
        // text and fonts in the target sheet.
        link.firstRow = from.firstRow + dRow;
        link.lastRow = from.lastRow + dRow;
        link.firstColumn = from.firstColumn + dCol;
        link.lastColumn = from.lastColumn + dCol;
        link.kind = from.kind;
        link.screenTip = from.screenTip;
        link.targetFrame = from.targetFrame;
        link.text_ = from.text_;
        link.address_ = from.address_;
        link.location_ = from.location_;
        link.fileMoniker_ = from.fileMoniker_;
    }
}

// Takes row2 before col2, unlike SetBounds and RangeRC. Both directions set the whole font look,
// so switching off gives plain Arial 10 and not the font the cells had before.
void TXLSCustomHyperlinks::SetLook(int row1, int col1, int row2, int col2, bool on) const
{
    IXLSRange range = sheet_.RangeRC(row1 + 1, col1 + 1, col2 + 1, row2 + 1);
    IXLSFont font = range->Font();
    font->SetName(u"Arial");
    font->SetSize(10);
    font->SetBold(false);
    font->SetItalic(false);
    font->SetUnderline(on ? xlUnderlineSingle : xlColorNone);
    font->SetColor(on ? 0xFF0000 : 0);
}

// Appends one HLINK record per link, followed directly by its tooltip record when there is a
// screen tip; ReadTooltip relies on that order. The lengths of both are added to total, each read
// before the blob is handed to the list.
int TXLSCustomHyperlinks::WriteRecords(TXLSBlobList& list, std::int32_t& total) const
{
    for (const auto& l : links_) {
        auto r = biff::record(rid::HLINK);
        for (std::int32_t v : {l->firstRow, l->lastRow, l->firstColumn, l->lastColumn})
            r->AddWord(static_cast<std::uint16_t>(v));
        addGuid(*r, stdLinkGuid);
        r->AddDWord(2);
        // Both bits are set together, as ReadHLINK takes the display text only when it finds both.
        std::uint32_t flags = l->text_.empty() ? 0 : hasDisplayName | siteGaveName;
        if (!l->targetFrame.empty())
            flags |= hasFrame;
        // An address starting with ".." is relative, so its moniker goes out without isAbsolute:
        // "..\b.xls" with a display text gives 0x01 + 0x14 = 0x15, while "C:\b.xls" gives 0x17. A
        // kept moniker brings the setting it was read with.
        const bool upLevel = startsWith(l->address_, u"..");
        const TXLSCustomHyperlink::KeptMoniker* kept = l->KeptFileMoniker();
        if (kept)
            flags |= kept->absolute ? hasMoniker | isAbsolute : hasMoniker;
        else if (l->kind == linkUrl || l->kind == linkLocalFile)
            flags |= upLevel ? hasMoniker : hasMoniker | isAbsolute;
        else if (l->kind == linkNetworkPath)
            flags |= monikerAsText | hasMoniker | isAbsolute;
        if (!l->location_.empty())
            flags |= hasLocation;
        r->AddDWord(flags);
        if (!l->text_.empty())
            addCountedText(*r, l->text_);
        if (!l->targetFrame.empty())
            addCountedText(*r, l->targetFrame);
        switch (l->kind) {
        case linkUrl:
            addGuid(*r, urlMonikerGuid);
            r->AddDWord(static_cast<std::uint32_t>(2 * l->address_.size() + 2));
            r->AddWideString(l->address_);
            r->AddWord(0);
            break;
        case linkNetworkPath:
            addCountedText(*r, l->address_);
            break;
        case linkLocalFile: {
            addGuid(*r, fileMonikerGuid);
            // The kept bytes begin after the moniker's GUID, so the GUID is written in either
            // case.
            if (kept) {
                r->AddBytes(kept->bytes.data(), static_cast<std::uint32_t>(kept->bytes.size()));
                break;
            }
            // The count of parent folders is zero even for a path starting with "..", since the
            // dots stay in the text; ReadHLINK would otherwise put them in front a second time.
            r->AddWord(0);
            // The 8-bit form of the path stands in for a short path name.
            const std::string ansi = WideToAnsi(l->address_);
            r->AddDWord(static_cast<std::uint32_t>(ansi.size() + 1));
            r->AddAnsiString(ansi);
            r->AddByte(0);
            // These 4 bytes and the 20 zeros make up the 24 that ReadHLINK skips behind the 8-bit
            // path.
            for (std::uint8_t b : {0xFF, 0xFF, 0xAD, 0xDE})
                r->AddByte(b);
            for (int i = 0; i < 20; ++i)
                r->AddByte(0);
            const auto bytes = static_cast<std::uint32_t>(2 * l->address_.size());
            // The outer size covers the inner size (4 bytes), the word after it (2) and the path
            // without a terminator. For "C:\a.xls", 8 characters, the inner size is 16 and the
            // outer one 22.
            r->AddDWord(bytes + 6);
            r->AddDWord(bytes);
            r->AddWord(3);
            r->AddWideString(l->address_);
            break;
        }
        default:
            break;
        }
        if (!l->location_.empty())
            addCountedText(*r, l->location_);
        auto blob = biff::finish(std::move(r));
        total += static_cast<std::int32_t>(blob->GetLength());
        list.AddBlob(std::move(blob));
        if (l->screenTip.empty())
            continue;
        auto tip = biff::record(rid::HLINKTOOLTIP);
        tip->AddWord(rid::HLINKTOOLTIP);
        for (std::int32_t v : {l->firstRow, l->lastRow, l->firstColumn, l->lastColumn})
            tip->AddWord(static_cast<std::uint16_t>(v));
        tip->AddWideString(l->screenTip);
        tip->AddWord(0);
        auto tipBlob = biff::finish(std::move(tip));
        total += static_cast<std::int32_t>(tipBlob->GetLength());
        list.AddBlob(std::move(tipBlob));
    }
    return xlsOK;
}

namespace {

// A counted text whose count includes the terminator.
std::u16string readCounted(const TXLSBlob& d, std::uint32_t& at)
{
    const std::uint32_t count = d.GetDWord(at);
    at += 4;
    // A count of zero stands alone, with no terminator behind it. Otherwise the terminator is
    // skipped but not returned: a count of 5 yields 4 characters and moves the position by 4 + 10
    // bytes.
    if (count == 0)
        return {};
    std::u16string text = d.GetWideString(at, 2 * (count - 1));
    at += 2 * count;
    return text;
}

bool guidAt(const TXLSBlob& d, std::uint32_t at, const Guid& guid)
{
    for (std::size_t i = 0; i < guid.size(); ++i) {
        if (d.GetByte(at + static_cast<std::uint32_t>(i)) != guid[i])
            return false;
    }
    return true;
}

} // namespace

// Parses into a local link and appends it only at the end, so a record that is cut short or has an
// unknown moniker returns -1 and leaves the list as it was. On success the result is the number of
// the new link.
int TXLSCustomHyperlinks::ReadHLINK(const TXLSBlob& d)
{
    try {
        TXLSCustomHyperlink link(this, 0);
        link.firstRow = d.GetWord(0);
        link.lastRow = d.GetWord(2);
        link.firstColumn = d.GetWord(4);
        link.lastColumn = d.GetWord(6);
        // The fixed part is 8 bytes of bounds, a 16-byte GUID and one double word, which puts the
        // flags at 28 and the optional parts at 32.
        const std::uint32_t flags = d.GetDWord(28);
        std::uint32_t at = 32;
        if ((flags & hasDisplayName) && (flags & siteGaveName))
            link.text_ = readCounted(d, at);
        if (flags & hasFrame)
            link.targetFrame = readCounted(d, at);
        if (flags & monikerAsText) {
            link.kind = linkNetworkPath;
            link.address_ = readCounted(d, at);
        } else if (flags & hasMoniker) {
            if (guidAt(d, at, urlMonikerGuid)) {
                at += 16;
                const std::uint32_t bytes = d.GetDWord(at);
                at += 4;
                std::u16string url = d.GetWideString(at, bytes);
                at += bytes;
                // The byte count takes in the terminator, so zeros at the end are cut off; left
                // in, they would become part of the address.
                while (!url.empty() && url.back() == 0)
                    url.pop_back();
                link.kind = linkUrl;
                link.address_ = url;
            } else if (guidAt(d, at, fileMonikerGuid)) {
                at += 16;
                // Marks the start of the bytes to keep, past the GUID that WriteRecords adds
                // itself.
                const std::uint32_t monikerStart = at;
                const std::uint16_t upLevels = d.GetWord(at);
                at += 2;
                const std::uint32_t ansiCount = d.GetDWord(at);
                at += 4;
                std::u16string path = ansiCount > 0 ? d.GetAnsiString(at, ansiCount - 1) : std::u16string();
                at += ansiCount + 24;
                const std::uint32_t extra = d.GetDWord(at);
                at += 4;
                // The wide path, when there is one, replaces the 8-bit one. The text starts 6
                // bytes in, but the position moves by the outer size, so that further data in this
                // part is passed over.
                if (extra > 0) {
                    const std::uint32_t bytes = d.GetDWord(at);
                    path = d.GetWideString(at + 6, bytes);
                    at += extra;
                }
                // Two levels and "a.xls" give "..\..\a.xls".
                for (int i = 0; i < upLevels; ++i)
                    path = u"..\\" + path;
                link.kind = linkLocalFile;
                link.address_ = path;
                // The position has been moved by sizes from the record without a read at its end,
                // so it is checked before the bytes are copied. If it lies past the end, the link
                // has no kept moniker.
                if (at <= d.GetLength()) {
                    TXLSCustomHyperlink::KeptMoniker kept;
                    kept.bytes.assign(d.GetData() + monikerStart, d.GetData() + at);
                    kept.absolute = flags & isAbsolute;
                    kept.address = path;
                    link.fileMoniker_ = std::move(kept);
                }
            } else {
                return -1;
            }
        } else {
            link.kind = linkPlace;
        }
        if (flags & hasLocation)
            link.location_ = readCounted(d, at);
        TXLSCustomHyperlink& added = Append();
        // The assignment below copies the number 0 of the local link over the one Append gave, so
        // that is saved and put back.
        const int index = added.index_;
        added = link;
        added.owner_ = this;
        added.index_ = index;
        return index;
    } catch (const EXLSBlobOverflow&) {
        return -1;
    }
}

// Gives the tip to the link read last, provided it has none yet and the bounds agree. A tooltip
// that does not match is skipped and still reported as xlsOK.
int TXLSCustomHyperlinks::ReadTooltip(const TXLSBlob& d)
{
    // The record id and the four bounds take 10 bytes, so 12 leaves room for one character.
    if (links_.empty() || d.GetLength() < 12)
        return xlsOK;
    TXLSCustomHyperlink& last = *links_.back();
    if (!last.screenTip.empty() || d.GetWord(2) != last.firstRow || d.GetWord(4) != last.lastRow ||
        d.GetWord(6) != last.firstColumn || d.GetWord(8) != last.lastColumn)
        return xlsOK;
    std::u16string tip = d.GetWideString(10, d.GetLength() - 10);
    if (!tip.empty() && tip.back() == 0)
        tip.pop_back();
    last.screenTip = tip;
    return xlsOK;
}

void TXLSHyperLink::Delete()
{
    if (link_)
        link_->Delete();
    // The link is gone after the call; with the pointer cleared, later getters give empty values
    // and setters do nothing.
    link_ = nullptr;
}

std::u16string TXLSHyperLink::GetAddress() const
{
    return link_ ? link_->Address() : std::u16string();
}

void TXLSHyperLink::SetAddress(const std::u16string& text)
{
    if (link_)
        link_->SetAddress(text);
}

std::u16string TXLSHyperLink::GetSubAddress() const
{
    return link_ ? link_->SubAddress() : std::u16string();
}

void TXLSHyperLink::SetSubAddress(const std::u16string& text)
{
    if (link_)
        link_->SetSubAddress(text);
}

std::u16string TXLSHyperLink::GetScreenTip() const
{
    return link_ ? link_->screenTip : std::u16string();
}

void TXLSHyperLink::SetScreenTip(const std::u16string& text)
{
    if (link_)
        link_->screenTip = text;
}

std::u16string TXLSHyperLink::GetTextToDisplay() const
{
    return link_ ? link_->TextToDisplay() : std::u16string();
}

void TXLSHyperLink::SetTextToDisplay(const std::u16string& text)
{
    if (link_)
        link_->SetTextToDisplay(text);
}

IXLSRange TXLSHyperLink::GetRange() const
{
    return link_ ? link_->GetRange() : IXLSRange();
}

void TXLSHyperLink::SetRange(const IXLSRange& range)
{
    if (link_)
        link_->SetRange(range);
}

// An empty scope stands for the whole sheet. With a scope, Count, Item and Delete concern the
// links that overlap it.
int TXLSHyperLinks::Count() const
{
    return scope_ ? links_.CountInRange(scope_) : links_.Count();
}

// Indexes are 1-based and, with a scope, count only the links in it. An index out of range gives
// an object without a link, not an error.
TXLSHyperLink TXLSHyperLinks::Item(int index) const
{
    return TXLSHyperLink(scope_ ? links_.ItemInRange(scope_, index) : links_.Item(index));
}

void TXLSHyperLinks::Delete()
{
    if (scope_)
        links_.DeleteInRange(scope_);
    else
        links_.Clear();
}

// The scope plays no part here: the anchor may lie outside it, and the new link is then missing
// from this object's Count and Item.
TXLSHyperLink TXLSHyperLinks::Add(const IXLSRange& anchor, const std::u16string& address,
                                  const std::u16string& subAddress, const std::u16string& screenTip,
                                  const std::u16string& textToDisplay)
{
    return TXLSHyperLink(links_.Add(anchor, address, subAddress, screenTip, textToDisplay));
}
