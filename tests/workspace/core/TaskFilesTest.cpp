/*
 * Checks the task file, which holds the piece, stock and range tables, and the solution file that
 * goes with it. Both are handled as sequences of 32-bit cells: a test writes a known file,
 * changes, drops or cuts cells by index, and reads the result back. Reading a task file yields the
 * version and the scales of its lists, and the version is what the solution reader needs to know
 * which cells to expect. Other tests cover whether a solution belongs to given tables, how its
 * values move to another accuracy, and how marks are cut in UTF-8 bytes.
 */
#include "workspace/core/TaskFiles.h"
#include "workspace/core/NumberText.h"
#include "workspace/core/RunData.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// With accuracy 2 a value is stored times 100, which is the scale that ReadTaskFile reports. A
// test that changes another field afterwards has to call update() again.
NumberFormat Format(int sizeAccuracy = 2, int costAccuracy = 2)
{
    NumberFormat nf;
    nf.sizeAccuracy = sizeAccuracy;
    nf.costAccuracy = costAccuracy;
    nf.update();
    return nf;
}

// Adds no spare rows, and the result does not carry its row count: the piece and stock counts are
// set separately by the callers.
CellRows Table(const std::vector<std::string>& heads, const std::vector<std::vector<std::string>>& rows)
{
    CellRows grid{heads};
    for (const auto& r : rows)
        grid.push_back(r);
    return grid;
}

// Holds the odd cells on purpose: blank quantities, an unlimited maximum of -1, and a mark of 14
// bytes, longer than the eight that are read back. The range rows have two cells under three
// heads, with the size at index 0, and come back with a blank third cell.
TaskTables SampleTables()
{
    TaskTables t;
    t.Pieces = Table({"Size", "Q'ty", "Left", "Mark"},
                     {{"12.5", "3", "1", "A-12"}, {"400", "", "", "long mark text"}});
    t.PieceRowCount = 2;
    t.Stock = Table({"Size", "Max", "Use", "Cost"}, {{"6000", "4", "2", "12.75"}, {"3000", "-1", "", ""}});
    t.StockRowCount = 2;
    t.Range = Table({"", "Size", "Cost"}, {{"9000", "20"}, {"500", "1"}, {"3000", "5"}});
    t.RangeResults = Table({"Q'ty", "Size", "Cost"}, {{"2", "6000", "10"}, {"", "", ""}});
    return t;
}

// Target for the reads. Each table has nothing but its heads, so a size of 1 afterwards shows that
// a read did not touch it.
TaskTables EmptyTables()
{
    TaskTables t;
    t.Pieces = Table({"Size", "Q'ty", "Left", "Mark"}, {});
    t.Stock = Table({"Size", "Max", "Use", "Cost"}, {});
    t.Range = Table({"", "Size", "Cost"}, {});
    t.RangeResults = Table({"Q'ty", "Size", "Cost"}, {});
    return t;
}

// Splits a file into its cells so that a test can address one by index; Bytes() turns the changed
// cells back into a file.
std::vector<int32_t> Cells(const std::string& bytes)
{
    std::vector<int32_t> cells;
    CellReader reader(bytes);
    int32_t c = 0;
    while (reader.read(c))
        cells.push_back(c);
    return cells;
}

std::string Bytes(const std::vector<int32_t>& cells)
{
    CellWriter w;
    for (int32_t c : cells)
        w.write(c);
    return w.bytes();
}

// Two stock types, two piece kinds, three stock items (the third unused), four pieces.
void FillSolution(RunData& d)
{
    // The arrays are filled from index 1, with entry 0 left alone, and lengths and costs are whole
    // units at accuracy 2: 600000 is 6000.00 and 1275 is 12.75.
    engine::ExchangeBlock& b = d.Block;
    d.StockGrCount = 2;
    d.PartGrCount = 2;
    d.StockItemCount = 3;
    d.PartItemCount = 4;
    b.GapItIt = 250;
    b.GapItEnd = 1000;
    b.GapGripEnd = 2000;
    d.MaxUsedStockLength = 600000;
    b.ResWaste = 35000;
    b.ResCost = 1275;
    b.ResStockLength = 900000;
    b.ResLayouts = 2;
    b.ResLayRows = 2;
    b.ResCuts = 5;
    b.ResLastStock = 2;
    b.ResUtilization = 96111;
    b.StockGrLth[1] = 600000;
    b.StockGrCst[1] = 1275;
    b.StockGrQty[1] = 1;
    b.StockGrLth[2] = 300000;
    b.StockGrCst[2] = 0;
    b.StockGrQty[2] = 2;
    b.PartGrLth[1] = 250000;
    b.PartGrQty[1] = 3;
    b.PartGrLth[2] = 1250;
    b.PartGrQty[2] = 1;
    // The items agree with the group quantities: one stock item of type 1 and two of type 2, three
    // pieces of kind 1 and one of kind 2. Pieces 1 and 2 lie on stock item 1, pieces 3 and 4 on
    // item 2. The third stock item has layout and variant 0 because nothing is cut from it.
    const int16_t stockGroup[] = {0, 1, 2, 2}, layout[] = {0, 1, 2, 0}, variant[] = {0, 1, 2, 0};
    for (int i = 1; i <= 3; ++i) {
        b.StockItemGroup[i] = stockGroup[i];
        b.StockItemLayout[i] = layout[i];
        b.StockItemVariant[i] = variant[i];
    }
    const int16_t partGroup[] = {0, 1, 1, 1, 2}, partStock[] = {0, 1, 1, 2, 2};
    for (int j = 1; j <= 4; ++j) {
        b.PartItemGroup[j] = partGroup[j];
        b.PartItemStock[j] = partStock[j];
    }
    d.PartGrMark[1] = "A-12";
    d.PartGrMark[2] = "";
}

