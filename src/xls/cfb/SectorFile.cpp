/*
 * Serves bytes at offsets from one of two backings: an open descriptor or, while fd_ is negative,
 * a byte vector. openRead, createTemp or useMemory sets the backing once, and the later methods
 * branch on fd_. size_ marks the end of the data for both; readAt refuses a range beyond it, and
 * writes and truncate move it. A new file goes through createTemp, the writes and finish; the
 * rename over the target is left to the caller.
 */
#include "xls/cfb/SectorFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace xls::cfb {

SectorFile::~SectorFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool SectorFile::openRead(const std::filesystem::path& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    size_ = static_cast<std::uint64_t>(st.st_size);
    return true;
}

bool SectorFile::createTemp(const std::filesystem::path& target, std::filesystem::path& temp)
{
    std::filesystem::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    // The temporary name adds 8 bytes; a long name is shortened so that it stays a valid name
    // (cut between UTF-8 characters).
    std::string name = target.filename().string();
    const std::size_t room = NAME_MAX - 8;
    if (name.size() > room) {
        std::size_t cut = room;
        // name[cut] is the first byte dropped. While it is a continuation byte (10xxxxxx) the cut
        // would split a character, so it moves back to that character's lead byte, which then goes
        // too.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    std::string pattern = (folder / ("." + name + ".XXXXXX")).string();
    // mkostemp replaces the X characters in pattern itself, so pattern holds the real name
    // afterwards.
    int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    fd_ = fd;
    size_ = 0;
    temp = pattern;
    return true;
}

bool SectorFile::heldElsewhere(const std::filesystem::path& path)
{
    // O_NONBLOCK keeps the open from waiting when the path is a FIFO without a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    // Only EWOULDBLOCK means another holder; other errors count as not held. A lock gained here
    // ends with the close below.
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

void SectorFile::useMemory(std::vector<std::uint8_t> bytes)
{
    bytes_ = std::move(bytes);
    size_ = bytes_.size();
}

bool SectorFile::readAt(std::uint64_t offset, void* buffer, std::size_t n) const
{
    // Written as a subtraction because offset + n could wrap around for a huge offset.
    if (offset > size_ || n > size_ - offset)
        return false;
    if (fd_ < 0) {
        if (n > 0)
            std::memcpy(buffer, bytes_.data() + offset, n);
        return true;
    }
    auto* out = static_cast<char*>(buffer);
    while (n > 0) {
        ssize_t got = ::pread(fd_, out, n, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means the file has become shorter than size_, so the full count can no longer be
        // met.
        if (got <= 0)
            return false;
        out += got;
        offset += static_cast<std::uint64_t>(got);
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

bool SectorFile::writeAt(std::uint64_t offset, const void* data, std::size_t n)
{
    if (n == 0)
        return true;
    if (fd_ < 0) {
        const auto* in = static_cast<const std::uint8_t*>(data);
        if (offset == bytes_.size()) {
            bytes_.insert(bytes_.end(), in, in + n);
        } else {
            // A gap is filled with zeros by resize: 5 bytes at offset 20 of a 10-byte image make
            // 25 bytes, with 10 to 19 zero.
            if (offset + n > bytes_.size())
                bytes_.resize(offset + n);
            std::memcpy(bytes_.data() + offset, in, n);
        }
        size_ = bytes_.size();
        return true;
    }
    const auto* in = static_cast<const char*>(data);
    std::uint64_t at = offset;
    std::size_t left = n;
    while (left > 0) {
        ssize_t put = ::pwrite(fd_, in, left, static_cast<off_t>(at));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        in += put;
        at += static_cast<std::uint64_t>(put);
        left -= static_cast<std::size_t>(put);
    }
    size_ = std::max(size_, offset + n);
    return true;
}

bool SectorFile::writeZerosAt(std::uint64_t offset, std::uint64_t n)
{
    static const std::vector<std::uint8_t> zeros(64 * 1024);
    while (n > 0) {
        std::size_t part = static_cast<std::size_t>(std::min<std::uint64_t>(n, zeros.size()));
        if (!writeAt(offset, zeros.data(), part))
            return false;
        offset += part;
        n -= part;
    }
    return true;
}

bool SectorFile::truncate(std::uint64_t n)
{
    if (fd_ < 0) {
        bytes_.resize(n);
        size_ = n;
        return true;
    }
    if (::ftruncate(fd_, static_cast<off_t>(n)) != 0)
        return false;
    size_ = n;
    return true;
}

void SectorFile::reserve(std::uint64_t n)
{
    if (fd_ < 0 && n > bytes_.capacity())
        bytes_.reserve(n);
}

bool SectorFile::finish(const std::filesystem::path& target)
{
    if (fd_ < 0)
        return true;
    // mkostemp gives access to the owner only, so the mode is set here: that of the existing
    // target, else 0666 less the umask (022 gives 0644).
    mode_t mode;
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    return ::fchmod(fd_, mode) == 0 && ::fsync(fd_) == 0;
}

} // namespace xls::cfb
