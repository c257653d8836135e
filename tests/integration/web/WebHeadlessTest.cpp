// The program as a pilot starts it without a window: it prints where the web client is, and the
// page is there.
#include <gtest/gtest.h>
#include <signal.h>

#include <regex>

#include "ChildProcess.h"
#include "ProgramEnvironment.h"
#include "TestSupport.h"
#include "WebClient.h"

#ifdef VANTREL_PROGRAM

using namespace std::chrono_literals;

namespace vantrel::test {
namespace {

TEST(WebHeadless, PrintsTheWebAddressOnceAndServesThePageThere) {
    TempDir home;
    const auto env = ProgramEnvironment(home.path(), home.path());
    ChildProcess program({VANTREL_PROGRAM, "--headless", "--demo"}, env);
    // Waits up to 40 s. WaitForLine keeps every line it reads in Lines(), which the loop below
    // searches.
    ASSERT_TRUE(program.WaitForLine("WEB http://127.0.0.1:", 40s));
    std::smatch m;
    std::string line;
    for (const auto& l : program.Lines())
        if (l.rfind("WEB ", 0) == 0) line = l;
    ASSERT_TRUE(std::regex_match(line, m, std::regex("WEB http://127\\.0\\.0\\.1:([0-9]+)/")));
    const int port = std::stoi(m[1]);

    WebClient browser;
    ASSERT_TRUE(browser.Connect(static_cast<std::uint16_t>(port)));
    auto page = browser.Request("GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("<title>Vantrel</title>"), std::string::npos);

    program.Signal(SIGTERM);
    // The exit code must be 0; a death by SIGTERM itself would give 143.
    EXPECT_EQ(program.Wait(30s), 0);
    std::size_t webLines = 0;
    // Counts the "WEB " lines among those read so far; the address must have been printed once,
    // not repeated.
    for (const auto& l : program.Lines()) webLines += l.rfind("WEB ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(webLines, 1u);
}

}  // namespace
}  // namespace vantrel::test

#endif
