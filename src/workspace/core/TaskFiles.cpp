/*
 * Converts a task's four tables and its solution between memory and packed cells, and checks or
 * rescales a loaded solution against the current settings. A task file holds the piece, stock,
 * range and range result blocks in that order; a solution file holds its counts, results, groups,
 * items and piece marks between two file marks. ReadTaskFile returns the version and scales that
 * ReadSolutionFile and RescaleSolution take, so the task is read first. SolutionMatchesTables
 * compares scaled numbers, so it needs a solution already at the accuracies of nf.
 */
#include "workspace/core/TaskFiles.h"

#include "workspace/core/NumberText.h"
#include "workspace/core/RunData.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Block arguments of the four tables: size and cost columns, k, t, extra rows, and the most rows
// the table holds (the lists one row per item at most, the range tables their fixed rows).
struct BlockShape {
    // The members follow the argument order of ReadGridCells. sizeCol and costCol must name the
    // columns to which the matching codes function gives the size and cost accuracy.
    int sizeCol, costCol, k, t, extraRows, rowLimit;
};
constexpr BlockShape PieceBlock{0, NoCellColumn, 2, 3, 2, TaskTableRowLimit};
constexpr BlockShape StockBlock{0, 3, 3, NoCellColumn, 2, TaskTableRowLimit};
constexpr BlockShape RangeBlock{0, 1, 1, NoCellColumn, 1, 3};
constexpr BlockShape RangeResultBlock{1, 2, 2, NoCellColumn, 1, 2};

std::array<int, 4> PieceCodes(const NumberFormat& nf)
{
    return {nf.sizeAccuracy, 0, 0, 0};
}
std::array<int, 4> StockCodes(const NumberFormat& nf)
{
    return {nf.sizeAccuracy, 0, 0, nf.costAccuracy};
}
std::array<int, 4> RangeCodes(const NumberFormat& nf)
{
    return {nf.sizeAccuracy, nf.costAccuracy, 0, 0};
}
std::array<int, 4> RangeResultCodes(const NumberFormat& nf)
{
    return {0, nf.sizeAccuracy, nf.costAccuracy, 0};
}

std::string Trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Reads the cells of a solution file, counting every fault once.
class SolutionReader {
public:
    explicit SolutionReader(std::string_view bytes) : cells_(bytes) {}

    // The first fault stops the reader: later calls take no more cells and return 0. Callers can
    // therefore read a run of values and check errors once at the end.
    int32_t next()
    {
        int32_t cell = 0;
        if (errors == 0 && !cells_.read(cell))
            ++errors;
        return errors == 0 ? cell : 0;
    }
    // A value that must lie in lo..hi.
    int32_t next(int32_t lo, int32_t hi)
    {
        const int32_t cell = next();
        // A value out of range is a fault and comes back as 0, so a bad count leaves the loops
        // after it without a pass.
        if (errors == 0 && (cell < lo || cell > hi))
            ++errors;
        return errors == 0 ? cell : 0;
    }
    // The narrowing keeps the value only while lo and hi fit in 16 bits, which the caller must see
    // to.
    int16_t next16(int32_t lo, int32_t hi) { return static_cast<int16_t>(next(lo, hi)); }

    int32_t errors = 0;

private:
    CellReader cells_;
};

constexpr int32_t Int16Max = std::numeric_limits<int16_t>::max();

} // namespace

std::string TaskFileBytes(const NumberFormat& nf, const TaskTables& tables)
{
    CellWriter file;
    // ReadTaskFile takes the blocks in this same order. The range tables have fixed sizes, 3 and 2
    // rows, equal to the row limits in their shapes.
    WriteGridCells(file, nf, tables.Pieces, PieceCodes(nf), PieceBlock.k, PieceBlock.t, tables.PieceRowCount);
    WriteGridCells(file, nf, tables.Stock, StockCodes(nf), StockBlock.k, StockBlock.t, tables.StockRowCount);
    WriteGridCells(file, nf, tables.Range, RangeCodes(nf), RangeBlock.k, RangeBlock.t, 3);
    WriteGridCells(file, nf, tables.RangeResults, RangeResultCodes(nf), RangeResultBlock.k,
                   RangeResultBlock.t, 2);
    return file.bytes();
}

