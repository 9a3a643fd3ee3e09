/*
 * Writes labels for the placed pieces three side by side, to a file as one run or to a printer
 * page by page. WriteLabelSheets first counts the labels, then walks the used stock items and, for
 * each, its pieces in the order of PartsByLength. Up to three labels gather in four line buffers,
 * which go out together when a row is full or the last label is reached. FitLabelField gives every
 * field a fixed width, so the labels of a row line up. A failed write arrives as TextWriteFailed
 * and becomes a false result.
 */
#include "output/core/LabelSheets.h"

#include "workspace/core/NumberText.h"
#include "workspace/core/RunData.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace {

// A size as a label shows it: decimals with every digit of the accuracy, or the fraction text.
std::string LabelSize(const NumberFormat& nf, int32_t size)
{
    // A negative accuracy selects the fraction text; otherwise it is the number of decimals. With
    // scale 100 and accuracy 2, size 12345 becomes "123.45".
    if (nf.sizeAccuracy < 0)
        return FormatScaled(nf, nf.sizeAccuracy, size);
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", nf.sizeAccuracy, double(size) / nf.sizeScale);
    return text;
}

int Round(double value)
{
    return int(std::lround(value));
}

} // namespace

std::string FitLabelField(const std::string& text, int w)
{
    const std::string t = TrimBlanks(text);
    const int n = TextLength(t);
    // With w = 5, "abc" becomes "  abc" and "abcdefg" becomes "abcd?". An empty text gives w
    // blanks, so the columns after it keep their place.
    if (n <= w)
        return PadLeft(t, w);
    return TextHead(t, std::max(w - 1, 0)) + "?";
}

