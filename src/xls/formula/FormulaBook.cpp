#include "xls/formula/FormulaBook.h"
#include "xls/core/XLSResult.h"

#include "xls/core/BiffWrite.h"
#include "xls/core/RecordIds.h"
#include "xls/formula/FormulaBytes.h"
#include "xls/formula/FormulaText.h"

#include <algorithm>

namespace {

TXLSExternHandlers workbookHandlers(IXLSFormulaSheets& sheets, std::unique_ptr<TXLSCustomNames>& names)
{
    TXLSExternHandlers h;
    h.sheetIdByName = [&sheets](const std::u16string& name) { return sheets.SheetIdByName(name); };
    h.sheetPosition = [&sheets](std::int32_t id) { return id < 1 ? -1 : sheets.PositionOfId(id); };
    h.sheetName = [&sheets](std::int32_t position) { return sheets.SheetNameAt(position); };
    h.sheetCountPlusOne = [&sheets] { return sheets.SheetCount() + 1; };
    h.nameText = [&names](std::int32_t id) { return names->GetNameText(id); };
    h.nameIndex = [&names](std::int32_t id) { return names->GetNameRecordIndex(id); };
    h.findName = [&names](const std::u16string& text, std::int32_t sheetId) {
        return names->FindName(text, sheetId);
    };
    h.nameScope = [&names](std::int32_t id) { return names->GetNameScope(id); };
    return h;
}

// The tokens whose data follow the token stream, in the stream's order: 'a' for an array
// constant (its values), 'm' for a tMemArea (the areas it keeps), which comes before the tokens of
// its sub-expression.
void trailingData(const TXLSSyntaxItem& node, std::string& order)
{
    if (node.Kind() == nodeRefSubexpression && (node.Integer() & 0x1F) == 0x06)
        order += 'm';
    for (int i = 1; i <= node.Count(); ++i)
        trailingData(*node.GetItem(i), order);
    if (node.Kind() == nodeArray)
        order += 'a';
}

} // namespace

TXLSFormulaBook::TXLSFormulaBook(IXLSFormulaSheets& sheets)
    : sheets_(sheets), externSheet_(workbookHandlers(sheets, names_)), compiler_(&externSheet_),
      names_(std::make_unique<TXLSCustomNames>(nullptr, *this, 0))
{
    // Name tokens of streams this workbook wrote refer to its names by record index.
    compiler_.SetNameResolver([this](std::int32_t index) {
        const std::int32_t id = names_->NameIdOfRecordIndex(index);
        return id > 0 ? id : index;
    });
    // Kept bytes refer to names by id and to 3-D references by item.
    keptNumbers_.name = [this](std::int32_t id) { return names_->GetNameRecordIndex(id); };
    keptNumbers_.externSheet = [this](std::int32_t item) { return externSheet_.GetExternIndex(item); };
    keptNumbers_.ownBook = [this](std::int32_t item) {
        std::int32_t supBook, first, last;
        return externSheet_.GetEntry(item, supBook, first, last) == 1 && !externSheet_.IsOtherBook(item);
    };
}

TXLSFormulaBook::~TXLSFormulaBook() = default;

std::unique_ptr<TXLSCompiledFormula> TXLSFormulaBook::CompileFormula(std::u16string_view text,
                                                                     std::int32_t sheetId)
{
    auto tree = compiler_.Parse(text, sheetId);
    if (!tree)
        return nullptr;
    return std::make_unique<TXLSCompiledFormula>(std::move(tree));
}

int TXLSFormulaBook::BuildTokens(const TXLSCompiledFormula& formula, BiffVersion version, int row, int column,
                                 std::int32_t topClass, std::vector<std::uint8_t>& out)
{
    const TXLSSyntaxItem* tree = formula.Tree();
    if (!tree)
        return xlsFail;
    compiler_.SetBiffVersion(version);
    if (compiler_.Compile(*tree, row, column, topClass, out) != 1)
        return xlsFail;
    const std::vector<std::uint8_t> arrays = formula.WriteArrays(version);
    out.insert(out.end(), arrays.begin(), arrays.end());
    return xlsOK;
}

