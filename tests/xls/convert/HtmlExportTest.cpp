/*
 * Checks the exporter's markup byte by byte, without a browser. Most tests build a small workbook
 * in memory, export a range through Page, and take the result apart with Cells and StyleBlock.
 * These helpers match the exact layout of the page, so a change to its line breaks or attribute
 * order shows up as missing rows or cells. The later tests save whole workbooks into a temporary
 * folder and check the files, the result codes and what remains there after a save that fails.
 */
#include "xls/convert/HtmlExport.h"
#include "TestSupport.h"
#include "xls/core/XLSCodePage.h"
#include "xls/core/XLSResult.h"
#include "xls/model/Range.h"
#include "xls/model/RangeViews.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>

namespace fs = std::filesystem;

namespace {

using Export = TXLSHTMLExport;

// Reports an export that did not return 1 but still hands back the bytes, so the caller's own
// checks run as well.
std::string Page(const IXLSRange& range)
{
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(Export().SaveRangeToStream(range, bytes), 1);
    return std::string(bytes.begin(), bytes.end());
}

// The class name is kept without its leading "f", which is how the tests compare it with format
// numbers.
struct Td {
    std::string attributes; // between "<td " and " class="
    std::string className;
    std::string text;
};

// The td elements of a page, row by row.
std::vector<std::vector<Td>> Cells(const std::string& page)
{
    std::vector<std::vector<Td>> rows;
    // The dot does not match a CR or LF, so the cells of a row must stand together on one line to
    // be found.
    static const std::regex tr("<tr>\r\n(.*?)</tr>\r\n");
    // The class is a format number, or for some merged areas three numbers joined by "r" and "b",
    // as in 20r21b22.
    static const std::regex td(" <td (.*?) class=f([0-9rb]+)>(.*?)</td>");
    for (auto row = std::sregex_iterator(page.begin(), page.end(), tr); row != std::sregex_iterator();
         ++row) {
        // The inner iterator keeps pointing into this string, so it needs a named copy that
        // outlives the loop.
        const std::string content = (*row)[1];
        rows.emplace_back();
        for (auto cell = std::sregex_iterator(content.begin(), content.end(), td);
             cell != std::sregex_iterator(); ++cell)
            rows.back().push_back({(*cell)[1], (*cell)[2], (*cell)[3]});
    }
    return rows;
}

std::string StyleBlock(const std::string& page)
{
    // The opening mark is 6 characters long, and these are skipped. If either mark is absent the
    // result is empty.
    const std::size_t from = page.find("<!--\r\n"), to = page.find("-->\r\n</STYLE>");
    return from == std::string::npos || to == std::string::npos ? "" : page.substr(from + 6, to - from - 6);
}

std::size_t Occurrences(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    // Steps on by one character, so overlapping matches count too: "aa" occurs twice in "aaa".
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool ValidUtf8(const std::string& bytes)
{
    for (std::size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // The leading bits give the length: 110 is two bytes, 1110 three and 11110 four. A
        // continuation byte in first place gets 0 and is refused, as is a sequence cut off by the
        // end.
        int length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + length > bytes.size())
            return false;
        // The mask keeps the payload bits of the first byte: 0x1F, 0x0F or 0x07 for two, three or
        // four bytes. For D0 96 this gives 0x10, and the loop makes it 0x416, the letter Ж.
        char32_t c = length == 1 ? b : b & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            c = c << 6 | (next & 0x3F);
        }
        // Indexed by length, this is the smallest code point that needs so many bytes. C0 80
        // decodes to 0, below 0x80, and is refused as overlong.
        static const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (c < least[length] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
            return false;
        i += length;
    }
    return true;
}

} // namespace

