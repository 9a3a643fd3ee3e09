#pragma once

#include "xls/core/BiffVersion.h"
#include "xls/core/XLSBlob.h"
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
