/*
 * Holds one sheet's cells, formulas, formats, view settings and drawing, and hands shared work to
 * its workbook. A formula cell stores a slot number; the slot leads to a formula of its own, to
 * membership in a shared group, or to kept bytes, and the last two become compiled formulas when
 * somebody asks. Setters first empty the cell and then give it a slot, so that type and slot stay
 * in step. Array formulas add links between cells, which must be released or moved along with
 * them.
 */
#include "xls/model/Worksheet.h"
#include "xls/core/XLSResult.h"

#include "xls/drawing/Chart.h"
#include "xls/drawing/SheetDrawing.h"
#include "xls/formula/CompiledFormula.h"
#include "xls/formula/FormulaBook.h"
#include "xls/model/CellRef.h"
#include "xls/model/SheetParts.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheets.h"
#include "xls/records/SST.h"
#include "xls/records/XF.h"

#include <cmath>

// A sheet may be made without a workbook; its rows and columns then get no format list, and
// methods that test workbook_ skip the workbook's part.
IXLSWorksheet::IXLSWorksheet(TXLSWorkbook* workbook, std::uint32_t sheetId)
    : workbook_(workbook), sheetId_(sheetId), cells_(this), rows_(workbook ? &workbook->XFList() : nullptr),
      columns_(workbook ? &workbook->XFList() : nullptr)
{
    pageSetup_.sheetId = static_cast<std::int32_t>(sheetId);
}

IXLSWorksheet::~IXLSWorksheet() = default;

void IXLSWorksheet::SetChart(std::unique_ptr<TXLSCustomChart> chart)
{
    chart_ = std::move(chart);
}

namespace {

// The sheet's column widths and row heights in points, as its drawing places shapes by them.
TXLSDrawingGeometry geometryOf(const IXLSWorksheet& sheet)
{
    // The lambdas keep a pointer to the sheet, so the drawing that holds them must not outlive it.
    const IXLSWorksheet* s = &sheet;
    auto round2 = [](double v) { return std::round(v * 100) / 100; };
    return {[s, round2](int column) {
                if (s->ColumnInfo().IsColumnHidden(column))
                    return 0.0;
                // A width of 8.43 gives 8.43 / 40 * 225 = 47.41875, rounded to 47.42 points.
                return round2(s->ColumnInfo().GetColumnWidth(column) / 40 * 225);
            },
            [s, round2](int row) { return round2(s->RowInfo().GetRowHeight(row)); }};
}

} // namespace

TMsoDrawing* IXLSWorksheet::Drawing()
{
    if (!drawing_ && workbook_) {
        drawing_ = std::make_unique<TMsoDrawing>(workbook_->DrawingGroup(), sheetId_, geometryOf(*this));
        // A drop-down box reported by the drawing is handed to the autofilter with the box's cell;
        // Parts() makes the parts if the sheet had none.
        drawing_->onDropDown = [this](TMSOShapeComboBox& box) {
            Parts().Autofilter().AttachDropDown(box.row, box.column, &box);
        };
        drawing_->formulas = &workbook_->Formulas();
    }
    return drawing_.get();
}

// Gives a cell typed as a formula with its old content gone, or null when no cell can be made. The
// caller must store a new FormulaSlot at once, since until then the slot number is stale.
TXLSCellRef* IXLSWorksheet::EmptiedCell(int row, int column)
{
    TXLSCellRef* cell = cells_.AddCell(row, column);
    if (!cell)
        return nullptr;
    SetCellValue(cell, this, row, column, Variant::null());
    // (a merged cell that is not the master is left as it was: its old formula goes here)
    if (cell->CellType == cellFormula)
        formulas_.Remove(cell->FormulaSlot);
    cell->CellType = cellFormula;
    return cell;
}

void IXLSWorksheet::SetCellFormula(int row, int column, std::unique_ptr<TXLSCompiledFormula> formula)
{
    if (!formula)
        return;
    // Read before the formula is moved away. The flag only turns on here, and lets
    // ForEachArrayLink skip the cell walk on a sheet that was never given an array.
    arrays_ = arrays_ || formula->arrayLink;
    if (TXLSCellRef* cell = EmptiedCell(row, column))
        cell->FormulaSlot = formulas_.Add(std::move(formula));
}

