/*
 * Turns one worksheet into the records of its BIFF5 or BIFF8 substream: lists A and B, the cell
 * table, then lists D and E. The caller needs Measure, BuildLists and Write in that order. Measure
 * sends the cells through a counting output and learns their size, the used range and the block
 * positions; BuildLists puts these into the records that precede the cells; Write sends the cells
 * through the same code again, now to the stream. Both passes must therefore come to the same
 * size. TXLSWriteContext, filled by Prepare beforehand, supplies the limits, format numbers and
 * text ids that the writer looks up.
 */
#include "xls/write/WorksheetWriter.h"

#include "xls/calc/CalcValues.h"
#include "xls/calc/Calculator.h"
#include "xls/core/BiffWrite.h"
#include "xls/core/RecordIds.h"
#include "xls/drawing/Chart.h"
#include "xls/drawing/SheetDrawing.h"
#include "xls/formula/FormulaBook.h"
#include "xls/model/SheetParts.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"
#include "xls/records/RK.h"
#include "xls/records/SST.h"
#include "xls/records/XF.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

// The values fill the struct by position, so their order must follow its fields. A version other
// than Biff5 gets the BIFF8 set.
TXLSBiffLimits TXLSBiffLimits::For(BiffVersion version)
{
    if (version == BiffVersion::Biff5)
        return {BiffVersion::Biff5, biff5MaxRecordData, 0x0500, u"Book", BiffLastRow(BiffVersion::Biff5)};
    return {BiffVersion::Biff8, biff8MaxRecordData, 0x0600, u"Workbook", BiffLastRow(BiffVersion::Biff8)};
}

// Fills two tables indexed by XF, so that looking up a format in the cell passes need not go back
// to the format list. It must run before a sheet writer is constructed, which takes version and
// record limit from here.
void TXLSWriteContext::Prepare(TXLSWorkbook& book, BiffVersion version)
{
    workbook = &book;
    limits = TXLSBiffLimits::For(version);
    date1904 = book.GetDate1904();
    const TXLSXFList& xfs = book.XFList();
    // One past the highest XF index: a first index of 1 and 20 formats give 21 and thus slots 0 to
    // 20. The clamp to 0 keeps a negative sum from turning into a huge size.
    const std::int32_t end = std::max(xfs.FirstIndex() + xfs.Count(), 0);
    xfFields.assign(static_cast<std::size_t>(end), 0);
    xfIsDate.assign(xfFields.size(), 0);
    // Slot 0 keeps its 0, the field of a cell without a format, which WriteBlank relies on to drop
    // such cells.
    for (std::int32_t xf = 1; xf < end; ++xf) {
        xfFields[xf] = static_cast<std::uint16_t>(xfs.FileIndex(xf));
        // The date flags are looked up only for 1904 workbooks. In a 1900 workbook they stay 0, so
        // IsDateXF has a meaningful answer for an index in the table only when date1904 is set.
        if (date1904)
            xfIsDate[xf] = xfs.IsDateTimeXF(xf) ? 1 : 0;
    }
}

// Asks the format list directly, so it also serves an index for which Prepare made no slot.
std::uint16_t TXLSWriteContext::XFFieldOutside(std::int32_t xf) const
{
    return static_cast<std::uint16_t>(workbook->XFList().FileIndex(xf));
}

bool TXLSWriteContext::IsDateXF(std::int32_t xf) const
{
    // Index 0, negative indexes and those beyond the table go to the format list instead.
    if (xf > 0 && static_cast<std::size_t>(xf) < xfIsDate.size())
        return xfIsDate[xf] != 0;
    return workbook->XFList().IsDateTimeXF(xf);
}

// Takes over the record and passes on the version's data limit, by which AddSplitRecord divides
// one that is too long.
void TXLSWriteContext::AddRecord(TXLSBlobList& list, std::unique_ptr<TXLSBlob> record) const
{
    AddSplitRecord(list, std::move(record), limits.maxData);
}

// Gives a formula's text result an id in the shared strings. The first call for a text adds it and
// later calls find the id in valueTexts_, so the counting and the writing pass use the same id and
// each distinct text is added once.
std::int32_t TXLSWriteContext::ValueTextId(const std::u16string& text) const
{
    auto [it, added] = valueTexts_.try_emplace(text, 0);
    if (added)
        it->second = workbook->Strings().AddString(text);
    return it->second;
}

// Releases each text once, matching the single AddString in ValueTextId. It may run only after the
// last cell pass, because WriteString still looks the ids up; clearing the map keeps a second call
// from releasing them again.
void TXLSWriteContext::ReleaseValueTexts()
{
    for (const auto& [text, id] : valueTexts_)
        workbook->Strings().Release(id);
    valueTexts_.clear();
}

// The count covers one entry for each sheet, one more for the entry after them, and one for the
// add-in records however many there are: three sheets with add-in records give 5. The entries must
// follow in sheet order, since they are told apart by position.
void TXLSWriteContext::AddBiff5ExternSheets(TXLSBlobList& list) const
{
    const IXLSWorkSheets& sheets = workbook->Worksheets();
    auto addIn = workbook->Formulas().ExternSheet().SupBook().Biff5AddInRecords();
    AddRecord(list, biff::words(rid::EXTERNCOUNT,
                                {static_cast<std::uint16_t>(sheets.Count() + 1 + (addIn.empty() ? 0 : 1))}));
    for (int entry = 1; entry <= sheets.Count(); ++entry) {
        // Sheets count from 1 and ansiNames from 0; the vector must hold a name for every sheet
        // before this is called.
        const std::string& name = ansiNames[std::size_t(entry - 1)];
        auto r = biff::record(rid::EXTERNSHEET);
        // The length covers the name alone, not the byte 3 after it, and has to fit in one byte.
        r->AddByte(static_cast<std::uint8_t>(name.size()));
        r->AddByte(3);
        r->AddAnsiString(name);
        AddRecord(list, biff::finish(std::move(r)));
    }
    auto self = biff::record(rid::EXTERNSHEET, 2);
    self->AddByte(1);
    self->AddByte(4);
    AddRecord(list, biff::finish(std::move(self)));
    for (auto& r : addIn)
        AddRecord(list, std::move(r));
}

namespace {

// Output of the first pass: its bytes go nowhere and only the size is kept. The writers of single
// cells fill their reserved bytes in this pass too, so Reserve must give writable memory here as
// well.
class CountingOutput : public TXLSCellOutput {
public:
    CountingOutput() : TXLSCellOutput(true) {}

protected:
    int Flush(const std::uint8_t*, std::uint32_t) override { return xlsOK; }
};

// Output of the second pass. It refers to the stream without owning it, and a write that takes
// fewer bytes than asked counts as a failure.
class StreamOutput : public TXLSCellOutput {
public:
    explicit StreamOutput(TXLSWriteStream& stream) : TXLSCellOutput(false), stream_(stream) {}

protected:
    int Flush(const std::uint8_t* data, std::uint32_t count) override
    {
        return stream_.Write(data, count) == count ? xlsOK : xlsFail;
    }

private:
    TXLSWriteStream& stream_;
};

} // namespace

