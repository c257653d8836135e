/*
 * Gives the platform-neutral NetworkFactory its Winsock versions of the TCP server, UDP server and
 * timed outgoing connect. A WinsockSession member lives as long as the factory.
 */
#pragma once
#include "core/platform/Network.h"
#include "platform/windows/WinsockSession.h"

namespace vantrel::windows_platform {

// Winsock's servers and outgoing connections.
class WinsockNetworkFactory : public NetworkFactory {
public:
    std::unique_ptr<ServerSocket> CreateTcpServer(SocketOwner& owner, std::uint32_t bindAddress,
                                                  const ClientServerOptions& options) override;
    std::unique_ptr<DatagramServer> CreateUdpServer(DatagramReceiver& receiver, std::uint32_t bindAddress) override;
    std::unique_ptr<StreamConnection> ConnectWithTimeout(const std::string& host, std::uint16_t port,
                                                         int timeoutSeconds, std::string* errorText = nullptr) override;
    using NetworkFactory::CreateTcpServer;

private:
    WinsockSession winsock_;
};

} // namespace vantrel::windows_platform
