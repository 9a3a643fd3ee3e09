/*
 * Builds binary data in growable byte buffers, gathers them in a list of pieces, and reads numbers
 * and strings back. A blob tracks two sizes: capacity_, the bytes it has storage for, and length_,
 * the bytes that count as content. Put methods write at a given offset and may enlarge the
 * storage, Add methods write at length_ and then advance it, and reads are checked against
 * length_. A record reserves its header first and needs Finish once its data is in. The list's
 * readers rejoin data that crosses from one piece to the next.
 */
#include "xls/core/XLSBlob.h"

#include "xls/core/XLSCodePage.h"
#include "xls/core/XLSResult.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

std::uint32_t TXLSMemoryStream::Write(const std::uint8_t* data, std::uint32_t count)
{
    bytes.insert(bytes.end(), data, data + count);
    return count;
}

TXLSBlob::TXLSBlob(std::uint32_t capacity)
{
    if (capacity == 0)
        return;
    try {
        data_.assign(capacity, 0);
        // Set only after the allocation has succeeded. On failure the blob stays empty, and a
        // later write tries to grow it again.
        capacity_ = capacity;
    } catch (const std::bad_alloc&) {
        data_.clear();
        capacity_ = 0;
    }
}

void TXLSBlob::EnsureSize(std::uint32_t offset, std::uint32_t count)
{
    // The sum is taken in 64 bits because two 32-bit values could wrap round and pass as a small
    // size. Added storage is zeroed, and length_ stays as it was.
    std::uint64_t need = std::uint64_t(offset) + count;
    if (need > std::numeric_limits<std::uint32_t>::max())
        throw EXLSBlobOverflow();
    if (need > capacity_) {
        data_.resize(need, 0);
        capacity_ = static_cast<std::uint32_t>(need);
    }
}

void TXLSBlob::SetLength(std::uint32_t n)
{
    // Never allocates: a length beyond the storage is cut to capacity_. This is how bytes written
    // by Put methods past the old length become readable.
    length_ = std::min(n, capacity_);
}

void TXLSBlob::ZeroFill()
{
    std::fill(data_.begin(), data_.end(), 0);
}

void TXLSBlob::CheckRead(std::uint32_t offset, std::uint32_t count) const
{
    // Compares with length_ rather than capacity_, so storage that is reserved but not yet counted
    // as content can't be read.
    if (std::uint64_t(offset) + count > length_)
        throw EXLSBlobOverflow();
}

void TXLSBlob::PutUInt(std::uint32_t offset, std::uint64_t v, int size)
{
    EnsureSize(offset, size);
    for (int i = 0; i < size; ++i) {
        // Picks the byte of v that belongs at position i. For 0x1234 in two bytes, little-endian
        // order stores 34 12 and big-endian order 12 34. GetUInt uses the same shifts, so a value
        // reads back unchanged as long as bigEndian_ is the same for both.
        int shift = bigEndian_ ? (size - 1 - i) * 8 : i * 8;
        data_[offset + i] = static_cast<std::uint8_t>(v >> shift);
    }
}

std::uint64_t TXLSBlob::GetUInt(std::uint32_t offset, int size) const
{
    CheckRead(offset, size);
    std::uint64_t v = 0;
    for (int i = 0; i < size; ++i) {
        int shift = bigEndian_ ? (size - 1 - i) * 8 : i * 8;
        v |= std::uint64_t(data_[offset + i]) << shift;
    }
    return v;
}

void TXLSBlob::PutByte(std::uint32_t offset, std::uint8_t v)
{
    EnsureSize(offset, 1);
    data_[offset] = v;
}

void TXLSBlob::PutWord(std::uint32_t offset, std::uint16_t v)
{
    PutUInt(offset, v, 2);
}

void TXLSBlob::PutDWord(std::uint32_t offset, std::uint32_t v)
{
    PutUInt(offset, v, 4);
}

void TXLSBlob::PutDouble(std::uint32_t offset, double v)
{
    PutUInt(offset, std::bit_cast<std::uint64_t>(v), 8);
}

void TXLSBlob::PutAnsiString(std::uint32_t offset, std::string_view s)
{
    EnsureSize(offset, static_cast<std::uint32_t>(s.size()));
    std::memcpy(data_.data() + offset, s.data(), s.size());
}

void TXLSBlob::PutWideString(std::uint32_t offset, std::u16string_view s)
{
    EnsureSize(offset, static_cast<std::uint32_t>(s.size() * 2));
    for (std::size_t i = 0; i < s.size(); ++i)
        PutUInt(offset + static_cast<std::uint32_t>(i * 2), s[i], 2);
}

void TXLSBlob::AddByte(std::uint8_t v)
{
    // The write comes before the length moves, so if growing the storage throws, length_ still
    // describes the old content. The other Add methods keep this order.
    PutByte(length_, v);
    length_ += 1;
}

