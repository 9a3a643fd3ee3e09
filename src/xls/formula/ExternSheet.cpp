/*
 * Holds the books and sheets that formulas refer to and turns them into SUPBOOK, EXTERNNAME and
 * EXTERNSHEET records. The book list follows the record order: names and cached records go to the
 * last book read. Each sheet reference gets an item number that stays valid while sheets move,
 * because sheets of the own book are stored by id and looked up as positions through the handlers.
 * Rebuild gives the items in use their places in the record's table, so it has to run after such
 * changes and before GetExternIndex or BuildRecord is relied on.
 */
#include "xls/formula/ExternSheet.h"
#include "xls/core/XLSResult.h"

#include "xls/core/BiffWrite.h"
#include "xls/core/RecordIds.h"
#include "xls/core/RecordPieces.h"
#include "xls/core/XLSCodePage.h"

#include <algorithm>

namespace {

std::u16string decimal(std::int32_t v)
{
    std::u16string out;
    for (char c : std::to_string(v))
        out += static_cast<char16_t>(c);
    return out;
}

// A record kept as it was read.
void AddKeptRecord(TXLSBlobList& list, std::uint16_t id, std::span<const std::uint8_t> body)
{
    auto r = biff::record(id);
    r->AddBytes(body.data(), static_cast<std::uint32_t>(body.size()));
    list.AddBlob(biff::finish(std::move(r)));
}

} // namespace

void TXLSSupBook::AddSelf()
{
    TXLSSupBookItem item;
    item.self = true;
    // Taken before the push, so it is the zero-based place the new entry is about to get.
    selfIndex_ = static_cast<std::int32_t>(items_.size());
    items_.push_back(std::move(item));
}

void TXLSSupBookItem::Parse(const std::vector<TXLSBlob>& pieces)
{
    const TXLSBlob& body = pieces[0];
    const std::uint16_t count = body.GetWord(0);
    const std::uint16_t marker = body.GetWord(2);
    if (marker == 0x0401) {
        self = true;
        return;
    }
    if (count == 1 && marker == 0x3A01) {
        addIn = true;
        return;
    }
    // In an ordinary book the second word is no marker but the start of the file name, so reading
    // resumes at offset 2 and takes that word again as part of the string.
    TXLSPieceReader reader(pieces, 2);
    try {
        fileName = reader.String(false);
        for (std::uint16_t i = 0; i < count; ++i)
            sheetNames.push_back(reader.String(false));
    } catch (const EXLSBlobOverflow&) {
        // the names that fit are kept
    }
}

void TXLSSupBookItem::ReadExternName(const std::vector<TXLSBlob>& pieces)
{
    std::u16string name;
    try {
        std::uint32_t at = 6;
        name = pieces.at(0).GetBiffStringRaw(at, true, true);
    } catch (const EXLSBlobOverflow&) {
        // a name cut short is kept without its text
    }
    // A name and its record pieces are added together, even when the text could not be read, so
    // both lists keep the same order and the 1-based name indexes in formulas still fit. The
    // pieces stay apart because WriteRecords writes the first as EXTERNNAME and the others as
    // CONTINUE.
    externNames.push_back(std::move(name));
    auto& kept = externBodies.emplace_back();
    for (const TXLSBlob& piece : pieces)
        kept.push_back(piece.Bytes());
}

void TXLSSupBook::ReadSupBook(const std::vector<TXLSBlob>& pieces)
{
    TXLSSupBookItem item;
    item.Parse(pieces);
    // The first self entry wins; a later one is still stored, so the indexes of the books after it
    // do not change.
    if (item.self && selfIndex_ < 0)
        selfIndex_ = static_cast<std::int32_t>(items_.size());
    items_.push_back(std::move(item));
}

void TXLSSupBook::ReadExternName(const std::vector<TXLSBlob>& pieces)
{
    // An EXTERNNAME record does not say which book it belongs to; its place after the SUPBOOK
    // does. One that comes before any book is dropped.
    if (!items_.empty() && !pieces.empty())
        items_.back().ReadExternName(pieces);
}

