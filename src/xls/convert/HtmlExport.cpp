/*
 * Turns cell ranges, sheets and whole workbooks into HTML pages with a style block. SaveWorkbook
 * writes a lone sheet as one page; for several sheets it fills a folder beside the requested file
 * with a page per sheet and a tab strip, and puts a frameset page under the requested name. Sheet
 * pages come from SaveRangeToStream, which walks the cells and asks BuildCellStyle for a rule when
 * a class name first appears. Finished pages go through PageFiles, where Add must precede Commit.
 * File errors are thrown, not returned as result codes.
 */
#include "xls/convert/HtmlExport.h"
#include "xls/core/XLSResult.h"

#include "xls/cfb/SectorFile.h"
#include "xls/convert/WideStream.h"
#include "xls/core/ValueFormat.h"
#include "xls/model/Cells.h"
#include "xls/model/RangeViews.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"
#include "xls/records/ColRowInfo.h"
#include "xls/records/XF.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <unordered_set>

namespace {

constexpr std::int32_t xlLineDouble = -4119;
constexpr std::int32_t xlHAlignGeneral = 1;

// Pixels per character of column width, the padding of a column in pixels, and pixels per point.
constexpr double pixelsPerChar = 7.1;
constexpr double columnPadding = 6.12;
constexpr double pixelsPerPoint = 1.333;

const char* const metaCharset = "<meta http-equiv=Content-Type content=\"text/html; charset=utf-8\">";

// Round half to even, as the pixel sizes are meant.
long long Round(double value)
{
    // llrint follows the current rounding mode, which is half to even unless the program changes
    // it: 2.5 gives 2 and 3.5 gives 4.
    return std::llrint(value);
}

std::string Int(long long value)
{
    return std::to_string(value);
}

// A size under the pattern "#.#" with "." as the decimal point; "0" for a zero size.
std::string PointText(double value)
{
    const std::string text = PageUtf8(FormatFloat(u"#.#", value));
    return text.empty() ? "0" : text;
}

bool IsSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDFFF;
}

bool IsHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

bool IsCssNameChar(char16_t c, bool first)
{
    // Code units from 0x80 up pass, as CSS allows them in identifiers. A digit or hyphen is
    // refused only at the start of a word, so a name like 3 Dots ends up quoted.
    if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || c >= 0x80)
        return true;
    return !first && ((c >= u'0' && c <= u'9') || c == u'-');
}

// A font name for font-family: as it is when it is a run of plain words, else a CSS string whose
// quotes, backslashes, angle brackets and control characters are escaped (so no name can end the
// rule or the style element).
std::string CssFontFamily(const std::u16string& name)
{
    // wordStart holds at the start and after each space, so a leading, doubled or trailing space
    // makes the name not plain. Unquoted, such spaces would be collapsed and the name would no
    // longer match.
    bool plain = !name.empty();
    bool wordStart = true;
    for (char16_t c : name) {
        if (c == u' ') {
            plain = plain && !wordStart;
            wordStart = true;
            continue;
        }
        plain = plain && IsCssNameChar(c, wordStart);
        wordStart = false;
    }
    if (plain && !wordStart)
        return PageUtf8(name);
    std::u16string quoted = u"\"";
    for (char16_t c : name) {
        if (c == u'"' || c == u'\\' || c == u'<' || c == u'>' || c < 0x20 || c == 0x7F) {
            char hex[8];
            // The space after the hex digits ends the escape; without it a following digit or
            // letter a to f would be read as part of it. A less-than sign before b becomes \3c b.
            std::snprintf(hex, sizeof hex, "\\%x ", static_cast<unsigned>(c));
            quoted.append(hex, hex + std::char_traits<char>::length(hex));
        } else {
            quoted += c;
        }
    }
    quoted += u'"';
    return PageUtf8(quoted);
}

