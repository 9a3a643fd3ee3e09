/*
 * Checks notes, pictures and anchor geometry on a drawing held in memory; no records are written
 * or read. A small fixture joins a drawing group, one drawing and that drawing's note collection,
 * and the tests then look up, delete, move and place through them. The note tests compare
 * pointers, so they also show that a note stays the same object when its cell changes. The
 * geometry tests turn sizes in points into anchors and back, using the default column width and
 * row height.
 */
#include "xls/drawing/DrawingGroup.h"
#include "xls/drawing/SheetDrawing.h"

#include <gtest/gtest.h>

namespace {

// The order of the members matters: drawing is built from group, and notes refers into drawing, so
// each must come after the one it uses.
struct Sheet {
    TMSODrawingGroup group;
    TMsoDrawing drawing{group, 1};
    TXLSComments& notes = drawing.Comments();

    TXLSComment* Add(int row, int column, const char16_t* text)
    {
        // FindOrAdd gives nullptr outside the sheet, so callers must stay within rows 0 to 65535
        // and columns 0 to 255.
        TXLSComment* c = notes.FindOrAdd(row, column);
        c->SetText(text);
        return c;
    }
};

} // namespace

TEST(Notes, OneNotePerCell)
{
    Sheet s;
    TXLSComment* a = s.Add(3, 1, u"a");
    EXPECT_EQ(s.notes.FindOrAdd(3, 1), a);
    EXPECT_EQ(s.drawing.ShapeCount(), 1);
    EXPECT_EQ(s.notes.Find(3, 1), a);
    // The row comes first, so swapped coordinates name another cell.
    EXPECT_EQ(s.notes.Find(1, 3), nullptr);
    // Get counts from 1; 0 and one past the count both give nullptr.
    EXPECT_EQ(s.notes.Get(1), a);
    EXPECT_EQ(s.notes.Get(0), nullptr);
    EXPECT_EQ(s.notes.Get(2), nullptr);
    EXPECT_EQ(s.notes.FindOrAdd(65536, 0), nullptr);
    EXPECT_EQ(s.notes.FindOrAdd(0, 256), nullptr);
    EXPECT_FALSE(a->GetVisible()) << "a new note is hidden";
}

TEST(Notes, DeleteInRectLeavesTheOthersFindable)
{
    Sheet s;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            s.Add(r, c, u"x");
    // Both ends belong to the rectangle: rows 1 to 2 by columns 1 to 2 take 4 of the 16 notes and
    // leave 12.
    s.notes.DeleteInRect(1, 1, 2, 2);
    EXPECT_EQ(s.notes.Count(), 12);
    EXPECT_EQ(s.drawing.ShapeCount(), 12) << "their text boxes leave the drawing";
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(s.notes.Find(r, c) == nullptr, r >= 1 && r <= 2 && c >= 1 && c <= 2) << r << "," << c;
    EXPECT_TRUE(s.notes.Delete(0, 0));
    EXPECT_FALSE(s.notes.Delete(0, 0));
    EXPECT_EQ(s.notes.Count(), 11);
}

