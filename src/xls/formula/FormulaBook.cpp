#include "xls/formula/FormulaBook.h"

#include "xls/Workbook.h"
#include "xls/Worksheet.h"
#include "xls/Worksheets.h"

namespace {

TXLSExternHandlers workbookHandlers(TXLSWorkbook& book, std::unique_ptr<TXLSCustomNames>& names)
{
    TXLSExternHandlers h;
    h.sheetIdByName = [&book](const std::u16string& name) { return book.Worksheets().SheetIdByName(name); };
    h.sheetPosition = [&book](std::int32_t id) {
        return id < 1 ? -1 : book.Worksheets().IndexOfId(static_cast<std::uint32_t>(id));
    };
    h.sheetName = [&book](std::int32_t position) {
        const IXLSWorksheet* sheet = book.Worksheets().Item(position);
        return sheet ? sheet->Name() : std::u16string();
    };
    h.sheetCountPlusOne = [&book] { return book.Worksheets().Count() + 1; };
    h.nameText = [&names](std::int32_t id) { return names->GetNameText(id); };
    h.nameIndex = [&names](std::int32_t id) { return names->GetNameRecordIndex(id); };
    h.findName = [&names](const std::u16string& text, std::int32_t sheetId) {
        return names->FindName(text, sheetId);
    };
    h.nameScope = [&names](std::int32_t id) { return names->GetNameScope(id); };
    return h;
}

} // namespace

TXLSFormulaBook::TXLSFormulaBook(TXLSWorkbook& workbook)
    : workbook_(workbook), externSheet_(workbookHandlers(workbook, names_)), compiler_(&externSheet_),
      names_(std::make_unique<TXLSCustomNames>(nullptr, *this, 0))
{
}

TXLSFormulaBook::~TXLSFormulaBook() = default;

std::unique_ptr<TXLSCompiledFormula> TXLSFormulaBook::CompileFormula(std::u16string_view text,
                                                                     std::int32_t sheetId)
{
    auto tree = compiler_.Parse(text, sheetId);
    if (!tree)
        return nullptr;
    auto formula = std::make_unique<TXLSCompiledFormula>();
    formula->tree = std::move(tree);
    return formula;
}

int TXLSFormulaBook::BuildTokens(const TXLSCompiledFormula& formula, int version, int row, int column,
                                 std::int32_t topClass, std::vector<std::uint8_t>& out)
{
    if (!formula.tree)
        return -1;
    compiler_.SetBiffVersion(version);
    return compiler_.Compile(*formula.tree, row, column, topClass, out);
}

void TXLSFormulaBook::PrepareWrite(int version)
{
    compiler_.SetBiffVersion(version);
    if (version == 2)
        externSheet_.Rebuild();
}
