/*
 * Reads bytes, words and strings across record pieces through one cursor, piece_ and at_. Byte and
 * Word fetch through Current, which steps over used-up pieces, while String copies whole runs of
 * characters from one piece at a time.
 */
#include "xls/core/RecordPieces.h"

#include "xls/core/XLSCodePage.h"

#include <algorithm>

const TXLSBlob& TXLSPieceReader::Current()
{
    // A loop, not a single step, so that empty pieces are passed over too.
    while (piece_ < pieces_.size() && at_ >= pieces_[piece_].GetLength()) {
        ++piece_;
        at_ = 0;
    }
    if (piece_ >= pieces_.size())
        throw EXLSBlobOverflow();
    return pieces_[piece_];
}

std::uint8_t TXLSPieceReader::Byte()
{
    return Current().GetByte(at_++);
}

std::uint16_t TXLSPieceReader::Word()
{
    // Read in its own statement because the operands of | have no fixed order; bytes 34 12 must
    // give 0x1234.
    const std::uint8_t low = Byte();
    return static_cast<std::uint16_t>(low | Byte() << 8);
}

std::u16string TXLSPieceReader::String(bool shortCount)
{
    const std::uint32_t count = shortCount ? Byte() : Word();
    const std::uint8_t options = Byte();
    bool wide = options & 1;
    const std::uint32_t runs = options & 8 ? Word() : 0;
    std::uint32_t phonetic = 0;
    if (options & 4) {
        phonetic = Word();
        phonetic |= static_cast<std::uint32_t>(Word()) << 16;
    }
    std::u16string text;
    while (text.size() < count) {
        // Checked before Current moves on, since afterwards the change of piece could no longer be
        // noticed.
        if (piece_ < pieces_.size() && at_ >= pieces_[piece_].GetLength()) {
            // the characters go on after the option byte of the next piece
            wide = Current().GetByte(at_++) & 1;
        }
        const TXLSBlob& piece = Current();
        const std::uint32_t room = piece.GetLength() - at_;
        const std::uint32_t n = std::min<std::uint32_t>(count - std::uint32_t(text.size()), wide ? room / 2 : room);
        if (n == 0)
            throw EXLSBlobOverflow(); // half a character before the end of the piece
        text += wide ? piece.ReadWideChars(at_, 2 * n) : Latin1ToWide(piece.ReadAnsiChars(at_, n));
        at_ += wide ? 2 * n : n;
    }
    for (std::uint32_t i = 0; i < 4 * runs + phonetic; ++i)
        Byte();
    return text;
}
