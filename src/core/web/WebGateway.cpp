/*
 * Sorts each connection on the client port by its first byte and serves it as a protocol client, a
 * plain HTTP visitor or a WebSocket client. Each accepted connection gets a Peer that is kept as
 * the connection's context, while visitors_ holds weak references to those with no relay role yet.
 * OnNetworkTurn closes those visitors at their deadlines, and MakeRoomForVisitor drops the idlest
 * one when the budget is full. HTTP bytes pass through the request parser to Answer, which serves
 * the built-in files, or to Upgrade, which hands the connection to a WebSocketSession whose whole
 * messages go to the relay. clients_ counts connections handed to the relay, and OnClientClosed
 * counts them down.
 */
#include "core/web/WebGateway.h"

#include "core/base/Text.h"
#include "core/protocol/ClientMessageFramer.h"
#include "core/protocol/MessageHeader.h"
#include "core/web/HttpRequestParser.h"
#include "core/web/HttpResponse.h"
#include "core/web/PortConnection.h"
#include "core/web/WebFiles.h"
#include "core/web/WebSocketSession.h"

#include <algorithm>
#include <cctype>

namespace vantrel {
namespace {

// Walks the list one comma-separated piece at a time and trims each piece. For example,
// "keep-alive, Upgrade" searched for "upgrade" fails on "keep-alive", moves start to 11, and
// matches the trimmed " Upgrade". An empty list still yields one empty piece.
bool ContainsToken(std::string_view list, std::string_view token) {
    // Comma-separated tokens, compared without regard to case ("keep-alive, Upgrade").
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(',', start);
        if (end == std::string_view::npos) end = list.size();
        if (EqualsIgnoringAsciiCase(Trim(list.substr(start, end - start)), token))
            return true;
        // After the last piece, end is list.size(), so start passes the size and the loop ends.
        start = end + 1;
    }
    return false;
}

// An HTTP request begins with its method, in capitals; our protocol's messages with their tag.
bool LooksLikeHttp(std::uint8_t first) {
    // Only this one byte is looked at, so a lowercase method or a blank line before the request
    // counts as the protocol.
    return first >= 'A' && first <= 'Z';
}

} // namespace

// One per accepted connection, owned through the connection's context from OnClientAccepted until
// OnClientClosed. visitors_ only holds weak references to it. http exists while the connection
// speaks plain HTTP, and webSocket exists after the upgrade.
struct WebGateway::Peer {
    std::shared_ptr<PortConnection> port;
    std::unique_ptr<HttpRequestParser> http;
    std::unique_ptr<WebSocketSession> webSocket;
    SteadyClock::time_point lastHeard;    // accepted, or its last bytes
    SteadyClock::time_point requestBegan; // the first byte of the request under way
    SteadyClock::time_point deadline;     // a visitor is closed then
    bool ending = false;  // its last answer is on its way; nothing more is read
    bool client = false;  // one of the relay's clients
    bool dropped = false; // closed here; its end is on its way

    // Deadlines and the visitor budget apply only while this holds. Once the connection becomes
    // Protocol or WebSocket, or is dropped, the next sweep removes it from visitors_.
    bool Visitor() const {
        const PortConnection::Kind kind = port->GetKind();
        return !dropped && (kind == PortConnection::Kind::Waiting || kind == PortConnection::Kind::Http);
    }
};

// setup_ is a const copy, so the limits stay fixed for the gateway's life; files_ refers to the
// set that WebFiles::Served returns.
WebGateway::WebGateway(ClientRelay& relay, Setup setup)
    : relay_(relay), setup_(std::move(setup)), files_(WebFiles::Served()) {}

// Every new connection starts as a visitor. Making room runs before the push, so the newcomer is
// never the one dropped.
void WebGateway::OnClientAccepted(const std::shared_ptr<ClientConnection>& client) {
    auto peer = std::make_shared<Peer>();
    peer->port = std::make_shared<PortConnection>(client);
    peer->lastHeard = SteadyClock::now();
    // With the default 15000 ms, a connection that sends nothing is closed by OnNetworkTurn 15 s
    // after it was accepted.
    peer->deadline = peer->lastHeard + setup_.silenceLimit;
    client->SetContext(peer);
    MakeRoomForVisitor();
    visitors_.push_back(peer);
}

