/*
 * Builds the DBCELL record that locates the cells of a block of up to 32 rows, and the INDEX
 * record that lists the DBCELL positions. Reset opens a block and SetPositions moves the current
 * position on; BuildRecord then turns absolute positions into distances. The index gathers a
 * position and row range per block through AddBlock before its own record is built.
 */
#include "xls/records/DBCell.h"

#include "xls/core/BiffWrite.h"
#include "xls/core/RecordIds.h"

#include <algorithm>
#include <cstring>

void TXLSDBCell::Reset(std::int32_t firstRow, std::uint32_t position)
{
    firstRow_ = firstRow;
    currentRow_ = firstRow;
    currentPosition_ = position;
    firstRowPosition_ = position;
    firstUsed_ = lastUsed_ = -1;
    // BuildRecord reads cellPositions_ just for marked slots, so clearing the marks is enough to
    // drop the previous block.
    present_.fill(0);
    rowCount_ = 0;
}

void TXLSDBCell::SetPositions(std::int32_t row, std::uint32_t position)
{
    currentRow_ = row;
    currentPosition_ = position;
}

void TXLSDBCell::BuildRecord(std::uint8_t* out) const
{
    using biff::put16;
    put16(out, rid::DBCELL);
    // rowCount_ must equal the number of marked slots, or the length would not match the distances
    // written below.
    put16(out + 2, 4 + 2 * static_cast<std::uint32_t>(rowCount_));
    const std::uint32_t back = currentPosition_ - firstRowPosition_;
    biff::put32(out + 4, back);
    std::uint8_t* p = out + 8;
    // The first distance starts one 20-byte ROW record into the block, later ones at the previous
    // row's cells. With the block at 1000 and cells at 1640 and 1700, they are 620 and 60.
    std::uint32_t running = firstRowPosition_ + 20;
    bool overflow = false;
    for (int slot = 0; slot < 32; ++slot) {
        if (!present_[slot])
            continue;
        const std::uint32_t distance = cellPositions_[slot] - running;
        // Once a distance no longer fits, the rest of the block is written as 0.
        if (distance > 0xFFFF)
            overflow = true;
        put16(p, overflow ? 0 : distance);
        p += 2;
        running = cellPositions_[slot];
    }
}

std::unique_ptr<TXLSBlob> TXLSDBCell::BuildRecord() const
{
    auto blob = std::make_unique<TXLSBlob>(RecordSize());
    blob->EnsureSize(0, RecordSize());
    BuildRecord(blob->GetData());
    blob->SetLength(RecordSize());
    return blob;
}

void TXLSDBCellIndex::AddBlock(std::int32_t firstRow, std::int32_t endRow, std::uint32_t dbcellPosition)
{
    positions_.push_back(dbcellPosition);
    if (firstRow_ < 0 || firstRow < firstRow_)
        firstRow_ = firstRow;
    // endRow is the block's last row itself; BuildRecord adds the 1.
    if (endRow > lastRow_)
        lastRow_ = endRow;
}

std::uint32_t TXLSDBCellIndex::Size(BiffVersion version) const
{
    if (positions_.empty())
        return 0;
    const std::uint32_t data =
        (version == BiffVersion::Biff5 ? 12 : 16) + 4 * static_cast<std::uint32_t>(positions_.size());
    // A body beyond the largest record goes on in CONTINUE records, each with its own header.
    const std::uint32_t most = version == BiffVersion::Biff5 ? biff5MaxRecordData : biff8MaxRecordData;
    // Rounds up to whole records: three BIFF8 blocks give 16 + 12 = 28 bytes of data and one
    // 4-byte header, 32 in all.
    return data + 4 * ((data + most - 1) / most);
}

std::unique_ptr<TXLSBlob> TXLSDBCellIndex::BuildRecord(BiffVersion version, std::uint32_t base) const
{
    if (positions_.empty())
        return nullptr;
    auto r = std::make_unique<TXLSRecord>(rid::INDEX,
                                          (version == BiffVersion::Biff5 ? 12 : 16) + 4 * positions_.size());
    r->AddDWord(0);
    if (version == BiffVersion::Biff5) {
        // The 16-bit end of rows 0..65535 stops at 0xFFFF rather than wrap to 0.
        r->AddWord(static_cast<std::uint16_t>(firstRow_));
        r->AddWord(static_cast<std::uint16_t>(std::min(lastRow_ + 1, 0xFFFF)));
    } else {
        r->AddDWord(static_cast<std::uint32_t>(firstRow_));
        r->AddDWord(static_cast<std::uint32_t>(lastRow_ + 1));
    }
    r->AddDWord(0);
    // Positions were stored relative to base, which is added here.
    for (auto p : positions_)
        r->AddDWord(base + p);
    r->Finish();
    return r;
}
