/*
 * Reads a workbook stream record by record, from a compound file or from bare bytes that begin
 * with a BOF record. The unread bytes lie in window_ between begin_ and end_, and Want refills it
 * when too few are left. Callers alternate ReadHeader and ReadBody, passing on the length just
 * read; after SetupDecryption, bodies go through the decrypter, which position_ helps to line up
 * with the stream.
 */
#include "xls/read/ReadStream.h"

#include "xls/core/XLSResult.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

constexpr std::uint16_t bofId = 0x0809;

// Whether the bytes begin with the header of a BOF record of a plausible length.
bool StartsWithBof(const std::vector<std::uint8_t>& bytes)
{
    if (bytes.size() < 4)
        return false;
    // Both fields are little-endian: the bytes 09 08 10 00 give id 0x0809 and length 16, which
    // passes.
    const unsigned id = bytes[0] | bytes[1] << 8;
    const unsigned length = bytes[2] | bytes[3] << 8;
    return id == bofId && length >= 4 && length <= 30;
}

// Bytes read ahead from a compound file's stream: far more than the longest record (4 + 65535).
constexpr std::size_t windowSize = 256 * 1024;

} // namespace

TXLSReadStream::TXLSReadStream(std::optional<std::u16string> password) : password_(std::move(password)) {}

int TXLSReadStream::OpenBytes(std::vector<std::uint8_t> bytes, const std::filesystem::path* file)
{
    CloseStream();
    storage_.release();
    bare_ = false;
    const int opened = file ? xls::cfb::openFile(*file, storage_)
                            : xls::cfb::openMemory(bytes.data(), bytes.size(), storage_);
    if (opened == xls::cfb::CfbOk) {
        // The order matters for a file that holds both streams: "workbook" wins.
        if ((storage_.openStream(u"workbook", source_) != xls::cfb::CfbOk &&
             storage_.openStream(u"book", source_) != xls::cfb::CfbOk) ||
            source_.size() > UINT32_MAX) {
            CloseStream();
            storage_.release();
            return xlsNoWorkbook;
        }
        // No more than the stream holds: a record never needs more than what is left of it.
        window_.resize(std::size_t(std::min<std::uint64_t>(windowSize, source_.size())));
        // A stream whose sectors cannot be read fails here rather than halfway.
        if (Want(std::min<std::uint64_t>(source_.size(), 4)) == xlsFail) {
            CloseStream();
            storage_.release();
            return xlsNoWorkbook;
        }
        return xlsOK;
    }
    storage_.release();
    if (file) {
        std::ifstream in(*file, std::ios::binary);
        if (!in)
            return xlsNoWorkbook;
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (!StartsWithBof(bytes) || bytes.size() > UINT32_MAX)
        return xlsNoWorkbook;
    // Here the window is the entire stream; source_ stays closed, so Want reports the end once the
    // bytes run out.
    window_ = std::move(bytes);
    end_ = window_.size();
    bare_ = true;
    return xlsOK;
}

// Makes at least count unread bytes available at begin_. Running out of data gives xlsEndsInSheet,
// a failed read xlsFail. With 3 bytes unread at offset 262141 and 4 wanted, the 3 move to the
// front, end_ becomes 3 and reading continues behind them.
int TXLSReadStream::Want(std::size_t count)
{
    if (end_ - begin_ >= count)
        return xlsOK;
    if (!source_.isOpen())
        return xlsEndsInSheet;
    // Keep the unread bytes, then fill the rest of the window.
    if (begin_ > 0 && end_ > begin_)
        std::memmove(window_.data(), window_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
    while (end_ < count) {
        std::size_t done = 0;
        if (source_.read(window_.data() + end_, window_.size() - end_, &done) != xls::cfb::CfbOk)
            return xlsFail;
        if (done == 0)
            return xlsEndsInSheet;
        end_ += done;
    }
    return xlsOK;
}

int TXLSReadStream::OpenFile(const std::filesystem::path& name)
{
    return OpenBytes({}, &name);
}

int TXLSReadStream::OpenStream(std::istream& source)
{
    source.clear();
    source.seekg(0, std::ios::end);
    const std::streamoff size = source.tellg();
    source.seekg(0);
    std::vector<std::uint8_t> bytes;
    // A source that cannot seek gives size -1 and is read byte by byte to its end instead; gcount
    // trims the buffer when fewer bytes arrive than expected.
    if (size >= 0 && source) {
        bytes.resize(std::size_t(size));
        source.read(reinterpret_cast<char*>(bytes.data()), size);
        bytes.resize(std::size_t(source.gcount()));
    } else {
        source.clear();
        bytes.assign(std::istreambuf_iterator<char>(source), std::istreambuf_iterator<char>());
    }
    source.clear();
    source.seekg(0);
    return OpenBytes(std::move(bytes), nullptr);
}

int TXLSReadStream::ReadHeader(std::uint16_t& id, std::uint16_t& length)
{
    if (const int r = Want(4); r != xlsOK)
        return r;
    const std::uint8_t* p = window_.data() + begin_;
    id = std::uint16_t(p[0] | p[1] << 8);
    length = std::uint16_t(p[2] | p[3] << 8);
    begin_ += 4;
    position_ += 4;
    lastId_ = id;
    if (decrypter_) {
        // Headers are taken as they stand, yet the decrypter must pass their 4 bytes to stay
        // aligned with the stream.
        decrypter_->Skip(4);
        if (id == bofId)
            passThrough_ = true;
    }
    return xlsOK;
}

// The returned pointer leads into the window, where the body is deciphered in place, so it holds
// only until the next read or close. A body cut short is xlsFail, unlike a missing header, which
// can give xlsEndsInSheet.
int TXLSReadStream::ReadBody(std::uint16_t length, const std::uint8_t*& data)
{
    data = nullptr;
    if (length == 0)
        return xlsOK;
    if (Want(length) != xlsOK)
        return xlsFail;
    std::uint8_t* body = window_.data() + begin_;
    begin_ += length;
    position_ += length;
    if (decrypter_) {
        DecipherBody(*decrypter_, lastId_, body, length, passThrough_);
        passThrough_ = false;
    }
    data = body;
    return xlsOK;
}

int TXLSReadStream::ReadBody(std::uint16_t length, TXLSBlob& body)
{
    body.Reset();
    const std::uint8_t* data = nullptr;
    const int r = ReadBody(length, data);
    if (r == xlsOK && length > 0)
        body.AddBytes(data, length);
    return r;
}

int TXLSReadStream::SetupDecryption(std::span<const std::uint8_t> filepassBody)
{
    std::unique_ptr<TXLSDecrypter> decrypter;
    const int r = SelectDecrypter(filepassBody, password_, decrypter);
    if (r != xlsOK)
        return r;
    // A new decrypter must catch up with the bytes already consumed: after records of 20 and 58
    // bytes, headers included, position_ is 78.
    decrypter->Skip(position_);
    decrypter_ = std::move(decrypter);
    passThrough_ = true;
    return xlsOK;
}

// The password is kept for the next open, but the decrypter goes, as its progress belongs to this
// stream.
void TXLSReadStream::CloseStream()
{
    source_.release();
    window_.clear();
    window_.shrink_to_fit();
    begin_ = end_ = 0;
    position_ = 0;
    decrypter_.reset();
    passThrough_ = false;
}
