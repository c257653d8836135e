/*
 * Keeps armed timers in a map keyed by id and posted tasks in a first-in first-out queue, both
 * under one mutex, and moves time only through its own VirtualClock. AdvanceBy first drains the
 * posted tasks. It then calls FireNextDue again and again: each call picks the earliest due timer,
 * jumps the clock to its deadline, reschedules or removes that timer, and calls the handler
 * outside the lock. Posted tasks are drained after each firing. Because no lock is held while
 * handlers and tasks run, they may arm, kill, post or sleep in turn.
 */
#include "platform/fake/VirtualScheduler.h"

namespace vantrel {

void VirtualScheduler::SetTimerHandler(TimerHandler handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

void VirtualScheduler::Arm(int id, Duration delay, bool repeating) {
    std::lock_guard lock(mutex_);
    // Arming an id that is already armed replaces its timer. A repeating timer gets a period of at
    // least 1 ms, so Arm(3, 0ms, true) at time 500 stores deadline 500 and period 1 rather than
    // period 0, which would mean one-shot. The rising generation orders timers whose deadlines are
    // equal, the one armed first firing first.
    timers_[id] = Timer{clock_.MonotonicMs() + delay.count(), repeating ? std::max<int64_t>(1, delay.count()) : 0, ++generation_};
}

void VirtualScheduler::Kill(int id) {
    std::lock_guard lock(mutex_);
    timers_.erase(id);
}

bool VirtualScheduler::IsArmed(int id) const {
    std::lock_guard lock(mutex_);
    return timers_.count(id) != 0;
}

void VirtualScheduler::Post(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    posted_.push_back(std::move(task));
}

// Only the clock moves here; timers the sleep made due fire on the next pass of AdvanceBy's loop.
void VirtualScheduler::Sleep(Duration duration) {
    std::lock_guard lock(mutex_);
    clock_.Advance(duration);
}

std::vector<int> VirtualScheduler::ArmedIds() const {
    std::lock_guard lock(mutex_);
    std::vector<int> ids;
    for (const auto& [id, timer] : timers_) ids.push_back(id);
    return ids;
}

int64_t VirtualScheduler::DeadlineOf(int id) const {
    std::lock_guard lock(mutex_);
    auto it = timers_.find(id);
    return it == timers_.end() ? -1 : it->second.deadline;
}

// Each task is taken under the lock but run outside it. A task that posts more work therefore has
// that work run in this same call, and the call returns only once the queue is empty.
void VirtualScheduler::RunPosted() {
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard lock(mutex_);
            if (posted_.empty()) return;
            task = std::move(posted_.front());
            posted_.pop_front();
        }
        task();
    }
}

// Picks the due timer with the smallest deadline at or before until, ties going to the lower
// generation.
bool VirtualScheduler::FireNextDue(int64_t until) {
    int id = 0;
    TimerHandler handler;
    {
        std::lock_guard lock(mutex_);
        auto next = timers_.end();
        for (auto it = timers_.begin(); it != timers_.end(); ++it)
            if (it->second.deadline <= until &&
                (next == timers_.end() || it->second.deadline < next->second.deadline ||
                 (it->second.deadline == next->second.deadline &&
                  it->second.generation < next->second.generation)))
                next = it;
        if (next == timers_.end()) return false;
        id = next->first;
        // AdvanceTo never moves backwards, so a clock already carried past the deadline by a sleep
        // stays where it is.
        clock_.AdvanceTo(next->second.deadline);
        const int64_t now = clock_.MonotonicMs();
        if (next->second.period > 0) {
            next->second.deadline += next->second.period;
            // A repeating timer whose next deadline is still behind the clock skips ahead:
            // deadline 100, period 50 and now 260 give 150, which is not later than 260, so the
            // deadline becomes 310.
            if (next->second.deadline <= now) next->second.deadline = now + next->second.period;
        } else {
            // A one-shot timer is removed before its handler runs, so inside the handler IsArmed
            // reports false and the handler may arm the same id again.
            timers_.erase(next);
        }
        // The handler is copied under the lock and called without it, so it can call back into the
        // scheduler.
        handler = handler_;
    }
    if (handler) handler(id);
    return true;
}

void VirtualScheduler::AdvanceBy(Duration duration) {
    int64_t until;
    {
        std::lock_guard lock(mutex_);
        until = clock_.MonotonicMs() + duration.count();
    }
    RunPosted();
    // A handler that sleeps moves the clock on; the target stays the one asked for unless a
    // sleep carried the clock past it.
    while (FireNextDue(until)) RunPosted();
    // Leaves the clock at the target even when no timer fell due at its end.
    clock_.AdvanceTo(until);
}

}  // namespace vantrel