// The record limit is given to the four lists before any record enters them. Version and limit are
// taken once, so the context must not be prepared for another version during the writer's life.
TXLSSheetWriter::TXLSSheetWriter(const TXLSWriteContext& context, IXLSWorksheet& sheet)
    : context_(context), sheet_(sheet), version_(context.limits.version)
{
    for (TXLSBlobList* list : {&a_, &b_, &d_, &e_})
        list->SetRecordLimit(context.limits.maxData);
}

// Complete only after both Measure and BuildLists: the formula and text counters rise in the
// counting pass alone, so that the writing pass doesn't double them, while the record counts come
// from the lists.
TXLSLeftOut TXLSSheetWriter::LeftOut() const
{
    TXLSLeftOut leftOut;
    leftOut.records = a_.RecordsLeftOut() + b_.RecordsLeftOut() + d_.RecordsLeftOut() + e_.RecordsLeftOut();
    leftOut.formulas = formulasAsValues_;
    leftOut.texts = textsCut_;
    return leftOut;
}

// Counts list C and learns what lists A and B need of it.
bool TXLSSheetWriter::WritesChart() const
{
    // A chart is written from its own records only if they are of the target version, for example
    // 0x0600 for BIFF8; otherwise the sheet goes the way of an ordinary worksheet. Measure,
    // BuildLists and Write all decide by this test and so agree.
    return sheet_.Chart() && sheet_.Chart()->BofVersion() == context_.limits.bofVersion;
}

// The rows of merged areas are added before the pass, because their ROW records have to be counted
// too. A chart has no cell table to measure.
int TXLSSheetWriter::Measure()
{
    if (WritesChart())
        return xlsOK;
    AddRowsOfMergedAreas();
    CountingOutput out;
    const int r = CellPass(out);
    cellsSize_ = out.Size();
    return r;
}

// A merged area writes blank cells into the rows below its master also where they hold no cell;
// such a row gets the entry that reading the file back gives it, so that its ROW record stands in
// the file from the first save on.
void TXLSSheetWriter::AddRowsOfMergedAreas()
{
    const TXLSCellHeap& heap = sheet_.CellHeap();
    TXLSRowInfoList& rows = sheet_.RowInfo();
    for (const auto& [key, area] : heap.MergeAreas()) {
        // WriteBlank drops blanks whose XF field is 0, so an area whose master has no format puts
        // nothing into the rows below and needs no entries there.
        const TXLSCellRef* master = heap.GetCell(area.MasterRow, area.MasterColumn);
        // a row without an entry holds no cell: its blanks take the master's format
        if (!master || context_.XFField(master->XFIndex) == 0)
            continue;
        // The master's own row is left out: a master in row 4 with MergeRows 3 leads to rows 5 and
        // 6. The loop ends at 65535, the last row number a 16-bit field can hold.
        for (int row = area.MasterRow + 1; row < area.MasterRow + area.MergeRows && row <= 65535; ++row)
            if (!rows.Get(row))
                rows.GetOrAddRowInfo(row);
    }
}

// Builds lists A, B, D, E for a sheet whose BOF lies at offset in the stream.
int TXLSSheetWriter::BuildLists(std::uint32_t offset)
{
    offset_ = offset;
    if (WritesChart()) {
        // All records of a chart go into list A, and Write stops after that list.
        sheet_.Chart()->WriteRecords(a_, version_, context_.limits.maxData);
        context_.AddRecord(a_, biff::words(rid::EOF_, {}));
        return xlsOK;
    }
    // List B comes before list A because the INDEX record in A needs B's size. B itself reads the
    // used range and outline levels that Measure left behind.
    BuildListB();
    if (TMsoDrawing* drawing = sheet_.DrawingIfAny()) {
        // The drawing records are written for BIFF8 only, the notes for both versions.
        if (version_ == BiffVersion::Biff8)
            drawing->WriteRecords(d_, context_.limits.maxData);
        drawing->WriteNotes(d_, context_.limits.bofVersion);
    }
    BuildListE();
    context_.AddRecord(a_, BuildBof());
    // List A holds only the BOF at this point, so the size of the INDEX still to come is added
    // separately. With offset 1000, 20 bytes of BOF, 24 of INDEX and 500 of list B, the cells
    // start at 1544. Adding the INDEX before this sum would count it twice.
    const std::uint32_t cellsStart = offset + static_cast<std::uint32_t>(a_.Total()) + index_.Size(version_) +
                                     static_cast<std::uint32_t>(b_.Total());
    context_.AddRecord(a_, index_.BuildRecord(version_, cellsStart));
    return xlsOK;
}

// Valid only after Measure, which sets cellsSize_, and BuildLists, which fills the lists.
std::uint32_t TXLSSheetWriter::TotalSize() const
{
    return static_cast<std::uint32_t>(a_.Total() + b_.Total() + d_.Total() + e_.Total()) + cellsSize_;
}

// Each step runs only if the one before succeeded, so the first error is the one returned and
// nothing is written after it.
int TXLSSheetWriter::Write(TXLSWriteStream& stream)
{
    int r = a_.WriteToStream(stream);
    if (WritesChart())
        return r;
    if (r == xlsOK)
        r = b_.WriteToStream(stream);
    if (r == xlsOK) {
        StreamOutput out(stream);
        r = CellPass(out);
        if (r == xlsOK)
            r = out.Finish();
        // The second pass must give exactly what the positions were computed from.
        if (r == xlsOK && out.Size() != cellsSize_)
            r = xlsFail;
    }
    if (r == xlsOK)
        r = d_.WriteToStream(stream);
    if (r == xlsOK)
        r = e_.WriteToStream(stream);
    return r;
}

// The value a number or date cell carries in the file (1904 date system shift).
double TXLSSheetWriter::FileValue(const TXLSCellRef& cell, int row, int column) const
{
    const double v = cell.Value;
    if (!context_.date1904)
        return v;
    // A date cell is shifted whatever its format; any other cell only if its format shows a date.
    // A cell with no XF of its own is judged by the format the sheet gives for that position.
    if (cell.CellType != cellDate &&
        !context_.IsDateXF(cell.XFIndex > 0 ? cell.XFIndex : sheet_.GetCellXF(row, column)))
        return v;
    // a number read from the file, while the cell still holds what was read, goes back bit for bit
    if (const double* kept = sheet_.KeptFileNumber(row, column)) {
        // In memory dates count in the 1900 system, 1462 days ahead: a file value of 100 is held
        // as 1562. If the cell still has exactly that value, the original 100 is returned, because
        // adding and then subtracting 1462 can lose the last bits of a fraction. The comparison is
        // by bits, so that 0 and -0 count as different.
        const double serial = *kept + 1462;
        if (std::memcmp(&serial, &v, sizeof v) == 0)
            return *kept;
    }
    return Date1904FileValue(v);
}

namespace {

// Reserves a record of size bytes (header included) and writes its header, row and column;
// the caller fills the rest from offset 8 and commits.
std::uint8_t* beginRecord(TXLSCellOutput& out, std::uint16_t id, std::uint32_t size, int row, int column)
{
    std::uint8_t* p = out.Reserve(size);
    biff::put16(p, id);
    // The length field leaves out the 4 header bytes: an RK record of 14 bytes stores 10.
    biff::put16(p + 2, size - 4);
    biff::put16(p + 4, static_cast<std::uint32_t>(row));
    biff::put16(p + 6, static_cast<std::uint32_t>(column));
    return p;
}

// The same for a record of one cell, with its XF at offset 8; the value follows at offset 10.
std::uint8_t* beginCell(TXLSCellOutput& out, std::uint16_t id, std::uint32_t size, int row, int column,
                        std::uint16_t xf)
{
    std::uint8_t* p = beginRecord(out, id, size, row, column);
    biff::put16(p + 8, xf);
    return p;
}

} // namespace

