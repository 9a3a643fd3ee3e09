/*
 * Measures the tokens of BIFF5 and BIFF8 formulas and converts the cell references in them to and
 * from range items. Everything rests on the token size: the walk adds it to its offset to find the
 * next token byte, so one wrong size would make operand bytes read as tokens. TokenFields then
 * says where the fields stand inside a token, and ReadReferenceFields and WriteReferenceFields
 * work on the bytes from there. TrailingParts runs the same walk to divide the data behind the
 * stream, which can be split only by following the order of the tokens.
 */
#include "xls/formula/TokenWalk.h"

namespace {

// The extended tokens of natural-language labels: all six bytes long; those of a label of several
// cells have its cells after the token stream.
bool knownExtended(std::uint8_t second)
{
    switch (second) {
    case 0x01: // label deleted
    case 0x02: // a label's row, its column, and their value forms
    case 0x03:
    case 0x06:
    case 0x07:
    case 0x0A: // a label and the area it names
    case 0x0B:
    case 0x0D:
    case 0x0F:
    case 0x10:
    case 0x1D: // a pivot table's name
        return true;
    default:
        return false;
    }
}

// A form listed here owns a part of the trailing data; if one were left out, TrailingParts would
// read its cells as the part of the next token.
bool extendedWithCells(std::uint8_t second)
{
    return second == 0x0B || second == 0x0D || second == 0x0F;
}

// Sizes of the classed tokens by their reference-class form; -1 unknown.
int classedSize(std::uint8_t base, bool biff8)
{
    // The sizes include the token byte. A BIFF8 area has two row words and two column words, 1 + 4
    // + 4 = 9; in BIFF5 the columns are single bytes, 1 + 4 + 2 = 7.
    switch (base) {
    case ptg::array:
        return 8;
    case ptg::func:
        return 3;
    case ptg::funcVar:
        return 4;
    case ptg::name:
        return biff8 ? 5 : 15;
    case ptg::ref:
    case ptg::refErr:
    case ptg::refN:
        return biff8 ? 5 : 4;
    case ptg::area:
    case ptg::areaErr:
    case ptg::areaN:
        return biff8 ? 9 : 7;
    case ptg::memArea: // 4 bytes kept for the reader, then the sub-expression's size
    case ptg::memErr:
    case ptg::memNoMem:
        return 7;
    case ptg::memFunc:
    case ptg::memAreaN:
    case ptg::memNoMemN:
        return 3;
    case ptg::nameX:
        return biff8 ? 7 : 25;
    case ptg::ref3d:
    case ptg::refErr3d:
        return biff8 ? 7 : 18;
    case ptg::area3d:
    case ptg::areaErr3d:
        return biff8 ? 11 : 21;
    default:
        return -1;
    }
}

} // namespace

// The offset must lie inside the tokens, as the first byte is read unchecked. The size returned
// may still reach past the end; Next compares it with what is left.
int TokenSize(std::span<const std::uint8_t> tokens, std::size_t at, BiffVersion version)
{
    const bool biff8 = version == BiffVersion::Biff8;
    const std::size_t end = tokens.size();
    const std::uint8_t token = tokens[at];
    auto needs = [&](std::size_t bytes) { return at + bytes <= end; };
    switch (token) {
    case ptg::exp:
    case ptg::tbl:
        return 5;
    case ptg::str: {
        // a count, BIFF8 an option byte (bit 0: two bytes a character), the characters
        if (!needs(biff8 ? 3 : 2))
            return 0;
        const std::size_t count = tokens[at + 1];
        // Three two-byte characters in BIFF8 take 3 + 3 * 2 = 9 bytes; three characters in BIFF5
        // take 2 + 3 = 5.
        return static_cast<int>(biff8 ? 3 + count * ((tokens[at + 2] & 1) ? 2 : 1) : 2 + count);
    }
    case ptg::extended:
        if (!biff8)
            return -1;
        if (!needs(2))
            return 0;
        return knownExtended(tokens[at + 1]) ? 6 : -1;
    case ptg::attr: {
        if (!needs(4))
            return 0;
        // CHOOSE: a jump table of data + 1 offsets
        const std::size_t table =
            (tokens[at + 1] & ptg::attrChoose) ? 2 * (std::size_t(TokenWord(tokens, at + 2)) + 1) : 0;
        // A data word of 3 means 4 offsets of 2 bytes, so the whole token takes 4 + 8 = 12 bytes.
        return static_cast<int>(4 + table);
    }
    case ptg::err:
    case ptg::boolean:
        return 2;
    case ptg::integer:
        return 3;
    case ptg::number:
        return 9;
    default:
        break;
    }
    // These tokens have no operand bytes, so the token byte is the whole token.
    if (token >= 0x03 && token <= 0x16)
        return 1;
    if (token < 0x20 || token > 0x7F)
        return -1;
    // The operand class does not change the size: 0x44 and 0x64 are both looked up as 0x24.
    return classedSize(TokenBase(token), biff8);
}

