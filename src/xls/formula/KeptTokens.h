#pragma once

#include "xls/core/BiffVersion.h"

#include <cstdint>
#include <functional>
#include <vector>

// What a token stream kept as read refers to by number, renumbered for a write. Each map gives the
// new number, below 1 (BIFF5 sheets: below 0) when there is none.
struct TXLSTokenNumbers {
    // The NAME record (1-based) of a name token.
    std::function<std::int32_t(std::int32_t)> name;
    // BIFF8: the EXTERNSHEET entry (index + 1) of a 3-D reference or a name of another sheet.
    std::function<std::int32_t(std::int32_t)> externSheet;
    // BIFF8: whether the entry is the own workbook's, whose names a name token of another sheet
    // reaches by their NAME records (another book's by their EXTERNNAME, kept as they are).
    std::function<bool(std::int32_t)> ownBook;
    // BIFF5: a sheet number of a 3-D reference (0-based) to the new one; below 0 for a sheet the
    // write does not hold, whose references are written as references to a deleted sheet.
    std::function<std::int32_t(std::int32_t)> sheet;
    // BIFF5: the EXTERNSHEET index (1-based) a 3-D reference writes for its new first sheet.
    std::function<std::int32_t(std::int32_t)> sheetEntry;
    // BIFF5: the EXTERNSHEET index of the own workbook (sheetless references, names of another
    // sheet) and of the add-in functions (below 1 when there are none).
    std::int32_t ownEntry = 0;
    std::int32_t addInEntry = 0;
};

enum class TXLSRenumber {
    done,     // every number found has its new one
    unknown,  // a token the walk does not know: the stream stays as it is
    notFound, // a name, entry or sheet without a new number, or another book's reference BIFF5
              // cannot write
    damaged,  // the size word or the last token runs past the end
};

// Renumbers the tokens of a stream that begins with its 16-bit size (the data after the tokens
// holds no numbers). Unless done, the stream stays as it is.
TXLSRenumber RenumberTokens(std::vector<std::uint8_t>& stream, BiffVersion version,
                            const TXLSTokenNumbers& numbers);
