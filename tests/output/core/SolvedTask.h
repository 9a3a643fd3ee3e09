#pragma once

// Small solved tasks made by hand, so every writer sees the same known result.
//   Stock: group 1 long bars, group 2 short bars (one short bar is the last stock, set aside).
//   Layout 1, twice: four long pieces on a long bar.
//   Layout 2: two middle and two short pieces on a short bar.
//   Layout 3 (last stock): one short piece on a short bar. One short piece stays unplaced.

#include "workspace/core/NumberText.h"
#include "workspace/core/ResultsGrid.h"
#include "workspace/core/RunData.h"

#include <memory>
#include <string>

// The results grid's options for a piece-list format, with room for every row.
inline ResultsGridOptions GridOptions(int viewFormat, int showFormat)
{
    ResultsGridOptions options;
    options.format = {viewFormat, showFormat, false};
    options.capacity = RowLimit - 2;
    return options;
}

inline NumberFormat DecimalFormat(int accuracy)
{
    NumberFormat nf;
    nf.sizeAccuracy = accuracy;
    nf.costAccuracy = 2;
    nf.update();
    return nf;
}

// Sixteenths of an inch, with feet.
inline NumberFormat InchFormat()
{
    NumberFormat nf;
    nf.sizeAccuracy = -4;
    nf.costAccuracy = 2;
    nf.feetFormat = true;
    nf.update();
    return nf;
}

struct SolvedSizes {
    int32_t longBar, shortBar, longPiece, middlePiece, shortPiece;
};

// 6000.0 / 4000.0 bars, 1500.0, 1234.5 and 700.0 pieces at one decimal.
inline constexpr SolvedSizes MillimetreSizes{60000, 40000, 15000, 12345, 7000};
// 20' / 12' bars, 5', 2'-6 1/4" and 10 1/2" pieces in sixteenths.
inline constexpr SolvedSizes InchSizes{3840, 2304, 960, 484, 168};

inline std::unique_ptr<RunData> SolvedTask(const SolvedSizes& z)
{
    auto d = std::make_unique<RunData>();
    engine::ExchangeBlock& b = d->Block;
    d->StockGrCount = 2;
    b.StockGrLth[1] = z.longBar;
    b.StockGrLth[2] = z.shortBar;
    b.StockGrCst[1] = 1250;
    b.StockGrCst[2] = 800;
    b.StockGrQty[1] = 3;
    b.StockGrQty[2] = 2;
    d->PartGrCount = 3;
    b.PartGrLth[1] = z.longPiece;
    b.PartGrLth[2] = z.middlePiece;
    b.PartGrLth[3] = z.shortPiece;
    b.PartGrQty[1] = 8;
    b.PartGrQty[2] = 2;
    b.PartGrQty[3] = 4;
    d->PartGrMark[1] = "A1";
    d->PartGrMark[2] = "MARK-LONGER-THAN-TEN";
    d->PartGrMark[3] = "";

    d->StockItemCount = 5;
    const int stockGroup[] = {0, 1, 1, 2, 2, 1};
    const int layout[] = {0, 1, 1, 2, 3, 0};
    for (int s = 1; s <= 5; ++s) {
        b.StockItemGroup[s] = int16_t(stockGroup[s]);
        b.StockItemLayout[s] = int16_t(layout[s]);
        b.StockItemVariant[s] = int16_t(layout[s] > 0 ? 1 : 0);
    }
    d->PartItemCount = 14;
    const int pieceGroup[] = {0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 3, 3, 3, 3};
    const int pieceStock[] = {0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 0};
    for (int p = 1; p <= 14; ++p) {
        b.PartItemGroup[p] = int16_t(pieceGroup[p]);
        b.PartItemStock[p] = int16_t(pieceStock[p]);
    }
    b.ResLastStock = 4;
    b.ResLayRows = 3;
    b.ResLayouts = 3;
    b.ResCuts = 7;
    b.ResUtilization = 87654;
    SortPartsByLength(*d);
    return d;
}

// n pieces of 1000.0, five to a 6000.0 bar, each bar its own layout.
inline std::unique_ptr<RunData> ManyPieces(int n)
{
    auto d = std::make_unique<RunData>();
    engine::ExchangeBlock& b = d->Block;
    d->StockGrCount = 1;
    b.StockGrLth[1] = 60000;
    d->PartGrCount = 1;
    b.PartGrLth[1] = 10000;
    b.PartGrQty[1] = int16_t(n);
    d->PartGrMark[1] = "M";
    d->PartItemCount = n;
    d->StockItemCount = (n + 4) / 5;
    for (int s = 1; s <= d->StockItemCount; ++s) {
        b.StockItemGroup[s] = 1;
        b.StockItemLayout[s] = int16_t(s);
        b.StockItemVariant[s] = 1;
    }
    for (int p = 1; p <= n; ++p) {
        b.PartItemGroup[p] = 1;
        b.PartItemStock[p] = int16_t((p + 4) / 5);
    }
    b.ResLayRows = b.ResLayouts = d->StockItemCount;
    SortPartsByLength(*d);
    return d;
}
