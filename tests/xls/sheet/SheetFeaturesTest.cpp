/*
 * Builds small workbooks, saves them in memory and compares the resulting records byte by byte
 * with the expected layout, mostly for BIFF8. Other tests delete, insert, copy or move cells and
 * check that ranges and links follow. Some records are also fed straight into the read methods of
 * a fresh object, so that writing and reading are checked against each other. Cell names such as
 * B2 count from 1, but the row and column numbers in the model and in the records count from 0.
 */
#include "SheetFeatures.h"
#include "../BiffRecords.h"
#include "xls/core/RecordIds.h"
#include "xls/model/RangeViews.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// The records of conditional formats, validations, hyperlinks and the autofilter, and how they
// follow deleted and inserted cells.

namespace {

using namespace sheetfeatures;

// A workbook with one empty sheet. The order of the members matters: the sheet comes from the
// workbook and the parts from the sheet, and each is initialised in turn. R gives a single cell
// when its second name is left out.
struct Book {
    TXLSWorkbook workbook;
    IXLSWorksheet* sheet = workbook.Worksheets().Add();
    TXLSSheetParts& parts = sheet->Parts();
    IXLSRange R(const char* a, const char* b = nullptr) { return sheet->Range(a, b ? b : a); }
};

// The position is in bytes and the length in characters of two bytes each. The caller must step
// past the option byte in front of a text.
std::u16string Utf16(const BiffRecord& r, std::size_t at, std::size_t chars)
{
    std::u16string s;
    for (std::size_t i = 0; i < chars; ++i)
        s += static_cast<char16_t>(r.u16(at + 2 * i));
    return s;
}

// The sizes follow from the parts. CONDFMT has 2 bytes for the rule count, 2 for flags, 8 for the
// bounds, 2 for the range count and 8 for the one range, 22 in all. CF has 12 fixed bytes, the
// 4-byte pattern block and two formulas of 9 bytes, so the first formula starts at 16 and the
// second at 25, each with its double one byte later.
TEST(CondFormatRecords, RuleWithFormulasAndPatternBlock)
{
    Book b;
    AddBetweenRule(*b.sheet);
    const BiffStream s = SaveAndRead(b.workbook, xlsSaveBiff8);
    const int at = s.Find(rid::CONDFMT);
    ASSERT_GE(at, 0);
    const BiffRecord& condfmt = s.records[at];
    EXPECT_EQ(condfmt.u16(0), 1) << "one rule";
    EXPECT_EQ(condfmt.u16(4), 1) << "bounds: first row";
    EXPECT_EQ(condfmt.u16(6), 9);
    EXPECT_EQ(condfmt.u16(8), 1) << "first column";
    EXPECT_EQ(condfmt.u16(12), 1) << "one range";
    ASSERT_EQ(condfmt.data.size(), 22u);
    const BiffRecord& cf = s.records[at + 1];
    ASSERT_EQ(cf.id, rid::CF);
    EXPECT_EQ(cf.data[0], 1);
    EXPECT_EQ(cf.data[1], 1);
    EXPECT_EQ(cf.u16(2), 9) << "the number 10 as 0x1F and a double";
    EXPECT_EQ(cf.u16(4), 9);
    EXPECT_EQ(cf.u32(6), patternOnly);
    EXPECT_EQ(cf.u16(12), 0x0400) << "the pattern block follows the fixed part";
    EXPECT_EQ(cf.data[16], 0x1F);
    EXPECT_EQ(cf.f64(17), 10.0);
    EXPECT_EQ(cf.f64(26), 20.0);
    ASSERT_EQ(cf.data.size(), 12u + 4 + 9 + 9);
    EXPECT_LT(s.Find(rid::HLINK), 0);
}

TEST(CondFormatRecords, FormattingBlockSizes)
{
    // Bits 26 to 30 of the options each add a block, of 118, 8, 8, 4 and 2 bytes. Bits 26 and 29
    // together give 118 + 4 = 122. The patternOnly value has just bit 29 of these, which is why
    // its rule carries 4 bytes.
    EXPECT_EQ(TCondFormatRule::FormattingSize((1u << 26) | (1u << 29)), 122u);
    EXPECT_EQ(TCondFormatRule::FormattingSize(0x3FFFFF), 0u) << "the change bits add nothing";
    EXPECT_EQ(TCondFormatRule::FormattingSize(0x7C000000), 118u + 8 + 8 + 4 + 2);
}

TEST(CondFormatRecords, EmptiedFormatsAreNotWritten)
{
    Book b;
    AddBetweenRule(*b.sheet, 1); // B2 only
    // Row 2 holds the whole range, so nothing is left to shift and the format itself must go,
    // along with its CF record.
    b.R("B2")->EntireRow()->Delete(Variant());
    EXPECT_EQ(b.parts.CondFormats().Count(), 0) << "the format lost its only range";
    const BiffStream s = SaveAndRead(b.workbook, xlsSaveBiff8);
    EXPECT_EQ(s.Count(rid::CONDFMT), 0);
    EXPECT_EQ(s.Count(rid::CF), 0);
}

// Both validations use the same formula text, so the differing token bytes come from the
// validation type alone: 0x25 is an area as a reference, 0x45 the same area as a value.
TEST(ValidationRecords, TextsFormulaClassesAndRanges)
{
    Book b;
    TDataValidation& list = b.parts.Validations().Add();
    list.ranges.AddRange(TDVRange(0, 0, 3, 0));
    list.options = dvTypeList;
    list.formula1 = Formula(*b.sheet, u"$F$1:$F$3");
    TDataValidation& whole = b.parts.Validations().Add();
    whole.ranges.AddRange(TDVRange(0, 1, 0, 1));
    whole.options = dvTypeWhole;
    whole.errorText = u"No";
    whole.formula1 = Formula(*b.sheet, u"$F$1:$F$3");
    const BiffStream s = SaveAndRead(b.workbook, xlsSaveBiff8);
    const int at = s.Find(rid::DVAL);
    ASSERT_GE(at, 0);
    EXPECT_EQ(s.records[at].data.size(), 18u);
    EXPECT_EQ(s.records[at].u32(10), 0xFFFFFFFFu) << "no drop-down object";
    EXPECT_EQ(s.records[at].u32(14), 2u);

    const BiffRecord& first = s.records[at + 1];
    ASSERT_EQ(first.id, rid::DV);
    EXPECT_EQ(first.u32(0), dvTypeList);
    // An empty text is stored as length 1, option byte 0 and one zero character, 4 bytes in all.
    // The four texts thus fill bytes 4 to 19, and the size of the first formula stands at 20, with
    // its tokens from 24 after two more bytes.
    for (std::size_t text = 0; text < 4; ++text) {
        EXPECT_EQ(first.u16(4 + 4 * text), 1) << "empty text " << text;
        EXPECT_EQ(first.u16(6 + 4 * text), 0);
    }
    EXPECT_EQ(first.u16(20), 9) << "an area";
    EXPECT_EQ(first.data[24], 0x25) << "a list takes a reference";
    EXPECT_EQ(first.u16(33), 0) << "no second formula";
    EXPECT_EQ(first.u16(37), 1) << "one range";
    EXPECT_EQ(first.u16(39), 0);
    EXPECT_EQ(first.u16(41), 3);

    const BiffRecord& second = s.records[at + 2];
    ASSERT_EQ(second.id, rid::DV);
    // Three empty texts and "No" (length 2, option byte 1, two UTF-16 characters).
    EXPECT_EQ(second.u16(16), 2);
    // The error text is the fourth text and starts at 16. With two wide characters it takes 7
    // bytes instead of 4, which moves the first token from 24 to 27.
    EXPECT_EQ(second.data[18], 1);
    EXPECT_EQ(Utf16(second, 19, 2), u"No");
    EXPECT_EQ(second.data[27], 0x45) << "other types compare values";
}

TEST(ValidationRecords, DeletingTheOnlyRangeRemovesTheValidation)
{
    Book b;
    AddNumberValidation(*b.sheet); // E2:E10
    b.R("E1")->EntireColumn()->Delete(Variant());
    EXPECT_EQ(b.parts.Validations().Count(), 0);
    const BiffStream s = SaveAndRead(b.workbook, xlsSaveBiff8);
    EXPECT_EQ(s.Count(rid::DVAL), 0);
    EXPECT_EQ(s.Count(rid::DV), 0);
}

// The cells a list covers, one (row, column) each, sorted.
std::vector<std::pair<int, int>> Covered(const TCondRangeList& list)
{
    // Cells are compared instead of rectangles, so a test does not depend on how a list splits its
    // ranges. Duplicates stay in, so overlapping ranges would make the comparison fail.
    std::vector<std::pair<int, int>> cells;
    for (const TCondRange& r : list.Ranges())
        for (int row = r.firstRow; row <= r.lastRow; ++row)
            for (int col = r.firstColumn; col <= r.lastColumn; ++col)
                cells.emplace_back(row, col);
    std::sort(cells.begin(), cells.end());
    return cells;
}

// Both end rows are included, and the cells come out in the order that Covered sorts them into.
std::vector<std::pair<int, int>> Column(int col, int firstRow, int lastRow)
{
    std::vector<std::pair<int, int>> cells;
    for (int row = firstRow; row <= lastRow; ++row)
        cells.emplace_back(row, col);
    return cells;
}

TEST(SheetFeatures, RangesFollowInsertedAndDeletedCells)
{
    Book b;
    TCondFormat& format = AddBetweenRule(*b.sheet);      // B2:B10
    TDataValidation& list = AddListValidation(*b.sheet); // D2:D10
    b.sheet->SetValue(9, 5, Variant(1)); // the used area reaches F10: inserts there take effect
    // Rows 3 and 4 have the indexes 2 and 3. Both lie inside 1 to 9, so the ranges lose two rows
    // and end at 7.
    b.R("A3", "A4")->EntireRow()->Delete(Variant());
    EXPECT_EQ(Covered(format.ranges), Column(1, 1, 7));
    EXPECT_EQ(Covered(list.ranges), Column(3, 1, 7));
    b.R("C1")->EntireColumn()->Insert(Variant());
    EXPECT_EQ(Covered(format.ranges), Column(1, 1, 7)) << "left of the insertion";
    EXPECT_EQ(Covered(list.ranges), Column(4, 1, 7));
    // Clearing takes rows 1 and 2 out of the format's range and leaves 3 to 7; the bounds must
    // shrink with it.
    b.R("B2", "B3")->Clear();
    EXPECT_EQ(Covered(format.ranges), Column(1, 3, 7));
    EXPECT_EQ(*format.ranges.Bounds(), TCondRange(3, 1, 7, 1));
}

TEST(HyperlinkRecords, KindsFlagsAndTheLinkLook)
{
    struct Row {
        const char16_t* address;
        const char16_t* location;
        const char16_t* text;
        std::uint8_t kind;
        std::uint32_t flags;
        const char16_t* shown;
    };
    // In these rows the flag 0x08 goes with a location, 0x01 with an address and 0x100 with the
    // network path. A forward slash makes docs/a.htm a URL even without a scheme, while a plain
    // name or a backslash path is a local file. Without a text the cell shows the address, then #
    // and the location if both are given.
    const Row rows[] = {
        {u"www.example.com", u"", u"", linkUrl, 0x17, u"www.example.com"},
        {u"HTTP://Example.com/a", u"", u"Go", linkUrl, 0x17, u"Go"},
        {u"mailto:a@b.c", u"", u"", linkUrl, 0x17, u"mailto:a@b.c"},
        {u"..\\data.xls", u"", u"", linkLocalFile, 0x15, u"..\\data.xls"},
        {u"data.xls", u"Sheet1!A1", u"", linkLocalFile, 0x1F, u"data.xls#Sheet1!A1"},
        {u"\\\\server\\share\\a.xls", u"", u"Net", linkNetworkPath, 0x117, u"Net"},
        {u"docs/a.htm", u"", u"", linkUrl, 0x17, u"docs/a.htm"},
        {u"", u"Sheet1!B5", u"", linkPlace, 0x1C, u"Sheet1!B5"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.shown, row.shown + std::char_traits<char16_t>::length(row.shown)));
        Book b;
        TXLSCustomHyperlink* link =
            b.parts.Hyperlinks().Add(b.R("B2", "C2"), row.address, row.location, u"", row.text);
        ASSERT_TRUE(link);
        EXPECT_EQ(link->kind, row.kind);
        EXPECT_EQ(b.R("B2")->GetValue().asString(), row.shown);
        EXPECT_EQ(b.R("C2")->GetFontUnderline(), 1) << "single underline on the whole anchor";
        EXPECT_EQ(b.R("C2")->Font()->GetColor(), 0xFF0000u);
        const BiffStream s = SaveAndRead(b.workbook, xlsSaveBiff8);
        const int at = s.Find(rid::HLINK);
        ASSERT_GE(at, 0);
        const BiffRecord& r = s.records[at];
        EXPECT_EQ(r.u16(0), 1);
        EXPECT_EQ(r.u16(6), 2) << "last column";
        EXPECT_EQ(r.u32(24), 2u);
        EXPECT_EQ(r.u32(28), row.flags);
        EXPECT_EQ(r.u32(32), std::char_traits<char16_t>::length(row.shown) + 1);
        EXPECT_NE(s.records[at + 1].id, rid::HLINKTOOLTIP);

        // Read back from its own record.
        TXLSBlob data;
        data.AddBytes(r.data.data(), static_cast<std::uint32_t>(r.data.size()));
        // An empty workbook takes the record, so whatever is read must come from the bytes. The
        // index returned counts from 1.
        Book back;
        const int index = back.parts.Hyperlinks().ReadHLINK(data);
        ASSERT_EQ(index, 1);
        const TXLSCustomHyperlink& read = *back.parts.Hyperlinks().Item(1);
        EXPECT_EQ(read.kind, row.kind);
        EXPECT_EQ(read.Address(), row.address);
        EXPECT_EQ(read.SubAddress(), row.location);
        EXPECT_EQ(read.TextToDisplay(), row.shown);
        EXPECT_EQ(read.lastColumn, 2);

        link->Delete();
        EXPECT_EQ(b.R("C2")->GetFontUnderline(), 0) << "the look goes with the link";
    }
}

