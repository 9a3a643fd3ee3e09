#pragma once

#include "../HexBytes.h"
#include "xls/cfb/CompoundFile.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

// The records of the workbook stream of an .xls file, for tests that pull records out of files
// other programs wrote. CONTINUE records are joined to the record before them.
struct WalkedRecord {
    std::uint16_t id = 0;
    std::vector<std::uint8_t> data;

    std::uint16_t u16(std::size_t at) const
    {
        return at + 1 < data.size() ? static_cast<std::uint16_t>(data[at] | data[at + 1] << 8) : 0;
    }
};

// The bytes of the "Workbook" (BIFF8) or "Book" (BIFF5) stream, or of a bare workbook stream that
// begins with its BOF record; empty when there is none.
inline std::vector<std::uint8_t> WorkbookStreamBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    xls::cfb::Storage root;
    xls::cfb::Stream stream;
    if (xls::cfb::openMemory(bytes.data(), bytes.size(), root) != 1)
        return bytes.size() >= 2 && bytes[0] == 0x09 && bytes[1] == 0x08 ? bytes
                                                                         : std::vector<std::uint8_t>{};
    if (root.openStream(u"Workbook", stream) != 1 && root.openStream(u"Book", stream) != 1)
        return {};
    std::vector<std::uint8_t> data(stream.size());
    std::size_t done = 0;
    stream.read(data.data(), data.size(), &done);
    data.resize(done);
    return data;
}

// The records of the workbook stream; empty when there is none.
inline std::vector<WalkedRecord> WalkWorkbook(const std::filesystem::path& file)
{
    const std::vector<std::uint8_t> data = WorkbookStreamBytes(file);
    std::vector<WalkedRecord> records;
    std::size_t at = 0;
    while (at + 4 <= data.size()) {
        const auto id = static_cast<std::uint16_t>(data[at] | data[at + 1] << 8);
        const std::size_t length = data[at + 2] | data[at + 3] << 8;
        if (at + 4 + length > data.size())
            break;
        const auto first = data.begin() + static_cast<long>(at + 4);
        const auto last = first + static_cast<long>(length);
        if (id == 0x003C && !records.empty()) {
            records.back().data.insert(records.back().data.end(), first, last);
        } else {
            records.push_back({id, {first, last}});
        }
        at += 4 + length;
    }
    return records;
}

// The records of the workbook stream as they stand, CONTINUE records apart, up to the zero padding
// after the last; empty when there is none.
inline std::vector<WalkedRecord> WalkRecordsAsWritten(const std::filesystem::path& file)
{
    const std::vector<std::uint8_t> data = WorkbookStreamBytes(file);
    std::vector<WalkedRecord> records;
    for (std::size_t at = 0; at + 4 <= data.size();) {
        const auto id = static_cast<std::uint16_t>(data[at] | data[at + 1] << 8);
        const std::size_t length = data[at + 2] | data[at + 3] << 8;
        if ((id == 0 && length == 0) || at + 4 + length > data.size())
            break;
        const auto first = data.begin() + static_cast<long>(at + 4);
        records.push_back({id, {first, first + static_cast<long>(length)}});
        at += 4 + length;
    }
    return records;
}

// The start of a record's bytes in hex.
inline std::string RecordHex(const std::vector<std::uint8_t>& data)
{
    const std::size_t shown = std::min<std::size_t>(data.size(), 48);
    return ToHex({data.begin(), data.begin() + long(shown)}) + (shown < data.size() ? " ..." : "");
}

// Empty when both files hold the same records; otherwise the first record that differs, with its
// position in each stream and the start of its bytes. A record that says where others lie
// (BOUNDSHEET, INDEX, DBCELL) differs when a record after it differs in size: such a difference is
// the one reported only when no other record differs.
inline std::string FirstDifference(const std::filesystem::path& first, const std::filesystem::path& second)
{
    const std::vector<WalkedRecord> a = WalkRecordsAsWritten(first), b = WalkRecordsAsWritten(second);
    std::size_t offset = 0;
    std::string positions;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        if (a[i].id != b[i].id || a[i].data != b[i].data) {
            std::ostringstream out;
            out << "record " << i << " at offset " << offset << ": id 0x" << std::hex << a[i].id << " vs 0x"
                << b[i].id << std::dec << ", " << a[i].data.size() << " vs " << b[i].data.size()
                << " bytes\n  first:  " << RecordHex(a[i].data) << "\n  second: " << RecordHex(b[i].data);
            const bool position =
                a[i].id == b[i].id && (a[i].id == 0x0085 || a[i].id == 0x020B || a[i].id == 0x00D7);
            if (!position)
                return out.str();
            if (positions.empty())
                positions = out.str();
        }
        offset += 4 + a[i].data.size();
    }
    if (a.size() != b.size())
        return "the first holds " + std::to_string(a.size()) + " records, the second " +
               std::to_string(b.size());
    return a.empty() ? "no records" : positions;
}
