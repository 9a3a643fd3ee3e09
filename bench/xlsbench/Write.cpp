// xlsbench write: builds a workbook of numbers and texts and saves it, timing both.
//   xlsbench write [--biff 5|8] [--sheets S] [--rows R] [--cols C] [--text-every K] OUT
// Cell (r, c) of sheet s, i = r*C + c: the text "s<s>r<r>c<c>" when K > 0 and i mod K = K-1,
// otherwise by (r + c) mod 3: i, i + 0.5, i / 7.0.

#include "XlsBench.h"

#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/resource.h>

namespace {

// Times how long the workbook model takes to fill and to save, and prints the figures as one JSON
// line. Arguments are parsed first, and a bad one ends the run with status 2 before the clock
// starts; a failed save gives status 1. The fill loop makes every value from its sheet, row and
// column alone, so equal options give equal content and runs can be compared.
int usageError()
{
    std::fprintf(
        stderr,
        "usage: xlsbench write [--biff 5|8] [--sheets S] [--rows R] [--cols C] [--text-every K] OUT\n");
    return 2;
}

std::u16string cellText(long s, long r, long c)
{
    // Three 64-bit numbers of at most 20 characters each, three letters and the terminator come to
    // 64, so the text is not cut and n stays within the buffer.
    char t[64];
    const int n = std::snprintf(t, sizeof t, "s%ldr%ldc%ld", s, r, c);
    // Widening char by char is enough because the text holds only ASCII letters, digits and signs.
    return std::u16string(t, t + n);
}

int runWrite(int argc, char** argv)
{
    long biff = 8, sheets = 1, rows = 1000, cols = 10, textEvery = 0;
    const char* out = nullptr;
    for (int i = 1; i < argc; ++i) {
        // Stays null for an argument that is not a known option; such an argument can then only be
        // OUT.
        long* target = nullptr;
        if (!std::strcmp(argv[i], "--biff"))
            target = &biff;
        else if (!std::strcmp(argv[i], "--sheets"))
            target = &sheets;
        else if (!std::strcmp(argv[i], "--rows"))
            target = &rows;
        else if (!std::strcmp(argv[i], "--cols"))
            target = &cols;
        else if (!std::strcmp(argv[i], "--text-every"))
            target = &textEvery;
        if (target) {
            if (++i >= argc)
                return usageError();
            char* end = nullptr;
            *target = std::strtol(argv[i], &end, 10);
            // strtol stops at the first character it cannot use, so "12x" leaves end at the x and
            // is refused.
            if (*end)
                return usageError();
        } else if (!out && argv[i][0] != '-') {
            out = argv[i];
        } else {
            return usageError();
        }
    }
    // Checked after the loop, so options may come in any order and after OUT. Zero rows or columns
    // are accepted and give empty sheets.
    if (!out || (biff != 5 && biff != 8) || sheets < 1 || rows < 0 || rows > 65536 || cols < 0 ||
        cols > 256 || textEvery < 0)
        return usageError();

    using clock = std::chrono::steady_clock;
    // Taken before the workbook is constructed, so its set-up counts as build time.
    const auto start = clock::now();
    long cells = 0;
    int result;
    {
        TXLSWorkbook workbook;
        for (long s = 0; s < sheets; ++s) {
            IXLSWorksheet* sheet = workbook.Worksheets().Add();
            for (long r = 0; r < rows; ++r) {
                for (long c = 0; c < cols; ++c) {
                    // With 10 columns, row 1 and column 3 give i = 13; (1 + 3) mod 3 is 1, so the
                    // cell holds 13.5. With K = 7 the same cell is a text, since 13 mod 7 = 6.
                    const long i = r * cols + c;
                    if (textEvery > 0 && i % textEvery == textEvery - 1) {
                        sheet->SetValue(static_cast<int>(r), static_cast<int>(c), Variant(cellText(s, r, c)));
                    } else {
                        const long k = (r + c) % 3;
                        const double v = k == 0 ? static_cast<double>(i) : k == 1 ? i + 0.5 : i / 7.0;
                        sheet->SetValue(static_cast<int>(r), static_cast<int>(c), Variant(v));
                    }
                    ++cells;
                }
            }
        }
        const auto built = clock::now();
        result = workbook.SaveAsType(out, biff == 5 ? xlsSaveBiff5 : xlsSaveBiff8);
        const auto saved = clock::now();
        const double ms = std::chrono::duration<double, std::milli>(saved - start).count();
        const double buildMs = std::chrono::duration<double, std::milli>(built - start).count();
        // SaveAsType reports success as 1, not 0.
        if (result != 1) {
            std::fprintf(stderr, "xlsbench write: save failed with %d\n", result);
            return 1;
        }
        // Read while the workbook still exists, though a peak would also cover memory already
        // released.
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("{\"ms\": %.1f, \"build_ms\": %.1f, \"save_ms\": %.1f, \"cells\": %ld, \"bytes\": %llu, "
                    "\"peak_rss_kb\": %ld}\n",
                    ms, buildMs, ms - buildMs, cells,
                    static_cast<unsigned long long>(std::filesystem::file_size(out)), usage.ru_maxrss);
    }
    return 0;
}

// The option list here repeats the one in usageError, so a new option has to be added to both.
const bool registered = registerCommand(
    {"write", "[--biff 5|8] [--sheets S] [--rows R] [--cols C] [--text-every K] OUT", runWrite});

} // namespace
