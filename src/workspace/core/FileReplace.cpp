#include "workspace/core/FileReplace.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FileReplacement::FileReplacement(std::string path) : path_(std::move(path))
{
    // A link keeps pointing where it did: the file it names is replaced.
    if (char* real = ::realpath(path_.c_str(), nullptr)) {
        path_ = real;
        std::free(real);
    }
    // Only a plain file is replaced; a device, a pipe or a folder of the name is left alone.
    struct stat old {};
    const bool exists = ::stat(path_.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode))
        return;
    temp_ = path_ + ".XXXXXX";
    fd_ = ::mkstemp(temp_.data());
    if (fd_ < 0)
        return;
    // The new file gets the old one's permissions, or the usual ones of a new file.
    mode_t mode = 0;
    if (exists) {
        mode = old.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    failed_ = ::fchmod(fd_, mode) != 0;
}

FileReplacement::~FileReplacement()
{
    discard();
}

bool FileReplacement::write(std::string_view bytes)
{
    if (fd_ < 0 || failed_)
        return false;
    // Written at once, so that a full disk is noticed at the write that meets it.
    std::size_t done = 0;
    while (!failed_ && done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A file-size limit gives EFBIG here when its signal is ignored.
        failed_ = n <= 0;
        if (!failed_)
            done += std::size_t(n);
    }
    return !failed_;
}

bool FileReplacement::commit(const std::function<bool(const std::string& tempPath)>& beforeRename)
{
    if (fd_ < 0)
        return false;
    bool ok = !failed_ && ::fsync(fd_) == 0;
    ok = ::close(fd_) == 0 && ok;
    fd_ = -1;
    ok = ok && (!beforeRename || beforeRename(temp_));
    ok = ok && ::rename(temp_.c_str(), path_.c_str()) == 0;
    if (!ok) {
        ::unlink(temp_.c_str());
        return false;
    }
    // The new name itself reaches the disk with its folder.
    const std::size_t slash = path_.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path_.substr(0, slash);
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

void FileReplacement::discard()
{
    if (fd_ < 0)
        return;
    ::close(fd_);
    fd_ = -1;
    ::unlink(temp_.c_str());
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes,
                         const std::function<bool(const std::string& tempPath)>& beforeRename)
{
    FileReplacement file(path);
    return file.write(bytes) && file.commit(beforeRename);
}
