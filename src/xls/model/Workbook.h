#pragma once

#include "xls/core/BiffVersion.h"
#include "xls/core/Variant.h"
#include "xls/core/XLSResult.h"
#include "xls/records/Palette.h"
#include "xls/records/Protect.h"

#include <cstdint>
#include <filesystem>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class IXLSFormulaSheets;
class IXLSReferenceHolder;
class IXLSWorkSheets;
class TXLSFileItem;
class IXLSWorksheet;
class TMSODrawingGroup;
class TXLSCalculator;
struct TXLSCompiledFormula;
struct TXLSStructureChange;
class TXLSFormulaBook;
class TXLSNames;
class TXLSStringTable;
class TXLSXFList;

// Save types of the dispatcher.
enum : int {
    xlsSaveBiff5 = 1,
    xlsSaveBiff8 = 2,
    xlsSaveHTML = 3,
    xlsSaveRTF = 4,
    xlsSaveCSV = 5,
    xlsSaveTabText = 6,
    xlsSaveUnicodeCSV = 7,
    xlsSaveUnicodeTabText = 8,
};

// The root of the workbook model: sheets, formats, shared strings, palette and protection.
class TXLSWorkbook {
public:
    TXLSWorkbook();
    ~TXLSWorkbook();
    TXLSWorkbook(const TXLSWorkbook&) = delete;
    TXLSWorkbook& operator=(const TXLSWorkbook&) = delete;

    IXLSWorkSheets& Worksheets() { return *sheets_; }
    const IXLSWorkSheets& Worksheets() const { return *sheets_; }
    IXLSWorksheet* ActiveSheet() const;
    TXLSXFList& XFList() { return *xfList_; }
    const TXLSXFList& XFList() const { return *xfList_; }
    TXLSStringTable& Strings() { return *strings_; }
    const TXLSStringTable& Strings() const { return *strings_; }
    const std::u16string& SheetNamePrefix() const { return prefix_; }
    // 3-D references, the formula compiler and the defined names.
    TXLSFormulaBook& Formulas() { return *formulas_; }
    // A view of the workbook-level names.
    std::shared_ptr<TXLSNames> Names();
    // What the sheets' drawings share: shape ids and the picture store.
    TMSODrawingGroup& DrawingGroup() { return *drawingGroup_; }

    // A change of the structure (rows or columns inserted or deleted, a sheet inserted, a name
    // deleted) that every holder of a reference follows: each is asked whether it can, and only
    // when all can does each follow it. false, with nothing changed, when one cannot.
    bool FollowChange(const TXLSStructureChange& change);

    // The formula calculator, made on first use.
    TXLSCalculator& Calculator();
    // A formula of the sheet at a 1-based position, in a 0-based cell, calculated with the current
    // calculation id: its result code; value is Null for any code but 1.
    int CalculateFormula(int sheetIndex, int row, int column, TXLSCompiledFormula& formula, Variant& value);
    // A formula text (without "=") calculated for the active sheet's cell A1; Null when it does
    // not compile or calculate.
    Variant Evaluate(const std::u16string& formulaText);
    std::int32_t CalcId() const { return calcId_; }
    // A new calculation id: every change of cell values calls it, so formulas are calculated again.
    void NextCalcId() { calcId_ = calcId_ >= 0x7FFFFFFF || calcId_ < 1 ? 1 : calcId_ + 1; }
    // The results a file gave its formulas hold until the workbook's first change after reading.
    void KeepReadResults() { readCalcId_ = calcId_; }
    bool ReadResultsHold() const { return readCalcId_ == calcId_; }

    int Close() { return xlsOK; }
    // Empties the workbook before a file is read into it: no sheets, no strings, formats reset for
    // reading, no protection, A1 references.
    void Clear();

    // Palette: colour indexes 1..56.
    std::uint32_t GetPaletteColor(std::int32_t index) const { return palette_.GetColor(index); }
    void SetPaletteColor(std::int32_t index, std::uint32_t rgb) { palette_.SetColor(index, rgb); }
    int ResetPalette()
    {
        palette_.Reset();
        return xlsOK;
    }
    std::int32_t NearestColorIndex(std::uint32_t rgb) const { return palette_.NearestColorIndex(rgb); }
    const TXLSPalette& Palette() const { return palette_; }

    std::uint16_t CodePage() const { return codePage_; }
    int SetCodePage(std::uint16_t value)
    {
        codePage_ = value;
        return xlsOK;
    }

    // Structure protection.
    bool GetProtected() const { return protection_.IsProtected(); }
    int Protect();
    int ProtectWithPassword(const std::string& password);
    int Unprotect();
    int UnprotectWithPassword(const std::string& password);
    const TXLSProtect& Protection() const { return protection_; }
    TXLSProtect& Protection() { return protection_; }

    bool GetDate1904() const { return date1904_ != 0; }
    void SetDate1904(bool on) { date1904_ = on ? 1 : 0; }
    std::int32_t GetRefModeA1() const { return refModeA1_; }
    void SetRefModeA1(bool on) { refModeA1_ = on ? 1 : 0; }
    std::uint16_t FirstVisibleTab() const { return firstVisibleTab_; }
    void SetFirstVisibleTab(std::uint16_t tab) { firstVisibleTab_ = tab; }

