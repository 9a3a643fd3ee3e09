/*
 * Keeps the stock and sample lists as tables of text cells and turns them into file bytes, change
 * stamps, printed lines and task rows. Row 0 holds the heads and filled rows run from 1 to
 * RowCount, so row number 0 can stand for not found. BlockOf gives the file, stamp and merge code
 * one description of a list's columns. The updating functions fit the table before they index it
 * and match rows on trimmed text, while stamping and merging compare parsed values.
 */
#include "workspace/core/StockLists.h"

#include "workspace/core/NumberText.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace {

// One accuracy per column, in column order. The stamp and the merge take column t as text instead
// of parsing it; a stock list has no such column, a sample list has its mark there.
struct ListBlock {
    std::array<int, 4> codes;
    int costCol, k, t;
};

ListBlock BlockOf(StockListKind kind, const NumberFormat& nf)
{
    if (kind == StockListKind::Stock)
        return {{nf.sizeAccuracy, 0, 0, nf.costAccuracy}, ListThirdCol, 3, NoCellColumn};
    return {{nf.sizeAccuracy, 0, 0, 0}, NoCellColumn, 2, ListThirdCol};
}

std::string Cell(const StockListData& list, int row, int col)
{
    if (row < 0 || row >= int(list.Rows.size()) || col >= int(list.Rows[row].size()))
        return {};
    return list.Rows[row][col];
}

std::string Trimmed(const CellRows& rows, int row, int col)
{
    if (row < 0 || row >= int(rows.size()) || col >= int(rows[row].size()))
        return {};
    return TrimBlanks(rows[row][col]);
}

// A whole number of a cell; blank or unreadable as 0.
int64_t WholeOf(const std::string& text)
{
    int value = 0;
    return ReadWholeNumber(TrimBlanks(text), value) ? value : 0;
}

// The first filled row whose trimmed size and trimmed column col equal the given texts; 0 when none.
int FindListRow(const StockListData& list, const std::string& size, int col, const std::string* third)
{
    // Texts are compared, so 100 and 100.0 are different sizes here. A null third matches on size
    // alone. The search starts at 1 to pass over the heads, which leaves 0 free for no match.
    for (int r = 1; r <= list.RowCount && r < int(list.Rows.size()); ++r)
        if (TrimBlanks(Cell(list, r, ListSizeCol)) == size &&
            (!third || TrimBlanks(Cell(list, r, col)) == *third))
            return r;
    return 0;
}

void AddListRow(StockListData& list, std::vector<std::string> cells)
{
    // The count goes up before the fit, since FitListRows sizes the table from it and the new row
    // must exist before it is assigned. With 5 filled rows the table grows from 8 to 9 rows and
    // the cells go into row 6.
    ++list.RowCount;
    FitListRows(list);
    cells.resize(ListColumns);
    list.Rows[list.RowCount] = std::move(cells);
}

void AddToQuantity(StockListData& list, int row, int64_t delta)
{
    list.Rows[row][ListQuantityCol] = std::to_string(WholeOf(list.Rows[row][ListQuantityCol]) + delta);
}

// Takes n off the quantity of the row matching size and third, or adds a row with quantity -n.
void WriteOff(StockListData& list, const std::string& size, const std::string& third, int64_t n)
{
    // n must be above 0, as a new row gets its quantity by putting a minus sign before the digits.
    // A later call with the same texts finds that row and lowers it further.
    if (int r = FindListRow(list, size, ListThirdCol, &third))
        AddToQuantity(list, r, -n);
    else
        AddListRow(list, {size, "-" + std::to_string(n), "", third});
}

// Text right-justified in width characters (UTF-8), never cut.
std::string RightIn(const std::string& text, int width)
{
    int chars = 0;
    // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so a two-byte
    // letter takes one place and the columns stay aligned.
    for (unsigned char c : text)
        chars += (c & 0xC0) != 0x80;
    return std::string(std::size_t(std::max(0, width - chars)), ' ') + text;
}

void AddText(std::string& out, const std::string& text)
{
    // The length in front keeps neighbouring texts apart: ab then c gives 2:ab1:c, while a then bc
    // gives 1:a2:bc. Without it different rows could get the same stamp.
    out += std::to_string(text.size());
    out += ':';
    out += text;
}

} // namespace

void FitListRows(StockListData& list)
{
    if (list.Rows.empty())
        list.Rows.emplace_back(ListColumns);
    // Room for the heads, the filled rows and two empty ones, but at least 6: 2 filled rows give
    // 6, 10 give 13. Rows past that are dropped, so RowCount must be right before the call.
    list.Rows.resize(std::size_t(std::max(6, list.RowCount + 1 + ListExtraRows)));
    for (auto& row : list.Rows)
        row.resize(ListColumns);
}

