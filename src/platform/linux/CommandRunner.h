#pragma once
#include <chrono>
#include <string>
#include <vector>

namespace vantrel::linux_platform {

struct CommandResult {
    bool started = false; // false: the program could not be run at all
    int exitCode = -1;    // 128 + signal when it was killed
    std::string output;   // standard output and standard error together
};

// Runs a program found on PATH (or in /usr/sbin and /sbin, where administration tools live)
// with the given arguments and no shell; its standard input is empty. A program still running
// (or holding its output open) after the timeout is killed.
CommandResult RunCommand(const std::vector<std::string>& argv,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10));

} // namespace vantrel::linux_platform
