/*
 * Tracks whether a sheet or workbook structure is protected and compares passwords by their 16-bit
 * hash, since the text itself isn't kept.
 */
#include "xls/records/Protect.h"

std::uint16_t TXLSProtect::PasswordHash(std::string_view password)
{
    if (password.empty())
        return 0;
    // For the password "a", 0x61 rotates to 0xC2, the length makes it 0xC3 and the constant
    // 0xCE88.
    std::uint32_t hash = 0;
    for (std::size_t i = 0; i < password.size(); ++i) {
        // The character rotated left by its 1-based position within 15 bits.
        std::uint32_t v = static_cast<unsigned char>(password[i]);
        for (std::size_t k = 0; k <= i % 15; ++k)
            v = ((v << 1) & 0x7FFF) | (v >> 14);
        hash ^= v;
    }
    hash ^= static_cast<std::uint32_t>(password.size());
    hash ^= 0xCE4B;
    return static_cast<std::uint16_t>(hash);
}

void TXLSProtect::Protect(std::string_view password)
{
    const std::uint16_t hash = PasswordHash(password);
    if (hasPassword_ && hash != verifier_)
        return;
    protected_ = 1;
    verifier_ = hash;
    hasPassword_ = password.empty() ? 0 : 1;
}

bool TXLSProtect::Unprotect(std::string_view password, bool check)
{
    if (check && protected_ && hasPassword_ && PasswordHash(password) != verifier_)
        return false;
    protected_ = 0;
    verifier_ = 0;
    hasPassword_ = 0;
    return true;
}

// A zero hash stands for no password and also lifts the protection, so SetProtected has to come
// after it to hold.
void TXLSProtect::SetPasswordHash(std::uint16_t hash)
{
    verifier_ = hash;
    if (hash) {
        hasPassword_ = 1;
    } else {
        protected_ = 0;
        hasPassword_ = 0;
    }
}
