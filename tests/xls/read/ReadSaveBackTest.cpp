// What a workbook read holds goes back into its save: protection of the workbook and its sheets,
// a sheet's permissions and outline summary sides, numbers of a 1904 workbook bit for bit, texts
// of BIFF5 LABEL records continued in CONTINUE records; a workbook opened from a file saves back
// to it, and one opened without its drawings keeps its cells.
#include "../BiffRecords.h"
#include "../HexBytes.h"
#include "TestSupport.h"
#include "xls/core/RecordIds.h"
#include "xls/core/XLSCodePage.h"
#include "xls/core/XLSResult.h"
#include "xls/drawing/Notes.h"
#include "xls/drawing/SheetDrawing.h"
#include "xls/model/Cells.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"
#include "xls/records/RK.h"
#include "xls/records/XF.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>

namespace {

// Our own save of a workbook, opened into another.
int Reopen(TXLSWorkbook& book, int type, TXLSWorkbook& back)
{
    std::vector<std::uint8_t> file;
    if (book.SaveToStreamType(file, type) != xlsOK)
        return xlsFail;
    std::istringstream in(std::string(file.begin(), file.end()));
    return back.OpenStream(in);
}

TEST(ReadSaveBack, ProtectionPermissionsAndOutlineSidesComeBack)
{
    for (int type : {xlsSaveBiff8, xlsSaveBiff5}) {
        TXLSWorkbook book;
        ASSERT_EQ(book.ProtectWithPassword("secret"), xlsOK);
        IXLSWorksheet& locked = *book.Worksheets().Add();
        locked.Protection().Protect("");
        locked.Protection().SetOptions(0x0003);
        locked.Outline().SetSummaryRow(0);
        locked.Outline().SetSummaryColumn(0);
        IXLSWorksheet& open = *book.Worksheets().Add();
        open.Outline().SetSummaryColumn(0);

        TXLSWorkbook back;
        ASSERT_EQ(Reopen(book, type, back), xlsOK);
        EXPECT_TRUE(back.GetProtected()) << type;
        EXPECT_EQ(back.Protection().PasswordVerifier(), TXLSProtect::PasswordHash("secret"));
        EXPECT_NE(back.Unprotect(), xlsOK) << "the password is still asked";
        IXLSWorksheet& a = *back.Worksheets().Item(1);
        IXLSWorksheet& b = *back.Worksheets().Item(2);
        EXPECT_TRUE(a.Protection().IsProtected()) << "protected without a password";
        EXPECT_FALSE(b.Protection().IsProtected());
        ASSERT_NE(a.OutlineIfAny(), nullptr);
        EXPECT_EQ(a.OutlineIfAny()->summaryRowsBelow, 0);
        EXPECT_EQ(a.OutlineIfAny()->summaryColumnsRight, 0);
        ASSERT_NE(b.OutlineIfAny(), nullptr);
        EXPECT_EQ(b.OutlineIfAny()->summaryRowsBelow, 1);
        EXPECT_EQ(b.OutlineIfAny()->summaryColumnsRight, 0);
        if (type == xlsSaveBiff8) {
            EXPECT_EQ(a.Protection().Options(), 0x0003);
        }

        // and into the next save
        const BiffStream saved = SaveAndRead(back, type);
        ASSERT_GE(saved.Find(rid::PROTECT), 0);
        EXPECT_EQ(saved.records[saved.Find(rid::PASSWORD)].u16(0), TXLSProtect::PasswordHash("secret"));
        const int wsbool = saved.Find(rid::WSBOOL);
        ASSERT_GE(wsbool, 0);
        EXPECT_EQ(saved.records[wsbool].u16(0) & 0xC0, 0);
        if (type == xlsSaveBiff8) {
            const int feat = saved.Find(rid::FEATHEADR);
            ASSERT_GE(feat, 0);
            EXPECT_EQ(saved.records[feat].u16(19), 0x0003);
        }
    }
}

std::uint64_t Bits(double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

// A record's bytes as they stand in the stream.
void Append(std::vector<std::uint8_t>& out, std::uint16_t id, const std::vector<std::uint8_t>& body)
{
    for (const unsigned v : {unsigned(id), unsigned(body.size())}) {
        out.push_back(std::uint8_t(v));
        out.push_back(std::uint8_t(v >> 8));
    }
    out.insert(out.end(), body.begin(), body.end());
}

// A bare BIFF8 stream of a 1904 workbook: XF 16 has the date format 14, and the numbers stand in
// column A with it, in column B without it.
std::vector<std::uint8_t> Book1904(const std::vector<double>& numbers)
{
    std::vector<std::uint8_t> out;
    Append(out, 0x0809, HexBytes("0006 0500 0000 0000 0000 0000 0006 0000"));
    Append(out, 0x0022, HexBytes("0100"));
    for (int i = 0; i < 16; ++i)
        Append(out, 0x00E0, HexBytes("0000 0000 f5ff 20 00 00 00 00000000 00000000 c020"));
    Append(out, 0x00E0, HexBytes("0000 0e00 0100 20 00 00 fc 00000000 00000000 c020"));
    Append(out, 0x0085, HexBytes("0000 0000 0000 01 00 41"));
    Append(out, 0x000A, {});
    Append(out, 0x0809, HexBytes("0006 1000 0000 0000 0000 0000 0006 0000"));
    for (std::size_t row = 0; row < numbers.size(); ++row)
        for (std::uint8_t column : {0, 1}) {
            std::vector<std::uint8_t> body = {
                std::uint8_t(row), 0, column, 0, std::uint8_t(column ? 15 : 16), 0};
            const std::uint64_t bits = Bits(numbers[row]);
            for (int k = 0; k < 8; ++k)
                body.push_back(std::uint8_t(bits >> (8 * k)));
            Append(out, 0x0203, body);
        }
    Append(out, 0x000A, {});
    return out;
}

// The numbers the saved cells carry, NUMBER and RK alike, by row and column.
std::map<std::pair<int, int>, std::uint64_t> SavedNumbers(const BiffStream& stream)
{
    std::map<std::pair<int, int>, std::uint64_t> numbers;
    for (const BiffRecord& r : stream.records) {
        if (r.id == rid::NUMBER)
            numbers[{r.u16(0), r.u16(2)}] = Bits(r.f64(6));
        else if (r.id == rid::RK)
            numbers[{r.u16(0), r.u16(2)}] = Bits(DecodeRK(r.u32(6)));
        else if (r.id == rid::MULRK)
            for (std::size_t i = 0; 4 + 6 * i + 6 <= r.data.size() - 2; ++i)
                numbers[{r.u16(0), r.u16(2) + int(i)}] = Bits(DecodeRK(r.u32(6 + 6 * i)));
    }
    return numbers;
}

// Dates and times of a 1904 workbook: the model holds 1900 serials, and a save in the same date
// system gives the file's numbers back bit for bit, also a date before 1904 and a time whose last
// bits the serial cannot hold; a cell changed after reading is written as its new value.
TEST(ReadSaveBack, NumbersOfA1904WorkbookGoBackBitForBit)
{
    const std::vector<double> numbers = {0.999988425925926,  43890.0, -1460.0, 0.1, 1e-9,
                                         40000.123456789012, 0.5};
    const std::vector<std::uint8_t> file = Book1904(numbers);
    TXLSWorkbook book;
    std::istringstream in(std::string(file.begin(), file.end()));
    ASSERT_EQ(book.OpenStream(in), xlsOK);
    ASSERT_TRUE(book.GetDate1904());
    IXLSWorksheet& sheet = *book.Worksheets().Item(1);
    EXPECT_EQ(sheet.GetValue(1, 0).asDouble(), 43890.0 + 1462);
    sheet.SetValue(6, 0, Variant(1462 + 0.25));
    for (int type : {xlsSaveBiff8, xlsSaveBiff5}) {
        const auto saved = SavedNumbers(SaveAndRead(book, type));
        for (std::size_t row = 0; row < numbers.size(); ++row)
            for (int column : {0, 1}) {
                const double want = row == 6 && column == 0 ? 0.25 : numbers[row];
                ASSERT_EQ(saved.count({int(row), column}), 1u) << row << "," << column;
                EXPECT_EQ(saved.at({int(row), column}), Bits(want))
                    << "row " << row << " column " << column << " type " << type;
            }
    }
}

// gnumeric writes BIFF5 LABEL records longer than a record with CONTINUE records; BIFF8 pieces
// begin with an option byte of their own.
TEST(ReadSaveBack, LabelsContinuedInContinueRecordsReadWhole)
{
    const std::string a(2070, 'a'), b(900, 'b');
    struct Case {
        const char* what;
        std::string bof;
        std::vector<std::pair<std::uint16_t, std::vector<std::uint8_t>>> label;
        std::u16string text;
    };
    const auto bytes = [](const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };
    std::vector<std::uint8_t> biff5 = HexBytes("0000 0000 0f00 9a0b");
    biff5.insert(biff5.end(), a.begin(), a.end());
    std::vector<std::uint8_t> biff8 = HexBytes("0000 0000 0f00 e803 00");
    biff8.insert(biff8.end(), a.begin(), a.begin() + 100);
    // the rest in UTF-16
    std::vector<std::uint8_t> wide = {1};
    for (char c : b)
        wide.insert(wide.end(), {std::uint8_t(c), 0});
    const Case cases[] = {
        {"BIFF5", "0005 1000 0000 0000", {{0x0204, biff5}, {0x003C, bytes(b)}}, Utf8ToWide(a + b)},
        {"BIFF8",
         "0006 1000 0000 0000 0000 0000 0006 0000",
         {{0x0204, biff8}, {0x003C, wide}},
         Utf8ToWide(a.substr(0, 100) + b)},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> out;
        const std::string globals = c.bof.substr(0, 4) + " 0500" + c.bof.substr(9);
        Append(out, 0x0809, HexBytes(globals));
        Append(out, 0x0085,
               c.bof.size() > 20 ? HexBytes("0000 0000 0000 01 00 41") : HexBytes("0000 0000 0000 01 41"));
        Append(out, 0x000A, {});
        Append(out, 0x0809, HexBytes(c.bof));
        for (const auto& [id, body] : c.label)
            Append(out, id, body);
        Append(out, 0x000A, {});
        TXLSWorkbook book;
        std::istringstream in(std::string(out.begin(), out.end()));
        ASSERT_EQ(book.OpenStream(in), xlsOK) << c.what;
        EXPECT_EQ(book.Worksheets().Item(1)->GetValue(0, 0).asString(), c.text) << c.what;
    }
}

TEST(ReadSaveBack, AWorkbookOpenedFromAFileSavesBackToIt)
{
    testsupport::TempDir dir;
    const auto file = dir / "book.xls";
    {
        TXLSWorkbook book;
        IXLSWorksheet& sheet = *book.Worksheets().Add();
        sheet.SetValue(0, 0, Variant(1.0));
        sheet.SetValue(2, 1, Variant(u"'text"));
        sheet.Drawing()->Comments().FindOrAdd(0, 0)->SetText(u"a note");
        ASSERT_EQ(book.SaveAsType(file, xlsSaveBiff5), xlsOK);
    }
    TXLSWorkbook book;
    ASSERT_EQ(book.Open(file), xlsOK);
    EXPECT_EQ(book.FileName(), file);
    EXPECT_EQ(book.CurrentVersion(), xlsSaveBiff5);
    book.Worksheets().Item(1)->SetValue(0, 0, Variant(9.0));
    ASSERT_EQ(book.Save(), xlsOK);
    TXLSWorkbook again;
    ASSERT_EQ(again.Open(file), xlsOK);
    EXPECT_EQ(again.Worksheets().Item(1)->GetValue(0, 0).asDouble(), 9.0);
    EXPECT_EQ(again.CurrentVersion(), xlsSaveBiff5) << "saved back in the version read";
    EXPECT_EQ(again.OpenWithPassword(file, u"unused"), xlsOK);

    // a file that cannot be read leaves the remembered one; a stream read forgets it
    EXPECT_NE(again.Open(dir / "missing.xls"), xlsOK);
    EXPECT_EQ(again.FileName(), file);
    std::vector<std::uint8_t> image;
    ASSERT_EQ(again.SaveToStreamType(image, xlsSaveBiff8), xlsOK);
    std::istringstream in(std::string(image.begin(), image.end()));
    ASSERT_EQ(again.OpenStream(in), xlsOK);
    EXPECT_EQ(again.Save(), xlsNoFileOrVersion);
    EXPECT_EQ(again.CurrentVersion(), xlsSaveBiff8);

    // without drawings: the cells, no notes
    for (bool skip : {false, true}) {
        TXLSWorkbook light;
        light.SetSkipDrawings(skip);
        std::istringstream from(std::string(image.begin(), image.end()));
        ASSERT_EQ(light.OpenStream(from), xlsOK);
        EXPECT_TRUE(light.GetSkipDrawings() == skip);
        IXLSWorksheet& sheet = *light.Worksheets().Item(1);
        EXPECT_EQ(sheet.GetValue(2, 1).asString(), u"text");
        const TXLSComments* notes = sheet.DrawingIfAny() ? &sheet.DrawingIfAny()->Comments() : nullptr;
        EXPECT_EQ(notes && notes->Count() == 1, !skip) << skip;
    }
}

} // namespace
