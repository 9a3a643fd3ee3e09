/*
 * Lays out the whole workbook stream in memory before writing it, because each BOUNDSHEET record
 * near the front names the offset of a sheet further back. The sheets are prepared and measured
 * first, then the globals are built, the offsets computed from the sizes, and everything is
 * written front to back. The globals sit in two lists, with the BOUNDSHEET records appended to the
 * first once the offsets are known. A context shared with the sheet writers carries the limits,
 * the 8-bit names and the uses of shared strings. The lists are filled and not emptied, so each
 * write takes a new writer object.
 */
#include "xls/write/WorkbookWriter.h"

#include "xls/cfb/CompoundFile.h"
#include "xls/core/BiffWrite.h"
#include "xls/core/RecordIds.h"
#include "xls/core/XLSResult.h"
#include "xls/drawing/Chart.h"
#include "xls/drawing/DrawingGroup.h"
#include "xls/drawing/SheetDrawing.h"
#include "xls/formula/FormulaBook.h"
#include "xls/model/SheetParts.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"
#include "xls/records/SST.h"
#include "xls/records/XF.h"
#include "xls/sheet/Autofilter.h"

#include <algorithm>
#include <string>

using biff::finish;
using biff::record;
using biff::shortAnsi;
using biff::words;

namespace {

// Lets the record lists write into a compound-file stream and counts the bytes it took. It holds a
// reference only, so the stream has to outlive it.
class CfbWriteStream : public TXLSWriteStream {
public:
    explicit CfbWriteStream(xls::cfb::Stream& stream) : stream_(stream) {}
    std::uint32_t Write(const std::uint8_t* data, std::uint32_t count) override
    {
        // A failed write reports 0 and leaves the count alone, so Written() can be compared with
        // the planned size.
        if (stream_.write(data, count) != xls::cfb::CfbOk)
            return 0;
        written_ += count;
        return count;
    }
    void Expect(std::uint64_t count) override { stream_.expect(count); }
    std::uint64_t Written() const { return written_; }

private:
    xls::cfb::Stream& stream_;
    std::uint64_t written_ = 0;
};

// The fonts the kept charts name, of chart sheets and of charts in the sheets' drawings.
std::vector<std::int32_t> ChartFonts(IXLSWorkSheets& sheets)
{
    // Font numbers are collected as they come; nothing here removes one that several charts name.
    // Sheets count from 1, shapes from 0.
    std::vector<std::int32_t> fonts;
    for (int i = 1; i <= sheets.Count(); ++i) {
        IXLSWorksheet* sheet = sheets.Item(i);
        if (const TXLSCustomChart* chart = sheet->Chart())
            chart->AddFontRefs(fonts);
        if (TMsoDrawing* drawing = sheet->DrawingIfAny())
            for (int s = 0; s < drawing->ShapeCount(); ++s)
                if (drawing->Shape(s)->Kind() == TMsoShapeKind::Chart)
                    if (const auto& chart = static_cast<TMSOShapeChart*>(drawing->Shape(s))->chart)
                        chart->AddFontRefs(fonts);
    }
    return fonts;
}

// The last row that the sheet's records would name: rows with cells or formats, merged areas.
int LastUsedRow(IXLSWorksheet& sheet)
{
    int last = sheet.RowInfo().Count() > 0 ? sheet.RowInfo().LastRow() : 0;
    // A merged area may reach below the last row with cells: one that starts at row 10 and spans 3
    // rows ends at 10 + 3 - 1 = 12.
    for (const auto& [key, area] : sheet.CellHeap().MergeAreas())
        last = std::max(last, area.MasterRow + area.MergeRows - 1);
    return last;
}

// Subtracting 32 turns 'a' (97) into 'A' (65) and is right for a to z only, so other bytes stay as
// they are. The result serves for comparing names and is not written.
std::string FoldAscii(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return s;
}

// The 8-bit names of the sheets; where two became the same (readers ignore letter case), the
// later one gets its position in brackets.
std::vector<std::string> AnsiSheetNames(const IXLSWorkSheets& sheets)
{
    std::vector<std::string> names, folded;
    for (int i = 1; i <= sheets.Count(); ++i) {
        std::string name = shortAnsi(sheets.Item(i)->Name());
        // Tries numbers upward from the sheet's position until the folded name is free. Each try
        // starts again from the full name, so suffixes do not pile up, and cuts it to keep 31
        // characters: sheet 3 tries 28 characters plus "(3)", then "(4)".
        for (int n = i; std::find(folded.begin(), folded.end(), FoldAscii(name)) != folded.end(); ++n) {
            const std::string suffix = "(" + std::to_string(n) + ")";
            name = shortAnsi(sheets.Item(i)->Name()).substr(0, 31 - suffix.size()) + suffix;
        }
        folded.push_back(FoldAscii(name));
        // One name is added per sheet, so names[i - 1] belongs to sheet i; WriteBiff looks names
        // up by Index() - 1.
        names.push_back(name);
    }
    return names;
}

// The hidden built-in name "_FilterDatabase" of every sheet with an active filter, in the order of
// the sheets' names.
std::vector<std::unique_ptr<TXLSBlob>> FilterDatabaseNames(TXLSWorkbook& workbook, BiffVersion version)
{
    std::vector<std::unique_ptr<TXLSBlob>> records;
    TXLSExternSheet& externSheet = workbook.Formulas().ExternSheet();
    IXLSWorkSheets& sheets = workbook.Worksheets();
    for (std::int32_t id : workbook.Formulas().BuiltInSheets(builtInFilterDatabase)) {
        IXLSWorksheet* sheet = sheets.Item(sheets.IndexOfId(std::uint32_t(id)));
        // BIFF5 names the sheet by its position, BIFF8 by an index into the extern sheet table. An
        // index below 1 refers to nothing, so that sheet gets no record.
        const std::int32_t index = version == BiffVersion::Biff5
                                       ? sheet->Index()
                                       : externSheet.GetExternIndex(externSheet.AddRefBySheetIds(-1, id, id));
        if (index < 1)
            continue;
        records.push_back(
            FilterDatabaseName(sheet->PartsIfAny()->Autofilter(), sheet->Index(), index, version));
    }
    return records;
}

} // namespace

