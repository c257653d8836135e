// The screen and the simulator's window under Wine: GDI capture of a window that another process
// paints (DXGI duplication, a stub in Wine, falls back to GDI and says so once), the monitor list,
// and the window's caption, place and size.
#include "platform/windows/capture/WindowsDisplayTopology.h"
#include "platform/windows/capture/WindowsScreenCapture.h"
#include "platform/windows/capture/Win32SimulatorWindows.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace vantrel::windows_platform {
namespace {

// The painted window of another process; closed and waited for by the destructor.
class PaintedWindow {
public:
    PaintedWindow(const std::wstring& title, const RectI& area) {
        const std::filesystem::path exe(VANTREL_PAINTED_WINDOW);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        std::wstring command = L"\"" + exe.wstring() + L"\" \"" + title + L"\" " + std::to_wstring(area.left) + L" " +
                               std::to_wstring(area.top) + L" " + std::to_wstring(area.right - area.left) + L" " +
                               std::to_wstring(area.bottom - area.top);
        started_ = ::CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                    &startup, &info_) != 0;
    }
    ~PaintedWindow() { Close(); }
    PaintedWindow(const PaintedWindow&) = delete;
    PaintedWindow& operator=(const PaintedWindow&) = delete;

    void Close() {
        if (!started_) return;
        started_ = false;
        if (HWND w = Window()) ::PostMessageW(w, WM_CLOSE, 0, 0);
        if (::WaitForSingleObject(info_.hProcess, 10000) != WAIT_OBJECT_0) ::TerminateProcess(info_.hProcess, 1);
        ::CloseHandle(info_.hThread);
        ::CloseHandle(info_.hProcess);
    }

    HWND Window() const { return ::FindWindowW(L"VantrelPaintedWindow", nullptr); }

    // The window once it is shown; nothing when the program ended first or the time ran out.
    HWND WaitUntilShown(std::chrono::seconds limit) const {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (started_ && std::chrono::steady_clock::now() < end &&
               ::WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) {
            if (HWND w = Window(); w && ::IsWindowVisible(w)) return w;
            std::this_thread::sleep_for(20ms);
        }
        return nullptr;
    }

private:
    PROCESS_INFORMATION info_{};
    bool started_ = false;
};

constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF, kBlack = 0;

std::uint32_t Pixel(const ImageView& image, int x, int y) {
    const std::uint8_t* p = image.pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.stride) +
                            static_cast<std::size_t>(x) * 4;
    return static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[0];
}

// The painted quarter a desktop pixel of the window's own area lies in.
std::uint32_t QuarterColour(const RectI& area, int x, int y) {
    const bool right = x - area.left >= (area.right - area.left) / 2;
    const bool bottom = y - area.top >= (area.bottom - area.top) / 2;
    return bottom ? (right ? kWhite : kBlue) : (right ? kGreen : kRed);
}

// How many pixels of the image (at desktop place `at`) differ from the painted quarters.
int WrongPixels(const ImageView& image, const RectI& at, const RectI& area) {
    int wrong = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            wrong += Pixel(image, x, y) != QuarterColour(area, at.left + x, at.top + y);
    return wrong;
}

