#include "../BiffRecords.h"
#include "SheetFeatures.h"
#include "xls/core/RecordIds.h"
#include "xls/drawing/Shapes.h"
#include "xls/drawing/SheetDrawing.h"
#include "xls/read/Reader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

// The autofilter's drop-down arrows: combo boxes of the sheet drawing, one per filtered column,
// made with the filter, taken back by it when a file is read, and gone with it.

namespace {

struct Arrow {
    int row, column;
    bool operator==(const Arrow& o) const { return row == o.row && column == o.column; }
};

// The autofilter arrows of a sheet's drawing, in shape order.
std::vector<Arrow> Arrows(const IXLSWorksheet& sheet)
{
    std::vector<Arrow> out;
    const TMsoDrawing* drawing = sheet.DrawingIfAny();
    for (int i = 0; drawing && i < drawing->ShapeCount(); ++i)
        if (drawing->Shape(i)->Kind() == TMsoShapeKind::ComboBox) {
            const auto* box = static_cast<const TMSOShapeComboBox*>(drawing->Shape(i));
            if (box->autofilter)
                out.push_back({box->row, box->column});
        }
    return out;
}

// The OBJ records of combo boxes flagged as autofilter arrows (ftCmo: type 20, options bit 0x0100),
// with the cell of the drawing anchor just before each.
std::vector<Arrow> WrittenArrows(const BiffStream& s)
{
    std::vector<Arrow> out;
    for (std::size_t i = 1; i < s.records.size(); ++i) {
        const BiffRecord& obj = s.records[i];
        if (obj.id != rid::OBJ || obj.data.size() < 10 || obj.u16(0) != 0x15 || obj.u16(4) != 20 ||
            !(obj.u16(8) & 0x0100))
            continue;
        // the client anchor closes the shape's records: flags, col1, dx1, row1, ... then ClientData
        const BiffRecord& drawing = s.records[i - 1];
        const std::size_t anchor = drawing.data.size() - 8 - 18;
        out.push_back({drawing.u16(anchor + 6), drawing.u16(anchor + 2)});
    }
    return out;
}

TXLSWorkbook& ReadBack(TXLSWorkbook& written, TXLSWorkbook& read)
{
    std::vector<std::uint8_t> file;
    EXPECT_EQ(written.SaveToStreamType(file, xlsSaveBiff8), 1);
    std::istringstream in(std::string(file.begin(), file.end()));
    BiffVersion version{};
    EXPECT_EQ(ReadWorkbookStream(read, in, std::nullopt, version), 1);
    return read;
}

// A filter over B3:D9 made through the range: one arrow per column on its first row, written as
// combo-box OBJ records with the autofilter flag; switching it off takes them out again.
TEST(AutofilterDropDowns, MadeWithTheFilterAndGoneWithIt)
{
    TXLSWorkbook book;
    IXLSWorksheet& sheet = *book.Worksheets().Add();
    sheet.SetValue(2, 1, Variant(u"head"));
    sheet.Range("B3", "D9")->AutoFilter();
    const std::vector<Arrow> expected = {{2, 1}, {2, 2}, {2, 3}};
    EXPECT_EQ(Arrows(sheet), expected);
    const TXLSAutofilter& filter = sheet.Parts().Autofilter();
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(filter.Item(i)->dropDown) << i;
        EXPECT_EQ(filter.Item(i)->dropDown->column, 1 + i);
    }
    const BiffStream s = SaveAndRead(book, xlsSaveBiff8);
    EXPECT_EQ(WrittenArrows(s), expected);
    EXPECT_GE(s.Find(rid::MSODRAWINGGROUP), 0);

    sheet.Range("B3", "D9")->AutoFilter();
    EXPECT_TRUE(Arrows(sheet).empty());
    EXPECT_EQ(SaveAndRead(book, xlsSaveBiff8).Count(rid::OBJ), 0);
}

