/*
 * Runs an external program without a shell and collects what it prints. FindProgram resolves a
 * bare name against PATH and then /usr/sbin and /sbin. RunCommand spawns the program with standard
 * input from /dev/null and with standard output and standard error sharing one pipe. It reads that
 * pipe until end of file, polling for no longer than the time left, and kills the child with
 * SIGKILL on a timeout or a poll error. Once the child has been spawned, it is waited for before
 * the result is returned.
 */
#include "platform/linux/CommandRunner.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vantrel::linux_platform {

namespace {

std::string FindProgram(const std::string& name) {
    // A name containing a slash is used as given, without any search.
    if (name.find('/') != std::string::npos) return name;
    std::string searchPath;
    if (const char* path = std::getenv("PATH")) searchPath = path;
    searchPath += ":/usr/sbin:/sbin";
    std::size_t start = 0;
    // The loop runs while start is at most the size, so the entry after the last colon is still
    // examined. Empty entries, such as the one in "/bin::/usr/sbin", are skipped, and the first
    // executable match wins.
    while (start <= searchPath.size()) {
        std::size_t end = searchPath.find(':', start);
        if (end == std::string::npos) end = searchPath.size();
        std::string dir = searchPath.substr(start, end - start);
        if (!dir.empty()) {
            std::string candidate = dir + "/" + name;
            if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        start = end + 1;
    }
    return {};
}

void CloseIfOpen(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

} // namespace

CommandResult RunCommand(const std::vector<std::string>& argv, std::chrono::milliseconds timeout) {
    CommandResult result;
    if (argv.empty()) return result;
    const std::string program = FindProgram(argv[0]);
    if (program.empty()) return result;

    int outPipe[2] = {-1, -1};
    // O_CLOEXEC keeps the pipe's original descriptors out of the child; the dup2 copies on its
    // descriptors 1 and 2 do not carry the flag.
    if (::pipe2(outPipe, O_CLOEXEC) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDERR_FILENO);
    // posix_spawn takes non-const char pointers, so the arguments are copied, and the copies live
    // until the call returns.
    std::vector<std::string> args = argv;
    std::vector<char*> pointers;
    for (auto& arg : args)
        pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must be closed, or read would never return 0 and every run would last
    // until the timeout.
    CloseIfOpen(outPipe[1]);
    if (rc != 0) {
        CloseIfOpen(outPipe[0]);
        return result;
    }
    result.started = true;
    char buffer[4096];
    // A program that hangs must not hold the caller (the controller's thread) for ever.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd readable{outPipe[0], POLLIN, 0};
        // Once the deadline has passed, poll is not called and the case is treated as a timeout.
        const int ready = left.count() > 0 ? ::poll(&readable, 1, static_cast<int>(left.count())) : 0;
        if (ready == 0) {
            ::kill(pid, SIGKILL);
            break;
        }
        if (ready < 0) {
            if (errno == EINTR) continue;
            ::kill(pid, SIGKILL);
            break;
        }
        ssize_t n = ::read(outPipe[0], buffer, sizeof buffer);
        if (n > 0) {
            result.output.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    CloseIfOpen(outPipe[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A program killed by SIGKILL (signal 9) reports 137.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

} // namespace vantrel::linux_platform
