#pragma once

// Office drawing records: the 8-byte record header, the records the library models (shape,
// property table, client anchor, raw records), and the writer that cuts one long BIFF record into
// CONTINUE pieces.

#include "xls/core/XLSBlob.h"
#include "xls/core/RecordIds.h"

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

// Record types.
namespace fbt {
constexpr std::uint16_t DggContainer = 0xF000;
constexpr std::uint16_t BStoreContainer = 0xF001;
constexpr std::uint16_t DgContainer = 0xF002;
constexpr std::uint16_t SpgrContainer = 0xF003;
constexpr std::uint16_t SpContainer = 0xF004;
constexpr std::uint16_t SolverContainer = 0xF005;
constexpr std::uint16_t Dgg = 0xF006;
constexpr std::uint16_t BSE = 0xF007;
constexpr std::uint16_t Dg = 0xF008;
constexpr std::uint16_t Spgr = 0xF009;
constexpr std::uint16_t Sp = 0xF00A;
constexpr std::uint16_t Opt = 0xF00B;
constexpr std::uint16_t ClientTextbox = 0xF00D;
constexpr std::uint16_t ClientAnchor = 0xF010;
constexpr std::uint16_t ClientData = 0xF011;
constexpr std::uint16_t BlipFirst = 0xF018; // + picture type
constexpr std::uint16_t BlipLast = 0xF117;
constexpr std::uint16_t SplitMenuColors = 0xF11E;
constexpr std::uint16_t TertiaryOpt = 0xF122;
} // namespace fbt

// Malformed drawing data; the readers catch it and give -1.
class EMsoDrawing : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Header of every drawing record: version (4 bits, 0xF for a container), instance (12 bits), type
// (16 bits), body length (32 bits).
class TMSOHeader {
public:
    TMSOHeader() = default;
    TMSOHeader(std::uint8_t version, std::uint16_t instance, std::uint16_t type, std::uint32_t length);

    std::uint8_t Version() const { return static_cast<std::uint8_t>(word_ & 0xF); }
    std::uint16_t Instance() const { return static_cast<std::uint16_t>((word_ >> 4) & 0xFFF); }
    std::uint16_t Type() const { return static_cast<std::uint16_t>(word_ >> 16); }
    std::uint32_t Length() const { return length_; }
    // The container types are containers whatever their version says (files write them with 0 as
    // well); other types by the version 0xF.
    bool IsContainer() const
    {
        return (Type() >= fbt::DggContainer && Type() <= fbt::SolverContainer) || Version() == 0xF;
    }
    void SetVersion(std::uint8_t v) { word_ = (word_ & ~0xFu) | (v & 0xFu); }
    // A wider value is cut to 12 bits.
    void SetInstance(std::uint16_t v) { word_ = (word_ & ~0xFFF0u) | ((v & 0xFFFu) << 4); }
    void SetType(std::uint16_t v) { word_ = (word_ & 0xFFFFu) | (std::uint32_t{v} << 16); }
    void SetLength(std::uint32_t v) { length_ = v; }

    // 8 bytes at a logical offset of the pieces; the offset advances by 8. 1 or -1.
    int Read(const TXLSBlobList& pieces, std::uint32_t& offset);
    // Appends the 8 bytes; 255 (nothing written) without a blob.
    int WriteTo(TXLSBlob* blob) const;

private:
    std::uint32_t word_ = 0;
    std::uint32_t length_ = 0;
};

void WriteMsoHeader(TXLSBlob& blob, std::uint8_t version, std::uint16_t instance, std::uint32_t length,
                    std::uint16_t type);

// A drawing record the library models.
class TMsoFbt {
public:
    virtual ~TMsoFbt() = default;
    // Bytes including the 8-byte header.
    virtual std::uint32_t GetSize() const = 0;
    virtual void WriteTo(TXLSBlob& blob) const = 0;
    // A new blob with the record, nullptr when it has no size.
    std::unique_ptr<TXLSBlob> ToBlob() const;
    // Reads the body (length bytes at offset of the pieces); 1 or -1.
    virtual int ReadFrom(const TMSOHeader& header, const TXLSBlobList& pieces, std::uint32_t length,
                         std::uint32_t offset);
};

// A record kept as its header and raw body.
class TMsoFbtUnknown : public TMsoFbt {
public:
    TMsoFbtUnknown() = default;
    TMsoFbtUnknown(const TMSOHeader& header, std::unique_ptr<TXLSBlob> body);
    std::uint32_t GetSize() const override;
    void WriteTo(TXLSBlob& blob) const override;
    int ReadFrom(const TMSOHeader& header, const TXLSBlobList& pieces, std::uint32_t length,
                 std::uint32_t offset) override;
    const TMSOHeader* Header() const { return hasHeader_ ? &header_ : nullptr; }
    const TXLSBlob* Body() const { return body_.get(); }

private:
    TMSOHeader header_;
    bool hasHeader_ = false;
    std::unique_ptr<TXLSBlob> body_;
};

