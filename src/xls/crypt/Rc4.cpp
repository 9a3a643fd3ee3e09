/*
 * Keeps a 256-byte permutation that SetKey shuffles by the key and Crypt goes on shuffling, so
 * that a second Crypt call continues the stream; SetKey must come first.
 */
#include "xls/crypt/Rc4.h"

#include <utility>

// length must not be 0, since it divides k.
void TRC4::SetKey(const std::uint8_t* key, std::size_t length)
{
    for (int k = 0; k < 256; ++k)
        s_[std::size_t(k)] = std::uint8_t(k);
    std::uint8_t j = 0;
    for (int k = 0; k < 256; ++k) {
        j = std::uint8_t(j + s_[std::size_t(k)] + key[std::size_t(k) % length]);
        std::swap(s_[std::size_t(k)], s_[j]);
    }
    i_ = 0;
    j_ = 0;
}

void TRC4::Crypt(std::uint8_t* buffer, std::size_t count)
{
    for (std::size_t n = 0; n < count; ++n) {
        i_ = std::uint8_t(i_ + 1);
        j_ = std::uint8_t(j_ + s_[i_]);
        std::swap(s_[i_], s_[j_]);
        const std::uint8_t k = s_[std::uint8_t(s_[i_] + s_[j_])];
        if (buffer)
            buffer[n] ^= k;
    }
}
