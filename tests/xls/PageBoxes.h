#pragma once

#include "TestSupport.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Pictures on pages rendered by poppler, and the picture fixtures they come from.
namespace pageboxes {

// A picture of tests/data/xls/drawing.
inline std::string DrawingFixture(const char* name)
{
    return testsupport::readFile(testsupport::sourceDir() / "tests/data/xls/drawing" / name);
}

struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
    bool Empty() const { return right < 0; }
};

// The boxes of strongly red and strongly blue pixels on a binary PPM page.
inline bool ColourBoxes(const std::filesystem::path& ppm, Box& red, Box& blue, int& pageWidth)
{
    std::ifstream in(ppm, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    in.get();
    if (magic != "P6" || w <= 0 || h <= 0)
        return false;
    pageWidth = w;
    std::vector<unsigned char> px(static_cast<std::size_t>(w) * h * 3);
    in.read(reinterpret_cast<char*>(px.data()), static_cast<std::streamsize>(px.size()));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = &px[(static_cast<std::size_t>(y) * w + x) * 3];
            Box* box = p[0] > 180 && p[1] < 60 && p[2] < 60
                           ? &red
                           : (p[2] > 180 && p[0] < 60 && p[1] < 60 ? &blue : nullptr);
            if (!box)
                continue;
            box->left = std::min(box->left, x);
            box->right = std::max(box->right, x);
            box->top = std::min(box->top, y);
            box->bottom = std::max(box->bottom, y);
        }
    return true;
}

} // namespace pageboxes
