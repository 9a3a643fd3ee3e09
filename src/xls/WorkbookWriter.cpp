/*
 * Writes a workbook as a BIFF5 or BIFF8 stream, on its own or inside a compound file. The globals
 * at the front name the stream offset of each sheet, so sizes must be known before a byte goes
 * out: WriteAll prepares the index tables, lets each sheet count its cells, builds the globals,
 * then the sheet lists at their offsets, then the BOUNDSHEET records, and only then writes. Small
 * records wait in lists, while the cells run through the same pass twice, once counted and once
 * streamed. A result of 1 means success.
 */
#include "xls/WorkbookWriter.h"

#include "xls/DBCell.h"
#include "xls/RK.h"
#include "xls/RecordIds.h"
#include "xls/SST.h"
#include "xls/Workbook.h"
#include "xls/Worksheet.h"
#include "xls/Worksheets.h"
#include "xls/XF.h"
#include "xls/XLSCodePage.h"
#include "xls/cfb/CompoundFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

// Version 1 selects BIFF5; other numbers give the BIFF8 set, whose version field is then 2, the
// value the rest of the code compares with.
TXLSBiffLimits TXLSBiffLimits::For(int version)
{
    if (version == 1)
        return {1, biff5MaxRecordData, 0x0500, u"Book", 0x3FFF};
    return {2, biff8MaxRecordData, 0x0600, u"Workbook", 0xFFFF};
}

namespace {

inline void put16(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

inline void put32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

inline void putDouble(std::uint8_t* p, double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    put32(p, static_cast<std::uint32_t>(bits));
    put32(p + 4, static_cast<std::uint32_t>(bits >> 32));
}

std::unique_ptr<TXLSRecord> record(std::uint16_t id, std::uint32_t capacity = 0)
{
    return std::make_unique<TXLSRecord>(id, capacity);
}

std::unique_ptr<TXLSBlob> words(std::uint16_t id, std::initializer_list<std::uint16_t> values)
{
    auto r = record(id, static_cast<std::uint32_t>(values.size() * 2));
    for (auto v : values)
        r->AddWord(v);
    r->Finish();
    return r;
}

std::unique_ptr<TXLSBlob> finish(std::unique_ptr<TXLSRecord> r)
{
    r->Finish();
    return r;
}

// 8-bit text of a BIFF5 string with a one-byte length: at most 255 characters.
std::string shortAnsi(const std::u16string& text)
{
    std::string s = WideToAnsi(text);
    if (s.size() > 255)
        s.resize(255);
    return s;
}

// BIFF5 byte-counted text or BIFF8 16-bit-counted UTF-16 text with its option byte.
void addText(TXLSBlob& r, const std::u16string& text, int version)
{
    if (version == 1) {
        const std::string s = shortAnsi(text);
        r.AddByte(static_cast<std::uint8_t>(s.size()));
        r.AddAnsiString(s);
    } else {
        const std::u16string t = text.size() > 255 ? text.substr(0, 255) : text;
        r.AddWord(static_cast<std::uint16_t>(t.size()));
        r.AddByte(1);
        r.AddWideString(t);
    }
}

// Throws the bytes away; the size is still counted by the base class, which is what Measure wants.
class CountingOutput : public TXLSCellOutput {
protected:
    int Flush(const std::uint8_t*, std::uint32_t) override { return 1; }
};

class StreamOutput : public TXLSCellOutput {
public:
    explicit StreamOutput(TXLSWriteStream& stream) : stream_(stream) {}

protected:
    int Flush(const std::uint8_t* data, std::uint32_t count) override
    {
        return stream_.Write(data, count) == count ? 1 : -1;
    }

private:
    TXLSWriteStream& stream_;
};

// Fits a compound file stream to the writer's interface. A failed write reports 0 bytes and is not
// counted, so Written() is the length that WriteBiff compares with the planned one.
class CfbWriteStream : public TXLSWriteStream {
public:
    explicit CfbWriteStream(xls::cfb::Stream& stream) : stream_(stream) {}
    std::uint32_t Write(const std::uint8_t* data, std::uint32_t count) override
    {
        if (stream_.write(data, count) != 1)
            return 0;
        written_ += count;
        return count;
    }
    std::uint64_t Written() const { return written_; }

private:
    xls::cfb::Stream& stream_;
    std::uint64_t written_ = 0;
};

} // namespace

// Appends a record, cutting a body longer than maxData into a first piece under its own id and
// CONTINUE pieces: with a limit of 8224, a body of 10000 bytes becomes 8224 and 1776. The cut
// falls at a fixed byte count, without regard to the content; the SST, whose strings need care at
// a cut, is split by WriteRecords itself. A null record is skipped.
void TXLSWorkbookWriter::AddRecord(TXLSBlobList& list, std::unique_ptr<TXLSBlob> r, std::uint16_t maxData)
{
    if (!r)
        return;
    const std::uint32_t length = r->GetLength();
    if (length <= static_cast<std::uint32_t>(maxData) + 4) {
        list.AppendBlob(*r);
        return;
    }
    // The finished record starts with 2 bytes of id, low byte first, and 2 of length; the body
    // begins at offset 4.
    const std::uint8_t* data = r->GetData();
    const std::uint16_t id = static_cast<std::uint16_t>(data[0] | data[1] << 8);
    std::uint32_t offset = 4;
    bool firstPiece = true;
    while (offset < length) {
        const std::uint32_t n = std::min<std::uint32_t>(maxData, length - offset);
        TXLSRecord piece(firstPiece ? id : rid::CONTINUE, n);
        piece.AddBytes(data + offset, n);
        piece.Finish();
        list.AppendBlob(piece);
        offset += n;
        firstPiece = false;
    }
}

// ---------------------------------------------------------------------------------------------
// One worksheet's records: lists A (BOF, INDEX), B (settings, columns, DIMENSIONS), C (rows and
// cells, counted first and streamed on writing), D (drawing) and E (view, EOF).

class TXLSWorkbookWriter::SheetWriter {
public:
    SheetWriter(TXLSWorkbookWriter& owner, IXLSWorksheet& sheet)
        : owner_(owner), sheet_(sheet), version_(owner.limits_.version)
    {
    }

