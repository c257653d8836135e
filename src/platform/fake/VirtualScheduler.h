#pragma once
#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include "core/platform/Scheduler.h"
#include "platform/fake/VirtualClock.h"

namespace vantrel {

// A scheduler in virtual time: nothing happens until the test advances the clock, and then
// timers fire in deadline order on the calling thread. Sleep advances the clock (firing what
// falls due after the sleeping step returns, as a blocked window thread would).
class VirtualScheduler : public Scheduler {
public:
    void SetTimerHandler(TimerHandler handler) override;
    void Arm(int id, Duration delay, bool repeating) override;
    void Kill(int id) override;
    bool IsArmed(int id) const override;
    void Post(std::function<void()> task) override;
    void Sleep(Duration duration) override;
    // The scheduler's virtual time; hand it to whatever the test wants on the same clock.
    VirtualClock& Time() { return clock_; }
    int64_t NowMs() const { return clock_.MonotonicMs(); }

    // Runs posted tasks and every timer due up to now + duration, in time order.
    void AdvanceBy(Duration duration);
    // Runs posted tasks only.
    void RunPosted();
    // Deadline of an armed timer in virtual ms, or -1.
    int64_t DeadlineOf(int id) const;
    // Every armed timer, in id order.
    std::vector<int> ArmedIds() const;

private:
    struct Timer {
        int64_t deadline;
        int64_t period;  // 0 = once
        uint64_t generation;
    };
    bool FireNextDue(int64_t until);

    mutable std::mutex mutex_;
    TimerHandler handler_;
    std::map<int, Timer> timers_;
    std::deque<std::function<void()>> posted_;
    VirtualClock clock_;
    uint64_t generation_ = 0;
};

}  // namespace vantrel
