#pragma once

#include "xls/core/BiffVersion.h"
#include "xls/core/XLSBlob.h"
#include "xls/formula/StructureChange.h"
#include "xls/model/Hyperlinks.h"
#include "xls/sheet/Autofilter.h"
#include "xls/sheet/CondFormats.h"
#include "xls/sheet/DataValidation.h"

#include <cstdint>

class IXLSWorksheet;

// What a sheet keeps beside its cells and that follows their structure: conditional formats,
// validations, hyperlinks and the autofilter. Owned by the sheet, made on first use.
class TXLSSheetParts {
public:
    explicit TXLSSheetParts(IXLSWorksheet& sheet);

    TCondFormatter& CondFormats() { return condFormats_; }
    TDataValidator& Validations() { return validations_; }
    TXLSCustomHyperlinks& Hyperlinks() { return hyperlinks_; }
    TXLSAutofilter& Autofilter() { return autofilter_; }
    const TXLSAutofilter& Autofilter() const { return autofilter_; }
    bool HasAutofilter() const { return autofilter_.IsActive(); }

    // A change of the workbook's structure: the formulas of the conditional formats and
    // validations follow it, and rows or columns of this sheet move their ranges and the
    // autofilter.
    void Follow(const TXLSStructureChange& change);
    // Cells of a block (0-based, a negative bound open) were deleted, or moved by (dRow, dCol):
    // the hyperlinks follow.
    void DeleteCells(std::int32_t row1, std::int32_t col1, std::int32_t col2, std::int32_t row2);
    void MoveCells(std::int32_t row1, std::int32_t col1, std::int32_t dCol, std::int32_t dRow,
                   std::int32_t col2, std::int32_t row2);
    // A range was cleared of contents and formats: what lies inside it goes.
    void Clear(int row1, int col1, int row2, int col2);

    // The autofilter's records of list B.
    void BuildFilterRecords(TXLSBlobList& list, BiffVersion version) const;
    // Hyperlinks, conditional formats and validations of list E (BIFF8); the bytes appended.
    int BuildTrailingRecords(TXLSBlobList& list);

private:
    IXLSWorksheet& sheet_;
    TCondFormatter condFormats_;
    TDataValidator validations_;
    TXLSCustomHyperlinks hyperlinks_;
    TXLSAutofilter autofilter_;
};
