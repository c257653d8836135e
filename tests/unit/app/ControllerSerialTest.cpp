// Row 9 and the log when the chosen ICP port does not open.
#include <gtest/gtest.h>

#include "core/contract/AppSettings.h"
#include "core/app/CVantrelController.h"
#include "core/platform/SerialCodes.h"
#include "platform/fake/FakeProcessTable.h"
#include "platform/fake/MemorySettingsStore.h"
#include "platform/fake/RecordingListener.h"
#include "platform/fake/RecordingLog.h"
#include "platform/fake/VirtualScheduler.h"

using namespace std::chrono_literals;

namespace vantrel {
namespace {

// A port whose open is refused with the given code; nothing else is reached.
class RefusedPort final : public CSerial {
public:
    // Keeps the open-failure code that RefusingDevices passes in from its code field.
    explicit RefusedPort(std::uint32_t code) : code_(code) {}
    // Open is the call the controller is meant to reach. It reports the stored code through Fail.
    std::uint32_t Open(const std::string&, std::size_t, std::size_t, bool) override { return Fail(code_); }
    // Past a refused open, the other calls answer with invalid handle, zero or false, so no later
    // step can see a working port.
    std::uint32_t Close() override { return Fail(serial::kOk); }
    std::uint32_t Configure(std::uint32_t, int, int, int) override { return Fail(serial::kInvalidHandle); }
    std::uint32_t SetEventMask(std::uint32_t) override { return Fail(serial::kInvalidHandle); }
    std::uint32_t SetHandshake(int) override { return Fail(serial::kInvalidHandle); }
    std::uint32_t SetReadMode(int) override { return Fail(serial::kInvalidHandle); }
    std::uint32_t BaudRate() override { return 0; }
    std::uint32_t Handshake() override { return 0; }
    std::uint32_t Write(const std::uint8_t*, std::size_t, std::size_t*, int) override { return serial::kInvalidHandle; }
    std::uint32_t Read(std::uint8_t*, std::size_t, std::size_t*, int) override { return serial::kInvalidHandle; }
    std::uint32_t LineErrors() override { return 0; }
    std::uint32_t ModemStatus() override { return 0; }
    bool IsOpen() const override { return false; }
    std::uint32_t StartListener() override { return serial::kInvalidHandle; }
    void StopListener() override {}
    bool ListenerRunning() const override { return false; }

private:
    std::uint32_t code_;
};

// Lists one port and makes every created port refuse to open. ExplainOpenFailure returns the
// case's why, whatever name and code it is given.
class RefusingDevices final : public SerialDevices {
public:
    std::uint32_t code = serial::kAccessDenied;
    SerialOpenFailure why;
    // One entry with index 0, a short name and a description. The cases name it by the
    // description, by the short name or with "Auto", and each of these reaches this port.
    std::vector<SerialPortEntry> ScanPorts() override { return {{0, "ttyACM0", "Arduino Due (ttyACM0)"}}; }
    std::unique_ptr<CSerial> CreatePort() override { return std::make_unique<RefusedPort>(code); }
    // No change descriptor and no pending changes, so device changes come only from the test's
    // direct OnSerialDevicesChanged calls.
    int ChangeDescriptor() override { return -1; }
    bool TakeChanges() override { return false; }
    SerialOpenFailure ExplainOpenFailure(const std::string&, std::uint32_t) override { return why; }
};

TEST(ControllerSerial, APortThatDoesNotOpenShowsWhyAndIsLoggedOnce) {
    using Kind = SerialOpenFailure::Kind;
    // Each case pairs the stored port choice and the explanation with the exact text row 9 must
    // show.
    struct Case {
        const char* setting;
        SerialOpenFailure why;
        const char* row;
    } cases[] = {
        {"Arduino Due (ttyACM0)", {Kind::NoPermission, "dialout", ""},
         "ttyACM0: permission denied. The port belongs to the group \"dialout\": run \"sudo usermod -aG dialout "
         "$USER\" and log in again, or install the package's udev rule."},
        {"Auto", {Kind::Busy, "", ""}, "ttyACM0 is in use by another program."},
        {"ttyACM0", {Kind::NoPermission, "", ""}, "ttyACM0 cannot be opened: permission denied."},
        {"ttyACM0", {Kind::Other, "", "not a terminal"}, "ttyACM0 cannot be opened: not a terminal."},
    };
    for (const auto& c : cases) {
        // Everything is rebuilt per case because the controller holds references to the store,
        // scheduler, listener and environment objects.
        MemorySettingsStore settings;
        // Stores the port choice through AppSettings, where the controller reads it at start.
        AppSettings(settings).SetSerial(c.setting);
        VirtualScheduler scheduler;
        RecordingListener listener;
        FakeProcessTable processes;
        RecordingLog log;
        RefusingDevices devices;
        devices.why = c.why;
        ControllerEnvironment env;
        env.processes = &processes;
        env.serialDevices = &devices;
        env.log = &log;
        CVantrelController controller(settings, scheduler, listener, StartupOptions{}, env);
        controller.Start();
        scheduler.AdvanceBy(4000ms);
        // The row is read from the controller's own status, not from the listener.
        const auto row = controller.Status().Snapshot().at(status_row::kIcp);
        EXPECT_EQ(row.status, "N/A") << c.setting;
        EXPECT_EQ(row.image, status_image::kNotAvailable) << c.setting;
        EXPECT_EQ(row.description, c.row) << c.setting;

        // Every device change tries the port again; the log says it once.
        controller.OnSerialDevicesChanged();
        controller.OnSerialDevicesChanged();
        int logged = 0;
        for (const auto& line : log.Lines())
            logged += line.level == LogLevel::Warning && line.text == c.row;
        // Three refusals with the same text yield one warning.
        EXPECT_EQ(logged, 1) << c.setting;
        controller.Stop();
    }
}

} // namespace
} // namespace vantrel
