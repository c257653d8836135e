/*
 * Runs real programs through RunCommand and checks whether each started, its exit code, and its
 * standard output and standard error gathered into one string in the order written. A program
 * still running at the time limit is killed, and its output up to then is kept.
 */
#include "platform/linux/CommandRunner.h"

#include <gtest/gtest.h>

namespace vantrel::linux_platform {
namespace {

TEST(RunCommand, OutcomesOfAProgram) {
    struct Case {
        std::vector<std::string> argv;
        bool started;
        int exitCode;
        std::string output;
    } cases[] = {
        {{"sh", "-c", "echo out; echo err >&2; exit 3"}, true, 3, "out\nerr\n"},
        {{"sh", "-c", "cat; echo done"}, true, 0, "done\n"}, // standard input is empty
        {{"printf", "%s", "a b;c"}, true, 0, "a b;c"},       // arguments reach it whole, no shell
        {{"/nonexistent/program"}, false, -1, ""},
        {{"vantrel-no-such-program"}, false, -1, ""},
        {{}, false, -1, ""},
    };
    // Each case starts a fresh process. The ones that cannot start must report -1 and no output,
    // and so must an empty argument list.
    for (const auto& c : cases) {
        auto result = RunCommand(c.argv);
        EXPECT_EQ(result.started, c.started) << (c.argv.empty() ? "" : c.argv[0]);
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_EQ(result.output, c.output);
    }
}

TEST(RunCommand, AHangingProgramIsKilled) {
    auto result = RunCommand({"sh", "-c", "echo begun; exec sleep 30"}, std::chrono::milliseconds(200));
    EXPECT_TRUE(result.started);
    // A 200 ms limit against a 30 s sleep ends in a kill. A death by SIGKILL (9) is reported
    // shell-style, as 128 + 9 = 137.
    EXPECT_EQ(result.exitCode, 128 + 9);
    EXPECT_EQ(result.output, "begun\n");
}

} // namespace
} // namespace vantrel::linux_platform