// Pages that replace their files whole: each page goes to a temporary file beside its name, and
// only once every page is complete do they take their names. A failed write (a full disk, a
// file-size limit), a page that another program holds or a name that a page cannot take (a folder
// of that name) leaves every old page as it was.
class PageFiles {
public:
    PageFiles() = default;
    PageFiles(const PageFiles&) = delete;
    PageFiles& operator=(const PageFiles&) = delete;
    ~PageFiles()
    {
        // temp is empty once a page has its name, so only files that were never placed are
        // removed. The error-code form of remove keeps the destructor from throwing.
        for (const Page& page : pages_)
            if (!page.temp.empty()) {
                std::error_code ec;
                std::filesystem::remove(page.temp, ec);
            }
    }

    void Add(const std::u16string& fileName, std::string_view bytes)
    {
        // The entry joins the list before its file exists, so the destructor finds the temporary
        // file when a later step throws.
        Page& page = pages_.emplace_back();
        page.fileName = fileName;
        page.target = WideFileNameToPath(fileName);
        xls::cfb::SectorFile file;
        if (!file.createTemp(page.target, page.temp))
            throw std::runtime_error("Cannot create file " + PageUtf8(fileName));
        // finish copies the permissions of the page now under the target name, so it has to run
        // before Commit moves that page aside.
        if (!file.writeAt(0, bytes.data(), bytes.size()) || !file.finish(page.target))
            throw std::runtime_error("Cannot write file " + PageUtf8(fileName));
    }

    // The old pages step aside under names of their own while the new ones take their names; when
    // one cannot, those done so far are undone. The old pages go only once all are in place.
    void Commit()
    {
        // Every page is checked before the first rename, so a locked one is found while nothing
        // has moved yet.
        for (const Page& page : pages_)
            if (xls::cfb::SectorFile::heldElsewhere(page.target))
                throw std::runtime_error("Cannot create file " + PageUtf8(page.fileName));
        for (std::size_t k = 0; k < pages_.size(); ++k) {
            if (PutInPlace(pages_[k]))
                continue;
            // Begins with page k itself, which may have moved its old page aside before it failed,
            // and goes down to the first: k = 2 handles 2, 1, 0.
            for (std::size_t j = k + 1; j-- > 0;)
                PutBack(pages_[j]);
            throw std::runtime_error("Cannot write file " + PageUtf8(pages_[k].fileName));
        }
        for (Page& page : pages_)
            if (!page.kept.empty()) {
                // The new pages are all in place by now, so a failure to remove an old one does
                // not fail the export.
                std::error_code ec;
                std::filesystem::remove(page.kept, ec);
            }
    }

private:
    struct Page {
        std::u16string fileName;
        std::filesystem::path target;
        std::filesystem::path temp; // until renamed
        std::filesystem::path kept; // the old page, while the new ones take their names
        bool placed = false;
    };

    // Moves the old page (a file or a link; a folder stays and refuses the new page) aside, then
    // gives the new page its name.
    static bool PutInPlace(Page& page)
    {
        std::error_code ec;
        // symlink_status looks at a link itself and not at what it points to, so a link is moved
        // aside as a link and the file behind it keeps its contents.
        const std::filesystem::file_status old = std::filesystem::symlink_status(page.target, ec);
        if (std::filesystem::exists(old) && !std::filesystem::is_directory(old)) {
            // An empty file reserves the name that the old page takes in one step.
            xls::cfb::SectorFile reserved;
            std::filesystem::path aside;
            if (!reserved.createTemp(page.target, aside))
                return false;
            // Both names are in the same folder, so this is a plain rename that replaces the
            // reserved empty file.
            if (std::rename(page.target.c_str(), aside.c_str()) != 0) {
                std::filesystem::remove(aside, ec);
                return false;
            }
            // Recorded before the next rename, so that PutBack can restore the old page if that
            // rename fails.
            page.kept = aside;
        }
        if (std::rename(page.temp.c_str(), page.target.c_str()) != 0)
            return false;
        page.temp.clear();
        page.placed = true;
        return true;
    }

    // The old page takes its name again, over the new one; a page that had no old one goes. An old
    // page that cannot go back stays under its temporary name rather than be lost.
    static void PutBack(Page& page)
    {
        // Covers each state PutInPlace can leave: kept set means an old page waits to return, over
        // a new one or not; kept empty with placed set means there was no old page; neither means
        // nothing changed.
        if (!page.kept.empty()) {
            if (std::rename(page.kept.c_str(), page.target.c_str()) == 0)
                page.kept.clear();
        } else if (page.placed) {
            std::error_code ec;
            std::filesystem::remove(page.target, ec);
        }
        page.placed = false;
    }

