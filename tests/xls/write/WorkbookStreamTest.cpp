/*
 * Saves workbooks and checks the bytes that come out. Most tests build a workbook through its
 * public interface, pass it to SaveAndRead and look at the parsed records by position, id and byte
 * offset; version 1 gives a BIFF5 stream and version 2 a BIFF8 one. One test builds a DBCELL
 * record directly, without a workbook. The last two save into a temporary directory and check
 * result codes, the remembered file name and what is left on disk.
 */
#include "../BiffRecords.h"

#include "TestSupport.h"
#include "xls/core/XLSResult.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"
#include "xls/records/DBCell.h"
#include "xls/core/RecordIds.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

// Returns the raw bytes from the given offset to the end of the record, so the size of 16-bit text
// counts two per character. The offset must not exceed the length of the data.
std::string Text(const BiffRecord& r, std::size_t from)
{
    return std::string(r.data.begin() + static_cast<long>(from), r.data.end());
}

TEST(WorkbookStream, Biff8GlobalsBegin)
{
    TXLSWorkbook wb;
    const BiffStream s = SaveAndRead(wb, 2);
    // The fixed positions read below need this many records, so the test stops here if there are
    // fewer.
    ASSERT_GE(s.records.size(), 4u);
    EXPECT_EQ(s.bytes.size() % 512, 0u);
    EXPECT_EQ(s.records[0].id, rid::BOF);
    EXPECT_EQ(s.records[0].u16(0), 0x0600);
    EXPECT_EQ(s.records[0].u16(2), 0x0005);
    EXPECT_EQ(s.records[1].id, rid::CODEPAGE);
    EXPECT_EQ(s.records[1].u16(0), 1200);
    EXPECT_EQ(s.records[2].id, rid::DSF);
    const BiffRecord& window = s.records[s.Find(rid::WINDOW1)];
    EXPECT_EQ(window.u16(4), 9660);
    EXPECT_EQ(window.u16(6), 5490);
    EXPECT_EQ(window.u16(14), 1) << "one selected sheet";
    // A workbook without sheets gains one.
    ASSERT_EQ(wb.Worksheets().Count(), 1);
    EXPECT_EQ(wb.Worksheets().Item(1)->Name(), u"Sheet1");
    // No strings: no SST; the own workbook as the one supporting book.
    EXPECT_EQ(s.Find(rid::SST), -1);
    EXPECT_EQ(s.Find(rid::EXTSST), -1);
    const BiffRecord& supbook = s.records[s.Find(rid::SUPBOOK)];
    EXPECT_EQ(supbook.u16(0), 1);
    EXPECT_EQ(supbook.u16(2), 0x0401);
    EXPECT_EQ(s.records[s.Find(rid::EXTERNSHEET)].u16(0), 0);
    EXPECT_LT(s.Find(rid::PROTECT), 0);
}

TEST(WorkbookStream, Biff5GlobalsCarryExternalSheets)
{
    TXLSWorkbook wb;
    wb.Worksheets().Add();
    // The texts are written in the workbook's code page, and the record names it.
    wb.SetCodePage(1251);
    const BiffStream s = SaveAndRead(wb, 1);
    ASSERT_GE(s.records.size(), 6u);
    EXPECT_EQ(s.records[0].u16(0), 0x0500);
    EXPECT_EQ(s.records[0].data.size(), 8u);
    EXPECT_EQ(s.records[1].u16(0), 1251);
    EXPECT_EQ(s.records[2].id, rid::EXTERNCOUNT);
    // One entry for Sheet1 and one for the nameless record after it.
    EXPECT_EQ(s.records[2].u16(0), 2);
    EXPECT_EQ(s.records[3].id, rid::EXTERNSHEET);
    // The length of "Sheet1"; the characters themselves start at byte 2.
    EXPECT_EQ(s.records[3].data[0], 6);
    EXPECT_EQ(s.records[3].data[1], 3);
    EXPECT_EQ(Text(s.records[3], 2), "Sheet1");
    EXPECT_EQ(s.records[4].id, rid::EXTERNSHEET);
    EXPECT_EQ(s.records[4].data, (std::vector<std::uint8_t>{1, 4}));
    EXPECT_EQ(s.records[5].id, rid::WINDOW1);
    EXPECT_EQ(s.Find(rid::SST), -1);
    EXPECT_EQ(s.bytes.size() % 512, 0u);
}

