/*
 * Paints small cutting solutions into an in-memory image and compares pixels, pixel counts and
 * texts with positions worked out separately. A typical test builds a solution, paints it by
 * making a Canvas, then makes a Geometry from the same image and options to turn lengths into
 * pixel rows. The Canvas comes first, because the Geometry measures the font on its image. The
 * label test at the end uses one-bar solutions and tells text from the flat drawing colours to
 * find the rows a label covers.
 */
#include "output/DrawLayouts.h"

#include "workspace/core/NumberText.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// Four rows: layout 1 twice (400 + 300 on 1000), layout 2 in two mark variants on 800 (the first
// drawn downwards), layout 3 on the set-aside last stock item. Kerf 20, end zone 30 + 20.
LayoutDrawing KnownSolution()
{
    // Element 0 of the lists is a filler, since groups, items, pieces and rows count from 1. Piece
    // 6, for example, is of group 3 (200 long) and lies on stock item 3, which is of group 2 (800
    // long).
    LayoutDrawing d;
    d.layRows = 4;
    d.layouts = 3;
    d.lastStock = 5;
    d.stockGrLth = {0, 1000, 800};
    d.partGrLth = {0, 400, 300, 200};
    // The blanks around A are there to be trimmed, and the empty mark of group 3 makes its texts
    // fall back to the size.
    d.partGrMark = {"", " A ", "B", ""};
    //                     items: 1  2  3  4  5
    d.stockItemGroup = {0, 1, 1, 2, 2, 1};
    d.stockItemLayout = {0, 1, 1, 2, 2, 3};
    d.stockItemVariant = {0, 1, 1, 1, 2, 1};
    //                    pieces: 1  2  3  4  5  6  7  8  9
    d.partItemGroup = {0, 1, 2, 1, 2, 1, 3, 2, 3, 1};
    d.partItemStock = {0, 1, 1, 2, 2, 3, 3, 4, 4, 5};
    // Piece numbers by falling length: 1, 3, 5 and 9 are 400 long, 2, 4 and 7 are 300, 6 and 8 are
    // 200. A piece added above needs its place here too.
    d.partsByLength = {0, 1, 3, 5, 9, 2, 4, 7, 6, 8};
    // Row 1 stands for items 1 and 2, so its multiplier is 2 and row 2 starts at item 3.
    d.rowFirstStock = {0, 1, 3, 4, 5};
    d.rowMult = {0, 2, 1, 1, 1};
    d.layoutRowFlag = {0, 0, 1, 0, 0};
    d.maxUsedStockLength = 1000;
    d.gapItIt = 20;
    d.gapItEnd = 30;
    d.gapGripEnd = 20;
    return d;
}

LayoutDrawOptions ScreenOptions()
{
    LayoutDrawOptions o;
    // With a character width of 6 the bars start at columns 6, 106, 206 and are 92 wide (100 -
    // 7.8, rounded).
    o.cntPix = 100;
    o.avgCharWidth = 6.0;
    return o;
}

// The drawing's geometry recomputed from the canvas and the font, as the drawing does it.
struct Geometry {
    // th is the height of a text line, y0 the pixel row of length 0, m the left margin, pitch the
    // distance between bar starts, b the bar width and s the pixels per unit of length.
    int th, y0, m, pitch, b;
    double s;
    Geometry(QImage& image, const LayoutDrawing& d, const LayoutDrawOptions& o)
    {
        // This painter measures the font at the image's resolution and paints nothing. Qt allows
        // one active painter per image, so the one that made the drawing must have ended.
        QPainter painter(&image);
        painter.setFont(LayoutFont(o));
        th = painter.fontMetrics().height() + 1;
        const double f = o.print ? o.printScale : 1.0;
        y0 = image.height() - 2 * th;
        const int h = image.height() - (th + 3) - 2 * th - 1;
        // What is left after the text lines above and below is shared out over the longest stock
        // plus 0.8 kerf, 1000 + 16 = 1016 units for the known solution.
        s = h / (d.maxUsedStockLength + 0.8 * d.gapItIt);
        m = RoundEven(o.avgCharWidth);
        pitch = RoundEven(o.cntPix * f);
        // Print scale widens the pitch but not the character width: at scale 2 the pitch is 200
        // and the bar 192 wide.
        b = RoundEven(o.cntPix * f - o.avgCharWidth * 1.3);
    }
    // Pixel rows grow downwards, so a greater length gives a smaller y.
    int y(double v) const { return y0 - RoundEven(v * s); }
    int xb(int column) const { return column * pitch + m; }
    // Right part of a bar, clear of the texts written at its left.
    int xr(int column) const { return xb(column) + b - 6; }
};

