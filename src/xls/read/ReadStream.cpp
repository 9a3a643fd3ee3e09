#include "xls/read/ReadStream.h"

#include "xls/core/XLSResult.h"

#include <fstream>
#include <iterator>

namespace {

constexpr int openFailed = -3;
constexpr int endOfStream = 100;
constexpr std::uint16_t bofId = 0x0809;

// Whether the bytes begin with the header of a BOF record of a plausible length.
bool StartsWithBof(const std::vector<std::uint8_t>& bytes)
{
    if (bytes.size() < 4)
        return false;
    const unsigned id = bytes[0] | bytes[1] << 8;
    const unsigned length = bytes[2] | bytes[3] << 8;
    return id == bofId && length >= 4 && length <= 30;
}

int ReadWholeStream(xls::cfb::Stream& stream, std::vector<std::uint8_t>& bytes)
{
    const std::uint64_t size = stream.size();
    if (size > UINT32_MAX)
        return openFailed;
    bytes.resize(std::size_t(size));
    std::size_t done = 0;
    if (stream.read(bytes.data(), bytes.size(), &done) != xls::cfb::CfbOk)
        return openFailed;
    bytes.resize(done);
    return xlsOK;
}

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
        xls::cfb::Stream stream;
        if (storage_.openStream(u"workbook", stream) != xls::cfb::CfbOk &&
            storage_.openStream(u"book", stream) != xls::cfb::CfbOk) {
            storage_.release();
            return openFailed;
        }
        const int r = ReadWholeStream(stream, stream_);
        if (r != xlsOK)
            storage_.release();
        return r;
    }
    storage_.release();
    if (file) {
        std::ifstream in(*file, std::ios::binary);
        if (!in)
            return openFailed;
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (!StartsWithBof(bytes) || bytes.size() > UINT32_MAX)
        return openFailed;
    stream_ = std::move(bytes);
    bare_ = true;
    return xlsOK;
}

int TXLSReadStream::OpenFile(const std::filesystem::path& name)
{
    return OpenBytes({}, &name);
}

int TXLSReadStream::OpenStream(std::istream& source)
{
    source.clear();
    source.seekg(0);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(source), std::istreambuf_iterator<char>()};
    source.clear();
    source.seekg(0);
    return OpenBytes(std::move(bytes), nullptr);
}

int TXLSReadStream::ReadHeader(std::uint16_t& id, std::uint16_t& length)
{
    if (stream_.size() - position_ < 4)
        return endOfStream;
    const std::uint8_t* p = stream_.data() + position_;
    id = std::uint16_t(p[0] | p[1] << 8);
    length = std::uint16_t(p[2] | p[3] << 8);
    position_ += 4;
    lastId_ = id;
    if (decrypter_) {
        decrypter_->Skip(4);
        if (id == bofId)
            passThrough_ = true;
    }
    return xlsOK;
}

int TXLSReadStream::ReadBody(std::uint16_t length, TXLSBlob& body)
{
    body.Reset();
    if (length == 0)
        return xlsOK;
    if (stream_.size() - position_ < length)
        return xlsFail;
    body.AddBytes(stream_.data() + position_, length);
    position_ += length;
    if (decrypter_) {
        DecipherBody(*decrypter_, lastId_, body.GetData(), length, passThrough_);
        passThrough_ = false;
    }
    return xlsOK;
}

int TXLSReadStream::SetupDecryption(std::span<const std::uint8_t> filepassBody)
{
    std::unique_ptr<TXLSDecrypter> decrypter;
    const int r = SelectDecrypter(filepassBody, password_, decrypter);
    if (r != xlsOK)
        return r;
    decrypter->Skip(position_);
    decrypter_ = std::move(decrypter);
    passThrough_ = true;
    return xlsOK;
}

void TXLSReadStream::CloseStream()
{
    stream_.clear();
    stream_.shrink_to_fit();
    position_ = 0;
    decrypter_.reset();
    passThrough_ = false;
}
