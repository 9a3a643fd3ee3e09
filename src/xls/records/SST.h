#pragma once

#include "xls/core/XLSBlob.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Units of text[from..len) that fit into room bytes at 2 bytes each, never ending between the two
// halves of a surrogate pair.
std::uint32_t UnitsThatFit(std::u16string_view text, std::uint32_t len, std::uint32_t from,
                           std::uint32_t room);

// The most characters a cell text holds in the file; longer texts are cut when written.
constexpr std::uint32_t cellTextMaxChars = 32767;

// The shared string table: every distinct text of the string cells once, with a reference count,
// under a stable 1-based string id.
class TXLSStringTable {
public:
    TXLSStringTable();
    ~TXLSStringTable();

    // Adds one reference to the text and returns its id.
    std::int32_t AddString(std::u16string_view text);
    // Makes room for that many more distinct texts at once.
    void Reserve(std::size_t texts);
    // Removes one reference; ids outside 1..highest id and ids no longer in use are ignored.
    void Release(std::int32_t id);
    void Reassign(std::int32_t oldId, std::int32_t newId);
    std::u16string GetString(std::int32_t id) const;
    // Its length in UTF-16 units; 0 for ids not in use.
    std::uint32_t GetLength(std::int32_t id) const;
    std::int32_t GetRefCount(std::int32_t id) const;
    // 0-based SST index, -1 for ids not in use or not written (valid after BuildWriteIndex).
    std::int32_t GetWriteIndex(std::int32_t id) const;
    // Numbers the ids in use 0, 1, 2, ... in ascending order. With uses (the number of cell
    // records that refer to each id), only the ids written are numbered, and the next
    // WriteRecords writes those with the totals of the records.
    void BuildWriteIndex(const std::vector<std::uint32_t>* uses = nullptr);
    // Appends SST, its CONTINUE records, EXTSST and its CONTINUE records to the list;
    // streamPosition is the offset in the workbook stream where the SST record begins.
    int WriteRecords(TXLSBlobList& list, std::uint32_t streamPosition);

    // Reads the texts of an SST record and its CONTINUE records (their bodies, in order). Reading stops
    // at the announced count or where the pieces run out; a text cut short there is dropped.
    // Returns the announced number of texts, -1 when the header is short.
    static std::int32_t ReadRecords(const std::vector<TXLSBlob>& pieces, std::vector<std::u16string>& texts);
    // The same, each text handed over as it is read (the view is valid during the call).
    static std::int32_t ReadRecords(const std::vector<TXLSBlob>& pieces,
                                    const std::function<void(std::u16string_view)>& take);

    void SetMaxRecordData(std::uint16_t n) { maxData_ = n < 16 ? 16 : n; }
    std::int32_t HighestId() const { return highestId_; }
    std::int32_t TotalReferences() const { return totalRefs_; }
    std::int32_t DistinctStrings() const { return distinct_; }
    std::int32_t AllocatedEntries() const { return static_cast<std::int32_t>(pages_.size()) * pageSize; }

    static constexpr int pageSize = 100;

private:
    // Texts live in a shared arena of chunks; an entry keeps where its text is.
    struct Entry {
        std::uint32_t chunk = 0;
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
        std::uint32_t hash = 0;
        std::int32_t refCount = 0;
        std::int32_t sstIndex = -1;
    };
    using Page = std::array<Entry, pageSize>;
    struct Chunk {
        std::unique_ptr<char16_t[]> data;
        std::uint32_t size = 0;
        std::uint32_t used = 0;
    };

    Entry* At(std::int32_t id) const;
    std::u16string_view Text(const Entry& e) const;
    void StoreText(Entry& e, std::u16string_view text);
    void Compact();
    // Open-addressing index of ids by text: 0 empty, -1 removed.
    std::int32_t FindId(std::u16string_view text, std::uint32_t hash) const;
    void InsertId(std::int32_t id, std::uint32_t hash);
    void EraseId(std::int32_t id, std::uint32_t hash);
    void Rehash(std::size_t slots);

    std::vector<std::unique_ptr<Page>> pages_;
    std::int32_t highestId_ = 0;
    std::vector<std::int32_t> freeIds_;
    std::int32_t totalRefs_ = 0;
    std::int32_t distinct_ = 0;
    std::vector<Chunk> chunks_;
    std::uint64_t liveUnits_ = 0;
    std::uint64_t deadUnits_ = 0;
    std::vector<std::int32_t> slots_;
    std::size_t usedSlots_ = 0; // ids and removed marks
    std::uint16_t maxData_ = 8224;
    // Set by BuildWriteIndex with uses: the records' count of references and of texts.
    bool chosen_ = false;
    std::int32_t chosenRefs_ = 0;
    std::int32_t chosenTexts_ = 0;
    std::uint16_t extSstBucket_ = 8;
};
