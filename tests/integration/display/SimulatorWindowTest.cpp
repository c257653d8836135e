// The simulator's window under a real window manager (openbox) in a private X server: found by
// its title, made captionless and placed over the layout's resolution rectangle, and given its
// caption back at exit only when this program took it away.
#include "core/contract/AppSettings.h"
#include "core/app/DemoInstallation.h"
#include "core/sim/InstallationDiscovery.h"
#include "core/sim/SimulatorWindowPlacement.h"
#include "platform/fake/MemorySettingsStore.h"
#include "platform/linux/X11SimulatorWindows.h"

#include "ChildProcess.h"
#include "ScreenPainter.h"
#include "TestSupport.h"
#include "TestXServer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>
#include <thread>

using namespace std::chrono_literals;

namespace vantrel {

void PrintTo(const RectI& r, std::ostream* os);

namespace {

using test::ChildProcess;
using test::TestXServer;
using test::WindowManaged;
using test::WindowManagerRuns;

// Waits until the condition holds (the window manager answers requests in its own time).
template <typename F> bool Eventually(F condition, std::chrono::milliseconds limit = 5s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(20ms);
    }
    return condition();
}

std::string FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (size_t start = 0;;) {
        const size_t end = dirs.find(':', start);
        const auto candidate = std::filesystem::path(dirs.substr(start, end - start)) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
        if (end == std::string::npos) return {};
        start = end + 1;
    }
}

// An X server with openbox, the simulator's window of 1280 x 720, and an installation
// whose layout puts the window at (100, 80), 1280 x 720.
class SimulatorWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        server_ = std::make_unique<TestXServer>(1920, 1080);
        if (!server_->Running()) GTEST_SKIP() << server_->Why();
        const std::map<std::string, std::string> env{{"DISPLAY", server_->Name()}, {"HOME", home_.path().string()}};
        // The window first, then the window manager, which takes over the windows it finds.
        window_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{VANTREL_SIM_WINDOW, "--display", server_->Name(), "--position", "200,150",
                                     "--size", "1280x720", "--fps", "5"},
            env);
        ASSERT_TRUE(window_->WaitForLine("WINDOW", 10s));
        const std::string openbox = FindProgram("openbox");
        if (openbox.empty()) GTEST_SKIP() << "openbox is not installed";
        wm_ = std::make_unique<ChildProcess>(std::vector<std::string>{openbox, "--sm-disable"}, env);
        if (!wm_->Started() || !Eventually([&] { return WindowManagerRuns(server_->Name()); }, 30s))
            GTEST_SKIP() << "openbox did not start";
        windows_ = std::make_unique<X11SimulatorWindows>(server_->Name());
        // Settled: the window manager has taken the window over (listed in its client list,
        // reparented into its frame, frame extents set, shown) and the window answers. The
        // frame extents alone are not enough: they can be set before the window is listed, and
        // in between the lookup finds no simulator window.
        ASSERT_TRUE(Eventually([&] {
            const auto id = windows_->FindSimulatorWindow();
            if (!id) return false;
            id_ = *id;
            return WindowManaged(server_->Name(), id_) && windows_->HasCaption(id_) && windows_->IsResponsive(id_);
        }, 30s)) << "window exit code " << window_->Wait(1ms).value_or(-1);

        DemoInstallation fixture;
        ASSERT_TRUE(DemoInstallation::Create(home_.path() / "pilot", fixture));
        MonitorInfo primary;
        primary.monitorRect = primary.workRect = {0, 0, 1920, 1080};
        primary.primary = 1;
        DiscoveryEnvironment discovery;
        discovery.home = fixture.home;
        discovery.userName = "pilot";
        discovery.now = [] { return 1000; };
        installations_ = std::make_unique<CDCSFrameAndPosition>(std::vector<MonitorInfo>{primary}, store_, discovery);
        ASSERT_EQ(installations_->DiscoverInstallations(true), 1);
        installations_->GetInstallation(0).layout.frames.screenResolution = {100, 80, 1380, 800};
    }

    void TearDown() override {
        if (window_) window_->Signal(SIGCONT);
    }

    SimulatorWindows::Rectangles Rects() { return windows_->GetRectangles(id_).value_or(SimulatorWindows::Rectangles{}); }

    test::TempDir home_;
    MemorySettingsStore store_;
    AppSettings settings_{store_};
    std::unique_ptr<TestXServer> server_;
    std::unique_ptr<ChildProcess> wm_;
    std::unique_ptr<ChildProcess> window_;
    std::unique_ptr<X11SimulatorWindows> windows_;
    std::unique_ptr<CDCSFrameAndPosition> installations_;
    SimulatorWindows::WindowId id_ = 0;
};

