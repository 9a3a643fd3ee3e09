#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Raised by every read past the end of record data; readers turn it into the result -1.
class EXLSBlobOverflow : public std::runtime_error {
public:
    EXLSBlobOverflow() : std::runtime_error("XLSBlobList overflow") {}
};

// Where blobs write their bytes: a stream of the compound file, a memory buffer, a file.
class TXLSWriteStream {
public:
    virtual ~TXLSWriteStream() = default;
    // Returns the number of bytes written.
    virtual std::uint32_t Write(const std::uint8_t* data, std::uint32_t count) = 0;
    // About count more bytes will be written: the stream may make room for them at once.
    virtual void Expect(std::uint64_t /*count*/) {}
};

// A write stream into a byte vector.
class TXLSMemoryStream : public TXLSWriteStream {
public:
    std::uint32_t Write(const std::uint8_t* data, std::uint32_t count) override;
    void Expect(std::uint64_t count) override { bytes.reserve(bytes.size() + count); }
    std::vector<std::uint8_t> bytes;
};

// Growable byte buffer with little-endian put and get operations.
// Puts grow the capacity, Adds also raise the length; reads are bounded by the length and throw
// EXLSBlobOverflow beyond it.
// A record body is read one way: through these bounded reads, the reader of the record catching
// EXLSBlobOverflow and returning xlsOK, or xlsFail for a body shorter than its fields.
class TXLSBlob {
public:
    explicit TXLSBlob(std::uint32_t capacity = 0);

    void EnsureSize(std::uint32_t offset, std::uint32_t count);
    void SetLength(std::uint32_t n);
    void Reset() { length_ = 0; }
    void ZeroFill();
    std::uint8_t* GetData() { return capacity_ ? data_.data() : nullptr; }
    const std::uint8_t* GetData() const { return capacity_ ? data_.data() : nullptr; }
    std::uint32_t GetCapacity() const { return capacity_; }
    std::uint32_t GetLength() const { return length_; }
    // The used bytes.
    std::vector<std::uint8_t> Bytes() const { return {data_.begin(), data_.begin() + length_}; }

    void SetBigEndian(bool on) { bigEndian_ = on; }

    void PutByte(std::uint32_t offset, std::uint8_t v);
    void PutWord(std::uint32_t offset, std::uint16_t v);
    void PutDWord(std::uint32_t offset, std::uint32_t v);
    void PutDouble(std::uint32_t offset, double v);
    void PutAnsiString(std::uint32_t offset, std::string_view s);
    void PutWideString(std::uint32_t offset, std::u16string_view s);
    void SetByte(std::uint32_t offset, std::uint8_t v) { PutByte(offset, v); }
    void SetWord(std::uint32_t offset, std::uint16_t v) { PutWord(offset, v); }
    void SetWideString(std::uint32_t offset, std::u16string_view s) { PutWideString(offset, s); }

    void AddByte(std::uint8_t v);
    void AddWord(std::uint16_t v);
    void AddDWord(std::uint32_t v);
    void AddDouble(double v);
    void AddAnsiString(std::string_view s);
    void AddWideString(std::u16string_view s);
    void AddBytes(const std::uint8_t* p, std::uint32_t count);

    void AppendBlobResize(const TXLSBlob* source);
    // Copies grow the capacity where needed; a source range outside the source's bytes throws.
    void AppendBlob(const TXLSBlob& source);
    void AppendBlobPart(const TXLSBlob& source, std::uint32_t offset, std::uint32_t count);
    void PutBlobPart(const TXLSBlob& source, std::uint32_t sourceOffset, std::uint32_t count,
                     std::uint32_t offset);
    void PutBuffer(const std::uint8_t* memory, std::uint32_t memoryOffset, std::uint32_t count,
                   std::uint32_t offset);
    void FillBytes(std::uint32_t offset, std::uint32_t count, std::uint8_t value);

    std::uint8_t GetByte(std::uint32_t offset) const;
    std::uint16_t GetWord(std::uint32_t offset) const;
    std::uint32_t GetDWord(std::uint32_t offset) const;
    double GetDouble(std::uint32_t offset) const;
    // Text cut before the first NUL character.
    std::u16string GetAnsiString(std::uint32_t offset, std::uint32_t count) const;
    std::u16string GetWideString(std::uint32_t offset, std::uint32_t byteCount) const;
    // Uncut.
    std::string ReadAnsiChars(std::uint32_t offset, std::uint32_t count) const;
    std::u16string ReadWideChars(std::uint32_t offset, std::uint32_t byteCount) const;