// An image holding one finished drawing, with the result of the call. The blue fill remains
// wherever DrawLayouts painted nothing, which tells an untouched canvas from a painted background.
// The painter is local to the constructor, so painting has ended before a test reads pixels.
struct Canvas {
    QImage image;
    LayoutDrawResult result;
    Canvas(int w, int h, const LayoutDrawing& d, const LayoutDrawOptions& o, int first = 1)
        : image(w, h, QImage::Format_RGB32)
    {
        image.fill(Qt::blue);
        NumberFormat nf;
        QPainter painter(&image);
        result = DrawLayouts(painter, w, h, d, nf, o, first);
    }
    QColor at(int x, int y) const { return image.pixelColor(x, y); }
    // Pixels in a region that match a test.
    template <typename Test> int count(int x1, int y1, int x2, int y2, Test test) const
    {
        int n = 0;
        // The region is clipped to the image, so callers may pass edges beyond it; a region left
        // empty counts 0.
        for (int y = std::max(0, y1); y <= std::min(image.height() - 1, y2); ++y)
            for (int x = std::max(0, x1); x <= std::min(image.width() - 1, x2); ++x)
                n += test(image.pixelColor(x, y)) ? 1 : 0;
        return n;
    }
};

} // namespace

TEST(DrawLayouts, UpwardBarShowsPiecesKerfsEndZoneAndOffcutAtTheirPositions)
{
    const LayoutDrawing d = KnownSolution();
    const LayoutDrawOptions o = ScreenOptions();
    Canvas c(600, 500, d, o);
    const Geometry g(c.image, d, o);
    const LayoutColors sc = ScreenColors();
    ASSERT_TRUE(c.result.drawn);

    // Row 1 from the base: piece to 400, kerf to 420, piece to 720, kerf to 740, offcut to 1000.
    // The probes below lie inside these bands or on the lines between them.
    const int x = g.xr(0);
    EXPECT_EQ(c.at(x, g.y(200)), sc.barFill) << "inside the first piece";
    EXPECT_EQ(c.at(x, g.y(570)), sc.barFill) << "inside the second piece";
    EXPECT_EQ(c.at(x, g.y(400)), sc.cut) << "piece end";
    EXPECT_EQ(c.at(x, g.y(410)), sc.kerf) << "kerf band";
    EXPECT_EQ(c.at(x, g.y(420)), sc.cut) << "kerf end";
    EXPECT_EQ(c.at(x, g.y(730)), sc.kerf) << "second kerf band";
    EXPECT_EQ(c.at(x, g.y(870)), sc.offcut) << "offcut above the last kerf";
    EXPECT_EQ(c.at(x, g.y(50) + 1), sc.outline) << "end-zone line";
    EXPECT_EQ(c.at(g.xb(0), g.y(200)), sc.outline) << "bar outline";
    EXPECT_EQ(c.at(x, g.y(1000) - 3), sc.background) << "above the bar";
    // The bar covers columns 6 to 98, so this probe is at column 101, short of the next bar at
    // 106.
    EXPECT_EQ(c.at(g.xb(0) + g.b + 3, g.y(200)), sc.background) << "between bars";

    // Piece texts in the bar's left part, number and multiplier under the base, size above.
    auto bright = [](const QColor& q) { return q.red() > 90 || q.green() > 90; };
    // Glyph shapes depend on the installed font, so texts are found by counting pixels of a rough
    // colour in a region instead of probing single ones.
    EXPECT_GT(c.count(g.xb(0) + 2, g.y(400) + 2, g.xb(0) + 50, g.y(0) - 2, bright), 0);
    EXPECT_GT(c.count(g.xb(0) + 1, g.y0 + 1, g.xb(0) + 40, g.y0 + 2 * g.th, bright), 0);
    EXPECT_GT(c.count(g.xb(0) + 1, 0, g.xb(0) + 80, g.y(1000) - 1, bright), 0);
    auto green = [](const QColor& q) { return q.green() > 150 && q.red() < 100; };
    EXPECT_GT(c.count(g.xb(0) + 1, g.y0 + 1, g.xb(0) + 40, g.y0 + g.th, green), 0) << "multiplier";
}