TEST(HtmlExport, SmallPieces)
{
    struct Border {
        std::int32_t weight, style;
        const char* width;
        const char* name;
    };
    // The weight sets the width except for double lines, which are wider: a thin one has 2pt
    // instead of .5pt, a thick one 3.5pt instead of 2pt. The dashed styles all end in the same CSS
    // name.
    const Border borders[] = {
        {xlWeightHairline, xlLineContinuous, ".1pt", "solid"},
        {xlWeightThin, xlLineContinuous, ".5pt", "solid"},
        {xlWeightMedium, -4115, "1.5pt", "dashed"},
        {xlWeightThick, 4, "2pt", "dashed"},
        {xlWeightThin, 5, ".5pt", "dashed"},
        {xlWeightMedium, 13, "1.5pt", "dashed"},
        {xlWeightThin, -4118, ".5pt", "dotted"},
        {xlWeightThin, -4119, "2pt", "double"},
        {xlWeightThick, -4119, "3.5pt", "double"},
        {99, xlLineNone, "0pt", ""},
    };
    for (const Border& b : borders) {
        EXPECT_EQ(Export::BorderWidthText(b.weight, b.style), b.width) << b.weight << " " << b.style;
        EXPECT_EQ(Export::BorderStyleName(b.style), b.name) << b.style;
    }

    EXPECT_EQ(Export::ColorToHtml(0x000000), "#000000");
    // The lowest byte of the number is red, while HTML writes red first. So 0xCC9933 has red 33,
    // green 99 and blue CC, and becomes #3399CC.
    EXPECT_EQ(Export::ColorToHtml(0x0000FF), "#FF0000");
    EXPECT_EQ(Export::ColorToHtml(0xCC9933), "#3399CC");

    EXPECT_EQ(Export::ValueAlignAttr(Variant()), "align=right ");
    EXPECT_EQ(Export::ValueAlignAttr(Variant::null()), "align=right ");
    EXPECT_EQ(Export::ValueAlignAttr(Variant(3)), "align=right ");
    EXPECT_EQ(Export::ValueAlignAttr(Variant(2.5)), "align=right ");
    EXPECT_EQ(Export::ValueAlignAttr(Variant(true)), "align=right ");
    // The type decides, not the look: a text of digits is aligned left. Empty and null values go
    // right like numbers.
    EXPECT_EQ(Export::ValueAlignAttr(Variant(u"12")), "align=left ");
    EXPECT_EQ(Export::ValueAlignAttr(Variant::date(45000)), "align=left ");

    EXPECT_EQ(Export::SheetPageName(1), u"Sheet001.htm");
    // Three digits are the least width, not a limit.
    EXPECT_EQ(Export::SheetPageName(1000), u"Sheet1000.htm");
}

TEST(HtmlExport, PageFrameAndColumns)
{
    TXLSWorkbook wb;
    IXLSWorksheet& sheet = *wb.Worksheets().Add();
    // Column A keeps the default width, so the two col elements show a default and a set width.
    sheet.Range("B1", "B1")->SetColumnWidth(Variant(20.0));
    sheet.SetValue(0, 0, Variant(1));
    const std::string page = Page(sheet.Range("A1", "B2"));

    // With 0 as its last argument rfind tries only the start of the page, so this is a "starts
    // with" check.
    EXPECT_EQ(
        page.rfind("<html><head>\r\n<meta http-equiv=Content-Type content=\"text/html; charset=utf-8\">\r\n"
                   "<STYLE TYPE=\"text/css\">\r\n<!--\r\n",
                   0),
        0u);
    // 8.43 characters: 65.97 pixels, 49.5 points; 20 characters: 148.12 pixels, 111.1 points.
    EXPECT_NE(page.find("-->\r\n</STYLE>\r\n</head><body>\r\n<table border=0 cellpadding=0 cellspacing=0 "
                        "width=214 style='border-collapse:collapse;table-layout:fixed'>\r\n"
                        " <col width=66 style='width:49.5pt' >\r\n"
                        " <col width=148 style='width:111.1pt' >\r\n<tr>\r\n"),
              std::string::npos)
        << page;
    // 22 is the length of the closing tags, so nothing may follow them, not even a line break.
    EXPECT_EQ(page.substr(page.size() - 22), "</table></body></html>");
    const auto cells = Cells(page);
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0].size(), 2u);
    EXPECT_EQ(cells[1].size(), 2u);
    EXPECT_EQ(cells[1][1].text, "&nbsp;") << "an empty cell still fills its place";
}