int TXLSFormulaBook::BuildCellTokens(const TXLSCompiledFormula& formula, BiffVersion version, int row,
                                     int column, std::vector<std::uint8_t>& out)
{
    if (const TXLSArrayFormula* link = formula.arrayLink.get()) {
        out = {5, 0, 0x01};
        for (std::int32_t v : {link->masterRow, link->masterColumn}) {
            out.push_back(static_cast<std::uint8_t>(v));
            out.push_back(static_cast<std::uint8_t>(v >> 8));
        }
        return xlsOK;
    }
    if (KeptTokens(formula, version, out))
        return xlsOK;
    return BuildTokens(formula, version, row, column, classValue, out);
}

int TXLSFormulaBook::BuildSharedCellTokens(const TXLSCompiledFormula& shared, BiffVersion version, int row,
                                           int column, std::vector<std::uint8_t>& out)
{
    // relative parts of the shared tree are offsets from the cell, which the compiler adds
    return BuildTokens(shared, version, row, column, classValue, out);
}

namespace {

// Whether a tree refers to a sheet or a name through the reference table.
bool reachesSheets(const TXLSSyntaxItem& node)
{
    if (node.Range() && node.Range()->externItem != 0)
        return true;
    for (int i = 1; i <= node.Count(); ++i)
        if (reachesSheets(*node.GetItem(i)))
            return true;
    return false;
}

} // namespace

bool TXLSFormulaBook::KeptTokens(const TXLSCompiledFormula& formula, BiffVersion version,
                                 std::vector<std::uint8_t>& out)
{
    if (!formula.HasKept() || formula.KeptVersion() != version)
        return false;
    if (version == BiffVersion::Biff5) {
        // BIFF5 bytes number sheets as the file did; those that name sheets go from the tree
        const TXLSSyntaxItem* tree = formula.Tree();
        if (!tree || reachesSheets(*tree))
            return false;
    }
    out = formula.Kept();
    switch (RenumberTokens(out, version, keptNumbers_)) {
    case TXLSRenumber::done:
        return true;
    case TXLSRenumber::unknown:
        // tokens the walk does not know: as they are while every number they may hold stands
        if (keptNumbersHold_)
            return true;
        break;
    case TXLSRenumber::notFound:
        break;
    }
    out.clear();
    return false;
}

bool TXLSFormulaBook::KeptNumbersHold() const
{
    for (std::int32_t index = 1; index <= externSheet_.IndexCount(); ++index)
        if (externSheet_.ItemOfIndex(index) != index)
            return false;
    auto identity = [](const TXLSCustomNames* names) {
        for (int i = 1; names && i <= names->Count(); ++i)
            if (names->Item(i)->recordIndex != names->Item(i)->id)
                return false;
        return true;
    };
    if (!identity(names_.get()))
        return false;
    for (int i = 1; i <= sheets_.SheetCount(); ++i)
        if (!identity(names_->SheetNames(sheets_.SheetIdAt(i))))
            return false;
    return true;
}

std::unique_ptr<TXLSCompiledFormula> TXLSFormulaBook::KeepFormula(std::span<const std::uint8_t> data,
                                                                  BiffVersion version)
{
    auto formula = std::make_unique<TXLSCompiledFormula>();
    formula->Keep(std::vector<std::uint8_t>(data.begin(), data.end()), version, this);
    if (version == BiffVersion::Biff5)
        formula->Tree();
    return formula;
}

std::unique_ptr<TXLSCompiledFormula> TXLSFormulaBook::SharedToCell(const TXLSCompiledFormula& shared, int, int)
{
    // the offsets of the shared tree are taken from the cell the formula stands in
    const TXLSSyntaxItem* tree = shared.Tree();
    auto formula = std::make_unique<TXLSCompiledFormula>(tree ? tree->Clone() : nullptr);
    if (const TXLSFormulatArrays* arrays = shared.Arrays())
        formula->arrays = std::make_unique<TXLSFormulatArrays>(*arrays);
    return formula;
}

std::unique_ptr<TXLSSyntaxItem> TXLSFormulaBook::DecodeKept(const TXLSCompiledFormula& formula,
                                                            std::unique_ptr<TXLSFormulatArrays>& arrays)
{
    const std::vector<std::uint8_t>& bytes = formula.Kept();
    if (bytes.size() < 2)
        return nullptr;
    std::size_t position = 2;
    compiler_.SetKeptNumbers(true);
    auto tree = DecodeAt(bytes, position, bytes[0] | bytes[1] << 8, formula.KeptVersion(), arrays);
    compiler_.SetKeptNumbers(false);
    return tree;
}

