#pragma once
// The companion-client server: one network thread accepts and reads for every client and writes
// what a sender could not write at once, waiting in WSAPoll on the listening socket, every client
// socket and the wake socket that Close and the connections' mailbox signal. Sockets are
// non-blocking, so no client can hold up another, the senders, or the thread itself.
#include "core/platform/Network.h"
#include "platform/windows/net/SocketSupport.h"
#include "platform/windows/net/WorkerThread.h"

#include <atomic>
#include <mutex>

namespace vantrel {
class SocketOwner;
}

namespace vantrel::windows_platform {

class WinsockTcpServer final : public ServerSocket {
public:
    WinsockTcpServer(SocketOwner& owner, std::uint32_t bindAddress, ClientServerOptions options = {});
    ~WinsockTcpServer() override;

    bool OpenOnFreePort() override;
    // Stops accepting and reading, lets queued messages reach their clients for at most the
    // options' close flush, then reports each connection's end and closes it.
    bool Close(int waitSeconds) override;
    bool IsRunning() const override { return running_.load(); }
    std::uint16_t Port() const override { return port_.load(); }
    std::string LastErrorText() const override;

private:
    class Loop;
    bool Listen(std::uint16_t port);
    void StoreError(const std::string& text);

    SocketOwner& owner_;
    const std::uint32_t bindAddress_;
    const ClientServerOptions options_;
    std::atomic<bool> running_{false};
    std::atomic<bool> stopping_{false};
    std::atomic<std::uint16_t> port_{kFirstServerPort};
    WakeSocket wake_;
    mutable std::mutex errorMutex_;
    std::string lastError_;
    WorkerThread worker_;
};

} // namespace vantrel::windows_platform