TEST(HtmlExport, AlignmentAttributeFollowsValueUnlessSet)
{
    TXLSWorkbook wb;
    IXLSWorksheet& sheet = *wb.Worksheets().Add();
    sheet.SetValue(0, 0, Variant(12.5));
    sheet.SetValue(0, 1, Variant(u"text"));
    // Stored as the plain number 45000; the date format alone makes it count as a date, which goes
    // left where the number in A1 goes right.
    sheet.Range("C1", "C1")->SetValue(Variant(45000.0));
    sheet.Range("C1", "C1")->SetNumberFormat(u"dd.mm.yyyy");
    sheet.SetValue(0, 3, Variant(7));
    sheet.Range("D1", "D1")->SetHorizontalAlignment(xlAlignCenter);
    sheet.SetValue(0, 4, Variant::error(errorRef));

    const auto cells = Cells(Page(sheet.Range("A1", "E1")));
    ASSERT_EQ(cells.size(), 1u);
    ASSERT_EQ(cells[0].size(), 5u);
    EXPECT_EQ(cells[0][0].attributes, "align=right ");
    EXPECT_EQ(cells[0][0].text, "12.5");
    EXPECT_EQ(cells[0][1].attributes, "align=left ");
    EXPECT_EQ(cells[0][2].attributes, "align=left ") << "a date value is left-aligned";
    EXPECT_EQ(cells[0][2].text, "15.03.2023");
    // With an alignment of its own the cell gets no align attribute, which could otherwise
    // disagree with the rule of its class.
    EXPECT_EQ(cells[0][3].attributes, "") << "an explicit alignment stands in the class only";
    EXPECT_EQ(cells[0][4].attributes, "align=left ") << "an error value is left-aligned";
    EXPECT_EQ(cells[0][4].text, "#REF!");
}

TEST(HtmlExport, OneRulePerFormatInOrderOfFirstUse)
{
    TXLSWorkbook wb;
    IXLSWorksheet& sheet = *wb.Worksheets().Add();
    // The range covers a second row without values or formats, so A2 must reuse the class of A1.
    sheet.Range("A1", "C1")->SetValue(Variant(1));
    sheet.Range("B1", "B1")->Font()->SetBold(true);
    sheet.Range("C1", "C1")->Interior()->SetColorIndex(3);
    const std::string page = Page(sheet.Range("A1", "C2"));
    const auto cells = Cells(page);
    const std::string plain = cells[0][0].className, bold = cells[0][1].className,
                      red = cells[0][2].className;
    EXPECT_EQ(cells[1][0].className, plain);
    EXPECT_NE(plain, bold);

    const std::string style = StyleBlock(page);
    // Comparing the whole block proves that there are exactly three rules, in the order A1, B1,
    // C1, and none repeated for the second row.
    EXPECT_EQ(
        style,
        " td.f" + plain +
            " {font-family: Arial; font-size: 10pt; padding:1px; vertical-align: bottom; padding-top: 0; "
            "color: #000000; white-space: nowrap; }"
            " td.f" +
            bold +
            " {font-family: Arial; font-size: 10pt; padding:1px; font-weight: bold; vertical-align: bottom; "
            "padding-top: 0; color: #000000; white-space: nowrap; }"
            " td.f" +
            red +
            " {font-family: Arial; font-size: 10pt; padding:1px; vertical-align: bottom; padding-top: 0; "
            "color: #000000; background-color: #FF0000; white-space: nowrap; }");
}

