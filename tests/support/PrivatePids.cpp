// Linked as an object into the test programs that start the program: before main runs, the
// test program starts itself again inside new PID and mount namespaces (with /proc of its own),
// unless it already runs in one. scripts/test makes one for the whole suite and says so in
// VANTREL_PRIVATE_PIDS=1; a developer's plain ctest gets one per test program here.
#include "PrivatePids.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vantrel::test {

namespace {

constexpr const char* kMark = "VANTREL_PRIVATE_PIDS";

std::vector<std::string> OwnArguments() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    std::size_t start = 0;
    while (start < all.size()) {
        std::size_t end = all.find('\0', start);
        if (end == std::string::npos) end = all.size();
        args.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return args;
}

std::vector<std::string> UnshareCommand() {
    std::vector<std::string> command{"unshare"};
    // As a normal user, a user namespace of its own grants the rest.
    if (::geteuid() != 0) command.push_back("-r");
    for (const char* option : {"-p", "-f", "--mount-proc", "--kill-child"}) command.push_back(option);
    return command;
}

// Runs command with "true" appended, quietly; true when it worked.
bool Works(std::vector<std::string> command) {
    command.push_back("true");
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        std::vector<char*> argv;
        for (std::string& a : command) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::FILE* null = std::fopen("/dev/null", "w");
        if (null) {
            ::dup2(::fileno(null), 1);
            ::dup2(::fileno(null), 2);
        }
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool EnterPrivatePidNamespace() {
    if (const char* mark = std::getenv(kMark); mark && *mark) return std::strcmp(mark, "1") == 0;
    std::vector<std::string> command = UnshareCommand();
    std::vector<std::string> own = OwnArguments();
    char exe[4096];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (own.empty() || n <= 0 || !Works(command)) {
        ::setenv(kMark, "0", 1);
        return false;
    }
    exe[n] = '\0';
    ::setenv(kMark, "1", 1);
    command.emplace_back(exe);
    command.insert(command.end(), own.begin() + 1, own.end());
    std::vector<char*> argv;
    for (std::string& a : command) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    // unshare went missing between the probe and now: run here, and say so in the tests.
    ::setenv(kMark, "0", 1);
    return false;
}

const bool entered = EnterPrivatePidNamespace();

class PrivatePidsRequired : public ::testing::Environment {
public:
    void SetUp() override {
        if (!InPrivatePidNamespace()) GTEST_SKIP() << kPrivatePidsHint;
    }
};

[[maybe_unused]] ::testing::Environment* const requirement =
    ::testing::AddGlobalTestEnvironment(new PrivatePidsRequired);

}  // namespace

bool InPrivatePidNamespace() {
    const char* mark = std::getenv(kMark);
    return entered || (mark && std::strcmp(mark, "1") == 0);
}

}  // namespace vantrel::test
