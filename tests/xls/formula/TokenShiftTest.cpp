#include "xls/formula/ReferenceShift.h"

#include "../HexBytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

const BiffVersion b8 = BiffVersion::Biff8, b5 = BiffVersion::Biff5;

const char* Name(TXLSTokenEdit edit)
{
    switch (edit) {
    case TXLSTokenEdit::unchanged:
        return "unchanged";
    case TXLSTokenEdit::changed:
        return "changed";
    case TXLSTokenEdit::lost:
        return "lost";
    case TXLSTokenEdit::unfollowed:
        return "unfollowed";
    case TXLSTokenEdit::damaged:
        return "damaged";
    }
    return "?";
}

// Runs an edit on tokens given in hex (a size word is put before them, the data after them
// follows): the result and the bytes after the size word.
std::string Edited(const std::string& tokens, const std::string& trailing,
                   const std::function<TXLSTokenEdit(std::vector<std::uint8_t>&)>& edit)
{
    std::vector<std::uint8_t> stream = HexBytes(tokens);
    const auto size = static_cast<std::uint16_t>(stream.size());
    stream.insert(stream.begin(), {std::uint8_t(size), std::uint8_t(size >> 8)});
    const std::vector<std::uint8_t> after = HexBytes(trailing);
    stream.insert(stream.end(), after.begin(), after.end());
    const TXLSTokenEdit result = edit(stream);
    return std::string(Name(result)) + ": " + ToHex({stream.begin() + 2, stream.end()});
}

std::string Expected(const char* result, const std::string& hex)
{
    return std::string(result) + ": " + ToHex(HexBytes(hex));
}

// Whole rows (or columns) inserted (count > 0) or deleted from first on.
TXLSStructureShift Lines(bool rows, int first, int count)
{
    TXLSStructureShift s;
    s.rows = rows;
    s.first = first;
    s.count = count;
    s.bandFirst = 0;
    s.bandLast = s.BandLimit();
    return s;
}
// The formula lies on the changed sheet; a 3-D reference points into it through BIFF8 entry 1
// (EXTERNSHEET index 0) or BIFF5 sheet number 1.
TXLSShiftScope OnSheet(bool own = true)
{
    TXLSShiftScope scope;
    scope.ownSheet = own;
    scope.threeD = [](const TXLSTokenSheets& s) {
        return s.entry == 1 || (s.entry < 0 && s.firstSheet == 1 && s.lastSheet == 1);
    };
    return scope;
}

} // namespace

// Token streams kept as bytes follow inserted and deleted rows as formula trees do: references
// into the changed sheet move, one left with nothing becomes its error form of the same size, a
// data table's first cell moves with it; offset forms and other sheets stay. What the walk cannot
// follow leaves the stream as it was and says so.
TEST(TokenShift, StreamsFollowInsertedAndDeletedRows)
{
    struct Case {
        BiffVersion version;
        TXLSStructureShift shift;
        bool ownSheet;
        const char* tokens;
        const char* trailing;
        const char* result;
        const char* after; // tokens and trailing data
    };
    const TXLSStructureShift insert = Lines(true, 5, 2), remove = Lines(true, 5, -2);
    const Case cases[] = {
        // A10 and A1:B10 move, A1 and the offset form stay
        {b8, insert, true, "44 0900 00C0 25 0000 0900 0000 0100 24 0000 0000 2C 0900 00C0 03", "", "changed",
         "44 0B00 00C0 25 0000 0B00 0000 0100 24 0000 0000 2C 0900 00C0 03"},
        // 3-D references through the changed sheet's entry move, through another entry stay; a
        // formula on another sheet keeps its own references
        {b8, insert, false, "3A 0000 0900 0000 3A 0100 0900 0000 44 0900 00C0", "", "changed",
         "3A 0000 0B00 0000 3A 0100 0900 0000 44 0900 00C0"},
        {b8, insert, false, "44 0900 00C0", "", "unchanged", "44 0900 00C0"},
        // a data table's first cell
        {b8, insert, true, "02 0900 0200", "", "changed", "02 0B00 0200"},
        // deleted: a cell becomes tRefErr, a 3-D area tAreaErr3d with its entry, an area shrinks
        {b8, remove, true, "44 0500 00C0 7B 0000 0500 0600 0000 0000 25 0300 0900 0000 0100", "", "changed",
         "4A 0000 0000 7D 0000 0000 0000 0000 0000 25 0300 0700 0000 0100"},
        // a data table whose first cell is deleted: nothing sound is left to say
        {b8, remove, true, "02 0500 0200", "", "lost", "02 0500 0200"},
        // a token the walk does not know; a label on the changed sheet; a stream cut short
        {b8, insert, true, "44 0900 00C0 18 05 0000 0000", "", "unfollowed", "44 0900 00C0 18 05 0000 0000"},
        {b8, insert, true, "18 02 0900 0000", "", "unfollowed", "18 02 0900 0000"},
        {b8, insert, false, "18 02 0900 0000", "", "unchanged", "18 02 0900 0000"},
        {b8, insert, true, "44 0900 00C0 22 01", "", "damaged", "44 0900 00C0 22 01"},
        // a tMemArea becomes a tMemFunc once its references moved, without the areas it kept;
        // array values stay
        {b8, insert, true, "60 00000000000000 26 00000000 0500 44 0900 00C0 03",
         "00 0000 01 000000000000F03F 0100 0900 0900 0000 0000", "changed",
         "60 00000000000000 29 0500 44 0B00 00C0 03 00 0000 01 000000000000F03F"},
        // IF(A10>0,SUM(A10:A11 as a tMemArea),0): IF's jump over the shorter tMemFunc shrinks with
        // it, the skip after it and the sub-expression's size stay
        {b8, insert, true,
         "44 0900 00C0 1E 0000 0D 19 02 1800 26 00000000 0900 25 0900 0A00 00C0 00C0 42 01 0400 "
         "19 08 0A00 1E 0000 19 08 0300 42 03 0100",
         "0100 0900 0A00 0000 0000", "changed",
         "44 0B00 00C0 1E 0000 0D 19 02 1400 29 0900 25 0B00 0C00 00C0 00C0 42 01 0400 "
         "19 08 0A00 1E 0000 19 08 0300 42 03 0100"},
        // CHOOSE(1,A10:A11 as a tMemArea within a tMemFunc,2): the outer size and the jumps past
        // it shrink, the jump before it stays
        {b8, insert, true,
         "1E 0100 19 04 0200 0600 1D00 2400 29 1000 26 00000000 0900 25 0900 0A00 00C0 00C0 19 08 0A00 "
         "1E 0200 19 08 0300 42 03 6400",
         "0100 0900 0A00 0000 0000", "changed",
         "1E 0100 19 04 0200 0600 1900 2000 29 0C00 29 0900 25 0B00 0C00 00C0 00C0 19 08 0A00 "
         "1E 0200 19 08 0300 42 03 6400"},
        // BIFF5: relative marks in the row word; 3-D references by their sheet numbers; whole
        // columns are rows 0-16383 and stay; a row pushed past 16383 has no place
        {b5, insert, true, "44 09C0 00 3A FFFF 0000000000000000 0100 0100 0900 00 25 0000 FF3F 00 00", "",
         "changed", "44 0BC0 00 3A FFFF 0000000000000000 0100 0100 0B00 00 25 0000 FF3F 00 00"},
        {b5, insert, true, "44 FF3F 00", "", "changed", "4A 0000 00"},
        // BIFF5: an area reaching row 16383, the version's last row, keeps reaching it
        {b5, insert, true, "25 0500 FF3F 00 00", "", "changed", "25 0700 FF3F 00 00"},
        // a whole column moves with an inserted column
        {b5, Lines(false, 0, 1), true, "25 0000 FF3F 00 00 25 0000 FF3F 02 03", "", "changed",
         "25 0000 FF3F 01 01 25 0000 FF3F 03 04"},
        {b5, remove, true, "3B FFFF 0000000000000000 0100 0100 0500 0600 00 00", "", "changed",
         "3D FFFF 0000000000000000 0100 0100 0000 0000 00 00"},
    };
    for (const Case& c : cases) {
        const TXLSShiftScope scope = OnSheet(c.ownSheet);
        EXPECT_EQ(
            Edited(c.tokens, c.trailing,
                   [&](std::vector<std::uint8_t>& s) { return ShiftTokens(s, c.version, c.shift, scope); }),
            Expected(c.result, c.after))
            << c.tokens;
    }
}