TEST(HtmlExport, CellStyleAttributes)
{
    TXLSWorkbook wb;
    IXLSWorksheet& sheet = *wb.Worksheets().Add();
    IXLSRange a = sheet.Range("A1", "A1");
    a->SetHorizontalAlignment(xlAlignRight);
    a->SetVerticalAlignment(xlAlignTop);
    a->Font()->SetItalic(true);
    // The rule gives whole points, so 13.5 is written as 14pt.
    a->Font()->SetSize(13.5f);
    a->Font()->SetColorIndex(5);
    // Wrapped text shows in the rule by what it lacks: "white-space: nowrap" is left out here,
    // while the unwrapped B1 below has it.
    a->SetWrapText(Variant(true));
    // Only the line style is set, yet the rule says 3.5pt, the width of a thick double line.
    a->Borders()->Item(xlEdgeTop)->SetLineStyle(-4119);
    // Giving a weight alone is enough to get a solid line. Its colour is set separately, so the
    // left edge is red while the top one stays black.
    a->Borders()->Item(xlEdgeLeft)->SetWeight(xlWeightHairline);
    a->Borders()->Item(xlEdgeLeft)->SetColorIndex(3);
    const std::string rule = Export::BuildCellStyle("x", a, -1, -1, a->XFIndex());
    EXPECT_EQ(rule, " td.fx {font-family: Arial; font-size: 14pt; padding:1px; font-style: italic; "
                    "text-align: right; padding-left: 0;vertical-align: top; padding-bottom: 0;"
                    "color: #0000FF; border-top: 3.5pt double #000000; border-left: .1pt solid #FF0000; }");

    // Together with A1 this covers the four edges. An alignment also clears the padding on the
    // opposite side: left gives "padding-right: 0" and top gives "padding-bottom: 0", while middle
    // clears neither.
    IXLSRange b = sheet.Range("B1", "B1");
    b->SetHorizontalAlignment(xlAlignLeft);
    b->SetVerticalAlignment(xlAlignCenter);
    b->Borders()->Item(xlEdgeBottom)->SetWeight(xlWeightMedium);
    b->Borders()->Item(xlEdgeRight)->SetWeight(xlWeightThick);
    EXPECT_EQ(Export::BuildCellStyle("y", b, -1, -1, b->XFIndex()),
              " td.fy {font-family: Arial; font-size: 10pt; padding:1px; text-align: left; padding-right: 0; "
              "vertical-align: middle; color: #000000; white-space: nowrap; "
              "border-bottom: 1.5pt solid #000000; border-right: 2pt solid #000000; }");
}

TEST(HtmlExport, MergedAreas)
{
    TXLSWorkbook wb;
    IXLSWorksheet& sheet = *wb.Worksheets().Add();
    sheet.SetValue(0, 0, Variant(u"title"));
    sheet.MergeCells(0, 0, 1, 2); // A1:C2
    sheet.SetValue(2, 0, Variant(1));
    auto cells = Cells(Page(sheet.Range("A1", "D3")));
    ASSERT_EQ(cells.size(), 3u);
    ASSERT_EQ(cells[0].size(), 2u) << "the area and D1";
    EXPECT_EQ(cells[0][0].attributes, "colspan=3 rowspan=2 align=left ");
    // The class is the cell's format number. With the same format at the right and bottom of the
    // area, no "r" and "b" parts are added.
    EXPECT_EQ(cells[0][0].className, "15") << "the area's cells share the format";
    EXPECT_EQ(cells[0][0].text, "title");
    // The cells under the area must not appear as td elements, or they would push D2 to the right.
    EXPECT_EQ(cells[1].size(), 1u) << "only D2";
    EXPECT_EQ(cells[2].size(), 4u);

    // Right and bottom cells of another format (given before merging) name both.
    IXLSWorksheet& other = *wb.Worksheets().Add();
    // C1 is on the right edge of the later area and A2 on its bottom edge, so both borders of
    // A1:C2 hold a format other than that of A1.
    other.Range("C1", "C1")->Font()->SetBold(true);
    other.Range("A2", "A2")->Interior()->SetColorIndex(6);
    other.MergeCells(0, 0, 1, 2);
    const std::int32_t own = other.GetCellXF(0, 0), right = other.GetCellXF(0, 2),
                       bottom = other.GetCellXF(1, 0);
    // Makes sure that merging has kept the three formats apart; otherwise the joined name below
    // would not be put to the test.
    ASSERT_NE(own, right);
    ASSERT_NE(own, bottom);
    const std::string page = Page(other.Range("A1", "C2"));
    cells = Cells(page);
    const std::string name = std::to_string(own) + "r" + std::to_string(right) + "b" + std::to_string(bottom);
    EXPECT_EQ(cells[0][0].className, name);
    // The rule must exist under the joined name, and only once, or the cell would refer to a
    // missing or repeated rule.
    EXPECT_EQ(Occurrences(StyleBlock(page), " td.f" + name + " {"), 1u);

    // A range that cuts the area keeps its columns in place: the part inside spans B1:C2.
    cells = Cells(Page(sheet.Range("B1", "D3")));
    ASSERT_EQ(cells.size(), 3u);
    ASSERT_EQ(cells[0].size(), 2u);
    // The part starts at B1, which holds no value itself, so it is aligned like an empty cell, to
    // the right, and not like the text in A1.
    EXPECT_EQ(cells[0][0].attributes, "colspan=2 rowspan=2 align=right ");
    EXPECT_EQ(cells[1].size(), 1u);
    EXPECT_EQ(cells[2].size(), 3u);
    // And one that ends inside it spans only to its own border.
    cells = Cells(Page(sheet.Range("A1", "B1")));
    ASSERT_EQ(cells.size(), 1u);
    ASSERT_EQ(cells[0].size(), 1u);
    // One row remains of the area, so there is no rowspan attribute, while the text of A1 still
    // decides the alignment.
    EXPECT_EQ(cells[0][0].attributes, "colspan=2 align=left ");
}

