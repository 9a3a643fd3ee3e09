#pragma once

#include "xls/drawing/MsoRecords.h"

#include <cstdint>
#include <functional>
#include <vector>

// Walks the drawing records of a piece list, nested containers included, and reports them through
// events. A container still open when the pieces end stays open, so that the next call (the next
// BIFF record) continues inside the same tree.
class TXLSDrawingParser {
public:
    // The handler may set skip: the record's body is passed over and no further event comes for it.
    std::function<void(TXLSDrawingParser&, const TMSOHeader&, bool& skip, bool isContainer)> OnHeader;
    std::function<void(TXLSDrawingParser&, const TMSOHeader&, const TXLSBlob& body)> OnRecord;
    std::function<void(TXLSDrawingParser&, const TMSOHeader&, bool isContainer)> OnRecordEnd;
    std::function<void(TXLSDrawingParser&)> OnFinish;

    // 1, or -1 for malformed data (a header past the end, a child longer than its container, an atom
    // that does not end within the pieces); the walk cannot go on after -1.
    int Parse(const TXLSBlobList& pieces) { return ParseFrom(pieces, 0); }
    // From the end of the first count pieces.
    int ParseFrom(const TXLSBlobList& pieces, std::int32_t count);
    // A container is open.
    bool Open() const { return !open_.empty(); }
    int Depth() const { return static_cast<int>(open_.size()); }

private:
    struct Item {
        TMSOHeader header;
        std::uint32_t consumed = 0;
        bool skip = false;
    };
    std::vector<Item> open_;
};
