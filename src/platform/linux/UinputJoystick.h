#pragma once
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/devices/VirtualJoystick.h"

namespace vantrel::linux_platform {

// The virtual joystick on Linux: one uinput device per device id 1..16, made (with libevdev's
// uinput helpers) when the id is first acquired, and fed with evdev events as
// JoystickEvdevLayout.h lays them out. Calls may come from any thread; they are serialised.
class UinputJoystick : public VirtualJoystick {
public:
    // Opens the uinput device for one new joystick: a descriptor open for writing, or -1.
    using Opener = std::function<int()>;
    static constexpr const char* kDefaultPath = "/dev/uinput";

    explicit UinputJoystick(std::filesystem::path uinputPath = kDefaultPath);
    UinputJoystick(std::filesystem::path uinputPath, Opener opener);
    ~UinputJoystick() override;
    UinputJoystick(const UinputJoystick&) = delete;
    UinputJoystick& operator=(const UinputJoystick&) = delete;

    // True when the uinput device exists and this user may write to it.
    bool vJoyEnabled() override;
    // Names the devices the program makes.
    std::optional<std::string> GetvJoyManufacturerString() override;
    bool AcquireVJD(std::uint32_t device) override;
    bool SetBtn(std::uint32_t value, std::uint32_t device, std::uint32_t button) override;
    bool SetAxis(std::uint32_t value, std::uint32_t device, std::uint32_t usage) override;
    bool SetDiscPov(std::uint32_t value, std::uint32_t device, std::uint32_t pov) override;
    bool SetContPov(std::uint32_t value, std::uint32_t device, std::uint32_t pov) override;

    // Name of the evdev device of an id ("Vantrel Virtual Joystick 3").
    static std::string DeviceName(std::uint32_t device);
    // The event node of a device made, when the system told it (empty otherwise).
    std::string DeviceNode(std::uint32_t device) const;

private:
    struct Device;
    Device* Find(std::uint32_t device) const;
    bool Emit(std::uint32_t device, std::initializer_list<std::array<int, 3>> events);

    std::filesystem::path path_;
    Opener opener_;
    mutable std::mutex mutex_;
    std::array<std::unique_ptr<Device>, 16> devices_;
    std::array<bool, 16> failed_{};
};

} // namespace vantrel::linux_platform
