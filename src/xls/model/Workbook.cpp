#include "xls/model/Workbook.h"

#include "xls/calc/WorkbookCells.h"
#include "xls/cfb/CompoundFile.h"
#include "xls/convert/HtmlExport.h"
#include "xls/convert/RtfExport.h"
#include "xls/convert/SeparatedValues.h"
#include "xls/core/XLSResult.h"
#include "xls/drawing/DrawingGroup.h"
#include "xls/formula/FormulaBook.h"
#include "xls/model/FileItems.h"
#include "xls/model/Range.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"
#include "xls/records/SST.h"
#include "xls/records/XF.h"
#include "xls/write/WorkbookWriter.h"

TXLSWorkbook::TXLSWorkbook()
    : drawingGroup_(std::make_unique<TMSODrawingGroup>()), xfList_(std::make_unique<TXLSXFList>()),
      strings_(std::make_unique<TXLSStringTable>()), sheets_(std::make_unique<IXLSWorkSheets>(this)),
      formulas_(std::make_unique<TXLSFormulaBook>(*this))
{
    xfList_->SetDefaults();
}

TXLSWorkbook::~TXLSWorkbook()
{
    Close();
    calculator_.reset();
    // Sheets release their strings and formats while the tables still exist.
    sheets_.reset();
}

void TXLSWorkbook::Clear()
{
    calculator_.reset();
    // The sheets go first: their cells hand strings and formats back to the old tables.
    sheets_.reset();
    sheets_ = std::make_unique<IXLSWorkSheets>(this);
    drawingGroup_->Clear();
    formulas_ = std::make_unique<TXLSFormulaBook>(*this);
    protection_ = TXLSProtect();
    xfList_->ResetForReading();
    strings_ = std::make_unique<TXLSStringTable>();
    refModeA1_ = 1;
}

void TXLSWorkbook::KeepFileItems(std::unique_ptr<TXLSFileItem> project,
                                 std::unique_ptr<TXLSFileItem> controls, int version)
{
    keptProject_ = std::move(project);
    keptControls_ = std::move(controls);
    keptVersion_ = version;
}

TXLSCalculator& TXLSWorkbook::Calculator()
{
    if (!calculator_)
        calculator_ = CreateWorkbookCalculator(*this);
    return *calculator_;
}

int TXLSWorkbook::CalculateFormula(int sheetIndex, int row, int column, TXLSCompiledFormula& formula,
                                   Variant& value)
{
    const int code = Calculator().Calculate(sheetIndex, formula, calcId_, value, row, column);
    if (code != 1)
        value = Variant::null();
    return code;
}

Variant TXLSWorkbook::Evaluate(const std::u16string& formulaText)
{
    IXLSWorksheet* sheet = ActiveSheet();
    auto formula =
        formulas_->CompileFormula(formulaText, sheet ? static_cast<std::int32_t>(sheet->SheetId()) : 0);
    if (!formula)
        return Variant::null();
    Variant value;
    CalculateFormula(sheet ? sheet->Index() : -1, 0, 0, *formula, value);
    return value;
}

IXLSWorksheet* TXLSWorkbook::ActiveSheet() const
{
    return sheets_->ActiveSheet();
}

int TXLSWorkbook::Protect()
{
    if (protection_.HasPassword())
        return -1;
    protection_.Protect("");
    return 1;
}

int TXLSWorkbook::ProtectWithPassword(const std::string& password)
{
    protection_.Protect(password);
    return protection_.IsProtected() ? 1 : -1;
}

int TXLSWorkbook::Unprotect()
{
    return protection_.Unprotect("", true) ? 1 : -1;
}

int TXLSWorkbook::UnprotectWithPassword(const std::string& password)
{
    return protection_.Unprotect(password, true) ? 1 : -1;
}

int TXLSWorkbook::Save()
{
    if (fileName_.empty() || version_ < 1 || version_ > 3)
        return xlsNoFileOrVersion;
    return SaveDispatch(fileName_, nullptr, version_);
}

int TXLSWorkbook::SaveAsHTML(const std::filesystem::path& fileName)
{
    try {
        TXLSHTMLExport exporter;
        return exporter.SaveWorkbook(*this, fileName.u16string());
    } catch (const std::exception&) {
        return xlsFail;
    }
}

namespace {

bool blankName(const std::filesystem::path& name)
{
    for (char c : name.string()) {
        if (c != ' ')
            return false;
    }
    return true;
}

// The active sheet's used range as separated values.
int saveSeparated(IXLSWorksheet* sheet, const std::filesystem::path& fileName,
                  std::vector<std::uint8_t>* stream, int type)
{
    if (!sheet)
        return xlsFail;
    const TXLSCellHeap& cells = sheet->CellHeap();
    const bool empty = cells.RowCount() == 0 || cells.ColumnCount() == 0;
    const Variant values = empty ? Variant::null()
                                 : sheet
                                       ->RangeRC(cells.MinRow() + 1, cells.MinColumn() + 1,
                                                 cells.MaxColumn() + 1, cells.MaxRow() + 1)
                                       ->GetValue();
    const bool utf16 = type == xlsSaveUnicodeCSV || type == xlsSaveUnicodeTabText;
    const bool tabs = type == xlsSaveTabText || type == xlsSaveUnicodeTabText;
    TXLSCSVSaver comma(utf16);
    TXLSTSVSaver tab(utf16);
    TXLSCSVSaver& saver = tabs ? tab : comma;
    if (stream)
        return saver.SaveToStream(*stream, values);
    if (blankName(fileName))
        return xlsFail;
    return saver.SaveToFile(fileName.u16string(), values);
}

} // namespace

int TXLSWorkbook::SaveDispatch(const std::filesystem::path& fileName, std::vector<std::uint8_t>* stream,
                               int type)
{
    if (type == xlsSaveHTML) // always to the file name, also when a stream is given
        return blankName(fileName) ? xlsFail : SaveAsHTML(fileName);
    if (type >= xlsSaveCSV && type <= xlsSaveUnicodeTabText)
        return saveSeparated(ActiveSheet(), fileName, stream, type);
    if (type == xlsSaveRTF) {
        TXLSRTFExport rtf;
        if (stream)
            return rtf.SaveWorkbookToStream(*this, *stream);
        return blankName(fileName) ? xlsFail : rtf.SaveWorkbookToFile(*this, fileName.u16string());
    }
    if (type != xlsSaveBiff5 && type != xlsSaveBiff8)
        return xlsFail; // no other save types
    version_ = type;
    if (!stream && blankName(fileName))
        return xlsFail;
    xls::cfb::Storage root;
    if (stream) {
        if (xls::cfb::createInMemory(root) != 1)
            return xlsCannotCreateMemory;
    } else if (xls::cfb::createFile(fileName, root) != 1) {
        return xlsCannotCreateFile;
    }
    TXLSWorkbookWriter writer(*this, type == xlsSaveBiff5 ? BiffVersion::Biff5 : BiffVersion::Biff8);
    int result = writer.WriteBiff(root);
    if ((result == 1 || result == xlsTextReplaced) && keptVersion_ == type)
        for (const TXLSFileItem* item : {keptProject_.get(), keptControls_.get()})
            if (item && item->Save(root) != 1)
                result = xlsFail;
    const bool written = result == 1 || result == xlsTextReplaced;
    // Nothing reaches the target unless the whole write succeeded: an old file stays as it was.
    if (written && root.commit() != 1)
        result = xlsFail;
    if (written && result != xlsFail && stream && root.memoryImage(*stream) != 1)
        result = xlsFail;
    root.release();
    if (written && result != xlsFail && !stream)
        fileName_ = fileName;
    return result;
}