TEST(HtmlExport, CustomRowHeightOnFirstCell)
{
    TXLSWorkbook wb;
    IXLSWorksheet& sheet = *wb.Worksheets().Add();
    sheet.Range("A2", "A2")->SetRowHeight(Variant(30.0));
    // A height of zero is set on purpose here: it must be written out as 0 and not be taken for
    // "no height given".
    sheet.Range("A3", "A3")->SetRowHeight(Variant(0.0));
    const auto cells = Cells(Page(sheet.Range("A1", "B3")));
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[0][0].attributes, "align=right ");
    // 30 points are 40 pixels, at 4 pixels for 3 points; the attribute has the pixels and the
    // style the points.
    EXPECT_EQ(cells[1][0].attributes, " height=40 style='height:30pt' align=right ");
    EXPECT_EQ(cells[1][1].attributes, "align=right ") << "the height stands on the first cell only";
    EXPECT_EQ(cells[2][0].attributes, " height=0 style='height:0pt' align=right ");
}

TEST(HtmlExport, TextsAreEscapedAndUtf8)
{
    TXLSWorkbook wb;
    IXLSWorksheet& sheet = *wb.Worksheets().Add();
    sheet.SetValue(0, 0, Variant(u"<b>&"));
    // Covers characters of two and three bytes in UTF-8, quotes, and a CR LF that must become one
    // <br>, not two.
    sheet.SetValue(0, 1, Variant(u"Ж€ \"q\"\r\n2"));
    // The first surrogate has no partner and must become U+FFFD, while the emoji is a proper pair
    // and takes four bytes. The "z" also ends the hex escape, since it is no hex digit.
    sheet.SetValue(0, 2, Variant(std::u16string(u"a\xD800z\U0001F600")));
    // The markup is in the number format, not in the value, so this checks that the formatted text
    // is what gets escaped.
    sheet.Range("D1", "D1")->SetNumberFormat(u"\"<i>\"0");
    sheet.SetValue(0, 3, Variant(5));
    const std::string page = Page(sheet.Range("A1", "D1"));
    const auto cells = Cells(page);
    ASSERT_EQ(cells[0].size(), 4u);
    EXPECT_EQ(cells[0][0].text, "&lt;b&gt;&amp;");
    EXPECT_EQ(cells[0][1].text, "Ж€ &quot;q&quot;<br>2");
    EXPECT_EQ(cells[0][2].text, "a\xEF\xBF\xBDz\xF0\x9F\x98\x80") << "a lone surrogate is replaced";
    EXPECT_EQ(cells[0][3].text, "&lt;i&gt;5");
    EXPECT_TRUE(ValidUtf8(page));
}

