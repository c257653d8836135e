#include "platform/linux/net/LinuxNetworkFactory.h"

#include "platform/linux/net/ConnectWithTimeout.h"
#include "platform/linux/net/TcpServer.h"
#include "platform/linux/net/UdpServer.h"

namespace vantrel::posix {

std::unique_ptr<ServerSocket> LinuxNetworkFactory::CreateTcpServer(SocketOwner& owner,
                                                                   std::uint32_t bindAddress,
                                                                   const ClientServerOptions& options) {
    return std::make_unique<TcpServer>(owner, bindAddress, options);
}

std::unique_ptr<DatagramServer> LinuxNetworkFactory::CreateUdpServer(DatagramReceiver& receiver,
                                                                     std::uint32_t bindAddress) {
    return std::make_unique<UdpServer>(receiver, bindAddress);
}

std::unique_ptr<StreamConnection> LinuxNetworkFactory::ConnectWithTimeout(const std::string& host,
                                                                          std::uint16_t port,
                                                                          int timeoutSeconds,
                                                                          std::string* errorText) {
    return posix::ConnectWithTimeout(host, port, timeoutSeconds, errorText);
}

} // namespace vantrel::posix