TEST(DrawLayouts, FlaggedRowCutsDownFromTheTopWithTheOffcutAtTheBase)
{
    const LayoutDrawing d = KnownSolution();
    const LayoutDrawOptions o = ScreenOptions();
    Canvas c(600, 500, d, o);
    const Geometry g(c.image, d, o);
    const LayoutColors sc = ScreenColors();

    // Row 2 (800): 200 from the top, kerf, 400, kerf, offcut below 160.
    const int x = g.xr(1);
    EXPECT_EQ(c.at(x, g.y(800)), sc.cut) << "start line at the far end";
    EXPECT_EQ(c.at(x, g.y(700)), sc.barFill);
    // The first kerf runs from 600 down to 580 and the second from 180 down to 160, so 590 and 170
    // are their middles.
    EXPECT_EQ(c.at(x, g.y(590)), sc.kerf);
    EXPECT_EQ(c.at(x, g.y(380)), sc.barFill);
    EXPECT_EQ(c.at(x, g.y(170)), sc.kerf);
    EXPECT_EQ(c.at(x, g.y(100)), sc.offcut) << "offcut at the base";
    EXPECT_EQ(c.at(x, g.y(50) + 1), sc.outline) << "end-zone line drawn over the offcut";

    // Row 3 upwards again: no offcut at its base.
    EXPECT_EQ(c.at(g.xr(2), g.y(100)), sc.barFill);
}

TEST(DrawLayouts, LastStockCutsInItsOwnColour)
{
    const LayoutDrawing d = KnownSolution();
    const LayoutDrawOptions o = ScreenOptions();
    Canvas c(600, 500, d, o);
    const Geometry g(c.image, d, o);
    // Row 4 shows item 5, which is lastStock, so its lines differ in colour from those of row 1.
    EXPECT_EQ(c.at(g.xr(3), g.y(400)), ScreenColors().lastCut);
    EXPECT_EQ(c.at(g.xr(3), g.y(0)), ScreenColors().lastCut) << "start line";
    EXPECT_EQ(c.at(g.xr(0), g.y(0)), ScreenColors().cut);
}

TEST(DrawLayouts, PrintColoursPenAndScale)
{
    const LayoutDrawing d = KnownSolution();
    LayoutDrawOptions o = ScreenOptions();
    o.print = true;
    o.printScale = 2.0;
    Canvas c(1200, 800, d, o);
    const Geometry g(c.image, d, o);
    const LayoutColors pc = PrintColors();
    // The probes rest on the doubled pitch, so a wrong one ends the test here.
    ASSERT_EQ(g.pitch, 200);
    const int x = g.xr(0);
    EXPECT_EQ(c.at(x, g.y(200)), pc.barFill);
    EXPECT_EQ(c.at(x, g.y(410)), pc.kerf);
    EXPECT_EQ(c.at(x, g.y(870)), pc.offcut);
    EXPECT_EQ(c.at(x, g.y(400)), pc.cut);
    EXPECT_EQ(c.at(x, g.y(400) - 1), pc.cut) << "pen two pixels wide";
    EXPECT_EQ(c.at(g.xb(1) + 1, g.y(300)), pc.outline);
    EXPECT_EQ(c.at(g.xb(1) + 2, g.y(300)), pc.barFill) << "outline two pixels wide";
    EXPECT_EQ(c.at(c.image.width() - 1, c.image.height() - 1), pc.background);
    // All print texts black: nothing green or pink drawn under the bars.
    auto coloured = [](const QColor& q) { return q.green() > 150 && q.red() < 100; };
    EXPECT_EQ(c.count(0, g.y0 + 1, c.image.width() - 1, c.image.height() - 1, coloured), 0);
    auto dark = [](const QColor& q) { return q.red() < 100 && q.green() < 100 && q.blue() < 100; };
    EXPECT_GT(c.count(g.xb(0) + 1, g.y0 + 1, g.xb(0) + 80, c.image.height() - 1, dark), 0);
}

