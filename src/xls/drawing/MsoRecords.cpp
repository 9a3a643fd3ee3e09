/*
 * Converts drawing records between bytes and objects, and cuts long BIFF records into pieces.
 * Reading starts with TMSOHeader::Read, whose length and advanced offset tell a record's ReadFrom
 * where its body lies; TMsoFbtSp takes a body blob in its constructor instead. WriteTo puts out
 * header and body together, and ToBlob sizes its blob by GetSize, so the two must agree.
 * TXLSBiffWriter works on raw bytes: StartRecord announces a total, then Append fills piece after
 * piece.
 */
#include "xls/drawing/MsoRecords.h"

#include "xls/core/XLSResult.h"
#include "xls/core/RecordIds.h"

#include <algorithm>
#include <vector>

TMSOHeader::TMSOHeader(std::uint8_t version, std::uint16_t instance, std::uint16_t type, std::uint32_t length)
    : length_(length)
{
    SetVersion(version);
    SetInstance(instance);
    SetType(type);
}

// The offset moves only on success, so after a failure it still points at the header. Version 0xF,
// instance 0 and type 0xF002 stand in word_ as 0xF002000F.
int TMSOHeader::Read(const TXLSBlobList& pieces, std::uint32_t& offset)
{
    TXLSBlob bytes(8);
    if (pieces.ReadBytes(offset, 8, bytes) != xlsOK)
        return xlsFail;
    word_ = bytes.GetDWord(0);
    length_ = bytes.GetDWord(4);
    offset += 8;
    return xlsOK;
}

int TMSOHeader::WriteTo(TXLSBlob* blob) const
{
    if (!blob)
        return 255;
    blob->AddDWord(word_);
    blob->AddDWord(length_);
    return xlsOK;
}

void WriteMsoHeader(TXLSBlob& blob, std::uint8_t version, std::uint16_t instance, std::uint32_t length,
                    std::uint16_t type)
{
    TMSOHeader(version, instance, type, length).WriteTo(&blob);
}

std::unique_ptr<TXLSBlob> TMsoFbt::ToBlob() const
{
    const std::uint32_t size = GetSize();
    if (size < 1)
        return nullptr;
    auto blob = std::make_unique<TXLSBlob>(size);
    WriteTo(*blob);
    return blob;
}

// The default for records that are not filled this way, such as TMsoFbtSp.
int TMsoFbt::ReadFrom(const TMSOHeader&, const TXLSBlobList&, std::uint32_t, std::uint32_t)
{
    return xlsFail;
}

TMsoFbtUnknown::TMsoFbtUnknown(const TMSOHeader& header, std::unique_ptr<TXLSBlob> body)
    : header_(header), hasHeader_(true), body_(std::move(body))
{
}

std::uint32_t TMsoFbtUnknown::GetSize() const
{
    if (!hasHeader_)
        return 0;
    return (body_ ? body_->GetLength() : 0) + 8;
}

void TMsoFbtUnknown::WriteTo(TXLSBlob& blob) const
{
    if (!hasHeader_)
        return;
    // The length is taken from the body at hand, not from the stored header, so that the record
    // written is consistent with GetSize.
    TMSOHeader h = header_;
    h.SetLength(body_ ? body_->GetLength() : 0);
    h.WriteTo(&blob);
    if (body_)
        blob.AppendBlob(*body_);
}

int TMsoFbtUnknown::ReadFrom(const TMSOHeader& header, const TXLSBlobList& pieces, std::uint32_t length,
                             std::uint32_t offset)
{
    header_ = header;
    hasHeader_ = true;
    // An empty body is valid and is kept as a null body_, which GetSize and WriteTo count as
    // length 0.
    if (length == 0) {
        body_.reset();
        return xlsOK;
    }
    int r = xlsFail;
    body_ = pieces.CopyBytes(offset, length, &r);
    return r;
}

TMsoFbtSp::TMsoFbtSp(std::uint8_t version, std::uint32_t flags, std::uint16_t shapeType)
    : version(version), shapeType(shapeType), flags(flags)
{
}

// Bytes after the eighth are ignored, and WriteTo puts out a body of exactly 8.
TMsoFbtSp::TMsoFbtSp(const TMSOHeader& header, const TXLSBlob* body)
    : version(header.Version()), shapeType(header.Instance()), flags(0)
{
    if (!body)
        throw EMsoDrawing("msofbtSp data is not assigned");
    if (body->GetLength() <= 7)
        throw EMsoDrawing("msofbtSp data is invalid");
    shapeId = body->GetDWord(0);
    flags = body->GetDWord(4);
}