// The cells of FillSolution's file, version 311.
std::vector<int32_t> SolutionCells()
{
    auto d = std::make_unique<RunData>();
    FillSolution(*d);
    return Cells(SolutionFileBytes(*d, true));
}

TEST(TaskFile, TablesComeBackAsWrittenWithMarksCutToTheMarkLength)
{
    const NumberFormat nf = Format();
    const TaskTables saved = SampleTables();
    // The pieces block takes 29 cells, the stock block 26, the range 19 and its results 21, which
    // makes 95 cells or 380 bytes. Later tests use the first two numbers to find their way in the
    // file.
    const std::string bytes = TaskFileBytes(nf, saved);
    // Pieces 4+5+8n+4, stock 5+6+5n+5, range 3+4+3*3+3, range results 4+5+4*2+4 cells.
    EXPECT_EQ(bytes.size(), 4u * ((13 + 16) + (16 + 10) + (10 + 9) + (13 + 8)));

    TaskTables read = EmptyTables();
    const TaskReadResult r = ReadTaskFile(bytes, nf, read);
    EXPECT_EQ(r.ErrorSum, 0);
    EXPECT_EQ(r.CellFileVersion, 311);
    EXPECT_EQ(r.CellFileSizeScale, 100);
    EXPECT_EQ(r.CellFileCostScale, 100);
    ASSERT_EQ(read.PieceRowCount, 2);
    ASSERT_EQ(read.StockRowCount, 2);
    EXPECT_EQ(read.Pieces[1], (std::vector<std::string>{"12.5", "3", "1", "A-12"}));
    // An empty quantity stays empty; the mark is cut to two quads.
    EXPECT_EQ(read.Pieces[2], (std::vector<std::string>{"400", "", "", "long mar"}));
    EXPECT_EQ(read.Stock[1], (std::vector<std::string>{"6000", "4", "2", "12.75"}));
    EXPECT_EQ(read.Stock[2], (std::vector<std::string>{"3000", "-1", "", ""}));
    EXPECT_EQ(read.Range[1], (std::vector<std::string>{"9000", "20", ""}));
    EXPECT_EQ(read.Range[3], (std::vector<std::string>{"3000", "5", ""}));
    EXPECT_EQ(read.RangeResults[1], (std::vector<std::string>{"2", "6000", "10"}));

    // Written again from what was read, the file is the same but for the cut mark.
    TaskTables again = read;
    // The mark is shortened on reading, while the file holds the longer text. It has to be put
    // back before the two files can be equal.
    again.Pieces[2][3] = "long mark text";
    EXPECT_EQ(TaskFileBytes(nf, again), bytes);
}

TEST(TaskFile, AFileSavedAtOneAccuracyReadsAtAnotherWithTheSameValues)
{
    const std::string bytes = TaskFileBytes(Format(2, 2), SampleTables());
    TaskTables read = EmptyTables();
    const TaskReadResult r = ReadTaskFile(bytes, Format(3, 1), read);
    EXPECT_EQ(r.ErrorSum, 0);
    // The solution's scales are those of the lists as stored.
    EXPECT_EQ(r.CellFileSizeScale, 100);
    EXPECT_EQ(r.CellFileCostScale, 100);
    // The stored 1250 is divided by the file's own scale of 100, not by the current 1000, which
    // would show 1.25.
    EXPECT_EQ(read.Pieces[1][0], "12.5");
    // 12.75 with one decimal lies halfway between 12.7 and 12.8 and goes up.
    EXPECT_EQ(read.Stock[1][3], "12.8");
    // A value finer than the current accuracy is shown rounded to it.
    TaskTables fine = SampleTables();
    fine.Pieces[1][0] = "12.125";
    TaskTables coarse = EmptyTables();
    ASSERT_EQ(ReadTaskFile(TaskFileBytes(Format(3, 2), fine), Format(2, 2), coarse).ErrorSum, 0);
    // 12.125 is halfway between two values at accuracy 2 and goes up to 12.13. RescaleSolution
    // treats halves differently and takes them to the even number, so the two must not be swapped
    // for each other.
    EXPECT_EQ(coarse.Pieces[1][0], "12.13");
}