// First prunes expired entries and non-visitors, so only live visitors are counted. Then, at the
// limit, it drops the one whose lastHeard is oldest. For example, with maxVisitors 32 and 32 live
// visitors, one is closed, leaving 31 plus the newcomer.
void WebGateway::MakeRoomForVisitor() {
    std::erase_if(visitors_, [](const std::weak_ptr<Peer>& visitor) {
        const std::shared_ptr<Peer> peer = visitor.lock();
        return !peer || !peer->Visitor();
    });
    if (static_cast<int>(visitors_.size()) < setup_.maxVisitors || visitors_.empty()) return;
    // After the pruning above, every entry still locks to a live peer, since nothing runs in
    // between.
    const auto idlest = std::min_element(visitors_.begin(), visitors_.end(), [](const auto& a, const auto& b) {
        return a.lock()->lastHeard < b.lock()->lastHeard;
    });
    const std::shared_ptr<Peer> peer = idlest->lock();
    visitors_.erase(idlest);
    // Makes Visitor() false and makes OnClientData ignore whatever still arrives before the close
    // completes.
    peer->dropped = true;
    Log(*peer, "dropped to make room: " + std::to_string(setup_.maxVisitors) +
                   " connections that are no client yet are open, the limit");
    peer->port->HardClose();
}

bool WebGateway::OnClientData(const std::shared_ptr<ClientConnection>& client, const std::uint8_t* bytes,
                              std::size_t count) {
    // The context set in OnClientAccepted; it is null once OnClientClosed has cleared it.
    Peer* peer = client->ContextAs<Peer>();
    if (peer == nullptr || bytes == nullptr || count == 0) return false;
    if (peer->dropped) return true; // its end is on its way
    peer->lastHeard = SteadyClock::now();
    const std::span<const std::uint8_t> read(bytes, count);
    switch (peer->port->GetKind()) {
    case PortConnection::Kind::Waiting:
        // A Waiting connection is decided on its first read. That whole read then goes to the
        // chosen handler, including the deciding byte.
        if (!LooksLikeHttp(bytes[0])) return BecomeProtocolClient(*peer, bytes, count);
        peer->port->Become(PortConnection::Kind::Http);
        // The parser exists from the first HTTP read until Upgrade replaces it with a
        // WebSocketSession.
        peer->http = std::make_unique<HttpRequestParser>();
        return OnHttp(*peer, read);
    case PortConnection::Kind::Protocol:
        return relay_.OnClientData(peer->port, bytes, count);
    case PortConnection::Kind::Http:
        return OnHttp(*peer, read);
    case PortConnection::Kind::WebSocket:
        // Once the session is over and its close is on its way, further bytes are not fed.
        if (peer->ending) return true;
        if (!peer->webSocket->Feed(read)) {
            peer->ending = true;
            peer->port->Inner().CloseWhenSent();
        }
        return true;
    }
    return false;
}

// A refusal returns false and leaves the kind at Waiting. On success, the relay learns of the
// client before it gets the very bytes that decided its kind.
bool WebGateway::BecomeProtocolClient(Peer& peer, const std::uint8_t* bytes, std::size_t count) {
    // With maxClients 64 and 64 clients connected, the 65th is refused.
    if (clients_ >= setup_.maxClients) {
        Log(peer, "refused a client: " + std::to_string(clients_) + " clients are connected, the limit");
        return false;
    }
    peer.port->Become(PortConnection::Kind::Protocol);
    peer.client = true;
    ++clients_;
    relay_.OnClientAccepted(peer.port);
    return relay_.OnClientData(peer.port, bytes, count);
}

void WebGateway::OnClientClosed(const std::shared_ptr<ClientConnection>& client) {
    // The context refers back to the connection: it goes now, with the relay's record.
    const auto* held = client->ContextAs<Peer>();
    if (held == nullptr) return;
    // Copied out before the context is cleared, because clearing it can release the Peer that held
    // points into.
    const std::shared_ptr<PortConnection> port = held->port;
    const bool wasClient = held->client;
    client->SetContext(nullptr);
    // Visitors and refused connections never reached the relay, so only clients are counted down
    // and reported.
    if (!wasClient) return;
    --clients_;
    relay_.OnClientClosed(port);
}

// One pass over visitors_ drops entries that have expired or stopped being visitors, closes the
// overdue ones, and keeps the smallest time left.
int WebGateway::OnNetworkTurn() {
    const auto now = SteadyClock::now();
    int wait = -1;
    for (auto it = visitors_.begin(); it != visitors_.end();) {
        const std::shared_ptr<Peer> peer = it->lock();
        if (!peer || !peer->Visitor()) {
            it = visitors_.erase(it);
            continue;
        }
        if (peer->deadline <= now) {
            // A browser's unused or idle connection goes without a word; a request that never
            // completed is worth one.
            if (peer->http && peer->http->InRequest())
                Log(*peer, "closed: its request was not complete within " +
                               std::to_string(setup_.requestLimit.count()) + " ms");
            // Keeps OnClientData from reading this connection again before its close arrives.
            peer->dropped = true;
            peer->port->HardClose();
            it = visitors_.erase(it);
            continue;
        }
        // Rounded up, so a deadline 0.2 ms away gives 1 rather than 0. For example, deadlines 2.3
        // ms and 800 ms away return 3.
        const int ms = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(peer->deadline - now).count());
        wait = wait < 0 ? ms : std::min(wait, ms);
        ++it;
    }
    return wait;
}