// When it returns false, the caller's token is unchanged and the offset stays where the walk
// stopped, so Position still points there. End has a meaning only after that, because it reads
// complete from the start.
bool TXLSTokenWalk::Next(TXLSStreamToken& token)
{
    if (at_ >= tokens_.size()) {
        end_ = TXLSWalkEnd::complete;
        return false;
    }
    const int size = TokenSize(tokens_, at_, version_);
    if (size < 0) {
        end_ = TXLSWalkEnd::unknown;
        return false;
    }
    // Zero means that the bytes giving the size are themselves cut off. Refusing it also makes
    // every successful step move forward, so a loop over Next comes to an end.
    if (size == 0 || at_ + static_cast<std::size_t>(size) > tokens_.size()) {
        end_ = TXLSWalkEnd::cutShort;
        return false;
    }
    token.at = at_;
    token.size = static_cast<std::size_t>(size);
    token.token = tokens_[at_];
    token.base = TokenBase(token.token);
    at_ += token.size;
    return true;
}

TXLSTokenFields TXLSTokenWalk::TokenFields(std::uint8_t base, BiffVersion version)
{
    const bool biff8 = version == BiffVersion::Biff8;
    TXLSTokenFields f;
    switch (base) {
    case ptg::exp:
    case ptg::tbl:
        f.anchor = 1;
        break;
    case ptg::name:
        f.name = 1;
        break;
    case ptg::nameX:
        f.entry = 1;
        f.name = biff8 ? 3 : 11;
        break;
    case ptg::ref3d:
    case ptg::area3d:
    case ptg::refErr3d:
    case ptg::areaErr3d:
        // The error forms get their sheet fields but keep cell at -1. The cell fields fill the
        // rest of the token: in BIFF8 3 + 4 = 7 bytes for a cell and 3 + 8 = 11 for an area, in
        // BIFF5 15 + 3 = 18 and 15 + 6 = 21, which are the sizes in classedSize.
        f.entry = 1;
        if (!biff8) {
            f.firstSheet = 11;
            f.lastSheet = 13;
        }
        if (base == ptg::ref3d || base == ptg::area3d)
            f.cell = biff8 ? 3 : 15;
        f.area = base == ptg::area3d || base == ptg::areaErr3d;
        break;
    case ptg::ref:
    case ptg::refN:
        f.cell = 1;
        break;
    case ptg::area:
    case ptg::areaN:
        f.cell = 1;
        f.area = true;
        break;
    default:
        break;
    }
    return f;
}

// Runs the walk only for its outcome; an empty stream counts as complete.
TXLSWalkEnd WalkTokens(std::span<const std::uint8_t> tokens, BiffVersion version)
{
    TXLSTokenWalk walk(tokens, version);
    TXLSStreamToken token;
    while (walk.Next(token)) {
    }
    return walk.End();
}

