// links: workspace_core
// Reads any text as a size or cost at every accuracy: a read value stays within the scaled
// limit, and its normalised text reads back strictly to the same value.
#include "workspace/core/NumberText.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 200)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (bool feet : {true, false}) {
        NumberFormat nf;
        nf.feetFormat = feet;
        nf.fullFractionFormat = feet;
        nf.update();
        for (int accuracy = -8; accuracy <= 6; ++accuracy) {
            for (bool lenient : {false, true}) {
                int code = 0;
                std::string normalised;
                int v = ParseFixed(nf, text, accuracy, NoValue, code, lenient, &normalised);
                if (!ParsedOk(code))
                    continue;
                if (accuracy != 0 && (v > FixedLimit || v < -FixedLimit))
                    std::abort();
                int again = 0;
                if (ParseFixed(nf, normalised, accuracy, NoValue, again, false) != v || !ParsedOk(again))
                    std::abort();
            }
        }
        int failures = 0;
        ParseFixedFloat(nf, text, failures);
        std::string cell = text;
        ValidateValueText(nf, cell, nf.sizeAccuracy, 1, FixedLimit);
        ValidateMarkText(nf, cell);
        CleanText(text, true, true, true);
    }
    return 0;
}
