#pragma once

#include "xls/core/XLSBlob.h"
#include "xls/formula/CompiledFormula.h"
#include "xls/sheet/CellBlocks.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TXLSFormulaBook;

// Validation types in the low four bits of the option flags.
enum : std::uint32_t {
    dvTypeAny = 0,
    dvTypeWhole = 1,
    dvTypeDecimal = 2,
    dvTypeList = 3,
    dvTypeMask = 0x0F,
};

// One data validation: the cells it applies to, its options, texts and formulas.
struct TDataValidation {
    TDVRangeList ranges;
    std::uint32_t options = 0;
    std::u16string promptTitle, errorTitle, promptText, errorText;
    std::unique_ptr<TXLSCompiledFormula> formula1, formula2;

    void ForEachFormula(const std::function<void(TXLSCompiledFormula&)>& visit)
    {
        for (TXLSCompiledFormula* formula : {formula1.get(), formula2.get()})
            if (formula)
                visit(*formula);
    }
};

// The data validations of one sheet, written as DVAL and one DV per validation (BIFF8).
class TDataValidator : public TRangedItems<TDataValidation> {
public:
    TDataValidator(TXLSFormulaBook& formulas, std::int32_t sheetId) : TRangedItems(formulas, sheetId) {}

    // DVAL keeps its option word and prompt position; DV adds a validation, -1 when it does not
    // read. A record that came with CONTINUE records is passed over. Another id gives -1.
    int ReadRecord(std::uint16_t id, const std::vector<TXLSBlob>& pieces);
    // The bytes appended; 0 when the sheet has no validation.
    int WriteRecords(TXLSBlobList& list);

    // DVAL fields kept from a file.
    std::uint16_t options = 0;
    std::int32_t promptX = 0, promptY = 0;
};
