#pragma once

#include <cstdint>

namespace engine {

// The run-time linear congruential generator: seed := seed * 134775813 + 1 (32-bit, wrapping);
// a draw below n is the high 32 bits of the unsigned product seed * n.
class RandomGenerator {
public:
    void setSeed(int32_t seed) { seed_ = static_cast<uint32_t>(seed); }
    int32_t seed() const { return static_cast<int32_t>(seed_); }

    // A uniform integer 0..n-1; 0 when n < 1 (the seed still advances).
    int32_t below(int32_t n)
    {
        seed_ = seed_ * 134775813u + 1u;
        if (n < 1)
            return 0;
        return static_cast<int32_t>((static_cast<uint64_t>(seed_) * static_cast<uint32_t>(n)) >> 32);
    }

private:
    uint32_t seed_ = 0;
};

} // namespace engine