TEST(WorkbookStream, DbcellDistancesBeyond16BitsAreZero)
{
    TXLSDBCell block(0, 0);
    // Row 1 starts 70000 bytes after row 0, more than the 65535 a 16-bit entry can hold. Row 2 is
    // only 10 bytes further on and would fit, yet its entry is zero too.
    block.AddRow(0, 100);
    block.AddRow(1, 100 + 70000);
    block.AddRow(2, 100 + 70010);
    block.SetPositions(2, 100 + 70020);
    auto record = block.BuildRecord();
    // The three two-byte entries sit at offsets 8, 10 and 12, which ends the record at 14.
    ASSERT_EQ(record->GetLength(), 14u);
    EXPECT_EQ(record->GetWord(8), 80);
    EXPECT_EQ(record->GetWord(10), 0);
    EXPECT_EQ(record->GetWord(12), 0) << "every entry after the first too long one";
}

TEST(WorkbookStream, BoundsheetsPointAtTheSheets)
{
    for (int version : {1, 2}) {
        TXLSWorkbook wb;
        IXLSWorksheet* first = wb.Worksheets().Add();
        IXLSWorksheet* second = wb.Worksheets().Add();
        ASSERT_TRUE(second->SetName(u"Zweites Blatt"));
        second->SetVisible(Variant(false));
        // The text gives the BIFF8 stream a shared string table, which the order check on EXTSST
        // below relies on.
        first->SetValue(0, 0, Variant(u"text"));
        for (int r = 0; r < 100; ++r)
            second->SetValue(r, 1, Variant(r * 1.5));
        const BiffStream s = SaveAndRead(wb, version);
        std::vector<int> sheetBofs;
        // Starts at 1 to skip the BOF of the globals; the ones left open the sheets, in stream
        // order.
        for (int i = 1; i < static_cast<int>(s.records.size()); ++i) {
            if (s.records[i].id == rid::BOF)
                sheetBofs.push_back(i);
        }
        ASSERT_EQ(sheetBofs.size(), 2u);
        int at = s.Find(rid::BOUNDSHEET);
        ASSERT_GE(at, 0);
        if (version == 2) {
            EXPECT_GT(at, s.Find(rid::EXTSST)) << "BOUNDSHEET follows the shared strings";
        }
        for (int k = 0; k < 2; ++k, ++at) {
            const BiffRecord& bs = s.records[at];
            ASSERT_EQ(bs.id, rid::BOUNDSHEET);
            // The first four bytes hold the stream offset of the sheet's own BOF, so the k-th
            // BOUNDSHEET must match the k-th sheet.
            EXPECT_EQ(bs.u32(0), s.records[sheetBofs[k]].offset);
            // The second sheet was hidden above, hence 1.
            EXPECT_EQ(bs.data[4], k == 0 ? 0 : 1);
            EXPECT_EQ(bs.data[5], 0);
        }
        // After the loop, at is one past the second BOUNDSHEET. "Zweites Blatt" has 13 characters:
        // 13 bytes from offset 7 in BIFF5, 26 bytes from offset 8 in BIFF8, where each takes two.
        EXPECT_EQ(Text(s.records[at - 1], version == 1 ? 7 : 8).size(), version == 1 ? 13u : 26u);
        EXPECT_EQ(s.records.back().id, rid::EOF_);
    }
}

