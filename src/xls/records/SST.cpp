/*
 * Stores cell texts once each under ids from 1, counts their references, and converts them to and
 * from SST records. An id leads to an entry in a page, the entry to its characters in a shared
 * chunk, and a hash table of ids finds a text already stored. Releasing the last reference frees
 * the id for reuse. For writing, BuildWriteIndex first numbers the texts so cell records can refer
 * to them, then WriteRecords emits them in the same order; no text may be added or released
 * between the two. Reading only hands texts to the caller.
 */
#include "xls/records/SST.h"

#include "xls/core/RecordIds.h"
#include "xls/core/XLSCodePage.h"
#include "xls/core/XLSHash.h"
#include "xls/core/XLSResult.h"

#include <algorithm>

namespace {
constexpr std::uint32_t chunkUnits = 1u << 16;

// Spreads the text hash over the slots: texts that differ in their last characters hash to
// neighbouring values, which would make long runs in a linear-probing table.
std::size_t SlotOf(std::uint32_t hash, std::size_t mask)
{
    // The mask keeps only low bits, so the high bits of the product are folded down into them. The
    // slot count must be a power of two for the mask to work.
    std::uint32_t m = hash * 0x9E3779B1u;
    return (m ^ (m >> 15)) & mask;
}
} // namespace

TXLSStringTable::TXLSStringTable()
{
    Rehash(16);
}

TXLSStringTable::~TXLSStringTable() = default;

TXLSStringTable::Entry* TXLSStringTable::At(std::int32_t id) const
{
    // A released id below highestId_ still gives an entry, with a refCount of 0, so code that
    // needs a live text has to check that as well.
    if (id < 1 || id > highestId_)
        return nullptr;
    return &(*pages_[(id - 1) / pageSize])[(id - 1) % pageSize];
}

std::u16string_view TXLSStringTable::Text(const Entry& e) const
{
    if (e.length == 0)
        return {};
    return {chunks_[e.chunk].data.get() + e.offset, e.length};
}

void TXLSStringTable::StoreText(Entry& e, std::u16string_view text)
{
    e.length = static_cast<std::uint32_t>(text.size());
    e.chunk = e.offset = 0;
    if (text.empty())
        return;
    // A text lies in one chunk, never across two, so that Text can return a view. Only the last
    // chunk is filled: with 100 units left, a text of 200 opens a new chunk and the 100 stay
    // unused.
    if (chunks_.empty() || chunks_.back().size - chunks_.back().used < text.size()) {
        Chunk c;
        c.size = std::max<std::uint32_t>(chunkUnits, e.length);
        c.data = std::make_unique_for_overwrite<char16_t[]>(c.size);
        chunks_.push_back(std::move(c));
    }
    Chunk& c = chunks_.back();
    std::copy(text.begin(), text.end(), c.data.get() + c.used);
    e.chunk = static_cast<std::uint32_t>(chunks_.size() - 1);
    e.offset = c.used;
    c.used += e.length;
    liveUnits_ += e.length;
}

// Copies the texts in use into fresh chunks once released texts take more room than live ones.
void TXLSStringTable::Compact()
{
    // The old chunks must live until the loop ends, because the entries still point into them. Ids
    // and hashes don't change, so the slot table stays valid, but a view taken earlier from Text
    // doesn't.
    std::vector<Chunk> old;
    old.swap(chunks_);
    liveUnits_ = deadUnits_ = 0;
    for (std::int32_t id = 1; id <= highestId_; ++id) {
        Entry* e = At(id);
        if (e->refCount <= 0 || e->length == 0)
            continue;
        std::u16string_view text(old[e->chunk].data.get() + e->offset, e->length);
        StoreText(*e, text);
    }
}

std::int32_t TXLSStringTable::FindId(std::u16string_view text, std::uint32_t hash) const
{
    // A slot holds an id, 0 if unused since the last rehash, or -1 after an erase. Only a 0 ends a
    // failed search, and there is always one, since InsertId keeps at least a quarter of the slots
    // at 0.
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = SlotOf(hash, mask);; i = (i + 1) & mask) {
        std::int32_t id = slots_[i];
        if (id == 0)
            return 0;
        if (id > 0) {
            const Entry* e = At(id);
            if (e->hash == hash && Text(*e) == text)
                return id;
        }
    }
}

