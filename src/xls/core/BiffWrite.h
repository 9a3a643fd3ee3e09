#pragma once

// Small helpers of the record builders: little-endian stores into a raw buffer and record blobs.

#include "xls/core/BiffVersion.h"
#include "xls/core/XLSBlob.h"
#include "xls/core/XLSCodePage.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace biff {

inline void put16(std::uint8_t* p, std::uint32_t v)
{
    if constexpr (std::endian::native == std::endian::little) {
        const auto w = static_cast<std::uint16_t>(v);
        std::memcpy(p, &w, 2);
    } else {
        p[0] = static_cast<std::uint8_t>(v);
        p[1] = static_cast<std::uint8_t>(v >> 8);
    }
}

inline void put32(std::uint8_t* p, std::uint32_t v)
{
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, &v, 4);
    } else {
        put16(p, v);
        put16(p + 2, v >> 16);
    }
}

inline void putDouble(std::uint8_t* p, double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    put32(p, static_cast<std::uint32_t>(bits));
    put32(p + 4, static_cast<std::uint32_t>(bits >> 32));
}

inline std::unique_ptr<TXLSRecord> record(std::uint16_t id, std::uint32_t capacity = 0)
{
    return std::make_unique<TXLSRecord>(id, capacity);
}

inline std::unique_ptr<TXLSBlob> finish(std::unique_ptr<TXLSRecord> r)
{
    r->Finish();
    return r;
}

// A record whose data is a row of 16-bit values.
inline std::unique_ptr<TXLSBlob> words(std::uint16_t id, std::initializer_list<std::uint16_t> values)
{
    auto r = record(id, static_cast<std::uint32_t>(values.size() * 2));
    for (auto v : values)
        r->AddWord(v);
    return finish(std::move(r));
}

// 8-bit text of a BIFF5 string with a one-byte length: at most 255 characters.
inline std::string shortAnsi(const std::u16string& text)
{
    return WideToAnsi(text, 255);
}

// BIFF5 byte-counted 8-bit text, or BIFF8 16-bit-counted UTF-16 text with its option byte;
// at most 255 characters either way.
inline void addText(TXLSBlob& r, const std::u16string& text, BiffVersion version)
{
    if (version == BiffVersion::Biff5) {
        const std::string s = shortAnsi(text);
        r.AddByte(static_cast<std::uint8_t>(s.size()));
        r.AddAnsiString(s);
    } else {
        const std::u16string t = SoundUtf16(text, 255);
        r.AddWord(static_cast<std::uint16_t>(t.size()));
        r.AddByte(1);
        r.AddWideString(t);
    }
}

// A record of one UTF-16 text with a 16-bit count and the option byte 1 (CODENAME).
inline std::unique_ptr<TXLSBlob> wideTextRecord(std::uint16_t id, const std::u16string& text)
{
    auto r = record(id, 3 + 2 * static_cast<std::uint32_t>(text.size()));
    r->AddWord(static_cast<std::uint16_t>(text.size()));
    r->AddByte(1);
    r->AddWideString(text);
    return finish(std::move(r));
}

} // namespace biff

// Appends a record within maxData data bytes (TXLSBlobList::AppendRecord): a longer one goes on
// in CONTINUE records where its type allows it and is left out otherwise; false when left out.
bool AddSplitRecord(TXLSBlobList& list, std::unique_ptr<TXLSBlob> record, std::uint16_t maxData);

// How a record too long for one record may go on in CONTINUE records when it is cut by bytes:
// the first head bytes stay in the record, the rest is cut only between items of unit bytes.
// Null for a record whose type does not go on that way.
struct TXLSContinueRule {
    std::uint16_t id;
    std::uint16_t head;
    std::uint16_t unit;
};
const TXLSContinueRule* ContinueRuleOf(std::uint16_t id);

// A record built field by field that may be longer than one record holds. A field stays whole in
// one record; a string may be cut between two characters, its rest going on at the start of a
// CONTINUE record with an option byte of its own (BIFF8). When a field would pass the end of the
// record being filled, that record ends there and a CONTINUE record takes the field.
class TXLSContinuedRecord {
public:
    TXLSContinuedRecord(std::uint16_t id, std::uint16_t maxData);

    void AddByte(std::uint8_t v);
    void AddWord(std::uint16_t v);
    void AddDWord(std::uint32_t v);
    void AddDouble(double v);
    void AddBytes(const std::uint8_t* p, std::uint32_t count);
    // A BIFF8 string: character count (one byte when shortCount, else two), option byte, characters;
    // 8-bit when every character fits in a byte and compress is set, else UTF-16. The count, the
    // option byte and the first character stay together; a surrogate pair is never cut.
    void AddString(std::u16string_view text, bool shortCount, bool compress = true);
    // Whether every field fitted into one record (a field longer than a record's data does not).
    bool Fits() const { return fits_; }
    // Bytes of all records, headers included.
    std::uint32_t Size() const;
    // Appends the record and its CONTINUE records, or, when a field did not fit, leaves them out
    // (the list counts it) and returns false.
    bool AppendTo(TXLSBlobList& list) const;

private:
    // Room for count more bytes of one field in the record being filled, opening the next when full.
    TXLSRecord& Room(std::uint32_t count);
    std::uint32_t Free() const { return maxData_ + 4 - records_.back()->GetLength(); }

    std::uint16_t maxData_;
    std::vector<std::unique_ptr<TXLSRecord>> records_;
    bool fits_ = true;
};
