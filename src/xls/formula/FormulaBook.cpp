#include "xls/formula/FormulaBook.h"

#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"
#include "xls/records/RecordIds.h"
#include "xls/write/BiffWrite.h"

#include <algorithm>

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

int TXLSFormulaBook::BuildTokens(const TXLSCompiledFormula& formula, BiffVersion version, int row, int column,
                                 std::int32_t topClass, std::vector<std::uint8_t>& out)
{
    if (!formula.tree)
        return -1;
    compiler_.SetBiffVersion(version);
    return compiler_.Compile(*formula.tree, row, column, topClass, out);
}

void TXLSFormulaBook::ShiftReferences(std::int32_t sheetId, const TXLSStructureShift& shift)
{
    // Plain references point into the formula's own sheet (none for a name), 3-D ones into the
    // sheets of their item.
    auto pointsInto = [&](const TXLSRangeItem& item, std::int32_t formulaSheet) {
        if (item.kind == refCell || item.kind == refArea)
            return formulaSheet == sheetId;
        if (item.kind != refCell3D && item.kind != refArea3D)
            return false;
        std::int32_t supBook, first, last;
        return externSheet_.GetEntry(item.externItem, supBook, first, last) == 1 && first == sheetId &&
               last == sheetId;
    };
    for (int i = 1; i <= workbook_.Worksheets().Count(); ++i) {
        IXLSWorksheet* sheet = workbook_.Worksheets().Item(i);
        const auto id = static_cast<std::int32_t>(sheet->SheetId());
        auto onSheet = [&](const TXLSRangeItem& item) { return pointsInto(item, id); };
        sheet->ForEachFormula([&](int, int, TXLSCompiledFormula& formula) {
            if (formula.tree)
                ShiftTree(*formula.tree, shift, onSheet);
        });
    }
    auto onSheet = [&](const TXLSRangeItem& item) { return pointsInto(item, 0); };
    auto shiftNames = [&](const TXLSCustomNames* names) {
        for (int i = 1; names && i <= names->Count(); ++i) {
            TXLSCustomName* name = names->Item(i);
            if (name->formula && name->formula->tree)
                ShiftTree(*name->formula->tree, shift, onSheet);
        }
    };
    shiftNames(names_.get());
    for (int i = 1; i <= workbook_.Worksheets().Count(); ++i)
        shiftNames(names_->SheetNames(static_cast<std::int32_t>(workbook_.Worksheets().Item(i)->SheetId())));
}

namespace {

// Sheets that have a print area, in the order of their names.
std::vector<IXLSWorksheet*> printAreaSheets(TXLSWorkbook& book)
{
    std::vector<IXLSWorksheet*> sheets;
    for (int i = 1; i <= book.Worksheets().Count(); ++i) {
        IXLSWorksheet* sheet = book.Worksheets().Item(i);
        if (sheet->PageSetup().printAreaFirstRow >= 0)
            sheets.push_back(sheet);
    }
    std::sort(sheets.begin(), sheets.end(),
              [](const IXLSWorksheet* a, const IXLSWorksheet* b) { return a->Name() < b->Name(); });
    return sheets;
}

} // namespace

void TXLSFormulaBook::PrepareWrite(BiffVersion version)
{
    for (IXLSWorksheet* sheet : printAreaSheets(workbook_)) {
        const auto id = static_cast<std::int32_t>(sheet->SheetId());
        externSheet_.AddRefBySheetIds(-1, id, id);
    }
    compiler_.SetBiffVersion(version);
    if (version == BiffVersion::Biff8)
        externSheet_.Rebuild();
}

std::vector<std::unique_ptr<TXLSBlob>> TXLSFormulaBook::NameRecords(BiffVersion version)
{
    std::vector<std::unique_ptr<TXLSBlob>> records = names_->BuildRecords(version);
    for (IXLSWorksheet* sheet : printAreaSheets(workbook_)) {
        const TXLSPageSetup& setup = sheet->PageSetup();
        const auto id = static_cast<std::int32_t>(sheet->SheetId());
        const std::uint16_t position = sheet->Index();
        const std::int32_t item = externSheet_.AddRefBySheetIds(-1, id, id);
        const std::int32_t index = externSheet_.GetExternIndex(item);
        if (version == BiffVersion::Biff8 && index < 1)
            break;
        auto r = biff::record(rid::NAME);
        r->AddWord(0x0020);
        r->AddByte(0);
        r->AddByte(1);
        r->AddWord(version == BiffVersion::Biff5 ? 21 : 11);
        r->AddWord(version == BiffVersion::Biff5 ? position : 0);
        r->AddWord(position);
        r->AddDWord(0);
        if (version == BiffVersion::Biff8)
            r->AddByte(0);
        r->AddByte(6); // Print_Area
        r->AddByte(0x3B);
        if (version == BiffVersion::Biff5) {
            for (std::uint16_t w :
                 {static_cast<std::uint16_t>(-position), std::uint16_t{0}, std::uint16_t{0},
                  std::uint16_t{0x1087}, std::uint16_t{0x8005}, static_cast<std::uint16_t>(position - 1),
                  static_cast<std::uint16_t>(position - 1)})
                r->AddWord(w);
            r->AddWord(static_cast<std::uint16_t>(std::min(setup.printAreaFirstRow, 16383)));
            r->AddWord(static_cast<std::uint16_t>(std::min(setup.printAreaLastRow, 16383)));
            r->AddByte(static_cast<std::uint8_t>(setup.printAreaFirstColumn));
            r->AddByte(static_cast<std::uint8_t>(setup.printAreaLastColumn));
        } else {
            r->AddWord(static_cast<std::uint16_t>(index - 1));
            r->AddWord(static_cast<std::uint16_t>(setup.printAreaFirstRow));
            r->AddWord(static_cast<std::uint16_t>(setup.printAreaLastRow));
            r->AddWord(static_cast<std::uint16_t>(setup.printAreaFirstColumn));
            r->AddWord(static_cast<std::uint16_t>(setup.printAreaLastColumn));
        }
        records.push_back(biff::finish(std::move(r)));
    }
    return records;
}
