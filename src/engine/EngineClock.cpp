/*
 * Reads the steady clock as a double, so fractions of a millisecond survive.
 */
#include "engine/EngineClock.h"

#include <chrono>

namespace engine {

double MonotonicMs()
{
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration<double, std::milli>(since).count();
}

} // namespace engine
