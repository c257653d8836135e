#pragma once
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace vantrel {

// Runs a tick at a fixed period on a thread of its own, against absolute deadlines on the
// steady clock, so that the time a tick takes does not stretch the period. Ticks run one at a
// time; a tick that overran skips the deadlines it missed rather than running them back to back.
class PacingThread {
public:
    explicit PacingThread(std::function<void()> tick);
    ~PacingThread();
    PacingThread(const PacingThread&) = delete;
    PacingThread& operator=(const PacingThread&) = delete;

    // Starts the thread on the first call; every call restarts the count: the next tick comes
    // one period from now. Does nothing once stopped.
    void SetPeriod(std::chrono::milliseconds period);
    // Stops and joins the thread; a tick that runs is finished first. Safe to call again.
    void Stop();
    bool Running() const;

private:
    void Run();

    std::function<void()> tick_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::chrono::steady_clock::duration period_{};
    std::chrono::steady_clock::time_point deadline_{};
    bool rearmed_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace vantrel
