/*
 * Test helper that plays a browser over one stream socket. It writes HTTP requests as raw text,
 * parses responses by their head and Content-Length, and after Upgrade sends masked WebSocket
 * frames and reads the server's unmasked ones. All reading goes through More, which appends
 * whatever the socket returns to buffer_. ReadResponse, NextFrame and NextMessage consume from the
 * front of that buffer, so bytes that arrive early for the next response or frame wait for the
 * next call. ShrinkReceiveBuffer must come before Connect, and everything else after it.
 */
#pragma once
// A browser's side of the client port made of a plain socket: HTTP requests as text, and
// WebSocket frames (masked, as a browser sends them) once upgraded.
#include "../relay/RelayRig.h"

#include <optional>
#include <random>
#include <string>

namespace vantrel::test {

class WebClient {
public:
    bool Connect(std::uint16_t port) { return socket_.Connect(port); }
    // Before Connect: a tab that stops reading then fills up soon.
    void ShrinkReceiveBuffer() {
        // The result of setsockopt is ignored, and the kernel may adjust the 4096 it is given.
        const int small = 4096;
        ::setsockopt(socket_.fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    }
    bool Send(const std::string& bytes) { return socket_.Send(bytes); }

    // The response's head (status line and headers) and its body by Content-Length.
    struct Response {
        std::string head;
        std::string body;
        int status = 0;
        std::string Header(const std::string& name) const {
            // The leading CRLF means the status line never matches, and the name must start a line
            // exactly, case included. Example: with head "HTTP/1.1 200 OK\r\nETag: x\r\n",
            // Header("ETag") gives "x", and a missing header gives "".
            const std::string key = "\r\n" + name + ": ";
            const auto at = head.find(key);
            if (at == std::string::npos) return {};
            const auto from = at + key.size();
            return head.substr(from, head.find("\r\n", from) - from);
        }
    };
    std::optional<Response> Request(const std::string& request) {
        if (!socket_.Send(request)) return std::nullopt;
        // A response to HEAD may carry Content-Length but never a body, so reading a body is
        // skipped.
        return ReadResponse(request.rfind("HEAD", 0) == 0);
    }
    std::optional<Response> ReadResponse(bool head = false) {
        Response r;
        std::size_t end;
        while ((end = buffer_.find("\r\n\r\n")) == std::string::npos)
            if (!More()) return std::nullopt;
        // The head keeps the CRLF ending its last header, so Header finds a terminator for every
        // line; the erase drops the whole blank-line separator.
        r.head = buffer_.substr(0, end + 2);
        buffer_.erase(0, end + 4);
        // Characters 9 to 11 of "HTTP/1.1 200 OK" are the status code.
        r.status = std::stoi(r.head.substr(9, 3));
        const std::string length = r.Header("Content-Length");
        // Without Content-Length the body is taken as empty; chunked bodies are not decoded.
        const std::size_t size = head || length.empty() ? 0 : std::stoul(length);
        while (buffer_.size() < size)
            if (!More()) return std::nullopt;
        r.body = buffer_.substr(0, size);
        buffer_.erase(0, size);
        return r;
    }

    // The opening handshake for /ws; the response.
    std::optional<Response> Upgrade(std::uint16_t port, const std::string& origin, const std::string& host = {}) {
        const std::string h = host.empty() ? "127.0.0.1:" + std::to_string(port) : host;
        std::string request = "GET /ws HTTP/1.1\r\nHost: " + h +
                              "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                              "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n";
        // An empty origin leaves the header out, so a request with no Origin at all can be sent.
        if (!origin.empty()) request += "Origin: " + origin + "\r\n";
        return Request(request + "\r\n");
    }

    // One masked frame of a browser.
    bool SendFrame(std::uint8_t opcode, const std::string& payload) {
        // The FIN bit with the opcode makes every frame a single unfragmented one.
        std::string frame(1, static_cast<char>(0x80 | opcode));
        const std::size_t n = payload.size();
        // Lengths under 126 fit in seven bits; longer payloads use the 16-bit big-endian form, so
        // only payloads under 65536 bytes are encoded correctly.
        if (n < 126) {
            frame += static_cast<char>(0x80 | n);
        } else {
            frame += static_cast<char>(0x80 | 126);
            frame += static_cast<char>(n >> 8);
            frame += static_cast<char>(n & 0xFF);
        }
        // random_ has a fixed seed of 7, so the masks repeat from run to run.
        const char mask[4] = {static_cast<char>(random_()), static_cast<char>(random_()),
                              static_cast<char>(random_()), static_cast<char>(random_())};
        frame.append(mask, 4);
        for (std::size_t i = 0; i < n; ++i)
            frame += static_cast<char>(payload[i] ^ mask[i % 4]);
        return socket_.Send(frame);
    }
    bool SendBinary(const std::vector<std::uint8_t>& bytes) { return SendFrame(2, std::string(bytes.begin(), bytes.end())); }

    // The next frame from the server (unmasked); nothing when the stream ends or times out.
    struct Frame {
        int opcode = 0;
        std::string payload;
    };
    std::optional<Frame> NextFrame() {
        for (;;) {
            if (buffer_.size() >= 2) {
                const auto b1 = static_cast<std::uint8_t>(buffer_[1]);
                std::size_t length = b1 & 0x7F;
                std::size_t at = 2;
                if (length == 126 && buffer_.size() >= 4) {
                    length = (static_cast<std::uint8_t>(buffer_[2]) << 8) | static_cast<std::uint8_t>(buffer_[3]);
                    at = 4;
                } else if (length == 127 && buffer_.size() >= 10) {
                    length = 0;
                    for (int i = 2; i < 10; ++i) length = (length << 8) | static_cast<std::uint8_t>(buffer_[i]);
                    at = 10;
                } else if (length >= 126) {
                    // With too few bytes to read an extended length, at becomes 0 and the loop
                    // reads more before trying again.
                    at = 0; // header incomplete
                }
                // The frame is taken only when its whole payload is buffered; the opcode comes
                // from the low nibble and FIN is ignored.
                if (at > 0 && buffer_.size() >= at + length) {
                    Frame f{static_cast<std::uint8_t>(buffer_[0]) & 0x0F, buffer_.substr(at, length)};
                    buffer_.erase(0, at + length);
                    return f;
                }
            }
            if (!More()) return std::nullopt;
        }
    }
    // The next protocol message carried by a binary frame.
    std::optional<TestClient::Message> NextMessage() {
        auto frame = NextFrame();
        // Close, pong and text frames, or payloads shorter than a header, return nothing, just as
        // the end of the stream does.
        if (!frame || frame->opcode != 2 || frame->payload.size() < kMessageHeaderSize) return std::nullopt;
        const auto header = DecodeMessageHeader(std::span<const std::uint8_t>(
            reinterpret_cast<const std::uint8_t*>(frame->payload.data()), kMessageHeaderSize));
        return TestClient::Message{*header, frame->payload.substr(kMessageHeaderSize)};
    }

    // True when the server ended the connection (after what it still had to say).
    bool Ended() {
        while (More()) {
        }
        // Receive has been drained until it returns nothing; 0 or ECONNRESET count as the server
        // ending the connection, while any other error recorded by Receive gives false.
        return lastError_ == 0 || lastError_ == ECONNRESET;
    }
    std::string& Pending() { return buffer_; }

private:
    bool More() {
        const std::string more = socket_.Receive(lastError_);
        // An empty read covers both the end of the stream and an error; lastError_ tells the two
        // apart for Ended.
        if (more.empty()) return false;
        buffer_ += more;
        return true;
    }

    RawSocket socket_{SOCK_STREAM};
    std::string buffer_;
    int lastError_ = 0;
    std::minstd_rand random_{7};
};

} // namespace vantrel::test
