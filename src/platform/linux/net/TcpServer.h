#pragma once
// The companion-client server: one network thread accepts and reads for every client and writes
// what a sender could not write at once, waiting in epoll on the listening socket, every client
// socket, the wake event that Close signals and the mailbox where senders report messages left
// waiting. Sockets are non-blocking, so no client can hold up another, the senders, or the thread
// itself.
#include "core/platform/Network.h"
#include "platform/linux/net/IBaseSocket.h"
#include "platform/linux/net/ServerConnection.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace vantrel::posix {

class TcpServer final : public IBaseSocket, public ServerSocket {
public:
    TcpServer(SocketOwner& owner, std::uint32_t bindAddress, ClientServerOptions options = {});
    ~TcpServer() override;

    bool Listen(std::uint16_t port);

    // ServerSocket
    bool OpenOnFreePort() override;
    // Stops accepting and reading, lets queued messages (the shutdown notices) reach their clients
    // for at most the options' close flush in all, then reports each connection's end and resets it.
    bool Close(int waitSeconds) override { return IBaseSocket::Close(waitSeconds); }
    bool IsRunning() const override { return GetState() == kRunning; }
    std::uint16_t Port() const override { return GetPort(); }
    std::string LastErrorText() const override { return GetLastErrorText(); }

    // IBaseSocket: data reaches the owner from the network loop, never through here.
    bool OnReceive(const std::shared_ptr<TcpConnection>*, const std::uint8_t*, std::size_t,
                   const SocketAddress*) override {
        return false;
    }

    // Clients served now; safe from any thread.
    std::size_t ClientCount() const { return clientCount_.load(); }

private:
    class Loop;

    SocketOwner& owner_;
    const ClientServerOptions options_;
    std::atomic<std::size_t> clientCount_{0};
};

} // namespace vantrel::posix
