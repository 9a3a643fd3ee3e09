#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The RC4 stream cipher.
class TRC4 {
public:
    // The key schedule.
    void SetKey(const std::uint8_t* key, std::size_t length);
    // XORs count bytes with the key stream (deciphers or enciphers in place; null discards them).
    void Crypt(std::uint8_t* buffer, std::size_t count);

private:
    std::array<std::uint8_t, 256> s_{};
    std::uint8_t i_ = 0;
    std::uint8_t j_ = 0;
};