    // BIFF8 string at position (advanced past count, option byte and characters).
    std::u16string GetBiffString(std::uint32_t& position, bool shortCount, bool withOptions) const;
    std::u16string GetBiffStringRaw(std::uint32_t& position, bool shortCount, bool withOptions) const;

    int WriteToStream(TXLSWriteStream& stream) const;

private:
    void CheckRead(std::uint32_t offset, std::uint32_t count) const;
    void CheckFits(std::uint32_t offset, std::uint32_t count) const;
    void PutUInt(std::uint32_t offset, std::uint64_t v, int size);
    std::uint64_t GetUInt(std::uint32_t offset, int size) const;
    std::u16string BiffString(std::uint32_t& position, bool shortCount, bool withOptions, bool cut) const;

    std::vector<std::uint8_t> data_;
    std::uint32_t capacity_ = 0;
    std::uint32_t length_ = 0;
    bool bigEndian_ = false;
};

// Builds a record blob: 4-byte header (id, data length) followed by the data.
// Finish() back-patches the data length.
class TXLSRecord : public TXLSBlob {
public:
    explicit TXLSRecord(std::uint16_t id, std::uint32_t dataCapacity = 0);
    TXLSRecord& Finish();
};

// A byte sequence cut into pieces of bounded size.
class TXLSBlobList {
public:
    TXLSBlobList();
    virtual ~TXLSBlobList() = default;
    TXLSBlobList(TXLSBlobList&&) = default;
    TXLSBlobList& operator=(TXLSBlobList&&) = default;

    virtual void AddPiece(std::unique_ptr<TXLSBlob> blob);
    // Appends the bytes of the blob (nothing for none); AddBlob frees it. In a list with a record
    // limit every blob is one record (see SetRecordLimit).
    void AddBlob(std::unique_ptr<TXLSBlob> blob)
    {
        if (blob)
            AppendBlob(*blob);
    }
    void AppendBlob(const TXLSBlob& blob);
    // The bytes of every piece of the other list, as they are.
    void AppendList(const TXLSBlobList& other);
    // From now on each blob appended is one whole record, kept within maxData data bytes: a longer
    // one is cut into CONTINUE records where its type lets it go on, and otherwise left out and
    // counted (AppendRecord). 0 takes the bytes as they come.
    void SetRecordLimit(std::uint16_t maxData) { recordLimit_ = maxData; }
    std::uint16_t RecordLimit() const { return recordLimit_; }
    // Appends one record within maxData data bytes as above; false when it was left out.
    bool AppendRecord(const TXLSBlob& record, std::uint16_t maxData);
    // Records left out because the file version cannot hold them; LeaveOut counts one more.
    std::int32_t RecordsLeftOut() const { return leftOut_; }
    void LeaveOut() { ++leftOut_; }
    void NewPiece();
    TXLSBlob* GetBlob(std::int32_t index) const;
    // At index = count the blob is added; below, it replaces the piece.
    void SetBlob(std::int32_t index, std::unique_ptr<TXLSBlob> blob);
    std::int32_t Count() const { return static_cast<std::int32_t>(pieces_.size()); }
    std::int32_t Total() const { return total_; }
    std::uint16_t MaxPieceSize() const { return maxPiece_; }

    int WriteToStream(TXLSWriteStream& stream) const;
    // Sum of the piece lengths.
    std::uint64_t DataSize() const;
    // All bytes in order.
    std::vector<std::uint8_t> Bytes() const;

    // 1 on success, -1 when the range runs past the data.
    int ReadBytes(std::uint32_t offset, std::uint32_t count, TXLSBlob& blob) const;
    std::unique_ptr<TXLSBlob> CopyBytes(std::uint32_t offset, std::uint32_t count,
                                        int* result = nullptr) const;
    // Option byte then charCount characters; 1 on success, else the failing read's result.
    int ReadString(std::uint32_t offset, std::uint32_t charCount, std::u16string& text,
                   std::uint32_t& bytesUsed) const;

private:
    void AppendBytes(const TXLSBlob& blob);

    std::vector<std::unique_ptr<TXLSBlob>> pieces_;
    std::uint16_t maxPiece_ = 4048;
    std::int32_t total_ = 0;
    std::uint16_t fill_ = 4048;
    std::uint16_t recordLimit_ = 0;
    std::int32_t leftOut_ = 0;
};
