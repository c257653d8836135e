#pragma once
#include <memory>
#include <string>

#include "core/contract/Service.h"
#include "core/serial/IcpConnection.h"

namespace vantrel {

class FalconMirror;
class KeyInjector;
class RelayService;
class SerialDevices;

class ServiceHost;

// Row 9's words for a port that did not open, in the host's language.
std::string OpenFailureText(const ServiceHost& host, const std::string& port, const SerialOpenFailure& why);

// The serial ICP device at step 10: row 9 shows "N/A" / "..." until a port is chosen; then the
// connection follows the `Serial` setting ("Off", "Auto" or a port). The device shows the DED of
// the simulator link's page or, for Falcon BMS, of the mirror, and its keys go to the script
// or are typed. Without serial devices on this machine no port is ever found.
class IcpService final : public Service {
public:
    IcpService(SerialDevices* devices, KeyInjector* keys, RelayService& relay, const FalconMirror& mirror,
               ServiceHost& host);
    ~IcpService() override;

    std::string_view Name() const override { return "icp"; }
    int Step() const override;
    void Start(ServiceHost& host) override;
    int TeardownOrder() const override { return teardown_order::kSerial; }
    void Stop(ServiceHost& host) override;

    // Controller thread: the ports of the last scan, the user's pick, devices coming and going.
    IcpConnection& Connection() { return *connection_; }

private:
    std::unique_ptr<IcpConnection> connection_;
    std::string lastFailure_;
};

}  // namespace vantrel
