#include "xls/core/BiffWrite.h"

#include "xls/core/RecordIds.h"

#include <algorithm>

void AddSplitRecord(TXLSBlobList& list, std::unique_ptr<TXLSBlob> r, std::uint16_t maxData)
{
    if (!r)
        return;
    const std::uint32_t length = r->GetLength();
    if (length <= static_cast<std::uint32_t>(maxData) + 4) {
        list.AppendBlob(*r);
        return;
    }
    const std::uint8_t* data = r->GetData();
    const auto id = static_cast<std::uint16_t>(data[0] | data[1] << 8);
    std::uint32_t offset = 4;
    bool firstPiece = true;
    while (offset < length) {
        const std::uint32_t n = std::min<std::uint32_t>(maxData, length - offset);
        TXLSRecord piece(firstPiece ? id : rid::CONTINUE, n);
        piece.AddBytes(data + offset, n);
        piece.Finish();
        list.AppendBlob(piece);
        offset += n;
        firstPiece = false;
    }
}