// A formula copied to another cell moves the relative parts of its references; one pushed off the
// sheet becomes its error form. The tokens of a shared formula become those of one of its cells:
// offsets from the cell turn into positions, other references move by the cell's distance from the
// first cell.
TEST(TokenShift, CopiesAndCellsOfSharedFormulas)
{
    struct Case {
        BiffVersion version;
        const char* tokens;
        const char* result;
        const char* after;
    };
    // copied two rows down and one column right
    const Case copies[] = {
        {b8, "44 0000 00C0 24 0000 0000 2C FFFF 00C0 3A 0000 0100 01C0", "changed",
         "44 0200 01C0 24 0000 0000 2C FFFF 00C0 3A 0000 0300 02C0"},
        {b8, "25 0000 0100 0000 FF40", "changed", "2B 0000 0000 0000 0000"},
        {b5, "44 00C0 00 3B FEFF 0000000000000000 0000 0000 0000 0080 00 01", "changed",
         "44 02C0 01 3B FEFF 0000000000000000 0000 0000 0000 0280 00 01"},
        {b8, "24 0000 0000", "unchanged", "24 0000 0000"},
    };
    for (const Case& c : copies)
        EXPECT_EQ(Edited(c.tokens, "",
                         [&](std::vector<std::uint8_t>& s) { return OffsetTokens(s, c.version, 2, 1); }),
                  Expected(c.result, c.after))
            << c.tokens;
    // the cell C11 (row 10, column 2) of a shared formula whose first cell is C9
    const Case cells[] = {
        // one row up in the same column; an area with absolute columns at its end; A1 relative;
        // a tMemAreaN
        {b8, "2C FFFF 00C0 2D FEFF 0000 FFC0 0380 24 0000 00C0 2E 0500 44 0000 00C0", "changed",
         "24 0900 02C0 25 0800 0A00 01C0 0380 24 0200 00C0 29 0500 44 0200 00C0"},
        {b5, "2C FFFF 00 2C 0500 FF", "changed", "24 09C0 02 24 0500 FF"},
        // twenty rows up from row 10 lies off the sheet
        {b8, "2C ECFF 00C0", "changed", "2A 0000 0000"},
    };
    for (const Case& c : cells)
        EXPECT_EQ(Edited(c.tokens, "",
                         [&](std::vector<std::uint8_t>& s) {
                             return SharedTokensForCell(s, c.version, 10, 2, 8, 2);
                         }),
                  Expected(c.result, c.after))
            << c.tokens;
}
