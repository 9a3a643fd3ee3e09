/*
 * Turns the protected bytes of a workbook stream back into plain record bodies. SelectDecrypter
 * picks a scheme from the FILEPASS body, and CheckPassword derives the key, compares the verifier
 * and sets the position to 0. After that the stream must be passed in order, each byte either
 * skipped or deciphered, because the key bytes depend on position_. The two RC4 schemes share the
 * verifier check and the block handling and differ in how they derive keys, which the virtual
 * KeyBlock hides from the shared code.
 */
#include "xls/crypt/Decrypter.h"

#include "xls/core/XLSResult.h"
#include "xls/crypt/Sha1.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Reads low byte first and does not check the length; callers compare the size beforehand.
std::uint16_t Word(std::span<const std::uint8_t> b, std::size_t at)
{
    return std::uint16_t(b[at] | b[at + 1] << 8);
}

std::uint32_t Dword(std::span<const std::uint8_t> b, std::size_t at)
{
    // Each byte is widened before its shift, as a promoted int could run into the sign bit at 24.
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}

std::uint8_t RotateLeft(std::uint8_t b, int n)
{
    // The cast drops the bits shifted past the byte: 0x81 rotated by 2 gives 0x206, cut to 0x06.
    return std::uint8_t(b << n | b >> (8 - n));
}

// The password as 8-bit characters; those beyond Latin-1 become '?'.
std::string EightBit(const std::u16string& password)
{
    std::string out;
    for (char16_t c : password)
        out.push_back(c < 0x100 ? char(c) : '?');
    return out;
}

std::vector<std::uint8_t> Utf16Bytes(const std::u16string& text)
{
    std::vector<std::uint8_t> out;
    for (char16_t c : text) {
        out.push_back(std::uint8_t(c));
        out.push_back(std::uint8_t(c >> 8));
    }
    return out;
}

void AppendDword(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        out.push_back(std::uint8_t(v >> (8 * k)));
}

// Fills the XOR key behind the password's characters. One character needs all 15 bytes; with an
// empty password the sixteenth key byte stays 0 before the mixing.
constexpr std::uint8_t PadArray[15] = {0xBB, 0xFF, 0xFF, 0xBA, 0xFF, 0xFF, 0xB9, 0x80,
                                       0x00, 0xBE, 0x0F, 0x00, 0xBF, 0x0F, 0x00};

} // namespace

std::uint16_t TXLSDecrypterXOR::PasswordVerifier(const std::u16string& password)
{
    const std::string chars = EightBit(password);
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        // Bits pushed past bit 14 come back at the bottom. The character 0x61 at i = 9 becomes
        // 0x18400, which folds to 0x0400 | 3 = 0x0403.
        const std::uint32_t t = std::uint32_t(std::uint8_t(chars[i])) << (i + 1);
        v ^= (t & 0x7FFF) | (t >> 15 & 0x7FFF);
    }
    return std::uint16_t(v ^ chars.size() ^ 0xCE4B);
}

int TXLSDecrypterXOR::CheckPassword(std::span<const std::uint8_t> filepass, const std::u16string& password)
{
    std::uint16_t key = 0;
    std::uint16_t verifier = 0;
    // The 4-byte form holds just key and verifier; the longer one has the encryption type in
    // front, which moves both by two bytes.
    if (filepass.size() == 4) {
        key = Word(filepass, 0);
        verifier = Word(filepass, 2);
    } else if (filepass.size() >= 6) {
        key = Word(filepass, 2);
        verifier = Word(filepass, 4);
    } else {
        return xlsFilepassShort;
    }
    if (verifier != PasswordVerifier(password))
        return xlsWrongPassword;

    // The verifier covers the whole password, but the key has room for only 16 characters.
    const std::string chars = EightBit(password).substr(0, 16);
    key_.fill(0);
    std::copy(chars.begin(), chars.end(), key_.begin());
    for (std::size_t i = chars.size(), p = 0; i < key_.size() && p < std::size(PadArray); ++i, ++p)
        key_[i] = PadArray[p];
    // Even places take the low byte of the key word, odd ones the high byte. With key 0x1235 and a
    // first character 0x61, 0x61 ^ 0x35 = 0x54, rotated to 0x51.
    for (std::size_t i = 0; i < key_.size(); ++i)
        key_[i] = RotateLeft(std::uint8_t(key_[i] ^ (i % 2 == 0 ? key & 0xFF : key >> 8)), 2);
    position_ = 0;
    return xlsOK;
}

void TXLSDecrypterXOR::Skip(std::uint32_t count)
{
    position_ += count;
}