void TXLSBlob::AddWord(std::uint16_t v)
{
    PutWord(length_, v);
    length_ += 2;
}

void TXLSBlob::AddDWord(std::uint32_t v)
{
    PutDWord(length_, v);
    length_ += 4;
}

void TXLSBlob::AddDouble(double v)
{
    PutDouble(length_, v);
    length_ += 8;
}

void TXLSBlob::AddAnsiString(std::string_view s)
{
    PutAnsiString(length_, s);
    length_ += static_cast<std::uint32_t>(s.size());
}

void TXLSBlob::AddWideString(std::u16string_view s)
{
    PutWideString(length_, s);
    length_ += static_cast<std::uint32_t>(s.size() * 2);
}

void TXLSBlob::AddBytes(const std::uint8_t* p, std::uint32_t count)
{
    if (count == 0)
        return;
    EnsureSize(length_, count);
    std::memcpy(data_.data() + length_, p, count);
    length_ += count;
}

void TXLSBlob::AppendBlobResize(const TXLSBlob* source)
{
    if (source && source->length_)
        AddBytes(source->data_.data(), source->length_);
}

void TXLSBlob::AppendBlob(const TXLSBlob& source)
{
    AppendBlobResize(&source);
}

void TXLSBlob::AppendBlobPart(const TXLSBlob& source, std::uint32_t offset, std::uint32_t count)
{
    // The range is checked even for a count of 0, so an offset past the source's length throws.
    source.CheckRead(offset, count);
    if (count)
        AddBytes(source.data_.data() + offset, count);
}

void TXLSBlob::PutBlobPart(const TXLSBlob& source, std::uint32_t sourceOffset, std::uint32_t count,
                           std::uint32_t offset)
{
    source.CheckRead(sourceOffset, count);
    PutBuffer(source.data_.data(), sourceOffset, count, offset);
}

void TXLSBlob::PutBuffer(const std::uint8_t* memory, std::uint32_t memoryOffset, std::uint32_t count,
                         std::uint32_t offset)
{
    if (count == 0)
        return;
    EnsureSize(offset, count);
    std::memmove(data_.data() + offset, memory + memoryOffset, count);
    // Unlike the other Put methods, this one extends the content when the copy ends beyond it.
    // Overwriting bytes inside the content leaves length_ alone.
    length_ = std::max(length_, offset + count);
}

void TXLSBlob::FillBytes(std::uint32_t offset, std::uint32_t count, std::uint8_t value)
{
    if (count == 0)
        return;
    // May enlarge the storage but not length_, so bytes filled past the content need SetLength or
    // later Add calls before they can be read.
    EnsureSize(offset, count);
    std::memset(data_.data() + offset, value, count);
}

std::uint8_t TXLSBlob::GetByte(std::uint32_t offset) const
{
    return static_cast<std::uint8_t>(GetUInt(offset, 1));
}

std::uint16_t TXLSBlob::GetWord(std::uint32_t offset) const
{
    return static_cast<std::uint16_t>(GetUInt(offset, 2));
}

std::uint32_t TXLSBlob::GetDWord(std::uint32_t offset) const
{
    return static_cast<std::uint32_t>(GetUInt(offset, 4));
}

double TXLSBlob::GetDouble(std::uint32_t offset) const
{
    return std::bit_cast<double>(GetUInt(offset, 8));
}

namespace {
// Cuts a narrow or wide string at its first zero character; a string without one is returned
// whole.
template <class S> S CutAtNul(S s)
{
    auto p = s.find(typename S::value_type(0));
    if (p != S::npos)
        s.resize(p);
    return s;
}
} // namespace

std::string TXLSBlob::ReadAnsiChars(std::uint32_t offset, std::uint32_t count) const
{
    CheckRead(offset, count);
    return std::string(reinterpret_cast<const char*>(data_.data()) + offset, count);
}

std::u16string TXLSBlob::ReadWideChars(std::uint32_t offset, std::uint32_t byteCount) const
{
    CheckRead(offset, byteCount);
    // An odd byteCount has its last byte range-checked but not converted, as only whole 2-byte
    // units are read.
    std::u16string s(byteCount / 2, u'\0');
    for (std::uint32_t i = 0; i < byteCount / 2; ++i)
        s[i] = static_cast<char16_t>(GetUInt(offset + i * 2, 2));
    return s;
}

std::u16string TXLSBlob::GetAnsiString(std::uint32_t offset, std::uint32_t count) const
{
    return AnsiToWide(CutAtNul(ReadAnsiChars(offset, count)));
}

std::u16string TXLSBlob::GetWideString(std::uint32_t offset, std::uint32_t byteCount) const
{
    return CutAtNul(ReadWideChars(offset, byteCount));
}

