#pragma once

#include "xls/core/XLSBlob.h"
#include "xls/formula/CompiledFormula.h"
#include "xls/sheet/CellBlocks.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TXLSFormulaBook;

// One rule of a conditional format: a condition with up to two formulas and the raw formatting
// blocks its option flags announce.
struct TCondFormatRule {
    std::uint8_t conditionType = 1; // 1 cell value, 2 formula
    std::uint8_t comparison = 0;    // 1 between .. 8 less or equal
    std::uint32_t options = 0;
    std::unique_ptr<TXLSCompiledFormula> formula1, formula2;
    std::vector<std::uint8_t> formatting;

    // Bytes of the formatting blocks the flags announce: font, alignment, border, pattern,
    // protection.
    static std::uint32_t FormattingSize(std::uint32_t options);
};

// A conditional format: its ranges and rules.
struct TCondFormat {
    TCondRangeList ranges;
    std::vector<std::unique_ptr<TCondFormatRule>> rules;
    bool recalculate = false;

    void ForEachFormula(const std::function<void(TXLSCompiledFormula&)>& visit);
};

// The conditional formats of one sheet.
class TCondFormatter : public TRangedItems<TCondFormat> {
public:
    TCondFormatter(TXLSFormulaBook& formulas, std::int32_t sheetId) : TRangedItems(formulas, sheetId) {}

    // CONDFMT starts a format, each CF after it adds a rule (one that does not read is dropped); 1,
    // or -1 for another id, a CF without a format or a CONDFMT that does not read. A record that
    // came with CONTINUE records is passed over.
    int ReadRecord(std::uint16_t id, const std::vector<TXLSBlob>& pieces);
    // CONDFMT and its CF records per format with ranges and rules (BIFF8); the bytes appended.
    int WriteRecords(TXLSBlobList& list);

private:
    TCondFormat* current_ = nullptr;
};

// A conditional-format or validation formula compiled with offsets for the given operand class:
// the byte count of its tokens, then the tokens followed by the values of its array constants;
// size 0 and no bytes when there is no formula or it cannot be built.
struct TRuleTokens {
    std::uint16_t size = 0;
    std::vector<std::uint8_t> bytes;
};
TRuleTokens RuleTokens(TXLSFormulaBook& formulas, const TXLSCompiledFormula* formula,
                       std::int32_t operandClass);
// The formula of size bytes of tokens at the offset (BIFF8), the counterpart of RuleTokens; the
// offset moves past its tokens and array values. nullptr when they run past the blob or do not
// decode.
std::unique_ptr<TXLSCompiledFormula> RuleFormula(TXLSFormulaBook& formulas, const TXLSBlob& blob,
                                                 std::uint32_t& at, std::uint32_t size);
