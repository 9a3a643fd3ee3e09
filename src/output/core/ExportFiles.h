#pragma once

// What the exporters need without a window: writing one export file with a result instead of an
// exception, and the page loop of layout image printing (the names: workspace/core/ExportNames.h).

#include "output/core/TextSink.h"

#include <functional>
#include <string>
#include <vector>

enum class ExportFileResult {
    Written,
    NotCreated,  // the file could not be created; the writer was not called
    WriteFailed, // a write or the closing failed; an old file of the name stays as it was
};

// Writes the file whole: the writer fills a new file, which replaces an old one of the name only
// when every write succeeded. The writer returns false on a failed write; an exception of the
// writer drops the new file and passes on.
ExportFileResult WriteExportFile(const std::string& path, const std::function<bool(TextSink&)>& writer);

// First rows of the printed layout image pages.
struct ImagePageRange {
    int start = 1;
    int stop = 0; // 0: the one page of the current view
};

// The range of first rows: the current view (one page from viewFirst), or all layouts, limited
// to the pages firstPage..lastPage of the set-up dialog (lastPage 0: every page). A page holds
// barsFit bars, the last of them partly, and the next page starts with that bar again.
ImagePageRange ImagePages(bool all, int viewFirst, int layRows, int barsFit, int firstPage, int lastPage);

// Prints the pages of a range: printPage draws and prints the page from a first row and returns
// the bars that fit on it, or a negative number when printing failed. Returns the first rows of
// the pages printed. A range that starts past its stop or the last row prints nothing; a fit of
// one bar or less moves on by one bar, so the loop always ends.
std::vector<int> PrintImagePages(const ImagePageRange& range, int layRows,
                                 const std::function<int(int firstRow)>& printPage);
