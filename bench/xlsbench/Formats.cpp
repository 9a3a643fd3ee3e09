// xlsbench formats: the shared string table and the format tables under load.
//   xlsbench formats [--strings N] [--cells N]
// Adds N distinct texts to a string table (each twice), releases every other one, adds them again,
// writes the SST records; then formats N cells in turn with a few attribute changes through the
// XF list, as the range layer does, and builds the write maps. Prints times and peak memory as JSON.

#include "XlsBench.h"

#include "xls/records/SST.h"
#include "xls/records/XF.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

std::u16string text(long i)
{
    char t[32];
    const int n = std::snprintf(t, sizeof t, "text %ld", i);
    return std::u16string(t, t + n);
}

int runFormats(int argc, char** argv)
{
    long strings = 1000000, cells = 1000000;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--strings"))
            strings = std::atol(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--cells"))
            cells = std::atol(argv[i + 1]);
        else {
            std::fprintf(stderr, "usage: xlsbench formats [--strings N] [--cells N]\n");
            return 2;
        }
    }

    auto start = std::chrono::steady_clock::now();
    TXLSStringTable table;
    for (long i = 0; i < strings; ++i) {
        table.AddString(text(i));
        table.AddString(text(i));
    }
    const double addMs = msSince(start);
    start = std::chrono::steady_clock::now();
    for (long i = 0; i < strings; i += 2) {
        table.Release(static_cast<std::int32_t>(i + 1));
        table.Release(static_cast<std::int32_t>(i + 1));
    }
    for (long i = 0; i < strings; i += 2) {
        std::u16string changed = text(i);
        changed += u'\'';
        table.AddString(changed);
    }
    const double churnMs = msSince(start);
    start = std::chrono::steady_clock::now();
    TXLSBlobList list;
    table.WriteRecords(list, 0);
    const double writeMs = msSince(start);

    start = std::chrono::steady_clock::now();
    TXLSXFList xfs;
    xfs.SetDefaults();
    std::int32_t lastOld = -1, lastNew = -1;
    for (long c = 0; c < cells; ++c) {
        // Runs of cells share their old format, as in a range; the result of a run is cached.
        std::int32_t old = xfDefaultCell;
        if (c % 7 == 0)
            old = xfs.SetFontBold(old, true, false);
        if (old == lastOld) {
            xfs.MoveRef(old, lastNew);
            continue;
        }
        std::int32_t xf = xfs.SetInteriorColor(old, 8 + static_cast<int>(c % 40), true);
        xf = xfs.SetBorderLineStyle(xf, 0x0F, true, 1);
        lastOld = old;
        lastNew = xf;
    }
    xfs.BuildIndexMaps();
    const double formatMs = msSince(start);

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf(
        "{\"strings\": %ld, \"add_ms\": %.1f, \"churn_ms\": %.1f, \"sst_write_ms\": %.1f, \"sst_bytes\": %d, "
        "\"cells\": %ld, \"format_ms\": %.1f, \"xfs_written\": %d, \"peak_rss_kb\": %ld}\n",
        strings, addMs, churnMs, writeMs, list.Total(), cells, formatMs, xfs.WrittenCount(), usage.ru_maxrss);
    return 0;
}

const bool registered = registerCommand({"formats", "[--strings N] [--cells N]", runFormats});

} // namespace