TXLSWorkbookWriter::TXLSWorkbookWriter(TXLSWorkbook& workbook, BiffVersion version)
    : workbook_(workbook), version_(version)
{
}

// Runs on every way out, also after a write that failed halfway, so the value texts do not depend
// on WriteBiff reaching its end. A context without a workbook is left alone.
TXLSWorkbookWriter::~TXLSWorkbookWriter()
{
    if (context_.workbook)
        context_.ReleaseValueTexts();
}

int TXLSWorkbookWriter::Prepare()
{
    IXLSWorkSheets& sheets = workbook_.Worksheets();
    // A workbook without sheets gets one here, which changes the workbook itself and not just the
    // file.
    if (sheets.Count() == 0 && !sheets.Add())
        return xlsFail;
    // Charts name fonts directly, so their fonts are handed over when the index maps are built.
    workbook_.XFList().BuildIndexMaps(ChartFonts(sheets));
    workbook_.Formulas().PrepareWrite(version_);
    context_.Prepare(workbook_, version_);
    // The limits belong to the context, so its Prepare has to come before the lists and sheet
    // writers that use them.
    first_.SetRecordLimit(context_.limits.maxData);
    second_.SetRecordLimit(context_.limits.maxData);
    if (version_ == BiffVersion::Biff5)
        context_.ansiNames = AnsiSheetNames(sheets);
    selectedCount_ = 0;
    // The reset comes once, ahead of the loop in which each sheet's drawing assigns its shape ids.
    if (version_ == BiffVersion::Biff8)
        workbook_.DrawingGroup().ResetIds();
    for (int i = 1; i <= sheets.Count(); ++i) {
        IXLSWorksheet* sheet = sheets.Item(i);
        // Tested before any record is written, so a sheet that is too long for the version ends
        // the save with an error instead of losing rows.
        if (LastUsedRow(*sheet) > context_.limits.lastRow)
            return xlsRowsBeyondVersion;
        if (sheet->Selected())
            ++selectedCount_;
        if (version_ == BiffVersion::Biff8 && sheet->DrawingIfAny())
            sheet->DrawingIfAny()->AssignShapeIds();
        // The writers are stored in sheet order, and the offsets, the BOUNDSHEET records and the
        // sheets' own records all follow that order.
        sheets_.push_back(std::make_unique<TXLSSheetWriter>(context_, *sheet));
    }
    if (version_ == BiffVersion::Biff8) {
        workbook_.Strings().SetMaxRecordData(context_.limits.maxData);
        // A first index without use counts; WriteBiff builds it again for BIFF8 after measuring,
        // when the texts in use are known.
        workbook_.Strings().BuildWriteIndex();
    }
    return xlsOK;
}

