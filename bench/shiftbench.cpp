// links: xls benchmark::benchmark_main
// shiftbench: times inserting a row at the top or a column at the left of a sheet: two cells (A1
// and A65000), two cells at opposite corners (A1 and IU65000), 100,000 cells (A1:J10000) and
// 60,000 bold cells (A1:J6000); inserting a block of 6,000 rows under a bold row, which gives
// 60,000 new cells its format; and a block of almost the whole sheet's rows inserted under a few
// cells of which two are bold, which gives 130,810 new cells their format, alone and followed by
// 241 columns inserted at the left, which move those cells. Google Benchmark; the delete that
// undoes each insert, or the sheet made for each, is untimed.
//
//   shiftbench [--benchmark_filter=REGEX]

#include "xls/model/Range.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Two cells: A1 and A65000.
void sparse(IXLSWorksheet& sheet)
{
    sheet.SetValue(0, 0, Variant(1));
    sheet.SetValue(64999, 0, Variant(2));
}

// Two cells at opposite corners: A1 and IU65000.
void corners(IXLSWorksheet& sheet)
{
    sheet.SetValue(0, 0, Variant(1));
    sheet.SetValue(64999, 254, Variant(2));
}

// 100,000 cells: rows 1..10,000, columns A..J, numbers and every tenth a text.
void filled(IXLSWorksheet& sheet)
{
    for (int r = 0; r < 10000; ++r) {
        for (int c = 0; c < 10; ++c) {
            if (c == 9)
                sheet.SetValue(r, c, Variant(u"text"));
            else
                sheet.SetValue(r, c, Variant(r * 10 + c));
        }
    }
}

// 60,000 formatted cells: rows 1..6,000, columns A..J, numbers, all bold.
void formatted(IXLSWorksheet& sheet)
{
    for (int r = 0; r < 6000; ++r) {
        for (int c = 0; c < 10; ++c)
            sheet.SetValue(r, c, Variant(r * 10 + c));
    }
    sheet.Range("A1", "J6000")->SetFontBold(true);
}

// Inserts a whole row (or column) at the start of the sheet; the delete that undoes it is untimed.
void insertAtStart(benchmark::State& state, void (*fill)(IXLSWorksheet&), bool rows)
{
    TXLSWorkbook book;
    IXLSWorksheet& sheet = *book.Worksheets().Add();
    fill(sheet);
    const std::int32_t rowsUsed = sheet.CellHeap().RowCount();
    for (auto _ : state) {
        IXLSRange at = sheet.Range("A1", "A1");
        if (rows)
            at->EntireRow()->Insert(Variant());
        else
            at->EntireColumn()->Insert(Variant());
        state.PauseTiming();
        if (rows)
            at->EntireRow()->Delete(Variant());
        else
            at->EntireColumn()->Delete(Variant());
        state.ResumeTiming();
    }
    if (sheet.CellHeap().RowCount() != rowsUsed)
        state.SkipWithError("the sheet changed");
}

// A bold row A1:J1 over numbers in A2:J2; inserting the cells A2:J6001 moves the numbers down and
// gives the 60,000 inserted cells the bold format of the row above.
void insertUnderFormattedRow(benchmark::State& state)
{
    TXLSWorkbook book;
    IXLSWorksheet& sheet = *book.Worksheets().Add();
    for (int c = 0; c < 10; ++c) {
        sheet.SetValue(0, c, Variant(u"head"));
        sheet.SetValue(1, c, Variant(c));
    }
    sheet.Range("A1", "J1")->SetFontBold(true);
    for (auto _ : state) {
        IXLSRange block = sheet.Range("A2", "J6001");
        block->Insert(Variant(xlShiftDown));
        state.PauseTiming();
        if (sheet.CellHeap().MaxRow() != 6001)
            state.SkipWithError("the numbers did not move down");
        block->Delete(Variant(xlShiftUp));
        state.ResumeTiming();
    }
    if (sheet.CellHeap().MaxRow() != 1)
        state.SkipWithError("the sheet changed");
}

// Rows 1..12 hold numbers in A and texts in B, F4:G4 are bold. Inserting the cells A5:IG65409
// moves rows 5..12 to the sheet's end and gives the inserted cells of F and G the bold format;
// with thenColumns, inserting 241 whole columns at A then moves every cell to the right.
void nearWholeSheetInsert(benchmark::State& state, bool thenColumns)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto book = std::make_unique<TXLSWorkbook>();
        IXLSWorksheet& sheet = *book->Worksheets().Add();
        for (int r = 0; r < 12; ++r) {
            sheet.SetValue(r, 0, Variant(r));
            sheet.SetValue(r, 1, Variant(u"t"));
        }
        sheet.Range("F4", "G4")->SetFontBold(true);
        IXLSRange block = sheet.Range("A5", "IG65409");
        IXLSRange columns = sheet.Range("A1", "IG1")->EntireColumn();
        if (thenColumns)
            block->Insert(Variant(xlShiftDown));
        state.ResumeTiming();
        if (thenColumns)
            columns->Insert(Variant());
        else
            block->Insert(Variant(xlShiftDown));
        state.PauseTiming();
        if (sheet.CellHeap().MaxRow() != 65416 || sheet.CellHeap().MinColumn() != (thenColumns ? 241 : 0))
            state.SkipWithError("the cells did not move");
        book.reset();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK_CAPTURE(insertAtStart, RowSparse, sparse, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(insertAtStart, RowCorners, corners, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(insertAtStart, RowFilled, filled, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(insertAtStart, RowFormatted, formatted, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(insertAtStart, ColumnSparse, sparse, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(insertAtStart, ColumnCorners, corners, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(insertAtStart, ColumnFilled, filled, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(insertAtStart, ColumnFormatted, formatted, false)->Unit(benchmark::kMicrosecond);
BENCHMARK(insertUnderFormattedRow)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(nearWholeSheetInsert, Rows, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(nearWholeSheetInsert, RowsThenColumns, true)->Unit(benchmark::kMicrosecond);
