/*
 * Builds a workbook of five sheets from the texts of the task report and saves it as an .xls or
 * HTML file. BuildResultWorkbook writes the heads and all cells through the small Sheet wrapper,
 * and only then calls Format, because rows and columns are taken from the area in use.
 * WriteResultWorkbook saves the workbook, turns a result other than success into a message and
 * closes it. Without a solution the same sheets are made, but the layout and sequence sheets hold
 * their heads alone.
 */
#include "output/core/ResultWorkbook.h"

#include "xls/model/Range.h"
#include "xls/model/RangeViews.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"
#include "xls/records/SST.h"

#include <cstdint>
#include <filesystem>
#include <initializer_list>

namespace {

// The values index SheetNames and the Sheet array, so all of them must keep the same order.
// SheetCount stays last, as it gives the array sizes.
enum SheetIndex { TaskSheet, PiecesSheet, StocksSheet, LayoutsSheet, SequenceSheet, SheetCount };

constexpr const char16_t* SheetNames[SheetCount] = {u"Task", u"Pieces", u"Stocks", u"Layouts", u"Sequence"};

constexpr std::int32_t HeadFill = 20;

// The Task sheet's last row: the program's name and version.
int TaskLastRow(bool withSolution)
{
    // FillTask writes 19 rows, and 8 more with the solution, which makes 27; one empty row follows
    // before this one. A row added there moves this number and the fixed rows 3, 4, 5 and 20 in
    // Format.
    return withSolution ? 29 : 21;
}

// Without the blanks and control characters at either end.
std::string Trimmed(const std::string& text)
{
    std::size_t first = 0, last = text.size();
    // The cast keeps bytes above 127, which occur in UTF-8 text. As signed chars they would be
    // negative and be cut off like blanks.
    while (first < last && static_cast<unsigned char>(text[first]) <= ' ')
        ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ')
        --last;
    return text.substr(first, last - first);
}

std::string YesNo(bool on)
{
    return on ? "Yes" : "No";
}

// An up-down's position, read as the control keeps it.
std::string UpDown(int position)
{
    // Only the low 16 bits count, with their sign: 65535 is shown as -1.
    return std::to_string(static_cast<std::int16_t>(position));
}

// Puts texts into one worksheet and reaches its cells by 1-based numbers. It keeps a reference
// only, so the workbook that owns the worksheet must outlive it.
class Sheet {
public:
    explicit Sheet(IXLSWorksheet& sheet) : sheet_(sheet) {}

    // Row and column 1-based.
    void Put(int row, int column, const std::string& text)
    {
        sheet_.Cells()->Item(row, column)->SetValue(Variant::fromUtf8(text));
    }

    IXLSRange Used() const
    {
        // The area is read anew on every call and grows with each cell written outside it. It is
        // an address such as "A1:D9"; one without a colon is a single cell, which then serves as
        // both corners.
        const std::string area = sheet_.UsedRange();
        const std::size_t colon = area.find(':');
        if (colon == std::string::npos)
            return sheet_.Range(area, area);
        return sheet_.Range(area.substr(0, colon), area.substr(colon + 1));
    }
    // Sheet row n across the used columns, sheet column n down the used rows.
    IXLSRange Row(int n) const { return Used()->Rows()->RowItem(n); }
    // n counts from the first used column and equals the sheet's column because A1 is filled on
    // every sheet. The same holds for Row.
    IXLSRange Column(int n) const { return Used()->Columns()->ColumnItem(n); }
    IXLSRange Cell(int row, int column) const { return sheet_.Cells()->Item(row, column); }

