#pragma once
// One TCP connection. Readers (the server's connection thread, or a caller of Receive) hold a
// read reference; while one is held, HardClose only shuts the read side to wake them and the
// last reader releases the descriptor. So the descriptor is never closed under a thread that
// is using it, and a handle kept in a table never touches a reused descriptor.
#include "core/platform/Network.h"

#include <mutex>

namespace vantrel::posix {

class TcpConnection final : public StreamConnection {
public:
    // Takes ownership of fd. With heldByReader the caller holds one read reference from the
    // start (a server's connection thread) and gives it back with ReleaseReader.
    TcpConnection(int fd, const SocketAddress& peer, bool heldByReader);
    ~TcpConnection() override;

    bool Send(const void* bytes, std::size_t count) override;
    bool SetNoDelay(bool on) override;
    void HardClose() override;
    bool IsOpen() const override;
    SocketAddress PeerAddress() const override { return peer_; }
    std::uint64_t Key() const override { return key_; }
    long Receive(void* buffer, std::size_t capacity, int timeoutMs) override;

    // For the thread that holds the read reference: the descriptor to read from.
    int ReaderDescriptor() const { return fd_; }
    void ReleaseReader();

private:
    void CloseLocked();

    mutable std::mutex mutex_;
    int fd_;
    bool closed_ = false;
    int readers_ = 0;
    SocketAddress peer_;
    std::uint64_t key_;
};

} // namespace vantrel::posix
