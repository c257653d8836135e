// The COM port adapters under Wine: tests/windows/com-pty maps a pseudo-terminal as the port
// named by VANTREL_TEST_COM_PORT and plays the device on its other side. The device answers
// every byte b with 255 - b, and hangs up when it reads "HANGUP".
#include "TestSupport.h"

#include "core/platform/SerialCodes.h"
#include "platform/windows/RegistryKey.h"
#include "platform/windows/serial/CommPortSerial.h"
#include "platform/windows/serial/SerialCommDevices.h"
#include "platform/windows/serial/SerialCommWatch.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <optional>
#include <fstream>
#include <mutex>
#include <thread>

namespace vantrel::windows_platform {
namespace {

using namespace std::chrono_literals;

// Returns an empty string when the variable is unset, which SetUp treats as "skip".
std::string TestPort() {
    const char* port = std::getenv("VANTREL_TEST_COM_PORT");
    return port != nullptr ? port : "";
}

// Bytes the listener hands over, waited for by the test.
class Received {
public:
    // The handler runs on the listener's thread, so every touch of bytes_ is under mutex_.
    SerialEventHandler Handler() {
        return [this](std::uint32_t event, const std::uint8_t* data, std::size_t length) {
            // Only received-character events are kept; every other event is ignored.
            if (event == serial::kEventRxChar) {
                std::lock_guard lock(mutex_);
                bytes_.append(reinterpret_cast<const char*>(data), length);
                changed_.notify_all();
            }
            return 1;
        };
    }
    std::string WaitFor(std::size_t count, std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        // Wakes when count bytes have arrived or the limit passes, and returns whatever arrived. A
        // short result then fails the comparison instead of hanging the test.
        changed_.wait_for(lock, limit, [&] { return bytes_.size() >= count; });
        return bytes_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string bytes_;
};

bool RunsUnderWine() {
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    // Only Wine's ntdll exports wine_get_version, so its presence tells Wine from Windows.
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        // Polls every 20 ms and gives false only once the deadline has passed with done() still
        // false.
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

class CommPort : public ::testing::Test {
protected:
    void SetUp() override {
        // Without the variable the test is skipped, not failed, so ordinary runs outside com-pty
        // still pass.
        if (TestPort().empty()) GTEST_SKIP() << "VANTREL_TEST_COM_PORT is not set (run through tests/windows/com-pty)";
        // DevicePath gives "" for names it refuses, so an unusable port name fails here before any
        // Open.
        path = devices.DevicePath(TestPort());
        ASSERT_FALSE(path.empty());
    }
    SerialCommDevices devices;
    std::string path;
};

TEST_F(CommPort, CarriesEveryByteValueBothWaysAndKeepsTheLineSettings) {
    CommPortSerial port;
    ASSERT_EQ(port.Open(path, 0, 0, true), serial::kOk);
    // Only the first argument is checked afterwards, through BaudRate().
    ASSERT_EQ(port.Configure(115200, 8, 0, 0), serial::kOk);
    EXPECT_EQ(port.BaudRate(), 115200u);
    ASSERT_EQ(port.SetHandshake(1), serial::kOk);
    EXPECT_EQ(port.Handshake(), 1u);
    ASSERT_EQ(port.SetHandshake(0), serial::kOk);
    EXPECT_EQ(port.Handshake(), 0u);

    Received received;
    port.SetHandler(received.Handler());
    ASSERT_EQ(port.StartListener(), serial::kOk);
    // Every value, the terminal's control characters among them (XON/XOFF, CR/LF, ^C, DEL).
    std::string all, answer;
    // answer is what the device sends back: 255 - b for each byte, so 0 comes back as 255 and 'a'
    // (97) as 158.
    for (int b = 0; b < 256; ++b) {
        all.push_back(static_cast<char>(b));
        answer.push_back(static_cast<char>(255 - b));
    }
    std::size_t written = 0;
    ASSERT_EQ(port.Write(reinterpret_cast<const std::uint8_t*>(all.data()), all.size(), &written, 0), serial::kOk);
    EXPECT_EQ(written, all.size());
    // The handler must be installed before StartListener so no echoed byte is missed.
    EXPECT_EQ(received.WaitFor(answer.size(), 10s), answer);
    // Stopping the listener also closes the port, as the messages below expect, so no Close call
    // follows.
    port.StopListener();
    EXPECT_FALSE(port.ListenerRunning());
    EXPECT_FALSE(port.IsOpen()) << "the listener closes the port when it stops";
    EXPECT_EQ(port.ListenerResult(), serial::kOk);
}

TEST_F(CommPort, ReadsWhatIsBufferedAtOnceOrWaitsForTheWholeCount) {
    CommPortSerial port;
    ASSERT_EQ(port.Open(path, 0, 0, true), serial::kOk);
    std::uint8_t buffer[16] = {};
    std::size_t got = 99;
    // got starts at 99, so a result of 0 shows that Read wrote it.
    EXPECT_EQ(port.Read(buffer, sizeof buffer, &got, 0), serial::kOk);
    EXPECT_EQ(got, 0u) << "nothing buffered: mode 0 returns at once";

    const std::uint8_t ask[3] = {'a', 'b', 'c'};
    std::size_t written = 0;
    ASSERT_EQ(port.Write(ask, sizeof ask, &written, 0), serial::kOk);
    ASSERT_EQ(port.SetReadMode(1), serial::kOk);
    // In mode 1 the read waits up to 5000 ms for all 3 bytes. The device's 255 - b answer gives
    // 'a' 97 → 0x9e, 'b' 98 → 0x9d and 'c' 99 → 0x9c.
    ASSERT_EQ(port.Read(buffer, 3, &got, 5000), serial::kOk);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), got), "\x9e\x9d\x9c");
    const auto started = std::chrono::steady_clock::now();
    // Nothing more is coming, so the one-byte read must run out its 300 ms and report kTimeout
    // with nothing read.
    EXPECT_EQ(port.Read(buffer, 1, &got, 300), serial::kTimeout);
    EXPECT_EQ(got, 0u);
    // 250 ms rather than 300 leaves room for timer granularity while still showing that the read
    // waited.
    EXPECT_GE(std::chrono::steady_clock::now() - started, 250ms);
    EXPECT_EQ(port.Close(), serial::kOk);
}

TEST_F(CommPort, RefusesWhatIsNoPortAndASecondOpener) {
    CommPortSerial port;
    // COM249 is taken to be a port no test machine has.
    EXPECT_EQ(port.Open(devices.DevicePath("COM249"), 0, 0, true), serial::kNotFound);
    test::TempDir dir;
    const auto file = dir.path() / "not-a-port.txt";
    std::ofstream(file) << "text";
    // A plain file can be opened but is no communications device, so Open fails with
    // kInvalidParameter and leaves the port closed.
    EXPECT_EQ(port.Open(file.string(), 0, 0, true), serial::kInvalidParameter);
    EXPECT_FALSE(port.IsOpen());

    ASSERT_EQ(port.Open(path, 0, 0, true), serial::kOk);
    // A second Open on an already open object is refused without touching the open port.
    EXPECT_EQ(port.Open(path, 0, 0, true), serial::kAlreadyInitialized);
    // Windows' serial drivers give a port to one opener; Wine does not hold a pseudo-terminal
    // back from a second one.
    CommPortSerial second;
    EXPECT_EQ(second.Open(path, 0, 0, true), RunsUnderWine() ? serial::kOk : serial::kAccessDenied);
    // kAccessDenied is explained as Busy whatever the second opener actually got.
    EXPECT_EQ(devices.ExplainOpenFailure(path, serial::kAccessDenied).kind, SerialOpenFailure::Kind::Busy);
}

// Last: the device is gone afterwards until com-pty makes a new one.
TEST_F(CommPort, ListenerEndsAndClosesThePortWhenTheDeviceHangsUp) {
    CommPortSerial port;
    ASSERT_EQ(port.Open(path, 0, 0, true), serial::kOk);
    ASSERT_EQ(port.StartListener(), serial::kOk);
    const std::string hangUp = "HANGUP";
    std::size_t written = 0;
    ASSERT_EQ(port.Write(reinterpret_cast<const std::uint8_t*>(hangUp.data()), hangUp.size(), &written, 0), serial::kOk);
    EXPECT_TRUE(WaitUntil([&] { return !port.ListenerRunning(); }, 20s));
    EXPECT_FALSE(port.IsOpen());
    EXPECT_NE(port.ListenerResult(), serial::kOk);
}

TEST(SerialCommDevices, ListsTheDriversPortsAndTellsWhenTheyComeAndGo) {
    const std::wstring keyPath = L"HARDWARE\\DEVICEMAP\\SERIALCOMM";
    // The process id in the value name keeps concurrent runs apart and away from real driver
    // entries.
    const std::wstring value = L"\\Device\\VantrelTest" + std::to_wstring(::GetCurrentProcessId());
    std::atomic<int> changes{0};
    // changes counts the watch's callbacks: one is expected for the added value and one for its
    // removal.
    SerialCommWatch watch([&] { ++changes; }, 500);

    // As a serial driver does when its device arrives.
    {
        // The inner scope releases the key before the scan and the watch's wait.
        RegistryKey key = RegistryKey::Create(HKEY_LOCAL_MACHINE, keyPath);
        ASSERT_TRUE(key.WriteText(value, L"COM237"));
    }
    SerialCommDevices devices;
    const auto ports = devices.ScanPorts();
    // The port is found by the name written as the registry value's data.
    const auto found = std::find_if(ports.begin(), ports.end(), [](const SerialPortEntry& e) { return e.portName == "COM237"; });
    ASSERT_NE(found, ports.end());
    EXPECT_EQ(found->friendlyName, "Communications Port (COM237)");
    EXPECT_EQ(found->portNumber, 237);
    EXPECT_TRUE(std::is_sorted(ports.begin(), ports.end(),
                               [](const SerialPortEntry& a, const SerialPortEntry& b) { return a.portNumber < b.portNumber; }));
    EXPECT_TRUE(WaitUntil([&] { return changes.load() >= 1; }, 10s)) << "the new port was not told";

    // Deleting the value is what a driver does when its device leaves, and it should raise the
    // second callback.
    RegistryKey::Open(HKEY_LOCAL_MACHINE, keyPath, KEY_READ | KEY_SET_VALUE).Delete(value);
    EXPECT_TRUE(WaitUntil([&] { return changes.load() >= 2; }, 10s)) << "the port's leaving was not told";
}

TEST(SerialCommDevices, UsbIdsComeFromTheHardwareIdAndPortNamesOpenInTheDeviceNamespace) {
    struct Case {
        const wchar_t* id;
        std::optional<std::pair<int, int>> ids;
    };
    // Upper and lower case both parse. A '+' separator, a two-digit vendor, a missing PID or a
    // non-USB bus give no ids.
    for (const Case& c : {Case{L"USB\\VID_2341&PID_003E&REV_0100", std::pair{0x2341, 0x003e}},
                          Case{L"usb\\vid_2341&pid_003e", std::pair{0x2341, 0x003e}},
                          Case{L"FTDIBUS\\VID_0403+PID_6001", std::nullopt}, Case{L"USB\\VID_23&PID_003E", std::nullopt},
                          Case{L"USB\\VID_2341", std::nullopt}, Case{L"ACPI\\PNP0501", std::nullopt}}) {
        const auto got = UsbIdFromHardwareId(c.id);
        ASSERT_EQ(got.has_value(), c.ids.has_value()) << std::string(c.id, c.id + wcslen(c.id));
        if (got) {
            EXPECT_EQ(std::pair(int(got->vendor), int(got->product)), *c.ids);
        }
    }
    SerialCommDevices devices;
    // Bare names gain the "\\.\" device prefix, and a name that already has it is kept as it is.
    EXPECT_EQ(devices.DevicePath("COM3"), "\\\\.\\COM3");
    EXPECT_EQ(devices.DevicePath("\\\\.\\COM12"), "\\\\.\\COM12");
    EXPECT_EQ(devices.DevicePath("CNCA0"), "\\\\.\\CNCA0");
    // Every refused name, the bare prefix included, maps to an empty path.
    for (const char* refused : {"", "COM3:", "..\\COM3", "C:\\port", "COM 3", "/dev/ttyS0", "\\\\.\\"})
        EXPECT_EQ(devices.DevicePath(refused), "") << refused;
}

} // namespace
} // namespace vantrel::windows_platform
