/*
 * Converts text tables to and from blocks of 32-bit cells. WriteGridCells parses each numeric cell
 * at its column's accuracy code and hands the cells to a CellWriter, whose bytes() gives the file
 * content. ReadGridCells takes them back from a CellReader, using the scales in the block's header
 * to restore the values. Both must be given the same k and agree on whether there is a text
 * column, because the block stores neither. The reader's position carries on from block to block,
 * so blocks are read in the order they were written.
 */
#include "workspace/core/CellFile.h"

#include "workspace/core/NumberText.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Radix of the packed text, for both directions.
constexpr int64_t PackRadix = 256;

// Result of a read that met the end of the file in the middle of a row.
constexpr int32_t ReadPastEndError = 100;

int columnsNeeded(int k, int t)
{
    // NoCellColumn is 9 and must not count as a real column: k 2 without a text column needs 3
    // columns, k 1 with text column 4 needs 5.
    return std::max(k, t == NoCellColumn ? 0 : t) + 1;
}

// Sets the number of rows; rows from widenFrom on get at least the columns of the heads' row.
void setRowCount(CellRows& grid, int rows, int columns, std::size_t widenFrom = 0)
{
    // Row 0 has to exist, because the width of the heads is read from it next.
    if (grid.empty())
        grid.emplace_back();
    columns = std::max<int>(columns, int(grid[0].size()));
    // This also drops rows when the table was longer than asked for.
    grid.resize(std::size_t(rows));
    for (std::size_t r = widenFrom; r < grid.size(); ++r) {
        if (int(grid[r].size()) < columns)
            grid[r].resize(std::size_t(columns));
    }
}

std::string cellText(const CellRows& grid, int col, int row)
{
    // Places outside the table read as empty text, so rows may be shorter than the block is wide.
    if (row < 0 || std::size_t(row) >= grid.size() || col < 0 || std::size_t(col) >= grid[row].size())
        return {};
    return grid[row][col];
}

} // namespace

// The first three characters fill the low 24 bits and the fourth is kept as its distance from 128,
// with the sign telling the side. "ABCD" gives 65 + 66 * 256 + 67 * 65536 + 60 * 16777216 =
// 1011040833. The largest distance is 127, so the result fits in 32 bits. Characters past the end
// of the text count as blanks.
int32_t PackCell(const std::string& text, int group)
{
    int64_t c[4];
    for (int i = 0; i < 4; ++i) {
        const std::size_t pos = std::size_t(4 * group + i);
        c[i] = pos < text.size() ? int64_t((unsigned char)text[pos]) : int64_t(' ');
    }
    // A zero byte in the fourth place would need 2^31; texts never hold one, so it is kept as a blank.
    if (c[3] == 0)
        c[3] = ' ';
    int64_t cell = c[0] + c[1] * PackRadix + c[2] * PackRadix * PackRadix +
                   std::abs(128 - c[3]) * PackRadix * PackRadix * PackRadix;
    if (c[3] >= 129)
        cell = -cell;
    return int32_t(cell);
}

// Reverses PackCell: 1011040833 / 65536 is 15427, which holds 67 ('C') as its remainder by 256 and
// 60 as its quotient, and 128 - 60 is 68 ('D'). For a negative cell the quotient is negative, so
// the fourth character comes out above 128. The low characters are taken from the magnitude.
void UnpackCell(int32_t cell, std::string& text, int group)
{
    const int64_t v = cell;
    const int64_t magnitude = std::abs(v);
    const int64_t high = v / (PackRadix * PackRadix); // truncates toward zero
    const int64_t c3 = 128 - high / PackRadix;
    const unsigned char bytes[4] = {
        (unsigned char)(magnitude % PackRadix),
        (unsigned char)((magnitude / PackRadix) % PackRadix),
        (unsigned char)(std::abs(high) % PackRadix),
        (unsigned char)(c3 & 0xFF),
    };
    const std::size_t start = std::size_t(4 * group);
    if (text.size() < start + 4)
        text.resize(start + 4, ' ');
    for (int i = 0; i < 4; ++i)
        text[start + std::size_t(i)] = char(bytes[i]);
}