TEST(TaskFile, AnOldFileWithoutRangeBlocksLoadsAndLeavesTheRangeTablesAlone)
{
    const NumberFormat nf = Format();
    std::vector<int32_t> cells = Cells(TaskFileBytes(nf, SampleTables()));
    // Only the two list blocks, with the version of an old program.
    const std::size_t listCells = (13 + 16) + (16 + 10);
    // Keeps 29 + 26 = 55 cells, which drops both range blocks.
    cells.resize(listCells);
    // Index 8: four cells of the start row, three column codes and the row end come first. The
    // stock block begins at cell 29 and has one more cell in its start row and one more code,
    // which puts its version at 39.
    cells[4 + 3 + 1] = 298;      // pieces: start row, codes, row end, version
    cells[29 + 5 + 4 + 1] = 298; // stock
    TaskTables read = EmptyTables();
    const TaskReadResult r = ReadTaskFile(Bytes(cells), nf, read);
    EXPECT_EQ(r.ErrorSum, 0);
    EXPECT_EQ(r.CellFileVersion, 298);
    EXPECT_EQ(read.PieceRowCount, 2);
    EXPECT_EQ(read.Range.size(), 1u);
    EXPECT_EQ(read.RangeResults.size(), 1u);
}

TEST(TaskFile, TruncatedOrGarbageFilesGiveAnErrorSum)
{
    const NumberFormat nf = Format();
    const std::string bytes = TaskFileBytes(nf, SampleTables());
    // Besides an empty file and a single cell, the cuts fall one cell into the first piece row (40
    // bytes), in the middle of a cell of the stock block (190 bytes) and just before the very last
    // cell (376 bytes).
    for (std::size_t cut :
         {std::size_t(0), std::size_t(4), std::size_t(40), bytes.size() / 2, bytes.size() - 4}) {
        TaskTables read = EmptyTables();
        EXPECT_NE(ReadTaskFile(bytes.substr(0, cut), nf, read).ErrorSum, 0) << "cut at " << cut;
    }
    TaskTables read = EmptyTables();
    EXPECT_NE(ReadTaskFile(std::string(200, '\x7f'), nf, read).ErrorSum, 0);
}

// Lists longer than a table holds are damage: refused with the reading error, not read on.
TEST(TaskFile, TablesPastTheirRowLimitsAreUnreadable)
{
    const NumberFormat nf = Format();
    for (const bool pieces : {true, false}) {
        TaskTables tables = EmptyTables();
        CellRows& rows = pieces ? tables.Pieces : tables.Stock;
        // Room for the heads and one row more than the limit, because the larger count below makes
        // the writer go through all of them.
        rows.resize(TaskTableRowLimit + 2, std::vector<std::string>(4));
        for (int r = 1; r <= TaskTableRowLimit + 1; ++r)
            rows[std::size_t(r)] = {"10", "1", "", ""};
        // Exactly the limit must load and one more must fail. The writer does not refuse the
        // longer table, so it is the reader that has to check the count.
        for (const int count : {TaskTableRowLimit, TaskTableRowLimit + 1}) {
            (pieces ? tables.PieceRowCount : tables.StockRowCount) = count;
            TaskTables read = EmptyTables();
            EXPECT_EQ(ReadTaskFile(TaskFileBytes(nf, tables), nf, read).ErrorSum != 0,
                      count > TaskTableRowLimit)
                << pieces << " " << count;
        }
    }
}