    std::vector<Page> pages_;
};

std::string_view Bytes(const std::vector<std::uint8_t>& page)
{
    // The view borrows the vector's bytes and is valid only while the vector lives unchanged. Add
    // writes them out before it returns.
    return {reinterpret_cast<const char*>(page.data()), page.size()};
}

std::string Lines(std::initializer_list<std::string> lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

// A text for each of some automation constants.
struct Named {
    std::int32_t constant;
    const char* text;
};

template <std::size_t N> std::string TextOf(const Named (&table)[N], std::int32_t constant)
{
    // A constant that is not in the table gives empty text. BuildCellStyle relies on this: general
    // alignment adds nothing to the rule, and the align attribute of the cell decides instead.
    for (const Named& e : table)
        if (e.constant == constant)
            return e.text;
    return "";
}

// The rectangle of a merged area inside the range (0-based sheet positions).
struct Area {
    int firstRow, firstColumn, lastRow, lastColumn;
};

} // namespace

// ---- text helpers

std::string PageUtf8(const std::u16string& text)
{
    std::u16string clean = text;
    for (std::size_t i = 0; i < clean.size(); ++i) {
        if (!IsSurrogate(clean[i]))
            continue;
        // A high surrogate followed by a low one is a proper pair and stays. The extra step skips
        // its second half, which would otherwise be taken for a lone surrogate and replaced.
        if (IsHighSurrogate(clean[i]) && i + 1 < clean.size() && IsLowSurrogate(clean[i + 1])) {
            ++i;
            continue;
        }
        clean[i] = u'\uFFFD';
    }
    return Utf8Encode(clean);
}

std::string LinkText(const std::u16string& fileName)
{
    std::u16string encoded;
    for (char16_t c : fileName) {
        // These characters would change the meaning of a link: # and ? end the path, and a percent
        // sign starts an escape, so a file name containing %20 would be read with a space. The
        // name a#b becomes a%23b.
        if (c == u'%' || c == u'#' || c == u'?' || c < 0x20 || c == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned>(c));
            encoded.append(hex, hex + 3);
        } else {
            encoded += c;
        }
    }
    // HTML escaping comes after the percent encoding because a browser undoes the two in the
    // opposite order.
    return PageUtf8(TXLSFormater::HTMLEscape(encoded));
}

// ---- small pieces of a page

std::string TXLSHTMLExport::ValueAlignAttr(const Variant& value)
{
    // Used only for cells of general alignment, where the type of the value decides the side; the
    // other alignments come from the class rule. The trailing space separates the attribute from
    // the next one.
    switch (value.type()) {
    case Variant::Type::Empty:
    case Variant::Type::Null:
    case Variant::Type::Integer:
    case Variant::Type::Double:
    case Variant::Type::Boolean:
        return "align=right ";
    default:
        return "align=left ";
    }
}

std::string TXLSHTMLExport::BorderStyleName(std::int32_t lineStyle)
{
    // Continuous; dash, dash-dot, dash-dot-dot, slanted dash-dot; dot; double.
    static constexpr Named names[] = {
        {xlLineContinuous, "solid"}, {-4115, "dashed"},       {4, "dashed"}, {5, "dashed"}, {13, "dashed"},
        {-4118, "dotted"},           {xlLineDouble, "double"}};
    return TextOf(names, lineStyle);
}

std::string TXLSHTMLExport::BorderWidthText(std::int32_t weight, std::int32_t lineStyle)
{
    double points = 0;
    switch (weight) {
    case xlWeightHairline:
        points = 0.1;
        break;
    case xlWeightThin:
        points = 0.5;
        break;
    case xlWeightMedium:
        points = 1.5;
        break;
    case xlWeightThick:
        points = 2;
        break;
    default:
        break;
    }
    // A double line is made wider than a single one of the same weight: a thin one is 0.5 + 1.5 =
    // 2 points. A weight not listed above counts as 0 before this.
    if (lineStyle == xlLineDouble)
        points += 1.5;
    return PointText(points) + "pt";
}

