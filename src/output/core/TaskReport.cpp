/*
 * Lays out the task, and its solution when there is one, as a report in fixed-width text columns.
 * The column widths are worked out once from the size format and the mark length, then handed to
 * the sections that print tables, so heads, rows and totals must add up to the same widths.
 * Sections run in a fixed order and write through one TextLines object, whose current style and
 * unfinished line carry over from one helper to the next. A failed write leaves all of them by
 * exception and turns into a false result.
 */
#include "output/core/TaskReport.h"

#include <string_view>

namespace {

// Character counts. The defaults suit decimal sizes; ReportWidths widens the size columns for
// inches and narrows the gaps to make up for it.
struct Widths {
    int m = 8;  // mark
    int z = 1;  // size allowance of the pieces section
    int k = 1;  // size allowance from the stock section on
    int gp = 5; // gap between piece columns
    int gs = 5; // gap between stock columns
};

Widths ReportWidths(const TaskReportInput& in)
{
    Widths w;
    // The mark column is either exactly 8 or at least 12 wide, so the tests for m == 8 below mean
    // "no long marks".
    w.m = in.markLengthQuads >= 3 ? 4 * in.markLengthQuads : 8;
    if (in.inchSizes) {
        w.z = in.feetFormat ? 7 : 5;
        // Feet sizes beside long marks give up one character in the pieces section, so 6 stands
        // for just this case.
        if (w.z == 7 && w.m > 8)
            w.z = 6;
    }
    // The stock section has no mark column, so the 6 goes back to 7 there.
    w.k = w.z == 6 ? 7 : w.z;
    // Two piece columns take 2 * (z + 22 + m) + gp characters: 67 for decimals with short marks (z
    // 1, m 8, gp 5), and 82 for feet with marks of 12 (z 6, gp 2).
    if (w.z < 4)
        w.gp = 5;
    else if (w.z <= 5)
        w.gp = w.m == 8 ? 5 : 3;
    else
        w.gp = w.m == 8 ? 4 : 2;
    w.gs = w.z < 4 ? 5 : w.z <= 5 ? 4 : 2;
    return w;
}

// Only the title itself is in the title style; what the caller adds on the same line is body text.
void Title(TextLines& out, std::string_view title)
{
    out.style(TextStyle::Title);
    out.text(title);
    out.style(TextStyle::Body);
}

// Leaves the head style on, so the caller must switch back to Body after its head row.
void Head(TextLines& out)
{
    out.style(TextStyle::Head);
}

// The used count of a row, blank before a solution.
void UsedField(TextLines& out, const std::string& used, bool solution)
{
    // The blanks keep the row at full width, otherwise the column to its right would move.
    if (solution)
        out.field(used, 6);
    else
        out.blanks(6);
}

// Writes rows side by side, `columns` to a line, and pads a short last line to the last column.
template <class WriteRow>
void SideBySide(TextLines& out, int rows, int columns, int gap, int pitch, WriteRow writeRow)
{
    for (int r = 1; r <= rows; ++r) {
        writeRow(r - 1);
        if (r % columns == 0)
            out.end();
        else
            out.blanks(gap);
    }
    // Leaves the line open at the start of the last column, where the caller puts its rule. With 2
    // columns, 6 rows end on a full line and need one pitch of blanks; 7 rows end with the gap
    // already written, so the shift is 0 and the rule stands beside the last row. This works only
    // if pitch is the row width plus the gap.
    const int shift = (columns - 1 - rows % columns) * pitch;
    if (shift > 0)
        out.blanks(shift);
}

void Pieces(TextLines& out, const TaskReportInput& in, const Widths& w, bool solution, int form)
{
    Title(out, "Pieces to cut out");
    out.text(" (" + in.sampleFileName + "):");
    out.end();
    out.emptyLine();

    const int rows = int(in.pieces.size());
    const int columns = form > 0 ? 1 : rows >= 6 ? 2 : 1;
    // The 22 is 10 for the size, 6 for the quantity and 6 for the left count, matching the fields
    // written per row below.
    const int pitch = w.z + 22 + w.m + w.gp;
    Head(out);
    for (int c = 0; c < columns; ++c) {
        if (c > 0)
            out.blanks(w.gp);
        out.blanks(w.m - 4);
        out.text("Mark");
        out.blanks(w.z);
        out.text("      Size  Q'ty  Left");
    }
    out.style(TextStyle::Body);
    out.end();
    // The mark is element 3 of a row but is printed first.
    SideBySide(out, rows, columns, w.gp, pitch, [&](int r) {
        const auto& row = in.pieces[std::size_t(r)];
        out.field(row[3], w.m);
        out.field(row[0], w.z + 10);
        out.field(row[1], 6);
        UsedField(out, row[2], solution);
    });
    out.text(std::string(std::size_t(w.z + 22 + w.m), '_'));
    out.end();
    // Puts "Totals:", 7 characters, right-aligned under the marks of the last column. The count
    // cannot go negative because m is at least 8.
    out.blanks((columns - 1) * pitch + w.m - 7);
    out.text("Totals:");
    out.field(in.pieceSizeTotal, w.z + 10);
    out.field(in.pieceQuantityTotal, 6);
    // Nothing follows on this line, so the total is left out without blanks in its place.
    if (solution)
        out.field(in.pieceLeftTotal, 6);
    out.end();
    if (columns == 1)
        out.emptyLine();
}

void Stock(TextLines& out, const TaskReportInput& in, const Widths& w, bool solution, int form)
{
    Title(out, "Stock material to use");
    out.text(in.rangeMode ? ":" : " (" + in.stockFileName + "):");
    out.end();
    out.emptyLine();

    const int k = w.k;
    // Range mode prints its own small table and returns before the stock list. Label and quantity
    // take 14 characters in each kind of row: 8 + 6 in the head and the results, 7 + 7 in the
    // three limits.
    if (in.rangeMode) {
        Head(out);
        out.text("  RANGE:");
        out.text("  Q'ty");
        out.blanks(k);
        out.text("      Size");
        out.text("       Cost");
        out.style(TextStyle::Body);
        out.end();
        const char* labels[3] = {"Maximum", "Increm.", "Mimimum"};
        for (int r = 0; r < 3; ++r) {
            out.text(labels[r]);
            out.blanks(7);
            out.field(in.range[std::size_t(r)][0], k + 10);
            out.field(in.range[std::size_t(r)][1], 11);
            out.end();
        }
        if (solution) {
            const char* resultLabels[2] = {"    USE:", " Totals:"};
            for (int r = 0; r < 2; ++r) {
                const auto& row = in.rangeResult[std::size_t(r)];
                out.text(resultLabels[r]);
                out.field(row[0], 6);
                out.field(row[1], k + 10);
                out.field(row[2], 11);
                out.end();
            }
        }
        return;
    }

    const int rows = int(in.stock.size());
    const int columns = form > 0 ? 1 : rows >= 4 ? 2 : 1;
    // The 33 is 10 for the size, 11 for the cost and 6 each for the maximum and the used count.
    const int pitch = k + 33 + w.gs;
    Head(out);
    for (int c = 0; c < columns; ++c) {
        if (c > 0)
            out.blanks(w.gs);
        out.blanks(k);
        out.text("      Size");
        out.text("       Cost   Max   Use");
    }
    out.style(TextStyle::Body);
    out.end();
    SideBySide(out, rows, columns, w.gs, pitch, [&](int r) {
        const auto& row = in.stock[std::size_t(r)];
        out.field(row[0], k + 10);
        out.field(row[3], 11);
        out.field(row[1], 6);
        UsedField(out, row[2], solution);
    });
    out.text(std::string(std::size_t(k + 33), '_'));
    out.end();
    // The label fits only in the space left of the last column, so a single column goes without
    // it. For decimals the pitch is 39, which gives 32 blanks and then the 7 characters.
    if (columns > 1) {
        out.blanks((columns - 1) * pitch - 7);
        out.text("Totals:");
    }
    out.field(in.stockSizeTotal, k + 10);
    out.field(in.stockCostTotal, 11);
    out.field(in.stockMaxTotal, 6);
    if (solution)
        out.field(in.stockUsedTotal, 6);
    out.end();
}

// Label and value (w), twice: "   Label:    value    Other label:    value".
struct Labelled {
    // A view that does not own its text; the callers pass string literals, which outlive the call.
    std::string_view label;
    std::string value;
    // Width of the value alone. Callers choose it so that label and value together give the same
    // sum in each row: 27 on the left and 39 on the right in the settings, 31 and 33 in the
    // solution. A changed label therefore needs a changed width.
    int width;
};

void Pair(TextLines& out, const Labelled& first, int gap, const Labelled& second)
{
    out.blanks(3);
    out.text(first.label);
    out.field(first.value, first.width);
    out.blanks(gap);
    out.text(second.label);
    out.field(second.value, second.width);
}

void Settings(TextLines& out, const TaskReportInput& in)
{
    out.emptyLine();
    Title(out, "SETTINGS:");
    out.text("  Optim.Intensity:");
    out.field(in.intensity, 3);
    out.blanks(4);
    // Both texts are 18 characters long, so what follows starts at the same place.
    out.text(in.costOptim ? "Cost Optim.Mode   " : "Waste Optim.Mode  ");
    if (in.ignoreLast)
        out.text("&   Ignore Last Stock");
    out.end();

    using std::to_string;
    Pair(out, {"Lower Layout Number:", to_string(in.lowerLayouts), 7}, 4,
         {"Max.Different Stocks/Pieces:", to_string(in.stockTypes), 6});
    out.text(" /");
    out.field(in.pieceKinds, 3);
    out.end();

    // Without a percentage the length field is 6 wider, which is what " /", the 3-wide number and
    // "%" take up, so the line ends at the same column either way.
    if (in.reusability == 0) {
        Pair(out, {"Shorter/Longer Stocks:", to_string(in.shorterLonger), 5}, 4,
             {"Min.Reusable Length:", in.reusableLength, 19});
    } else {
        Pair(out, {"Shorter/Longer Stocks:", to_string(in.shorterLonger), 5}, 4,
             {"Min.Reusable Length:", in.reusableLength, 13});
        out.text(" /");
        out.field(in.reusability, 3);
        out.text("%");
    }
    out.end();

    Pair(out, {"Max.Pieces in Layout:", to_string(in.maxPieces), 6}, 4,
         {"Saw Blade Thickness:", in.bladeThickness, 19});
    out.end();

    const Labelled endZone = in.endZone ? Labelled{"End-zone (non-usable):", in.endZoneLength, 17}
                                        : Labelled{"Gripping (usable):", in.endZoneLength, 21};
    Pair(out, {"Stock/Cut Bundle:", to_string(in.bundle), 10}, 4, endZone);
    out.end();
    out.emptyLine();
}

void Solution(TextLines& out, const TaskReportInput& in, int form)
{
    Title(out, "SOLUTION:");
    out.text(" Used Stock totals");
    if (in.ignoreLast) {
        out.text(" (without Last Stock):");
    } else {
        out.text(":");
        // The colon and 21 blanks are as long as the other text, 22 characters, which keeps the
        // utilization in place.
        out.blanks(21);
    }
    out.text("   Utilization:");
    std::string utilization = in.utilization;
    // Only the first blank is removed, so "87.5 %" becomes "87.5%".
    if (const auto blank = utilization.find(' '); blank != std::string::npos)
        utilization.erase(blank, 1);
    out.field(utilization, 9);
    out.end();

    Pair(out, {"Total Length:", in.totalLength, 18}, 6, {"Max.Offcut:", in.maxOffcut, 22});
    out.end();
    Pair(out, {"Total Waste:", in.totalWaste, 19}, 6,
         {"Different Layout Saw Cuts:", std::to_string(in.cuts), 7});
    out.end();
    Pair(out, {"Total Cost:", in.totalCost, 20}, 6,
         {"Diff.Layouts (incl. Last):", std::to_string(in.layouts), 7});
    out.end();
    out.emptyLine();

    LayoutListOptions options;
    options.heading = true;
    options.costColumn = in.costColumn;
    options.form = form;
    options.wrapping = out.printing();
    // A copy, because the input is const and the list must follow the report's own size format,
    // whatever its own flags say.
    LayoutListInput list = in.layoutList;
    list.inchSizes = in.inchSizes;
    list.feetFormat = in.feetFormat;
    PutLayoutList(out, list, options);
}

void Sequence(TextLines& out, const TaskReportInput& in, const Widths& w, int form)
{
    out.emptyLine();
    Title(out, "PIECE COMPLETING SEQUENCE");
    out.text(" (Max.Stacking Bins: " + std::to_string(in.stackingBins) +
             ", Ignore Piece Q'ty: " + std::to_string(in.ignorePieceQuantity) + "):");
    out.end();
    out.emptyLine();

    const int n = int(in.sequence.size());
    // Up to 4 entries take one column, 5 to 8 take two and more take three, unless form asks for a
    // single column.
    const int columns = form > 0 || n <= 4 ? 1 : n <= 8 ? 2 : 3;
    Head(out);
    for (int c = 0; c < columns; ++c) {
        if (c > 0)
            out.blanks(w.gp);
        out.text("Lay#");
        out.blanks(w.k);
        out.text("  Piece Size");
    }
    out.style(TextStyle::Body);
    out.end();
    for (int e = 1; e <= n; ++e) {
        out.field(in.sequence[std::size_t(e - 1)].first, 6);
        out.field(in.sequence[std::size_t(e - 1)].second, w.k + 12);
        if (e % columns == 0)
            out.end();
        else
            out.blanks(w.gp);
    }
    // Closes a line that the loop left open, as after 5 entries in two columns; a full last line
    // has already been ended.
    if (n % columns > 0)
        out.end();
    out.blanks(2 * w.k + 15);
    out.text("-- End of Piece Completing Sequence --");
    out.end();
}

} // namespace

