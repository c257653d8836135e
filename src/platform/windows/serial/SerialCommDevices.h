#pragma once
// The machine's COM ports: the names the serial drivers list under
// HKLM\HARDWARE\DEVICEMAP\SERIALCOMM, with the product name and USB ids SetupAPI knows for the
// port (the Ports class's "PortName"), so that the ICP board is found by its ids. Under Wine
// SetupAPI knows no ports, and each is a "Communications Port (COMn)".
#include "core/platform/IcpBoardIds.h"
#include "core/platform/SerialDevices.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::windows_platform {

// The vendor and product of a USB hardware id ("USB\VID_2341&PID_003E&REV_0100"); none for
// other buses or a malformed id.
std::optional<UsbId> UsbIdFromHardwareId(std::wstring_view hardwareId);

// The port names SERIALCOMM lists, sorted and without repeats.
std::vector<std::string> SerialCommPortNames();

class SerialCommDevices final : public SerialDevices {
public:
    std::vector<SerialPortEntry> ScanPorts() override;
    std::unique_ptr<CSerial> CreatePort() override;
    // Ports coming and going are told by SerialCommWatch instead of a descriptor.
    int ChangeDescriptor() override { return -1; }
    bool TakeChanges() override { return false; }
    // A port that does not open because another program holds it reads "access denied".
    SerialOpenFailure ExplainOpenFailure(const std::string& path, std::uint32_t code) override;
    // "COM3" opens as "\\.\COM3"; names with anything but letters, digits, '_' and '-' are refused.
    std::string DevicePath(std::string_view portName) const override;
};

} // namespace vantrel::windows_platform
