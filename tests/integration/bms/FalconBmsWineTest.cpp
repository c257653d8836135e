// Falcon BMS under Wine, for real: a stand-in "Falcon BMS.exe" publishes the two shared-memory
// areas with a DED in them, vantrel-bms-bridge.exe copies it out of the same prefix, and the
// controller's reader follows the process and mirrors the DED. Needs wine and the mingw-built
// programs; run in a PID namespace of its own (as the test runner does), so the stand-in is the
// only Falcon BMS the reader can see.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

#include "ChildProcess.h"
#include "TestSupport.h"
#include "core/app/CVantrelController.h"
#include "core/bms/FalconService.h"
#include "platform/fake/FakeProcessTable.h"
#include "platform/fake/MemorySettingsStore.h"
#include "platform/fake/RecordingListener.h"
#include "platform/fake/VirtualScheduler.h"
#include "platform/linux/BmsBridgeFile.h"
#include "platform/linux/net/LinuxNetworkFactory.h"
#include "platform/linux/net/ProcUdpTable.h"

using namespace std::chrono_literals;

namespace vantrel {
namespace {
namespace fs = std::filesystem;

// The Falcon BMS reader of the controller's services (null when Falcon BMS is not followed).
FalconReader* Reader(CVantrelController& controller) {
    FalconService* falcon = controller.Services().Find<FalconService>();
    return falcon ? &falcon->Reader() : nullptr;
}

// A program on PATH by its full path (child processes are started without a PATH search); empty
// when there is none.
std::string FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= rest.size()) {
        std::size_t end = rest.find(':', start);
        if (end == std::string::npos) end = rest.size();
        const fs::path candidate = fs::path(rest.substr(start, end - start)) / name;
        if (!candidate.parent_path().empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate.string();
        start = end + 1;
    }
    return {};
}

// Runs a command to its end with the prefix's environment; its exit code, or -1.
int RunToEnd(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
             std::chrono::seconds limit) {
    test::ChildProcess child(argv, env);
    if (!child.Started()) return -1;
    while (child.ReadLine(limit)) {}
    return child.Wait(limit).value_or(-1);
}

// One Wine prefix for the test, made once (the slow part) and taken down with its wineserver.
class WinePrefix {
public:
    explicit WinePrefix(const fs::path& folder) : env_{{"WINEPREFIX", folder.string()}, {"WINEDEBUG", "-all"},
                                                       {"WINEDLLOVERRIDES", "mscoree,mshtml="}, {"DISPLAY", ""}} {
        const auto start = std::chrono::steady_clock::now();
        booted_ = RunToEnd({FindProgram("wineboot"), "-i"}, env_, 240s) == 0;
        bootSeconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    ~WinePrefix() {
        // Ends every Wine process of the prefix and waits for its wineserver to go.
        RunToEnd({FindProgram("wineserver"), "-k"}, env_, 60s);
        RunToEnd({FindProgram("wineserver"), "-w"}, env_, 60s);
    }
    bool Booted() const { return booted_; }
    double BootSeconds() const { return bootSeconds_; }
    const std::map<std::string, std::string>& Env() const { return env_; }

private:
    std::map<std::string, std::string> env_;
    bool booted_ = false;
    double bootSeconds_ = 0;
};

// The DED file the stand-in copies into its area: 130 bytes of text, then 130 of marks.
void WriteDed(const fs::path& file, const std::vector<std::string>& lines, std::size_t invertedLine) {
    std::string text(130, ' ');
    std::string marks(130, ' ');
    for (std::size_t i = 0; i < lines.size() && i < 5; ++i) text.replace(26 * i, lines[i].size(), lines[i]);
    for (std::size_t c = 0; c < 24; ++c) marks[26 * invertedLine + c] = 2;
    const fs::path temp = file.string() + ".new";
    std::ofstream(temp, std::ios::binary) << text << marks;
    fs::rename(temp, file);
}

template <typename Condition>
bool WaitFor(Condition condition, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(20ms);
    }
    return condition();
}

std::string MirrorLine(const CVantrelController& controller, std::size_t line) {
    const auto b = controller.Mirror().Snapshot();
    const auto at = b.begin() + static_cast<long>(FalconMirror::kTextOffset + 26 * line);
    return std::string(at, at + 24);
}

TEST(FalconBmsUnderWine, StandInDedReachesTheMirrorWhileItsProcessRuns) {
#if !defined(VANTREL_FALCON_STANDIN) || !defined(VANTREL_BMS_BRIDGE)
    GTEST_SKIP() << "the Windows programs were not built (no mingw-w64)";
#else
    const std::string wine = FindProgram("wine");
    if (wine.empty() || FindProgram("wineserver").empty() || FindProgram("wineboot").empty())
        GTEST_SKIP() << "wine is not installed";
    test::TempDir scratch;
    WinePrefix prefix(scratch.path() / "prefix");
    ASSERT_TRUE(prefix.Booted());
    std::printf("wine prefix made in %.1f s\n", prefix.BootSeconds());

    const fs::path dedFile = scratch.path() / "ded.bin";
    const fs::path bridgeFile = scratch.path() / "vantrel-bms";
    WriteDed(dedFile, {"\x01" "UHF  242.00  STPT \x02" "8\x02", "  VHF  1    10:15:36", "", "  M1 3 C  7 ^ 0.0", "T 75X"}, 0);

    // The controller of the program, with the real reader over the bridge's file.
    MemorySettingsStore settings;
    settings.WriteString("Settings", "BmsBridgeFile", bridgeFile.string());
    VirtualScheduler scheduler;
    RecordingListener listener;
    FakeProcessTable processes;  // no DCS.exe
    posix::LinuxNetworkFactory network;
    posix::ProcUdpTable udpTable;
    linux_platform::BmsBridgeFile falcon(AppSettings(settings).BmsBridgeFile());
    ControllerEnvironment env;
    env.discovery = DiscoveryEnvironment{scratch.path(), "pilot", [] { return uint64_t{1700000000}; }};
    env.network = &network;
    env.udpTable = &udpTable;
    env.clientBindAddress = kLoopbackAddress;
    env.processes = &processes;
    env.falcon = &falcon;
    CVantrelController controller(settings, scheduler, listener, StartupOptions{}, env);
    controller.Start();
    scheduler.AdvanceBy(4000ms);  // the run check has started the reader
    ASSERT_NE(Reader(controller), nullptr);
    ASSERT_TRUE(Reader(controller)->IsReaderRunning());
    // Before it has seen the simulator the reader says nothing of the aircraft.
    ASSERT_TRUE(WaitFor([&] { return Reader(controller)->CurrentPhase() == FalconReader::kNotRunning; }, 10s));
    EXPECT_EQ(listener.Planes(), std::vector<int>{});

    test::ChildProcess standIn({wine, VANTREL_FALCON_STANDIN, dedFile.string(), "600"}, prefix.Env());
    ASSERT_TRUE(standIn.WaitForLine("areas ready", 120s));
    test::ChildProcess bridge({wine, VANTREL_BMS_BRIDGE, bridgeFile.string()}, prefix.Env());
    ASSERT_TRUE(bridge.WaitForLine("vantrel-bms-bridge", 120s));

    // Plane 7 and its status row, then the DED with the arrows and asterisks shown as '"' and '*'.
    ASSERT_TRUE(WaitFor([&] { return listener.Planes() == std::vector<int>{7}; }, 30s));
    scheduler.RunPosted();
    const auto planeRow = controller.Status().Snapshot().at(status_row::kPlane);
    EXPECT_EQ(planeRow.status, "Success");
    EXPECT_EQ(planeRow.description, "F/16C Viper for BMS");
    EXPECT_EQ(planeRow.image, status_image::kSuccess);
    ASSERT_TRUE(WaitFor([&] { return MirrorLine(controller, 0) == "\"UHF  242.00  STPT *8*  "; }, 30s))
        << MirrorLine(controller, 0);
    EXPECT_EQ(MirrorLine(controller, 1), "  VHF  1    10:15:36    ");
    EXPECT_EQ(MirrorLine(controller, 3), "  M1 3 C  7 ^ 0.0       ");
    auto mirror = controller.Mirror().Snapshot();
    EXPECT_EQ(mirror[FalconMirror::kMarksOffset], 2);
    EXPECT_EQ(mirror[FalconMirror::kMarksOffset + 26], ' ');
    EXPECT_EQ(Reader(controller)->CurrentPhase(), FalconReader::kMirroring);

    // A new page in the simulator reaches the mirror.
    WriteDed(dedFile, {"  CNI", "\x01" "COM1 \x02" "305.00\x02"}, 1);
    ASSERT_TRUE(WaitFor([&] { return MirrorLine(controller, 1) == "\"COM1 *305.00*          "; }, 30s))
        << MirrorLine(controller, 1);

    // The simulator ends: aircraft 0 once, and the mirror keeps the last DED.
    ::kill(standIn.Pid(), SIGKILL);
    standIn.Wait(30s);
    ASSERT_TRUE(WaitFor([&] { return listener.Planes() == std::vector<int>{7, 0}; }, 30s));
    EXPECT_EQ(MirrorLine(controller, 1), "\"COM1 *305.00*          ");
    EXPECT_EQ(Reader(controller)->CurrentPhase(), FalconReader::kNotRunning);

    controller.Stop();
    EXPECT_FALSE(Reader(controller)->IsReaderRunning());
    bridge.Signal(SIGKILL);
#endif
}

} // namespace
} // namespace vantrel
