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
    FalconService* falcon = controller.Services().Find<FalconService>();
    return falcon ? &falcon->Reader() : nullptr;
}

struct StubJoystick : VirtualJoystick {
    bool enabled = false;
    std::optional<std::string> name;
    bool vJoyEnabled() override { return enabled; }
    std::optional<std::string> GetvJoyManufacturerString() override { return name; }
    bool AcquireVJD(std::uint32_t) override { return true; }
    bool SetBtn(std::uint32_t, std::uint32_t, std::uint32_t) override { return true; }
    bool SetAxis(std::uint32_t, std::uint32_t, std::uint32_t) override { return true; }
    bool SetDiscPov(std::uint32_t, std::uint32_t, std::uint32_t) override { return true; }
    bool SetContPov(std::uint32_t, std::uint32_t, std::uint32_t) override { return true; }
};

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

    StatusRows::Row JoystickRow(ControllerEnvironment env) {
        env.processes = &processes;
        CVantrelController controller(settings, scheduler, listener, StartupOptions{}, env);
        controller.Start();
        scheduler.AdvanceBy(4000ms);
        return controller.Status().Snapshot().at(status_row::kJoystick);
    }
};

TEST_F(Fixture, JoystickRowTellsReadinessOrHowToGetIt) {
    struct Case {
        const char* what;
        bool present, enabled;
        std::optional<std::string> name;
        std::string status, description;
        int image;
    };
    const Case cases[] = {
        {"ready, named", true, true, "uinput: Vantrel Virtual Joystick 1-16", "StandBy",
         "Virtual joystick <uinput: Vantrel Virtual Joystick 1-16> is ready for use.", status_image::kSuccess},
        {"ready, nameless", true, true, std::nullopt, "StandBy", "Virtual joystick is ready for use.",
         status_image::kSuccess},
        {"no access", true, false, "x", "N/A", std::string(LoadString(StringId::JoystickAccessHint, Language::English)),
         status_image::kNotAvailable},
        {"no joystick at all", false, false, std::nullopt, "N/A", "...", status_image::kNotAvailable},
    };
    for (const Case& c : cases) {
        StubJoystick joystick;
        joystick.enabled = c.enabled;
        joystick.name = c.name;
        ControllerEnvironment env;
        if (c.present) env.joystick = &joystick;
        const auto row = JoystickRow(env);
        EXPECT_EQ(row.item, "vJoy") << c.what;
        EXPECT_EQ(row.status, c.status) << c.what;
        EXPECT_EQ(row.description, c.description) << c.what;
        EXPECT_EQ(row.image, c.image) << c.what;
    }
    EXPECT_NE(std::string(LoadString(StringId::JoystickAccessHint, Language::English)).find("/dev/uinput"), std::string::npos);
}

// The reader runs while no simulator of the other kind does: it stops for DCS.exe or its updater
// and starts again once they have gone.
TEST_F(Fixture, RunCheckStopsTheReaderWhileDcsRunsAndStartsItAgainAfterwards) {
    for (const char* other : {"DCS.exe", "DCS_updater.exe"}) {
        AbsentFalcon falcon;
        ControllerEnvironment env;
        env.processes = &processes;
        env.falcon = &falcon;
        CVantrelController controller(settings, scheduler, listener, StartupOptions{}, env);
        controller.Start();
        scheduler.AdvanceBy(4000ms);
        ASSERT_NE(Reader(controller), nullptr);
        EXPECT_TRUE(Reader(controller)->IsReaderRunning()) << other;

        processes.Add(1234, other);
        scheduler.AdvanceBy(1000ms);
        EXPECT_FALSE(Reader(controller)->IsReaderRunning()) << other;
        processes.Remove(1234);
        scheduler.AdvanceBy(1000ms);
        EXPECT_TRUE(Reader(controller)->IsReaderRunning()) << other;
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
    controller.Stop();
    EXPECT_FALSE(Reader(controller)->IsReaderRunning());
}

} // namespace
} // namespace vantrel
