#include "output/DrawLayouts.h"

#include "workspace/core/NumberText.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

LayoutColors ScreenColors()
{
    LayoutColors c;
    c.background = QColor(15, 15, 15);
    c.barFill = QColor(64, 64, 64);
    c.offcut = QColor(128, 80, 80);
    c.outline = QColor(0, 128, 0);
    c.cut = QColor(255, 0, 0);
    c.lastCut = QColor(255, 0, 255);
    c.kerf = QColor(128, 0, 0);
    c.text = QColor(136, 136, 153);
    c.multiplier = QColor(0, 255, 0);
    c.cutText = QColor(208, 80, 80);
    c.penWidth = 1;
    return c;
}

LayoutColors PrintColors()
{
    LayoutColors c;
    c.background = QColor(255, 255, 255);
    c.barFill = QColor(233, 233, 233);
    c.offcut = QColor(255, 224, 224);
    c.outline = QColor(0, 128, 0);
    c.cut = QColor(128, 0, 0);
    c.lastCut = QColor(255, 0, 0);
    c.kerf = QColor(255, 255, 0);
    // Print texts keep the initial colour: all black.
    c.text = c.multiplier = c.cutText = QColor(0, 0, 0);
    c.penWidth = 2;
    return c;
}

int RoundEven(double v)
{
    // Far-off values (broken lengths) stay within int.
    return int(std::nearbyint(std::clamp(v, -1e9, 1e9)));
}

QFont LayoutFont(const LayoutDrawOptions& o)
{
    int size = o.fontSizeCorrection + 6 + (o.layoutImageFormat < 2 ? 2 : 0);
    QFont font;
    if (o.print) {
        size += 2;
        font.setFamily("Arial");
        font.setBold(true);
    } else {
        font.setFamily(size < 7 ? "Small Fonts" : "Arial");
    }
    font.setPointSize(std::max(1, size));
    return font;
}

QFont PastSolutionFont(int fontSizeCorrection)
{
    QFont font("Arial");
    font.setBold(true);
    font.setPointSize(std::max(1, fontSizeCorrection + 9));
    return font;
}

double AverageCharWidth(QPainter& painter, const QFont& font)
{
    const QFontMetrics fm(font, painter.device());
    return fm.horizontalAdvance("TextWidth125") / 12.0;
}

namespace {

template <typename T> T At(const std::vector<T>& v, int i)
{
    return i >= 0 && std::size_t(i) < v.size() ? v[std::size_t(i)] : T{};
}

// Text with its top-left corner at (x, y).
void TextOut(QPainter& p, int x, int y, const std::string& text)
{
    p.drawText(x, y + p.fontMetrics().ascent(), QString::fromStdString(text));
}

// A horizontal line from xa to xb (exclusive) at y, pen width w.
void HLine(QPainter& p, int xa, int xb, int y, int w, const QColor& c)
{
    if (xb < xa)
        std::swap(xa, xb);
    if (xb > xa)
        p.fillRect(xa, y - w / 2, xb - xa, w, c);
}

// A rectangle between two corners (right and lower edge exclusive), outlined with a pen of
// width w inside its edge.
void Box(QPainter& p, int x1, int y1, int x2, int y2, const QColor& fill, const QColor& outline, int w)
{
    if (x2 < x1)
        std::swap(x1, x2);
    if (y2 < y1)
        std::swap(y1, y2);
    if (x2 <= x1 || y2 <= y1)
        return;
    p.fillRect(x1, y1, x2 - x1, y2 - y1, outline);
    if (x2 - x1 > 2 * w && y2 - y1 > 2 * w)
        p.fillRect(x1 + w, y1 + w, x2 - x1 - 2 * w, y2 - y1 - 2 * w, fill);
}

// A piece's text in the sizes/marks display, and the rows its piece leaves free between its cut
// lines (first and last, inclusive).
struct PieceLabel {
    std::string text;
    int top = 0; // where the text cell starts when it fits
    int bandTop = 0, bandBottom = 0;
};

// Rows that a text's ink takes when its cell starts at top (first and last, inclusive).
std::pair<int, int> InkRows(const QFontMetrics& fm, const std::string& text, int top)
{
    const QRect r = fm.tightBoundingRect(QString::fromStdString(text));
    const int baseline = top + fm.ascent();
    return {baseline + r.top(), baseline + r.bottom()};
}

// Writes the labels of one bar over its drawing, so that no cut line or kerf crosses them. A
// label whose ink fits between its piece's cut lines stays where it was placed (centred on its
// piece); one that does not is centred on its piece over the lines, moved to lie within the bar
// (barTop..barBottom), and left out when that overlaps a label already written.
void WriteLabels(QPainter& painter, int x, const std::vector<PieceLabel>& labels, int barTop, int barBottom)
{
    const QFontMetrics fm = painter.fontMetrics();
    std::vector<std::pair<int, int>> taken;
    std::vector<const PieceLabel*> squeezed;
    for (const PieceLabel& label : labels) {
        const auto ink = InkRows(fm, label.text, label.top);
        if (ink.first >= label.bandTop && ink.second <= label.bandBottom) {
            TextOut(painter, x, label.top, label.text);
            taken.push_back(ink);
        } else {
            squeezed.push_back(&label);
        }
    }
    for (const PieceLabel* label : squeezed) {
        const auto ink = InkRows(fm, label->text, label->top);
        const int height = ink.second - ink.first;
        if (height > barBottom - barTop)
            continue;
        const int inkTop =
            std::clamp((label->bandTop + label->bandBottom - height) / 2, barTop, barBottom - height);
        const bool overlaps = std::any_of(taken.begin(), taken.end(), [&](const std::pair<int, int>& t) {
            return inkTop <= t.second + 1 && inkTop + height >= t.first - 1;
        });
        if (overlaps)
            continue;
        TextOut(painter, x, label->top + inkTop - ink.first, label->text);
        taken.emplace_back(inkTop, inkTop + height);
    }
}

} // namespace

