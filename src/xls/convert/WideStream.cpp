/*
 * Opens, locks and transfers files under UTF-16 names through POSIX calls, and turns UTF-16 text
 * into UTF-8. A TWFileStream gets its descriptor in the constructor, from WideFileOpen or by
 * creating the file, and holds it with any lock on it until the destructor closes it. Read and
 * Write share the Transfer loop, which carries on after short transfers. File names and error
 * texts use the same encoder that callers reach through Utf8Encode.
 */
#include "xls/convert/WideStream.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace {

bool IsHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// The code point at source[i] and how many units it takes (a pair counts two).
char32_t CodePointAt(const char16_t* source, std::size_t count, std::size_t i, std::size_t& units)
{
    // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; a surrogate without its partner is
    // returned as it stands.
    const char16_t c = source[i];
    if (IsHighSurrogate(c) && i + 1 < count && IsLowSurrogate(source[i + 1])) {
        units = 2;
        return 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(source[i + 1]) - 0xDC00);
    }
    units = 1;
    return c;
}

std::size_t Utf8Length(char32_t c)
{
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

void PutUtf8(char* out, char32_t c, std::size_t length)
{
    static constexpr unsigned char lead[] = {0, 0, 0xC0, 0xE0, 0xF0};
    // Fills from the last byte backwards, six bits at a time, so that what is left of c fits
    // beside the lead bits: U+20AC gives AC, then 82, then E2 in front.
    for (std::size_t k = length; k-- > 1;) {
        out[k] = static_cast<char>(0x80 | (c & 0x3F));
        c >>= 6;
    }
    out[0] = static_cast<char>(length == 1 ? c : (lead[length] | c));
}

std::string ErrorText(const char* what, const std::u16string& fileName)
{
    return std::string(what) + " " + Utf8Encode(fileName);
}

// Applies the share code as an advisory lock; false when another holder refuses it.
bool LockShared(int fd, unsigned shareCode)
{
    // Code 4 denies nothing and needs no lock. For the others LOCK_NB makes a refused lock fail at
    // once instead of waiting.
    if (shareCode == 4)
        return true;
    const int kind = shareCode <= 1 ? LOCK_EX : LOCK_SH;
    return ::flock(fd, kind | LOCK_NB) == 0;
}

// Repeats a read or write step until count bytes are done, the file ends or an error stops it.
template <typename Step> std::size_t Transfer(std::size_t count, Step step)
{
    std::size_t done = 0;
    while (done < count) {
        // One call may move fewer bytes than asked, so the next step goes on from done. A call
        // interrupted by a signal is repeated; 0 or another error ends the loop with the partial
        // count.
        const ssize_t n = step(done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

} // namespace

std::string WideFileNameToPath(const std::u16string& fileName)
{
    std::string path = Utf8Encode(fileName);
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

int WideFileOpen(const std::u16string& fileName, std::uint16_t mode)
{
    // Mode 0x0022 splits into access 2 (read/write) and share 2 (a shared lock). Refusing access 3
    // keeps the index into flags within 0 to 2.
    const unsigned access = mode & 3;
    const unsigned share = (mode >> 4) & 0xF;
    if (access == 3 || share > 4)
        return -1;
    static constexpr int flags[] = {O_RDONLY, O_WRONLY, O_RDWR};
    const int fd = ::open(WideFileNameToPath(fileName).c_str(), flags[access] | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (!LockShared(fd, share)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

TWFileStream::TWFileStream(const std::u16string& fileName, std::uint16_t mode)
{
    // fmCreate has all bits set, which WideFileOpen would refuse as access 3, so it is told apart
    // first.
    if (mode != fmCreate) {
        handle_ = WideFileOpen(fileName, mode);
        if (handle_ < 0)
            throw EWFileError(ErrorText("Cannot open file", fileName));
        return;
    }
    // Locked before truncating, so a file that another holder keeps stays whole.
    const int fd = ::open(WideFileNameToPath(fileName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ftruncate(fd, 0) != 0) {
        // The destructor does not run when the constructor throws, so the descriptor is closed
        // here.
        if (fd >= 0)
            ::close(fd);
        throw EWFileError(ErrorText("Cannot create file", fileName));
    }
    handle_ = fd;
}

TWFileStream::~TWFileStream()
{
    if (handle_ >= 0)
        ::close(handle_);
}

std::size_t TWFileStream::Read(void* buffer, std::size_t count)
{
    return Transfer(count, [&](std::size_t done) {
        return ::read(handle_, static_cast<char*>(buffer) + done, count - done);
    });
}

std::size_t TWFileStream::Write(const void* buffer, std::size_t count)
{
    return Transfer(count, [&](std::size_t done) {
        return ::write(handle_, static_cast<const char*>(buffer) + done, count - done);
    });
}

std::int64_t TWFileStream::Seek(std::int64_t offset, Origin origin)
{
    static constexpr int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    return ::lseek(handle_, offset, whence[static_cast<int>(origin)]);
}

std::int64_t TWFileStream::Size()
{
    // The size is found by seeking to the end, so the old position is put back for the next Read
    // or Write.
    const std::int64_t here = Position();
    const std::int64_t end = Seek(0, Origin::End);
    Seek(here, Origin::Begin);
    return end;
}

void WriteAnsiString(TWFileStream& stream, const std::string& text)
{
    if (stream.Write(text.data(), text.size()) != text.size())
        throw EWFileError("Cannot write to file");
}

std::u16string WideStringReplaceAll(const std::u16string& source, const std::u16string& pattern,
                                    const std::u16string& replacement)
{
    // An empty pattern would match at from without moving it forward, and the loop would not end.
    if (pattern.empty())
        return source;
    std::u16string out;
    std::size_t from = 0;
    // The search resumes behind the match in the source, so inserted text is not searched again:
    // "aaa" with "aa" replaced by "b" gives "ba".
    for (std::size_t at; (at = source.find(pattern, from)) != std::u16string::npos;
         from = at + pattern.size())
        out.append(source, from, at - from).append(replacement);
    return out.append(source, from);
}

std::size_t UnicodeToUtf8(char* dest, std::size_t destSize, const char16_t* source, std::size_t sourceCount)
{
    if (!source)
        return 0;
    std::size_t count = 0;
    std::size_t units = 1;
    if (!dest) {
        for (std::size_t i = 0; i < sourceCount; i += units)
            count += Utf8Length(CodePointAt(source, sourceCount, i, units));
        return count + 1;
    }
    if (destSize == 0)
        return 0;
    for (std::size_t i = 0; i < sourceCount && count < destSize; i += units) {
        const char32_t c = CodePointAt(source, sourceCount, i, units);
        const std::size_t length = Utf8Length(c);
        if (count + length > destSize)
            break;
        PutUtf8(dest + count, c, length);
        count += length;
    }
    // Reached with count at destSize only on an exact fill: "abc" into 3 bytes keeps "ab" and the
    // terminator, and the result is 3.
    if (count >= destSize)
        count = destSize - 1;
    dest[count] = 0;
    return count + 1;
}

std::string Utf8Encode(const std::u16string& text)
{
    if (text.empty())
        return {};
    // Three bytes per unit are enough: a single unit takes at most 3, a pair 4 for its two units.
    // The extra byte holds the terminator, which the result counts and the string drops.
    std::vector<char> buffer(text.size() * 3 + 1);
    const std::size_t result = UnicodeToUtf8(buffer.data(), buffer.size(), text.data(), text.size());
    return result < 1 ? std::string() : std::string(buffer.data(), result - 1);
}