    // Counts list C and learns what lists A and B need of it.
    int Measure()
    {
        // Besides the size, the pass leaves the used rectangle and the block index behind;
        // BuildLists reads both, so Measure must run before it.
        CountingOutput out;
        const int r = CellPass(out);
        cellsSize_ = out.Size();
        return r;
    }

    // Builds lists A, B, D, E for a sheet whose BOF lies at offset in the stream.
    int BuildLists(std::uint32_t offset)
    {
        offset_ = offset;
        // List B comes first although it follows A in the stream: the INDEX record in A needs the
        // absolute start of the cells, which lies behind B.
        BuildListB();
        BuildListE();
        AddRecord(a_, BuildBof());
        // a_ holds just the BOF here, so the INDEX record's own size is added apart. With offset
        // 1000, a BOF of 20 bytes, an INDEX of 24 and 400 bytes in B, the cells start at 1444.
        const std::uint32_t cellsStart = offset + static_cast<std::uint32_t>(a_.Total()) +
                                         index_.Size(version_) + static_cast<std::uint32_t>(b_.Total());
        AddRecord(a_, index_.BuildRecord(version_, cellsStart));
        return 1;
    }

    // Complete only after Measure and BuildLists; WriteAll adds it to find the next sheet's
    // offset.
    std::uint32_t TotalSize() const
    {
        return static_cast<std::uint32_t>(a_.Total() + b_.Total() + d_.Total() + e_.Total()) + cellsSize_;
    }
    std::uint32_t Offset() const { return offset_; }
    IXLSWorksheet& Sheet() const { return sheet_; }

    int Write(TXLSWriteStream& stream)
    {
        int r = a_.WriteToStream(stream);
        if (r == 1)
            r = b_.WriteToStream(stream);
        if (r == 1) {
            StreamOutput out(stream);
            r = CellPass(out);
            if (r == 1)
                r = out.Finish();
            // The second pass must give exactly what the positions were computed from.
            if (r == 1 && out.Size() != cellsSize_)
                r = -1;
        }
        if (r == 1)
            r = d_.WriteToStream(stream);
        if (r == 1)
            r = e_.WriteToStream(stream);
        return r;
    }

private:
    void AddRecord(TXLSBlobList& list, std::unique_ptr<TXLSBlob> r)
    {
        TXLSWorkbookWriter::AddRecord(list, std::move(r), owner_.limits_.maxData);
    }

    // Position of a format in the file. The table filled by Prepare saves asking the format list
    // for each cell; numbers past its end still go to the list, and 0 or less gives 0.
    std::uint16_t XFField(std::int32_t xf) const
    {
        if (xf <= 0)
            return 0;
        if (static_cast<std::size_t>(xf) < owner_.xfFields_.size())
            return owner_.xfFields_[xf];
        return static_cast<std::uint16_t>(owner_.workbook_.XFList().FileIndex(xf));
    }

    // The table is filled only for the 1904 date system and holds zeros otherwise, so this may be
    // asked only when date1904_ is set, as FileValue does.
    bool IsDateXF(std::int32_t xf) const
    {
        if (xf > 0 && static_cast<std::size_t>(xf) < owner_.xfIsDate_.size())
            return owner_.xfIsDate_[xf] != 0;
        return owner_.workbook_.XFList().IsDateTimeXF(xf);
    }

    // The value a number or date cell carries in the file (1904 date system shift).
    double FileValue(const TXLSCellRef& cell, int row, int column) const
    {
        const double v = cell.Value;
        if (!owner_.date1904_)
            return v;
        // The 1904 count starts 1462 days later: 40000 becomes 38538, and days before its start
        // become 0. A plain number is shifted too if its format, or the one its row or column
        // gives, shows a date.
        if (cell.CellType == cellDate ||
            IsDateXF(cell.XFIndex > 0 ? cell.XFIndex : sheet_.GetCellXF(row, column)))
            return v >= 1462 ? v - 1462 : 0;
        return v;
    }

    // Widens the rectangle of cells really written, from which BuildListB makes DIMENSIONS.
    // Skipped cells, such as a lone blank without a format, do not reach it.
    void Touch(int row, int column)
    {
        if (!written_) {
            written_ = true;
            firstRow_ = lastRow_ = row;
            firstColumn_ = lastColumn_ = column;
            return;
        }
        firstRow_ = std::min(firstRow_, row);
        lastRow_ = std::max(lastRow_, row);
        firstColumn_ = std::min(firstColumn_, column);
        lastColumn_ = std::max(lastColumn_, column);
    }

    // Neighbouring cells of one row waiting to share a record. start means something only while
    // count is above 0, the row is not stored, and 256 entries cover the widest row.
    struct Run {
        int start = -1;
        int count = 0;
        std::uint16_t xf[256];
        std::uint32_t rk[256];
    };

    // Writes the waiting numbers, one as RK, several as MULRK, and empties the run, so a second
    // call does nothing.
    void FlushRK(TXLSCellOutput& out, int row)
    {
        if (rkRun_.count == 0)
            return;
        const int n = rkRun_.count;
        if (n == 1) {
            std::uint8_t* p = out.Reserve(14);
            put16(p, rid::RK);
            put16(p + 2, 10);
            put16(p + 4, row);
            put16(p + 6, rkRun_.start);
            put16(p + 8, rkRun_.xf[0]);
            put32(p + 10, rkRun_.rk[0]);
            out.Commit(14);
        } else {
            // 4 bytes of header, 6 for row, first and last column, and 6 for each cell: three
            // cells take 28 bytes, where three RK records would take 42.
            const std::uint32_t size = 4 + 6 + 6 * n;
            std::uint8_t* p = out.Reserve(size);
            put16(p, rid::MULRK);
            put16(p + 2, size - 4);
            put16(p + 4, row);
            put16(p + 6, rkRun_.start);
            std::uint8_t* q = p + 8;
            for (int i = 0; i < n; ++i, q += 6) {
                put16(q, rkRun_.xf[i]);
                put32(q + 2, rkRun_.rk[i]);
            }
            put16(q, rkRun_.start + n - 1);
            out.Commit(size);
        }
        Touch(row, rkRun_.start);
        Touch(row, rkRun_.start + n - 1);
        rkRun_.count = 0;
    }

