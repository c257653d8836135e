#pragma once
// Serial ports from udev: /dev/ttyACM*, /dev/ttyUSB* and whatever /dev/serial/by-id points to,
// named "<USB product> (<port>)" after the product string of their USB device, and a udev
// monitor of the tty subsystem for hot-plug. A port with a /dev/serial/by-id link is named by
// that link: it names the same device after a replug, when the ttyACM number may differ.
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
    SerialOpenFailure ExplainOpenFailure(const std::string& path, std::uint32_t code) override;

private:
    udev* udev_ = nullptr;
    udev_monitor* monitor_ = nullptr;
};

} // namespace vantrel