TEST(TaskFile, BlocksWithoutHeaderRowsAreAnOldFileAtAccuracyTwo)
{
    const std::vector<int32_t> cells = Cells(TaskFileBytes(Format(2, 2), SampleTables()));
    // The list blocks without their start and header rows (4 + 5 and 5 + 6 cells).
    std::vector<int32_t> old(cells.begin() + 9, cells.begin() + 29);
    // From the pieces the cells 9 to 28 were kept, from the stock the cells 40 to 54: the rows and
    // the end row of each block, without a version or a scale. The reader then reports version 100
    // and takes the scale as 100, so 1250 is 12.5 even though the current accuracy is 3.
    old.insert(old.end(), cells.begin() + 29 + 11, cells.begin() + 29 + 26);
    TaskTables read = EmptyTables();
    const TaskReadResult r = ReadTaskFile(Bytes(old), Format(3, 2), read);
    EXPECT_EQ(r.ErrorSum, 0);
    EXPECT_EQ(r.CellFileVersion, 100);
    // The solution stored with such a file is at the same scale as its lists.
    EXPECT_EQ(r.CellFileSizeScale, 100);
    EXPECT_EQ(r.CellFileCostScale, 100);
    EXPECT_EQ(read.PieceRowCount, 2);
    EXPECT_EQ(read.Pieces[1][0], "12.5");
    EXPECT_EQ(read.Stock[1][3], "12.75");
}

TEST(SolutionFile, TheWholeSolutionComesBackAndWritesTheSameBytes)
{
    auto saved = std::make_unique<RunData>();
    FillSolution(*saved);
    const std::string bytes = SolutionFileBytes(*saved, true);
    // 18 scalars, 3 per stock type, 2 per kind, 3 per stock item, 2 per piece, 4 per mark, end.
    EXPECT_EQ(bytes.size(), 4u * (18 + 6 + 4 + 9 + 8 + 8 + 1));

    auto read = std::make_unique<RunData>();
    read->Block.StockItemPieces[1] = 9; // not stored: cleared by the read
    // The version decides which cells are expected, and 4 is the mark length in groups of four
    // bytes, enough for the 16 bytes a mark takes in the file.
    const SolutionReadResult r = ReadSolutionFile(bytes, 311, 4, *read);
    EXPECT_EQ(r.ErrorSum, 0);
    EXPECT_TRUE(r.Present);
    const engine::ExchangeBlock& a = saved->Block;
    const engine::ExchangeBlock& b = read->Block;
    EXPECT_EQ(read->StockGrCount, 2);
    EXPECT_EQ(read->PartGrCount, 2);
    EXPECT_EQ(read->StockItemCount, 3);
    EXPECT_EQ(read->PartItemCount, 4);
    EXPECT_EQ(read->MaxUsedStockLength, 600000);
    for (auto field : {&engine::ExchangeBlock::GapItIt, &engine::ExchangeBlock::GapItEnd,
                       &engine::ExchangeBlock::GapGripEnd})
        EXPECT_EQ(b.*field, a.*field);
    // ExchangeBlock derives from EngineResults, which is why these member pointers can be applied
    // to the same two blocks.
    for (auto field : {&engine::EngineResults::ResWaste, &engine::EngineResults::ResCost,
                       &engine::EngineResults::ResStockLength, &engine::EngineResults::ResLayouts,
                       &engine::EngineResults::ResLayRows, &engine::EngineResults::ResCuts,
                       &engine::EngineResults::ResLastStock, &engine::EngineResults::ResUtilization})
        EXPECT_EQ(b.*field, a.*field);
    // The arrays are compared as a whole, so the entries beyond the counts have to agree too and
    // not just the filled ones.
    EXPECT_EQ(b.StockGrLth, a.StockGrLth);
    EXPECT_EQ(b.StockGrCst, a.StockGrCst);
    EXPECT_EQ(b.StockGrQty, a.StockGrQty);
    EXPECT_EQ(b.PartGrLth, a.PartGrLth);
    EXPECT_EQ(b.PartGrQty, a.PartGrQty);
    EXPECT_EQ(b.StockItemGroup, a.StockItemGroup);
    EXPECT_EQ(b.StockItemLayout, a.StockItemLayout);
    EXPECT_EQ(b.StockItemVariant, a.StockItemVariant);
    EXPECT_EQ(b.PartItemGroup, a.PartItemGroup);
    EXPECT_EQ(b.PartItemStock, a.PartItemStock);
    EXPECT_EQ(read->PartGrMark[1], "A-12");
    EXPECT_EQ(read->PartGrMark[2], "");
    EXPECT_EQ(b.StockItemPieces[1], 0);
    EXPECT_EQ(SolutionFileBytes(*read, true), bytes);
}

TEST(SolutionFile, TheEmptyFormIsTwoCellsAndHoldsNoSolution)
{
    // The file mark followed by a present flag of 0. Such a file is valid, so ErrorSum is 0 and
    // only Present tells a caller that there is no solution to show.
    EXPECT_EQ(Cells(EmptySolutionFileBytes()), (std::vector<int32_t>{-55555, 0}));
    auto read = std::make_unique<RunData>();
    const SolutionReadResult r = ReadSolutionFile(EmptySolutionFileBytes(), 311, 2, *read);
    EXPECT_EQ(r.ErrorSum, 0);
    EXPECT_FALSE(r.Present);
}