TEST(HtmlExport, FontNamesInStylesAreUtf8AndCannotLeaveTheRule)
{
    TXLSWorkbook wb;
    IXLSWorksheet& sheet = *wb.Worksheets().Add();
    sheet.Range("A1", "A1")->Font()->SetName(u"ＭＳ ゴシック");
    // Tries to close the rule with "}", the style element with its end tag and the string with a
    // quote, all within one name.
    sheet.Range("B1", "B1")->Font()->SetName(u"Bad}</style><script>x\"");
    sheet.Range("C1", "C1")->Font()->SetName(u"Times New Roman");
    sheet.Range("D1", "D1")->Font()->SetName(u"3M Sans");
    const std::string page = Page(sheet.Range("A1", "D1"));
    const std::string style = StyleBlock(page);
    // Letters outside ASCII are allowed in a CSS name, so this one needs no quotes.
    EXPECT_NE(style.find("font-family: ＭＳ ゴシック;"), std::string::npos) << style;
    // Inside a quoted CSS string "}" is harmless, but the HTML parser would still end the element
    // at a closing tag. So "<" is written as \3c, and the space after it ends the escape.
    EXPECT_NE(style.find("font-family: \"Bad}\\3c /style\\3e \\3c script\\3e x\\22 \";"), std::string::npos)
        << style;
    EXPECT_NE(style.find("font-family: Times New Roman;"), std::string::npos);
    // A CSS name cannot begin with a digit without an escape, so this one is quoted although its
    // characters are plain.
    EXPECT_NE(style.find("font-family: \"3M Sans\";"), std::string::npos);
    // One end tag, the page's own, means that the font names did not add another.
    EXPECT_EQ(Occurrences(page, "</STYLE>"), 1u);
    EXPECT_EQ(Occurrences(page, "<script"), 0u);
    EXPECT_TRUE(ValidUtf8(page));
}

TEST(HtmlExport, WorkbookOfOneSheetIsOnePage)
{
    testsupport::TempDir dir;
    TXLSWorkbook wb;
    // An empty workbook counts as success, not as a failure.
    EXPECT_EQ(Export().SaveWorkbook(wb, (dir / "none.htm").u16string()), 1);
    EXPECT_TRUE(fs::is_empty(dir.path())) << "no sheet, nothing written";

    IXLSWorksheet& sheet = *wb.Worksheets().Add();
    // The values lie in B2, C3 and E1, so the used range begins at column B and the page leaves
    // column A out.
    sheet.SetValue(1, 1, Variant(u"B2"));
    sheet.SetValue(2, 2, Variant(3));
    sheet.SetValue(0, 4, Variant(u"wide title"));
    sheet.MergeCells(0, 4, 0, 5); // E1:F1 reaches past the used columns
    EXPECT_EQ(Export().SaveWorkbook(wb, (dir / "one.htm").u16string()), 1);
    // A single sheet gives the page alone, without a folder of further files beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    const auto cells = Cells(testsupport::readFile(dir / "one.htm"));
    ASSERT_EQ(cells.size(), 3u) << "the used rows 1 to 3";
    ASSERT_EQ(cells[0].size(), 4u) << "B1 to E1:F1";
    EXPECT_EQ(cells[0][3].attributes, "colspan=2 align=left ");
    EXPECT_EQ(cells[1][0].text, "B2");
    // Index 1 is column C, because the page starts at column B.
    EXPECT_EQ(cells[2][1].text, "3");
}

