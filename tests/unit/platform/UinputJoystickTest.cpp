// The uinput joystick at its boundary with the kernel: the device description and the events,
// as the uinput driver reads them (see UinputKernel.h), and once for real where /dev/uinput is
// there to use.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <libevdev/libevdev.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include "TestSupport.h"
#include "UinputKernel.h"
#include "core/devices/JoystickFeed.h"
#include "platform/linux/JoystickEvdevLayout.h"
#include "platform/linux/UinputJoystick.h"

namespace vantrel::linux_platform {
namespace {

using test::UinputRecord;
namespace kernel = test::uinput_kernel;

// One event cut down to the three fields the checks compare, leaving out input_event's time stamp.
struct Event {
    int type, code, value;
    bool operator==(const Event&) const = default;
};
// Prints the code in hex so a failing comparison shows codes as they are written in the input
// headers.
std::ostream& operator<<(std::ostream& os, const Event& e) {
    return os << "{" << e.type << ", 0x" << std::hex << e.code << std::dec << ", " << e.value << "}";
}

std::vector<Event> EventsOf(const UinputRecord& r) {
    std::vector<Event> out;
    for (const input_event& e : r.events) out.push_back({e.type, e.code, e.value});
    return out;
}

// dir is declared before joystick, so its path exists when the joystick is built. The opener
// counts its calls in opened and hands out recorded descriptors instead of opening the file at
// that path.
struct UinputJoystickTest : ::testing::Test {
    void SetUp() override { kernel::Reset(); }
    test::TempDir dir;
    int opened = 0;
    UinputJoystick joystick{dir.path() / "uinput", [this] {
                                ++opened;
                                return kernel::NewDescriptor();
                            }};
};

TEST_F(UinputJoystickTest, DescribesAJoystickThatGamesUnderWineSeeWithAllItsControls) {
    // A second acquire of the same id must reuse the device rather than build another, hence one
    // record and one create.
    ASSERT_TRUE(joystick.AcquireVJD(3));
    ASSERT_TRUE(joystick.AcquireVJD(3)) << "acquired again before every set call";
    const auto records = kernel::Records();
    ASSERT_EQ(records.size(), 1u) << "one device per id";
    const UinputRecord& r = records[0];
    // The message is streamed only on failure, so front() is read only when the list is not empty.
    EXPECT_TRUE(r.unexpected.empty()) << r.unexpected.front();
    EXPECT_EQ(r.creates, 1);
    EXPECT_EQ(r.name, "Vantrel Virtual Joystick 3");
    EXPECT_EQ(r.id.bustype, BUS_VIRTUAL);
    EXPECT_EQ(r.eventTypes, (std::set<int>{EV_SYN, EV_KEY, EV_ABS}));
    EXPECT_TRUE(r.properties.empty());

    // 128 buttons, all numbered alike by SDL (BTN_JOYSTICK..KEY_MAX first) and by Wine's evdev
    // backend (BTN_MISC..KEY_MAX): every code at or above BTN_JOYSTICK and below KEY_MAX.
    EXPECT_EQ(r.keys.size(), 128u);
    // keys is a std::set, so begin and rbegin give the lowest and the highest codes.
    EXPECT_GE(*r.keys.begin(), BTN_JOYSTICK);
    EXPECT_LT(*r.keys.rbegin(), KEY_MAX);
    for (int code : r.keys) {
        // Codes udev would take for keyboard keys (the desktop would then read presses as keys),
        // or that make the device a touchscreen, tablet or touchpad.
        const bool keyboardKey = (code >= KEY_OK && code < BTN_DPAD_UP) || (code >= KEY_ALS_TOGGLE && code < BTN_TRIGGER_HAPPY);
        const bool pointer = code == BTN_TOUCH || code == BTN_TOOL_PEN || code == BTN_STYLUS || code == BTN_STYLUS2 ||
                             code == BTN_TOOL_FINGER;
        EXPECT_FALSE(keyboardKey || pointer) << std::hex << code;
    }
    EXPECT_TRUE(r.keys.count(BTN_TRIGGER) && r.keys.count(BTN_TRIGGER_HAPPY40));

    // 9 axes (X is there, though no client reaches it) in 0..32768, 4 hats in -1..1.
    std::set<int> axes{ABS_X, ABS_Y, ABS_Z, ABS_RX, ABS_RY, ABS_RZ, ABS_THROTTLE, ABS_RUDDER, ABS_WHEEL};
    std::set<int> hats;
    for (int code = ABS_HAT0X; code <= ABS_HAT3Y; ++code) hats.insert(code);
    std::set<int> all = axes;
    all.insert(hats.begin(), hats.end());
    EXPECT_EQ(r.absAxes, all);
    // Axes span 0..32768 and hats -1..1; a missing entry stops the test before at() could throw.
    for (int code : axes) {
        ASSERT_TRUE(r.absInfo.count(code)) << code;
        EXPECT_EQ(r.absInfo.at(code).minimum, 0) << code;
        EXPECT_EQ(r.absInfo.at(code).maximum, 32768) << code;
    }
    for (int code : hats) {
        ASSERT_TRUE(r.absInfo.count(code)) << code;
        EXPECT_EQ(r.absInfo.at(code).minimum, -1) << code;
        EXPECT_EQ(r.absInfo.at(code).maximum, 1) << code;
    }
}

// Each call must append exactly its own events and one SYN_REPORT to the device's record; seen
// marks where the previous call's events ended.
TEST_F(UinputJoystickTest, EachSetCallWritesItsEventsAndOneReport) {
    struct Case {
        const char* what;
        std::function<bool()> call;
        std::vector<Event> events;  // before the closing SYN_REPORT
    };
    // The value both hat setters treat as centred.
    const std::uint32_t kNeutral = 0xFFFFFFFF;
    // Each setter takes the value, then the device id, then the control: a button 1..128, an axis
    // code, or a hat 1..4. Any nonzero button value presses, and 40000 is clamped to 32768.
    // Discrete values 0..3 are north, east, south and west, and 4 is centred. Continuous values
    // are hundredths of a degree snapped to eight directions, so 29249 is still west, 29250 turns
    // north-west, and 36000 is centred.
    const Case cases[] = {
        {"button 1 pressed", [&] { return joystick.SetBtn(1, 5, 1); }, {{EV_KEY, BTN_TRIGGER, 1}}},
        {"button 33 is the 33rd code", [&] { return joystick.SetBtn(7, 5, 33); }, {{EV_KEY, BTN_TOOL_DOUBLETAP, 1}}},
        {"button 128 released", [&] { return joystick.SetBtn(0, 5, 128); }, {{EV_KEY, KEY_MAX - 1, 0}}},
        {"Y axis", [&] { return joystick.SetAxis(32768, 5, 0x31); }, {{EV_ABS, ABS_Y, 32768}}},
        {"Rz axis low", [&] { return joystick.SetAxis(0, 5, 0x35); }, {{EV_ABS, ABS_RZ, 0}}},
        {"slider", [&] { return joystick.SetAxis(100, 5, 0x36); }, {{EV_ABS, ABS_THROTTLE, 100}}},
        {"dial", [&] { return joystick.SetAxis(200, 5, 0x37); }, {{EV_ABS, ABS_RUDDER, 200}}},
        {"wheel beyond the range", [&] { return joystick.SetAxis(40000, 5, 0x38); }, {{EV_ABS, ABS_WHEEL, 32768}}},
        {"discrete hat 1 north", [&] { return joystick.SetDiscPov(0, 5, 1); }, {{EV_ABS, ABS_HAT0X, 0}, {EV_ABS, ABS_HAT0Y, -1}}},
        {"discrete hat 2 east", [&] { return joystick.SetDiscPov(1, 5, 2); }, {{EV_ABS, ABS_HAT1X, 1}, {EV_ABS, ABS_HAT1Y, 0}}},
        {"discrete hat 3 south", [&] { return joystick.SetDiscPov(2, 5, 3); }, {{EV_ABS, ABS_HAT2X, 0}, {EV_ABS, ABS_HAT2Y, 1}}},
        {"discrete hat 4 west", [&] { return joystick.SetDiscPov(3, 5, 4); }, {{EV_ABS, ABS_HAT3X, -1}, {EV_ABS, ABS_HAT3Y, 0}}},
        {"discrete neutral", [&] { return joystick.SetDiscPov(kNeutral, 5, 1); }, {{EV_ABS, ABS_HAT0X, 0}, {EV_ABS, ABS_HAT0Y, 0}}},
        {"discrete out of range is neutral", [&] { return joystick.SetDiscPov(4, 5, 1); }, {{EV_ABS, ABS_HAT0X, 0}, {EV_ABS, ABS_HAT0Y, 0}}},
        {"continuous 90 degrees", [&] { return joystick.SetContPov(9000, 5, 4); }, {{EV_ABS, ABS_HAT3X, 1}, {EV_ABS, ABS_HAT3Y, 0}}},
        {"continuous 135 degrees", [&] { return joystick.SetContPov(13500, 5, 1); }, {{EV_ABS, ABS_HAT0X, 1}, {EV_ABS, ABS_HAT0Y, 1}}},
        {"continuous 359.99 rounds to north", [&] { return joystick.SetContPov(35999, 5, 1); }, {{EV_ABS, ABS_HAT0X, 0}, {EV_ABS, ABS_HAT0Y, -1}}},
        {"continuous 292.49 is west", [&] { return joystick.SetContPov(29249, 5, 1); }, {{EV_ABS, ABS_HAT0X, -1}, {EV_ABS, ABS_HAT0Y, 0}}},
        {"continuous 292.50 is north-west", [&] { return joystick.SetContPov(29250, 5, 1); }, {{EV_ABS, ABS_HAT0X, -1}, {EV_ABS, ABS_HAT0Y, -1}}},
        {"continuous neutral", [&] { return joystick.SetContPov(kNeutral, 5, 2); }, {{EV_ABS, ABS_HAT1X, 0}, {EV_ABS, ABS_HAT1Y, 0}}},
        {"continuous 360 degrees is neutral", [&] { return joystick.SetContPov(36000, 5, 2); }, {{EV_ABS, ABS_HAT1X, 0}, {EV_ABS, ABS_HAT1Y, 0}}},
    };
    // All cases share device 5, so record 0 holds their events in call order.
    ASSERT_TRUE(joystick.AcquireVJD(5));
    std::size_t seen = 0;
    for (const Case& c : cases) {
        EXPECT_TRUE(c.call()) << c.what;
        const auto all = EventsOf(kernel::Records().at(0));
        std::vector<Event> expected = c.events;
        expected.push_back({EV_SYN, SYN_REPORT, 0});
        // Only the events written since the previous case are compared against this case's list.
        EXPECT_EQ(std::vector<Event>(all.begin() + static_cast<long>(std::min(seen, all.size())), all.end()), expected)
            << c.what;
        seen = all.size();
    }
}

// Calls for an id that was never acquired, ids 0 and 17, and controls outside every range are all
// refused without writing. The device is opened only once.
TEST_F(UinputJoystickTest, CallsOutsideTheDeviceWriteNothing) {
    EXPECT_FALSE(joystick.SetBtn(1, 2, 1)) << "device 2 was never acquired";
    EXPECT_FALSE(joystick.AcquireVJD(0));
    EXPECT_FALSE(joystick.AcquireVJD(17));
    ASSERT_TRUE(joystick.AcquireVJD(2));
    EXPECT_FALSE(joystick.SetBtn(1, 2, 0));
    EXPECT_FALSE(joystick.SetBtn(1, 2, 129));
    EXPECT_FALSE(joystick.SetAxis(1, 2, 0x39));
    EXPECT_FALSE(joystick.SetDiscPov(1, 2, 5));
    EXPECT_FALSE(joystick.SetContPov(1, 2, 0));
    EXPECT_TRUE(kernel::Records().at(0).events.empty());
    EXPECT_EQ(opened, 1);
}

// The feeding path of a client's message down to the kernel: ids outside 1..16 make no device,
// codes outside every range make the device but no event, and no code reaches X.
TEST_F(UinputJoystickTest, ClientMessagesReachTheDeviceOfTheirId) {
    // Ids 0 and 17 are dropped before any device is opened.
    FeedJoystick(joystick, {0, 1, 1});
    FeedJoystick(joystick, {17, 1, 1});
    EXPECT_EQ(opened, 0);
    // Codes 1000 and 1009 and button 129 still make device 16, but no event reaches it.
    FeedJoystick(joystick, {16, 1000, 5});
    FeedJoystick(joystick, {16, 1009, 5});
    FeedJoystick(joystick, {16, 129, 1});
    ASSERT_EQ(kernel::Records().size(), 1u);
    EXPECT_EQ(kernel::Records()[0].name, "Vantrel Virtual Joystick 16");
    EXPECT_TRUE(kernel::Records()[0].events.empty());

    // Traced against sixteen: 1001 sets Y to 1234 and 128 presses button 128. 2001 with 2 is
    // discrete hat 1 south, and 2011 with 27000 is continuous hat 1 at 270 degrees, west. Each
    // message ends in its own SYN_REPORT, and 1008 makes a second device for id 1 and moves its
    // wheel.
    FeedJoystick(joystick, {16, 1001, 1234});
    FeedJoystick(joystick, {16, 128, 1});
    FeedJoystick(joystick, {16, 2001, 2});
    FeedJoystick(joystick, {16, 2011, 27000});
    FeedJoystick(joystick, {1, 1008, 7});
    const std::vector<Event> sixteen{
        {EV_ABS, ABS_Y, 1234},   {EV_SYN, SYN_REPORT, 0}, {EV_KEY, KEY_MAX - 1, 1}, {EV_SYN, SYN_REPORT, 0},
        {EV_ABS, ABS_HAT0X, 0},  {EV_ABS, ABS_HAT0Y, 1},  {EV_SYN, SYN_REPORT, 0},  {EV_ABS, ABS_HAT0X, -1},
        {EV_ABS, ABS_HAT0Y, 0},  {EV_SYN, SYN_REPORT, 0},
    };
    const auto records = kernel::Records();
    // Records are in creation order: device 16 first, device 1 second.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(EventsOf(records[0]), sixteen);
    EXPECT_EQ(EventsOf(records[1]), (std::vector<Event>{{EV_ABS, ABS_WHEEL, 7}, {EV_SYN, SYN_REPORT, 0}}));
    for (const auto& r : records)
        for (const auto& e : r.events) EXPECT_FALSE(e.type == EV_ABS && e.code == ABS_X);
}

// An opener that fails is called once; later acquires and set calls fail without calling it again.
TEST_F(UinputJoystickTest, ADeviceThatCannotBeMadeIsNotTriedWithEveryMessage) {
    int tries = 0;
    UinputJoystick broken(dir.path() / "uinput", [&tries] {
        ++tries;
        return -1;
    });
    EXPECT_FALSE(broken.AcquireVJD(1));
    EXPECT_FALSE(broken.AcquireVJD(1));
    EXPECT_FALSE(broken.SetBtn(1, 1, 1));
    EXPECT_EQ(tries, 1);
}

// Leaving the scope destroys owned, which must destroy the device once and close its descriptor.
// IsOpen turns false because the close() defined with the recorder saw that number.
TEST_F(UinputJoystickTest, DevicesAreDestroyedAndTheirDescriptorsClosedWithTheJoystick) {
    int fd = -1;
    {
        UinputJoystick owned(dir.path() / "uinput", [&fd] { return fd = kernel::NewDescriptor(); });
        ASSERT_TRUE(owned.AcquireVJD(4));
        EXPECT_TRUE(kernel::IsOpen(fd));
    }
    EXPECT_EQ(kernel::Records().at(0).destroys, 1);
    EXPECT_FALSE(kernel::IsOpen(fd));
}

// vJoyEnabled looks at the path each time it is asked. It is false while the file is missing, true
// once a writable file exists, and false again after write permission is removed.
TEST_F(UinputJoystickTest, ReadyOnlyWhenTheUinputDeviceIsWritable) {
    EXPECT_FALSE(joystick.vJoyEnabled()) << "missing";
    std::ofstream(dir.path() / "uinput") << "";
    EXPECT_TRUE(joystick.vJoyEnabled());
    ASSERT_TRUE(joystick.GetvJoyManufacturerString());
    EXPECT_NE(joystick.GetvJoyManufacturerString()->find("uinput"), std::string::npos);
    // Root may write regardless of permission bits, so the read-only check is made only for other
    // users.
    if (::geteuid() != 0) {
        std::filesystem::permissions(dir.path() / "uinput", std::filesystem::perms::owner_read);
        EXPECT_FALSE(joystick.vJoyEnabled()) << "read-only";
    }
}

// Where the kernel has uinput and this user may use it: the real device, read back through its
// event node with libevdev as a game would.
TEST(UinputJoystickDevice, MadeForRealAndReadBack) {
    // Runs only where the real driver is present and writable, through the default constructor's
    // real path and opener.
    if (::access("/dev/uinput", W_OK) != 0) GTEST_SKIP() << "/dev/uinput is missing or not writable here";
    UinputJoystick joystick;
    ASSERT_TRUE(joystick.vJoyEnabled());
    ASSERT_TRUE(joystick.AcquireVJD(9));
    const std::string node = joystick.DeviceNode(9);
    // An empty node means the device exists but its event node could not be found, which is a skip
    // rather than a failure.
    if (node.empty()) GTEST_SKIP() << "the device was made but has no event node here (no udev/devtmpfs)";
    int fd = -1;
    // The node can appear a little after the device is made, so opening is retried for up to about
    // one second.
    for (int i = 0; i < 50 && fd < 0; ++i) {
        fd = ::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_GE(fd, 0) << node;
    libevdev* dev = nullptr;
    ASSERT_EQ(libevdev_new_from_fd(fd, &dev), 0);
    EXPECT_STREQ(libevdev_get_name(dev), "Vantrel Virtual Joystick 9");
    int buttons = 0;
    // Counts every key code the device declares, which must be exactly the 128 buttons.
    for (int code = 0; code < KEY_MAX; ++code) buttons += libevdev_has_event_code(dev, EV_KEY, code);
    EXPECT_EQ(buttons, 128);
    EXPECT_EQ(libevdev_get_abs_maximum(dev, ABS_Y), 32768);
    EXPECT_EQ(libevdev_get_abs_minimum(dev, ABS_HAT3Y), -1);

    // Button 128 and axis 0x33 should arrive as KEY_MAX - 1 pressed and ABS_RX at 321.
    ASSERT_TRUE(joystick.SetBtn(1, 9, 128));
    ASSERT_TRUE(joystick.SetAxis(321, 9, 0x33));
    input_event ev{};
    bool button = false, axis = false;
    // Reads without blocking and sleeps 10 ms on EAGAIN, for at most 100 tries, until both events
    // are seen. Sync events read in between also use up tries.
    for (int i = 0; i < 100 && !(button && axis); ++i) {
        const int rc = libevdev_next_event(dev, LIBEVDEV_READ_FLAG_NORMAL, &ev);
        if (rc == -EAGAIN) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        button = button || (ev.type == EV_KEY && ev.code == KEY_MAX - 1 && ev.value == 1);
        axis = axis || (ev.type == EV_ABS && ev.code == ABS_RX && ev.value == 321);
    }
    EXPECT_TRUE(button);
    EXPECT_TRUE(axis);
    libevdev_free(dev);
    ::close(fd);
}

} // namespace
} // namespace vantrel::linux_platform