TEST(SolutionFile, MarksAreCutToTheCurrentMarkLength)
{
    auto d = std::make_unique<RunData>();
    FillSolution(*d);
    // The blanks at the ends go first, leaving "ABCDEFG HIJ". Eight bytes of that are "ABCDEFG ",
    // and the blank now at the end is dropped as well. Cutting before trimming would have given
    // "ABCDEF".
    d->PartGrMark[1] = "  ABCDEFG HIJ  ";
    auto read = std::make_unique<RunData>();
    ASSERT_EQ(ReadSolutionFile(SolutionFileBytes(*d, true), 311, 2, *read).ErrorSum, 0);
    EXPECT_EQ(read->PartGrMark[1], "ABCDEFG");
}

// Old files: the scalars after ResLayouts and the stock item records depend on the task file's version.
TEST(SolutionFile, OlderVersionsReadTheirOwnLayouts)
{
    // The four flags say which optional cells a file of that version holds; the two utilization
    // values are the cell as stored and the number expected after reading.
    struct Case {
        int32_t version;
        bool layRows, cuts, grip, variant;
        int32_t utilizationStored, utilizationRead;
    };
    // Going up the list, 200 has the cut count, 204 the layout rows, 205 the variant of each stock
    // item and 206 the grip gap. Versions 150 and 200 store utilization on another scale, where
    // 55555 stands for 100000, so 11111, a fifth of it, reads as 20000. From 203 on the number is
    // taken as it is.
    const Case cases[] = {
        {150, false, false, false, false, 55555, 100000}, {200, false, true, false, false, 11111, 20000},
        {203, false, true, false, false, 50000, 50000},   {204, true, true, false, false, 50000, 50000},
        {205, true, true, false, true, 50000, 50000},     {206, true, true, true, true, 50000, 50000},
    };
    const std::vector<int32_t> current = SolutionCells();
    for (const Case& c : cases) {
        // Rebuild the file of the old version from the current one.
        std::vector<int32_t> cells(current.begin(), current.begin() + 13); // up to ResLayouts
        if (c.layRows)
            cells.push_back(current[13]);
        if (c.cuts)
            cells.push_back(current[14]);
        cells.push_back(current[15]);         // ResLastStock
        cells.push_back(c.utilizationStored); // ResUtilization
        if (c.grip)
            cells.push_back(current[17]);
        // Cells 18 to 27 are the two stock types with three cells each and the two piece kinds
        // with two each, the same in all these versions. The stock items start at 28.
        std::size_t at = 18;
        cells.insert(cells.end(), current.begin() + long(at), current.begin() + long(at + 10));
        at += 10;
        // "at" moves on by three for each item whether or not the variant is copied, because it
        // walks through the current file and not the one being built.
        for (int i = 0; i < 3; ++i, at += 3) {
            cells.push_back(current[at]);
            cells.push_back(current[at + 1]);
            if (c.variant)
                cells.push_back(current[at + 2]);
        }
        cells.insert(cells.end(), current.begin() + long(at), current.end());

        auto read = std::make_unique<RunData>();
        const SolutionReadResult r = ReadSolutionFile(Bytes(cells), c.version, 4, *read);
        ASSERT_EQ(r.ErrorSum, 0) << c.version;
        const engine::ExchangeBlock& b = read->Block;
        EXPECT_EQ(b.ResUtilization, c.utilizationRead) << c.version;
        // A cell that the version does not have must still leave a defined value: the cut count
        // and the grip gap read as 0, while the layout rows and the variant of item 2 come out as
        // 2, equal to the layout numbers.
        EXPECT_EQ(b.ResCuts, c.cuts ? 5 : 0) << c.version;
        EXPECT_EQ(b.ResLayRows, 2) << c.version;
        EXPECT_EQ(b.ResLastStock, 2) << c.version;
        EXPECT_EQ(b.GapGripEnd, c.grip ? 2000 : 0) << c.version;
        EXPECT_EQ(b.StockItemLayout[2], 2) << c.version;
        EXPECT_EQ(b.StockItemVariant[2], 2) << c.version;
        EXPECT_EQ(b.PartItemStock[4], 2) << c.version;
        EXPECT_EQ(read->PartGrMark[1], "A-12") << c.version;
    }
}