TEST(HtmlExport, WorkbookOfSeveralSheetsIsAFrameset)
{
    testsupport::TempDir dir;
    TXLSWorkbook wb;
    const char16_t* names[] = {u"First", u"R&D <x>", u"Ünïcødé"};
    for (const char16_t* name : names) {
        IXLSWorksheet* sheet = wb.Worksheets().Add();
        ASSERT_TRUE(sheet->SetName(name));
        // The sheet holds its own name as text, so the last check of the test can tell which sheet
        // went to which page.
        sheet->SetValue(0, 0, Variant(std::u16string(name)));
    }
    // Item counts from 1, so this is the sheet with markup in its name, and the frameset must open
    // Sheet002.htm.
    wb.Worksheets().Item(2)->Activate();
    const fs::path file = dir / "a&b #1.htm";
    EXPECT_EQ(wb.SaveAsType(file, xlsSaveHTML), 1);

    const fs::path folder = dir / "a&b #1.files";
    for (const char* name : {"tabstrip.htm", "Sheet001.htm", "Sheet002.htm", "Sheet003.htm"}) {
        ASSERT_TRUE(fs::exists(folder / name)) << name;
        EXPECT_TRUE(ValidUtf8(testsupport::readFile(folder / name))) << name;
    }
    // Exactly the tab strip and three pages: nothing temporary may be left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 4);

    const std::string frameset = testsupport::readFile(file);
    // The file name is escaped twice over in the links: "#" as %23 for the URL and "&" as &amp;
    // for the attribute. The space is left as it is.
    EXPECT_EQ(
        frameset,
        "<html>\r\n<head>\r\n  <meta http-equiv=Content-Type content=\"text/html; charset=utf-8\">\r\n"
        "</head>\r\n<frameset rows=\"*,39\" border=0 width=0 frameborder=no framespacing=0>\r\n"
        "<frame src=\"a&amp;b %231.files/Sheet002.htm\" name=\"frSheet\">\r\n"
        "<frame src=\"a&amp;b %231.files/tabstrip.htm\" name=\"frTabs\" marginwidth=0 marginheight=0>\r\n"
        "<noframes>\r\n<body>\r\n<p>This page uses the frames. Your browser does not support frames.</p>\r\n"
        "</body>\r\n</noframes>\r\n</frameset>\r\n</html>\r\n");

    const std::string tabs = testsupport::readFile(folder / "tabstrip.htm");
    // Another "starts with" check; the style rules that follow are left open.
    EXPECT_EQ(tabs.rfind("<html>\r\n<head>\r\n <meta http-equiv=Content-Type content=\"text/html; "
                         "charset=utf-8\">\r\n<style>\r\n<!--\r\nA {\r\n",
                         0),
              0u);
    EXPECT_NE(
        tabs.find("<td bgcolor=\"#FFFFFF\" nowrap><b><small><small>&nbsp;<a href=\"Sheet002.htm\" "
                  "target=\"frSheet\"><font face=\"Arial\" color=\"#000000\">R&amp;D &lt;x&gt;</font></a>"
                  "&nbsp;</small></small></b></td>\r\n"),
        std::string::npos)
        << tabs;
    EXPECT_NE(tabs.find(">Ünïcødé</font>"), std::string::npos);
    // 36 is the length of these four closing lines with their CR LF pairs.
    EXPECT_EQ(tabs.substr(tabs.size() - 36), " </tr>\r\n</table>\r\n</body>\r\n</html>\r\n");

    EXPECT_EQ(Cells(testsupport::readFile(folder / "Sheet002.htm"))[0][0].text, "R&amp;D &lt;x&gt;");
}

