/*
 * Drives the font, fill and border views of a cell range through their setters, then checks two
 * sides of the result: the code kept in the XF list for a cell, and the value the view reads back.
 * Most tests run a table of cases, each with a new workbook, so cell records and formats left by
 * one case can't influence the next. Row and column numbers passed to the helpers are 0-based,
 * while ranges are named by A1 text, so B2 is row 1, column 1. Records are looked up as well,
 * because a refused value or a pass over neighbouring cells must not create any.
 */
#include "xls/model/RangeViews.h"
#include "xls/model/Cells.h"
#include "xls/model/Range.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"
#include "xls/records/XF.h"

#include <gtest/gtest.h>

// The font, fill and border views: the automation constants against the codes the XF list keeps.

namespace {

// Member order matters: the sheet and the XF list are both obtained from the workbook, so it has
// to be declared, and thus constructed, before them.
struct Book {
    TXLSWorkbook workbook;
    IXLSWorksheet* sheet = workbook.Worksheets().Add();
    TXLSXFList& xfs = workbook.XFList();

    IXLSRange Range(const char* first, const char* last) { return sheet->Range(first, last); }
    std::int32_t XF(int row, int column) const { return sheet->GetCellXF(row, column); }
    // Tells a cell that was never written from one that merely reads as default, which the getters
    // of the views can't do.
    bool HasRecord(int row, int column) const { return sheet->CellHeap().GetCell(row, column) != nullptr; }
};

// Marks a table row whose value the setter must ignore. It differs from every code in the stored
// columns, and the read column of such a row isn't looked at.
constexpr std::int32_t unchanged = 0x7FFFFFFF;

TEST(RangeViews, FontColorIndex)
{
    struct Case {
        std::int32_t set, stored, read; // stored: palette index, or unchanged
    };
    // Palette colours 1 to 56 are stored with 7 added, so 3 becomes 10 and 56 becomes 63. Both 0
    // and -4142 are stored as 0 and read as -4142, while -4105 is stored as it is. Values next to
    // the range, such as 57 and -1, are ignored.
    const Case cases[] = {
        {3, 10, 3},         {1, 8, 1},          {56, 63, 56},
        {0, 0, -4142},      {-4142, 0, -4142},  {-4105, -4105, -4105},
        {60, unchanged, 0}, {57, unchanged, 0}, {-1, unchanged, 0},
    };
    for (const Case& c : cases) {
        Book b;
        IXLSRange r = b.Range("A1", "B2");
        IXLSFont font = r->Font();
        font->SetColorIndex(c.set);
        // An ignored value must not even create a record for A1, so the getter still answers from
        // the default font.
        if (c.stored == unchanged) {
            EXPECT_FALSE(b.HasRecord(0, 0)) << c.set;
            EXPECT_EQ(font->GetColorIndex(), -4105) << c.set; // the default font is automatic
            continue;
        }
        // Looks at B2, the last cell of A1:B2, so a setter that only reached the first cell would
        // fail here.
        EXPECT_EQ(b.xfs.GetFontColorIndex(b.XF(1, 1)), c.stored) << c.set;
        EXPECT_EQ(font->GetColorIndex(), c.read) << c.set;
    }
    Book b;
    IXLSFont font = b.Range("A1", "A1")->Font();
    font->SetColor(0x0000FF); // red as 0x00BBGGRR
    EXPECT_EQ(font->GetColorIndex(), 3);
    EXPECT_EQ(font->GetColor(), 0x0000FFu);
}

TEST(RangeViews, FontUnderlineAndAttributes)
{
    struct Case {
        std::int32_t set, stored, read;
    };
    // The stored codes are no simple shift of the constants: 2 becomes 1, -4119 becomes 2, and 4
    // and 5 become 0x21 and 0x22. The constants 1 and 3 are ignored, although 1 is itself a stored
    // code.
    const Case cases[] = {{2, 1, 2},         {-4119, 2, -4119}, {4, 0x21, 4},     {5, 0x22, 5},
                          {-4142, 0, -4142}, {3, unchanged, 0}, {1, unchanged, 0}};
    for (const Case& c : cases) {
        Book b;
        IXLSFont font = b.Range("A1", "A1")->Font();
        font->SetUnderline(c.set);
        if (c.stored == unchanged) {
            EXPECT_FALSE(b.HasRecord(0, 0)) << c.set;
            continue;
        }
        EXPECT_EQ(b.xfs.GetFontUnderline(b.XF(0, 0)), c.stored) << c.set;
        EXPECT_EQ(font->GetUnderline(), c.read) << c.set;
    }

    Book b;
    IXLSRange r = b.Range("A1", "C3");
    IXLSFont font = r->Font();
    EXPECT_EQ(font->GetName(), u"Arial");
    EXPECT_FLOAT_EQ(font->GetSize(), 10);
    // Each setter has to keep what the earlier ones set, since all the attributes are read back
    // together afterwards.
    font->SetName(u"Courier New");
    font->SetSize(13.5f);
    font->SetBold(true);
    font->SetItalic(true);
    font->SetStrikethrough(true);
    font->SetOutlineFont(true);
    font->SetShadow(true);
    font->SetSuperscript(true);
    font->SetCharset(238);
    font->SetFamily(3);
    // Read through a new view of the last cell, so the values come from the cell's format and not
    // from anything held by the view that wrote them.
    IXLSFont corner = b.Range("C3", "C3")->Font();
    EXPECT_EQ(corner->GetName(), u"Courier New");
    EXPECT_FLOAT_EQ(corner->GetSize(), 13.5f);
    EXPECT_TRUE(corner->GetBold() && corner->GetItalic() && corner->GetStrikethrough());
    EXPECT_TRUE(corner->GetOutlineFont() && corner->GetShadow() && corner->GetSuperscript());
    EXPECT_FALSE(corner->GetSubscript());
    EXPECT_EQ(corner->GetCharset(), 238);
    EXPECT_EQ(corner->GetFamily(), 3);
    // Opposite corners end with the same XF index: cells given the same changes share one format.
    EXPECT_EQ(b.XF(0, 0), b.XF(2, 2));
}

TEST(RangeViews, InteriorColorIndexes)
{
    struct Case {
        bool pattern; // the pattern colour, else the fill colour
        std::int32_t set, stored, read;
    };
    // Fill and pattern colours use the same shift of 7 (20 is stored as 27), but automatic
    // differs: -4105 becomes 65 for the fill and 64 for the pattern.
    const Case cases[] = {
        {false, 20, 27, 20},       {false, 1, 8, 1},          {false, 56, 63, 56}, {false, -4105, 65, -4105},
        {false, 57, unchanged, 0}, {false, -1, unchanged, 0}, {true, 20, 27, 20},  {true, -4105, 64, -4105},
        {true, 57, unchanged, 0},  {true, -1, unchanged, 0},
    };
    for (const Case& c : cases) {
        Book b;
        IXLSRange r = b.Range("B2", "C3");
        IXLSInterior interior = r->Interior();
        std::int32_t before = 0;
        if (c.pattern) {
            interior->SetColorIndex(5); // a hatched fill whose pattern colour can be set
            interior->SetPattern(-4126);
            // Taken after the fill and the hatch are set, because those steps already create a
            // record. A refused pattern colour can then only be recognised by the old colour still
            // being there.
            before = b.xfs.GetPatternColor(b.XF(1, 1));
            interior->SetPatternColorIndex(c.set);
        } else {
            interior->SetColorIndex(c.set);
        }
        if (c.stored == unchanged) {
            if (!c.pattern)
                EXPECT_FALSE(b.HasRecord(1, 1)) << c.set;
            else
                EXPECT_EQ(b.xfs.GetPatternColor(b.XF(1, 1)), before) << c.set;
            continue;
        }
        for (int row = 1; row <= 2; ++row)
            for (int column = 1; column <= 2; ++column) {
                const std::int32_t xf = b.XF(row, column);
                EXPECT_EQ(c.pattern ? b.xfs.GetPatternColor(xf) : b.xfs.GetInteriorColor(xf), c.stored)
                    << c.set;
            }
        EXPECT_EQ(c.pattern ? interior->GetPatternColorIndex() : interior->GetColorIndex(), c.read) << c.set;
    }

    // No fill: 0 and -4142 remove it and read back as -4142.
    Book b;
    IXLSInterior interior = b.Range("A1", "A1")->Interior();
    EXPECT_EQ(interior->GetColorIndex(), -4142);
    // Choosing a colour on an unfilled cell also switches the pattern to solid (1), and removing
    // the colour puts the pattern back to 0.
    interior->SetColorIndex(6);
    EXPECT_EQ(interior->GetPattern(), 1);
    EXPECT_EQ(interior->GetColor(), b.workbook.GetPaletteColor(6));
    interior->SetColorIndex(-4142);
    EXPECT_EQ(interior->GetColorIndex(), -4142);
    EXPECT_EQ(b.xfs.GetPattern(b.XF(0, 0)), 0);
    interior->SetColor(0x00FF00); // green
    EXPECT_EQ(interior->GetColorIndex(), 4);
}

TEST(RangeViews, InteriorPatterns)
{
    struct Case {
        std::int32_t set, stored, read;
    };
    // Solid can be set as 1 or -4105 but always reads as 1. Unlike an unknown colour, an unknown
    // pattern isn't ignored: it removes the fill. That holds for 19 and also for 2, which is a
    // stored code (that of -4125) but no accepted constant.
    const Case cases[] = {
        {1, 1, 1},         {-4105, 1, 1},     {-4125, 2, -4125}, {-4126, 3, -4126}, {-4124, 4, -4124},
        {-4128, 5, -4128}, {-4166, 6, -4166}, {-4121, 7, -4121}, {-4162, 8, -4162}, {9, 9, 9},
        {18, 18, 18},      {19, 0, -4142},    {-4142, 0, -4142}, {0, 0, -4142},     {2, 0, -4142},
    };
    for (const Case& c : cases) {
        Book b;
        IXLSInterior interior = b.Range("A1", "A1")->Interior();
        // Starts from a solid fill, so a stored 0 proves that the pattern was removed and not just
        // never set.
        interior->SetColorIndex(6);
        interior->SetPattern(c.set);
        EXPECT_EQ(b.xfs.GetPattern(b.XF(0, 0)), c.stored) << c.set;
        EXPECT_EQ(interior->GetPattern(), c.read) << c.set;
    }
}

// Line style, weight and colour of one edge of a cell, as automation values.
struct Edge {
    std::int32_t style, weight, color;
    bool operator==(const Edge& o) const
    {
        return style == o.style && weight == o.weight && color == o.color;
    }
};

// Lets gtest print the three values when a comparison fails, instead of the raw bytes of the
// struct.
std::ostream& operator<<(std::ostream& out, const Edge& e)
{
    return out << "{" << e.style << ", " << e.weight << ", " << e.color << "}";
}

// Reads the XF list directly, for one edge bit at a time. It sees only what this cell stores,
// whereas a border item may take its answer from the neighbouring cell.
Edge EdgeOf(const Book& b, int row, int column, std::int32_t mask)
{
    const std::int32_t xf = b.XF(row, column);
    return {b.xfs.GetBorderLineStyle(xf, mask), b.xfs.GetBorderWeight(xf, mask),
            b.xfs.GetBorderColor(xf, mask)};
}

// A missing line still reports weight 2, the same as a thin one, so a check for a missing line has
// to compare the style or the whole Edge.
constexpr Edge none{-4142, 2, -4142};
constexpr Edge thinAuto{1, 2, -4105};

TEST(RangeViews, BorderItemsSetTheirEdges)
{
    // Each kind on B2:D4 (rows 1..3, columns 1..3): which edges of which cells get a thin line.
    struct Case {
        std::int32_t kind;
        // Entries left out are zero-filled, and a mask of 0 ends the list. The hits are samples
        // and need not name every affected cell: the right edge lists rows 1 and 3 but not 2.
        struct Hit {
            int row, column;
            std::int32_t mask;
        } hits[9];
    };
    // An inside line is stored on both sides: for the inside vertical kind, B2 gets a right edge
    // and C2, its neighbour, a left one. The middle column therefore has both bits set.
    const Case cases[] = {
        {xlEdgeLeft, {{1, 1, edgeLeft}, {2, 1, edgeLeft}, {3, 1, edgeLeft}}},
        {xlEdgeRight, {{1, 3, edgeRight}, {3, 3, edgeRight}}},
        {xlEdgeTop, {{1, 1, edgeTop}, {1, 2, edgeTop}, {1, 3, edgeTop}}},
        {xlEdgeBottom, {{3, 1, edgeBottom}, {3, 3, edgeBottom}}},
        {xlInsideVertical, {{1, 1, edgeRight}, {1, 2, edgeLeft | edgeRight}, {3, 3, edgeLeft}}},
        {xlInsideHorizontal, {{1, 1, edgeBottom}, {2, 2, edgeTop | edgeBottom}, {3, 3, edgeTop}}},
        {xlDiagonalDown, {{1, 1, edgeDiagonalDown}, {3, 3, edgeDiagonalDown}}},
        {xlDiagonalUp, {{2, 2, edgeDiagonalUp}}},
    };
    for (const Case& c : cases) {
        Book b;
        IXLSRange r = b.Range("B2", "D4");
        IXLSBorder border = r->Borders()->Item(c.kind);
        border->SetLineStyle(xlLineContinuous);
        for (const auto& hit : c.hits) {
            if (!hit.mask)
                break;
            // Walks the single bits of the mask up to the diagonal-up bit, so a combined mask such
            // as left and right gives two separate checks. An edge with a higher bit would be
            // skipped here.
            for (std::int32_t bit = 1; bit <= edgeDiagonalUp; bit <<= 1) {
                if (hit.mask & bit) {
                    EXPECT_EQ(EdgeOf(b, hit.row, hit.column, bit), thinAuto)
                        << "kind " << c.kind << " cell " << hit.row << "," << hit.column << " edge " << bit;
                }
            }
        }
        EXPECT_EQ(border->GetLineStyle(), xlLineContinuous) << c.kind;
        EXPECT_EQ(border->GetWeight(), xlWeightThin) << c.kind;
        EXPECT_EQ(border->GetColorIndex(), -4105) << c.kind;
    }
    // The outer edges: every border cell of the rectangle, and none inside.
    Book b;
    IXLSRange r = b.Range("B2", "D4");
    // No line style is set before: giving a weight alone is enough to draw the outline.
    r->Borders()->Item(xlEdgeAround)->SetWeight(xlWeightMedium);
    EXPECT_EQ(EdgeOf(b, 1, 1, edgeTop).weight, xlWeightMedium);
    EXPECT_EQ(EdgeOf(b, 1, 1, edgeLeft).weight, xlWeightMedium);
    EXPECT_EQ(EdgeOf(b, 3, 3, edgeBottom).weight, xlWeightMedium);
    EXPECT_EQ(EdgeOf(b, 3, 3, edgeRight).weight, xlWeightMedium);
    EXPECT_EQ(EdgeOf(b, 2, 2, edgeTop), none);
    EXPECT_EQ(EdgeOf(b, 1, 1, edgeBottom), none);
    // The inside lines are added after the outline, and the last check shows that the outline
    // keeps its medium weight.
    r->Borders()->Item(xlInsideAll)->SetLineStyle(-4115);
    EXPECT_EQ(EdgeOf(b, 2, 2, edgeTop).style, -4115);
    EXPECT_EQ(EdgeOf(b, 2, 2, edgeLeft).style, -4115);
    EXPECT_EQ(r->Borders()->Item(xlInsideAll)->GetLineStyle(), -4115);
    EXPECT_EQ(r->Borders()->Item(xlEdgeAround)->GetWeight(), xlWeightMedium);
}

TEST(RangeViews, SettingAnEdgeClearsTheFacingEdgeOfTheNeighbour)
{
    Book b;
    b.Range("A1", "C3")->Borders()->SetLineStyle(xlLineContinuous); // a grid
    IXLSRange b2 = b.Range("B2", "B2");
    b2->Borders()->Item(xlEdgeLeft)->SetWeight(xlWeightThick);
    EXPECT_EQ(EdgeOf(b, 1, 1, edgeLeft).weight, xlWeightThick);
    EXPECT_EQ(EdgeOf(b, 1, 0, edgeRight), none);     // A2's right edge cleared
    EXPECT_EQ(EdgeOf(b, 0, 0, edgeRight), thinAuto); // A1 untouched
    // The left edge of B2 reads from A2's right edge first, else from B2's left.
    EXPECT_EQ(b2->Borders()->Item(xlEdgeLeft)->GetWeight(), xlWeightThick);
    // Now the shared line is set from the other side. A2's right edge is read first, so B2's left
    // edge reports medium although it was itself last set to thick.
    b.Range("A2", "A2")->Borders()->Item(xlEdgeRight)->SetWeight(xlWeightMedium);
    EXPECT_EQ(b2->Borders()->Item(xlEdgeLeft)->GetWeight(), xlWeightMedium);
    // A neighbour pass creates no cells.
    b.Range("F6", "F6")->Borders()->Item(xlEdgeBottom)->SetLineStyle(xlLineContinuous);
    // F7 lies below F6 and has no record, so there is no facing edge to clear and the cell must
    // stay without one.
    EXPECT_FALSE(b.HasRecord(6, 5));
}

TEST(RangeViews, BordersColourOnAllEdges)
{
    Book b;
    b.Range("A1", "E5")->Borders()->SetLineStyle(xlLineContinuous);
    // The grid's lines already have the automatic colour, so the cells of B2:C3 look the same
    // afterwards. What changes is around them: setting only a colour also clears the facing edges
    // of the neighbours.
    b.Range("B2", "C3")->Borders()->SetColorIndex(-4105);
    for (int row = 1; row <= 2; ++row)
        for (int column = 1; column <= 2; ++column)
            for (std::int32_t edge : {edgeLeft, edgeRight, edgeTop, edgeBottom})
                EXPECT_EQ(EdgeOf(b, row, column, edge).color, -4105);
    EXPECT_EQ(EdgeOf(b, 0, 1, edgeBottom), none); // row 1
    EXPECT_EQ(EdgeOf(b, 1, 0, edgeRight), none);  // column A
    EXPECT_EQ(EdgeOf(b, 3, 2, edgeTop), none);    // row 4
    EXPECT_EQ(EdgeOf(b, 2, 3, edgeLeft), none);   // column D
    // D4 touches B2:C3 only at a corner and shares no edge with it, so its grid line stays.
    EXPECT_EQ(EdgeOf(b, 3, 3, edgeTop), thinAuto);

    IXLSBorders borders = b.Range("B2", "C3")->Borders();
    borders->SetColorIndex(5);
    EXPECT_EQ(borders->GetColorIndex(), 5);
    EXPECT_EQ(borders->GetColor(), b.workbook.GetPaletteColor(5));
    EXPECT_EQ(borders->GetLineStyle(), xlLineContinuous);
    EXPECT_EQ(borders->GetWeight(), xlWeightThin);
    // One edge with another weight is enough to leave all three getters without a common answer:
    // style and weight give -1, the colour index 0.
    b.Range("B2", "B2")->Borders()->Item(xlEdgeTop)->SetWeight(xlWeightThick);
    EXPECT_EQ(borders->GetLineStyle(), -1); // the edges differ
    EXPECT_EQ(borders->GetWeight(), -1);
    EXPECT_EQ(borders->GetColorIndex(), 0);
    // On a bare cell the edges agree that there is no line, so the result is -4142 and not the
    // values for differing edges.
    EXPECT_EQ(b.Range("H8", "H8")->Borders()->GetColorIndex(), -4142);
    EXPECT_EQ(b.Range("H8", "H8")->Borders()->GetLineStyle(), -4142);
}

TEST(RangeViews, InsideItemsOfSingleLinesAndTheirFallbacks)
{
    Book b;
    // A single column has no vertical line inside it. The getters then give 0 or -1, and the
    // setter does nothing, without creating a record.
    IXLSRange column = b.Range("B2", "B4");
    IXLSBorder inside = column->Borders()->Item(xlInsideVertical);
    EXPECT_EQ(inside->GetColorIndex(), 0);
    EXPECT_EQ(inside->GetLineStyle(), -1);
    EXPECT_EQ(inside->GetWeight(), -1);
    inside->SetLineStyle(xlLineContinuous);
    EXPECT_FALSE(b.HasRecord(1, 1)); // nothing set

    IXLSRange rows = b.Range("B2", "C3");
    // Only the cells of row 2 are given the line, as their bottom edge, yet the inside item of
    // B2:C3 finds it. The weight alone made it a continuous line.
    b.Range("B2", "C2")->Borders()->Item(xlEdgeBottom)->SetWeight(xlWeightMedium);
    EXPECT_EQ(rows->Borders()->Item(xlInsideHorizontal)->GetWeight(), xlWeightMedium);
    EXPECT_EQ(rows->Borders()->Item(xlInsideHorizontal)->GetLineStyle(), xlLineContinuous);
    // An unknown kind reads like a missing line in style and weight, but its colour index is 0 and
    // not -4142.
    EXPECT_EQ(rows->Borders()->Item(99)->GetLineStyle(), -4142);
    EXPECT_EQ(rows->Borders()->Item(99)->GetWeight(), 2);
    EXPECT_EQ(rows->Borders()->Item(99)->GetColorIndex(), 0);

    // Line styles and weights, with a colour, on one edge.
    struct Case {
        std::int32_t style, weight;
    };
    // Style, weight and colour are set in that order and checked only at the end, so a setter that
    // disturbed an earlier value would show up. Continuous lines are tried with four weights, the
    // other styles with one each.
    const Case cases[] = {{1, 1},     {1, 2},     {1, -4138}, {1, 4},    {-4115, 2},
                          {-4118, 2}, {-4119, 4}, {4, 2},     {5, -4138}};
    for (const Case& c : cases) {
        Book e;
        IXLSBorder bottom = e.Range("C3", "C3")->Borders()->Item(xlEdgeBottom);
        bottom->SetLineStyle(c.style);
        bottom->SetWeight(c.weight);
        bottom->SetColorIndex(10);
        EXPECT_EQ(bottom->GetLineStyle(), c.style) << c.style << "/" << c.weight;
        EXPECT_EQ(bottom->GetWeight(), c.weight) << c.style << "/" << c.weight;
        EXPECT_EQ(bottom->GetColorIndex(), 10);
        bottom->SetLineStyle(xlLineNone);
        EXPECT_EQ(bottom->GetLineStyle(), xlLineNone);
    }
}

} // namespace

namespace {

TEST(RangeViews, AViewOutlivesTheRangeHandleItCameFrom)
{
    // The range handles here are temporaries, gone at the end of each statement. The setters below
    // therefore run when only the views are left to keep what they need alive; the border edge
    // even comes through two temporaries, the range and its borders.
    Book b;
    IXLSFont font = b.Range("A1", "B1")->Font();
    IXLSBorder edge = b.Range("C3", "C3")->Borders()->Item(xlEdgeTop);
    IXLSInterior fill = b.sheet->Cells()->Item(4, 4)->Interior();
    font->SetBold(true);
    edge->SetWeight(xlWeightThick);
    fill->SetColorIndex(7);
    // Read through new ranges, which shows that the late writes reached the sheet. B1 is the
    // second cell of the font's range, and Item(4, 4) counts from 1, so the fill is found in D4.
    EXPECT_TRUE(b.Range("B1", "B1")->Font()->GetBold());
    EXPECT_EQ(b.Range("C3", "C3")->Borders()->Item(xlEdgeTop)->GetWeight(), xlWeightThick);
    EXPECT_EQ(b.Range("D4", "D4")->Interior()->GetColorIndex(), 7);
}

} // namespace
