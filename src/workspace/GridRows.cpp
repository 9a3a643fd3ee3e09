/*
 * Edits the list tables kept in a StringGrid, from single cell tests up to the key handling that
 * ties them together. Most row operations take the caller's count by reference and the highest
 * column to touch, and rely on empty rows standing below the filled ones, which FitRows provides.
 * TableKeyDown turns keys into calls of InsertGridRow and DeleteGridRow, with cell checks and
 * redrawing left to the owner's callbacks. The cell checks read the text, have it validated, write
 * it back and report through ShowRefusal. Sorting and merging first read their keys into vectors,
 * so the grid is changed only after the reading is done.
 */
#include "workspace/GridRows.h"

#include "toolkit/StringGrid.h"
#include "workspace/Messages.h"

#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>
#include <vector>

using toolkit::mbOK;
using toolkit::mbOKCancel;
using toolkit::mrOk;

namespace {

std::string Trimmed(const StringGrid& grid, int col, int row)
{
    return TrimBlanks(grid.cellText(col, row));
}

// Columns above last keep their content, so an owner can hold data there that does not travel with
// the row.
void CopyRow(StringGrid& grid, int last, int from, int to)
{
    for (int c = 0; c <= last; ++c)
        grid.setCell(c, to, grid.cell(c, from));
}

void BlankRow(StringGrid& grid, int last, int row)
{
    for (int c = 0; c <= last; ++c)
        grid.setCell(c, row, QString());
}

// The 3 is the head row plus two empty rows: count 5 gives 8 rows, with rows 6 and 7 empty.
// DeleteGridRow reads the row after the last filled one and InsertGridRow writes to it, so this
// reserve must stay.
void FitRows(StringGrid& grid, int count)
{
    grid.setRows(std::max(MinGridRows, count + 3));
}

// Callers go by the returned flag, not by value, to tell whether the cell read.
bool ReadFixed(const NumberFormat& nf, const StringGrid& grid, int col, int row, int accuracy, bool lenient,
               int& value)
{
    int code = ParseEmpty;
    value = ParseFixed(nf, grid.cellText(col, row), accuracy, NoValue, code, lenient);
    return ParsedOk(code);
}

void PointAt(StringGrid& grid, int col, int row)
{
    grid.moveTo(col, row);
    grid.endEdit();
    ScrollRowIntoView(grid);
}

void SortWarning(StringGrid& grid, int col, int row)
{
    PointAt(grid, col, row);
    ShowMessageDialog("Not all data present in\rthis column for sorting", DialogKind::Warning, mbOK);
}

// Selection sort of rows 1..count by precomputed keys; the first row found wins a tie.
template <class Key>
void SelectionSort(StringGrid& grid, std::vector<Key>& keys, int count, int last, bool ascending)
{
    // keys runs parallel to the grid rows, with index 0 unused, and both are swapped together or
    // later comparisons would use the wrong row. Ascending keys 3, 1, 2 become 1, 3, 2 and then 1,
    // 2, 3. Each pass swaps at most once, which keeps grid writes few. A swap can carry a row past
    // others with an equal key, so equal rows may change their order.
    for (int i = 1; i < count; ++i) {
        int best = i;
        for (int j = i + 1; j <= count; ++j)
            if (ascending ? keys[j] < keys[best] : keys[best] < keys[j])
                best = j;
        if (best != i) {
            SwapGridRows(grid, last, i, best);
            std::swap(keys[i], keys[best]);
        }
    }
    grid.moveTo(grid.curCol(), 1);
    grid.setTopRow(1);
}

// Hands result through unchanged, so a validator can return this call directly. With messages off
// neither the cursor nor the view moves.
int ShowRefusal(StringGrid& grid, int result, int col, int row, bool messages, const std::string& message)
{
    if (result != 0 && messages) {
        PointAt(grid, col, row);
        ShowMessageDialog(QString::fromStdString(message), DialogKind::Error, mbOK);
    }
    return result;
}

} // namespace

// A cell holding nothing but blanks counts as blank, since the test is made on the trimmed text.
bool CellBlank(const StringGrid& grid, int col, int row)
{
    return Trimmed(grid, col, row).empty();
}

// Columns start at 0, so the default skip of -1 leaves none out.
bool RowBlank(const StringGrid& grid, int row, int last, int skip)
{
    for (int c = 0; c <= last; ++c)
        if (c != skip && !CellBlank(grid, c, row))
            return false;
    return true;
}

// The count jumps straight to the cursor row: with count 3 and text in row 5 it becomes 5, and row
// 4 joins the list even if it is blank. DropEmptyRows can take such rows out again.
void FitRowCount(StringGrid& grid, int& count)
{
    if (count < grid.curRow() && !CellBlank(grid, grid.curCol(), grid.curRow()))
        count = grid.curRow();
    FitRows(grid, count);
}

