#pragma once

#include "xls/core/TextMeasure.h"

#include <map>
#include <memory>
#include <string>
#include <utility>

// Measures texts with the installed fonts: fontconfig chooses the font file for a name (Arial
// becomes Liberation Sans where that is installed), FreeType gives hinted advances and the
// Windows ascent and descent of the font.
class TXLSFreeTypeMeasurer : public IXLSTextMeasurer {
public:
    explicit TXLSFreeTypeMeasurer(int pixelsPerInch = 96);
    ~TXLSFreeTypeMeasurer() override;
    TXLSFreeTypeMeasurer(const TXLSFreeTypeMeasurer&) = delete;
    TXLSFreeTypeMeasurer& operator=(const TXLSFreeTypeMeasurer&) = delete;

    int PixelsPerInch() const override { return pixelsPerInch_; }
    bool Metrics(const XLSMeasureFont& font, XLSFontMetrics& metrics) override;
    bool LineWidth(const XLSMeasureFont& font, const std::u16string& text, int& width) override;
    // The file fontconfig chose for a font; empty when none.
    std::string FontFile(const XLSMeasureFont& font);

private:
    struct Face;
    // The face of a font set to its size; nullptr when it cannot be loaded.
    Face* Open(const XLSMeasureFont& font);

    int pixelsPerInch_;
    void* library_ = nullptr; // FT_Library
    std::map<std::pair<std::u16string, bool>, std::unique_ptr<Face>> faces_;
};
