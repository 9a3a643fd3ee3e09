// links: xls_formula xls_model
// Decodes any bytes as the token stream of a FORMULA record (the first byte chooses BIFF5 or
// BIFF8) in a workbook of three sheets with names of both scopes: nothing may crash, a decoded
// formula must give its text, and what compiles again must decode and compile to the same tokens.
#include "FormulaFuzzBook.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace {

std::unique_ptr<TXLSCompiledFormula> roundTrip(TXLSFormulaBook& formulas, const TXLSCompiledFormula& formula,
                                               BiffVersion version, std::vector<std::uint8_t>& tokens)
{
    formulas.PrepareWrite(version);
    if (formulas.BuildCellTokens(formula, version, 7, 3, tokens) != 1)
        return nullptr;
    auto again = formulas.DecodeFormula(tokens, version);
    if (!again)
        __builtin_trap();
    return again;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TXLSWorkbook* book = [] {
        TXLSWorkbook* b = NewFormulaFuzzBook();
        b->Formulas().PrepareWrite(BiffVersion::Biff8);
        b->Formulas().NameRecords(BiffVersion::Biff8);
        return b;
    }();
    if (size < 1)
        return 0;
    const BiffVersion version = data[0] & 1 ? BiffVersion::Biff8 : BiffVersion::Biff5;
    TXLSFormulaBook& formulas = book->Formulas();
    formulas.PrepareWrite(BiffVersion::Biff8);
    auto formula = formulas.DecodeFormula(std::span<const std::uint8_t>(data + 1, size - 1), version);
    if (!formula)
        return 0;
    std::u16string text;
    if (formulas.FormulaText(*formula, 7, 3, text) != 1 || text.empty())
        __builtin_trap();
    std::vector<std::uint8_t> first, second;
    auto again = roundTrip(formulas, *formula, version, first);
    if (!again)
        return 0;
    auto third = roundTrip(formulas, *again, version, second);
    if (!third || first != second)
        __builtin_trap();
    return 0;
}