void IXLSWorksheet::SetCellSharedFormula(int row, int column, std::uint32_t group, const Variant& value)
{
    if (!formulas_.Group(group))
        return;
    if (TXLSCellRef* cell = EmptiedCell(row, column))
        cell->FormulaSlot = formulas_.AddMember(group, value);
}

void IXLSWorksheet::SetCellKeptFormula(int row, int column, std::span<const std::uint8_t> bytes,
                                       const Variant& value)
{
    // Only 2 to 65535 bytes go to AddKept; other lengths become a formula of the cell's own at
    // once. The value is set afterwards, because SetCellFormulaValue needs the formula in place.
    if (bytes.size() < 2 || bytes.size() > 0xFFFF) {
        SetCellFormula(row, column, workbook_->Formulas().KeepFormula(bytes, BiffVersion::Biff8));
        SetCellFormulaValue(row, column, value);
        return;
    }
    if (TXLSCellRef* cell = EmptiedCell(row, column))
        cell->FormulaSlot = formulas_.AddKept(bytes, value);
}

std::span<const std::uint8_t> IXLSWorksheet::KeptFormulaOf(int row, int column, Variant* value) const
{
    const TXLSCellRef* cell = FormulaCell(row, column);
    if (!cell)
        return {};
    const std::span<const std::uint8_t> bytes = formulas_.KeptOf(cell->FormulaSlot);
    if (!bytes.empty() && value)
        *value = formulas_.MemberValue(cell->FormulaSlot);
    return bytes;
}

std::uint32_t IXLSWorksheet::AddFormulaGroup(TXLSSharedFormula shared)
{
    return formulas_.AddGroup(std::move(shared));
}

const TXLSCellRef* IXLSWorksheet::FormulaCell(int row, int column) const
{
    const TXLSCellRef* cell = cells_.GetCell(row, column);
    // FormulaSlot means something only while the type is cellFormula, so the formula methods reach
    // the slot through this check.
    return cell && cell->CellType == cellFormula ? cell : nullptr;
}

// Gives a formula that may be changed, so a shared or kept one is first turned into the cell's own
// and stored that way. ViewCellFormula reads without that conversion.
TXLSCompiledFormula* IXLSWorksheet::GetCellFormula(int row, int column)
{
    const TXLSCellRef* cell = FormulaCell(row, column);
    if (!cell)
        return nullptr;
    if (TXLSCompiledFormula* own = formulas_.Own(cell->FormulaSlot))
        return own;
    std::unique_ptr<TXLSCompiledFormula> made = MakeCellFormula(cell->FormulaSlot, row, column);
    return made ? &formulas_.MakeOwn(cell->FormulaSlot, std::move(made)) : nullptr;
}

// When the cell has no formula of its own, made owns the result and the pointer lives only as long
// as made. The stored slot is not altered.
const TXLSCompiledFormula* IXLSWorksheet::ViewCellFormula(int row, int column,
                                                          std::unique_ptr<TXLSCompiledFormula>& made)
{
    const TXLSCellRef* cell = FormulaCell(row, column);
    if (!cell)
        return nullptr;
    if (const TXLSCompiledFormula* own = formulas_.Own(cell->FormulaSlot))
        return own;
    made = MakeCellFormula(cell->FormulaSlot, row, column);
    if (!made)
        return nullptr;
    made->lastValue = formulas_.MemberValue(cell->FormulaSlot);
    return made.get();
}

std::unique_ptr<TXLSCompiledFormula> IXLSWorksheet::MakeCellFormula(std::uint32_t slot, int row, int column) const
{
    if (const std::span<const std::uint8_t> kept = formulas_.KeptOf(slot); !kept.empty())
        return workbook_->Formulas().KeepFormula(kept, BiffVersion::Biff8);
    const TXLSSharedFormula* group = formulas_.Group(formulas_.GroupOf(slot));
    if (!group)
        return nullptr;
    // The group holds one formula based on its first cell; from there it is worked out for the
    // cell at row and column.
    return workbook_->Formulas().SharedToCell(*group->formula, group->firstRow, group->firstColumn, row, column);
}

