#pragma once

#include <array>
#include <cstdint>
#include <span>

// The SHA-1 digest of a whole message (the key derivation of CryptoAPI-encrypted workbooks).
std::array<std::uint8_t, 20> Sha1Digest(std::span<const std::uint8_t> message);
