#pragma once
#include "core/platform/Network.h"
#include "platform/windows/net/SocketSupport.h"
#include "platform/windows/net/WorkerThread.h"

#include <atomic>
#include <mutex>
#include <shared_mutex>

namespace vantrel::windows_platform {

// The simulator link's UDP server: one thread waits in WSAPoll on the socket and on the wake
// socket that Close signals, and hands each datagram to the receiver.
class WinsockUdpServer final : public DatagramServer {
public:
    WinsockUdpServer(DatagramReceiver& receiver, std::uint32_t bindAddress);
    ~WinsockUdpServer() override;

    bool OpenOnFreePort() override;
    bool Close(int waitSeconds) override;
    bool IsRunning() const override { return running_.load(); }
    std::uint16_t Port() const override { return port_.load(); }
    std::string LastErrorText() const override;
    bool SendTo(const SocketAddress& to, const void* bytes, std::size_t count) override;

private:
    bool Bind(std::uint16_t port);
    void Loop(SOCKET s);
    void StoreError(const std::string& text);
    void CloseSocket();

    DatagramReceiver& receiver_;
    const std::uint32_t bindAddress_;
    std::atomic<bool> running_{false};
    std::atomic<bool> stopping_{false};
    std::atomic<std::uint16_t> port_{kFirstServerPort};
    WakeSocket wake_;
    mutable std::shared_mutex socketMutex_;
    SOCKET socket_ = INVALID_SOCKET;
    mutable std::mutex errorMutex_;
    std::string lastError_;
    WorkerThread worker_;
};

} // namespace vantrel::windows_platform