TEST(HyperlinkRecords, ScreenTipRecordFollowsItsLink)
{
    Book b;
    b.parts.Hyperlinks().Add(b.R("A1"), u"http://a.example/", u"", u"Tip", u"");
    b.parts.Hyperlinks().Add(b.R("A2"), u"http://b.example/", u"", u"", u"");
    const BiffStream s = SaveAndRead(b.workbook, xlsSaveBiff8);
    const int at = s.Find(rid::HLINK);
    ASSERT_GE(at, 0);
    const BiffRecord& tip = s.records[at + 1];
    ASSERT_EQ(tip.id, rid::HLINKTOOLTIP);
    EXPECT_EQ(tip.u16(0), rid::HLINKTOOLTIP);
    EXPECT_EQ(Utf16(tip, 10, 3), u"Tip");
    // The record repeats its own id in 2 bytes, then has 8 bytes for the anchor, the text from
    // byte 10 and a closing zero of 2 bytes: 12 + 2 * 3 = 18.
    EXPECT_EQ(tip.data.size(), 2u * 3 + 12);
    EXPECT_EQ(s.records[at + 2].id, rid::HLINK);
    EXPECT_EQ(s.Count(rid::HLINKTOOLTIP), 1);

    TXLSBlob data;
    data.AddBytes(tip.data.data(), static_cast<std::uint32_t>(tip.data.size()));
    TXLSBlob link;
    link.AddBytes(s.records[at].data.data(), static_cast<std::uint32_t>(s.records[at].data.size()));
    Book back;
    // The link is read before its tip, the same order as in the file, so that the tip has a link
    // to go to.
    back.parts.Hyperlinks().ReadHLINK(link);
    back.parts.Hyperlinks().ReadTooltip(data);
    EXPECT_EQ(back.parts.Hyperlinks().Item(1)->screenTip, u"Tip");
}