    void WriteBlank(TXLSCellOutput& out, int row, int column, std::uint16_t xf)
    {
        // A blank cell without a format says nothing.
        if (xf == 0)
            return;
        std::uint8_t* p = out.Reserve(10);
        put16(p, rid::BLANK);
        put16(p + 2, 6);
        put16(p + 4, row);
        put16(p + 6, column);
        put16(p + 8, xf);
        out.Commit(10);
        Touch(row, column);
    }

    void FlushBlank(TXLSCellOutput& out, int row)
    {
        if (blankRun_.count == 0)
            return;
        const int n = blankRun_.count;
        if (n == 1) {
            // WriteBlank drops the cell if it has no format. In a longer run such cells are
            // written, because the columns of a MULBLANK must follow one another without a gap.
            WriteBlank(out, row, blankRun_.start, blankRun_.xf[0]);
        } else {
            // Like MULRK but with 2 bytes a cell: three blanks take 16 bytes.
            const std::uint32_t size = 4 + 6 + 2 * n;
            std::uint8_t* p = out.Reserve(size);
            put16(p, rid::MULBLANK);
            put16(p + 2, size - 4);
            put16(p + 4, row);
            put16(p + 6, blankRun_.start);
            std::uint8_t* q = p + 8;
            for (int i = 0; i < n; ++i, q += 2)
                put16(q, blankRun_.xf[i]);
            put16(q, blankRun_.start + n - 1);
            out.Commit(size);
            Touch(row, blankRun_.start);
            Touch(row, blankRun_.start + n - 1);
        }
        blankRun_.count = 0;
    }

    // The caller must see to it that column follows directly on the run: only the first is stored,
    // the rest are counted on from it. WriteRowCells flushes at gaps and WriteCell at a change of
    // kind.
    static void Join(Run& run, int column, std::uint16_t xf, std::uint32_t rk = 0)
    {
        if (run.count == 0)
            run.start = column;
        run.xf[run.count] = xf;
        run.rk[run.count] = rk;
        ++run.count;
    }

    void WriteNumber(TXLSCellOutput& out, int row, int column, std::uint16_t xf, double value)
    {
        std::uint8_t* p = out.Reserve(18);
        put16(p, rid::NUMBER);
        put16(p + 2, 14);
        put16(p + 4, row);
        put16(p + 6, column);
        put16(p + 8, xf);
        putDouble(p + 10, value);
        out.Commit(18);
        Touch(row, column);
    }

    void WriteString(TXLSCellOutput& out, int row, int column, std::uint16_t xf, std::int32_t stringId)
    {
        if (version_ == 2) {
            // The cell carries only the text's position in the SST, which BuildWriteIndex fixed in
            // Prepare; the record size does not depend on the text.
            std::uint8_t* p = out.Reserve(14);
            put16(p, rid::LABELSST);
            put16(p + 2, 10);
            put16(p + 4, row);
            put16(p + 6, column);
            put16(p + 8, xf);
            put32(p + 10, static_cast<std::uint32_t>(sheet_.Strings().GetWriteIndex(stringId)));
            out.Commit(14);
        } else {
            // BIFF5 carries at most 255 characters in a cell.
            std::string s = WideToAnsi(NormalizeLineBreaks(sheet_.Strings().GetString(stringId)));
            if (s.size() > 255)
                s.resize(255);
            // Here the text decides the record's size: 4 bytes of header, 8 of row, column, format
            // and length, then the characters. Five characters make 17 bytes.
            const auto size = static_cast<std::uint32_t>(12 + s.size());
            std::uint8_t* p = out.Reserve(size);
            put16(p, rid::LABEL);
            put16(p + 2, size - 4);
            put16(p + 4, row);
            put16(p + 6, column);
            put16(p + 8, xf);
            put16(p + 10, static_cast<std::uint32_t>(s.size()));
            std::memcpy(p + 12, s.data(), s.size());
            out.Commit(size);
        }
        Touch(row, column);
    }

    void WriteBoolean(TXLSCellOutput& out, int row, int column, std::uint16_t xf, bool value)
    {
        std::uint8_t* p = out.Reserve(12);
        put16(p, rid::BOOLERR);
        put16(p + 2, 8);
        put16(p + 4, row);
        put16(p + 6, column);
        put16(p + 8, xf);
        p[10] = value ? 1 : 0;
        // 0 marks the byte before it as a boolean; 1 would make it an error code.
        p[11] = 0;
        out.Commit(12);
        Touch(row, column);
    }

    // A cell by its type, outside any run.
    void WriteSingle(TXLSCellOutput& out, int row, int column, const TXLSCellRef& cell)
    {
        const std::uint16_t xf = XFField(cell.XFIndex);
        switch (cell.CellType) {
        case cellBlank:
            WriteBlank(out, row, column, xf);
            break;
        case cellString:
            WriteString(out, row, column, xf, cell.StringIndex);
            break;
        case cellNumber:
        case cellDate:
            WriteNumber(out, row, column, xf, FileValue(cell, row, column));
            break;
        case cellBoolean:
            WriteBoolean(out, row, column, xf, cell.Value > 0);
            break;
        default:
            // Formula cells are written by the formula layer; until then nothing is written.
            break;
        }
    }

    // Writes the master, then blanks for the other cells of the area so that they carry a format
    // too, and last the range itself. Covered cells of later rows are written here as well;
    // WriteCell passes over them when their row comes.
    void WriteMergedArea(TXLSCellOutput& out, int row, int column, const TXLSCellRef& master,
                         const TXLSMergeArea& area)
    {
        WriteSingle(out, row, column, master);
        const std::uint16_t masterXF = XFField(master.XFIndex);
        const TXLSCellHeap& heap = sheet_.CellHeap();
        for (int r = row; r < row + area.MergeRows; ++r) {
            for (int c = column; c < column + area.MergeColumns; ++c) {
                if (r == row && c == column)
                    continue;
                const TXLSCellRef* cell = heap.GetCell(r, c);
                WriteBlank(out, r, c, cell ? XFField(cell->XFIndex) : masterXF);
            }
        }
        std::uint8_t* p = out.Reserve(14);
        put16(p, rid::MERGECELLS);
        put16(p + 2, 10);
        // One range in this record, as first row, last row, first column, last column: an area of
        // 2 rows and 3 columns at row 2, column 1 gives 2, 3, 1, 3.
        put16(p + 4, 1);
        put16(p + 6, row);
        put16(p + 8, row + area.MergeRows - 1);
        put16(p + 10, column);
        put16(p + 12, column + area.MergeColumns - 1);
        out.Commit(14);
    }