    // Saving, by the save dispatcher (the xls target, above the writers and the exports). Results:
    // xlsOK; xlsTextReplaced, saved with '?' for BIFF5 characters the code page cannot hold;
    // xlsRecordsLeftOut, saved without records too long for the file version; xlsFail
    // for an empty file name or a failed write; xlsCannotCreateFile; xlsCannotCreateMemory;
    // xlsNoFileOrVersion for Save without a remembered file. A failed save leaves an existing file
    // as it was.
    int SaveAs(const std::filesystem::path& fileName)
    {
        return SaveDispatch(fileName, nullptr, defaultSaveType_);
    }
    int SaveAsType(const std::filesystem::path& fileName, int type)
    {
        return SaveDispatch(fileName, nullptr, type);
    }
    int SaveToStream(std::vector<std::uint8_t>& stream)
    {
        return SaveDispatch({}, &stream, defaultSaveType_);
    }
    int SaveToStreamType(std::vector<std::uint8_t>& stream, int type)
    {
        return SaveDispatch({}, &stream, type);
    }
    int Save();
    // The whole workbook as HTML pages (-1 when the export raised).
    int SaveAsHTML(const std::filesystem::path& fileName);
    // The whole workbook as one RTF document, into a file or a stream.
    int SaveAsRTF(const std::filesystem::path& fileName);
    int SaveAsRTFToStream(std::vector<std::uint8_t>& stream);
    int SaveDispatch(const std::filesystem::path& fileName, std::vector<std::uint8_t>* stream, int type);

    // Reading a workbook into this one (what was in it is replaced), by the save dispatcher's
    // target: the reader's result (1 on success, see ReadWorkbookFile). A file read is remembered
    // with its version, so Save writes back to it; a stream read forgets the file name.
    int Open(const std::filesystem::path& fileName);
    int OpenWithPassword(const std::filesystem::path& fileName, const std::u16string& password);
    int OpenStream(std::istream& stream);
    int OpenStream(std::istream& stream, const std::u16string& password);
    // When set, reading passes over drawings, pictures, controls and cell notes.
    bool GetSkipDrawings() const { return skipDrawings_ != 0; }
    void SetSkipDrawings(bool on) { skipDrawings_ = on ? 1 : 0; }

    // The macro project storage and the controls stream of a file read in a version, written back
    // into files saved in that version; null parts are not kept, no version keeps nothing.
    void KeepFileItems(std::unique_ptr<TXLSFileItem> project, std::unique_ptr<TXLSFileItem> controls,
                       std::optional<BiffVersion> version);
    const TXLSFileItem* KeptProject() const { return keptProject_.get(); }
    const TXLSFileItem* KeptControls() const { return keptControls_.get(); }
    // Whether the macro project of the file read goes into a save in this version.
    bool KeepsProjectFor(BiffVersion version) const { return keptProject_ && keptVersion_ == version; }
    // Whether the macro project storage of the file read is kept.
    bool HasVBAStorage() const { return keptProject_ != nullptr; }
    // Forgets the macro project storage and the controls stream: no later save writes them, nor the
    // records that tie the workbook and its sheets to them.
    void DropVBAStorage();
    // The code name that ties the workbook to its kept macro project.
    const std::u16string& CodeName() const { return codeName_; }
    void SetCodeName(std::u16string name) { codeName_ = std::move(name); }

    const std::filesystem::path& FileName() const { return fileName_; }
    // 1 BIFF5, 2 BIFF8.
    int CurrentVersion() const { return version_; }
    int DefaultSaveType() const { return defaultSaveType_; }

private:
    // Every holder of a reference, in the order they follow a change.
    std::vector<IXLSReferenceHolder*> ReferenceHolders();
    // One of the file and the stream.
    int OpenFrom(const std::filesystem::path* fileName, std::istream* stream,
                 const std::optional<std::u16string>& password);

    std::unique_ptr<TMSODrawingGroup> drawingGroup_; // outlives the sheets' drawings
    std::unique_ptr<TXLSXFList> xfList_;
    std::unique_ptr<TXLSStringTable> strings_;
    std::unique_ptr<IXLSWorkSheets> sheets_;
    std::unique_ptr<IXLSFormulaSheets> formulaSheets_; // what the formula book asks of the sheets
    std::unique_ptr<TXLSFormulaBook> formulas_;
    TXLSPalette palette_;
    TXLSProtect protection_;
    std::unique_ptr<TXLSFileItem> keptProject_, keptControls_;
    std::optional<BiffVersion> keptVersion_;
    std::u16string codeName_;
    std::u16string prefix_ = u"Sheet";
    std::filesystem::path fileName_;
    std::uint16_t codePage_ = 1252;
    std::uint16_t firstVisibleTab_ = 0;
    std::uint8_t date1904_ = 0;
    std::uint8_t skipDrawings_ = 0;
    std::int32_t refModeA1_ = 1;
    int defaultSaveType_ = xlsSaveBiff8;
    int version_ = 0;
    std::int32_t calcId_ = 1;
    std::int32_t readCalcId_ = 0;
    // Last, so it goes before the formula book it reads.
    std::unique_ptr<TXLSCalculator> calculator_;
};
