#include "core/serial/IcpConnection.h"

#include "core/platform/SerialCodes.h"

namespace vantrel {
namespace {

constexpr std::uint32_t kIcpBaudRate = 128000;
// Received bytes, modem lines, breaks, errors and ring.
constexpr std::uint32_t kIcpEventMask = 0x1F9;

} // namespace

IcpConnection::IcpConnection(Dependencies dependencies)
    : deps_(std::move(dependencies)), translator_(deps_.keys) {}

IcpConnection::~IcpConnection() { Disconnect(); }

std::size_t IcpConnection::ScanPorts() {
    ports_ = deps_.devices ? deps_.devices->ScanPorts() : std::vector<SerialPortEntry>{};
    return ports_.size();
}

void IcpConnection::StartupStep() {
    if (deps_.showRow) deps_.showRow(false, "...");
    ScanPorts();
    if (setting_ == kSerialOff) return;
    if (setting_ == kSerialAuto) {
        if (auto due = FindArduinoDuePort(ports_)) {
            if (deps_.showRow) deps_.showRow(true, due->friendlyName);
            Connect();
        }
        return;
    }
    // A named port is tried even when no scan lists it (a pseudo-terminal, a port udev does not
    // report); the row says StandBy as for any chosen port.
    if (deps_.showRow) deps_.showRow(true, setting_);
    Connect();
}

void IcpConnection::Connect() {
    if (setting_ == kSerialOff || handle_ != nullptr || deps_.devices == nullptr) return;
    std::string port;
    if (setting_ == kSerialAuto) {
        if (auto due = FindArduinoDuePort(ports_)) port = due->portName;
    } else {
        port = PortNameFromSetting(setting_);
    }
    if (port.empty()) return; // "Auto" without a board: nothing to name
    auto failed = [&](SerialOpenFailure why) {
        if (deps_.openFailed) deps_.openFailed(port, why);
    };
    std::string path = deps_.devices->DevicePath(port);
    if (path.empty()) {
        failed({SerialOpenFailure::Kind::InvalidName, {}, {}});
        return;
    }

    SerialHandle handle = SerialCreate(deps_.devices->CreatePort());
    if (!IsValidSerialHandle(handle)) {
        failed({SerialOpenFailure::Kind::Other, {}, "no serial port object"});
        return;
    }
    IcpDevice::Dependencies d;
    d.windowExists = deps_.running;
    d.currentPlane = deps_.currentPlane;
    d.dedScreen = deps_.dedScreen;
    d.bmsLine = deps_.bmsLine;
    d.sendToSimulator = deps_.sendToSimulator;
    d.translator = &translator_;
    d.write = [handle](const std::uint8_t* data, std::size_t length) {
        std::size_t written = 0;
        return SerialWrite(handle, data, length, &written) == serial::kOk && written == length;
    };
    auto device = std::make_unique<IcpDevice>(std::move(d));
    IcpDevice* raw = device.get();

    if (const std::uint32_t code = SerialOpen(handle, path); code != serial::kOk) {
        SerialDestroy(handle);
        failed(deps_.devices->ExplainOpenFailure(path, code));
        return;
    }
    bool ok = SerialConfigure(handle, kIcpBaudRate, 8, 0, 0) == serial::kOk &&
              SerialSetHandshake(handle, 1) == serial::kOk && SerialSetHandshake(handle, 1) == serial::kOk &&
              SerialSetEventMask(handle, kIcpEventMask) == serial::kOk && SerialSetReadMode(handle, 0) == serial::kOk;
    // The handler is in place before the listener starts, so the device's first messages (a key
    // release among them) are not read and dropped.
    ok = ok && SerialSetHandler(handle, [raw](std::uint32_t event, const std::uint8_t* data, std::size_t length) {
             return raw->HandleIcpEvent(event, data, length);
         }) == serial::kOk;
    ok = ok && SerialStartListener(handle) == serial::kOk;
    if (!ok) {
        SerialDestroy(handle);
        failed({SerialOpenFailure::Kind::Other, {}, "not a serial port that takes the ICP's settings"});
        return;
    }
    handle_ = handle;
    icp_ = std::move(device);
    device_ = path;
}

void IcpConnection::Disconnect() {
    if (handle_ == nullptr) return;
    SerialStopListener(handle_);
    SerialDestroy(handle_);
    handle_ = nullptr;
    icp_.reset();
    device_.clear();
}

void IcpConnection::DevicesChanged() {
    ScanPorts();
    // A device that went away ended its port's listener; its handle goes, so that the port can
    // open again when the device is back.
    if (ListenerEnded()) Disconnect();
    if (setting_ == kSerialOff) return;
    if (setting_ != kSerialAuto) {
        if (handle_ != nullptr) return;
        Connect();
        if (handle_ != nullptr && deps_.showRow) deps_.showRow(true, setting_);
        return;
    }
    if (auto due = FindArduinoDuePort(ports_)) {
        if (deps_.showRow) deps_.showRow(true, due->friendlyName);
        Connect();
    } else {
        if (deps_.showRow) deps_.showRow(false, "...");
        Disconnect();
    }
}

bool IcpConnection::Choose(const std::string& setting) {
    Disconnect();
    setting_ = setting;
    if (deps_.saveSetting) deps_.saveSetting(setting_);
    if (setting_ == kSerialOff) return false;
    if (setting_ == kSerialAuto) return true;
    if (deps_.showRow) deps_.showRow(true, setting_);
    Connect();
    return false;
}

bool IcpConnection::ListenerEnded() const { return handle_ != nullptr && !handle_->ListenerRunning(); }

} // namespace vantrel