// Closes the gap by moving rows up from the top: with count 4 and row 2, row 3 goes to 2, 4 to 3
// and 5 to 4. The last copy brings in the empty row after the list, which is what blanks the old
// last row. The grid keeps its number of rows.
bool DeleteGridRow(StringGrid& grid, int row, int last, int& count, bool confirm)
{
    if (row > count || row < 1)
        return false;
    if (confirm && ShowMessageDialog("Delete table row ?", DialogKind::Confirmation, mbOKCancel) != mrOk)
        return false;
    // The editor is closed before rows shift, so it does not stay open over a cell whose content
    // has changed.
    grid.endEdit();
    for (int r = row; r <= count; ++r)
        CopyRow(grid, last, r + 1, r);
    --count;
    // The cursor may rest at most on the first empty row after the list.
    if (count >= 0 && count + 1 < grid.curRow())
        grid.moveTo(grid.curCol(), count + 1);
    return true;
}

bool InsertGridRow(StringGrid& grid, int row, int last, int& count)
{
    // Row count + 1 has to exist to take the last filled row, with another row below it. A row
    // after the list is refused too, since it is empty already.
    if (row > count || count >= grid.rows() - 2) {
        ShowMessageDialog("Not enough room in the list", DialogKind::Confirmation, mbOK);
        return false;
    }
    // A blank row already offers the space, so no second one is opened and no message is shown.
    if (RowBlank(grid, row, last))
        return false;
    grid.setRows(grid.rows() + 1);
    // Runs from the bottom up, because going down would overwrite each row before it had been
    // copied.
    for (int r = count; r >= row; --r)
        CopyRow(grid, last, r, r + 1);
    ++count;
    BlankRow(grid, last, row);
    return true;
}

void EndEditOnColumnChange(StringGrid& grid, int col)
{
    if (col != grid.curCol())
        grid.endEdit();
}

void ClearGridRows(StringGrid& grid, int last, int first, int upto, int& count)
{
    // A range that fails this test clears nothing, yet the row count, cursor and scroll position
    // below are still reset.
    if (count > 0 && first > 0 && upto < grid.rows() && first <= upto) {
        grid.endEdit();
        if (upto >= count) {
            for (int r = first; r <= upto; ++r)
                BlankRow(grid, last, r);
            // The list now ends just above the cleared range: count 5 with first 3 and upto 7
            // leaves 2. The minimum keeps count from growing when first lies beyond the list.
            count = std::min(count, first - 1);
        } else {
            // Rows below the cleared ones close up, so the list stays without gaps.
            int gap = upto - first + 1;
            for (int r = first; r <= count; ++r)
                CopyRow(grid, last, r + gap, r);
            count -= gap;
        }
    }
    // The grid never drops rows that are still filled.
    FitRows(grid, count);
    grid.moveTo(0, 1);
    grid.setTopRow(1);
    grid.setLeftCol(0);
}

// The current cell has to be blank even when it lies in column skip, so a row is not dropped while
// the cursor stands on text. DeleteGridRow turns down a row outside 1..count, and then the result
// is false.
bool DropRowIfEmpty(StringGrid& grid, int skip, int last, int& count)
{
    int row = grid.curRow();
    if (!CellBlank(grid, grid.curCol(), row) || !RowBlank(grid, row, last, skip))
        return false;
    return DeleteGridRow(grid, row, last, count, false);
}

void DropEmptyRows(StringGrid& grid, int key, int last, int& count)
{
    int r = 1;
    while (r <= count) {
        // After a deletion r stays, because the next row has moved up into its place; stepping on
        // would miss the second of two empty rows. Text in other columns does not save a row.
        if (CellBlank(grid, 0, r) && CellBlank(grid, key, r))
            DeleteGridRow(grid, r, last, count, false);
        else
            ++r;
    }
}

