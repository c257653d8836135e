// The demo with a screen: the stand-in simulator opens its window and draws both exported
// displays, the program captures and streams them, and the reference client keeps them as JPEG
// files that show what was drawn and change over time.
#if defined(VANTREL_PROGRAM)
#include "ChildProcess.h"
#include "PrivateNetwork.h"
#include "ProgramEnvironment.h"
#include "ScreenPainter.h"
#include "TestSupport.h"
#include "TestWaylandServer.h"
#include "TestXServer.h"
#include "platform/linux/XShmScreenCapture.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <thread>

using namespace std::chrono_literals;

namespace vantrel::test {
namespace {

bool ReadPicture(const std::filesystem::path& path, DecodedPicture& picture, std::string& bytes) {
    if (!std::filesystem::exists(path)) return false;
    bytes = ReadFileBytes(path);
    return !bytes.empty() &&
           DecodeJpeg(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), picture);
}

// The demo on an X display: both displays arrive as the simulator's window drew them, and keep
// changing.
void BothDisplaysArriveAndKeepChanging(const std::string& display) {
    TempDir home;
    auto env = ProgramEnvironment(home.path(), home.path());
    env["DISPLAY"] = display;
    env["VANTREL_SIM_WINDOW"] = VANTREL_SIM_WINDOW;
    const auto frames = home.path() / "frames";
    std::filesystem::create_directories(frames);

    ChildProcess program({VANTREL_PROGRAM, "--headless", "--demo"}, env);
    ASSERT_TRUE(program.Started());
    ChildProcess client({VANTREL_CLIENT_PROGRAM, "--discover", "--listen", "127.0.0.1", "--timeout", "30", "-a",
                         "f16c", "--list", "m1,m2", "--save-frames", frames.string()},
                        env);
    ASSERT_TRUE(client.WaitForLine("FRAME MFCD", 60s));

    // The demo layout's MFCD area is portrait in the screen's top-right corner; display 1 is the
    // green picture, display 2 the blue one (both away from their digit, bar and counter strip).
    DecodedPicture first, second;
    std::string firstBytes, secondBytes;
    bool seen = false;
    for (int i = 0; i < 200 && !seen; ++i) {
        seen = ReadPicture(frames / "mfcd1.jpg", first, firstBytes) && ReadPicture(frames / "mfcd2.jpg", second, secondBytes) &&
               Near(first.At(340, 92), 0x006E28) && Near(second.At(80, 92), 0x1432A0);
        if (!seen) std::this_thread::sleep_for(100ms);
    }
    ASSERT_TRUE(seen) << "display 1 at (340,92): " << std::hex << first.At(340, 92) << ", display 2 at (80,92): "
                      << second.At(80, 92);
    EXPECT_EQ(first.width, 426);
    EXPECT_EQ(first.height, 461);
    EXPECT_EQ(second.width, 426);
    EXPECT_EQ(second.height, 461);

    // The pictures move: later frames differ from these.
    bool changed = false;
    for (int i = 0; i < 100 && !changed; ++i) {
        std::this_thread::sleep_for(100ms);
        DecodedPicture later;
        std::string laterBytes;
        changed = ReadPicture(frames / "mfcd1.jpg", later, laterBytes) && laterBytes != firstBytes;
    }
    EXPECT_TRUE(changed);

    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(30s), 0);
}

TEST(DemoFrames, BothDisplaysArriveAsTheSimulatorDrewThemAndKeepChanging) {
    // A network of its own: another demo running beside it would answer the client's discovery.
    std::string why;
    if (!EnterPrivateNetwork(&why)) GTEST_SKIP() << why;
    TestXServer server(1920, 1080);
    if (!server.Running()) GTEST_SKIP() << server.Why();
    BothDisplaysArriveAndKeepChanging(server.Name());
}

// On a Wayland desktop the simulator's window is an XWayland window, the compositor puts it where
// it likes (with its frame, reaching past the screen) and the root window cannot be read.
TEST(DemoFrames, OnXWaylandTheDisplaysComeFromTheSimulatorsWindowAndWithoutItTheReasonIsSaidOnce) {
    std::string why;
    if (!EnterPrivateNetwork(&why)) GTEST_SKIP() << why;
    TestWaylandServer server(1920, 1080);
    if (!server.Running() && server.Installed()) FAIL() << server.Why();
    if (!server.Running()) GTEST_SKIP() << server.Why();
    {
        std::vector<std::string> reasons;
        XShmScreenCapture capture(server.Name(), [&](const std::string& reason) { reasons.push_back(reason); });
        const std::vector<RectI> rectangles{{1494, 0, 1920, 461}, {1494, 461, 1920, 922}};
        EXPECT_FALSE(capture.Setup(rectangles, {0, 0, 1920, 1080}));
        EXPECT_FALSE(capture.Setup(rectangles, {0, 0, 1920, 1080}));
        ASSERT_EQ(reasons.size(), 1u);
        EXPECT_NE(reasons[0].find("window was not found"), std::string::npos) << reasons[0];
        EXPECT_NE(reasons[0].find("XWayland"), std::string::npos) << reasons[0];
        EXPECT_EQ(capture.ReadsFrom(), XShmScreenCapture::Reads::Nothing);
        const ImageView image = capture.Image(0);
        ASSERT_FALSE(image.Empty());
        EXPECT_EQ(image.pixels[0] | image.pixels[1] | image.pixels[2], 0);

        // A set-up failing at every tick does not list the desktop's windows at every tick.
        const int looks = capture.WindowLooks();
        for (int tick = 0; tick < 30; ++tick)
            EXPECT_FALSE(capture.Setup(rectangles, {0, 0, 1920, 1080}));
        EXPECT_LE(capture.WindowLooks(), looks + 1);
        EXPECT_EQ(reasons.size(), 1u);

        // The window appears: it is read.
        ChildProcess window({VANTREL_SIM_WINDOW, "--display", server.Name(), "--size", "1920x1080"});
        ASSERT_TRUE(window.WaitForLine("WINDOW", 10s));
        bool read = false;
        for (int tick = 0; tick < 100 && !read; ++tick) {
            read = capture.Setup(rectangles, {0, 0, 1920, 1080});
            if (!read) std::this_thread::sleep_for(50ms);
        }
        ASSERT_TRUE(read) << "the window that appeared was not read";
        EXPECT_EQ(capture.ReadsFrom(), XShmScreenCapture::Reads::Window);
        ASSERT_EQ(reasons.size(), 2u);
        EXPECT_EQ(reasons[1], "");
    }
    BothDisplaysArriveAndKeepChanging(server.Name());
}

} // namespace
} // namespace vantrel::test
#endif
