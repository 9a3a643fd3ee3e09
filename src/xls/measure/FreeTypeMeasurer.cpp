/*
 * Measures text with FreeType, using the font files that fontconfig picks for a family and weight.
 * Metrics and LineWidth both start at Open, which finds or loads a cached face and sets its size;
 * LineWidth also asks Fallback for characters that face lacks. A cached face serves all sizes of
 * its font, so the size set on it holds only until the next call that sets another.
 */
#include "xls/measure/FreeTypeMeasurer.h"

#include "xls/core/ValueFormat.h"
#include "xls/core/XLSCodePage.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>

struct TXLSFreeTypeMeasurer::Face {
    FT_Face face = nullptr;
    std::string file;
    ~Face()
    {
        if (face)
            FT_Done_Face(face);
    }
};

TXLSFreeTypeMeasurer::TXLSFreeTypeMeasurer(int pixelsPerInch) : pixelsPerInch_(pixelsPerInch)
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) == 0)
        library_ = library;
}

TXLSFreeTypeMeasurer::~TXLSFreeTypeMeasurer()
{
    // The faces go before the library, because FT_Done_FreeType releases any face still open and
    // the Face destructor would then release it a second time. fallbackFor_ holds plain pointers
    // to the faces that fallbacks_ owns, so it is emptied first.
    faces_.clear();
    fallbackFor_.clear();
    fallbacks_.clear();
    if (library_)
        FT_Done_FreeType(static_cast<FT_Library>(library_));
}

namespace {

// The font file fontconfig picks for a family; with a character, one whose glyphs cover it comes
// first, as a screen falls back for a character its font lacks.
std::string MatchFontFile(const std::u16string& name, bool bold, int& index, char32_t character = 0)
{
    std::string file;
    FcPattern* pattern = FcPatternCreate();
    const std::string family = WideToUtf8(name);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    if (character) {
        FcCharSet* set = FcCharSetCreate();
        FcCharSetAddChar(set, character);
        FcPatternAddCharSet(pattern, FC_CHARSET, set);
        FcCharSetDestroy(set);
    }
    // Fontconfig needs both substitutions before a match: they apply the configured rules and fill
    // in what the pattern leaves open.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
        FcChar8* path = nullptr;
        // The path belongs to the match, so it is copied before the match is destroyed.
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
            file = reinterpret_cast<const char*>(path);
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch)
            index = 0;
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return file;
}

// Pixels of font units, rounded up as the screen's font metrics are.
int CeilPixels(long units, int unitsPerEm, double emPixels)
{
    // At 13.33 pixels per em, 1854 of 2048 units give 12.07 and so 13 pixels. The tiny subtraction
    // keeps a whole result with a rounding error from gaining a pixel.
    return static_cast<int>(std::ceil(units * emPixels / unitsPerEm - 1e-9));
}

} // namespace

TXLSFreeTypeMeasurer::Face* TXLSFreeTypeMeasurer::Open(const XLSMeasureFont& font)
{
    if (!library_ || font.size <= 0)
        return nullptr;
    auto& slot = faces_[{WideUpperCase(font.name), font.bold}];
    // A slot is filled once, even when no font could be opened; the empty face then stands for the
    // failure and the search is not repeated.
    if (!slot) {
        slot = std::make_unique<Face>();
        int index = 0;
        slot->file = MatchFontFile(font.name, font.bold, index);
        if (!slot->file.empty() &&
            FT_New_Face(static_cast<FT_Library>(library_), slot->file.c_str(), index, &slot->face) != 0)
            slot->face = nullptr;
    }
    if (!slot->face)
        return nullptr;
    // The size is not part of the key, so it is set on each call. FreeType takes it in 64ths of a
    // point: 10 points are 640.
    if (FT_Set_Char_Size(slot->face, 0, font.size * 64, pixelsPerInch_, pixelsPerInch_) != 0)
        return nullptr;
    return slot.get();
}

