#pragma once

#include <cstdint>
#include <string_view>

// Protection state of a sheet or of a workbook's structure.
class TXLSProtect {
public:
    // The password verifier of the BIFF document-protection scheme; 0 for an empty text.
    static std::uint16_t PasswordHash(std::string_view password);

    // With a password already set, the given one must match it, otherwise nothing changes.
    void Protect(std::string_view password);
    // With checking asked and a password set, the given one must match; false leaves all as it was.
    bool Unprotect(std::string_view password, bool check);

    bool IsProtected() const { return protected_ != 0; }
    bool HasPassword() const { return hasPassword_ != 0; }
    std::uint16_t PasswordVerifier() const { return verifier_; }
    std::uint16_t Options() const { return options_; }

    // For the reader.
    void SetProtected(std::uint8_t on) { protected_ = on; }
    void SetPasswordHash(std::uint16_t hash);
    void SetOptions(std::uint16_t options) { options_ = options; }

private:
    std::uint8_t protected_ = 0;
    std::uint8_t hasPassword_ = 0;
    std::uint16_t verifier_ = 0;
    std::uint16_t options_ = 0x4400;
};
