// A run killed outright leaves the pilot's options.lua patched; the next run puts it back at its
// exit, byte for byte.
#include <gtest/gtest.h>
#include <signal.h>

#include "ChildProcess.h"
#include "PrivateNetwork.h"
#include "ProgramEnvironment.h"
#include "TestSupport.h"
#include "core/app/DemoInstallation.h"

#ifdef VANTREL_PROGRAM

using namespace std::chrono_literals;

namespace vantrel::test {
namespace {

// SIGKILL leaves the first run no teardown, so options.lua stays patched; only the second run's
// ordinary exit may restore it to the bytes read before the first run.
TEST(CrashRecovery, KilledRunIsUndoneByTheNextRunsExit) {
    std::string why;
    if (!EnterPrivateNetwork(&why)) GTEST_SKIP() << why;
    TempDir home;
    DemoInstallation install;
    ASSERT_TRUE(DemoInstallation::Create(home.path() / "pilot", install));
    const auto options = install.savedGames / "Config/options.lua";
    const auto exportLua = install.savedGames / "Scripts/Export.lua";
    const std::string optionsBefore = ReadFileBytes(options);
    const std::string exportBefore = ReadFileBytes(exportLua);
    const auto env = ProgramEnvironment(home.path(), install.home);
    {
        ChildProcess first({VANTREL_PROGRAM, "--headless"}, env);
        // By the time row 6 shows, options.lua has already been patched, as the next assert
        // requires.
        ASSERT_TRUE(first.WaitForLine("STATUS 6 Script Check", 20s));
        ASSERT_NE(ReadFileBytes(options), optionsBefore);
        first.Signal(SIGKILL);
        first.Wait(10s);
    }
    EXPECT_NE(ReadFileBytes(options), optionsBefore);

    ChildProcess second({VANTREL_PROGRAM, "--headless"}, env);
    ASSERT_TRUE(second.WaitForLine("STATUS 6 Script Check", 20s));
    second.Signal(SIGTERM);
    EXPECT_EQ(second.Wait(20s), 0);
    EXPECT_EQ(ReadFileBytes(options), optionsBefore);
    EXPECT_EQ(ReadFileBytes(exportLua), exportBefore);
}

}  // namespace
}  // namespace vantrel::test

#endif
