/*
 * Converts between sizes in points and client anchors, which give a corner as a cell index plus a
 * fraction of that cell. Both directions of the sheet share one Axis walker: 256 columns of 1024
 * parts, 65536 rows of 256 parts. Cell sizes come from the geometry's callbacks at each call, so a
 * result holds only while those sizes stay the same. PlaceNote and SizeToAnchor walk distances to
 * find corners; AnchorToSize sums the cells between two corners.
 */
#include "xls/drawing/SheetGeometry.h"

#include "xls/drawing/MsoRecords.h"
#include "xls/records/ColRowInfo.h"

#include <algorithm>
#include <cmath>

namespace {

double Round2(double v)
{
    return std::round(v * 100) / 100;
}

// One direction of the sheet: cells 0..last, each split into `units` parts.
struct Axis {
    // Held by reference, so an Axis must not outlive the geometry whose callback it reads.
    const std::function<double(int)>& size;
    int last;
    int units;

    struct Pos {
        int index;
        double offset; // in units
    };

    // Walks distance points forward; false past the sheet's edge.
    bool Forward(Pos from, double distance, Pos& to) const
    {
        // With 48-point columns, 30 points from the middle of column 2 use up its remaining 24,
        // and the last 6 end in column 3 at 6 / 48 * 1024 = 128.
        int i = from.index;
        double o = from.offset;
        for (;;) {
            const double s = size(i);
            const double room = s * (units - o) / units;
            // Cells of zero size are stepped over, which also keeps the division below from
            // dividing by zero. A distance that just fills the cell ends on its far edge, at
            // offset `units`, not in the next cell.
            if (s > 0 && distance <= room) {
                to = {i, o + distance / s * units};
                return true;
            }
            distance -= std::max(room, 0.0);
            if (++i > last)
                return false;
            o = 0;
        }
    }

    bool Backward(Pos from, double distance, Pos& to) const
    {
        int i = from.index;
        double o = from.offset;
        for (;;) {
            // A start beyond the last cell counts as empty, so size() is not asked about it.
            const double s = i <= last ? size(i) : 0;
            const double room = s * o / units;
            if (s > 0 && distance <= room) {
                to = {i, o - distance / s * units};
                return true;
            }
            distance -= std::max(room, 0.0);
            if (--i < 0)
                return false;
            o = units;
        }
    }

    // Points between two positions over the visible cells.
    double Span(Pos a, Pos b) const
    {
        double total = 0;
        for (int i = a.index; i <= b.index && i <= last; ++i)
            total += size(i);
        // The loop took both end cells whole; the part before a and the part after b come off.
        // From the middle of one 48-point column to a quarter into the second after it: 144 - 24 -
        // 36 = 84.
        total -= size(a.index) * a.offset / units;
        if (b.index <= last)
            total -= size(b.index) * (units - b.offset) / units;
        return total;
    }

    std::uint16_t Offset(double o) const
    {
        // The far edge itself has no offset of its own here: 1023.7 rounds to 1024 and is stored
        // as 1023.
        return static_cast<std::uint16_t>(std::clamp<long>(std::lround(o), 0, units - 1));
    }

    // A corner on a cell's far edge is the start of the next cell, but at the sheet's edge.
    Pos Corner(Pos p) const
    {
        if (std::lround(p.offset) >= units && p.index < last)
            return {p.index + 1, 0};
        return p;
    }
};

} // namespace

TXLSDrawingGeometry TXLSDrawingGeometry::Default()
{
    return {[](int) { return Round2(WidthUnitsToChars(defaultColumnWidth) / 40 * 225); },
            [](int) { return 12.75; }};
}

