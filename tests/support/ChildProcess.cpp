/*
 * Starts a program through posix_spawn with its standard output on a pipe, and turns what comes
 * through that pipe into lines kept in lines_, so a later search can look again at output already
 * seen. ReadLine is the only reader of the pipe: it fills buffer_ through poll and read.
 * WaitForLine and WaitForLineFrom search lines against one deadline and call ReadLine for more.
 * Signal and Wait act on the child while it is unreaped; Wait stores the exit code in exitCode_,
 * and the destructor uses it to decide whether a kill is still needed.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <thread>

extern char** environ;

namespace vantrel::test {

using Clock = std::chrono::steady_clock;

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env) {
    std::map<std::string, std::string> merged;
    for (char** e = environ; *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        if (eq) merged[std::string(*e, static_cast<size_t>(eq - *e))] = eq + 1;
    }
    // A program under test never reaches the machine's system bus, where a firewalld would open
    // this machine's ports; a test that wants a bus names its own.
    merged["DBUS_SYSTEM_BUS_ADDRESS"] = "unix:path=/nonexistent/vantrel-test-bus";
    // Applied last, so a test's own entry replaces both the inherited value and the bus address
    // set above.
    for (const auto& [k, v] : env) merged[k] = v;
    std::vector<std::string> envStrings;
    // The map gives one entry per name, in sorted order.
    for (const auto& [k, v] : merged) envStrings.push_back(k + "=" + v);
    std::vector<char*> envp, args;
    // These pointers point into envStrings and argCopy, so both must outlive the posix_spawn call
    // below.
    for (auto& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argCopy = argv;
    for (auto& s : argCopy) args.push_back(s.data());
    args.push_back(nullptr);

    int fds[2];
    // O_CLOEXEC keeps both pipe ends out of the child; the dup2 action gives it a copy of the
    // write end as stdout. If either step fails, pid_ stays -1 and Started() is false.
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    pid_t pid = -1;
    // args[0] is used as a path with no PATH search, and the child inherits this process's stderr.
    int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        return;
    }
    pid_ = pid;
    stdoutFd_ = fds[0];
}

ChildProcess::~ChildProcess() {
    // Only a child not yet reaped by Wait is killed; the blocking waitpid then reaps it.
    if (pid_ > 0 && !exitCode_) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    if (stdoutFd_ >= 0) ::close(stdoutFd_);
}

std::optional<std::string> ChildProcess::ReadLine(std::chrono::milliseconds timeout) {
    auto deadline = Clock::now() + timeout;
    for (;;) {
        // A whole line already in buffer_ is handed out before any new read, so one large read
        // yields its lines one call at a time.
        size_t nl = buffer_.find('\n');
        if (nl != std::string::npos) {
            std::string line = buffer_.substr(0, nl);
            buffer_.erase(0, nl + 1);
            lines_.push_back(line);
            return line;
        }
        if (stdoutFd_ < 0) return std::nullopt;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return std::nullopt;
        pollfd p{stdoutFd_, POLLIN, 0};
        int n = ::poll(&p, 1, static_cast<int>(left));
        // A poll timeout or interruption loops back, and the deadline check above ends the wait.
        if (n <= 0) continue;
        char chunk[4096];
        ssize_t got = ::read(stdoutFd_, chunk, sizeof chunk);
        // At end of output, an unterminated tail gets a newline so it still comes out as a last
        // line: "bye" with no newline is returned as "bye", and the next call returns nothing.
        if (got <= 0) {
            ::close(stdoutFd_);
            stdoutFd_ = -1;
            if (!buffer_.empty()) {
                buffer_.push_back('\n');
                continue;
            }
            return std::nullopt;
        }
        buffer_.append(chunk, static_cast<size_t>(got));
    }
}

bool ChildProcess::WaitForLineFrom(std::size_t from, const std::string& contains, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    // Lines before index from are never looked at; passing Lines().size() searches only output
    // that arrives after the call.
    for (std::size_t i = from;; ++i) {
        while (i >= lines_.size()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            // A failed read, whether from timeout or end of output, ends the search with no match.
            if (left.count() <= 0 || !ReadLine(left)) return false;
        }
        if (lines_[i].find(contains) != std::string::npos) return true;
    }
}

bool ChildProcess::WaitForLine(const std::string& contains, std::chrono::milliseconds timeout) {
    auto deadline = Clock::now() + timeout;
    // Lines read earlier, by any call, count as matches too.
    for (const auto& l : lines_)
        if (l.find(contains) != std::string::npos) return true;
    while (Clock::now() < deadline) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        auto line = ReadLine(left);
        if (!line) {
            // Nothing returned while the pipe is still open means only that this slice of time ran
            // out, so the deadline is checked again.
            if (stdoutFd_ < 0) return false;
            continue;
        }
        if (line->find(contains) != std::string::npos) return true;
    }
    return false;
}

void ChildProcess::Signal(int signalNumber) {
    if (pid_ > 0 && !exitCode_) ::kill(pid_, signalNumber);
}

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds timeout) {
    if (exitCode_) return exitCode_;
    if (pid_ <= 0) return std::nullopt;
    auto deadline = Clock::now() + timeout;
    for (;;) {
        int status = 0;
        pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            // A death by SIGTERM (15), for example, gives 143.
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return exitCode_;
        }
        if (Clock::now() >= deadline) return std::nullopt;
        // WNOHANG with a 10 ms pause keeps the timeout in force, where a blocking waitpid would
        // not.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace vantrel::test