TaskReadResult ReadTaskFile(std::string_view bytes, const NumberFormat& nf, TaskTables& tables)
{
    CellReader file(bytes);
    // Blocks without a header row are stored at accuracy 2.
    file.CellFileVersion = 100;
    file.CellFileSizeScale = 100;
    file.CellFileCostScale = 100;
    TaskReadResult result;
    auto read = [&](CellRows& grid, const std::array<int, 4>& codes, const BlockShape& s, int32_t& errorSum) {
        return ReadGridCells(file, nf, grid, codes, s.sizeCol, s.costCol, s.k, s.t, s.extraRows, errorSum,
                             s.rowLimit);
    };

    tables.PieceRowCount = read(tables.Pieces, PieceCodes(nf), PieceBlock, result.ErrorSum);
    // Nothing further is read after a fault. Tables filled before it are not put back, so the
    // caller must look at ErrorSum before using them.
    if (result.ErrorSum == 0)
        tables.StockRowCount = read(tables.Stock, StockCodes(nf), StockBlock, result.ErrorSum);
    // The scales of the solution are those of the list blocks.
    const int32_t sizeScale = file.CellFileSizeScale;
    const int32_t costScale = file.CellFileCostScale;
    const int32_t version = file.CellFileVersion;
    if (result.ErrorSum == 0) {
        // For version 298 and below reading ends with the list blocks, and the range tables keep
        // what the caller passed in.
        if (version > 298) {
            read(tables.Range, RangeCodes(nf), RangeBlock, result.ErrorSum);
            if (result.ErrorSum == 0)
                read(tables.RangeResults, RangeResultCodes(nf), RangeResultBlock, result.ErrorSum);
        }
    }
    result.CellFileVersion = version;
    result.CellFileSizeScale = sizeScale;
    result.CellFileCostScale = costScale;
    return result;
}

std::string SolutionFileBytes(const RunData& d, bool withSolution)
{
    CellWriter file;
    file.write(SolutionFileMark);
    // The empty form is two cells, the mark and 0, which reads back as no solution and no error.
    if (!withSolution) {
        file.write(0);
        return file.bytes();
    }
    const engine::ExchangeBlock& b = d.Block;
    // The order of these 17 cells is the file format. ReadSolutionFile takes them one by one in
    // the same order, so a cell added here needs the same change there, with a version test for
    // older files.
    for (int32_t cell : {SolutionPresentCell, int32_t(d.StockGrCount), int32_t(d.PartGrCount),
                         int32_t(d.StockItemCount), int32_t(d.PartItemCount), b.GapItIt, b.GapItEnd,
                         d.MaxUsedStockLength, b.ResWaste, b.ResCost, b.ResStockLength, b.ResLayouts,
                         b.ResLayRows, b.ResCuts, b.ResLastStock, b.ResUtilization, b.GapGripEnd})
        file.write(cell);
    for (int s = 1; s <= d.StockGrCount; ++s) {
        file.write(b.StockGrLth[s]);
        file.write(b.StockGrCst[s]);
        file.write(b.StockGrQty[s]);
    }
    for (int p = 1; p <= d.PartGrCount; ++p) {
        file.write(b.PartGrLth[p]);
        file.write(b.PartGrQty[p]);
    }
    for (int i = 1; i <= d.StockItemCount; ++i) {
        file.write(b.StockItemGroup[i]);
        file.write(b.StockItemLayout[i]);
        file.write(b.StockItemVariant[i]);
    }
    for (int j = 1; j <= d.PartItemCount; ++j) {
        file.write(b.PartItemGroup[j]);
        file.write(b.PartItemStock[j]);
    }
    for (int p = 1; p <= d.PartGrCount; ++p) {
        // Padding to the full length makes a short or empty mark take four cells as well, so the
        // reader finds what follows in its place.
        std::string mark = CutMarkText(Trimmed(d.PartGrMark[std::size_t(p)]), PackedTextLength);
        mark.resize(PackedTextLength, ' ');
        for (int g = 0; g < 4; ++g)
            file.write(PackCell(mark, g));
    }
    file.write(SolutionFileMark);
    return file.bytes();
}

std::string EmptySolutionFileBytes()
{
    return SolutionFileBytes(RunData(), false);
}

