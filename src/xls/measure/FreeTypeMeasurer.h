#pragma once

#include "xls/core/TextMeasure.h"

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>

// Measures texts with the installed fonts: fontconfig chooses the font file for a name (Arial
// becomes Liberation Sans where that is installed), FreeType gives hinted advances and the
// Windows ascent and descent of the font. A character the font lacks is measured in the font that
// fontconfig falls back to for it.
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
    // The face that draws a character the font lacks, set to the font's size; nullptr when none.
    Face* Fallback(const XLSMeasureFont& font, char32_t c);

    int pixelsPerInch_;
    void* library_ = nullptr; // FT_Library
    std::map<std::pair<std::u16string, bool>, std::unique_ptr<Face>> faces_;
    std::map<std::pair<std::string, int>, std::unique_ptr<Face>> fallbacks_;  // by file and index
    std::map<std::tuple<std::u16string, bool, char32_t>, Face*> fallbackFor_; // nullptr: none
};
