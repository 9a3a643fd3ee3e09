#pragma once

// Compound-file storage ("structured storage"): a file system of storages and streams
// inside one file. Files are written in version 3 (512-byte sectors); versions 3 and 4
// are read.
//
// A storage created for writing keeps stream bytes in the target's sectors as they are
// written (a temporary file beside the target, or a memory image), so a large stream is
// not held in memory. Nothing reaches the target until the root storage is committed:
// the temporary file is then completed and renamed over the target. Releasing a root
// that was never committed discards everything and leaves an existing target untouched.
// After a commit the whole tree is read-only.
//
// A storage opened for reading is read-only; every sector chain, size and directory link
// is checked, and a malformed file is refused with a result code, never a crash or a hang.
//
// Every operation returns a CfbResult: CfbOk (1) or a negative code.

#include "xls/cfb/CfbResult.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace xls::cfb {

struct Document;

enum class ElementType : std::uint8_t { Storage = 1, Stream = 2, Root = 5 };

// One element of a storage, as enumerated.
struct Element {
    std::u16string name;
    ElementType type = ElementType::Stream;
    std::uint64_t size = 0; // bytes of a stream; 0 for a storage
};

enum class SeekOrigin { Begin, Current, End };

// Longest element name, in UTF-16 code units.
constexpr std::size_t MaxNameLength = 31;
// Streams below this size live in the mini stream.
constexpr std::uint64_t MiniStreamCutoff = 4096;
// Largest stream the writer accepts.
constexpr std::uint64_t MaxStreamSize = 0x7FFFFFFF;

// An open stream: a byte sequence with a position. Movable, not copyable; released on
// destruction.
class Stream {
public:
    Stream() = default;
    ~Stream();
    Stream(Stream&& other) noexcept;
    Stream& operator=(Stream&& other) noexcept;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    bool isOpen() const { return doc_ != nullptr; }
    std::u16string name() const;

    // Reads up to count bytes at the position; fewer (down to 0) at the end of the stream.
    int read(void* buffer, std::size_t count, std::size_t* done);
    // Writes count bytes at the position, growing the stream as needed (a gap is zeros).
    int write(const void* data, std::size_t count);
    // Moves the position; past the end is allowed, before the start is not.
    int seek(std::int64_t offset, SeekOrigin origin, std::uint64_t* newPosition = nullptr);
    // Cuts or extends (with zeros) the stream.
    int setSize(std::uint64_t size);
    // Tells that about count more bytes will be written: a memory image makes room for them.
    int expect(std::uint64_t count);

    std::uint64_t size() const;
    std::uint64_t position() const { return position_; }

    void release();

private:
    friend class Storage;
    void attach(const std::shared_ptr<Document>& doc, int node);
    std::shared_ptr<Document> doc_;
    int node_ = -1;
    std::uint64_t position_ = 0;
};

// An open storage (the root or a sub-storage). Movable, not copyable; released on
// destruction. Names are matched without regard to case, as the format compares them.
class Storage {
public:
    Storage() = default;
    ~Storage();
    Storage(Storage&& other) noexcept;
    Storage& operator=(Storage&& other) noexcept;
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;

    bool isOpen() const { return doc_ != nullptr; }
    std::u16string name() const;

    // Creates a stream; an element of that name is replaced.
    int createStream(std::u16string_view name, Stream& out);
    int openStream(std::u16string_view name, Stream& out);
    // Creates a sub-storage; an element of that name is replaced.
    int createStorage(std::u16string_view name, Storage& out);
    int openStorage(std::u16string_view name, Storage& out);
    // The direct children, in the format's name order.
    int elements(std::vector<Element>& out) const;

    // On the root of a storage created for writing: writes the compound file (to the
    // target file, or to the memory image). On other storages, and in read mode: nothing.
    int commit();
    // The bytes of a committed in-memory compound file.
    int memoryImage(std::vector<std::uint8_t>& out) const;

    // Releasing the root of an uncommitted written storage discards it.
    void release();

private:
    friend int createFile(const std::filesystem::path&, Storage&);
    friend int createInMemory(Storage&);
    friend int openFile(const std::filesystem::path&, Storage&);
    friend int openMemory(const void*, std::size_t, Storage&);
    std::shared_ptr<Document> doc_;
    int node_ = -1;
};

// A new compound file that will replace the file at path when committed. Fails with
// CfbFileError when no temporary file can be made in the target's folder.
int createFile(const std::filesystem::path& path, Storage& root);
// A new compound file in memory; after commit, memoryImage() gives its bytes.
int createInMemory(Storage& root);
// Opens a compound file for reading.
int openFile(const std::filesystem::path& path, Storage& root);
// Opens a compound file held in memory for reading; the bytes are copied.
int openMemory(const void* data, std::size_t size, Storage& root);

} // namespace xls::cfb
