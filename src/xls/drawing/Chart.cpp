#include "xls/drawing/Chart.h"

#include "xls/drawing/MsoRecords.h"
#include "xls/formula/FormulaBook.h"
#include "xls/core/BiffWrite.h"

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
    if (!decoder || !this->body || this->body->GetLength() < 8)
        return;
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
    if (!formula || !formulas || formulas->BuildTokens(*formula, version, 0, 0, 0, tokens) != 1)
        tokens = {0, 0};
    auto record = std::make_unique<TXLSRecord>(id, static_cast<std::uint32_t>(6 + tokens.size()));
    record->AppendBlobPart(*body, 0, 6);
    record->AddBytes(tokens.data(), static_cast<std::uint32_t>(tokens.size()));
    record->Finish();
    return record;
}

TXLSCustomChart::TXLSCustomChart(TXLSFormulaBook* formulas, std::uint16_t bofVersion,
                                 TXLSTokenDecoder decoder)
    : formulas_(formulas), bofVersion_(bofVersion), decoder_(std::move(decoder))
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
}

void TXLSCustomChart::WriteRecords(TXLSBlobList& pieces, BiffVersion version, std::uint16_t maxData) const
{
    for (const auto& item : items_)
        AddSplitRecord(pieces, item->BuildRecord(formulas_, version), maxData);
}
