#pragma once

namespace engine {

// Milliseconds of a monotonic clock: elapsed times are differences of two readings and never
// jump back (not at midnight, not when the system time is set).
double MonotonicMs();

} // namespace engine
