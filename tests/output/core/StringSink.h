#pragma once

// A sink that keeps the text in memory: "\n" ends a line, "\f" starts a page. It can act as the
// printer and can fail from a chosen write on.

#include "output/core/TextSink.h"

#include <sstream>
#include <string>
#include <vector>

class StringSink : public TextSink {
public:
    explicit StringSink(bool printing = false, int pixelsPerInch = 600)
        : printing_(printing), ppi_(pixelsPerInch)
    {
    }

    bool write(std::string_view t) override { return put(std::string(t)); }
    bool endLine() override { return put("\n"); }
    bool formFeed() override { return put("\f"); }
    bool printing() const override { return printing_; }
    void setPixelHeight(int pixels) override { pixelHeights.push_back(pixels); }
    int pixelsPerInch() const override { return ppi_; }

    std::vector<std::string> lines() const
    {
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }

    std::string text;
    std::vector<int> pixelHeights;
    int failFrom = -1; // index of the first call that fails
    int calls = 0;

private:
    bool put(const std::string& t)
    {
        if (failFrom >= 0 && calls++ >= failFrom)
            return false;
        text += t;
        return true;
    }

    bool printing_;
    int ppi_;
};