std::string TXLSHTMLExport::ColorToHtml(std::uint32_t color)
{
    char text[8];
    // Red is the lowest byte and blue the third, so 0x0000FF gives #FF0000; higher bits are
    // dropped. The seven characters and the terminator fill the buffer exactly.
    std::snprintf(text, sizeof text, "#%02X%02X%02X", color & 0xFF, (color >> 8) & 0xFF,
                  (color >> 16) & 0xFF);
    return text;
}

std::u16string TXLSHTMLExport::SheetPageName(int position)
{
    char digits[16];
    // Pads to at least three digits: 1 gives Sheet001.htm and 1000 gives Sheet1000.htm. The saved
    // files, the tab links and the frameset all take their names from here with positions counted
    // from 1, so they agree.
    std::snprintf(digits, sizeof digits, "%03d", position);
    return u"Sheet" + std::u16string(digits, digits + std::char_traits<char>::length(digits)) + u".htm";
}

// ---- the style of one cell

std::string TXLSHTMLExport::BuildCellStyle(const std::string& className, const IXLSRange& range,
                                           std::int32_t bottomXF, std::int32_t rightXF, std::int32_t ownXF)
{
    // Font, alignment and fill come from the first cell of the range. A bottomXF or rightXF of -1
    // means that edge follows ownXF, which is what SaveRangeToStream passes for single cells and
    // for merged areas whose three formats are equal.
    const IXLSRange first = range->Item(1, 1);
    TXLSRange& cell = *first;
    const TXLSXFList& xfs = cell.Worksheet()->XFList();

    // className starts with a digit, which CSS does not allow at the start of a class name, hence
    // the f. SaveRangeToStream writes the same letter in the class attribute.
    std::string rule = " td.f" + className + " {font-family: " + CssFontFamily(cell.GetFontName()) + "; " +
                       "font-size: " + Int(Round(cell.GetFontSize())) + "pt; padding:1px; ";
    if (cell.GetFontBold())
        rule += "font-weight: bold; ";
    if (cell.GetFontItalic())
        rule += "font-style: italic; ";
    static constexpr Named horizontal[] = {{xlAlignRight, "text-align: right; padding-left: 0;"},
                                           {xlAlignLeft, "text-align: left; padding-right: 0; "},
                                           {xlAlignJustify, "text-align: justify; "},
                                           {xlAlignCenter, "text-align: center; "}};
    static constexpr Named vertical[] = {{xlAlignTop, "vertical-align: top; padding-bottom: 0;"},
                                         {xlAlignCenter, "vertical-align: middle; "},
                                         {xlAlignBottom, "vertical-align: bottom; padding-top: 0; "}};
    rule += TextOf(horizontal, cell.GetHorizontalAlignment());
    rule += TextOf(vertical, cell.GetVerticalAlignment());
    rule += "color: " + ColorToHtml(cell.Font()->GetColor()) + "; ";
    const IXLSInterior interior = cell.Interior();
    if (interior->GetColorIndex() != xlColorNone)
        rule += "background-color: " + ColorToHtml(interior->GetColor()) + "; ";
    if (!cell.GetWrapText().asBoolean())
        rule += "white-space: nowrap; ";

    // Top and left edges are the cell's own; bottom and right those of the area's last row and
    // column when it is a merged area.
    struct Edge {
        const char* label;
        std::int32_t mask, kind, xf;
        IXLSRange colourCell;
    };
    // The line and its colour are taken from the same cell: the last row of the first column for
    // the bottom edge, the last column of the first row for the right edge. SaveRangeToStream
    // picks the format numbers at these same places.
    const Edge edges[] = {
        {"border-top: ", edgeTop, xlEdgeTop, ownXF, first},
        {"border-left: ", edgeLeft, xlEdgeLeft, ownXF, first},
        {"border-bottom: ", edgeBottom, xlEdgeBottom, bottomXF >= 0 ? bottomXF : ownXF,
         bottomXF >= 0 ? range->Item(range->RowCount(), 1) : first},
        {"border-right: ", edgeRight, xlEdgeRight, rightXF >= 0 ? rightXF : ownXF,
         rightXF >= 0 ? range->Item(1, range->ColumnCount()) : first},
    };
    for (const Edge& e : edges) {
        const std::int32_t style = xfs.GetBorderLineStyle(e.xf, e.mask);
        if (style == xlLineNone)
            continue;
        rule += e.label + BorderWidthText(xfs.GetBorderWeight(e.xf, e.mask), style) + " " +
                BorderStyleName(style) + " " +
                ColorToHtml(e.colourCell->Borders()->Item(e.kind)->GetColor()) + "; ";
    }
    return rule + "}";
}

