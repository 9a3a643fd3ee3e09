#pragma once

#include <functional>

class TMsoFbtClientAnchor;

// Column widths and row heights of a sheet in points (the sheet gives them), and the conversions between a
// shape's size and its cell anchor (offsets in 1/1024 of a column and 1/256 of a row).
struct TXLSDrawingGeometry {
    std::function<double(int)> columnPoints; // 0 for a hidden column
    std::function<double(int)> rowPoints;    // 0 for a hidden row

    // Every column 8.43 characters wide, every row 12.75 points high.
    static TXLSDrawingGeometry Default();

    // A note's box beside its cell: right of it where there is room, else left; above the cell's row
    // where there is room, else below.
    void PlaceNote(TMsoFbtClientAnchor& anchor, int row, int column, double width, double height) const;
    // The bottom-right corner from the top-left one and the size; clamped at the sheet's edge. A corner
    // on a cell edge starts the next cell.
    void SizeToAnchor(TMsoFbtClientAnchor& anchor, double width, double height) const;
    // The size of the anchored area over the visible columns and rows; 10 by 10 points for an
    // anchor whose corners are out of order.
    void AnchorToSize(const TMsoFbtClientAnchor& anchor, double& width, double& height) const;
};

// Whether the anchor's corners are in order and inside the sheet.
bool AnchorInSheet(const TMsoFbtClientAnchor& anchor);