// Works on a copy of the rows and writes back only if something was folded. Rows whose size, or
// cost when used, does not read are neither merged nor changed.
void MergeDuplicateRows(StringGrid& grid, const NumberFormat& nf, const MergeColumns& m, int& count)
{
    bool withCost = m.cost != NoColumn;
    bool withMark = m.mark != NoColumn;
    // The rows 1..count with their keys, read once and written back once; index 0 stands for the heads.
    struct Row {
        bool sizeOk = false, costOk = false;
        int size = 0, cost = 0;
        std::string mark;
        std::vector<QString> cells;
    };
    std::vector<Row> rows(count + 1);
    for (int r = 1; r <= count; ++r) {
        Row& k = rows[r];
        k.sizeOk = ReadFixed(nf, grid, m.size, r, nf.sizeAccuracy, false, k.size);
        k.costOk = withCost && ReadFixed(nf, grid, m.cost, r, nf.costAccuracy, false, k.cost);
        if (withMark)
            k.mark = Trimmed(grid, m.mark, r);
        for (int c = 0; c <= m.last; ++c)
            k.cells.push_back(grid.cell(c, r));
    }
    // Only b is tested for readable keys; the loop below has already passed over a base that lacks
    // them.
    auto same = [&](const Row& a, const Row& b) {
        return b.sizeOk && b.size == a.size && (!withCost || (b.costOk && b.cost == a.cost)) &&
               (!withMark || b.mark == a.mark);
    };
    // Text that is not a whole number counts as 0. The 64-bit result lets two int values be added
    // without overflow before the limit is tested.
    auto whole = [](const QString& text) -> int64_t {
        int n = 0;
        return ReadWholeNumber(TrimBlanks(text.toStdString()), n) ? n : 0;
    };
    const int oldCount = count;
    for (size_t i = 1; i + 1 < rows.size(); ++i) {
        Row& base = rows[i];
        if (!base.sizeOk || (withCost && !base.costOk))
            continue;
        size_t j = i + 1;
        while (j < rows.size()) {
            if (!same(base, rows[j])) {
                ++j;
                continue;
            }
            const Row& dup = rows[j];
            // A column number above last switches its step off, which is how NoColumn works here.
            if (m.firstSum <= m.last) {
                int64_t a = whole(base.cells[m.firstSum]), b = whole(dup.cells[m.firstSum]);
                // Unlimited (-1) plus anything stays unlimited.
                const bool unlimited = a == -1 || b == -1;
                // A row that would pass the limit stays, but later ones may still fit. With limit
                // 100 and sums 60, 50, 30, the 50 is passed over (110), the 30 is folded in (90),
                // and the list ends as 90, 50.
                if (!unlimited && a + b > m.firstSumLimit) {
                    ++j;
                    continue;
                }
                base.cells[m.firstSum] = QString::number(unlimited ? -1 : a + b);
            }
            // The second test keeps one column from being added twice when both sums name it. A
            // zero sum is written as a blank cell.
            if (m.secondSum <= m.last && m.secondSum != m.firstSum) {
                int64_t sum = whole(base.cells[m.secondSum]) + whole(dup.cells[m.secondSum]);
                base.cells[m.secondSum] = sum == 0 ? QString() : QString::number(sum);
            }
            if (m.cleared <= m.last)
                base.cells[m.cleared] = QString();
            // j stays, as the next row slides into its place. The reference base remains valid
            // because it lies before the erased element, while dup must not be used after this.
            rows.erase(rows.begin() + j);
        }
    }
    count = int(rows.size()) - 1;
    if (count == oldCount)
        return;
    grid.endEdit();
    // Runs to the old count so that the rows freed at the end are blanked.
    for (int r = 1; r <= oldCount; ++r)
        for (int c = 0; c <= m.last; ++c)
            grid.setCell(c, r, r <= count ? rows[r].cells[c] : QString());
    if (count + 1 < grid.curRow())
        grid.moveTo(grid.curCol(), count + 1);
}

void SwapGridRows(StringGrid& grid, int last, int a, int b)
{
    if (a == b)
        return;
    for (int c = 0; c <= last; ++c) {
        QString t = grid.cell(c, a);
        grid.setCell(c, a, grid.cell(c, b));
        grid.setCell(c, b, t);
    }
}

// Every key is read before a row moves, so an unreadable cell leaves the order as it was. The
// argument order is count, last here but last, count in SortRowsByText; both are int, so a mix-up
// would compile.
bool SortRowsByNumber(StringGrid& grid, const NumberFormat& nf, int accuracy, int col, int count, int last)
{
    if (count <= 1)
        return false;
    std::vector<int> keys(count + 1);
    for (int r = 1; r <= count; ++r) {
        if (!ReadFixed(nf, grid, col, r, accuracy, true, keys[r])) {
            SortWarning(grid, col, r);
            return false;
        }
    }
    // The direction comes from the two end rows alone: 10, 20, 30 sorts to 30, 20, 10, and the
    // next call turns it back. Equal ends sort descending.
    SelectionSort(grid, keys, count, last, keys[count] < keys[1]);
    return true;
}

bool SortRowsByText(StringGrid& grid, const NumberFormat& nf, int col, int last, int count)
{
    if (count <= 1)
        return false;
    std::vector<std::string> keys(count + 1);
    for (int r = 1; r <= count; ++r) {
        keys[r] = Trimmed(grid, col, r);
        if (!MarkTextFits(nf, keys[r])) {
            SortWarning(grid, col, r);
            return false;
        }
    }
    // Equal ends sort ascending here, unlike the numeric sort. Keys compare as std::string, so
    // case matters.
    SelectionSort(grid, keys, count, last, keys[count] <= keys[1]);
    return true;
}

