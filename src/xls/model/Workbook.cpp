/*
 * Owns the tables that a workbook's sheets share and ties them to formulas, calculation and
 * structure changes. The formula book sees the sheets through an adapter, which also brings a
 * structure change back to the workbook; the change then goes to the reference holders in two
 * passes, first asking and then moving. The calculator is made on demand and reads the formula
 * book, so it is dropped before that book is replaced. Calculated results are tied to a
 * calculation id that moves on when formulas change.
 */
#include "xls/model/Workbook.h"

#include "xls/calc/Calculator.h"
#include "xls/core/XLSResult.h"
#include "xls/drawing/DrawingGroup.h"
#include "xls/drawing/SheetDrawing.h"
#include "xls/formula/FormulaBook.h"
#include "xls/formula/StructureChange.h"
#include "xls/model/FileItems.h"
#include "xls/model/NameViews.h"
#include "xls/model/SheetParts.h"
#include "xls/model/WorkbookCells.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"
#include "xls/records/SST.h"
#include "xls/records/XF.h"

namespace {

// The workbook's sheets as its formula book sees them.
class FormulaSheets : public IXLSFormulaSheets {
public:
    explicit FormulaSheets(TXLSWorkbook& book) : book_(book) {}

    int SheetCount() const override { return book_.Worksheets().Count(); }
    std::int32_t SheetIdAt(int position) const override
    {
        const IXLSWorksheet* sheet = book_.Worksheets().Item(position);
        // 0 stands for no sheet; ReferenceArea likewise takes only ids above 0 as naming one.
        return sheet ? static_cast<std::int32_t>(sheet->SheetId()) : 0;
    }
    std::u16string SheetNameAt(int position) const override
    {
        const IXLSWorksheet* sheet = book_.Worksheets().Item(position);
        return sheet ? sheet->Name() : std::u16string();
    }
    std::int32_t SheetIdByName(const std::u16string& name) const override
    {
        return book_.Worksheets().SheetIdByName(name);
    }
    std::int32_t PositionOfId(std::int32_t id) const override
    {
        return book_.Worksheets().IndexOfId(static_cast<std::uint32_t>(id));
    }
    PrintRanges PrintRangesAt(int position) const override
    {
        PrintRanges r;
        const IXLSWorksheet* sheet = book_.Worksheets().Item(position);
        if (!sheet)
            return r;
        const TXLSPageSetup& s = sheet->PageSetup();
        r.index = sheet->Index();
        r.areaFirstRow = s.printAreaFirstRow;
        r.areaLastRow = s.printAreaLastRow;
        r.areaFirstColumn = s.printAreaFirstColumn;
        r.areaLastColumn = s.printAreaLastColumn;
        r.titleFirstColumn = s.printTitleFirstColumn;
        r.titleLastColumn = s.printTitleLastColumn;
        r.titleFirstRow = s.printTitleFirstRow;
        r.titleLastRow = s.printTitleLastRow;
        // PartsIfAny keeps this query from making parts for a sheet that has none.
        r.filtered = sheet->PartsIfAny() && sheet->PartsIfAny()->HasAutofilter();
        return r;
    }
    // Formulas held by the sheet's drawing are visited after those of its cells; a position
    // without a sheet visits nothing.
    void ForEachFormula(int position, const std::function<void(TXLSCompiledFormula&)>& visit) override
    {
        IXLSWorksheet* sheet = book_.Worksheets().Item(position);
        if (!sheet)
            return;
        sheet->ForEachFormula([&](int, int, TXLSCompiledFormula& formula) { visit(formula); });
        if (TMsoDrawing* drawing = sheet->DrawingIfAny())
            drawing->ForEachFormula(visit);
    }
    void FormulasChanged() override { book_.NextCalcId(); }
    bool FollowChange(const TXLSStructureChange& change) override { return book_.FollowChange(change); }
    bool ReferenceArea(TXLSCompiledFormula& formula, std::int32_t sheetId, TXLSSheetArea& area) override
    {
        const IXLSWorksheet* active = book_.ActiveSheet();
        // An id of 0 or less means the active sheet. Without one the position is -1, which is
        // refused below, since sheet positions count from 1.
        const int position = sheetId > 0 ? PositionOfId(sheetId) : active ? active->Index() : -1;
        if (position < 1)
            return false;
        Variant value;
        TXLSCalcRangeList ranges;
        // A formula counts as an area only when it calculates to exactly one range; a result of
        // two ranges gives false and leaves area untouched.
        if (book_.Calculator().CalculateRef(position, formula, book_.CalcId(), value, ranges, 0, 0) !=
                calcOk ||
            ranges.Count() != 1)
            return false;
        const TXLSCalcRange& r = *ranges.Item(1);
        area = {r.sheet, r.firstRow, r.firstColumn, r.lastRow, r.lastColumn};
        return true;
    }

private:
    TXLSWorkbook& book_;
};

} // namespace

