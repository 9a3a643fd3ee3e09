#include "xls/sheet/CondFormats.h"

#include "xls/formula/FormulaBook.h"
#include "xls/model/Workbook.h"
#include "xls/records/RecordIds.h"
#include "xls/write/BiffWrite.h"

std::uint32_t TCondFormatRule::FormattingSize(std::uint32_t options)
{
    std::uint32_t size = 0;
    if (options & (1u << 26))
        size += 118;
    if (options & (1u << 27))
        size += 8;
    if (options & (1u << 28))
        size += 8;
    if (options & (1u << 29))
        size += 4;
    if (options & (1u << 30))
        size += 2;
    return size;
}

std::vector<std::uint8_t> RuleTokens(TXLSWorkbook& workbook, const TXLSCompiledFormula* formula,
                                     std::int32_t operandClass)
{
    TXLSFormulaBook& formulas = workbook.Formulas();
    std::vector<std::uint8_t> tokens;
    if (!formula)
        return tokens;
    TXLSFormula& compiler = formulas.Compiler();
    compiler.SetReferenceMode('B');
    const int result = formulas.BuildTokens(*formula, BiffVersion::Biff8, 0, 0, operandClass, tokens);
    compiler.SetReferenceMode('A');
    if (result != 1 || tokens.size() < 2)
        return {};
    tokens.erase(tokens.begin(), tokens.begin() + 2);
    return tokens;
}

int TCondFormatter::WriteRecords(TXLSBlobList& list)
{
    int total = 0;
    for (const auto& format : items_) {
        if (format->ranges.IsEmpty() || format->rules.empty())
            continue;
        auto condfmt = biff::record(rid::CONDFMT);
        condfmt->AddWord(static_cast<std::uint16_t>(format->rules.size()));
        condfmt->AddWord(format->recalculate ? 1 : 0);
        format->ranges.Bounds()->Write(*condfmt);
        condfmt->AddWord(static_cast<std::uint16_t>(format->ranges.Count()));
        for (const TCondRange& r : format->ranges.Ranges())
            r.Write(*condfmt);
        auto blob = biff::finish(std::move(condfmt));
        total += static_cast<int>(blob->GetLength());
        list.AddBlob(std::move(blob));
        for (const auto& rule : format->rules) {
            const auto t1 = RuleTokens(workbook_, rule->formula1.get(), 1);
            const auto t2 = RuleTokens(workbook_, rule->formula2.get(), 1);
            auto cf = biff::record(rid::CF);
            cf->AddByte(rule->conditionType);
            cf->AddByte(rule->comparison);
            cf->AddWord(static_cast<std::uint16_t>(t1.size()));
            cf->AddWord(static_cast<std::uint16_t>(t2.size()));
            cf->AddDWord(rule->options);
            cf->AddWord(0);
            // The blocks the flags announce, zero-filled where the rule holds fewer bytes.
            std::vector<std::uint8_t> blocks = rule->formatting;
            blocks.resize(TCondFormatRule::FormattingSize(rule->options));
            cf->AddBytes(blocks.data(), static_cast<std::uint32_t>(blocks.size()));
            cf->AddBytes(t1.data(), static_cast<std::uint32_t>(t1.size()));
            cf->AddBytes(t2.data(), static_cast<std::uint32_t>(t2.size()));
            auto rec = biff::finish(std::move(cf));
            total += static_cast<int>(rec->GetLength());
            list.AddBlob(std::move(rec));
        }
    }
    return total;
}
