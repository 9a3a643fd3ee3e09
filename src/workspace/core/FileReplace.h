#pragma once

// Replacing a file whole: the new bytes go to a temporary file beside it, which takes the name only
// once it is complete and on the disk. The file is then either the old one or the new one, never a
// part, and a failed write (a full disk, a file-size limit) leaves no temporary file behind.

#include <functional>
#include <string>
#include <string_view>

class FileReplacement {
public:
    // Creates the temporary file beside path (beside the file a link names); isOpen() tells
    // whether that worked. A name held by anything but a plain file is not replaced.
    explicit FileReplacement(std::string path);
    // An uncommitted temporary file is removed.
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    // Adds bytes to the new file; false once any write has failed.
    bool write(std::string_view bytes);
    // Completes the new file and renames it over the old one. beforeRename, when given, sees the
    // finished temporary file and may refuse it. False on any failure, the old file kept.
    bool commit(const std::function<bool(const std::string& tempPath)>& beforeRename = {});
    // Removes the temporary file; the old file stays as it was.
    void discard();

private:
    std::string path_;
    std::string temp_;
    int fd_ = -1;
    bool failed_ = false;
};

// Replaces a file whole with bytes (see FileReplacement).
bool WriteFileAtomically(const std::string& path, std::string_view bytes,
                         const std::function<bool(const std::string& tempPath)>& beforeRename = {});
