/*
 * Backs each joystick id 1..16 with a uinput device that is made lazily on first acquire: the
 * opener supplies a writable descriptor, Describe builds a libevdev description of the buttons,
 * axes and hats, and libevdev creates the device from both. The Set methods turn a value into one
 * or two evdev events through the layout helpers and pass them to Emit, which writes them under
 * the mutex and closes them with a sync report. Ids outside 1..16, ids never acquired and codes
 * the layout rejects make the calls return false.
 */
#include "platform/linux/UinputJoystick.h"

#include <fcntl.h>
#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <linux/input.h>
#include <unistd.h>

#include "platform/linux/JoystickEvdevLayout.h"

namespace vantrel::linux_platform {

namespace layout = joystick_layout;

namespace {
// Ids 1..16 map to slots 0..15 of devices_ and failed_ by subtracting kFirstDevice; id 3 is slot
// 2.
constexpr std::uint32_t kFirstDevice = 1;
constexpr std::uint32_t kLastDevice = 16;
}  // namespace

// Owns the three resources of one made device; the destructor releases them in reverse order of
// creation, so a half-made Device still cleans up what it got.
struct UinputJoystick::Device {
    int fd = -1;
    libevdev* description = nullptr;
    libevdev_uinput* uinput = nullptr;
    ~Device() {
        if (uinput) libevdev_uinput_destroy(uinput);
        if (description) libevdev_free(description);
        if (fd >= 0) ::close(fd);
    }
};

namespace {

libevdev* Describe(std::uint32_t id) {
    libevdev* dev = libevdev_new();
    if (!dev) return nullptr;
    libevdev_set_name(dev, UinputJoystick::DeviceName(id).c_str());
    libevdev_set_id_bustype(dev, BUS_VIRTUAL);
    libevdev_set_id_vendor(dev, 0);
    // The product id is the device id, so the sixteen devices differ in more than their names.
    libevdev_set_id_product(dev, static_cast<int>(id));
    libevdev_set_id_version(dev, 1);
    // The ok chain short-circuits: after the first failed enable no further codes are enabled and
    // the description is freed below.
    bool ok = libevdev_enable_event_type(dev, EV_KEY) == 0 && libevdev_enable_event_type(dev, EV_ABS) == 0;
    for (std::uint16_t code : layout::ButtonCodes()) ok = ok && libevdev_enable_event_code(dev, EV_KEY, code, nullptr) == 0;
    // X is described like the other axes and rests at its centre: no client code reaches it.
    input_absinfo axis{};
    axis.minimum = layout::kAxisMin;
    axis.maximum = layout::kAxisMax;
    axis.value = layout::kAxisCentre;
    // Every axis usage in the layout's range gets the same range, with the centre as its resting
    // value.
    for (std::uint32_t usage = layout::kFirstAxisUsage; usage <= layout::kLastAxisUsage; ++usage)
        ok = ok && libevdev_enable_event_code(dev, EV_ABS, *layout::AxisCode(usage), &axis) == 0;
    input_absinfo hat{};
    hat.minimum = -1;
    hat.maximum = 1;
    // Each hat takes two codes, its X code and the next one as Y, both ranging -1..1.
    for (std::uint32_t n = 1; n <= static_cast<std::uint32_t>(layout::kHats); ++n) {
        ok = ok && libevdev_enable_event_code(dev, EV_ABS, *layout::HatXCode(n), &hat) == 0;
        ok = ok && libevdev_enable_event_code(dev, EV_ABS, *layout::HatXCode(n) + 1, &hat) == 0;
    }
    if (!ok) {
        libevdev_free(dev);
        return nullptr;
    }
    return dev;
}

} // namespace

UinputJoystick::UinputJoystick(std::filesystem::path uinputPath)
    : UinputJoystick(uinputPath, [uinputPath] { return ::open(uinputPath.c_str(), O_RDWR | O_CLOEXEC); }) {}

UinputJoystick::UinputJoystick(std::filesystem::path uinputPath, Opener opener)
    : path_(std::move(uinputPath)), opener_(std::move(opener)) {}

UinputJoystick::~UinputJoystick() = default;

// Only checks write access to the path; nothing is opened, so creating a device can still fail
// later.
bool UinputJoystick::vJoyEnabled() { return ::access(path_.c_str(), W_OK) == 0; }

std::optional<std::string> UinputJoystick::GetvJoyManufacturerString() {
    return "uinput: Vantrel Virtual Joystick 1-16";
}

std::string UinputJoystick::DeviceName(std::uint32_t device) {
    return "Vantrel Virtual Joystick " + std::to_string(device);
}

// Callers hold mutex_; gives null for ids out of range and for ids whose device was not made.
UinputJoystick::Device* UinputJoystick::Find(std::uint32_t device) const {
    if (device < kFirstDevice || device > kLastDevice) return nullptr;
    return devices_[device - kFirstDevice].get();
}

bool UinputJoystick::AcquireVJD(std::uint32_t device) {
    if (device < kFirstDevice || device > kLastDevice) return false;
    std::lock_guard lock(mutex_);
    const std::size_t slot = device - kFirstDevice;
    // Acquiring again is a no-op that reports success.
    if (devices_[slot]) return true;
    // A device that could not be made is not tried again with every message.
    if (failed_[slot]) return false;
    auto made = std::make_unique<Device>();
    made->fd = opener_();
    // With no descriptor, no description is built, and the failure path below marks the slot.
    made->description = made->fd >= 0 ? Describe(device) : nullptr;
    if (made->description &&
        libevdev_uinput_create_from_device(made->description, made->fd, &made->uinput) == 0) {
        devices_[slot] = std::move(made);
        return true;
    }
    // The Device is destroyed on return, closing the descriptor and freeing the description;
    // clearing uinput keeps its destructor from touching whatever the failed create left there.
    made->uinput = nullptr;
    failed_[slot] = true;
    return false;
}

std::string UinputJoystick::DeviceNode(std::uint32_t device) const {
    std::lock_guard lock(mutex_);
    const Device* d = Find(device);
    // Empty both for a device not made and for one whose node libevdev could not tell.
    const char* node = d ? libevdev_uinput_get_devnode(d->uinput) : nullptr;
    return node ? node : "";
}

bool UinputJoystick::Emit(std::uint32_t device, std::initializer_list<std::array<int, 3>> events) {
    std::lock_guard lock(mutex_);
    Device* d = Find(device);
    if (!d) return false;
    bool ok = true;
    for (const auto& e : events)
        ok = libevdev_uinput_write_event(d->uinput, static_cast<unsigned>(e[0]), static_cast<unsigned>(e[1]), e[2]) == 0 && ok;
    // The sync report makes all events of this call reach readers as one change.
    return libevdev_uinput_write_event(d->uinput, EV_SYN, SYN_REPORT, 0) == 0 && ok;
}

bool UinputJoystick::SetBtn(std::uint32_t value, std::uint32_t device, std::uint32_t button) {
    const auto code = layout::ButtonCode(button);
    if (!code) return false;
    // Any non-zero value presses the button; zero releases it.
    return Emit(device, {{EV_KEY, *code, value != 0 ? 1 : 0}});
}

bool UinputJoystick::SetAxis(std::uint32_t value, std::uint32_t device, std::uint32_t usage) {
    const auto code = layout::AxisCode(usage);
    if (!code) return false;
    return Emit(device, {{EV_ABS, *code, layout::AxisValue(value)}});
}

bool UinputJoystick::SetDiscPov(std::uint32_t value, std::uint32_t device, std::uint32_t pov) {
    const auto code = layout::HatXCode(pov);
    if (!code) return false;
    const auto p = layout::DiscreteHat(value);
    // X and Y go out in one report, so a reader never sees the hat halfway between two positions.
    return Emit(device, {{EV_ABS, *code, p.x}, {EV_ABS, *code + 1, p.y}});
}

bool UinputJoystick::SetContPov(std::uint32_t value, std::uint32_t device, std::uint32_t pov) {
    const auto code = layout::HatXCode(pov);
    if (!code) return false;
    const auto p = layout::ContinuousHat(value);
    return Emit(device, {{EV_ABS, *code, p.x}, {EV_ABS, *code + 1, p.y}});
}

} // namespace vantrel::linux_platform