TEST(WindowsScreenCapture, ReadsThePixelsAnotherProcessPaintsThroughGdiAndSaysOnceWhyNotDxgi) {
    const RectI area{100, 80, 100 + 240, 80 + 160};
    PaintedWindow painted(L"Vantrel painted window", area);
    ASSERT_NE(painted.WaitUntilShown(30s), nullptr)
        << "the painted window was not shown; Wine makes windows only with an X display "
           "(scripts/test gives it its Xvfb's)";

    std::vector<std::string> told;
    WindowsScreenCapture capture([&told](const std::string& why) { told.push_back(why); });
    // The whole area; a piece across the four quarters; one that reaches off the desktop.
    const std::vector<RectI> rectangles = {area, {200, 140, 260, 180}, {-30, 90, 10, 100}};
    const auto end = std::chrono::steady_clock::now() + 20s;
    int wrong = -1;
    do {
        // Set up again at each try: a failure is then said no more than once.
        ASSERT_TRUE(capture.Setup(rectangles, area));
        ASSERT_EQ(capture.CaptureDesktop(), CaptureStatus::Ok);
        wrong = WrongPixels(capture.Image(0), area, area);
        if (wrong != 0) std::this_thread::sleep_for(50ms);
    } while (wrong != 0 && std::chrono::steady_clock::now() < end);
    EXPECT_EQ(wrong, 0) << "pixels of the painted window read wrong";
    EXPECT_EQ(capture.ReadsFrom(), WindowsScreenCapture::Reads::Gdi);

    const ImageView across = capture.Image(1);
    ASSERT_EQ(across.width, 60);
    ASSERT_EQ(across.height, 40);
    EXPECT_EQ(WrongPixels(across, rectangles[1], area), 0);
    EXPECT_EQ(Pixel(across, 0, 0), kRed);
    EXPECT_EQ(Pixel(across, 59, 39), kWhite);

    // Off the desktop the picture stays black.
    const ImageView off = capture.Image(2);
    ASSERT_EQ(off.width, 40);
    for (int y = 0; y < off.height; ++y)
        for (int x = 0; x < 30; ++x) ASSERT_EQ(Pixel(off, x, y), kBlack) << x << "," << y;

    // Wine's duplication is a stub: said once, naming both engines.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("DXGI Desktop Duplication"), std::string::npos) << told[0];
    EXPECT_NE(told[0].find("GDI"), std::string::npos) << told[0];

    // What the window shows now is read again at the next capture.
    painted.Close();
    bool gone = false;
    for (int i = 0; i < 100 && !gone; ++i) {
        ASSERT_EQ(capture.CaptureDesktop(), CaptureStatus::Ok);
        gone = Pixel(capture.Image(0), 10, 10) != kRed;
        if (!gone) std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(gone) << "the closed window is still read";
}

// DXGI duplication cannot run under Wine: an engine that fails or reads as the test says.
class ScriptedDuplication : public WindowsScreenCapture::Duplication {
public:
    bool works = false;
    bool lasting = false;
    std::string failure;
    CaptureStatus capture = CaptureStatus::Ok;
    int setUps = 0;
    std::vector<std::uint8_t> pixels;

    bool Setup(const std::vector<RectI>&, const RectI&) override {
        ++setUps;
        pixels.assign(4 * 4 * 4, 0x42);
        return works;
    }
    CaptureStatus CaptureDesktop() override { return capture; }
    ImageView Image(std::size_t index) const override {
        if (index != 0 || pixels.empty()) return {};
        return {pixels.data(), 4, 4, 16};
    }
    void Release() override { pixels.clear(); }
    const std::string& Failure() const override { return failure; }
    bool FailureIsLasting() const override { return lasting; }
};

TEST(WindowsScreenCapture, DuplicationThatFailedForAWhileTakesOverOnceItHasReadAPicture) {
    auto owned = std::make_unique<ScriptedDuplication>();
    ScriptedDuplication& duplication = *owned;
    duplication.failure = "DuplicateOutput: 0x887A0022";
    std::vector<std::string> told;
    WindowsScreenCapture capture([&told](const std::string& why) { told.push_back(why); }, std::move(owned), 300ms);
    const std::vector<RectI> rectangles = {{0, 0, 4, 4}};

    ASSERT_TRUE(capture.Setup(rectangles, {}));
    EXPECT_EQ(capture.ReadsFrom(), WindowsScreenCapture::Reads::Gdi);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("failed (DuplicateOutput: 0x887A0022)"), std::string::npos) << told[0];
    EXPECT_NE(told[0].find("GDI until duplication works again"), std::string::npos) << told[0];
    EXPECT_EQ(capture.CaptureDesktop(), CaptureStatus::Ok);
    EXPECT_EQ(duplication.setUps, 1) << "tried again before its time";

    // Set up again after the pause, but GDI reads until duplication has a picture.
    std::this_thread::sleep_for(400ms);
    duplication.works = true;
    duplication.capture = CaptureStatus::NoChange;
    EXPECT_EQ(capture.CaptureDesktop(), CaptureStatus::Ok);
    EXPECT_EQ(duplication.setUps, 2);
    EXPECT_EQ(capture.ReadsFrom(), WindowsScreenCapture::Reads::Gdi);
    EXPECT_NE(capture.Image(0).pixels, duplication.pixels.data());

    duplication.capture = CaptureStatus::Ok;
    EXPECT_EQ(capture.CaptureDesktop(), CaptureStatus::Ok);
    EXPECT_EQ(capture.ReadsFrom(), WindowsScreenCapture::Reads::Duplication);
    EXPECT_EQ(capture.Image(0).pixels, duplication.pixels.data());
    EXPECT_EQ(told, (std::vector<std::string>{told[0], ""}));

    // Lost (a mode change): the caller sets up again, and duplication is made again at once.
    duplication.capture = CaptureStatus::Failed;
    EXPECT_EQ(capture.CaptureDesktop(), CaptureStatus::Failed);
    ASSERT_TRUE(capture.Setup(rectangles, {}));
    EXPECT_EQ(duplication.setUps, 3);
    EXPECT_EQ(capture.ReadsFrom(), WindowsScreenCapture::Reads::Duplication);
    EXPECT_EQ(told.size(), 2u);
}

TEST(WindowsScreenCapture, DuplicationThatCannotWorkHereIsNeverTriedAgain) {
    auto owned = std::make_unique<ScriptedDuplication>();
    ScriptedDuplication& duplication = *owned;
    duplication.lasting = true;
    duplication.failure = "DuplicateOutput: 0x80004001";
    std::vector<std::string> told;
    WindowsScreenCapture capture([&told](const std::string& why) { told.push_back(why); }, std::move(owned), 0ms);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(capture.Setup({{0, 0, 4, 4}}, {}));
        EXPECT_EQ(capture.CaptureDesktop(), CaptureStatus::Ok);
    }
    EXPECT_EQ(duplication.setUps, 1);
    EXPECT_EQ(capture.ReadsFrom(), WindowsScreenCapture::Reads::Gdi);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("is not available here (DuplicateOutput: 0x80004001); the screen is read through GDI"),
              std::string::npos)
        << told[0];
}

