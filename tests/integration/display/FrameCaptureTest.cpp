// Frames of the exported displays from a real X server: what is drawn in the MFCD area comes
// out, after capture, JPEG encoding and decoding, in the frames of the right display.
#include "core/capture/FrameStreaming.h"
#include "core/protocol/MessageHeader.h"
#include "core/protocol/ProtocolCodes.h"
#include "platform/linux/TurboJpegEncoder.h"
#include "platform/linux/XShmScreenCapture.h"

#include "ChildProcess.h"
#include "ScreenPainter.h"
#include "TestXServer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <map>
#include <thread>
#include <memory>
#include <vector>

#include <X11/Xlib.h> // last: its macros (None, Status) would clash with names above

using namespace std::chrono_literals;

namespace vantrel {
namespace {

using test::DecodedPicture;
using test::Near;
using test::ScreenPainter;
using test::TestXServer;

// A client connection that accepts every send and always reports itself open. It gives the sink a
// client to put into an audience without any socket.
class NullConnection : public ClientConnection {
public:
    bool Send(const void*, std::size_t) override { return true; }
    bool SetNoDelay(bool) override { return true; }
    void HardClose() override {}
    bool IsOpen() const override { return true; }
    SocketAddress PeerAddress() const override { return {}; }
    std::uint64_t Key() const override { return 1; }
};

// Subscribers as configured; every frame handed over is kept.
class RecordingSink : public FrameSink {
public:
    bool wantsFirst = true;
    bool wantsSecond = true;
    std::vector<std::pair<std::uint16_t, FrameMessage>> sent;