int TXLSFormulaBook::BuildArrayRecord(const TXLSCompiledFormula& master, BiffVersion version,
                                      std::vector<std::uint8_t>& out)
{
    const TXLSArrayFormula* link = master.arrayLink.get();
    out.clear();
    std::vector<std::uint8_t> tokens;
    if (!link || !link->master)
        return xlsFail;
    if (!KeptTokens(master, version, tokens) &&
        BuildTokens(master, version, link->masterRow, link->masterColumn, classValue, tokens) != 1)
        return xlsFail;
    auto u16 = [&out](std::int32_t v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    u16(link->firstRow);
    u16(link->lastRow);
    out.push_back(static_cast<std::uint8_t>(link->firstColumn));
    out.push_back(static_cast<std::uint8_t>(link->lastColumn));
    u16(2);
    out.insert(out.end(), 4, 0);
    out.insert(out.end(), tokens.begin(), tokens.end());
    return xlsOK;
}

std::unique_ptr<TXLSCompiledFormula> TXLSFormulaBook::DecodeFormula(std::span<const std::uint8_t> data,
                                                                    BiffVersion version)
{
    if (data.size() < 2)
        return nullptr;
    std::size_t position = 2;
    return DecodeFormulaAt(data, position, data[0] | data[1] << 8, version);
}

std::unique_ptr<TXLSCompiledFormula> TXLSFormulaBook::DecodeFormulaAt(std::span<const std::uint8_t> data,
                                                                      std::size_t& position, std::size_t size,
                                                                      BiffVersion version)
{
    std::unique_ptr<TXLSFormulatArrays> arrays;
    auto tree = DecodeAt(data, position, size, version, arrays);
    if (!tree)
        return nullptr;
    auto formula = std::make_unique<TXLSCompiledFormula>(std::move(tree));
    formula->arrays = std::move(arrays);
    return formula;
}

std::unique_ptr<TXLSSyntaxItem> TXLSFormulaBook::DecodeAt(std::span<const std::uint8_t> data,
                                                          std::size_t& position, std::size_t size,
                                                          BiffVersion version,
                                                          std::unique_ptr<TXLSFormulatArrays>& arrays)
{
    std::size_t at = position;
    auto tree = compiler_.Decode(data, at, version, size);
    if (!tree)
        return nullptr;
    // The values of the array constants follow the tokens, one array per array token; the areas
    // of a tMemArea stand among them (a count and as many areas), and are passed over: the
    // sub-expression is written again with tMemFunc.
    std::string order;
    trailingData(*tree, order);
    if (!order.empty()) {
        auto values = std::make_unique<TXLSFormulatArrays>();
        std::size_t next = at;
        bool read = true;
        for (char part : order) {
            if (part == 'a') {
                read = values->Read(data, next, version, 1) == 1;
            } else {
                TXLSFormulaBytes in(data, next, data.size());
                const std::size_t areas = in.U16();
                read = in.Skip(areas * (version == BiffVersion::Biff8 ? 8 : 6));
                next = in.Position();
            }
            if (!read)
                break;
        }
        if (read) {
            at = next;
            if (order.find('a') != std::string::npos)
                arrays = std::move(values);
        }
    }
    position = at;
    return tree;
}

int TXLSFormulaBook::FormulaText(const TXLSCompiledFormula& formula, int row, int column,
                                 std::u16string& text)
{
    text.clear();
    const TXLSSyntaxItem* tree = formula.Tree();
    return tree ? FormulaToText(*tree, &externSheet_, row, column, text, formula.Arrays()) : -1;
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
        return externSheet_.GetEntry(item.externItem, supBook, first, last) == 1 &&
               !externSheet_.IsOtherBook(item.externItem) && first == sheetId && last == sheetId;
    };
    // Kept bytes stay while the shift changes nothing in their tree; otherwise the tree changed
    // is the formula from now on. Kept bytes that do not decode may refer to anything: they go.
    auto shiftFormula = [&](TXLSCompiledFormula& formula, const std::function<bool(const TXLSRangeItem&)>& onSheet) {
        if (!formula.HasKept()) {
            if (TXLSSyntaxItem* tree = formula.EditTree())
                ShiftTree(*tree, shift, onSheet);
            return;
        }
        const TXLSSyntaxItem* tree = formula.Tree();
        if (!tree) {
            formula.DropKept();
            return;
        }
        std::unique_ptr<TXLSSyntaxItem> shifted = tree->Clone();
        if (ShiftTree(*shifted, shift, onSheet) > 0)
            formula.SetTree(std::move(shifted));
    };
    for (int i = 1; i <= sheets_.SheetCount(); ++i) {
        const std::int32_t id = sheets_.SheetIdAt(i);
        auto onSheet = [&](const TXLSRangeItem& item) { return pointsInto(item, id); };
        sheets_.ForEachFormula(i, [&](TXLSCompiledFormula& formula) { shiftFormula(formula, onSheet); });
    }
    auto onSheet = [&](const TXLSRangeItem& item) { return pointsInto(item, 0); };
    auto shiftNames = [&](const TXLSCustomNames* names) {
        for (int i = 1; names && i <= names->Count(); ++i) {
            TXLSCustomName* name = names->Item(i);
            if (name->formula)
                shiftFormula(*name->formula, onSheet);
        }
    };
    shiftNames(names_.get());
    for (int i = 1; i <= sheets_.SheetCount(); ++i)
        shiftNames(names_->SheetNames(sheets_.SheetIdAt(i)));
}

