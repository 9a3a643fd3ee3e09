// Formulas inside OBJ records (a control's linked cell, its list's source range, a picture's link):
// read with the workbook's formula book, compiled again on writing and spliced into the body.
#include "xls/drawing/SheetDrawing.h"
#include "xls/formula/FormulaBook.h"
#include "xls/model/Range.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"

#include "../BiffRecords.h"
#include "../HexBytes.h"
#include "DrawingRecords.h"

#include <gtest/gtest.h>

namespace {

// The linked cell C1: count, four unused bytes, a reference, a padding byte.
const char* linkedCell = "05 00 00 00 00 00 24 00 00 02 00 00";
// The list data: the size of the formula data, its count and unused bytes, the area A2:A4, a
// padding byte, then the list's lines, selection and options.
const char* listData = "10 00 09 00 00 00 00 00 25 01 00 03 00 00 00 00 00 00 "
                       "01 00 00 00 00 00 00 00 00 00 00 00 00";

std::unique_ptr<TXLSBlob> Blob(const std::string& hex)
{
    const std::vector<std::uint8_t> bytes = HexBytes(hex);
    auto blob = std::make_unique<TXLSBlob>(static_cast<std::uint32_t>(bytes.size()));
    blob->AddBytes(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return blob;
}

std::string Hex(const TXLSBlob& blob)
{
    return ToHex({blob.GetData(), blob.GetData() + blob.GetLength()});
}

} // namespace

TEST(ObjFormulas, TokensAreCompiledAgainAndTheirSizesPatched)
{
    TXLSWorkbook wb;
    wb.Worksheets().Add();
    wb.Worksheets().Add()->SetName(u"Data");
    TXLSFormulaBook& book = wb.Formulas();
    struct Case {
        const char* name;
        const char* body;
        std::uint32_t countAt;
        const char16_t* read;        // the formula of the body's tokens
        const char16_t* replacement; // compiled in its place, nullptr to keep it
        const char* written;
    };
    const Case cases[] = {
        {"linked cell as read", linkedCell, 0, u"$C$1", nullptr,
         "05 00 00 00 00 00 44 00 00 02 00 00"}, // the value class
        {"linked cell on another sheet", linkedCell, 0, u"$C$1", u"Data!$B$2",
         "07 00 00 00 00 00 5A 00 00 01 00 01 00 00"},
        {"list data as read", listData, 2, u"$A$2:$A$4", nullptr,
         "10 00 09 00 00 00 00 00 45 01 00 03 00 00 00 00 00 00 "
         "01 00 00 00 00 00 00 00 00 00 00 00 00"},
        {"list data on another sheet", listData, 2, u"$A$2:$A$4", u"Data!$A$1:$A$3",
         "12 00 0B 00 00 00 00 00 5B 00 00 00 00 02 00 00 00 00 00 00 "
         "01 00 00 00 00 00 00 00 00 00 00 00 00"},
        {"tokens that do not decode", "05 00 00 00 00 00 FF 00 00 02 00 00", 0, u"", nullptr,
         "05 00 00 00 00 00 FF 00 00 02 00 00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TObjFormula f;
        f.body = Blob(c.body);
        f.countAt = c.countAt;
        f.Decode(&book);
        std::u16string text;
        if (f.formula)
            book.FormulaText(*f.formula, 0, 0, text);
        EXPECT_EQ(text, c.read);
        if (c.replacement)
            f.formula = book.CompileFormula(c.replacement, 0);
        book.PrepareWrite(BiffVersion::Biff8);
        EXPECT_EQ(Hex(*f.Build(&book)), ToHex(HexBytes(c.written)));
        EXPECT_EQ(Hex(*f.Build(nullptr)), ToHex(HexBytes(c.body))) << "without a book the body stays";
    }
}

// A list box read from its records follows a row inserted above its range and linked cell.
TEST(ObjFormulas, ListBoxFollowsRowsInsertedAboveIt)
{
    TXLSWorkbook wb;
    IXLSWorksheet& sheet = *wb.Worksheets().Add();
    // A list box as a file brings it: a host control whose OBJ says list box.
    auto records = HostControlRecords();
    ASSERT_EQ(records.size(), 2u);
    const std::string obj =
        "15 00 12 00 12 00 01 00 11 00 00 00 00 00 00 00 00 00 00 00 00 00 "       // list box 1
        "0C 00 14 00 00 00 00 00 00 00 00 00 00 00 01 00 05 00 00 00 0F 00 01 00 " // scroll bar
        "0E 00 0C 00 ";                                                            // linked cell
    records[1].data = HexBytes(obj + linkedCell + " 13 00 EE 1F " + listData);
    for (int r : Replay(*sheet.Drawing(), records))
        EXPECT_EQ(r, 1);
    ASSERT_EQ(sheet.Drawing()->ShapeCount(), 1);
    ASSERT_EQ(sheet.Drawing()->Shape(0)->Kind(), TMsoShapeKind::ListBox);

    sheet.Range("A1", "A1")->EntireRow()->Insert(Variant());
    int result = 0;
    const BiffStream stream = SaveAndRead(wb, xlsSaveBiff8, &result);
    ASSERT_EQ(result, 1);
    const int at = stream.Find(0x005D);
    ASSERT_GE(at, 0);
    EXPECT_EQ(
        ToHex(stream.records[at].data),
        ToHex(HexBytes(obj + "05 00 00 00 00 00 44 01 00 02 00 00 "                               // $C$2
                             "13 00 DE 1F 10 00 09 00 00 00 00 00 45 02 00 04 00 00 00 00 00 00 " // $A$3:$A$5
                             "01 00 00 00 00 00 00 00 00 00 00 00 00")));
}
