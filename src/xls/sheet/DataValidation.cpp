/*
 * Converts the data validations of a sheet between DVAL and DV records and objects. The body of a
 * DV is read in sequence with one running offset: options, four texts, two formulas, then the
 * ranges, so each helper must leave the offset exactly behind what it read. Writing puts out the
 * same sequence. The tokens are built and decoded by the helpers shared with conditional formats.
 */
#include "xls/sheet/DataValidation.h"

#include "xls/core/BiffWrite.h"
#include "xls/core/RecordIds.h"
#include "xls/core/XLSResult.h"
#include "xls/sheet/CondFormats.h"

namespace {

// A 16-bit counted UTF-16 text; an empty one (or a lone NUL) is one zero byte.
void addValidationText(TXLSBlob& r, const std::u16string& text)
{
    if (text.empty() || text == std::u16string(1, u'\0')) {
        // Count 1, flag 0 and a zero byte, four bytes in all; readValidationText turns the lone
        // NUL back into an empty text.
        r.AddWord(1);
        r.AddByte(0);
        r.AddByte(0);
        return;
    }
    // The limit counts UTF-16 units: a text of 300 is cut to 255 and takes 3 + 510 bytes.
    const std::u16string t = text.substr(0, 255);
    r.AddWord(static_cast<std::uint16_t>(t.size()));
    r.AddByte(1);
    r.AddWideString(t);
}

void addFormula(TXLSBlob& r, const TRuleTokens& tokens)
{
    // The size word counts the tokens alone, though the bytes appended may go on with array
    // values. A missing formula becomes four zero bytes.
    r.AddWord(tokens.size);
    r.AddWord(0);
    r.AddBytes(tokens.bytes.data(), static_cast<std::uint32_t>(tokens.bytes.size()));
}

// A text as addValidationText writes it, the position advanced; false when the blob ends first.
bool readValidationText(const TXLSBlob& r, std::uint32_t& at, std::u16string& text)
{
    if (std::uint64_t(at) + 3 > r.GetLength())
        return false;
    const std::uint32_t count = r.GetWord(at);
    // Bit 0 selects two bytes per character, otherwise each byte is widened. A count of 5 takes 3
    // + 10 bytes wide and 3 + 5 narrow.
    const bool wide = r.GetByte(at + 2) & 1;
    const std::uint32_t bytes = wide ? 2 * count : count;
    if (std::uint64_t(at) + 3 + bytes > r.GetLength())
        return false;
    text.clear();
    for (std::uint32_t i = 0; i < count; ++i)
        text += wide ? static_cast<char16_t>(r.GetWord(at + 3 + 2 * i))
                     : static_cast<char16_t>(r.GetByte(at + 3 + i));
    if (text == std::u16string(1, u'\0'))
        text.clear();
    // The offset moves only on success, past the count, the flag and the characters.
    at += 3 + bytes;
    return true;
}

// A size word, two unused bytes, the tokens and the values of their array constants; false when
// they do not read.
bool readFormula(TXLSFormulaBook& formulas, const TXLSBlob& r, std::uint32_t& at,
                 std::unique_ptr<TXLSCompiledFormula>& formula)
{
    if (std::uint64_t(at) + 4 > r.GetLength())
        return false;
    const std::uint32_t size = r.GetWord(at);
    at += 4;
    // No formula is a good result: the pointer stays null and the offset is already past the four
    // header bytes.
    if (size == 0)
        return true;
    formula = RuleFormula(formulas, r, at, size);
    return formula != nullptr;
}

} // namespace

int TDataValidator::ReadRecord(std::uint16_t id, const std::vector<TXLSBlob>& pieces)
{
    if (id != rid::DVAL && id != rid::DV)
        return xlsFail;
    if (pieces.size() != 1)
        return xlsOK;
    const TXLSBlob& body = pieces[0];
    if (id == rid::DVAL) {
        // The 10 bytes are the option word and two positions; what follows them in the record is
        // not read, and WriteRecords produces it again.
        if (body.GetLength() < 10)
            return xlsFail;
        options = body.GetWord(0);
        promptX = static_cast<std::int32_t>(body.GetDWord(2));
        promptY = static_cast<std::int32_t>(body.GetDWord(6));
        return xlsOK;
    }
    if (body.GetLength() < 4)
        return xlsFail;
    auto v = std::make_unique<TDataValidation>();
    v->options = body.GetDWord(0);
    std::uint32_t at = 4;
    // The order of this list is the layout of the record: both titles, then both texts, just as
    // WriteRecords adds them.
    for (std::u16string* text : {&v->promptTitle, &v->errorTitle, &v->promptText, &v->errorText})
        if (!readValidationText(body, at, *text))
            return xlsFail;
    // The || operators run these left to right, each starting where the one before left the
    // offset. The validation joins items_ only after all of them succeed, so a failed DV leaves
    // the list as it was.
    if (!readFormula(formulas_, body, at, v->formula1) || !readFormula(formulas_, body, at, v->formula2) ||
        !v->ranges.Read(body, at))
        return xlsFail;
    items_.push_back(std::move(v));
    return xlsOK;
}

int TDataValidator::WriteRecords(TXLSBlobList& list)
{
    if (items_.empty())
        return 0;
    auto dval = biff::record(rid::DVAL, 18);
    dval->AddWord(options);
    dval->AddDWord(static_cast<std::uint32_t>(promptX));
    dval->AddDWord(static_cast<std::uint32_t>(promptY));
    dval->AddDWord(0xFFFFFFFF);
    // Must equal the number of DV records that follow; the loop below writes one for each item
    // without skipping. The body is 2 + 4 * 4 = 18 bytes.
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
        // When a formula cannot be built, the DV is still written, with size 0 in its place, so
        // the count in DVAL holds.
        addFormula(*dv, RuleTokens(formulas_, v->formula1.get(), operandClass));
        addFormula(*dv, RuleTokens(formulas_, v->formula2.get(), operandClass));
        dv->AddWord(static_cast<std::uint16_t>(v->ranges.Count()));
        for (const TDVRange& r : v->ranges.Ranges())
            r.Write(*dv);
        auto rec = biff::finish(std::move(dv));
        total += static_cast<int>(rec->GetLength());
        list.AddBlob(std::move(rec));
    }
    return total;
}
