/*
 * Runs the tick on one thread against steady-clock deadlines that SetPeriod rearms and Stop ends.
 */
#include "core/capture/PacingThread.h"

namespace vantrel {

PacingThread::PacingThread(std::function<void()> tick) : tick_(std::move(tick)) {}

PacingThread::~PacingThread() { Stop(); }

void PacingThread::SetPeriod(std::chrono::milliseconds period) {
    if (period.count() < 1) period = std::chrono::milliseconds(1);
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    period_ = period;
    deadline_ = std::chrono::steady_clock::now() + period_;
    rearmed_ = true;
    if (!thread_.joinable())
        thread_ = std::thread([this] { Run(); });
    else
        wake_.notify_all();
}

void PacingThread::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // Joining from the thread itself would throw, so a Stop called from within a tick only sets
    // the flag.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

bool PacingThread::Running() const {
    std::lock_guard lock(mutex_);
    return thread_.joinable() && !stopping_;
}

void PacingThread::Run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        rearmed_ = false;
        // True means a stop or a new period woke the wait; the loop then checks stopping_ and
        // waits for the rearmed deadline.
        if (wake_.wait_until(lock, deadline_, [this] { return stopping_ || rearmed_; })) continue;
        lock.unlock();
        tick_();
        lock.lock();
        if (rearmed_) continue; // the period changed during the tick: its new deadline stands
        deadline_ += period_;
        const auto now = std::chrono::steady_clock::now();
        if (deadline_ <= now) {
            // Behind by more than a period: skip to the next deadline still ahead.
            const auto behind = now - deadline_;
            // With a 33 ms period and the new deadline 80 ms past, 80 / 33 = 2, so 3 periods (99
            // ms) are added, leaving it 19 ms ahead.
            deadline_ += (behind / period_ + 1) * period_;
        }
    }
}

} // namespace vantrel
