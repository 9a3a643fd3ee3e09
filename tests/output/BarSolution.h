#pragma once

// A solution of equal bars for the layout view and its printing.

#include "output/DrawLayouts.h"

// rows result rows, each a 1000 stock with 400 + 300 (kerf 20).
inline LayoutDrawing Solution(int rows)
{
    LayoutDrawing d;
    d.layRows = d.layouts = rows;
    d.stockGrLth = {0, 1000};
    d.partGrLth = {0, 400, 300};
    d.partGrMark = {"", "A", "B"};
    d.stockItemGroup.assign(rows + 1, 1);
    d.stockItemVariant.assign(rows + 1, 1);
    d.partItemGroup.assign(1, 0);
    d.partItemStock.assign(1, 0);
    d.partsByLength.assign(1, 0);
    d.rowFirstStock.assign(1, 0);
    d.rowMult.assign(rows + 1, 1);
    d.layoutRowFlag.assign(rows + 1, 0);
    d.stockItemLayout.assign(1, 0);
    for (int t = 1; t <= rows; ++t) {
        d.stockItemLayout.push_back(t);
        d.rowFirstStock.push_back(t);
        for (int g : {1, 2}) {
            d.partItemGroup.push_back(g);
            d.partItemStock.push_back(t);
        }
    }
    for (int i = 1; i <= rows; ++i) // longest first: every 400 before the 300s
        d.partsByLength.push_back(2 * i - 1);
    for (int i = 1; i <= rows; ++i)
        d.partsByLength.push_back(2 * i);
    d.maxUsedStockLength = 1000;
    d.gapItIt = 20;
    return d;
}
