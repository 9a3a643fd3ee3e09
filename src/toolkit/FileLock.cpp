/*
 * Opens files through POSIX descriptors and, while the process-wide switch is on, puts a
 * non-blocking exclusive flock on each before handing out a stdio stream. Opening goes in a fixed
 * order: descriptor, lock, emptying, stream. A step that fails closes the descriptor and leaves
 * its errno in error_. From then on the stream owns the descriptor, so closing the stream also
 * ends the lock.
 */
#include "toolkit/FileLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace toolkit {

namespace {
bool exclusiveMode = false;
}

void SetExclusiveFileMode(bool on)
{
    exclusiveMode = on;
}
bool ExclusiveFileMode()
{
    return exclusiveMode;
}

LockedFile::~LockedFile()
{
    close();
}

LockedFile::LockedFile(LockedFile&& other) noexcept
    : stream_(std::exchange(other.stream_, nullptr)), path_(std::move(other.path_)), error_(other.error_)
{
}

LockedFile& LockedFile::operator=(LockedFile&& other) noexcept
{
    if (this != &other) {
        close();
        stream_ = std::exchange(other.stream_, nullptr);
        path_ = std::move(other.path_);
        error_ = other.error_;
    }
    return *this;
}

LockedFile::Status LockedFile::open(const std::string& path, Mode mode)
{
    close();
    error_ = 0;
    int flags = O_CLOEXEC;
    const char* streamMode = "rb";
    switch (mode) {
    case Mode::Read:
        flags |= O_RDONLY;
        break;
    case Mode::Write:
        flags |= O_WRONLY | O_CREAT;
        streamMode = "wb";
        break;
    case Mode::ReadWrite:
        flags |= O_RDWR | O_CREAT;
        streamMode = "r+b";
        break;
    }
    // No O_TRUNC even for Write: it would empty the file before the lock below has shown that
    // nobody else holds it.
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) {
        error_ = errno;
        return Status::Failed;
    }
    if (exclusiveMode && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        error_ = errno;
        ::close(fd);
        return error_ == EWOULDBLOCK ? Status::InUse : Status::Failed;
    }
    if (mode == Mode::Write && ::ftruncate(fd, 0) != 0) {
        error_ = errno;
        ::close(fd);
        return Status::Failed;
    }
    stream_ = ::fdopen(fd, streamMode);
    if (!stream_) {
        error_ = errno;
        ::close(fd);
        return Status::Failed;
    }
    path_ = path;
    return Status::Ok;
}

void LockedFile::close()
{
    if (stream_) {
        std::fclose(stream_); // releases the lock with the descriptor
        stream_ = nullptr;
    }
}

bool IsFileLocked(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // An flock belongs to the open file description, so this second descriptor also collides with
    // a lock held by this same process.
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return locked;
}

} // namespace toolkit
