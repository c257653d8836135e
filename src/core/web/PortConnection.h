#pragma once
// A connection on the client port as the relay sees it. One port serves two kinds of peer: our
// protocol's clients, whose first bytes are a message tag, and browsers, whose first bytes are an
// HTTP method. Until a connection's first bytes say which it is, what the relay queues for it (a
// link status, the shutdown notice) is held here; it leaves when the connection turns out to
// speak the protocol, and is dropped when it speaks HTTP. On a WebSocket each message leaves as
// one binary WebSocket message, so the relay treats a browser exactly as any other client.
#include "core/platform/Network.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace vantrel {

class PortConnection final : public ClientConnection {
public:
    enum class Kind { Waiting, Protocol, Http, WebSocket };

    // maxHeldBytes bounds what may wait for the first bytes; past it the connection is reset.
    PortConnection(std::shared_ptr<ClientConnection> inner, std::size_t maxHeldBytes);

    // ClientConnection, any thread.
    bool Send(const void* bytes, std::size_t count) override;
    bool Queue(const SharedMessage& message) override;
    bool QueueFrame(std::uint32_t display, const SharedMessage& frame) override;
    bool SetNoDelay(bool on) override { return inner_->SetNoDelay(on); }
    void HardClose() override { inner_->HardClose(); }
    // A connection still waiting for its first bytes is taken for a protocol client that listens
    // first: what was held leaves before the end.
    void CloseWhenSent() override;
    bool IsOpen() const override { return inner_->IsOpen(); }
    SocketAddress PeerAddress() const override { return inner_->PeerAddress(); }
    SocketAddress LocalAddress() const override { return inner_->LocalAddress(); }
    std::uint64_t Key() const override { return inner_->Key(); }

    // Network thread: what the first bytes (or the grace without them) decided. Protocol releases
    // what was held, in order; Http drops it; WebSocket follows Http after an upgrade.
    void Become(Kind kind);
    Kind GetKind() const;
    ClientConnection& Inner() const { return *inner_; }

private:
    struct Held {
        SharedMessage message;
        std::uint32_t display = 0;
    };
    bool PassLocked(std::uint32_t display, const SharedMessage& message);

    const std::shared_ptr<ClientConnection> inner_;
    const std::size_t maxHeldBytes_;
    mutable std::mutex mutex_; // guards the kind and the held messages; lock order: this, then inner's
    Kind kind_ = Kind::Waiting;
    std::vector<Held> held_;
    std::size_t heldBytes_ = 0;
};

// The WebSocket form of one message: a single unmasked binary frame.
SharedMessage WebSocketBinaryMessage(std::span<const std::uint8_t> message);

} // namespace vantrel