std::string CellWriter::bytes() const
{
    std::string out;
    out.reserve(cells_.size() * 4);
    for (int32_t cell : cells_) {
        // Shifting an unsigned value fixes the byte order whatever the machine: 311 becomes the
        // bytes 55, 1, 0, 0.
        const uint32_t u = uint32_t(cell);
        for (int shift = 0; shift < 32; shift += 8)
            out.push_back(char((u >> shift) & 0xFF));
    }
    return out;
}

CellReader::CellReader(std::string_view bytes)
{
    // A tail shorter than one cell is not a cell.
    cells_.reserve(bytes.size() / 4);
    for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        uint32_t u = 0;
        for (int b = 0; b < 4; ++b)
            u |= uint32_t((unsigned char)bytes[i + std::size_t(b)]) << (8 * b);
        cells_.push_back(int32_t(u));
    }
}

bool CellReader::read(int32_t& cell)
{
    if (pos_ >= cells_.size())
        return false;
    cell = cells_[pos_++];
    return true;
}

// The block is k+1 start cells and a row end, the codes with a row end and the version, then the
// data rows. A row's four text cells come after its row end.
void WriteGridCells(CellWriter& file, const NumberFormat& nf, const CellRows& grid,
                    const std::array<int, 4>& codes, int k, int t, int n)
{
    // codes has four entries; the reader clamps k in the same way.
    k = std::clamp(k, 0, 3);
    for (int j = 0; j <= k; ++j)
        file.write(BlockStartCell);
    file.write(RowEndCell);

    for (int j = 0; j <= k; ++j)
        file.write(codes[std::size_t(j)]);
    file.write(RowEndCell);
    file.write(CellFileVersionCell);

    for (int row = 1; row <= n; ++row) {
        for (int j = 0; j <= k; ++j) {
            int code = 0;
            const int value =
                ParseFixed(nf, cellText(grid, j, row), codes[std::size_t(j)], NoValue, code, false);
            file.write(value == NoValue ? EmptyCell : value);
        }
        file.write(RowEndCell);
        if (t != NoCellColumn) {
            std::string text = CutMarkText(TrimBlanks(cellText(grid, t, row)), PackedTextLength);
            // The reader takes exactly four text cells per row, so shorter texts are filled up
            // with blanks.
            text.resize(PackedTextLength, ' ');
            for (int g = 0; g < 4; ++g)
                file.write(PackCell(text, g));
        }
    }

    // The closing row is k+2 cells wide like a data row, so the reader can fetch it before knowing
    // that it is the end.
    for (int j = 0; j <= k + 1; ++j)
        file.write(RowEndCell);
}

