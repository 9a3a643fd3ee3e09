/*
 * Builds small workbooks through the model, saves them and checks the written BIFF stream record
 * by record. Most tests fill a Book, pass it to SaveAndRead and then look at the cell table cut
 * out by CellRecords or at a single record found by SheetRecord. Positions given to u16, u32 and
 * f64 count from the record's data, after its four-byte header, while offset is the place of the
 * header in the stream. The last test runs random sheets through both file versions and follows
 * the cross references between records.
 */
#include "../BiffRecords.h"

#include "xls/core/RecordIds.h"
#include "xls/formula/CompiledFormula.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"
#include "xls/records/DBCell.h"
#include "xls/records/RK.h"
#include "xls/records/SST.h"
#include "xls/records/XF.h"
#include "xls/write/WorkbookWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <tuple>

namespace {

// Index of the BOF of the sheet at 1-based position n (the globals BOF is number 0).
int SheetBof(const BiffStream& s, int n)
{
    // Starting at -1 makes the first search begin at record 0. For n = 1 the loop finds the
    // globals BOF and then that of the first sheet; with fewer BOFs the result is -1.
    int at = -1;
    for (int k = 0; k <= n; ++k) {
        at = s.Find(rid::BOF, at + 1);
        if (at < 0)
            return -1;
    }
    return at;
}

// The cell-related records of the first sheet, from its first ROW (or DBCELL) to its last DBCELL.
std::vector<BiffRecord> CellRecords(const BiffStream& s)
{
    // Collecting starts at a DBCELL too, because an empty sheet has no ROW. The stream must
    // contain a first sheet, since its BOF is where the loop starts.
    std::vector<BiffRecord> out;
    bool on = false;
    for (int i = SheetBof(s, 1); i < static_cast<int>(s.records.size()); ++i) {
        const auto& r = s.records[i];
        if (r.id == rid::ROW || r.id == rid::DBCELL)
            on = true;
        if (r.id == rid::EOF_)
            break;
        if (on && r.id != rid::BOTTOMMARGIN)
            out.push_back(r);
        if (r.id == rid::BOTTOMMARGIN)
            break;
    }
    // What follows the cell table was collected as well and is dropped here, back to the last
    // DBCELL. Without any DBCELL the result is empty.
    while (!out.empty() && out.back().id != rid::DBCELL)
        out.pop_back();
    return out;
}

std::vector<std::uint16_t> Ids(const std::vector<BiffRecord>& records)
{
    std::vector<std::uint16_t> ids;
    for (auto& r : records)
        ids.push_back(r.id);
    return ids;
}

// The search begins at the sheet's BOF but does not stop at its EOF, so the sheet must have the
// record itself. The reference points into the stream, which is why callers keep the stream in a
// variable.
const BiffRecord& SheetRecord(const BiffStream& s, std::uint16_t id, int sheet = 1)
{
    const int at = s.Find(id, SheetBof(s, sheet));
    EXPECT_GE(at, 0) << "record " << id << " missing";
    // A missing record has been reported above; the first record of the stream stands in so that
    // the test can go on.
    return s.records.at(at < 0 ? 0 : at);
}

// The workbook must be declared before the sheet, because the sheet pointer is initialised from it
// and refers to an object inside it.
struct Book {
    TXLSWorkbook workbook;
    IXLSWorksheet* sheet = workbook.Worksheets().Add();
};

TEST(SheetRecords, OneNumberInA1)
{
    Book b;
    b.sheet->SetValue(0, 0, Variant(1));
    const BiffStream s = SaveAndRead(b.workbook, 2);
    const auto cells = CellRecords(s);
    ASSERT_EQ(Ids(cells), (std::vector<std::uint16_t>{rid::ROW, rid::RK, rid::DBCELL}));
    EXPECT_EQ(cells[0].u16(0), 0);
    // An integer RK is the value shifted left by two with bit 1 set: 1 << 2 | 2 = 6. It follows
    // row, column and XF, two bytes each.
    EXPECT_EQ(cells[1].u32(6), 0x00000006u);
    const BiffRecord& dim = SheetRecord(s, rid::DIMENSIONS);
    // DIMENSIONS holds the first row and the last row + 1, then the same for the columns, so A1
    // alone gives 0, 1, 0, 1.
    EXPECT_EQ(dim.u32(0), 0u);
    EXPECT_EQ(dim.u32(4), 1u);
    EXPECT_EQ(dim.u16(8), 0);
    EXPECT_EQ(dim.u16(10), 1);
    // The INDEX points at the DBCELL.
    const BiffRecord& index = SheetRecord(s, rid::INDEX);
    // 16 bytes of head and one 4-byte position, as there is a single row block.
    ASSERT_EQ(index.data.size(), 20u);
    EXPECT_EQ(index.u32(16), cells[2].offset);
}

TEST(SheetRecords, EmptySheetHasOneEmptyDbcellAndNoIndex)
{
    Book b;
    const BiffStream s = SaveAndRead(b.workbook, 2);
    const auto cells = CellRecords(s);
    ASSERT_EQ(Ids(cells), (std::vector<std::uint16_t>{rid::DBCELL}));
    EXPECT_EQ(cells[0].data.size(), 4u);
    // With no ROW to point back to, the distance is 0.
    EXPECT_EQ(cells[0].u32(0), 0u);
    EXPECT_EQ(s.Find(rid::INDEX), -1);
    const BiffRecord& dim = SheetRecord(s, rid::DIMENSIONS);
    EXPECT_EQ(dim.u32(0), 0u);
    EXPECT_EQ(dim.u32(4), 0u);
    EXPECT_EQ(dim.u16(8), 0);
    // The row range is empty, yet the end of the column range is the full width of 256.
    EXPECT_EQ(dim.u16(10), 256);
}

TEST(SheetRecords, NumbersChooseRkOrNumber)
{
    // The low two bits of an RK tell its form: bit 0 for a hundredfold value, bit 1 for an
    // integer. So 1.23 is 123 * 4 + 3 = 495 and 0.5 is 50 * 4 + 3 = 203. 0.125 is no whole number
    // of hundredths and takes the high half of its double. A value that none of the forms is used
    // for needs a full NUMBER.
    struct Case {
        double value;
        bool rk;
        std::uint32_t encoded;
    } cases[] = {
        {0.5, true, 203},          // hundredfold integer before the floating form
        {0.125, true, 0x3FC00000}, // high 32 bits of the double
        {1.23, true, 495},
        {-7, true, static_cast<std::uint32_t>(-7 * 4) | 2},
        {1.0 / 3, false, 0},
        {2147483648.0, false, 0},
        {536870913.0, false, 0},        // integer beyond 30 bits
        {505.53999999999996, false, 0}, // its hundredfold form would give back 505.54
    };
    for (const auto& c : cases) {
        Book b;
        b.sheet->SetValue(0, 0, Variant(c.value));
        const auto cells = CellRecords(SaveAndRead(b.workbook, 2));
        // ROW, the number and DBCELL, so the record in question is at index 1.
        ASSERT_EQ(cells.size(), 3u) << c.value;
        if (c.rk) {
            EXPECT_EQ(cells[1].id, rid::RK) << c.value;
            EXPECT_EQ(cells[1].u32(6), c.encoded) << c.value;
        } else {
            EXPECT_EQ(cells[1].id, rid::NUMBER) << c.value;
            // Compared for equality without a tolerance, since NUMBER carries the whole double.
            EXPECT_EQ(cells[1].f64(6), c.value);
        }
    }
}

TEST(SheetRecords, AdjacentNumbersShareOneMulrk)
{
    Book b;
    for (int c = 0; c < 3; ++c)
        b.sheet->SetValue(0, c, Variant(c + 1));
    // A third has no RK form and becomes a NUMBER, so the 5 after it starts a new run and, being
    // alone, is a plain RK.
    b.sheet->SetValue(0, 3, Variant(1.0 / 3)); // breaks the run
    b.sheet->SetValue(0, 4, Variant(5));
    const auto cells = CellRecords(SaveAndRead(b.workbook, 2));
    ASSERT_EQ(Ids(cells),
              (std::vector<std::uint16_t>{rid::ROW, rid::MULRK, rid::NUMBER, rid::RK, rid::DBCELL}));
    const BiffRecord& mulrk = cells[1];
    EXPECT_EQ(mulrk.u16(2), 0);
    // MULRK is row and first column, then six bytes per cell (XF and RK), then the last column.
    // With three cells the last column is at 4 + 3 * 6 = 22.
    EXPECT_EQ(mulrk.u16(4 + 3 * 6), 2);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(mulrk.u32(4 + i * 6 + 2), static_cast<std::uint32_t>((i + 1) << 2 | 2));
    EXPECT_EQ(cells[3].u16(2), 4);
    // ROW carries the first column and the last column + 1.
    EXPECT_EQ(cells[0].u16(2), 0);
    EXPECT_EQ(cells[0].u16(4), 5);
}

TEST(SheetRecords, RunsCrossTheColumnBlocks)
{
    // One run passes from column 125 to 130 and the other fills the whole row; each has to stay a
    // single record.
    Book b;
    for (int c = 125; c <= 130; ++c)
        b.sheet->SetValue(0, c, Variant(c));
    for (int c = 0; c < 256; ++c)
        b.sheet->SetValue(1, c, Variant(0.5));
    const auto cells = CellRecords(SaveAndRead(b.workbook, 1));
    ASSERT_EQ(Ids(cells),
              (std::vector<std::uint16_t>{rid::ROW, rid::ROW, rid::MULRK, rid::MULRK, rid::DBCELL}));
    EXPECT_EQ(cells[2].u16(2), 125);
    EXPECT_EQ(cells[2].u16(4 + 6 * 6), 130);
    // 1542 bytes, which still fits the 2080 of a BIFF5 record, so no CONTINUE follows.
    EXPECT_EQ(cells[3].data.size(), 6u + 6 * 256);
    EXPECT_EQ(cells[3].u16(4 + 6 * 256), 255);
}

TEST(SheetRecords, BlankCells)
{
    Book b;
    // Blanks without a format: one alone says nothing, two together give MULBLANK.
    b.sheet->SetCellXF(0, 0, 0);
    b.sheet->SetCellXF(1, 0, 0);
    b.sheet->SetCellXF(1, 1, 0);
    // A formatted blank gives BLANK.
    b.sheet->SetCellXF(2, 3, 15);
    const auto cells = CellRecords(SaveAndRead(b.workbook, 2));
    // Row 0 keeps its ROW record although its lone blank writes no cell.
    ASSERT_EQ(Ids(cells), (std::vector<std::uint16_t>{rid::ROW, rid::ROW, rid::ROW, rid::MULBLANK, rid::BLANK,
                                                      rid::DBCELL}));
    // Row, first column, two XF indexes and last column, two bytes each.
    EXPECT_EQ(cells[3].data.size(), 10u);
    EXPECT_EQ(cells[3].u16(4), 0);
    EXPECT_EQ(cells[3].u16(6), 0);
    EXPECT_EQ(cells[3].u16(8), 1);
    EXPECT_EQ(cells[4].u16(0), 2);
    EXPECT_EQ(cells[4].u16(2), 3);
    EXPECT_EQ(cells[4].u16(4), 15);
}

TEST(SheetRecords, MergedAreaWritesMasterBlanksAndMergecells)
{
    Book b;
    b.sheet->SetValue(0, 0, Variant(u"top"));
    // The arguments are first row, first column, last row and last column: A1:B2. The three cells
    // besides the master are written as separate BLANK records, even the neighbours A2 and B2.
    b.sheet->MergeCells(0, 0, 1, 1);
    const auto cells = CellRecords(SaveAndRead(b.workbook, 2));
    // row 2 holds no cell, but takes blank cells of the area: it has its ROW record
    ASSERT_EQ(Ids(cells), (std::vector<std::uint16_t>{rid::ROW, rid::ROW, rid::LABELSST, rid::BLANK, rid::BLANK,
                                                      rid::BLANK, rid::MERGECELLS, rid::DBCELL}));
    EXPECT_EQ(cells[1].u16(0), 1);
    EXPECT_EQ(cells[1].u16(4), 2) << "one past the last column of its blanks";
    const BiffRecord& m = cells[6];
    ASSERT_EQ(m.data.size(), 10u);
    // The number of areas, then first row, last row, first column and last column, an order
    // different from that of MergeCells.
    EXPECT_EQ(m.u16(0), 1);
    EXPECT_EQ(m.u16(2), 0);
    EXPECT_EQ(m.u16(4), 1);
    EXPECT_EQ(m.u16(6), 0);
    EXPECT_EQ(m.u16(8), 1);
}

TEST(SheetRecords, OneCellMergedAreaStillWritesItsValue)
{
    Book b;
    b.sheet->SetValue(0, 0, Variant(7));
    b.sheet->SetValue(0, 1, Variant(u"kept"));
    // An area of one cell merges nothing: no MERGECELLS record is expected, and the cell is
    // written like any other, here as RK and LABELSST.
    b.sheet->MergeCells(0, 0, 0, 0);
    b.sheet->MergeCells(0, 1, 0, 1);
    const auto cells = CellRecords(SaveAndRead(b.workbook, 2));
    ASSERT_EQ(Ids(cells), (std::vector<std::uint16_t>{rid::ROW, rid::RK, rid::LABELSST, rid::DBCELL}));
    EXPECT_EQ(cells[1].u32(6), static_cast<std::uint32_t>(7 << 2 | 2));
}

TEST(SheetRecords, DatesShiftInThe1904System)
{
    // The model counts days in the 1900 system whatever the setting. Day 0 of the 1904 system is
    // serial 1462, so dates lose 1462 on writing: 40001 becomes 38539. A serial below 1462 would
    // turn negative and is kept.
    Book b;
    b.workbook.SetDate1904(true);
    b.sheet->SetValue(0, 0, Variant::date(40001)); // stored as serial 40001
    b.sheet->SetValue(0, 1, Variant::date(1001));
    b.sheet->SetValue(0, 2, Variant(40000.0)); // a plain number is not shifted
    // Numbers under a date format are shifted once, also inside a run.
    const std::int32_t dateXF = b.workbook.XFList().SetNumberFormat(15, u"dd.mm.yyyy", false);
    for (int c = 3; c <= 4; ++c) {
        b.sheet->SetCellXF(0, c, dateXF);
        b.sheet->SetValue(0, c, Variant(40000.0 + c));
    }
    const BiffStream s = SaveAndRead(b.workbook, 2);
    EXPECT_EQ(s.records[s.Find(rid::DATEMODE)].u16(0), 1);
    const auto cells = CellRecords(s);
    // The two date values are written as NUMBER although they are whole. The plain 40000 and the
    // two formatted numbers share one MULRK, whose cells are shifted or not each by itself.
    ASSERT_EQ(Ids(cells),
              (std::vector<std::uint16_t>{rid::ROW, rid::NUMBER, rid::NUMBER, rid::MULRK, rid::DBCELL}));
    EXPECT_EQ(cells[1].f64(6), 38539);
    EXPECT_EQ(cells[2].f64(6), 1001); // before 1904: kept, not made 0
    EXPECT_EQ(cells[3].u32(6), static_cast<std::uint32_t>(40000 << 2 | 2));
    EXPECT_EQ(cells[3].u32(12), static_cast<std::uint32_t>((40003 - 1462) << 2 | 2));
    EXPECT_EQ(cells[3].u32(18), static_cast<std::uint32_t>((40004 - 1462) << 2 | 2));
    // The model keeps its serials.
    EXPECT_EQ(b.sheet->GetValue(0, 0), Variant::date(40001));
}

// BIFF5 writes a text whole as far as one LABEL record holds it, also past the 255 characters
// Excel 95 types (other programs read them); a longer one is cut there, and the save says so.
TEST(SheetRecords, Biff5TextsGoWholeAsFarAsOneRecordHoldsThem)
{
    Book b;
    b.sheet->SetValue(0, 0, Variant(std::u16string(300, u'x')));
    b.sheet->SetValue(0, 1, Variant(u"line1\r\nline2\nline3"));
    int saved = 0;
    auto cells = CellRecords(SaveAndRead(b.workbook, 1, &saved));
    EXPECT_EQ(saved, xlsOK);
    ASSERT_EQ(Ids(cells), (std::vector<std::uint16_t>{rid::ROW, rid::LABEL, rid::LABEL, rid::DBCELL}));
    // The length is at 6, after row, column and XF, and the characters start at 8, one byte each.
    EXPECT_EQ(cells[1].u16(6), 300);
    EXPECT_EQ(cells[1].data.size(), 8u + 300u);
    const std::string text(cells[2].data.begin() + 8, cells[2].data.end());
    EXPECT_EQ(text, "line1\r\nline2\nline3"); // line breaks as the text holds them

    // 2072 characters and the 8 bytes before them fill the 2080 of a record exactly; 2073 is one
    // too many. Only the second counts as cut, hence the single 1 in the counters.
    b.sheet->SetValue(1, 0, Variant(std::u16string(2072, u'y')));
    b.sheet->SetValue(2, 0, Variant(std::u16string(2073, u'z')));
    cells = CellRecords(SaveAndRead(b.workbook, 1, &saved));
    EXPECT_EQ(saved, xlsRecordsLeftOut);
    EXPECT_EQ(b.workbook.LastSaveLeftOut(), (TXLSLeftOut{0, 0, 1}));
    ASSERT_EQ(Ids(cells), (std::vector<std::uint16_t>{rid::ROW, rid::ROW, rid::ROW, rid::LABEL, rid::LABEL,
                                                      rid::LABEL, rid::LABEL, rid::DBCELL}));
    // Three ROW records and the two labels of row 0 come first, so the long texts are at 5 and 6.
    for (int i : {5, 6}) {
        EXPECT_EQ(cells[i].u16(6), 2072);
        EXPECT_EQ(cells[i].data.size(), 2080u); // the most a BIFF5 record holds
    }
}

TEST(SheetRecords, RowBlocksOf32WithDbcellsAndIndex)
{
    Book b;
    // Rows 0 to 40 make one full block of 32 rows and a second one of nine.
    for (int r = 0; r <= 40; ++r)
        b.sheet->SetValue(r, 0, Variant(r));
    const BiffStream s = SaveAndRead(b.workbook, 2);
    const auto cells = CellRecords(s);
    // The pointers refer to elements of cells, which must therefore stay unchanged while they are
    // used.
    std::vector<const BiffRecord*> dbcells;
    for (auto& r : cells) {
        if (r.id == rid::DBCELL)
            dbcells.push_back(&r);
    }
    ASSERT_EQ(dbcells.size(), 2u);
    // 32 ROW records then 32 RK records: back to the first ROW, then row distances.
    EXPECT_EQ(dbcells[0]->u32(0), 32u * 20 + 32u * 14);
    ASSERT_EQ(dbcells[0]->data.size(), 4u + 2 * 32);
    // The first row distance is measured from the end of the block's first ROW, so it spans the
    // other 31. Each later one is the distance from the previous row's first cell, here one RK of
    // 14 bytes.
    EXPECT_EQ(dbcells[0]->u16(4), 31 * 20);
    EXPECT_EQ(dbcells[0]->u16(6), 14);
    const BiffRecord& index = SheetRecord(s, rid::INDEX);
    EXPECT_EQ(index.u32(4), 0u);
    EXPECT_EQ(index.u32(8), 41u);
    EXPECT_EQ(index.u32(16), dbcells[0]->offset);
    EXPECT_EQ(index.u32(20), dbcells[1]->offset);
    // The first cell record of block 2 follows its nine ROW records.
    const BiffRecord& secondFirstRow = *std::find_if(
        cells.begin(), cells.end(), [](const BiffRecord& r) { return r.id == rid::ROW && r.u16(0) == 32; });
    EXPECT_EQ(dbcells[1]->u32(0), dbcells[1]->offset - secondFirstRow.offset);
}

TEST(SheetRecords, DbcellDistancesFromPositions)
{
    // A block starting at 1000 with two ROW records of 20 bytes, its cells at 1040 and 1060 and
    // its DBCELL at 1100.
    TXLSDBCell block(0, 1000);
    block.AddRow(0, 1040);
    block.AddRow(1, 1060);
    block.SetPositions(1, 1100);
    auto record = block.BuildRecord();
    ASSERT_EQ(record->GetLength(), 12u);
    // A TXLSRecord is addressed with its header included: the id is at 0 and the data starts at 4.
    EXPECT_EQ(record->GetWord(0), rid::DBCELL);
    // 1100 - 1000 leads back to the first ROW. The first row distance is 1040 - 1020, from the end
    // of that ROW, and the second is 1060 - 1040.
    EXPECT_EQ(record->GetDWord(4), 100u);
    EXPECT_EQ(record->GetWord(8), 20);
    EXPECT_EQ(record->GetWord(10), 20);
}

TEST(SheetRecords, ColumnRunsAndRowHeights)
{
    Book b;
    for (int c = 0; c <= 2; ++c)
        b.sheet->ColumnInfo().SetColumnInfo(c, 3000, 1, 15, false);
    b.sheet->ColumnInfo().SetColumnInfo(3, 2000, 1, 15, false);
    for (int c = 250; c <= 255; ++c)
        b.sheet->ColumnInfo().SetColumnInfo(c, 950, 1, 15, false);
    b.sheet->RowInfo().SetRowHeight(4, 30);
    b.sheet->RowInfo().SetRowHidden(6, true);
    const BiffStream s = SaveAndRead(b.workbook, 2);
    std::vector<std::array<int, 3>> runs;
    // Takes neighbouring COLINFO records only and stops at the first other id.
    for (int i = s.Find(rid::COLINFO); i >= 0 && s.records[i].id == rid::COLINFO; ++i)
        runs.push_back({s.records[i].u16(0), s.records[i].u16(2), s.records[i].u16(4)});
    // Columns with equal settings are joined, and column 3 differs in width. A run that reaches
    // the last column, 255, is written with 256 as its end.
    EXPECT_EQ(runs, (std::vector<std::array<int, 3>>{{0, 2, 3000}, {3, 3, 2000}, {250, 256, 950}}));
    std::vector<std::array<int, 3>> rows;
    for (int i = s.Find(rid::ROW); i >= 0 && s.records[i].id == rid::ROW; ++i)
        rows.push_back({s.records[i].u16(0), s.records[i].u16(6), s.records[i].u16(12)});
    // Rows without cells get a ROW for their height or hidden state alone. 30 points are 600
    // twentieths; a row without a height of its own has bit 0x8000 set there. In the options
    // 0x0040 marks a set height and 0x0020 a hidden row.
    EXPECT_EQ(rows, (std::vector<std::array<int, 3>>{{4, 600, 0x0140}, {6, 0x80FF, 0x0120}}));
}

// BOOLERR carries a boolean (kind 0) or an error code (kind 1); a number that is no finite value
// becomes #NUM!. A formula whose last value is an error, or whose calculation ended in one,
// writes the error result: 2, 0, the code, three zero bytes, 0xFFFF.
TEST(SheetRecords, BooleansAndErrorValues)
{
    for (int type : {xlsSaveBiff8, xlsSaveBiff5}) {
        Book b;
        b.sheet->SetValue(0, 0, Variant(true));
        b.sheet->SetValue(0, 1, Variant::error(errorNA));
        b.sheet->SetValue(0, 2, Variant(std::nan("")));
        b.sheet->SetValue(0, 3, Variant::error(errorNull));
        // A formula not calculated here keeps the value it was read with.
        b.sheet->SetValue(1, 0, Variant(u"=NA()"));
        // Setting the last value by hand stands for a value read from a file. The writer must keep
        // #REF! although calculating =NA() would give #N/A.
        b.sheet->GetCellFormula(1, 0)->lastValue = Variant::error(errorRef);
        b.sheet->SetValue(1, 1, Variant(u"=1/0"));
        // Called for its effect: reading the value runs the calculation.
        b.sheet->GetValue(1, 1); // calculated: #DIV/0!
        const BiffStream s = SaveAndRead(b.workbook, type);
        std::vector<std::array<int, 3>> boolErr, formulas;
        for (const BiffRecord& r : CellRecords(s)) {
            if (r.id == rid::BOOLERR)
                boolErr.push_back({r.u16(2), r.data.at(6), r.data.at(7)});
            if (r.id == rid::FORMULA) {
                EXPECT_EQ(r.data.at(7), 0);
                // The mask takes out the error code in byte 8 and leaves bytes 9 to 11, which must
                // be zero.
                EXPECT_EQ(r.u32(8) & 0xFFFFFF00u, 0u) << "type " << type;
                EXPECT_EQ(r.u16(12), 0xFFFF);
                EXPECT_EQ(r.u16(14), 0) << "no recalculation asked";
                formulas.push_back({r.u16(2), r.data.at(6), r.data.at(8)});
            }
        }
        // Column, value, kind: TRUE is 1 of kind 0, and the NaN in column 2 comes out as 0x24,
        // #NUM!.
        EXPECT_EQ(boolErr,
                  (std::vector<std::array<int, 3>>{{0, 1, 0}, {1, 0x2A, 1}, {2, 0x24, 1}, {3, 0, 1}}))
            << "type " << type;
        EXPECT_EQ(formulas, (std::vector<std::array<int, 3>>{{0, 2, 0x17}, {1, 2, 0x07}})) << "type " << type;
    }
}

// The cells' FORMULA records with the records that follow each up to the next cell.
std::vector<std::vector<BiffRecord>> FormulaGroups(const BiffStream& s)
{
    // Each group begins with its FORMULA. A record that may follow one is added to the latest
    // group, and skipped while there is none yet.
    std::vector<std::vector<BiffRecord>> groups;
    for (const BiffRecord& r : CellRecords(s)) {
        if (r.id == rid::FORMULA)
            groups.push_back({r});
        else if (!groups.empty() && (r.id == rid::STRING || r.id == rid::CONTINUE || r.id == rid::ARRAY))
            groups.back().push_back(r);
    }
    return groups;
}

// Formulas are calculated for the result they carry: set and saved without being read, in either
// date system; an empty text is marked in BIFF8 and has an empty STRING in BIFF5; a long text is
// whole in BIFF8.
TEST(SheetRecords, FormulaResultsAreCalculatedWhenWritten)
{
    for (bool date1904 : {false, true}) {
        for (int type : {xlsSaveBiff8, xlsSaveBiff5}) {
            SCOPED_TRACE("type " + std::to_string(type) + (date1904 ? " 1904" : " 1900"));
            Book b;
            b.workbook.SetDate1904(date1904);
            const std::int32_t dateXF = b.workbook.XFList().SetNumberFormat(15, u"dd.mm.yyyy", false);
            // 4500 units; BIFF5 has no place for the pair of the emoji.
            const std::u16string pair = type == xlsSaveBiff8 ? u"\U0001F600" : u"cc";
            b.sheet->SetValue(1, 0, Variant(std::u16string(200, u'a') + pair + std::u16string(4298, u'b')));
            b.sheet->SetValue(0, 0, Variant(u"=1+2"));
            b.sheet->SetValue(0, 1, Variant(u"=A2&A2"));
            b.sheet->SetValue(0, 2, Variant(u"=\"\""));
            b.sheet->SetCellXF(0, 3, dateXF);
            b.sheet->SetValue(0, 3, Variant(u"=DATE(2024;3;1)"));
            b.sheet->SetValue(0, 4, Variant(u"=DATE(2024;3;1)+0.5"));
            b.sheet->SetValue(0, 5, Variant(u"=SQRT(-1)"));
            int saved = 0;
            const BiffStream stream = SaveAndRead(b.workbook, type, &saved);
            // BIFF5 cuts the text cell A2 to what one LABEL record holds
            ASSERT_EQ(saved, type == xlsSaveBiff5 ? xlsRecordsLeftOut : xlsOK);
            const auto groups = FormulaGroups(stream);
            // The six formulas are all in row 0, so the groups follow the columns A to F.
            ASSERT_EQ(groups.size(), 6u);
            for (const auto& g : groups)
                EXPECT_EQ(g[0].u16(14), 0) << "a result is given, no recalculation asked";
            EXPECT_EQ(groups[0][0].f64(6), 3);
            // The text of 9000 characters.
            const auto& text = groups[1];
            // A first result byte of 0 with 0xFFFF at the end announces a text, which comes in the
            // STRING record that follows.
            EXPECT_EQ(text[0].data.at(6), 0);
            EXPECT_EQ(text[0].u16(12), 0xFFFF);
            ASSERT_GE(text.size(), 2u);
            EXPECT_EQ(text[1].id, rid::STRING);
            if (type == xlsSaveBiff5) {
                // as much of it as one record holds
                ASSERT_EQ(text.size(), 2u);
                // 2080 bytes less the two of the length.
                EXPECT_EQ(text[1].u16(0), 2078);
            } else {
                EXPECT_EQ(text[1].u16(0), 9000);
                std::u16string got;
                for (std::size_t k = 1; k < text.size(); ++k) {
                    EXPECT_EQ(text[k].id, k == 1 ? rid::STRING : rid::CONTINUE);
                    EXPECT_LE(text[k].data.size(), 8224u);
                    // The first piece starts with a two-byte length and a flag byte, a CONTINUE
                    // with the flag byte alone, so the characters begin at 3 or at 1.
                    const std::size_t from = k == 1 ? 3 : 1;
                    EXPECT_EQ(text[k].data.at(from - 1), 1) << "UTF-16 in every piece";
                    for (std::size_t i = from; i + 1 < text[k].data.size(); i += 2)
                        got += static_cast<char16_t>(text[k].u16(i));
                }
                // FORMULA and three pieces: the STRING has room for 4110 characters, the first
                // CONTINUE for 4111, and the remaining 779 go into the second.
                EXPECT_EQ(text.size(), 4u);
                EXPECT_EQ(got, b.sheet->GetValue(1, 0).asString() + b.sheet->GetValue(1, 0).asString());
            }
            // The empty text.
            const auto& empty = groups[2];
            EXPECT_EQ(empty[0].u16(12), 0xFFFF);
            if (type == xlsSaveBiff5) {
                EXPECT_EQ(empty[0].data.at(6), 0);
                ASSERT_EQ(empty.size(), 2u);
                EXPECT_EQ(empty[1].id, rid::STRING);
                EXPECT_EQ(empty[1].data, (std::vector<std::uint8_t>{0, 0}));
            } else {
                // Type 3 says by itself that the text is empty, so no STRING may follow.
                EXPECT_EQ(empty[0].data.at(6), 3);
                EXPECT_EQ(empty.size(), 1u);
            }
            // A date result is shifted as a date cell is; the model keeps its serials.
            EXPECT_EQ(groups[3][0].f64(6), date1904 ? 43890 : 45352);
            EXPECT_EQ(groups[4][0].f64(6), 45352.5) << "no date format, no shift";
            EXPECT_EQ(b.sheet->GetValue(0, 3).asDouble(), 45352);
            EXPECT_EQ(groups[5][0].data.at(6), 2);
            EXPECT_EQ(groups[5][0].data.at(8), 0x24) << "#NUM!";
        }
    }
}

// A text result keeps its line feeds (the line break of a cell), as a text cell does.
TEST(SheetRecords, TextResultsKeepTheirLineFeeds)
{
    for (int type : {xlsSaveBiff8, xlsSaveBiff5}) {
        SCOPED_TRACE("type " + std::to_string(type));
        Book b;
        b.sheet->SetValue(1, 0, Variant(u"a\nb"));
        b.sheet->SetValue(0, 0, Variant(u"=A2"));
        const auto groups = FormulaGroups(SaveAndRead(b.workbook, type));
        ASSERT_EQ(groups.size(), 1u);
        ASSERT_EQ(groups[0].size(), 2u);
        const BiffRecord& text = groups[0][1];
        EXPECT_EQ(text.id, rid::STRING);
        // BIFF5 has the length and one byte per character. BIFF8 adds the flag byte 1 and writes
        // two bytes per character, low byte first, even for plain ASCII.
        const std::vector<std::uint8_t> want =
            type == xlsSaveBiff5 ? std::vector<std::uint8_t>{3, 0, 'a', 10, 'b'}
                                 : std::vector<std::uint8_t>{3, 0, 1, 'a', 0, 10, 0, 'b', 0};
        EXPECT_EQ(text.data, want);
    }
}

TEST(SheetRecords, LongRecordsAreSplitWithContinue)
{
    for (int version : {1, 2}) {
        const std::uint16_t max = version == 1 ? 2080 : 8224;
        // Each byte holds its own position modulo 256, so the first byte of a piece shows where
        // the split was made: the second BIFF5 piece begins with 2080 % 256 = 32.
        TXLSRecord big(rid::NAME, 10000);
        for (int i = 0; i < 10000; ++i)
            big.AddByte(static_cast<std::uint8_t>(i));
        big.Finish();
        TXLSBlobList list;
        // The list takes ownership of the record, so it is handed a copy.
        TXLSWorkbookWriter::AddRecord(list, std::make_unique<TXLSRecord>(big), max);
        const std::vector<std::uint8_t> bytes = list.Bytes();
        std::size_t at = 0, data = 0;
        int pieces = 0;
        // Walks the raw bytes by header: id and length, low byte first, then the data. The first
        // piece keeps the original id and the others are CONTINUE.
        while (at < bytes.size()) {
            const int id = bytes[at] | bytes[at + 1] << 8;
            const std::size_t length = bytes[at + 2] | bytes[at + 3] << 8;
            EXPECT_EQ(id, pieces == 0 ? rid::NAME : rid::CONTINUE);
            EXPECT_EQ(length, std::min<std::size_t>(max, 10000 - data));
            EXPECT_EQ(bytes[at + 4], static_cast<std::uint8_t>(data));
            data += length;
            at += 4 + length;
            ++pieces;
        }
        EXPECT_EQ(data, 10000u);
        // 10000 bytes are four pieces of 2080 and one of 1680, or one of 8224 and one of 1776.
        EXPECT_EQ(pieces, version == 1 ? 5 : 2);
    }
}

TEST(SheetRecords, SheetOptionsAndProtection)
{
    Book b;
    b.sheet->SetZoom(Variant(75));
    // Two rows and one column are frozen. PANE holds the column count before the row count, and
    // then the first visible row and column of the scrolling pane, here right behind the split.
    b.sheet->FreezePanes(2, 1, -1, -1);
    b.sheet->Protection().Protect("abc");
    b.sheet->SetTopRow(3);
    const BiffStream s = SaveAndRead(b.workbook, 2);
    EXPECT_EQ(SheetRecord(s, rid::SCL).u16(0), 75);
    const BiffRecord& pane = SheetRecord(s, rid::PANE);
    EXPECT_EQ(pane.u16(0), 1);
    EXPECT_EQ(pane.u16(2), 2);
    EXPECT_EQ(pane.u16(4), 2);
    EXPECT_EQ(pane.u16(6), 1);
    EXPECT_EQ(pane.u16(8), 0);
    EXPECT_EQ(SheetRecord(s, rid::SELECTION).data[0], 0);
    const BiffRecord& window = SheetRecord(s, rid::WINDOW2);
    EXPECT_EQ(window.data.size(), 18u);
    // Includes 0x0008, the bit for frozen panes.
    EXPECT_EQ(window.u16(0), 0x06BE);
    // SetTopRow counts from 1 and the record from 0, so row 3 is stored as 2.
    EXPECT_EQ(window.u16(2), 2);
    // The record stores the 16-bit hash of the password, not its text.
    EXPECT_EQ(SheetRecord(s, rid::PASSWORD).u16(0), TXLSProtect::PasswordHash("abc"));
    EXPECT_GE(s.Find(rid::FEATHEADR), 0);
    EXPECT_EQ(SheetRecord(s, rid::OBJPROTECT).u16(0), 1);
}

// Random sheets: the stream's own cross references (INDEX to DBCELL, DBCELL to the block's first
// ROW, BOUNDSHEET to BOF, DIMENSIONS around every cell) hold, and every number comes back exactly.
TEST(SheetRecords, RandomSheetsKeepTheStreamConsistent)
{
    // The seed is fixed and the standard defines the sequence of mt19937, so a failing round can
    // be repeated.
    std::mt19937 random(2024);
    // A mix that needs the different RK forms as well as full NUMBER records.
    const double numbers[] = {0, 1, -1, 0.5, 1.0 / 3, 1e15, -123.45, 2147483648.0, 505.53999999999996, 7e-9};
    for (int round = 0; round < 12; ++round) {
        const int version = round % 2 ? 1 : 2;
        TXLSWorkbook wb;
        std::map<std::tuple<int, int, int>, double> expected; // sheet, row, column -> number
        const int sheetCount = 1 + static_cast<int>(random() % 3);
        for (int s = 0; s < sheetCount; ++s) {
            IXLSWorksheet* sheet = wb.Worksheets().Add();
            const int cells = static_cast<int>(random() % 400);
            for (int i = 0; i < cells; ++i) {
                const int row = static_cast<int>(random() % 300);
                const int column = static_cast<int>(random() % 256);
                switch (random() % 4) {
                case 0:
                    sheet->SetValue(row, column, Variant(u"t" + std::u16string(random() % 5, u'x')));
                    // Cells may be hit more than once. The text replaces an earlier number, which
                    // must then no longer be expected.
                    expected.erase({s, row, column});
                    break;
                case 1:
                    sheet->SetValue(row, column, Variant(random() % 2 == 0));
                    expected.erase({s, row, column});
                    break;
                default: {
                    const double v = numbers[random() % std::size(numbers)];
                    sheet->SetValue(row, column, Variant(v));
                    expected[{s, row, column}] = v;
                }
                }
            }
            // The row may hold no cell; it then has a ROW record but must not widen DIMENSIONS.
            if (random() % 2)
                sheet->RowInfo().SetRowHeight(static_cast<int>(random() % 300), 20);
        }
        int result = 0;
        const BiffStream stream = SaveAndRead(wb, version, &result);
        ASSERT_EQ(result, 1);
        const auto& records = stream.records;
        // Maps a stream position to its record. Lookups use at(), which throws when a stored
        // position is not the start of a record.
        std::map<std::uint32_t, int> byOffset;
        for (int i = 0; i < static_cast<int>(records.size()); ++i) {
            byOffset[records[i].offset] = i;
            EXPECT_LE(records[i].data.size(), version == 1 ? 2080u : 8224u);
        }
        int boundsheet = stream.Find(rid::BOUNDSHEET);
        std::map<std::tuple<int, int, int>, double> found;
        // The BOUNDSHEET records stand next to each other in sheet order, so the index advances
        // together with the sheet.
        for (int s = 0; s < sheetCount; ++s, ++boundsheet) {
            ASSERT_EQ(records[boundsheet].id, rid::BOUNDSHEET);
            const int bof = byOffset.at(records[boundsheet].u32(0));
            ASSERT_EQ(records[bof].id, rid::BOF);
            int eof = bof;
            while (records[eof].id != rid::EOF_)
                ++eof;
            // The minima start above any possible row or column and the maxima at -1; a lastRow
            // still at -1 means that the sheet has no cells.
            int firstRowOfBlock = -1, lastRow = -1, lastColumn = -1, firstRow = 1 << 20,
                firstColumn = 1 << 20;
            std::vector<std::uint32_t> dbcells;
            auto seen = [&](int row, int c1, int c2) {
                firstRow = std::min(firstRow, row);
                lastRow = std::max(lastRow, row);
                firstColumn = std::min(firstColumn, c1);
                lastColumn = std::max(lastColumn, c2);
            };
            for (int i = bof; i < eof; ++i) {
                const BiffRecord& r = records[i];
                // The ROW records of a block are adjacent, so a ROW after any other record opens a
                // new block.
                if (r.id == rid::ROW && (firstRowOfBlock < 0 || records[i - 1].id != rid::ROW))
                    firstRowOfBlock = static_cast<int>(r.offset);
                if (r.id == rid::DBCELL) {
                    dbcells.push_back(r.offset);
                    // A distance of 0 belongs to a sheet without rows and points nowhere.
                    if (r.u32(0) != 0) {
                        EXPECT_EQ(r.offset - r.u32(0), static_cast<std::uint32_t>(firstRowOfBlock));
                    }
                }
                if (r.id == rid::RK || r.id == rid::NUMBER) {
                    found[{s, r.u16(0), r.u16(2)}] = r.id == rid::RK ? DecodeRK(r.u32(6)) : r.f64(6);
                    seen(r.u16(0), r.u16(2), r.u16(2));
                }
                if (r.id == rid::MULRK) {
                    // Six bytes of the record are row, first column and last column; the rest is
                    // six per cell. The stored last column must agree with that count.
                    const int first = r.u16(2), n = static_cast<int>((r.data.size() - 6) / 6);
                    EXPECT_EQ(r.u16(4 + 6 * n), first + n - 1);
                    for (int k = 0; k < n; ++k)
                        found[{s, r.u16(0), first + k}] = DecodeRK(r.u32(4 + 6 * k + 2));
                    seen(r.u16(0), first, first + n - 1);
                }
                // Texts and booleans are not compared by value, but they count for the extent of
                // the sheet.
                if (r.id == rid::LABELSST || r.id == rid::LABEL || r.id == rid::BOOLERR)
                    seen(r.u16(0), r.u16(2), r.u16(2));
            }
            const int index = stream.Find(rid::INDEX, bof);
            // The search may run past this sheet and find the INDEX of a later one, which the
            // bound at eof rules out.
            if (index >= 0 && index < eof) {
                const BiffRecord& r = records[index];
                // BIFF5 stores row numbers in two bytes and BIFF8 in four, so the DBCELL positions
                // start at 12 or 16. DIMENSIONS differs likewise, with its columns at 4 or 8.
                const std::size_t head = version == 1 ? 12 : 16;
                std::vector<std::uint32_t> listed;
                for (std::size_t at = head; at < r.data.size(); at += 4)
                    listed.push_back(r.u32(at));
                for (auto p : listed)
                    EXPECT_EQ(records[byOffset.at(p)].id, rid::DBCELL);
            }
            const BiffRecord& dim = records[stream.Find(rid::DIMENSIONS, bof)];
            if (lastRow >= 0) {
                const std::size_t c = version == 1 ? 4 : 8;
                EXPECT_EQ(version == 1 ? dim.u16(0) : dim.u32(0), static_cast<std::uint32_t>(firstRow));
                EXPECT_EQ(version == 1 ? dim.u16(2) : dim.u32(4), static_cast<std::uint32_t>(lastRow + 1));
                EXPECT_EQ(dim.u16(c), firstColumn);
                EXPECT_EQ(dim.u16(c + 2), lastColumn + 1);
            }
        }
        // Checked first because found[where] below would insert a missing cell as 0.
        ASSERT_EQ(found.size(), expected.size());
        for (const auto& [where, v] : expected)
            EXPECT_EQ(std::memcmp(&found[where], &v, sizeof v), 0) << v;
    }
}

} // namespace