void TXLSSupBook::ReadCachedRecord(std::uint16_t id, std::span<const std::uint8_t> body)
{
    if (items_.empty())
        return;
    // The length is stored in two bytes, so a longer body is cut at 0xFFFF. Id and length go low
    // byte first: id 0x0123 with 0x0205 bytes of body starts 23 01 05 02. WriteRecords walks the
    // chunks by these four-byte heads.
    const std::size_t length = std::min<std::size_t>(body.size(), 0xFFFF);
    std::uint8_t* record = items_.back().cachedRecords.Append(4 + length);
    record[0] = std::uint8_t(id);
    record[1] = std::uint8_t(id >> 8);
    record[2] = std::uint8_t(length);
    record[3] = std::uint8_t(length >> 8);
    std::copy_n(body.data(), length, record + 4);
}

std::int32_t TXLSSupBook::AddAddIn()
{
    // The own book is put in first when it is missing, so in a new list it gets index 0 and the
    // add-in book index 1.
    if (selfIndex_ < 0)
        AddSelf();
    TXLSSupBookItem item;
    item.addIn = true;
    items_.push_back(std::move(item));
    return Count() - 1;
}

std::int32_t TXLSSupBook::AddInIndex() const
{
    for (std::int32_t i = 0; i < Count(); ++i)
        if (items_[static_cast<std::size_t>(i)].addIn)
            return i;
    return -1;
}

// Builds the BIFF5 form of the first add-in book: an EXTERNSHEET record that marks it, then one
// EXTERNNAME for each name, in list order. The list is empty when there is no add-in book.
std::vector<std::unique_ptr<TXLSBlob>> TXLSSupBook::Biff5AddInRecords() const
{
    std::vector<std::unique_ptr<TXLSBlob>> out;
    const TXLSSupBookItem* book = Item(AddInIndex());
    if (!book)
        return out;
    auto marker = biff::record(rid::EXTERNSHEET, 2);
    marker->AddByte(1);
    marker->AddByte(0x3A);
    out.push_back(biff::finish(std::move(marker)));
    for (const std::u16string& name : book->externNames) {
        // The length goes into a single byte below, hence the limit of 255.
        const std::string text = WideToAnsi(name, 255);
        auto n = biff::record(rid::EXTERNNAME);
        n->AddWord(0);
        n->AddDWord(0);
        n->AddByte(static_cast<std::uint8_t>(text.size()));
        n->AddAnsiString(text);
        // the name's formula: #REF!
        n->AddWord(2);
        n->AddByte(0x1C);
        n->AddByte(0x17);
        out.push_back(biff::finish(std::move(n)));
    }
    return out;
}

std::u16string TXLSSupBook::ExternName(std::int32_t book, std::int32_t index) const
{
    const TXLSSupBookItem* item = Item(book);
    // Name indexes count from 1, so index 1 reads element 0. An unknown book or an index outside
    // the list gives an empty text.
    if (!item || index < 1 || static_cast<std::size_t>(index) > item->externNames.size())
        return {};
    return item->externNames[static_cast<std::size_t>(index - 1)];
}

// Writes each book's SUPBOOK, then its names, then its cached records. Reading ties names and
// cached records to the book before them, so this order must stay. The sheet count goes only into
// the own book's record. An empty list first gets the own book, which is why the method is not
// const.
void TXLSSupBook::WriteRecords(TXLSBlobList& list, std::uint16_t sheetCount)
{
    if (items_.empty())
        AddSelf();
    for (const TXLSSupBookItem& item : items_) {
        // a book's path and sheet names may pass the largest record: cut between characters
        TXLSContinuedRecord r(rid::SUPBOOK, list.RecordLimit() ? list.RecordLimit() : biff8MaxRecordData);
        if (item.self) {
            r.AddWord(sheetCount);
            r.AddWord(0x0401);
        } else if (item.addIn) {
            r.AddWord(1);
            r.AddWord(0x3A01);
        } else {
            r.AddWord(static_cast<std::uint16_t>(item.sheetNames.size()));
            r.AddString(SoundUtf16(item.fileName, 255), false);
            for (const std::u16string& name : item.sheetNames)
                r.AddString(SoundUtf16(name, 255), false);
        }
        r.AppendTo(list);
        for (const auto& pieces : item.externBodies)
            for (std::size_t i = 0; i < pieces.size(); ++i)
                AddKeptRecord(list, i == 0 ? rid::EXTERNNAME : rid::CONTINUE, pieces[i]);
        // an add-in read from BIFF5 keeps its names only
        if (item.addIn && item.externBodies.empty())
            for (const std::u16string& full : item.externNames) {
                auto n = biff::record(rid::EXTERNNAME);
                n->AddWord(0);
                n->AddWord(0);
                n->AddWord(0);
                // The length byte below holds at most 255, so a longer name is cut. The byte 1
                // after it says that the characters are two bytes wide.
                const std::u16string name = full.substr(0, 255);
                n->AddByte(static_cast<std::uint8_t>(name.size()));
                n->AddByte(1);
                n->AddWideString(name);
                n->AddWord(2);
                n->AddByte(0x1C);
                n->AddByte(0x17);
                list.AddBlob(biff::finish(std::move(n)));
            }
        for (std::size_t chunk = 0; chunk < item.cachedRecords.Count(); ++chunk) {
            const std::span<const std::uint8_t> cached = item.cachedRecords.Used(chunk);
            // Steps from head to head: a record with 10 bytes of body takes 14, so the next head
            // is 14 bytes on. Fewer than four bytes left end the walk.
            for (std::size_t at = 0; at + 4 <= cached.size();) {
                const std::size_t length = cached[at + 2] | cached[at + 3] << 8;
                AddKeptRecord(list, std::uint16_t(cached[at] | cached[at + 1] << 8),
                              cached.subspan(at + 4, length));
                at += 4 + length;
            }
        }
    }
}

