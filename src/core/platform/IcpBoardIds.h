#pragma once
// The USB ids of the ICP board's serial port: the Arduino Due's Native USB port, which the
// firmware talks on (not its Programming Port, 2341:003d, which only flashes it). The program
// finds the board by these ids, and the package's udev rule that lets the logged-in user open
// the port is generated from this table.
#include <cstdint>

namespace vantrel {

struct UsbId {
    std::uint16_t vendor;
    std::uint16_t product;
};

inline constexpr UsbId kIcpBoardUsbIds[] = {
    {0x2341, 0x003e}, // Arduino Due, Native USB port
};

constexpr bool IsIcpBoardUsbId(std::uint16_t vendor, std::uint16_t product) {
    for (const UsbId& id : kIcpBoardUsbIds)
        if (id.vendor == vendor && id.product == product) return true;
    return false;
}

} // namespace vantrel