// Every count and index is checked: a file the exchange block cannot hold is unreadable.
TEST(SolutionFile, BadCountsIndexesAndMarksMakeItUnreadable)
{
    const std::vector<int32_t> good = SolutionCells();
    // One damaged cell each: "at" is its index in the file and "value" what is put there. The
    // values sit just outside what this solution allows where that is possible, such as stock type
    // 3 of 2 or stock item 4 of 3. The quantity 40000 is beyond the 32767 that a signed 16-bit
    // field can hold.
    struct Case {
        const char* what;
        std::size_t at;
        int32_t value;
    };
    // Offsets: 0 mark, 1 present, 2..5 counts, 18.. stock types, 24.. kinds, 28.. stock items,
    // 37.. piece items, 45.. marks, 53 end.
    const Case cases[] = {
        {"bad file mark", 0, 12345},
        {"stock types above the limit", 2, 101},
        {"negative piece kinds", 3, -1},
        {"stock items above the limit", 4, 5001},
        {"piece items above the limit", 5, 70000},
        {"stock quantity beyond 16 bits", 18 + 2, 40000},
        {"negative piece quantity", 24 + 1, -2},
        {"stock item group 0", 28, 0},
        {"stock item group past the types", 28, 3},
        {"layout past the stock items", 28 + 1, 4},
        {"negative variant", 28 + 2, -1},
        {"piece group past the kinds", 37, 3},
        {"piece on a stock item that does not exist", 37 + 1, 4},
        {"bad end mark", 53, 0},
    };
    // The highest index used below is 53, so a file of another size would make the offsets wrong
    // or write past the end.
    ASSERT_EQ(good.size(), 54u);
    for (const Case& c : cases) {
        std::vector<int32_t> cells = good;
        cells[c.at] = c.value;
        auto read = std::make_unique<RunData>();
        const SolutionReadResult r = ReadSolutionFile(Bytes(cells), 311, 4, *read);
        EXPECT_NE(r.ErrorSum, 0) << c.what;
        // Nothing may be left half loaded. With the bad end mark all other cells are sound and the
        // fault appears at the very last one, yet the counts and results must still be zero.
        EXPECT_EQ(read->StockGrCount, 0) << c.what;
        EXPECT_EQ(read->Block.ResUtilization, 0) << c.what;
    }
    // Tries all lengths from 1 to 53 cells. The cut after two cells looks much like the empty
    // form, but its present flag is not 0, so the rest is expected and missed.
    for (std::size_t cut = 1; cut < good.size(); ++cut) {
        auto read = std::make_unique<RunData>();
        const std::vector<int32_t> part(good.begin(), good.begin() + long(cut));
        EXPECT_NE(ReadSolutionFile(Bytes(part), 311, 4, *read).ErrorSum, 0) << "cut at " << cut;
    }
    auto read = std::make_unique<RunData>();
    EXPECT_NE(ReadSolutionFile("garbage!", 311, 4, *read).ErrorSum, 0);
    EXPECT_NE(ReadSolutionFile("", 311, 4, *read).ErrorSum, 0);
}

// FillSolution's groups against tables: the rows of non-zero quantity must be its groups.
TEST(SolutionFile, BelongsOnlyToTheTablesItsGroupsCameFrom)
{
    auto d = std::make_unique<RunData>();
    FillSolution(*d);
    const NumberFormat nf = Format();
    using Rows = std::vector<std::vector<std::string>>;
    // These rows give FillSolution's groups: 2500 is 250000 units, 12.5 is 1250, and a blank stock
    // cost counts as 0. The Left value of 1 does not matter for the match. For stock the
    // solution's quantity has to stay within the maximum, so 1 fits under 4, and -1 sets no bound.
    const Rows pieces{{"2500", "3", "1", "A-12"}, {"12.5", "1", "", ""}};
    const Rows stock{{"6000", "4", "", "12.75"}, {"3000", "-1", "", ""}};
    struct Case {
        const char* what;
        Rows pieces, stock;
        bool rangeMode;
        bool belongs;
    };
    // Rows with a quantity of 0 or blank are passed over, so they may stand between the others
    // without shifting the groups. The remaining rows must agree in number, order and values;
    // "stock above its maximum" fails because the solution has two pieces of 3000 and the table
    // allows one.
    const Case cases[] = {
        {"its own tables", pieces, stock, false, true},
        {"rows of quantity 0 between",
         {pieces[0], {"99", "0", "", ""}, pieces[1]},
         {{"1", "", "", ""}, stock[0], stock[1]},
         false,
         true},
        {"stock bounded below its maximum",
         pieces,
         {{"6000", "1", "", "12.75"}, {"3000", "2", "", "0"}},
         false,
         true},
        {"another piece size", {{"2500.01", "3", "", "A-12"}, pieces[1]}, stock, false, false},
        {"another quantity", {{"2500", "4", "", "A-12"}, pieces[1]}, stock, false, false},
        {"another mark", {{"2500", "3", "", "A-13"}, pieces[1]}, stock, false, false},
        {"one piece row more", {pieces[0], pieces[1], {"700", "1", "", ""}}, stock, false, false},
        {"one piece row less", {pieces[0]}, stock, false, false},
        {"stock above its maximum", pieces, {stock[0], {"3000", "1", "", ""}}, false, false},
        {"another stock cost", pieces, {{"6000", "4", "", "12.5"}, stock[1]}, false, false},
        {"one stock row less", pieces, {stock[0]}, false, false},
        {"range mode with two stock sizes", pieces, stock, true, false},
        {"another task",
         {{"1200", "1", "", ""}, {"850.5", "2", "", ""}},
         {{"6000", "2", "", ""}},
         false,
         false},
    };
    for (const Case& c : cases) {
        TaskTables t;
        t.Pieces = Table({"Size", "Q'ty", "Left", "Mark"}, c.pieces);
        t.PieceRowCount = int(c.pieces.size());
        t.Stock = Table({"Size", "Max", "Use", "Cost"}, c.stock);
        t.StockRowCount = int(c.stock.size());
        EXPECT_EQ(SolutionMatchesTables(*d, t, nf, c.rangeMode), c.belongs) << c.what;
    }
    // The scan's one stock size in range mode.
    d->StockGrCount = 1;
    // No stock rows are filled in here, and the solution still belongs: in range mode its single
    // stock size does not come from the stock table. The same solution with two stock types was
    // refused above.
    TaskTables t;
    t.Pieces = Table({"Size", "Q'ty", "Left", "Mark"}, pieces);
    t.PieceRowCount = 2;
    EXPECT_TRUE(SolutionMatchesTables(*d, t, nf, true));
}