    // Sends a cell to the waiting run of its kind or writes it at once. At most one of the two
    // runs is filled at a time, because a branch flushes the other run before it adds to its own;
    // that keeps the row's cells in column order.
    void WriteCell(TXLSCellOutput& out, int row, int column, const TXLSCellRef& cell)
    {
        if (cell.Merged) {
            // A merged cell ends both runs, also when it is covered and writes nothing itself,
            // since the next column would no longer follow on.
            FlushRK(out, row);
            FlushBlank(out, row);
            const TXLSMergeArea* area = sheet_.CellHeap().MergeAreaOf(row, column);
            if (!area)
                return; // covered by its master
            if (area->MergeRows * area->MergeColumns > 1) {
                WriteMergedArea(out, row, column, cell, *area);
                return;
            }
            // A merged area of one cell is just that cell.
        }
        switch (cell.CellType) {
        case cellNumber: {
            FlushBlank(out, row);
            const double v = FileValue(cell, row, column);
            std::uint32_t rk;
            if (EncodeRK(v, rk)) {
                Join(rkRun_, column, XFField(cell.XFIndex), rk);
            } else {
                FlushRK(out, row);
                WriteNumber(out, row, column, XFField(cell.XFIndex), v);
            }
            break;
        }
        case cellBlank:
            FlushRK(out, row);
            Join(blankRun_, column, XFField(cell.XFIndex));
            break;
        default:
            FlushRK(out, row);
            FlushBlank(out, row);
            WriteSingle(out, row, column, cell);
            break;
        }
    }

    // Walks the row's span in the heap's two blocks of 128 columns. Columns 100 to 130 are read as
    // 100 to 127 from block 0 and 128 to 130 from block 1; a run may go on across that border. The
    // row must have cells, as -1 is no valid start.
    void WriteRowCells(TXLSCellOutput& out, int row, const TXLSRowInfo& info)
    {
        const TXLSCellHeap& heap = sheet_.CellHeap();
        const int first = info.FirstColumn;
        const int last = info.LastColumn;
        for (int half = first >> 7; half <= (last >> 7); ++half) {
            const TXLSCellHeap::Block* block = heap.GetBlock(row, half);
            if (!block) {
                FlushRK(out, row);
                FlushBlank(out, row);
                continue;
            }
            const int from = std::max(first, half << 7);
            const int to = std::min(last, (half << 7) + 127);
            for (int c = from; c <= to; ++c) {
                const TXLSCellRef& cell = block->cells[c & 127];
                if (!cell.Present) {
                    FlushRK(out, row);
                    FlushBlank(out, row);
                    continue;
                }
                WriteCell(out, row, c, cell);
            }
        }
        // The runs do not know their row, so they must be empty before the next one starts.
        FlushRK(out, row);
        FlushBlank(out, row);
    }

    // Produces the rows and cells in blocks of up to 32 rows: first the row records, then the
    // cells, then a DBCELL with their positions. It runs once to count and once to write and must
    // give the same number of bytes both times, so it resets its own state at the start.
    int CellPass(TXLSCellOutput& out)
    {
        TXLSRowInfoList& rows = sheet_.RowInfo();
        rows.ResetHighestLevel();
        written_ = false;
        index_ = TXLSDBCellIndex();
        rkRun_.count = blankRun_.count = 0;
        // Without rows the loop still runs once, for row 0, and writes a DBCELL for an empty
        // block.
        const int first = rows.Count() > 0 ? rows.FirstRow() : 0;
        const int last = rows.Count() > 0 ? rows.LastRow() : 0;
        TXLSDBCell block;
        for (int r = first; r <= last; ++r) {
            // Counted from the first row, not from 0: rows 10 to 50 form the blocks 10 to 41 and
            // 42 to 50.
            if ((r - first) % 32 == 0) {
                block.Reset(r, out.Size());
                const int end = std::min(r + 31, last);
                for (int rr = r; rr <= end; ++rr) {
                    if (rows.BuildRow(rr, out.Reserve(20)))
                        out.Commit(20);
                }
            }
            if (const TXLSRowInfo* info = rows.Get(r)) {
                block.AddRow(r, out.Size());
                if (info->FirstColumn >= 0)
                    WriteRowCells(out, r, *info);
            }
            if (r == last || (r - first) % 32 == 31) {
                block.SetPositions(r, out.Size());
                // out.Size() is now where the DBCELL will start, counted from the first cell byte;
                // the index's BuildRecord gets the absolute start separately. A block without
                // added rows stays out of the index, though its DBCELL is still written.
                if (block.RowCount() > 0)
                    index_.AddBlock(block.FirstRowWithCells(), block.LastRowWithCells(), out.Size());
                const std::uint32_t size = block.RecordSize();
                block.BuildRecord(out.Reserve(size));
                out.Commit(size);
            }
        }
        return 1;
    }

    std::unique_ptr<TXLSBlob> BuildBof() const
    {
        if (version_ == 1)
            return words(rid::BOF, {0x0500, 0x0010, 2412, 1993});
        auto r = record(rid::BOF, 16);
        r->AddWord(0x0600);
        r->AddWord(0x0010);
        r->AddWord(6319);
        r->AddWord(1997);
        r->AddDWord(0x000080C9);
        r->AddDWord(0x00000106);
        return finish(std::move(r));
    }