namespace {

// The size of an array constant's values at `at`; 0 when they do not fit.
std::size_t arrayValuesSize(std::span<const std::uint8_t> data, std::size_t at, bool biff8)
{
    const std::size_t end = data.size();
    if (at + 3 > end)
        return 0;
    std::size_t columns = data[at], rows = TokenWord(data, at + 1);
    // BIFF8 stores both counts less one. BIFF5 stores them as they are, with 0 for the 256 columns
    // that a byte cannot hold.
    if (biff8) {
        ++columns;
        ++rows;
    } else if (columns == 0) {
        columns = 256;
    }
    std::size_t p = at + 3;
    for (std::size_t i = 0; i < rows * columns; ++i) {
        if (p >= end)
            return 0;
        switch (data[p]) {
        case 0x00: // empty, number, Boolean, error: 8 bytes
        case 0x01:
        case 0x04:
        case 0x10:
            p += 9;
            break;
        case 0x02:
            if (biff8) {
                if (p + 4 > end)
                    return 0;
                // The type byte, the count word and the option byte come first, so two two-byte
                // characters take 4 + 2 * 2 = 8 bytes.
                p += 4 + std::size_t(TokenWord(data, p + 1)) * ((data[p + 3] & 1) ? 2 : 1);
            } else {
                if (p + 2 > end)
                    return 0;
                p += 2 + data[p + 1];
            }
            break;
        default:
            return 0;
        }
        // Catches a last value that runs past the data; the check at the head of the loop only
        // guards the next type byte.
        if (p > end)
            return 0;
    }
    return p - at;
}

} // namespace

// Moves through the tokens and the trailing data side by side: the offset into the data advances
// only at tokens that own a part. After false, the list may still hold the parts found before the
// failure, so it must not be used.
bool TrailingParts(std::span<const std::uint8_t> tokens, std::span<const std::uint8_t> trailing,
                   BiffVersion version, std::vector<TXLSTrailingPart>& parts)
{
    const bool biff8 = version == BiffVersion::Biff8;
    parts.clear();
    TXLSTokenWalk walk(tokens, version);
    TXLSStreamToken token;
    std::size_t at = 0;
    while (walk.Next(token)) {
        std::size_t size = 0;
        if (token.base == ptg::array) {
            size = arrayValuesSize(trailing, at, biff8);
            if (size == 0)
                return false;
        } else if (token.base == ptg::memArea) {
            // a count of areas and the areas
            if (at + 2 > trailing.size())
                return false;
            // Two areas in BIFF8 take 2 + 2 * 8 = 18 bytes.
            size = 2 + std::size_t(TokenWord(trailing, at)) * (biff8 ? 8 : 6);
        } else if (token.token == ptg::extended && extendedWithCells(tokens[token.at + 1])) {
            // a count of cells in 30 bits and the cells
            if (at + 4 > trailing.size())
                return false;
            const std::uint32_t count = (trailing[at] | trailing[at + 1] << 8 | trailing[at + 2] << 16 |
                                         std::uint32_t(trailing[at + 3] & 0x3F) << 24);
            size = 4 + std::size_t(count) * 4;
        } else {
            continue;
        }
        if (at + size > trailing.size())
            return false;
        parts.push_back({at, size, token.token == ptg::extended ? ptg::extended : token.base});
        at += size;
    }
    // A walk that stopped early may have missed tokens with parts of their own, so the list counts
    // only when the walk is complete.
    return walk.End() == TXLSWalkEnd::complete;
}

// The caller sets item.offsetForm beforehand, since it decides whether relative parts are read as
// signed. The fields must hold 4 bytes for a cell or 8 for an area in BIFF8, 3 or 6 in BIFF5; the
// length is not checked here.
void ReadReferenceFields(std::span<const std::uint8_t> fields, bool area, BiffVersion version,
                         TXLSRangeItem& item)
{
    const bool biff8 = version == BiffVersion::Biff8;
    // one corner from its row and column fields; relative parts of the offset form are signed
    auto corner = [&](std::uint16_t rowField, std::uint16_t columnField, std::int32_t& row,
                      std::int32_t& column, bool& rowAbsolute, bool& columnAbsolute) {
        const std::uint16_t marks = biff8 ? columnField : rowField;
        // A set bit marks a relative part, so absolute is the bit being clear.
        rowAbsolute = (marks & 0x8000) == 0;
        columnAbsolute = (marks & 0x4000) == 0;
        column = columnField & 0xFF;
        if (biff8) {
            row = rowField;
            if (item.offsetForm && !rowAbsolute)
                row = static_cast<std::int16_t>(rowField);
        } else {
            row = rowField & 0x3FFF;
            // Extends the sign of the 14-bit row: 0x3FFF becomes 16383 - 16384 = -1, the row above
            // the formula's cell.
            if (item.offsetForm && !rowAbsolute && (row & 0x2000))
                row -= 0x4000;
        }
        if (item.offsetForm && !columnAbsolute)
            column = static_cast<std::int8_t>(columnField & 0xFF);
    };
    const std::uint16_t r1 = TokenWord(fields, 0);
    const std::uint16_t r2 = area ? TokenWord(fields, 2) : 0;
    const std::size_t columnsAt = area ? 4 : 2;
    std::uint16_t c1, c2 = 0;
    if (biff8) {
        c1 = TokenWord(fields, columnsAt);
        if (area)
            c2 = TokenWord(fields, columnsAt + 2);
    } else {
        c1 = fields[columnsAt];
        if (area)
            c2 = fields[columnsAt + 1];
    }
    corner(r1, c1, item.row1, item.col1, item.row1Absolute, item.col1Absolute);
    if (area) {
        corner(r2, c2, item.row2, item.col2, item.row2Absolute, item.col2Absolute);
    } else {
        // With the corners equal, code that works on areas can treat a cell as an area of one.
        item.row2 = item.row1;
        item.col2 = item.col1;
        item.row2Absolute = item.row1Absolute;
        item.col2Absolute = item.col1Absolute;
    }
}