void TMsoFbtSp::WriteTo(TXLSBlob& blob) const
{
    WriteMsoHeader(blob, version, shapeType, 8, fbt::Sp);
    blob.AddDWord(shapeId);
    blob.AddDWord(flags);
}

void TMsoFbtClientAnchor::WriteTo(TXLSBlob& blob) const
{
    WriteMsoHeader(blob, 0, 0, 18, fbt::ClientAnchor);
    // Nine words make the 18 bytes announced in the header. The order is the record's layout,
    // column before row, and must match the field list in ReadFrom.
    for (std::uint16_t v : {flags, col1, dx1, row1, dy1, col2, dx2, row2, dy2})
        blob.AddWord(v);
}

// A wrong size throws, but a failed copy is returned as a code, so callers have to handle both.
int TMsoFbtClientAnchor::ReadFrom(const TMSOHeader&, const TXLSBlobList& pieces, std::uint32_t length,
                                  std::uint32_t offset)
{
    if (length != 18)
        throw EMsoDrawing("Invalid MsoFbtClientAnchor size");
    int r = xlsFail;
    auto body = pieces.CopyBytes(offset, 18, &r);
    if (r != xlsOK)
        return r;
    std::uint16_t* fields[] = {&flags, &col1, &dx1, &row1, &dy1, &col2, &dx2, &row2, &dy2};
    for (int i = 0; i < 9; ++i)
        *fields[i] = body->GetWord(static_cast<std::uint32_t>(2 * i));
    return xlsOK;
}

// The parameters come in an unusual order and share one type, so the compiler cannot notice
// swapped arguments. The flags field stays as it is.
void TMsoFbtClientAnchor::SetAnchor(std::uint16_t r1, std::uint16_t y1, std::uint16_t x2, std::uint16_t c2,
                                    std::uint16_t y2, std::uint16_t r2, std::uint16_t x1, std::uint16_t c1)
{
    row1 = r1;
    dy1 = y1;
    dx2 = x2;
    col2 = c2;
    dy2 = y2;
    row2 = r2;
    dx1 = x1;
    col1 = c1;
}

// Each property takes 6 bytes, plus its data if complex: one simple property and one with 10 bytes
// of data give 8 + 12 + 10 = 30.
std::uint32_t TMsoFbtOpt::GetSize() const
{
    std::uint32_t size = 8;
    for (const auto& [id, item] : items_) {
        size += 6;
        if (item.IsComplex() && item.data)
            size += item.data->GetLength();
    }
    return size;
}

void TMsoFbtOpt::WriteTo(TXLSBlob& blob) const
{
    // The instance field carries the number of properties, and the length excludes the 8-byte
    // header.
    WriteMsoHeader(blob, 3, static_cast<std::uint16_t>(items_.size()), GetSize() - 8, type_);
    for (const auto& [id, item] : items_) {
        blob.AddWord(item.word);
        blob.AddDWord(item.value);
    }
    // Complex data follows all fixed entries.
    for (const auto& [id, item] : items_)
        if (item.IsComplex() && item.data)
            blob.AppendBlob(*item.data);
}

// Reads the fixed entries first, then the complex data behind them. The number of entries comes
// from the length, not from the header's instance: in a body of 22, a simple entry leaves 16 and a
// complex one with value 10 takes 6 + 10, so there are two entries and the data starts at 12.
int TMsoFbtOpt::ReadFrom(const TMSOHeader& header, const TXLSBlobList& pieces, std::uint32_t length,
                         std::uint32_t offset)
{
    items_.clear();
    type_ = header.Type();
    std::int64_t budget = length;
    std::uint32_t entries = 0;
    std::vector<std::uint16_t> complexIds;
    while (budget > 0) {
        // The next entry must lie wholly within the body; a remainder of 1 to 5 bytes fails here.
        if (std::uint64_t{6} * (entries + 1) > length)
            return xlsFail;
        TXLSBlob entry(6);
        if (pieces.ReadBytes(offset + 6 * entries, 6, entry) != xlsOK)
            return xlsFail;
        ++entries;
        TMsoFbtOptItem item;
        item.word = entry.GetWord(0);
        item.value = entry.GetDWord(2);
        if (item.IsComplex()) {
            // The budget is signed and 64 bits wide, so a huge value makes it negative and ends
            // the loop instead of wrapping round.
            budget -= 6 + std::int64_t{item.value};
            // The data blocks lie in entry order, which the map, sorted by id, does not preserve.
            complexIds.push_back(item.Id());
        } else {
            budget -= 6;
        }
        items_[item.Id()] = std::move(item);
    }
    std::uint32_t at = offset + 6 * entries;
    std::uint32_t left = length - 6 * entries;
    for (std::uint16_t id : complexIds) {
        // Complex entries without any data bytes are accepted: a body of 6 with one complex entry
        // of value 10 keeps the value and has null data.
        if (left == 0)
            break;
        auto found = items_.find(id);
        if (found == items_.end() || !found->second.IsComplex())
            continue;
        const std::uint32_t n = found->second.value;
        if (n > left)
            return xlsFail;
        if (n > 0) {
            int r = xlsFail;
            found->second.data = pieces.CopyBytes(at, n, &r);
            if (r != xlsOK)
                return r;
        }
        at += n;
        left -= n;
    }
    return xlsOK;
}

