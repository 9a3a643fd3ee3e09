#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// The MD5 block function and state. Update runs only whole 64-byte blocks: the caller lays out
// the final block (0x80, zeros, the bit length as 64-bit little-endian), or uses Md5Digest.
class TMD5Hash {
public:
    TMD5Hash() { Init(); }
    void Init();
    // Runs every whole 64-byte block of the data; a partial block at the end is kept for the next call.
    void Update(const std::uint8_t* data, std::size_t count);
    // The four state words as 16 bytes, low byte first.
    std::array<std::uint8_t, 16> GetState() const;

private:
    void Block(const std::uint8_t* block);

    std::array<std::uint32_t, 4> state_{};
    std::uint64_t bitCount_ = 0;
    std::array<std::uint8_t, 64> buffer_{};
    std::size_t buffered_ = 0;
};

// One prepared 64-byte block run from the initial state.
std::array<std::uint8_t, 16> MD5Block(const std::uint8_t* block64);

// The message laid out in whole 64-byte blocks: 0x80, zeros and the length in bits in the last
// 8 bytes, low byte first (MD5) or high byte first (SHA-1).
std::vector<std::uint8_t> PaddedMessage(std::span<const std::uint8_t> message, bool bigEndianLength);

// The MD5 digest of a whole message, padding included.
std::array<std::uint8_t, 16> Md5Digest(std::span<const std::uint8_t> message);
