#pragma once

#include "xls/core/BiffVersion.h"
#include "xls/formula/SyntaxTree.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Token bytes of parsed expressions. Classed tokens (0x20-0x7F) carry their operand class in bits
// 5-6; `TokenBase` gives them in the reference class (0x20-0x3F), so one name stands for all three.
namespace ptg {
constexpr std::uint8_t exp = 0x01;      // a cell of a shared or array formula: its first cell
constexpr std::uint8_t tbl = 0x02;      // a cell of a data table: the table's first cell
constexpr std::uint8_t str = 0x17;      // string constant
constexpr std::uint8_t extended = 0x18; // natural-language labels and the like, by a second byte
constexpr std::uint8_t attr = 0x19;     // attributes (IF, CHOOSE, spaces, volatile, SUM)
constexpr std::uint8_t err = 0x1C;
constexpr std::uint8_t boolean = 0x1D;
constexpr std::uint8_t integer = 0x1E;
constexpr std::uint8_t number = 0x1F;
constexpr std::uint8_t array = 0x20;
constexpr std::uint8_t func = 0x21;
constexpr std::uint8_t funcVar = 0x22;
constexpr std::uint8_t name = 0x23;
constexpr std::uint8_t ref = 0x24;
constexpr std::uint8_t area = 0x25;
constexpr std::uint8_t memArea = 0x26;
constexpr std::uint8_t memErr = 0x27;
constexpr std::uint8_t memNoMem = 0x28;
constexpr std::uint8_t memFunc = 0x29;
constexpr std::uint8_t refErr = 0x2A;
constexpr std::uint8_t areaErr = 0x2B;
constexpr std::uint8_t refN = 0x2C;
constexpr std::uint8_t areaN = 0x2D;
constexpr std::uint8_t memAreaN = 0x2E;
constexpr std::uint8_t memNoMemN = 0x2F;
constexpr std::uint8_t nameX = 0x39;
constexpr std::uint8_t ref3d = 0x3A;
constexpr std::uint8_t area3d = 0x3B;
constexpr std::uint8_t refErr3d = 0x3C;
constexpr std::uint8_t areaErr3d = 0x3D;
// attribute flags (the byte after 0x19)
constexpr std::uint8_t attrChoose = 0x04;
} // namespace ptg

// Little-endian 16-bit fields of token bytes.
inline std::uint16_t TokenWord(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}
inline void PutTokenWord(std::span<std::uint8_t> bytes, std::size_t at, std::int32_t v)
{
    bytes[at] = static_cast<std::uint8_t>(v);
    bytes[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// A token byte without its operand class: classed tokens in their reference-class form, the
// others as they are.
constexpr std::uint8_t TokenBase(std::uint8_t token)
{
    return token >= 0x20 && token <= 0x7F ? static_cast<std::uint8_t>((token & 0x1F) | 0x20) : token;
}

// One token of a stream as the walk finds it.
struct TXLSStreamToken {
    std::size_t at = 0;   // the token byte's offset in the bytes walked
    std::size_t size = 0; // bytes, the token byte included
    std::uint8_t token = 0;
    std::uint8_t base = 0; // TokenBase(token)
};

// Where the fields of a token stand, as offsets from its token byte; -1 for a field it lacks. The
// walk hands out only tokens that are whole, so every field given lies inside the token.
struct TXLSTokenFields {
    int cell = -1;     // the row and column fields of a reference (tRef, tArea and their offset and
                       // 3-D forms; error forms carry none): see ReadReferenceFields
    bool area = false; // the cell fields are an area's
    int anchor = -1;   // tExp and tTbl: the row word and column word of the first cell they name
    int entry = -1;    // a 3-D reference's or tNameX's EXTERNSHEET index (BIFF5: signed, negative
                       // for the own workbook)
    int firstSheet = -1, lastSheet = -1; // BIFF5 3-D references: their first and last sheet numbers
    int name = -1;     // tName's and tNameX's NAME (or EXTERNNAME) index
};

// Why a walk stopped.
enum class TXLSWalkEnd {
    complete, // the last token ends exactly where the tokens end
    unknown,  // a token the walk does not know; what follows it cannot be reached
    cutShort, // the last token runs past the end (a damaged stream)
};

// Walks the tokens of a stream (the tokens alone: no size word, no data after them) and knows the
// size of every token of BIFF5 and BIFF8: attributes with CHOOSE's jump table, strings of both
// versions, the tMem tokens (the tokens of their sub-expression follow them inline), the extended
// tokens of natural-language labels, 3-D tokens and names of another sheet of both versions.
class TXLSTokenWalk {
public:
    TXLSTokenWalk(std::span<const std::uint8_t> tokens, BiffVersion version)
        : tokens_(tokens), version_(version)
    {
    }

    // The next token; false at the end or where the walk stops (`End` says why).
    bool Next(TXLSStreamToken& token);
    TXLSWalkEnd End() const { return end_; }
    // The offset of the next token.
    std::size_t Position() const { return at_; }
    // Continues at an offset within the tokens (past a sub-expression read apart).
    void SkipTo(std::size_t at) { at_ = at; }
    // The fields of a token the walk gave.
    TXLSTokenFields Fields(const TXLSStreamToken& token) const { return TokenFields(token.base, version_); }
    static TXLSTokenFields TokenFields(std::uint8_t base, BiffVersion version);

private:
    std::span<const std::uint8_t> tokens_;
    BiffVersion version_;
    std::size_t at_ = 0;
    TXLSWalkEnd end_ = TXLSWalkEnd::complete;
};

// The size of the token at `at`, its byte included; -1 for a token the walk does not know, 0 when
// the bytes that give its size lie past the end.
int TokenSize(std::span<const std::uint8_t> tokens, std::size_t at, BiffVersion version);

// How a whole token stream walks.
TXLSWalkEnd WalkTokens(std::span<const std::uint8_t> tokens, BiffVersion version);

// The data after a token stream (outside its size), one part per token that has one, in the order
// of the tokens: an array constant's values, a tMemArea's areas, the cells of a natural-language
// label of several cells.
struct TXLSTrailingPart {
    std::size_t at = 0, size = 0; // in the data after the tokens
    std::uint8_t base = 0;        // ptg::array, ptg::memArea or ptg::extended
};
// The parts of `trailing` that the tokens call for; false when the tokens do not walk or the data
// does not hold the parts.
bool TrailingParts(std::span<const std::uint8_t> tokens, std::span<const std::uint8_t> trailing,
                   BiffVersion version, std::vector<TXLSTrailingPart>& parts);

// The fields of a cell or area reference (after the token byte of a 2-D reference, after the sheet
// fields of a 3-D one): BIFF8 rows then column words, BIFF5 row words then column bytes; the
// relative marks in the column words (BIFF8) or the row words (BIFF5). Rows and columns are
// positions, or in offset form (`item.offsetForm`) signed offsets where relative. A cell sets the
// second corner equal to the first.
void ReadReferenceFields(std::span<const std::uint8_t> fields, bool area, BiffVersion version,
                         TXLSRangeItem& item);
// The inverse; false when a corner does not fit the version (BIFF5 rows past 16383), when the
// fields are left as they were.
bool WriteReferenceFields(std::span<std::uint8_t> fields, bool area, BiffVersion version,
                          const TXLSRangeItem& item);

// Where a reference token's cell or area fields start within it, and whether it is an area; -1
// for a token without such fields (error forms included).
int ReferenceFieldsAt(std::uint8_t base, BiffVersion version, bool& area);
