// The Falcon BMS keystrokes of the ICP device through SendInput under Wine, into the foreground
// window of another process (the key recorder), checked key by key: order, scan code, extended.
#include "TestSupport.h"

#include "core/net/IcpInputTranslator.h"
#include "core/protocol/ProtocolCodes.h"
#include "platform/windows/SendInputKeyInjector.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace vantrel::windows_platform {
namespace {

namespace fs = std::filesystem;

struct KeyEvent {
    bool down;
    int virtualKey;
    int scanCode;
    bool extended;
    bool operator==(const KeyEvent&) const = default;
};

void PrintTo(const KeyEvent& e, std::ostream* out) {
    *out << (e.down ? "down " : "up ") << std::hex << "vk 0x" << e.virtualKey << " scan 0x" << e.scanCode
         << (e.extended ? " extended" : "");
}

std::vector<KeyEvent> ReadRecord(const fs::path& file) {
    std::vector<KeyEvent> events;
    std::ifstream in(file);
    std::string kind;
    int virtualKey = 0, scanCode = 0, extended = 0;
    while (in >> kind >> virtualKey >> scanCode >> extended)
        events.push_back({kind == "down", virtualKey, scanCode, extended != 0});
    return events;
}

// The key recorder with its window in the foreground; closed and waited for by the destructor.
class KeyRecorder {
public:
    explicit KeyRecorder(const fs::path& record) {
        const fs::path exe = fs::path(VANTREL_KEY_RECORDER);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        std::wstring command = L"\"" + exe.wstring() + L"\" \"" + record.wstring() + L"\"";
        started_ = ::CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                    &startup, &info_) != 0;
    }
    ~KeyRecorder() {
        if (!started_) return;
        if (window_ != nullptr) ::PostMessageW(window_, WM_CLOSE, 0, 0);
        if (::WaitForSingleObject(info_.hProcess, 10000) != WAIT_OBJECT_0) ::TerminateProcess(info_.hProcess, 1);
        ::CloseHandle(info_.hThread);
        ::CloseHandle(info_.hProcess);
    }
    KeyRecorder(const KeyRecorder&) = delete;
    KeyRecorder& operator=(const KeyRecorder&) = delete;

    // True once its window is the foreground window; false at once when the recorder has ended
    // (it could not make its window).
    bool WaitUntilInFront(std::chrono::seconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (started_ && std::chrono::steady_clock::now() < end &&
               ::WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) {
            window_ = ::FindWindowW(L"VantrelKeyRecorder", nullptr);
            if (window_ != nullptr && ::GetForegroundWindow() == window_) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

private:
    PROCESS_INFORMATION info_{};
    bool started_ = false;
    HWND window_ = nullptr;
};

TEST(SendInputKeyInjector, IcpKeysForFalconBmsReachTheForegroundWindowInOrder) {
    constexpr int kShift = 0x10, kAlt = 0x12;
    struct Case {
        const char* what;
        bool wheel;  // else a key
        int index;
        int state;   // the key's state, or the wheel's position
        std::vector<KeyEvent> keys;
    };
    // Scan codes as DirectInput names them (DIK_*); the extended flag picks the key of the
    // extended block where the keypad has a twin.
    const std::vector<Case> cases = {
        {"key 0 is F1", false, 0, 0, {{true, 0x70, 0x3B, false}, {false, 0x70, 0x3B, false}}},
        {"key 7 is keypad 2", false, 7, 0, {{true, 0x62, 0x50, false}, {false, 0x62, 0x50, false}}},
        {"key 15 is keypad 0", false, 15, 0, {{true, 0x60, 0x52, false}, {false, 0x60, 0x52, false}}},
        {"key 17 is keypad Enter", false, 17, 0, {{true, 0x0D, 0x1C, true}, {false, 0x0D, 0x1C, true}}},
        {"key 18 is Shift and keypad /", false, 18, 0,
         {{true, kShift, 0x2A, false}, {true, 0x6F, 0x35, true}, {false, 0x6F, 0x35, true}, {false, kShift, 0x2A, false}}},
        {"key 19 is keypad +", false, 19, 0, {{true, 0x6B, 0x4E, false}, {false, 0x6B, 0x4E, false}}},
        {"key 21 is Shift and Page Up", false, 21, 0,
         {{true, kShift, 0x2A, false}, {true, 0x21, 0x49, true}, {false, 0x21, 0x49, true}, {false, kShift, 0x2A, false}}},
        {"key 23 is the Up arrow", false, 23, 0, {{true, 0x26, 0x48, true}, {false, 0x26, 0x48, true}}},
        {"key 28 acts on its press: Shift and Enter", false, 28, 1,
         {{true, kShift, 0x2A, false}, {true, 0x0D, 0x1C, false}, {false, 0x0D, 0x1C, false}, {false, kShift, 0x2A, false}}},
        {"wheel 2 turned up is Shift, Alt and keypad -", true, 2, 3,
         {{true, kShift, 0x2A, false}, {true, kAlt, 0x38, false}, {true, 0x6D, 0x4A, false}, {false, 0x6D, 0x4A, false},
          {false, kShift, 0x2A, false}, {false, kAlt, 0x38, false}}},
    };

    test::TempDir scratch;
    const fs::path record = scratch.path() / "keys.txt";
    KeyRecorder recorder(record);
    ASSERT_TRUE(recorder.WaitUntilInFront(30s))
        << "the recorder's window did not come to the front; Wine makes windows only with an X display "
           "(scripts/test gives it its Xvfb's)";

    SendInputKeyInjector keys;
    IcpInputTranslator translator(&keys);
    std::size_t expected = 0;
    for (const Case& c : cases) {
        if (c.wheel)
            EXPECT_EQ(translator.TranslateWheel(PlaneId::F16Bms, c.index, c.state), "") << c.what;
        else
            EXPECT_EQ(translator.TranslateButton(PlaneId::F16Bms, c.index, c.state), "") << c.what;
        expected += c.keys.size();
    }
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (ReadRecord(record).size() < expected && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(20ms);
    const auto arrived = ReadRecord(record);
    ASSERT_EQ(arrived.size(), expected);
    std::size_t at = 0;
    for (const Case& c : cases) {
        for (const KeyEvent& key : c.keys) EXPECT_EQ(arrived[at++], key) << c.what;
    }
}

} // namespace
} // namespace vantrel::windows_platform