TEST(HyperlinkRecords, LinksFollowRows)
{
    Book b;
    TXLSCustomHyperlinks& links = b.parts.Hyperlinks();
    b.sheet->SetValue(0, 0, Variant(1));
    links.Add(b.R("A3"), u"http://three/", u"", u"", u"");
    links.Add(b.R("A5"), u"http://five/", u"", u"", u"");
    // The link in A5 has row index 4. One deleted row above it makes that 3, and the two rows
    // inserted later make it 5.
    b.R("A3")->EntireRow()->Delete(Variant());
    ASSERT_EQ(links.Count(), 1) << "the link in the deleted row went";
    EXPECT_EQ(links.Item(1)->Address(), u"http://five/");
    EXPECT_EQ(links.Item(1)->firstRow, 3);
    EXPECT_EQ(links.Item(1)->Index(), 1);
    b.R("A1", "A2")->EntireRow()->Insert(Variant());
    EXPECT_EQ(links.Item(1)->firstRow, 5);
    // 5 + 65533 = 65538 lies beyond 65535, the last row index of a BIFF8 sheet, so the link is
    // dropped and not wrapped round.
    links.MoveCells(0, -1, 0, 65533, -1, -1);
    EXPECT_EQ(links.Count(), 0) << "moved past the last row";

    // Moving cells takes their links along; copying duplicates them.
    links.Add(b.R("C1"), u"http://c/", u"", u"", u"");
    b.R("C1")->CopyCells(*b.R("D4"));
    ASSERT_EQ(links.Count(), 2);
    EXPECT_EQ(links.Item(2)->firstRow, 3);
    EXPECT_EQ(links.Item(2)->firstColumn, 3);
    b.R("D4")->MoveCells(*b.R("F6"));
    EXPECT_EQ(links.Item(2)->firstRow, 5);
    EXPECT_EQ(links.Item(2)->firstColumn, 5);
    EXPECT_EQ(b.R("F6")->GetValue().asString(), u"http://c/");

    // The view of A1:C3 holds just the link in C1. Deleting through it must leave the one in F6
    // alone.
    auto scoped = b.R("A1", "C3")->Hyperlinks();
    EXPECT_EQ(scoped->Count(), 1);
    EXPECT_EQ(scoped->Item(1).GetAddress(), u"http://c/");
    scoped->Delete();
    EXPECT_EQ(links.Count(), 1);
}