bool WriteReferenceFields(std::span<std::uint8_t> fields, bool area, BiffVersion version,
                          const TXLSRangeItem& item)
{
    const bool biff8 = version == BiffVersion::Biff8;
    // the row and column fields of one corner
    auto corner = [&](std::int32_t row, std::int32_t column, bool rowAbsolute, bool columnAbsolute,
                      std::uint16_t& rowField, std::uint16_t& columnField) {
        const bool rowOffset = item.offsetForm && !rowAbsolute;
        const bool columnOffset = item.offsetForm && !columnAbsolute;
        // The limits match what ReadReferenceFields can give back: a relative offset must fit a
        // signed byte, a position an unsigned one.
        if (columnOffset ? (column < -128 || column > 127) : (column < 0 || column > 255))
            return false;
        const std::uint16_t marks =
            static_cast<std::uint16_t>((rowAbsolute ? 0 : 0x8000) | (columnAbsolute ? 0 : 0x4000));
        if (biff8) {
            if (rowOffset ? (row < -32768 || row > 32767) : (row < 0 || row > 65535))
                return false;
            rowField = static_cast<std::uint16_t>(row);
            columnField = static_cast<std::uint16_t>((column & 0xFF) | marks);
        } else {
            if (rowOffset ? (row < -8192 || row > 8191) : (row < 0 || row > 0x3FFF))
                return false;
            // The mask cuts a negative offset to 14 bits before the marks go in: row -1 with an
            // absolute column becomes 0x3FFF | 0x8000 = 0xBFFF.
            rowField = static_cast<std::uint16_t>((row & 0x3FFF) | marks);
            columnField = static_cast<std::uint16_t>(column & 0xFF);
        }
        return true;
    };
    std::uint16_t r1, c1, r2 = 0, c2 = 0;
    // Both corners are checked and encoded before the first byte is written, so a second corner
    // that does not fit cannot leave a half-changed reference.
    if (!corner(item.row1, item.col1, item.row1Absolute, item.col1Absolute, r1, c1))
        return false;
    if (area && !corner(item.row2, item.col2, item.row2Absolute, item.col2Absolute, r2, c2))
        return false;
    PutTokenWord(fields, 0, r1);
    if (area)
        PutTokenWord(fields, 2, r2);
    const std::size_t columnsAt = area ? 4 : 2;
    if (biff8) {
        PutTokenWord(fields, columnsAt, c1);
        if (area)
            PutTokenWord(fields, columnsAt + 2, c2);
    } else {
        fields[columnsAt] = static_cast<std::uint8_t>(c1);
        if (area)
            fields[columnsAt + 1] = static_cast<std::uint8_t>(c2);
    }
    return true;
}

// For a 3-D area error, area is set to true although the result is -1, so the result has to be
// tested first.
int ReferenceFieldsAt(std::uint8_t base, BiffVersion version, bool& area)
{
    const TXLSTokenFields fields = TXLSTokenWalk::TokenFields(base, version);
    area = fields.area;
    return fields.cell;
}
