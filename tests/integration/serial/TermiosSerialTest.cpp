/*
 * Exercises the termios serial port against pseudo-terminal pairs. It checks the handle wrappers'
 * argument and state checks, the listener thread that hands received bytes to a handler and closes
 * the port when it stops, and non-blocking writes. Each test opens the pty's slave path with the
 * port and drives or reads the master end through PtyPair. Received lets a test block on a
 * condition variable until the listener thread has delivered enough bytes.
 */
#include "platform/linux/serial/TermiosSerial.h"

#include "PtyPair.h"
#include "core/platform/SerialCodes.h"
#include "core/serial/SerialHandle.h"

#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <vector>

namespace vantrel {
namespace {

using namespace std::chrono_literals;

// Collects what the listener hands over, so the test can wait for it.
struct Received {
    std::mutex mutex;
    std::condition_variable changed;
    std::string bytes;
    std::vector<std::uint32_t> events;

    // The listener calls this handler on its own thread. Every event is recorded under the mutex,
    // but only receive-character events add to bytes. The handler returns the given result to the
    // listener, so a test can pass 0 to make the listener close the port.
    SerialEventHandler Handler(int result = 1) {
        return [this, result](std::uint32_t event, const std::uint8_t* data, std::size_t length) {
            std::lock_guard lock(mutex);
            events.push_back(event);
            if (event == serial::kEventRxChar) bytes.append(reinterpret_cast<const char*>(data), length);
            changed.notify_all();
            return result;
        };
    }
    // Waits up to 3 s for at least count bytes. The predicate makes wakeups from events that carry
    // no bytes go back to waiting. False means the deadline passed first.
    bool WaitFor(std::size_t count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 3s, [&] { return bytes.size() >= count; });
    }
};

TEST(TermiosSerial, OpensAndConfiguresAPseudoTerminal) {
    test::PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    SerialHandle h = SerialCreate(std::make_unique<TermiosSerial>());
    ASSERT_TRUE(IsValidSerialHandle(h));
    // An empty path is refused as a bad parameter, and a missing node as not found, before
    // anything is opened.
    EXPECT_EQ(SerialOpen(h, ""), serial::kInvalidParameter);
    EXPECT_EQ(SerialOpen(h, "/dev/does-not-exist"), serial::kNotFound);
    ASSERT_EQ(SerialOpen(h, pty.Path()), serial::kOk);
    // A second open on an already open handle is refused, and the first open keeps working.
    EXPECT_EQ(SerialOpen(h, pty.Path()), serial::kAlreadyInitialized);
    EXPECT_TRUE(h->IsOpen()); // the first open is untouched

    EXPECT_EQ(SerialConfigure(h, 128000, 8, 0, 0), serial::kOk);
    EXPECT_EQ(h->BaudRate(), 128000u);
    // Refused before the port is touched: the rate stays.
    EXPECT_EQ(SerialConfigure(h, 250000, 8, 0, 0), serial::kInvalidParameter);
    EXPECT_EQ(SerialConfigure(h, 9600, 9, 0, 0), serial::kInvalidParameter);
    EXPECT_EQ(SerialConfigure(h, 9600, 8, 5, 0), serial::kInvalidParameter);
    EXPECT_EQ(SerialConfigure(h, 9600, 8, 0, 3), serial::kInvalidParameter);
    EXPECT_EQ(h->BaudRate(), 128000u);

    // The same out-of-range value is reported as kInvalidParameter by the wrapper but as
    // kInvalidArgument by the method.
    EXPECT_EQ(SerialSetHandshake(h, 3), serial::kInvalidParameter);
    EXPECT_EQ(h->SetHandshake(3), serial::kInvalidArgument);
    EXPECT_EQ(SerialSetHandshake(h, 2), serial::kOk);
    EXPECT_EQ(h->Handshake(), 2u);
    EXPECT_EQ(SerialSetHandshake(h, 0), serial::kOk);
    EXPECT_EQ(h->Handshake(), 0u);
    EXPECT_EQ(SerialSetEventMask(h, 0x1F9), serial::kOk);
    EXPECT_EQ(h->EventMask(), 0x1F9u);
    SerialDestroy(h);

    // Both a null pointer and the invalid-handle sentinel must give kInvalidHandle from every
    // wrapper, and destroying either does nothing.
    for (SerialHandle invalid : {static_cast<SerialHandle>(nullptr), InvalidSerialHandle()}) {
        EXPECT_EQ(SerialOpen(invalid, pty.Path()), serial::kInvalidHandle);
        EXPECT_EQ(SerialConfigure(invalid, 128000, 8, 0, 0), serial::kInvalidHandle);
        EXPECT_EQ(SerialStartListener(invalid), serial::kInvalidHandle);
        EXPECT_EQ(SerialWrite(invalid, nullptr, 0, nullptr), serial::kInvalidHandle);
        SerialDestroy(invalid); // ignored
    }
}

TEST(TermiosSerial, ListenerDeliversBytesAndStopsAtOnce) {
    test::PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    TermiosSerial port;
    // The last argument true opens the port with timers; WriteThatCannotGoOutIsCancelled shows a
    // timed write being refused without them.
    ASSERT_EQ(port.Open(pty.Path(), 0, 0, true), serial::kOk);
    port.SetEventMask(0x1F9);
    Received got;
    ASSERT_EQ(port.StartListener(), serial::kOk);
    // Bytes that arrive while no handler is set are read and dropped.
    ASSERT_TRUE(pty.Send("lost"));
    // The pause lets the listener read and drop "lost" before a handler exists. Otherwise those
    // four bytes would appear in got.bytes and the comparison below would fail.
    std::this_thread::sleep_for(200ms);
    port.SetHandler(got.Handler());
    std::string big(250, 'x');
    ASSERT_TRUE(pty.Send("@4LCD6" + big));
    // The 6-byte prefix plus the 250 filler bytes gives 256, the whole message.
    ASSERT_TRUE(got.WaitFor(256));
    EXPECT_EQ(got.bytes, "@4LCD6" + big);

    // Writes reach the other end.
    std::size_t written = 0;
    const std::string line(24, 'L');
    EXPECT_EQ(port.Write(reinterpret_cast<const std::uint8_t*>(line.data()), line.size(), &written, 0), serial::kOk);
    EXPECT_EQ(written, 24u);
    EXPECT_EQ(pty.Receive(24), line);

    // Stopping is timed to prove the listener does not sit out a long blocking read before it
    // ends.
    auto start = std::chrono::steady_clock::now();
    port.StopListener();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_FALSE(port.IsOpen()); // the listener closed the port on its way out
    EXPECT_EQ(port.ListenerResult(), serial::kOk);
}

TEST(TermiosSerial, HandlerReturningZeroClosesThePort) {
    test::PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    TermiosSerial port;
    ASSERT_EQ(port.Open(pty.Path(), 0, 0, true), serial::kOk);
    Received got;
    port.SetHandler(got.Handler(0));
    ASSERT_EQ(port.StartListener(), serial::kOk);
    ASSERT_TRUE(pty.Send("bye"));
    ASSERT_TRUE(got.WaitFor(3));
    // Polls for up to 300 × 10 ms = 3 s for the listener thread to stop on its own after the
    // handler returned 0.
    for (int i = 0; i < 300 && port.ListenerRunning(); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(port.ListenerRunning());
    EXPECT_FALSE(port.IsOpen());
}

TEST(TermiosSerial, DeviceGoneEndsTheListenerWithAnError) {
    test::PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    TermiosSerial port;
    ASSERT_EQ(port.Open(pty.Path(), 0, 0, true), serial::kOk);
    Received got;
    port.SetHandler(got.Handler());
    ASSERT_EQ(port.StartListener(), serial::kOk);
    // Closing the master end hangs up the slave, which the listener sees as the device going away.
    pty.CloseMaster();
    for (int i = 0; i < 300 && port.ListenerRunning(); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(port.ListenerRunning());
    EXPECT_NE(port.ListenerResult(), serial::kOk);
    EXPECT_FALSE(port.IsOpen()) << "the gone device's node is still held open";
    port.StopListener(); // the owner's stop after the fact is harmless
}

TEST(TermiosSerial, WriteThatCannotGoOutIsCancelled) {
    test::PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    TermiosSerial port;
    ASSERT_EQ(port.Open(pty.Path(), 0, 0, true), serial::kOk);
    // Nobody reads the master: the queue fills up and a write without waiting is cancelled.
    std::string chunk(4096, 'q');
    std::uint32_t code = serial::kOk;
    std::size_t total = 0;
    for (int i = 0; i < 1000 && code == serial::kOk; ++i) {
        std::size_t written = 0;
        code = port.Write(reinterpret_cast<const std::uint8_t*>(chunk.data()), chunk.size(), &written, 0);
        total += written;
    }
    EXPECT_EQ(code, serial::kTimeout);
    EXPECT_GT(total, 0u);
    // A timed write on a port opened without timers is refused.
    test::PtyPair other;
    ASSERT_TRUE(other.Ok());
    TermiosSerial plain;
    ASSERT_EQ(plain.Open(other.Path(), 0, 0, false), serial::kOk);
    std::size_t written = 0;
    // Without timers, a write with timeout 0 is refused, while the same write with -1 goes
    // through.
    EXPECT_EQ(plain.Write(reinterpret_cast<const std::uint8_t*>("x"), 1, &written, 0), serial::kInvalidFunction);
    EXPECT_EQ(plain.Write(reinterpret_cast<const std::uint8_t*>("x"), 1, &written, -1), serial::kOk);
}

} // namespace
} // namespace vantrel
