#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct TXLSCompiledFormula;
struct TXLSStructureChange;

// One rectangle of one sheet: the sheet's 1-based position, 0-based rows and columns.
struct TXLSSheetArea {
    int sheet = 0;
    int firstRow = 0, firstColumn = 0, lastRow = 0, lastColumn = 0;
};

// What the formula book asks of its workbook: the sheets by 1-based position, their cell formulas
// and print ranges, and that formulas be calculated again after a change of names. The workbook
// implements it.
class IXLSFormulaSheets {
public:
    // A sheet's position in the file, its print area (0-based corners, first row -1 for none) and
    // its print titles (1-based first and last column and row, 0 for none), and whether it has an
    // active autofilter.
    struct PrintRanges {
        std::uint16_t index = 0;
        std::int32_t areaFirstRow = -1, areaLastRow = -1, areaFirstColumn = -1, areaLastColumn = -1;
        std::int32_t titleFirstColumn = 0, titleLastColumn = 0, titleFirstRow = 0, titleLastRow = 0;
        bool filtered = false;

        bool HasArea() const { return areaFirstRow >= 0; }
        bool HasTitles() const { return titleFirstColumn > 0 || titleFirstRow > 0; }
    };

    virtual ~IXLSFormulaSheets() = default;
    virtual int SheetCount() const = 0;
    // 0 for a position outside 1..SheetCount.
    virtual std::int32_t SheetIdAt(int position) const = 0;
    // Empty for a position outside 1..SheetCount.
    virtual std::u16string SheetNameAt(int position) const = 0;
    virtual std::int32_t SheetIdByName(const std::u16string& name) const = 0;
    // The position of the sheet with this id; -1 when there is none.
    virtual std::int32_t PositionOfId(std::int32_t id) const = 0;
    virtual PrintRanges PrintRangesAt(int position) const = 0;
    // Every formula of the sheet at position: its cells' and its drawing objects'.
    virtual void ForEachFormula(int position, const std::function<void(TXLSCompiledFormula&)>& visit) = 0;
    // Names changed: formulas over them are calculated again.
    virtual void FormulasChanged() = 0;
    // Every holder of a reference in the workbook follows the change; false, with nothing changed,
    // when one of them cannot.
    virtual bool FollowChange(const TXLSStructureChange& change) = 0;
    // The formula evaluated as a reference for the sheet with this id (0: the active sheet);
    // true when it is exactly one area.
    virtual bool ReferenceArea(TXLSCompiledFormula& formula, std::int32_t sheetId, TXLSSheetArea& area) = 0;
};
