/*
 * Keeps values in a chained hash table that doubles as it fills, with typed tables and sparse
 * arrays built on top. Lookups and insertions run through Find and FindOrAdd of the base class;
 * the derived classes supply CreateEntry, and their casts rely on it making the matching entry
 * class. The arrays turn an index into decimal text and use that as the key. The table owns its
 * entries, while each object entry carries its own flag for owning its object.
 */
#include "xls/core/XLSHash.h"

#include "xls/core/XLSCodePage.h"

THashObjectEntry::~THashObjectEntry()
{
    if (ownsObject)
        delete object;
}

// Must agree with the initial mask_ of 7. The bucket count stays a power of two, because hash &
// mask_ picks the bucket.
THash::THash() : buckets_(8, nullptr) {}

THash::~THash()
{
    for (THashEntry* head : buckets_) {
        while (head) {
            THashEntry* next = head->next;
            delete head;
            head = next;
        }
    }
}

std::uint32_t THash::HashKey(std::u16string_view key)
{
    std::uint32_t h = 0;
    for (char16_t c : key)
        h = h * 33 + c;
    // The mask keeps only low bits, so higher ones are folded into them. "A" gives 65 + 2 = 67,
    // which is bucket 3 of 8.
    return h + (h >> 5);
}

THashEntry* THash::CreateEntry()
{
    return new THashEntry;
}

THashEntry* THash::Find(std::u16string_view key) const
{
    std::uint32_t h = HashKey(key);
    // Comparing the stored hash first spares most string comparisons; the key still decides, as
    // different keys can share a hash.
    for (THashEntry* e = buckets_[h & mask_]; e; e = e->next)
        if (e->hash == h && e->key == key)
            return e;
    return nullptr;
}

THashEntry* THash::FindOrAdd(std::u16string_view key)
{
    // With 8 buckets and 8 entries the next call grows to 16, even if its key exists. This must
    // come before head is taken, since resizing the vector would leave that reference dangling.
    if (static_cast<std::uint32_t>(count_) > mask_)
        Grow(1);
    std::uint32_t h = HashKey(key);
    THashEntry*& head = buckets_[h & mask_];
    for (THashEntry* e = head; e; e = e->next)
        if (e->hash == h && e->key == key)
            return e;
    THashEntry* e = CreateEntry();
    e->hash = h;
    e->key = key;
    e->next = head;
    head = e;
    ++count_;
    return e;
}

void THash::Remove(std::u16string_view key)
{
    std::uint32_t h = HashKey(key);
    // link is the pointer that leads to the entry, either the bucket head or the previous next, so
    // the first entry needs no special case. An absent key changes nothing.
    for (THashEntry** link = &buckets_[h & mask_]; *link; link = &(*link)->next) {
        THashEntry* e = *link;
        if (e->hash == h && e->key == key) {
            *link = e->next;
            --count_;
            delete e;
            return;
        }
    }
}

void THash::Grow(int shift)
{
    std::uint64_t oldCount = std::uint64_t(mask_) + 1;
    std::uint64_t newCount = oldCount << shift;
    // Past 2^31 buckets the table keeps its size and the chains grow longer.
    if (shift <= 0 || newCount > (std::uint64_t(1) << 31))
        return;
    if (growthLimit_ != -1 && std::uint64_t(growthLimit_) < newCount)
        return;
    buckets_.resize(newCount, nullptr);
    mask_ = static_cast<std::uint32_t>(newCount - 1);
    // Walking the old buckets is enough: a moved entry always lands at or above oldCount. Going
    // from 8 to 16, hash 67 stays in bucket 3 and hash 75 moves from 3 to 11.
    for (std::uint64_t b = 0; b < oldCount; ++b) {
        THashEntry** link = &buckets_[b];
        while (*link) {
            THashEntry* e = *link;
            std::uint32_t target = e->hash & mask_;
            if (target != b) {
                *link = e->next;
                e->next = buckets_[target];
                buckets_[target] = e;
            } else {
                // Advances only past an entry that stays; after a move *link is already the next
                // one to check.
                link = &e->next;
            }
        }
    }
}

