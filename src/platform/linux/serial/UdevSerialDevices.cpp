/*
 * Lists serial ports, watches for them coming and going, creates the port object and explains why
 * a port would not open. ScanPorts gathers ttyACM and ttyUSB nodes from /dev plus the targets of
 * the /dev/serial/by-id links, names each port by its by-id link where it has one, and adds the
 * USB product name and ids from libudev. A caller polls ChangeDescriptor and then calls
 * TakeChanges to learn whether a tty was added or removed. The udev context and monitor are made
 * in the constructor and released in the destructor. Either may be null, and each method then does
 * without it.
 */
#include "platform/linux/serial/UdevSerialDevices.h"

#include "platform/linux/serial/TermiosSerial.h"

#include <algorithm>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <grp.h>
#include <libudev.h>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/platform/SerialCodes.h"

namespace vantrel {
namespace {

// Only the plain /dev scan uses this test; a by-id link adds its target whatever its name.
bool IsSerialNode(const std::string& node) {
    return node.starts_with("/dev/ttyACM") || node.starts_with("/dev/ttyUSB");
}

// The product string of the USB device the tty hangs off; empty when there is none.
std::string UsbProduct(udev_device* device) {
    // The order of sources is the USB product attribute, then the hardware database model, then
    // ID_MODEL with underscores as spaces ("USB_Serial" becomes "USB Serial").
    udev_device* usb = udev_device_get_parent_with_subsystem_devtype(device, "usb", "usb_device");
    if (usb != nullptr) {
        if (const char* product = udev_device_get_sysattr_value(usb, "product")) return product;
    }
    if (const char* model = udev_device_get_property_value(device, "ID_MODEL_FROM_DATABASE")) return model;
    if (const char* model = udev_device_get_property_value(device, "ID_MODEL")) {
        std::string s = model;
        std::replace(s.begin(), s.end(), '_', ' ');
        return s;
    }
    return {};
}

// The USB ids of the device the tty hangs off, as four hex digits each.
void ReadUsbIds(udev_device* device, SerialPortEntry& entry) {
    udev_device* usb = udev_device_get_parent_with_subsystem_devtype(device, "usb", "usb_device");
    if (usb == nullptr) return;
    const char* vendor = udev_device_get_sysattr_value(usb, "idVendor");
    const char* product = udev_device_get_sysattr_value(usb, "idProduct");
    if (vendor == nullptr || product == nullptr) return;
    // Base 16: "2341" gives 0x2341 (9025); a string with no hex digits gives 0.
    entry.usbVendor = static_cast<std::uint16_t>(std::strtoul(vendor, nullptr, 16));
    entry.usbProduct = static_cast<std::uint16_t>(std::strtoul(product, nullptr, 16));
}

} // namespace

// Without a udev context, ScanPorts still lists nodes, only with no product names or ids, and
// ChangeDescriptor returns -1.
UdevSerialDevices::UdevSerialDevices() : udev_(udev_new()) {
    if (udev_ == nullptr) return;
    monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
    if (monitor_ != nullptr) {
        udev_monitor_filter_add_match_subsystem_devtype(monitor_, "tty", nullptr);
        // A monitor that cannot receive is dropped, so TakeChanges reports no change.
        if (udev_monitor_enable_receiving(monitor_) < 0) {
            udev_monitor_unref(monitor_);
            monitor_ = nullptr;
        }
    }
}

UdevSerialDevices::~UdevSerialDevices() {
    if (monitor_ != nullptr) udev_monitor_unref(monitor_);
    if (udev_ != nullptr) udev_unref(udev_);
}

std::vector<SerialPortEntry> UdevSerialDevices::ScanPorts() {
    // The set sorts the nodes and drops duplicates, so a node found by both scans is listed once.
    std::set<std::string> nodes;
    std::map<std::string, std::string> stableNames; // node -> its by-id link
    std::error_code ec;
    // With an error code the iterator gives an empty range instead of throwing, for example when
    // /dev/serial/by-id does not exist because no USB serial device is present.
    for (const auto& e : std::filesystem::directory_iterator("/dev", ec)) {
        std::string path = e.path().string();
        if (IsSerialNode(path)) nodes.insert(path);
    }
    for (const auto& e : std::filesystem::directory_iterator("/dev/serial/by-id", ec)) {
        // This turns a relative link target such as ../../ttyUSB0 into /dev/ttyUSB0; a link that
        // cannot be resolved is skipped.
        std::filesystem::path target = std::filesystem::canonical(e.path(), ec);
        if (ec || !target.string().starts_with("/dev/")) continue;
        nodes.insert(target.string());
        stableNames.emplace(target.string(), e.path().string());
    }

    std::vector<SerialPortEntry> ports;
    for (const std::string& node : nodes) {
        SerialPortEntry entry;
        auto stable = stableNames.find(node);
        // substr(5) strips "/dev/", so /dev/ttyUSB0 becomes ttyUSB0.
        entry.portName = stable != stableNames.end() ? stable->second : node.substr(5); // below /dev/
        entry.portNumber = SerialPortNumber(entry.portName);
        std::string product;
        if (udev_ != nullptr) {
            std::string sysname = std::filesystem::path(node).filename().string();
            if (udev_device* d = udev_device_new_from_subsystem_sysname(udev_, "tty", sysname.c_str())) {
                product = UsbProduct(d);
                ReadUsbIds(d, entry);
                udev_device_unref(d);
            }
        }
        entry.friendlyName = SerialFriendlyName(product, entry.portName);
        ports.push_back(std::move(entry));
    }
    return ports;
}

std::unique_ptr<CSerial> UdevSerialDevices::CreatePort() { return std::make_unique<TermiosSerial>(); }

int UdevSerialDevices::ChangeDescriptor() { return monitor_ ? udev_monitor_get_fd(monitor_) : -1; }

bool UdevSerialDevices::TakeChanges() {
    if (monitor_ == nullptr) return false;
    bool changed = false;
    // Reads queued events until libudev returns none; only add and remove count, so "change"
    // events leave the result false.
    while (udev_device* d = udev_monitor_receive_device(monitor_)) {
        const char* action = udev_device_get_action(d);
        if (action != nullptr && (std::string(action) == "add" || std::string(action) == "remove")) changed = true;
        udev_device_unref(d);
    }
    return changed;
}

SerialOpenFailure UdevSerialDevices::ExplainOpenFailure(const std::string& path, std::uint32_t code) {
    SerialOpenFailure failure;
    struct stat node{};
    if (::stat(path.c_str(), &node) != 0) {
        failure.kind = errno == ENOENT || errno == ENODEV || errno == ENXIO ? SerialOpenFailure::Kind::NotFound
                                                                             : SerialOpenFailure::Kind::Other;
        failure.detail = std::strerror(errno);
        return failure;
    }
    // Only a permission error counts here. The group that owns the node is reported so that the
    // user can be told which group to join; if the name does not fit in the buffer, the group
    // stays empty.
    if (::access(path.c_str(), R_OK | W_OK) != 0 && (errno == EACCES || errno == EPERM)) {
        failure.kind = SerialOpenFailure::Kind::NoPermission;
        std::vector<char> buffer(16384);
        group entry{};
        group* found = nullptr;
        if (::getgrgid_r(node.st_gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
            failure.group = found->gr_name;
        return failure;
    }
    // May be opened, yet was refused: another program holds it (ports are opened exclusively).
    if (code == serial::kAccessDenied) {
        failure.kind = SerialOpenFailure::Kind::Busy;
        return failure;
    }
    if (code == serial::kNotFound) {
        failure.kind = SerialOpenFailure::Kind::NotFound;
        return failure;
    }
    // Open reports kInvalidParameter when the device's attributes cannot be read because it is not
    // a terminal (ENOTTY), and also for EINVAL.
    failure.detail = code == serial::kInvalidParameter ? "not a terminal" : "error " + std::to_string(code);
    return failure;
}

} // namespace vantrel