// Always returns true, because faults are answered with an HTTP status instead. While a request
// head is under way, the deadline is requestBegan plus requestLimit; otherwise it is lastHeard
// plus idleLimit.
bool WebGateway::OnHttp(Peer& peer, std::span<const std::uint8_t> bytes) {
    if (peer.ending) return true; // its end is on its way; what it still sends is not read
    const bool wasInRequest = peer.http->InRequest();
    HttpRequestParser::Result result = peer.http->Feed(bytes);
    // A request's head has its time from its first byte, however slowly the rest trickles in;
    // between requests the connection may idle for a while.
    if (peer.http->InRequest()) {
        // The clock restarts when a request starts in this read, whether none was under way before
        // or this read finished one and began the next.
        if (!wasInRequest || !result.requests.empty()) peer.requestBegan = peer.lastHeard;
        peer.deadline = peer.requestBegan + setup_.requestLimit;
    } else {
        peer.deadline = peer.lastHeard + setup_.idleLimit;
    }
    // Requests that arrived together are answered in order. A refusal or a closing answer stops
    // the loop through Answer's false.
    for (const HttpRequest& request : result.requests) {
        if (request.upgrade) {
            // A refused upgrade has already queued its answer and set ending.
            if (!Upgrade(peer, request)) return true;
            // What followed the request in this read is already the WebSocket's.
            const std::size_t at = std::min(result.upgradeAt.value_or(bytes.size()), bytes.size());
            if (at < bytes.size() && !peer.webSocket->Feed(bytes.subspan(at))) {
                peer.ending = true;
                peer.port->Inner().CloseWhenSent();
            }
            return true;
        }
        if (!Answer(peer, request)) return true;
    }
    // A parse error gets one 400 after any requests already answered, but not when an earlier
    // answer ended the connection.
    if (result.error && !peer.ending) Refuse(peer, 400, "not a valid HTTP request");
    return true;
}

// Checks the method, host, body and file in that order. The first failure queues an error answer
// and ends the connection.
bool WebGateway::Answer(Peer& peer, const HttpRequest& request) {
    const bool head = request.method == "HEAD";
    if (request.method != "GET" && !head) {
        Refuse(peer, 405, "only GET and HEAD are served");
        return false;
    }
    if (!HostServed(peer, request.Header("host").value_or(""))) {
        Refuse(peer, 421, "this host name is not served here");
        return false;
    }
    if (request.hasBody) {
        Refuse(peer, 413, "no request with a body is served");
        return false;
    }
    const WebFile* file = files_.Find(request.Path());
    // A plain GET on /ws gets 426 even if a file is stored under that path.
    if (file == nullptr || request.Path() == kWebSocketPath) {
        Refuse(peer, request.Path() == kWebSocketPath ? 426 : 404,
               request.Path() == kWebSocketPath ? "a WebSocket upgrade is expected" : "no such file");
        return false;
    }
    HttpResponse response(200);
    response.Add("Cache-Control", "no-cache");
    response.Add("ETag", file->etag);
    response.Add("Vary", "Accept-Encoding");
    // Only an If-None-Match equal to the whole ETag text gives a 304, which has no body and no
    // Content-Type.
    if (request.Header("if-none-match").value_or("") == file->etag) {
        response.status = 304;
    } else {
        response.Add("Content-Type", file->type);
        // The gzip bytes go only when the file has them and the client lists gzip; Vary above
        // makes caches keep the two apart.
        const bool gzip = !file->gzip.empty() && ContainsToken(request.Header("accept-encoding").value_or(""), "gzip");
        if (gzip) response.Add("Content-Encoding", "gzip");
        response.body = gzip ? file->gzip : file->bytes;
    }
    response.keepAlive = request.keepAlive;
    // The flag is false only for HEAD, whose headers otherwise match those of GET.
    peer.port->Inner().Queue(response.Format(!head));
    if (!request.keepAlive) {
        peer.ending = true;
        peer.port->Inner().CloseWhenSent();
        return false;
    }
    return true;
}

