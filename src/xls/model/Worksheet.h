#pragma once

#include "xls/core/Variant.h"
#include "xls/formula/CompiledFormula.h"
#include "xls/formula/ReferenceShift.h"
#include "xls/model/CellFormulas.h"
#include "xls/model/Cells.h"
#include "xls/model/PageSetup.h"
#include "xls/records/ColRowInfo.h"
#include "xls/records/Protect.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

class IXLSRange;
class TMsoDrawing;
class TXLSCustomChart;
class TXLSWorkbook;
struct TXLSCompiledFormula;
class TXLSXFList;
class TXLSStringTable;
class TXLSSheetParts;

// One worksheet: its cells, row and column properties, view and print settings and protection.
// Rows and columns are 0-based unless a function says otherwise.
class IXLSWorksheet {
public:
    IXLSWorksheet(TXLSWorkbook* workbook, std::uint32_t sheetId);
    ~IXLSWorksheet();
    IXLSWorksheet(const IXLSWorksheet&) = delete;
    IXLSWorksheet& operator=(const IXLSWorksheet&) = delete;

    TXLSWorkbook* Workbook() const { return workbook_; }
    TXLSXFList& XFList() const;
    TXLSStringTable& Strings() const;
    TXLSCellHeap& CellHeap() { return cells_; }
    const TXLSCellHeap& CellHeap() const { return cells_; }
    TXLSRowInfoList& RowInfo() { return rows_; }
    const TXLSRowInfoList& RowInfo() const { return rows_; }
    TXLSColumnInfoList& ColumnInfo() { return columns_; }
    const TXLSColumnInfoList& ColumnInfo() const { return columns_; }
    TXLSPageSetup& PageSetup() { return pageSetup_; }
    const TXLSPageSetup& PageSetup() const { return pageSetup_; }
    TXLSProtect& Protection() { return protection_; }
    const TXLSProtect& Protection() const { return protection_; }
    TXLSOutline& Outline();
    const TXLSOutline* OutlineIfAny() const { return outline_.get(); }
    const TXLSPanes* Panes() const { return panes_.get(); }
    // Conditional formats, validations, hyperlinks and autofilter, made on first use.
    TXLSSheetParts& Parts();
    TXLSSheetParts* PartsIfAny() const { return parts_.get(); }
    bool Frozen() const { return frozen_ != 0; }

    // Cell values (0-based positions); positions outside the sheet are ignored / read as Null.
    void SetValue(int row, int column, const Variant& value);
    Variant GetValue(int row, int column);
    // Ranges (Range.cpp): the whole sheet, between two A1 cell names, between 1-based corners
    // (clamped to the sheet and put in order).
    IXLSRange Cells();
    IXLSRange Range(const std::string& firstCell, const std::string& lastCell);
    IXLSRange RangeRC(int firstRow, int firstColumn, int lastColumn, int lastRow);
    // Used area as A1 text: "A1" for a sheet without cells.
    std::string UsedRange() const;
    // The used area as a range (A1 for a sheet without cells).
    IXLSRange UsedCells();
    // A range over the current selection; a range's Select replaces the selection.
    IXLSRange Selection();

    // The effective format of a position: the cell's own, else the row's, else the column's.
    std::int32_t GetCellXF(int row, int column, bool* own = nullptr) const;
    void SetCellXF(int row, int column, std::int32_t xf);
    std::int32_t ColumnXF(int column) const { return columns_.GetColumnXF(column); }
    std::int32_t RowXF(int row) const { return rows_.GetRowXF(row); }

    // Merges an area given by its 0-based corners.
    void MergeCells(int firstRow, int firstColumn, int lastRow, int lastColumn);

    // Identity.
    const std::u16string& Name() const { return name_; }
    // Taken only when the sheet collection's name rule accepts it; false otherwise.
    bool SetName(const std::u16string& name);
    void AssignName(const std::u16string& name) { name_ = name; }
    std::uint16_t Index() const { return index_; }
    void SetIndex(std::uint16_t index) { index_ = index; }
    std::uint32_t SheetId() const { return sheetId_; }
    // The code name that ties the sheet to its module in a kept macro project.
    const std::u16string& CodeName() const { return codeName_; }
    void SetCodeName(std::u16string name) { codeName_ = std::move(name); }