std::vector<std::string> THash::GetKeys() const
{
    std::vector<std::string> keys;
    keys.reserve(count_);
    // Converted in the code page in force, so different keys can come out as the same text once
    // characters turn into '?'.
    ForEach([&](const THashEntry* e) { keys.push_back(WideToAnsi(e->key)); });
    return keys;
}

std::string THashString::GetValue(std::u16string_view key) const
{
    // A missing key reads like a stored empty text; Contains tells them apart.
    auto* e = static_cast<THashStringEntry*>(Find(key));
    return e ? e->value : std::string();
}

void THashString::SetValue(std::u16string_view key, const std::string& text)
{
    static_cast<THashStringEntry*>(FindOrAdd(key))->value = text;
}

std::int32_t THashInteger::GetValue(std::u16string_view key) const
{
    auto* e = static_cast<THashIntEntry*>(Find(key));
    return e ? e->value : 0;
}

void THashInteger::SetValue(std::u16string_view key, std::int32_t value)
{
    static_cast<THashIntEntry*>(FindOrAdd(key))->value = value;
}

void THashBool::SetValue(std::u16string_view key, bool flag)
{
    static_cast<THashBoolEntry*>(FindOrAdd(key))->value = flag;
}

THashEntry* THashObject::CreateEntry()
{
    auto* e = new THashObjectEntry;
    e->ownsObject = ownsObjects_;
    return e;
}

TXLSObject* THashObject::GetObject(std::u16string_view key) const
{
    auto* e = static_cast<THashObjectEntry*>(Find(key));
    return e ? e->object : nullptr;
}

// Storing null keeps the key with no object. In an owning table an object must not stand under two
// keys, or it would be deleted twice.
void THashObject::SetObject(std::u16string_view key, TXLSObject* object)
{
    auto* e = static_cast<THashObjectEntry*>(FindOrAdd(key));
    // Without this, storing the same object again would delete it and keep a dangling pointer.
    if (e->object == object)
        return;
    if (e->ownsObject)
        delete e->object;
    e->object = object;
}

std::u16string IndexKey(std::int32_t index)
{
    std::string s = std::to_string(index);
    return std::u16string(s.begin(), s.end());
}

std::int32_t TIntegerArray::GetItem(std::int32_t index) const
{
    auto* e = static_cast<THashIntegerEntry*>(Find(IndexKey(index)));
    return e ? e->value : -1;
}

void TIntegerArray::SetItem(std::int32_t index, std::int32_t value)
{
    static_cast<THashIntegerEntry*>(FindOrAdd(IndexKey(index)))->value = value;
}

void TIntegerArray::Delete(std::int32_t index)
{
    // Other indexes do not shift; this one reads as -1 again.
    Remove(IndexKey(index));
}

std::u16string TWideStringArray::GetItem(std::int32_t index) const
{
    auto* e = static_cast<THashWideStringEntry*>(Find(IndexKey(index)));
    return e ? e->value : std::u16string();
}

void TWideStringArray::SetItem(std::int32_t index, const std::u16string& value)
{
    static_cast<THashWideStringEntry*>(FindOrAdd(IndexKey(index)))->value = value;
}

bool TBoolArray::GetItem(std::int32_t index) const
{
    auto* e = static_cast<THashBoolEntry*>(Find(IndexKey(index)));
    return e && e->value;
}

void TBoolArray::SetItem(std::int32_t index, bool value)
{
    static_cast<THashBoolEntry*>(FindOrAdd(IndexKey(index)))->value = value;
}

TXLSObject* TObjectArray::GetItem(std::int32_t index) const
{
    return GetObject(IndexKey(index));
}

void TObjectArray::SetItem(std::int32_t index, TXLSObject* object)
{
    SetObject(IndexKey(index), object);
}

bool TObjectArray::Contains(std::int32_t index) const
{
    // Also true for an index whose stored object is null, which GetItem cannot tell from one never
    // set.
    return THash::Contains(IndexKey(index));
}

void TObjectArray::Delete(std::int32_t index)
{
    // Deletes the object too when its entry owns it.
    Remove(IndexKey(index));
}