const TXLSSharedFormula* IXLSWorksheet::SharedFormulaOf(int row, int column, Variant* value) const
{
    const TXLSCellRef* cell = FormulaCell(row, column);
    if (!cell)
        return nullptr;
    const TXLSSharedFormula* group = formulas_.Group(formulas_.GroupOf(cell->FormulaSlot));
    if (group && value)
        *value = formulas_.MemberValue(cell->FormulaSlot);
    return group;
}

void IXLSWorksheet::SetCellFormulaValue(int row, int column, const Variant& value)
{
    const TXLSCellRef* cell = FormulaCell(row, column);
    if (!cell)
        return;
    // The last result sits in the formula itself when the cell has its own, otherwise beside the
    // slot.
    if (TXLSCompiledFormula* own = formulas_.Own(cell->FormulaSlot))
        own->lastValue = value;
    else
        formulas_.SetMemberValue(cell->FormulaSlot, value);
}

void IXLSWorksheet::RemoveCellFormula(int row, int column)
{
    const TXLSCellRef* cell = FormulaCell(row, column);
    if (!cell)
        return;
    // Array members point at their master, so they must let go before Remove takes it away. The
    // cell keeps its type and slot number here, and the caller has to give it new content.
    if (const TXLSCompiledFormula* own = formulas_.Own(cell->FormulaSlot))
        ForgetArrayMaster(*own);
    formulas_.Remove(cell->FormulaSlot);
}

void IXLSWorksheet::ForgetArrayMaster(const TXLSCompiledFormula& master)
{
    const TXLSArrayFormula* link = master.arrayLink.get();
    if (!link || !link->master)
        return;
    for (int r = link->firstRow; r <= link->lastRow; ++r) {
        for (int c = link->firstColumn; c <= link->lastColumn; ++c) {
            const TXLSCellRef* cell = FormulaCell(r, c);
            TXLSCompiledFormula* formula = cell ? formulas_.Own(cell->FormulaSlot) : nullptr;
            // Only members still tied to this master are released; a cell in the area may since
            // have got another formula.
            TXLSArrayFormula* member = formula ? formula->arrayLink.get() : nullptr;
            if (member && !member->master && member->formula == &master)
                member->formula = nullptr;
        }
    }
}

void IXLSWorksheet::ForEachArrayLink(bool mastersOnly, const std::function<void(TXLSArrayFormula&)>& visit) const
{
    if (!arrays_)
        return;
    cells_.ForEachCell(0, 0, 65535, 255, [&](int row, int column) {
        const TXLSCellRef* cell = cells_.GetCell(row, column);
        const TXLSCompiledFormula* own = cell->CellType == cellFormula ? formulas_.Own(cell->FormulaSlot) : nullptr;
        if (own && own->arrayLink && (own->arrayLink->master || !mastersOnly))
            visit(*own->arrayLink);
    });
}

bool IXLSWorksheet::ArraysCanFollow(const TXLSStructureShift& shift) const
{
    bool cut = false;
    // Asking the masters is enough, since a master's link spans the whole array.
    ForEachArrayLink(true, [&](TXLSArrayFormula& link) { cut = cut || link.Meets(shift) == TXLSArrayFormula::Edit::cut; });
    return !cut;
}

void IXLSWorksheet::ArraysFollow(const TXLSStructureShift& shift)
{
    // Members are visited too, because each link carries its own area bounds. ArraysCanFollow has
    // to be asked first, as a link that would be cut is passed over here without notice.
    ForEachArrayLink(false, [&](TXLSArrayFormula& link) {
        if (link.Meets(shift) == TXLSArrayFormula::Edit::moves)
            link.Move(shift);
    });
}

void IXLSWorksheet::MoveCellFormula(int sourceRow, int sourceColumn, int targetRow, int targetColumn)
{
    const TXLSCellRef* cell = FormulaCell(targetRow, targetColumn);
    // The cell already sits at the target. A group formula is worked out from the cell's position,
    // so it is fixed here as it read at the source: moved from row 4 to row 9, it keeps the
    // formula of row 4.
    const TXLSSharedFormula* group = cell ? formulas_.Group(formulas_.GroupOf(cell->FormulaSlot)) : nullptr;
    if (group)
        formulas_.MakeOwn(cell->FormulaSlot,
                          workbook_->Formulas().SharedToCell(*group->formula, group->firstRow, group->firstColumn,
                                                             sourceRow, sourceColumn));
    // Runs even when nothing was converted, since formulas that read the moved cells need
    // calculating again.
    workbook_->NextCalcId();
}