void TXLSStringTable::InsertId(std::int32_t id, std::uint32_t hash)
{
    // Erased slots count as used here. With 16 slots the 13th one triggers a rehash: it doubles
    // the table when distinct_ is 4 or more, and otherwise keeps the size and just clears out the
    // erased slots.
    if ((usedSlots_ + 1) * 4 > slots_.size() * 3)
        Rehash(std::size_t(distinct_ + 1) * 4 > slots_.size() ? slots_.size() * 2 : slots_.size());
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = SlotOf(hash, mask);
    // An erased slot may be taken, since AddString has already made sure the text isn't in the
    // table.
    while (slots_[i] > 0)
        i = (i + 1) & mask;
    if (slots_[i] == 0)
        ++usedSlots_;
    slots_[i] = id;
}

void TXLSStringTable::EraseId(std::int32_t id, std::uint32_t hash)
{
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = SlotOf(hash, mask); slots_[i] != 0; i = (i + 1) & mask) {
        if (slots_[i] == id) {
            // Not 0, which would end the search early for texts stored further along the same run.
            slots_[i] = -1;
            return;
        }
    }
}

void TXLSStringTable::Rehash(std::size_t slots)
{
    std::vector<std::int32_t> old(slots, 0);
    old.swap(slots_);
    usedSlots_ = 0;
    const std::size_t mask = slots_.size() - 1;
    for (std::int32_t id : old) {
        if (id <= 0)
            continue;
        std::size_t i = SlotOf(At(id)->hash, mask);
        while (slots_[i] != 0)
            i = (i + 1) & mask;
        slots_[i] = id;
        ++usedSlots_;
    }
}

void TXLSStringTable::Reserve(std::size_t texts)
{
    std::size_t slots = slots_.empty() ? 16 : slots_.size();
    // Same three-quarter limit as InsertId: 1000 texts in a fresh table need 2048 slots, because
    // 4000 is more than 3 * 1024.
    while ((usedSlots_ + texts) * 4 > slots * 3)
        slots *= 2;
    if (slots > slots_.size())
        Rehash(slots);
    pages_.reserve(pages_.size() + texts / pageSize + 1);
}

std::int32_t TXLSStringTable::AddString(std::u16string_view text)
{
    ++totalRefs_;
    const std::uint32_t hash = THash::HashKey(text);
    if (std::int32_t found = FindId(text, hash)) {
        ++At(found)->refCount;
        return found;
    }
    ++distinct_;
    std::int32_t id;
    // A released id is taken before a new one. highestId_ drops only when that very id is
    // released, so a listed id never lies above it.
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
    StoreText(*e, text);
    e->hash = hash;
    e->refCount = 1;
    e->sstIndex = -1;
    InsertId(id, hash);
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
    // Needs the hash, so it has to run before the entry is cleared below.
    EraseId(id, e->hash);
    liveUnits_ -= e->length;
    deadUnits_ += e->length;
    *e = Entry();
    if (id == highestId_) {
        --highestId_;
        while (AllocatedEntries() >= highestId_ + 150)
            pages_.pop_back();
    } else {
        freeIds_.push_back(id);
    }
    // 70000 released units against 50000 live ones are compacted, against 90000 they wait, so each
    // copy is smaller than what it frees.
    if (deadUnits_ > chunkUnits && deadUnits_ > liveUnits_)
        Compact();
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
    return e ? std::u16string(Text(*e)) : std::u16string();
}

std::uint32_t TXLSStringTable::GetLength(std::int32_t id) const
{
    const Entry* e = At(id);
    return e ? e->length : 0;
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

void TXLSStringTable::BuildWriteIndex(const std::vector<std::uint32_t>* uses)
{
    std::int32_t n = 0;
    // With a list given, the next WriteRecords writes only the texts it counts. For uses {0, 3, 0,
    // 2} and ids 1 to 3 in use, id 1 gets index 0, id 2 gets -1, id 3 gets 1, and the reference
    // total is 5.
    chosen_ = uses != nullptr;
    chosenRefs_ = 0;
    for (std::int32_t id = 1; id <= highestId_; ++id) {
        Entry* e = At(id);
        std::uint32_t written = 1;
        if (uses)
            written = static_cast<std::size_t>(id) < uses->size() ? (*uses)[static_cast<std::size_t>(id)] : 0;
        e->sstIndex = e->refCount > 0 && written > 0 ? n++ : -1;
        if (e->sstIndex >= 0)
            chosenRefs_ += static_cast<std::int32_t>(written);
    }
    chosenTexts_ = n;
}

namespace {

bool IsHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c < 0xDC00;
}

// A cell text holds at most cellTextMaxChars characters; longer texts are cut, never inside a
// surrogate pair.
std::uint32_t WrittenLength(std::u16string_view s)
{
    constexpr std::uint32_t most = cellTextMaxChars;
    if (s.size() <= most)
        return static_cast<std::uint32_t>(s.size());
    return IsHighSurrogate(s[most - 1]) ? most - 1 : most;
}

} // namespace

