#pragma once

#include "xls/core/BiffVersion.h"
#include "xls/core/XLSBlob.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TXLSFontList;
class TXLSFormulaBook;
struct TXLSCompiledFormula;

// Turns the token stream of a series link (size word, tokens, array data) into a formula; nullptr
// when it does not decode. The second argument is the BOF version word of the file read.
using TXLSTokenDecoder = std::function<std::unique_ptr<TXLSCompiledFormula>(const TXLSBlob&, std::uint16_t)>;

// One record of a kept chart, written back byte for byte.
class TXLSChartDataItem {
public:
    TXLSChartDataItem(std::uint16_t id, std::unique_ptr<TXLSBlob> body) : id(id), body(std::move(body)) {}
    virtual ~TXLSChartDataItem() = default;
    virtual std::unique_ptr<TXLSBlob> BuildRecord(TXLSFormulaBook* formulas, BiffVersion version) const;

    std::uint16_t id;
    std::unique_ptr<TXLSBlob> body; // nullptr for an empty body
    // The fonts the record names (FONTX, FBI, ALRUNS): where each font number stands in the body
    // and the font's index in the workbook's font list (-1: no font of the list, kept as it stands).
    struct FontRef {
        std::uint32_t at;
        std::int32_t font;
    };
    std::vector<FontRef> fonts;
};

// A series link (BRAI): its formula is compiled again on writing, so that its sheet and name indexes
// match the workbook as written.
class TXLSChartAreaItem : public TXLSChartDataItem {
public:
    TXLSChartAreaItem(std::uint16_t id, std::unique_ptr<TXLSBlob> body, const TXLSTokenDecoder& decoder,
                      std::uint16_t bofVersion);
    ~TXLSChartAreaItem() override;
    std::unique_ptr<TXLSBlob> BuildRecord(TXLSFormulaBook* formulas, BiffVersion version) const override;

    std::unique_ptr<TXLSCompiledFormula> formula;
    // Whether a decoder looked at the tokens; without one the body is written as read.
    bool decoded = false;
};

// A chart sub-stream kept as its records, BOF first, EOF excluded.
class TXLSCustomChart {
public:
    // The decoder may be empty: series links then keep their tokens as read. Without a font list
    // the font numbers are written as they were read.
    TXLSCustomChart(TXLSFormulaBook* formulas, std::uint16_t bofVersion, TXLSTokenDecoder decoder = {},
                    const TXLSFontList* fonts = nullptr);
    ~TXLSCustomChart();

    void AddRecord(std::uint16_t id, std::uint32_t length, const std::uint8_t* body);
    int Count() const { return static_cast<int>(items_.size()); }
    std::uint16_t BofVersion() const { return bofVersion_; }
    const TXLSChartDataItem& Item(int index) const { return *items_[static_cast<std::size_t>(index)]; }
    // Every record in order, a record longer than maxData followed by CONTINUE records. Font numbers
    // are those the font list writes (valid after its write map is built); a font it does not write
    // becomes font 0.
    void WriteRecords(TXLSBlobList& pieces, BiffVersion version, std::uint16_t maxData) const;
    // The font list's indexes of the fonts the chart names, added to the list.
    void AddFontRefs(std::vector<std::int32_t>& fonts) const;
    // The formulas of the series links (values, categories, titles), so that they follow edits of
    // the cells they name.
    void ForEachFormula(const std::function<void(TXLSCompiledFormula&)>& visit);

private:
    TXLSFormulaBook* formulas_;
    std::uint16_t bofVersion_;
    TXLSTokenDecoder decoder_;
    const TXLSFontList* fonts_;
    std::vector<std::unique_ptr<TXLSChartDataItem>> items_;
};