TEST(WorkbookStream, ProtectionAndRepeatedSaves)
{
    TXLSWorkbook wb;
    wb.Worksheets().Add();
    // Passing false adds this sheet to the selection instead of replacing it, so WINDOW1 counts
    // two selected sheets below.
    wb.Worksheets().Add()->Select(false);
    ASSERT_EQ(wb.ProtectWithPassword("secret"), 1);
    const BiffStream once = SaveAndRead(wb, 2);
    const BiffStream twice = SaveAndRead(wb, 2);
    // Saving must not change the workbook in a way that shows in the next save.
    EXPECT_EQ(once.bytes, twice.bytes);
    EXPECT_EQ(once.records[once.Find(rid::WINDOW1)].u16(14), 2);
    const int protect = once.Find(rid::PROTECT);
    ASSERT_GE(protect, 0);
    // The search from index 1 passes over the globals BOF and finds the first sheet's, so this
    // proves that PROTECT belongs to the globals.
    ASSERT_LT(protect, once.Find(rid::BOF, 1));
    EXPECT_EQ(once.records[protect].u16(0), 1);
    EXPECT_EQ(once.records[protect + 1].id, rid::PASSWORD);
    EXPECT_EQ(once.records[protect + 1].u16(0), TXLSProtect::PasswordHash("secret"));
}

TEST(WorkbookStream, SaveResults)
{
    testsupport::TempDir dir;
    TXLSWorkbook wb;
    EXPECT_EQ(wb.Save(), xlsNoFileOrVersion);
    EXPECT_EQ(wb.SaveAs(""), xlsFail);
    EXPECT_EQ(wb.SaveAs("   "), xlsFail);
    EXPECT_EQ(wb.SaveAs(dir / "missing" / "a.xls"), xlsCannotCreateFile);
    // None of the failed saves may leave a file behind, not even a partial one.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    const auto file = dir / "book.xls";
    EXPECT_EQ(wb.SaveAs(file), 1);
    EXPECT_EQ(wb.FileName(), file);
    EXPECT_EQ(wb.CurrentVersion(), 2);
    // The workbook began empty; sheet 1 exists because saving added it. Sheets count from 1 here,
    // rows and columns from 0.
    wb.Worksheets().Item(1)->SetValue(0, 0, Variant(42));
    EXPECT_EQ(wb.Save(), 1);
    EXPECT_EQ(wb.SaveAsType(dir / "book.htm", xlsSaveHTML), 1);
    EXPECT_EQ(wb.FileName(), file) << "a page save remembers no file";
    std::vector<std::uint8_t> memory;
    EXPECT_EQ(wb.SaveToStream(memory), 1);
    // Nothing changed since Save wrote the 42, so the stream in memory must equal the file byte
    // for byte.
    EXPECT_EQ(testsupport::readFile(file), std::string(memory.begin(), memory.end()));
}

TEST(WorkbookStream, FailedSaveLeavesTheOldFileWhole)
{
    testsupport::TempDir dir;
    const auto file = dir / "book.xls";
    {
        TXLSWorkbook small;
        small.Worksheets().Add()->SetValue(0, 0, Variant(u"old"));
        ASSERT_EQ(small.SaveAs(file), 1);
    }
    const std::string before = testsupport::readFile(file);

    TXLSWorkbook big;
    IXLSWorksheet* sheet = big.Worksheets().Add();
    // 200,000 numeric cells take far more than the 65,536 bytes allowed below, so the save is
    // bound to hit the limit.
    for (int r = 0; r < 20000; ++r) {
        for (int c = 0; c < 10; ++c)
            sheet->SetValue(r, c, Variant(r + c / 7.0));
    }
    // Files may not grow beyond 64 KiB while the big workbook is saved: the disk is "full".
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again afterwards.
    small.rlim_cur = 64 * 1024;
    // By default SIGXFSZ ends the process. With the signal ignored, the write that crosses the
    // limit returns an error instead, which the save can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int result = big.SaveAs(file);
    // The limit applies to the whole process, so it is lifted before any result is checked, and
    // before the signal handler returns.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_LT(result, 0);
    EXPECT_EQ(testsupport::readFile(file), before);
    // The single entry is book.xls itself.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "temporary file left";
    EXPECT_EQ(big.Save(), xlsNoFileOrVersion) << "a failed save remembers no file";
}

} // namespace
