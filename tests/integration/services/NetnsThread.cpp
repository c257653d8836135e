/*
 * Starts a worker thread that moves itself into a new network namespace with only loopback up,
 * then runs queued jobs one at a time on that thread. Run, in the header, wraps work in a
 * packaged_task, posts it and blocks until the result is ready, so callers see jobs as plain
 * synchronous calls. The constructor returns only after the thread has tried the setup, so Ready,
 * Error and Tid are settled by then. The destructor sets stop_ and joins, and jobs still queued at
 * that point run before the loop ends.
 */
#include "NetnsThread.h"

#include "platform/linux/CommandRunner.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vantrel::test {

NetnsThread::NetnsThread() {
    std::promise<void> started;
    auto done = started.get_future();
    // The promise is moved into the lambda, and mutable lets the lambda move it again into Loop.
    thread_ = std::thread([this, p = std::move(started)]() mutable { Loop(std::move(p)); });
    // set_value in Loop happens before this wait returns, so tid_, ready_ and error_ can be read
    // afterwards without the mutex.
    done.wait();
}

NetnsThread::~NetnsThread() {
    {
        std::lock_guard lock(mutex_);
        // Setting stop_ under the mutex keeps the wait predicate in Loop from missing it between
        // its check and its sleep.
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void NetnsThread::Loop(std::promise<void> started) {
    // This is the kernel thread id, not the process id, so an interface moved with it lands in
    // this thread's namespace.
    tid_ = static_cast<pid_t>(::syscall(SYS_gettid));
    // The namespace belongs to this thread only; the rest of the test process stays where it is.
    if (::unshare(CLONE_NEWNET) != 0) {
        error_ = std::string("cannot create a network namespace: ") + std::strerror(errno);
    } else {
        auto up = linux_platform::RunCommand({"ip", "link", "set", "lo", "up"});
        if (!up.started || up.exitCode != 0) {
            error_ = "cannot bring loopback up: " + up.output;
        } else {
            ready_ = true;
        }
    }
    // Signalled on both outcomes, so a failed setup cannot leave the constructor waiting forever.
    started.set_value();
    if (!ready_) return; // the thread must never run work outside its own namespace
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
            // The loop returns only once the queue is empty, so with stop_ set, pending jobs are
            // drained first.
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop();
        }
        // The job runs with the lock released, so other threads can Post while it runs.
        job();
    }
}

void NetnsThread::Post(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        if (!ready_) std::abort(); // Run on a namespace that does not exist
        jobs_.push(std::move(job));
    }
    wake_.notify_all();
}

bool NetnsThread::Command(const std::vector<std::string>& argv) {
    // Capturing argv by reference works because Run waits for the job before it returns.
    return Run([&argv] {
        auto result = linux_platform::RunCommand(argv);
        if (result.started && result.exitCode == 0) return true;
        std::string line;
        for (const auto& arg : argv)
            line += arg + " ";
        ADD_FAILURE() << line << "-> " << result.exitCode << ": " << result.output;
        return false;
    });
}

bool HaveProgram(const std::string& name) {
    // Only whether the process started counts, so a program that rejects both flags with a nonzero
    // exit is still found.
    return linux_platform::RunCommand({name, "--version"}).started ||
           linux_platform::RunCommand({name, "-V"}).started;
}

} // namespace vantrel::test