// ---- one page

int TXLSHTMLExport::SaveRangeToStream(const IXLSRange& range, std::vector<std::uint8_t>& stream)
{
    IXLSWorksheet& sheet = *range->Worksheet();
    const int rows = range->Rows().ViewCount();
    const int columns = range->Columns().ViewCount();
    const int top = range->TopRowIndex(), left = range->LeftColumnIndex();
    const int bottom = range->BottomRowIndex(), right = range->RightColumnIndex();
    sheet.XFList().BuildIndexMaps();

    // Style and body grow as separate texts because the rules are found while the cells are
    // walked, yet have to stand before the table in the page.
    std::string style =
        std::string("<html><head>\r\n") + metaCharset + "\r\n<STYLE TYPE=\"text/css\">\r\n<!--\r\n";
    std::vector<double> widths(columns);
    long long tableWidth = 0;
    for (int c = 0; c < columns; ++c) {
        // A width of 8.43 characters gives 8.43 * 7.1 + 6.12 = 65.97 pixels, written below as 66
        // pixels and, divided by 1.333, as 49.5 points.
        widths[c] = sheet.ColumnInfo().GetColumnWidth(left + c) * pixelsPerChar + columnPadding;
        // The rounded widths are added up, not the exact ones, so the width of the table equals
        // the sum of its col elements.
        tableWidth += Round(widths[c]);
    }
    std::string body = "<table border=0 cellpadding=0 cellspacing=0 width=" + Int(tableWidth) +
                       " style='border-collapse:collapse;table-layout:fixed'>\r\n";
    for (double w : widths)
        body +=
            " <col width=" + Int(Round(w)) + " style='width:" + PointText(w / pixelsPerPoint) + "pt' >\r\n";

    const TXLSCellHeap& heap = sheet.CellHeap();
    // Class names whose rule is already in the style text of this page.
    std::unordered_set<std::string> written;
    for (int r = 0; r < rows; ++r) {
        const int row = top + r;
        body += "<tr>\r\n";
        for (int i = 0; i < columns; ++i) {
            const int column = left + i;
            std::string attributes;
            bool owned = false;
            const std::int32_t ownXF = range->CellXF(row, column, owned);
            std::int32_t rightXF = -1, bottomXF = -1;
            if (i == 0 && sheet.RowInfo().HasCustomHeight(row)) {
                // The height is in points: 15 gives 15 * 1.333 = 19.995, so 20 in the pixel
                // attribute, while the style keeps the points.
                const double height = sheet.RowInfo().GetRowHeight(row);
                attributes += " height=" + Int(Round(height * pixelsPerPoint)) +
                              " style='height:" + PointText(height) + "pt' ";
            }
            // A merged area counts with its part inside the range, so a cut area still fills its
            // place in the table.
            Area area{row, column, row, column};
            bool merged = false;
            if (const TXLSMergeArea* m = heap.MergeMasterOf(row, column)) {
                // Clips the area to the range. For a range of rows 1 to 4 and columns 1 to 3, an
                // area of rows 0 to 2 and columns 0 to 2 leaves rows 1 to 2 and columns 1 to 2,
                // which gives colspan=2 and rowspan=2.
                area = {std::max<int>(m->MasterRow, top), std::max<int>(m->MasterColumn, left),
                        std::min(m->MasterRow + m->MergeRows - 1, bottom),
                        std::min(m->MasterColumn + m->MergeColumns - 1, right)};
                // Only the top left cell of the clipped area gets a td. Its spans already fill the
                // other positions, and one more cell there would push the rest of the row to the
                // right.
                if (area.firstRow != row || area.firstColumn != column)
                    continue;
                merged = true;
                if (area.lastColumn > area.firstColumn)
                    attributes += "colspan=" + Int(area.lastColumn - area.firstColumn + 1) + " ";
                if (area.lastRow > area.firstRow)
                    attributes += "rowspan=" + Int(area.lastRow - area.firstRow + 1) + " ";
                // The right border of a merged area is kept in the format of its last column and
                // the bottom border in that of its last row, so both are looked up there.
                rightXF = range->CellXF(row, area.lastColumn, owned);
                bottomXF = range->CellXF(area.lastRow, column, owned);
            }
            std::string className = Int(ownXF);
            if (merged) {
                // An area with one format throughout shares the class of single cells, such as
                // f15. With format 15, right 16 and bottom 15 the class is f15r16b15.
                if (rightXF == ownXF && bottomXF == ownXF)
                    rightXF = bottomXF = -1;
                else
                    className += "r" + Int(rightXF) + "b" + Int(bottomXF);
            }
            const IXLSRange cell = range->Item(r + 1, i + 1);
            const Variant value = cell->GetValue();
            if (cell->GetHorizontalAlignment() == xlHAlignGeneral)
                attributes += ValueAlignAttr(value);
            // insert reports true only for the first use of a name, so each rule is written once
            // per page. Cells with the same name share that rule, so the name has to carry every
            // format number that BuildCellStyle is given.
            if (written.insert(className).second) {
                // A merged cell is passed as its whole area, since BuildCellStyle reads the bottom
                // and right colours from the last row and column. CreateRC takes each column
                // before its row, the reverse of the order in Area.
                const IXLSRange styled = merged ? TXLSRange::CreateRC(&sheet, area.firstColumn, area.firstRow,
                                                                      area.lastColumn, area.lastRow)
                                                : cell;
                style += BuildCellStyle(className, styled, bottomXF, rightXF, ownXF);
            }
            body += " <td " + attributes + " class=f" + className + ">" +
                    PageUtf8(TXLSFormater::FormatValue(value, cell->GetNumberFormat(), true)) + "</td>";
        }
        body += "</tr>\r\n";
    }
    body += "</table></body></html>";
    style += "-->\r\n</STYLE>\r\n</head><body>\r\n";
    // The page is appended, so bytes already in the stream stay in front of it.
    stream.insert(stream.end(), style.begin(), style.end());
    stream.insert(stream.end(), body.begin(), body.end());
    return xlsOK;
}

