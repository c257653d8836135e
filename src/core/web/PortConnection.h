#pragma once
// A connection on the client port as the relay sees it. One port serves two kinds of peer: our
// protocol's clients, whose first bytes are a message tag, and browsers, whose first bytes are an
// HTTP method. A connection becomes a client of the relay only once its first bytes are the
// protocol's (a client speaks first: it says what it wants), or after a WebSocket upgrade; before
// that, and on a plain HTTP connection, nothing the relay sends can reach it. On a WebSocket each
// message leaves as one binary WebSocket message, so the relay treats a browser exactly as any
// other client.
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

    explicit PortConnection(std::shared_ptr<ClientConnection> inner);

    // ClientConnection, any thread.
    bool Send(const void* bytes, std::size_t count) override;
    bool Queue(const SharedMessage& message) override;
    bool QueueFrame(std::uint32_t display, const SharedMessage& frame) override;
    bool SetNoDelay(bool on) override { return inner_->SetNoDelay(on); }
    void HardClose() override { inner_->HardClose(); }
    void CloseWhenSent() override { inner_->CloseWhenSent(); }
    bool IsOpen() const override { return inner_->IsOpen(); }
    SocketAddress PeerAddress() const override { return inner_->PeerAddress(); }
    SocketAddress LocalAddress() const override { return inner_->LocalAddress(); }
    std::uint64_t Key() const override { return inner_->Key(); }

    // Network thread: what the first bytes decided; WebSocket follows Http after an upgrade.
    void Become(Kind kind);
    Kind GetKind() const;
    ClientConnection& Inner() const { return *inner_; }

private:
    const std::shared_ptr<ClientConnection> inner_;
    mutable std::mutex mutex_; // guards the kind; lock order: this, then inner's
    Kind kind_ = Kind::Waiting;
};

// The WebSocket form of one message: a single unmasked binary frame.
SharedMessage WebSocketBinaryMessage(std::span<const std::uint8_t> message);

} // namespace vantrel