void TXLSSheetWriter::WriteRKRun(TXLSCellOutput& out, int row)
{
    // The run must hold at least one cell. A single cell becomes an RK record of 14 bytes; more
    // become one MULRK of 10 + 6n bytes, so three cells take 28 bytes instead of 42.
    const int n = rkRun_.count;
    if (n == 1) {
        biff::put32(beginCell(out, rid::RK, 14, row, rkRun_.start, rkRun_.xf[0]) + 10, rkRun_.rk[0]);
        out.Commit(14);
    } else if (const std::uint32_t size = 10 + 6 * n; out.Counting()) {
        out.Skip(size);
    } else {
        std::uint8_t* q = beginRecord(out, rid::MULRK, size, row, rkRun_.start) + 8;
        for (int i = 0; i < n; ++i, q += 6) {
            biff::put16(q, rkRun_.xf[i]);
            biff::put32(q + 2, rkRun_.rk[i]);
        }
        // The record ends with its last column: a run of three from column 2 ends in 4.
        biff::put16(q, rkRun_.start + n - 1);
        out.Commit(size);
    }
    // Widens the used range, which DIMENSIONS and the ROW records are built from, by the columns
    // just written.
    Touch(row, rkRun_.start, rkRun_.start + n - 1);
    rkRun_.count = 0;
}

// A dropped blank is not touched either, so it doesn't widen the used range.
void TXLSSheetWriter::WriteBlank(TXLSCellOutput& out, int row, int column, std::uint16_t xf)
{
    // A blank cell without a format says nothing.
    if (xf == 0)
        return;
    beginCell(out, rid::BLANK, 10, row, column, xf);
    out.Commit(10);
    Touch(row, column);
}

// A run of one goes through WriteBlank and may vanish, but a longer run keeps its cells with XF 0,
// because MULBLANK gives only the first and last column and needs an entry for every column
// between. Four blanks take 18 bytes instead of 40.
void TXLSSheetWriter::WriteBlankRun(TXLSCellOutput& out, int row)
{
    const int n = blankRun_.count;
    if (n == 1) {
        WriteBlank(out, row, blankRun_.start, blankRun_.xf[0]);
    } else {
        if (const std::uint32_t size = 10 + 2 * n; out.Counting()) {
            out.Skip(size);
        } else {
            std::uint8_t* q = beginRecord(out, rid::MULBLANK, size, row, blankRun_.start) + 8;
            for (int i = 0; i < n; ++i, q += 2)
                biff::put16(q, blankRun_.xf[i]);
            biff::put16(q, blankRun_.start + n - 1);
            out.Commit(size);
        }
        Touch(row, blankRun_.start, blankRun_.start + n - 1);
    }
    blankRun_.count = 0;
}

// Only the first column is stored, so the caller must add cells of adjacent columns in rising
// order; WriteRowCells flushes the runs at every gap. A blank run ignores rk.
void TXLSSheetWriter::Join(Run& run, int column, std::uint16_t xf, std::uint32_t rk)
{
    if (run.count == 0)
        run.start = column;
    run.xf[run.count] = xf;
    run.rk[run.count] = rk;
    ++run.count;
}

// Expects a finite value; callers with an unchecked one go through WriteNumOrError. The 18 bytes
// are the header, row, column and XF in 10 and the double in 8.
void TXLSSheetWriter::WriteNumber(TXLSCellOutput& out, int row, int column, std::uint16_t xf, double value)
{
    biff::putDouble(beginCell(out, rid::NUMBER, 18, row, column, xf) + 10, value);
    out.Commit(18);
    Touch(row, column);
}

void TXLSSheetWriter::WriteString(TXLSCellOutput& out, int row, int column, std::uint16_t xf,
                                  std::int32_t stringId)
{
    if (version_ == BiffVersion::Biff8) {
        // Uses are counted in the first pass only, since counting them in the second as well would
        // double them. A text over the limit is counted once for every cell that shows it.
        if (out.Counting()) {
            context_.CountStringUse(stringId);
            if (sheet_.Strings().GetLength(stringId) > cellTextMaxChars)
                ++textsCut_;
        }
        // The index may still be negative in the counting pass. That does no harm there, because
        // LABELSST takes 14 bytes whatever the index.
        const std::int32_t index = sheet_.Strings().GetWriteIndex(stringId);
        // The LABEL written here usually differs in size from the 14 bytes measured, and Write
        // reports failure when the totals differ.
        if (index < 0 && !out.Counting()) {
            // a text the shared strings did not number: the sizes measured no longer hold
            WriteLabel(out, row, column, xf, sheet_.Strings().GetString(stringId));
            return;
        }
        biff::put32(beginCell(out, rid::LABELSST, 14, row, column, xf) + 10, static_cast<std::uint32_t>(index));
        out.Commit(14);
        Touch(row, column);
    } else {
        WriteLabel(out, row, column, xf, sheet_.Strings().GetString(stringId));
    }
}

// LABEL: the whole text as far as one record holds it (BIFF5 8-bit characters, cut between
// characters; BIFF8 UTF-16), also a BIFF5 text longer than the 255 characters Excel 95 types, which
// other programs read. Line breaks stay line feeds, as the text holds them.
void TXLSSheetWriter::WriteLabel(TXLSCellOutput& out, int row, int column, std::uint16_t xf,
                                 const std::u16string& text)
{
    if (version_ == BiffVersion::Biff5) {
        // Row, column, XF and text length take 8 bytes of the record's data; the rest is room for
        // characters.
        const std::size_t room = context_.limits.maxData - 8u;
        std::string s = WideToAnsi(text);
        if (s.size() > room) {
            s = WideToAnsi(text, room);
            if (out.Counting())
                ++textsCut_;
        }
        const auto size = static_cast<std::uint32_t>(12 + s.size());
        std::uint8_t* p = beginCell(out, rid::LABEL, size, row, column, xf);
        biff::put16(p + 10, static_cast<std::uint32_t>(s.size()));
        std::memcpy(p + 12, s.data(), s.size());
        out.Commit(size);
    } else {
        // Here an option byte comes on top of those 8, and each character takes two bytes: a limit
        // of 8224 leaves (8224 - 9) / 2 = 4107 characters.
        const std::u16string t = SoundUtf16(text, (context_.limits.maxData - 9) / 2);
        if (t.size() < text.size() && out.Counting())
            ++textsCut_;
        const auto size = static_cast<std::uint32_t>(13 + 2 * t.size());
        std::uint8_t* p = beginCell(out, rid::LABEL, size, row, column, xf);
        biff::put16(p + 10, static_cast<std::uint32_t>(t.size()));
        // The option byte 1 says that the characters are stored in 16 bits.
        p[12] = 1;
        for (std::size_t i = 0; i < t.size(); ++i)
            biff::put16(p + 13 + 2 * i, t[i]);
        out.Commit(size);
    }
    Touch(row, column);
}

