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

using SteadyClock = std::chrono::steady_clock;

bool ContainsToken(std::string_view list, std::string_view token) {
    // Comma-separated tokens, compared without regard to case ("keep-alive, Upgrade").
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(',', start);
        if (end == std::string_view::npos) end = list.size();
        if (EqualsIgnoringAsciiCase(Trim(list.substr(start, end - start)), token))
            return true;
        start = end + 1;
    }
    return false;
}

// An HTTP request begins with its method, in capitals; our protocol's messages with their tag.
bool LooksLikeHttp(std::uint8_t first) {
    return first >= 'A' && first <= 'Z';
}

} // namespace

struct WebGateway::Peer {
    std::shared_ptr<PortConnection> port;
    SteadyClock::time_point accepted;
    std::unique_ptr<HttpRequestParser> http;
    std::unique_ptr<WebSocketSession> webSocket;
    bool ending = false; // its last answer is on its way; nothing more is read
};

WebGateway::WebGateway(ClientRelay& relay, Setup setup)
    : relay_(relay), setup_(std::move(setup)), files_(WebFiles::Served()) {}

void WebGateway::OnClientAccepted(const std::shared_ptr<ClientConnection>& client) {
    auto peer = std::make_shared<Peer>();
    peer->port = std::make_shared<PortConnection>(client, setup_.maxHeldBytes);
    peer->accepted = SteadyClock::now();
    client->SetContext(peer);
    waiting_.push_back(peer);
    relay_.OnClientAccepted(peer->port);
}

bool WebGateway::OnClientData(const std::shared_ptr<ClientConnection>& client, const std::uint8_t* bytes,
                              std::size_t count) {
    Peer* peer = client->ContextAs<Peer>();
    if (peer == nullptr || bytes == nullptr || count == 0) return false;
    const std::span<const std::uint8_t> read(bytes, count);
    switch (peer->port->GetKind()) {
    case PortConnection::Kind::Waiting:
        if (!LooksLikeHttp(bytes[0])) {
            peer->port->Become(PortConnection::Kind::Protocol);
            return relay_.OnClientData(peer->port, bytes, count);
        }
        // A browser: nothing the relay queued belongs in its stream, and it is no relay client
        // unless it opens the WebSocket.
        peer->port->Become(PortConnection::Kind::Http);
        relay_.OnClientClosed(peer->port);
        peer->http = std::make_unique<HttpRequestParser>();
        return OnHttp(*peer, read);
    case PortConnection::Kind::Protocol:
        return relay_.OnClientData(peer->port, bytes, count);
    case PortConnection::Kind::Http:
        return OnHttp(*peer, read);
    case PortConnection::Kind::WebSocket:
        if (peer->ending) return true;
        if (!peer->webSocket->Feed(read)) {
            peer->ending = true;
            peer->port->Inner().CloseWhenSent();
        }
        return true;
    }
    return false;
}

void WebGateway::OnClientClosed(const std::shared_ptr<ClientConnection>& client) {
    // The context refers back to the connection: it goes now, with the relay's record.
    const auto* held = client->ContextAs<Peer>();
    if (held == nullptr) return;
    const std::shared_ptr<PortConnection> port = held->port;
    client->SetContext(nullptr);
    if (port->GetKind() != PortConnection::Kind::Http) relay_.OnClientClosed(port);
}

int WebGateway::OnNetworkTurn() {
    const auto now = SteadyClock::now();
    int wait = -1;
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        const std::shared_ptr<Peer> peer = it->lock();
        if (!peer || peer->port->GetKind() != PortConnection::Kind::Waiting) {
            it = waiting_.erase(it);
            continue;
        }
        const auto left = peer->accepted + setup_.firstBytesGrace - now;
        if (left <= SteadyClock::duration::zero()) {
            peer->port->Become(PortConnection::Kind::Protocol);
            it = waiting_.erase(it);
            continue;
        }
        const int ms = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
        wait = wait < 0 ? ms : std::min(wait, ms);
        ++it;
    }
    return wait;
}

