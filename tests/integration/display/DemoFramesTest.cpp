// The demo with a screen: the stand-in simulator opens its window and draws both exported
// displays, the program captures and streams them, and the reference client keeps them as JPEG
// files that show what was drawn and change over time.
#if defined(VANTREL_PROGRAM)
#include "ChildProcess.h"
#include "PrivateNetwork.h"
#include "ProgramEnvironment.h"
#include "ScreenPainter.h"
#include "TestSupport.h"
#include "TestXServer.h"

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

TEST(DemoFrames, BothDisplaysArriveAsTheSimulatorDrewThemAndKeepChanging) {
    // A network of its own: another demo running beside it would answer the client's discovery.
    std::string why;
    if (!EnterPrivateNetwork(&why)) GTEST_SKIP() << why;
    TestXServer server(1920, 1080);
    if (!server.Running()) GTEST_SKIP() << server.Why();
    TempDir home;
    auto env = ProgramEnvironment(home.path(), home.path());
    env["DISPLAY"] = server.Name();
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

} // namespace
} // namespace vantrel::test
#endif