TEST(AutofilterRecords, InfoConditionsAndTheBuiltInName)
{
    Book b;
    b.sheet->SetValue(0, 0, Variant(u"head"));
    b.R("A1", "C10")->AutoFilter();
    BiffStream s = SaveAndRead(b.workbook, xlsSaveBiff8);
    int info = s.Find(rid::AUTOFILTERINFO);
    ASSERT_GE(info, 0);
    EXPECT_EQ(s.records[info].u16(0), 3);
    EXPECT_EQ(s.Count(rid::FILTERMODE), 0);
    EXPECT_EQ(s.Count(rid::AUTOFILTER), 0);
    const int name = s.Find(rid::NAME);
    ASSERT_GE(name, 0);
    // Byte 14 is the option byte of the name and 15 its one-character code. The formula starts at
    // 16 with an area token that names a sheet; its last row and last column stand at 21 and 25.
    const BiffRecord& n = s.records[name];
    EXPECT_EQ(n.u16(0), 0x0021) << "hidden built-in name";
    EXPECT_EQ(n.u16(8), 1) << "local to sheet 1";
    EXPECT_EQ(n.data[15], 0x0D) << "_FilterDatabase";
    EXPECT_EQ(n.data[16], 0x3B);
    EXPECT_EQ(n.u16(21), 9) << "last row";
    EXPECT_EQ(n.u16(25), 2) << "last column";

    // The text abc as the second column's condition.
    TXLSAutofilterItem* item = b.parts.Autofilter().Item(1);
    ASSERT_TRUE(item);
    item->first = std::make_unique<TXLSAutofilterDOPER>();
    item->first->type = 6;
    item->first->op = 2;
    item->first->value = Variant(u"abc");
    s = SaveAndRead(b.workbook, xlsSaveBiff8);
    EXPECT_EQ(s.Count(rid::FILTERMODE), 1);
    const int af = s.Find(rid::AUTOFILTER);
    ASSERT_GE(af, 0);
    const BiffRecord& r = s.records[af];
    EXPECT_EQ(r.u16(0), 1);
    EXPECT_EQ(r.u16(2), 0x0004);
    EXPECT_EQ(r.data[4], 6);
    EXPECT_EQ(r.data[10], 3);
    // The fixed part is the column, the flags and two conditions of 10 bytes: 2 + 2 + 10 + 10 =
    // 24. The text follows as an option byte and three wide characters, 7 bytes, while its length
    // stands inside the first condition at byte 10.
    ASSERT_EQ(r.data.size(), 24u + 7);
    EXPECT_EQ(r.data[24], 1);
    EXPECT_EQ(Utf16(r, 25, 3), u"abc");

    // Read back into a filter of three columns; a record for column 5 is ignored.
    TXLSBlob data;
    data.AddBytes(r.data.data(), static_cast<std::uint32_t>(r.data.size()));
    TXLSAutofilter filter;
    filter.SetColumnCount(3);
    EXPECT_EQ(filter.ReadColumnFilter(data, 0x0600), 1);
    ASSERT_TRUE(filter.Item(1)->first);
    EXPECT_EQ(filter.Item(1)->first->value.asString(), u"abc");
    // The column number is the first word of the record. Column 5 does not exist in a filter of
    // three, yet the call still returns 1, so a record that is passed over does not count as an
    // error.
    data.PutWord(0, 5);
    EXPECT_EQ(filter.ReadColumnFilter(data, 0x0600), 1);

    b.R("A1")->AutoFilter();
    EXPECT_FALSE(b.parts.HasAutofilter()) << "the switch removes it again";
    s = SaveAndRead(b.workbook, xlsSaveBiff8);
    EXPECT_EQ(s.Count(rid::AUTOFILTERINFO), 0);
    EXPECT_EQ(s.Count(rid::NAME), 0);
}

