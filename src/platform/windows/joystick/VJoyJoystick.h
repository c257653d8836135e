#pragma once
// The virtual joystick on Windows: vJoy's feeder library (vJoyInterface.dll), loaded at run time
// from where vJoy's installer put it, so that the program starts and runs without vJoy. Every
// call is serialised; a call the library lacks is skipped and answers false.
#include "core/devices/VirtualJoystick.h"
#include "core/log/Log.h"
#include "platform/windows/joystick/VJoyLocation.h"

#include <windows.h>

#include <array>
#include <filesystem>
#include <memory>
#include <mutex>

namespace vantrel::windows_platform {

class VJoyJoystick final : public VirtualJoystick {
public:
    explicit VJoyJoystick(const VJoyPlaces& places = {}, Logger log = {});
    // Resets the devices this program took and lets them go, then unloads the library.
    ~VJoyJoystick() override;
    VJoyJoystick(const VJoyJoystick&) = delete;
    VJoyJoystick& operator=(const VJoyJoystick&) = delete;

    bool vJoyEnabled() override;
    std::optional<std::string> GetvJoyManufacturerString() override;
    JoystickProblem WhyNotEnabled() override;
    std::optional<JoystickDevices> Devices() override;
    bool AcquireVJD(std::uint32_t device) override;
    // A button is pressed for any value but 0.
    bool SetBtn(std::uint32_t value, std::uint32_t device, std::uint32_t button) override;
    // 0..32768, vJoy's own range, as clients send it; larger values are held at 32768.
    bool SetAxis(std::uint32_t value, std::uint32_t device, std::uint32_t usage) override;
    // 0 north .. 3 west; anything else centres the hat.
    bool SetDiscPov(std::uint32_t value, std::uint32_t device, std::uint32_t pov) override;
    // Hundredths of a degree 0..35999; anything else centres the hat.
    bool SetContPov(std::uint32_t value, std::uint32_t device, std::uint32_t pov) override;

    // The library in use; empty when none is loaded.
    const std::filesystem::path& LibraryPath() const { return path_; }

private:
    struct Calls;
    bool Load(HMODULE module, const std::filesystem::path& path);

    Logger log_;
    mutable std::mutex mutex_;
    HMODULE module_ = nullptr;
    std::filesystem::path path_;
    std::unique_ptr<Calls> calls_;
    JoystickProblem problem_{JoystickProblem::Kind::NotInstalled, {}};
    std::array<bool, 16> acquired_{};
    std::array<bool, 16> toldHeld_{};
};

} // namespace vantrel::windows_platform