TXLSExternSheet::TXLSExternSheet(TXLSExternHandlers handlers) : handlers_(std::move(handlers)) {}

std::int32_t TXLSExternSheet::GetRefBySheetNames(const std::u16string& firstName,
                                                 const std::u16string& lastName)
{
    const std::int32_t first = GetSheetIdByName(firstName);
    // Sheet ids start at 1; anything lower means that no sheet has the name. An empty or equal
    // last name makes a reference to one sheet without a second lookup.
    if (first < 1)
        return -1;
    std::int32_t last = first;
    if (!lastName.empty() && lastName != firstName) {
        last = GetSheetIdByName(lastName);
        if (last < 1)
            return -1;
    }
    return AddRefBySheetIds(-1, first, last);
}

// Goes from positions to names and from names to ids, so the stored item follows the sheets
// themselves and not the places they had at the time of the call.
std::int32_t TXLSExternSheet::GetRefBySheetPositions(std::int32_t firstPosition, std::int32_t lastPosition)
{
    const std::u16string first = GetSheetName(firstPosition);
    const std::u16string last = GetSheetName(lastPosition);
    if (first.empty() || last.empty())
        return -1;
    return GetRefBySheetNames(first, last);
}

std::int32_t TXLSExternSheet::AddRefBySheetIds(std::int32_t forcedNumber, std::int32_t firstId,
                                               std::int32_t lastId)
{
    // Ordering the ids lets both directions share one item: 3 to 1 and 1 to 3 both get the key
    // "1:3".
    if (firstId > lastId)
        std::swap(firstId, lastId);
    const std::u16string key = decimal(firstId) + u":" + decimal(lastId);
    // A forced number skips the reuse of an equal item, because the caller needs the entry under
    // exactly that number. The key then points to the forced item, and later unforced calls return
    // it. lastItem_ is raised to at least the forced number.
    if (forcedNumber < 1) {
        auto it = keys_.find(key);
        if (it != keys_.end())
            return it->second;
    }
    std::int32_t number;
    if (forcedNumber >= 1) {
        number = forcedNumber;
        lastItem_ = std::max(lastItem_, number);
    } else {
        number = NextItemNumber();
    }
    Item item;
    item.firstSheet = firstId;
    item.lastSheet = lastId;
    item.supBook = supBook_.GetSelfIndex();
    items_[number] = item;
    keys_[key] = number;
    return number;
}

