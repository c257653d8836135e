#pragma once
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::test {

// A program started by a test, with its standard output read line by line.
class ChildProcess {
public:
    // env entries are added to (or replace those of) the test's own environment.
    ChildProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env = {});
    ~ChildProcess();  // kills the child if it still runs
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return pid_ > 0; }
    int Pid() const { return pid_; }
    // Next line of standard output, or nothing when none came within the timeout or it ended.
    std::optional<std::string> ReadLine(std::chrono::milliseconds timeout);
    // Reads lines until one contains the text; every line read is kept in Lines().
    bool WaitForLine(const std::string& contains, std::chrono::milliseconds timeout);
    // The same among the lines from index `from` of Lines() on (those read before it are passed by).
    bool WaitForLineFrom(std::size_t from, const std::string& contains, std::chrono::milliseconds timeout);
    const std::vector<std::string>& Lines() const { return lines_; }
    void Signal(int signalNumber);
    // Exit code, or nothing on timeout; a death by signal gives 128 + signal.
    std::optional<int> Wait(std::chrono::milliseconds timeout);

private:
    int pid_ = -1;
    int stdoutFd_ = -1;
    std::string buffer_;
    std::vector<std::string> lines_;
    std::optional<int> exitCode_;
};

}  // namespace vantrel::test