// Fills first_ with what precedes the BOUNDSHEET records and second_ with what follows them. The
// order of the calls is the order in the file. Both lists must be complete on return except for
// the BOUNDSHEET records, because their totals give the offset of the first sheet.
int TXLSWorkbookWriter::BuildGlobals()
{
    const BiffVersion version = version_;
    const IXLSWorkSheets& sheets = workbook_.Worksheets();
    auto add = [this](TXLSBlobList& list, std::unique_ptr<TXLSBlob> r) {
        context_.AddRecord(list, std::move(r));
    };

    if (version == BiffVersion::Biff5) {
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
    // WriteBiff sets codePage_ before this runs; 1200 is the code page number of UTF-16.
    add(first_, words(rid::CODEPAGE, {version == BiffVersion::Biff5 ? codePage_ : std::uint16_t{1200}}));
    if (version == BiffVersion::Biff8)
        add(first_, words(rid::DSF, {0}));
    // In BIFF5 the extern sheets and names go ahead of the fonts and formats; in BIFF8 they go
    // into second_, behind the BOUNDSHEET records.
    if (version == BiffVersion::Biff5) {
        context_.AddBiff5ExternSheets(first_);
        for (auto& name : workbook_.Formulas().NameRecords(version))
            add(first_, std::move(name));
        for (auto& name : FilterDatabaseNames(workbook_, version))
            add(first_, std::move(name));
    }
    IXLSWorksheet* active = sheets.ActiveSheet();
    // Index() counts from 1 and the record from 0, so the third sheet gives 2; without an active
    // sheet the first tab is named.
    const std::uint16_t activeTab = active && active->Index() > 0 ? active->Index() - 1 : 0;
    add(first_, words(rid::WINDOW1, {0, 0, 9660, 5490, 0x0038, activeTab, workbook_.FirstVisibleTab(),
                                     selectedCount_, 600}));
    add(first_, words(rid::BACKUP, {0}));
    add(first_, words(rid::DATEMODE, {static_cast<std::uint16_t>(workbook_.GetDate1904() ? 1 : 0)}));
    add(first_, words(rid::PRECISION, {1}));
    add(first_, words(rid::REFMODE, {static_cast<std::uint16_t>(workbook_.GetRefModeA1())}));
    // the records that tie a kept macro project to the workbook
    if (workbook_.KeepsProjectFor(version)) {
        add(first_, words(rid::OBPROJ, {}));
        if (!workbook_.CodeName().empty())
            add(first_, biff::wideTextRecord(rid::CODENAME, SoundUtf16(workbook_.CodeName(), 255)));
    }
    if (version == BiffVersion::Biff8)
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
        // WriteRecord may give no record for a format, and such a format is passed over; the
        // styles below work the same way.
        if (auto r = xfs.NumFormats().WriteRecord(i, version))
            add(first_, std::move(r));
    }
    for (std::int32_t p = 0; p < xfs.WrittenCount(); ++p)
        add(first_, xfs.WriteRecord(p, version));
    for (std::int32_t p = 0; p < xfs.Styles().Count(); ++p) {
        if (auto r = xfs.Styles().WriteRecord(p, version))
            add(first_, std::move(r));
    }
    auto palette = record(rid::PALETTE, 226);
    palette->AddWord(56);
    // Entries 8 to 63 make the 56 colours announced, 2 + 56 * 4 = 226 bytes. The mask clears the
    // top byte of each entry.
    for (int entry = 8; entry < 64; ++entry)
        palette->AddDWord(workbook_.Palette().Entry(entry) & 0xFFFFFF);
    add(first_, finish(std::move(palette)));
    if (version == BiffVersion::Biff8 && workbook_.GetLabelsInFormulas())
        add(first_, words(rid::USESELFS, {1}));
    if (version == BiffVersion::Biff8) {
        add(first_, words(rid::COUNTRY, {1, 1}));
        auto recalc = record(rid::RECALCID, 8);
        recalc->AddDWord(0x1C1);
        recalc->AddDWord(0xFFFFFF);
        add(first_, finish(std::move(recalc)));
        // first_ opens the stream, so its total so far is the offset at which the string records
        // start. The BOUNDSHEET records are appended behind them and do not move them.
        const int r = workbook_.Strings().WriteRecords(first_, static_cast<std::uint32_t>(first_.Total()));
        if (r != xlsOK)
            return r;
        TXLSFormulaBook& formulas = workbook_.Formulas();
        formulas.ExternSheet().SupBook().WriteRecords(second_, static_cast<std::uint16_t>(sheets.Count()));
        add(second_, formulas.ExternSheet().BuildRecord());
        for (auto& name : formulas.NameRecords(version))
            add(second_, std::move(name));
        for (auto& name : FilterDatabaseNames(workbook_, version))
            add(second_, std::move(name));
        workbook_.DrawingGroup().WriteRecords(second_, context_.limits.maxData);
    }
    // Ends the globals in both versions. For BIFF5 it is the only record in second_, so there the
    // BOUNDSHEET records stand right before it.
    add(second_, words(rid::EOF_, {}));
    return xlsOK;
}

