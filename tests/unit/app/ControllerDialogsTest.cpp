// The two dialogs the controller asks its presentation for: the restart notice at start-up
// when the simulator's window is already open, and the change history of a start with "skip".
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/app/CVantrelController.h"
#include "core/platform/SimulatorWindows.h"
#include "platform/fake/MemorySettingsStore.h"
#include "platform/fake/RecordingListener.h"
#include "platform/fake/VirtualScheduler.h"

#include <fstream>
#include <optional>

using namespace std::chrono_literals;

namespace vantrel {
namespace {

// A desktop with or without the simulator's window; nothing is ever changed on it.
struct OneWindow : SimulatorWindows {
    // Empty means no simulator window is open; FindSimulatorWindow hands this value back
    // unchanged, and the test sets it before building each controller.
    std::optional<WindowId> window;
    std::optional<WindowId> FindSimulatorWindow() override { return window; }
    // The remaining overrides report no caption, a responsive window and no rectangles, and refuse
    // every change, so the controller can find the window but never alter it.
    bool HasCaption(WindowId) override { return false; }
    bool IsResponsive(WindowId) override { return true; }
    std::optional<Rectangles> GetRectangles(WindowId) override { return std::nullopt; }
    bool SetCaption(WindowId, bool) override { return false; }
    bool MoveResize(WindowId, int, int, int, int) override { return false; }
};

struct ControllerDialogs : ::testing::Test {
    void SetUp() override {
        // One installation, entered by hand earlier.
        const auto install = home.path() / "DCS World";
        // Builds the folders and the non-empty executable that make up the installation. The
        // manual entry below points at it, so the controller counts one installation.
        std::filesystem::create_directories(install / "bin");
        std::filesystem::create_directories(install / "Config");
        std::ofstream(install / "bin/DCS.exe") << "MZ";
        // The entry's key is the same number the discovery clock below returns.
        settings.WriteString("ManualPath", "1700000000", install.string());
        env.discovery.home = home.path();
        env.discovery.userName = "pilot";
        env.discovery.now = [] { return uint64_t{1700000000}; };
        // The environment keeps only a pointer, so the fixture's OneWindow must outlive every
        // controller built from env.
        env.windows = &windows;
    }
    test::TempDir home;
    MemorySettingsStore settings;
    VirtualScheduler scheduler;
    RecordingListener listener;
    OneWindow windows;
    ControllerEnvironment env;
};

TEST_F(ControllerDialogs, RestartNoticeOnlyWhenTheSimulatorWindowIsAlreadyOpen) {
    // The first pass runs without the window and the second with it, each on a fresh controller
    // over the same settings and listener.
    for (bool open : {false, true}) {
        SCOPED_TRACE(open ? "window open" : "no window");
        listener.Take();
        windows.window = open ? std::optional<SimulatorWindows::WindowId>(42) : std::nullopt;
        // The stored language 1 is read as Korean, so the notice for the open window is expected
        // in Korean.
        settings.WriteInt("LANGUAGE", "MENU", open ? 1 : 0);
        CVantrelController controller(settings, scheduler, listener, {}, env);
        controller.Start();
        ASSERT_EQ(controller.InstallationCount(), 1);
        // Four virtual seconds let every start-up step run before Stop.
        scheduler.AdvanceBy(4000ms);
        controller.Stop();
        // Exactly one notice when the window was open, and none otherwise.
        EXPECT_EQ(listener.RestartNotices(), open ? std::vector{Language::Korean} : std::vector<Language>{});
    }
}

TEST_F(ControllerDialogs, ChangeHistoryOnceAfterAStartWithSkipInTheLanguageOfThatMoment) {
    for (bool skip : {false, true}) {
        SCOPED_TRACE(skip ? "skip" : "plain start");
        listener.Take();
        StartupOptions options;
        options.showChangeHistory = skip;
        CVantrelController controller(settings, scheduler, listener, options, env);
        controller.Start();
        // The language changes after Start, so a history shown in Korean proves it takes the
        // language current when it appears, not the one current at start.
        controller.SetLanguage(Language::Korean);
        scheduler.AdvanceBy(999ms);
        // Nothing has been shown at 999 ms, so the history waits at least a second after start.
        EXPECT_TRUE(listener.ChangeHistories().empty());
        scheduler.AdvanceBy(5000ms);
        controller.Stop();
        EXPECT_EQ(listener.ChangeHistories(), skip ? std::vector{Language::Korean} : std::vector<Language>{});
    }
}

} // namespace
} // namespace vantrel
