#pragma once

// The cell file: tables kept on disk as signed 32-bit little-endian cells, one block per
// table. A block is a start row, a header row with the accuracy code of every numeric
// column and the version, the data rows and an end row. Marker cells close rows and blocks;
// short texts are packed four characters to a cell.

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

struct NumberFormat;

inline constexpr int32_t BlockStartCell = -55553;
inline constexpr int32_t RowEndCell = -55554;
inline constexpr int32_t EmptyCell = -55555;
// "3.11" read as a number with two decimals.
inline constexpr int32_t CellFileVersionCell = 311;
// A text column argument that means "no text column", and a size or cost column that is not kept.
inline constexpr int NoCellColumn = 9;
// Characters of a packed text: four cells of four.
inline constexpr int PackedTextLength = 16;

// Table rows as text, row 0 holding the heads (never stored).
using CellRows = std::vector<std::vector<std::string>>;

// The four characters 4g+1..4g+4 (group g in 0..3) of a text of at least 16 characters as one cell.
int32_t PackCell(const std::string& text, int group);
// Puts the four characters of a cell at positions 4g+1..4g+4 of a 16-character text.
void UnpackCell(int32_t cell, std::string& text, int group);

// Collects the cells of a file being written.
class CellWriter {
public:
    void write(int32_t cell) { cells_.push_back(cell); }
    const std::vector<int32_t>& cells() const { return cells_; }
    // The file's bytes, every cell little-endian.
    std::string bytes() const;

private:
    std::vector<int32_t> cells_;
};

// Reads the cells of a file from its bytes. Reading never goes past the end: a read at the
// end fails and leaves the cell as it was.
class CellReader {
public:
    explicit CellReader(std::string_view bytes);

    bool read(int32_t& cell);
    bool atEnd() const { return pos_ >= cells_.size(); }
    std::size_t position() const { return pos_; }

    // Kept from the last block read with a header row; the callers preset them.
    int32_t CellFileVersion = 100;
    int32_t CellFileSizeScale = 100;
    int32_t CellFileCostScale = 100;

private:
    std::vector<int32_t> cells_;
    std::size_t pos_ = 0;
};

// Writes rows 1..n of a table as one block: k is the last numeric column (0..3), t the text
// column or NoCellColumn; numeric cells are parsed at their column's accuracy code.
void WriteGridCells(CellWriter& file, const NumberFormat& nf, const CellRows& grid,
                    const std::array<int, 4>& codes, int k, int t, int n);

// Added to the error sum by a block with more data rows than its table holds.
inline constexpr int32_t TooManyRowsError = 1;
inline constexpr int NoRowLimit = std::numeric_limits<int>::max();

// Reads one block into a table: values are shown at the given accuracy codes whatever the
// accuracy they were stored in. The table gets max(6, rows + 1 + extraRows) rows. Faults add to
// errorSum (never a message); the rows read before a fault stay. A block of more than rowLimit
// data rows is a fault. Returns the number of data rows.
int ReadGridCells(CellReader& file, const NumberFormat& nf, CellRows& grid, const std::array<int, 4>& codes,
                  int sizeCol, int costCol, int k, int t, int extraRows, int32_t& errorSum,
                  int rowLimit = NoRowLimit);
