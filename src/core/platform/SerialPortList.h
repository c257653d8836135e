#pragma once
// The serial ports of the machine as the user picks them, and the "Serial" setting: "Off",
// "Auto" (the first Arduino Due found) or the friendly name of one port, "<product> (<port>)".
// The port inside the parentheses is a device name under /dev ("ttyACM0") or an absolute device
// path ("/dev/pts/3"), so a port that no scan lists can still be named.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

struct SerialPortEntry {
    int portNumber = 0;       // the digits that end the port name, or 0
    std::string portName;     // "ttyACM0", or a path for ports outside /dev
    std::string friendlyName; // "Arduino Due (ttyACM0)"; "Communications Port (ttyS0)" without a USB product
    std::uint16_t usbVendor = 0;  // the USB device's ids, 0 when the port is no USB device
    std::uint16_t usbProduct = 0;
};

inline constexpr std::string_view kSerialOff = "Off";
inline constexpr std::string_view kSerialAuto = "Auto";

// "<product> (<port>)", or "Communications Port (<port>)" when the product is unknown.
std::string SerialFriendlyName(std::string_view product, std::string_view portName);
int SerialPortNumber(std::string_view portName);

// The first entry with the ICP board's USB ids (IcpBoardIds.h) or whose friendly name is
// "Arduino Due (<port>)", case and spaces before the parenthesis not counting; a name that starts
// with its parenthesis never matches.
std::optional<SerialPortEntry> FindArduinoDuePort(const std::vector<SerialPortEntry>& ports);

// The port a setting names: the text inside its last parentheses, or the whole setting without
// them; empty for "Off", "Auto" and blank settings.
std::string PortNameFromSetting(std::string_view setting);

// The device file of a port name: absolute paths under /dev stay as they are, plain names are
// looked for in /dev; empty when the name could lead anywhere else.
std::string SerialDevicePath(std::string_view portName);

} // namespace vantrel
