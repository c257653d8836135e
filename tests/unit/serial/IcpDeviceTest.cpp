/*
 * Drives IcpDevice through serial events, using a Rig whose callbacks record serial writes and
 * simulator link sends. Line requests are answered from the DED screen or a fixed plane text. Key
 * and wheel messages become link commands, or key taps for Falcon BMS. Lost writes are counted,
 * and the error word decides whether the connection ends.
 */
#include "core/serial/IcpDevice.h"

#include "core/protocol/ProtocolCodes.h"
#include "core/platform/SerialCodes.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vantrel {
namespace {

// Key injector that ignores presses and releases and counts only taps.
class NoKeys : public KeyInjector {
public:
    void KeyDown(int) override {}
    void KeyUp(int) override {}
    void TapKey(int, bool, int) override { ++taps; }
    int taps = 0;
};

// The lambdas read the Rig's fields at each call, so a test can switch plane, window or write
// success between events.
struct Rig {
    std::int64_t plane = PlaneId::F16C;
    bool window = true;
    bool writesGoOut = true;
    DedScreen ded;
    std::vector<std::string> writes;
    std::vector<std::string> sent;
    NoKeys keys;
    IcpInputTranslator translator{&keys};
    // Callbacks in order: window present, current plane, DED screen, BMS line lookup (always none
    // here), link send, and serial write (fails while writesGoOut is false); then the translator.
    IcpDevice device{IcpDevice::Dependencies{
        [this] { return window; },
        [this] { return plane; },
        [this] { return ded; },
        [](int) { return std::optional<BmsDedLine>{}; },
        [this](std::string_view s) {
            sent.emplace_back(s);
            return true;
        },
        [this](const std::uint8_t* d, std::size_t n) {
            if (!writesGoOut) return false;
            writes.emplace_back(reinterpret_cast<const char*>(d), n);
            return true;
        },
        &translator,
    }};

    // Hands the text to the device as one received-characters event. In these tests 1 means the
    // connection continues and 0 ends it.
    int Receive(const std::string& bytes) {
        return device.HandleIcpEvent(serial::kEventRxChar, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                     bytes.size());
    }
};

TEST(IcpDevice, AnswersLineRequests) {
    Rig rig;
    // Row 2, columns 0 to 23, holds A to X.
    for (int c = 0; c < 24; ++c) rig.ded.set(2, c, static_cast<std::uint16_t>('A' + c % 26));
    EXPECT_EQ(rig.Receive("@4LCD2"), 1);
    ASSERT_EQ(rig.writes.size(), 1u);
    EXPECT_EQ(rig.writes[0], "ABCDEFGHIJKLMNOPQRSTUVWX");

    rig.writes.clear();
    // Selector 6 answers with five 24-byte lines, with row 2 as the third.
    rig.Receive("@4LCD6");
    ASSERT_EQ(rig.writes.size(), 5u);
    for (const std::string& w : rig.writes) EXPECT_EQ(w.size(), 24u);
    EXPECT_EQ(rig.writes[2], "ABCDEFGHIJKLMNOPQRSTUVWX");

    rig.writes.clear();
    rig.Receive("@4LCD5");
    // Selectors 5 and 7 get no answer.
    rig.Receive("@4LCD7");
    EXPECT_TRUE(rig.writes.empty());

    rig.plane = PlaneId::A10C;
    rig.Receive("@4LCD1@4LCD3");
    ASSERT_EQ(rig.writes.size(), 2u);
    EXPECT_EQ(rig.writes[0], "   UNSUPPORTED : A10C   ");
    EXPECT_EQ(rig.writes[1], std::string(24, ' '));
}

TEST(IcpDevice, EveryMessageOfTheStreamIsHandled) {
    Rig rig;
    // A request and a key press in one read, the release split over the next two.
    rig.Receive("@4LCD0$6[20,1]$6[2");
    rig.Receive("0,0]");
    EXPECT_EQ(rig.writes.size(), 1u);
    ASSERT_EQ(rig.sent.size(), 2u);
    EXPECT_EQ(rig.sent[0], "dcsworld,2,0,2,6,6,6,9,17,3031,-1");
    EXPECT_EQ(rig.sent[1], "dcsworld,2,0,2,6,6,6,9,17,3031,0");

    rig.sent.clear();
    // A wheel message without a closing byte is still handled, giving one command ending in 0.5.
    rig.Receive("#6[01,06");
    ASSERT_EQ(rig.sent.size(), 1u);
    EXPECT_EQ(rig.sent[0], "dcsworld,2,0,2,6,6,6,9,17,3020,0.5");

    // Falcon BMS: keys are typed and nothing goes to the simulator link.
    rig.sent.clear();
    rig.plane = PlaneId::F16Bms;
    // Pressing and releasing key 3 gives a single tap.
    rig.Receive("$6[03,1]$6[03,0]");
    EXPECT_TRUE(rig.sent.empty());
    EXPECT_EQ(rig.keys.taps, 1);
}

TEST(IcpDevice, LostWritesAreCountedAndNotRetried) {
    Rig rig;
    rig.writesGoOut = false;
    rig.Receive("@4LCD6");
    EXPECT_EQ(rig.device.LinesLost(), 5u);
    EXPECT_EQ(rig.device.LinesWritten(), 0u);
}

TEST(IcpDevice, SingleKindLineErrorsEndTheConnection) {
    Rig rig;
    struct Case {
        std::uint32_t word;
        int result;
    };
    // The single bits 1, 2, 4, 8, 16, 256, 1024 and 0x8000 end the connection (result 0). No bits,
    // the pair 8|16, and bits 32 or 512 do not.
    const Case cases[] = {{1, 0},      {2, 0},          {4, 0}, {8, 0}, {16, 0}, {256, 0}, {1024, 0}, {0x8000, 0},
                          {0, 1},      {8 | 16, 1},     {32, 1}, {512, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(rig.device.HandleIcpEvent(serial::kEventErr, reinterpret_cast<const std::uint8_t*>(&c.word), 4),
                  c.result)
            << c.word;
    std::uint16_t shortWord = 8;
    // Sent as only two bytes, the word 8 no longer ends the connection.
    EXPECT_EQ(rig.device.HandleIcpEvent(serial::kEventErr, reinterpret_cast<const std::uint8_t*>(&shortWord), 2), 1);
    // Break and CTS events also keep the connection.
    EXPECT_EQ(rig.device.HandleIcpEvent(serial::kEventBreak, nullptr, 0), 1);
    EXPECT_EQ(rig.device.HandleIcpEvent(serial::kEventCts, nullptr, 0), 1);
}

TEST(IcpDevice, NothingHappensWithoutTheWindow) {
    Rig rig;
    rig.window = false;
    // Without the window, a request and a key give neither a write nor a send.
    EXPECT_EQ(rig.Receive("@4LCD6$6[00,1]"), 1);
    std::uint32_t frame = 8;
    // The error word 8, which ends the connection when the window is there, returns 1 here.
    EXPECT_EQ(rig.device.HandleIcpEvent(serial::kEventErr, reinterpret_cast<const std::uint8_t*>(&frame), 4), 1);
    EXPECT_TRUE(rig.writes.empty());
    EXPECT_TRUE(rig.sent.empty());
}

} // namespace
} // namespace vantrel