// Copies the configured names and asks announcedName anew on each request, since that name can
// change at run time. The connection's local address is checked too.
bool WebGateway::HostServed(const Peer& peer, std::string_view host) const {
    ServedNames names = setup_.names;
    if (setup_.announcedName) names.announcedName = setup_.announcedName();
    return IsServedHost(host, names, peer.port->LocalAddress());
}

// Checks the host, request shape, version, key, origin and client budget in that order. On success
// it queues the 101, swaps the parser for a WebSocketSession, makes the port a WebSocket and
// registers it with the relay.
bool WebGateway::Upgrade(Peer& peer, const HttpRequest& request) {
    const std::string_view host = request.Header("host").value_or("");
    if (!HostServed(peer, host)) {
        Refuse(peer, 421, "this host name is not served here");
        return false;
    }
    if (request.method != "GET" || request.Path() != kWebSocketPath ||
        !ContainsToken(request.Header("upgrade").value_or(""), "websocket") ||
        !ContainsToken(request.Header("connection").value_or(""), "upgrade")) {
        Refuse(peer, 400, "only a WebSocket on /ws is served");
        return false;
    }
    // This 426 carries the supported version in its header and goes out without Refuse, so nothing
    // is logged.
    if (request.Header("sec-websocket-version").value_or("") != "13") {
        HttpResponse response(426, "WebSocket version 13 is expected\n");
        response.Add("Sec-WebSocket-Version", "13");
        peer.port->Inner().Queue(response.Format(true));
        peer.ending = true;
        peer.port->Inner().CloseWhenSent();
        return false;
    }
    const std::optional<std::string> accept = WebSocketAcceptFor(request.Header("sec-websocket-key").value_or(""));
    if (!accept) {
        Refuse(peer, 400, "Sec-WebSocket-Key is missing or malformed");
        return false;
    }
    if (!IsOwnOrigin(request.Header("origin").value_or(""), host)) {
        Refuse(peer, 403, "the WebSocket is served to this program's own page only");
        return false;
    }
    // Checked after all of the request's own checks; a 503 here ends the connection like any
    // refusal.
    if (clients_ >= setup_.maxClients) {
        Refuse(peer, 503, std::to_string(clients_) + " clients are connected, the limit");
        return false;
    }

    HttpResponse response(101);
    response.Add("Upgrade", "websocket");
    response.Add("Connection", "Upgrade");
    response.Add("Sec-WebSocket-Accept", *accept);
    // Cleared for the 101, the one answer after which the connection carries on.
    response.closing = false;
    peer.port->Inner().Queue(response.Format(false));
    // OnHttp returns right after Upgrade and does not touch the parser again.
    peer.http.reset();
    // The message cap is one protocol header plus the largest client payload. Both callbacks reach
    // into this Peer, which owns the session and so outlives it.
    peer.webSocket = std::make_unique<WebSocketSession>(
        kMessageHeaderSize + kMaxClientPayloadSize,
        [inner = &peer.port->Inner()](std::span<const std::uint8_t> bytes) {
            return inner->Send(bytes.data(), bytes.size());
        },
        [this, &peer](std::span<const std::uint8_t> message) { return OnWebSocketMessage(peer, message); });
    // From now on the relay's messages reach it as WebSocket messages, like any client's.
    peer.port->Become(PortConnection::Kind::WebSocket);
    // From here on, OnClientClosed counts the connection down and tells the relay.
    peer.client = true;
    ++clients_;
    relay_.OnClientAccepted(peer.port);
    return true;
}

// A false result makes WebSocketSession close with a policy violation. For example, a header with
// dsize 10 needs exactly kMessageHeaderSize + 10 bytes.
bool WebGateway::OnWebSocketMessage(Peer& peer, std::span<const std::uint8_t> message) {
    // Exactly one protocol message: a header and its whole payload, nothing after it.
    const std::optional<MessageHeader> header = DecodeMessageHeader(message);
    if (!header || message.size() != kMessageHeaderSize + header->dsize) return false;
    return relay_.OnClientData(peer.port, message.data(), message.size());
}

// Every refusal is logged, answered with its reason as a one-line body, and ends the connection
// once sent.
void WebGateway::Refuse(Peer& peer, int status, std::string_view why) {
    Log(peer, "refused a request with " + std::to_string(status) + ": " + std::string(why));
    HttpResponse response(status, std::string(why) + "\n");
    peer.port->Inner().Queue(response.Format(true));
    peer.ending = true;
    peer.port->Inner().CloseWhenSent();
}

void WebGateway::Log(const Peer& peer, std::string_view text) const {
    // Nothing is built when no log function is set.
    if (setup_.log) setup_.log("web client " + peer.port->PeerAddress().ToString() + ": " + std::string(text));
}

} // namespace vantrel
