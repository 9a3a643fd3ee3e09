#include "xls/convert/HtmlExport.h"
#include "xls/convert/RtfExport.h"
#include "xls/convert/SeparatedValues.h"
#include "xls/core/XLSResult.h"
#include "xls/model/Range.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"

#include <exception>
#include <memory>

// The exports of a range and of a sheet: members of the model defined here, where the exports are
// seen (the model lies below them).

namespace {

bool separatedType(int type)
{
    return type >= xlsSaveCSV && type <= xlsSaveUnicodeTabText;
}

std::unique_ptr<TXLSCSVSaver> separatedSaver(int type)
{
    const bool utf16 = type == xlsSaveUnicodeCSV || type == xlsSaveUnicodeTabText;
    if (type == xlsSaveTabText || type == xlsSaveUnicodeTabText)
        return std::make_unique<TXLSTSVSaver>(utf16);
    return std::make_unique<TXLSCSVSaver>(utf16);
}

// The writer's code; an exception of the writer gives xlsFail.
template <class Write> int guarded(Write write)
{
    try {
        return write();
    } catch (const std::exception&) {
        return xlsFail;
    }
}

// The range a sheet exports: its used range, for a page grown over the merged areas it cuts.
IXLSRange exportedRange(IXLSWorksheet& sheet, int type)
{
    IXLSRange range = sheet.UsedCells();
    if (type == xlsSaveHTML)
        range->ExpandToMergeAreas();
    return range;
}

} // namespace

int TXLSRange::SaveAs(const std::filesystem::path& fileName, int type)
{
    return guarded([&] {
        if (type == xlsSaveHTML)
            return TXLSHTMLExport().SaveRangeToFile(IXLSRange(shared_from_this(), XLSRangeView::Cells),
                                                    fileName.u16string());
        if (!separatedType(type))
            return xlsFail;
        return separatedSaver(type)->SaveToFile(fileName.u16string(), GetValue());
    });
}

int TXLSRange::SaveToStream(std::vector<std::uint8_t>& stream, int type)
{
    return guarded([&] {
        if (type == xlsSaveHTML)
            return TXLSHTMLExport().SaveRangeToStream(IXLSRange(shared_from_this(), XLSRangeView::Cells),
                                                      stream);
        if (!separatedType(type))
            return xlsFail;
        return separatedSaver(type)->SaveToStream(stream, GetValue());
    });
}

int TXLSRange::SaveAsCSV(const std::filesystem::path& fileName)
{
    return guarded([&] { return TXLSCSVSaver().SaveToFile(fileName.u16string(), GetValue()); });
}

int IXLSWorksheet::SaveSheetAs(const std::filesystem::path& fileName, int type)
{
    if (type == xlsSaveRTF)
        return guarded([&] { return TXLSRTFExport().SaveSheetToFile(*this, fileName.u16string()); });
    return exportedRange(*this, type)->SaveAs(fileName, type);
}

int IXLSWorksheet::SaveSheetAs(std::vector<std::uint8_t>& stream, int type)
{
    if (type == xlsSaveRTF)
        return guarded([&] { return TXLSRTFExport().SaveSheetToStream(*this, stream); });
    return exportedRange(*this, type)->SaveToStream(stream, type);
}
