/*
 * Converts conditional formats between their records and in-memory rules, and supplies the formula
 * helpers that data validation uses too. Reading is fed one record at a time and remembers the
 * format started last, so a CONDFMT has to come before the CF records that belong to it. Writing
 * goes the other way: it compiles the formulas afresh and works out counts and bounds from the
 * lists. In both directions the option flags decide how many formatting bytes lie between the
 * fixed 12 bytes of a CF and its tokens.
 */
#include "xls/sheet/CondFormats.h"

#include "xls/core/BiffWrite.h"
#include "xls/core/RecordIds.h"
#include "xls/core/XLSResult.h"
#include "xls/formula/FormulaBook.h"

#include <algorithm>

// Adds a fixed size for each flag in bits 26 to 30; other bits add nothing. Bits 26 and 29
// together give 118 + 4 = 122, all five give 140. Reader and writer both find the start of the
// tokens with this sum, so the sizes cannot change on one side alone.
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

void TCondFormat::ForEachFormula(const std::function<void(TXLSCompiledFormula&)>& visit)
{
    for (auto& rule : rules)
        for (TXLSCompiledFormula* formula : {rule->formula1.get(), rule->formula2.get()})
            if (formula)
                visit(*formula);
}

TRuleTokens RuleTokens(TXLSFormulaBook& formulas, const TXLSCompiledFormula* formula,
                       std::int32_t operandClass)
{
    std::vector<std::uint8_t> tokens;
    if (!formula)
        return {};
    TXLSFormula& compiler = formulas.Compiler();
    // Mode 'B' holds for this one build; 'A' is set before the result is tested, so a build that
    // reports failure leaves the compiler in 'A' too.
    compiler.SetReferenceMode('B');
    const int result = formulas.BuildTokens(*formula, BiffVersion::Biff8, 0, 0, operandClass, tokens);
    compiler.SetReferenceMode('A');
    if (result != 1 || tokens.size() < 2)
        return {};
    // The buffer begins with a little-endian count, split off here because callers write it apart
    // from the bytes: 05 00 gives size 5. The bytes can be longer than size, as array values
    // follow the tokens.
    return {static_cast<std::uint16_t>(tokens[0] | tokens[1] << 8), {tokens.begin() + 2, tokens.end()}};
}

std::unique_ptr<TXLSCompiledFormula> RuleFormula(TXLSFormulaBook& formulas, const TXLSBlob& blob,
                                                 std::uint32_t& at, std::uint32_t size)
{
    // The sum is taken in 64 bits so that a large offset cannot wrap round and pass the test.
    if (size == 0 || std::uint64_t(at) + size > blob.GetLength())
        return nullptr;
    std::size_t position = at;
    auto formula = formulas.DecodeFormulaAt(std::span(blob.GetData(), blob.GetLength()), position, size,
                                            BiffVersion::Biff8);
    at = static_cast<std::uint32_t>(position);
    return formula;
}

int TCondFormatter::ReadRecord(std::uint16_t id, const std::vector<TXLSBlob>& pieces)
{
    if (id == rid::CONDFMT) {
        // Cleared before any check, so CF records after a CONDFMT that is passed over or fails are
        // refused instead of joining the preceding format.
        current_ = nullptr;
        if (pieces.size() != 1)
            return xlsOK;
        const TXLSBlob& body = pieces[0];
        auto format = std::make_unique<TCondFormat>();
        // The rule count at offset 0 and the bounds before offset 12 are not read, since
        // WriteRecords derives both again.
        if (body.GetLength() < 14 || !format->ranges.Read(body, 12))
            return xlsFail;
        format->recalculate = body.GetWord(2) & 1;
        items_.push_back(std::move(format));
        // Points at the object, not at its slot in the list, so it stays valid when items_ grows.
        current_ = items_.back().get();
        return xlsOK;
    }
    if (id != rid::CF || !current_)
        return xlsFail;
    if (pieces.size() != 1)
        return xlsOK;
    const TXLSBlob& body = pieces[0];
    if (body.GetLength() < 12)
        return xlsOK;
    auto rule = std::make_unique<TCondFormatRule>();
    rule->conditionType = body.GetByte(0);
    rule->comparison = body.GetByte(1);
    const std::uint32_t size1 = body.GetWord(2), size2 = body.GetWord(4);
    rule->options = body.GetDWord(6);
    const std::uint32_t blocks = TCondFormatRule::FormattingSize(rule->options);
    // The least a rule needs: with bit 29 alone and formulas of 5 and 3 bytes, 12 + 4 + 5 + 3 =
    // 24. Array values come on top and are left to the decoder.
    if (std::uint64_t(12) + blocks + size1 + size2 > body.GetLength())
        return xlsOK;
    rule->formatting.assign(body.GetData() + 12, body.GetData() + 12 + blocks);
    // Each formula's tokens are followed by the values of its array constants.
    std::uint32_t at = 12 + blocks;
    // RuleFormula moves the offset past the array values as well, so formula1 must be read first
    // for formula2 to start at the right byte.
    if (size1 > 0 && !(rule->formula1 = RuleFormula(formulas_, body, at, size1)))
        return xlsOK;
    if (size2 > 0 && !(rule->formula2 = RuleFormula(formulas_, body, at, size2)))
        return xlsOK;
    current_->rules.push_back(std::move(rule));
    return xlsOK;
}

int TCondFormatter::WriteRecords(TXLSBlobList& list)
{
    int total = 0;
    for (const auto& format : items_) {
        // Bounds() is dereferenced below and has nothing to enclose without ranges.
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
            // A formula that cannot be built gives size 0 and no bytes; its CF is still written,
            // which keeps the rule count in CONDFMT true.
            const auto t1 = RuleTokens(formulas_, rule->formula1.get(), 1);
            const auto t2 = RuleTokens(formulas_, rule->formula2.get(), 1);
            auto cf = biff::record(rid::CF);
            cf->AddByte(rule->conditionType);
            cf->AddByte(rule->comparison);
            cf->AddWord(t1.size);
            cf->AddWord(t2.size);
            cf->AddDWord(rule->options);
            cf->AddWord(0);
            // The blocks the flags announce, zero-filled where the rule holds fewer bytes.
            std::vector<std::uint8_t> blocks = rule->formatting;
            blocks.resize(TCondFormatRule::FormattingSize(rule->options));
            cf->AddBytes(blocks.data(), static_cast<std::uint32_t>(blocks.size()));
            cf->AddBytes(t1.bytes.data(), static_cast<std::uint32_t>(t1.bytes.size()));
            cf->AddBytes(t2.bytes.data(), static_cast<std::uint32_t>(t2.bytes.size()));
            auto rec = biff::finish(std::move(cf));
            total += static_cast<int>(rec->GetLength());
            list.AddBlob(std::move(rec));
        }
    }
    return total;
}
