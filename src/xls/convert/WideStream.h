#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

// A file stream on a wide file name, and the small helpers the text exports write with.

// Open modes: fmCreate, or an access code in bits 0-1 (0 read, 1 write, 2 read/write) and a
// share code in bits 4-7 (0, 1 exclusive; 2 deny write; 3 deny read; 4 deny none).
constexpr std::uint16_t fmCreate = 0xFFFF;
constexpr std::uint16_t fmOpenRead = 0x0000;
constexpr std::uint16_t fmOpenWrite = 0x0001;
constexpr std::uint16_t fmOpenReadWrite = 0x0002;
constexpr std::uint16_t fmShareExclusive = 0x0010;
constexpr std::uint16_t fmShareDenyWrite = 0x0020;
constexpr std::uint16_t fmShareDenyRead = 0x0030;
constexpr std::uint16_t fmShareDenyNone = 0x0040;

// Raised when a file cannot be created ("Cannot create file NAME") or opened ("Cannot open file
// NAME").
class EWFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The local path of a stored wide name: UTF-8, with every "\" read as "/".
std::string WideFileNameToPath(const std::u16string& fileName);

// Opens an existing file with the access and share of mode; -1 for an access code of 3, a share
// code above 4, or when the system refuses. Sharing is an advisory flock on the file: a deny
// mode holds a shared lock, an exclusive mode an exclusive one.
int WideFileOpen(const std::u16string& fileName, std::uint16_t mode);

// A stream over an operating-system file handle that it owns.
class TWFileStream {
public:
    enum class Origin { Begin, Current, End };

    // fmCreate replaces any file of that name (read/write, not shared); other modes open an
    // existing file through WideFileOpen. Failures raise EWFileError.
    TWFileStream(const std::u16string& fileName, std::uint16_t mode);
    ~TWFileStream();
    TWFileStream(const TWFileStream&) = delete;
    TWFileStream& operator=(const TWFileStream&) = delete;

    // Bytes read or written (fewer at the end of the file or on an error).
    std::size_t Read(void* buffer, std::size_t count);
    std::size_t Write(const void* buffer, std::size_t count);
    // The new position, -1 on an error.
    std::int64_t Seek(std::int64_t offset, Origin origin);
    std::int64_t Position() { return Seek(0, Origin::Current); }
    std::int64_t Size();
    int Handle() const { return handle_; }

private:
    int handle_ = -1;
};

// Writes the bytes of an 8-bit string, without a length or terminator.
void WriteAnsiString(TWFileStream& stream, const std::string& text);

// Every occurrence of pattern (case-sensitive, left to right, not overlapping) replaced.
std::u16string WideStringReplaceAll(const std::u16string& source, const std::u16string& pattern,
                                    const std::u16string& replacement);

// Encodes sourceCount UTF-16 units as UTF-8; a surrogate pair becomes one 4-byte sequence, a
// lone surrogate three bytes of its own. With dest, encoding stops at destSize bytes or before a
// character that needs more room than is left; a terminating zero follows the last byte, or
// replaces it when the bytes fill destSize. Returns the terminator's position plus one; without
// dest, the bytes needed plus one. A null source gives 0.
std::size_t UnicodeToUtf8(char* dest, std::size_t destSize, const char16_t* source, std::size_t sourceCount);

// The UTF-8 form of a wide text.
std::string Utf8Encode(const std::u16string& text);