TEST(DrawLayouts, PastSolutionInRedAtTheTopRightOnlyWhenStale)
{
    const LayoutDrawing d = KnownSolution();
    LayoutDrawOptions o = ScreenOptions();
    auto red = [](const QColor& q) { return q.red() > 180 && q.green() < 80 && q.blue() < 80; };
    // Both modes are drawn fresh and stale with the same solution, so red found in the stale
    // drawing alone comes from the notice.
    for (bool print : {false, true}) {
        o.print = print;
        o.stale = false;
        Canvas fresh(600, 500, d, o);
        o.stale = true;
        Canvas stale(600, 500, d, o);
        EXPECT_EQ(fresh.count(300, 0, 540, 40, red), 0) << print;
        EXPECT_GT(stale.count(300, 0, 540, 40, red), 20) << print;
        EXPECT_EQ(stale.count(541, 0, 599, 40, red), 0) << "ends 60 pixels from the right edge";
    }
}

TEST(DrawLayouts, PagingFromTheCanvasWidth)
{
    LayoutDrawing d = KnownSolution();
    d.layRows = 3;
    Canvas wide(600, 500, d, ScreenOptions());
    // Columns of 100 pixels in a width of 600 make six bars. Three rows fit, so there is no page
    // to either side.
    EXPECT_EQ(wide.result.barsFit, 6);
    EXPECT_EQ(wide.result.lastLayout, 3);
    EXPECT_FALSE(wide.result.rightEnabled);
    EXPECT_FALSE(wide.result.leftEnabled);

    // Ten rows, six fit (the sixth partly).
    d = KnownSolution();
    d.layRows = d.layouts = 10;
    // The row lists need eleven entries, the filler and ten rows; the rows share the five stock
    // items.
    d.rowFirstStock = {0, 1, 3, 4, 5, 1, 3, 4, 5, 1, 3};
    d.rowMult.assign(11, 1);
    d.layoutRowFlag.assign(11, 0);
    Canvas first(600, 500, d, ScreenOptions());
    EXPECT_EQ(first.result.lastLayout, 6);
    EXPECT_TRUE(first.result.rightEnabled);
    EXPECT_FALSE(first.result.leftEnabled);
    // The last page starts at 10 - 6 + 2 = 6 and shows rows 6 to 10 in five whole bars.
    Canvas last(600, 500, d, ScreenOptions(), 6);
    EXPECT_EQ(last.result.lastLayout, 10);
    EXPECT_FALSE(last.result.rightEnabled) << "the last page starts at rows - fit + 2";
    EXPECT_TRUE(last.result.leftEnabled);
    // From row 5 on, row 10 would be the sixth, partly visible bar, so paging right stays
    // possible.
    Canvas before(600, 500, d, ScreenOptions(), 5);
    EXPECT_TRUE(before.result.rightEnabled);
}

