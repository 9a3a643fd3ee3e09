#pragma once

#include "xls/core/BiffVersion.h"
#include "xls/core/XLSBlob.h"
#include "xls/core/XLSResult.h"
#include "xls/write/WorksheetWriter.h"

#include <cstdint>
#include <memory>
#include <vector>

class TXLSWorkbook;

namespace xls::cfb {
class Storage;
}

// Turns a workbook into a BIFF5 or BIFF8 workbook stream inside a compound file: the globals, then
// every sheet's substream, written once front to back.
class TXLSWorkbookWriter {
public:
    TXLSWorkbookWriter(TXLSWorkbook& workbook, BiffVersion version);
    ~TXLSWorkbookWriter();

    // Writes the stream "Book" or "Workbook", padded to a multiple of 512 bytes, into root;
    // 1, xlsTextReplaced (BIFF5 texts the code page cannot hold were written with '?'),
    // xlsRecordsLeftOut (what the file cannot hold was left out: LeftOut) or a negative result.
    int WriteBiff(xls::cfb::Storage& root);
    // The stream's records alone, without padding.
    int WriteBiff(TXLSWriteStream& stream);
    // What the last write left out of the file.
    const TXLSLeftOut& LeftOut() const { return leftOut_; }

    static void AddRecord(TXLSBlobList& list, std::unique_ptr<TXLSBlob> record, std::uint16_t maxData)
    {
        AddSplitRecord(list, std::move(record), maxData);
    }

private:
    int Prepare();
    int BuildGlobals();

    TXLSWorkbook& workbook_;
    BiffVersion version_;
    TXLSWriteContext context_;
    TXLSBlobList first_, second_;
    std::vector<std::unique_ptr<TXLSSheetWriter>> sheets_;
    std::uint32_t streamSize_ = 0;
    std::uint16_t selectedCount_ = 0;
    std::uint16_t codePage_ = 1252;
    TXLSLeftOut leftOut_;
};
