#pragma once
// The machine's serial ports: listing them with their friendly names, making port objects, and
// telling the main thread when devices come and go.
#include "core/serial/CSerial.h"
#include "core/serial/SerialPortList.h"

#include <memory>
#include <vector>

namespace vantrel {

class SerialDevices {
public:
    virtual ~SerialDevices() = default;
    virtual std::vector<SerialPortEntry> ScanPorts() = 0;
    virtual std::unique_ptr<CSerial> CreatePort() = 0;
    // A descriptor that turns readable when a serial device was added or removed (-1: none);
    // the main thread watches it and then calls TakeChanges, which true when a port came or went.
    virtual int ChangeDescriptor() = 0;
    virtual bool TakeChanges() = 0;
};

} // namespace vantrel