TEST(SolutionFile, RescalingBringsStoredValuesToTheCurrentAccuracy)
{
    auto d = std::make_unique<RunData>();
    FillSolution(*d);
    // Sizes at accuracy 2 shown at 3: ten times larger; costs from 2 to 1, halves to even.
    ASSERT_TRUE(RescaleSolution(*d, 1000, 100, 10, 100));
    // The scales are passed as new size, old size, new cost, old cost. Lengths therefore grow by
    // 1000 / 100 = 10 and costs shrink by 10 / 100, in the block as well as in MaxUsedStockLength,
    // which lies outside it.
    const engine::ExchangeBlock& b = d->Block;
    EXPECT_EQ(b.GapItIt, 2500);
    EXPECT_EQ(b.GapItEnd, 10000);
    EXPECT_EQ(b.GapGripEnd, 20000);
    EXPECT_EQ(d->MaxUsedStockLength, 6000000);
    EXPECT_EQ(b.ResWaste, 350000);
    EXPECT_EQ(b.ResStockLength, 9000000);
    EXPECT_EQ(b.PartGrLth[2], 12500);
    EXPECT_EQ(b.StockGrLth[2], 3000000);
    EXPECT_EQ(b.ResCost, 128); // 127.5 -> 128 (even)
    EXPECT_EQ(b.StockGrCst[1], 128);
    // Sets up the other half case: 1265 becomes 126.5 and goes down to the even 126, where 127.5
    // went up to 128. The size scales passed next are equal, so the lengths stay as they are.
    d->Block.ResCost = 1265;
    ASSERT_TRUE(RescaleSolution(*d, 1000, 1000, 10, 100));
    EXPECT_EQ(d->Block.ResCost, 126); // 126.5 -> 126 (even)
    EXPECT_EQ(d->Block.GapItIt, 2500);
}

TEST(SolutionFile, ARescaleThatOverflowsChangesNothing)
{
    auto d = std::make_unique<RunData>();
    FillSolution(*d);
    // Scaled by 10000 / 100 = 100 this length would be 30000000000, far beyond a 32-bit integer.
    // GapItIt would fit as 25000, so finding it still at 250 shows that nothing is changed unless
    // all values fit.
    d->Block.StockGrLth[2] = 300000000;
    EXPECT_FALSE(RescaleSolution(*d, 10000, 100, 100, 100));
    EXPECT_EQ(d->Block.GapItIt, 250);
    EXPECT_EQ(d->Block.StockGrLth[2], 300000000);
}

TEST(TaskFileNames, TheOtherFilesShareTheStem)
{
    // Just the last dot of the file name itself counts. The dot in the folder "a.b" is not an
    // extension, so ".res" is appended there, and "my.task.tsk" loses only its last part.
    EXPECT_EQ(ChangeFileExt("tasks/task0.tsk", ".opt"), "tasks/task0.opt");
    EXPECT_EQ(ChangeFileExt("tasks/a.b/task", ".res"), "tasks/a.b/task.res");
    EXPECT_EQ(ChangeFileExt("my.task.tsk", ".res"), "my.task.res");
}

} // namespace