void TXLSDecrypterXOR::Decrypt(std::uint8_t* data, std::uint32_t count)
{
    // The start depends on the count, so a body must be deciphered in one call. At position 100 a
    // body of 20 bytes starts at key byte 120 % 16 = 8; split into two tens it would start at 14
    // and come out wrong.
    std::uint32_t index = (position_ + count) % 16;
    for (std::uint32_t n = 0; n < count; ++n) {
        data[n] = std::uint8_t(RotateLeft(data[n], 3) ^ key_[index]);
        index = (index + 1) % 16;
    }
    position_ += count;
}

int TXLSDecrypterRC4::CheckPassword(std::span<const std::uint8_t> filepass, const std::u16string& password)
{
    if (password.size() >= 32)
        return xlsPasswordTooLong;
    if (filepass.size() < 54)
        return xlsFilepassShort;
    const std::vector<std::uint8_t> utf16 = Utf16Bytes(password);
    const auto h0 = Md5Digest(utf16);
    std::vector<std::uint8_t> repeated;
    // Five bytes of the password's digest and the 16-byte salt are repeated 16 times, 336 bytes in
    // all; the first five bytes of their digest become the base key.
    for (int k = 0; k < 16; ++k) {
        repeated.insert(repeated.end(), h0.begin(), h0.begin() + 5);
        repeated.insert(repeated.end(), filepass.begin() + 6, filepass.begin() + 22);
    }
    const auto intermediate = Md5Digest(repeated);
    std::copy_n(intermediate.begin(), 5, baseKey_.begin());

    return CheckVerifier(filepass.subspan(22, 16), filepass.subspan(38, 16), false);
}

int TXLSDecrypterRC4::CheckVerifier(std::span<const std::uint8_t> verifier,
                                    std::span<const std::uint8_t> hash, bool sha1)
{
    KeyBlock(0);
    std::vector<std::uint8_t> check(verifier.begin(), verifier.end());
    // Verifier and hash were enciphered as one run, so they are joined and pass through the cipher
    // together; deciphering the hash from a fresh key stream would give other bytes.
    check.insert(check.end(), hash.begin(), hash.end());
    cipher_.Crypt(check.data(), check.size());
    const std::span<const std::uint8_t> clearVerifier(check.data(), verifier.size());
    bool fits = false;
    if (sha1) {
        const auto digest = Sha1Digest(clearVerifier);
        fits = std::equal(digest.begin(), digest.end(), check.begin() + std::ptrdiff_t(verifier.size()));
    } else {
        const auto digest = Md5Digest(clearVerifier);
        fits = std::equal(digest.begin(), digest.end(), check.begin() + std::ptrdiff_t(verifier.size()));
    }
    if (!fits)
        return xlsWrongPassword;
    // The check has used up the start of block 0's key stream. With -1, which equals no block
    // number, the next use sets the key again.
    block_ = -1;
    position_ = 0;
    return xlsOK;
}

void TXLSDecrypterRC4::KeyBlock(std::uint32_t block)
{
    std::vector<std::uint8_t> material(baseKey_.begin(), baseKey_.end());
    AppendDword(material, block);
    const auto key = Md5Digest(material);
    cipher_.SetKey(key.data(), key.size());
    block_ = block;
}

void TXLSDecrypterRC4::Seek(std::uint32_t position)
{
    const std::uint32_t block = position / blockSize;
    const std::uint32_t offset = position % blockSize;
    // RC4 runs only forward, so a target ahead in the same block is reached by discarding key
    // bytes, and any other by a new key. From 1000 to 2100, block 2 is keyed and 52 bytes are
    // discarded.
    if (block_ == block && position >= position_) {
        cipher_.Crypt(nullptr, position - position_);
    } else {
        KeyBlock(block);
        cipher_.Crypt(nullptr, offset);
    }
    position_ = position;
}

void TXLSDecrypterRC4::Skip(std::uint32_t count)
{
    Seek(position_ + count);
}

void TXLSDecrypterRC4::Decrypt(std::uint8_t* data, std::uint32_t count)
{
    while (count > 0) {
        // The key changes only when the next byte is needed, so block_ may lag after a run ending
        // on a boundary. At position 1000, 100 bytes are taken as 24 from block 0 and 76 from
        // block 1.
        if (block_ != position_ / blockSize)
            Seek(position_);
        const std::uint32_t take = std::min(count, blockSize - position_ % blockSize);
        cipher_.Crypt(data, take);
        data += take;
        count -= take;
        position_ += take;
    }
}