    // View.
    void Select(bool replace);
    void Activate();
    bool Selected() const { return selected_ != 0; }
    void SetSelected(bool on) { selected_ = on ? 1 : 0; }
    int SetFirstVisibleTab();
    std::uint16_t TopRow() const { return topRow_; }
    std::uint16_t LeftColumn() const { return leftColumn_; }
    void SetTopRow(int row1);        // 1..65536
    void SetLeftColumn(int column1); // 1..256
    std::uint8_t DisplayGridlines() const { return displayGridlines_; }
    void SetDisplayGridlines(std::uint8_t on) { displayGridlines_ = on; }
    std::uint8_t DisplayZeros() const { return displayZeros_; }
    void SetDisplayZeros(std::uint8_t on) { displayZeros_ = on; }
    std::uint8_t RightToLeft() const { return rightToLeft_; }
    void SetRightToLeft(std::uint8_t on) { rightToLeft_ = on; }
    std::uint16_t Zoom() const { return zoom_; }
    void SetZoom(const Variant& zoom);
    std::uint8_t Visible() const { return visible_; }
    void SetVisible(const Variant& visible);
    void SetStandardHeight(double points) { rows_.SetStandardHeight(points); }
    void SetStandardWidth(double chars) { columns_.SetStandardWidth(chars); }
    int FreezePanes(float rows, float columns, int firstColumn, int firstRow);
    int SplitPanes(int firstRow, int firstColumn, float widthChars, float heightPoints);
    // Selection as 0-based corners.
    void SetSelection(int firstRow, int firstColumn, int lastRow, int lastColumn);
    int SelectionFirstRow() const { return selFirstRow_; }
    int SelectionFirstColumn() const { return selFirstColumn_; }
    int SelectionLastRow() const { return selLastRow_; }
    int SelectionLastColumn() const { return selLastColumn_; }
    std::int16_t SelectionPane() const { return selectionPane_; }
    void SetSelectionPane(std::int16_t pane) { selectionPane_ = pane; }

    // Numbers of a 1904 workbook's date cells whose 1900-based serial does not give the file's
    // number back: kept as read (0-based position), so a save writes them unchanged.
    void KeepFileNumber(int row, int column, double fileValue)
    {
        fileNumbers_[static_cast<std::uint32_t>(row) << 8 | static_cast<std::uint32_t>(column)] = fileValue;
    }
    const double* KeptFileNumber(int row, int column) const
    {
        if (fileNumbers_.empty())
            return nullptr;
        const auto it =
            fileNumbers_.find(static_cast<std::uint32_t>(row) << 8 | static_cast<std::uint32_t>(column));
        return it == fileNumbers_.end() ? nullptr : &it->second;
    }

    // Export of the used range (defined with the exports, in xls_convert): type xlsSaveRTF as
    // RTF, the range's types (HTML and separated values) through the range. The writer's code (1
    // for success); -1 for another type or when the writer fails.
    int SaveSheetAs(const std::filesystem::path& fileName, int type);
    int SaveSheetAs(std::vector<std::uint8_t>& stream, int type);

    // Manual page breaks, kept ascending (0-based row or column before which the page breaks).
    std::vector<int>& HPageBreaks() { return hBreaks_; }
    std::vector<int>& VPageBreaks() { return vBreaks_; }
    const std::vector<int>& HPageBreaks() const { return hBreaks_; }
    const std::vector<int>& VPageBreaks() const { return vBreaks_; }

    // Compiled formulas of formula cells (0-based positions); nullptr where there is none. A cell
    // of a shared formula read from a file gets its own compiled formula when first asked for.
    void SetCellFormula(int row, int column, std::unique_ptr<TXLSCompiledFormula> formula);
    TXLSCompiledFormula* GetCellFormula(int row, int column);
    // The compiled formula of a formula cell to look at once (its text, its value read): the
    // cell's own; for a cell that holds only bytes or a shared formula's number, one made into
    // `made` with the value read and not given to the cell, so that a walk over many cells keeps no
    // compiled formula for each. nullptr where there is none.
    const TXLSCompiledFormula* ViewCellFormula(int row, int column, std::unique_ptr<TXLSCompiledFormula>& made);
    void RemoveCellFormula(int row, int column);
    // The formula of a cell record that moved (the record carries its formula); a cell of a shared
    // formula gets its own, as it stood where it came from.
    void MoveCellFormula(int sourceRow, int sourceColumn, int targetRow, int targetColumn);
    // Shared formulas read from a file: a group's formula as its SHRFMLA record holds it (relative
    // parts as offsets from the cell), and a cell of a group with the value read for it.
    std::uint32_t AddFormulaGroup(TXLSSharedFormula shared);
    void SetCellSharedFormula(int row, int column, std::uint32_t group, const Variant& value);
    // A cell of a group without a formula of its own: its group and its value, without making it
    // one; nullptr for any other cell.
    const TXLSSharedFormula* SharedFormulaOf(int row, int column, Variant* value = nullptr) const;
    // A formula read from a BIFF8 file, kept as its bytes (the size word, the tokens and the
    // values after them) with the value read; it gets a compiled formula when first asked for.
    void SetCellKeptFormula(int row, int column, std::span<const std::uint8_t> bytes, const Variant& value);
    // The bytes of such a cell that has no compiled formula yet, and its value; empty for any
    // other cell.
    std::span<const std::uint8_t> KeptFormulaOf(int row, int column, Variant* value = nullptr) const;
    // The last value of a formula cell, kept without making a cell of a group its own formula.
    void SetCellFormulaValue(int row, int column, const Variant& value);
    // Every formula of the sheet's formula cells, with its 0-based position; cells of shared
    // formulas get their own.
    template <class Visit> void ForEachFormula(Visit visit)
    {
        std::vector<std::pair<int, int>> cells;
        cells_.ForEachCell(0, 0, 65535, 255, [&](int row, int column) {
            if (cells_.GetCell(row, column)->CellType == cellFormula)
                cells.emplace_back(row, column);
        });
        for (const auto& [row, column] : cells)
            if (TXLSCompiledFormula* formula = GetCellFormula(row, column))
                visit(row, column, *formula);
    }