namespace {

// A sheet with its print ranges.
struct PrintSheet {
    std::int32_t id;
    std::u16string name;
    IXLSFormulaSheets::PrintRanges ranges;
};

// Sheets whose print ranges pass the test, in the order of their names.
template <class Test> std::vector<PrintSheet> sheetsByName(IXLSFormulaSheets& book, Test test)
{
    std::vector<PrintSheet> sheets;
    for (int i = 1; i <= book.SheetCount(); ++i) {
        PrintSheet sheet{book.SheetIdAt(i), book.SheetNameAt(i), book.PrintRangesAt(i)};
        if (test(sheet.ranges))
            sheets.push_back(std::move(sheet));
    }
    std::sort(sheets.begin(), sheets.end(),
              [](const PrintSheet& a, const PrintSheet& b) { return a.name < b.name; });
    return sheets;
}

bool hasPrintArea(const IXLSFormulaSheets::PrintRanges& ranges)
{
    return ranges.HasArea();
}

bool hasPrintTitles(const IXLSFormulaSheets::PrintRanges& ranges)
{
    return ranges.HasTitles();
}

// 0-based rows and columns of one area.
struct Area {
    int firstRow, lastRow, firstColumn, lastColumn;
};

// A 3-D area token on the sheet at position, to its EXTERNSHEET index or (BIFF5) entry.
void addArea(TXLSBlob& r, BiffVersion version, std::uint16_t position, std::int32_t index, const Area& a,
             std::uint16_t biff5Flags)
{
    r.AddByte(0x3B);
    if (version == BiffVersion::Biff5) {
        for (std::uint16_t w :
             {static_cast<std::uint16_t>(-index), std::uint16_t{0}, std::uint16_t{0}, std::uint16_t{0x1087},
              biff5Flags, static_cast<std::uint16_t>(position - 1), static_cast<std::uint16_t>(position - 1)})
            r.AddWord(w);
        r.AddWord(static_cast<std::uint16_t>(std::min(a.firstRow, 16383)));
        r.AddWord(static_cast<std::uint16_t>(std::min(a.lastRow, 16383)));
        r.AddByte(static_cast<std::uint8_t>(a.firstColumn));
        r.AddByte(static_cast<std::uint8_t>(a.lastColumn));
    } else {
        r.AddWord(static_cast<std::uint16_t>(index - 1));
        r.AddWord(static_cast<std::uint16_t>(a.firstRow));
        r.AddWord(static_cast<std::uint16_t>(a.lastRow));
        r.AddWord(static_cast<std::uint16_t>(a.firstColumn));
        r.AddWord(static_cast<std::uint16_t>(a.lastColumn));
    }
}

// A built-in NAME (Print_Area 6, Print_Titles 7) over one area, or over the union of two.
std::unique_ptr<TXLSBlob> builtInName(BiffVersion version, std::uint8_t code, std::uint16_t position,
                                      std::int32_t index, const Area& first, const Area* second)
{
    const bool biff5 = version == BiffVersion::Biff5;
    const std::uint16_t areaSize = biff5 ? 21 : 11;
    auto r = biff::record(rid::NAME);
    r->AddWord(0x0020);
    r->AddByte(0);
    r->AddByte(1);
    r->AddWord(second ? 2 * areaSize + 4 : areaSize);
    r->AddWord(static_cast<std::uint16_t>(biff5 ? index : second ? position : 0));
    r->AddWord(position);
    r->AddDWord(0);
    if (!biff5)
        r->AddByte(0);
    r->AddByte(code);
    if (!second) {
        addArea(*r, version, position, index, first, 0x8005);
    } else {
        r->AddByte(0x29);
        r->AddWord(2 * areaSize + 1);
        addArea(*r, version, position, index, first, 0x8008);
        addArea(*r, version, position, index, *second, 0x8008);
        r->AddByte(0x10);
    }
    return biff::finish(std::move(r));
}

} // namespace