    // Adds the same client to each display's list as the two flags ask. With both flags false, the
    // audience stays empty.
    void CollectSubscribers(std::int64_t, FrameAudience& audience) override {
        if (wantsFirst) audience.first.push_back(client_);
        if (wantsSecond) audience.second.push_back(client_);
    }
    void SendFrame(const FrameClients& clients, std::uint16_t display, const FrameMessage& message) override {
        // Streaming must never hand over a frame for a display with no clients; an empty list
        // fails the test here.
        ASSERT_FALSE(clients.empty());
        sent.emplace_back(display, message);
    }
    // The last message of a display, or null.
    FrameMessage Last(std::uint16_t display) const {
        // Searches from the newest entry, so the result is the latest frame for that display.
        for (auto it = sent.rbegin(); it != sent.rend(); ++it)
            if (it->first == display) return it->second;
        return nullptr;
    }

private:
    std::shared_ptr<ClientConnection> client_ = std::make_shared<NullConnection>();
};

// Wires the X capture, the JPEG encoder and the recording sink into FrameStreaming. The aircraft
// and link values are read through lambdas at each call, so a test can change them after
// construction. With the defaults, 2 and 1, frames are sent.
struct Rig {
    explicit Rig(const std::string& display) : capture(display) {
        FrameStreaming::Dependencies deps;
        deps.source = &capture;
        deps.encoder = &encoder;
        deps.sink = &sink;
        deps.currentAircraft = [this] { return aircraft; };
        deps.linkState = [this] { return link; };
        frames = std::make_unique<FrameStreaming>(std::move(deps));
    }
    XShmScreenCapture capture;
    TurboJpegEncoder encoder;
    RecordingSink sink;
    std::int64_t aircraft = 2;
    int link = 1;
    // Declared last, so it is built after the parts it points to and destroyed before them.
    std::unique_ptr<FrameStreaming> frames;
};

// Turns left, top, width and height into the area's left, top, right and bottom edges. For example
// (1494, 0, 426, 922) gives (1494, 0, 1920, 922). Every other field of the target keeps its
// default.
CaptureTarget TargetAt(float left, float top, float width, float height) {
    CaptureTarget t;
    t.mfcdArea = {left, top, left + width, top + height};
    return t;
}

// Skips the message header and decodes the JPEG payload. A null message records a failure and
// gives an empty picture.
DecodedPicture Decode(const FrameMessage& message) {
    DecodedPicture picture;
    EXPECT_TRUE(message);
    if (!message) return picture;
    EXPECT_TRUE(test::DecodeJpeg(message->data() + kMessageHeaderSize, message->size() - kMessageHeaderSize, picture));
    return picture;
}

// Skips the test when the X server could not be started. Why() gives the reason.
#define SKIP_WITHOUT_X(server)                                                                                  \
    if (!(server).Running()) GTEST_SKIP() << (server).Why()

// Fills the painter's whole window with one colour and starts capturing exactly that window.
::testing::AssertionResult PaintAndCapture(ScreenPainter& painter, Rig& rig, int left, int top, int width, int height,
                                           std::uint32_t colour) {
    // Returns an AssertionResult so the caller's ASSERT_TRUE reports which step failed.
    if (!painter.Ready()) return ::testing::AssertionFailure() << "the window was not drawn";
    painter.Fill(0, 0, width, height, colour);
    if (!rig.frames->Start(TargetAt(static_cast<float>(left), static_cast<float>(top), static_cast<float>(width),
                                    static_cast<float>(height))))
        return ::testing::AssertionFailure() << "capture did not start";
    return ::testing::AssertionSuccess();
}

// For tests that never capture: a display no X server serves, so that a capture started by
// mistake fails here instead of reading the screen of whoever runs the tests.
constexpr const char* kNoServer = ":65001";

// Colours written as 0xRRGGBB.
constexpr std::uint32_t kRed = 0xC03020, kGreen = 0x20C040, kBlue = 0x2040C0, kWhite = 0xF0F0F0, kBlack = 0;

TEST(FrameCapture, KnownPictureArrivesDecodedInTheFramesOfItsDisplay) {
    struct Case {
        const char* what;
        int left, top, width, height;
        // Where display 2 starts inside the area.
        int secondX, secondY;
    };
    // The portrait area of 426 × 922 splits top and bottom at y 461. The landscape area of 852 ×
    // 461 splits side by side at x 426. Each display is 426 × 461.
    const Case cases[] = {
        {"portrait, in the top-right corner", 1494, 0, 426, 922, 0, 461},
        {"landscape", 100, 50, 852, 461, 426, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestXServer server(1920, 1080);
        SKIP_WITHOUT_X(server);
        ScreenPainter painter(server.Name(), c.left, c.top, c.width, c.height);
        ASSERT_TRUE(painter.Ready());
        // Red background with a green 64 × 64 square in display 1. Display 2 is filled blue with a
        // white square inside it. The square centres sampled below are 30 + 32 = 62 and 300 + 32 =
        // 332, 350 + 32 = 382.
        painter.Fill(0, 0, c.width, c.height, kRed);
        painter.Fill(30, 30, 64, 64, kGreen);
        painter.Fill(c.secondX, c.secondY, 426, 461, kBlue);
        painter.Fill(c.secondX + 300, c.secondY + 350, 64, 64, kWhite);

        Rig rig(server.Name());
        ASSERT_TRUE(rig.frames->Start(TargetAt(static_cast<float>(c.left), static_cast<float>(c.top),
                                               static_cast<float>(c.width), static_cast<float>(c.height))));
        rig.frames->SendScreenFrames();
        // One SendScreenFrames call gives exactly one message for each display.
        ASSERT_EQ(rig.sink.sent.size(), 2u);

        for (std::uint16_t display : {DeviceNo::Mfcd1, DeviceNo::Mfcd2}) {
            const FrameMessage message = rig.sink.Last(display);
            ASSERT_TRUE(message);
            const auto header = DecodeMessageHeader(std::span<const std::uint8_t>(*message));
            ASSERT_TRUE(header);
            EXPECT_TRUE(HasMessageTag(*header));
            EXPECT_EQ(header->version_major, 2);
            EXPECT_EQ(header->version_minor, 0);
            EXPECT_EQ(header->stype, 2u);
            EXPECT_EQ(header->dtype, Dtype::Frame);
            EXPECT_EQ(header->plane_id, 0);
            EXPECT_EQ(header->deviceno, display);
            // The header's data size covers exactly the bytes after the header.
            EXPECT_EQ(header->dsize, message->size() - kMessageHeaderSize);
        }
        const DecodedPicture first = Decode(rig.sink.Last(DeviceNo::Mfcd1));
        const DecodedPicture second = Decode(rig.sink.Last(DeviceNo::Mfcd2));
        ASSERT_EQ(first.width, 426);
        ASSERT_EQ(first.height, 461);
        ASSERT_EQ(second.width, 426);
        ASSERT_EQ(second.height, 461);
        EXPECT_TRUE(Near(first.At(62, 62), kGreen)) << std::hex << first.At(62, 62);
        EXPECT_TRUE(Near(first.At(200, 300), kRed)) << std::hex << first.At(200, 300);
        EXPECT_TRUE(Near(second.At(332, 382), kWhite)) << std::hex << second.At(332, 382);
        EXPECT_TRUE(Near(second.At(100, 100), kBlue)) << std::hex << second.At(100, 100);
    }
}

TEST(FrameCapture, AreaAcrossTwoMonitorsTakesEachPartFromItsMonitorAndLeavesTheGapBlack) {
    TestXServer server(1920, 1080);
    SKIP_WITHOUT_X(server);
    ScreenPainter painter(server.Name(), 0, 0, 1920, 1080);
    ASSERT_TRUE(painter.Ready());
    // Two monitors with a gap between them, which no monitor shows.
    ASSERT_TRUE(painter.ResizeScreen(1920, 1080));
    // The left monitor covers x 0 to 1000 and the right one x 1100 to 1920. Red is painted up to x
    // 1100, so red in the gap would show that the gap was read from the screen.
    server.AddMonitor("LEFT", 0, 0, 1000, 1080, true);
    server.AddMonitor("RIGHT", 1100, 0, 820, 1080, false);
    painter.Fill(0, 0, 1100, 1080, kRed);
    painter.Fill(1100, 0, 820, 1080, kBlue);

    Rig rig(server.Name());
    // Display 1 spans x 700 to 1126. Picture x 150, 350 and 418 fall at screen x 850 (left
    // monitor), 1050 (gap) and 1118 (right monitor).
    ASSERT_TRUE(rig.frames->Start(TargetAt(700, 100, 852, 461))); // displays 700-1126 and 1126-1552
    rig.frames->SendScreenFrames();
    const DecodedPicture first = Decode(rig.sink.Last(DeviceNo::Mfcd1));
    const DecodedPicture second = Decode(rig.sink.Last(DeviceNo::Mfcd2));
    ASSERT_EQ(first.width, 426);
    EXPECT_TRUE(Near(first.At(150, 200), kRed)) << std::hex << first.At(150, 200);     // screen x 850
    EXPECT_TRUE(Near(first.At(350, 200), kBlack)) << std::hex << first.At(350, 200);   // screen x 1050
    EXPECT_TRUE(Near(first.At(418, 200), kBlue)) << std::hex << first.At(418, 200);    // screen x 1118
    EXPECT_TRUE(Near(second.At(200, 200), kBlue)) << std::hex << second.At(200, 200);
    // The union still spans the whole screen, gap included.
    EXPECT_EQ(rig.capture.UnionRectangle(), (RectI{0, 0, 1920, 1080}));
}

TEST(FrameCapture, ResolutionChangeSendsOneBlackFrameThenTheScreenAgain) {
    TestXServer server(1920, 1080);
    SKIP_WITHOUT_X(server);
    ScreenPainter painter(server.Name(), 100, 100, 852, 461);
    Rig rig(server.Name());
    ASSERT_TRUE(PaintAndCapture(painter, rig, 100, 100, 852, 461, kGreen));

    std::vector<std::uint32_t> seen;
    // Each tick sends both displays and samples their centre (213, 230). Three ticks give six
    // samples in order.
    auto tick = [&] {
        rig.sink.sent.clear();
        rig.frames->SendScreenFrames();
        ASSERT_EQ(rig.sink.sent.size(), 2u);
        for (std::uint16_t display : {DeviceNo::Mfcd1, DeviceNo::Mfcd2}) {
            const DecodedPicture p = Decode(rig.sink.Last(display));
            ASSERT_EQ(p.width, 426);
            seen.push_back(p.At(213, 230));
        }
    };
    tick();
    ASSERT_TRUE(painter.ResizeScreen(1600, 1000));
    painter.Fill(0, 0, 852, 461, kGreen); // the window's content is drawn again after the change
    tick();
    tick();
    ASSERT_EQ(seen.size(), 6u);
    // Samples 0, 1, 4 and 5 come from the ticks before the change and after it settles; samples 2
    // and 3 come from the tick right after the change, which must be black.
    for (int i : {0, 1, 4, 5}) EXPECT_TRUE(Near(seen[static_cast<size_t>(i)], kGreen)) << i << " " << std::hex << seen[static_cast<size_t>(i)];
    for (int i : {2, 3}) EXPECT_TRUE(Near(seen[static_cast<size_t>(i)], kBlack)) << i << " " << std::hex << seen[static_cast<size_t>(i)];
}

TEST(FrameCapture, UnchangedScreenIsSentAgainWithoutANewEncode) {
    TestXServer server(1920, 1080);
    SKIP_WITHOUT_X(server);
    ScreenPainter painter(server.Name(), 1494, 0, 426, 922);
    Rig rig(server.Name());
    ASSERT_TRUE(PaintAndCapture(painter, rig, 1494, 0, 426, 922, kBlue));

    // The first send encodes each display once.
    rig.frames->SendScreenFrames();
    const FrameMessage first1 = rig.sink.Last(1), first2 = rig.sink.Last(2);
    EXPECT_EQ(rig.frames->EncodeCount(), 2u);
    // An unchanged screen sends both displays again, 4 messages in all, but the encode count stays
    // 2 and the bytes are identical.
    rig.frames->SendScreenFrames();
    EXPECT_EQ(rig.sink.sent.size(), 4u);
    EXPECT_EQ(rig.frames->EncodeCount(), 2u);
    EXPECT_EQ(*rig.sink.Last(1), *first1);
    EXPECT_EQ(*rig.sink.Last(2), *first2);

    painter.Fill(100, 100, 40, 40, kWhite); // in display 1 only
    rig.frames->SendScreenFrames();
    // Only the changed display is encoded again: the count rises from 2 to 3, and display 2 keeps
    // its earlier bytes.
    EXPECT_EQ(rig.frames->EncodeCount(), 3u);
    EXPECT_NE(*rig.sink.Last(1), *first1);
    EXPECT_EQ(*rig.sink.Last(2), *first2);
    // Point (120, 120) lies inside the white square at (100, 100)–(140, 140).
    EXPECT_TRUE(Near(Decode(rig.sink.Last(1)).At(120, 120), kWhite));
}

TEST(FrameCapture, WhoGetsWhichDisplay) {
    struct Case {
        const char* what;
        std::int64_t aircraft;
        int link;
        bool active;
        bool wantsFirst, wantsSecond;
        bool useFirst, useSecond;
        DefaultViewportFlags flags;
        bool expectFirst, expectSecond;
    };
    // Columns: aircraft, link state, whether capture stays active, the sink's wishes, the target's
    // use of each display, the three default-viewport flags, and the expected result. For aircraft
    // 2, display 2 follows the second flag alone. For aircraft 1, display 2 is dropped only when
    // both the second and third flags are 0.
    const Case cases[] = {
        {"both wanted and enabled", 2, 1, true, true, true, true, true, {1, 1, 1}, true, true},
        {"nobody subscribed", 2, 1, true, false, false, true, true, {1, 1, 1}, false, false},
        {"only display 2 wanted", 6, 1, true, false, true, true, true, {1, 1, 1}, false, true},
        {"display 1 switched off in the layout", 2, 1, true, true, true, false, true, {1, 1, 1}, false, true},
        {"LEFT_MFCD taken by a custom item", 2, 1, true, true, true, true, true, {0, 1, 1}, false, true},
        {"A-10C: RIGHT_MFCD taken, CENTER_MFCD default", 2, 1, true, true, true, true, true, {1, 0, 1}, true, false},
        {"F/A-18C: RIGHT_MFCD taken, CENTER_MFCD default", 1, 1, true, true, true, true, true, {1, 0, 1}, true, true},
        {"F/A-18C: RIGHT_MFCD default, CENTER_MFCD taken", 1, 1, true, true, true, true, true, {1, 1, 0}, true, true},
        {"F/A-18C: both taken", 1, 1, true, true, true, true, true, {1, 0, 0}, true, false},
        {"link paused", 2, 2, true, true, true, true, true, {1, 1, 1}, false, false},
        {"no aircraft", 0, 1, true, true, true, true, true, {1, 1, 1}, false, false},
        {"capture stopped", 2, 1, false, true, true, true, true, {1, 1, 1}, false, false},
    };
    TestXServer server(1920, 1080);
    SKIP_WITHOUT_X(server);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig(server.Name());
        rig.aircraft = c.aircraft;
        rig.link = c.link;
        rig.sink.wantsFirst = c.wantsFirst;
        rig.sink.wantsSecond = c.wantsSecond;
        CaptureTarget target = TargetAt(1494, 0, 426, 922);
        target.useMfcd1 = c.useFirst;
        target.useMfcd2 = c.useSecond;
        target.defaults = c.flags;
        ASSERT_TRUE(rig.frames->Start(target));
        // Stopping after a successful Start covers the stopped-capture case; a Start that failed
        // would already have ended the case.
        if (!c.active) rig.frames->Stop();
        rig.frames->SendScreenFrames();
        EXPECT_EQ(rig.sink.Last(1) != nullptr, c.expectFirst);
        EXPECT_EQ(rig.sink.Last(2) != nullptr, c.expectSecond);
        // Exactly one message for each expected display and no extra ones.
        EXPECT_EQ(rig.sink.sent.size(), static_cast<size_t>(c.expectFirst) + static_cast<size_t>(c.expectSecond));
        // Nothing is captured when nothing is sent (the tick still counts).
        EXPECT_EQ(rig.frames->EncodeCount() > 0, c.expectFirst || c.expectSecond);
        // Each case has a fresh Rig, so its single SendScreenFrames call makes the tick count
        // exactly 1, whether or not anything was sent.
        EXPECT_EQ(rig.frames->TickCounter(), 1u);
    }
}

TEST(FrameCapture, ServerThatGoesAwayGivesBlackFramesAndLeavesTheProcessRunning) {
    TestXServer server(1920, 1080);
    SKIP_WITHOUT_X(server);
    auto painter = std::make_unique<ScreenPainter>(server.Name(), 100, 100, 852, 461);
    Rig rig(server.Name());
    ASSERT_TRUE(PaintAndCapture(*painter, rig, 100, 100, 852, 461, kWhite));
    rig.frames->SendScreenFrames();
    EXPECT_TRUE(Near(Decode(rig.sink.Last(1)).At(200, 200), kWhite));

    painter.reset();
    server.Stop(); // Xlib's default would end this process here
    rig.frames->SendScreenFrames();
    rig.frames->SendScreenFrames();
    // Once the server has gone, the latest frames of both displays are black, and this test
    // process is still running to check them.
    EXPECT_TRUE(Near(Decode(rig.sink.Last(1)).At(200, 200), kBlack));
    EXPECT_TRUE(Near(Decode(rig.sink.Last(2)).At(200, 200), kBlack));
}

TEST(FrameCapture, AreaWithoutWidthOrHeightDoesNotStartCapture) {
    // Uses the display that no server serves; DisableDisplays runs before the Start attempts.
    Rig rig(kNoServer);
    rig.frames->DisableDisplays();
    // A zero width or a zero height each makes Start fail, leaving capture inactive with no
    // rectangles.
    EXPECT_FALSE(rig.frames->Start(TargetAt(1494, 0, 0, 922)));
    EXPECT_FALSE(rig.frames->Start(TargetAt(1494, 0, 426, 0)));
    EXPECT_FALSE(rig.frames->CaptureActive());
    EXPECT_TRUE(rig.frames->CaptureRectangles().empty());
}

// Without a compositor the screen is read: the window's pixels are there, and redirecting it would
// cost the simulator. With one, the displays come from the simulator's window itself, at their
// offsets from the layout's window rectangle, wherever the window is and under other windows;
// when it goes the screen is read (that is said once) until it comes back, which the capture
// notices within seconds.
TEST(FrameCapture, SimulatorsWindowIsReadWhereACompositorRunsWhereverItIsAndUnderOtherWindows) {
    TestXServer server(1920, 1080);
    SKIP_WITHOUT_X(server);
    // The layout: the window at 0,0, 640 x 480, the MFCD area (20,30)-(500,180), split side by side.
    CaptureTarget target = TargetAt(20, 30, 480, 150);
    target.window = {0, 0, 640, 480};
    const std::vector<RectI> rectangles{{20, 30, 260, 180}, {260, 30, 500, 180}};
    // Display 1 green at window (20,30), 200 x 150; display 2 blue at (300,30).
    const std::vector<std::string> simulator{VANTREL_SIM_WINDOW, "--display", server.Name(), "--position", "300,200",
                                             "--size", "640x480", "--mfcd1", "20,30,200,150", "--mfcd2",
                                             "300,30,200,150", "--fps", "10"};
    auto window = std::make_unique<test::ChildProcess>(simulator);
    ASSERT_TRUE(window->WaitForLine("WINDOW", 10s));

    std::vector<std::string> reasons;
    XShmScreenCapture capture(server.Name(), [&](const std::string& why) { reasons.push_back(why); });
    ASSERT_TRUE(capture.Setup(rectangles, {0, 0, 640, 480}));
    // No compositor yet, so the screen itself is read, with no reason reported.
    EXPECT_EQ(capture.ReadsFrom(), XShmScreenCapture::Reads::Root);
    EXPECT_TRUE(reasons.empty());

    server.AnnounceCompositor();
    ScreenPainter cover(server.Name(), 0, 0, 1920, 1080);
    ASSERT_TRUE(cover.Ready());
    // A full-screen red window covers the simulator. Reading the window instead of the screen is
    // what keeps red out of the frames.
    cover.Fill(0, 0, 1920, 1080, kRed);
    ASSERT_TRUE(capture.Setup(rectangles, {0, 0, 640, 480}));
    EXPECT_EQ(capture.ReadsFrom(), XShmScreenCapture::Reads::Window);

    // Through the frame pacing, as the program runs it.
    {
        Rig rig(server.Name());
        ASSERT_TRUE(rig.frames->Start(target));
        rig.frames->SendScreenFrames();
        // A window redirected a moment ago holds what was on the screen until it draws again.
        std::this_thread::sleep_for(300ms);
        rig.frames->SendScreenFrames();
        const DecodedPicture first = Decode(rig.sink.Last(DeviceNo::Mfcd1));
        const DecodedPicture second = Decode(rig.sink.Last(DeviceNo::Mfcd2));
        ASSERT_EQ(first.width, 240);
        ASSERT_EQ(first.height, 150);
        constexpr std::uint32_t kSimGreen = 0x006E28, kSimBlue = 0x1432A0;
        EXPECT_TRUE(Near(first.At(150, 30), kSimGreen)) << std::hex << first.At(150, 30);
        EXPECT_TRUE(Near(second.At(100, 30), kSimBlue)) << std::hex << second.At(100, 30);
        EXPECT_EQ(rig.capture.ReadsFrom(), XShmScreenCapture::Reads::Window);
    }

    // The window goes: noticed, then the screen is read, and that is said once.
    window.reset();
    bool gone = false;
    for (int i = 0; i < 20 && !gone; ++i) {
        // Once the window has gone, CaptureDesktop reports Failed so that a new set-up follows;
        // the loop gives this up to 2 seconds.
        gone = capture.CaptureDesktop() == CaptureStatus::Failed;
        if (!gone) std::this_thread::sleep_for(100ms);
    }
    ASSERT_TRUE(gone) << "the window that went was not noticed";
    ASSERT_TRUE(capture.Setup(rectangles, {0, 0, 640, 480}));
    // A second set-up without the window adds no second reason.
    ASSERT_TRUE(capture.Setup(rectangles, {0, 0, 640, 480}));
    EXPECT_EQ(capture.ReadsFrom(), XShmScreenCapture::Reads::Root);
    ASSERT_EQ(reasons.size(), 1u);
    EXPECT_NE(reasons[0].find("window was not found; the screen is read instead"), std::string::npos) << reasons[0];

    // It comes back: noticed within seconds, and read again.
    window = std::make_unique<test::ChildProcess>(simulator);
    ASSERT_TRUE(window->WaitForLine("WINDOW", 10s));
    bool back = false;
    for (int i = 0; i < 40 && !back; ++i) {
        // The window's return is also reported as Failed, which leads to a new set-up that picks
        // it up; the loop allows up to 4 seconds.
        back = capture.CaptureDesktop() == CaptureStatus::Failed;
        if (!back) std::this_thread::sleep_for(100ms);
    }
    ASSERT_TRUE(back) << "the window that came was not noticed";
    ASSERT_TRUE(capture.Setup(rectangles, {0, 0, 640, 480}));
    EXPECT_EQ(capture.ReadsFrom(), XShmScreenCapture::Reads::Window);
    ASSERT_EQ(reasons.size(), 2u);
    // An empty reason marks that the window is read again.
    EXPECT_EQ(reasons[1], "");
}

// Wine unmaps a full-screen window when the pilot switches away (Alt-Tab). Seen so at a set-up,
// the simulator's window is read again as soon as it is shown, not the screen for good (where
// the displays would show whatever covers them).
TEST(FrameCapture, ASimulatorWindowNotShownAtSetUpIsReadOnceItIsShown) {
    TestXServer server(1280, 720);
    SKIP_WITHOUT_X(server);
    server.AnnounceCompositor();
    test::ChildProcess window({VANTREL_SIM_WINDOW, "--display", server.Name(), "--size", "640x480", "--mfcd1",
                               "20,30,200,150", "--fps", "10"});
    ASSERT_TRUE(window.WaitForLine("WINDOW", 10s));
    // The simulator's last line is "WINDOW <id>"; the id is the number after the first space.
    const Window id = std::stoul(window.Lines().back().substr(window.Lines().back().find(' ') + 1));
    // A connection of its own acting as the pilot's desktop; it is closed with XCloseDisplay when
    // the test ends.
    std::unique_ptr<Display, int (*)(Display*)> pilot(XOpenDisplay(server.Name().c_str()), XCloseDisplay);
    ASSERT_TRUE(pilot);
    XUnmapWindow(pilot.get(), id);
    // XSync makes sure the unmap has reached the server before the capture is set up.
    XSync(pilot.get(), False);

    std::vector<std::string> reasons;
    XShmScreenCapture capture(server.Name(), [&](const std::string& why) { reasons.push_back(why); });
    const std::vector<RectI> rectangles{{20, 30, 260, 180}, {260, 30, 500, 180}};
    ASSERT_TRUE(capture.Setup(rectangles, {0, 0, 640, 480}));
    EXPECT_EQ(capture.ReadsFrom(), XShmScreenCapture::Reads::Root);
    ASSERT_EQ(reasons.size(), 1u);
    EXPECT_NE(reasons[0].find("window is not shown; the screen is read instead"), std::string::npos) << reasons[0];
    // While the screen is read in the window's place, capture itself succeeds.
    EXPECT_EQ(capture.CaptureDesktop(), CaptureStatus::Ok);

    XMapWindow(pilot.get(), id);
    XSync(pilot.get(), False);
    bool noticed = false;
    // Gives the capture up to 80 × 50 ms = 4 seconds to notice the window being shown.
    for (int i = 0; i < 80 && !noticed; ++i) {
        noticed = capture.CaptureDesktop() == CaptureStatus::Failed;
        if (!noticed) std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(noticed) << "the window that was shown again was not noticed";
    ASSERT_TRUE(capture.Setup(rectangles, {0, 0, 640, 480}));
    EXPECT_EQ(capture.ReadsFrom(), XShmScreenCapture::Reads::Window);
    ASSERT_EQ(reasons.size(), 2u);
    EXPECT_EQ(reasons[1], "");
}

TEST(FramePacing, RateIsClampedAndGivesThePeriod) {
    struct Case {
        int rate, clamped, periodMs;
    };
    // Rates are clamped to 1 to 30, and the period is 1000 ms divided by the clamped rate,
    // truncated. For example rate 7 gives 142 ms and rate 3 gives 333 ms; rate 45 gives 30 and 33
    // ms, and -3 gives 1 and 1000 ms.
    for (const Case& c : {Case{-3, 1, 1000}, Case{0, 1, 1000}, Case{1, 1, 1000}, Case{2, 2, 500}, Case{3, 3, 333},
                          Case{7, 7, 142}, Case{30, 30, 33}, Case{45, 30, 33}}) {
        SCOPED_TRACE(c.rate);
        EXPECT_EQ(FrameStreaming::ClampRate(c.rate), c.clamped);
        EXPECT_EQ(FrameStreaming::PeriodOf(c.rate).count(), c.periodMs);
    }
}

TEST(FramePacing, TicksRunOnTheirThreadUntilStopped) {
    Rig rig(kNoServer);
    // Setting a rate returns the clamped value and starts the pacing thread. Ticks run even though
    // no server answers.
    EXPECT_EQ(rig.frames->SetCaptureRate(45), 30);
    EXPECT_EQ(rig.frames->CaptureRate(), 30);
    // Waits up to 2 seconds for three ticks.
    for (int i = 0; i < 200 && rig.frames->TickCounter() < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(rig.frames->TickCounter(), 3u);
    rig.frames->StopPacing();
    const auto stopped = rig.frames->TickCounter();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // After StopPacing the tick count no longer moves.
    EXPECT_EQ(rig.frames->TickCounter(), stopped);
    rig.frames->SetCaptureRate(10); // after the stop: no thread again
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(rig.frames->TickCounter(), stopped);
}

} // namespace
} // namespace vantrel
