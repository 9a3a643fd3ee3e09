// links: xls_formula xls_model
// Parses any text as a formula on the second of three sheets (one with names of both scopes) and
// compiles what parses for BIFF5 and BIFF8: nothing may crash, and a stream must match its size.
#include "FormulaFuzzBook.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TXLSWorkbook* book = NewFormulaFuzzBook();
    // Bytes as Latin-1 characters, so every byte value reaches the lexer.
    std::u16string text(data, data + size);
    TXLSFormulaBook& formulas = book->Formulas();
    const auto sheetId = static_cast<std::int32_t>(book->Worksheets().Item(2)->SheetId());
    auto formula = formulas.CompileFormula(text, sheetId);
    if (!formula)
        return 0;
    for (BiffVersion version : {BiffVersion::Biff5, BiffVersion::Biff8}) {
        formulas.PrepareWrite(version);
        std::vector<std::uint8_t> out;
        for (std::int32_t cls : {0, 1, 2}) {
            if (formulas.BuildTokens(*formula, version, 7, 3, cls, out) != 1)
                continue;
            if (out.size() < 3 || out[0] + 256u * out[1] + 2 != out.size() || out.size() > 1802)
                __builtin_trap();
        }
    }
    return 0;
}
