#include "xls/formula/ExternSheet.h"

#include "xls/records/RecordIds.h"
#include "xls/write/BiffWrite.h"

#include <algorithm>

namespace {

std::u16string decimal(std::int32_t v)
{
    std::u16string out;
    for (char c : std::to_string(v))
        out += static_cast<char16_t>(c);
    return out;
}

} // namespace

void TXLSSupBook::AddSelf()
{
    TXLSSupBookItem item;
    item.self = true;
    selfIndex_ = static_cast<std::int32_t>(items_.size());
    items_.push_back(item);
}

void TXLSSupBook::WriteRecords(TXLSBlobList& list, std::uint16_t sheetCount)
{
    if (items_.empty())
        AddSelf();
    for (const TXLSSupBookItem& item : items_) {
        auto r = biff::record(rid::SUPBOOK);
        if (item.self) {
            r->AddWord(sheetCount);
            r->AddWord(0x0401);
        } else if (item.addIn) {
            r->AddWord(1);
            r->AddWord(0x3A01);
        } else {
            r->AddWord(static_cast<std::uint16_t>(item.sheetNames.size()));
            biff::addText(*r, item.fileName, BiffVersion::Biff8);
            for (const std::u16string& name : item.sheetNames)
                biff::addText(*r, name, BiffVersion::Biff8);
        }
        list.AddBlob(biff::finish(std::move(r)));
        if (item.addIn) {
            auto n = biff::record(0x0023);
            n->AddWord(0);
            n->AddWord(0);
            n->AddWord(0);
            const std::u16string name = item.addInName.substr(0, 255);
            n->AddByte(static_cast<std::uint8_t>(name.size()));
            n->AddByte(1);
            n->AddWideString(name);
            n->AddWord(2);
            n->AddByte(0x1C);
            n->AddByte(0x17);
            list.AddBlob(biff::finish(std::move(n)));
        }
    }
}

TXLSExternSheet::TXLSExternSheet(TXLSExternHandlers handlers) : handlers_(std::move(handlers)) {}

std::int32_t TXLSExternSheet::GetRefBySheetNames(const std::u16string& firstName,
                                                 const std::u16string& lastName)
{
    const std::int32_t first = GetSheetIdByName(firstName);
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
    if (firstId > lastId)
        std::swap(firstId, lastId);
    const std::u16string key = decimal(firstId) + u":" + decimal(lastId);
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

std::int32_t TXLSExternSheet::GetNameSheetRef(std::int32_t nameId)
{
    const std::int32_t sheet = handlers_.nameScope ? handlers_.nameScope(nameId) : -1;
    if (sheet < 1)
        return -1;
    return AddRefBySheetIds(-1, sheet, sheet);
}

void TXLSExternSheet::Rebuild()
{
    index_.clear();
    for (auto& [number, item] : items_) {
        item.externIndex = item.firstPosition = item.lastPosition = -1;
        if (item.used < 1)
            continue;
        std::int32_t first = GetSheetPosition(item.firstSheet);
        std::int32_t last = item.lastSheet == item.firstSheet ? first : GetSheetPosition(item.lastSheet);
        if (first < 1 || last < 1)
            continue;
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

int TXLSExternSheet::GetSheetRange(std::int32_t item, std::int32_t& supBook, std::int32_t& first,
                                   std::int32_t& last) const
{
    const Item* p = Find(item);
    if (!p)
        return -1;
    supBook = p->supBook;
    first = GetSheetPosition(p->firstSheet);
    last = GetSheetPosition(p->lastSheet);
    if (first < 1 || last < 1)
        return -1;
    if (first > last)
        std::swap(first, last);
    return 1;
}

int TXLSExternSheet::GetSheetRangeByIndex(std::int32_t index, std::int32_t& supBook, std::int32_t& first,
                                          std::int32_t& last) const
{
    if (index < 1 || index > IndexCount())
        return -1;
    return GetSheetRange(index_[index - 1], supBook, first, last);
}

int TXLSExternSheet::GetEntry(std::int32_t item, std::int32_t& supBook, std::int32_t& first,
                              std::int32_t& last) const
{
    const Item* p = Find(item);
    if (!p)
        return -1;
    supBook = p->supBook;
    first = p->firstSheet;
    last = p->lastSheet;
    return 1;
}

int TXLSExternSheet::GetSheetRefText(std::int32_t item, std::u16string& text) const
{
    std::int32_t supBook, first, last;
    if (GetSheetRange(item, supBook, first, last) != 1)
        return -1;
    const std::u16string a = GetSheetName(first);
    const std::u16string b = GetSheetName(last);
    if (a.empty() || b.empty())
        return -1;
    text = u"'" + a + u"'";
    if (last != first)
        text += u":'" + b + u"'";
    return 1;
}

std::int32_t TXLSExternSheet::GetSheetIdByName(const std::u16string& name) const
{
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
    return handlers_.sheetCountPlusOne ? handlers_.sheetCountPlusOne() : 1;
}

std::unique_ptr<TXLSBlob> TXLSExternSheet::BuildRecord() const
{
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
