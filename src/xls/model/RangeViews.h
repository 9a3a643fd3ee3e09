#pragma once

#include "xls/model/Range.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

// The font, fill and border views of a range. A view holds only a counted reference to its range
// (so a view outlives the range handle it came from) and translates between the
// automation constants (colour indexes 1..56, -4142 none, -4105 automatic, pattern, underline,
// line-style and weight constants) and the codes of the XF list. Getters answer for the range's
// top-left cell; setters change every cell. Values outside the tables are ignored.

class TXLSFont {
public:
    explicit TXLSFont(std::shared_ptr<TXLSRange> range) : range_(std::move(range)) {}

    std::u16string GetName() const;
    float GetSize() const;
    std::int32_t GetColorIndex() const;
    std::uint32_t GetColor() const;
    bool GetBold() const;
    bool GetItalic() const;
    bool GetStrikethrough() const;
    bool GetOutlineFont() const;
    bool GetShadow() const;
    std::int32_t GetUnderline() const;
    bool GetSubscript() const;
    bool GetSuperscript() const;
    std::int32_t GetCharset() const;
    std::int32_t GetFamily() const;
    void SetSize(float points);
    void SetColorIndex(std::int32_t index);
    void SetColor(std::uint32_t rgb);
    void SetBold(bool on);
    void SetItalic(bool on);
    void SetStrikethrough(bool on);
    void SetOutlineFont(bool on);
    void SetShadow(bool on);
    void SetUnderline(std::int32_t underline);
    void SetSubscript(bool on);
    void SetSuperscript(bool on);
    void SetName(const std::u16string& name);
    void SetCharset(std::uint8_t charset);
    void SetFamily(std::uint8_t family);

private:
    std::shared_ptr<TXLSRange> range_;
};

class TXLSInterior {
public:
    explicit TXLSInterior(std::shared_ptr<TXLSRange> range) : range_(std::move(range)) {}

    void SetColor(std::uint32_t rgb);
    std::uint32_t GetColor() const;
    void SetPatternColor(std::uint32_t rgb);
    std::uint32_t GetPatternColor() const;
    void SetColorIndex(std::int32_t index);
    void SetPatternColorIndex(std::int32_t index);
    void SetPattern(std::int32_t pattern);
    std::int32_t GetColorIndex() const;
    std::int32_t GetPatternColorIndex() const;
    std::int32_t GetPattern() const;

private:
    std::shared_ptr<TXLSRange> range_;
};

class TXLSBorder;
using IXLSBorder = std::shared_ptr<TXLSBorder>;

// All four sides of every cell of the range.
class TXLSBorders {
public:
    explicit TXLSBorders(std::shared_ptr<TXLSRange> range) : range_(std::move(range)) {}

    std::uint32_t GetColor() const;
    std::int32_t GetColorIndex() const;
    std::int32_t GetLineStyle() const;
    void SetColor(std::uint32_t rgb);
    void SetColorIndex(std::int32_t index);
    void SetLineStyle(std::int32_t style);
    std::int32_t GetWeight() const;
    void SetWeight(std::int32_t weight);
    // One edge kind (xlDiagonalDown .. xlInsideAll).
    IXLSBorder Item(std::int32_t kind) const;

private:
    std::shared_ptr<TXLSRange> range_;
};

// One edge kind of the range.
class TXLSBorder {
public:
    TXLSBorder(std::shared_ptr<TXLSRange> range, std::int32_t kind) : range_(std::move(range)), kind_(kind) {}

    std::uint32_t GetColor() const;
    std::int32_t GetColorIndex() const;
    std::int32_t GetLineStyle() const;
    void SetColor(std::uint32_t rgb);
    void SetColorIndex(std::int32_t index);
    void SetLineStyle(std::int32_t style);
    std::int32_t GetWeight() const;
    void SetWeight(std::int32_t weight);

private:
    std::shared_ptr<TXLSRange> range_;
    std::int32_t kind_;
};
