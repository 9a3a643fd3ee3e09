#pragma once

#include "xls/core/BiffVersion.h"
#include "xls/core/XLSBlob.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// Positions of one block of up to 32 rows: where its first ROW record lies, where each row's first
// cell record lies and where its DBCELL record goes. Positions are byte offsets counted by the
// sheet writer.
class TXLSDBCell {
public:
    TXLSDBCell(std::int32_t firstRow = 0, std::uint32_t position = 0) { Reset(firstRow, position); }

    void Reset(std::int32_t firstRow, std::uint32_t position);
    void AddRow(std::int32_t row, std::uint32_t firstCellPosition)
    {
        const std::int32_t slot = row - firstRow_;
        if (slot < 0 || slot >= 32)
            return;
        cellPositions_[slot] = firstCellPosition;
        if (firstUsed_ < 0 || row < firstUsed_)
            firstUsed_ = row;
        if (row > lastUsed_)
            lastUsed_ = row;
        if (!present_[slot]) {
            present_[slot] = 1;
            ++rowCount_;
        }
    }
    void SetPositions(std::int32_t row, std::uint32_t position);
    std::int32_t RowCount() const { return rowCount_; }
    std::int32_t FirstRow() const { return firstRow_; }
    std::int32_t FirstRowWithCells() const { return firstUsed_; }
    std::int32_t LastRowWithCells() const { return lastUsed_; }
    // Size of the DBCELL record, header included.
    std::uint32_t RecordSize() const { return 8 + 2 * static_cast<std::uint32_t>(rowCount_); }
    // Writes the DBCELL record (RecordSize() bytes) at out.
    void BuildRecord(std::uint8_t* out) const;
    std::unique_ptr<TXLSBlob> BuildRecord() const;

private:
    std::int32_t firstRow_ = 0;
    std::int32_t currentRow_ = 0;
    std::uint32_t currentPosition_ = 0;
    std::uint32_t firstRowPosition_ = 0;
    std::int32_t firstUsed_ = -1;
    std::int32_t lastUsed_ = -1;
    std::array<std::uint32_t, 32> cellPositions_{};
    std::array<std::uint8_t, 32> present_{};
    std::int32_t rowCount_ = 0;
};

// The DBCELL positions of a sheet, for its INDEX record.
class TXLSDBCellIndex {
public:
    void AddBlock(std::int32_t firstRow, std::int32_t endRow, std::uint32_t dbcellPosition);
    // INDEX record size with header: 0 without blocks; version 1 BIFF5, 2 BIFF8.
    std::uint32_t Size(BiffVersion version) const;
    // nullptr without blocks; base is added to every DBCELL position.
    std::unique_ptr<TXLSBlob> BuildRecord(BiffVersion version, std::uint32_t base) const;
    std::int32_t BlockCount() const { return static_cast<std::int32_t>(positions_.size()); }

private:
    std::vector<std::uint32_t> positions_;
    std::int32_t firstRow_ = -1;
    std::int32_t lastRow_ = -1;
};
