// Connecting the ICP device as the setting says, with real ports (pseudo-terminals) and a port
// list that stands in for udev's (the machine has no board to plug in and out).
#include "core/serial/IcpConnection.h"

#include "PtyPair.h"
#include "TestSupport.h"
#include "platform/linux/serial/TermiosSerial.h"
#include "platform/linux/serial/UdevSerialDevices.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace vantrel {
namespace {

using namespace std::chrono_literals;

class ListedPorts : public SerialDevices {
public:
    std::vector<SerialPortEntry> ports;
    std::vector<SerialPortEntry> ScanPorts() override { return ports; }
    std::unique_ptr<CSerial> CreatePort() override { return std::make_unique<TermiosSerial>(); }
    int ChangeDescriptor() override { return -1; }
    bool TakeChanges() override { return false; }
    SerialOpenFailure ExplainOpenFailure(const std::string& path, std::uint32_t code) override {
        return udev.ExplainOpenFailure(path, code);
    }
    UdevSerialDevices udev; // the machine's explanation of a failed open
};

struct Rig {
    ListedPorts devices;
    std::vector<std::string> rows;
    std::vector<std::string> saved;
    IcpConnection icp{IcpConnection::Dependencies{
        &devices,
        nullptr,
        [] { return true; },
        [] { return std::int64_t{0}; },
        [] { return DedScreen{}; },
        [](int) { return std::optional<BmsDedLine>{}; },
        [](std::string_view) { return true; },
        [this](bool standBy, const std::string& detail) { rows.push_back((standBy ? "StandBy " : "N/A ") + detail); },
        [this](const std::string& port, const SerialOpenFailure& why) {
            rows.push_back("Failed " + port + " " + std::to_string(static_cast<int>(why.kind)) + " " + why.group);
        },
        [this](const std::string& s) { saved.push_back(s); },
    }};
};

// True when the device on the pty's far end gets its line answered.
bool Answers(test::PtyPair& pty) {
    if (!pty.Send("@4LCD1")) return false;
    return pty.Receive(24, 1000ms) == "   UNSUPPORTED PLANE    ";
}

TEST(IcpConnection, AutoFollowsTheArduinoDue) {
    test::PtyPair due;
    ASSERT_TRUE(due.Ok());
    Rig rig;
    rig.icp.SetSetting("Auto");
    rig.icp.StartupStep();
    EXPECT_FALSE(rig.icp.Connected());
    EXPECT_EQ(rig.rows, std::vector<std::string>{"N/A ..."});

    // The board is plugged in.
    rig.devices.ports = {{0, "ttyUSB0", "FT232R USB UART (ttyUSB0)"},
                         {0, due.Path(), "Arduino Due (" + due.Path() + ")"}};
    rig.icp.DevicesChanged();
    ASSERT_TRUE(rig.icp.Connected());
    EXPECT_EQ(rig.rows.back(), "StandBy Arduino Due (" + due.Path() + ")");
    EXPECT_TRUE(Answers(due));

    // Another device comes: the connection stays as it is.
    rig.devices.ports.push_back({0, "ttyACM5", "Arduino Due (ttyACM5)"});
    rig.icp.DevicesChanged();
    EXPECT_EQ(rig.icp.ConnectedDevice(), due.Path());

    // The board goes away.
    rig.devices.ports = {{0, "ttyUSB0", "FT232R USB UART (ttyUSB0)"}};
    rig.icp.DevicesChanged();
    EXPECT_FALSE(rig.icp.Connected());
    EXPECT_EQ(rig.rows.back(), "N/A ...");
}

TEST(IcpConnection, ChoicesOfTheMenu) {
    test::PtyPair port;
    ASSERT_TRUE(port.Ok());
    Rig rig;
    rig.devices.ports = {{0, port.Path(), "Arduino Due (" + port.Path() + ")"}};
    rig.icp.StartupStep(); // "Off"
    EXPECT_FALSE(rig.icp.Connected());
    rig.icp.DevicesChanged(); // with "Off" only a rescan
    EXPECT_FALSE(rig.icp.Connected());

    const std::string named = "ICP emulator (" + port.Path() + ")";
    EXPECT_FALSE(rig.icp.Choose(named));
    EXPECT_TRUE(rig.icp.Connected());
    EXPECT_TRUE(Answers(port));
    // A connect request while connected does nothing, even for another port.
    rig.icp.SetSetting("Other (ttyACM9)");
    rig.icp.Connect();
    EXPECT_EQ(rig.icp.ConnectedDevice(), port.Path());

    EXPECT_TRUE(rig.icp.Choose("Auto")); // the start-up step runs again, which finds the Due
    EXPECT_FALSE(rig.icp.Connected());
    rig.icp.StartupStep();
    EXPECT_TRUE(rig.icp.Connected());

    EXPECT_FALSE(rig.icp.Choose("Off"));
    EXPECT_FALSE(rig.icp.Connected());
    EXPECT_FALSE(Answers(port));
    EXPECT_EQ(rig.saved, (std::vector<std::string>{named, "Auto", "Off"}));
}

TEST(IcpConnection, TheDeviceGoingAwayEndsItsListener) {
    test::PtyPair port;
    ASSERT_TRUE(port.Ok());
    Rig rig;
    rig.icp.SetSetting(port.Path());
    rig.icp.StartupStep();
    ASSERT_TRUE(rig.icp.Connected());
    EXPECT_TRUE(Answers(port));
    port.CloseMaster();
    for (int i = 0; i < 300 && !rig.icp.ListenerEnded(); ++i) std::this_thread::sleep_for(10ms);
    // The handle stays until a disconnect; only then can a connect succeed again.
    EXPECT_TRUE(rig.icp.ListenerEnded());
    EXPECT_TRUE(rig.icp.Connected());
    rig.icp.Disconnect();
    EXPECT_FALSE(rig.icp.Connected());
}

// A port chosen by a stable name (as /dev/serial/by-id names a USB device) is unplugged and
// plugged back as another node: the listener lets go of the old node, the row says the port is
// gone, and the next device change opens it again. The link stands in for udev's by-id link.
TEST(IcpConnection, ANamedPortThatComesBackIsOpenedAgain) {
    namespace fs = std::filesystem;
    test::PtyPair first;
    ASSERT_TRUE(first.Ok());
    const fs::path links = fs::path("/dev/shm") / ("vantrel-by-id-" + std::to_string(::getpid()));
    fs::create_directories(links);
    struct Cleanup {
        fs::path path;
        ~Cleanup() { fs::remove_all(path); }
    } cleanup{links};
    const fs::path stable = links / "usb-Morvane_ICP-if00";
    fs::create_symlink(first.Path(), stable);

    Rig rig;
    rig.icp.SetSetting("ICP (" + stable.string() + ")");
    rig.icp.StartupStep();
    ASSERT_TRUE(rig.icp.Connected());
    EXPECT_TRUE(Answers(first));

    // Unplugged: the device hangs up and udev takes its link away.
    first.CloseMaster();
    fs::remove(stable);
    for (int i = 0; i < 300 && !rig.icp.ListenerEnded(); ++i) std::this_thread::sleep_for(10ms);
    rig.icp.DevicesChanged();
    EXPECT_FALSE(rig.icp.Connected());
    EXPECT_EQ(rig.rows.back(), "Failed " + stable.string() + " 0 ") << "not found";

    // Plugged back, under another node.
    test::PtyPair second;
    ASSERT_TRUE(second.Ok());
    fs::create_symlink(second.Path(), stable);
    rig.icp.DevicesChanged();
    ASSERT_TRUE(rig.icp.Connected());
    EXPECT_EQ(rig.rows.back(), "StandBy ICP (" + stable.string() + ")");
    EXPECT_TRUE(Answers(second));
    // Another device change leaves the working connection alone.
    rig.icp.DevicesChanged();
    EXPECT_TRUE(Answers(second));
}

// Ports that never open say why. (A node the user may not open is tried by the program run as
// another user, in the ICP program test.)
TEST(IcpConnection, APortThatDoesNotOpenSaysWhy) {
    struct Case {
        std::string setting;
        std::string row;
    } cases[] = {
        {"Arduino Due (ttyACM97)", "Failed ttyACM97 0 "},                // not there
        {"x (/etc/hostname)", "Failed /etc/hostname 3 "},                // not a device path
        {"Null (/dev/null)", "Failed /dev/null 4 "},                      // not a terminal
    };
    for (const auto& c : cases) {
        Rig rig;
        rig.icp.SetSetting(c.setting);
        rig.icp.StartupStep();
        EXPECT_FALSE(rig.icp.Connected()) << c.setting;
        ASSERT_FALSE(rig.rows.empty());
        EXPECT_EQ(rig.rows.back(), c.row) << c.setting;
    }
}

} // namespace
} // namespace vantrel