// Takes a reference with the zero-based sheet numbers of a file. For the own book they become
// sheet ids, or a sheetless entry when either end has no sheet or the number is 0xFFFE. For
// another book they are only moved to 1-based, since its sheets have no ids here. An unknown book
// gives -1.
std::int32_t TXLSExternSheet::AddEntry(std::int32_t forcedNumber, std::int32_t supBook,
                                       std::int32_t firstSheet, std::int32_t lastSheet)
{
    if (supBook_.IsSelf(supBook)) {
        if (firstSheet == 0xFFFE)
            return AddSheetless(forcedNumber, supBook, 0xFFFE);
        const std::int32_t first = FileSheetId(firstSheet);
        const std::int32_t last = FileSheetId(lastSheet);
        if (first < 1 || last < 1)
            return AddSheetless(forcedNumber, supBook, 0xFFFF);
        return AddRefBySheetIds(forcedNumber, first, last);
    }
    if (!supBook_.Item(supBook))
        return -1;
    // another book's sheets 1-based
    ++firstSheet;
    ++lastSheet;
    // The "!" keeps these keys apart from those of the own book: sheets 0 to 2 of book 1 give
    // "1!1:3".
    const std::u16string key = decimal(supBook) + u"!" + decimal(firstSheet) + u":" + decimal(lastSheet);
    std::int32_t number;
    if (forcedNumber >= 1) {
        number = forcedNumber;
        lastItem_ = std::max(lastItem_, number);
    } else if (auto it = keys_.find(key); it != keys_.end()) {
        return it->second;
    } else {
        number = NextItemNumber();
    }
    Item item;
    item.firstSheet = firstSheet;
    item.lastSheet = lastSheet;
    item.supBook = supBook;
    item.otherBook = true;
    items_[number] = item;
    keys_[key] = number;
    return number;
}

std::int32_t TXLSExternSheet::FileSheetsItem(std::int32_t firstNumber, std::int32_t lastNumber)
{
    const std::int32_t first = FileSheetId(firstNumber);
    const std::int32_t last = FileSheetId(lastNumber);
    // One missing end is enough to make the whole reference a deleted one.
    if (first < 1 || last < 1)
        return DeletedSheetItem();
    return AddRefBySheetIds(-1, first, last);
}

std::int32_t TXLSExternSheet::FileSheetId(std::int32_t number) const
{
    if (number < 0)
        return 0;
    // Without a table of the file's sheets, the number is taken as a place in the present sheet
    // order, which the handler counts from 1: number 0 asks for sheet 1. With a table, a number
    // past its end gives 0, no sheet.
    if (fileSheets_.empty()) {
        const std::int32_t id = handlers_.sheetIdAt ? handlers_.sheetIdAt(number + 1) : 0;
        return std::max(id, 0);
    }
    return static_cast<std::size_t>(number) < fileSheets_.size() ? fileSheets_[static_cast<std::size_t>(number)]
                                                                 : 0;
}

// Makes an entry without sheets: 0xFFFF for a deleted sheet, 0xFFFE for the whole book. Unforced
// calls share one item for each kind through the keys "#REF" and "#BOOK". A forced entry is not
// entered in keys_, so later unforced calls do not find it.
std::int32_t TXLSExternSheet::AddSheetless(std::int32_t forcedNumber, std::int32_t supBook,
                                           std::uint16_t sheetless)
{
    std::int32_t number;
    if (forcedNumber >= 1) {
        number = forcedNumber;
        lastItem_ = std::max(lastItem_, number);
    } else {
        const std::u16string key = sheetless == 0xFFFF ? u"#REF" : u"#BOOK";
        if (auto it = keys_.find(key); it != keys_.end())
            return it->second;
        number = NextItemNumber();
        keys_[key] = number;
    }
    Item item;
    item.supBook = supBook;
    item.sheetless = sheetless;
    items_[number] = item;
    return number;
}

std::int32_t TXLSExternSheet::DeletedSheetItem()
{
    return AddSheetless(-1, supBook_.GetSelfIndex(), 0xFFFF);
}

std::int32_t TXLSExternSheet::WholeBookItem()
{
    return AddSheetless(-1, supBook_.GetSelfIndex(), 0xFFFE);
}

bool TXLSExternSheet::IsDeletedSheet(std::int32_t item) const
{
    const Item* p = Find(item);
    return p && p->sheetless == 0xFFFF;
}

bool TXLSExternSheet::IsWholeBook(std::int32_t item) const
{
    const Item* p = Find(item);
    return p && p->sheetless == 0xFFFE;
}

std::int32_t TXLSExternSheet::AddInItem()
{
    const std::int32_t book = supBook_.AddInIndex();
    // The entry goes through the key lookup of AddEntry, so asking again returns the same number.
    return book < 0 ? -1 : AddEntry(-1, book, 0xFFFF, 0xFFFF);
}

bool TXLSExternSheet::IsOtherBook(std::int32_t item) const
{
    const Item* p = Find(item);
    return p && p->otherBook;
}