    void Widths(std::initializer_list<int> widths) const
    {
        // The widths go to the columns from 1 on, in the order given.
        int column = 0;
        for (int width : widths)
            Column(++column)->SetColumnWidth(Variant(width));
    }

private:
    IXLSWorksheet& sheet_;
};

void Bold(const IXLSRange& range, bool on)
{
    range->Font()->SetBold(on);
}

// Heads are filled and carry the automatic border colour.
void HeadLook(const IXLSRange& range)
{
    range->Interior()->SetColorIndex(HeadFill);
}

void HeadBorders(const IXLSRange& range)
{
    range->Borders()->SetColorIndex(xlColorAutomatic);
}

// The rows of the pieces or the stock table from sheet row 2: mark or cost, size, quantity and,
// with the solution, the used column. Returns the last row written (1 when there are none).
int FillTableRows(Sheet& s, const std::vector<std::array<std::string, 4>>& rows, bool withSolution)
{
    int row = 1;
    for (const auto& cells : rows) {
        ++row;
        // The mark or cost is the last cell of an input row but the first column of the sheet; the
        // other three move one column to the right.
        s.Put(row, 1, cells[3]);
        s.Put(row, 2, cells[0]);
        s.Put(row, 3, cells[1]);
        if (withSolution)
            s.Put(row, 4, cells[2]);
    }
    return row;
}

void FillPieces(Sheet& s, const TaskReportInput& in, bool withSolution)
{
    const int row = FillTableRows(s, in.pieces, withSolution);
    // With n pieces the last one is in row n + 1, the label in row n + 2 and the figures in row n
    // + 3. Format relies on n + 2 for the label.
    s.Put(row + 1, 1, " Totals:");
    s.Put(row + 2, 2, in.pieceSizeTotal);
    s.Put(row + 2, 3, in.pieceQuantityTotal);
    if (withSolution)
        s.Put(row + 2, 4, in.pieceLeftTotal);
}

void FillStock(Sheet& s, const TaskReportInput& in, bool withSolution)
{
    const int row = FillTableRows(s, in.stock, withSolution);
    s.Put(row + 1, 1, " Totals:");
    s.Put(row + 2, 1, in.stockCostTotal);
    s.Put(row + 2, 2, in.stockSizeTotal);
    s.Put(row + 2, 3, in.stockMaxTotal);
    if (withSolution)
        s.Put(row + 2, 4, in.stockUsedTotal);
}

void FillRange(Sheet& s, const TaskReportInput& in, bool withSolution)
{
    const char* labels[] = {"Maximum", "Increment", "Mimimum"};
    for (int r = 0; r < 3; ++r) {
        s.Put(r + 2, 1, labels[r]);
        // Column 2 stays empty in rows 2 to 4, since its head is the quantity and a range limit
        // has only a size and a cost.
        s.Put(r + 2, 3, in.range[std::size_t(r)][0]);
        s.Put(r + 2, 4, in.range[std::size_t(r)][1]);
    }
    if (!withSolution)
        return;
    const char* resultLabels[] = {"USE:   ", "Totals:"};
    for (int r = 0; r < 2; ++r) {
        // Row 5 stays empty between the range and its results, which take rows 6 and 7. Format
        // aligns the cell in row 6 by that fixed number.
        s.Put(r + 6, 1, resultLabels[r]);
        for (int c = 0; c < 3; ++c)
            s.Put(r + 6, c + 2, in.rangeResult[std::size_t(r)][std::size_t(c)]);
    }
}

void FillTask(Sheet& s, const ResultWorkbookInput& input, bool withSolution)
{
    const TaskReportInput& in = input.task;
    // The order of these rows is fixed by Format: rows 3 and 4 are set plain, and the settings
    // title must be row 5.
    const std::string rows[][2] = {
        {"Date: ", " " + input.date + ",  " + input.time},
        {"Task: ", " " + Trimmed(in.title)},
        {"File name: ", " " + in.taskFileName},
        {"Comments: ", " " + Trimmed(in.comment)},
        {"SETTINGS:  ", " "},
        {"Cost Optim. Mode: ", " " + YesNo(in.costOptim)},
        {"Ignore Last Stock: ", " " + YesNo(in.ignoreLast)},
        {"Optim. Intensity: ", " " + std::to_string(in.intensity)},
        {"Lower Layout Number: ", " " + std::to_string(in.lowerLayouts)},
        {"Shorter/Longer Stocks: ", " " + std::to_string(in.shorterLonger)},
        {"Max. Different Stocks: ", " " + UpDown(in.stockTypes)},
        {"Max. Different Pieces: ", " " + UpDown(in.pieceKinds)},
        {"Max. Pieces in Layout: ", " " + UpDown(in.maxPieces)},
        {"Stock/Cut Bundle: ", " " + UpDown(in.bundle)},
        {"Min. Reusable Length: ", " " + in.reusableLength},
        {"Offcut Reusability: ", " " + UpDown(in.reusability)},
        {"Saw Blade Thickness: ", " " + in.bladeThickness},
        {"Gripping / End zone: ", " " + in.endZoneLength},
        {"Non usable End zone: ", " " + YesNo(in.endZone)},
    };
    int row = 0;
    for (const auto& [label, value] : rows) {
        s.Put(++row, 1, label);
        s.Put(row, 2, value);
    }
    if (withSolution) {
        // These rows follow directly, so the title of the solution is in row 20, where Format
        // expects it.
        const std::string solution[][2] = {
            {"SOLUTION:  ",
             in.ignoreLast ? " Used Stock totals (without Last Stock, if any)" : " Used Stock totals"},
            {"Total Utilization: ", " " + in.utilization},
            {"Total Waste: ", " " + in.totalWaste},
            {"Total Length: ", " " + in.totalLength},
            {"Total Cost: ", " " + in.totalCost},
            {"Max. Offcut: ", " " + in.maxOffcut},
            {"Different Layout Saw Cuts: ", " " + std::to_string(in.cuts)},
            {in.ignoreLast ? "Different Layouts (incl. Last Stock): " : "Different Layouts: ",
             " " + std::to_string(in.layouts)},
        };
        for (const auto& [label, value] : solution) {
            s.Put(++row, 1, label);
            s.Put(row, 2, value);
        }
    }
    s.Put(TaskLastRow(withSolution), 1, input.title + " " + input.version + "  ");
}

// Sets the look of the filled sheets, from the general to the particular: a later call overrides
// an earlier one on the cells they share. Moving a call for a whole sheet behind one for a single
// row or column would undo the latter.
void Format(Sheet (&s)[SheetCount], const TaskReportInput& in, bool withSolution)
{
    Sheet& task = s[TaskSheet];
    Sheet& pieces = s[PiecesSheet];
    Sheet& stocks = s[StocksSheet];
    Sheet& layouts = s[LayoutsSheet];
    Sheet& sequence = s[SequenceSheet];
    Sheet* tables[] = {&pieces, &stocks, &layouts, &sequence};
    const int n = int(in.pieces.size());
    const int m = int(in.stock.size());
    const int last = TaskLastRow(withSolution);

    // Bold data, plain heads and labels.
    Bold(task.Column(2), true);
    // The whole area becomes bold first, then the heads are set back to plain.
    for (Sheet* t : tables)
        Bold(t->Used(), true);
    for (Sheet* t : tables)
        Bold(t->Row(1), false);
    if (in.rangeMode)
        Bold(stocks.Column(1), false);
    // Undoes the bold of column 2 for the file name, the comments, the solution title and the
    // program line.
    for (int row : {3, 4, 20, last})
        Bold(task.Row(row), false);
    task.Row(last)->Font()->SetItalic(true);
    task.Row(last)->Font()->SetSize(8);
    Bold(pieces.Row(n + 2), false);
    Bold(stocks.Row(m + 2), false);

    // Filled heads with the automatic border colour.
    HeadLook(task.Column(1));
    // On these sheets the heads are the first row, while the task sheet has its labels down column
    // 1.
    for (Sheet* t : tables)
        HeadLook(t->Row(1));
    HeadBorders(task.Column(1));
    for (Sheet* t : tables)
        HeadBorders(t->Row(1));

    // Alignments.
    task.Column(1)->SetHorizontalAlignment(xlAlignRight);
    task.Column(2)->SetHorizontalAlignment(xlAlignLeft);
    for (Sheet* t : tables)
        t->Used()->SetHorizontalAlignment(xlAlignRight);
    // Rows 5 and 20 hold the titles of the settings and the solution, which stand out at the left
    // from the labels aligned to the right.
    task.Row(5)->SetHorizontalAlignment(xlAlignLeft);
    task.Row(20)->SetHorizontalAlignment(xlAlignLeft);
    pieces.Row(n + 2)->SetHorizontalAlignment(xlAlignLeft);
    stocks.Row(m + 2)->SetHorizontalAlignment(xlAlignLeft);
    // The offcut and cost columns are centred and the pieces start at the left, heads included.
    // This has to follow the alignment of the whole sheet above.
    layouts.Column(4)->SetHorizontalAlignment(xlAlignCenter);
    layouts.Column(5)->SetHorizontalAlignment(xlAlignCenter);
    layouts.Column(6)->SetHorizontalAlignment(xlAlignLeft);

    // With a range the first stock column holds labels instead of costs, so it looks like a head;
    // its two titles, in rows 1 and 6, go to the left.
    if (in.rangeMode) {
        HeadLook(stocks.Column(1));
        HeadBorders(stocks.Column(1));
        stocks.Cell(1, 1)->SetHorizontalAlignment(xlAlignLeft);
        stocks.Cell(6, 1)->SetHorizontalAlignment(xlAlignLeft);
    }

    task.Widths({32, 100});
    pieces.Widths({20, 20, 10, 10});
    // Size and cost are columns 3 and 4 with a range but 2 and 1 without, so the wide columns
    // change sides.
    if (in.rangeMode)
        stocks.Widths({10, 10, 20, 20});
    else
        stocks.Widths({20, 20, 10, 10});
    layouts.Widths({8, 8, 14, 12, 12, 100});
    sequence.Widths({10, 20});
}

} // namespace

