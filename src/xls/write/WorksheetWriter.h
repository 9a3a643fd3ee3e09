#pragma once

#include "xls/core/BiffVersion.h"
#include "xls/core/BiffWrite.h"
#include "xls/core/XLSBlob.h"
#include "xls/core/XLSResult.h"
#include "xls/model/Cells.h"
#include "xls/records/DBCell.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class IXLSWorksheet;
class TXLSWorkbook;
struct TXLSCompiledFormula;
struct TXLSRowInfo;

// Limits of one BIFF version.
struct TXLSBiffLimits {
    BiffVersion version;
    std::uint16_t maxData; // largest record body
    std::uint16_t bofVersion;
    const char16_t* streamName;
    std::uint16_t lastRow; // in built-in names
    static TXLSBiffLimits For(BiffVersion version);
};

// What the sheets of one write share.
struct TXLSWriteContext {
    TXLSWorkbook* workbook = nullptr;
    TXLSBiffLimits limits = TXLSBiffLimits::For(BiffVersion::Biff8);
    bool date1904 = false;
    // Per XF index: the XF number in the file, and whether its number format shows a date.
    std::vector<std::uint16_t> xfFields;
    std::vector<std::uint8_t> xfIsDate;
    // BIFF5: the sheet names in the code page by position - 1, made unique where characters the
    // code page cannot hold became the same '?'.
    std::vector<std::string> ansiNames;

    // Builds the tables above; the XF list's index maps must be built.
    void Prepare(TXLSWorkbook& book, BiffVersion version);
    std::uint16_t XFField(std::int32_t xf) const
    {
        if (xf <= 0)
            return 0;
        return static_cast<std::size_t>(xf) < xfFields.size() ? xfFields[xf] : XFFieldOutside(xf);
    }
    bool IsDateXF(std::int32_t xf) const;
    // BIFF5: EXTERNCOUNT and the EXTERNSHEET list of every sub-stream (each sheet, the own
    // workbook, then the add-in with its function names).
    void AddBiff5ExternSheets(TXLSBlobList& list) const;
    // Appends a record within the version's largest body (AddSplitRecord).
    void AddRecord(TXLSBlobList& list, std::unique_ptr<TXLSBlob> record) const;
    // BIFF8: the string id of a text a cell writes without holding it (the value of a formula
    // written as a constant), added to the shared strings for this write.
    std::int32_t ValueTextId(const std::u16string& text) const;
    // Gives back the references of the value texts.
    void ReleaseValueTexts();
    // BIFF8: the LABELSST records of each string id, counted by the measuring pass, so that the
    // shared strings hold the texts written and no other.
    void CountStringUse(std::int32_t id) const
    {
        if (id < 1)
            return;
        if (static_cast<std::size_t>(id) >= stringUses_.size())
            stringUses_.resize(static_cast<std::size_t>(id) + 1, 0);
        ++stringUses_[static_cast<std::size_t>(id)];
    }
    const std::vector<std::uint32_t>& StringUses() const { return stringUses_; }

private:
    std::uint16_t XFFieldOutside(std::int32_t xf) const;

    mutable std::map<std::u16string, std::int32_t> valueTexts_;
    mutable std::vector<std::uint32_t> stringUses_;
};

// Where the cell records of a sheet go: counted only, or written through to a stream.
class TXLSCellOutput {
public:
    virtual ~TXLSCellOutput() = default;
    // Room for count bytes (count <= bufferSize); Commit makes them part of the output.
    std::uint8_t* Reserve(std::uint32_t count)
    {
        if (fill_ + count > buffer_.size())
            Drain();
        return buffer_.data() + fill_;
    }
    void Commit(std::uint32_t count)
    {
        fill_ += count;
        size_ += count;
    }
    // An output that only counts: records of a size known beforehand may be counted with Skip
    // instead of being built.
    bool Counting() const { return counting_; }
    void Skip(std::uint32_t count) { size_ += count; }
    std::uint32_t Size() const { return size_; }
    int Finish()
    {
        Drain();
        return result_;
    }

    static constexpr std::uint32_t bufferSize = 64 * 1024;

protected:
    explicit TXLSCellOutput(bool counting) : buffer_(bufferSize), counting_(counting) {}
    virtual int Flush(const std::uint8_t* data, std::uint32_t count) = 0;

private:
    void Drain()
    {
        if (fill_ && result_ == xlsOK)
            result_ = Flush(buffer_.data(), fill_);
        fill_ = 0;
    }

    std::vector<std::uint8_t> buffer_;
    bool counting_;
    std::uint32_t fill_ = 0;
    std::uint32_t size_ = 0;
    int result_ = xlsOK;
};

// One worksheet's records: lists A (BOF, INDEX), B (settings, columns, DIMENSIONS), C (rows and
// cells: counted first, streamed when written, never held whole), D (drawing) and E (view, EOF).
class TXLSSheetWriter {
public:
    TXLSSheetWriter(const TXLSWriteContext& context, IXLSWorksheet& sheet);

    // Counts list C and learns what lists A and B need of it.
    int Measure();
    // Builds lists A, B, D, E for a sheet whose BOF lies at offset in the stream.
    int BuildLists(std::uint32_t offset);
    std::uint32_t TotalSize() const;
    std::uint32_t Offset() const { return offset_; }
    IXLSWorksheet& Sheet() const { return sheet_; }
    // Writes all lists, list C straight from the cell store.
    int Write(TXLSWriteStream& stream);
    // A chart sheet whose chart was read in the version written: its records are the sheet.
    bool WritesChart() const;
    // What the sheet leaves out of the file: records of lists A, B, D and E too long for the
    // version that could not go on in CONTINUE records, formula cells written as their values and
    // cell texts cut (counted by Measure).
    TXLSLeftOut LeftOut() const;

private:
    struct Run {
        int start = -1;
        int count = 0;
        std::uint16_t xf[256];
        std::uint32_t rk[256];
    };