int TXLSHTMLExport::SaveRangeToFile(const IXLSRange& range, const std::u16string& fileName)
{
    std::vector<std::uint8_t> page;
    // The page is complete in memory before any file is made, so an exception while building it
    // leaves the disk untouched.
    const int result = SaveRangeToStream(range, page);
    PageFiles file;
    file.Add(fileName, Bytes(page));
    file.Commit();
    return result;
}

IXLSRange TXLSHTMLExport::SheetPageRange(IXLSWorksheet& sheet)
{
    const IXLSRange range = sheet.UsedCells();
    // Grows the range to whole merged areas, so that SaveRangeToStream does not have to cut one at
    // the edge of the page.
    range->ExpandToMergeAreas();
    return range;
}

int TXLSHTMLExport::SaveSheetToFile(IXLSWorksheet& sheet, const std::u16string& fileName)
{
    return SaveRangeToFile(SheetPageRange(sheet), fileName);
}

// ---- a workbook

std::string TXLSHTMLExport::FramesetPage(const std::u16string& baseName, int activePosition)
{
    // The link is relative to the frameset page, so it is built from the base name without the
    // folder part of the path. The sheet page names consist of letters, digits and a dot and need
    // no encoding.
    const std::string folder = LinkText(baseName + u".files");
    return Lines(
        {"<html>", "<head>", std::string("  ") + metaCharset, "</head>",
         "<frameset rows=\"*,39\" border=0 width=0 frameborder=no framespacing=0>",
         "<frame src=\"" + folder + "/" + PageUtf8(SheetPageName(activePosition)) + "\" name=\"frSheet\">",
         "<frame src=\"" + folder + "/tabstrip.htm\" name=\"frTabs\" marginwidth=0 marginheight=0>",
         "<noframes>", "<body>", "<p>This page uses the frames. Your browser does not support frames.</p>",
         "</body>", "</noframes>", "</frameset>", "</html>"});
}