bool WriteLabelSheets(TextSink& sink, const LabelInput& input, int sheet)
{
    const RunData& d = *input.run;
    const NumberFormat& nf = *input.format;
    const engine::ExchangeBlock& b = d.Block;
    const bool printing = sink.printing();
    sheet = std::clamp(sheet, 1, LabelSheetCount);

    // Labels are counted from the pieces actually placed on a used stock item.
    int labels = 0;
    // This test must select the same pieces as the writing loop below, because n == labels is what
    // flushes a last row of fewer than three labels.
    for (int k = 1; k <= d.PartItemCount; ++k) {
        const int s = b.PartItemStock[k];
        if (s >= 1 && s <= d.StockItemCount && b.StockItemLayout[s] > 0)
            ++labels;
    }

    // Makes a file a single page: 7 labels give 4 rows and so 12 places, always more than there
    // are labels.
    int rowsPerPage = labels / 3 + 2;
    int topLines = 0;
    int w = 15;
    std::string margin;
    int fontHeight = 0;
    const int ppi = sink.pixelsPerInch();
    if (printing) {
        topLines = input.topMarginInc + 2;
        if (sheet == 1) {
            rowsPerPage = 12;
            // At 600 pixels per inch this gives 96 pixels, and the other sheets get 100, both
            // before the correction from the settings.
            fontHeight = Round(ppi / 5.0 * 0.8) - input.fontSizeDec;
            // The limit at 0 matters because a negative count converted to size_t would ask for a
            // huge string.
            margin = std::string(std::size_t(std::max(1 + input.leftMarginInc + 1, 0)), ' ');
        } else {
            rowsPerPage = 10;
            fontHeight = Round(ppi / 6.0) - input.fontSizeDec;
            w = 16;
            margin = std::string(std::size_t(std::max(input.leftMarginInc + 1, 0)), ' ');
        }
        sink.setStyle(TextStyle::Body);
        sink.setPixelHeight(fontHeight);
    }
    const int perPage = 3 * rowsPerPage;
    const int h = sheet == 4 ? 13 : 18;
    // w + 11 is the full label width: "Stock", five digits, a blank and w characters. The "Lay#"
    // line comes to the same, 4 + 4 + 2 + (w + 1).
    const std::string taskName =
        FitLabelField(std::filesystem::path(input.taskFileName).stem().string(), w + 11);

    TextLines out(sink, "");
    std::array<std::string, 4> lines;
    int n = 0;
    int stockNumber = 0;
    int page = 1;
    bool pageWritten = false;
    bool formFeedDue = false;
    // The page limits apply to printing only, and a firstPage of 0 or less prints every page.
    auto pageWanted = [&] {
        return !printing || input.firstPage <= 0 || (page >= input.firstPage && page <= input.lastPage);
    };
    auto line = [&](const std::string& text) {
        if (formFeedDue) {
            // A page ends only when another one follows.
            out.formFeed();
            formFeedDue = false;
        }
        out.text(margin);
        out.text(text);
        out.end();
    };
    auto emptyLine = [&] {
        if (formFeedDue) {
            out.formFeed();
            formFeedDue = false;
        }
        out.end();
    };

    try {
        for (int s = 1; s <= d.StockItemCount; ++s) {
            if (b.StockItemLayout[s] <= 0)
                continue;
            ++stockNumber;
            const int layout = b.StockItemLayout[s];
            const int q = input.keepLayNoOnSeq || !input.laySeqNo ? layout : input.laySeqNo(layout);
            const std::string stockSize = LabelSize(nf, b.StockGrLth[b.StockItemGroup[s]]);
            for (int i = 1; i <= d.PartItemCount; ++i) {
                const int k = d.PartsByLength[i];
                if (k < 1 || b.PartItemStock[k] != s)
                    continue;
                // Labels of skipped pages are counted too, so each label keeps the page and place
                // it has in a full print.
                ++n;
                const int g = b.PartItemGroup[k];
                const std::string pieceSize = LabelSize(nf, b.PartGrLth[g]);
                const std::string mark = d.PartGrMark[g];
                const bool wanted = pageWanted();
                if (wanted) {
                    lines[0] += taskName;
                    lines[1] +=
                        "Stock" + PadLeft(std::to_string(stockNumber), 5) + " " + FitLabelField(stockSize, w);
                    if (sheet <= 2)
                        lines[2] +=
                            "Piece" + PadLeft(std::to_string(k), 5) + " " + FitLabelField(pieceSize, w);
                    else
                        lines[2] += FitLabelField(pieceSize, h);
                    if (sheet <= 2)
                        lines[3] +=
                            "Lay#" + PadLeft(std::to_string(q), 4) + ", " + FitLabelField(mark, w + 1);
                    else if (sheet == 3)
                        lines[3] +=
                            PadLeft(std::to_string(b.PartGrQty[g]), 4) + "= " + FitLabelField(mark, h - 6);
                    else
                        lines[3] += FitLabelField(mark, h);

                    // The first label of a page writes the page top while its own text still waits
                    // in the buffers. The page number takes the first of the top lines, so the
                    // loop adds topLines - 1 empty ones.
                    if ((n - 1) % perPage == 0) {
                        if (printing)
                            line("Page " + std::to_string(page));
                        for (int t = 1; t < topLines; ++t)
                            emptyLine();
                        pageWritten = true;
                    }
                    if (n % 3 != 0) {
                        if (sheet == 1) {
                            for (auto& l : lines)
                                l += "  .  ";
                        } else {
                            lines[0] += "     ";
                            // The gaps shrink as the type of the lower lines grows. At 600 pixels
                            // per inch a label and its gap take 32 characters of height 100, 22 of
                            // height 147 or 16 of height 198; the products 3200, 3234 and 3168 are
                            // nearly equal, which keeps the columns together.
                            const std::string gap = sheet == 2 ? "     " : sheet == 3 ? "    " : "   ";
                            for (int j = 1; j < 4; ++j)
                                lines[std::size_t(j)] += gap;
                        }
                    }
                }
                if (n % 3 == 0 || n == labels) {
                    // The buffers are empty here when the whole row belongs to a page that is not
                    // wanted.
                    if (!lines[0].empty()) {
                        if (printing && sheet > 1)
                            emptyLine();
                        line(lines[0]);
                        if (sheet <= 2) {
                            line(lines[1]);
                            line(lines[2]);
                            line(lines[3]);
                        } else {
                            sink.setPixelHeight(Round(ppi / 2.0 * (sheet == 3 ? 0.49 : 0.66)) -
                                                input.fontSizeDec);
                            line(lines[2]);
                            line(lines[3]);
                            sink.setPixelHeight(fontHeight);
                        }
                        // The dotted line spans three labels of w + 11 and two gaps of 5, which is
                        // 3 * (w + 16) - 5, or 88 characters for w = 15.
                        if (sheet == 1)
                            line(std::string(std::size_t(3 * (w + 16) - 5), '.'));
                        else if (sheet <= 3)
                            emptyLine();
                    }
                    for (auto& l : lines)
                        l.clear();
                }
                // The form feed is only noted here and goes out with the next line written, so no
                // blank page follows the last label. A skipped page leaves pageWritten false and
                // asks for no feed.
                if (printing && n % perPage == 0) {
                    formFeedDue = pageWritten;
                    pageWritten = false;
                    ++page;
                }
            }
        }
    } catch (const TextWriteFailed&) {
        return false;
    }
    return true;
}
