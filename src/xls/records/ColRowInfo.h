#pragma once

#include "xls/core/BiffVersion.h"
#include "xls/core/XLSBlob.h"

#include <array>
#include <cstdint>
#include <memory>

class TXLSXFList;

// Unit conversions: points and twips (1/20 point), characters and 1/256 of a character width.
std::uint16_t PointsToTwips(double points);
double TwipsToPoints(double twips);
std::uint16_t CharsToWidthUnits(double chars);
double WidthUnitsToChars(double units);

constexpr std::uint16_t defaultColumnWidth = 2340; // 8.43 characters
constexpr std::uint16_t defaultRowHeight = 255;    // 12.75 points

struct TXLSColumnInfo {
    std::uint16_t width = defaultColumnWidth;
    std::int32_t xf = 15;
    std::uint8_t hidden = 0;
    std::uint8_t level = 0; // outline level - 1
};

// The properties of a sheet's 256 columns; a column without an entry takes the default entry.
class TXLSColumnInfoList {
public:
    explicit TXLSColumnInfoList(TXLSXFList* xfList) : xfList_(xfList) {}

    const TXLSColumnInfo* Get(int column) const
    {
        return column >= 0 && column <= 255 ? entries_[column].get() : nullptr;
    }
    const TXLSColumnInfo& Default() const { return default_; }
    int Count() const { return count_; }

    double GetColumnWidth(int column) const;
    void SetColumnWidth(int column, double chars);
    void SetStandardWidth(double chars);
    std::int32_t GetColumnXF(int column) const
    {
        const TXLSColumnInfo* e = Get(column);
        return e ? e->xf : default_.xf;
    }
    void SetColumnXF(int column, std::int32_t xf);
    bool IsColumnHidden(int column) const;
    void SetColumnHidden(int column, bool hidden);
    int GetColumnLevel(int column) const;
    void SetColumnLevel(int column, int level);
    int LeadingHiddenColumns() const;
    void CopyColumnInfo(int column, const TXLSColumnInfo* source);
    void RemoveColumnInfo(int column);
    // For the reader: width in 1/256 characters, level 1..8.
    void SetColumnInfo(int column, std::uint16_t width, int level, std::int32_t xf, bool hidden);

    // DEFCOLWIDTH then one COLINFO per run of equal columns; version 1 BIFF5, 2 BIFF8.
    void BuildColumnRecords(TXLSBlobList& list, BiffVersion version);
    std::unique_ptr<TXLSBlob> BuildDefColWidth() const;
    std::unique_ptr<TXLSBlob> BuildColInfo(int first, int count);
    // STANDARDWIDTH, or nothing when the default width is the standard one.
    std::unique_ptr<TXLSBlob> BuildStandardWidth() const;
    std::uint8_t HighestLevel() const { return highestLevel_; }

private:
    TXLSColumnInfo* Ensure(int column);
    std::uint16_t XFField(std::int32_t xf) const;

    TXLSXFList* xfList_;
    std::array<std::unique_ptr<TXLSColumnInfo>, 256> entries_;
    std::uint16_t first_ = 0;
    std::uint16_t last_ = 0;
    std::int16_t count_ = 0;
    std::uint8_t highestLevel_ = 0;
    TXLSColumnInfo default_;
};

struct TXLSRowInfo {
    std::uint16_t height = defaultRowHeight; // twips
    std::uint8_t customHeight = 0;
    std::uint8_t hasFormat = 0;
    std::int32_t xf = 15; // valid when hasFormat is set
    std::uint8_t hidden = 0;
    std::uint8_t level = 0; // outline level - 1
    std::uint8_t heightUnsynced = 0;
    std::int32_t FirstColumn = -1; // first column holding a cell
    std::int32_t LastColumn = -1;
};

// The properties of a sheet's rows and the first and last cell column of each row.
class TXLSRowInfoList {
public:
    explicit TXLSRowInfoList(TXLSXFList* xfList);

    TXLSRowInfo* Get(int row) const
    {
        if (row < 0 || row > 65535)
            return nullptr;
        Page* page = pages_[row >> 8].get();
        return page && page->present[row & 255] ? &page->rows[row & 255] : nullptr;
    }
    TXLSRowInfo* GetOrAddRowInfo(int row)
    {
        TXLSRowInfo* e = Get(row);
        return e ? e : AddRowInfo(row);
    }
    const TXLSRowInfo& Default() const { return default_; }
    // Rows with an entry: first, last and their number (0, 0, 0 when none).
    int FirstRow() const { return first_; }
    int LastRow() const { return last_; }
    // The first row from row on that has an entry; -1 when none does.
    int NextRow(int row) const;
    std::int32_t Count() const { return count_; }

    double GetRowHeight(int row) const;
    void SetRowHeight(int row, double points);
    void SetStandardHeight(double points);
    std::int32_t GetRowXF(int row) const;
    void SetRowXF(int row, std::int32_t xf);
    bool IsRowHidden(int row) const;
    void SetRowHidden(int row, bool hidden);
    bool HasCustomHeight(int row) const;
    int GetRowLevel(int row) const;
    void SetRowLevel(int row, int level);
    int LeadingHiddenRows() const;
    void CopyRowInfo(int row, const TXLSRowInfo* source);
    void RemoveRowInfo(int row);
    bool RowMatchesDefault(const TXLSRowInfo& entry) const;
    // For the reader.
    void SetRowInfo(int row, std::uint16_t height, bool heightUnsynced, int level, bool hidden,
                    bool hasFormat, std::int32_t xf, bool customHeight);
    // The DEFAULTROWHEIGHT read: its options (bit 0 height unsynced, bit 1 empty rows hidden) and
    // height in twips, kept as they are for the rows without a ROW record.
    void SetDefaultRowHeight(std::uint16_t options, std::uint16_t height);

    std::unique_ptr<TXLSBlob> BuildDefaultRowHeight() const;
    // Writes the ROW records (20 bytes each) of the rows first..last that have an entry at out, or
    // only counts them when out is nullptr; returns how many. columns, when given, holds for each
    // row from first on the columns of the cell records written for it: the first in the low 16
    // bits, one past the last in the high 16 bits (0 for none); without it the entries' own.
    int BuildRows(int first, int last, std::uint8_t* out, const std::uint32_t* columns = nullptr);
    void ResetHighestLevel() { highestLevel_ = 0; }
    std::uint8_t HighestLevel() const { return highestLevel_; }

private:
    struct Page {
        std::array<TXLSRowInfo, 256> rows;
        std::array<bool, 256> present{};
    };
    // A new entry for a row without one; nullptr outside the sheet.
    TXLSRowInfo* AddRowInfo(int row);

    TXLSXFList* xfList_;
    std::array<std::unique_ptr<Page>, 256> pages_;
    int first_ = 0;
    int last_ = 0;
    std::int32_t count_ = 0;
    std::uint8_t highestLevel_ = 0;
    TXLSRowInfo default_;
    std::uint16_t defaultOptions_ = 0; // of the DEFAULTROWHEIGHT read; bit 1: empty rows hidden
};