std::string TXLSHTMLExport::TabStripPage(const std::vector<std::u16string>& sheetNames)
{
    std::string text =
        Lines({"<html>", "<head>", std::string(" ") + metaCharset, "<style>", "<!--", "A {",
               "    text-decoration:none;", "    color:#000000;", "    font-size:9pt;", "}", "-->",
               "</style>", "</head>", "<body topmargin=0 leftmargin=0 bgcolor=\"#808080\">",
               "<table border=0 cellspacing=1>", " <tr>"});
    // The name at index k links to page k + 1, so sheetNames has to be in sheet order. The target
    // frSheet is the frame name that FramesetPage gives to the sheet frame.
    for (std::size_t k = 0; k < sheetNames.size(); ++k)
        text += Lines({"<td bgcolor=\"#FFFFFF\" nowrap><b><small><small>&nbsp;<a href=\"" +
                       PageUtf8(SheetPageName(static_cast<int>(k + 1))) +
                       "\" target=\"frSheet\"><font face=\"Arial\" color=\"#000000\">" +
                       PageUtf8(TXLSFormater::HTMLEscape(sheetNames[k])) +
                       "</font></a>&nbsp;</small></small></b></td>"});
    return text + Lines({" </tr>", "</table>", "</body>", "</html>"});
}

int TXLSHTMLExport::SaveWorkbook(TXLSWorkbook& workbook, const std::u16string& fileName)
{
    const IXLSWorkSheets& sheets = workbook.Worksheets();
    const int count = sheets.Count();
    // A workbook without sheets writes no file and still reports success.
    if (count == 0)
        return xlsOK;
    // A single sheet becomes the requested file itself, without a folder, tabs or frames.
    if (count == 1)
        return SaveSheetToFile(*sheets.Item(1), fileName);

    // Either slash ends the folder part, and only the last extension is dropped: out/Book.v2.xls
    // gives the folder part out/, the base name Book.v2 and the page folder out/Book.v2.files.
    const std::size_t separator = fileName.find_last_of(u"/\\");
    const std::size_t nameStart = separator == std::u16string::npos ? 0 : separator + 1;
    const std::u16string folderPart = fileName.substr(0, nameStart);
    std::u16string baseName = fileName.substr(nameStart);
    if (const std::size_t dot = baseName.rfind(u'.'); dot != std::u16string::npos)
        baseName.erase(dot);

    const std::u16string folder = folderPart + baseName + u".files";
    const std::filesystem::path folderPath = WideFileNameToPath(folder);
    // create_directory returns false without an error when the folder is already there, so the
    // outcome is judged by is_directory. The folder has to exist before the first Add, which makes
    // its temporary file beside the target.
    std::filesystem::create_directory(folderPath);
    if (!std::filesystem::is_directory(folderPath))
        throw std::runtime_error("Cannot create folder " + PageUtf8(folder));

    std::vector<std::u16string> names;
    // Positions count from 1; the first sheet is shown when none compares equal to the active one.
    int active = 1;
    for (int k = 1; k <= count; ++k) {
        names.push_back(sheets.Item(k)->Name());
        if (sheets.Item(k) == workbook.ActiveSheet())
            active = k;
    }
    // One PageFiles holds the whole export, so the tab strip, the sheets and the frameset are
    // replaced as a group. Add puts each page on disk at once, so the loop holds the bytes of one
    // sheet at a time.
    PageFiles pages;
    pages.Add(folder + u"/tabstrip.htm", TabStripPage(names));
    for (int k = 1; k <= count; ++k) {
        std::vector<std::uint8_t> page;
        SaveRangeToStream(SheetPageRange(*sheets.Item(k)), page);
        pages.Add(folder + u"/" + SheetPageName(k), Bytes(page));
    }
    pages.Add(fileName, FramesetPage(baseName, active));
    pages.Commit();
    return xlsOK;
}
