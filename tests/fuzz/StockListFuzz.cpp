// links: workspace_core
// Reads any bytes as a stock or sample list file; a list that reads writes back as a file that
// reads to the same list again.
#include "workspace/core/NumberText.h"
#include "workspace/core/StockLists.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the kind and the accuracies the cells are shown in.
    NumberFormat nf;
    nf.sizeAccuracy = int(data[0] % 15) - 8;
    nf.costAccuracy = int((data[0] >> 4) % 4);
    nf.markLengthQuads = 1 + ((data[0] >> 6) & 1);
    nf.update();
    const StockListKind kind = (data[0] & 0x80) ? StockListKind::Sample : StockListKind::Stock;

    StockListData list;
    list.Rows = {{"Size", "Avail", "Copy", "Cost"}};
    if (ReadStockListFile(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), kind, nf,
                          list) != 0)
        return 0;
    const std::string first = StockListFileBytes(kind, nf, list);
    StockListData again;
    if (ReadStockListFile(first, kind, nf, again) != 0)
        std::abort();
    if (StockListFileBytes(kind, nf, again) != first)
        std::abort();
    return 0;
}
