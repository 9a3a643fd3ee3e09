#pragma once

#include "xls/core/BiffVersion.h"
#include "xls/core/Variant.h"
#include "xls/read/ReadStream.h"

#include <cstdint>
#include <filesystem>
#include <istream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class IXLSWorksheet;
class TXLSAnsiCodePage;
class TXLSCustomChart;
class TXLSSyntaxItem;
struct TXLSCustomName;
struct TXLSCompiledFormula;
class TXLSWorkbook;

// Reads a BIFF5 or BIFF8 workbook into the model. Results: xlsOK; xlsNoWorkbook when the source
// holds none; xlsFail for a record cut short, no known BIFF version or an unreadable FONT record;
// xlsEndsInSheet when the stream ended inside a sheet; xlsFilepassShort .. xlsEncryptionNotSupported
// for protected workbooks. On xlsOK, version is the file's; otherwise it is left as it was.
int ReadWorkbookFile(TXLSWorkbook& workbook, const std::filesystem::path& fileName,
                     const std::optional<std::u16string>& password, BiffVersion& version);
int ReadWorkbookStream(TXLSWorkbook& workbook, std::istream& stream,
                       const std::optional<std::u16string>& password, BiffVersion& version);

// Follows the sub-streams of a workbook stream and hands each record, joined with its CONTINUE
// records, to the part of the model it describes.
class TXLSReader {
public:
    TXLSReader(TXLSWorkbook& workbook, TXLSReadStream& stream);
    ~TXLSReader();
    int Read();
    // 0x0500 or 0x0600 once the globals BOF was read.
    std::uint16_t Version() const { return version_; }

private:
    enum State { Outside, Globals, Worksheet, ChartSheet, EmbeddedChart };
    using Pieces = std::vector<TXLSBlob>;

    int Dispatch(std::uint16_t id, Pieces& pieces);
    int Bof(const TXLSBlob& body);
    // A chart sub-stream begins with this BOF.
    void StartChart(const TXLSBlob& bof);
    void EndOfGlobals();
    // How the file numbers names, EXTERNSHEET entries and sheets, for the formulas kept as read.
    void KeepReadNumbering();
    static TXLSBlob Joined(const Pieces& pieces);
    int GlobalRecord(std::uint16_t id, Pieces& pieces);
    int SheetRecord(std::uint16_t id, Pieces& pieces);
    // NUMBER, RK, MULRK and LABELSST straight from the stream: false for other records.
    bool PlainCellRecord(std::uint16_t id, const std::uint8_t* body, std::uint16_t size);

    int Font(const TXLSBlob& body);
    void ExternSheet(const TXLSBlob& body);
    void Name(const TXLSBlob& body);
    // A name with its NAME record index (1-based).
    void AddName(const TXLSBlob& body, std::int32_t index);
    // A built-in name whose formula is a print area, print titles or filter range of its own sheet
    // (1-based); false when the sheet takes nothing from it, or already took that kind.
    bool PrintName(int code, int sheet, const TXLSSyntaxItem* tree);
    void ApplyPrintNames();
    void BoundSheet(const TXLSBlob& body);
    // The workbook's position of the sheet the file numbers so (0-based); 0 for one it does not keep.
    int SheetOfNumber(int number) const;
    void Sst(const Pieces& pieces);
    void ReleaseSharedStrings();
    void SharedText(int row, int column, std::int32_t xf, std::uint32_t index);
    void Palette(const TXLSBlob& body);
    void Window1(const TXLSBlob& body);
    void Window2(const TXLSBlob& body);
    void Number(int row, int column, std::int32_t xf, double value);
    void Text(int row, int column, std::int32_t xf, const std::u16string& text);
    void Formula(const TXLSBlob& body);
    // The master of a shared or array formula, from SHRFMLA or ARRAY.
    void SharedFormula(const TXLSBlob& body, bool array);
    // The TABLE record of a data table, after the FORMULA of its first cell.
    void DataTable(const TXLSBlob& body);
    // A cached formula result as the cell's plain value, for a formula that does not decode.
    void CachedValue(int row, int column, std::int32_t xf, const Variant& value);
    // The formula at the offset of the record (its size word, tokens and the values after them),
    // kept as read; nullptr when the record is too short to hold one.
    std::unique_ptr<TXLSCompiledFormula> Keep(const TXLSBlob& body, std::uint32_t at);
    void Row(const TXLSBlob& body);
    void ColInfo(const TXLSBlob& body);
    void MergeCells(const TXLSBlob& body);
    void HeaderFooter(const TXLSBlob& body, bool header);
    void DrawingRecord(std::uint16_t id, const Pieces& pieces);
    void Biff5Note(const TXLSBlob& body);
    void RemoveDropDown(std::uint32_t objectId);
    void Setup(const TXLSBlob& body);
    void Pane(const TXLSBlob& body);
    void Selection(const TXLSBlob& body);
    void AutofilterInfo(const TXLSBlob& body);
    void PageBreaks(const TXLSBlob& body, std::vector<int>& breaks);

