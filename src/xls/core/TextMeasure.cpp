/*
 * Breaks text into lines and works out the pixel box it fills. Measure asks the measurer for font
 * metrics and line widths and hands WrapText a callback for the widths; the height is the line
 * height times the number of lines. TXLSFixedMeasurer supplies both figures by scaling fixed
 * sizes.
 */
#include "xls/core/TextMeasure.h"

#include <algorithm>
#include <cmath>

std::vector<std::u16string> WrapText(const std::u16string& text, int width,
                                     const std::function<int(const std::u16string&)>& lineWidth)
{
    std::vector<std::u16string> lines;
    std::size_t start = 0;
    // With <= an empty text still gives one empty line, and "a\n" gives "a" and an empty line.
    while (start <= text.size()) {
        std::size_t end = text.find_first_of(u"\r\n", start);
        if (end == std::u16string::npos)
            end = text.size();
        const std::u16string paragraph = text.substr(start, end - start);
        std::u16string line;
        std::size_t at = 0;
        while (at < paragraph.size()) {
            // The next word with the blanks before it.
            std::size_t wordEnd = paragraph.find_first_not_of(u' ', at);
            wordEnd = wordEnd == std::u16string::npos ? paragraph.size() : paragraph.find(u' ', wordEnd);
            if (wordEnd == std::u16string::npos)
                wordEnd = paragraph.size();
            const std::u16string piece = paragraph.substr(at, wordEnd - at);
            // A word wider than the width stays whole, as an empty line takes any piece. At five
            // characters wide, "ab cd ef" gives "ab cd" and "ef", the blank at the break being
            // dropped.
            if (!line.empty() && lineWidth(line + piece) > width) {
                lines.push_back(line);
                const std::size_t word = piece.find_first_not_of(u' ');
                line = word == std::u16string::npos ? std::u16string() : piece.substr(word);
            } else {
                line += piece;
            }
            at = wordEnd;
        }
        lines.push_back(line);
        if (end < text.size() && text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n')
            ++end;
        start = end + 1;
    }
    return lines;
}

bool IXLSTextMeasurer::Measure(const XLSMeasureFont& font, const std::u16string& text, int wrapWidth,
                               int& width, int& height)
{
    XLSFontMetrics metrics;
    if (!Metrics(font, metrics))
        return false;
    if (wrapWidth <= 0) {
        height = metrics.height;
        return LineWidth(font, text, width);
    }
    bool ok = true;
    auto measure = [&](const std::u16string& line) {
        int w = 0;
        // LineWidth stands first so that it runs even after a failure; otherwise w would stay 0.
        ok = LineWidth(font, line, w) && ok;
        return w;
    };
    const std::vector<std::u16string> lines = WrapText(text, wrapWidth, measure);
    width = 0;
    // Measured again because WrapText never asks for the width of a line that holds a single word.
    for (const std::u16string& line : lines)
        width = std::max(width, measure(line));
    height = metrics.height * static_cast<int>(lines.size());
    return ok;
}

bool TXLSFixedMeasurer::Metrics(const XLSMeasureFont& font, XLSFontMetrics& metrics)
{
    if (font.size <= 0)
        return false;
    metrics.height = static_cast<int>(std::lround(lineHeight_ * font.size / 10.0));
    metrics.descent = static_cast<int>(std::lround(metrics.height * 3 / 16.0));
    metrics.internalLeading = metrics.descent;
    return true;
}

bool TXLSFixedMeasurer::LineWidth(const XLSMeasureFont& font, const std::u16string& text, int& width)
{
    if (font.size <= 0)
        return false;
    // Rounded once for the whole line: three characters of 7 at 11 points give 23.1, so 23, not 3
    // times 8.
    width = static_cast<int>(std::lround(charWidth_ * font.size / 10.0 * static_cast<double>(text.size())));
    return true;
}