TEST(Notes, MoveInRectCarriesNotesAndClampsTheirAnchors)
{
    Sheet s;
    TXLSComment* a = s.Add(5, 2, u"a");
    TXLSComment* b = s.Add(6, 2, u"b");
    TXLSComment* outside = s.Add(9, 2, u"outside");
    a->Box()->Anchor().SetAnchor(4, 0, 0, 4, 0, 8, 0, 3);
    // Rows 5..6 move down three rows: b lands on the note outside, which gives way.
    s.notes.MoveInRect(5, 0, 0, 3, 255, 6);
    // MoveInRect takes first row, first column, column shift, row shift, last column, last row.
    // Here a goes from row 5 to 8 and its box from rows 4..8 to 7..11.
    EXPECT_EQ(s.notes.Find(8, 2), a);
    EXPECT_EQ(s.notes.Find(9, 2), b);
    EXPECT_EQ(s.notes.Find(5, 2), nullptr);
    EXPECT_EQ(s.notes.Count(), 2);
    (void)outside;
    EXPECT_EQ(a->Box()->Anchor().row1, 7);
    EXPECT_EQ(a->Box()->Anchor().row2, 11);

    // Far up and left: the anchor stops at row 0 and column 0.
    s.notes.MoveInRect(8, 2, -5, -8, 2, 8);
    // The cell is clamped like the box: column 2 - 5 stops at 0. Of the box's rows, 7 - 8 stops at
    // 0 while 11 - 8 gives 3, so the box gets shorter.
    EXPECT_EQ(s.notes.Find(0, 0), a);
    EXPECT_EQ(a->Box()->Anchor().row1, 0);
    EXPECT_EQ(a->Box()->Anchor().row2, 3);
    EXPECT_EQ(a->Box()->Anchor().col1, 0);
    EXPECT_EQ(a->Box()->Anchor().col2, 0);

    EXPECT_TRUE(s.notes.Move(0, 0, 65535, 255));
    EXPECT_EQ(s.notes.Find(65535, 255), a);
    EXPECT_FALSE(s.notes.Move(1, 1, 2, 2));
}

TEST(Pictures, PlacedAtTheirCellWithTheirSize)
{
    Sheet s;
    const std::uint8_t data[] = {1, 2, 3};
    TMSOShapePictureFrame* frame = s.drawing.AddPictureFrame(2, 1, msoPictureJPEG, data, 3, 96, 25.5);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(s.drawing.Pictures().Count(), 1);
    EXPECT_EQ(s.drawing.Pictures().Get(1)->Picture()->DataLength(), 3u);
    EXPECT_EQ(s.drawing.AddPictureFrame(0, 0, msoPictureNone, data, 3), nullptr);
    // Default geometry: columns of 8.43 characters (47.42 points), rows of 12.75 points.
    s.drawing.Geometry().SizeToAnchor(frame->Anchor(), frame->width, frame->height);
    const TMsoFbtClientAnchor& a = frame->Anchor();
    EXPECT_EQ(a.col2, 3);
    // Two columns take 94.84 of the 96 points; the remaining 1.16 are about 25 of the third
    // column's 1024 units.
    EXPECT_NEAR(a.dx2, 1024 * (96 - 2 * 47.42) / 47.42, 1);
    EXPECT_EQ(a.row2, 4) << "two rows exactly: the start of the next";
    EXPECT_EQ(a.dy2, 0);
    double w = 0, h = 0;
    s.drawing.Geometry().AnchorToSize(a, w, h);
    EXPECT_NEAR(w, 96, 0.1);
    EXPECT_NEAR(h, 25.5, 0.1);
    // An anchor whose corners are out of order gives 10 by 10 points, not a negative size.
    TMsoFbtClientAnchor backwards;
    backwards.SetAnchor(5, 0, 0, 1, 0, 2, 0, 1);
    s.drawing.Geometry().AnchorToSize(backwards, w, h);
    EXPECT_EQ(w, 10);
    EXPECT_EQ(h, 10);
}

TEST(Notes, BoxBesideItsCellOrWhereThereIsRoom)
{
    Sheet s;
    TMsoFbtClientAnchor a;
    s.drawing.Geometry().PlaceNote(a, 5, 2, 96, 55.5);
    EXPECT_EQ(a.col1, 3) << "right of the cell";
    EXPECT_GT(a.dx1, 0);
    EXPECT_EQ(a.row1, 4) << "starting above the cell's row";
    // The cell in the top right corner has no room to its right or above it, so both choices flip.
    s.drawing.Geometry().PlaceNote(a, 0, 255, 96, 55.5);
    EXPECT_LT(a.col2, 255) << "left of the last column";
    EXPECT_EQ(a.row1, 1) << "below the first row";
}
