/*
 * Routes opening and saving of a workbook to the reader, exporter or writer for the format. The
 * open entry points funnel into OpenFrom, which records file name and format on success; Save
 * later reuses that pair. SaveDispatch picks a branch by save type, and for the BIFF types it
 * fills a compound file storage and commits it only once everything has been written. Results
 * travel back as xls codes, while fileName_, version_ and lastLeftOut_ carry state from one call
 * to the next.
 */
#include "xls/model/Workbook.h"

#include "xls/cfb/CompoundFile.h"
#include "xls/convert/HtmlExport.h"
#include "xls/convert/RtfExport.h"
#include "xls/convert/SeparatedValues.h"
#include "xls/core/XLSResult.h"
#include "xls/model/FileItems.h"
#include "xls/model/Range.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"
#include "xls/read/Reader.h"
#include "xls/write/WorkbookWriter.h"

// The save dispatcher and the open operations of the workbook: above the model, where they see the
// writers, the exports and the reader.

int TXLSWorkbook::Open(const std::filesystem::path& fileName)
{
    return OpenFrom(&fileName, nullptr, std::nullopt);
}

int TXLSWorkbook::OpenWithPassword(const std::filesystem::path& fileName, const std::u16string& password)
{
    return OpenFrom(&fileName, nullptr, password);
}

int TXLSWorkbook::OpenStream(std::istream& stream)
{
    return OpenFrom(nullptr, &stream, std::nullopt);
}

int TXLSWorkbook::OpenStream(std::istream& stream, const std::u16string& password)
{
    return OpenFrom(nullptr, &stream, password);
}

// Needs either fileName or stream: without a name the stream is dereferenced, so it must not be
// null. No password is nullopt, which stays distinct from an empty one.
int TXLSWorkbook::OpenFrom(const std::filesystem::path* fileName, std::istream* stream,
                           const std::optional<std::u16string>& password)
{
    BiffVersion version{};
    const int result = fileName ? ReadWorkbookFile(*this, *fileName, password, version)
                                : ReadWorkbookStream(*this, *stream, password, version);
    // A failed read assigns neither name nor version here. A workbook read from a stream gets an
    // empty name, so Save answers xlsNoFileOrVersion until a save to a file supplies one.
    if (result == xlsOK) {
        fileName_ = fileName ? *fileName : std::filesystem::path();
        version_ = version == BiffVersion::Biff8 ? xlsSaveBiff8 : xlsSaveBiff5;
    }
    return result;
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

// Empty names and names made of spaces alone count as blank; a tab does not.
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
    // A given stream wins over the file name, which is then not checked.
    if (stream)
        return sheet->SaveSheetAs(*stream, type);
    if (blankName(fileName))
        return xlsFail;
    return sheet->SaveSheetAs(fileName, type);
}

} // namespace

int TXLSWorkbook::SaveAsRTF(const std::filesystem::path& fileName)
{
    if (blankName(fileName))
        return xlsFail;
    TXLSRTFExport rtf;
    return rtf.SaveWorkbookToFile(*this, fileName.u16string());
}

int TXLSWorkbook::SaveAsRTFToStream(std::vector<std::uint8_t>& stream)
{
    TXLSRTFExport rtf;
    return rtf.SaveWorkbookToStream(*this, stream);
}

int TXLSWorkbook::SaveDispatch(const std::filesystem::path& fileName, std::vector<std::uint8_t>* stream,
                               int type)
{
    // Reset first, so the report of an earlier save does not outlive this call.
    lastLeftOut_ = TXLSLeftOut();
    if (type == xlsSaveHTML) // always to the file name, also when a stream is given
        return blankName(fileName) ? xlsFail : SaveAsHTML(fileName);
    // Takes each type numbered from xlsSaveCSV to xlsSaveUnicodeTabText, so a new constant inside
    // that span would land here too.
    if (type >= xlsSaveCSV && type <= xlsSaveUnicodeTabText)
        return saveSeparated(ActiveSheet(), fileName, stream, type);
    if (type == xlsSaveRTF)
        return stream ? SaveAsRTFToStream(*stream) : SaveAsRTF(fileName);
    if (type != xlsSaveBiff5 && type != xlsSaveBiff8)
        return xlsFail; // no other save types
    version_ = type;
    if (!stream && blankName(fileName))
        return xlsFail;
    xls::cfb::Storage root;
    if (stream) {
        if (xls::cfb::createInMemory(root) != xls::cfb::CfbOk)
            return xlsCannotCreateMemory;
    } else if (xls::cfb::createFile(fileName, root) != xls::cfb::CfbOk) {
        return xlsCannotCreateFile;
    }
    TXLSWorkbookWriter writer(*this, type == xlsSaveBiff5 ? BiffVersion::Biff5 : BiffVersion::Biff8);
    int result = writer.WriteBiff(root);
    // Replaced text and left-out records count as a completed write: the file is still committed
    // and the code goes back to the caller as a notice.
    auto saved = [&result] {
        return result == xlsOK || result == xlsTextReplaced || result == xlsRecordsLeftOut;
    };
    // The kept project and controls go in only when the save type equals the version they were
    // kept for; the other format is written without them. They must enter root before the commit,
    // and one failed item blocks it.
    if (saved() && keptVersion_ && static_cast<int>(*keptVersion_) == type)
        for (const TXLSFileItem* item : {keptProject_.get(), keptControls_.get()})
            if (item && item->Save(root) != xlsOK)
                result = xlsFail;
    // Fixed before the commit, because result may turn to xlsFail below.
    const bool written = saved();
    // Nothing reaches the target unless the whole write succeeded: an old file stays as it was.
    if (written && root.commit() != xls::cfb::CfbOk)
        result = xlsFail;
    if (written && result != xlsFail && stream && root.memoryImage(*stream) != xls::cfb::CfbOk)
        result = xlsFail;
    root.release();
    // A save to a stream keeps the old name for the next Save.
    if (written && result != xlsFail && !stream)
        fileName_ = fileName;
    // A failed commit has already replaced this code with xlsFail, so the report stays empty then.
    if (result == xlsRecordsLeftOut)
        lastLeftOut_ = writer.LeftOut();
    return result;
}