// Read again, the file's arrows belong to the filter's columns (no second set is made), so the
// file saved again has them once, and switching the read filter off removes them. Notes beside the
// filter keep their own objects.
TEST(AutofilterDropDowns, ReadArrowsAreTheFiltersOwn)
{
    TXLSWorkbook book;
    IXLSWorksheet& sheet = *book.Worksheets().Add();
    sheet.SetValue(0, 0, Variant(u"head"));
    sheet.Drawing()->Comments().FindOrAdd(5, 5)->SetText(u"a note");
    sheet.Range("A1", "C5")->AutoFilter();
    const std::vector<Arrow> expected = {{0, 0}, {0, 1}, {0, 2}};

    TXLSWorkbook read;
    ReadBack(book, read);
    IXLSWorksheet& back = *read.Worksheets().Item(1);
    EXPECT_EQ(Arrows(back), expected);
    const TXLSAutofilter& filter = back.Parts().Autofilter();
    ASSERT_TRUE(filter.IsActive());
    const TMsoDrawing* drawing = back.DrawingIfAny();
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(filter.Item(i)->dropDown) << i;
        EXPECT_EQ(filter.Item(i)->dropDown->column, i);
        EXPECT_TRUE(filter.Item(i)->dropDown->objectRead) << "the file's own arrow";
        EXPECT_EQ(drawing->FindObject(filter.Item(i)->dropDown->objectId), filter.Item(i)->dropDown);
    }
    ASSERT_TRUE(back.Drawing()->Comments().Find(5, 5));
    EXPECT_EQ(back.Drawing()->Comments().Find(5, 5)->GetText(), u"a note");

    const BiffStream again = SaveAndRead(read, xlsSaveBiff8);
    EXPECT_EQ(WrittenArrows(again), expected);
    EXPECT_EQ(again.Count(rid::OBJ), 4);

    back.Range("A1", "C5")->AutoFilter();
    EXPECT_TRUE(Arrows(back).empty());
    const BiffStream off = SaveAndRead(read, xlsSaveBiff8);
    EXPECT_EQ(off.Count(rid::OBJ), 1) << "only the note";
    EXPECT_EQ(off.Count(rid::NOTE), 1);
}

// Reported arrows: an inactive filter takes the first as its corner; arrows outside the filter's
// first row or columns are left alone; an arrow replacing a column's arrow removes the old one.
TEST(AutofilterDropDowns, AttachDropDownMatchesTheColumns)
{
    TXLSWorkbook book;
    IXLSWorksheet& sheet = *book.Worksheets().Add();
    TMsoDrawing& drawing = *sheet.Drawing();
    TXLSAutofilter& filter = sheet.Parts().Autofilter();
    filter.SetColumnCount(2);
    TMSOShapeComboBox* first = drawing.AddComboBox(4, 2);
    filter.AttachDropDown(4, 2, first);
    ASSERT_TRUE(filter.IsActive());
    EXPECT_EQ(filter.FirstRow(), 5);
    EXPECT_EQ(filter.FirstColumn(), 3);
    EXPECT_EQ(filter.LastColumn(), 4);
    EXPECT_EQ(filter.Item(0)->dropDown, first);

    TMSOShapeComboBox* below = drawing.AddComboBox(5, 3);
    TMSOShapeComboBox* right = drawing.AddComboBox(4, 4);
    filter.AttachDropDown(5, 3, below);
    filter.AttachDropDown(4, 4, right);
    EXPECT_EQ(filter.Item(1)->dropDown, nullptr);
    EXPECT_EQ(drawing.ShapeCount(), 3);

    TMSOShapeComboBox* second = drawing.AddComboBox(4, 3);
    filter.AttachDropDown(4, 3, second);
    EXPECT_EQ(filter.Item(1)->dropDown, second);
    TMSOShapeComboBox* again = drawing.AddComboBox(4, 2);
    filter.AttachDropDown(4, 2, again);
    EXPECT_EQ(filter.Item(0)->dropDown, again);
    EXPECT_EQ(drawing.ShapeCount(), 4) << "the first arrow left the drawing";

    // A filter without columns takes nothing.
    TXLSAutofilter none;
    none.AttachDropDown(0, 0, below);
    EXPECT_FALSE(none.IsActive());
}

} // namespace