bool WebGateway::OnHttp(Peer& peer, std::span<const std::uint8_t> bytes) {
    if (peer.ending) return true; // its end is on its way; what it still sends is not read
    HttpRequestParser::Result result = peer.http->Feed(bytes);
    for (const HttpRequest& request : result.requests) {
        if (request.upgrade) {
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
    if (result.error && !peer.ending) Refuse(peer, 400, "not a valid HTTP request");
    return true;
}

bool WebGateway::Answer(Peer& peer, const HttpRequest& request) {
    const bool head = request.method == "HEAD";
    if (request.method != "GET" && !head) {
        Refuse(peer, 405, "only GET and HEAD are served");
        return false;
    }
    const std::string_view host = request.Header("host").value_or("");
    if (!IsServedHost(host, setup_.names, peer.port->LocalAddress())) {
        Refuse(peer, 421, "this host name is not served here");
        return false;
    }
    const WebFile* file = files_.Find(request.Path());
    if (file == nullptr || request.Path() == kWebSocketPath) {
        Refuse(peer, request.Path() == kWebSocketPath ? 426 : 404,
               request.Path() == kWebSocketPath ? "a WebSocket upgrade is expected" : "no such file");
        return false;
    }
    HttpResponse response(200);
    response.Add("Cache-Control", "no-cache");
    response.Add("ETag", file->etag);
    response.Add("Vary", "Accept-Encoding");
    if (request.Header("if-none-match").value_or("") == file->etag) {
        response.status = 304;
    } else {
        response.Add("Content-Type", file->type);
        const bool gzip = !file->gzip.empty() && ContainsToken(request.Header("accept-encoding").value_or(""), "gzip");
        if (gzip) response.Add("Content-Encoding", "gzip");
        response.body = gzip ? file->gzip : file->bytes;
    }
    response.keepAlive = request.keepAlive;
    peer.port->Inner().Queue(response.Format(!head));
    if (!request.keepAlive) {
        peer.ending = true;
        peer.port->Inner().CloseWhenSent();
        return false;
    }
    return true;
}

bool WebGateway::Upgrade(Peer& peer, const HttpRequest& request) {
    const std::string_view host = request.Header("host").value_or("");
    if (!IsServedHost(host, setup_.names, peer.port->LocalAddress())) {
        Refuse(peer, 421, "this host name is not served here");
        return false;
    }
    if (request.method != "GET" || request.Path() != kWebSocketPath ||
        !ContainsToken(request.Header("upgrade").value_or(""), "websocket") ||
        !ContainsToken(request.Header("connection").value_or(""), "upgrade")) {
        Refuse(peer, 400, "only a WebSocket on /ws is served");
        return false;
    }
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

    HttpResponse response(101);
    response.Add("Upgrade", "websocket");
    response.Add("Connection", "Upgrade");
    response.Add("Sec-WebSocket-Accept", *accept);
    response.closing = false;
    peer.port->Inner().Queue(response.Format(false));
    peer.http.reset();
    peer.webSocket = std::make_unique<WebSocketSession>(
        kMessageHeaderSize + kMaxClientPayloadSize,
        [inner = &peer.port->Inner()](std::span<const std::uint8_t> bytes) {
            return inner->Send(bytes.data(), bytes.size());
        },
        [this, &peer](std::span<const std::uint8_t> message) { return OnWebSocketMessage(peer, message); });
    // From now on the relay's messages reach it as WebSocket messages, like any client's.
    peer.port->Become(PortConnection::Kind::WebSocket);
    relay_.OnClientAccepted(peer.port);
    return true;
}

bool WebGateway::OnWebSocketMessage(Peer& peer, std::span<const std::uint8_t> message) {
    // Exactly one protocol message: a header and its whole payload, nothing after it.
    const std::optional<MessageHeader> header = DecodeMessageHeader(message);
    if (!header || message.size() != kMessageHeaderSize + header->dsize) return false;
    return relay_.OnClientData(peer.port, message.data(), message.size());
}

void WebGateway::Refuse(Peer& peer, int status, std::string_view why) {
    Log(peer, "refused a request with " + std::to_string(status) + ": " + std::string(why));
    HttpResponse response(status, std::string(why) + "\n");
    peer.port->Inner().Queue(response.Format(true));
    peer.ending = true;
    peer.port->Inner().CloseWhenSent();
}

void WebGateway::Log(const Peer& peer, std::string_view text) const {
    if (setup_.log) setup_.log("web client " + peer.port->PeerAddress().ToString() + ": " + std::string(text));
}

} // namespace vantrel
