/*
 * Keeps records within a given data size by moving the rest into CONTINUE records, in two ways.
 * AppendRecord takes a finished record and cuts its bytes by the rule that ContinueRuleOf finds
 * for its id. TXLSContinuedRecord cuts while a record is being built, as its Add methods ask Room
 * for space before storing. Both end in a TXLSBlobList, which counts a record that has to be left
 * out.
 */
#include "xls/core/BiffWrite.h"

#include "xls/core/RecordIds.h"

#include <algorithm>

namespace {

// Records that go on in CONTINUE records cut by bytes. A NAME's text comes first and is short;
// readers join the tokens and constants after it. EXTERNSHEET goes on between its 6-byte entries,
// INDEX between the 4-byte positions after its 12 (BIFF5) or 16 (BIFF8) bytes of rows. Drawing
// data is a byte stream.
constexpr TXLSContinueRule continueRules[] = {
    {rid::NAME, 0, 1},
    {rid::EXTERNSHEET, 2, 6},
    {rid::INDEX, 12, 4},
    {rid::MSODRAWING, 0, 1},
    {0x00ED /*MSODRAWINGSELECTION*/, 0, 1},
};

bool IsHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c < 0xDC00;
}

} // namespace

const TXLSContinueRule* ContinueRuleOf(std::uint16_t id)
{
    for (const TXLSContinueRule& rule : continueRules)
        if (rule.id == id)
            return &rule;
    return nullptr;
}

bool TXLSBlobList::AppendRecord(const TXLSBlob& record, std::uint16_t maxData)
{
    const std::uint32_t length = record.GetLength();
    // GetLength includes the 4-byte header, maxData does not.
    if (length <= std::uint32_t(maxData) + 4) {
        AppendBytes(record);
        return true;
    }
    const std::uint8_t* data = record.GetData();
    const auto id = static_cast<std::uint16_t>(data[0] | data[1] << 8);
    const TXLSContinueRule* rule = ContinueRuleOf(id);
    // With less than the head and one unit to fill, the room below could be zero and the loop
    // would not advance.
    if (!rule || maxData < rule->head + rule->unit) {
        ++leftOut_;
        return false;
    }
    std::uint32_t offset = 4;
    bool first = true;
    while (offset < length) {
        // Room is rounded down to whole units. For EXTERNSHEET with maxData 8224 the first record
        // takes 2 + 1370 * 6 = 8222 bytes and a CONTINUE record up to 8220, so no entry is cut.
        const std::uint32_t room = first ? rule->head + (maxData - rule->head) / rule->unit * rule->unit
                                         : maxData / rule->unit * rule->unit;
        const std::uint32_t n = std::min(room, length - offset);
        TXLSRecord piece(first ? id : rid::CONTINUE, n);
        piece.AddBytes(data + offset, n);
        piece.Finish();
        AppendBytes(piece);
        offset += n;
        first = false;
    }
    return true;
}

bool AddSplitRecord(TXLSBlobList& list, std::unique_ptr<TXLSBlob> r, std::uint16_t maxData)
{
    if (!r)
        return true;
    // A nonzero limit of the list can only lower maxData; zero sets none.
    if (list.RecordLimit())
        maxData = std::min(maxData, list.RecordLimit());
    return list.AppendRecord(*r, maxData);
}

TXLSContinuedRecord::TXLSContinuedRecord(std::uint16_t id, std::uint16_t maxData) : maxData_(maxData)
{
    records_.push_back(std::make_unique<TXLSRecord>(id));
}

// With maxData_ 8 and 6 bytes used, a 4-byte field opens a CONTINUE record and leaves 2 bytes
// unused. A field longer than a whole record opens none: it clears fits_, and AppendTo later drops
// everything.
TXLSRecord& TXLSContinuedRecord::Room(std::uint32_t count)
{
    if (count > maxData_)
        fits_ = false;
    else if (count > Free())
        records_.push_back(std::make_unique<TXLSRecord>(rid::CONTINUE));
    return *records_.back();
}

void TXLSContinuedRecord::AddByte(std::uint8_t v)
{
    Room(1).AddByte(v);
}

void TXLSContinuedRecord::AddWord(std::uint16_t v)
{
    Room(2).AddWord(v);
}

void TXLSContinuedRecord::AddDWord(std::uint32_t v)
{
    Room(4).AddDWord(v);
}

void TXLSContinuedRecord::AddDouble(double v)
{
    Room(8).AddDouble(v);
}

void TXLSContinuedRecord::AddBytes(const std::uint8_t* p, std::uint32_t count)
{
    Room(count).AddBytes(p, count);
}

void TXLSContinuedRecord::AddString(std::u16string_view text, bool shortCount, bool compress)
{
    // One character above 0xFF makes the whole string 16-bit, and each piece repeats that choice
    // in its option byte.
    const bool wide =
        !compress || std::any_of(text.begin(), text.end(), [](char16_t c) { return c > 0xFF; });
    const std::uint32_t size = wide ? 2 : 1;
    const std::uint32_t head = shortCount ? 2 : 3;
    // the units that go together: a surrogate pair is one
    auto unitsAt = [&](std::size_t at) {
        return at + 1 < text.size() && IsHighSurrogate(text[at]) ? std::size_t{2} : std::size_t{1};
    };
    auto addChars = [&](TXLSRecord& r, std::size_t from, std::size_t count) {
        for (std::size_t i = from; i < from + count; ++i) {
            if (wide)
                r.AddWord(text[i]);
            else
                r.AddByte(static_cast<std::uint8_t>(text[i]));
        }
    };
    const std::size_t firstUnits = text.empty() ? 0 : unitsAt(0);
    TXLSRecord& r = Room(head + size * static_cast<std::uint32_t>(firstUnits));
    // The count covers the whole text, not just this piece, in UTF-16 units, so a surrogate pair
    // counts two.
    if (shortCount)
        r.AddByte(static_cast<std::uint8_t>(text.size()));
    else
        r.AddWord(static_cast<std::uint16_t>(text.size()));
    r.AddByte(wide ? 1 : 0);
    addChars(r, 0, firstUnits);
    std::size_t done = firstUnits;
    while (done < text.size()) {
        // as many characters as the record holds; the rest in a CONTINUE record after its option byte
        std::size_t n = 0;
        while (done + n < text.size() && (n + unitsAt(done + n)) * size <= Free())
            n += unitsAt(done + n);
        if (n == 0) {
            if (!fits_)
                return;
            // The current record already holds data, so asking for maxData_ bytes forces a new
            // one. With maxData_ 10, five 16-bit characters and a two-byte count in an empty
            // record, the first piece takes 3 bytes of head and three characters, and the CONTINUE
            // record its option byte and the last two.
            TXLSRecord& next = Room(maxData_);
            next.AddByte(wide ? 1 : 0);
            continue;
        }
        addChars(*records_.back(), done, n);
        done += n;
    }
}

std::uint32_t TXLSContinuedRecord::Size() const
{
    std::uint32_t size = 0;
    for (const auto& r : records_)
        size += r->GetLength();
    return size;
}

bool TXLSContinuedRecord::AppendTo(TXLSBlobList& list) const
{
    if (!fits_) {
        list.LeaveOut();
        return false;
    }
    // With fits_ still set, each record holds at most maxData_ data bytes, so AppendRecord takes
    // it in one piece.
    for (const auto& r : records_) {
        r->Finish();
        list.AppendRecord(*r, maxData_);
    }
    return true;
}