int TXLSDecrypterCryptoAPI::CheckPassword(std::span<const std::uint8_t> filepass,
                                          const std::u16string& password)
{
    // type, version, flags, header size, then the header and the verifier
    if (filepass.size() < 14)
        return xlsFilepassShort;
    const std::uint32_t headerSize = Dword(filepass, 10);
    // Comparing with the bytes left, rather than adding to headerSize, keeps a huge value from
    // wrapping around.
    if (headerSize < 32 || headerSize > filepass.size() - 14)
        return xlsFilepassShort;
    const std::size_t header = 14;
    const std::uint32_t algorithm = Dword(filepass, header + 8);
    const std::uint32_t hash = Dword(filepass, header + 12);
    std::uint32_t keyBits = Dword(filepass, header + 16);
    if (keyBits == 0)
        keyBits = 40;
    if ((algorithm != 0 && algorithm != 0x6801) || (hash != 0 && hash != 0x8004) || keyBits < 40 ||
        keyBits > 128 || keyBits % 8 != 0)
        return xlsEncryptionNotSupported;
    const std::size_t verifier = header + headerSize;
    // Salt size, 16 bytes of salt, 16 of verifier, hash size and 20 bytes of hash make 60 bytes.
    if (filepass.size() - verifier < 4 + 16 + 16 + 4 + 20)
        return xlsFilepassShort;
    if (Dword(filepass, verifier) != 16 || Dword(filepass, verifier + 36) < 20 ||
        filepass.size() - verifier - 40 < Dword(filepass, verifier + 36))
        return xlsFilepassShort;
    if (password.size() > 255)
        return xlsPasswordTooLong;

    std::vector<std::uint8_t> material(filepass.begin() + std::ptrdiff_t(verifier + 4),
                                       filepass.begin() + std::ptrdiff_t(verifier + 20));
    const std::vector<std::uint8_t> utf16 = Utf16Bytes(password);
    material.insert(material.end(), utf16.begin(), utf16.end());
    passwordHash_ = Sha1Digest(material);
    keyBytes_ = keyBits / 8;

    return CheckVerifier(filepass.subspan(verifier + 20, 16), filepass.subspan(verifier + 40, 20), true);
}

void TXLSDecrypterCryptoAPI::KeyBlock(std::uint32_t block)
{
    std::vector<std::uint8_t> material(passwordHash_.begin(), passwordHash_.end());
    AppendDword(material, block);
    const auto final = Sha1Digest(material);
    // A 40-bit key is used as 128 bits with the rest zero.
    std::array<std::uint8_t, 16> key{};
    const std::uint32_t used = std::min<std::uint32_t>(keyBytes_, 16);
    std::copy_n(final.begin(), used, key.begin());
    // The key length itself alters the RC4 key stream, so 5 bytes and the same 5 padded to 16 are
    // different keys. A 56-bit key is passed as 7 bytes.
    cipher_.SetKey(key.data(), keyBytes_ == 5 ? 16 : used);
    block_ = block;
}

void DecipherBody(TXLSDecrypter& decrypter, std::uint16_t id, std::uint8_t* body, std::uint32_t size,
                  bool passThrough)
{
    constexpr std::uint16_t bof = 0x0809, boundSheet = 0x0085;
    if (passThrough || id == bof) {
        // Plain bytes still use up their share of the key stream, so the position must move past
        // them.
        decrypter.Skip(size);
    } else if (id == boundSheet && size >= 4) {
        // deciphered whole, as the XOR key index depends on the body's size
        std::uint8_t offset[4];
        std::memcpy(offset, body, 4);
        decrypter.Decrypt(body, size);
        std::memcpy(body, offset, 4);
    } else {
        decrypter.Decrypt(body, size);
    }
}

int SelectDecrypter(std::span<const std::uint8_t> filepass, const std::optional<std::u16string>& password,
                    std::unique_ptr<TXLSDecrypter>& decrypter)
{
    decrypter.reset();
    if (filepass.size() <= 1)
        return xlsFilepassShort;
    std::unique_ptr<TXLSDecrypter> d;
    const std::uint16_t type = Word(filepass, 0);
    // A 4-byte body has no type word and its first word is the XOR key, which may be any number,
    // so the size decides before type 1 is tested.
    if (type == 0 || filepass.size() == 4)
        d = std::make_unique<TXLSDecrypterXOR>();
    else if (type == 1 && filepass.size() >= 6 && Word(filepass, 2) >= 2)
        d = std::make_unique<TXLSDecrypterCryptoAPI>();
    else if (type == 1)
        d = std::make_unique<TXLSDecrypterRC4>();
    else
        return xlsUnknownEncryption;

    int r = d->CheckPassword(filepass, defaultWorkbookPassword);
    if (r != xlsOK) {
        // a record that cannot hold any password says so; otherwise the caller's password decides
        if (r == xlsFilepassShort || r == xlsEncryptionNotSupported)
            return r;
        if (!password)
            return xlsPasswordNeeded;
        // The same object can be tried again, since each successful check sets its key and
        // position anew.
        r = d->CheckPassword(filepass, *password);
    }
    if (r == xlsOK)
        decrypter = std::move(d);
    return r;
}
