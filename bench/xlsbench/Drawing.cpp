// xlsbench drawing [SHAPES] [ROUNDS]: one sheet with SHAPES notes (1,000 by default) and SHAPES
// pictures of their own data, saved as BIFF8 into memory ROUNDS times (5); prints the median save
// time and the file size as JSON.

#include "XlsBench.h"

#include "xls/drawing/DrawingGroup.h"
#include "xls/drawing/SheetDrawing.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Builds the sheet once, outside the clock, and saves the same workbook in each round, so the
// times cover saving alone.
int runDrawing(int argc, char** argv)
{
    const int shapes = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    if (shapes < 0 || rounds < 1) {
        std::fprintf(stderr, "xlsbench drawing: bad arguments\n");
        return 2;
    }
    TXLSWorkbook wb;
    IXLSWorksheet& sheet = *wb.Worksheets().Add();
    TMsoDrawing& drawing = *sheet.Drawing();
    for (int i = 0; i < shapes; ++i) {
        TXLSComment* note = drawing.Comments().FindOrAdd(i, 0);
        note->SetAuthor(u"bench");
        note->SetText(u"note number " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)));
        std::vector<std::uint8_t> data(2048);
        for (std::size_t k = 0; k < data.size(); ++k)
            data[k] = static_cast<std::uint8_t>(k * 7 + static_cast<std::size_t>(i));
        // The fill pattern repeats every 256 shapes, so the index goes into the first two bytes to
        // keep the pictures different: shape 256 starts with 0, 1 where shape 0 starts with 0, 0.
        // This holds for up to 65536 shapes.
        data[0] = static_cast<std::uint8_t>(i);
        data[1] = static_cast<std::uint8_t>(i >> 8);
        drawing.AddPictureFrame(i, 3, msoPicturePNG, data.data(), static_cast<std::uint32_t>(data.size()), 40,
                                12);
    }
    std::vector<double> times;
    std::size_t bytes = 0;
    for (int r = 0; r < rounds; ++r) {
        // A new, empty vector each round, so no save gains from memory grown by the one before.
        std::vector<std::uint8_t> file;
        const auto start = std::chrono::steady_clock::now();
        const int result = wb.SaveToStreamType(file, xlsSaveBiff8);
        const auto end = std::chrono::steady_clock::now();
        // Any code but 1 stops the run, and no JSON is printed.
        if (result != 1) {
            std::fprintf(stderr, "xlsbench drawing: save failed with %d\n", result);
            return 1;
        }
        bytes = file.size();
        times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    // Sorting puts the median at index size / 2: the third of 5 times, or the upper of the two
    // middle ones for an even number of rounds.
    std::sort(times.begin(), times.end());
    std::printf("{\"shapes\": %d, \"pictures\": %d, \"ms\": %.2f, \"bytes\": %zu}\n", shapes,
                wb.DrawingGroup().Pictures().Count(), times[times.size() / 2], bytes);
    return 0;
}

const bool registered = registerCommand({"drawing", "[SHAPES] [ROUNDS]", runDrawing});

} // namespace
