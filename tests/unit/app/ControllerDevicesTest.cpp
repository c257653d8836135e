// The virtual joystick's status row and the Falcon BMS reader's start and stop by the run check.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "core/app/CVantrelController.h"
#include "core/bms/FalconService.h"
#include "platform/fake/FakeProcessTable.h"
#include "platform/fake/MemorySettingsStore.h"
#include "platform/fake/RecordingListener.h"
#include "platform/fake/VirtualScheduler.h"

using namespace std::chrono_literals;

namespace vantrel {
namespace {

// The Falcon BMS reader of the controller's services (null when Falcon BMS is not followed).
FalconReader* Reader(CVantrelController& controller) {
    // Find gives null when no FalconService is among the controller's services; otherwise the
    // reader is reached through the service, so it can still be queried after Stop.
    FalconService* falcon = controller.Services().Find<FalconService>();
    return falcon ? &falcon->Reader() : nullptr;
}

// Returns whatever the test put in its fields. Every device call reports success, so only the
// readiness fields shape the status row. With no problem set, WhyNotEnabled falls back to the base
// class.
struct StubJoystick : VirtualJoystick {
    bool enabled = false;
    std::optional<std::string> name;
    std::optional<JoystickProblem> problem;
    std::optional<JoystickDevices> devices;
    bool vJoyEnabled() override { return enabled; }
    std::optional<std::string> GetvJoyManufacturerString() override { return name; }
    JoystickProblem WhyNotEnabled() override { return problem ? *problem : VirtualJoystick::WhyNotEnabled(); }
    std::optional<JoystickDevices> Devices() override { return devices; }
    bool AcquireVJD(std::uint32_t) override { return true; }
    bool SetBtn(std::uint32_t, std::uint32_t, std::uint32_t) override { return true; }
    bool SetAxis(std::uint32_t, std::uint32_t, std::uint32_t) override { return true; }
    bool SetDiscPov(std::uint32_t, std::uint32_t, std::uint32_t) override { return true; }
    bool SetContPov(std::uint32_t, std::uint32_t, std::uint32_t) override { return true; }
};

// Falcon BMS is never running and nothing can be read, so the reader's start and stop depend only
// on the run check.
struct AbsentFalcon : FalconSharedMemory {
    bool IsFalconRunning() override { return false; }
    std::optional<DedBlocks> ReadDed() override { return std::nullopt; }
    void CloseAreas() override {}
};

struct Fixture : ::testing::Test {
    MemorySettingsStore settings;
    VirtualScheduler scheduler;
    RecordingListener listener;
    FakeProcessTable processes;

