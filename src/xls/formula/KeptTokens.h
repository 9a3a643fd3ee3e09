#pragma once

#include "xls/core/BiffVersion.h"

#include <cstdint>
#include <functional>
#include <vector>

// What a token stream kept as read refers to by number, renumbered for a write: the NAME record
// of a name token (1-based) and the EXTERNSHEET entry of a 3-D reference or a name of another
// sheet (1-based; BIFF8). Each map gives the new number, below 1 when there is none.
struct TXLSTokenNumbers {
    std::function<std::int32_t(std::int32_t)> name;
    std::function<std::int32_t(std::int32_t)> externSheet;
    // Whether the EXTERNSHEET entry (1-based, BIFF8) is the own workbook's, whose names a name
    // token of another sheet reaches.
    std::function<bool(std::int32_t)> ownBook;
};

enum class TXLSRenumber {
    done,     // every number found has its new one
    unknown,  // a token the walk does not know: the stream stays as it is
    notFound, // a name or entry without a new number
};

// Renumbers the tokens of a stream that begins with its 16-bit size (the values of array
// constants may follow the tokens; they hold no numbers).
TXLSRenumber RenumberTokens(std::vector<std::uint8_t>& stream, BiffVersion version,
                            const TXLSTokenNumbers& numbers);
