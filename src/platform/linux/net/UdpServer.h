#pragma once
// The simulator's datagram server: one receive loop handing every datagram to the receiver. The
// loop blocks in the receive call itself, so a datagram costs one system call to take; Close
// wakes it by shutting the socket's receive side.
#include "core/platform/Network.h"
#include "platform/linux/net/IBaseSocket.h"

namespace vantrel::posix {

class UdpServer final : public IBaseSocket, public DatagramServer {
public:
    static constexpr std::size_t kReceiveBufferSize = 409620;

    UdpServer(DatagramReceiver& receiver, std::uint32_t bindAddress);
    ~UdpServer() override;

    bool Bind(std::uint16_t port);
    // Set once OpenOnFreePort has bound a port.
    bool IsBound() const { return bound_.load(); }

    // DatagramServer
    bool OpenOnFreePort() override;
    bool Close(int waitSeconds) override { return IBaseSocket::Close(waitSeconds); }
    bool IsRunning() const override { return GetState() == kRunning; }
    std::uint16_t Port() const override { return GetPort(); }
    std::string LastErrorText() const override { return GetLastErrorText(); }
    bool SendTo(const SocketAddress& to, const void* bytes, std::size_t count) override;

    // IBaseSocket
    bool OnReceive(const std::shared_ptr<TcpConnection>* connection, const std::uint8_t* bytes,
                   std::size_t count, const SocketAddress* sender) override;

protected:
    void WakeWorker() override;

private:
    void DatagramLoop();

    DatagramReceiver& receiver_;
    std::atomic<bool> bound_{false};
};

} // namespace vantrel::posix
