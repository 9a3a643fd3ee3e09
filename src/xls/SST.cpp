/*
 * Holds each distinct cell text once, with a reference count and an id from 1 up, and writes the
 * texts as SST, CONTINUE and EXTSST records. AddString finds a text through index_, whose keys are
 * views into the entries themselves, so a text must stay unchanged while it is indexed. Freed ids
 * leave gaps until they are used again; BuildWriteIndex and WriteRecords therefore both number the
 * texts in use from 0, in id order.
 */
#include "SST.h"

#include "RecordIds.h"
#include "XLSHash.h"

std::size_t TXLSStringTable::KeyHash::operator()(std::u16string_view s) const
{
    return THash::HashKey(s);
}

TXLSStringTable::TXLSStringTable()
{
    index_.reserve(8);
}

TXLSStringTable::~TXLSStringTable() = default;

// Id 1 is slot 0 of page 0. An id that was freed can still give its entry, so callers must look at
// refCount to know whether it is in use.
TXLSStringTable::Entry* TXLSStringTable::At(std::int32_t id) const
{
    if (id < 1 || id > highestId_)
        return nullptr;
    return &(*pages_[(id - 1) / pageSize])[(id - 1) % pageSize];
}

std::int32_t TXLSStringTable::AddString(const std::u16string& text)
{
    ++totalRefs_;
    if (auto it = index_.find(text); it != index_.end()) {
        ++At(it->second)->refCount;
        return it->second;
    }
    ++distinct_;
    std::int32_t id;
    if (!freeIds_.empty()) {
        id = freeIds_.back();
        freeIds_.pop_back();
    } else {
        id = highestId_ + 1;
        if (id > AllocatedEntries())
            pages_.push_back(std::make_unique<Page>());
        highestId_ = id;
    }
    Entry* e = At(id);
    e->text = text;
    e->refCount = 1;
    e->sstIndex = -1;
    index_.emplace(std::u16string_view(e->text), id);
    return id;
}

void TXLSStringTable::Release(std::int32_t id)
{
    Entry* e = At(id);
    // An id no longer in use holds no reference to give back.
    if (!e || e->refCount <= 0)
        return;
    --totalRefs_;
    if (--e->refCount > 0)
        return;
    --distinct_;
    // Before the text is cleared, as the key in index_ is a view of it.
    index_.erase(std::u16string_view(e->text));
    e->text.clear();
    e->text.shrink_to_fit();
    e->sstIndex = -1;
    // highestId_ falls by one and only from an id in use, so the ids in freeIds_ stay at or below
    // it and remain valid for At.
    if (id == highestId_) {
        --highestId_;
        while (AllocatedEntries() >= highestId_ + 150)
            pages_.pop_back();
    } else {
        freeIds_.push_back(id);
    }
}

void TXLSStringTable::Reassign(std::int32_t oldId, std::int32_t newId)
{
    if (oldId > 0)
        Release(oldId);
    if (newId >= 1) {
        if (Entry* e = At(newId); e && e->refCount > 0) {
            ++e->refCount;
            ++totalRefs_;
        }
    }
}

std::u16string TXLSStringTable::GetString(std::int32_t id) const
{
    const Entry* e = At(id);
    return e ? e->text : std::u16string();
}

std::int32_t TXLSStringTable::GetRefCount(std::int32_t id) const
{
    const Entry* e = At(id);
    return e ? e->refCount : 0;
}

std::int32_t TXLSStringTable::GetWriteIndex(std::int32_t id) const
{
    const Entry* e = At(id);
    return e && e->refCount > 0 ? e->sstIndex : -1;
}

// With ids 1 and 3 in use and 2 free, the indexes are 0, -1 and 1. String cells are written with
// these numbers.
void TXLSStringTable::BuildWriteIndex()
{
    std::int32_t n = 0;
    for (std::int32_t id = 1; id <= highestId_; ++id) {
        Entry* e = At(id);
        e->sstIndex = e->refCount > 0 ? n++ : -1;
    }
}

namespace {

bool IsHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c < 0xDC00;
}

// A cell text holds at most 32767 characters; longer texts are cut, never inside a surrogate pair.
std::uint32_t WrittenLength(const std::u16string& s)
{
    constexpr std::uint32_t most = 32767;
    if (s.size() <= most)
        return static_cast<std::uint32_t>(s.size());
    // If unit 32767 is the first half of a pair, the cut moves back to 32766.
    return IsHighSurrogate(s[most - 1]) ? most - 1 : most;
}

