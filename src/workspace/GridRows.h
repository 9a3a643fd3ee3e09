#pragma once

// Row operations of the list tables: row 0 holds the heads, rows 1..count the filled rows; the
// owner keeps count. Columns are numbered from 0; "last" is the highest column an operation touches.

#include "workspace/core/NumberText.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <limits>

class QKeyEvent;
class QLineEdit;
class StringGrid;

// A column argument that means no column.
inline constexpr int NoColumn = 9;

// The grid shows at least this many rows (heads included).
inline constexpr int MinGridRows = 6;

bool CellBlank(const StringGrid& grid, int col, int row);
bool RowBlank(const StringGrid& grid, int row, int last, int skip = -1);

// Takes the current row into the list when its cell is filled; then shows the list and two empty rows.
void FitRowCount(StringGrid& grid, int& count);
// Closes up row; asks "Delete table row ?" first with confirm. True when deleted.
bool DeleteGridRow(StringGrid& grid, int row, int last, int& count, bool confirm);
// Opens an empty row above a filled row. True when inserted.
bool InsertGridRow(StringGrid& grid, int row, int last, int& count);
void EndEditOnColumnChange(StringGrid& grid, int col);
// Blanks rows first..upto and resets the cursor; the grid keeps every row still filled.
void ClearGridRows(StringGrid& grid, int last, int first, int upto, int& count);
// Deletes the current row when it is blank apart from column skip.
bool DropRowIfEmpty(StringGrid& grid, int skip, int last, int& count);
// Deletes filled rows whose column 0 and key column are both blank.
void DropEmptyRows(StringGrid& grid, int key, int last, int& count);

struct MergeColumns {
    int size = 0;
    int cost = NoColumn;
    int mark = NoColumn;
    int firstSum = 1;
    int secondSum = 2;
    int cleared = NoColumn;
    int last = 3;
    int64_t firstSumLimit = std::numeric_limits<int32_t>::max();
};
// Folds rows with equal size (and cost, and mark) into the earliest one, adding the sum columns.
// A first-sum value of -1 (unlimited) stays -1; rows whose first sums would pass firstSumLimit
// are kept apart.
void MergeDuplicateRows(StringGrid& grid, const NumberFormat& nf, const MergeColumns& cols, int& count);

void SwapGridRows(StringGrid& grid, int last, int a, int b);
// Sorts rows 1..count by a fixed-point column; a sorted column is reversed. False (with a warning)
// when a cell does not read.
bool SortRowsByNumber(StringGrid& grid, const NumberFormat& nf, int accuracy, int col, int count, int last);
bool SortRowsByText(StringGrid& grid, const NumberFormat& nf, int col, int last, int count);

void ScrollRowIntoView(StringGrid& grid);

// Cell checks on the grid: 0 empty or valid, 1 refused the first time, 2 refused again. With
// messages a refusal takes the cursor to the cell and shows the range message.
int ValidateGridCell(StringGrid& grid, const NumberFormat& nf, int accuracy, int min, int max, int col,
                     int row, bool messages);
int ValidateMarkCell(StringGrid& grid, const NumberFormat& nf, int col, int row, bool messages);

// What a table column holds and the range its cells keep; the refusal names the range (or the
// mark length). Free columns are not checked.
struct ColumnRule {
    enum class Kind { Free, Size, Cost, Quantity, Mark };
    Kind kind = Kind::Free;
    int min = 0, max = 0;
};
// Checks one cell by its column's rule, as ValidateGridCell.
int ValidateColumnCell(StringGrid& grid, const NumberFormat& nf, const ColumnRule& rule, int col, int row,
                       bool messages);
// The same on an edit; an empty edit becomes "0".
int ValidateEditValue(QLineEdit& edit, const NumberFormat& nf, int accuracy, int min, int max, bool messages);

// The keys of a list table: Ctrl+Tab leaves it, Enter closes the editor and checks the cell, Esc
// puts the backup text back, and with row keys Insert opens a row and Ctrl+Delete deletes one
// after asking. True when the key was taken.
struct TableKeys {
    StringGrid* grid;
    int* count;
    QString* backup;
    bool rowKeys;
    std::function<int(int, int)> validCell;
    std::function<void()> refresh;
    std::function<void()> ctrlTab;
    int last = 3;
};
bool TableKeyDown(const TableKeys& t, QKeyEvent* key, bool editing);
