#pragma once
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace vantrel::windows_platform {

// A server's one worker thread: a stop waits for it a bounded time; a thread still running then is
// joined when the object goes, never abandoned.
class WorkerThread {
public:
    ~WorkerThread() { Wait(-1); }
    // False (with the reason in *error) when the thread cannot start.
    bool Start(const wchar_t* name, std::function<void()> body, std::string* error);
    // True when the thread has ended (and was joined) within waitSeconds (negative: no limit),
    // or none runs.
    bool Wait(int waitSeconds);
    bool IsWorkerThread() const { return thread_.joinable() && std::this_thread::get_id() == thread_.get_id(); }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = true;
    std::thread thread_;
};

} // namespace vantrel::windows_platform
