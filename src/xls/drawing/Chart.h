#pragma once

#include "xls/core/BiffVersion.h"
#include "xls/core/XLSBlob.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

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
    // The decoder may be empty: series links then keep their tokens as read.
    TXLSCustomChart(TXLSFormulaBook* formulas, std::uint16_t bofVersion, TXLSTokenDecoder decoder = {});
    ~TXLSCustomChart();

    void AddRecord(std::uint16_t id, std::uint32_t length, const std::uint8_t* body);
    int Count() const { return static_cast<int>(items_.size()); }
    std::uint16_t BofVersion() const { return bofVersion_; }
    const TXLSChartDataItem& Item(int index) const { return *items_[static_cast<std::size_t>(index)]; }
    // Every record in order, a record longer than maxData followed by CONTINUE records.
    void WriteRecords(TXLSBlobList& pieces, BiffVersion version, std::uint16_t maxData) const;

private:
    TXLSFormulaBook* formulas_;
    std::uint16_t bofVersion_;
    TXLSTokenDecoder decoder_;
    std::vector<std::unique_ptr<TXLSChartDataItem>> items_;
};
