// Every ordinary termination signal, at any moment of the program's start, ends with the
// pilot's files as they were: the teardown runs for each of them.
#include <gtest/gtest.h>
#include <signal.h>

#include <random>
#include <thread>

#include "ChildProcess.h"
#include "PrivateNetwork.h"
#include "ProgramEnvironment.h"
#include "TestSupport.h"
#include "core/app/DemoInstallation.h"

#ifdef VANTREL_PROGRAM

using namespace std::chrono_literals;

namespace vantrel::test {
namespace {
namespace fs = std::filesystem;

struct StopCase {
    int signalNumber;
    const char* name;
    bool atBackup; // the moment the program starts changing files; otherwise a random moment
};

TEST(SignalTeardown, EveryTerminationSignalAtStartRestoresThePilotsFiles) {
    std::string why;
    if (!EnterPrivateNetwork(&why)) GTEST_SKIP() << why;
    // Four signals are sent at the backup moment and two at random moments, each against a fresh
    // installation.
    const std::vector<StopCase> cases = {
        {SIGTERM, "SIGTERM", true}, {SIGINT, "SIGINT", true},   {SIGHUP, "SIGHUP", true},
        {SIGQUIT, "SIGQUIT", true}, {SIGTERM, "SIGTERM", false}, {SIGHUP, "SIGHUP", false},
    };
    // A fixed seed makes the random moments repeat on every run; random() % 3000 waits 0 to 2999
    // ms.
    std::mt19937 random(1213);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.atBackup ? " at the first backup" : " at a random moment"));
        TempDir home;
        DemoInstallation install;
        ASSERT_TRUE(DemoInstallation::Create(home.path() / "pilot", install));
        // A pilot's real CRLF options file.
        const auto options = install.savedGames / "Config/options.lua";
        // The real file replaces the installation's own options before the bytes to restore are
        // read.
        fs::copy_file(TestDataPath("real/options/ModernColdWar__RSR-Syria.options.lua"), options,
                      fs::copy_options::overwrite_existing);
        const auto exportLua = install.savedGames / "Scripts/Export.lua";
        const std::string optionsBefore = ReadFileBytes(options);
        const std::string exportBefore = ReadFileBytes(exportLua);
        ChildProcess program({VANTREL_PROGRAM, "--headless"}, ProgramEnvironment(home.path(), install.home));
        ASSERT_TRUE(program.Started());
        // Polls every 200 microseconds for the options.lua.org backup to appear, and sends the
        // signal anyway after 30 s.
        if (c.atBackup) {
            const auto until = std::chrono::steady_clock::now() + 30s;
            while (!fs::exists(fs::path(options.string() + ".org")) && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(200us);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(random() % 3000));
        }
        program.Signal(c.signalNumber);
        // Any exit status is accepted; the process only has to end within 30 s.
        EXPECT_TRUE(program.Wait(30s).has_value());
        EXPECT_EQ(ReadFileBytes(options), optionsBefore);
        EXPECT_EQ(ReadFileBytes(exportLua), exportBefore);
        // Once teardown has restored the file, the .org backup must be gone.
        EXPECT_FALSE(fs::exists(fs::path(options.string() + ".org")));
    }
}

}  // namespace
}  // namespace vantrel::test

#endif