std::uint32_t UnitsThatFit(std::u16string_view text, std::uint32_t len, std::uint32_t from,
                           std::uint32_t room)
{
    // room is in bytes: 7 give three units, but two when the third would be the first half of a
    // pair. The result is 0 when only such a half would fit.
    std::uint32_t n = std::min<std::uint32_t>(room / 2, len - from);
    if (n > 0 && from + n < len && IsHighSurrogate(text[from + n - 1]))
        --n;
    return n;
}

int TXLSStringTable::WriteRecords(TXLSBlobList& list, std::uint32_t streamPosition)
{
    // the texts the cell records refer to, when they were counted, else every text in use
    const bool chosen = chosen_;
    // The choice holds for one call; the next one writes every text in use unless BuildWriteIndex
    // is given counts again.
    chosen_ = false;
    const std::int32_t refs = chosen ? chosenRefs_ : totalRefs_;
    const std::int32_t texts = chosen ? chosenTexts_ : distinct_;
    if (texts <= 0)
        return xlsOK;
    const std::uint32_t limit = std::uint32_t(maxData_) + 4; // largest record with its header
    // Stream position of the next byte, moved by hand with every write, because EXTSST entries
    // need the absolute place of a string.
    std::uint32_t p = streamPosition;
    std::unique_ptr<TXLSRecord> rec;
    bool first = true;

    std::vector<std::unique_ptr<TXLSRecord>> ext;
    ext.push_back(std::make_unique<TXLSRecord>(rid::EXTSST));
    ext.back()->AddWord(extSstBucket_);

    auto open = [&]() {
        if (first) {
            rec = std::make_unique<TXLSRecord>(rid::SST, maxData_);
            rec->AddDWord(static_cast<std::uint32_t>(refs));
            rec->AddDWord(static_cast<std::uint32_t>(texts));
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
    auto addUnits = [&](std::u16string_view s, std::uint32_t from, std::uint32_t n) {
        // Lone surrogates become U+FFFD; a pair keeps its two units.
        std::u16string piece(s.substr(from, n));
        // Neighbours are looked up in the whole text, not in the piece. One unit replaces one, so
        // the lengths stay right.
        for (std::uint32_t k = 0; k < n; ++k) {
            const std::size_t i = from + k;
            const bool high = s[i] >= 0xD800 && s[i] < 0xDC00, low = s[i] >= 0xDC00 && s[i] < 0xE000;
            if ((high && !(i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000)) ||
                (low && !(i > 0 && s[i - 1] >= 0xD800 && s[i - 1] < 0xDC00)))
                piece[k] = u'\uFFFD';
        }
        rec->AddWideString(piece);
        p += 2 * n;
    };

    std::int32_t n = 0;
    for (std::int32_t id = 1; id <= highestId_; ++id) {
        Entry* e = At(id);
        if (e->refCount <= 0 || (chosen && e->sstIndex < 0))
            continue;
        const std::u16string_view s = Text(*e);
        const std::uint32_t len = WrittenLength(s);
        if (!rec)
            open();
        // Where the first piece goes: whole, or header plus at least one whole character.
        std::uint32_t units = 0;
        for (;;) {
            std::uint32_t free = limit - rec->GetLength();
            // 3 bytes are the string header. A text of 20 characters with 10 bytes free puts 3
            // units here and the rest in CONTINUE; with under 5 free it starts in a new record, as
            // its header may not stand without a character.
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
        // Has to come after the choice of record and before the string header, while p and the
        // record length still point at the string's start.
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
            // A continued text starts its new record with an option byte, 1 for 16-bit characters,
            // and ReadRecords expects it.
            rec->AddByte(1);
            p += 1;
            std::uint32_t k = UnitsThatFit(s, len, done, limit - rec->GetLength());
            addUnits(s, done, k);
            done += k;
        }
        // Gives the same numbers as BuildWriteIndex, as both walk the ids upwards and skip the
        // same ones.
        e->sstIndex = n++;
    }
    if (rec && rec->GetLength() > 4)
        close();
    for (auto& r : ext)
        list.AppendBlob(r->Finish());
    return xlsOK;
}

namespace {

// A read position over record pieces.
struct PieceReader {
    const std::vector<TXLSBlob>& pieces;
    std::size_t piece = 0;
    std::uint32_t at = 0;

    bool AtPieceEnd() const { return piece < pieces.size() && at >= pieces[piece].GetLength(); }
    std::uint32_t LeftInPiece() const { return piece < pieces.size() ? pieces[piece].GetLength() - at : 0; }
    bool NextPiece()
    {
        ++piece;
        at = 0;
        return piece < pieces.size();
    }
    // Bytes that may cross into the next piece (headers, runs, phonetic data).
    bool Raw(std::uint32_t count, std::uint8_t* out)
    {
        // Moves past used-up and empty pieces before each byte, so a header may lie across two
        // records. On false, out may be partly filled.
        for (std::uint32_t i = 0; i < count; ++i) {
            while (piece < pieces.size() && at >= pieces[piece].GetLength())
                NextPiece();
            if (piece >= pieces.size())
                return false;
            std::uint8_t b = pieces[piece].GetByte(at++);
            if (out)
                out[i] = b;
        }
        return true;
    }
    // The count has 64 bits because four bytes a run plus a 32-bit phonetic size can exceed 32.
    bool Skip(std::uint64_t count)
    {
        while (count > 0) {
            while (piece < pieces.size() && at >= pieces[piece].GetLength())
                NextPiece();
            if (piece >= pieces.size())
                return false;
            std::uint32_t n = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, LeftInPiece()));
            at += n;
            count -= n;
        }
        return true;
    }
};

} // namespace

