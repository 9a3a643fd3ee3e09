#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Print settings of a sheet, as the sheet writer puts them into its records.
struct TXLSPageSetup {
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
};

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
};
