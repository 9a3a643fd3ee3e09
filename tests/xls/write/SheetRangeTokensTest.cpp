#include "../BiffRecords.h"
#include "../HexBytes.h"

#include "xls/core/RecordIds.h"
#include "xls/core/XLSResult.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"

#include <gtest/gtest.h>

namespace {

// The sheet names of the EXTERNSHEET records of one sub-stream, from the record at begin up to the
// next BOF: the name, or "self" for the own workbook's entry, or the record's bytes.
std::vector<std::string> Entries(const BiffStream& s, int begin)
{
    std::vector<std::string> entries;
    for (int i = begin + 1; i < static_cast<int>(s.records.size()) && s.records[i].id != rid::BOF; ++i) {
        const BiffRecord& r = s.records[i];
        if (r.id != rid::EXTERNSHEET)
            continue;
        if (r.data.size() >= 2 && r.data[1] == 3 && r.data.size() == 2u + r.data[0])
            entries.emplace_back(r.data.begin() + 2, r.data.end());
        else if (r.data == std::vector<std::uint8_t>{1, 4})
            entries.emplace_back("self");
        else
            entries.push_back(ToHex(r.data));
    }
    return entries;
}

} // namespace

// BIFF5 3-D references hold the 0-based positions of their first and last sheet and the entry of
// the first sheet, in EXTERNSHEET tables where entry k names the sheet at position k, as NAME
// records of sheet-level names take them. Every sub-stream has the same table, the own sheet named
// like the others.
TEST(SheetRangeTokens, Biff5EntriesNameTheSheetsOfTheReference)
{
    TXLSWorkbook book;
    IXLSWorkSheets& sheets = book.Worksheets();
    for (int i = 0; i < 3; ++i)
        sheets.Add();
    sheets.Item(2)->SetValue(0, 1, u"=SUM(Sheet1:Sheet2!A1)");
    sheets.Item(2)->SetValue(1, 1, u"=Sheet3!A1+SUM(Sheet2:Sheet3!A1:A2)");
    int result = 0;
    const BiffStream s = SaveAndRead(book, xlsSaveBiff5, &result);
    ASSERT_EQ(result, xlsOK);
    const std::vector<std::string> table = {"Sheet1", "Sheet2", "Sheet3", "self"};
    int bofs = 0;
    for (int i = 0; i < static_cast<int>(s.records.size()); ++i) {
        if (s.records[i].id != rid::BOF)
            continue;
        ++bofs;
        EXPECT_EQ(Entries(s, i), table) << "sub-stream " << bofs;
    }
    EXPECT_EQ(bofs, 4);

    std::vector<std::string> formulas;
    for (int i = s.Find(rid::FORMULA); i >= 0; i = s.Find(rid::FORMULA, i + 1))
        formulas.push_back(ToHex({s.records[i].data.begin() + 20, s.records[i].data.end()}));
    ASSERT_EQ(formulas.size(), 2u);
    // size; tRef3d: entry of Sheet1 (-1), 8 zeros, positions 0 and 1, A1; SUM
    EXPECT_EQ(formulas[0], "16 00 3A FF FF 00 00 00 00 00 00 00 00 00 00 01 00 00 C0 00 42 01 04 00");
    // Sheet3 (entry 3) twice; then tArea3d: entry of Sheet2 (-2), positions 1 and 2, A1:A2
    EXPECT_EQ(formulas[1], "2C 00 5A FD FF 00 00 00 00 00 00 00 00 02 00 02 00 00 C0 00 "
                           "3B FE FF 00 00 00 00 00 00 00 00 01 00 02 00 00 C0 01 C0 00 00 42 01 04 00 03");
}
