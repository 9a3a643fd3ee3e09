/*
 * Turns the flat bytes of a piece list into nested record events, with the stack open_ in place of
 * recursion so that a container can outlast one call. Each header is charged with its whole length
 * to its parent as soon as it is read. An atom or skipped record is then stepped over, while a
 * container's children simply follow as the next headers. Records close from the innermost
 * outwards.
 */
#include "xls/drawing/DrawingParser.h"

#include "xls/core/XLSResult.h"

#include <algorithm>

int TXLSDrawingParser::ParseFrom(const TXLSBlobList& pieces, std::int32_t count)
{
    std::uint64_t start = 0;
    for (std::int32_t i = 0; i < count && i < pieces.Count(); ++i)
        start += pieces.GetBlob(i)->GetLength();
    const std::uint64_t size = pieces.DataSize();
    if (start > size || size > 0xFFFFFFFFu)
        return xlsFail;
    auto offset = static_cast<std::uint32_t>(start);
    std::uint64_t budget = size - start;
    while (budget > 0) {
        TMSOHeader header;
        if (budget < 8 || header.Read(pieces, offset) != xlsOK) {
            open_.clear();
            return xlsFail;
        }
        budget -= 8;
        if (!open_.empty()) {
            Item& parent = open_.back();
            const std::uint64_t consumed = std::uint64_t{parent.consumed} + header.Length() + 8;
            if (consumed > parent.header.Length()) {
                open_.clear();
                return xlsFail;
            }
            parent.consumed = static_cast<std::uint32_t>(consumed);
        }
        open_.push_back({header, 0, false});
        const bool container = header.IsContainer();
        bool skip = false;
        if (OnHeader)
            OnHeader(*this, header, skip, container);
        open_.back().skip = skip;
        TXLSBlob body;
        if (!container || skip) {
            // A skipped container is jumped over whole, so like an atom it must end within these
            // pieces; only an entered container may run on into the next call.
            if (header.Length() > budget) {
                open_.clear();
                return xlsFail;
            }
            if (!skip && header.Length() > 0 && pieces.ReadBytes(offset, header.Length(), body) != xlsOK) {
                open_.clear();
                return xlsFail;
            }
            open_.back().consumed = header.Length();
            budget -= header.Length();
            offset += header.Length();
        }
        // One atom can close several levels: in a container of length 24, an atom of 16 brings
        // consumed to 16 + 8 = 24, so both end here.
        while (!open_.empty() && open_.back().consumed == open_.back().header.Length()) {
            // Copied because pop_back destroys the item; during the end events Depth() no longer
            // counts this record.
            const Item done = open_.back();
            open_.pop_back();
            const bool doneContainer = done.header.IsContainer();
            if (!done.skip) {
                if (!doneContainer && OnRecord)
                    OnRecord(*this, done.header, body);
                if (OnRecordEnd)
                    OnRecordEnd(*this, done.header, doneContainer);
            }
            if (open_.empty()) {
                if (OnFinish)
                    OnFinish(*this);
                break;
            }
        }
    }
    return xlsOK;
}