TEST(DrawLayouts, NumberAndPieceTexts)
{
    LayoutDrawing d = KnownSolution();
    LayoutDrawOptions o = ScreenOptions();
    EXPECT_EQ(LayoutNumberText(d, o, 1), "1");
    EXPECT_EQ(LayoutNumberText(d, o, 2), "2");
    // Row 3 starts at item 4, which is layout 2 in variant 2, hence the letter; variant 1 in row 2
    // gets none.
    EXPECT_EQ(LayoutNumberText(d, o, 3), "2a");
    EXPECT_EQ(LayoutNumberText(d, o, 4), "3L  <= Layout No");
    // The callback maps the solution's number to the shown one, 4 - 1 = 3. keepLayoutNumbers later
    // overrides it although it is still set.
    d.shownLayoutNumber = [](int layout) { return 4 - layout; };
    EXPECT_EQ(LayoutNumberText(d, o, 1), "3") << "sequenced number";
    o.keepLayoutNumbers = true;
    EXPECT_EQ(LayoutNumberText(d, o, 1), "1");
    d.layouts = d.layRows;
    EXPECT_EQ(LayoutNumberText(d, o, 3), "2") << "no variant letters without mark variants";

    const NumberFormat nf;
    struct Case {
        int group, format;
        const char* text;
    };
    // Format 0 gives the size, 1 the mark and 2 both. Lengths are hundredths under the default
    // NumberFormat, so 400 reads 4.
    for (const Case& c :
         {Case{1, 0, "4"}, Case{1, 1, "A"}, Case{1, 2, "A=4"}, Case{3, 1, "2"}, Case{3, 2, "2"}})
        EXPECT_EQ(LayoutPieceText(d, nf, c.group, c.format), c.text) << c.group << "/" << c.format;
    // 720 is where the second piece of row 1 ends: 400 + 20 + 300.
    EXPECT_EQ(CutPositionText(d, nf, 2, 720, 0), "7.2");
    EXPECT_EQ(CutPositionText(d, nf, 2, 720, 2), "7.2 (B)");
    EXPECT_EQ(CutPositionText(d, nf, 1, 400, 2), "4 (A)") << "mark trimmed";
}

TEST(DrawLayouts, CutPositionTextsDrawnInTheirColour)
{
    const LayoutDrawing d = KnownSolution();
    LayoutDrawOptions o = ScreenOptions();
    o.displayCuts = true;
    Canvas c(600, 500, d, o);
    const Geometry g(c.image, d, o);
    // Upwards the text hangs below the piece end: right under y(400).
    auto pink = [](const QColor& q) { return q.red() > 120 && q.green() < q.red() - 40; };
    EXPECT_GT(c.count(g.xb(0) + 2, g.y(400) + 1, g.xb(0) + 60, g.y(400) + g.th, pink), 0);
    // Downwards it stands above the piece end: right over y(600) in the second bar.
    EXPECT_GT(c.count(g.xb(1) + 2, g.y(600) - g.th - 2, g.xb(1) + 60, g.y(600) - 1, pink), 0);
}

TEST(DrawLayouts, FontSizesAndTheirLowerBound)
{
    LayoutDrawOptions o;
    struct Case {
        int correction, format;
        bool print;
        int size;
        bool bold;
    };
    // Sizes start at 8, less 2 for format 2, plus 2 for print, plus the correction. Thus 6 - 9 =
    // -3 is raised to 1, while 10 - 9 reaches 1 by itself.
    for (const Case& c : {Case{0, 0, false, 8, false}, Case{0, 2, false, 6, false},
                          Case{3, 1, false, 11, false}, Case{0, 0, true, 10, true}, Case{0, 2, true, 8, true},
                          Case{-9, 2, false, 1, false}, Case{-9, 0, true, 1, true}}) {
        o.fontSizeCorrection = c.correction;
        o.layoutImageFormat = c.format;
        o.print = c.print;
        const QFont font = LayoutFont(o);
        EXPECT_EQ(font.pointSize(), c.size) << c.correction << "/" << c.format << "/" << c.print;
        EXPECT_EQ(font.bold(), c.bold);
    }
    // The loop leaves the last case's values behind, so the family is tested on fresh options.
    o = LayoutDrawOptions{};
    EXPECT_EQ(LayoutFont(o).family(), "Arial");
    o.layoutImageFormat = 2;
    EXPECT_EQ(LayoutFont(o).family(), "Small Fonts");
    EXPECT_EQ(PastSolutionFont(0).pointSize(), 9);
    EXPECT_TRUE(PastSolutionFont(0).bold());
    // 9 - 9 = 0 is raised to 1, since Qt needs a point size above 0.
    EXPECT_EQ(PastSolutionFont(-9).pointSize(), 1);
}