std::string StoredListComment(const std::string& comment)
{
    return CutMarkText(TrimBlanks(comment), ListCommentLimit);
}

std::string StockListFileBytes(StockListKind kind, const NumberFormat& nf, const StockListData& list)
{
    const ListBlock b = BlockOf(kind, nf);
    CellWriter file;
    WriteGridCells(file, nf, list.Rows, b.codes, b.k, b.t, list.RowCount);
    std::string text = ListCommentMark + StoredListComment(list.Comment);
    // Cells hold four characters, so the marker and a 5-byte comment, 15 bytes, are padded to 16
    // and written as 4 cells. The reader trims the padding again.
    text.resize((text.size() + 3) / 4 * 4, ' ');
    for (std::size_t i = 0; i < text.size(); i += 4) {
        std::string group = text.substr(i, 4);
        group.resize(PackedTextLength, ' ');
        file.write(PackCell(group, 0));
    }
    return file.bytes();
}

int32_t ReadStockListFile(std::string_view bytes, StockListKind kind, const NumberFormat& nf,
                          StockListData& list)
{
    const ListBlock b = BlockOf(kind, nf);
    CellReader file(bytes);
    int32_t errorSum = 0;
    // Copied out first, because the table is rebuilt from row 0 and the heads must survive both a
    // good read and a failed one.
    std::vector<std::string> heads = list.Rows.empty() ? std::vector<std::string>() : list.Rows[0];
    list.Rows.assign(1, heads);
    list.RowCount = ReadGridCells(file, nf, list.Rows, b.codes, 0, b.costCol, b.k, b.t, ListExtraRows,
                                  errorSum, ListRowLimit);
    list.Comment.clear();
    if (errorSum != 0) {
        list.Rows.assign(1, heads);
        list.RowCount = 0;
        FitListRows(list);
        return errorSum;
    }
    FitListRows(list);

    std::string text;
    int32_t cell = 0;
    // Running out of cells ends the loop without an error, so a file with a short comment or none
    // still loads.
    for (int i = 0; i < ListCommentCells && file.read(cell); ++i) {
        std::string group(PackedTextLength, ' ');
        UnpackCell(cell, group, 0);
        text += group.substr(0, 4);
    }
    text = TrimBlanks(text);
    std::string lower = text;
    // The marker is looked for in a lower-case copy, which accepts it in upper or lower case. The
    // conversion goes byte for byte, so the position found also holds in text, where the comment
    // keeps its own case.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    const std::size_t at = lower.find("<comments>");
    if (at != std::string::npos)
        list.Comment = " " + text.erase(at, 10);
    return 0;
}

std::string StockListStamp(StockListKind kind, const NumberFormat& nf, const StockListData& list)
{
    const ListBlock b = BlockOf(kind, nf);
    std::string out = (kind == StockListKind::Stock ? "S" : "M") + std::to_string(list.RowCount) + "|";
    for (int r = 1; r <= list.RowCount; ++r) {
        for (int c = 0; c < ListColumns; ++c) {
            const std::string text = TrimBlanks(Cell(list, r, c));
            int code = 0;
            // A cell that parses is stamped by value, so retyping the same value in another form
            // does not count as a change. The value depends on the accuracies of nf, so compare
            // only stamps made with the same ones.
            const int value = c == b.t ? 0 : ParseFixed(nf, text, b.codes[c], NoValue, code, false);
            if (c != b.t && ParsedOk(code))
                out += std::to_string(value) + ',';
            else
                AddText(out, text);
        }
        out += ';';
    }
    AddText(out, TrimBlanks(list.Comment));
    return out;
}