    // Array formulas move whole with rows or columns inserted or deleted: false when the change
    // would cut through one (move or delete some of its cells and not the others), as a program
    // refuses to change part of an array.
    bool ArraysCanFollow(const TXLSStructureShift& shift) const;
    // Their rectangles and master cells follow the change (their cells move with the cell store).
    void ArraysFollow(const TXLSStructureShift& shift);

    // The drawing layer (notes by cell, pictures, controls), created on first use; nullptr for a
    // sheet without a workbook.
    TMsoDrawing* Drawing();
    TMsoDrawing* DrawingIfAny() const { return drawing_.get(); }

    // A chart sheet's chart, kept as read; nullptr for a worksheet.
    void SetChart(std::unique_ptr<TXLSCustomChart> chart);
    const TXLSCustomChart* Chart() const { return chart_.get(); }
    TXLSCustomChart* Chart() { return chart_.get(); }

private:
    // The cells of an array whose master formula goes lose their link to it.
    void ForgetArrayMaster(const TXLSCompiledFormula& master);
    // The array links of the sheet's cells (masters only, or all), without making cells of shared
    // formulas their own formulas.
    void ForEachArrayLink(bool mastersOnly, const std::function<void(TXLSArrayFormula&)>& visit) const;
    // A compiled formula for an entry without one of its own (kept bytes, or a cell of a shared
    // formula at the 0-based cell); nullptr for an entry that has neither.
    std::unique_ptr<TXLSCompiledFormula> MakeCellFormula(std::uint32_t slot, int row, int column) const;
    // The entry of a formula cell; nullptr for another cell.
    const TXLSCellRef* FormulaCell(int row, int column) const;
    // The record of a cell made a formula cell whose formula entry is still to be given;
    // nullptr outside the sheet.
    TXLSCellRef* EmptiedCell(int row, int column);

    TXLSWorkbook* workbook_;
    std::uint32_t sheetId_;
    TXLSCellHeap cells_;
    TXLSRowInfoList rows_;
    TXLSColumnInfoList columns_;
    TXLSPageSetup pageSetup_;
    TXLSProtect protection_;
    std::unique_ptr<TXLSPanes> panes_;
    std::unique_ptr<TXLSOutline> outline_;
    std::unique_ptr<TXLSSheetParts> parts_;
    std::vector<int> hBreaks_, vBreaks_;
    TXLSCellFormulas formulas_;
    std::unordered_map<std::uint32_t, double> fileNumbers_;
    std::unique_ptr<TMsoDrawing> drawing_;
    std::unique_ptr<TXLSCustomChart> chart_;
    std::u16string name_;
    std::u16string codeName_;
    std::uint16_t index_ = 0;
    std::uint16_t zoom_ = 100;
    std::uint16_t topRow_ = 0, leftColumn_ = 0;
    std::int16_t selectionPane_ = 3;
    int selFirstRow_ = 0, selFirstColumn_ = 0, selLastRow_ = 0, selLastColumn_ = 0;
    std::uint8_t displayGridlines_ = 1;
    std::uint8_t displayZeros_ = 1;
    std::uint8_t rightToLeft_ = 0;
    std::uint8_t frozen_ = 0;
    std::uint8_t selected_ = 0;
    std::uint8_t visible_ = 0;
    // A cell got an array formula once (its cells need a look when the sheet's structure changes).
    bool arrays_ = false;
};
