#pragma once

#include "xls/core/BiffVersion.h"
#include "xls/core/Variant.h"
#include "xls/core/XLSBlob.h"
#include "xls/formula/StructureChange.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TMsoDrawing;
class TMSOShapeComboBox;
class TMsoShapeContainer;

// One filter condition of a column: value type (0 none, 2 integer, 4 number, 6 text, 8 boolean or
// error, 12 and 14 blanks and non-blanks), operator (2 equal) and value.
struct TXLSAutofilterDOPER {
    std::uint8_t type = 0;
    std::uint8_t op = 0;
    Variant value;
};

// The filter of one column.
struct TXLSAutofilterItem {
    // The column's drop-down arrow in the sheet's drawing; nullptr when there is none.
    TMSOShapeComboBox* dropDown = nullptr;
    std::uint8_t join = 0;
    std::uint8_t top10Flags = 0;
    std::uint16_t top10Value = 10;
    std::unique_ptr<TXLSAutofilterDOPER> first, second;

    bool HasCondition() const { return top10Flags != 0 || (first && first->type != 0); }
    // The AUTOFILTER record of the column with this index; BIFF5 texts are 8-bit.
    std::unique_ptr<TXLSBlob> BuildRecord(std::uint16_t index, BiffVersion version) const;
    // From an AUTOFILTER record's data; the BOF version tells how its texts are stored.
    void Read(const TXLSBlob& data, std::uint16_t bofVersion);
};

// A sheet's autofilter: a rectangle (1-based; first row -1 when none) and one item per column. It
// follows the rows and columns of its sheet: the rectangle as an area reference does, columns
// inserted inside it getting items and arrows of their own and deleted ones taking theirs with
// them; a filter left with nothing goes, and the arrows stay on the first row.
class TXLSAutofilter : public IXLSReferenceHolder {
public:
    explicit TXLSAutofilter(std::int32_t sheetId = 0) : sheetId_(sheetId) {}

    void Follow(const TXLSStructureChange& change) override;

    std::int32_t ColumnCount() const { return static_cast<std::int32_t>(items_.size()); }
    std::int32_t FirstRow() const { return firstRow_; }
    std::int32_t FirstColumn() const { return firstColumn_; }
    std::int32_t LastRow() const { return lastRow_; }
    std::int32_t LastColumn() const { return lastColumn_; }
    TXLSAutofilterItem* Item(int column0) const;

    // The sheet's drawing layer, made when first asked for; the arrows live there.
    void SetDrawing(std::function<TMsoDrawing*()> drawing) { drawing_ = std::move(drawing); }

    // Clears the filter, then takes the rectangle with one item and one drop-down arrow per column.
    void SetRange(std::int32_t firstRow, std::int32_t firstColumn, std::int32_t lastColumn,
                  std::int32_t lastRow);
    // Frees the items; their arrows leave the drawing unless told otherwise.
    void Clear(bool removeDropDowns = true);
    void SetColumnCount(int count);
    // A drop-down arrow met while the sheet's drawing was read, at a 0-based cell: an inactive filter
    // takes it as its top-left corner; an arrow on the filter's first row over one of its columns
    // replaces that column's arrow (the old one leaves the drawing). Others are left alone.
    void AttachDropDown(int row, int column, TMSOShapeComboBox* dropDown);
    // Hands an AUTOFILTER record to the item of its column; columns past the count are ignored.
    int ReadColumnFilter(const TXLSBlob& data, std::uint16_t bofVersion);
    // Whether the shape is the arrow of one of the columns.
    bool HoldsDropDown(const TMsoShapeContainer* shape) const;
    bool IsActive() const { return !items_.empty() && firstRow_ >= 1 && firstColumn_ >= 1; }
    bool HasConditions() const;

    // FILTERMODE (with conditions), AUTOFILTERINFO and the AUTOFILTER records, into list B.
    void BuildRecords(TXLSBlobList& list, BiffVersion version) const;

private:
    static void RemoveDropDown(TXLSAutofilterItem& item);

    std::int32_t sheetId_;
    std::function<TMsoDrawing*()> drawing_;
    std::int32_t firstRow_ = -1, firstColumn_ = -1, lastRow_ = -1, lastColumn_ = -1;
    std::vector<std::unique_ptr<TXLSAutofilterItem>> items_;
};

// The hidden built-in name "_FilterDatabase" over a filter's range, on the sheet at position (1-based)
// whose 3-D reference has this EXTERNSHEET index (BIFF8) or entry (BIFF5).
std::unique_ptr<TXLSBlob> FilterDatabaseName(const TXLSAutofilter& filter, std::uint16_t position,
                                             std::int32_t index, BiffVersion version);