bool WriteTaskReport(TextSink& sink, const TaskReportInput& in, bool solution, int form)
{
    const bool printing = sink.printing();
    // Only a printing sink gets the five-blank prefix and, below, three extra line ends at the
    // top.
    TextLines out(sink, printing ? "     " : "");
    const Widths w = ReportWidths(in);
    try {
        if (printing) {
            out.style(TextStyle::Body);
            out.pointSize(10);
            out.end();
            out.end();
            out.end();
        }
        out.text(in.dateTime + ",  ");
        out.pointSize(12);
        out.text("TASK: " + in.title);
        out.pointSize(10);
        out.end();
        out.text("File name: " + in.taskFileName);
        out.end();
        out.text("Comments:  " + in.comment);
        out.end();
        out.emptyLine();

        Pieces(out, in, w, solution, form);
        Stock(out, in, w, solution, form);
        Settings(out, in);
        if (solution)
            Solution(out, in, form);
        // The sequence needs both a solution and its own switch.
        if (solution && in.stackSequenceOn)
            Sequence(out, in, w, form);

        out.emptyLine();
        out.style(TextStyle::Closing);
        out.pointSize(6);
        out.text(std::string("*** ") + ApplicationTitle + " 3.11 ***");
        // Style and size are set back before the last line ends, so the output does not finish in
        // the small closing type.
        out.style(TextStyle::Body);
        out.pointSize(10);
        out.end();
    } catch (const TextWriteFailed&) {
        // The section helpers return nothing and rely on this catch; lines written before the
        // failure are not taken back.
        return false;
    }
    return true;
}
