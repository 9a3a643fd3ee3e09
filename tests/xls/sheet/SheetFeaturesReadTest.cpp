#include "../BiffRecords.h"
#include "../HexBytes.h"
#include "SheetFeatures.h"
#include "xls/core/RecordIds.h"
#include "xls/drawing/Shapes.h"
#include "xls/drawing/SheetDrawing.h"
#include "xls/read/Reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

// Hyperlinks, conditional formats and validations written as BIFF8 come back through the reader.

namespace {

// The workbook read back from the BIFF8 bytes the given one saves.
void ReadBack(TXLSWorkbook& written, TXLSWorkbook& read)
{
    std::vector<std::uint8_t> file;
    ASSERT_EQ(written.SaveToStreamType(file, xlsSaveBiff8), 1);
    std::istringstream in(std::string(file.begin(), file.end()));
    BiffVersion version{};
    ASSERT_EQ(ReadWorkbookStream(read, in, std::nullopt, version), 1);
}

std::vector<BiffRecord> RulesAndValidations(const BiffStream& stream)
{
    std::vector<BiffRecord> out;
    for (const BiffRecord& r : stream.records)
        if (r.id == rid::CONDFMT || r.id == rid::CF || r.id == rid::DVAL || r.id == rid::DV)
            out.push_back(r);
    return out;
}

TXLSBlob Blob(const std::vector<std::uint8_t>& bytes, std::size_t length)
{
    TXLSBlob blob;
    blob.AddBytes(bytes.data(), static_cast<std::uint32_t>(length));
    return blob;
}

TEST(SheetFeaturesRead, LinksComeBackFromTheirRecords)
{
    TXLSWorkbook written;
    sheetfeatures::Build(written);
    std::vector<std::uint8_t> file;
    ASSERT_EQ(written.SaveToStreamType(file, xlsSaveBiff8), 1);

    TXLSWorkbook read;
    std::istringstream in(std::string(file.begin(), file.end()));
    BiffVersion version{};
    ASSERT_EQ(ReadWorkbookStream(read, in, std::nullopt, version), 1);
    IXLSWorksheet* sheet = read.Worksheets().Item(1);
    ASSERT_TRUE(sheet && sheet->PartsIfAny());
    const TXLSCustomHyperlinks& links = sheet->PartsIfAny()->Hyperlinks();
    const TXLSCustomHyperlinks& original = written.Worksheets().Item(1)->PartsIfAny()->Hyperlinks();
    ASSERT_EQ(links.Count(), original.Count());
    for (int i = 1; i <= links.Count(); ++i) {
        SCOPED_TRACE(i);
        const TXLSCustomHyperlink& a = *links.Item(i);
        const TXLSCustomHyperlink& b = *original.Item(i);
        EXPECT_EQ(a.kind, b.kind);
        EXPECT_EQ(a.Address(), b.Address());
        EXPECT_EQ(a.SubAddress(), b.SubAddress());
        EXPECT_EQ(a.TextToDisplay(), b.TextToDisplay());
        EXPECT_EQ(a.screenTip, b.screenTip);
        EXPECT_EQ(a.firstRow, b.firstRow);
        EXPECT_EQ(a.firstColumn, b.firstColumn);
        EXPECT_EQ(sheet->GetValue(a.firstRow, a.firstColumn).asString(), b.TextToDisplay());
    }
}

TEST(SheetFeaturesRead, RulesAndValidationsSaveAgainUnchanged)
{
    TXLSWorkbook written;
    sheetfeatures::Build(written);
    TXLSWorkbook read;
    ReadBack(written, read);
    IXLSWorksheet* sheet = read.Worksheets().Item(1);
    ASSERT_TRUE(sheet && sheet->PartsIfAny());
    TXLSSheetParts& parts = *sheet->PartsIfAny();
    ASSERT_EQ(parts.CondFormats().Count(), 1);
    const TCondFormat& format = parts.CondFormats().Item(0);
    EXPECT_EQ(format.ranges.Ranges(), std::vector<TCondRange>{TCondRange(1, 1, 9, 1)});
    ASSERT_EQ(format.rules.size(), 1u);
    EXPECT_EQ(format.rules[0]->comparison, 1);
    EXPECT_EQ(format.rules[0]->formatting, (std::vector<std::uint8_t>{0x00, 0x04, 0x0A, 0x05}));
    std::u16string text;
    ASSERT_TRUE(format.rules[0]->formula1 && format.rules[0]->formula2);
    EXPECT_EQ(read.Formulas().FormulaText(*format.rules[0]->formula2, 1, 1, text), 1);
    EXPECT_EQ(text, u"20");
    ASSERT_EQ(parts.Validations().Count(), 2);
    const TDataValidation& number = parts.Validations().Item(1);
    EXPECT_EQ(number.promptText, u"A whole number from 1 to 100");
    EXPECT_EQ(number.errorText, u"Out of range");
    EXPECT_EQ(parts.Validations().Item(0).promptTitle, u"");

    const std::vector<BiffRecord> first = RulesAndValidations(SaveAndRead(written, xlsSaveBiff8));
    const std::vector<BiffRecord> second = RulesAndValidations(SaveAndRead(read, xlsSaveBiff8));
    ASSERT_EQ(first.size(), 5u); // CONDFMT, CF, DVAL, two DV
    ASSERT_EQ(second.size(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(second[i].id, first[i].id);
        EXPECT_EQ(second[i].data, first[i].data);
    }
}

// Every record cut short, a rule without its format, and records that came in pieces are passed
// over without reading past their end.
TEST(SheetFeaturesRead, ShortOrSplitRulesAndValidationsAreSkipped)
{
    TXLSWorkbook written;
    sheetfeatures::Build(written);
    const std::vector<BiffRecord> records = RulesAndValidations(SaveAndRead(written, xlsSaveBiff8));
    ASSERT_EQ(records.size(), 5u);
    TXLSWorkbook target;
    IXLSWorksheet& sheet = *target.Worksheets().Add();
    TCondFormatter& formats = sheet.Parts().CondFormats();
    TDataValidator& validations = sheet.Parts().Validations();

    EXPECT_EQ(formats.ReadRecord(rid::CF, {Blob(records[1].data, records[1].data.size())}), -1);
    EXPECT_EQ(validations.ReadRecord(rid::CF, {Blob(records[1].data, records[1].data.size())}), -1);
    for (const BiffRecord& r : records) {
        SCOPED_TRACE(r.id);
        const bool rule = r.id == rid::CONDFMT || r.id == rid::CF;
        for (std::size_t length = 0; length < r.data.size(); ++length) {
            if (r.id == rid::CF) {
                ASSERT_EQ(formats.ReadRecord(rid::CONDFMT, {Blob(records[0].data, records[0].data.size())}),
                          1);
            }
            if (rule)
                formats.ReadRecord(r.id, {Blob(r.data, length)});
            else
                validations.ReadRecord(r.id, {Blob(r.data, length)});
        }
        std::vector<TXLSBlob> split{Blob(r.data, r.data.size()), Blob(r.data, 2)};
        EXPECT_EQ(rule ? formats.ReadRecord(r.id, split) : validations.ReadRecord(r.id, split), 1);
    }
    // Only the complete CONDFMTs given ahead of the CF records made formats, none with a rule.
    for (int i = 0; i < formats.Count(); ++i)
        EXPECT_TRUE(formats.Item(i).rules.empty());
    EXPECT_EQ(validations.Count(), 0);
    EXPECT_EQ(validations.promptX, 0);
}

// The values of array constants follow each formula's tokens, outside its size: a rule whose
// first formula holds an array keeps its second formula, a validation its ranges, and both are
// written back as read.
TEST(SheetFeaturesRead, ArrayConstantsOfRulesAndValidationsComeBack)
{
    const std::vector<std::uint8_t> condfmt = HexBytes("01 00 01 00 "             // one rule, recalculate
                                                       "00 00 00 00 00 00 00 00 " // bounds A1
                                                       "01 00 00 00 00 00 00 00 00 00"); // one range A1
    const std::vector<std::uint8_t> cf =
        HexBytes("01 01 0C 00 09 00 "                   // cell value between, 12 and 9 bytes of tokens
                 "FF FF 38 20 00 00 "                   // options: a pattern block
                 "00 04 0A 05 "                         // the pattern block
                 "60 00 00 00 00 00 00 00 42 01 06 00 " // MIN({...})
                 "01 00 00 "                            // two columns, one row
                 "01 00 00 00 00 00 00 10 40 01 00 00 00 00 00 00 14 40 " // 4, 5
                 "1F 00 00 00 00 00 00 14 40");                           // 5
    const std::vector<std::uint8_t> dval = HexBytes("00 00 00 00 00 00 00 00 00 00 FF FF FF FF 01 00 00 00");
    const std::vector<std::uint8_t> dv = HexBytes(
        "07 03 08 00 "                                           // custom formula
        "01 00 00 00 01 00 00 00 01 00 00 00 01 00 00 00 "       // four empty texts
        "12 00 00 00 "                                           // 18 bytes of tokens
        "4C 00 00 00 C0 40 00 00 00 00 00 00 00 0B 42 01 25 00 " // OR(A1={...})
        "02 00 00 "                                              // three columns, one row
        "01 00 00 00 00 00 00 F0 3F 01 00 00 00 00 00 00 00 40 01 00 00 00 00 00 00 08 40 " // 1, 2, 3
        "00 00 00 00 "                    // no second formula
        "01 00 00 00 00 00 00 00 00 00"); // one range A1
    TXLSWorkbook made;
    TXLSSheetParts& parts = made.Worksheets().Add()->Parts();
    ASSERT_EQ(parts.CondFormats().ReadRecord(rid::CONDFMT, {Blob(condfmt, condfmt.size())}), 1);
    ASSERT_EQ(parts.CondFormats().ReadRecord(rid::CF, {Blob(cf, cf.size())}), 1);
    ASSERT_EQ(parts.Validations().ReadRecord(rid::DVAL, {Blob(dval, dval.size())}), 1);
    ASSERT_EQ(parts.Validations().ReadRecord(rid::DV, {Blob(dv, dv.size())}), 1);

    const std::vector<BiffRecord> written = RulesAndValidations(SaveAndRead(made, xlsSaveBiff8));
    ASSERT_EQ(written.size(), 4u);
    EXPECT_EQ(ToHex(written[1].data), ToHex(cf));
    EXPECT_EQ(ToHex(written[3].data), ToHex(dv));

    TXLSWorkbook read;
    ReadBack(made, read);
    TXLSSheetParts& again = read.Worksheets().Item(1)->Parts();
    ASSERT_EQ(again.CondFormats().Count(), 1);
    ASSERT_EQ(again.CondFormats().Item(0).rules.size(), 1u);
    const TCondFormatRule& rule = *again.CondFormats().Item(0).rules[0];
    ASSERT_EQ(again.Validations().Count(), 1);
    const TDataValidation& validation = again.Validations().Item(0);
    EXPECT_EQ(validation.ranges.Ranges(), std::vector<TDVRange>{TDVRange(0, 0, 0, 0)});
    struct Expected {
        const TXLSCompiledFormula* formula;
        const char16_t* text;
    };
    for (const Expected& e :
         {Expected{rule.formula1.get(), u"MIN({4,5})"}, Expected{rule.formula2.get(), u"5"},
          Expected{validation.formula1.get(), u"OR(A1={1,2,3})"}}) {
        SCOPED_TRACE(std::string(e.text, e.text + std::char_traits<char16_t>::length(e.text)));
        std::u16string text;
        ASSERT_TRUE(e.formula);
        EXPECT_EQ(read.Formulas().FormulaText(*e.formula, 0, 0, text), 1);
        EXPECT_EQ(text, e.text);
    }
}

} // namespace

namespace {

// The shapes of the first sheet that are combo boxes.
int ComboBoxes(TXLSWorkbook& book)
{
    const TMsoDrawing* drawing = book.Worksheets().Item(1)->DrawingIfAny();
    int count = 0;
    for (int i = 0; drawing && i < drawing->ShapeCount(); ++i)
        count += drawing->Shape(i)->Kind() == TMsoShapeKind::ComboBox;
    return count;
}

int ReadBytes(TXLSWorkbook& book, const std::vector<std::uint8_t>& file)
{
    std::istringstream in(std::string(file.begin(), file.end()));
    BiffVersion version{};
    return ReadWorkbookStream(book, in, std::nullopt, version);
}

// The drop-down arrow that a DVAL names is a combo box of the drawing: reading drops it, so that the
// file saved again has no second arrow; a DVAL naming an object that is not there leaves the
// drawing alone.
TEST(SheetFeaturesRead, TheDropDownOfTheValidationsIsNotKept)
{
    TXLSWorkbook written;
    sheetfeatures::Build(written);
    // the filter's own arrows are combo boxes too: without it the validations' one is alone
    written.Worksheets().Item(1)->Range("A1", "C5")->AutoFilter();
    written.Worksheets().Item(1)->Drawing()->AddComboBox(2, 3);
    std::vector<std::uint8_t> file;
    ASSERT_EQ(written.SaveToStreamType(file, xlsSaveBiff8), 1);
    TXLSWorkbook plain;
    ASSERT_EQ(ReadBytes(plain, file), 1);
    ASSERT_EQ(ComboBoxes(plain), 1);
    const std::uint16_t objectId = plain.Worksheets().Item(1)->DrawingIfAny()->Shape(0)->objectId;

    // the DVAL record (id, length 18, options, x, y, object -1) made to name the combo box
    const std::vector<std::uint8_t> dval = {0xB2, 0x01, 0x12, 0x00};
    auto at = std::search(file.begin(), file.end(), dval.begin(), dval.end());
    ASSERT_NE(at, file.end());
    const std::size_t object = std::size_t(at - file.begin()) + 4 + 10;
    ASSERT_EQ(file[object], 0xFF);
    for (std::uint32_t id : {std::uint32_t(objectId), std::uint32_t(objectId) + 1}) {
        for (int i = 0; i < 4; ++i)
            file[object + std::size_t(i)] = std::uint8_t(id >> (8 * i));
        TXLSWorkbook read;
        ASSERT_EQ(ReadBytes(read, file), 1);
        EXPECT_EQ(ComboBoxes(read), id == objectId ? 0 : 1) << id;
        EXPECT_EQ(read.Worksheets().Item(1)->PartsIfAny()->Validations().Count(), 2);
        const BiffStream again = SaveAndRead(read, xlsSaveBiff8);
        EXPECT_EQ(again.Count(rid::OBJ), id == objectId ? 0 : 1) << id;
    }
}

} // namespace