    // Sheet settings up to DIMENSIONS. It must run after Measure, which finds the rectangle of
    // written cells used at the end.
    void BuildListB()
    {
        const TXLSPageSetup& ps = sheet_.PageSetup();
        AddRecord(b_, words(rid::CALCMODE, {1}));
        AddRecord(b_, words(rid::CALCCOUNT, {100}));
        AddRecord(b_, words(rid::REFMODE, {1}));
        AddRecord(b_, words(rid::ITERATION, {0}));
        auto delta = record(rid::DELTA, 8);
        delta->AddDouble(0.001);
        AddRecord(b_, finish(std::move(delta)));
        AddRecord(b_, words(rid::SAVERECALC, {1}));
        sheet_.ColumnInfo().BuildColumnRecords(b_, version_);
        AddRecord(b_, sheet_.RowInfo().BuildDefaultRowHeight());
        if (version_ == 1) {
            const IXLSWorkSheets& sheets = owner_.workbook_.Worksheets();
            // One more than the sheets, for the closing entry added after the loop: three sheets
            // give 4 entries.
            AddRecord(b_, words(rid::EXTERNCOUNT, {static_cast<std::uint16_t>(sheets.Count() + 1)}));
            for (int i = 1; i <= sheets.Count(); ++i) {
                IXLSWorksheet* other = sheets.Item(i);
                auto r = record(rid::EXTERNSHEET);
                if (other == &sheet_) {
                    r->AddByte(1);
                    r->AddByte(2);
                } else {
                    const std::string name = shortAnsi(other->Name());
                    r->AddByte(static_cast<std::uint8_t>(name.size()));
                    r->AddByte(3);
                    r->AddAnsiString(name);
                }
                AddRecord(b_, finish(std::move(r)));
            }
            auto self = record(rid::EXTERNSHEET, 2);
            self->AddByte(1);
            self->AddByte(4);
            AddRecord(b_, finish(std::move(self)));
        }
        AddRecord(b_, words(rid::PRINTHEADERS, {ps.printHeadings}));
        AddRecord(b_, words(rid::PRINTGRIDLINES, {ps.printGridlines}));
        // The opposite of the lowest bit of printGridlines: 0 gives 1 and 1 gives 0.
        AddRecord(b_, words(rid::GRIDSET, {static_cast<std::uint16_t>((ps.printGridlines & 0x7F) ^ 1)}));
        const std::uint16_t rowLevel = sheet_.RowInfo().HighestLevel();
        const std::uint16_t columnLevel = sheet_.ColumnInfo().HighestLevel();
        // Gutter sizes and level counts: two row levels give 58 and 3, no levels give 0 and 0.
        AddRecord(b_, words(rid::GUTS, {static_cast<std::uint16_t>(rowLevel * 29),
                                        static_cast<std::uint16_t>(columnLevel * 29),
                                        static_cast<std::uint16_t>(rowLevel ? rowLevel + 1 : 0),
                                        static_cast<std::uint16_t>(columnLevel ? columnLevel + 1 : 0)}));
        const TXLSOutline outline = sheet_.OutlineIfAny() ? *sheet_.OutlineIfAny() : TXLSOutline{};
        std::uint16_t wsbool = 0x0401;
        if (outline.summaryRowsBelow)
            wsbool |= 0x0040;
        if (outline.summaryColumnsRight)
            wsbool |= 0x0080;
        if (ps.fitMode)
            wsbool |= 0x0100;
        AddRecord(b_, words(rid::WSBOOL, {wsbool}));
        // The last number is the far end of a break line: column 255 for a horizontal break, row
        // 65535 for a vertical one.
        AddBreaks(rid::HORIZONTALPAGEBREAKS, sheet_.HPageBreaks(), 255);
        AddBreaks(rid::VERTICALPAGEBREAKS, sheet_.VPageBreaks(), 65535);
        auto setup = record(rid::SETUP, 34);
        std::uint16_t options = 0;
        if (ps.portrait)
            options |= 0x0002;
        if (ps.blackAndWhite)
            options |= 0x0008;
        if (ps.draft)
            options |= 0x0010;
        if (ps.printNotes)
            options |= 0x0020;
        for (std::uint16_t w : {ps.paperSize, ps.scale, std::uint16_t{1}, ps.fitToPagesWide, ps.fitToPagesTall,
                                options, std::uint16_t{600}, std::uint16_t{600}})
            setup->AddWord(w);
        setup->AddDouble(ps.headerMargin);
        setup->AddDouble(ps.footerMargin);
        setup->AddWord(1);
        AddRecord(b_, finish(std::move(setup)));
        const TXLSProtect& protection = sheet_.Protection();
        if (protection.IsProtected()) {
            AddRecord(b_, words(rid::PROTECT, {1}));
            AddRecord(b_, words(rid::SCENPROTECT, {1}));
            // With bit 0 of the options set, the objects stay unlocked.
            AddRecord(b_, words(rid::OBJPROTECT, {static_cast<std::uint16_t>((protection.Options() & 1) ? 0 : 1)}));
            AddRecord(b_, words(rid::PASSWORD, {protection.PasswordVerifier()}));
        }
        auto dimensions = record(rid::DIMENSIONS, 14);
        // The ends are one past the last cell: cells in rows 2 to 9 and columns 1 to 4 give 2, 10,
        // 1, 5. A sheet with nothing written gets no rows and columns 0 to 256.
        const std::uint32_t r1 = written_ ? firstRow_ : 0;
        const std::uint32_t r2 = written_ ? lastRow_ + 1 : 0;
        const std::uint16_t c1 = written_ ? static_cast<std::uint16_t>(firstColumn_) : 0;
        const std::uint16_t c2 = written_ ? static_cast<std::uint16_t>(lastColumn_ + 1) : 256;
        if (version_ == 1) {
            dimensions->AddWord(static_cast<std::uint16_t>(r1));
            // A last row of 65535 gives 65536, which does not fit into 16 bits, so it is held at
            // 0xFFFF.
            dimensions->AddWord(static_cast<std::uint16_t>(std::min<std::uint32_t>(r2, 0xFFFF)));
        } else {
            dimensions->AddDWord(r1);
            dimensions->AddDWord(r2);
        }
        dimensions->AddWord(c1);
        dimensions->AddWord(c2);
        dimensions->AddWord(0);
        AddRecord(b_, finish(std::move(dimensions)));
    }

    // Writes nothing for an empty list. BIFF8 adds the extent of each break, from 0 to end; BIFF5
    // gets the position only.
    void AddBreaks(std::uint16_t id, const std::vector<int>& breaks, std::uint16_t end)
    {
        if (breaks.empty())
            return;
        auto r = record(id);
        r->AddWord(static_cast<std::uint16_t>(breaks.size()));
        for (int b : breaks) {
            r->AddWord(static_cast<std::uint16_t>(b));
            if (version_ == 2) {
                r->AddWord(0);
                r->AddWord(end);
            }
        }
        AddRecord(b_, finish(std::move(r)));
    }

