// links: workspace_core
// cellfilebench: times reading a stock list file of growing length, the read that every start
// does for the last list and task. The time should grow in step with the rows.
//
//   cellfilebench [small rows] [large rows]      (default 10000 and 100000)
//
// Prints the best of five reads of each file and the ratio of the two times.

#include "workspace/core/NumberText.h"
#include "workspace/core/StockLists.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

NumberFormat Format()
{
    NumberFormat nf;
    nf.sizeAccuracy = 2;
    nf.costAccuracy = 2;
    nf.update();
    return nf;
}

std::string ListFile(const NumberFormat& nf, int rows)
{
    StockListData list;
    list.Rows.push_back({"Size", "Avail", "Copy", "Cost"});
    for (int r = 1; r <= rows; ++r)
        list.Rows.push_back({std::to_string(1000 + r % 5000) + ".5", std::to_string(r % 90 + 1), "0",
                             std::to_string(r % 700) + ".25"});
    list.RowCount = rows;
    list.Comment = "bench";
    return StockListFileBytes(StockListKind::Stock, nf, list);
}

// Best of five reads, in seconds.
double ReadTime(const NumberFormat& nf, const std::string& bytes, int rows)
{
    double best = 1e30;
    for (int i = 0; i < 5; ++i) {
        StockListData list;
        list.Rows.push_back({"Size", "Avail", "Copy", "Cost"});
        const auto start = std::chrono::steady_clock::now();
        const int32_t errors = ReadStockListFile(bytes, StockListKind::Stock, nf, list);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (errors != 0 || list.RowCount != rows) {
            std::fprintf(stderr, "list of %d rows not read (error sum %d, %d rows)\n", rows, errors,
                         list.RowCount);
            std::exit(1);
        }
        best = std::min(best, seconds);
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    const int small = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int large = argc > 2 ? std::atoi(argv[2]) : 100000;
    const NumberFormat nf = Format();
    const std::string smallFile = ListFile(nf, small), largeFile = ListFile(nf, large);
    const double a = ReadTime(nf, smallFile, small), b = ReadTime(nf, largeFile, large);
    std::printf("rows %7d  %9.1f ms  (%zu bytes)\n", small, a * 1e3, smallFile.size());
    std::printf("rows %7d  %9.1f ms  (%zu bytes)\n", large, b * 1e3, largeFile.size());
    std::printf("time ratio %.1f for %.0f times the rows\n", b / a, double(large) / small);
    return 0;
}
