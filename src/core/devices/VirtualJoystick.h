#pragma once
// The virtual joystick driver as the program uses it: readiness, the driver's manufacturer text,
// and the feeding calls for buttons, axes and hat switches. The driver is an outside component;
// the adapter makes every call safe when the driver is missing (the call then returns false or
// nothing).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantrel {

// Why the driver is not usable, for the status row.
struct JoystickProblem {
    enum class Kind {
        NoAccess,         // the system refuses this user (Linux: /dev/uinput)
        NotInstalled,     // no driver library anywhere the driver's installer puts it
        Disabled,         // the driver is installed and switched off
        LibraryUnusable,  // its library was found but does not load or lacks a call
    };
    Kind kind = Kind::NoAccess;
    std::string detail;  // LibraryUnusable: the file and the system's reason
};

// The driver's devices when the program starts feeding them.
struct JoystickDevices {
    struct Held {
        std::uint32_t device = 0;
        std::uint32_t process = 0;  // the owner's process id; 0 when the driver does not say
    };
    std::vector<std::uint32_t> usable;  // free, or already this program's
    std::vector<Held> held;             // another program's
};

class VirtualJoystick {
public:
    virtual ~VirtualJoystick() = default;

    // True when a usable driver is present.
    virtual bool vJoyEnabled() = 0;
    // The driver's manufacturer text; nothing when the driver gives none.
    virtual std::optional<std::string> GetvJoyManufacturerString() = 0;
    // Asked only after vJoyEnabled() said no.
    virtual JoystickProblem WhyNotEnabled() { return {}; }
    // Nothing where devices are made on first use, so that every id is usable.
    virtual std::optional<JoystickDevices> Devices() { return std::nullopt; }

    // Takes device 1..16 for this process. True also when this process already holds it, since
    // it is called before every set call.
    virtual bool AcquireVJD(std::uint32_t device) = 0;
    // value is passed through as the client sent it.
    virtual bool SetBtn(std::uint32_t value, std::uint32_t device, std::uint32_t button) = 0;
    // usage: 0x31 (Y) to 0x38.
    virtual bool SetAxis(std::uint32_t value, std::uint32_t device, std::uint32_t usage) = 0;
    // pov: 1 to 4.
    virtual bool SetDiscPov(std::uint32_t value, std::uint32_t device, std::uint32_t pov) = 0;
    virtual bool SetContPov(std::uint32_t value, std::uint32_t device, std::uint32_t pov) = 0;
};

} // namespace vantrel
