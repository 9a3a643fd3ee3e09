/*
 * Turns a finished cutting result into the strings of a results grid, one row per run of stock
 * items that share a layout and a variant. BuildResultsGrid walks the layouts in LayoutOrder,
 * measures each row on its first stock item and lets PieceLine write that item's pieces through
 * SizeMark, PieceSeparator and MultiplierSign. It also writes to RunData: each row's first stock
 * item and multiplicity, and the kind sets of the layouts. The item counts, variant numbers that
 * start at 1 in each layout, LayoutOrder and PartsByLength must be in place beforehand.
 */
#include "workspace/core/ResultsGrid.h"

#include "workspace/core/NumberText.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

namespace {

struct FormatSigns {
    const char* separator;
    const char* sign;
};

// Indexed by view format. The sign "N" is never printed: PieceLine compares against it to choose
// between listing pieces singly and counting them.
constexpr FormatSigns ScreenSigns[14] = {
    {"    ", "N"}, {"  ", "N"}, {"    ", " x "}, {"    ", " x"}, {"   ", " x"}, {"  ", "x"},   {"    ", " *"},
    {"   ", " *"}, {"  ", "*"}, {"    ", " -"},  {"   ", " -"},  {"  ", "-"},   {"   ", " *"}, {" + ", " *"},
};

// Keeps a stray format inside the table: -3 reads entry 0 and 20 reads entry 13.
int ClampedFormat(int viewFormat)
{
    return std::clamp(viewFormat, 0, 13);
}

std::string Trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string TwoDecimals(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

} // namespace

std::string PieceSeparator(const PieceListFormat& f)
{
    return f.commaSeparated ? ",  " : ScreenSigns[ClampedFormat(f.viewFormat)].separator;
}

// The comma form keeps only the choice between single pieces (formats 0 and 1) and counts. With
// the count first, only two-character signs are turned round: " x" becomes "x ", while " x " and
// "x" stay.
std::string MultiplierSign(const PieceListFormat& f)
{
    const int format = ClampedFormat(f.viewFormat);
    if (f.commaSeparated)
        return format <= 1 ? "N" : ",";
    std::string sign = ScreenSigns[format].sign;
    // Counts written first read better with the sign after them: "2x 55.5".
    if (f.showFormat == 3 && sign.size() == 2)
        sign = std::string(1, sign[1]) + " ";
    return sign;
}

std::string SizeMark(const RunData& d, const NumberFormat& nf, int group, int showFormat)
{
    const std::string size =
        FormatFixed(nf, nf.sizeAccuracy, double(d.Block.PartGrLth[group]) / double(nf.sizeScale));
    const std::string mark = Trimmed(d.PartGrMark[group]);
    // A group without a mark falls back to its size in every show format, so no piece disappears
    // from the line.
    if (mark.empty())
        return size;
    switch (showFormat) {
    case 1:
        return mark;
    case 2:
        return mark + "=" + size;
    case 3:
        return size + " (" + mark + ")";
    default:
        return size;
    }
}

// Walks the parts in PartsByLength order and joins neighbours of the same group into one counted
// entry. With marks A, A, B, format 2 gives " A x 2    B", format 13 gives " A *2 + B *1" and the
// comma form gives " A,2,  B,1,  ".
std::string PieceLine(const RunData& d, const NumberFormat& nf, const PieceListFormat& f, int stockItem)
{
    const std::string separator = PieceSeparator(f);
    const std::string sign = MultiplierSign(f);
    const engine::ExchangeBlock& b = d.Block;
    std::string line = " ";
    auto append = [&](int group, int count) {
        const std::string text = SizeMark(d, nf, group, f.showFormat);
        // A leading count is written even when it is 1; a trailing count of 1 is dropped in the
        // screen formats below 12.
        if (f.showFormat == 3)
            line += std::to_string(count) + sign + text + separator;
        else if (count == 1 && f.viewFormat < 12 && !f.commaSeparated)
            line += text + separator;
        else
            line += text + sign + std::to_string(count) + separator;
    };
    int group = 0, count = 0;
    for (int i = 1; i <= d.PartItemCount; ++i) {
        const int item = d.PartsByLength[i];
        if (item < 1 || b.PartItemStock[item] != stockItem)
            continue;
        const int g = b.PartItemGroup[item];
        if (sign == "N") {
            line += SizeMark(d, nf, g, f.showFormat) + separator;
            continue;
        }
        // A change of group closes the running entry; the last entry has no successor to close it
        // and is written after the loop.
        if (g != group && count > 0) {
            append(group, count);
            count = 0;
        }
        group = g;
        ++count;
    }
    if (sign != "N" && count > 0)
        append(group, count);
    // Only the screen form loses its trailing separator; the comma form keeps it after the last
    // piece.
    if (!f.commaSeparated && line.size() > separator.size() && line.ends_with(separator))
        line.erase(line.size() - separator.size());
    return line;
}

ResultsGridText BuildResultsGrid(RunData& d, const NumberFormat& nf, const ResultsGridOptions& options)
{
    engine::ExchangeBlock& b = d.Block;
    ResultsGridText out;
    const int clearTo = std::min(d.StockItemCount + 1, RowLimit - 1);
    for (int i = 0; i <= clearTo; ++i)
        d.RowFirstStock[i] = d.RowMult[i] = 0;
    for (auto& set : d.LayoutKindSets)
        set.reset();
    // Kind sets are filled only if all layout and kind numbers lie below KindSetLimit; otherwise
    // the modulo further down would let two kinds share a bit.
    const bool keepKinds = b.ResLayouts < KindSetLimit && d.KindCount < KindSetLimit;

    // First stock item of each layout number.
    std::unordered_map<int, int> firstItem;
    // Running backwards lets the lowest item of a layout overwrite the later ones, so the map ends
    // with the first item.
    for (int i = d.StockItemCount; i >= 1; --i)
        if (b.StockItemLayout[i] > 0)
            firstItem[b.StockItemLayout[i]] = i;

    int64_t largestOffcut = 0;
    int row = 0;
    int position = 1;
    for (; position <= b.ResLayouts && position < RowLimit; ++position) {
        const int layout = d.LayoutOrder[position];
        const auto found = firstItem.find(layout);
        if (found == firstItem.end())
            continue;
        int item = found->second;
        bool full = false;
        // Each run of items with one variant number is a row; the numbers rise by one from 1, and a
        // gap in them still gives every item its row.
        while (item <= d.StockItemCount && b.StockItemLayout[item] == layout) {
            if (row >= options.capacity) {
                full = true;
                break;
            }
            const int first = item;
            const int v = b.StockItemVariant[item];
            while (item <= d.StockItemCount && b.StockItemLayout[item] == layout &&
                   b.StockItemVariant[item] == v)
                ++item;
            ++row;
            d.RowFirstStock[row] = static_cast<int16_t>(first);
            d.RowMult[row] = static_cast<int16_t>(item - first);

            int64_t pieces = 0, gaps = 0;
            // The first item stands for the whole run, so its pieces are measured once and
            // multiplied by RowMult in the sums. One gap is counted per piece.
            for (int p = 1; p <= d.PartItemCount; ++p)
                if (b.PartItemStock[p] == first) {
                    const int g = b.PartItemGroup[p];
                    pieces += b.PartGrLth[g];
                    gaps += b.GapItIt;
                    if (v == 1 && keepKinds && layout < KindSetLimit &&
                        b.PartGrQty[g] > options.ignoreQuantity)
                        d.LayoutKindSets[layout].set(static_cast<std::size_t>(d.KindId[g]) % KindSetLimit);
                }
            const int group = b.StockItemGroup[first];
            const int64_t stock = group >= 1 && group <= engine::StockGroupLimit ? b.StockGrLth[group] : 0;
            // The gap after the last piece may not fit on the stock. With stock 1000, three pieces
            // of 330 and a gap of 4, 990 + 12 exceeds 1000, so the gaps shrink to 10 and the
            // offcut is 0, not -2.
            if (pieces + gaps > stock)
                gaps = stock - pieces;
            const int64_t offcut = stock - pieces - gaps;
            const bool last = first == b.ResLastStock;
            // The stock item named by ResLastStock still gets a row, marked "L", but stays out of
            // the largest offcut and both sums.
            if (!last) {
                if (offcut > largestOffcut) {
                    largestOffcut = offcut;
                    out.maxOffcutText = FormatFixed(nf, nf.sizeAccuracy, double(offcut) / nf.sizeScale);
                }
                out.stockSum += d.RowMult[row] * stock;
                out.pieceSum += d.RowMult[row] * pieces;
            }

            std::string number = std::to_string(options.showLayoutNumbers ? layout : position);
            if (last)
                number += "L";
            // Variant 2 gets the letter a (2 + 95 = 97), variant 3 gets b; variant 1 stays bare.
            if (b.ResLayRows != b.ResLayouts && v != 1)
                number += char(v + 95);
            const int32_t cost = group >= 1 && group <= engine::StockGroupLimit ? b.StockGrCst[group] : 0;
            out.rows.push_back({number, std::to_string(d.RowMult[row]),
                                FormatFixed(nf, nf.sizeAccuracy, double(stock) / nf.sizeScale),
                                FormatFixed(nf, nf.sizeAccuracy, double(offcut) / nf.sizeScale),
                                PieceLine(d, nf, options.format, first),
                                FormatFixed(nf, nf.costAccuracy, double(cost) / nf.costScale)});
        }
        if (full)
            break;
    }
    // Both early exits leave position on a layout not yet finished, so it is still within
    // ResLayouts; a complete walk ends one past it.
    out.rowsRanOut = position <= b.ResLayouts;

    out.utilization = TwoDecimals(b.ResUtilization * 0.001) + " %";
    out.waste = FormatFixed(nf, nf.sizeAccuracy, double(b.ResWaste) / nf.sizeScale);
    out.length = FormatFixed(nf, nf.sizeAccuracy, double(b.ResStockLength) / nf.sizeScale);
    out.cost = FormatFixed(nf, nf.costAccuracy, double(b.ResCost) / nf.costScale);
    out.cuts = b.ResCuts == 0 ? std::string() : std::to_string(b.ResCuts);
    out.cutLayouts = "CUTTING  LAYOUTS  (" + std::to_string(b.ResLayouts) + ")";
    // The tiny addend avoids 0 / 0 when no row counted towards the sums; the text is then 0.00.
    out.developerUtilization = TwoDecimals(double(out.pieceSum) * 100.0 / (double(out.stockSum) + 1e-14));
    out.developerWaste = FormatFixed(nf, nf.sizeAccuracy, double(out.stockSum - out.pieceSum) / nf.sizeScale);
    return out;
}