TXLSXFList& IXLSWorksheet::XFList() const
{
    return workbook_->XFList();
}

TXLSStringTable& IXLSWorksheet::Strings() const
{
    return workbook_->Strings();
}

TXLSSheetParts& IXLSWorksheet::Parts()
{
    if (!parts_)
        parts_ = std::make_unique<TXLSSheetParts>(*this);
    return *parts_;
}

TXLSOutline& IXLSWorksheet::Outline()
{
    if (!outline_)
        outline_ = std::make_unique<TXLSOutline>();
    return *outline_;
}

void IXLSWorksheet::SetValue(int row, int column, const Variant& value)
{
    if (value.isEmptyOrNull()) {
        // Nothing to store where no cell exists.
        if (TXLSCellRef* cell = cells_.GetCell(row, column))
            SetCellValue(cell, this, row, column, value);
        return;
    }
    if (TXLSCellRef* cell = cells_.AddCell(row, column))
        SetCellValue(cell, this, row, column, value);
}

Variant IXLSWorksheet::GetValue(int row, int column)
{
    Variant v;
    GetCellValueOrNull(cells_.GetCell(row, column), this, row, column, v);
    return v;
}

std::string IXLSWorksheet::UsedRange() const
{
    if (cells_.RowCount() == 0 || cells_.ColumnCount() == 0)
        return "A1";
    const auto r1 = static_cast<std::uint16_t>(cells_.MinRow());
    const auto c1 = static_cast<std::uint8_t>(cells_.MinColumn());
    const auto r2 = static_cast<std::uint16_t>(cells_.MaxRow());
    const auto c2 = static_cast<std::uint8_t>(cells_.MaxColumn());
    if (r1 == r2 && c1 == c2)
        return CellName(r1, c1);
    return AreaName(r1, c1, r2, c2);
}

std::int32_t IXLSWorksheet::GetCellXF(int row, int column, bool* own) const
{
    if (own)
        *own = false;
    // The cell's format wins over the row's, and the row's over the column's. XFIndex 0 counts as
    // no format of the cell's own, and own becomes true only in this first case.
    if (const TXLSCellRef* cell = cells_.GetCell(row, column); cell && cell->XFIndex > 0) {
        if (own)
            *own = true;
        return cell->XFIndex;
    }
    if (const TXLSRowInfo* info = rows_.Get(row); info && info->hasFormat)
        return info->xf;
    return columns_.GetColumnXF(column);
}

void IXLSWorksheet::SetCellXF(int row, int column, std::int32_t xf)
{
    TXLSCellRef* cell = cells_.AddCell(row, column);
    if (!cell)
        return;
    // The reference passes from the old format to the new, so the old index must be read before it
    // is overwritten.
    XFList().MoveRef(cell->XFIndex > 0 ? cell->XFIndex : 0, xf);
    cell->XFIndex = xf;
}

void IXLSWorksheet::MergeCells(int firstRow, int firstColumn, int lastRow, int lastColumn)
{
    if (lastRow < firstRow || lastColumn < firstColumn)
        return;
    // The corners are inclusive: rows 2 to 4 make 4 - 2 + 1 = 3 rows.
    cells_.Merge(firstRow, firstColumn, lastRow - firstRow + 1, lastColumn - firstColumn + 1);
}

bool IXLSWorksheet::SetName(const std::u16string& name)
{
    if (workbook_ && !workbook_->Worksheets().IsValidName(index_, name))
        return false;
    name_ = name;
    return true;
}

void IXLSWorksheet::Select(bool replace)
{
    // DeselectAll comes before selected_ is set, or it would clear this sheet too. Without replace
    // the sheet joins the selection and the active sheet stays.
    if (replace && workbook_) {
        workbook_->Worksheets().DeselectAll();
        workbook_->Worksheets().SetActiveSheet(this);
    }
    selected_ = 1;
}

