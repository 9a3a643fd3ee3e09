#pragma once

#include "xls/drawing/DrawingGroup.h"
#include "xls/drawing/SheetDrawing.h"

#include <cstdint>
#include <memory>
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