void ScrollRowIntoView(StringGrid& grid)
{
    // Scrolls only as far as needed. With 5 visible rows, top row 1 and cursor row 9, the top
    // becomes 5; with top row 6 and cursor row 3, the next line brings it to 3.
    int top = std::max(grid.topRow(), grid.curRow() - grid.visibleRows() + 1);
    top = std::min(top, grid.curRow());
    grid.setTopRow(top);
}

int ValidateGridCell(StringGrid& grid, const NumberFormat& nf, int accuracy, int min, int max, int col,
                     int row, bool messages)
{
    // Text still in the editor of this very cell has to reach the grid before it is read; an
    // editor on another cell is left open.
    if (grid.editing() && grid.curCol() == col && grid.curRow() == row)
        grid.endEdit();
    std::string text = grid.cellText(col, row);
    int result = ValidateValueText(nf, text, accuracy, min, max);
    // The cell receives whatever the check left in text, refused or not.
    grid.setCellText(col, row, text);
    return ShowRefusal(grid, result, col, row, messages, RangeMessage(min, max, accuracy));
}

int ValidateMarkCell(StringGrid& grid, const NumberFormat& nf, int col, int row, bool messages)
{
    if (grid.editing() && grid.curCol() == col && grid.curRow() == row)
        grid.endEdit();
    std::string text = grid.cellText(col, row);
    int result = ValidateMarkText(nf, text);
    grid.setCellText(col, row, text);
    return ShowRefusal(grid, result, col, row, messages, MarkLengthMessage(nf));
}

int ValidateColumnCell(StringGrid& grid, const NumberFormat& nf, const ColumnRule& rule, int col, int row,
                       bool messages)
{
    switch (rule.kind) {
    case ColumnRule::Kind::Size:
        return ValidateGridCell(grid, nf, nf.sizeAccuracy, rule.min, rule.max, col, row, messages);
    case ColumnRule::Kind::Cost:
        return ValidateGridCell(grid, nf, nf.costAccuracy, rule.min, rule.max, col, row, messages);
    // Quantities are whole numbers, hence accuracy 0.
    case ColumnRule::Kind::Quantity:
        return ValidateGridCell(grid, nf, 0, rule.min, rule.max, col, row, messages);
    case ColumnRule::Kind::Mark:
        return ValidateMarkCell(grid, nf, col, row, messages);
    case ColumnRule::Kind::Free:
        break;
    }
    return 0;
}

int ValidateEditValue(QLineEdit& edit, const NumberFormat& nf, int accuracy, int min, int max, bool messages)
{
    std::string text = TrimBlanks(edit.text().toStdString());
    // An empty edit is accepted as 0 without a test against min and max.
    if (text.empty()) {
        edit.setText("0");
        return 0;
    }
    int result = ValidateValueText(nf, text, accuracy, min, max);
    edit.setText(QString::fromStdString(text));
    if (result != 0 && messages)
        ShowMessageDialog(QString::fromStdString(RangeMessage(min, max, accuracy)), DialogKind::Error, mbOK);
    return result;
}

namespace {

bool IsCtrlTab(const QKeyEvent* key)
{
    // Qt reports Shift+Tab as Key_Backtab, so both directions are recognised.
    return (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
           (key->modifiers() & Qt::ControlModifier);
}

} // namespace

bool TableKeyDown(const TableKeys& t, QKeyEvent* key, bool editing)
{
    StringGrid& grid = *t.grid;
    if (IsCtrlTab(key)) {
        t.ctrlTab();
        return true;
    }
    const bool ctrl = key->modifiers() & Qt::ControlModifier;
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Outside the editor Enter is left for the caller to handle.
        if (!editing)
            return false;
        grid.endEdit();
        t.validCell(grid.curCol(), grid.curRow());
        return true;
    case Qt::Key_Escape:
        // An empty backup means there is no text to put back, so the cell keeps what it has.
        if (!t.backup->isEmpty())
            grid.setCell(grid.curCol(), grid.curRow(), *t.backup);
        t.refresh();
        // In the editor the key goes on and closes it without taking its text.
        return !editing;
    case Qt::Key_Insert:
        if (!t.rowKeys)
            return false;
        // Only a first refusal (1) stops the insertion; a cell refused again (2) lets it go on.
        if (t.validCell(grid.curCol(), grid.curRow()) == 1)
            return true;
        // The cursor cell is about to belong to a new row, and Esc must not put the old text
        // there.
        t.backup->clear();
        if (InsertGridRow(grid, grid.curRow(), t.last, *t.count))
            t.refresh();
        return true;
    case Qt::Key_Delete:
        if (!t.rowKeys || !ctrl)
            return false;
        // The key counts as taken even if the question is answered with Cancel; only the refresh
        // depends on the deletion.
        if (DeleteGridRow(grid, grid.curRow(), t.last, *t.count, true))
            t.refresh();
        return true;
    default:
        return false;
    }
}
