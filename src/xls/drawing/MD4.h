#pragma once

#include <array>
#include <cstdint>
#include <string>

// The MD4 message digest (RFC 1320): 64-byte blocks, a 64-bit bit count.
class TMD4Hash {
public:
    TMD4Hash() { Init(); }
    void Init();
    void Update(const std::uint8_t* bytes, std::size_t count);
    std::array<std::uint8_t, 16> Final();

    static std::array<std::uint8_t, 16> Digest(const std::uint8_t* bytes, std::size_t count);
    // 32 upper-case hexadecimal digits.
    static std::u16string HexText(const std::array<std::uint8_t, 16>& digest);

private:
    void Block(const std::uint8_t* block);

    std::uint32_t state_[4];
    std::uint64_t bits_ = 0;
    std::uint8_t buffer_[64];
    std::size_t fill_ = 0;
};
