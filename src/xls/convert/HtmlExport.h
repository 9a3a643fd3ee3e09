#pragma once

#include "xls/core/Variant.h"
#include "xls/model/Range.h"

#include <cstdint>
#include <string>
#include <vector>

class IXLSWorksheet;
class TXLSWorkbook;

// HTML pages of a range, a sheet or a workbook. A range becomes one UTF-8 page holding a
// fixed-layout table, with one CSS class per distinct cell format ("f" + the XF index, or for a
// merged area whose right or bottom cells differ, XF "r" right XF "b" bottom XF). A workbook of
// several sheets becomes a frameset page at the given name and, beside it, the folder
// "<base>.files" holding "tabstrip.htm" and the pages "Sheet001.htm", "Sheet002.htm", ...
// Every text that reaches a page (cell texts, sheet names, file names) is HTML-escaped.
// A page replaces its file whole, and the pages of a workbook replace theirs only once all of them
// are written, so a failed save leaves the old pages as they were.
// File failures raise (EWFileError, std::filesystem::filesystem_error, std::runtime_error).
class TXLSHTMLExport {
public:
    // Appends one page for the range to stream; returns 1.
    int SaveRangeToStream(const IXLSRange& range, std::vector<std::uint8_t>& stream);
    int SaveRangeToFile(const IXLSRange& range, const std::u16string& fileName);
    // The page of the sheet's used range, grown to the merged areas that cross it.
    int SaveSheetToFile(IXLSWorksheet& sheet, const std::u16string& fileName);
    // One sheet: its page at fileName; several: frameset, folder and pages; none: nothing.
    // Returns 1.
    int SaveWorkbook(TXLSWorkbook& workbook, const std::u16string& fileName);

    // The CSS rule "td.f<className> {...}" of a cell (or of a merged area given as range):
    // bottomXF and rightXF, when not negative, give the bottom and right edges of the area.
    static std::string BuildCellStyle(const std::string& className, const IXLSRange& range,
                                      std::int32_t bottomXF, std::int32_t rightXF, std::int32_t ownXF);
    // "align=right " for numbers, Booleans and empty values, "align=left " for the rest.
    static std::string ValueAlignAttr(const Variant& value);
    // "solid", "dashed", "dotted", "double", or empty, for a border line-style constant.
    static std::string BorderStyleName(std::int32_t lineStyle);
    // Border width in points ("#.#" + "pt"): .1 hairline, .5 thin, 1.5 medium, 2 thick, 1.5 more
    // for a double line.
    static std::string BorderWidthText(std::int32_t weight, std::int32_t lineStyle);
    // "#RRGGBB" of a colour held as 0x00BBGGRR.
    static std::string ColorToHtml(std::uint32_t color);
    // The frameset and tab-strip pages of a workbook whose sheet pages lie in "<base>.files".
    static std::string FramesetPage(const std::u16string& baseName, int activePosition);
    static std::string TabStripPage(const std::vector<std::u16string>& sheetNames);
    // "Sheet001.htm" for position 1.
    static std::u16string SheetPageName(int position);

private:
    // What the page of a sheet shows: its used range, grown to the merged areas that cross it.
    static IXLSRange SheetPageRange(IXLSWorksheet& sheet);
};

// UTF-8 of a wide text for a page: a surrogate pair is one character, a lone surrogate becomes
// U+FFFD, so the page is always valid UTF-8.
std::string PageUtf8(const std::u16string& text);
// A file name as it stands in a link: "%", "#", "?" and control characters percent-encoded,
// then HTML-escaped.
std::string LinkText(const std::u16string& fileName);