// errorSum is also an input: if it is not 0 on entry, the first row is taken as the end and no
// data is stored. Callers that share one sum over several blocks get no rows after a fault.
// extraRows must be at least 1 once a block has six data rows, because row rowCounter is written
// right after sizing.
int ReadGridCells(CellReader& file, const NumberFormat& nf, CellRows& grid, const std::array<int, 4>& codes,
                  int sizeCol, int costCol, int k, int t, int extraRows, int32_t& errorSum, int rowLimit)
{
    enum class Phase { Start, Header, Data };
    k = std::clamp(k, 0, 3);
    const int columns = columnsNeeded(k, t);
    std::array<int64_t, 4> scale{100, 100, 100, 100};
    std::array<int32_t, 5> cells{};
    Phase phase = Phase::Start;
    int rowCounter = 0;
    bool endRowRead = false;
    bool widened = false;

    // One row of k+2 cells; false when the file ends before it is complete.
    auto readRow = [&]() {
        for (int j = 0; j <= k + 1; ++j) {
            if (!file.read(cells[std::size_t(j)]))
                return false;
        }
        // A wrong marker still returns true; the fault shows in errorSum, which ends the block
        // below.
        if (cells[std::size_t(k + 1)] != RowEndCell)
            errorSum += 1;
        return true;
    };
    auto allCells = [&](int32_t marker) {
        return std::all_of(cells.begin(), cells.begin() + k + 1, [marker](int32_t c) { return c == marker; });
    };

    while (true) {
        ++rowCounter;
        if (!readRow())
            break;
        // A block that does not begin with a start row is read as data from its first row, at the
        // preset scale of 100.
        if (phase == Phase::Start) {
            phase = Phase::Data;
            if (errorSum == 0 && allCells(BlockStartCell)) {
                phase = Phase::Header;
                if (!readRow())
                    break;
            }
        }
        if (phase == Phase::Header) {
            phase = Phase::Data;
            if (errorSum == 0) {
                for (int j = 0; j <= k; ++j) {
                    // Widened first, since the lowest 32-bit value has no positive counterpart.
                    if (std::abs(int64_t(cells[std::size_t(j)])) > 10) {
                        errorSum += 55;
                        break;
                    }
                }
            }
            if (errorSum == 0) {
                for (int j = 0; j <= k; ++j)
                    scale[std::size_t(j)] = AccuracyScale(cells[std::size_t(j)]);
                int32_t version = 0;
                // The version follows the header's row end, so it is read on its own rather than
                // as part of a row.
                if (!file.read(version))
                    break;
                if (std::abs(int64_t(version)) >= 999)
                    errorSum += 55;
                if (errorSum == 0) {
                    file.CellFileVersion = version;
                    // NoCellColumn fails this test, which leaves the caller's preset scale in
                    // place.
                    if (sizeCol >= 0 && sizeCol <= k)
                        file.CellFileSizeScale = int32_t(scale[std::size_t(sizeCol)]);
                    if (costCol >= 0 && costCol <= k)
                        file.CellFileCostScale = int32_t(scale[std::size_t(costCol)]);
                    // Fetches the first data row within the same pass, so start and header rows
                    // are not counted and the data begins at table row 1.
                    if (!readRow())
                        break;
                }
            }
        }

        // Tested before the row limit, so a block of exactly rowLimit rows passes: its end row
        // arrives as row rowLimit + 1.
        const bool endRow = errorSum != 0 || allCells(RowEndCell);
        if (!endRow && rowCounter > rowLimit) {
            errorSum += TooManyRowsError;
            break;
        }
        // The first row sets the table's size; later ones only add their own row, so that a
        // long block takes time in step with its rows.
        const std::size_t before = widened ? grid.size() : 0;
        setRowCount(grid, std::max(6, rowCounter + extraRows), columns, before);
        widened = true;
        if (endRow) {
            endRowRead = true;
            break;
        }

        auto& row = grid[std::size_t(rowCounter)];
        for (int j = 0; j <= k; ++j) {
            const int32_t v = cells[std::size_t(j)];
            // Divides by the scale from the file but formats with the present code: 250 stored at
            // scale 100 is shown as 2.5 in the column's present accuracy.
            row[std::size_t(j)] = v == EmptyCell ? std::string()
                                                 : FormatFixed(nf, codes[std::size_t(j)],
                                                               double(v) / double(scale[std::size_t(j)]));
        }
        if (t != NoCellColumn) {
            std::string text(PackedTextLength, ' ');
            bool complete = true;
            for (int g = 0; g < 4 && complete; ++g) {
                int32_t cell = 0;
                complete = file.read(cell);
                if (complete)
                    UnpackCell(cell, text, g);
            }
            // The row's numbers are already in the table, but the row is not counted. With the
            // missing end row added below, the sum grows by 101.
            if (!complete) {
                errorSum += ReadPastEndError;
                break;
            }
            text = TrimBlanks(text);
            text = CutMarkText(text, std::size_t(std::max(0, nf.markLength())));
            row[std::size_t(t)] = TrimBlanks(text);
        }
    }

    // Reached without an end row when the file stops early or the row limit is passed. The table
    // still gets its full size and loses no rows.
    if (!endRowRead) {
        setRowCount(grid, std::max<int>(int(grid.size()), std::max(6, rowCounter + extraRows)), columns,
                    widened ? grid.size() : 0);
        errorSum += 1;
    }
    // rowCounter stands on the end row or on the row that failed, so the complete rows are one
    // fewer.
    return rowCounter - 1;
}