    // Adds the fixture's process table to the environment, starts a controller and advances
    // virtual time by 4000 ms so the start-up checks have run, then returns the joystick row from
    // a snapshot of the status rows.
    StatusRows::Row JoystickRow(ControllerEnvironment env) {
        env.processes = &processes;
        CVantrelController controller(settings, scheduler, listener, StartupOptions{}, env);
        controller.Start();
        scheduler.AdvanceBy(4000ms);
        return controller.Status().Snapshot().at(status_row::kJoystick);
    }
};

TEST_F(Fixture, JoystickRowTellsReadinessOrWhyNot) {
    using Kind = JoystickProblem::Kind;
    const std::string accessHint(LoadString(StringId::JoystickAccessHint, Language::English));
    // As the cases expect, the first list holds free device ids and the second pairs held ids with
    // a process; process 0 is printed without a process number. twoHeld has no free device, while
    // oneOfTwoHeld leaves device 2 free.
    const JoystickDevices twoHeld{{}, {{1, 4321}, {2, 0}}};
    const JoystickDevices oneOfTwoHeld{{2}, {{1, 4321}}};
    struct Case {
        const char* what;
        bool present, enabled;
        std::optional<std::string> name;
        std::optional<JoystickProblem> problem;
        std::optional<JoystickDevices> devices;
        std::string status, description;
        int image;
    };
    const Case cases[] = {
        {"ready, named", true, true, "uinput: Vantrel Virtual Joystick 1-16", {}, {}, "StandBy",
         "Virtual joystick <uinput: Vantrel Virtual Joystick 1-16> is ready for use.", status_image::kSuccess},
        {"ready, nameless", true, true, std::nullopt, {}, {}, "StandBy", "Virtual joystick is ready for use.",
         status_image::kSuccess},
        {"no access", true, false, "x", {}, {}, "N/A", accessHint, status_image::kNotAvailable},
        {"no joystick at all", false, false, std::nullopt, {}, {}, "N/A", "...", status_image::kNotAvailable},
        {"not installed", true, false, {}, JoystickProblem{Kind::NotInstalled, {}}, {}, "N/A",
         "vJoy is not installed: install vJoy (64-bit) to use the virtual joystick.", status_image::kNotAvailable},
        {"disabled", true, false, {}, JoystickProblem{Kind::Disabled, {}}, {}, "N/A",
         "vJoy is installed but disabled: enable it in \"Configure vJoy\".", status_image::kNotAvailable},
        {"library unusable", true, false, {}, JoystickProblem{Kind::LibraryUnusable, "C:\\vJoy\\x64\\vJoyInterface.dll: error 193"},
         {}, "N/A",
         "vJoy's library could not be loaded (C:\\vJoy\\x64\\vJoyInterface.dll: error 193): reinstall vJoy (64-bit).",
         status_image::kNotAvailable},
        {"no device", true, true, "m", {}, JoystickDevices{}, "N/A",
         "vJoy has no device: add one in \"Configure vJoy\".", status_image::kNotAvailable},
        {"every device held", true, true, "m", {}, twoHeld, "N/A",
         "Every vJoy device is in use by another program: 1 (process 4321), 2.", status_image::kNotAvailable},
        {"one of two held", true, true, "m", {}, oneOfTwoHeld, "StandBy",
         "Virtual joystick <m> is ready for use. In use by another program: 1 (process 4321).", status_image::kSuccess},
    };
    // Each case gets a new stub and environment, but the fixture's settings, scheduler and process
    // table are shared across cases.
    for (const Case& c : cases) {
        StubJoystick joystick;
        joystick.enabled = c.enabled;
        joystick.name = c.name;
        joystick.problem = c.problem;
        joystick.devices = c.devices;
        ControllerEnvironment env;
        // When present is false, env.joystick stays unset, which gives the "no joystick at all"
        // row.
        if (c.present) env.joystick = &joystick;
        const auto row = JoystickRow(env);
        // Every case expects the item column "vJoy", whatever the status.
        EXPECT_EQ(row.item, "vJoy") << c.what;
        EXPECT_EQ(row.status, c.status) << c.what;
        EXPECT_EQ(row.description, c.description) << c.what;
        EXPECT_EQ(row.image, c.image) << c.what;
    }
    // The hint comes from the string table, so only its mention of /dev/uinput is pinned here.
    EXPECT_NE(accessHint.find("/dev/uinput"), std::string::npos);
}

// The reader runs while no simulator of the other kind does: it stops for DCS.exe or its updater
// and starts again once they have gone.
TEST_F(Fixture, RunCheckStopsTheReaderWhileDcsRunsAndStartsItAgainAfterwards) {
    // Each name gets its own controller and Falcon stub, built on the fixture's shared scheduler
    // and process table.
    for (const char* other : {"DCS.exe", "DCS_updater.exe"}) {
        AbsentFalcon falcon;
        ControllerEnvironment env;
        env.processes = &processes;
        env.falcon = &falcon;
        CVantrelController controller(settings, scheduler, listener, StartupOptions{}, env);
        controller.Start();
        // After 4000 ms the start-up checks have started the reader.
        scheduler.AdvanceBy(4000ms);
        ASSERT_NE(Reader(controller), nullptr);
        EXPECT_TRUE(Reader(controller)->IsReaderRunning()) << other;

        processes.Add(1234, other);
        // Within one more second, the run check has seen process 1234 and stopped the reader;
        // removing it and waiting another second starts the reader again.
        scheduler.AdvanceBy(1000ms);
        EXPECT_FALSE(Reader(controller)->IsReaderRunning()) << other;
        processes.Remove(1234);
        scheduler.AdvanceBy(1000ms);
        EXPECT_TRUE(Reader(controller)->IsReaderRunning()) << other;
        // The controller is stopped on each pass before the next one is built on the same
        // scheduler.
        controller.Stop();
    }
}

TEST_F(Fixture, TeardownStopsTheReader) {
    AbsentFalcon falcon;
    ControllerEnvironment env;
    env.processes = &processes;
    env.falcon = &falcon;
    CVantrelController controller(settings, scheduler, listener, StartupOptions{}, env);
    controller.Start();
    scheduler.AdvanceBy(4000ms);
    ASSERT_TRUE(Reader(controller)->IsReaderRunning());
    // Stop alone must end the reader; the service is still reachable afterwards for the check.
    controller.Stop();
    EXPECT_FALSE(Reader(controller)->IsReaderRunning());
}

} // namespace
} // namespace vantrel
