/*
 * Runs posted jobs in order on one thread, started with the first job and shared with posting
 * threads through a mutex-guarded queue and finishing flag. Finish sets the flag, empties the
 * queue, queues an optional last job and joins the thread. Run exits once the flag is set and the
 * queue is empty.
 */
#include "core/firewall/FirewallWorker.h"

namespace vantrel {

void FirewallWorker::Post(std::function<void()> job) {
    std::lock_guard lock(mutex_);
    // Jobs posted after Finish has begun are dropped.
    if (finishing_) return;
    jobs_.push_back(std::move(job));
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    wake_.notify_one();
}

void FirewallWorker::Finish(std::function<void()> last) {
    {
        std::lock_guard lock(mutex_);
        // A repeated Finish after the thread has been joined has nothing left to do.
        if (finishing_ && !thread_.joinable()) return;
        finishing_ = true;
        jobs_.clear();
        if (last) {
            jobs_.push_back(std::move(last));
            if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
        }
        wake_.notify_one();
    }
    // The join happens outside the lock, because Run needs the lock in order to return.
    if (thread_.joinable()) thread_.join();
}

void FirewallWorker::Run() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return finishing_ || !jobs_.empty(); });
            // An empty queue on waking means finishing has begun, so the thread ends.
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // The job runs without the lock, so Post and Finish are never blocked by a long call.
        job();
    }
}

}  // namespace vantrel
