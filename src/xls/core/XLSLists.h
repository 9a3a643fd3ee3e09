#pragma once

#include "xls/core/XLSHash.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Lists of entries identified by a text key, on which the format tables are built.

struct TXLSKeyEntry {
    std::u16string key;
    std::int32_t refCount = 0;
    std::int32_t writeIndex = 0; // 0 = not written
    std::int32_t position = 0;   // 0-based, set by the write map
};

// Entries with reference counts and a write map; the first fixedCount entries are built in:
// never counted, always written.
class TXLSKeyList {
public:
    TXLSKeyList();
    virtual ~TXLSKeyList() = default;

    void Clear();
    void SetFixedCount(std::int32_t n) { fixedCount_ = n; }
    std::int32_t FixedCount() const { return fixedCount_; }
    std::int32_t FirstIndex() const { return firstIndex_; }
    std::int32_t Count() const { return static_cast<std::int32_t>(entries_.size()); }
    std::int32_t UsedCount() const { return usedCount_; }

    std::u16string GetKey(std::int32_t index) const;
    virtual std::int32_t GetWriteIndex(std::int32_t index) const;
    std::int32_t AddKey(std::int32_t oldIndex, const std::u16string& key);
    // Whether AddKey would put one more counted entry in use.
    bool AddKeyGrows(std::int32_t oldIndex, const std::u16string& key) const;
    void SetKey(std::int32_t index, const std::u16string& key);
    void SetKeyIndex(const std::u16string& key, std::int32_t index);
    void AddRef(std::int32_t index);
    void MoveRef(std::int32_t fromIndex, std::int32_t toIndex);
    void ClearRefs();
    void BuildWriteMap();

    // The entry at a list index, nullptr outside the list or in an empty slot.
    const TXLSKeyEntry* Entry(std::int32_t index) const;
    // Entries written, in write order (valid after BuildWriteMap).
    std::int32_t WrittenCount() const { return static_cast<std::int32_t>(writeMap_.size()); }
    // List index of the entry at a write-map position, -1 outside.
    std::int32_t WrittenIndex(std::int32_t position) const;

protected:
    void SetFirstIndex(std::int32_t first) { firstIndex_ = first; }
    void SetDefaultKey(const std::u16string& key) { defaultKey_ = key; }
    const std::u16string& DefaultKey() const { return defaultKey_; }
    TXLSKeyEntry* Slot(std::int32_t index) const;
    bool IsCounted(std::int32_t index) const;
    void Release(std::int32_t index);
    void Acquire(std::int32_t index);

private:
    std::unique_ptr<THashInteger> keyIndex_ = std::make_unique<THashInteger>();
    std::vector<std::unique_ptr<TXLSKeyEntry>> entries_;
    std::u16string defaultKey_;
    std::int32_t firstIndex_ = 1;
    std::int32_t fixedCount_ = 0;
    std::vector<TXLSKeyEntry*> writeMap_;
    std::int32_t usedCount_ = 0;
};

class TXLSObjEntry {
public:
    virtual ~TXLSObjEntry() = default;
    std::u16string key;
};

// Owned entry objects identified by a text key.
class TXLSObjList {
public:
    TXLSObjList() = default;
    virtual ~TXLSObjList() = default;

    void Clear();
    // A registered key replaces the entry at its index.
    std::int32_t Add(std::unique_ptr<TXLSObjEntry> entry);
    TXLSObjEntry* GetEntry(std::int32_t index) const;
    std::int32_t Count() const { return static_cast<std::int32_t>(entries_.size()); }
    std::int32_t FirstIndex() const { return firstIndex_; }

protected:
    void SetFirstIndex(std::int32_t first) { firstIndex_ = first; }

private:
    std::unique_ptr<THashInteger> keyIndex_ = std::make_unique<THashInteger>();
    std::vector<std::unique_ptr<TXLSObjEntry>> entries_;
    std::int32_t firstIndex_ = 1;
};

// Unique strings with 0-based indexes.
class TXLSStringList {
public:
    TXLSStringList() = default;
    virtual ~TXLSStringList() = default;

    virtual void SetString(std::int32_t index, const std::u16string& text);
    virtual std::u16string GetString(std::int32_t index) const;
    virtual std::int32_t AddString(const std::u16string& text);
    std::int32_t IndexOf(const std::u16string& text) const;
    bool Contains(const std::u16string& text) const;
    std::int32_t Count() const { return static_cast<std::int32_t>(strings_.size()); }

protected:
    void SetCount(std::int32_t n);

private:
    std::vector<std::u16string> strings_;
    THashInteger index_;
};
