#pragma once
// The client port's front door. The first bytes of each connection decide what it is: our
// protocol's messages begin with their tag, an HTTP request with its method. Protocol clients go
// to the relay untouched. HTTP requests get the web client's files; a WebSocket on /ws becomes a
// relay client like any other, one protocol message per binary WebSocket message both ways.
//
// A connection is nobody's client until it has spoken: a browser opens connections ahead of need
// and may stay silent on them for seconds before it sends a request. Such visitors (silent and
// plain HTTP connections) have deadlines, and they have a budget of their own beside the relay's
// clients: a new visitor past it takes the place of the one idle longest, so no number of them
// can take the places of protocol clients. A WebSocket is a client and has no deadline.
// Every callback runs on the client server's network thread.
#include "core/net/ClientPortFront.h"
#include "core/net/ClientRelay.h"
#include "core/web/RequestSafety.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

class WebFiles;
struct HttpRequest;

class WebGateway final : public ClientPortFront {
public:
    struct Setup {
        ServedNames names;
        // The name the network announces this machine under now (it may change at run time);
        // none: only the names above.
        std::function<std::string()> announcedName;
        // Relay clients (protocol and WebSocket) at once; one more is refused when it speaks.
        int maxClients = 64;
        // Visitors at once; the client server accepts this many connections beyond maxClients.
        int maxVisitors = 32;
        // A connection that has sent nothing for this long is closed (a browser's unused
        // connection; our protocol's clients speak at once).
        std::chrono::milliseconds silenceLimit{15000};
        // A request's head must be complete this long after its first byte.
        std::chrono::milliseconds requestLimit{10000};
        // An HTTP connection with no request under way is closed after this long.
        std::chrono::milliseconds idleLimit{15000};
        // Refused requests and dropped visitors are reported here.
        std::function<void(std::string_view)> log;
    };

    WebGateway(ClientRelay& relay, Setup setup);

    void OnClientAccepted(const std::shared_ptr<ClientConnection>& client) override;
    bool OnClientData(const std::shared_ptr<ClientConnection>& client, const std::uint8_t* bytes,
                      std::size_t count) override;
    void OnClientClosed(const std::shared_ptr<ClientConnection>& client) override;
    // Closes the visitors whose deadline has passed; milliseconds until the next deadline, or -1.
    int OnNetworkTurn() override;
    int ConnectionsBeyondClients() const override { return setup_.maxVisitors; }

    // The path of the WebSocket.
    static constexpr std::string_view kWebSocketPath = "/ws";

private:
    struct Peer;
    using SteadyClock = std::chrono::steady_clock;
    // The first bytes made it a protocol client: the relay takes it, unless it has all it may.
    bool BecomeProtocolClient(Peer& peer, const std::uint8_t* bytes, std::size_t count);
    // Makes room for one more visitor: the one idle longest goes.
    void MakeRoomForVisitor();
    bool OnHttp(Peer& peer, std::span<const std::uint8_t> bytes);
    bool HostServed(const Peer& peer, std::string_view host) const;
    // False: the connection ends once the answer has left.
    bool Answer(Peer& peer, const HttpRequest& request);
    bool Upgrade(Peer& peer, const HttpRequest& request);
    bool OnWebSocketMessage(Peer& peer, std::span<const std::uint8_t> message);
    void Refuse(Peer& peer, int status, std::string_view why);
    void Log(const Peer& peer, std::string_view text) const;

    ClientRelay& relay_;
    const Setup setup_;
    const WebFiles& files_;
    std::vector<std::weak_ptr<Peer>> visitors_; // silent and HTTP connections, oldest first
    int clients_ = 0;                           // relay clients now
};

} // namespace vantrel
