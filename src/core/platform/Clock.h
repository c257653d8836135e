#pragma once
#include <cstdint>

namespace vantrel {

// The one source of time of the core: a monotonic clock for intervals and the wall clock for
// what is shown or compared with the simulator's own timestamps. Tests use a virtual clock
// (platform/fake), so nothing in a test waits for real time to pass.
class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds on a monotonic clock.
    virtual std::int64_t MonotonicMs() const = 0;
    // Seconds since 1970 (UTC).
    virtual std::int64_t WallSeconds() const = 0;
};

// The machine's clocks (std::chrono steady and system clocks).
Clock& SystemClock();

}  // namespace vantrel
