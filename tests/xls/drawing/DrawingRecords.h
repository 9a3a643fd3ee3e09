#pragma once

#include "xls/drawing/DrawingGroup.h"
#include "xls/drawing/SheetDrawing.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The records a drawing wrote, and a stand-in for the sheet reader that hands them back to a
// drawing record by record, each with its CONTINUE pieces.
struct DrawingRecord {
    std::uint16_t id = 0;
    std::vector<std::uint8_t> data;
};

inline std::vector<DrawingRecord> RecordsOf(const std::vector<std::uint8_t>& bytes)
{
    std::vector<DrawingRecord> records;
    for (std::size_t at = 0; at + 4 <= bytes.size();) {
        DrawingRecord r;
        r.id = static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
        const std::size_t length = bytes[at + 2] | bytes[at + 3] << 8;
        r.data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at + 4),
                      bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), at + 4 + length)));
        records.push_back(std::move(r));
        at += 4 + length;
    }
    return records;
}

inline std::vector<DrawingRecord> RecordsOf(const TXLSBlobList& list)
{
    return RecordsOf(list.Bytes());
}

// Every record's result in order; the drawing is finished afterwards.
inline std::vector<int> Replay(TMsoDrawing& drawing, const std::vector<DrawingRecord>& records)
{
    std::vector<int> results;
    for (std::size_t i = 0; i < records.size();) {
        TXLSBlobList pieces;
        std::size_t j = i;
        do {
            auto body = std::make_unique<TXLSBlob>(static_cast<std::uint32_t>(records[j].data.size()));
            body->AddBytes(records[j].data.data(), static_cast<std::uint32_t>(records[j].data.size()));
            pieces.AddPiece(std::move(body));
            ++j;
        } while (j < records.size() && records[j].id == 0x003C);
        results.push_back(drawing.ReadRecord(records[i].id, pieces));
        i = j;
    }
    drawing.FinishRead();
    return results;
}

// The records of controls as a file brings them, a control at rows 2, 11, 20, ... of column B: per
// control the MSODRAWING of a host control (shape type 201) and an OBJ record, that of a picture
// frame, for the test to turn into the control's.
inline std::vector<DrawingRecord> HostControlRecords(int count = 1)
{
    TMSODrawingGroup group;
    TMsoDrawing source(group, 1);
    const std::uint8_t data[] = {1};
    for (int i = 0; i < count; ++i)
        source.AddPictureFrame(1 + 9 * i, 1, msoPictureJPEG, data, 1, 200, 100);
    group.ResetIds();
    source.AssignShapeIds();
    TXLSBlobList written;
    source.WriteRecords(written, 8224);
    std::vector<DrawingRecord> records = RecordsOf(written);
    if (records.size() == 2 * static_cast<std::size_t>(count))
        for (std::size_t i = 0; i < records.size(); i += 2) {
            const std::size_t sp = (i == 0 ? 80 : 0) + 8; // Sp instance 201
            records[i].data[sp + 1] = 0x0C;
            records[i].data[sp] = 0x92;
        }
    return records;
}

// The drawing records of a sheet's MSODRAWING records, taken together.
inline std::vector<std::uint8_t> DrawingBytes(const std::vector<DrawingRecord>& records)
{
    std::vector<std::uint8_t> bytes;
    for (const DrawingRecord& r : records)
        if (r.id == 0x00EC)
            bytes.insert(bytes.end(), r.data.begin(), r.data.end());
    return bytes;
}

// Empty when the sheet's drawing records are one container and every container's length is that of
// the records in it; else the first record whose length does not fit.
inline std::string ContainerLengthsMismatch(const std::vector<DrawingRecord>& records)
{
    const std::vector<std::uint8_t> d = DrawingBytes(records);
    auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(d[at] | d[at + 1] << 8 | d[at + 2] << 16 | std::uint32_t(d[at + 3]) << 24);
    };
    std::function<std::string(std::size_t, std::size_t)> walk = [&](std::size_t at, std::size_t end) {
        while (at < end) {
            if (end - at < 8)
                return "a record header cut at " + std::to_string(at);
            const std::uint32_t type = u32(at) >> 16, length = u32(at + 4);
            if (length > end - at - 8)
                return "record " + std::to_string(type) + " at " + std::to_string(at) + " says " +
                       std::to_string(length) + ", " + std::to_string(end - at - 8) + " follow";
            if ((d[at] & 0xF) == 0xF)
                if (std::string inner = walk(at + 8, at + 8 + length); !inner.empty())
                    return inner;
            at += 8 + length;
        }
        return std::string();
    };
    if (d.size() < 8)
        return "no drawing";
    if (8 + std::size_t{u32(4)} != d.size())
        return "the drawing's container says " + std::to_string(u32(4)) + ", " + std::to_string(d.size() - 8) +
               " follow";
    return walk(8, d.size());
}

// The client anchors of the sheet's shapes in order: col1, dx1, row1, dy1, col2, dx2, row2, dy2.
inline std::vector<std::array<int, 8>> AnchorsOf(const std::vector<DrawingRecord>& records)
{
    const std::vector<std::uint8_t> d = DrawingBytes(records);
    std::vector<std::array<int, 8>> anchors;
    for (std::size_t at = 0; at + 8 <= d.size();) {
        const int type = d[at + 2] | d[at + 3] << 8;
        const std::size_t length = d[at + 4] | d[at + 5] << 8 | d[at + 6] << 16 | std::size_t{d[at + 7]} << 24;
        if (type == 0xF010 && length == 18 && at + 26 <= d.size()) {
            std::array<int, 8> a{};
            for (std::size_t i = 0; i < 8; ++i)
                a[i] = d[at + 10 + 2 * i] | d[at + 11 + 2 * i] << 8;
            anchors.push_back(a);
        }
        at += 8 + ((d[at] & 0xF) == 0xF ? 0 : length);
    }
    return anchors;
}