std::int32_t TXLSExternSheet::GetNameSheetRef(std::int32_t nameId)
{
    const std::int32_t sheet = handlers_.nameScope ? handlers_.nameScope(nameId) : -1;
    // A scope below 1 names no sheet, so the name needs no sheet reference and the result is -1.
    if (sheet < 1)
        return -1;
    return AddRefBySheetIds(-1, sheet, sheet);
}

// Assigns table places afresh. Items not in use, and those with a sheet that can no longer be
// found, get no place and keep externIndex -1. The others get 1-based places in item order, and
// index_ leads from a place back to the item number.
void TXLSExternSheet::Rebuild()
{
    index_.clear();
    for (auto& [number, item] : items_) {
        item.externIndex = item.firstPosition = item.lastPosition = -1;
        if (item.used < 1)
            continue;
        // The values here are one above what is written, as BuildRecord subtracts 1 from each:
        // 0xFFFF is held as 0x10000 and comes out as 0xFFFF again.
        if (item.otherBook || item.sheetless) {
            // another book's sheets stay as read; a sheetless entry writes its marker
            item.firstPosition = item.sheetless ? item.sheetless + 1 : item.firstSheet;
            item.lastPosition = item.sheetless ? item.sheetless + 1 : item.lastSheet;
            index_.push_back(number);
            item.externIndex = static_cast<std::int32_t>(index_.size());
            continue;
        }
        std::int32_t first = GetSheetPosition(item.firstSheet);
        std::int32_t last = item.lastSheet == item.firstSheet ? first : GetSheetPosition(item.lastSheet);
        if (first < 1 || last < 1)
            continue;
        // Ids are ordered but positions need not be after sheets were moved: ids 1 and 3 at
        // positions 4 and 2 give the range 2 to 4.
        item.firstPosition = std::min(first, last);
        item.lastPosition = std::max(first, last);
        index_.push_back(number);
        item.externIndex = static_cast<std::int32_t>(index_.size());
    }
}

const TXLSExternSheet::Item* TXLSExternSheet::Find(std::int32_t item) const
{
    auto it = items_.find(item);
    return it == items_.end() ? nullptr : &it->second;
}

std::int32_t TXLSExternSheet::GetExternIndex(std::int32_t item) const
{
    const Item* p = Find(item);
    return p ? p->externIndex : -1;
}

// Gives the sheets as 1-based positions looked up now, so it does not depend on the last Rebuild.
// Sheets of another book are returned as stored. On failure the output values may already have
// been changed.
int TXLSExternSheet::GetSheetRange(std::int32_t item, std::int32_t& supBook, std::int32_t& first,
                                   std::int32_t& last) const
{
    const Item* p = Find(item);
    if (!p)
        return xlsFail;
    supBook = p->supBook;
    if (p->otherBook) {
        first = p->firstSheet;
        last = p->lastSheet;
        return xlsOK;
    }
    first = GetSheetPosition(p->firstSheet);
    last = GetSheetPosition(p->lastSheet);
    if (first < 1 || last < 1)
        return xlsFail;
    if (first > last)
        std::swap(first, last);
    return xlsOK;
}

int TXLSExternSheet::GetSheetRangeByIndex(std::int32_t index, std::int32_t& supBook, std::int32_t& first,
                                          std::int32_t& last) const
{
    // The index is a place from the last Rebuild, counted from 1.
    if (index < 1 || index > IndexCount())
        return xlsFail;
    return GetSheetRange(index_[index - 1], supBook, first, last);
}

// Returns the stored values without any lookup: for the own book these are sheet ids, not
// positions as GetSheetRange gives.
int TXLSExternSheet::GetEntry(std::int32_t item, std::int32_t& supBook, std::int32_t& first,
                              std::int32_t& last) const
{
    const Item* p = Find(item);
    if (!p)
        return xlsFail;
    supBook = p->supBook;
    first = p->firstSheet;
    last = p->lastSheet;
    return xlsOK;
}

namespace {

// A path of another workbook as SUPBOOK encodes it, for display: the control characters that stand
// for the root, a separator or the parent folder become "/" and "../".
std::u16string DecodedPath(const std::u16string& encoded)
{
    std::u16string path;
    // Control characters not listed here are dropped: 1, "a", 3, "b.xls" becomes "a/b.xls".
    for (char16_t c : encoded) {
        if (c == 2 || c == 3)
            path += u'/';
        else if (c == 4)
            path += u"../";
        else if (c >= 0x20)
            path += c;
    }
    return path;
}

} // namespace