std::string LayoutPieceText(const LayoutDrawing& d, const NumberFormat& nf, int group, int imageFormat)
{
    const std::string size = FormatFixed(nf, nf.sizeAccuracy, double(At(d.partGrLth, group)) / nf.sizeScale);
    const std::string mark = CleanText(At(d.partGrMark, group), false, false, true);
    if (mark.empty())
        return size;
    if (imageFormat == 1)
        return mark;
    if (imageFormat == 2)
        return mark + "=" + size;
    return size;
}

std::string CutPositionText(const LayoutDrawing& d, const NumberFormat& nf, int group, int64_t distance,
                            int imageFormat)
{
    std::string text = FormatFixed(nf, nf.sizeAccuracy, double(distance) / nf.sizeScale);
    if (imageFormat == 2)
        text += " (" + CleanText(At(d.partGrMark, group), false, false, true) + ")";
    return text;
}

std::string LayoutNumberText(const LayoutDrawing& d, const LayoutDrawOptions& o, int row)
{
    const int t = At(d.rowFirstStock, row);
    const int layout = At(d.stockItemLayout, t);
    const int shown = !o.keepLayoutNumbers && d.shownLayoutNumber ? d.shownLayoutNumber(layout) : layout;
    std::string number = std::to_string(shown);
    if (t == d.lastStock)
        number += "L";
    const int variant = At(d.stockItemVariant, t);
    // Variant 2 is "a", 3 "b", ...
    if (d.layRows != d.layouts && variant >= 2 && variant <= 27)
        number += char(95 + variant);
    if (row == d.layRows)
        number += "  <= Layout No";
    return number;
}

std::string MultiplierText(const LayoutDrawing& d, int row)
{
    std::string mult = std::to_string(At(d.rowMult, row));
    if (row == d.layRows)
        mult += "  <= Multiplier";
    return mult;
}

int LastRowTextWidth(const QFontMetrics& fm, const LayoutDrawing& d, const LayoutDrawOptions& o)
{
    if (d.layRows < 1)
        return 0;
    const auto width = [&fm](const std::string& text) {
        return fm.horizontalAdvance(QString::fromStdString(text));
    };
    return 1 + std::max(width(LayoutNumberText(d, o, d.layRows)), width(MultiplierText(d, d.layRows)));
}