    // Texts: BIFF8 with a 16-bit count and an option byte, BIFF5 with an 8- or 16-bit count.
    std::u16string ByteString(const TXLSBlob& body, std::uint32_t at) const;
    std::u16string WordString(const TXLSBlob& body, std::uint32_t at) const;
    std::u16string ContinuedText(const Pieces& pieces, std::uint32_t at) const;
    std::u16string CodeName(const TXLSBlob& body) const;
    std::u16string EightBit(std::string_view bytes) const;
    bool Biff8() const { return version_ == 0x0600; }

    TXLSWorkbook& workbook_;
    TXLSReadStream& stream_;
    std::uint16_t version_ = 0;
    State state_ = Outside;
    IXLSWorksheet* sheet_ = nullptr;
    int sheetCounter_ = 0;
    // Merged positions the file may still add, all sheets together.
    std::uint64_t mergeRoomLeft_ = 65536ull * 256;
    // The shared strings as ids in the workbook's table (0 for an empty text), and which of them
    // hold a line break (stored through the cell's wrap format).
    std::vector<std::int32_t> sharedIds_;
    std::vector<bool> sharedWrapped_;
    std::uint16_t activeSheet_ = 0;
    std::uint16_t firstVisibleTab_ = 0;
    std::uint16_t codePage_ = 0;
    // BIFF5: the code page of the CODEPAGE record, in which AnsiToWide reads while it lives.
    std::unique_ptr<TXLSAnsiCodePage> codePageText_;
    std::int32_t fontCounter_ = 0;
    std::int32_t xfCounter_ = 0;
    std::int32_t nameCounter_ = 0;
    std::int32_t externEntries_ = 0;
    // BIFF5: the sheet names of the current sub-stream's EXTERNSHEET records, and the user names,
    // added at the end of the globals when the sheets are known.
    std::vector<std::u16string> externNames_;
    // BIFF5: the current sub-stream's add-in entry (0: none); whether EXTERNNAME records now
    // name the add-in's functions.
    std::int32_t addInEntry_ = 0;
    bool addInNames_ = false;
    std::vector<std::pair<std::int32_t, TXLSBlob>> keptNames_;
    // Built-in names: print areas (code 6) and titles (code 7), applied at the end, and autofilter
    // ranges (code 13); sheets are 1-based, rows and columns 0-based.
    struct SystemName {
        int code, sheet, firstRow, lastRow, firstColumn, lastColumn;
    };
    std::vector<SystemName> printNames_;
    // Print areas and titles kept as names (sheets 1-based).
    struct KeptPrintName {
        TXLSCustomName* name;
        int code, sheet;
    };
    std::vector<KeptPrintName> keptPrintNames_;
    // BIFF8 names whose formula did not decode as they were read: one may call a function name
    // read after it, so each is decoded again at the end of the globals.
    std::vector<TXLSCustomName*> undecodedNames_;
    // Of the current sheet: WINDOW2's frozen panes, WSBOOL's fit to pages.
    bool frozen_ = false, fitToPage_ = false;
    // The current sheet's drawing was given records; its last BIFF5 note, for the text that follows:
    // the bytes read and the count still to come.
    bool drawingRead_ = false;
    int noteRow_ = -1, noteColumn_ = -1;
    std::string noteBytes_;
    std::uint32_t noteLeft_ = 0;
    // A FORMULA record whose text value follows in a STRING record.
    int stringRow_ = -1, stringColumn_ = -1;
    std::int32_t stringXF_ = 0;
    // A FORMULA record of a shared or array formula whose formula is not known yet, waiting for
    // its SHRFMLA or ARRAY record, and the cell its tExp names (itself, or the first cell of the
    // shared range when that cell holds no formula).
    int masterRow_ = -1, masterColumn_ = -1;
    int anchorRow_ = -1, anchorColumn_ = -1;
    std::int32_t masterXF_ = 0;
    Variant masterValue_;
    // The shared formulas of the current sheet by the cell their members' tExp names.
    std::map<std::pair<int, int>, std::uint32_t> sharedFormulas_;
    // The chart sub-stream being read (a chart sheet's or one embedded in the sheet's drawing).
    std::unique_ptr<TXLSCustomChart> chart_;
};
