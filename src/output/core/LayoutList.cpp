/*
 * Writes the cutting layouts as a text list, in fixed columns or separated by commas.
 * LayoutListFromResult builds the grid rows together with the separator that their pieces text
 * uses. PutLayoutList writes the heading and the numbers of each row, then hands the pieces cell
 * to PutPieces, which breaks it at the separators. WriteLayoutList does the same on a sink of its
 * own and turns a failed write into false.
 */
#include "output/core/LayoutList.h"

#include "workspace/core/NumberText.h"
#include "workspace/core/ResultsGrid.h"
#include "workspace/core/RunData.h"

#include <algorithm>

namespace {

// A last-stock layout "7L" becomes "-7" in a file.
std::string FileLayoutNumber(const std::string& cell)
{
    const auto l = cell.find('L');
    if (l == std::string::npos)
        return cell;
    return "-" + cell.substr(0, l) + cell.substr(l + 1);
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to)
{
    // An empty search text would match at every position. The search goes on behind the inserted
    // text, so a replacement that contains the searched text cannot loop.
    if (from.empty())
        return text;
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Writes the pieces text in chunks: each chunk ends before a separator (keeping its first
// character), is at most `width` long unless one piece is longer, and goes on a line of its own.
void PutPieces(TextLines& out, const std::string& cell, const std::string& separator, int width, int indent,
               const LayoutListOptions& options)
{
    const std::string t = TrimBlanks(cell);
    const int n = int(t.size());
    const int l = int(separator.size());
    auto separatorAt = [&](int j) { // 1-based position
        return l > 0 && j + l - 1 <= n && t.compare(std::size_t(j - 1), std::size_t(l), separator) == 0;
    };
    int p = 0;
    int end = 0;
    // p is the 0-based start of the chunk and end the index just behind its last piece. With four
    // blanks as separator, width 9 and form 0, "10    20    30" gives "10    20 " (end 8, next p
    // 12) and then "30". The body runs at least once, so an empty cell still ends the line that
    // the numbers began.
    do {
        end = -1;
        for (int j = p + 1;; ++j) {
            const bool pastEnd = j > n;
            const int span = j - 1 - p;
            if (pastEnd || separatorAt(j)) {
                // A piece longer than the width still ends its chunk at the next separator.
                if (span <= width || end < 0)
                    end = j - 1;
                // Forms 1 to 3 stop at the first separator, one piece to a chunk. Form 0 goes on
                // and remembers the last separator within the width.
                if ((options.form >= 1 && options.form <= 3) || span > width)
                    break;
            }
            if (pastEnd || (span >= width && end >= 0))
                break;
        }
        if (end < 0)
            end = n;
        std::string chunk = t.substr(std::size_t(p), std::size_t(std::min(end + 1, n) - p));
        if (options.comma)
            chunk = ReplaceAll(chunk, separator, ",");
        // In forms 0 and 1 the first chunk follows the numbers, so only later ones are indented.
        // Form 2 indents every chunk, form 3 none.
        if ((p > 0 && options.form <= 1) || options.form == 2)
            out.blanks(indent);
        out.text(chunk);
        out.end();
        p = end + l;
    } while (end < n);
}

} // namespace

int SizeAllowance(bool inchSizes, bool feetFormat)
{
    if (!inchSizes)
        return 1;
    return feetFormat ? 7 : 5;
}

void PutLayoutList(TextLines& out, const LayoutListInput& input, const LayoutListOptions& options)
{
    const bool printing = out.printing();
    const int e = SizeAllowance(input.inchSizes, input.feetFormat);
    // The sum of the field widths below: 4 + 4 + (e + 10) + (e + 9) + 3 is 2 * e + 30, with 11
    // more for the cost and 1 for the "#" of a file. A changed field width must be changed here
    // too, or continued pieces no longer stand under the first.
    const int indent = 2 * e + 30 + (options.costColumn ? 11 : 0) + (printing ? 0 : 1);
    const std::string c = options.comma ? "," : "";

    if (options.heading) {
        out.blanks(indent);
        out.style(TextStyle::Title);
        out.text("CUTTING LAYOUTS:");
        out.style(TextStyle::Body);
        out.end();
        out.style(TextStyle::Head);
        if (!printing)
            out.text(" ");
        // The heading texts end where the fields end: "Size" at 18 + e and "Offcut" at 27 + 2 * e,
        // not counting the "#".
        out.text("  No  Mult");
        out.blanks(e);
        out.text("    Size");
        out.blanks(e);
        out.text("   Offcut");
        if (options.costColumn)
            out.text("       Cost");
        out.end();
        out.style(TextStyle::Body);
        if (options.form > 0)
            out.emptyLine();
    }

    // For a printed list with decimals and no cost the indent is 32, which leaves 44 characters
    // for pieces.
    const int width = options.wrapping ? 76 - indent : 0;
    for (const auto& row : input.rows) {
        if (!printing)
            out.text("#" + c);
        const std::string number = printing ? row[0] : FileLayoutNumber(row[0]);
        if (options.comma) {
            out.text(number + ",");
            out.text(row[1] + ",");
            out.text(row[2] + ",");
            out.text(row[3] + ",");
            if (options.costColumn)
                out.text(row[5] + ",");
        } else {
            out.field(number, 4);
            out.field(row[1], 4);
            out.field(row[2], e + 10);
            out.field(row[3], e + 9);
            if (options.costColumn)
                out.field(row[5], 11);
            out.blanks(3);
        }
        if (options.form == 2 || options.form == 3)
            out.end();
        // Without wrapping the width exceeds the whole text, so form 0 keeps all pieces on one
        // line.
        const int pieceWidth = options.wrapping ? width : int(TrimBlanks(row[4]).size()) + 1;
        PutPieces(out, row[4], input.pieceSeparator, pieceWidth, indent, options);
        if (options.form >= 1 && options.form <= 3)
            out.emptyLine();
    }

    if (options.heading) {
        out.blanks(2 * e + 20);
        out.text("-- End of Cutting Layouts --");
        out.end();
    }
}

bool WriteLayoutList(TextSink& sink, const LayoutListInput& input, const LayoutListOptions& options)
{
    TextLines out(sink, sink.printing() ? "     " : "");
    try {
        PutLayoutList(out, input, options);
    } catch (const TextWriteFailed&) {
        return false;
    }
    return true;
}

LayoutListInput LayoutListFromResult(RunData& d, const NumberFormat& nf, ResultsGridOptions options,
                                     bool comma)
{
    // Set before both calls below, so that the rows and the separator come from the same form;
    // otherwise PutPieces would not find the piece limits. The options are a copy, and the
    // caller's stay unchanged.
    options.format.commaSeparated = comma;
    LayoutListInput input;
    input.rows = BuildResultsGrid(d, nf, options).rows;
    input.pieceSeparator = PieceSeparator(options.format);
    input.inchSizes = nf.sizeAccuracy < 0;
    input.feetFormat = nf.feetFormat;
    return input;
}
