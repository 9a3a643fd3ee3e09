#include "xls/formula/KeptTokens.h"

namespace {

// Bytes after the token byte of the tokens of a fixed size; -1 for one the walk does not know.
int FixedSize(std::uint8_t token, bool biff8)
{
    switch (token) {
    case 0x01: // shared or array formula, table
    case 0x02:
        return 4;
    case 0x1C: // error, boolean
    case 0x1D:
        return 1;
    case 0x1E:
        return 2;
    case 0x1F:
        return 8;
    default:
        break;
    }
    if (token >= 0x03 && token <= 0x16)
        return 0;
    if (token < 0x20 || token > 0x7F)
        return -1;
    switch (token & 0x1F) {
    case 0x00: // array
        return 7;
    case 0x01: // function
        return 2;
    case 0x02:
        return 3;
    case 0x03: // name
        return biff8 ? 4 : 14;
    case 0x04: // cell, area and their error and offset forms
    case 0x0A:
    case 0x0C:
        return biff8 ? 4 : 3;
    case 0x05:
    case 0x0B:
    case 0x0D:
        return biff8 ? 8 : 6;
    case 0x06: // sub-expressions: their size, the tokens inline
    case 0x07:
    case 0x08:
        return 6;
    case 0x09:
    case 0x0E:
    case 0x0F:
        return 2;
    case 0x19: // name of another sheet or book
        return biff8 ? 6 : 24;
    case 0x1A: // 3-D cell, area and their error forms
    case 0x1C:
        return biff8 ? 6 : 17;
    case 0x1B:
    case 0x1D:
        return biff8 ? 10 : 20;
    default:
        return -1;
    }
}

std::uint16_t Get16(const std::vector<std::uint8_t>& s, std::size_t at)
{
    return static_cast<std::uint16_t>(s[at] | s[at + 1] << 8);
}

void Put16(std::vector<std::uint8_t>& s, std::size_t at, std::int32_t v)
{
    s[at] = static_cast<std::uint8_t>(v);
    s[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

} // namespace

TXLSRenumber RenumberTokens(std::vector<std::uint8_t>& stream, BiffVersion version,
                            const TXLSTokenNumbers& numbers)
{
    const bool biff8 = version == BiffVersion::Biff8;
    if (stream.size() < 2)
        return TXLSRenumber::unknown;
    const std::size_t end = 2 + Get16(stream, 0);
    if (end > stream.size())
        return TXLSRenumber::unknown;
    // the changes wait until the whole stream has been walked
    std::vector<std::uint8_t> out = stream;
    bool found = true;
    // a NAME record index (from 1); an EXTERNSHEET index (from 0)
    auto renumberName = [&](std::size_t at) {
        const std::int32_t v = numbers.name ? numbers.name(Get16(stream, at)) : -1;
        if (v < 1 || v > 0xFFFF)
            found = false;
        else
            Put16(out, at, v);
    };
    auto renumberEntry = [&](std::size_t at) {
        const std::int32_t v = numbers.externSheet ? numbers.externSheet(Get16(stream, at) + 1) : -1;
        if (v < 1 || v > 0x10000)
            found = false;
        else
            Put16(out, at, v - 1);
    };
    for (std::size_t at = 2; at < end;) {
        const std::uint8_t token = stream[at];
        int size;
        if (token == 0x17) {
            // a string: its count, BIFF8 an option byte, the characters
            if (at + 1 >= end)
                return TXLSRenumber::unknown;
            const std::size_t count = stream[at + 1];
            size = static_cast<int>(biff8 ? (at + 2 < end && (stream[at + 2] & 1) ? 2 * count : count) + 2
                                          : count + 1);
        } else if (token == 0x19) {
            // an attribute; the CHOOSE form carries its jump table
            if (at + 3 >= end)
                return TXLSRenumber::unknown;
            size = 3 + ((stream[at + 1] & 0x04) ? 2 * (Get16(stream, at + 2) + 1) : 0);
        } else {
            size = FixedSize(token, biff8);
        }
        if (size < 0 || at + 1 + static_cast<std::size_t>(size) > end)
            return TXLSRenumber::unknown;
        const int base = token >= 0x20 ? (token & 0x1F) : -1;
        if (base == 0x03) {
            renumberName(at + 1);
        } else if (base == 0x19) {
            if (biff8) {
                // the entry, then the name: this workbook's by its NAME record, another book's
                // by its EXTERNNAME, which is written as read
                const std::int32_t entry = Get16(stream, at + 1) + 1;
                renumberEntry(at + 1);
                if (numbers.ownBook && numbers.ownBook(entry))
                    renumberName(at + 3);
            } else if (Get16(stream, at + 1) & 0x8000) {
                renumberName(at + 11);
            }
        } else if (biff8 && base >= 0x1A && base <= 0x1D) {
            renumberEntry(at + 1);
        }
        at += 1 + static_cast<std::size_t>(size);
    }
    if (!found)
        return TXLSRenumber::notFound;
    stream = std::move(out);
    return TXLSRenumber::done;
}
