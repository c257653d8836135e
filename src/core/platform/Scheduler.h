#pragma once
#include <chrono>
#include <functional>

namespace vantrel {

// Timers and the controller thread. Timer ids are the controller's window-timer ids; arming an
// id that is armed replaces it. Every timer fires, and every posted task runs, on the one
// controller thread, in order.
class Scheduler {
public:
    using Duration = std::chrono::milliseconds;
    using TimerHandler = std::function<void(int id)>;

    virtual ~Scheduler() = default;

    virtual void SetTimerHandler(TimerHandler handler) = 0;
    virtual void Arm(int id, Duration delay, bool repeating) = 0;
    virtual void Kill(int id) = 0;
    virtual bool IsArmed(int id) const = 0;
    // Runs task on the controller thread later; callable from any thread.
    virtual void Post(std::function<void()> task) = 0;
    // Pauses the controller thread (virtual time in tests advances instead of sleeping).
    virtual void Sleep(Duration duration) = 0;
};

}  // namespace vantrel
