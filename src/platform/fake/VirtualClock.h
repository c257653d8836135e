#pragma once
#include <atomic>
#include <chrono>

#include "core/platform/Clock.h"

namespace vantrel {

// Time that moves only when a test moves it. The wall clock starts at a fixed date, so the
// same test sees the same timestamps on every run. Readable from any thread.
class VirtualClock final : public Clock {
public:
    static constexpr std::int64_t kStartWallSeconds = 1700000000;  // 2023-11-14

    std::int64_t MonotonicMs() const override { return nowMs_.load(); }
    std::int64_t WallSeconds() const override { return kStartWallSeconds + nowMs_.load() / 1000; }

    void Advance(std::chrono::milliseconds by) { nowMs_.fetch_add(by.count()); }
    // Moves to `ms` unless the clock is already past it (time never runs backwards).
    void AdvanceTo(std::int64_t ms) {
        std::int64_t now = nowMs_.load();
        while (now < ms && !nowMs_.compare_exchange_weak(now, ms)) {
        }
    }

private:
    std::atomic<std::int64_t> nowMs_{0};
};

}  // namespace vantrel
