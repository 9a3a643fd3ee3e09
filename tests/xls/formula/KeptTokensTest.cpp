#include "xls/formula/KeptTokens.h"

#include "../HexBytes.h"

#include <gtest/gtest.h>

namespace {

// NAME records 1, 2, 3 become 2, 3, 1; EXTERNSHEET entries 1, 2 become 2, 1 (entry 2, the whole
// book, is the own workbook's; entry 1 another book's); anything else has no new number. BIFF5:
// sheets 0, 1, 2 become 1, 2, 3 and sheet 4 is gone, a sheet's entry is its number + 1, the own
// workbook's entry is 5 and the add-in functions' 6.
TXLSTokenNumbers Numbers()
{
    TXLSTokenNumbers n;
    n.name = [](std::int32_t index) { return index >= 1 && index <= 3 ? index % 3 + 1 : -1; };
    n.externSheet = [](std::int32_t entry) { return entry == 1 ? 2 : entry == 2 ? 1 : -1; };
    n.ownBook = [](std::int32_t entry) { return entry == 2; };
    n.sheet = [](std::int32_t sheet) { return sheet <= 2 ? sheet + 1 : -1; };
    n.sheetEntry = [](std::int32_t sheet) { return sheet + 1; };
    n.ownEntry = 5;
    n.addInEntry = 6;
    return n;
}

} // namespace

// Token streams kept as read are walked token by token: name tokens, names of another sheet or
// book and 3-D references get their new numbers (BIFF5: sheet numbers and EXTERNSHEET indexes);
// any token the walk does not know, or a stream cut short, leaves the stream as it is, and a number
// without a new one is reported.
TEST(KeptTokens, NumbersOfNamesAndEntriesAreRenumbered)
{
    struct Case {
        BiffVersion version;
        const char* tokens;
        TXLSRenumber result;
        const char* after;
    };
    const Case cases[] = {
        // tName 1 -> 2; tMemNoMemN, a string in UTF-16 and an IF attribute pass
        {BiffVersion::Biff8, "23 01 00 00 00 2F 00 00 17 02 01 61 00 62 00 19 02 04 00 03",
         TXLSRenumber::done, "23 02 00 00 00 2F 00 00 17 02 01 61 00 62 00 19 02 04 00 03"},
        // tRef3d through entry 0 (index 1 -> 2) and tAreaErr3d through entry 1 (index 2 -> 1)
        {BiffVersion::Biff8, "5A 00 00 01 00 00 C0 3D 01 00 00 00 00 00 00 00 00 00 10", TXLSRenumber::done,
         "5A 01 00 01 00 00 C0 3D 00 00 00 00 00 00 00 00 00 00 10"},
        // tNameX: through the whole book (entry 1 -> 0) its name 3 -> 1; through another book its
        // EXTERNNAME 3 stays
        {BiffVersion::Biff8, "39 01 00 03 00 00 00 39 00 00 03 00 00 00 10", TXLSRenumber::done,
         "39 00 00 01 00 00 00 39 01 00 03 00 00 00 10"},
        // a CHOOSE attribute with its jump table, then a name
        {BiffVersion::Biff8, "1E 01 00 19 04 01 00 04 00 08 00 23 02 00 00 00", TXLSRenumber::done,
         "1E 01 00 19 04 01 00 04 00 08 00 23 03 00 00 00"},
        // BIFF5: tName with 12 more bytes; tNameX of the own book by its name, through the own
        // workbook's entry; tNameX of an add-in function by its EXTERNNAME, through the add-in's
        {BiffVersion::Biff5,
         "23 03 00 00 00 00 00 00 00 00 00 00 00 00 00 "
         "39 FF FF 00 00 00 00 00 00 00 00 02 00 00 00 00 00 00 00 00 00 00 00 00 00 10 "
         "39 03 00 00 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 10",
         TXLSRenumber::done,
         "23 01 00 00 00 00 00 00 00 00 00 00 00 00 00 "
         "39 FB FF 00 00 00 00 00 00 00 00 03 00 00 00 00 00 00 00 00 00 00 00 00 00 10 "
         "39 06 00 00 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 10"},
        // BIFF5 3-D references: sheets 1:2 become 2:3 through the entry of sheet 2; a sheet gone
        // and a deleted sheet refer to a deleted sheet through the own workbook's entry
        {BiffVersion::Biff5,
         "3A FE FF 00 00 00 00 00 00 00 00 01 00 02 00 00 00 00 "
         "3B FD FF 00 00 00 00 00 00 00 00 04 00 04 00 00 00 00 00 00 00 "
         "3C FF FF 00 00 00 00 00 00 00 00 FF FF FF FF 00 00 00",
         TXLSRenumber::done,
         "3A FD FF 00 00 00 00 00 00 00 00 02 00 03 00 00 00 00 "
         "3B FB FF 00 00 00 00 00 00 00 00 FF FF FF FF 00 00 00 00 00 00 "
         "3C FB FF 00 00 00 00 00 00 00 00 FF FF FF FF 00 00 00"},
        // BIFF5: a 3-D reference into another workbook cannot be written
        {BiffVersion::Biff5, "3A 02 00 00 00 00 00 00 00 00 00 01 00 01 00 00 00 00", TXLSRenumber::notFound,
         "3A 02 00 00 00 00 00 00 00 00 00 01 00 01 00 00 00 00"},
        // a name without a new number, an entry without one
        {BiffVersion::Biff8, "23 01 00 00 00 23 07 00 00 00 10", TXLSRenumber::notFound,
         "23 01 00 00 00 23 07 00 00 00 10"},
        {BiffVersion::Biff8, "3A 05 00 00 00 00 00", TXLSRenumber::notFound, "3A 05 00 00 00 00 00"},
        // a token the walk does not know, and one cut short
        {BiffVersion::Biff8, "23 01 00 00 00 18 05 00 00 00 00", TXLSRenumber::unknown,
         "23 01 00 00 00 18 05 00 00 00 00"},
        {BiffVersion::Biff8, "23 01 00", TXLSRenumber::damaged, "23 01 00"},
        {BiffVersion::Biff8, "23 01 00 00 00 22 01", TXLSRenumber::damaged, "23 01 00 00 00 22 01"},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> tokens = HexBytes(c.tokens);
        const auto size = static_cast<std::uint16_t>(tokens.size());
        tokens.insert(tokens.begin(), {std::uint8_t(size), std::uint8_t(size >> 8)});
        // the values of an array constant after the tokens are not walked
        tokens.push_back(0x23);
        EXPECT_EQ(RenumberTokens(tokens, c.version, Numbers()), c.result) << c.tokens;
        EXPECT_EQ(ToHex({tokens.begin() + 2, tokens.end() - 1}), ToHex(HexBytes(c.after))) << c.tokens;
        EXPECT_EQ(tokens.back(), 0x23);
    }
}
