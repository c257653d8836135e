#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace vantrel {

// One thread that runs the firewall's calls in order, so that none of them ever runs on the
// controller thread: a call may wait a minute for the pilot's answer to a password prompt.
class FirewallWorker {
public:
    FirewallWorker() = default;
    ~FirewallWorker() { Finish({}); }
    FirewallWorker(const FirewallWorker&) = delete;
    FirewallWorker& operator=(const FirewallWorker&) = delete;

    // Queues a job; the thread starts with the first one. Ignored once Finish has begun.
    void Post(std::function<void()> job);
    // Drops the jobs not yet begun, runs last after the one running (if any) and returns when
    // the thread has ended. Jobs that wait on the firewall must have been told to stop waiting.
    void Finish(std::function<void()> last);

private:
    void Run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool finishing_ = false;
    std::thread thread_;
};

}  // namespace vantrel