void TXLSDrawingGeometry::PlaceNote(TMsoFbtClientAnchor& anchor, int row, int column, double width,
                                    double height) const
{
    const Axis cols{columnPoints, 255, 1024};
    const Axis rows{rowPoints, 65535, 256};
    Axis::Pos c1{}, c2{}, r1{}, r2{};
    // First choice is right of the cell, starting 10.5 points into the next column; otherwise the
    // note ends 10.5 points left of the cell. If neither fits, fixed offsets in neighbouring
    // columns are used and the width is ignored.
    const bool right = column < 255 && cols.Forward({column + 1, 0}, 10.5, c1) && cols.Forward(c1, width, c2);
    if (!right && !(cols.Backward({column, 0}, 10.5, c2) && cols.Backward(c2, width, c1))) {
        c1 = {column >= 253 ? column - 1 : column + 1, 192};
        c2 = {c1.index + 1, 806};
    }
    const bool above = rows.Backward({row, 0}, 10.5, r1) && rows.Forward(r1, height, r2);
    // Tried in order: top 10.5 points above the row, top at the next row, bottom 5 points above
    // the row. In row 0 the first fails for want of room above. r1 is set only once the height is
    // known to fit below.
    if (!above && !(row < 65535 && rows.Forward({row + 1, 0}, height, r2) && (r1 = {row + 1, 0}, true)) &&
        !(rows.Backward({row, 0}, 5, r2) && rows.Backward(r2, height, r1))) {
        // Near the bottom the block starts four rows up, so that r1.index + 4 stays within row
        // 65535.
        r1 = {row >= 65531 ? row - 4 : std::max(row - 1, 0), 105};
        r2 = {r1.index + 4, 196};
    }
    anchor.col1 = static_cast<std::uint16_t>(c1.index);
    anchor.dx1 = cols.Offset(c1.offset);
    anchor.col2 = static_cast<std::uint16_t>(c2.index);
    anchor.dx2 = cols.Offset(c2.offset);
    anchor.row1 = static_cast<std::uint16_t>(r1.index);
    anchor.dy1 = rows.Offset(r1.offset);
    anchor.row2 = static_cast<std::uint16_t>(r2.index);
    anchor.dy2 = rows.Offset(r2.offset);
}

void TXLSDrawingGeometry::SizeToAnchor(TMsoFbtClientAnchor& anchor, double width, double height) const
{
    const Axis cols{columnPoints, 255, 1024};
    const Axis rows{rowPoints, 65535, 256};
    Axis::Pos c2{}, r2{};
    // The top-left corner stays as stored; it is limited only for the walk. A size running past
    // the sheet's edge is cut off there.
    if (!cols.Forward({std::min<int>(anchor.col1, 255), std::min<double>(anchor.dx1, 1023)},
                      std::max(width, 0.0), c2))
        c2 = {255, 1023};
    if (!rows.Forward({anchor.row1, std::min<double>(anchor.dy1, 255)}, std::max(height, 0.0), r2))
        r2 = {65535, 255};
    // Must come before Offset, which would pull a far edge back into its cell: 1023.6 in column 4
    // becomes column 5, offset 0.
    c2 = cols.Corner(c2);
    r2 = rows.Corner(r2);
    anchor.col2 = static_cast<std::uint16_t>(c2.index);
    anchor.dx2 = cols.Offset(c2.offset);
    anchor.row2 = static_cast<std::uint16_t>(r2.index);
    anchor.dy2 = rows.Offset(r2.offset);
}

bool AnchorInSheet(const TMsoFbtClientAnchor& a)
{
    // Offsets equal to the full 1024 or 256 are accepted as the cell's far edge.
    return a.col1 <= a.col2 && a.row1 <= a.row2 && a.col2 <= 255 && a.dx1 <= 1024 && a.dx2 <= 1024 &&
           a.dy1 <= 256 && a.dy2 <= 256;
}

void TXLSDrawingGeometry::AnchorToSize(const TMsoFbtClientAnchor& a, double& width, double& height) const
{
    // Checked before Span, which asks for the size of the first cell without a range check of its
    // own; a malformed anchor gives 10 by 10 points.
    if (!AnchorInSheet(a)) {
        width = height = 10;
        return;
    }
    const Axis cols{columnPoints, 255, 1024};
    const Axis rows{rowPoints, 65535, 256};
    width = cols.Span({a.col1, double(a.dx1)}, {a.col2, double(a.dx2)});
    height = rows.Span({a.row1, double(a.dy1)}, {a.row2, double(a.dy2)});
}
