#pragma once

#include "xls/core/BiffVersion.h"
#include "xls/formula/CompiledFormula.h"
#include "xls/formula/ExternSheet.h"
#include "xls/formula/Formula.h"
#include "xls/formula/FormulaSheets.h"
#include "xls/formula/KeptTokens.h"
#include "xls/formula/Names.h"
#include "xls/formula/ReferenceShift.h"
#include "xls/formula/StructureChange.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// How the file read numbered what its token streams refer to, for the bytes kept as read: NAME
// records 1..names (a name's id is its record's number), EXTERNSHEET entries 1..entries (BIFF8:
// an entry's item has its number). BIFF5 sheet numbers reach sheets through the reference table's
// map of the file's sheets (TXLSExternSheet::FileSheetId).
struct TXLSReadNumbering {
    BiffVersion version = BiffVersion::Biff8;
    std::int32_t names = 0;
    std::int32_t entries = 0;
};

// The formula side of a workbook: its 3-D reference table, compiler and defined names. It reaches
// the workbook's sheets through the lookup the workbook gives it, and makes the trees of formulas
// kept as read. As a holder of references it follows a change with every cell formula, defined
// name and data table of the workbook.
class TXLSFormulaBook : public IXLSKeptDecoder, public IXLSReferenceHolder {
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
    // The same for a cell of a shared formula (the formula of its SHRFMLA record, whose first cell
    // is firstRow, firstColumn).
    int BuildSharedCellTokens(const TXLSCompiledFormula& shared, int firstRow, int firstColumn,
                              BiffVersion version, int row, int column, std::vector<std::uint8_t>& out);
    // The body of the ARRAY record of an array formula's master; 1, or -1 for any other formula.
    int BuildArrayRecord(const TXLSCompiledFormula& master, BiffVersion version,
                         std::vector<std::uint8_t>& out);
    // A cell formula kept as read: data holds its size word, its tokens and the values after them
    // (the rest of the record). BIFF5 tokens are decoded at once, while the reader's tables of the
    // file stand; BIFF8 ones when the tree is first asked for. Tokens that do not decode are kept
    // all the same.
    std::unique_ptr<TXLSCompiledFormula> KeepFormula(std::span<const std::uint8_t> data, BiffVersion version);
    // The formula of its own that a cell of a shared formula gets: the shared bytes in the form
    // a FORMULA record holds them, kept as read.
    std::unique_ptr<TXLSCompiledFormula> SharedToCell(const TXLSCompiledFormula& shared, int firstRow,
                                                      int firstColumn, int row, int column);
    std::unique_ptr<TXLSSyntaxItem> DecodeKept(const TXLSCompiledFormula& formula,
                                               std::unique_ptr<TXLSFormulatArrays>& arrays) override;
    // A formula from a size word, its tokens and the values of its array constants; nullptr when
    // the tokens do not decode (values that do not read are left out). Bytes kept as read decode
    // with TXLSNumbering::asRead at any time after the read, whatever was written since.
    std::unique_ptr<TXLSCompiledFormula> DecodeFormula(std::span<const std::uint8_t> data,
                                                       BiffVersion version,
                                                       TXLSNumbering numbering = TXLSNumbering::written);
    // The same from size bytes of tokens at the position, without a size word; the position moves
    // past the tokens and the values of the array constants they hold.
    std::unique_ptr<TXLSCompiledFormula> DecodeFormulaAt(std::span<const std::uint8_t> data,
                                                         std::size_t& position, std::size_t size,
                                                         BiffVersion version,
                                                         TXLSNumbering numbering = TXLSNumbering::written);
    // The text of a formula without "=" for the cell (0-based); 1, or -1 with an empty text.
    int FormulaText(const TXLSCompiledFormula& formula, int row, int column, std::u16string& text);
    // Whether a reference of a formula on the sheet formulaSheet (0 for a defined name) points into
    // the sheet sheetId: a plain reference when the formula lies on it, a 3-D one when its item
    // names that one sheet of this workbook.
    bool PointsInto(const TXLSRangeItem& item, std::int32_t formulaSheet, std::int32_t sheetId) const;
    void Follow(const TXLSStructureChange& change) override;
    // References into the sheet with this id follow inserted or deleted rows or columns: those of
    // every cell formula of the workbook and of every defined name.
    void ShiftReferences(std::int32_t sheetId, const TXLSStructureShift& shift);
    // Whether a formula of the workbook (a cell's, a drawing object's, a chart's) or a defined name
    // calls the name with this id.
    bool NameCalled(std::int32_t id);
    // The ids of the sheets that write the built-in name of the code from their settings
    // (builtInPrintArea, builtInPrintTitles, builtInFilterDatabase), in the order of the sheets'
    // names (UTF-16 code units), which is the order of those NAME records.
    std::vector<std::int32_t> BuiltInSheets(char16_t code);
    // Before a write: the references of the built-in names, the compiler's version, for BIFF8 the
    // EXTERNSHEET numbering, then the NAME record numbering of the defined names.
    void PrepareWrite(BiffVersion version);

    // Token streams kept as read (a size word, the tokens, the data after them), numbered as the
    // file read numbers them whatever is written since; see TXLSReadNumbering.
    void SetReadNumbering(TXLSReadNumbering numbering) { readNumbering_ = numbering; }
    const TXLSReadNumbering& ReadNumbering() const { return readNumbering_; }
    // While a file is read: whether kept bytes of the current sub-stream call names of other books
    // only as a write can give them back (BIFF5: through the add-in functions' EXTERNSHEET entry).
    bool ReadBooksWritable(const std::vector<std::uint8_t>& stream, BiffVersion version) const;
    // Follows rows or columns inserted into or deleted from the sheet with id changedSheet: the
    // references of kept bytes of a formula on the sheet formulaSheet (0 for a defined name).
    TXLSTokenEdit ShiftKept(std::vector<std::uint8_t>& stream, BiffVersion keptVersion,
                            std::int32_t formulaSheet, std::int32_t changedSheet,
                            const TXLSStructureShift& shift);
    // The kept bytes as this write numbers them (after PrepareWrite), into out. done: out holds
    // them; a stream with a token the walk does not know goes out unchanged only while nothing
    // the file numbered is numbered otherwise (unknown otherwise). notFound: something it refers
    // to has no number in this write (or the write is of another version); damaged: cut short.
    TXLSRenumber KeptForWrite(std::span<const std::uint8_t> stream, BiffVersion keptVersion, BiffVersion version,
                              std::vector<std::uint8_t>& out);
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
                                             std::size_t size, BiffVersion version, TXLSNumbering numbering,
                                             std::unique_ptr<TXLSFormulatArrays>& arrays);

    // Whether this write numbers everything as the file read did (names, entries, BIFF5 sheets).
    bool ReadNumbersHold(BiffVersion version) const;

    IXLSFormulaSheets& sheets_;
    TXLSReadNumbering readNumbering_;
    TXLSExternSheet externSheet_;
    TXLSFormula compiler_;
    std::unique_ptr<TXLSCustomNames> names_;
};
