// xlsbench format: times formatting through ranges on a block of R x C cells.
//   xlsbench format [--rows R] [--cols C]
// Steps, each timed: the values 1..R*C from one array, bold on the block (new XF once), italic on
// the left half (two runs per row), a fill on the block's whole columns, a thin grid of borders on
// the block. Prints JSON with the times and the number of XFs in the workbook.

#include "XlsBench.h"

#include "xls/model/Range.h"
#include "xls/model/RangeViews.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"
#include "xls/records/XF.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int usageError()
{
    std::fprintf(stderr, "usage: xlsbench format [--rows R] [--cols C]\n");
    return 2;
}

int runFormat(int argc, char** argv)
{
    long rows = 2000, cols = 50;
    for (int i = 1; i < argc; ++i) {
        long* target = !std::strcmp(argv[i], "--rows")   ? &rows
                       : !std::strcmp(argv[i], "--cols") ? &cols
                                                         : nullptr;
        if (!target || ++i >= argc)
            return usageError();
        char* end = nullptr;
        *target = std::strtol(argv[i], &end, 10);
        if (*end)
            return usageError();
    }
    if (rows < 1 || rows > 65536 || cols < 2 || cols > 256)
        return usageError();

    using clock = std::chrono::steady_clock;
    auto ms = [](clock::time_point from) {
        return std::chrono::duration<double, std::milli>(clock::now() - from).count();
    };
    TXLSWorkbook workbook;
    IXLSWorksheet* sheet = workbook.Worksheets().Add();
    const int lastRow = static_cast<int>(rows), lastColumn = static_cast<int>(cols);
    IXLSRange block = sheet->RangeRC(1, 1, lastColumn, lastRow);

    auto start = clock::now();
    Variant values = Variant::array(lastRow, lastColumn);
    for (int r = 0; r < lastRow; ++r)
        for (int c = 0; c < lastColumn; ++c)
            values.at(r, c) = Variant(static_cast<double>(r) * lastColumn + c + 1);
    block->SetValue(values);
    const double valueMs = ms(start);

    start = clock::now();
    block->Font()->SetBold(true);
    const double boldMs = ms(start);

    start = clock::now();
    sheet->RangeRC(1, 1, lastColumn / 2, lastRow)->Font()->SetItalic(true);
    const double italicMs = ms(start);

    start = clock::now();
    block->EntireColumn()->Interior()->SetColorIndex(6);
    const double columnMs = ms(start);

    start = clock::now();
    block->Borders()->SetLineStyle(xlLineContinuous);
    const double borderMs = ms(start);

    std::printf("{\"cells\": %ld, \"values_ms\": %.1f, \"bold_ms\": %.1f, \"italic_half_ms\": %.1f, "
                "\"column_fill_ms\": %.1f, \"borders_ms\": %.1f, \"xfs\": %d}\n",
                rows * cols, valueMs, boldMs, italicMs, columnMs, borderMs, workbook.XFList().Count());
    return 0;
}

const bool registered = registerCommand({"format", "[--rows R] [--cols C]", runFormat});

} // namespace