TEST(DrawLayouts, NothingButTheBackgroundWithoutASolutionOrWithBrokenRows)
{
    LayoutDrawing d;
    Canvas empty(300, 200, d, ScreenOptions());
    EXPECT_TRUE(empty.result.drawn);
    auto notBackground = [](const QColor& q) { return q != ScreenColors().background; };
    EXPECT_EQ(empty.count(0, 0, 299, 199, notBackground), 0);

    // Rows, items and groups out of range and absurd lengths draw without harm.
    d = KnownSolution();
    // Row 1 points past the five items and row 2 below 0, while rows 3 and 4 stay valid.
    d.rowFirstStock = {0, 99, -3, 4, 5};
    d.partItemGroup[2] = 700;
    // Two such lengths add up to more than a signed 32-bit integer holds (2147483647).
    // maxUsedStockLength stays at 1000, so the scale does not shrink to fit them.
    d.stockGrLth[2] = 2000000000;
    d.partGrLth[1] = 2000000000;
    Canvas broken(600, 500, d, ScreenOptions());
    EXPECT_TRUE(broken.result.drawn);

    // No first row, no pitch: nothing drawn at all.
    Canvas none(100, 100, KnownSolution(), ScreenOptions(), 0);
    EXPECT_FALSE(none.result.drawn);
    EXPECT_EQ(none.at(50, 50), QColor(Qt::blue));
}

namespace {

// One bar of 1000 holding the given pieces (longest first), kerf 5, drawn upwards or downwards.
LayoutDrawing OneBar(const std::vector<int32_t>& pieces, bool down)
{
    // Each piece gets a group of its own with the same number. The order passed in becomes
    // partsByLength unsorted, and the empty marks make the labels show sizes.
    LayoutDrawing d;
    d.layRows = d.layouts = 1;
    d.stockGrLth = {0, 1000};
    d.partGrLth = {0};
    d.partGrMark = {""};
    d.partItemGroup = d.partItemStock = d.partsByLength = {0};
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        d.partGrLth.push_back(pieces[i]);
        d.partGrMark.push_back("");
        d.partItemGroup.push_back(int(i + 1));
        d.partItemStock.push_back(1);
        d.partsByLength.push_back(int(i + 1));
    }
    d.stockItemGroup = d.stockItemLayout = d.stockItemVariant = {0, 1};
    d.rowFirstStock = d.rowMult = {0, 1};
    d.layoutRowFlag = {0, uint8_t(down ? 1 : 0)};
    d.maxUsedStockLength = 1000;
    d.gapItIt = 5;
    return d;
}

bool IsDrawingColour(const QColor& q)
{
    // A colour outside this list counts as text, including the blended edge pixels of smoothed
    // glyphs.
    const LayoutColors c = ScreenColors();
    for (const QColor& k : {c.background, c.barFill, c.offcut, c.outline, c.cut, c.lastCut, c.kerf})
        if (q == k)
            return true;
    return false;
}

// Runs of rows (first, last) that hold text pixels between columns x1 and x2.
std::vector<std::pair<int, int>> TextRows(const QImage& image, int x1, int x2, int y1, int y2)
{
    // A run grows while the next text row follows directly, and a blank row ends it, so labels
    // that touch come out as one run. All limits are inclusive.
    std::vector<std::pair<int, int>> runs;
    for (int y = y1; y <= y2; ++y) {
        bool text = false;
        for (int x = x1; x <= x2 && !text; ++x)
            text = !IsDrawingColour(image.pixelColor(x, y));
        if (!text)
            continue;
        if (!runs.empty() && runs.back().second == y - 1)
            runs.back().second = y;
        else
            runs.emplace_back(y, y);
    }
    return runs;
}

