#pragma once

#include "xls/core/BiffVersion.h"
#include "xls/formula/CompiledFormula.h"
#include "xls/formula/ExternSheet.h"
#include "xls/formula/Formula.h"
#include "xls/formula/Names.h"
#include "xls/formula/ReferenceShift.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class TXLSWorkbook;

// The formula side of a workbook: its 3-D reference table, compiler and defined names.
class TXLSFormulaBook {
public:
    explicit TXLSFormulaBook(TXLSWorkbook& workbook);
    ~TXLSFormulaBook();
    TXLSFormulaBook(const TXLSFormulaBook&) = delete;
    TXLSFormulaBook& operator=(const TXLSFormulaBook&) = delete;

    TXLSExternSheet& ExternSheet() { return externSheet_; }
    TXLSFormula& Compiler() { return compiler_; }
    // The workbook-level names; they own the names of every sheet.
    TXLSCustomNames& Names() { return *names_; }
    TXLSWorkbook& Workbook() { return workbook_; }

    // A formula text without its "=", for the sheet with this id (0: workbook level); nullptr when
    // it does not parse.
    std::unique_ptr<TXLSCompiledFormula> CompileFormula(std::u16string_view text, std::int32_t sheetId);
    // Size word and tokens of a formula for a cell (0-based), in the given version and operand
    // class; 1 or -1.
    int BuildTokens(const TXLSCompiledFormula& formula, BiffVersion version, int row, int column,
                    std::int32_t topClass, std::vector<std::uint8_t>& out);
    // References into the sheet with this id follow inserted or deleted rows or columns: those of
    // every cell formula of the workbook and of every defined name.
    void ShiftReferences(std::int32_t sheetId, const TXLSStructureShift& shift);
    // Before a write: the references of the built-in names, the compiler's version and, for
    // BIFF8, the EXTERNSHEET numbering.
    void PrepareWrite(BiffVersion version);
    // The NAME records: defined names of every scope, then the built-in print areas of the sheets
    // in the order of their names.
    std::vector<std::unique_ptr<TXLSBlob>> NameRecords(BiffVersion version);

private:
    TXLSWorkbook& workbook_;
    TXLSExternSheet externSheet_;
    TXLSFormula compiler_;
    std::unique_ptr<TXLSCustomNames> names_;
};