// The short names follow the bar geometry: W, H the canvas; p the pen width; th a text line's
// height; f the print scale; m the left margin (one average character); pitch the distance of
// two bars and b a bar's width; y0 the base line and h the height the longest stock may take;
// s pixels per size unit and y(v) the height of size v; k the outline's inset. Per bar: r the
// layout row, c its place on the canvas, xb its left edge, t its first stock item and L that
// stock's length.
LayoutDrawResult DrawLayouts(QPainter& painter, int width, int height, const LayoutDrawing& d,
                             const NumberFormat& nf, const LayoutDrawOptions& o, int firstRow)
{
    LayoutDrawResult result;
    if (firstRow < 1 || o.cntPix < 1)
        return result;
    const LayoutColors colors = o.print ? PrintColors() : ScreenColors();
    const int W = width, H = height;
    const int p = colors.penWidth;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setFont(LayoutFont(o));
    painter.fillRect(0, 0, W, H, colors.background);
    painter.setBackgroundMode(Qt::TransparentMode);
    result.drawn = true;

    const QFontMetrics fm = painter.fontMetrics();
    const int th = fm.height() + 1;
    const int fontHeight = -QFontInfo(painter.font()).pixelSize();
    const double f = o.print ? o.printScale : 1.0;
    const int m = RoundEven(o.avgCharWidth);
    const int pitch = std::max(1, RoundEven(o.cntPix * f));
    const int b = RoundEven(o.cntPix * f - o.avgCharWidth * 1.3);
    const int y0 = H - 2 * th;
    const int h = H - (th + 3) - 2 * th - 1;

    result.barsFit = (W - 2 * m) / pitch + 1;
    result.lastLayout = std::min(firstRow + result.barsFit - 1, d.layRows);
    result.rightEnabled = firstRow < d.layRows - result.barsFit + 2;
    result.leftEnabled = firstRow > 1;

    const double span = d.maxUsedStockLength + 0.8 * d.gapItIt;
    const bool solution = d.layRows >= 1 && d.maxUsedStockLength > 0 && h > 0 && span > 0;
    const double s = solution ? h / span : 0.0;
    auto y = [&](double v) { return y0 - RoundEven(v * s); };
    auto setText = [&](const QColor& c) {
        if (!o.print)
            painter.setPen(c);
    };
    painter.setPen(colors.text);
    const int k = p < 2 ? 0 : 1;

    int previousLength = -1;
    for (int r = firstRow; solution && r <= result.lastLayout; ++r) {
        const int c = r - firstRow;
        const int xb = c * pitch + m;
        const int t = At(d.rowFirstStock, r);
        if (t < 1 || std::size_t(t) >= d.stockItemGroup.size())
            continue;
        const int32_t L = At(d.stockGrLth, At(d.stockItemGroup, t));

        const std::string number = LayoutNumberText(d, o, r);
        setText(colors.text);
        TextOut(painter, xb + 1, y0 + th + p - 2, number);

        setText(colors.multiplier);
        TextOut(painter, xb + 1, y0 + p, MultiplierText(d, r));

        if (c == 0 || L != previousLength) {
            std::string size = FormatFixed(nf, nf.sizeAccuracy, double(L) / nf.sizeScale);
            if (c == 0)
                size += "  <= Size";
            TextOut(painter, xb + 1, y(L + 0.8 * d.gapItIt) - th - p, size);
        }
        previousLength = L;

        // The stock bar and its end zone.
        Box(painter, xb, y0 + 1, xb + b, y(L), colors.barFill, colors.outline, p);
        const int64_t endZone = int64_t(d.gapItEnd) + d.gapGripEnd;
        const bool endLine = endZone * s > 2 * p;
        auto drawEndLine = [&] {
            if (endLine)
                HLine(painter, xb - k + p, xb + b - k - p, y(double(endZone)) + 1, p, colors.outline);
        };
        drawEndLine();

        // Cuts: downwards from the far end on flagged rows, else upwards from the base.
        const QColor cutColor = t == d.lastStock ? colors.lastCut : colors.cut;
        const bool down = At(d.layoutRowFlag, r) != 0;
        const int64_t start = down ? L : 0;
        const int step = down ? -1 : 1;
        int64_t position = start;
        HLine(painter, xb - k + 4 * p, xb + b - k - 4 * p, y(double(start)), p, cutColor);
        int previousEdge = y(double(start));
        std::vector<PieceLabel> labels;

        const int pieceCount = int(d.partsByLength.size()) - 1;
        for (int n = 1; n <= pieceCount; ++n) {
            const int item = d.partsByLength[std::size_t(down ? pieceCount + 1 - n : n)];
            if (item < 1 || At(d.partItemStock, item) != t)
                continue;
            const int g = At(d.partItemGroup, item);
            position += int64_t(At(d.partGrLth, g)) * step;
            const int yE = y(double(position));
            const std::string text =
                o.displayCuts ? CutPositionText(d, nf, g, std::llabs(position - start), o.layoutImageFormat)
                              : LayoutPieceText(d, nf, g, o.layoutImageFormat);
            position += int64_t(d.gapItIt) * step;
            const int yK = y(double(position));

            if (o.displayCuts) {
                setText(colors.cutText);
                TextOut(painter, xb + p + 1, down ? yE - fm.height() - 2 : yE, text);
            } else {
                // Rows between the cut line at the piece's end and the one it starts from.
                const int upper = std::min(previousEdge, yE), lower = std::max(previousEdge, yE);
                labels.push_back(
                    {text, (previousEdge + yE + fontHeight) / 2 - 1, upper - p / 2 + p, lower - p / 2 - 1});
            }
            // Kerf band, then the cut lines on both of its edges.
            const int dir = yK > yE ? 1 : -1;
            for (int row = yE + dir; row != yK && yK != yE; row += dir)
                HLine(painter, xb - k + 2 * p, xb + b - k - 2 * p, row, 1, colors.kerf);
            HLine(painter, xb - k + p, xb + b - k - p, yE, p, cutColor);
            HLine(painter, xb - k + p, xb + b - k - p, yK, p, cutColor);
            previousEdge = yK;
        }

        // Offcut: above the last cut, or below it when drawing downwards.
        const int lower = down ? y0 : y(double(position));
        const int upper = down ? y(double(position)) : y(L);
        if (lower - upper > 2 * p)
            Box(painter, xb + p + 1, lower - p, xb + b - p - 1, upper + p + 1, colors.offcut, colors.offcut,
                p);
        if (down)
            drawEndLine();
        setText(colors.text);
        WriteLabels(painter, xb + p + 1, labels, y(L) + p, y0 - p);
    }

    if (o.stale) {
        painter.setFont(PastSolutionFont(o.fontSizeCorrection));
        painter.setPen(PastSolutionColor);
        const QString text = "Past Solution";
        TextOut(painter, W - 60 - painter.fontMetrics().horizontalAdvance(text), 1, text.toStdString());
    }
    painter.restore();
    return result;
}
