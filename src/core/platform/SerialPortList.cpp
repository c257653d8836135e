/*
 * Turns port scans and the Serial setting into names. Friendly names are built from a product, and
 * port numbers are read from trailing digits. It also picks the ICP board for the automatic
 * choice, takes the port out of a setting, and gives the device file a port name may open.
 */
#include "core/platform/SerialPortList.h"
#include "core/base/Text.h"


#include "core/platform/IcpBoardIds.h"

namespace vantrel {
namespace {

} // namespace

std::string SerialFriendlyName(std::string_view product, std::string_view portName) {
    std::string_view p = Trim(product);
    std::string name = p.empty() ? std::string("Communications Port") : std::string(p);
    return name + " (" + std::string(portName) + ")";
}

int SerialPortNumber(std::string_view portName) {
    std::size_t end = portName.size();
    std::size_t start = end;
    while (start > 0 && std::isdigit(static_cast<unsigned char>(portName[start - 1]))) --start;
    int n = 0;
    // At most nine digits are read, so n stays within int.
    for (std::size_t i = start; i < end && i < start + 9; ++i) n = n * 10 + (portName[i] - '0');
    return n;
}

std::optional<SerialPortEntry> FindArduinoDuePort(const std::vector<SerialPortEntry>& ports) {
    for (const SerialPortEntry& e : ports) {
        if (IsIcpBoardUsbId(e.usbVendor, e.usbProduct)) return e;
        std::size_t open = e.friendlyName.rfind('(');
        // With no parenthesis, or one at index 0, there is no product text to compare.
        if (open == std::string::npos || open == 0) continue;
        if (EqualsIgnoringAsciiCase(Trim(std::string_view(e.friendlyName).substr(0, open)), "Arduino Due")) return e;
    }
    return std::nullopt;
}

std::string PortNameFromSetting(std::string_view setting) {
    std::string_view s = Trim(setting);
    if (s == kSerialOff || s == kSerialAuto) return {};
    std::size_t open = s.rfind('(');
    if (open != std::string_view::npos) {
        std::size_t close = s.find(')', open);
        // An unclosed parenthesis keeps everything after it as the port.
        s = s.substr(open + 1, close == std::string_view::npos ? std::string_view::npos : close - open - 1);
    }
    std::string out;
    // Drops stray parentheses, e.g. the setting "ttyS0)" has no "(" and comes out as "ttyS0".
    for (char c : s)
        if (c != '(' && c != ')') out.push_back(c);
    return std::string(Trim(out));
}

std::string SerialDevicePath(std::string_view portName) {
    // Any ".." is refused, so a name cannot climb out of /dev.
    if (portName.empty() || portName.find("..") != std::string_view::npos) return {};
    if (portName.front() == '/') return portName.starts_with("/dev/") ? std::string(portName) : std::string{};
    // A relative name with a slash such as "pts/3" is refused; subfolders of /dev are reachable
    // only by absolute path.
    if (portName.find('/') != std::string_view::npos) return {};
    return "/dev/" + std::string(portName);
}

} // namespace vantrel