SolutionReadResult ReadSolutionFile(std::string_view bytes, int32_t version, int markLengthQuads, RunData& d)
{
    // Cleared here and again on a fault, so d ends up with a whole solution or none. A cell that
    // an old version lacks, such as ResCuts before 199, keeps the cleared value.
    d.clear();
    SolutionReader file(bytes);
    SolutionReadResult result;
    if (file.next() != SolutionFileMark)
        file.errors = std::max(file.errors, 1);
    // The second cell is read even after a bad mark, as the empty form is told by it.
    result.Present = file.errors == 0 && file.next() == SolutionPresentCell;
    // Present false with an ErrorSum of 0 means a well-formed file without a solution.
    if (!result.Present || file.errors != 0) {
        result.ErrorSum = file.errors;
        return result;
    }

    engine::ExchangeBlock& b = d.Block;
    // The counts are held to the engine's limits first, because they bound the loops below and so
    // the indexes into the block arrays.
    d.StockGrCount = file.next(0, engine::StockGroupLimit);
    d.PartGrCount = file.next(0, engine::PartGroupLimit);
    d.StockItemCount = file.next(0, engine::ItemLimit);
    d.PartItemCount = file.next(0, engine::ItemLimit);
    b.GapItIt = file.next();
    b.GapItEnd = file.next();
    d.MaxUsedStockLength = file.next();
    b.ResWaste = file.next();
    b.ResCost = file.next();
    b.ResStockLength = file.next();
    // A layout holds at least one stock item, a layout row at least one as well.
    b.ResLayouts = file.next(0, d.StockItemCount);
    // Cells that came with later versions are read just for those versions; reading one that is
    // not there would shift everything after it. Before 204 the layout rows are taken to equal the
    // layouts.
    if (version >= 204)
        b.ResLayRows = file.next(b.ResLayouts, d.StockItemCount);
    else
        b.ResLayRows = b.ResLayouts;
    if (version >= 199)
        b.ResCuts = file.next();
    b.ResLastStock = file.next(0, d.StockItemCount);
    b.ResUtilization = file.next();
    if (version >= 206)
        b.GapGripEnd = file.next();
    // Before 203 the utilization used a scale of 55555 where it is now 100000, so a stored 11111
    // becomes 20000.
    if (version < 203 && file.errors == 0)
        b.ResUtilization = int32_t(std::lround(double(b.ResUtilization) * 100000.0 / 55555.0));

    for (int s = 1; s <= d.StockGrCount && file.errors == 0; ++s) {
        b.StockGrLth[s] = file.next();
        b.StockGrCst[s] = file.next();
        b.StockGrQty[s] = file.next16(0, Int16Max);
    }
    for (int p = 1; p <= d.PartGrCount && file.errors == 0; ++p) {
        b.PartGrLth[p] = file.next();
        b.PartGrQty[p] = file.next16(0, Int16Max);
    }
    for (int i = 1; i <= d.StockItemCount && file.errors == 0; ++i) {
        // A group number must name a group that was read, so 0 is refused, while the layout may be
        // 0. With no stock groups the range 1..0 is empty and an item is a fault.
        b.StockItemGroup[i] = file.next16(1, d.StockGrCount);
        b.StockItemLayout[i] = file.next16(0, d.StockItemCount);
        b.StockItemVariant[i] = version >= 205 ? file.next16(0, d.StockItemCount) : b.StockItemLayout[i];
    }
    for (int j = 1; j <= d.PartItemCount && file.errors == 0; ++j) {
        b.PartItemGroup[j] = file.next16(1, d.PartGrCount);
        b.PartItemStock[j] = file.next16(0, d.StockItemCount);
    }
    const std::size_t markLength = std::size_t(std::clamp(markLengthQuads, 0, 4) * 4);
    for (int p = 1; p <= d.PartGrCount && file.errors == 0; ++p) {
        std::string text(PackedTextLength, ' ');
        // The four cells are read even when the mark is cut shorter below, as the next mark starts
        // after them.
        for (int g = 0; g < 4; ++g)
            UnpackCell(file.next(), text, g);
        // Trimmed again because the cut can end on a blank: ABC DEF cut to 4 bytes leaves one
        // after ABC.
        d.PartGrMark[std::size_t(p)] = Trimmed(CutMarkText(Trimmed(text), markLength));
    }
    // The closing mark checks that reading ended where the writer ended.
    if (file.next() != SolutionFileMark)
        file.errors = std::max(file.errors, 1);

    result.ErrorSum = file.errors;
    // Present stays true after a fault here, so the caller has to check ErrorSum as well.
    if (result.ErrorSum != 0)
        d.clear();
    return result;
}

