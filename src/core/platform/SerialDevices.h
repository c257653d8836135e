#pragma once
// The machine's serial ports: listing them with their friendly names, making port objects, and
// telling the main thread when devices come and go.
#include "core/platform/CSerial.h"
#include "core/platform/SerialPortList.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// Why a port did not open, as far as the system can tell.
struct SerialOpenFailure {
    enum class Kind { NotFound, NoPermission, Busy, InvalidName, Other };
    Kind kind = Kind::Other;
    std::string group;  // NoPermission: the group that owns the device node, when known
    std::string detail; // Other: the system's words
};

class SerialDevices {
public:
    virtual ~SerialDevices() = default;
    virtual std::vector<SerialPortEntry> ScanPorts() = 0;
    virtual std::unique_ptr<CSerial> CreatePort() = 0;
    // A descriptor that turns readable when a serial device was added or removed (-1: none);
    // the main thread watches it and then calls TakeChanges, which true when a port came or went.
    virtual int ChangeDescriptor() = 0;
    virtual bool TakeChanges() = 0;
    // Why opening the device file failed with the serial code (called right after the failure).
    virtual SerialOpenFailure ExplainOpenFailure(const std::string& path, std::uint32_t code);
    // The path a port name opens as (SerialDevicePath: a device file under /dev); empty when the
    // name could lead anywhere else.
    virtual std::string DevicePath(std::string_view portName) const { return SerialDevicePath(portName); }
};

} // namespace vantrel
