#pragma once

#include "xls/core/BiffVersion.h"
#include "xls/formula/CompiledFormula.h"
#include "xls/formula/ExternSheet.h"
#include "xls/formula/Formula.h"
#include "xls/formula/FormulaSheets.h"
#include "xls/formula/KeptTokens.h"
#include "xls/formula/Names.h"
#include "xls/formula/ReferenceShift.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The formula side of a workbook: its 3-D reference table, compiler and defined names. It reaches
// the workbook's sheets through the lookup the workbook gives it, and makes the trees of formulas
// kept as read.
class TXLSFormulaBook : public IXLSKeptDecoder {
public:
    explicit TXLSFormulaBook(IXLSFormulaSheets& sheets);
    ~TXLSFormulaBook() override;
    TXLSFormulaBook(const TXLSFormulaBook&) = delete;
    TXLSFormulaBook& operator=(const TXLSFormulaBook&) = delete;

    TXLSExternSheet& ExternSheet() { return externSheet_; }
    TXLSFormula& Compiler() { return compiler_; }
    // The workbook-level names; they own the names of every sheet.
    TXLSCustomNames& Names() { return *names_; }
    IXLSFormulaSheets& Sheets() { return sheets_; }

    // A formula text without its "=", for the sheet with this id (0: workbook level); nullptr when
    // it does not parse.
    std::unique_ptr<TXLSCompiledFormula> CompileFormula(std::u16string_view text, std::int32_t sheetId);
    // Size word and tokens of a formula for a cell (0-based), in the given version and operand
    // class, followed by the values of its array constants (outside the size); 1 or -1.
    int BuildTokens(const TXLSCompiledFormula& formula, BiffVersion version, int row, int column,
                    std::int32_t topClass, std::vector<std::uint8_t>& out);
    // The token stream of a FORMULA record for the cell: a cell of an array formula refers to the
    // array's master cell; a formula kept as read in this version gives its bytes, renumbered for
    // this write; any other formula has its tokens in the value class followed by the values of
    // its array constants. 1, or -1 when the formula cannot be written (the cell keeps its value).
    int BuildCellTokens(const TXLSCompiledFormula& formula, BiffVersion version, int row, int column,
                        std::vector<std::uint8_t>& out);
    // The same for a cell of a shared formula (the formula of its SHRFMLA record).
    int BuildSharedCellTokens(const TXLSCompiledFormula& shared, BiffVersion version, int row, int column,
                              std::vector<std::uint8_t>& out);
    // The body of the ARRAY record of an array formula's master; 1, or -1 for any other formula.
    int BuildArrayRecord(const TXLSCompiledFormula& master, BiffVersion version,
                         std::vector<std::uint8_t>& out);
    // A cell formula kept as read: data holds its size word, its tokens and the values after them
    // (the rest of the record). BIFF5 tokens are decoded at once, while the reader's tables of the
    // file stand; BIFF8 ones when the tree is first asked for. Tokens that do not decode are kept
    // all the same.
    std::unique_ptr<TXLSCompiledFormula> KeepFormula(std::span<const std::uint8_t> data, BiffVersion version);
    // The formula of its own that a cell of a shared formula gets.
    std::unique_ptr<TXLSCompiledFormula> SharedToCell(const TXLSCompiledFormula& shared, int row, int column);
    std::unique_ptr<TXLSSyntaxItem> DecodeKept(const TXLSCompiledFormula& formula,
                                               std::unique_ptr<TXLSFormulatArrays>& arrays) override;
    // A formula from a size word, its tokens and the values of its array constants; nullptr when
    // the tokens do not decode (values that do not read are left out).
    std::unique_ptr<TXLSCompiledFormula> DecodeFormula(std::span<const std::uint8_t> data,
                                                       BiffVersion version);
    // The same from size bytes of tokens at the position, without a size word; the position moves
    // past the tokens and the values of the array constants they hold.
    std::unique_ptr<TXLSCompiledFormula> DecodeFormulaAt(std::span<const std::uint8_t> data,
                                                         std::size_t& position, std::size_t size,
                                                         BiffVersion version);
    // The text of a formula without "=" for the cell (0-based); 1, or -1 with an empty text.
    int FormulaText(const TXLSCompiledFormula& formula, int row, int column, std::u16string& text);
    // References into the sheet with this id follow inserted or deleted rows or columns: those of
    // every cell formula of the workbook and of every defined name.
    void ShiftReferences(std::int32_t sheetId, const TXLSStructureShift& shift);
    // Before a write: the references of the built-in names, the compiler's version, for BIFF8 the
    // EXTERNSHEET numbering, then the NAME record numbering of the defined names.
    void PrepareWrite(BiffVersion version);
    // The NAME records: defined names of every scope, then the built-in print areas of the sheets
    // in the order of their names.
    std::vector<std::unique_ptr<TXLSBlob>> NameRecords(BiffVersion version);

private:
    // The built-in print areas and titles of the sheets, in the order of their names; false when
    // one's sheet has no reference.
    bool SheetNameRecords(BiffVersion version, std::vector<std::unique_ptr<TXLSBlob>>& records);
    // The kept bytes of a formula renumbered for a write in the version; false (out empty) when the
    // formula goes from its tree instead.
    bool KeptTokens(const TXLSCompiledFormula& formula, BiffVersion version, std::vector<std::uint8_t>& out);
    // The tree and the values of the array constants of size bytes of tokens from the position,
    // which moves past both.
    std::unique_ptr<TXLSSyntaxItem> DecodeAt(std::span<const std::uint8_t> data, std::size_t& position,
                                             std::size_t size, BiffVersion version,
                                             std::unique_ptr<TXLSFormulatArrays>& arrays);
    // Whether kept bytes hold the numbers the last PrepareWrite gave names and 3-D references, so
    // that bytes the renumbering cannot walk go out as they are.
    bool KeptNumbersHold() const;

    IXLSFormulaSheets& sheets_;
    TXLSExternSheet externSheet_;
    TXLSFormula compiler_;
    std::unique_ptr<TXLSCustomNames> names_;
    // The numbers of kept bytes in the write being prepared.
    TXLSTokenNumbers keptNumbers_;
    bool keptNumbersHold_ = true;
};