int TXLSWorkbookWriter::WriteBiff(TXLSWriteStream& stream)
{
    // BIFF5 texts are 8-bit in the workbook's code page.
    TXLSAnsiCodePage ansi(version_ == BiffVersion::Biff5 ? workbook_.CodePage() : 1252);
    codePage_ = ansi.CodePage();
    int r = Prepare();
    if (r != xlsOK)
        return r;
    for (auto& sheet : sheets_) {
        // Every sheet is measured before the globals are built, since the string index below takes
        // its uses from the context.
        r = sheet->Measure();
        if (r != xlsOK)
            return r;
    }
    // the shared strings hold the texts the cell records refer to
    if (version_ == BiffVersion::Biff8)
        workbook_.Strings().BuildWriteIndex(&context_.StringUses());
    r = BuildGlobals();
    if (r != xlsOK)
        return r;
    // Sheets follow the globals and the BOUNDSHEET records still to be appended.
    std::uint64_t position = static_cast<std::uint64_t>(first_.Total()) + second_.Total();
    for (auto& sheet : sheets_) {
        const std::size_t nameLength = version_ == BiffVersion::Biff5
                                           ? context_.ansiNames[sheet->Sheet().Index() - 1].size()
                                           : sheet->Sheet().Name().size();
        // The size of the BOUNDSHEET record written below: 4 bytes of header, 4 of offset, then
        // visibility, type and name length make 11, and BIFF8 adds a flag byte and two bytes per
        // character. "Sheet1" takes 17 bytes in BIFF5 and 24 in BIFF8. A change to that record
        // must be made here too, or all sheet offsets are wrong.
        position += version_ == BiffVersion::Biff5 ? 11 + nameLength : 12 + 2 * nameLength;
    }
    for (auto& sheet : sheets_) {
        // The position is kept in 64 bits and tested before it is narrowed. Each sheet starts
        // where the one before it ended, so BuildLists has to be called in stream order.
        if (position > 0x7FFFFFFF)
            return xlsFail;
        sheet->BuildLists(static_cast<std::uint32_t>(position));
        position += sheet->TotalSize();
    }
    // The loop tests only where sheets start; this covers the end of the last one.
    if (position > 0x7FFFFFFF)
        return xlsFail;
    streamSize_ = static_cast<std::uint32_t>(position);
    stream.Expect(streamSize_);
    for (auto& sheet : sheets_) {
        IXLSWorksheet& s = sheet->Sheet();
        // The offsets are known by now, and the sizes of these records are already part of them,
        // so appending here shifts nothing.
        auto bs = record(rid::BOUNDSHEET);
        bs->AddDWord(sheet->Offset());
        bs->AddByte(s.Visible());
        bs->AddByte(sheet->WritesChart() ? 2 : 0);
        if (version_ == BiffVersion::Biff5) {
            const std::string& name = context_.ansiNames[s.Index() - 1];
            bs->AddByte(static_cast<std::uint8_t>(name.size()));
            bs->AddAnsiString(name);
        } else {
            bs->AddByte(static_cast<std::uint8_t>(s.Name().size()));
            bs->AddByte(1);
            bs->AddWideString(s.Name());
        }
        context_.AddRecord(first_, finish(std::move(bs)));
    }
    r = first_.WriteToStream(stream);
    if (r == xlsOK)
        r = second_.WriteToStream(stream);
    leftOut_ = TXLSLeftOut();
    leftOut_.records = first_.RecordsLeftOut() + second_.RecordsLeftOut();
    for (auto& sheet : sheets_) {
        // After a failure no further sheet is written and r keeps the first error.
        if (r != xlsOK)
            break;
        r = sheet->Write(stream);
        leftOut_ += sheet->LeftOut();
    }
    // An error outranks both partial results, and records left out outrank replaced characters, so
    // a caller sees one of them at a time.
    if (r == xlsOK && leftOut_.Any())
        return xlsRecordsLeftOut;
    return r == xlsOK && ansi.Replaced() ? xlsTextReplaced : r;
}