TXLSFreeTypeMeasurer::Face* TXLSFreeTypeMeasurer::Fallback(const XLSMeasureFont& font, char32_t c)
{
    const auto key = std::make_tuple(WideUpperCase(font.name), font.bold, c);
    auto found = fallbackFor_.find(key);
    // The answer is kept for each character, nullptr included, so a character without a fallback
    // is searched for only once. The faces themselves are kept by file and index, so many
    // characters can share one.
    if (found == fallbackFor_.end()) {
        Face* face = nullptr;
        int index = 0;
        const std::string file = MatchFontFile(font.name, font.bold, index, c);
        if (!file.empty()) {
            auto& slot = fallbacks_[{file, index}];
            if (!slot) {
                slot = std::make_unique<Face>();
                slot->file = file;
                if (FT_New_Face(static_cast<FT_Library>(library_), file.c_str(), index, &slot->face) != 0)
                    slot->face = nullptr;
            }
            // Fontconfig returns its closest match even if that font lacks the character, so the
            // glyph is checked here.
            if (slot->face && FT_Get_Char_Index(slot->face, c) != 0)
                face = slot.get();
        }
        found = fallbackFor_.emplace(key, face).first;
    }
    Face* face = found->second;
    if (!face || FT_Set_Char_Size(face->face, 0, font.size * 64, pixelsPerInch_, pixelsPerInch_) != 0)
        return nullptr;
    return face;
}

std::string TXLSFreeTypeMeasurer::FontFile(const XLSMeasureFont& font)
{
    const Face* face = Open(font);
    return face ? face->file : std::string();
}

bool TXLSFreeTypeMeasurer::Metrics(const XLSMeasureFont& font, XLSFontMetrics& metrics)
{
    const Face* face = Open(font);
    if (!face)
        return false;
    FT_Face f = face->face;
    // 10 points at 96 pixels per inch are 13.33 pixels per em.
    const double em = font.size * pixelsPerInch_ / 72.0;
    int ascent = 0, descent = 0;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
    if (os2 && f->units_per_EM > 0 && os2->usWinAscent + os2->usWinDescent > 0) {
        ascent = CeilPixels(os2->usWinAscent, f->units_per_EM, em);
        descent = CeilPixels(os2->usWinDescent, f->units_per_EM, em);
    } else {
        ascent = static_cast<int>((f->size->metrics.ascender + 63) >> 6);
        // FreeType's descender is negative below the baseline and counts 64ths of a pixel: -205
        // becomes (205 + 63) >> 6 = 4 pixels.
        descent = static_cast<int>((-f->size->metrics.descender + 63) >> 6);
    }
    metrics.height = ascent + descent;
    metrics.descent = descent;
    metrics.internalLeading = metrics.height - static_cast<int>(std::lround(em));
    return metrics.height > 0;
}

bool TXLSFreeTypeMeasurer::LineWidth(const XLSMeasureFont& font, const std::u16string& text, int& width)
{
    const Face* face = Open(font);
    if (!face)
        return false;
    long advance = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // Joins a surrogate pair into one character and steps over its second half: D83D DE00
        // becomes 0x10000 + 0xF400 + 0x200 = 0x1F600. A half without its partner stays as it is.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        if (c == u'\r' || c == u'\n' || c == u'\t')
            c = u' ';
        // Chosen anew for each character, so one fallback does not carry over to the next.
        FT_Face drawn = face->face;
        // A character the font lacks comes from the font the system falls back to.
        if (c >= u' ' && FT_Get_Char_Index(drawn, c) == 0)
            if (const Face* other = Fallback(font, c))
                drawn = other->face;
        // A character that cannot be loaded adds no width and does not fail the line.
        if (FT_Load_Char(drawn, c, FT_LOAD_DEFAULT) != 0)
            continue;
        advance += drawn->glyph->advance.x;
    }
    // The advances are summed in 64ths of a pixel and rounded to the nearest pixel only once, so
    // rounding errors do not add up: 100 becomes 132 >> 6 = 2.
    width = static_cast<int>((advance + 32) >> 6);
    return true;
}
