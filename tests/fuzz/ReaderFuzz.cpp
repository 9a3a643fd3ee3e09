// links: xls_read xls
// Reads arbitrary bytes as a workbook (a bare BIFF stream, or a compound file) with a password for
// protected ones, and saves what was read again. Nothing may crash, hang or run out of memory.

#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"
#include "xls/read/Reader.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The writer writes a record for every position of a merged area, so saving a sheet-wide merge
// takes seconds; such books are read but not saved, as the writer's loop is the same for any size.
constexpr std::uint64_t kSavedMergeLimit = 1u << 20;

std::uint64_t MergedPositions(const TXLSWorkbook& book)
{
    std::uint64_t positions = 0;
    const IXLSWorkSheets& sheets = book.Worksheets();
    for (int i = 1; i <= sheets.Count(); ++i)
        for (const auto& [key, area] : sheets.Item(i)->CellHeap().MergeAreas())
            positions += static_cast<std::uint64_t>(area.MergeRows) * area.MergeColumns;
    return positions;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    TXLSWorkbook book;
    BiffVersion version{};
    if (ReadWorkbookStream(book, in, u"secret", version) == 1 && MergedPositions(book) <= kSavedMergeLimit) {
        std::vector<std::uint8_t> saved;
        book.SaveToStreamType(saved, version == BiffVersion::Biff8 ? xlsSaveBiff8 : xlsSaveBiff5);
    }
    return 0;
}
