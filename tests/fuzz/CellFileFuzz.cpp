// links: workspace_core
// Reads any bytes as the blocks of a task file: pieces, stock, stock range, range result.
#include "workspace/core/CellFile.h"
#include "workspace/core/NumberText.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the accuracies the cells are shown in.
    NumberFormat nf;
    nf.sizeAccuracy = int(data[0] % 15) - 8;
    nf.costAccuracy = int((data[0] >> 4) % 4);
    nf.markLengthQuads = 1 + (data[0] >> 6);
    nf.update();
    CellReader reader(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));

    struct Block {
        std::array<int, 4> codes;
        int sizeCol, costCol, k, t, extra;
    };
    const Block blocks[] = {
        {{nf.sizeAccuracy, 0, 0, 0}, 0, NoCellColumn, 2, 3, 2},
        {{nf.sizeAccuracy, 0, 0, nf.costAccuracy}, 0, 3, 3, NoCellColumn, 2},
        {{nf.sizeAccuracy, nf.costAccuracy, 0, 0}, 0, 1, 1, NoCellColumn, 1},
        {{0, nf.sizeAccuracy, nf.costAccuracy, 0}, 1, 2, 2, NoCellColumn, 1},
    };
    int32_t errors = 0;
    for (const Block& b : blocks) {
        CellRows grid{{"a", "b", "c", "d"}};
        ReadGridCells(reader, nf, grid, b.codes, b.sizeCol, b.costCol, b.k, b.t, b.extra, errors);
        // What was read must write back as a block.
        CellWriter writer;
        WriteGridCells(writer, nf, grid, b.codes, b.k, b.t, int(grid.size()) - 1);
        if (errors != 0 || reader.atEnd())
            break;
    }
    return 0;
}
