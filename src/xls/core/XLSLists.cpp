/*
 * Keeps lists whose entries are reached by index or by text, with a hash leading from the text to
 * the index. In the key list, references are taken and given up through Acquire and Release, which
 * keep usedCount_ in step with the reference counts. BuildWriteMap then numbers the entries to be
 * written, so it has to run after the last change of references and before write indexes are asked
 * for. The object list replaces or appends whole entries, and the string list can also grow to
 * reach a given index.
 */
#include "xls/core/XLSLists.h"

// ---- TXLSKeyList

TXLSKeyList::TXLSKeyList()
{
    entries_.reserve(50);
}

void TXLSKeyList::Clear()
{
    entries_.clear();
    entries_.reserve(50);
    keyIndex_ = std::make_unique<THashInteger>();
    writeMap_.clear();
    usedCount_ = 0;
}

TXLSKeyEntry* TXLSKeyList::Slot(std::int32_t index) const
{
    // Widened to 64 bits so that an extreme index cannot overflow the subtraction. With
    // firstIndex_ 1, index 1 is position 0 and index 0 gives -1, hence nullptr.
    std::int64_t pos = std::int64_t(index) - firstIndex_;
    if (pos < 0 || pos >= std::int64_t(entries_.size()))
        return nullptr;
    return entries_[pos].get();
}

const TXLSKeyEntry* TXLSKeyList::Entry(std::int32_t index) const
{
    return Slot(index);
}

bool TXLSKeyList::IsCounted(std::int32_t index) const
{
    // With firstIndex_ 1 and fixedCount_ 21, index 21 is position 20 and built in, while index 22
    // is counted.
    return Slot(index) && std::int64_t(index) - firstIndex_ >= fixedCount_;
}

void TXLSKeyList::Release(std::int32_t index)
{
    if (!IsCounted(index))
        return;
    TXLSKeyEntry* e = Slot(index);
    // A surplus release is ignored, so usedCount_ cannot be lowered twice for one entry.
    if (e->refCount <= 0)
        return;
    if (--e->refCount == 0)
        --usedCount_;
}

void TXLSKeyList::Acquire(std::int32_t index)
{
    if (!IsCounted(index))
        return;
    if (++Slot(index)->refCount == 1)
        ++usedCount_;
}

std::u16string TXLSKeyList::GetKey(std::int32_t index) const
{
    const TXLSKeyEntry* e = Slot(index);
    return e ? e->key : defaultKey_;
}

std::int32_t TXLSKeyList::GetWriteIndex(std::int32_t index) const
{
    const TXLSKeyEntry* e = Slot(index);
    return e ? e->writeIndex : 0;
}

// Moves one reference from oldIndex to the entry of the key, appending an entry when none is
// found. An entry whose count falls to 0 stays in the list with its key, so a later call can
// revive it and indexes already handed out do not shift.
std::int32_t TXLSKeyList::AddKey(std::int32_t oldIndex, const std::u16string& key)
{
    if (const TXLSKeyEntry* old = Slot(oldIndex); old && old->key == key)
        return oldIndex;
    std::int32_t found = keyIndex_->GetValue(key);
    if (found < 1 || !Slot(found)) {
        auto e = std::make_unique<TXLSKeyEntry>();
        e->key = key;
        std::int32_t index = firstIndex_ + static_cast<std::int32_t>(entries_.size());
        e->position = static_cast<std::int32_t>(entries_.size());
        entries_.push_back(std::move(e));
        keyIndex_->SetValue(key, index);
        Acquire(index);
        Release(oldIndex);
        return index;
    }
    Release(oldIndex);
    Acquire(found);
    return found;
}

// Foretells the effect of AddKey without changing anything. With 10 entries in use a new key makes
// 11, but if the old entry had refCount 1, its release brings the number back to 10.
bool TXLSKeyList::AddKeyGrows(std::int32_t oldIndex, const std::u16string& key) const
{
    const TXLSKeyEntry* old = Slot(oldIndex);
    if (old && old->key == key)
        return false;
    const std::int32_t found = keyIndex_->GetValue(key);
    if (const TXLSKeyEntry* e = found >= 1 ? Slot(found) : nullptr;
        e && (!IsCounted(found) || e->refCount > 0))
        return false;
    // An old entry that only this reference held is freed by the move.
    return !(old && IsCounted(oldIndex) && old->refCount == 1);
}

void TXLSKeyList::SetKey(std::int32_t index, const std::u16string& key)
{
    // Indexes come from 16-bit record fields; anything far beyond is not a list index.
    std::int64_t pos = std::int64_t(index) - firstIndex_;
    if (pos < 0 || pos > 0xFFFFF)
        return;
    // Positions passed over by the growth stay null, which Slot reports as nullptr and
    // BuildWriteMap skips.
    if (pos >= std::int64_t(entries_.size()))
        entries_.resize(pos + 1);
    // The replacement starts with a refCount of 0 and is counted again by Acquire below, so the
    // old entry must leave usedCount_ first.
    if (TXLSKeyEntry* old = entries_[pos].get(); old && IsCounted(index) && old->refCount > 0)
        --usedCount_;
    auto e = std::make_unique<TXLSKeyEntry>();
    e->key = key;
    e->position = static_cast<std::int32_t>(pos);
    entries_[pos] = std::move(e);
    keyIndex_->SetValue(key, index);
    Acquire(index);
}