void MergeListRows(StockListKind kind, const NumberFormat& nf, StockListData& list)
{
    FitListRows(list);
    const ListBlock b = BlockOf(kind, nf);
    auto key = [&](int r) {
        std::string out;
        // Built like a stamp, from size and third column alone, so two sizes that read as the same
        // number match although their texts differ, unlike in FindListRow.
        for (int c : {ListSizeCol, ListThirdCol}) {
            const std::string text = TrimBlanks(Cell(list, r, c));
            int code = 0;
            const int value = c == b.t ? 0 : ParseFixed(nf, text, b.codes[c], NoValue, code, false);
            if (c != b.t && ParsedOk(code))
                out += std::to_string(value) + ',';
            else
                AddText(out, text);
        }
        return out;
    };
    auto add = [](std::string& into, const std::string& more) {
        // A blank addend changes nothing and a blank target takes over the other text, so two
        // blank cells stay blank instead of becoming 0. Otherwise both are added as whole numbers:
        // 4 and 3 give 7.
        if (TrimBlanks(more).empty())
            return;
        into = TrimBlanks(into).empty() ? TrimBlanks(more) : std::to_string(WholeOf(into) + WholeOf(more));
    };
    std::vector<std::vector<std::string>> kept;
    std::vector<std::string> keys;
    for (int r = 1; r <= list.RowCount; ++r) {
        const std::string k = key(r);
        const auto found = std::find(keys.begin(), keys.end(), k);
        if (found == keys.end()) {
            keys.push_back(k);
            kept.push_back(list.Rows[r]);
            continue;
        }
        std::vector<std::string>& into = kept[std::size_t(found - keys.begin())];
        add(into[ListQuantityCol], list.Rows[r][ListQuantityCol]);
        add(into[ListCopyCol], list.Rows[r][ListCopyCol]);
    }
    // The kept rows move up in their first order. RowCount drops after this loop, which still has
    // to clear the rows up to the old count: 5 rows with one repeat leave 4, and row 5 is emptied.
    for (int r = 1; r <= list.RowCount; ++r)
        list.Rows[r] =
            r <= int(kept.size()) ? kept[std::size_t(r - 1)] : std::vector<std::string>(ListColumns);
    list.RowCount = int(kept.size());
    FitListRows(list);
}

void WriteOffUsedStock(StockListData& list, const CellRows& taskStock, int taskRowCount)
{
    FitListRows(list);
    for (int r = 1; r <= taskRowCount; ++r) {
        const int64_t used = WholeOf(Trimmed(taskStock, r, 2));
        if (used > 0)
            WriteOff(list, Trimmed(taskStock, r, 0), Trimmed(taskStock, r, 3), used);
    }
}

void WriteOffProducedPieces(StockListData& list, const CellRows& taskPieces, int taskRowCount)
{
    FitListRows(list);
    for (int r = 1; r <= taskRowCount; ++r) {
        const int64_t quantity = WholeOf(Trimmed(taskPieces, r, 1));
        if (quantity <= 0)
            continue;
        // A blank Left reads as 0 and so counts the full quantity as produced; 10 with 3 left
        // gives 7.
        const int64_t produced = quantity - WholeOf(Trimmed(taskPieces, r, 2));
        if (produced > 0)
            WriteOff(list, Trimmed(taskPieces, r, 0), Trimmed(taskPieces, r, 3), produced);
    }
}

bool IsReusableOffcut(const NumberFormat& nf, const LayoutOffcut& layout, int minimum)
{
    int code = 0;
    const int offcut = ParseFixed(nf, layout.offcut, nf.sizeAccuracy, NoValue, code, false);
    // minimum is in the same scaled units as the parsed offcut: at accuracy 2, 150 stands for 1.5.
    // The test against 1 keeps out a zero offcut even when minimum is 0.
    return ParsedOk(code) && offcut >= minimum && offcut >= 1;
}

int ReturnReusableOffcuts(StockListData& list, const NumberFormat& nf,
                          const std::vector<LayoutOffcut>& layouts, int minimum)
{
    FitListRows(list);
    int returned = 0;
    for (const LayoutOffcut& layout : layouts) {
        if (!IsReusableOffcut(nf, layout, minimum))
            continue;
        ++returned;
        const std::string size = TrimBlanks(layout.offcut);
        const int64_t count = WholeOf(layout.multiplicity);
        // The cost is not compared, so the offcut goes to the first row of its size whatever that
        // row costs. The next layout with the same offcut text finds a row added here.
        if (int r = FindListRow(list, size, ListThirdCol, nullptr))
            AddToQuantity(list, r, count);
        else
            AddListRow(list, {size, std::to_string(count), "", "0"});
    }
    return returned;
}

