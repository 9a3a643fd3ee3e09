#pragma once

#include <functional>
#include <string>
#include <vector>

// The font a cell's text is measured in: name, whole points, bold.
struct XLSMeasureFont {
    std::u16string name;
    int size = 10;
    bool bold = false;
};

// Font metrics in pixels: the cell height of a line, the part below the base line, and the
// leading inside the height.
struct XLSFontMetrics {
    int height = 0;
    int descent = 0;
    int internalLeading = 0;
};

// Measures texts as a screen would draw them, in pixels.
class IXLSTextMeasurer {
public:
    virtual ~IXLSTextMeasurer() = default;
    virtual int PixelsPerInch() const = 0;
    // False when the font cannot be used.
    virtual bool Metrics(const XLSMeasureFont& font, XLSFontMetrics& metrics) = 0;
    // Width of one line of text (line breaks count as blanks).
    virtual bool LineWidth(const XLSMeasureFont& font, const std::u16string& text, int& width) = 0;

    // The box of a text on one line (wrapWidth 0), or broken at line breaks and between words so
    // that no line is wider than wrapWidth unless a single word is.
    bool Measure(const XLSMeasureFont& font, const std::u16string& text, int wrapWidth, int& width,
                 int& height);
};

// The lines of a text broken at line breaks and between words to fit width; fits tells the width
// of a candidate line.
std::vector<std::u16string> WrapText(const std::u16string& text, int width,
                                     const std::function<int(const std::u16string&)>& lineWidth);

// Every character the same width and every line the same height, scaled by the point size from
// the values at 10 points; bold changes nothing. For tests and machines without fonts.
class TXLSFixedMeasurer : public IXLSTextMeasurer {
public:
    explicit TXLSFixedMeasurer(int charWidth = 7, int lineHeight = 16, int pixelsPerInch = 96)
        : charWidth_(charWidth), lineHeight_(lineHeight), pixelsPerInch_(pixelsPerInch)
    {
    }
    int PixelsPerInch() const override { return pixelsPerInch_; }
    bool Metrics(const XLSMeasureFont& font, XLSFontMetrics& metrics) override;
    bool LineWidth(const XLSMeasureFont& font, const std::u16string& text, int& width) override;

private:
    int charWidth_, lineHeight_, pixelsPerInch_;
};