TEST(HtmlExport, SaveDispatcherResults)
{
    testsupport::TempDir dir;
    TXLSWorkbook wb;
    // Two sheets, so that a successful save must also create the folder of pages.
    wb.Worksheets().Add()->SetValue(0, 0, Variant(u"one"));
    wb.Worksheets().Add()->SetValue(0, 0, Variant(u"two"));

    // The page goes to the file name even when a stream is given; the stream stays as it was.
    std::vector<std::uint8_t> stream{1, 2};
    EXPECT_EQ(wb.SaveDispatch(dir / "s.htm", &stream, xlsSaveHTML), 1);
    EXPECT_EQ(stream, (std::vector<std::uint8_t>{1, 2}));
    EXPECT_TRUE(fs::exists(dir / "s.files" / "Sheet002.htm"));
    // Exporting to HTML does not make the page the workbook's own file.
    EXPECT_TRUE(wb.FileName().empty());

    EXPECT_EQ(wb.SaveAsType("", xlsSaveHTML), xlsFail);
    // A name of blanks alone is refused like an empty one.
    EXPECT_EQ(wb.SaveAsType("  ", xlsSaveHTML), xlsFail);
    // The folder of the target must exist already: the save fails and does not create it.
    EXPECT_EQ(wb.SaveAsType(dir / "missing" / "x.htm", xlsSaveHTML), xlsFail);
    EXPECT_FALSE(fs::exists(dir / "missing"));
    // A file where the folder belongs stops the export before any page is written.
    testsupport::writeFile(dir / "taken.files", "x");
    // "taken.files" is the folder name derived from "taken.htm", and a plain file occupies it. The
    // save must fail without writing the frameset and without touching that file.
    EXPECT_EQ(wb.SaveAsType(dir / "taken.htm", xlsSaveHTML), xlsFail);
    EXPECT_FALSE(fs::exists(dir / "taken.htm"));
    EXPECT_EQ(testsupport::readFile(dir / "taken.files"), "x");
}

namespace {

// Every file and folder below a folder, with the files' bytes ("/" for a folder).
std::map<std::string, std::string> Snapshot(const fs::path& folder)
{
    std::map<std::string, std::string> entries;
    // The keys are paths relative to the folder, so snapshots taken at different times can be
    // compared name by name.
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        entries[fs::relative(entry.path(), folder).string()] =
            entry.is_directory() ? "/" : testsupport::readFile(entry.path());
    return entries;
}

// The names whose entries differ between two snapshots.
std::vector<std::string> Changed(const std::map<std::string, std::string>& before,
                                 const std::map<std::string, std::string>& after)
{
    std::vector<std::string> names;
    // The first loop finds entries that are gone or altered, the second those that were added;
    // neither alone would notice both a lost page and a leftover temporary file.
    for (const auto& [name, bytes] : before)
        if (!after.count(name) || after.at(name) != bytes)
            names.push_back(name);
    for (const auto& [name, bytes] : after)
        if (!before.count(name))
            names.push_back(name + " (new)");
    return names;
}

} // namespace

// The pages of a workbook take their names together: when one cannot (its name is taken by a
// folder), every page already renamed goes back to its old contents and no temporary file stays.
TEST(HtmlExport, AFailedWorkbookPageLeavesTheOldPagesWhole)
{
    // The three cases fail at different points: a page that the first save did not write, a page
    // in the middle of the old set, and the frameset itself.
    const char* blocked[] = {"book.files/Sheet004.htm", "book.files/Sheet002.htm", "book.htm"};
    for (const char* name : blocked) {
        SCOPED_TRACE(name);
        testsupport::TempDir dir;
        TXLSWorkbook wb;
        for (const char16_t* sheetName : {u"One", u"Two", u"Three"})
            wb.Worksheets().Add()->SetName(sheetName);
        // Gives the second page contents that the later save would change.
        wb.Worksheets().Item(2)->SetValue(0, 0, Variant(u"old"));
        ASSERT_EQ(wb.SaveAsType(dir / "book.htm", xlsSaveHTML), 1);

        // A folder takes one page's name, then the workbook grows a sheet and changes its values.
        fs::remove(dir / name);
        // The inner folder keeps the blocking one from being empty, so a plain remove cannot clear
        // it out of the way.
        fs::create_directories(dir / name / "inside");
        // Taken after the blocking folder is in place, so a difference found later can come only
        // from the failed save.
        const auto before = Snapshot(dir.path());
        wb.Worksheets().Add()->SetName(u"Four");
        for (int k = 1; k <= 4; ++k)
            wb.Worksheets().Item(k)->SetValue(0, 0, Variant(u"new"));
        EXPECT_EQ(wb.SaveAsType(dir / "book.htm", xlsSaveHTML), xlsFail);
        // Compared with an empty list instead of counted, so a failure prints the names of the
        // files that changed.
        EXPECT_EQ(Changed(before, Snapshot(dir.path())), std::vector<std::string>{});
    }
}