namespace {

// Marks are counted, stored and cut in UTF-8 bytes, never inside a character.
TEST(MarkBytes, MarksOfOtherAlphabetsComeBackWholeOrAreRefusedNeverCut)
{
    struct Case {
        int quads;
        const char* mark;
        bool fits;
    };
    // The limit is four bytes per quad, 8 for two and 16 for four. "Деталь1" has seven characters
    // but 6 * 2 + 1 = 13 bytes, so it fits in four quads and not in two, while "ABCDEFGH" fills
    // two exactly.
    const Case cases[] = {
        {4, "Деталь1", true},  // 13 bytes
        {4, "äöüßAB", true},   // 10 bytes
        {2, "äöüß", true},     // 8 bytes
        {2, "Деталь1", false}, // more bytes than the mark length allows
        {2, "äöüßAB", false},  {2, "ABCDEFGH", true},
    };
    for (const Case& c : cases) {
        NumberFormat nf = Format();
        nf.markLengthQuads = c.quads;
        // The mark length was changed after Format() had run, so update() is called once more
        // before the format is used.
        nf.update();
        EXPECT_EQ(MarkTextFits(nf, c.mark), c.fits) << c.mark << " at " << c.quads;
        // Marks that do not fit are refused by MarkTextFits, so there is no round trip to check
        // for them.
        if (!c.fits)
            continue;
        TaskTables t = SampleTables();
        t.Pieces[1][3] = c.mark;
        TaskTables back = EmptyTables();
        ASSERT_EQ(ReadTaskFile(TaskFileBytes(nf, t), nf, back).ErrorSum, 0);
        EXPECT_EQ(back.Pieces[1][3], c.mark) << c.quads;
    }
}

TEST(MarkBytes, CutsStopBeforeACharacterThatWouldBeSplit)
{
    // Nine letters of two bytes are 18 bytes, and 16 hold eight of them. With the one-byte A in
    // front, seven letters reach byte 15 and the next would need bytes 16 and 17, so the cut is
    // made at 15.
    EXPECT_EQ(CutMarkText("ДДДДДДДДД", 16), "ДДДДДДДД");
    EXPECT_EQ(CutMarkText("AДДДДДДДД", 16), "AДДДДДДД"); // 15 bytes: the ninth Д would straddle
    // Three letters take six bytes. The seventh byte would be half of "ß" and is left unused.
    EXPECT_EQ(CutMarkText("äöüß", 7), "äöü");
    EXPECT_EQ(CutMarkText("abc", 16), "abc");
    // The solution file keeps two marks apart that differ only past the sixteenth byte.
    RunData d;
    d.PartGrCount = 1;
    // This mark is 17 bytes long and a mark has four cells, or 16 bytes, in the file. It comes
    // back with 15 bytes, cut before the split letter, although the reading length of four quads
    // would have room for 16.
    d.PartGrMark[1] = "AДДДДДДДД";
    RunData back;
    ASSERT_EQ(ReadSolutionFile(SolutionFileBytes(d, true), 311, 4, back).ErrorSum, 0);
    EXPECT_EQ(back.PartGrMark[1], "AДДДДДДД");
}

// Counts that no exchange block can hold make the solution unreadable instead of reaching the grid.
TEST(SolutionCounts, LayoutCountsAboveTheStockItemsAreRefused)
{
    for (int cell : {12, 13}) { // ResLayouts, ResLayRows (0-based)
        RunData d;
        // The smallest solution with one of everything, in which all groups, layouts and stock
        // numbers point to entry 1.
        d.StockGrCount = d.PartGrCount = d.StockItemCount = d.PartItemCount = 1;
        d.Block.ResLayouts = d.Block.ResLayRows = 1;
        d.Block.StockItemGroup[1] = d.Block.StockItemLayout[1] = d.Block.StockItemVariant[1] = 1;
        d.Block.PartItemGroup[1] = d.Block.PartItemStock[1] = 1;
        std::string bytes = SolutionFileBytes(d, true);
        RunData back;
        // The unchanged file has to load first, so the error below can only come from the one cell
        // that is overwritten.
        ASSERT_EQ(ReadSolutionFile(bytes, 311, 2, back).ErrorSum, 0);
        // Two below the largest 32-bit integer: it is positive, so a check for negative counts
        // does not catch it, and adding 3 to it would already overflow.
        const int32_t huge = 2147483645;
        bytes.replace(std::size_t(cell) * 4, 4, reinterpret_cast<const char*>(&huge), 4);
        EXPECT_NE(ReadSolutionFile(bytes, 311, 2, back).ErrorSum, 0) << cell;
        // "back" held 1 from the good read before, so the failed read must have reset it.
        EXPECT_EQ(back.Block.ResLayRows, 0);
    }
}

} // namespace