// The caller owns the returned workbook. The Sheet objects refer to its worksheets and are gone
// when the function returns.
std::unique_ptr<TXLSWorkbook> BuildResultWorkbook(const ResultWorkbookInput& input, bool withSolution)
{
    const TaskReportInput& in = input.task;
    auto workbook = std::make_unique<TXLSWorkbook>();
    IXLSWorksheet* added[SheetCount] = {};
    for (int i = 0; i < SheetCount; ++i) {
        added[i] = workbook->Worksheets().Add();
        added[i]->SetName(SheetNames[i]);
    }
    // Each element is written out because Sheet holds a reference and has no default constructor.
    Sheet s[SheetCount] = {Sheet(*added[0]), Sheet(*added[1]), Sheet(*added[2]), Sheet(*added[3]),
                           Sheet(*added[4])};

    // Heads first, then the tables, the Task sheet last.
    const char* pieceHeads[] = {"Piece Mark ", "Piece Size ", "Piece Q'ty ", "Left Q'ty "};
    const char* stockHeads[] = {"Stock Cost ", "Stock Size ", "Max Q'ty ", "Use Q'ty "};
    const char* rangeHeads[] = {"RANGE:   ", "Q'ty ", "Stock Size ", "Stock Cost "};
    const char* layoutHeads[] = {"Lay No ", "Mult ",      "Stock Size ",
                                 "Offcut",  "Stock Cost", "  Pieces to cut out"};
    const char* sequenceHeads[] = {"Lay# ", "Piece Size "};
    for (int c = 0; c < 4; ++c)
        s[PiecesSheet].Put(1, c + 1, pieceHeads[c]);
    for (int c = 0; c < 4; ++c)
        s[StocksSheet].Put(1, c + 1, in.rangeMode ? rangeHeads[c] : stockHeads[c]);
    for (int c = 0; c < 6; ++c)
        s[LayoutsSheet].Put(1, c + 1, layoutHeads[c]);
    for (int c = 0; c < 2; ++c)
        s[SequenceSheet].Put(1, c + 1, sequenceHeads[c]);

    FillPieces(s[PiecesSheet], in, withSolution);
    if (in.rangeMode)
        FillRange(s[StocksSheet], in, withSolution);
    else
        FillStock(s[StocksSheet], in, withSolution);
    if (withSolution) {
        int row = 1;
        for (const auto& layout : in.layoutList.rows) {
            ++row;
            // Number, multiplier, size, offcut, cost, then the pieces.
            for (int c : {0, 1, 2, 3})
                s[LayoutsSheet].Put(row, c + 1, layout[std::size_t(c)]);
            s[LayoutsSheet].Put(row, 5, layout[5]);
            s[LayoutsSheet].Put(row, 6, layout[4]);
        }
    }
    // The sequence is written only when stacking is on and there is a solution; its rows begin
    // below the head, at row 2.
    if (withSolution && in.stackSequenceOn) {
        int row = 1;
        for (const auto& [layout, size] : in.sequence) {
            ++row;
            s[SequenceSheet].Put(row, 1, layout);
            s[SequenceSheet].Put(row, 2, size);
        }
    }
    FillTask(s[TaskSheet], input, withSolution);

    // Must stay behind the last Put: a row or column taken earlier would end at the area used so
    // far, and cells added later would miss the look.
    Format(s, in, withSolution);
    return workbook;
}

