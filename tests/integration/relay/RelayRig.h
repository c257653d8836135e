#pragma once
// The relay wired as the controller wires it, over real loopback sockets: the simulator link's UDP
// server, the client server, and companion clients and a script made of plain sockets.
#include "../sockets/RawSockets.h"
#include "RelayOwner.h"
#include "core/net/ClientRelay.h"
#include "core/protocol/MessageHeader.h"
#include "core/net/SimulatorLink.h"
#include "core/net/SocketOwner.h"
#include "platform/linux/net/LinuxNetworkFactory.h"
#include "platform/linux/net/ProcUdpTable.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vantrel::test {

// A companion client made of a plain socket; it collects whole messages from the stream.
class TestClient {
public:
    struct Message {
        MessageHeader header;
        std::string payload;
    };

    bool Connect(std::uint16_t port) { return socket_.Connect(port); }
    bool Send(const std::vector<std::uint8_t>& bytes) {
        return socket_.Send(std::string(bytes.begin(), bytes.end()));
    }
    bool Send(const std::string& bytes) { return socket_.Send(bytes); }
    std::uint16_t LocalPort() const { return socket_.LocalPort(); }

    // The next whole message; nothing when the stream ends or none comes within the socket's time-out.
    std::optional<Message> Next() {
        for (;;) {
            if (buffer_.size() >= kMessageHeaderSize) {
                const MessageHeader h = *DecodeMessageHeader(std::span<const std::uint8_t>(
                    reinterpret_cast<const std::uint8_t*>(buffer_.data()), kMessageHeaderSize));
                if (buffer_.size() >= kMessageHeaderSize + h.dsize) {
                    Message m{h, buffer_.substr(kMessageHeaderSize, h.dsize)};
                    buffer_.erase(0, kMessageHeaderSize + h.dsize);
                    return m;
                }
            }
            int error = 0;
            const std::string more = socket_.Receive(error);
            if (more.empty()) {
                lastError = error;
                return std::nullopt;
            }
            buffer_ += more;
        }
    }
    // Messages until none comes for the socket's time-out (or the stream ends).
    std::vector<Message> Drain() {
        std::vector<Message> out;
        while (auto m = Next())
            out.push_back(std::move(*m));
        return out;
    }
    void SetTimeout(std::chrono::milliseconds timeout) {
        const timeval tv{static_cast<time_t>(timeout.count() / 1000),
                         static_cast<suseconds_t>((timeout.count() % 1000) * 1000)};
        ::setsockopt(socket_.fd(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
    int lastError = 0;

private:
    RawSocket socket_{SOCK_STREAM};
    std::string buffer_;
};

} // namespace vantrel::test