    // The value a number or date cell carries in the file (1904 date system shift).
    double FileValue(const TXLSCellRef& cell, int row, int column) const;
    // Takes columns first..last of a row into the written area and into the row's columns.
    void Touch(int row, int first, int last)
    {
        firstRow_ = std::min(firstRow_, row);
        lastRow_ = std::max(lastRow_, row);
        firstColumn_ = std::min(firstColumn_, first);
        lastColumn_ = std::max(lastColumn_, last);
        const auto at = static_cast<std::size_t>(row - rowColumnsBase_);
        if (at < rowColumns_.size()) {
            std::uint32_t& span = rowColumns_[at];
            const std::uint32_t end = static_cast<std::uint32_t>(last) + 1;
            span = span == 0 ? static_cast<std::uint32_t>(first) | end << 16
                             : std::min(span & 0xFFFF, static_cast<std::uint32_t>(first)) |
                                   std::max(span >> 16, end) << 16;
        }
    }
    void Touch(int row, int column) { Touch(row, column, column); }
    // The runs collected, written as their records.
    void FlushRK(TXLSCellOutput& out, int row)
    {
        if (rkRun_.count > 0)
            WriteRKRun(out, row);
    }
    void FlushBlank(TXLSCellOutput& out, int row)
    {
        if (blankRun_.count > 0)
            WriteBlankRun(out, row);
    }
    void WriteRKRun(TXLSCellOutput& out, int row);
    void WriteBlankRun(TXLSCellOutput& out, int row);
    static void Join(Run& run, int column, std::uint16_t xf, std::uint32_t rk = 0);
    void WriteBlank(TXLSCellOutput& out, int row, int column, std::uint16_t xf);
    void WriteNumber(TXLSCellOutput& out, int row, int column, std::uint16_t xf, double value);
    void WriteString(TXLSCellOutput& out, int row, int column, std::uint16_t xf, std::int32_t stringId);
    void WriteLabel(TXLSCellOutput& out, int row, int column, std::uint16_t xf, const std::u16string& text);
    // BOOLERR: a boolean (kind 0, value 0 or 1) or an error value (kind 1, value its code).
    void WriteBoolErr(TXLSCellOutput& out, int row, int column, std::uint16_t xf, std::uint8_t value,
                      std::uint8_t kind);
    // The value of a formula cell for the file, and the code of its calculation.
    int FormulaValue(TXLSCompiledFormula& formula, int row, int column, Variant& value);
    bool FormulaTokens(const TXLSCompiledFormula& formula, int row, int column, std::vector<std::uint8_t>& tokens,
                       std::vector<std::uint8_t>& follow, std::uint16_t& followId);
    void WriteFormula(TXLSCellOutput& out, int row, int column, const TXLSCellRef& cell, std::uint16_t xf);
    void WriteConstant(TXLSCellOutput& out, int row, int column, std::uint16_t xf, const Variant& value);
    void WriteStringRecord(TXLSCellOutput& out, const std::u16string& text);
    void WriteNumOrError(TXLSCellOutput& out, int row, int column, std::uint16_t xf, double value);
    // A cell by its type, outside any run.
    void WriteSingle(TXLSCellOutput& out, int row, int column, const TXLSCellRef& cell);
    void WriteMergedArea(TXLSCellOutput& out, int row, int column, const TXLSCellRef& master,
                         const TXLSMergeArea& area);
    // A merged cell: its master writes the area, the others nothing; false for an area of one
    // cell, which is written as that cell.
    bool WriteMergedCell(TXLSCellOutput& out, int row, int column, const TXLSCellRef& cell);
    void WriteCell(TXLSCellOutput& out, int row, int column, const TXLSCellRef& cell);
    void WriteRowCells(TXLSCellOutput& out, int row, const TXLSRowInfo& info);
    int CellPass(TXLSCellOutput& out);
    void AddRowsOfMergedAreas();

    std::unique_ptr<TXLSBlob> BuildBof() const;
    void BuildListB();
    void AddBreaks(std::uint16_t id, const std::vector<int>& breaks, std::uint16_t end);
    void BuildListE();
    std::unique_ptr<TXLSBlob> BuildWindow2() const;
    std::unique_ptr<TXLSBlob> BuildPane();

    const TXLSWriteContext& context_;
    IXLSWorksheet& sheet_;
    BiffVersion version_;
    TXLSBlobList a_, b_, d_, e_;
    std::uint32_t cellsSize_ = 0;
    std::uint32_t offset_ = 0;
    TXLSDBCellIndex index_;
    Run rkRun_, blankRun_;
    // The written area, empty while lastRow_ is -1.
    int firstRow_ = 0, lastRow_ = -1, firstColumn_ = 0, lastColumn_ = -1;
    // Per row from rowColumnsBase_ on, the columns its cell records take (ROW records): first in
    // the low 16 bits, one past the last in the high 16 bits; learnt by the measuring pass.
    std::vector<std::uint32_t> rowColumns_;
    int rowColumnsBase_ = 0;
    // Formula cells written as their values and cell texts cut, counted by the measuring pass.
    int formulasAsValues_ = 0;
    int textsCut_ = 0;
};