void IXLSWorksheet::Activate()
{
    // A sheet already among the selected keeps the whole selection; otherwise it becomes the only
    // one.
    if (!selected_ && workbook_)
        workbook_->Worksheets().DeselectAll();
    selected_ = 1;
    if (workbook_)
        workbook_->Worksheets().SetActiveSheet(this);
}

int IXLSWorksheet::SetFirstVisibleTab()
{
    // index_ counts from 1 and the tab from 0, so sheet 3 stores 2.
    if (workbook_)
        workbook_->SetFirstVisibleTab(static_cast<std::uint16_t>(index_ - 1));
    return xlsOK;
}

void IXLSWorksheet::SetTopRow(int row1)
{
    // Rows 1 to 65536 are stored as 0 to 65535; others are ignored.
    if (row1 >= 1 && row1 <= 65536)
        topRow_ = static_cast<std::uint16_t>(row1 - 1);
}

void IXLSWorksheet::SetLeftColumn(int column1)
{
    if (column1 >= 1 && column1 <= 256)
        leftColumn_ = static_cast<std::uint16_t>(column1 - 1);
}

void IXLSWorksheet::SetZoom(const Variant& zoom)
{
    if (zoom.type() == Variant::Type::Boolean) {
        // False resets the zoom to 100; True leaves it as it is.
        if (!zoom.asBoolean())
            zoom_ = 100;
        return;
    }
    if (zoom.type() == Variant::Type::Integer && zoom.asInteger() >= 10 && zoom.asInteger() <= 400)
        zoom_ = static_cast<std::uint16_t>(zoom.asInteger());
}

void IXLSWorksheet::SetVisible(const Variant& visible)
{
    if (visible.type() == Variant::Type::Boolean) {
        // 0 is the visible state, so True stores 0 and False 1; the integer 1 therefore hides the
        // sheet, where True shows it.
        visible_ = visible.asBoolean() ? 0 : 1;
        return;
    }
    if (visible.type() == Variant::Type::Integer && visible.asInteger() >= 0 && visible.asInteger() <= 2)
        visible_ = static_cast<std::uint8_t>(visible.asInteger());
}

// Negative sizes and positions out of range leave the earlier value in place, which may come from
// SplitPanes, as both fill panes_. A position of -1 is accepted. The column comes before the row
// here, the reverse of SplitPanes.
int IXLSWorksheet::FreezePanes(float rows, float columns, int firstColumn, int firstRow)
{
    if (!panes_)
        panes_ = std::make_unique<TXLSPanes>();
    if (columns >= 0)
        panes_->horizontal = columns;
    if (rows >= 0)
        panes_->vertical = rows;
    if (firstRow >= -1 && firstRow <= 65535)
        panes_->firstRow = firstRow;
    if (firstColumn >= -1 && firstColumn <= 255)
        panes_->firstColumn = static_cast<std::int16_t>(firstColumn);
    frozen_ = 1;
    return xlsOK;
}

int IXLSWorksheet::SplitPanes(int firstRow, int firstColumn, float widthChars, float heightPoints)
{
    if (!panes_)
        panes_ = std::make_unique<TXLSPanes>();
    if (widthChars >= 0)
        panes_->horizontal = widthChars;
    if (heightPoints >= 0)
        panes_->vertical = heightPoints;
    if (firstRow >= -1 && firstRow <= 65535)
        panes_->firstRow = firstRow;
    if (firstColumn >= -1 && firstColumn <= 255)
        panes_->firstColumn = static_cast<std::int16_t>(firstColumn);
    // This flag is what tells a split from frozen panes, as both store into the same fields.
    frozen_ = 0;
    return xlsOK;
}

void IXLSWorksheet::SetSelection(int firstRow, int firstColumn, int lastRow, int lastColumn)
{
    // Values out of range are pulled to the nearest edge, so row -5 becomes 0 and column 300
    // becomes 255; the corners are not put in order.
    auto clampRow = [](int r) { return r < 0 ? 0 : (r > 65535 ? 65535 : r); };
    auto clampColumn = [](int c) { return c < 0 ? 0 : (c > 255 ? 255 : c); };
    selFirstRow_ = clampRow(firstRow);
    selFirstColumn_ = clampColumn(firstColumn);
    selLastRow_ = clampRow(lastRow);
    selLastColumn_ = clampColumn(lastColumn);
}
