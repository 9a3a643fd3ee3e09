#pragma once

#include "xls/core/XLSBlob.h"

#include <cstdint>
#include <string>
#include <vector>

// Reads the fields of a record that goes on in CONTINUE records, given the bodies of the record
// and its CONTINUE records in order. A field that lies across two pieces is joined; a BIFF8 string
// that goes on in the next piece takes its character width from the option byte at that piece's
// start. Reading past the last piece throws EXLSBlobOverflow.
class TXLSPieceReader {
public:
    explicit TXLSPieceReader(const std::vector<TXLSBlob>& pieces, std::uint32_t at = 0)
        : pieces_(pieces), at_(at)
    {
    }

    std::uint8_t Byte();
    std::uint16_t Word();
    // A BIFF8 string: character count (one byte when shortCount, else two), option byte, the
    // characters; rich-text runs and phonetic data announced by the option byte are passed over.
    std::u16string String(bool shortCount);

private:
    // The piece holding the next byte, moving on past the ends of pieces.
    const TXLSBlob& Current();

    const std::vector<TXLSBlob>& pieces_;
    std::size_t piece_ = 0;
    std::uint32_t at_;
};
