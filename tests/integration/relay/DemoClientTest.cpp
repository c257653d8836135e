// The reference client against the real program in demo mode: it finds the server by the
// loopback discovery messages, registers, prints the pages and value sets of the demo's flight,
// and ends with exit code 0 on the shutdown notice when the program stops.
#include <gtest/gtest.h>
#include <signal.h>

#include "ChildProcess.h"
#include "ProgramEnvironment.h"
#include "TestSupport.h"

#ifdef VANTREL_PROGRAM

using namespace std::chrono_literals;

namespace vantrel::test {
namespace {

TEST(DemoClient, DiscoversTheDemoServerPrintsItsPagesAndEndsWithIt) {
    TempDir home;
    const auto env = ProgramEnvironment(home.path(), home.path());
    ChildProcess program({VANTREL_PROGRAM, "--headless", "--demo"}, env);
    ASSERT_TRUE(program.Started());
    ChildProcess client({VANTREL_CLIENT_PROGRAM, "--discover", "--listen", "127.0.0.1", "--timeout", "30", "--json",
                         "-a", "f16c"},
                        env);
    ASSERT_TRUE(client.WaitForLine("{\"type\":\"connected\"", 40s));
    ASSERT_TRUE(client.WaitForLine("{\"type\":\"page\",\"page\":\"DED\",\"aircraft\":6,\"device\":6,\"rows\":[\"", 40s));
    ASSERT_TRUE(client.WaitForLine("{\"type\":\"values\",\"aircraft\":6,\"device\":17,", 40s));

    program.Signal(SIGTERM);
    ASSERT_TRUE(client.WaitForLine("{\"type\":\"shutdown\"}", 30s));
    EXPECT_EQ(client.Wait(10s), 0);
    EXPECT_EQ(program.Wait(30s), 0);
}

}  // namespace
}  // namespace vantrel::test

#endif