void TXLSFormulaBook::PrepareWrite(BiffVersion version)
{
    for (const PrintSheet& sheet : sheetsByName(sheets_, hasPrintArea))
        externSheet_.AddRefBySheetIds(-1, sheet.id, sheet.id);
    for (const PrintSheet& sheet : sheetsByName(sheets_, hasPrintTitles))
        externSheet_.AddRefBySheetIds(-1, sheet.id, sheet.id);
    compiler_.SetBiffVersion(version);
    if (version == BiffVersion::Biff8)
        externSheet_.Rebuild();
    // print ranges and filter ranges the sheets hold now are written from them, not as the names
    // read with the file
    const auto builtIns =
        sheetsByName(sheets_, hasPrintArea).size() + sheetsByName(sheets_, hasPrintTitles).size();
    names_->NumberRecords(
        version,
        [this](std::int32_t sheetId, char16_t code) {
            const std::int32_t position = sheets_.PositionOfId(sheetId);
            if (position < 1)
                return false;
            const IXLSFormulaSheets::PrintRanges ranges = sheets_.PrintRangesAt(position);
            return (code == 6 && ranges.HasArea()) || (code == 7 && ranges.HasTitles()) ||
                   (code == 13 && ranges.filtered);
        },
        static_cast<std::int32_t>(builtIns));
    keptNumbersHold_ = KeptNumbersHold();
}

std::vector<std::unique_ptr<TXLSBlob>> TXLSFormulaBook::NameRecords(BiffVersion version)
{
    std::vector<std::unique_ptr<TXLSBlob>> records = names_->BuildRecords(version);
    if (!SheetNameRecords(version, records))
        return records;
    // built-in names read beside those the sheets took follow the sheets' own
    for (auto& record : names_->BuildRecords(version, true))
        records.push_back(std::move(record));
    return records;
}

bool TXLSFormulaBook::SheetNameRecords(BiffVersion version, std::vector<std::unique_ptr<TXLSBlob>>& records)
{
    const int lastRow = version == BiffVersion::Biff5 ? 0x3FFF : 0xFFFF;
    // The sheet's position and EXTERNSHEET index or BIFF5 entry; false when BIFF8 has no index for it.
    auto locate = [&](const PrintSheet& sheet, std::uint16_t& position, std::int32_t& index) {
        position = sheet.ranges.index;
        if (version == BiffVersion::Biff5) {
            index = Biff5SheetEntry(position, sheets_.SheetCount());
            return true;
        }
        index = externSheet_.GetExternIndex(externSheet_.AddRefBySheetIds(-1, sheet.id, sheet.id));
        return index >= 1;
    };
    std::uint16_t position;
    std::int32_t index;
    for (const PrintSheet& sheet : sheetsByName(sheets_, hasPrintArea)) {
        if (!locate(sheet, position, index))
            return false;
        const IXLSFormulaSheets::PrintRanges& s = sheet.ranges;
        const Area area{s.areaFirstRow, s.areaLastRow, s.areaFirstColumn, s.areaLastColumn};
        records.push_back(builtInName(version, 6, position, index, area, nullptr));
    }
    for (const PrintSheet& sheet : sheetsByName(sheets_, hasPrintTitles)) {
        if (!locate(sheet, position, index))
            return false;
        const IXLSFormulaSheets::PrintRanges& s = sheet.ranges;
        const Area columns{0, lastRow, s.titleFirstColumn - 1, s.titleLastColumn - 1};
        const Area rows{s.titleFirstRow - 1, s.titleLastRow - 1, 0, 255};
        if (s.titleFirstColumn > 0 && s.titleFirstRow > 0)
            records.push_back(builtInName(version, 7, position, index, columns, &rows));
        else
            records.push_back(
                builtInName(version, 7, position, index, s.titleFirstRow > 0 ? rows : columns, nullptr));
    }
    return true;
}