TEST_F(SimulatorWindowTest, CaptionComesOffThenTheWindowIsPlacedAndAtExitTheCaptionComesBack) {
    EXPECT_TRUE(windows_->HasCaption(id_));
    EXPECT_TRUE(windows_->IsResponsive(id_));
    const SimulatorWindows::Rectangles before = Rects();
    EXPECT_EQ(before.client.right - before.client.left, 1280);
    EXPECT_EQ(before.client.bottom - before.client.top, 720);
    const int x = before.client.left - before.window.left;
    const int y = before.client.top - before.window.top;

    SimulatorWindowPlacement placement(*windows_, settings_);
    placement.PlaceSimulatorWindow(*installations_, nullptr);
    EXPECT_FALSE(windows_->HasCaption(id_));
    EXPECT_EQ(settings_.CaptionLessX(), x);
    EXPECT_EQ(settings_.CaptionLessY(), y);
    EXPECT_EQ(settings_.CaptionLessWindow(), std::to_string(id_));
    // The window's own area stays where it was; the frame is gone.
    EXPECT_TRUE(Eventually([&] { return Rects().window == before.client && Rects().client == before.client; }))
        << "window " << Rects().window.left << "," << Rects().window.top << " client " << Rects().client.left << ","
        << Rects().client.top;

    placement.PlaceSimulatorWindow(*installations_, nullptr);
    EXPECT_TRUE(Eventually([&] { return Rects().window == (RectI{100, 80, 1380, 800}); }));
    EXPECT_EQ(Rects().client, (RectI{100, 80, 1380, 800}));

    placement.RestoreCaptionAtExit();
    EXPECT_TRUE(windows_->HasCaption(id_));
    EXPECT_EQ(settings_.CaptionLessWindow(), "0");
    // Caption and borders grow around the window's area, which keeps its place and size.
    EXPECT_TRUE(Eventually([&] { return Rects().window != Rects().client; }));
    EXPECT_TRUE(Eventually([&] { return Rects().client == (RectI{100, 80, 1380, 800}); }))
        << "client " << Rects().client.left << "," << Rects().client.top << " " << Rects().client.right << ","
        << Rects().client.bottom;
}

TEST_F(SimulatorWindowTest, WindowsThisProgramDidNotChangeAreLeftAsTheyAre) {
    // Open before the program started: never restyled.
    {
        SimulatorWindowPlacement placement(*windows_, settings_);
        placement.RememberStartupWindow();
        placement.PlaceSimulatorWindow(*installations_, nullptr);
        EXPECT_TRUE(windows_->HasCaption(id_));
        EXPECT_EQ(settings_.CaptionLessWindow(), "0");
    }
    // Made captionless by someone else (or by an earlier run for another window): no caption back.
    ASSERT_TRUE(windows_->SetCaption(id_, false));
    settings_.SetCaptionLessWindow("12345");
    SimulatorWindowPlacement placement(*windows_, settings_);
    placement.RestoreCaptionAtExit();
    EXPECT_FALSE(windows_->HasCaption(id_));
    EXPECT_EQ(settings_.CaptionLessWindow(), "12345");
}

TEST_F(SimulatorWindowTest, HungWindowIsLeftAloneUntilItAnswers) {
    window_->Signal(SIGSTOP);
    EXPECT_FALSE(windows_->IsResponsive(id_));
    SimulatorWindowPlacement placement(*windows_, settings_);
    placement.PlaceSimulatorWindow(*installations_, nullptr);
    EXPECT_TRUE(windows_->HasCaption(id_));
    window_->Signal(SIGCONT);
    EXPECT_TRUE(windows_->IsResponsive(id_));
    placement.PlaceSimulatorWindow(*installations_, nullptr);
    EXPECT_FALSE(windows_->HasCaption(id_));
}

} // namespace
} // namespace vantrel