int TXLSExternSheet::GetSheetRefText(std::int32_t item, std::u16string& text) const
{
    // Asked first, because an entry for a deleted sheet has no sheets to look up.
    if (IsDeletedSheet(item)) {
        text = u"#REF";
        return xlsOK;
    }
    if (const Item* p = Find(item); p && p->otherBook) {
        const TXLSSupBookItem* book = supBook_.Item(p->supBook);
        if (!book || book->addIn)
            return xlsFail;
        // A stored number past the book's sheet list, or 0, which wraps to a huge index, leaves
        // the sheet name empty. Only the first sheet of a span is named.
        const auto sheet = static_cast<std::size_t>(p->firstSheet - 1);
        text = u"'[" + DecodedPath(book->fileName) + u"]" +
               (sheet < book->sheetNames.size() ? book->sheetNames[sheet] : std::u16string()) + u"'";
        return xlsOK;
    }
    std::int32_t supBook, first, last;
    if (GetSheetRange(item, supBook, first, last) != 1)
        return xlsFail;
    const std::u16string a = GetSheetName(first);
    const std::u16string b = GetSheetName(last);
    if (a.empty() || b.empty())
        return xlsFail;
    // an apostrophe inside a quoted sheet name is doubled
    const auto quoted = [](const std::u16string& name) {
        std::u16string q = u"'";
        for (char16_t c : name)
            q += c == u'\'' ? u"''" : std::u16string(1, c);
        return q + u"'";
    };
    // A sheet named It's gives 'It''s'; a range from A to C gives 'A':'C', each name quoted by
    // itself.
    text = quoted(a);
    if (last != first)
        text += u":" + quoted(b);
    return xlsOK;
}

std::int32_t TXLSExternSheet::GetSheetIdByName(const std::u16string& name) const
{
    // The lookups from here on all allow an unset handler and then answer as if nothing was found:
    // -1 or an empty text.
    return handlers_.sheetIdByName ? handlers_.sheetIdByName(name) : -1;
}

std::int32_t TXLSExternSheet::GetSheetPosition(std::int32_t id) const
{
    return handlers_.sheetPosition ? handlers_.sheetPosition(id) : -1;
}

std::u16string TXLSExternSheet::GetSheetName(std::int32_t position) const
{
    return handlers_.sheetName ? handlers_.sheetName(position) : std::u16string();
}

std::u16string TXLSExternSheet::GetNameText(std::int32_t nameId) const
{
    return handlers_.nameText ? handlers_.nameText(nameId) : std::u16string();
}

std::int32_t TXLSExternSheet::GetNameScope(std::int32_t nameId) const
{
    return handlers_.nameScope ? handlers_.nameScope(nameId) : -1;
}

std::int32_t TXLSExternSheet::GetNameIndex(std::int32_t nameId) const
{
    return handlers_.nameIndex ? handlers_.nameIndex(nameId) : -1;
}

std::int32_t TXLSExternSheet::FindName(const std::u16string& text, std::int32_t sheetId) const
{
    return handlers_.findName ? handlers_.findName(text, sheetId) : -1;
}

std::int32_t TXLSExternSheet::GetSheetCountPlusOne() const
{
    // Without a handler the result is 1, as for a book with no sheets.
    return handlers_.sheetCountPlusOne ? handlers_.sheetCountPlusOne() : 1;
}

std::unique_ptr<TXLSBlob> TXLSExternSheet::BuildRecord() const
{
    // Two bytes of count and six for each entry: three entries make 20 bytes. The entries follow
    // index_, so the place given by GetExternIndex is the entry's place in the record. Positions
    // are written zero-based.
    auto r = biff::record(rid::EXTERNSHEET, 2 + 6 * static_cast<std::uint32_t>(index_.size()));
    r->AddWord(static_cast<std::uint16_t>(index_.size()));
    for (std::int32_t number : index_) {
        const Item& item = items_.at(number);
        r->AddWord(static_cast<std::uint16_t>(item.supBook));
        r->AddWord(static_cast<std::uint16_t>(item.firstPosition - 1));
        r->AddWord(static_cast<std::uint16_t>(item.lastPosition - 1));
    }
    return biff::finish(std::move(r));
}
