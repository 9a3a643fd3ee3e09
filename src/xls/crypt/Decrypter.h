#pragma once

#include "xls/crypt/Md5.h"
#include "xls/crypt/Rc4.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

// Deciphers the record bodies of a password-protected workbook stream. The position counts the
// workbook-stream bytes passed so far: every header and body, deciphered or skipped.
class TXLSDecrypter {
public:
    virtual ~TXLSDecrypter() = default;
    // Checks the password against the FILEPASS body and prepares the key: 1 or a negative code.
    virtual int CheckPassword(std::span<const std::uint8_t> filepass, const std::u16string& password) = 0;
    // Passes over count bytes that stay as they are.
    virtual void Skip(std::uint32_t count) = 0;
    // Deciphers count bytes in place.
    virtual void Decrypt(std::uint8_t* data, std::uint32_t count) = 0;

    std::uint32_t Position() const { return position_; }

protected:
    std::uint32_t position_ = 0;
};

// The XOR obfuscation (BIFF5, and BIFF8 with encryption type 0).
class TXLSDecrypterXOR : public TXLSDecrypter {
public:
    int CheckPassword(std::span<const std::uint8_t> filepass, const std::u16string& password) override;
    void Skip(std::uint32_t count) override;
    void Decrypt(std::uint8_t* data, std::uint32_t count) override;

    static std::uint16_t PasswordVerifier(const std::u16string& password);

private:
    std::array<std::uint8_t, 16> key_{};
};

// RC4 over 1024-byte blocks of the stream, each block with its own key (BIFF8, type 1).
class TXLSDecrypterRC4 : public TXLSDecrypter {
public:
    int CheckPassword(std::span<const std::uint8_t> filepass, const std::u16string& password) override;
    void Skip(std::uint32_t count) override;
    void Decrypt(std::uint8_t* data, std::uint32_t count) override;

    static constexpr std::uint32_t blockSize = 1024;

protected:
    // Sets the cipher to the start of the block's key stream.
    virtual void KeyBlock(std::uint32_t block);
    // Deciphers the verifier and its hash with the key of block 0 and compares the verifier's digest
    // (MD5 or SHA-1) with the hash.
    int CheckVerifier(std::span<const std::uint8_t> verifier, std::span<const std::uint8_t> hash, bool sha1);
    // Brings the key stream to the position.
    void Seek(std::uint32_t position);

    TRC4 cipher_;
    std::int64_t block_ = -1;

private:
    std::array<std::uint8_t, 5> baseKey_{};
};

// RC4 with CryptoAPI keys (SHA-1), the other form of type 1 that current programs write.
class TXLSDecrypterCryptoAPI : public TXLSDecrypterRC4 {
public:
    int CheckPassword(std::span<const std::uint8_t> filepass, const std::u16string& password) override;

protected:
    void KeyBlock(std::uint32_t block) override;

private:
    std::array<std::uint8_t, 20> passwordHash_{};
    std::uint32_t keyBytes_ = 16;
};

// Deciphers in place the body of a record read after the FILEPASS record (the key stream has
// passed its header). BOF bodies and a body read in pass-through stay as they are, and so does the
// stream offset at the start of a BOUNDSHEET body.
void DecipherBody(TXLSDecrypter& decrypter, std::uint16_t id, std::uint8_t* body, std::uint32_t size,
                  bool passThrough);

// The password that protects a workbook only against writing; tried before the caller's.
inline const std::u16string defaultWorkbookPassword = u"VelvetSweatshop";

// Chooses the decrypter of a FILEPASS body and checks the default password, then the given one.
// Returns 1 with the prepared decrypter (its position 0), or xlsFilepassShort .. xlsWrongPassword,
// xlsEncryptionNotSupported.
int SelectDecrypter(std::span<const std::uint8_t> filepass, const std::optional<std::u16string>& password,
                    std::unique_ptr<TXLSDecrypter>& decrypter);
