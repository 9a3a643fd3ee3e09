#pragma once

#include "xls/core/Variant.h"
#include "xls/formula/StructureChange.h"

#include <cstdint>
#include <string>
#include <vector>

// Print settings of a sheet, as the sheet writer puts them into its records. The print area and
// the title rows and columns follow the rows and columns of the sheet as references to them do;
// one left with nothing is cleared.
struct TXLSPageSetup : IXLSReferenceHolder {
    std::int32_t sheetId = 0; // the sheet whose rows and columns the print ranges follow
    std::int32_t printAreaFirstRow = -1, printAreaLastRow = -1;
    std::int32_t printAreaFirstColumn = -1, printAreaLastColumn = -1;
    std::uint8_t portrait = 1;
    std::uint16_t paperSize = 0; // 0: not set
    std::uint8_t printGridlines = 1;
    std::uint8_t centerHorizontally = 0, centerVertically = 0, printHeadings = 0;
    double headerMargin = 0.5, footerMargin = 0.5;
    double bottomMargin = 1.0, rightMargin = 0.75, leftMargin = 0.75, topMargin = 1.0;
    std::u16string leftHeader, centerHeader, rightHeader;
    std::u16string leftFooter, centerFooter, rightFooter;
    std::uint16_t fitToPagesWide = 0, scale = 100, fitToPagesTall = 0;
    std::uint8_t fitMode = 0; // fit to pages instead of the scale
    std::uint8_t draft = 0, blackAndWhite = 0, printNotes = 0;
    std::string printAreaText; // as AreaName writes it
    // 1-based first and last title column and row; 0 when none.
    std::int32_t printTitleFirstColumn = 0, printTitleLastColumn = 0;
    std::int32_t printTitleFirstRow = 0, printTitleLastRow = 0;

    bool HasPrintTitles() const { return printTitleFirstColumn > 0 || printTitleFirstRow > 0; }
    void Follow(const TXLSStructureChange& change) override;
};

// The automation view of a sheet's print settings. Getters give Variants where a setting can be
// switched off; setters ignore values outside their ranges.
class IXLSPageSetup {
public:
    explicit IXLSPageSetup(TXLSPageSetup& setup) : s_(setup) {}

    int Orientation() const { return s_.portrait ? 1 : 2; } // 1 portrait, 2 landscape
    int PaperSize() const { return s_.paperSize ? s_.paperSize : 256; }
    double BottomMargin() const { return s_.bottomMargin; }
    const std::u16string& CenterFooter() const { return s_.centerFooter; }
    const std::u16string& CenterHeader() const { return s_.centerHeader; }
    bool CenterHorizontally() const { return s_.centerHorizontally != 0; }
    bool CenterVertically() const { return s_.centerVertically != 0; }
    Variant FitToPagesTall() const { return fitCount(s_.fitToPagesTall); }
    Variant FitToPagesWide() const { return fitCount(s_.fitToPagesWide); }
    double FooterMargin() const { return s_.footerMargin; }
    double HeaderMargin() const { return s_.headerMargin; }
    const std::u16string& LeftFooter() const { return s_.leftFooter; }
    const std::u16string& LeftHeader() const { return s_.leftHeader; }
    double LeftMargin() const { return s_.leftMargin; }
    const std::string& PrintArea() const { return s_.printAreaText; }
    bool PrintGridlines() const { return s_.printGridlines != 0; }
    bool PrintHeadings() const { return s_.printHeadings != 0; }
    std::string PrintTitleColumns() const; // "$A:$C"
    std::string PrintTitleRows() const;    // "$1:$3"
    const std::u16string& RightFooter() const { return s_.rightFooter; }
    const std::u16string& RightHeader() const { return s_.rightHeader; }
    double RightMargin() const { return s_.rightMargin; }
    double TopMargin() const { return s_.topMargin; }
    Variant Zoom() const; // false in fit mode
    bool Draft() const { return s_.draft != 0; }
    bool BlackAndWhite() const { return s_.blackAndWhite != 0; }
    bool PrintNotes() const { return s_.printNotes != 0; }

    void SetOrientation(int orientation);
    void SetPaperSize(int size); // 256: not set
    void SetBottomMargin(double inches) { s_.bottomMargin = inches; }
    void SetCenterFooter(std::u16string text) { s_.centerFooter = std::move(text); }
    void SetCenterHeader(std::u16string text) { s_.centerHeader = std::move(text); }
    void SetCenterHorizontally(bool on) { s_.centerHorizontally = on; }
    void SetCenterVertically(bool on) { s_.centerVertically = on; }
    // False sets no count; another boolean the fit mode; a number the count, with fit mode on.
    void SetFitToPagesTall(const Variant& pages) { setFit(s_.fitToPagesTall, pages); }
    void SetFitToPagesWide(const Variant& pages) { setFit(s_.fitToPagesWide, pages); }
    void SetFooterMargin(double inches) { s_.footerMargin = inches; }
    void SetHeaderMargin(double inches) { s_.headerMargin = inches; }
    void SetLeftFooter(std::u16string text) { s_.leftFooter = std::move(text); }
    void SetLeftHeader(std::u16string text) { s_.leftHeader = std::move(text); }
    void SetLeftMargin(double inches) { s_.leftMargin = inches; }
    // An A1 area ("B2:D9"); the empty text clears it.
    void SetPrintArea(const std::string& area);
    void SetPrintGridlines(bool on) { s_.printGridlines = on; }
    void SetPrintHeadings(bool on) { s_.printHeadings = on; }
    // "$A:$C", "$1:$3" and the like.
    void SetPrintTitleColumns(const std::string& columns);
    void SetPrintTitleRows(const std::string& rows);
    void SetRightFooter(std::u16string text) { s_.rightFooter = std::move(text); }
    void SetRightHeader(std::u16string text) { s_.rightHeader = std::move(text); }
    void SetRightMargin(double inches) { s_.rightMargin = inches; }
    void SetTopMargin(double inches) { s_.topMargin = inches; }
    // A boolean turns fit mode off (true) or on (false); a number 10..400 is the scale.
    void SetZoom(const Variant& zoom);
    void SetDraft(bool on) { s_.draft = on; }
    void SetBlackAndWhite(bool on) { s_.blackAndWhite = on; }
    void SetPrintNotes(bool on) { s_.printNotes = on; }
    // 0-based corners, taken only when in order and inside the sheet.
    void SetPrintAreaRC(int firstRow, int firstColumn, int lastColumn, int lastRow);

private:
    static Variant fitCount(std::uint16_t count) { return count ? Variant(int{count}) : Variant(false); }
    void setFit(std::uint16_t& count, const Variant& pages);

    TXLSPageSetup& s_;
};

// Adds a manual page break before the 0-based row or column to an ascending list; the 1-based
// position of the break, an existing one when it is there already.
int AddPageBreak(std::vector<int>& breaks, int position);

// Frozen or split window panes.
struct TXLSPanes {
    float horizontal = 0; // columns when frozen, characters when split
    float vertical = 0;   // rows when frozen, points when split
    std::int32_t firstRow = -1;
    std::int16_t firstColumn = -1;
};

struct TXLSOutline {
    std::uint8_t summaryColumnsRight = 1;
    std::uint8_t summaryRowsBelow = 1;

    // 0 or 1; other values are ignored.
    void SetSummaryColumn(int right)
    {
        if (right == 0 || right == 1)
            summaryColumnsRight = static_cast<std::uint8_t>(right);
    }
    void SetSummaryRow(int below)
    {
        if (below == 0 || below == 1)
            summaryRowsBelow = static_cast<std::uint8_t>(below);
    }
};
