#pragma once

#include "xls/cfb/CompoundFile.h"
#include "xls/core/XLSResult.h"
#include "xls/model/Workbook.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// The records of a saved workbook stream, for tests that look at what the writer wrote.
struct BiffRecord {
    std::uint16_t id = 0;
    std::uint32_t offset = 0; // of the header in the stream
    std::vector<std::uint8_t> data;

    std::uint16_t u16(std::size_t at) const
    {
        return static_cast<std::uint16_t>(data.at(at) | data.at(at + 1) << 8);
    }
    std::uint32_t u32(std::size_t at) const
    {
        return u16(at) | static_cast<std::uint32_t>(u16(at + 2)) << 16;
    }
    double f64(std::size_t at) const
    {
        std::uint64_t bits = u32(at) | static_cast<std::uint64_t>(u32(at + 4)) << 32;
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
};

struct BiffStream {
    std::vector<std::uint8_t> bytes; // the whole stream, padding included
    std::vector<BiffRecord> records; // up to the padding

    // Records from the first with the given id on; index of the first match or -1.
    int Find(std::uint16_t id, int from = 0) const
    {
        for (int i = from; i < static_cast<int>(records.size()); ++i) {
            if (records[i].id == id)
                return i;
        }
        return -1;
    }
    int Count(std::uint16_t id) const
    {
        int n = 0;
        for (auto& r : records)
            n += r.id == id;
        return n;
    }
};

// Saves the workbook into memory in the given version and reads its workbook stream back (also
// one saved with '?' for characters or without what the file cannot hold).
inline BiffStream SaveAndRead(TXLSWorkbook& workbook, int type, int* result = nullptr)
{
    BiffStream out;
    std::vector<std::uint8_t> file;
    const int r = workbook.SaveToStreamType(file, type);
    if (result)
        *result = r;
    if (r != xlsOK && r != xlsTextReplaced && r != xlsRecordsLeftOut)
        return out;
    xls::cfb::Storage root;
    xls::cfb::Stream stream;
    if (xls::cfb::openMemory(file.data(), file.size(), root) != 1 ||
        root.openStream(type == 1 ? u"Book" : u"Workbook", stream) != 1)
        return out;
    out.bytes.resize(stream.size());
    std::size_t done = 0;
    stream.read(out.bytes.data(), out.bytes.size(), &done);
    std::size_t at = 0;
    while (at + 4 <= out.bytes.size()) {
        BiffRecord rec;
        rec.id = static_cast<std::uint16_t>(out.bytes[at] | out.bytes[at + 1] << 8);
        const std::size_t length = out.bytes[at + 2] | out.bytes[at + 3] << 8;
        if (rec.id == 0 && length == 0)
            break; // padding
        rec.offset = static_cast<std::uint32_t>(at);
        rec.data.assign(out.bytes.begin() + static_cast<long>(at + 4),
                        out.bytes.begin() + static_cast<long>(std::min(at + 4 + length, out.bytes.size())));
        out.records.push_back(std::move(rec));
        at += 4 + length;
    }
    return out;
}