// Reads a character count of one or two bytes, an optional option byte, then the characters. In
// little-endian order, 02 00 01 41 00 42 00 with a 2-byte count and options gives "AB" and moves
// position on by 7.
std::u16string TXLSBlob::BiffString(std::uint32_t& position, bool shortCount, bool withOptions,
                                    bool cut) const
{
    std::uint32_t p = position;
    std::uint32_t count = shortCount ? GetByte(p) : GetWord(p);
    p += shortCount ? 1 : 2;
    std::uint8_t options = 0;
    if (withOptions) {
        options = GetByte(p);
        p += 1;
    }
    std::u16string text;
    // Only the lowest option bit is looked at. The count is in characters, so the wide form takes
    // twice as many bytes.
    if (options & 1) {
        text = ReadWideChars(p, count * 2);
        p += count * 2;
    } else {
        // With an option byte the 8-bit form is compressed UTF-16; without one it is code-page text.
        std::string bytes = ReadAnsiChars(p, count);
        text = withOptions ? Latin1ToWide(bytes) : AnsiToWide(bytes);
        p += count;
    }
    // Set last, so a read that throws leaves the caller's position where it was. It moves past all
    // the stored characters, even when the text is cut at a zero.
    position = p;
    return cut ? CutAtNul(text) : text;
}

std::u16string TXLSBlob::GetBiffString(std::uint32_t& position, bool shortCount, bool withOptions) const
{
    return BiffString(position, shortCount, withOptions, true);
}

std::u16string TXLSBlob::GetBiffStringRaw(std::uint32_t& position, bool shortCount, bool withOptions) const
{
    return BiffString(position, shortCount, withOptions, false);
}

int TXLSBlob::WriteToStream(TXLSWriteStream& stream) const
{
    if (length_ == 0)
        return xlsOK;
    // A stream that takes fewer bytes than offered counts as a failure.
    return stream.Write(data_.data(), length_) == length_ ? xlsOK : xlsFail;
}

// The extra 4 bytes hold the header: the id at offset 0 and the data size at offset 2. The size is
// written as 0 until Finish fills it in.
TXLSRecord::TXLSRecord(std::uint16_t id, std::uint32_t dataCapacity) : TXLSBlob(dataCapacity + 4)
{
    AddWord(id);
    AddWord(0);
}

TXLSRecord& TXLSRecord::Finish()
{
    // The size leaves out the header: a record of 10 bytes in all stores 6. Data added afterwards
    // calls for another Finish.
    PutWord(2, static_cast<std::uint16_t>(GetLength() - 4));
    return *this;
}

TXLSBlobList::TXLSBlobList() = default;

void TXLSBlobList::AddPiece(std::unique_ptr<TXLSBlob> blob)
{
    pieces_.push_back(std::move(blob));
    // Marks the piece as full, so the next AppendBytes starts a new one instead of adding to a
    // blob handed in from outside.
    fill_ = maxPiece_;
}

void TXLSBlobList::NewPiece()
{
    pieces_.push_back(std::make_unique<TXLSBlob>(maxPiece_));
    fill_ = 0;
}

void TXLSBlobList::AppendBlob(const TXLSBlob& blob)
{
    // The limit counts data bytes only, hence the 4 for the header. A limit of 0 turns this branch
    // off.
    if (recordLimit_ && blob.GetLength() > std::uint32_t(recordLimit_) + 4)
        AppendRecord(blob, recordLimit_);
    else
        AppendBytes(blob);
}

// Copies the content, filling the last piece before starting another. With maxPiece_ at 100 and
// fill_ at 80, a 50-byte blob puts 20 bytes in the current piece and 30 in a new one.
void TXLSBlobList::AppendBytes(const TXLSBlob& blob)
{
    const std::uint8_t* src = blob.GetData();
    std::uint32_t left = blob.GetLength();
    while (left > 0) {
        if (fill_ >= maxPiece_)
            NewPiece();
        std::uint32_t n = std::min<std::uint32_t>(left, maxPiece_ - fill_);
        pieces_.back()->AddBytes(src, n);
        src += n;
        left -= n;
        fill_ = static_cast<std::uint16_t>(fill_ + n);
        total_ += static_cast<std::int32_t>(n);
    }
}

void TXLSBlobList::AppendList(const TXLSBlobList& other)
{
    // Copies bytes only: the other list's piece boundaries are not kept, and recordLimit_ is not
    // applied.
    for (const auto& piece : other.pieces_)
        AppendBytes(*piece);
}

TXLSBlob* TXLSBlobList::GetBlob(std::int32_t index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    // The list keeps ownership. Replacing this piece through SetBlob destroys the blob and leaves
    // the pointer dangling.
    return pieces_[index].get();
}