void TXLSKeyList::SetKeyIndex(const std::u16string& key, std::int32_t index)
{
    keyIndex_->SetValue(key, index);
}

void TXLSKeyList::AddRef(std::int32_t index)
{
    Acquire(index);
}

void TXLSKeyList::MoveRef(std::int32_t fromIndex, std::int32_t toIndex)
{
    Release(fromIndex);
    Acquire(toIndex);
}

void TXLSKeyList::ClearRefs()
{
    for (auto& e : entries_)
        if (e)
            e->refCount = 0;
    usedCount_ = 0;
}

void TXLSKeyList::BuildWriteMap()
{
    writeMap_.clear();
    writeMap_.reserve(usedCount_ + fixedCount_);
    for (std::size_t pos = 0; pos < entries_.size(); ++pos) {
        TXLSKeyEntry* e = entries_[pos].get();
        if (!e)
            continue;
        e->position = static_cast<std::int32_t>(pos);
        // Write indexes are 1-based and close the gaps: with fixedCount_ 2 and reference counts 0,
        // 0, 0, 3 the entries get 1, 2, 0 and 3.
        if (std::int64_t(pos) < fixedCount_ || e->refCount > 0) {
            writeMap_.push_back(e);
            e->writeIndex = static_cast<std::int32_t>(writeMap_.size());
        } else {
            e->writeIndex = 0;
        }
    }
    usedCount_ = static_cast<std::int32_t>(writeMap_.size());
}

std::int32_t TXLSKeyList::WrittenIndex(std::int32_t position) const
{
    if (position < 0 || position >= WrittenCount())
        return -1;
    // Position 2 of a map holding the entries at 0, 1 and 3 gives list index 4 when firstIndex_ is
    // 1.
    return firstIndex_ + writeMap_[position]->position;
}

// ---- TXLSObjList

void TXLSObjList::Clear()
{
    entries_.clear();
    keyIndex_ = std::make_unique<THashInteger>();
}

std::int32_t TXLSObjList::Add(std::unique_ptr<TXLSObjEntry> entry)
{
    if (auto* found = static_cast<THashIntEntry*>(keyIndex_->Find(entry->key))) {
        std::int64_t pos = std::int64_t(found->value) - firstIndex_;
        if (pos >= 0 && pos < std::int64_t(entries_.size())) {
            // The earlier object is destroyed here, so pointers GetEntry gave out for this index
            // become invalid.
            entries_[pos] = std::move(entry);
            return found->value;
        }
    }
    std::int32_t index = firstIndex_ + static_cast<std::int32_t>(entries_.size());
    // The key is registered before push_back, which moves the entry away.
    keyIndex_->SetValue(entry->key, index);
    entries_.push_back(std::move(entry));
    return index;
}

TXLSObjEntry* TXLSObjList::GetEntry(std::int32_t index) const
{
    std::int64_t pos = std::int64_t(index) - firstIndex_;
    if (pos < 0 || pos >= std::int64_t(entries_.size()))
        return nullptr;
    return entries_[pos].get();
}

// ---- TXLSStringList

void TXLSStringList::SetCount(std::int32_t n)
{
    if (n >= 0 && n > Count())
        strings_.resize(n);
}

void TXLSStringList::SetString(std::int32_t index, const std::u16string& text)
{
    if (index < 0)
        return;
    // On a list of two strings, index 5 raises the count to 6 and leaves 2 to 4 empty, without
    // registering them in index_.
    SetCount(index + 1);
    // Two slots may hold the same text, so its lookup is dropped only when it names this slot.
    std::u16string& slot = strings_[index];
    // The replaced text no longer names this index.
    if (auto* e = static_cast<THashIntEntry*>(index_.Find(slot)); e && e->value == index && slot != text)
        index_.Remove(slot);
    slot = text;
    index_.SetValue(text, index);
}

std::u16string TXLSStringList::GetString(std::int32_t index) const
{
    if (index < 0 || index >= Count())
        return {};
    return strings_[index];
}

std::int32_t TXLSStringList::AddString(const std::u16string& text)
{
    if (auto* e = static_cast<THashIntEntry*>(index_.Find(text)))
        return e->value;
    std::int32_t index = Count();
    strings_.push_back(text);
    index_.SetValue(text, index);
    return index;
}

std::int32_t TXLSStringList::IndexOf(const std::u16string& text) const
{
    return index_.GetValue(text);
}

bool TXLSStringList::Contains(const std::u16string& text) const
{
    return index_.Contains(text);
}
