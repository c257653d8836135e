#pragma once
#include "core/platform/Network.h"

namespace vantrel::posix {

class LinuxNetworkFactory final : public NetworkFactory {
public:
    using NetworkFactory::CreateTcpServer;
    std::unique_ptr<ServerSocket> CreateTcpServer(SocketOwner& owner, std::uint32_t bindAddress,
                                                  const ClientServerOptions& options) override;
    std::unique_ptr<DatagramServer> CreateUdpServer(DatagramReceiver& receiver,
                                                    std::uint32_t bindAddress) override;
    std::unique_ptr<StreamConnection> ConnectWithTimeout(const std::string& host, std::uint16_t port,
                                                         int timeoutSeconds, std::string* errorText) override;
};

} // namespace vantrel::posix