// Booleans and errors share this record: kind 0 makes value a Boolean, kind 1 an error code.
void TXLSSheetWriter::WriteBoolErr(TXLSCellOutput& out, int row, int column, std::uint16_t xf,
                                   std::uint8_t value, std::uint8_t kind)
{
    std::uint8_t* p = beginCell(out, rid::BOOLERR, 12, row, column, xf);
    p[10] = value;
    p[11] = kind;
    out.Commit(12);
    Touch(row, column);
}

// NaN and infinities have no place in a NUMBER record: they become the error value #NUM!.
void TXLSSheetWriter::WriteNumOrError(TXLSCellOutput& out, int row, int column, std::uint16_t xf,
                                      double value)
{
    if (std::isfinite(value)) {
        WriteNumber(out, row, column, xf, value);
        return;
    }
    WriteBoolErr(out, row, column, xf, errorNum, 1);
}

// A cell by its type, outside any run.
void TXLSSheetWriter::WriteSingle(TXLSCellOutput& out, int row, int column, const TXLSCellRef& cell)
{
    const std::uint16_t xf = context_.XFField(cell.XFIndex);
    switch (cell.CellType) {
    case cellBlank:
        WriteBlank(out, row, column, xf);
        break;
    case cellString:
        WriteString(out, row, column, xf, cell.StringIndex);
        break;
    case cellNumber:
    // Numbers arrive here from merged masters, dates from ordinary cells too; both get a full
    // NUMBER record, never an RK.
    case cellDate:
        WriteNumOrError(out, row, column, xf, FileValue(cell, row, column));
        break;
    case cellBoolean:
        // Any value above 0 is written as TRUE; zero and negative values are FALSE.
        WriteBoolErr(out, row, column, xf, cell.Value > 0 ? 1 : 0, 0);
        break;
    case cellError:
        WriteBoolErr(out, row, column, xf, static_cast<std::uint8_t>(cell.Value), 1);
        break;
    case cellFormula:
        WriteFormula(out, row, column, cell, xf);
        break;
    default:
        break;
    }
}

// A formula's value as a constant cell: a number as the file holds it, a text, a Boolean or an
// error; a blank with the cell's format for none.
void TXLSSheetWriter::WriteConstant(TXLSCellOutput& out, int row, int column, std::uint16_t xf,
                                    const Variant& value)
{
    switch (value.type()) {
    // The number goes out as it is, so a date must already be in the file's date system;
    // WriteFormula sees to that.
    case Variant::Type::Integer:
    case Variant::Type::Double:
    case Variant::Type::Date:
        WriteNumOrError(out, row, column, xf, value.asDouble());
        break;
    case Variant::Type::String:
        // BIFF8 writes a text as a text cell does, through the shared strings
        if (version_ == BiffVersion::Biff8 && !value.asString().empty())
            WriteString(out, row, column, xf, context_.ValueTextId(value.asString()));
        else
            WriteLabel(out, row, column, xf, value.asString());
        break;
    case Variant::Type::Boolean:
        WriteBoolErr(out, row, column, xf, value.asBoolean() ? 1 : 0, 0);
        break;
    case Variant::Type::Error:
        WriteBoolErr(out, row, column, xf, static_cast<std::uint8_t>(value.errorCode()), 1);
        break;
    default:
        WriteBlank(out, row, column, xf);
        break;
    }
}

// The calculation's code and a formula's value for the file: calculated now, or the error its
// calculation ends in; the value it was read with when it cannot be calculated here. Both passes
// over the cells ask for it; the second finds it kept for the same id. A workbook unchanged since
// it was read keeps the results of its file, as they were read, unless they were calculated since.
int TXLSSheetWriter::FormulaValue(TXLSCompiledFormula& formula, int row, int column, Variant& value)
{
    TXLSWorkbook& workbook = *context_.workbook;
    // This start value stands when calculation is skipped, and it leads below to the value kept
    // from reading.
    int code = calcCannotCalculate;
    if (!workbook.ReadResultsHold() || formula.calcId == workbook.CalcId())
        code = workbook.CalculateFormula(sheet_.Index(), row, column, formula, value);
    // Error codes are tested first, because a formula that ends in an error must show that error
    // and not its last value.
    if (IsErrorCode(code))
        value = Variant::error(code);
    else if (code != calcOk)
        value = formula.lastValue;
    return code;
}

// The tokens of a FORMULA record (and the ARRAY or TABLE record after it) for a cell's own
// formula; false when the formula cannot be written (tokens the file cannot hold, an array without
// its master, a data table without its first cell).
bool TXLSSheetWriter::FormulaTokens(const TXLSCompiledFormula& formula, int row, int column,
                                    std::vector<std::uint8_t>& tokens, std::vector<std::uint8_t>& follow,
                                    std::uint16_t& followId)
{
    TXLSFormulaBook& book = context_.workbook->Formulas();
    // The id is set even if no record follows; the caller goes by whether follow is empty.
    followId = rid::ARRAY;
    if (book.BuildCellTokens(formula, version_, row, column, tokens) != xlsOK)
        return false;
    if (formula.arrayLink) {
        // The master of an array formula carries the array's tokens in an ARRAY record after it;
        // the other cells of the array point to it, so it must be written too.
        const TXLSArrayFormula& link = *formula.arrayLink;
        // The master uses its own formula, another cell of the array that of its master, which may
        // be missing.
        const TXLSCompiledFormula* master = link.master ? &formula : link.formula;
        // For a cell other than the master the ARRAY record is built only to see whether it can
        // be; the bytes are thrown away, as the master writes them itself.
        std::vector<std::uint8_t> masterArray;
        return master && book.BuildArrayRecord(*master, version_, link.master ? follow : masterArray) == xlsOK;
    }
    // The tokens start with their length in two bytes, so tokens[2] is the first token. The tree
    // is asked for only if that token can belong to a data table.
    const TXLSSyntaxItem* tree = tokens.size() >= 3 && tokens[2] == 0x02 ? formula.Tree() : nullptr;
    if (!tree || tree->Kind() != nodeTable)
        return true;
    // A cell of a data table points to the table's first cell, whose FORMULA is followed by the
    // TABLE record as it was read; without that record the cells keep only their values.
    const TXLSRangeItem& first = *tree->Range();
    // For a table starting at row 1, column 1, the cell at row 2, column 2 looks up the formula at
    // (1, 1), while the first cell uses the formula it was given.
    const TXLSCompiledFormula* table =
        first.row1 == row && first.col1 == column ? &formula : sheet_.GetCellFormula(first.row1, first.col1);
    const TXLSSyntaxItem* tableTree = table ? table->Tree() : nullptr;
    // The first cell must itself be a table formula with the same origin, and its stored record
    // must cover this cell; otherwise this cell would point to a table that isn't in the file.
    if (!tableTree || tableTree->Kind() != nodeTable || tableTree->Range()->row1 != first.row1 ||
        tableTree->Range()->col1 != first.col1 || !table->table || !table->table->Contains(row, column))
        return false;
    // Only the table's first cell is followed by the TABLE record.
    if (table == &formula) {
        follow = formula.table->Body();
        followId = rid::TABLE;
    }
    return true;
}