int TXLSWorkbookWriter::WriteBiff(xls::cfb::Storage& root)
{
    xls::cfb::Stream stream;
    if (root.createStream(TXLSBiffLimits::For(version_).streamName, stream) != xls::cfb::CfbOk)
        return xlsFail;
    CfbWriteStream out(stream);
    int r = WriteBiff(static_cast<TXLSWriteStream&>(out));
    // Keeps the exact result, while r treats the two partial results as success so that the size
    // check and the padding still run for them.
    const int written = r;
    if (r == xlsTextReplaced || r == xlsRecordsLeftOut)
        r = xlsOK;
    // The sheet offsets were computed from the planned sizes, so a different byte count would mean
    // that they point to the wrong places.
    if (r == xlsOK && out.Written() != streamSize_)
        r = xlsFail;
    if (r == xlsOK) {
        // Fills up to the next multiple of 512: 1000 bytes leave 488 over and get 24 zeros. The
        // outer remainder turns 512 into 0, so 1024 bytes get none.
        const std::uint64_t pad = (512 - out.Written() % 512) % 512;
        if (pad) {
            const std::vector<std::uint8_t> zeros(pad, 0);
            if (out.Write(zeros.data(), static_cast<std::uint32_t>(pad)) != pad)
                r = xlsFail;
        }
    }
    // Reached after failures of the write as well, so the stream is released either way.
    stream.release();
    return r == xlsOK ? written : r;
}