// Units of text[from..] that fit into room bytes at 2 bytes each, never ending between the two
// halves of a surrogate pair.
std::uint32_t UnitsThatFit(const std::u16string& text, std::uint32_t len, std::uint32_t from, std::uint32_t room)
{
    std::uint32_t n = std::min<std::uint32_t>(room / 2, len - from);
    if (n > 0 && from + n < len && IsHighSurrogate(text[from + n - 1]))
        --n;
    return n;
}

} // namespace

// p follows the absolute stream position, while rec->GetLength() gives the offset in the current
// record; EXTSST stores both for the first string of each bucket. An empty table writes nothing.
int TXLSStringTable::WriteRecords(TXLSBlobList& list, std::uint32_t streamPosition)
{
    if (distinct_ <= 0)
        return 1;
    const std::uint32_t limit = std::uint32_t(maxData_) + 4; // largest record with its header
    std::uint32_t p = streamPosition;
    std::unique_ptr<TXLSRecord> rec;
    bool first = true;

    std::vector<std::unique_ptr<TXLSRecord>> ext;
    ext.push_back(std::make_unique<TXLSRecord>(rid::EXTSST));
    ext.back()->AddWord(extSstBucket_);

    auto open = [&]() {
        if (first) {
            rec = std::make_unique<TXLSRecord>(rid::SST, maxData_);
            rec->AddDWord(static_cast<std::uint32_t>(totalRefs_));
            rec->AddDWord(static_cast<std::uint32_t>(distinct_));
            // 4 bytes of header and two counts of 4; a CONTINUE adds its header alone.
            p += 12;
            first = false;
        } else {
            rec = std::make_unique<TXLSRecord>(rid::CONTINUE, maxData_);
            p += 4;
        }
    };
    auto close = [&]() {
        rec->Finish();
        list.AppendBlob(*rec);
        rec.reset();
    };
    auto addExt = [&](std::uint32_t offsetInRecord) {
        if (ext.back()->GetLength() + 8 > limit)
            ext.push_back(std::make_unique<TXLSRecord>(rid::CONTINUE));
        ext.back()->AddDWord(p);
        ext.back()->AddWord(static_cast<std::uint16_t>(offsetInRecord));
        ext.back()->AddWord(0);
    };
    auto addUnits = [&](const std::u16string& s, std::uint32_t from, std::uint32_t n) {
        rec->AddWideString(std::u16string_view(s).substr(from, n));
        p += 2 * n;
    };

    std::int32_t n = 0;
    for (std::int32_t id = 1; id <= highestId_; ++id) {
        Entry* e = At(id);
        if (e->refCount <= 0)
            continue;
        const std::u16string& s = e->text;
        const std::uint32_t len = WrittenLength(s);
        if (!rec)
            open();
        // Where the first piece goes: whole, or header plus at least one whole character.
        std::uint32_t units = 0;
        // The 3 bytes of length and option are not parted from the first character. Ten characters
        // need 3 + 20 = 23 bytes to go whole; with 5 or 6 free bytes one unit fits, but a
        // surrogate pair needs 7 and so moves to a new record.
        for (;;) {
            std::uint32_t free = limit - rec->GetLength();
            if (free >= 3 + 2 * len) {
                units = len;
                break;
            }
            if (free >= 5) {
                units = UnitsThatFit(s, len, 0, free - 3);
                if (units > 0)
                    break;
            }
            close();
            open();
        }
        // Taken after the loop, which may have opened a new record and moved p.
        if (n % extSstBucket_ == 0)
            addExt(rec->GetLength());
        rec->AddWord(static_cast<std::uint16_t>(len));
        rec->AddByte(1);
        p += 3;
        addUnits(s, 0, units);
        std::uint32_t done = units;
        while (done < len) {
            close();
            open();
            // Text running on in a CONTINUE repeats the option byte, 1 for 16-bit characters,
            // before its next units.
            rec->AddByte(1);
            p += 1;
            std::uint32_t k = UnitsThatFit(s, len, done, limit - rec->GetLength());
            addUnits(s, done, k);
            done += k;
        }
        e->sstIndex = n++;
    }
    if (rec && rec->GetLength() > 4)
        close();
    for (auto& r : ext)
        list.AppendBlob(r->Finish());
    return 1;
}
