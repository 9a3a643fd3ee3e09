// links: workspace_core
// Reads any bytes as a stored solution (".res") under each reader variant; what is accepted must
// fit the exchange block and write back to a file that reads the same.
#include "workspace/core/RunData.h"
#include "workspace/core/TaskFiles.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// Every count and index within the block's limits.
void CheckBounds(const RunData& d)
{
    const engine::ExchangeBlock& b = d.Block;
    Check(d.StockGrCount >= 0 && d.StockGrCount <= engine::StockGroupLimit);
    Check(d.PartGrCount >= 0 && d.PartGrCount <= engine::PartGroupLimit);
    Check(d.StockItemCount >= 0 && d.StockItemCount <= engine::ItemLimit);
    Check(d.PartItemCount >= 0 && d.PartItemCount <= engine::ItemLimit);
    for (int i = 1; i <= d.StockItemCount; ++i) {
        Check(b.StockItemGroup[i] >= 1 && b.StockItemGroup[i] <= d.StockGrCount);
        Check(b.StockItemLayout[i] >= 0 && b.StockItemLayout[i] <= d.StockItemCount);
        Check(b.StockItemVariant[i] >= 0 && b.StockItemVariant[i] <= d.StockItemCount);
    }
    for (int j = 1; j <= d.PartItemCount; ++j) {
        Check(b.PartItemGroup[j] >= 1 && b.PartItemGroup[j] <= d.PartGrCount);
        Check(b.PartItemStock[j] >= 0 && b.PartItemStock[j] <= d.StockItemCount);
    }
    for (int p = 1; p <= d.PartGrCount; ++p)
        Check(d.PartGrMark[std::size_t(p)].size() <= 16);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const int32_t versions[] = {100, 198, 199, 202, 203, 204, 205, 206, 311};
    const int32_t version = versions[data[0] % 9];
    const int quads = (data[0] >> 4) % 5;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

    static auto d = std::make_unique<RunData>();
    static auto again = std::make_unique<RunData>();
    const SolutionReadResult r = ReadSolutionFile(bytes, version, quads, *d);
    if (r.ErrorSum != 0) {
        Check(d->StockGrCount == 0 && d->PartGrCount == 0 && d->Block.ResUtilization == 0);
        return 0;
    }
    if (!r.Present)
        return 0;
    CheckBounds(*d);

    // Written in the current form, it reads back to the same file.
    const std::string written = SolutionFileBytes(*d, true);
    const SolutionReadResult back = ReadSolutionFile(written, 311, quads, *again);
    Check(back.ErrorSum == 0 && back.Present);
    Check(SolutionFileBytes(*again, true) == written);

    // Rescaling either succeeds or changes nothing.
    const int64_t scales[] = {1, 2, 10, 100, 1000, 1024, 100000};
    const std::string before = SolutionFileBytes(*d, true);
    if (!RescaleSolution(*d, scales[(data[0] >> 1) % 7], 100, scales[(data[0] >> 3) % 7], 100))
        Check(SolutionFileBytes(*d, true) == before);
    return 0;
}
