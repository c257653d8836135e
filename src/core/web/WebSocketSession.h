#pragma once
// The receiving side of one WebSocket, on the network thread, framed by wslay's event API: the
// connection's bytes are handed in as they are read; whole messages come out; pings are answered
// and the closing handshake is made by wslay. Its few control frames leave through write, whole:
// wslay hands over a frame's header and payload separately, and the relay's messages (sent from
// any thread, see PortConnection) must never land between the two, so what wslay writes during
// one Feed is gathered and written at once.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

struct wslay_event_context;

namespace vantrel {

class WebSocketSession {
public:
    // A whole binary message; false closes the WebSocket with a policy violation.
    using MessageHandler = std::function<bool(std::span<const std::uint8_t>)>;
    // Bytes for the peer, in order; false when the connection cannot take them.
    using Writer = std::function<bool(std::span<const std::uint8_t>)>;

    WebSocketSession(std::size_t maxMessageBytes, Writer write, MessageHandler onMessage);
    ~WebSocketSession();
    WebSocketSession(const WebSocketSession&) = delete;
    WebSocketSession& operator=(const WebSocketSession&) = delete;

    // One read's bytes. False when the WebSocket is over: closed by either side, a protocol
    // error, or a message refused; what it had to say (the close frame) has been written, and
    // the connection should end once that has left.
    bool Feed(std::span<const std::uint8_t> bytes);

private:
    static long Receive(wslay_event_context* context, std::uint8_t* buffer, std::size_t length, int flags,
                        void* self);
    static long Transmit(wslay_event_context* context, const std::uint8_t* data, std::size_t length, int flags,
                         void* self);
    static void OnMessage(wslay_event_context* context, const void* argument, void* self);

    wslay_event_context* context_ = nullptr;
    Writer write_;
    MessageHandler onMessage_;
    std::span<const std::uint8_t> input_;
    std::vector<std::uint8_t> output_; // what wslay wrote during this Feed
    bool refused_ = false; // a message was refused: the WebSocket ends once its close is out
};

} // namespace vantrel
