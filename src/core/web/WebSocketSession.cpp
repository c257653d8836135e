/*
 * Wraps a wslay server context so the network thread can push a read's bytes in and get whole
 * binary messages out. Feed points input_ at the read, and wslay pulls from it through Receive and
 * delivers messages through OnMessage. Then wslay sends, and Transmit gathers its frames in
 * output_, which go to the writer in one call. Non-binary messages and ones the handler rejects
 * set refused_ and queue a close, after which Feed reports the session over.
 */
#include "core/web/WebSocketSession.h"

#include <wslay/wslay.h>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace vantrel {

WebSocketSession::WebSocketSession(std::size_t maxMessageBytes, Writer write, MessageHandler onMessage)
    : write_(std::move(write)), onMessage_(std::move(onMessage)) {
    wslay_event_callbacks callbacks{};
    callbacks.recv_callback = [](wslay_event_context_ptr c, std::uint8_t* buffer, std::size_t length, int flags,
                                 void* self) -> ssize_t { return Receive(c, buffer, length, flags, self); };
    callbacks.send_callback = [](wslay_event_context_ptr c, const std::uint8_t* data, std::size_t length,
                                 int flags, void* self) -> ssize_t { return Transmit(c, data, length, flags, self); };
    callbacks.on_msg_recv_callback = [](wslay_event_context_ptr c, const wslay_event_on_msg_recv_arg* argument,
                                        void* self) { OnMessage(c, argument, self); };
    // Without a context, context_ stays null and every Feed returns false.
    if (wslay_event_context_server_init(&context_, &callbacks, this) != 0) {
        context_ = nullptr;
        return;
    }
    // wslay itself enforces the message size cap.
    wslay_event_config_set_max_recv_msg_length(context_, maxMessageBytes);
}

WebSocketSession::~WebSocketSession() {
    if (context_) wslay_event_context_free(context_);
}

bool WebSocketSession::Feed(std::span<const std::uint8_t> bytes) {
    if (!context_) return false;
    // input_ points into the caller's buffer only during this recv and is emptied right after.
    input_ = bytes;
    const int received = wslay_event_recv(context_);
    input_ = {};
    // Runs after recv, so pongs and close replies queued while reading leave within this same
    // Feed.
    const int sent = wslay_event_send(context_);
    if (!output_.empty()) {
        const bool written = write_(output_);
        output_.clear();
        if (!written) return false;
    }
    // A non-zero result from recv or send is a wslay failure, which ends the session like a
    // refusal.
    if (received != 0 || sent != 0 || refused_) return false;
    // Over once wslay neither reads (a close came or went) nor has anything left to write.
    return wslay_event_want_read(context_) || wslay_event_want_write(context_);
}

long WebSocketSession::Receive(wslay_event_context* context, std::uint8_t* buffer, std::size_t length, int,
                               void* self) {
    auto& session = *static_cast<WebSocketSession*>(self);
    // An empty input reports would-block, which ends this recv once the read is used up.
    if (session.input_.empty()) {
        wslay_event_set_error(context, WSLAY_ERR_WOULDBLOCK);
        return -1;
    }
    // What wslay does not take now stays in input_ for its next call within the same recv.
    const std::size_t n = std::min(length, session.input_.size());
    std::memcpy(buffer, session.input_.data(), n);
    session.input_ = session.input_.subspan(n);
    return static_cast<long>(n);
}

long WebSocketSession::Transmit(wslay_event_context*, const std::uint8_t* data, std::size_t length, int,
                                void* self) {
    auto& session = *static_cast<WebSocketSession*>(self);
    // Always takes the whole length; it reaches the writer only when Feed finishes.
    session.output_.insert(session.output_.end(), data, data + length);
    return static_cast<long>(length);
}

void WebSocketSession::OnMessage(wslay_event_context* context, const void* argument, void* self) {
    auto& session = *static_cast<WebSocketSession*>(self);
    const auto& message = *static_cast<const wslay_event_on_msg_recv_arg*>(argument);
    if (wslay_is_ctrl_frame(message.opcode)) return; // wslay answers pings and closes
    if (message.opcode != WSLAY_BINARY_FRAME) {
        static constexpr std::string_view kReason = "binary messages only";
        session.refused_ = true;
        wslay_event_queue_close(context, WSLAY_CODE_UNSUPPORTED_DATA,
                                reinterpret_cast<const std::uint8_t*>(kReason.data()), kReason.size());
        return;
    }
    if (session.refused_) return; // nothing after a refused message is acted on
    // A handler returning false stops every later message from being acted on.
    if (!session.onMessage_({message.msg, message.msg_length})) {
        session.refused_ = true;
        wslay_event_queue_close(context, WSLAY_CODE_POLICY_VIOLATION, nullptr, 0);
    }
}

} // namespace vantrel