int TMsoFbtOpt::ReadFromBlob(const TMSOHeader& header, const TXLSBlob& body)
{
    TXLSBlobList one;
    one.AppendBlob(body);
    return ReadFrom(header, one, body.GetLength(), 0);
}

// A stored 0 looks the same as an absent property here; Find tells them apart.
std::uint32_t TMsoFbtOpt::GetValue(std::uint16_t id) const
{
    const TMsoFbtOptItem* item = Find(id);
    return item ? item->value : 0;
}

void TMsoFbtOpt::SetValue(std::uint16_t id, std::uint32_t value)
{
    // Higher bits of the word are flags, so a larger number is not an id and is ignored.
    if (id > 0x3FFF)
        return;
    auto& item = items_[id];
    // A zero word marks an entry just created. An existing one keeps its flags and data, and only
    // its value changes.
    if (item.word == 0)
        item.word = id;
    item.value = value;
}

void TMsoFbtOpt::SetItem(std::uint16_t id, std::uint32_t value, bool blipId)
{
    if (id > 0x3FFF)
        return;
    auto& item = items_[id];
    item.word = static_cast<std::uint16_t>(id | (blipId ? 0x4000 : 0));
    item.value = value;
    // The property is no longer complex, so old data must not stay attached.
    item.data.reset();
}

void TMsoFbtOpt::SetComplex(std::uint16_t id, std::unique_ptr<TXLSBlob> data)
{
    if (id > 0x3FFF)
        return;
    auto& item = items_[id];
    item.word = static_cast<std::uint16_t>(id | 0x8000);
    // The length is read before the move empties data. Null data gives a complex property of
    // length 0.
    item.value = data ? data->GetLength() : 0;
    item.data = std::move(data);
}

const TMsoFbtOptItem* TMsoFbtOpt::Find(std::uint16_t id) const
{
    // Flag bits are masked off, so a full property word works as well: 0x4104 finds 0x0104.
    auto found = items_.find(static_cast<std::uint16_t>(id & 0x3FFF));
    return found == items_.end() ? nullptr : &found->second;
}

void TXLSBiffWriter::Open(std::uint16_t id)
{
    // Takes what is still to come, up to the maximum, so the length field is right before any data
    // arrives.
    pieceLength_ = std::min<std::uint32_t>(remaining_, maximum_);
    piece_ = std::make_unique<TXLSRecord>(id, pieceLength_);
    piece_->PutWord(2, static_cast<std::uint16_t>(pieceLength_));
}

void TXLSBiffWriter::StartRecord(std::uint16_t id, std::uint32_t totalLength)
{
    // Puts a pending piece of the previous record into the list first, which keeps the records in
    // order.
    Flush();
    remaining_ = totalLength;
    Open(id);
}

// With a maximum of 10, a total of 25 becomes pieces of 10, 10 and 5. Once the total is reached no
// piece is open, and further bytes are dropped.
void TXLSBiffWriter::Append(const std::uint8_t* data, std::uint32_t count)
{
    while (count > 0 && piece_) {
        // The 4 is the BIFF record header, which GetLength includes and pieceLength_ does not.
        const std::uint32_t room = pieceLength_ + 4 - piece_->GetLength();
        const std::uint32_t n = std::min(room, count);
        piece_->AddBytes(data, n);
        data += n;
        count -= n;
        remaining_ -= std::min(remaining_, n);
        if (piece_->GetLength() == pieceLength_ + 4) {
            Flush();
            if (remaining_ > 0)
                Open(rid::CONTINUE);
        }
    }
}

void TXLSBiffWriter::Flush()
{
    if (piece_)
        pieces_.AppendBlob(*piece_);
    // Without a piece a second Flush does nothing, so the destructor may follow an explicit call.
    piece_.reset();
}
