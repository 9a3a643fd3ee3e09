#pragma once

#include "xls/XLSBlob.h"

#include <cstdint>
#include <memory>
#include <vector>

class TXLSWorkbook;
class IXLSWorksheet;

namespace xls::cfb {
class Storage;
}

// Limits of one BIFF version.
struct TXLSBiffLimits {
    int version;            // 1 BIFF5, 2 BIFF8
    std::uint16_t maxData;  // largest record body
    std::uint16_t bofVersion;
    const char16_t* streamName;
    std::uint16_t lastRow; // in built-in names
    static TXLSBiffLimits For(int version);
};

// Where the cell records of a sheet go: counted only, or written through to a stream.
class TXLSCellOutput {
public:
    virtual ~TXLSCellOutput() = default;
    // Room for count bytes (count <= bufferSize); Commit makes them part of the output.
    std::uint8_t* Reserve(std::uint32_t count)
    {
        if (fill_ + count > buffer_.size())
            Drain();
        return buffer_.data() + fill_;
    }
    void Commit(std::uint32_t count)
    {
        fill_ += count;
        size_ += count;
    }
    std::uint32_t Size() const { return size_; }
    int Finish()
    {
        Drain();
        return result_;
    }

    static constexpr std::uint32_t bufferSize = 64 * 1024;

protected:
    TXLSCellOutput() : buffer_(bufferSize) {}
    virtual int Flush(const std::uint8_t* data, std::uint32_t count) = 0;

private:
    void Drain()
    {
        if (fill_ && result_ == 1)
            result_ = Flush(buffer_.data(), fill_);
        fill_ = 0;
    }

    std::vector<std::uint8_t> buffer_;
    std::uint32_t fill_ = 0;
    std::uint32_t size_ = 0;
    int result_ = 1;
};

// Turns a workbook into a BIFF5 or BIFF8 workbook stream inside a compound file.
class TXLSWorkbookWriter {
public:
    TXLSWorkbookWriter(TXLSWorkbook& workbook, int version);
    ~TXLSWorkbookWriter();

    // Writes the stream "Book" or "Workbook" into root; 1 or a negative result.
    int WriteBiff(xls::cfb::Storage& root);
    // The stream's bytes before padding (for tests and tools that want the records alone).
    int WriteBiff(TXLSWriteStream& stream);

    // A record with more than maxData data bytes becomes its first maxData bytes under its own id
    // followed by CONTINUE records.
    static void AddRecord(TXLSBlobList& list, std::unique_ptr<TXLSBlob> record, std::uint16_t maxData);

private:
    class SheetWriter;
    int Prepare();
    int BuildGlobals();
    int WriteAll(TXLSWriteStream& stream);

    TXLSWorkbook& workbook_;
    TXLSBiffLimits limits_;
    TXLSBlobList first_, second_;
    std::vector<std::unique_ptr<SheetWriter>> sheets_;
    std::uint32_t streamPosition_ = 0;
    std::uint16_t selectedCount_ = 0;
    bool date1904_ = false;
    // Per XF index: the XF number in the file, and whether its number format shows a date.
    std::vector<std::uint16_t> xfFields_;
    std::vector<std::uint8_t> xfIsDate_;
};