    // Margins, header and footer, view and selection, up to the closing EOF. BuildPane must come
    // before the selection, since it decides the pane the selection is stored for.
    void BuildListE()
    {
        const TXLSPageSetup& ps = sheet_.PageSetup();
        for (auto [id, margin] : {std::pair{rid::BOTTOMMARGIN, ps.bottomMargin}, std::pair{rid::TOPMARGIN, ps.topMargin},
                                  std::pair{rid::RIGHTMARGIN, ps.rightMargin}, std::pair{rid::LEFTMARGIN, ps.leftMargin}}) {
            auto r = record(id, 8);
            r->AddDouble(margin);
            AddRecord(e_, finish(std::move(r)));
        }
        AddRecord(e_, words(rid::VCENTER, {ps.centerVertically}));
        AddRecord(e_, words(rid::HCENTER, {ps.centerHorizontally}));
        // Joins the three parts with their position codes and leaves out empty ones: left A and
        // right B give &LA&RB.
        auto headerText = [](const std::u16string& l, const std::u16string& c, const std::u16string& r) {
            std::u16string t;
            if (!l.empty())
                t += u"&L" + l;
            if (!c.empty())
                t += u"&C" + c;
            if (!r.empty())
                t += u"&R" + r;
            return t;
        };
        auto footer = record(rid::FOOTER);
        addText(*footer, headerText(ps.leftFooter, ps.centerFooter, ps.rightFooter), version_);
        AddRecord(e_, finish(std::move(footer)));
        auto header = record(rid::HEADER);
        addText(*header, headerText(ps.leftHeader, ps.centerHeader, ps.rightHeader), version_);
        AddRecord(e_, finish(std::move(header)));
        AddRecord(e_, BuildWindow2());
        // Zoom is stored as a fraction, 75 as 75/100; at 100 the record is left out.
        if (sheet_.Zoom() != 100)
            AddRecord(e_, words(rid::SCL, {sheet_.Zoom(), 100}));
        if (sheet_.Panes())
            AddRecord(e_, BuildPane());
        auto selection = record(rid::SELECTION, 15);
        // The range runs from low to high, while the active cell keeps the corner where the
        // selection began: from row 9 to row 4 gives active row 9 and range 4 to 9.
        const int r1 = std::min(sheet_.SelectionFirstRow(), sheet_.SelectionLastRow());
        const int r2 = std::max(sheet_.SelectionFirstRow(), sheet_.SelectionLastRow());
        const int c1 = std::min(sheet_.SelectionFirstColumn(), sheet_.SelectionLastColumn());
        const int c2 = std::max(sheet_.SelectionFirstColumn(), sheet_.SelectionLastColumn());
        selection->AddByte(static_cast<std::uint8_t>(sheet_.SelectionPane()));
        selection->AddWord(static_cast<std::uint16_t>(sheet_.SelectionFirstRow()));
        selection->AddWord(static_cast<std::uint16_t>(sheet_.SelectionFirstColumn()));
        selection->AddWord(0);
        selection->AddWord(1);
        selection->AddWord(static_cast<std::uint16_t>(r1));
        selection->AddWord(static_cast<std::uint16_t>(r2));
        selection->AddByte(static_cast<std::uint8_t>(c1));
        selection->AddByte(static_cast<std::uint8_t>(c2));
        AddRecord(e_, finish(std::move(selection)));
        AddRecord(e_, sheet_.ColumnInfo().BuildStandardWidth());
        const TXLSProtect& protection = sheet_.Protection();
        if (version_ == 2 && protection.IsProtected()) {
            auto feat = record(rid::FEATHEADR, 23);
            feat->AddWord(0x0867);
            feat->AddDWord(0);
            feat->AddDWord(0);
            feat->AddByte(0);
            feat->AddByte(0);
            feat->AddWord(2);
            feat->AddByte(1);
            feat->AddDWord(0xFFFFFFFF);
            feat->AddWord(protection.Options());
            feat->AddWord(0);
            AddRecord(e_, finish(std::move(feat)));
        }
        AddRecord(e_, words(rid::EOF_, {}));
    }

    std::unique_ptr<TXLSBlob> BuildWindow2() const
    {
        std::uint16_t options = 0x0004 | 0x0020 | 0x0080;
        if (sheet_.DisplayGridlines())
            options |= 0x0002;
        if (sheet_.Panes() && sheet_.Frozen())
            options |= 0x0008;
        if (sheet_.DisplayZeros())
            options |= 0x0010;
        if (sheet_.RightToLeft())
            options |= 0x0040;
        if (sheet_.Selected())
            options |= 0x0200;
        if (sheet_.Visible() == 0)
            options |= 0x0400;
        std::uint16_t top = sheet_.TopRow();
        if (top != 0) {
            // If the rows above the wanted top are hidden, the view starts at the first one that
            // shows: top 3 with 5 hidden rows in front becomes 5. Top 0 stays as it is.
            const int hidden = sheet_.RowInfo().LeadingHiddenRows();
            if (hidden >= top)
                top = static_cast<std::uint16_t>(hidden);
        }
        std::uint16_t left = sheet_.LeftColumn();
        if (left != 0) {
            const int hidden = sheet_.ColumnInfo().LeadingHiddenColumns();
            if (hidden >= left)
                left = static_cast<std::uint16_t>(hidden);
        }
        auto r = record(rid::WINDOW2, 18);
        r->AddWord(options);
        r->AddWord(top);
        r->AddWord(left);
        if (version_ == 2) {
            r->AddWord(64);
            r->AddWord(0);
            r->AddWord(0);
            r->AddWord(0);
            r->AddDWord(0);
        } else {
            r->AddDWord(0);
        }
        return finish(std::move(r));
    }