// FORMULA with the formula's value (FormulaValue); without one it is 0 and the reading program
// is asked to recalculate on load. A text value is followed by its STRING record. A formula that
// cannot be written leaves its value in the cell as a constant. A cell of a shared formula as it
// was read, in a workbook whose read results hold, is written from the shared formula with the
// value read, without a formula of its own; so is a formula kept as the bytes it was read with.
void TXLSSheetWriter::WriteFormula(TXLSCellOutput& out, int row, int column, const TXLSCellRef& cell,
                                   std::uint16_t xf)
{
    std::vector<std::uint8_t> tokens, array;
    std::uint16_t arrayId = rid::ARRAY;
    bool writable;
    Variant value;
    // The tokens come from one of three sources: the bytes kept from reading, the shared formula,
    // or the cell's compiled formula. The first two serve only while the read results hold, and
    // they fill value as they are looked up.
    const bool readResults = context_.workbook->ReadResultsHold();
    const TXLSSharedFormula* shared = readResults ? sheet_.SharedFormulaOf(row, column, &value) : nullptr;
    const std::span<const std::uint8_t> kept =
        readResults && !shared ? sheet_.KeptFormulaOf(row, column, &value) : std::span<const std::uint8_t>();
    // Kept bytes that can't be carried over to the target version fall through to the compiled
    // formula, where FormulaValue then decides the value. The shared branch can't apply in that
    // case, as kept is only looked up without a shared formula.
    if (!kept.empty() && context_.workbook->Formulas().KeptForWrite(kept, BiffVersion::Biff8, version_, tokens) ==
                             TXLSRenumber::done) {
        writable = true;
    } else if (shared) {
        writable = context_.workbook->Formulas().BuildSharedCellTokens(*shared->formula, shared->firstRow,
                                                                       shared->firstColumn, version_, row,
                                                                       column, tokens) == xlsOK;
    } else {
        TXLSCompiledFormula* formula = sheet_.GetCellFormula(row, column);
        if (!formula) {
            WriteConstant(out, row, column, xf, Variant());
            return;
        }
        writable = FormulaTokens(*formula, row, column, tokens, array, arrayId);
        // FormulaValue runs even if the tokens can't be written, since its value is then the
        // constant for the cell. Only a freshly calculated number is shifted; one taken from
        // lastValue goes out as it was read.
        if (FormulaValue(*formula, row, column, value) == calcOk && IsNumberValue(value)) {
            // A result is shifted into the 1904 date system as a number cell of its format is.
            TXLSCellRef shown = cell;
            // As a plain number the copy is shifted only if the cell's format shows a date.
            shown.CellType = cellNumber;
            shown.Value = value.asDouble();
            value = Variant(FileValue(shown, row, column));
        }
    }
    // The 20 bytes before the tokens are row, column and XF (6), result (8), options (2) and a
    // zero field (4). Header bytes don't count against the limit. Both passes must decide alike
    // here, or the measured size would not hold.
    if (writable)
        writable = 20 + tokens.size() <= context_.limits.maxData && array.size() <= context_.limits.maxData;
    if (!writable) {
        if (out.Counting())
            ++formulasAsValues_;
        WriteConstant(out, row, column, xf, value);
        return;
    }
    std::uint16_t options = 0;
    std::uint8_t result[8] = {};
    bool hasText = false;
    std::u16string text;
    switch (value.type()) {
    case Variant::Type::Integer:
    case Variant::Type::Double:
    case Variant::Type::Date:
        biff::putDouble(result, value.asDouble());
        break;
    // A result that isn't a number has 0xFFFF in its last two bytes, a pattern no finite double
    // has. Byte 0 then gives the kind: 0 text, 1 Boolean, 2 error, 3 empty text; byte 2 carries
    // the Boolean or error code.
    case Variant::Type::Boolean:
        result[0] = 1;
        result[2] = value.asBoolean() ? 1 : 0;
        result[6] = result[7] = 0xFF;
        break;
    case Variant::Type::Error:
        result[0] = 2;
        result[2] = static_cast<std::uint8_t>(value.errorCode());
        result[6] = result[7] = 0xFF;
        break;
    case Variant::Type::String:
        // BIFF8 marks an empty text in the result itself; BIFF5 follows it with an empty STRING.
        text = value.asString(); // line feeds stay, as in a text cell
        hasText = version_ == BiffVersion::Biff5 || !text.empty();
        result[0] = text.empty() && version_ == BiffVersion::Biff8 ? 3 : 0;
        result[6] = result[7] = 0xFF;
        break;
    // A missing value counts as empty text in BIFF8; in BIFF5 the result bytes stay zero, which
    // reads as the number 0.
    case Variant::Type::Null:
        if (version_ == BiffVersion::Biff8) {
            result[0] = 3;
            result[6] = result[7] = 0xFF;
        }
        break;
    default:
        options = 2;
        break;
    }
    const auto size = static_cast<std::uint32_t>(4 + 20 + tokens.size());
    std::uint8_t* p = beginCell(out, rid::FORMULA, size, row, column, xf);
    std::memcpy(p + 10, result, 8);
    biff::put16(p + 18, options);
    biff::put32(p + 20, 0);
    std::memcpy(p + 24, tokens.data(), tokens.size());
    out.Commit(size);
    Touch(row, column);
    // The ARRAY or TABLE record must come straight after its FORMULA, so a STRING record with the
    // text result comes after it.
    if (!array.empty()) {
        std::uint8_t* q = out.Reserve(4 + static_cast<std::uint32_t>(array.size()));
        biff::put16(q, arrayId);
        biff::put16(q + 2, static_cast<std::uint32_t>(array.size()));
        std::memcpy(q + 4, array.data(), array.size());
        out.Commit(4 + static_cast<std::uint32_t>(array.size()));
    }
    if (hasText)
        WriteStringRecord(out, text);
}

// STRING: BIFF5 8-bit text as far as the record holds it; BIFF8 the whole cell text (up to 32767
// characters) in UTF-16, continued in CONTINUE records that each start with their option byte.
void TXLSSheetWriter::WriteStringRecord(TXLSCellOutput& out, const std::u16string& text)
{
    if (version_ == BiffVersion::Biff5) {
        // The length field takes two bytes of the data, which leaves the rest for characters.
        const std::string s = WideToAnsi(text, context_.limits.maxData - 2u);
        const auto n = static_cast<std::uint32_t>(s.size());
        std::uint8_t* q = out.Reserve(6 + n);
        biff::put16(q, rid::STRING);
        biff::put16(q + 2, 2 + n);
        biff::put16(q + 4, n);
        std::memcpy(q + 6, s.data(), n);
        out.Commit(6 + n);
        return;
    }
    const std::u16string t = SoundUtf16(text, 32767);
    const std::uint32_t total = static_cast<std::uint32_t>(t.size());
    std::uint32_t done = 0;
    bool first = true;
    // The loop body runs at least once, so the STRING record is written even for an empty text.
    do {
        const std::uint32_t head = first ? 3 : 1; // length and option byte, or the option byte
        // With a limit of 8224 the first record has room for 4110 characters and each later one
        // for 4111, so 10000 characters may be divided into 4110, 4111 and 1779.
        const std::uint32_t n = UnitsThatFit(t, total, done, context_.limits.maxData - head);
        const std::uint32_t data = head + 2 * n;
        std::uint8_t* q = out.Reserve(4 + data);
        biff::put16(q, first ? rid::STRING : rid::CONTINUE);
        biff::put16(q + 2, data);
        if (first)
            biff::put16(q + 4, total);
        // This lands on the option byte in both cases: offset 6 after the total length in the
        // STRING record, offset 4 right after the header in a CONTINUE.
        q[3 + head] = 1;
        for (std::uint32_t i = 0; i < n; ++i)
            biff::put16(q + 4 + head + 2 * i, t[done + i]);
        out.Commit(4 + data);
        done += n;
        first = false;
    } while (done < total);
}

