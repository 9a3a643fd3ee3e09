#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Chained hash tables keyed by wide strings, and sparse arrays keyed by the decimal text of an index.

class THashEntry {
public:
    virtual ~THashEntry() = default;
    THashEntry* next = nullptr;
    std::uint32_t hash = 0;
    std::u16string key;
};

class THashStringEntry : public THashEntry {
public:
    std::string value;
};

class THashWideStringEntry : public THashEntry {
public:
    std::u16string value;
};

class THashIntegerEntry : public THashEntry {
public:
    std::int32_t value = 0;
};

class THashIntEntry : public THashEntry {
public:
    std::int32_t value = 0;
};

class THashBoolEntry : public THashEntry {
public:
    bool value = false;
};

// Base of objects kept in the object tables.
class TXLSObject {
public:
    virtual ~TXLSObject() = default;
};

class THashObjectEntry : public THashEntry {
public:
    ~THashObjectEntry() override;
    bool ownsObject = false;
    TXLSObject* object = nullptr;
};

class THash {
public:
    THash();
    virtual ~THash();
    THash(const THash&) = delete;
    THash& operator=(const THash&) = delete;

    static std::uint32_t HashKey(std::u16string_view key);

    bool Contains(std::u16string_view key) const { return Find(key) != nullptr; }
    THashEntry* Find(std::u16string_view key) const;
    THashEntry* FindOrAdd(std::u16string_view key);
    void Remove(std::u16string_view key);
    void Grow(int shift);
    // Every key as 8-bit text, in bucket order, newest first within a bucket.
    std::vector<std::string> GetKeys() const;

    std::int32_t Count() const { return count_; }
    std::uint32_t BucketCount() const { return mask_ + 1; }
    // Visits every entry in bucket and chain order.
    template <class F> void ForEach(F f) const
    {
        for (THashEntry* head : buckets_)
            for (THashEntry* e = head; e; e = e->next)
                f(e);
    }

protected:
    // The entry factory: a new, zeroed entry of the table's own entry class.
    virtual THashEntry* CreateEntry();

private:
    std::vector<THashEntry*> buckets_;
    std::uint32_t mask_ = 7;
    std::int32_t count_ = 0;
    std::int32_t growthLimit_ = -1;
};

class THashString : public THash {
public:
    std::string GetValue(std::u16string_view key) const;
    void SetValue(std::u16string_view key, const std::string& text);

protected:
    THashEntry* CreateEntry() override { return new THashStringEntry; }
};

class THashInteger : public THash {
public:
    std::int32_t GetValue(std::u16string_view key) const;
    void SetValue(std::u16string_view key, std::int32_t value);

protected:
    THashEntry* CreateEntry() override { return new THashIntEntry; }
};

class THashBool : public THash {
public:
    void SetValue(std::u16string_view key, bool flag);

protected:
    THashEntry* CreateEntry() override { return new THashBoolEntry; }
};

class THashObject : public THash {
public:
    explicit THashObject(bool ownsObjects = true) : ownsObjects_(ownsObjects) {}
    TXLSObject* GetObject(std::u16string_view key) const;
    // An object already stored under the key is freed first when its entry owns it.
    void SetObject(std::u16string_view key, TXLSObject* object);
    bool OwnsObjects() const { return ownsObjects_; }
    // Affects only entries created afterwards.
    void SetOwnsObjects(bool owns) { ownsObjects_ = owns; }

protected:
    THashEntry* CreateEntry() override;

private:
    bool ownsObjects_;
};

// The key of an index-keyed array: the index in decimal.
std::u16string IndexKey(std::int32_t index);

class TIntegerArray : public THash {
public:
    std::int32_t GetItem(std::int32_t index) const; // -1 when never set
    void SetItem(std::int32_t index, std::int32_t value);
    void Delete(std::int32_t index);

protected:
    THashEntry* CreateEntry() override { return new THashIntegerEntry; }
};

class TWideStringArray : public THash {
public:
    std::u16string GetItem(std::int32_t index) const;
    void SetItem(std::int32_t index, const std::u16string& value);

protected:
    THashEntry* CreateEntry() override { return new THashWideStringEntry; }
};

class TBoolArray : public THash {
public:
    bool GetItem(std::int32_t index) const;
    void SetItem(std::int32_t index, bool value);

protected:
    THashEntry* CreateEntry() override { return new THashBoolEntry; }
};

class TObjectArray : public THashObject {
public:
    explicit TObjectArray(bool owns = true) : THashObject(owns) {}
    TXLSObject* GetItem(std::int32_t index) const;
    void SetItem(std::int32_t index, TXLSObject* object);
    bool Contains(std::int32_t index) const;
    void Delete(std::int32_t index);
};