namespace {

// "1 text", "2 texts".
std::string Counted(int count, const char* noun)
{
    // Adds a plain "s" for any count but 1, so 0 gives "0 texts"; it suits only nouns with a
    // regular plural.
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// What a save left out of an .xls file, a line for each kind.
std::string LeftOutText(const TXLSLeftOut& leftOut)
{
    // Each kind with a count above 0 starts a new line with "\r", and one full stop ends the
    // whole. One formula alone adds "1 formula written as its value".
    std::string text = "MS Excel file written without what it cannot hold:";
    if (leftOut.texts > 0)
        text += "\r" + Counted(leftOut.texts, "text") + " cut to the " +
                std::to_string(cellTextMaxChars) + " characters a cell holds";
    if (leftOut.formulas > 0)
        text += "\r" + Counted(leftOut.formulas, "formula") + " written as " +
                (leftOut.formulas == 1 ? "its value" : "their values");
    if (leftOut.records > 0)
        text += "\r" + Counted(leftOut.records, "record") + " too long for the file left out";
    return text + ".";
}

} // namespace

int WriteResultWorkbook(const ResultWorkbookInput& input, bool withSolution, bool html,
                        const std::string& fileName, ResultWorkbookMessage* message)
{
    std::unique_ptr<TXLSWorkbook> workbook = BuildResultWorkbook(input, withSolution);
    const std::filesystem::path name(fileName);
    const int result = html ? workbook->SaveAsType(name, xlsSaveHTML) : workbook->SaveAs(name);
    // On success the message is left as the caller passed it, so the result must be looked at
    // first. A null message is allowed and only drops the text.
    if (message && result != xlsOK) {
        // Left out records still mean that a file was written, so the text then lists the losses;
        // any other result gives the write error.
        message->written = result == xlsRecordsLeftOut;
        message->text = message->written ? LeftOutText(workbook->LastSaveLeftOut()) : ResultWorkbookWriteError(html);
    }
    // Closed only after the message is made, since that reads what the last save left out from the
    // workbook.
    workbook->Close();
    return result;
}

const char* ResultWorkbookWriteError(bool html)
{
    return html ? "HTML file write error,\rthe file may be in use."
                : "MS Excel file write error,\rthe file may be in use.";
}