    // Also changes the sheet: it stores the active pane, which the SELECTION record reads next.
    std::unique_ptr<TXLSBlob> BuildPane()
    {
        const TXLSPanes& panes = *sheet_.Panes();
        long x, y, top, left;
        // Frozen panes count rows and columns, so two frozen rows give y = 2 and, unless a first
        // row is set, the lower part starts at row 2.
        if (sheet_.Frozen()) {
            x = std::lround(panes.horizontal);
            y = std::lround(panes.vertical);
            top = panes.firstRow >= 0 ? panes.firstRow : y;
            left = panes.firstColumn >= 0 ? panes.firstColumn : x;
        } else {
            x = y = 0;
            if (panes.horizontal > 0 || panes.vertical > 0) {
                // A free split is a distance, converted here into the record's units: a vertical
                // size of 30 gives 30 * 20 + 255 = 855.
                x = std::lround(panes.horizontal * 113.879 + 390);
                y = std::lround(panes.vertical * 20 + 255);
            }
            top = panes.firstRow >= 0 ? panes.firstRow : 0;
            left = panes.firstColumn >= 0 ? panes.firstColumn : 0;
        }
        // A split in both directions gives 0, in x only 1, in y only 2, in neither 3.
        const std::int16_t active = x && y ? 0 : (x ? 1 : (y ? 2 : 3));
        sheet_.SetSelectionPane(active);
        return words(rid::PANE, {static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y),
                                 static_cast<std::uint16_t>(top), static_cast<std::uint16_t>(left),
                                 static_cast<std::uint16_t>(active)});
    }

    TXLSWorkbookWriter& owner_;
    IXLSWorksheet& sheet_;
    int version_;
    TXLSBlobList a_, b_, d_, e_;
    std::uint32_t cellsSize_ = 0;
    std::uint32_t offset_ = 0;
    TXLSDBCellIndex index_;
    Run rkRun_, blankRun_;
    bool written_ = false;
    int firstRow_ = 0, lastRow_ = 0, firstColumn_ = 0, lastColumn_ = 0;
};

// ---------------------------------------------------------------------------------------------

TXLSWorkbookWriter::TXLSWorkbookWriter(TXLSWorkbook& workbook, int version)
    : workbook_(workbook), limits_(TXLSBiffLimits::For(version))
{
}

TXLSWorkbookWriter::~TXLSWorkbookWriter() = default;

// Gathers what the passes need: a writer for each sheet, the format table, the string indexes. It
// adds to sheets_ without clearing it, so a writer object serves one run. A workbook without
// sheets gets one, which changes the workbook.
int TXLSWorkbookWriter::Prepare()
{
    IXLSWorkSheets& sheets = workbook_.Worksheets();
    if (sheets.Count() == 0 && !sheets.Add())
        return -1;
    date1904_ = workbook_.GetDate1904();
    selectedCount_ = 0;
    for (int i = 1; i <= sheets.Count(); ++i) {
        IXLSWorksheet* sheet = sheets.Item(i);
        if (sheet->Selected())
            ++selectedCount_;
        sheets_.push_back(std::make_unique<SheetWriter>(*this, *sheet));
    }
    TXLSXFList& xfs = workbook_.XFList();
    xfs.BuildIndexMaps();
    const std::int32_t end = xfs.FirstIndex() + xfs.Count();
    xfFields_.assign(static_cast<std::size_t>(std::max(end, 0)), 0);
    xfIsDate_.assign(xfFields_.size(), 0);
    for (std::int32_t xf = 1; xf < end; ++xf) {
        xfFields_[xf] = static_cast<std::uint16_t>(xfs.FileIndex(xf));
        if (date1904_)
            xfIsDate_[xf] = xfs.IsDateTimeXF(xf) ? 1 : 0;
    }
    if (limits_.version == 2) {
        // BIFF5 cells carry their own text, so only BIFF8 needs the string table numbered.
        workbook_.Strings().SetMaxRecordData(limits_.maxData);
        workbook_.Strings().BuildWriteIndex();
    }
    return 1;
}

// Fills the globals in two lists. The BOUNDSHEET records belong between them but need offsets not
// yet known, so WriteAll appends them to first_ later, while second_ holds what must follow them.
int TXLSWorkbookWriter::BuildGlobals()
{
    const int version = limits_.version;
    const IXLSWorkSheets& sheets = workbook_.Worksheets();
    auto add = [this](TXLSBlobList& list, std::unique_ptr<TXLSBlob> r) { AddRecord(list, std::move(r), limits_.maxData); };

    if (version == 1) {
        add(first_, words(rid::BOF, {0x0500, 0x0005, 0x096C, 0x07C9}));
    } else {
        auto bof = record(rid::BOF, 16);
        bof->AddWord(0x0600);
        bof->AddWord(0x0005);
        bof->AddWord(0x18AF);
        bof->AddWord(0x07CD);
        bof->AddDWord(0x80C9);
        bof->AddDWord(0x106);
        add(first_, finish(std::move(bof)));
    }
    // BIFF8 text is UTF-16, code page 1200; BIFF5 text is in the workbook's own code page.
    add(first_, words(rid::CODEPAGE, {version == 1 ? workbook_.CodePage() : std::uint16_t{1200}}));
    if (version == 2)
        add(first_, words(rid::DSF, {0}));
    if (version == 1) {
        add(first_, words(rid::EXTERNCOUNT, {static_cast<std::uint16_t>(sheets.Count() + 1)}));
        for (int i = 1; i <= sheets.Count(); ++i) {
            const std::string name = shortAnsi(sheets.Item(i)->Name());
            auto r = record(rid::EXTERNSHEET);
            r->AddByte(static_cast<std::uint8_t>(name.size()));
            r->AddByte(3);
            r->AddAnsiString(name);
            add(first_, finish(std::move(r)));
        }
        auto self = record(rid::EXTERNSHEET, 2);
        self->AddByte(1);
        self->AddByte(4);
        add(first_, finish(std::move(self)));
    }
    IXLSWorksheet* active = sheets.ActiveSheet();
    // The sheet's index counts from 1, the tab from 0; with no active sheet the first tab is used.
    const std::uint16_t activeTab = active && active->Index() > 0 ? active->Index() - 1 : 0;
    add(first_, words(rid::WINDOW1, {0, 0, 9660, 5490, 0x0038, activeTab, workbook_.FirstVisibleTab(),
                                     selectedCount_, 600}));
    add(first_, words(rid::BACKUP, {0}));
    add(first_, words(rid::DATEMODE, {static_cast<std::uint16_t>(workbook_.GetDate1904() ? 1 : 0)}));
    add(first_, words(rid::PRECISION, {1}));
    add(first_, words(rid::REFMODE, {static_cast<std::uint16_t>(workbook_.GetRefModeA1())}));
    if (version == 2)
        add(first_, words(rid::FNGROUPCOUNT, {14}));
    if (workbook_.GetProtected()) {
        add(first_, words(rid::PROTECT, {1}));
        add(first_, words(rid::PASSWORD, {workbook_.Protection().PasswordVerifier()}));
    }
    add(first_, words(rid::BOOKBOOL, {0}));

    TXLSXFList& xfs = workbook_.XFList();
    for (std::int32_t p = 0; p < xfs.Fonts().WrittenCount(); ++p)
        add(first_, xfs.Fonts().WriteRecord(p, version));
    for (std::int32_t i = 0; i < xfs.NumFormats().Count(); ++i) {
        if (auto r = xfs.NumFormats().WriteRecord(i, version))
            add(first_, std::move(r));
    }
    for (std::int32_t p = 0; p < xfs.WrittenCount(); ++p)
        add(first_, xfs.WriteRecord(p, version));
    for (std::int32_t p = 0; p < xfs.Styles().Count(); ++p) {
        if (auto r = xfs.Styles().WriteRecord(p, version))
            add(first_, std::move(r));
    }
    // 2 bytes of count and 56 colours of 4 bytes make 226; the file palette begins at entry 8. The
    // mask clears the top byte.
    auto palette = record(rid::PALETTE, 226);
    palette->AddWord(56);
    for (int entry = 8; entry < 64; ++entry)
        palette->AddDWord(workbook_.Palette().Entry(entry) & 0xFFFFFF);
    add(first_, finish(std::move(palette)));
    if (version == 2) {
        add(first_, words(rid::COUNTRY, {1, 1}));
        auto recalc = record(rid::RECALCID, 8);
        recalc->AddDWord(0x1C1);
        recalc->AddDWord(0xFFFFFF);
        add(first_, finish(std::move(recalc)));
        if (workbook_.Strings().DistinctStrings() > 0) {
            // first_ is the start of the stream, so its length so far is the absolute position of
            // the SST, from which the EXTSST positions are reckoned. Nothing may be put in front
            // later; the BOUNDSHEET records are appended behind it.
            const int r = workbook_.Strings().WriteRecords(first_, static_cast<std::uint32_t>(first_.Total()));
            if (r != 1)
                return r;
        }
        // The own workbook as the one supporting book; no 3-D references yet.
        add(second_, words(rid::SUPBOOK, {static_cast<std::uint16_t>(sheets.Count()), 0x0401}));
        add(second_, words(rid::EXTERNSHEET, {0}));
    }
    add(second_, words(rid::EOF_, {}));
    return 1;
}

