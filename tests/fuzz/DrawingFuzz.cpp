// links: xls_drawing xls
// Reads arbitrary bytes as the drawing records of a workbook the way a reader meets them: the
// first byte picks the drawing group or a sheet's drawing; then records follow as a selector byte
// (MSODRAWINGGROUP/MSODRAWING, OBJ, TXO, NOTE, CONTINUE), a 16-bit length and the body. What
// parses is written back. Malformed data must end in a -1 result, never in a crash or a read past
// the data.

#include "xls/drawing/DrawingGroup.h"
#include "xls/drawing/SheetDrawing.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

struct Record {
    std::uint16_t id;
    std::unique_ptr<TXLSBlob> body;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    static const std::uint16_t ids[] = {0x00EC, 0x005D, 0x01B6, 0x001C, 0x003C};
    const bool group = data[0] & 1;
    std::vector<Record> records;
    std::size_t at = 1;
    while (at + 3 <= size) {
        const std::uint16_t id = ids[data[at] % 5];
        std::size_t length = data[at + 1] | data[at + 2] << 8;
        at += 3;
        length = std::min(length, size - at);
        auto body = std::make_unique<TXLSBlob>(static_cast<std::uint32_t>(length));
        body->AddBytes(data + at, static_cast<std::uint32_t>(length));
        records.push_back({id, std::move(body)});
        at += length;
    }

    TMSODrawingGroup drawingGroup;
    TMsoDrawing drawing(drawingGroup, 1);
    if (group) {
        TXLSBlobList pieces;
        for (auto& r : records)
            pieces.AddPiece(std::move(r.body));
        drawingGroup.ReadRecords(pieces);
    } else {
        for (std::size_t i = 0; i < records.size();) {
            TXLSBlobList pieces;
            std::size_t j = i;
            do {
                pieces.AddPiece(std::move(records[j].body));
                ++j;
            } while (j < records.size() && records[j].id == 0x003C);
            drawing.ReadRecord(records[i].id, pieces);
            i = j;
        }
        drawing.FinishRead();
        drawing.Comments().MoveInRect(0, 0, 1, 1, 255, 65535);
    }
    drawingGroup.ResetIds();
    drawing.AssignShapeIds();
    TXLSBlobList out;
    drawingGroup.WriteRecords(out, 8224);
    drawing.WriteRecords(out, 8224);
    drawing.WriteNotes(out, 0x0600);
    drawing.WriteNotes(out, 0x0500);
    return 0;
}