TEST(WindowsScreenCapture, ASetUpForNoMonitorFailsWithBlackImagesOfTheRequestedSize) {
    WindowsScreenCapture capture;
    EXPECT_FALSE(capture.Setup({{-5000, -5000, -4900, -4950}}, {}));
    EXPECT_EQ(capture.CaptureDesktop(), CaptureStatus::Failed);
    const ImageView image = capture.Image(0);
    ASSERT_EQ(image.width, 100);
    ASSERT_EQ(image.height, 50);
    EXPECT_EQ(Pixel(image, 0, 0), kBlack);
    EXPECT_EQ(Pixel(image, 99, 49), kBlack);
    EXPECT_TRUE(capture.Image(1).Empty());
}

TEST(WindowsDisplayTopology, ListsTheMonitorsAsWindowsDoes) {
    const std::vector<MonitorInfo> monitors = WindowsDisplayTopology().EnumerateMonitors();
    ASSERT_EQ(static_cast<int>(monitors.size()), ::GetSystemMetrics(SM_CMONITORS));
    int primaries = 0;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const MonitorInfo& m = monitors[i];
        EXPECT_EQ(m.index, static_cast<int>(i));
        EXPECT_EQ(m.flags, m.primary ? MonitorInfo::kPrimaryFlag : 0u);
        EXPECT_EQ(m.deviceName.rfind("\\\\.\\DISPLAY", 0), 0u) << m.deviceName;
        EXPECT_GE(m.workRect.left, m.monitorRect.left);
        EXPECT_LE(m.workRect.right, m.monitorRect.right);
        EXPECT_GE(m.scalePercent, 100);
        if (m.primary) {
            ++primaries;
            // The primary monitor holds the desktop's origin.
            EXPECT_EQ(m.monitorRect, (RectI{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)}));
        }
    }
    EXPECT_EQ(primaries, 1);
}

TEST(Win32SimulatorWindows, FindsTheWindowOfAnotherProcessAndSetsItsCaptionPlaceAndSize) {
    Win32SimulatorWindows windows;
    ASSERT_FALSE(windows.FindSimulatorWindow().has_value());
    const RectI area{60, 50, 60 + 320, 50 + 200};
    PaintedWindow painted(L"Digital Combat Simulator", area);
    ASSERT_NE(painted.WaitUntilShown(30s), nullptr);
    const auto window = windows.FindSimulatorWindow();
    ASSERT_TRUE(window.has_value());
    EXPECT_TRUE(windows.HasCaption(*window));
    EXPECT_TRUE(windows.IsResponsive(*window));
    auto rectangles = windows.GetRectangles(*window);
    ASSERT_TRUE(rectangles.has_value());
    EXPECT_EQ(rectangles->client, area);
    EXPECT_LT(rectangles->window.top, area.top) << "the caption lies above the window's own area";

    // Without the caption the own area is the whole window, moved and sized as asked.
    ASSERT_TRUE(windows.SetCaption(*window, false));
    EXPECT_FALSE(windows.HasCaption(*window));
    ASSERT_TRUE(windows.MoveResize(*window, 0, 0, 426, 461));
    rectangles = windows.GetRectangles(*window);
    ASSERT_TRUE(rectangles.has_value());
    EXPECT_EQ(rectangles->client, (RectI{0, 0, 426, 461}));
    EXPECT_EQ(rectangles->window, rectangles->client);

    // With the caption again: the outer corner where asked, the own area of the size asked.
    ASSERT_TRUE(windows.SetCaption(*window, true));
    EXPECT_TRUE(windows.HasCaption(*window));
    ASSERT_TRUE(windows.MoveResize(*window, 30, 40, 300, 200));
    rectangles = windows.GetRectangles(*window);
    ASSERT_TRUE(rectangles.has_value());
    EXPECT_EQ(rectangles->window.left, 30);
    EXPECT_EQ(rectangles->window.top, 40);
    EXPECT_EQ(rectangles->client.right - rectangles->client.left, 300);
    EXPECT_EQ(rectangles->client.bottom - rectangles->client.top, 200);

    // A window busy for two seconds does not answer within half of one.
    // Sent, not posted: it is handled before the round trip that follows it.
    ::SendNotifyMessageW(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(*window)), WM_APP, 0, 0);
    EXPECT_FALSE(windows.IsResponsive(*window));

    // A window that went away makes every call fail.
    painted.Close();
    EXPECT_FALSE(windows.FindSimulatorWindow().has_value());
    EXPECT_FALSE(windows.HasCaption(*window));
    EXPECT_FALSE(windows.IsResponsive(*window));
    EXPECT_FALSE(windows.GetRectangles(*window).has_value());
    EXPECT_FALSE(windows.SetCaption(*window, true));
    EXPECT_FALSE(windows.MoveResize(*window, 0, 0, 100, 100));
}

} // namespace
} // namespace vantrel::windows_platform
