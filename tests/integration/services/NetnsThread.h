#pragma once
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <queue>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace vantrel::test {

// A thread that lives in a network namespace of its own, with only loopback up. Work given to
// Run happens on that thread, so sockets and programs it starts belong to that namespace; the
// namespace and every interface in it go when the object goes.
class NetnsThread {
public:
    NetnsThread();
    ~NetnsThread();
    NetnsThread(const NetnsThread&) = delete;
    NetnsThread& operator=(const NetnsThread&) = delete;

    // False (with the reason) when the namespace could not be made; nothing runs then.
    bool Ready() const { return ready_; }
    const std::string& Error() const { return error_; }
    // Thread id, which `ip link set ... netns` accepts to move an interface here.
    pid_t Tid() const { return tid_; }

    template <typename F> auto Run(F work) -> decltype(work()) {
        std::packaged_task<decltype(work())()> task(std::move(work));
        auto result = task.get_future();
        Post([&task] { task(); });
        return result.get();
    }

    // Runs a command (no shell) in the namespace; true when it exits with 0. Output goes to
    // the test log on failure.
    bool Command(const std::vector<std::string>& argv);

private:
    void Post(std::function<void()> job);
    void Loop(std::promise<void> started);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::queue<std::function<void()>> jobs_;
    bool stop_ = false;
    bool ready_ = false;
    std::string error_;
    pid_t tid_ = 0;
    std::thread thread_;
};

// True when the program can be found on PATH or in the administration folders.
bool HaveProgram(const std::string& name);

} // namespace vantrel::test
