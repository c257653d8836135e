#pragma once
// The companion-client server: an accept loop plus one thread per connection, each reporting to
// the owner. Close (and destruction) ends and joins every connection thread; each client then
// sees a reset.
#include "core/platform/Network.h"
#include "platform/linux/net/IBaseSocket.h"

namespace vantrel::posix {

class TcpServer final : public IBaseSocket, public ServerSocket {
public:
    // Bytes one read can take: a whole burst of client messages.
    static constexpr std::size_t kReceiveBufferSize = 409620;
    // A send to a client that does not read gives up after this long instead of blocking the
    // sender for good.
    static constexpr int kSendTimeoutSeconds = 2;

    TcpServer(SocketOwner& owner, std::uint32_t bindAddress);
    ~TcpServer() override;

    bool Listen(std::uint16_t port);

    // ServerSocket
    bool OpenOnFreePort() override;
    bool Close(int waitSeconds) override { return IBaseSocket::Close(waitSeconds); }
    bool IsRunning() const override { return GetState() == kRunning; }
    std::uint16_t Port() const override { return GetPort(); }
    std::string LastErrorText() const override { return GetLastErrorText(); }

    // IBaseSocket
    bool OnAccept(const std::shared_ptr<TcpConnection>& client) override;
    bool OnReceive(const std::shared_ptr<TcpConnection>* connection, const std::uint8_t* bytes,
                   std::size_t count, const SocketAddress* sender) override;
    void OnDisconnect(const std::shared_ptr<TcpConnection>& client) override;

private:
    void AcceptLoop();
    void ConnectionLoop(const std::shared_ptr<TcpConnection>& client);

    SocketOwner& owner_;
};

} // namespace vantrel::posix
