#include "xls/sheet/DataValidation.h"

#include "xls/records/RecordIds.h"
#include "xls/sheet/CondFormats.h"
#include "xls/write/BiffWrite.h"

namespace {

// A 16-bit counted UTF-16 text; an empty one (or a lone NUL) is one zero byte.
void addValidationText(TXLSBlob& r, const std::u16string& text)
{
    if (text.empty() || text == std::u16string(1, u'\0')) {
        r.AddWord(1);
        r.AddByte(0);
        r.AddByte(0);
        return;
    }
    const std::u16string t = text.substr(0, 255);
    r.AddWord(static_cast<std::uint16_t>(t.size()));
    r.AddByte(1);
    r.AddWideString(t);
}

void addFormula(TXLSBlob& r, const std::vector<std::uint8_t>& tokens)
{
    r.AddWord(static_cast<std::uint16_t>(tokens.size()));
    r.AddWord(0);
    r.AddBytes(tokens.data(), static_cast<std::uint32_t>(tokens.size()));
}

} // namespace

int TDataValidator::WriteRecords(TXLSBlobList& list)
{
    if (items_.empty())
        return 0;
    auto dval = biff::record(rid::DVAL, 18);
    dval->AddWord(options);
    dval->AddDWord(static_cast<std::uint32_t>(promptX));
    dval->AddDWord(static_cast<std::uint32_t>(promptY));
    dval->AddDWord(0xFFFFFFFF);
    dval->AddDWord(static_cast<std::uint32_t>(items_.size()));
    auto blob = biff::finish(std::move(dval));
    int total = static_cast<int>(blob->GetLength());
    list.AddBlob(std::move(blob));
    for (const auto& v : items_) {
        // A list is a reference or a text; every other type compares values.
        const std::int32_t operandClass = (v->options & dvTypeMask) == dvTypeList ? 0 : 1;
        auto dv = biff::record(rid::DV);
        dv->AddDWord(v->options);
        addValidationText(*dv, v->promptTitle);
        addValidationText(*dv, v->errorTitle);
        addValidationText(*dv, v->promptText);
        addValidationText(*dv, v->errorText);
        addFormula(*dv, RuleTokens(workbook_, v->formula1.get(), operandClass));
        addFormula(*dv, RuleTokens(workbook_, v->formula2.get(), operandClass));
        dv->AddWord(static_cast<std::uint16_t>(v->ranges.Count()));
        for (const TDVRange& r : v->ranges.Ranges())
            r.Write(*dv);
        auto rec = biff::finish(std::move(dv));
        total += static_cast<int>(rec->GetLength());
        list.AddBlob(std::move(rec));
    }
    return total;
}