ListCopyResult CopyListToTask(StockListKind kind, const StockListData& list, CellRows& task,
                              int& taskRowCount, int rowLimit)
{
    ListCopyResult result;
    auto fit = [&task, &taskRowCount] {
        task.resize(std::size_t(std::max(6, taskRowCount + 1 + ListExtraRows)));
        for (auto& row : task)
            row.resize(std::max<std::size_t>(row.size(), ListColumns));
    };
    fit();
    for (int r = 1; r <= list.RowCount; ++r) {
        const int64_t copy = WholeOf(Cell(list, r, ListCopyCol));
        if (copy <= 0)
            continue;
        ++result.copiedRows;
        const std::string size = TrimBlanks(Cell(list, r, ListSizeCol));
        const std::string third = TrimBlanks(Cell(list, r, ListThirdCol));
        int found = 0;
        // Rows added earlier in this call are searched too, so two list rows with equal texts end
        // up in one task row.
        for (int t = 1; t <= taskRowCount && !found; ++t)
            if (Trimmed(task, t, ListSizeCol) == size && Trimmed(task, t, ListThirdCol) == third)
                found = t;
        if (found) {
            std::string& quantity = task[std::size_t(found)][ListQuantityCol];
            const int64_t had = WholeOf(quantity);
            // Adding 5 to an unlimited stock of -1 would turn it into 4, so it is left alone. For
            // samples -1 is an ordinary number.
            if (!(kind == StockListKind::Stock && had == -1))
                quantity = std::to_string(had + copy);
        } else if (taskRowCount < rowLimit) {
            ++taskRowCount;
            fit();
            task[std::size_t(taskRowCount)] = {size, std::to_string(copy), "", third};
        } else {
            // A full task still takes amounts for rows it already has; a row that would be new is
            // turned away, yet still counts in copiedRows.
            result.notAdded.push_back(size);
        }
    }
    return result;
}

int PrintColumns(const StockListData& list, bool twoColumns)
{
    return twoColumns && list.RowCount >= 6 ? 2 : 1;
}

std::vector<PrintLine> StockListPrintLines(StockListKind kind, const StockListData& list,
                                           const std::string& fileName, const std::string& date,
                                           int markLengthQuads, bool twoColumns)
{
    const bool stock = kind == StockListKind::Stock;
    const std::string margin(5, ' ');
    const int columns = PrintColumns(list, twoColumns);
    // At least 8 characters for the mark, then four per quad: 3 quads give 12.
    const int w = markLengthQuads <= 2 ? 8 : 4 * markLengthQuads;
    std::vector<PrintLine> lines(3);
    lines.push_back({{margin}, {(stock ? "Stock list: " : "Sample list: ") + fileName, false, 12}});
    lines.push_back({{margin + "Comments:  " + TrimBlanks(list.Comment)}});
    const int dateIndent = stock ? (columns == 2 ? 62 : 40) : 2 * w + (columns == 2 ? 41 : 27);
    lines.push_back({{margin + std::string(std::size_t(dateIndent), ' ') + date}});
    lines.emplace_back();

    PrintLine heads{{margin}};
    for (int c = 0; c < columns; ++c) {
        if (stock)
            heads.push_back({"             Size       Cost   Avail ", true});
        else
            heads.push_back({(c > 0 ? std::string(5, ' ') : std::string()) +
                                 std::string(std::size_t(w - 4), ' ') + "Mark            Size   Plan",
                             true});
    }
    lines.push_back(heads);
    lines.emplace_back();

    std::string text = margin;
    for (int r = 1; r <= list.RowCount; ++r) {
        // A stock row takes 17 + 11 + 7 characters and two blanks, 37 in all. A sample row takes w
        // + 17 + 6, with five blanks before the second column to match its heading.
        const bool endsLine = r % columns == 0;
        if (stock)
            text += RightIn(TrimBlanks(Cell(list, r, ListSizeCol)), 17) +
                    RightIn(TrimBlanks(Cell(list, r, ListThirdCol)), 11) +
                    RightIn(TrimBlanks(Cell(list, r, ListQuantityCol)), 7) + "  ";
        else
            text += RightIn(TrimBlanks(Cell(list, r, ListThirdCol)), w) +
                    RightIn(TrimBlanks(Cell(list, r, ListSizeCol)), 17) +
                    RightIn(TrimBlanks(Cell(list, r, ListQuantityCol)), 6) + (endsLine ? "" : "     ");
        // With two columns a line is stored after an even row: 7 rows give three full lines, and
        // the seventh waits in text until after the loop. If the last row ended its line, text
        // holds just the margin by then.
        if (endsLine) {
            lines.push_back({{text}});
            text = margin;
        }
    }
    // The line in progress ends, then one empty line.
    lines.push_back({{text}});
    lines.emplace_back();
    return lines;
}

std::string WriteOffRepeatSuffix(int n)
{
    if (n <= 1)
        return "?";
    if (n == 2)
        return " (2-nd time)?";
    if (n == 3)
        return " (3-rd time)?";
    return " (" + std::to_string(n) + "-th time)?";
}
