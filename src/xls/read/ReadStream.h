#pragma once

#include "xls/cfb/CompoundFile.h"
#include "xls/core/XLSBlob.h"
#include "xls/crypt/Decrypter.h"

#include <cstdint>
#include <filesystem>
#include <istream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The BIFF records of a workbook, one at a time: the "Workbook" (or "Book") stream of a compound
// file, or a bare BIFF file that begins with a BOF record. The stream of a compound file is read
// through a window of a few hundred kilobytes, never whole. Once a FILEPASS record has set up a
// decrypter, record bodies are deciphered as they are read.
class TXLSReadStream {
public:
    // The password the caller gives for protected workbooks (none: only the default one is tried).
    explicit TXLSReadStream(std::optional<std::u16string> password = std::nullopt);

    // 1, or -3 when the source is neither a compound file with a workbook stream nor bare BIFF.
    int OpenFile(const std::filesystem::path& name);
    // Reads the whole stream; the caller's stream is left open and at position 0.
    int OpenStream(std::istream& source);

    // The 4-byte record header: 1, 100 at the end of the stream (fewer than 4 bytes left), or -1
    // when the compound file cannot be read any further.
    int ReadHeader(std::uint16_t& id, std::uint16_t& length);
    // The record body: exactly length bytes and 1, or -1 when the stream ends inside it. A length
    // of 0 gives an empty blob and 1.
    int ReadBody(std::uint16_t length, TXLSBlob& body);
    // The same without a copy: data points at the (deciphered) body, valid until the next read.
    int ReadBody(std::uint16_t length, const std::uint8_t*& data);
    // Chooses the decrypter of the FILEPASS body and checks the passwords: 1, or -1001 .. -1006.
    int SetupDecryption(std::span<const std::uint8_t> filepassBody);

    // Bytes read so far, headers included.
    std::uint32_t Position() const { return position_; }
    bool BareMode() const { return bare_; }
    bool Decrypting() const { return decrypter_ != nullptr; }
    // The opened compound file (not open in bare mode), for the storages the reader keeps.
    xls::cfb::Storage& Storage() { return storage_; }

    // Forgets the workbook stream; the position goes to 0.
    void CloseStream();
    void CloseStorage() { storage_.release(); }

private:
    int OpenBytes(std::vector<std::uint8_t> bytes, const std::filesystem::path* file);
    // Makes at least count unread bytes available in the window: 1, 100 when the stream has fewer
    // left, -1 when the compound file fails.
    int Want(std::size_t count);

    std::optional<std::u16string> password_;
    xls::cfb::Storage storage_;
    xls::cfb::Stream source_;          // the workbook stream of a compound file
    std::vector<std::uint8_t> window_; // a bare file: all of it; else the bytes read ahead
    std::size_t begin_ = 0, end_ = 0;  // the unread bytes of the window
    bool bare_ = false;
    std::uint32_t position_ = 0;
    std::unique_ptr<TXLSDecrypter> decrypter_;
    bool passThrough_ = false;
    std::uint16_t lastId_ = 0;
};
