#pragma once
// The one ICP device the program drives: keeps the "Serial" setting, the list of ports from the
// last scan, and the connected port with its listener and device handler. It runs on the
// controller's thread; the device itself then lives on its port's listener thread.
#include "core/net/IcpInputTranslator.h"
#include "core/platform/SerialDevices.h"
#include "core/serial/IcpDevice.h"
#include "core/serial/SerialHandle.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vantrel {

class IcpConnection {
public:
    struct Dependencies {
        SerialDevices* devices = nullptr;  // none: no ports, never connected
        KeyInjector* keys = nullptr;       // Falcon BMS keystrokes
        std::function<bool()> running;
        std::function<std::int64_t()> currentPlane;
        std::function<DedScreen()> dedScreen;
        std::function<std::optional<BmsDedLine>(int)> bmsLine;
        std::function<bool(std::string_view)> sendToSimulator;
        // Row state: false "N/A" with "...", true "StandBy" with the detail.
        std::function<void(bool standBy, const std::string& detail)> showRow;
        // The chosen port did not open: the port as named, and why.
        std::function<void(const std::string& port, const SerialOpenFailure& why)> openFailed;
        std::function<void(const std::string&)> saveSetting;
    };

    explicit IcpConnection(Dependencies dependencies);
    ~IcpConnection();
    IcpConnection(const IcpConnection&) = delete;
    IcpConnection& operator=(const IcpConnection&) = delete;

    void SetSetting(std::string setting) { setting_ = std::move(setting); }
    const std::string& Setting() const { return setting_; }
    const std::vector<SerialPortEntry>& Ports() const { return ports_; }

    std::size_t ScanPorts();
    // The start-up step: the row, a scan, and a connection when the setting asks for one.
    void StartupStep();
    // Connects as the setting says; nothing when it is "Off" or a port is connected already.
    // A port that does not open is reported through openFailed.
    void Connect();
    void Disconnect();
    // Devices came or went: rescan; a port whose device went away is closed, and the chosen
    // port (or, with "Auto", the Arduino Due) is opened again when it is back.
    void DevicesChanged();
    // The user's pick in the row's menu: "Off", "Auto" or a port's friendly name. Returns true
    // when the start-up step should run again (after "Auto").
    bool Choose(const std::string& setting);

    bool Connected() const { return handle_ != nullptr; }
    // The port that is connected, or empty.
    const std::string& ConnectedDevice() const { return device_; }
    // The listener of the connected port ended by itself (a line error or the device went away).
    bool ListenerEnded() const;

private:
    Dependencies deps_;
    std::string setting_ = "Off";
    std::vector<SerialPortEntry> ports_;
    IcpInputTranslator translator_;
    std::unique_ptr<IcpDevice> icp_;
    SerialHandle handle_ = nullptr;
    std::string device_;
};

} // namespace vantrel