void TXLSSheetWriter::WriteMergedArea(TXLSCellOutput& out, int row, int column, const TXLSCellRef& master,
                                      const TXLSMergeArea& area)
{
    WriteSingle(out, row, column, master);
    const std::uint16_t masterXF = context_.XFField(master.XFIndex);
    const TXLSCellHeap& heap = sheet_.CellHeap();
    // The blanks of all rows of the area are written here, together with the master, so lower rows
    // come ahead of their turn. WriteMergedCell skips the covered cells later, which keeps them
    // from being written twice.
    for (int r = row; r < row + area.MergeRows; ++r) {
        for (int c = column; c < column + area.MergeColumns; ++c) {
            if (r == row && c == column)
                continue;
            const TXLSCellRef* cell = heap.GetCell(r, c);
            // A covered cell keeps its own format, and a position without a cell takes the
            // master's.
            WriteBlank(out, r, c, cell ? context_.XFField(cell->XFIndex) : masterXF);
        }
    }
    // One area: count 1, then first and last row, first and last column.
    std::uint8_t* p = beginRecord(out, rid::MERGECELLS, 14, 1, row);
    // The count 1 and the first row already sit in the row and column fields of beginRecord. An
    // area of 3 rows and 2 columns at row 4, column 1 gives 1, 4, 6, 1, 2.
    biff::put16(p + 8, row + area.MergeRows - 1);
    biff::put16(p + 10, column);
    biff::put16(p + 12, column + area.MergeColumns - 1);
    out.Commit(14);
}

// Returns true when nothing is left to write for the cell. Both runs are flushed first, so that
// cells to the left stand in the file before the area's records.
bool TXLSSheetWriter::WriteMergedCell(TXLSCellOutput& out, int row, int column, const TXLSCellRef& cell)
{
    FlushRK(out, row);
    FlushBlank(out, row);
    const TXLSMergeArea* area = sheet_.CellHeap().MergeAreaOf(row, column);
    if (!area)
        return true; // covered by its master
    if (area->MergeRows * area->MergeColumns > 1) {
        WriteMergedArea(out, row, column, cell, *area);
        return true;
    }
    // An area of a single cell is no merge, so WriteCell goes on with it as an ordinary cell.
    return false;
}

// At most one of the two runs is open at a time: a number closes the blank run, a blank closes the
// number run, and any other cell closes both. This keeps the records in column order.
void TXLSSheetWriter::WriteCell(TXLSCellOutput& out, int row, int column, const TXLSCellRef& cell)
{
    if (cell.Merged && WriteMergedCell(out, row, column, cell))
        return;
    switch (cell.CellType) {
    case cellNumber: {
        FlushBlank(out, row);
        const double v = FileValue(cell, row, column);
        std::uint32_t rk;
        // Values that fit the 4-byte RK form join the run. One that doesn't fit gets its own
        // record, after the run to its left has been written.
        if (EncodeRK(v, rk)) {
            Join(rkRun_, column, context_.XFField(cell.XFIndex), rk);
        } else {
            FlushRK(out, row);
            WriteNumOrError(out, row, column, context_.XFField(cell.XFIndex), v);
        }
        break;
    }
    case cellBlank:
        FlushRK(out, row);
        Join(blankRun_, column, context_.XFField(cell.XFIndex));
        break;
    // Dates take this way too, so they interrupt a run of numbers.
    default:
        FlushRK(out, row);
        FlushBlank(out, row);
        WriteSingle(out, row, column, cell);
        break;
    }
}

void TXLSSheetWriter::WriteRowCells(TXLSCellOutput& out, int row, const TXLSRowInfo& info)
{
    const int first = info.FirstColumn;
    const int last = info.LastColumn;
    int expected = first; // the column that continues the current runs
    for (const TXLSCellHeap::Segment* s = sheet_.CellHeap().FirstSegment(row); s; s = s->next) {
        // Only the columns that lie both in the segment and in the row's range are visited: a
        // segment of columns 8 to 15 in a row starting at 10 begins at 10.
        const int from = std::max(first, int{s->first});
        const int to = std::min(last, s->first + s->count - 1);
        for (int c = from; c <= to; ++c) {
            const TXLSCellRef& cell = s->cells()[c - s->first];
            // A missing cell or a jump between segments ends the runs, because their records can't
            // express a gap.
            if (!cell.Present || c != expected) {
                FlushRK(out, row);
                FlushBlank(out, row);
            }
            expected = c + 1;
            if (cell.Present)
                WriteCell(out, row, c, cell);
        }
    }
    // The runs don't store their row, so they must be empty before the next row starts, or their
    // cells would be written there.
    FlushRK(out, row);
    FlushBlank(out, row);
}

int TXLSSheetWriter::CellPass(TXLSCellOutput& out)
{
    TXLSRowInfoList& rows = sheet_.RowInfo();
    // Everything a pass collects is reset first, so that the second starts from the same state as
    // the first instead of adding to it.
    rows.ResetHighestLevel();
    // With these start values the first cell written sets all four bounds, and a lastRow_ still at
    // -1 tells BuildListB that no cell was written.
    firstRow_ = firstColumn_ = std::numeric_limits<int>::max();
    lastRow_ = lastColumn_ = -1;
    index_ = TXLSDBCellIndex();
    rkRun_.count = blankRun_.count = 0;
    const int first = rows.Count() > 0 ? rows.FirstRow() : 0;
    const int last = rows.Count() > 0 ? rows.LastRow() : 0;
    // The ROW records stand before the cells they describe, so the columns found in the counting
    // pass are kept for the writing pass. Only the counting pass may clear them.
    if (out.Counting()) {
        // a ROW record names the columns of the records written for its row, which a file read
        // back holds as its cells
        rowColumnsBase_ = first;
        rowColumns_.assign(rows.Count() > 0 ? static_cast<std::size_t>(last - first + 1) : 0, 0);
    }
    TXLSDBCell block;
    // Blocks of 32 rows: their ROW records, their cells, then their DBCELL record.
    for (int r = first; r <= last; r += 32) {
        // Blocks start at the first row in use, not at a multiple of 32: rows 5 to 40 make the
        // blocks 5 to 36 and 37 to 40.
        const int end = std::min(r + 31, last);
        block.Reset(r, out.Size());
        // BuildRows returns the number of ROW records, each 20 bytes long. The writing pass
        // reserves room for all 32 and commits only those it got.
        if (out.Counting())
            out.Skip(20 * rows.BuildRows(r, end, nullptr));
        else
            out.Commit(20 * rows.BuildRows(r, end, out.Reserve(20 * 32), rowColumns_.data() + (r - first)));
        for (int row = r; row <= end; ++row) {
            // Cells are written only for rows that have an entry, so a row without one is passed
            // over whatever the heap holds for it.
            if (const TXLSRowInfo* info = rows.Get(row)) {
                block.AddRow(row, out.Size());
                if (info->FirstColumn >= 0)
                    WriteRowCells(out, row, *info);
            }
        }
        // The positions are taken before the DBCELL record is written, so the index gets the place
        // where that record starts. They count from the start of the cells; BuildLists supplies
        // cellsStart to place them in the stream.
        block.SetPositions(end, out.Size());
        if (block.RowCount() > 0)
            index_.AddBlock(block.FirstRowWithCells(), block.LastRowWithCells(), out.Size());
        const std::uint32_t size = block.RecordSize();
        if (out.Counting()) {
            out.Skip(size);
        } else {
            block.BuildRecord(out.Reserve(size));
            out.Commit(size);
        }
    }
    return xlsOK;
}