int TXLSWorkbookWriter::WriteAll(TXLSWriteStream& stream)
{
    int r = Prepare();
    if (r != 1)
        return r;
    for (auto& sheet : sheets_) {
        r = sheet->Measure();
        if (r != 1)
            return r;
    }
    r = BuildGlobals();
    if (r != 1)
        return r;
    // Sheets follow the globals and the BOUNDSHEET records still to be appended.
    std::uint64_t position = static_cast<std::uint64_t>(first_.Total()) + second_.Total();
    for (auto& sheet : sheets_) {
        const std::size_t nameLength = limits_.version == 1 ? shortAnsi(sheet->Sheet().Name()).size()
                                                             : sheet->Sheet().Name().size();
        // Must equal the size of the records built below, or the sheet offsets are wrong. Sheet1
        // takes 11 + 6 = 17 bytes in BIFF5 and 12 + 2 * 6 = 24 in BIFF8, header included.
        position += limits_.version == 1 ? 11 + nameLength : 12 + 2 * nameLength;
    }
    for (auto& sheet : sheets_) {
        // Checked before the cast to 32 bits; the stream is limited to 2 GiB, and nothing has been
        // written yet when this fails.
        if (position > 0x7FFFFFFF)
            return -1;
        sheet->BuildLists(static_cast<std::uint32_t>(position));
        position += sheet->TotalSize();
    }
    if (position > 0x7FFFFFFF)
        return -1;
    // From here on it is the planned length of the whole stream, against which WriteBiff checks
    // the bytes written.
    streamPosition_ = static_cast<std::uint32_t>(position);
    for (auto& sheet : sheets_) {
        IXLSWorksheet& s = sheet->Sheet();
        auto bs = record(rid::BOUNDSHEET);
        bs->AddDWord(sheet->Offset());
        bs->AddByte(s.Visible());
        bs->AddByte(0);
        if (limits_.version == 1) {
            const std::string name = shortAnsi(s.Name());
            bs->AddByte(static_cast<std::uint8_t>(name.size()));
            bs->AddAnsiString(name);
        } else {
            bs->AddByte(static_cast<std::uint8_t>(s.Name().size()));
            bs->AddByte(1);
            bs->AddWideString(s.Name());
        }
        AddRecord(first_, finish(std::move(bs)), limits_.maxData);
    }
    // The first bytes go out here; failures above leave the stream untouched.
    r = first_.WriteToStream(stream);
    if (r == 1)
        r = second_.WriteToStream(stream);
    for (auto& sheet : sheets_) {
        if (r != 1)
            break;
        r = sheet->Write(stream);
    }
    return r;
}

int TXLSWorkbookWriter::WriteBiff(TXLSWriteStream& stream)
{
    return WriteAll(stream);
}

int TXLSWorkbookWriter::WriteBiff(xls::cfb::Storage& root)
{
    xls::cfb::Stream stream;
    if (root.createStream(limits_.streamName, stream) != 1)
        return -1;
    CfbWriteStream out(stream);
    int r = WriteAll(out);
    // Compared before the padding, which would raise Written() past the plan.
    if (r == 1 && out.Written() != streamPosition_)
        r = -1;
    if (r == 1) {
        // Zeros up to the next multiple of 512: 1000 bytes get 24, and the outer remainder makes
        // 1024 get 0 instead of 512.
        const std::uint64_t pad = (512 - out.Written() % 512) % 512;
        if (pad) {
            const std::vector<std::uint8_t> zeros(pad, 0);
            if (out.Write(zeros.data(), static_cast<std::uint32_t>(pad)) != pad)
                r = -1;
        }
    }
    // Reached after a failed write too, so the stream is let go in both cases.
    stream.release();
    return r;
}