void TXLSBlobList::SetBlob(std::int32_t index, std::unique_ptr<TXLSBlob> blob)
{
    if (index == Count()) {
        // The length has to be read before the move below empties blob.
        total_ += static_cast<std::int32_t>(blob->GetLength());
        AddPiece(std::move(blob));
    } else if (index >= 0 && index < Count()) {
        pieces_[index] = std::move(blob);
    }
}

int TXLSBlobList::WriteToStream(TXLSWriteStream& stream) const
{
    for (const auto& piece : pieces_) {
        int r = piece->WriteToStream(stream);
        if (r != xlsOK)
            return r;
    }
    return xlsOK;
}

std::uint64_t TXLSBlobList::DataSize() const
{
    // Summed from the pieces on each call, so a blob changed through GetBlob counts with its
    // current length.
    std::uint64_t n = 0;
    for (const auto& piece : pieces_)
        n += piece->GetLength();
    return n;
}

std::vector<std::uint8_t> TXLSBlobList::Bytes() const
{
    std::vector<std::uint8_t> all;
    for (const auto& piece : pieces_) {
        auto b = piece->Bytes();
        all.insert(all.end(), b.begin(), b.end());
    }
    return all;
}

// Appends the range to blob and turns exceptions into xlsFail. After a failure blob may already
// hold the first part of the range.
int TXLSBlobList::ReadBytes(std::uint32_t offset, std::uint32_t count, TXLSBlob& blob) const
{
    try {
        std::size_t i = 0;
        std::uint64_t start = 0;
        // Stops at the piece that holds offset, with start as the total length of those before it.
        // With pieces of 100 and 50 bytes, offset 90 and count 20 take 10 bytes from the first and
        // 10 from the second. An offset at the end of the data finds no piece and fails, even for
        // a count of 0.
        while (i < pieces_.size() && start + pieces_[i]->GetLength() <= offset) {
            start += pieces_[i]->GetLength();
            ++i;
        }
        if (i == pieces_.size())
            throw EXLSBlobOverflow();
        std::uint32_t at = static_cast<std::uint32_t>(offset - start);
        std::uint32_t left = count;
        while (left > 0) {
            if (i == pieces_.size())
                throw EXLSBlobOverflow();
            const TXLSBlob& piece = *pieces_[i];
            std::uint32_t n = std::min(left, piece.GetLength() - at);
            blob.AppendBlobPart(piece, at, n);
            left -= n;
            // Only the first piece is entered part-way; later ones are read from their beginning.
            at = 0;
            ++i;
        }
        return xlsOK;
    } catch (const std::exception&) {
        return xlsFail;
    }
}

std::unique_ptr<TXLSBlob> TXLSBlobList::CopyBytes(std::uint32_t offset, std::uint32_t count,
                                                  int* result) const
{
    // Stays -1 when the range check fails, so the caller gets a failure code without ReadBytes
    // having run.
    int r = -1;
    std::unique_ptr<TXLSBlob> blob;
    // A count beyond the data fails before anything is allocated.
    if (std::uint64_t(offset) + count <= DataSize()) {
        blob = std::make_unique<TXLSBlob>(count);
        r = ReadBytes(offset, count, *blob);
    }
    if (result)
        *result = r;
    if (r != xlsOK)
        return nullptr;
    return blob;
}

// Reads an option byte and then charCount characters, which may span several pieces. On failure
// text and bytesUsed keep their old values.
int TXLSBlobList::ReadString(std::uint32_t offset, std::uint32_t charCount, std::u16string& text,
                             std::uint32_t& bytesUsed) const
{
    TXLSBlob option;
    int r = ReadBytes(offset, 1, option);
    if (r != xlsOK)
        return r;
    bool wide = option.GetByte(0) == 1;
    // Doubled in 64 bits, so a huge charCount can't wrap round and slip past the size check below.
    std::uint64_t wantBytes = wide ? std::uint64_t(charCount) * 2 : charCount;
    if (std::uint64_t(offset) + 1 + wantBytes > DataSize())
        return xlsFail;
    auto byteCount = static_cast<std::uint32_t>(wantBytes);
    TXLSBlob chars(byteCount);
    // An empty string may end exactly where the data ends, and there ReadBytes would fail even for
    // 0 bytes.
    if (byteCount > 0) {
        r = ReadBytes(offset + 1, byteCount, chars);
        if (r != xlsOK)
            return r;
    }
    if (wide) {
        text = chars.GetWideString(0, byteCount);
    } else {
        // Compressed UTF-16: the bytes are the low bytes of the characters.
        std::string bytes = chars.ReadAnsiChars(0, byteCount);
        text = Latin1ToWide(bytes.substr(0, bytes.find('\0')));
    }
    // Counts the option byte and all stored characters, including those dropped after a zero, so
    // the caller can step to what follows.
    bytesUsed = byteCount + 1;
    return xlsOK;
}