// The record has 8 bytes of data in BIFF5 and 16 in BIFF8. Its size counts in list A and so in the
// position of the cells given by the INDEX.
std::unique_ptr<TXLSBlob> TXLSSheetWriter::BuildBof() const
{
    if (version_ == BiffVersion::Biff5)
        return biff::words(rid::BOF, {0x0500, 0x0010, 2412, 1993});
    auto r = biff::record(rid::BOF, 16);
    r->AddWord(0x0600);
    r->AddWord(0x0010);
    r->AddWord(6319);
    r->AddWord(1997);
    r->AddDWord(0x000080C9);
    r->AddDWord(0x00000106);
    return biff::finish(std::move(r));
}

// The records before the cells are added in the order the file has them. The outline levels and
// used range come from the counting pass, so this must not run before Measure.
void TXLSSheetWriter::BuildListB()
{
    const TXLSPageSetup& ps = sheet_.PageSetup();
    context_.AddRecord(b_, biff::words(rid::CALCMODE, {1}));
    context_.AddRecord(b_, biff::words(rid::CALCCOUNT, {100}));
    context_.AddRecord(b_, biff::words(rid::REFMODE, {1}));
    context_.AddRecord(b_, biff::words(rid::ITERATION, {0}));
    auto delta = biff::record(rid::DELTA, 8);
    delta->AddDouble(0.001);
    context_.AddRecord(b_, biff::finish(std::move(delta)));
    context_.AddRecord(b_, biff::words(rid::SAVERECALC, {1}));
    if (const TXLSSheetParts* parts = sheet_.PartsIfAny())
        parts->BuildFilterRecords(b_, version_);
    sheet_.ColumnInfo().BuildColumnRecords(b_, version_);
    context_.AddRecord(b_, sheet_.RowInfo().BuildDefaultRowHeight());
    if (version_ == BiffVersion::Biff5) {
        context_.AddBiff5ExternSheets(b_);
    }
    context_.AddRecord(b_, biff::words(rid::PRINTHEADERS, {ps.printHeadings}));
    context_.AddRecord(b_, biff::words(rid::PRINTGRIDLINES, {ps.printGridlines}));
    // GRIDSET is the opposite of the gridline setting: 1 becomes 0 and 0 becomes 1.
    context_.AddRecord(
        b_, biff::words(rid::GRIDSET, {static_cast<std::uint16_t>((ps.printGridlines & 0x7F) ^ 1)}));
    // An outline of level 2 gives a gutter of 58 and a level count of 3; without an outline both
    // are 0.
    const std::uint16_t rowLevel = sheet_.RowInfo().HighestLevel();
    const std::uint16_t columnLevel = sheet_.ColumnInfo().HighestLevel();
    context_.AddRecord(
        b_, biff::words(rid::GUTS, {static_cast<std::uint16_t>(rowLevel * 29),
                                    static_cast<std::uint16_t>(columnLevel * 29),
                                    static_cast<std::uint16_t>(rowLevel ? rowLevel + 1 : 0),
                                    static_cast<std::uint16_t>(columnLevel ? columnLevel + 1 : 0)}));
    // A sheet without outline settings takes the defaults of TXLSOutline.
    const TXLSOutline outline = sheet_.OutlineIfAny() ? *sheet_.OutlineIfAny() : TXLSOutline{};
    std::uint16_t wsbool = 0x0401;
    if (outline.summaryRowsBelow)
        wsbool |= 0x0040;
    if (outline.summaryColumnsRight)
        wsbool |= 0x0080;
    if (ps.fitMode)
        wsbool |= 0x0100;
    context_.AddRecord(b_, biff::words(rid::WSBOOL, {wsbool}));
    // The last argument is where a break ends: a horizontal one runs to column 255, a vertical one
    // to row 65535.
    AddBreaks(rid::HORIZONTALPAGEBREAKS, sheet_.HPageBreaks(), 255);
    AddBreaks(rid::VERTICALPAGEBREAKS, sheet_.VPageBreaks(), 65535);
    auto setup = biff::record(rid::SETUP, 34);
    std::uint16_t options = 0;
    if (ps.portrait)
        options |= 0x0002;
    if (ps.blackAndWhite)
        options |= 0x0008;
    if (ps.draft)
        options |= 0x0010;
    if (ps.printNotes)
        options |= 0x0020;
    // Scale and page counts are both written; the fitMode bit in WSBOOL above says which applies.
    // These eight words, two doubles and a final word make the 34 bytes.
    for (std::uint16_t w : {ps.paperSize, ps.scale, std::uint16_t{1}, ps.fitToPagesWide, ps.fitToPagesTall,
                            options, std::uint16_t{600}, std::uint16_t{600}})
        setup->AddWord(w);
    setup->AddDouble(ps.headerMargin);
    setup->AddDouble(ps.footerMargin);
    setup->AddWord(1);
    context_.AddRecord(b_, biff::finish(std::move(setup)));
    const TXLSProtect& protection = sheet_.Protection();
    if (protection.IsProtected()) {
        context_.AddRecord(b_, biff::words(rid::PROTECT, {1}));
        context_.AddRecord(b_, biff::words(rid::SCENPROTECT, {1}));
        // The flag is inverted: option bit 0 allows editing objects, so when it is set their
        // protection is written as 0.
        context_.AddRecord(b_, biff::words(rid::OBJPROTECT,
                                           {static_cast<std::uint16_t>((protection.Options() & 1) ? 0 : 1)}));
        context_.AddRecord(b_, biff::words(rid::PASSWORD, {protection.PasswordVerifier()}));
    }
    // The end values lie one past the last row and column: cells in rows 2 to 9 and columns 1 to 3
    // give 2, 10, 1, 4. If nothing was written, the rows are 0 to 0 and the columns 0 to 256.
    auto dimensions = biff::record(rid::DIMENSIONS, 14);
    const bool written = lastRow_ >= 0;
    const std::uint32_t r1 = written ? firstRow_ : 0;
    const std::uint32_t r2 = written ? lastRow_ + 1 : 0;
    const std::uint16_t c1 = written ? static_cast<std::uint16_t>(firstColumn_) : 0;
    const std::uint16_t c2 = written ? static_cast<std::uint16_t>(lastColumn_ + 1) : 256;
    if (version_ == BiffVersion::Biff5) {
        dimensions->AddWord(static_cast<std::uint16_t>(r1));
        // The clamp keeps an end row of 65536 from wrapping to 0 in the 16-bit field.
        dimensions->AddWord(static_cast<std::uint16_t>(std::min<std::uint32_t>(r2, 0xFFFF)));
    } else {
        dimensions->AddDWord(r1);
        dimensions->AddDWord(r2);
    }
    dimensions->AddWord(c1);
    dimensions->AddWord(c2);
    dimensions->AddWord(0);
    context_.AddRecord(b_, biff::finish(std::move(dimensions)));
}

