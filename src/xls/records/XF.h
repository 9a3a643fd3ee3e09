#pragma once

#include "xls/core/BiffVersion.h"
#include "xls/core/XLSBlob.h"
#include "xls/core/XLSLists.h"
#include "xls/core/XLSResult.h"
#include "xls/records/Fonts.h"
#include "xls/records/NumberFormats.h"
#include "xls/records/Styles.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Attribute flags of an XF key: a set flag means the XF's own group is used.
enum : std::uint8_t {
    xfFlagFormat = 0x01,
    xfFlagFont = 0x02,
    xfFlagAlignment = 0x04,
    xfFlagBorder = 0x08,
    xfFlagFill = 0x10,
    xfFlagProtection = 0x20,
};

// Edge masks of the border operations.
enum : std::uint8_t {
    edgeLeft = 0x01,
    edgeRight = 0x02,
    edgeTop = 0x04,
    edgeBottom = 0x08,
    edgeDiagonalDown = 0x10,
    edgeDiagonalUp = 0x20,
};

// The default cell XF; index 0 is read as this one.
constexpr std::int32_t xfDefaultCell = 15;
// Number of built-in XFs of a new workbook.
constexpr std::int32_t xfBuiltInCount = 21;
// The most XFs a file holds: ROW records carry an XF number in 12 bits.
constexpr std::int32_t xfFileLimit = 4096;

// Automation-style line style and weight from a BIFF8 line style code, and back.
std::int32_t LineStyleToAutomation(std::int32_t code);
std::int32_t LineStyleToWeight(std::int32_t code);
std::int32_t ToBiffLineStyle(std::int32_t lineStyle, std::int32_t weight, bool byStyle);

// The extended formats of a workbook as 43-digit hex keys, shared by equal attribute sets.
// Setters are clone-on-write: they return the index of the XF with the attribute changed, moving one
// reference from xf when moveRef is set (else the result gains one reference).
class TXLSXFList : public TXLSKeyList {
public:
    TXLSXFList();
    ~TXLSXFList() override;

    // Built-in styles, the four fixed fonts and the 21 built-in XFs.
    void SetDefaults();
    // Empties everything before a file is read; 16 fixed XFs from then on.
    void ResetForReading();

    TXLSFontList& Fonts() { return *fonts_; }
    const TXLSFontList& Fonts() const { return *fonts_; }
    TXLSNumFormatList& NumFormats() { return *numFormats_; }
    const TXLSNumFormatList& NumFormats() const { return *numFormats_; }
    TXLSStyles& Styles() { return *styles_; }
    const TXLSStyles& Styles() const { return *styles_; }

    // Groups.
    std::int32_t GetFontIndex(std::int32_t xf) const;
    std::int32_t SetFontIndex(std::int32_t xf, std::int32_t font, bool moveRef);
    std::int32_t GetFormatIndex(std::int32_t xf) const;
    std::int32_t SetFormatIndex(std::int32_t xf, std::int32_t format, bool moveRef);
    std::u16string GetFormatText(std::int32_t xf) const;
    std::int32_t SetNumberFormat(std::int32_t xf, const std::u16string& text, bool moveRef);
    bool IsDateTimeXF(std::int32_t xf) const;

    std::int32_t GetProtection(std::int32_t xf) const;
    std::int32_t SetProtection(std::int32_t xf, std::int32_t value, bool moveRef);
    bool GetLocked(std::int32_t xf) const;
    std::int32_t SetLocked(std::int32_t xf, bool on, bool moveRef);
    bool GetFormulaHidden(std::int32_t xf) const;
    std::int32_t SetFormulaHidden(std::int32_t xf, bool on, bool moveRef);

    std::u16string GetAlignment(std::int32_t xf) const; // six digits
    std::int32_t SetAlignment(std::int32_t xf, const std::u16string& digits, bool moveRef);
    std::int32_t GetHorizontalAlignment(std::int32_t xf) const;
    std::int32_t SetHorizontalAlignment(std::int32_t xf, std::int32_t v, bool moveRef);
    std::int32_t GetVerticalAlignment(std::int32_t xf) const;
    std::int32_t SetVerticalAlignment(std::int32_t xf, std::int32_t v, bool moveRef);
    bool GetWrapText(std::int32_t xf) const;
    std::int32_t SetWrapText(std::int32_t xf, bool on, bool moveRef);
    std::int32_t GetRotation(std::int32_t xf) const;
    std::int32_t SetRotation(std::int32_t xf, std::int32_t v, bool moveRef);
    std::int32_t GetIndent(std::int32_t xf) const;
    std::int32_t SetIndent(std::int32_t xf, std::int32_t v, bool moveRef);
    bool GetShrinkToFit(std::int32_t xf) const;
    std::int32_t SetShrinkToFit(std::int32_t xf, bool on, bool moveRef);
    std::int32_t GetTextDirection(std::int32_t xf) const;
    std::int32_t SetTextDirection(std::int32_t xf, std::int32_t v, bool moveRef);