// Members are built in the order the class declares them, so the formula book finds its adapter
// ready, while the sheets are made before there is a formula book.
TXLSWorkbook::TXLSWorkbook()
    : drawingGroup_(std::make_unique<TMSODrawingGroup>()), xfList_(std::make_unique<TXLSXFList>()),
      strings_(std::make_unique<TXLSStringTable>()), sheets_(std::make_unique<IXLSWorkSheets>(this)),
      formulaSheets_(std::make_unique<FormulaSheets>(*this)),
      formulas_(std::make_unique<TXLSFormulaBook>(*formulaSheets_))
{
    xfList_->SetDefaults();
}

TXLSWorkbook::~TXLSWorkbook()
{
    Close();
    calculator_.reset();
    // Sheets release their strings and formats while the tables still exist.
    sheets_.reset();
}

void TXLSWorkbook::Clear()
{
    // The calculator points at the extern sheet table of the formula book that is replaced below,
    // so it cannot be kept; Calculator() makes a new one when next asked.
    calculator_.reset();
    // The sheets go first: their cells hand strings and formats back to the old tables.
    sheets_.reset();
    sheets_ = std::make_unique<IXLSWorkSheets>(this);
    drawingGroup_->Clear();
    // The adapter stays, as it refers to the workbook and looks the sheets up on each call.
    formulas_ = std::make_unique<TXLSFormulaBook>(*formulaSheets_);
    protection_ = TXLSProtect();
    xfList_->ResetForReading();
    strings_ = std::make_unique<TXLSStringTable>();
    keptProject_.reset();
    keptControls_.reset();
    keptVersion_.reset();
    codeName_.clear();
    refModeA1_ = 1;
    // Calculation ids run from 1, so 0 matches none and ReadResultsHold is false until
    // KeepReadResults is called.
    readCalcId_ = 0;
}

void TXLSWorkbook::KeepFileItems(std::unique_ptr<TXLSFileItem> project,
                                 std::unique_ptr<TXLSFileItem> controls, std::optional<BiffVersion> version)
{
    // Takes over both items; whatever was kept before is destroyed.
    keptProject_ = std::move(project);
    keptControls_ = std::move(controls);
    keptVersion_ = version;
}

void TXLSWorkbook::DropVBAStorage()
{
    KeepFileItems(nullptr, nullptr, std::nullopt);
}

TXLSCalculator& TXLSWorkbook::Calculator()
{
    if (!calculator_)
        calculator_ = CreateWorkbookCalculator(*this);
    return *calculator_;
}

int TXLSWorkbook::CalculateFormula(int sheetIndex, int row, int column, TXLSCompiledFormula& formula,
                                   Variant& value)
{
    const int code = Calculator().Calculate(sheetIndex, formula, calcId_, value, row, column);
    if (code != 1)
        value = Variant::null();
    return code;
}