bool SolutionMatchesTables(const RunData& d, const TaskTables& tables, const NumberFormat& nf, bool rangeMode)
{
    auto cell = [](const CellRows& rows, int col, int row) {
        if (row < 0 || std::size_t(row) >= rows.size() || col < 0 || std::size_t(col) >= rows[row].size())
            return std::string();
        return TrimBlanks(rows[std::size_t(row)][std::size_t(col)]);
    };
    auto quantity = [&](const CellRows& rows, int row) {
        int value = 0;
        return ReadWholeNumber(cell(rows, 1, row), value) ? value : 0;
    };
    auto fixed = [&](const std::string& text, int accuracy) {
        int code = ParseEmpty;
        return ParseFixed(nf, text, accuracy, NoValue, code, false);
    };
    const engine::ExchangeBlock& b = d.Block;
    const std::size_t markLength = std::size_t(std::max(0, nf.markLength()));

    int g = 0;
    // Group numbers follow the rows that have a quantity, in table order: quantities 5, 0, 3 give
    // groups 1 and 2, so row 3 is compared with group 2.
    for (int r = 1; r <= tables.PieceRowCount; ++r) {
        const int q = quantity(tables.Pieces, r);
        if (q == 0)
            continue;
        if (++g > d.PartGrCount)
            return false;
        const std::string mark = TrimBlanks(CutMarkText(cell(tables.Pieces, 3, r), markLength));
        if (b.PartGrLth[g] != fixed(cell(tables.Pieces, 0, r), nf.sizeAccuracy) || b.PartGrQty[g] != q ||
            TrimBlanks(CutMarkText(d.PartGrMark[std::size_t(g)], markLength)) != mark)
            return false;
    }
    if (g != d.PartGrCount)
        return false;
    // In range mode the stock table is not compared; one stock group in the solution is enough.
    if (rangeMode)
        return d.StockGrCount == 1;

    g = 0;
    for (int r = 1; r <= tables.StockRowCount; ++r) {
        const int max = quantity(tables.Stock, r);
        if (max == 0)
            continue;
        if (++g > d.StockGrCount)
            return false;
        const int cost = fixed(cell(tables.Stock, 3, r), nf.costAccuracy);
        // A cost without a value counts as 0. The group quantity may be lower than Max but not
        // higher, and a negative Max, such as -1 for unlimited stock, sets no bound.
        if (b.StockGrLth[g] != fixed(cell(tables.Stock, 0, r), nf.sizeAccuracy) ||
            b.StockGrCst[g] != (cost == NoValue ? 0 : cost) || (max > 0 && b.StockGrQty[g] > max))
            return false;
    }
    return g == d.StockGrCount;
}

bool RescaleSolution(RunData& d, int64_t sizeScale, int64_t fileSizeScale, int64_t costScale,
                     int64_t fileCostScale)
{
    if (sizeScale <= 0 || fileSizeScale <= 0 || costScale <= 0 || fileCostScale <= 0)
        return false;
    engine::ExchangeBlock& b = d.Block;
    // Pointers into d gather the lengths here and the costs below, so one conversion serves both.
    // Counts and the utilization do not depend on a scale and are left out.
    std::vector<int32_t*> sizes{&b.GapItIt,  &b.GapItEnd,      &b.GapGripEnd, &d.MaxUsedStockLength,
                                &b.ResWaste, &b.ResStockLength};
    for (int p = 1; p <= d.PartGrCount; ++p)
        sizes.push_back(&b.PartGrLth[p]);
    for (int s = 1; s <= d.StockGrCount; ++s)
        sizes.push_back(&b.StockGrLth[s]);
    std::vector<int32_t*> costs{&b.ResCost};
    for (int s = 1; s <= d.StockGrCount; ++s)
        costs.push_back(&b.StockGrCst[s]);

    // Computed first, stored only when every value fits.
    std::vector<std::pair<int32_t*, int32_t>> changes;
    auto convert = [&changes](const std::vector<int32_t*>& values, int64_t to, int64_t from) {
        if (to == from)
            return true;
        // From scale 100 to 1000, 1250 becomes 12500. From 1000 to 100, 1245 gives 124.5 and
        // rounds to 124, while 1255 gives 125.5 and rounds to 126.
        for (int32_t* v : values) {
            // nearbyint rounds halves to even in the default rounding mode.
            const double scaled = std::nearbyint(double(*v) * double(to) / double(from));
            if (!(scaled >= double(std::numeric_limits<int32_t>::min()) &&
                  scaled <= double(std::numeric_limits<int32_t>::max())))
                return false;
            changes.emplace_back(v, int32_t(scaled));
        }
        return true;
    };
    // Both conversions must succeed before the first store; otherwise a failure in the costs would
    // leave sizes and costs at different scales.
    if (!convert(sizes, sizeScale, fileSizeScale) || !convert(costs, costScale, fileCostScale))
        return false;
    for (auto& [v, value] : changes)
        *v = value;
    return true;
}

std::string ChangeFileExt(const std::string& name, const std::string& ext)
{
    const auto slash = name.find_last_of('/');
    const auto dot = name.find_last_of('.');
    // A dot before the last slash belongs to a folder, so a.b/task becomes a.b/task.opt, while
    // dir/task.old becomes dir/task.opt. ext must bring its own dot.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return name + ext;
    return name.substr(0, dot) + ext;
}
