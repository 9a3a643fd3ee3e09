#pragma once

#include <cstdint>

namespace engine {

// The largest size, cost or sum of sizes the engine and its callers handle (fixed point).
inline constexpr int32_t ValueLimit = 2000000000;

} // namespace engine
