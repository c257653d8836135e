/*
 * Supplies one process-wide clock backed by std::chrono: steady_clock milliseconds for intervals
 * and system_clock seconds for wall time. The function-local static is built once, thread-safely,
 * on the first call, and lives until exit.
 */
#include "core/platform/Clock.h"

#include <chrono>

namespace vantrel {

Clock& SystemClock() {
    struct System final : Clock {
        std::int64_t MonotonicMs() const override {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                .count();
        }
        std::int64_t WallSeconds() const override {
            return std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                .count();
        }
    };
    static System clock;
    return clock;
}

}  // namespace vantrel
