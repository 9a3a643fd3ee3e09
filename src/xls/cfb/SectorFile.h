#pragma once

// The bytes under a compound file: an open file or a memory image, read and written at
// offsets.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace xls::cfb {

class SectorFile {
public:
    SectorFile() = default;
    ~SectorFile();
    SectorFile(const SectorFile&) = delete;
    SectorFile& operator=(const SectorFile&) = delete;

    // Opens an existing file for reading.
    bool openRead(const std::filesystem::path& path);
    // Makes a new empty temporary file in the folder of target, for writing.
    bool createTemp(const std::filesystem::path& target, std::filesystem::path& temp);
    // True when another holder keeps path locked (an advisory flock, as programs that open a
    // file exclusively hold it); such a file is not replaced.
    static bool heldElsewhere(const std::filesystem::path& path);
    // Works on bytes in memory.
    void useMemory(std::vector<std::uint8_t> bytes);

    bool inMemory() const { return fd_ < 0; }
    std::uint64_t size() const { return size_; }

    // Reads exactly n bytes at offset; false when they are not all there.
    bool readAt(std::uint64_t offset, void* buffer, std::size_t n) const;
    bool writeAt(std::uint64_t offset, const void* data, std::size_t n);
    bool writeZerosAt(std::uint64_t offset, std::uint64_t n);
    bool truncate(std::uint64_t n);
    // Room for a memory image to grow to n bytes without moving; files need none.
    void reserve(std::uint64_t n);
    // Makes written data durable (files only) and gives the file its final permissions.
    bool finish(const std::filesystem::path& target);

    const std::vector<std::uint8_t>& memory() const { return bytes_; }

private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::vector<std::uint8_t> bytes_;
};

} // namespace xls::cfb
