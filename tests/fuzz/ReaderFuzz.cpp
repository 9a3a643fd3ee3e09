// links: xls_read
// Reads arbitrary bytes as a workbook (a bare BIFF stream, or a compound file) with a password for
// protected ones, and saves what was read again. Nothing may crash, hang or run out of memory.

#include "xls/model/Workbook.h"
#include "xls/read/Reader.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    TXLSWorkbook book;
    int version = 0;
    if (ReadWorkbookStream(book, in, u"secret", version) == 1) {
        std::vector<std::uint8_t> saved;
        book.SaveToStreamType(saved, version == 2 ? xlsSaveBiff8 : xlsSaveBiff5);
    }
    return 0;
}
