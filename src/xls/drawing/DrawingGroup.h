#pragma once

#include "xls/drawing/MsoRecords.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// Shape-id bookkeeping: clusters of 1024 ids, each owned by one drawing.
class TMsoFbtDGG : public TMsoFbt {
public:
    struct Cluster {
        std::uint32_t drawingId = 0;
        std::uint32_t used = 0;
    };

    std::uint32_t GetSize() const override;
    void WriteTo(TXLSBlob& blob) const override;
    int ReadFrom(const TMSOHeader& header, const TXLSBlobList& pieces, std::uint32_t length,
                 std::uint32_t offset) override;

    // Counts the drawing; an id of 0 receives the next free drawing id.
    void RegisterDrawing(std::uint16_t& drawingId);
    // The next id of the drawing's last cluster with room, or of a new cluster.
    std::uint32_t AllocateShapeId(std::uint32_t drawingId);
    void RegisterShapeId(std::uint32_t shapeId);
    void ResetCounts();
    // The drawing's clusters are never matched again.
    void ReleaseDrawing(std::uint32_t drawingId);

    const std::vector<Cluster>& Clusters() const { return clusters_; }
    std::uint32_t MaxShapeId() const { return maxShapeId_; }
    std::uint32_t SavedShapes() const { return savedShapes_; }
    std::uint32_t SavedDrawings() const { return savedDrawings_; }
    std::uint16_t LastDrawingId() const { return lastDrawingId_; }

private:
    std::vector<Cluster> clusters_;
    std::uint32_t maxShapeId_ = 0;
    std::uint32_t savedShapes_ = 0;
    std::uint32_t savedDrawings_ = 0;
    std::uint16_t lastDrawingId_ = 0;
};

// Picture types of the store.
enum : std::uint8_t {
    msoPictureNone = 0,
    msoPictureEMF = 2,
    msoPictureWMF = 3,
    msoPicturePICT = 4,
    msoPictureJPEG = 5,
    msoPicturePNG = 6,
    msoPictureDIB = 7,
};

// One picture store entry: its type, data and MD4 identifier, and for metafiles their header. An entry
// read keeps its fixed bytes and its blip as they were, of whatever kind, and is written back with
// them.
struct TMSOPicture {
    std::uint8_t type = msoPictureNone; // of the data: the blip's kind, for an entry read
    std::uint32_t refCount = 0;
    std::int32_t position = -1; // in the store read, else -1
    std::u16string name;
    std::unique_ptr<TXLSBlob> data;
    std::array<std::uint8_t, 16> id{};
    std::array<std::uint8_t, 16> emfId{}; // the copy an EMF writes
    // Metafile header (types 2 and 3).
    std::uint32_t uncompressedSize = 0;
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    std::uint32_t sizeX = 0, sizeY = 0, savedSize = 0;
    std::uint8_t compression = 0xFE, filter = 0xFE;
    // As read: the entry's instance and 36 fixed bytes, and its blip record, header included.
    std::uint16_t readInstance = 0;
    std::unique_ptr<TXLSBlob> readFixed, readBlip;

    std::uint32_t DataLength() const { return data ? data->GetLength() : 0; }
    std::u16string IdText() const;
    // Bytes of the BSE record with its blip.
    std::uint32_t EntrySize() const;
    void WriteTo(TXLSBlob& blob) const;
    // The entry without its Tail.
    void WriteHeadTo(TXLSBlob& blob) const;
    // The bytes that end the entry: the blip as read, or the data; nullptr when there are none.
    const TXLSBlob* Tail() const;
    // The BSE whose header is read; 1, or -1 and the entry is unusable.
    int ReadFrom(const TMSOHeader& header, const TXLSBlobList& pieces, std::uint32_t offset);
};

// The store's pictures in order, found by identifier text.
class TMSOPictureList {
public:
    int Count() const { return static_cast<int>(pictures_.size()); }
    // 0-based; nullptr beyond the count.
    TMSOPicture* Get(int index) const;
    TMSOPicture* Add(std::unique_ptr<TMSOPicture> picture);
    TMSOPicture* Find(const std::u16string& idText) const;
    // The entry read at a store position, nullptr when it was dropped.
    TMSOPicture* AtPosition(std::int32_t position) const;
    int IndexOf(const TMSOPicture* picture) const;
    std::uint32_t StoreSize() const;
    // Entries met while reading, kept or not.
    std::int32_t EntriesRead() const { return entriesRead_; }
    int ReadStore(const TXLSBlobList& pieces, std::uint32_t offset, std::uint32_t length);

private:
    std::vector<std::unique_ptr<TMSOPicture>> pictures_;
    std::unordered_map<std::u16string, TMSOPicture*> byId_;
    std::int32_t entriesRead_ = 0;
};

// What the sheet drawings of a workbook share: the id clusters, the default shape properties, the
// picture store. Written as the MSODRAWINGGROUP record.
class TMSODrawingGroup {
public:
    TMSODrawingGroup();
    void Clear();
    void ResetIds() { dgg_.ResetCounts(); }
    void ReleaseDrawing(std::uint32_t drawingId) { dgg_.ReleaseDrawing(drawingId); }
    TMsoFbtOpt& GetOpt() { return opt_; }
    TMsoFbtDGG& Dgg() { return dgg_; }
    TMSOPictureList& Pictures() { return pictures_; }
    const TMSOPictureList& Pictures() const { return pictures_; }

    // A picture by its data; the same data gives the same entry. nullptr for an unknown type or no
    // data. The entry's reference count grows by one.
    TMSOPicture* AddPicture(std::uint8_t type, const std::uint8_t* data, std::uint32_t length);

    std::uint32_t GetSize() const;
    int WriteRecords(TXLSBlobList& pieces, std::uint16_t maximum) const;
    // The body of MSODRAWINGGROUP and its CONTINUE pieces. 1, or -1 for malformed data (the
    // pictures read before it stay).
    int ReadRecords(const TXLSBlobList& pieces);

private:
    TMsoFbtDGG dgg_;
    TMsoFbtOpt opt_;
    TMSOPictureList pictures_;
    TMsoFbtUnknown splitMenuColors_;
};