// A text written alone on the bar fill with its cell at row 20: the rows of its ink, and the
// font's pixel height.
struct LoneText {
    // first and last count from the top of the text cell, not from the top of the image.
    int first = 0, last = 0, pixelSize = 0;
    LoneText(const std::string& text, const LayoutDrawOptions& o)
    {
        QImage image(200, 60, QImage::Format_RGB32);
        image.fill(ScreenColors().barFill);
        QPainter painter(&image);
        painter.setFont(LayoutFont(o));
        painter.setPen(ScreenColors().text);
        pixelSize = QFontInfo(painter.font()).pixelSize();
        // drawText takes the baseline, so the ascent is added to bring the top of the cell to row
        // 20.
        painter.drawText(10, 20 + painter.fontMetrics().ascent(), QString::fromStdString(text));
        painter.end();
        const auto rows = TextRows(image, 0, 199, 0, 59);
        EXPECT_EQ(rows.size(), 1u);
        first = rows.front().first - 20;
        last = rows.front().second - 20;
    }
    int height() const { return last - first + 1; }
};

} // namespace

TEST(DrawLayouts, PieceLabelsAreNeverCutByTheLinesAndStayInsideTheBar)
{
    const LayoutDrawOptions o = ScreenOptions();
    struct Case {
        const char* what;
        std::vector<int32_t> pieces;
        bool down;
        std::vector<std::string> shown; // labels from the top of the bar down
    };
    // 984 + 5 + 6 + 5 = 1000 fills the bar, while 900 + 5 + 15 + 5 = 925 leaves an offcut of 75.
    // On a canvas 500 high a unit is less than half a pixel, so a piece of 15 offers its label
    // under 8 pixels.
    const Case cases[] = {
        {"short piece under the offcut", {900, 15}, false, {"0.15", "9"}},
        {"short piece at the top of a full bar", {984, 6}, false, {"0.06", "9.84"}},
        {"short piece at the top, drawn downwards", {984, 6}, true, {"0.06", "9.84"}},
        // The upper one's label would overlap the lower one's: it is left out.
        {"two short pieces with room for one label", {900, 10, 11}, false, {"0.1", "9"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LayoutDrawing d = OneBar(c.pieces, c.down);
        Canvas canvas(300, 500, d, o);
        const Geometry g(canvas.image, d, o);
        const int p = ScreenColors().penWidth;
        // The columns leave out the outlines, and the rows reach one pixel beyond the bar so that
        // a label sticking out is noticed.
        const auto rows =
            TextRows(canvas.image, g.xb(0) + p + 1, g.xb(0) + g.b - p - 2, g.y(1000) - 1, g.y0 + 1);
        ASSERT_EQ(rows.size(), c.shown.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const LoneText lone(c.shown[i], o);
            // A label crossed by a line or clipped would lose rows and come out lower than the
            // same text drawn alone.
            EXPECT_EQ(rows[i].second - rows[i].first + 1, lone.height()) << c.shown[i] << " whole";
            EXPECT_GE(rows[i].first, g.y(1000) + p) << c.shown[i] << " inside the bar";
            EXPECT_LE(rows[i].second, g.y0 - p) << c.shown[i] << " inside the bar";
        }
    }

    // A label that fits its piece stays centred on it: the long piece of the first case.
    const LayoutDrawing d = OneBar({900, 15}, false);
    Canvas canvas(300, 500, d, o);
    const Geometry g(canvas.image, d, o);
    const LoneText lone("9", o);
    // The font's pixel height is centred between the two piece ends and moved up one pixel; first
    // and last then give the ink rows within that cell.
    const int top = (g.y(0) + g.y(900) - lone.pixelSize) / 2 - 1;
    const auto rows = TextRows(canvas.image, g.xb(0) + 2, g.xb(0) + g.b - 3, g.y(900) + 1, g.y0);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], std::make_pair(top + lone.first, top + lone.last));
}
