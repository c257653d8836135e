#pragma once
// Serial ports from udev: /dev/ttyACM*, /dev/ttyUSB* and whatever /dev/serial/by-id points to,
// named "<USB product> (<port>)" after the product string of their USB device, and a udev
// monitor of the tty subsystem for hot-plug.
#include "core/platform/SerialDevices.h"

struct udev;
struct udev_monitor;

namespace vantrel {

class UdevSerialDevices final : public SerialDevices {
public:
    UdevSerialDevices();
    ~UdevSerialDevices() override;
    UdevSerialDevices(const UdevSerialDevices&) = delete;
    UdevSerialDevices& operator=(const UdevSerialDevices&) = delete;

    std::vector<SerialPortEntry> ScanPorts() override;
    std::unique_ptr<CSerial> CreatePort() override;
    int ChangeDescriptor() override;
    bool TakeChanges() override;

private:
    udev* udev_ = nullptr;
    udev_monitor* monitor_ = nullptr;
};

} // namespace vantrel
