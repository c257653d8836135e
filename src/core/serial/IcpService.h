#pragma once
#include "core/app/Service.h"

namespace vantrel {

class IcpConnection;

// The serial ICP device at step 10: row 9 shows "N/A" / "..." until a port is chosen; then the
// connection follows the `Serial` setting ("Off", "Auto" or a port). Without a connection (no
// serial support on this machine) the row stays at "N/A".
class IcpService final : public Service {
public:
    explicit IcpService(IcpConnection* connection = nullptr) : connection_(connection) {}
    std::string_view Name() const override { return "icp"; }
    int Step() const override;
    void Start(ServiceHost& host) override;
    int TeardownOrder() const override { return teardown_order::kSerial; }
    void Stop(ServiceHost& host) override;

private:
    IcpConnection* connection_;
};

}  // namespace vantrel