    std::u16string GetBorders(std::int32_t xf) const; // sixteen digits
    std::int32_t SetBorders(std::int32_t xf, const std::u16string& digits, bool moveRef);
    bool HasOwnBorder(std::int32_t xf) const;
    std::int32_t GetBorderStyleCode(std::int32_t xf, std::int32_t edge) const;
    std::int32_t GetBorderLineStyle(std::int32_t xf, std::int32_t edge) const;
    std::int32_t GetBorderWeight(std::int32_t xf, std::int32_t edge) const;
    std::int32_t GetBorderColor(std::int32_t xf, std::int32_t edge) const;
    std::int32_t SetBorderLineStyle(std::int32_t xf, std::int32_t edges, bool moveRef,
                                    std::int32_t lineStyle);
    std::int32_t SetBorderWeight(std::int32_t xf, std::int32_t edges, bool moveRef, std::int32_t weight);
    std::int32_t SetBorderColor(std::int32_t xf, std::int32_t edges, bool moveRef, std::int32_t colorIndex);

    std::u16string GetFill(std::int32_t xf) const; // six digits
    std::int32_t SetFill(std::int32_t xf, const std::u16string& digits, bool moveRef);
    std::int32_t GetPattern(std::int32_t xf) const;
    std::int32_t SetPattern(std::int32_t xf, std::int32_t v, bool moveRef);
    std::int32_t GetInteriorColor(std::int32_t xf) const; // palette index, 0 for none
    std::int32_t SetInteriorColor(std::int32_t xf, std::int32_t v, bool moveRef);
    std::int32_t GetPatternColor(std::int32_t xf) const;
    std::int32_t SetPatternColor(std::int32_t xf, std::int32_t v, bool moveRef);

    // Font attributes through the font in force.
    bool GetFontBold(std::int32_t xf) const;
    std::int32_t SetFontBold(std::int32_t xf, bool on, bool moveRef);
    bool GetFontItalic(std::int32_t xf) const;
    std::int32_t SetFontItalic(std::int32_t xf, bool on, bool moveRef);
    bool GetFontStrikethrough(std::int32_t xf) const;
    std::int32_t SetFontStrikethrough(std::int32_t xf, bool on, bool moveRef);
    bool GetFontOutline(std::int32_t xf) const;
    std::int32_t SetFontOutline(std::int32_t xf, bool on, bool moveRef);
    bool GetFontShadow(std::int32_t xf) const;
    std::int32_t SetFontShadow(std::int32_t xf, bool on, bool moveRef);
    std::int32_t GetFontUnderline(std::int32_t xf) const;
    std::int32_t SetFontUnderline(std::int32_t xf, std::uint8_t kind, bool moveRef);
    bool GetFontSubscript(std::int32_t xf) const;
    std::int32_t SetFontSubscript(std::int32_t xf, bool on, bool moveRef);
    bool GetFontSuperscript(std::int32_t xf) const;
    std::int32_t SetFontSuperscript(std::int32_t xf, bool on, bool moveRef);
    double GetFontSize(std::int32_t xf) const;
    std::int32_t SetFontSize(std::int32_t xf, double points, bool moveRef);
    std::int32_t GetFontColorIndex(std::int32_t xf) const;
    std::int32_t SetFontColorIndex(std::int32_t xf, std::int32_t color, bool moveRef);
    std::int32_t GetFontFamily(std::int32_t xf) const;
    std::int32_t SetFontFamily(std::int32_t xf, std::uint8_t family, bool moveRef);
    std::int32_t GetFontCharset(std::int32_t xf) const;
    std::int32_t SetFontCharset(std::int32_t xf, std::uint8_t charset, bool moveRef);
    std::u16string GetFontName(std::int32_t xf) const;
    std::int32_t SetFontName(std::int32_t xf, const std::u16string& name, bool moveRef);

    // xlsOK, or xlsTooManyFormats after a setter was refused a new XF beyond xfFileLimit (the
    // setter then returns the XF it was given); ResetResult starts over.
    int Result() const { return result_; }
    void ResetResult() { result_ = xlsOK; }

    // Numbers the XFs in use and makes the fonts follow: those of the XFs and those other parts of the
    // workbook name (list indexes); call before writing.
    void BuildIndexMaps(const std::vector<std::int32_t>& moreFonts = {});
    // XF number in the file of a list index: write index - 1 (valid after BuildIndexMaps).
    std::int32_t FileIndex(std::int32_t xf) const;
    // XF record of the XF at a write-map position; version 1 BIFF5, else BIFF8.
    std::unique_ptr<TXLSBlob> WriteRecord(std::int32_t position, BiffVersion version) const;
    // The key of an XF record body (the reader's inverse of WriteRecord); throws EXLSBlobOverflow
    // when the body is short.
    static std::u16string KeyFromRecord(const TXLSBlob& body, BiffVersion version);

    std::u16string ExportXF(std::int32_t xf) const;
    std::int32_t ImportXF(const std::u16string& text);

private:
    std::u16string KeyOf(std::int32_t xf) const;
    std::u16string KeyInForce(std::int32_t xf, std::uint8_t flag) const;
    std::uint32_t Field(std::int32_t xf, std::uint8_t flag, int first, int count) const;
    std::int32_t ChangeGroup(std::int32_t xf, std::uint8_t flag, int first, const std::u16string& digits,
                             bool moveRef);
    template <class F> std::int32_t ChangeFont(std::int32_t xf, bool moveRef, F change);
    std::int32_t SetBorderEdges(std::int32_t xf, std::int32_t edges, bool moveRef, std::int32_t value,
                                bool byStyle);
    std::int32_t ChangeFill(std::int32_t xf, bool moveRef, int which, std::int32_t value);

    int result_ = xlsOK;
    std::unique_ptr<TXLSStyles> styles_;
    std::unique_ptr<TXLSNumFormatList> numFormats_;
    std::unique_ptr<TXLSFontList> fonts_;
};