// The filter ranges' built-in names follow the order of the sheets' names, as print areas do.
TEST(AutofilterRecords, BuiltInNamesInTheOrderOfSheetNames)
{
    // Sheet b is added first and has number 1, sheet a has number 2. Sorting by name puts a first,
    // hence the expected order 2, 1.
    TXLSWorkbook workbook;
    for (const char16_t* name : {u"b", u"a"}) {
        IXLSWorksheet* sheet = workbook.Worksheets().Add();
        sheet->SetName(name);
        sheet->SetValue(0, 0, Variant(u"head"));
        sheet->Range("A1", "B4")->AutoFilter();
    }
    for (int type : {xlsSaveBiff5, xlsSaveBiff8}) {
        const BiffStream s = SaveAndRead(workbook, type);
        std::vector<int> sheets;
        // A BIFF5 name has no option byte in front of its characters, so the built-in code stands
        // at 14 instead of 15.
        for (const BiffRecord& r : s.records)
            if (r.id == rid::NAME && r.data.at(type == xlsSaveBiff5 ? 14 : 15) == 0x0D)
                sheets.push_back(r.u16(8));
        EXPECT_EQ(sheets, (std::vector<int>{2, 1})) << type;
    }
}

TEST(SheetFeatures, Biff5LeavesConditionalFormatsValidationsAndLinksOut)
{
    TXLSWorkbook workbook;
    Build(workbook);
    int result = 0;
    const BiffStream s = SaveAndRead(workbook, xlsSaveBiff5, &result);
    ASSERT_EQ(result, 1);
    for (std::uint16_t id : {rid::CONDFMT, rid::CF, rid::DVAL, rid::DV, rid::HLINK, rid::HLINKTOOLTIP})
        EXPECT_EQ(s.Count(id), 0) << std::hex << id;
    EXPECT_EQ(s.Count(rid::AUTOFILTERINFO), 1) << "the autofilter is kept in both versions";
    // The same workbook is saved again after the BIFF5 save, which shows that leaving the features
    // out of that file did not remove them from the model.
    const BiffStream eight = SaveAndRead(workbook, xlsSaveBiff8);
    EXPECT_EQ(eight.Count(rid::CONDFMT), 1);
    EXPECT_EQ(eight.Count(rid::DV), 2);
    EXPECT_EQ(eight.Count(rid::HLINK), 4);
}

} // namespace