// Shape record: shape type (the instance), shape id and flags.
class TMsoFbtSp : public TMsoFbt {
public:
    TMsoFbtSp(std::uint8_t version, std::uint32_t flags, std::uint16_t shapeType);
    // From a record read; throws EMsoDrawing without a body or with one of 7 bytes or fewer.
    TMsoFbtSp(const TMSOHeader& header, const TXLSBlob* body);
    std::uint32_t GetSize() const override { return 16; }
    void WriteTo(TXLSBlob& blob) const override;

    std::uint8_t version;
    std::uint16_t shapeType;
    std::uint32_t shapeId = 0;
    std::uint32_t flags;
};

// Cell anchor: the top-left cell with its offsets (1/1024 of a column, 1/256 of a row) and the
// bottom-right one.
class TMsoFbtClientAnchor : public TMsoFbt {
public:
    std::uint32_t GetSize() const override { return 26; }
    void WriteTo(TXLSBlob& blob) const override;
    // The body must be 18 bytes; throws EMsoDrawing otherwise.
    int ReadFrom(const TMSOHeader& header, const TXLSBlobList& pieces, std::uint32_t length,
                 std::uint32_t offset) override;
    void SetAnchor(std::uint16_t row1, std::uint16_t dy1, std::uint16_t dx2, std::uint16_t col2,
                   std::uint16_t dy2, std::uint16_t row2, std::uint16_t dx1, std::uint16_t col1);

    std::uint16_t flags = 0, col1 = 0, dx1 = 0, row1 = 0, dy1 = 0, col2 = 0, dx2 = 0, row2 = 0, dy2 = 0;
};

// One shape property: the 16-bit word (id in bits 0-13, blip-id flag 0x4000, complex flag 0x8000),
// the value, and for a complex property its data.
struct TMsoFbtOptItem {
    std::uint16_t word = 0;
    std::uint32_t value = 0;
    std::unique_ptr<TXLSBlob> data;

    std::uint16_t Id() const { return word & 0x3FFF; }
    bool IsBlipId() const { return (word & 0x4000) != 0; }
    bool IsComplex() const { return (word & 0x8000) != 0; }
};

// Shape property table, written in ascending property id.
class TMsoFbtOpt : public TMsoFbt {
public:
    explicit TMsoFbtOpt(std::uint16_t recordType = fbt::Opt) : type_(recordType) {}
    std::uint32_t GetSize() const override;
    void WriteTo(TXLSBlob& blob) const override;
    int ReadFrom(const TMSOHeader& header, const TXLSBlobList& pieces, std::uint32_t length,
                 std::uint32_t offset) override;
    // Reads a table from one body blob (the blob stays the caller's).
    int ReadFromBlob(const TMSOHeader& header, const TXLSBlob& body);

    // 0 for an absent property.
    std::uint32_t GetValue(std::uint16_t id) const;
    // An absent property is created as a simple one.
    void SetValue(std::uint16_t id, std::uint32_t value);
    // A property with its flags: a blip id, or complex data (its value is the data length).
    void SetItem(std::uint16_t id, std::uint32_t value, bool blipId);
    void SetComplex(std::uint16_t id, std::unique_ptr<TXLSBlob> data);
    void Remove(std::uint16_t id) { items_.erase(id & 0x3FFF); }
    const TMsoFbtOptItem* Find(std::uint16_t id) const;
    int Count() const { return static_cast<int>(items_.size()); }
    void Clear() { items_.clear(); }
    std::uint16_t RecordType() const { return type_; }

private:
    std::uint16_t type_;
    std::map<std::uint16_t, TMsoFbtOptItem> items_;
};

// Cuts one long BIFF record into the record and its CONTINUE pieces, each appended to the list as
// soon as it is full. The announced total must equal the bytes appended.
class TXLSBiffWriter {
public:
    TXLSBiffWriter(TXLSBlobList& pieces, std::uint16_t maximum) : pieces_(pieces), maximum_(maximum) {}
    ~TXLSBiffWriter() { Flush(); }
    TXLSBiffWriter(const TXLSBiffWriter&) = delete;
    TXLSBiffWriter& operator=(const TXLSBiffWriter&) = delete;

    void StartRecord(std::uint16_t id, std::uint32_t totalLength);
    void Append(const std::uint8_t* data, std::uint32_t count);
    void Append(const TXLSBlob* blob)
    {
        if (blob)
            Append(blob->GetData(), blob->GetLength());
    }
    void Flush();

private:
    void Open(std::uint16_t id);

    TXLSBlobList& pieces_;
    std::uint16_t maximum_;
    std::unique_ptr<TXLSRecord> piece_;
    std::uint32_t pieceLength_ = 0;
    std::uint32_t remaining_ = 0;
};