Variant TXLSWorkbook::Evaluate(const std::u16string& formulaText)
{
    IXLSWorksheet* sheet = ActiveSheet();
    auto formula =
        formulas_->CompileFormula(formulaText, sheet ? static_cast<std::int32_t>(sheet->SheetId()) : 0);
    if (!formula)
        return Variant::null();
    Variant value;
    // The result code can be dropped, because value is already Null for any code but success.
    // Without an active sheet the formula is calculated at position -1.
    CalculateFormula(sheet ? sheet->Index() : -1, 0, 0, *formula, value);
    return value;
}

std::vector<IXLSReferenceHolder*> TXLSWorkbook::ReferenceHolders()
{
    // Everything in the workbook that holds a reference is listed here, and a new kind of holder
    // joins this list. Each holder is given every change and picks what concerns it (its sheet,
    // rows or columns, names). The cells move first, so that the other holders see them in place.
    std::vector<IXLSReferenceHolder*> holders;
    const int count = sheets_->Count();
    // the cells with their merged areas and row and column entries
    for (int i = 1; i <= count; ++i)
        holders.push_back(&sheets_->Item(i)->CellHeap());
    // cell formulas, defined names and data tables
    holders.push_back(formulas_.get());
    for (int i = 1; i <= count; ++i) {
        // PartsIfAny and DrawingIfAny list just what a sheet already has, so a structure change
        // does not create empty parts.
        IXLSWorksheet* sheet = sheets_->Item(i);
        // the cell blocks of conditional formats and validations, the hyperlinks
        if (TXLSSheetParts* parts = sheet->PartsIfAny()) {
            holders.push_back(&parts->CondFormats());
            holders.push_back(&parts->Validations());
            holders.push_back(&parts->Hyperlinks());
        }
        // the notes
        if (TMsoDrawing* drawing = sheet->DrawingIfAny())
            holders.push_back(&drawing->Comments());
        // the print area and titles; the autofilter after the drawing, as it puts its arrows on
        // its first row itself
        holders.push_back(&sheet->PageSetup());
        if (TXLSSheetParts* parts = sheet->PartsIfAny())
            holders.push_back(&parts->Autofilter());
    }
    // The pointers are borrowed from the sheets and the formula book, so the list is built anew
    // for a change and not stored.
    return holders;
}

bool TXLSWorkbook::FollowChange(const TXLSStructureChange& change)
{
    const std::vector<IXLSReferenceHolder*> holders = ReferenceHolders();
    // All are asked before any moves, because a holder that has followed is not rolled back: if
    // the third of five refuses, the first two must still be unchanged.
    for (const IXLSReferenceHolder* holder : holders) {
        if (!holder->CanFollow(change))
            return false;
    }
    for (IXLSReferenceHolder* holder : holders)
        holder->Follow(change);
    return true;
}

std::shared_ptr<TXLSNames> TXLSWorkbook::Names()
{
    return std::make_shared<TXLSNames>(*this, formulas_->Names());
}

IXLSWorksheet* TXLSWorkbook::ActiveSheet() const
{
    return sheets_->ActiveSheet();
}

int TXLSWorkbook::Protect()
{
    // Plain protection does not replace one that has a password; the call fails and leaves it as
    // it was.
    if (protection_.HasPassword())
        return xlsFail;
    protection_.Protect("");
    return xlsOK;
}

int TXLSWorkbook::ProtectWithPassword(const std::string& password)
{
    protection_.Protect(password);
    // Success is read back from the protection state, as the call's own result is not used.
    return protection_.IsProtected() ? xlsOK : xlsFail;
}

int TXLSWorkbook::Unprotect()
{
    return protection_.Unprotect("", true) ? xlsOK : xlsFail;
}

int TXLSWorkbook::UnprotectWithPassword(const std::string& password)
{
    return protection_.Unprotect(password, true) ? xlsOK : xlsFail;
}
