/*
 * Lets the relay send to every connection on the client port alike while that connection's kind is
 * still being settled. Until the connection is marked Protocol or WebSocket, queued messages are
 * refused. As Protocol they pass straight to the inner connection. As WebSocket each one is first
 * built by wslay into one binary frame. The kind is kept under a mutex, because the network thread
 * sets it and any sending thread reads it.
 */
#include "core/web/PortConnection.h"

#include <wslay/wslay.h>

namespace vantrel {
namespace {

// wslay's send callback appends the frame bytes to the vector given as user data and reports all
// of them taken, so wslay never sees a partial write.
ssize_t AppendFrameBytes(const std::uint8_t* data, std::size_t length, int, void* userData) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(userData);
    out->insert(out->end(), data, data + length);
    return static_cast<ssize_t>(length);
}

} // namespace

SharedMessage WebSocketBinaryMessage(std::span<const std::uint8_t> message) {
    auto out = std::make_shared<std::vector<std::uint8_t>>();
    // An unmasked frame header adds at most 10 bytes: 2, plus 8 for the longest length field.
    out->reserve(message.size() + 10);
    const wslay_frame_callbacks callbacks{AppendFrameBytes, nullptr, nullptr};
    wslay_frame_context_ptr context = nullptr;
    if (wslay_frame_context_init(&context, &callbacks, out.get()) != 0) return nullptr;
    wslay_frame_iocb frame{};
    frame.fin = 1;
    frame.opcode = WSLAY_BINARY_FRAME;
    frame.payload_length = message.size();
    frame.data = message.data();
    frame.data_length = message.size();
    // The callback takes every byte, so each call sends what is left; the loop is only the API's.
    while (frame.data_length > 0) {
        const ssize_t sent = wslay_frame_send(context, &frame);
        // A failed send returns nullptr, which QueueFrame turns into a refused message.
        if (sent <= 0) {
            out.reset();
            break;
        }
        frame.data += sent;
        frame.data_length -= static_cast<std::size_t>(sent);
    }
    wslay_frame_context_free(context);
    return out;
}

PortConnection::PortConnection(std::shared_ptr<ClientConnection> inner) : inner_(std::move(inner)) {}

bool PortConnection::Send(const void* bytes, std::size_t count) {
    const auto* first = static_cast<const std::uint8_t*>(bytes);
    // The caller's bytes are copied into a message of their own and go out on display 0.
    return Queue(std::make_shared<const std::vector<std::uint8_t>>(first, first + count));
}

bool PortConnection::Queue(const SharedMessage& message) {
    return QueueFrame(0, message);
}

bool PortConnection::QueueFrame(std::uint32_t display, const SharedMessage& frame) {
    std::lock_guard lock(mutex_);
    switch (kind_) {
    case Kind::Protocol:
        return inner_->QueueFrame(display, frame);
    case Kind::WebSocket: {
        const SharedMessage framed = WebSocketBinaryMessage(*frame);
        return framed && inner_->QueueFrame(display, framed);
    }
    case Kind::Waiting:
    case Kind::Http:
        return false; // not a client of the relay
    }
    return false;
}

void PortConnection::Become(Kind kind) {
    std::lock_guard lock(mutex_);
    kind_ = kind;
}

PortConnection::Kind PortConnection::GetKind() const {
    std::lock_guard lock(mutex_);
    return kind_;
}

} // namespace vantrel
