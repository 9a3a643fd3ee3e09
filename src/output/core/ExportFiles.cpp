#include "output/core/ExportFiles.h"

#include <algorithm>

ExportFileResult WriteExportFile(const std::string& path, const std::function<bool(TextSink&)>& writer)
{
    FileTextSink sink(path);
    if (!sink.isOpen())
        return ExportFileResult::NotCreated;
    // An exception of the writer leaves the sink unclosed, which drops it.
    if (!writer(sink)) {
        sink.discard();
        return ExportFileResult::WriteFailed;
    }
    return sink.close() ? ExportFileResult::Written : ExportFileResult::WriteFailed;
}

ImagePageRange ImagePages(bool all, int viewFirst, int layRows, int barsFit, int firstPage, int lastPage)
{
    if (!all)
        return {viewFirst, 0};
    if (lastPage == 0)
        return {1, layRows};
    const long long step = std::max(barsFit - 1, 0);
    const long long start = std::max(1LL, step * (firstPage - 1) + 1);
    const long long stop = std::min<long long>(layRows, step * lastPage + 1);
    return {int(std::min<long long>(start, layRows + 1LL)), int(stop)};
}

std::vector<int> PrintImagePages(const ImagePageRange& range, int layRows,
                                 const std::function<int(int firstRow)>& printPage)
{
    std::vector<int> starts;
    int start = range.start;
    if (start < 1 || start > layRows || (range.stop != 0 && start > range.stop))
        return starts;
    for (;;) {
        starts.push_back(start);
        const int fit = printPage(start);
        if (fit < 0)
            break;
        // The last, partly shown bar of a page starts the next one; a page of one bar (or none)
        // shows that bar alone, so the next page starts one further.
        const int last = start + std::max(fit, 1) - 1;
        if (last >= range.stop)
            break;
        start = std::max(last, start + 1);
    }
    return starts;
}