std::int32_t TXLSStringTable::ReadRecords(const std::vector<TXLSBlob>& pieces,
                                          std::vector<std::u16string>& texts)
{
    return ReadRecords(pieces, [&texts](std::u16string_view text) { texts.emplace_back(text); });
}

std::int32_t TXLSStringTable::ReadRecords(const std::vector<TXLSBlob>& pieces,
                                          const std::function<void(std::u16string_view)>& take)
{
    PieceReader r{pieces};
    std::uint8_t head[8];
    if (!r.Raw(8, head))
        return xlsFail;
    // Bytes 0 to 3, the reference total, aren't used. This count is returned even when the records
    // end early, so a caller learns the number of texts really read only from the calls of take.
    const std::uint32_t announced =
        head[4] | (head[5] << 8) | (head[6] << 16) | (std::uint32_t(head[7]) << 24);
    std::u16string text;
    for (std::uint32_t n = 0; n < announced; ++n) {
        std::uint8_t h[3];
        if (!r.Raw(3, h))
            break;
        std::uint32_t count = h[0] | (h[1] << 8);
        std::uint8_t options = h[2];
        std::uint32_t runs = 0, phonetic = 0;
        // Bit 3 announces formatting runs, bit 2 phonetic data and bit 0 16-bit characters. The
        // two sizes come in this order before the characters, the data itself behind them.
        if (options & 8) {
            std::uint8_t b[2];
            if (!r.Raw(2, b))
                break;
            runs = b[0] | (b[1] << 8);
        }
        if (options & 4) {
            std::uint8_t b[4];
            if (!r.Raw(4, b))
                break;
            phonetic = b[0] | (b[1] << 8) | (b[2] << 16) | (std::uint32_t(b[3]) << 24);
        }
        text.clear();
        bool whole = true;
        bool wide = options & 1;
        while (text.size() < count) {
            if (r.AtPieceEnd() || r.piece >= pieces.size()) {
                // The rest continues after the next piece's own option byte.
                if (!r.NextPiece() || r.LeftInPiece() == 0) {
                    whole = false;
                    break;
                }
                // The width can change here: a text begun with one byte a character may go on with
                // two.
                wide = r.pieces[r.piece].GetByte(r.at++) & 1;
                continue;
            }
            const TXLSBlob& piece = r.pieces[r.piece];
            std::uint32_t want = count - static_cast<std::uint32_t>(text.size());
            std::uint32_t fit = std::min(want, wide ? r.LeftInPiece() / 2 : r.LeftInPiece());
            if (fit == 0) { // half a wide character at the end of a piece
                whole = false;
                break;
            }
            // compressed UTF-16 is Latin-1
            const std::uint8_t* chars = piece.GetData() + r.at;
            if (wide)
                for (std::uint32_t i = 0; i < fit; ++i)
                    text.push_back(char16_t(chars[2 * i] | chars[2 * i + 1] << 8));
            else
                text.append(chars, chars + fit);
            r.at += wide ? fit * 2 : fit;
        }
        // A text cut short is dropped and ends the reading; those before it have been handed over.
        if (!whole)
            break;
        // The view is only good during the call, as text is reused for the next string.
        take(text);
        if (!r.Skip(std::uint64_t(runs) * 4 + phonetic) && n + 1 < announced)
            break;
    }
    return static_cast<std::int32_t>(announced);
}
