#pragma once

#include <cstdio>
#include <string>

namespace toolkit {

// Data files are opened exclusively once the program has started: while a LockedFile holds a
// file, every other LockedFile (in this or another process) finds it in use. The lock is an
// advisory flock on the open file, released when the file is closed.
void SetExclusiveFileMode(bool on);
bool ExclusiveFileMode();

class LockedFile {
public:
    enum class Mode {
        Read,      // existing file, reading
        Write,     // created or emptied, writing
        ReadWrite, // created when missing, reading and writing
    };
    enum class Status { Ok, InUse, Failed };

    LockedFile() = default;
    ~LockedFile();
    LockedFile(LockedFile&& other) noexcept;
    LockedFile& operator=(LockedFile&& other) noexcept;
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;

    // Opens and locks without waiting; a file already open here is closed first. Write mode
    // empties the file only once the lock is held, so a file in use is never touched.
    Status open(const std::string& path, Mode mode);
    void close();

    bool isOpen() const { return stream_ != nullptr; }
    const std::string& path() const { return path_; }
    // The stream for reading and writing; null when not open.
    std::FILE* stream() const { return stream_; }
    // errno of the last failed open.
    int error() const { return error_; }

private:
    std::FILE* stream_ = nullptr;
    std::string path_;
    int error_ = 0;
};

// True when another holder has the file open through a LockedFile. A file that does not exist
// or cannot be opened is not in use.
bool IsFileLocked(const std::string& path);

} // namespace toolkit
