/*
 * Lists the serial ports: names come from the SERIALCOMM registry map, sorted and without
 * duplicates, and are matched by port name to the descriptions and USB vendor and product ids that
 * SetupAPI reports for present devices of the Ports class. Entries are ordered by port number,
 * then by name. The file also creates the COM port object, reports access denied as a busy port,
 * and turns plain port names into device paths.
 */
#include "platform/windows/serial/SerialCommDevices.h"

#include "core/platform/SerialCodes.h"
#include "platform/windows/RegistryKey.h"
#include "platform/windows/WideText.h"
#include "platform/windows/serial/CommPortSerial.h"

#include <algorithm>
#include <cwctype>
#include <map>

#include <setupapi.h>

namespace vantrel::windows_platform {
namespace {

// The Ports (COM & LPT) device class.
constexpr GUID kPortsClass = {0x4d36e978, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};

// Reads the four hex digits right after the first occurrence of key: with key "VID_",
// "VID_12AB&PID_0034" gives 0x12AB. Fewer than four characters left, or a character that is not a
// hex digit, gives nullopt; four digits always fit in 16 bits.
std::optional<std::uint16_t> HexField(std::wstring_view id, std::wstring_view key) {
    const std::size_t at = id.find(key);
    if (at == std::wstring_view::npos || at + key.size() + 4 > id.size()) return std::nullopt;
    std::uint16_t value = 0;
    for (std::size_t i = at + key.size(); i < at + key.size() + 4; ++i) {
        const wchar_t c = static_cast<wchar_t>(std::towupper(id[i]));
        int digit = c >= L'0' && c <= L'9' ? c - L'0' : c >= L'A' && c <= L'F' ? c - L'A' + 10 : -1;
        if (digit < 0) return std::nullopt;
        value = static_cast<std::uint16_t>(value * 16 + digit);
    }
    return value;
}

struct PortDevice {
    std::string product;
    std::uint16_t vendor = 0;
    std::uint16_t productId = 0;
};

// The size passed leaves the buffer's last character zero, so the text stays terminated even when
// it is cut short; any failure gives an empty string. For a list property such as
// SPDRP_HARDWAREID, the conversion to wstring stops at the first null, so only the first entry
// comes back.
std::wstring DeviceText(HDEVINFO set, SP_DEVINFO_DATA& device, DWORD property) {
    wchar_t buffer[1024] = {};
    if (!::SetupDiGetDeviceRegistryPropertyW(set, &device, property, nullptr, reinterpret_cast<BYTE*>(buffer),
                                             sizeof buffer - sizeof(wchar_t), nullptr))
        return {};
    return buffer;
}

// The present ports SetupAPI knows, by port name.
std::map<std::string, PortDevice> PortDevices() {
    std::map<std::string, PortDevice> out;
    // DIGCF_PRESENT limits the set to devices that are present now.
    HDEVINFO set = ::SetupDiGetClassDevsW(&kPortsClass, nullptr, nullptr, DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE) return out;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    for (DWORD i = 0; ::SetupDiEnumDeviceInfo(set, i, &device); ++i) {
        HKEY key = ::SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
        // A device without a device registry key is skipped.
        if (key == INVALID_HANDLE_VALUE) continue;
        wchar_t name[64] = {};
        // The size leaves room for a terminator, and the buffer starts zeroed, so the name is
        // terminated even when the stored value has none.
        DWORD size = sizeof name - sizeof(wchar_t);
        DWORD type = 0;
        const bool named = ::RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(name), &size) ==
                               ERROR_SUCCESS && type == REG_SZ;
        ::RegCloseKey(key);
        if (!named || name[0] == L'\0') continue;
        PortDevice port;
        port.product = Narrow(DeviceText(set, device, SPDRP_DEVICEDESC));
        // The hardware ids are a list; the first names the device most exactly.
        if (auto ids = UsbIdFromHardwareId(DeviceText(set, device, SPDRP_HARDWAREID))) {
            port.vendor = ids->vendor;
            port.productId = ids->product;
        }
        // If two devices report the same port name, the later one replaces the earlier.
        out[Narrow(name)] = port;
    }
    ::SetupDiDestroyDeviceInfoList(set);
    return out;
}

} // namespace

// The id is uppercased first, so "usb\vid_12ab&pid_0034" is accepted. It must begin with "USB\"
// and must contain both fields; "USB\VID_12AB&PID_0034&REV_0100" gives {0x12AB, 0x0034}.
std::optional<UsbId> UsbIdFromHardwareId(std::wstring_view hardwareId) {
    std::wstring upper(hardwareId);
    for (wchar_t& c : upper) c = static_cast<wchar_t>(std::towupper(c));
    if (upper.rfind(L"USB\\", 0) != 0) return std::nullopt;
    const auto vendor = HexField(upper, L"VID_");
    const auto product = HexField(upper, L"PID_");
    if (!vendor || !product) return std::nullopt;
    return UsbId{*vendor, *product};
}

std::vector<std::string> SerialCommPortNames() {
    std::vector<std::string> names;
    const RegistryKey key = RegistryKey::Open(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM");
    // Port names are the data of the values, not the value names; an empty or unreadable value is
    // skipped.
    for (const auto& value : key.ValueNames()) {
        const auto text = key.ReadText(value);
        if (text && !text->empty()) names.push_back(Narrow(*text));
    }
    // unique only removes neighbouring duplicates, so the sort has to come first.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

std::vector<SerialPortEntry> SerialCommDevices::ScanPorts() {
    const auto devices = PortDevices();
    std::vector<SerialPortEntry> ports;
    for (const auto& name : SerialCommPortNames()) {
        SerialPortEntry entry;
        entry.portName = name;
        entry.portNumber = SerialPortNumber(name);
        const auto device = devices.find(name);
        // A port that SetupAPI did not report gets an empty product text here and keeps the
        // default USB ids.
        entry.friendlyName = SerialFriendlyName(device != devices.end() ? device->second.product : "", name);
        if (device != devices.end()) {
            entry.usbVendor = device->second.vendor;
            entry.usbProduct = device->second.productId;
        }
        ports.push_back(std::move(entry));
    }
    std::sort(ports.begin(), ports.end(), [](const SerialPortEntry& a, const SerialPortEntry& b) {
        // Equal port numbers fall back to the name, so the order is fixed for any set of names.
        return a.portNumber != b.portNumber ? a.portNumber < b.portNumber : a.portName < b.portName;
    });
    return ports;
}

std::unique_ptr<CSerial> SerialCommDevices::CreatePort() { return std::make_unique<CommPortSerial>(); }

SerialOpenFailure SerialCommDevices::ExplainOpenFailure(const std::string& path, std::uint32_t code) {
    SerialOpenFailure failure = SerialDevices::ExplainOpenFailure(path, code);
    // Windows has no device permissions for COM ports; access is denied while another holds one.
    if (code == serial::kAccessDenied) failure.kind = SerialOpenFailure::Kind::Busy;
    return failure;
}

// An optional "\\.\" prefix is stripped and then added back, so "COM3" and "\\.\COM3" both give
// "\\.\COM3". An empty name, one longer than 64 characters, or one with any character other than a
// letter, digit, '_' or '-' gives an empty string.
std::string SerialCommDevices::DevicePath(std::string_view portName) const {
    std::string_view name = portName;
    if (name.rfind("\\\\.\\", 0) == 0) name.remove_prefix(4);
    if (name.empty() || name.size() > 64) return {};
    for (char c : name) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!plain) return {};
    }
    return "\\\\.\\" + std::string(name);
}

} // namespace vantrel::windows_platform
