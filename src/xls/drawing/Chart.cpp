/*
 * Keeps a chart sub-stream as a list of records and writes it back, changing what depends on the
 * rest of the workbook. AddRecord copies a record, decodes the formula of a BRAI link and notes
 * where font numbers stand. WriteRecords builds the records again, compiles the decoded links,
 * puts in the font numbers of the written list and passes the result on to be split. Between the
 * two, AddFontRefs reports the fonts in use and ForEachFormula lets a caller change the formulas
 * in place.
 */
#include "xls/drawing/Chart.h"

#include "xls/drawing/MsoRecords.h"
#include "xls/formula/CompiledFormula.h"
#include "xls/formula/FormulaBook.h"
#include "xls/core/BiffWrite.h"
#include "xls/records/Fonts.h"

namespace {

// Where the font numbers of a chart record stand: FONTX holds one, FBI one after its four size
// words, ALRUNS one in each (character, font) run after the run count.
std::vector<std::uint32_t> FontFields(std::uint16_t id, const TXLSBlob* body)
{
    const std::uint32_t length = body ? body->GetLength() : 0;
    std::vector<std::uint32_t> at;
    // An offset is taken only when its two-byte number fits in the body: with a length of 10 and a
    // run count of 5, ALRUNS gives 4 and 8 and stops.
    if (id == rid::FONTX && length >= 2)
        at.push_back(0);
    else if (id == rid::FBI && length >= 10)
        at.push_back(8);
    else if (id == rid::ALRUNS && length >= 2)
        for (std::uint32_t run = 0; run < body->GetWord(0) && 6 + 4 * run <= length; ++run)
            at.push_back(4 + 4 * run);
    return at;
}

} // namespace

std::unique_ptr<TXLSBlob> TXLSChartDataItem::BuildRecord(TXLSFormulaBook*, BiffVersion) const
{
    auto record = std::make_unique<TXLSRecord>(id, body ? body->GetLength() : 0);
    if (body)
        record->AppendBlob(*body);
    record->Finish();
    return record;
}

TXLSChartAreaItem::TXLSChartAreaItem(std::uint16_t id, std::unique_ptr<TXLSBlob> body,
                                     const TXLSTokenDecoder& decoder, std::uint16_t bofVersion)
    : TXLSChartDataItem(id, std::move(body))
{
    // The parameter has been moved from, so the member is tested. Six fixed bytes and the token
    // size word make 8 the least length to decode.
    if (!decoder || !this->body || this->body->GetLength() < 8)
        return;
    // Set even when the decoder gives nullptr; BuildRecord then writes an empty formula, not the
    // old tokens.
    decoded = true;
    TXLSBlob tokens(this->body->GetLength() - 6);
    tokens.AppendBlobPart(*this->body, 6, this->body->GetLength() - 6);
    formula = decoder(tokens, bofVersion);
}

TXLSChartAreaItem::~TXLSChartAreaItem() = default;

std::unique_ptr<TXLSBlob> TXLSChartAreaItem::BuildRecord(TXLSFormulaBook* formulas, BiffVersion version) const
{
    if (!decoded)
        return TXLSChartDataItem::BuildRecord(formulas, version);
    std::vector<std::uint8_t> tokens;
    // A link without a formula, or one that does not compile, gets a lone size word of 0.
    if (!formula || !formulas || formulas->BuildTokens(*formula, version, 0, 0, 0, tokens) != 1)
        tokens = {0, 0};
    auto record = std::make_unique<TXLSRecord>(id, static_cast<std::uint32_t>(6 + tokens.size()));
    record->AppendBlobPart(*body, 0, 6);
    record->AddBytes(tokens.data(), static_cast<std::uint32_t>(tokens.size()));
    record->Finish();
    return record;
}

// formulas and fonts are not owned and must outlive the chart.
TXLSCustomChart::TXLSCustomChart(TXLSFormulaBook* formulas, std::uint16_t bofVersion,
                                 TXLSTokenDecoder decoder, const TXLSFontList* fonts)
    : formulas_(formulas), bofVersion_(bofVersion), decoder_(std::move(decoder)), fonts_(fonts)
{
}

TXLSCustomChart::~TXLSCustomChart() = default;

void TXLSCustomChart::AddRecord(std::uint16_t id, std::uint32_t length, const std::uint8_t* body)
{
    std::unique_ptr<TXLSBlob> copy;
    if (length != 0 && body) {
        copy = std::make_unique<TXLSBlob>(length);
        copy->AddBytes(body, length);
    }
    if (id == rid::BRAI)
        items_.push_back(std::make_unique<TXLSChartAreaItem>(id, std::move(copy), decoder_, bofVersion_));
    else
        items_.push_back(std::make_unique<TXLSChartDataItem>(id, std::move(copy)));
    if (!fonts_)
        return;
    TXLSChartDataItem& item = *items_.back();
    // the file numbers its fonts 0-3, 5, 6, ...; the list has no gap at 4
    for (const std::uint32_t at : FontFields(id, item.body.get())) {
        // Number 5 becomes index 4; number 4, or one beyond the list, becomes -1.
        const std::int32_t number = item.body->GetWord(at);
        const std::int32_t font = number < 4 ? number : number - 1;
        item.fonts.push_back({at, number != 4 && font < fonts_->Count() ? font : -1});
    }
}

void TXLSCustomChart::WriteRecords(TXLSBlobList& pieces, BiffVersion version, std::uint16_t maxData) const
{
    for (const auto& item : items_) {
        std::unique_ptr<TXLSBlob> record = item->BuildRecord(formulas_, version);
        // The offsets count from the body, so 4 skips the record header. They hold only while the
        // record is in one piece, hence before the split.
        for (const auto& ref : item->fonts)
            if (ref.font >= 0)
                record->PutWord(4 + ref.at, static_cast<std::uint16_t>(
                                                fonts_->IsWritten(ref.font) ? fonts_->GetWriteIndex(ref.font) : 0));
        AddSplitRecord(pieces, std::move(record), maxData);
    }
}

void TXLSCustomChart::AddFontRefs(std::vector<std::int32_t>& fonts) const
{
    for (const auto& item : items_)
        for (const auto& ref : item->fonts)
            if (ref.font >= 0)
                fonts.push_back(ref.font);
}

void TXLSCustomChart::ForEachFormula(const std::function<void(TXLSCompiledFormula&)>& visit)
{
    // The cast relies on AddRecord making a TXLSChartAreaItem for every BRAI.
    for (const auto& item : items_)
        if (item->id == rid::BRAI)
            if (const auto& formula = static_cast<TXLSChartAreaItem&>(*item).formula)
                visit(*formula);
}