// Without breaks no record is written. BIFF8 stores three words for each break, BIFF5 only the
// position.
void TXLSSheetWriter::AddBreaks(std::uint16_t id, const std::vector<int>& breaks, std::uint16_t end)
{
    if (breaks.empty())
        return;
    auto r = biff::record(id);
    r->AddWord(static_cast<std::uint16_t>(breaks.size()));
    for (int b : breaks) {
        r->AddWord(static_cast<std::uint16_t>(b));
        if (version_ == BiffVersion::Biff8) {
            r->AddWord(0);
            r->AddWord(end);
        }
    }
    context_.AddRecord(b_, biff::finish(std::move(r)));
}

// The records after the cells and drawings, in file order and closed by EOF. BuildPane has a side
// effect on the selection, so the order of the calls matters as well.
void TXLSSheetWriter::BuildListE()
{
    const TXLSPageSetup& ps = sheet_.PageSetup();
    for (auto [id, margin] :
         {std::pair{rid::BOTTOMMARGIN, ps.bottomMargin}, std::pair{rid::TOPMARGIN, ps.topMargin},
          std::pair{rid::RIGHTMARGIN, ps.rightMargin}, std::pair{rid::LEFTMARGIN, ps.leftMargin}}) {
        auto r = biff::record(id, 8);
        r->AddDouble(margin);
        context_.AddRecord(e_, biff::finish(std::move(r)));
    }
    context_.AddRecord(e_, biff::words(rid::VCENTER, {ps.centerVertically}));
    context_.AddRecord(e_, biff::words(rid::HCENTER, {ps.centerHorizontally}));
    // Only sections with text get their mark: left "A" and right "B" give "&LA&RB", and three
    // empty sections give an empty text.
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
    auto footer = biff::record(rid::FOOTER);
    biff::addText(*footer, headerText(ps.leftFooter, ps.centerFooter, ps.rightFooter), version_);
    context_.AddRecord(e_, biff::finish(std::move(footer)));
    auto header = biff::record(rid::HEADER);
    biff::addText(*header, headerText(ps.leftHeader, ps.centerHeader, ps.rightHeader), version_);
    context_.AddRecord(e_, biff::finish(std::move(header)));
    context_.AddRecord(e_, BuildWindow2());
    // Zoom is stored as a fraction, 75 percent as 75 over 100; the normal 100 needs no record.
    if (sheet_.Zoom() != 100)
        context_.AddRecord(e_, biff::words(rid::SCL, {sheet_.Zoom(), 100}));
    // Must come before the SELECTION record, because BuildPane sets the pane that record names.
    if (sheet_.Panes())
        context_.AddRecord(e_, BuildPane());
    auto selection = biff::record(rid::SELECTION, 15);
    // The selection may run upwards or to the left, while the stored range must rise. From row 9
    // up to row 3 the active row stays 9 and the range is written as 3 to 9.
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
    context_.AddRecord(e_, biff::finish(std::move(selection)));
    context_.AddRecord(e_, sheet_.ColumnInfo().BuildStandardWidth());
    if (TXLSSheetParts* parts = sheet_.PartsIfAny(); parts && version_ == BiffVersion::Biff8)
        parts->BuildTrailingRecords(e_);
    // The code name is written only along with a kept project and is cut to 255 characters.
    if (context_.workbook->KeepsProjectFor(version_) && !sheet_.CodeName().empty())
        context_.AddRecord(e_, biff::wideTextRecord(rid::CODENAME, SoundUtf16(sheet_.CodeName(), 255)));
    const TXLSProtect& protection = sheet_.Protection();
    // The PROTECT records in list B carry just one of the options; the full set follows here, for
    // BIFF8 only.
    if (version_ == BiffVersion::Biff8 && protection.IsProtected()) {
        auto feat = biff::record(rid::FEATHEADR, 23);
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
        context_.AddRecord(e_, biff::finish(std::move(feat)));
    }
    context_.AddRecord(e_, biff::words(rid::EOF_, {}));
}

// Three of the option bits are set for every sheet, the others follow its settings.
std::unique_ptr<TXLSBlob> TXLSSheetWriter::BuildWindow2() const
{
    std::uint16_t options = 0x0004 | 0x0020 | 0x0080;
    if (sheet_.DisplayGridlines())
        options |= 0x0002;
    // The frozen bit is set only if there are panes, as the sheet then also gets a PANE record.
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
    // If all rows above the top row are hidden and the hidden ones reach it, the view starts at
    // the first row after them: top row 2 with rows 0 to 4 hidden becomes 5. A top row of 0 is
    // left alone, and the left column works the same way.
    if (top != 0) {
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
    auto r = biff::record(rid::WINDOW2, 18);
    r->AddWord(options);
    r->AddWord(top);
    r->AddWord(left);
    if (version_ == BiffVersion::Biff8) {
        r->AddWord(64);
        r->AddWord(0);
        r->AddWord(0);
        r->AddWord(0);
        r->AddDWord(0);
    } else {
        r->AddDWord(0);
    }
    return biff::finish(std::move(r));
}

// Needs a sheet with panes. It isn't const because it also stores the active pane in the sheet.
std::unique_ptr<TXLSBlob> TXLSSheetWriter::BuildPane()
{
    const TXLSPanes& panes = *sheet_.Panes();
    long x, y, top, left;
    if (sheet_.Frozen()) {
        // Frozen panes count whole columns and rows.
        x = std::lround(panes.horizontal);
        y = std::lround(panes.vertical);
        // A negative first row or column means none was set. The lower pane then starts right at
        // the split: two frozen rows give top 2.
        top = panes.firstRow >= 0 ? panes.firstRow : y;
        left = panes.firstColumn >= 0 ? panes.firstColumn : x;
    } else {
        x = y = 0;
        // Split panes are stored as distances, and the fixed parts make room for the headings: a
        // vertical size of 10 gives 10 * 20 + 255 = 455.
        if (panes.horizontal > 0 || panes.vertical > 0) {
            x = std::lround(panes.horizontal * 113.879 + 390);
            y = std::lround(panes.vertical * 20 + 255);
        }
        top = panes.firstRow >= 0 ? panes.firstRow : 0;
        left = panes.firstColumn >= 0 ? panes.firstColumn : 0;
    }
    // A split in both directions makes pane 0 active, only a vertical line pane 1, only a
    // horizontal one pane 2, and none pane 3.
    const std::int16_t active = x && y ? 0 : (x ? 1 : (y ? 2 : 3));
    sheet_.SetSelectionPane(active);
    return biff::words(rid::PANE, {static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y),
                                   static_cast<std::uint16_t>(top), static_cast<std::uint16_t>(left),
                                   static_cast<std::uint16_t>(active)});
}
