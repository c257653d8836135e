#pragma once
// The client port's front door. The first bytes of each connection decide what it is: our
// protocol's messages begin with their tag, an HTTP request with its method. Protocol clients go
// to the relay untouched. HTTP requests get the web client's files; a WebSocket on /ws becomes a
// relay client like any other, one protocol message per binary WebSocket message both ways.
// Every callback runs on the client server's network thread.
#include "core/net/ClientPortFront.h"
#include "core/net/ClientRelay.h"
#include "core/web/RequestSafety.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace vantrel {

class WebFiles;
struct HttpRequest;

class WebGateway final : public ClientPortFront {
public:
    struct Setup {
        ServedNames names;
        // How long a connection that sends nothing waits before it is taken for a protocol
        // client that listens first (what the relay queued for it then leaves).
        std::chrono::milliseconds firstBytesGrace{250};
        // What may be held for a connection meanwhile (link status notices: a few bytes each).
        std::size_t maxHeldBytes = 64 * 1024;
        // Refused requests are reported here.
        std::function<void(std::string_view)> log;
    };

    WebGateway(ClientRelay& relay, Setup setup);

    void OnClientAccepted(const std::shared_ptr<ClientConnection>& client) override;
    bool OnClientData(const std::shared_ptr<ClientConnection>& client, const std::uint8_t* bytes,
                      std::size_t count) override;
    void OnClientClosed(const std::shared_ptr<ClientConnection>& client) override;
    // Lets the connections whose grace is over go on as protocol clients; milliseconds until the
    // next one's grace ends, or -1.
    int OnNetworkTurn() override;

    // The path of the WebSocket.
    static constexpr std::string_view kWebSocketPath = "/ws";

private:
    struct Peer;
    bool OnHttp(Peer& peer, std::span<const std::uint8_t> bytes);
    // False: the connection ends once the answer has left.
    bool Answer(Peer& peer, const HttpRequest& request);
    bool Upgrade(Peer& peer, const HttpRequest& request);
    bool OnWebSocketMessage(Peer& peer, std::span<const std::uint8_t> message);
    void Refuse(Peer& peer, int status, std::string_view why);
    void Log(const Peer& peer, std::string_view text) const;

    ClientRelay& relay_;
    const Setup setup_;
    const WebFiles& files_;
    std::vector<std::weak_ptr<Peer>> waiting_; // connections without their first bytes yet
};

} // namespace vantrel
