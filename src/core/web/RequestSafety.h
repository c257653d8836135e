#pragma once
// Which requests the web side serves at all. A browser's page may name any address in a request,
// so a web site the pilot visits could try to reach the program through the pilot's own browser:
// by a cross-site WebSocket (caught by Origin) or by a name of its own that resolves to this
// machine (DNS rebinding, caught by Host). Only this machine's names and addresses are served.
#include "core/platform/Network.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

// The names a Host header may carry besides IP addresses and "localhost": this machine's name as
// the system gives it, its first label (what multicast DNS announces), each with or without
// ".local", and the name the network announces this machine under right now, which differs after
// a conflict with another machine ("cockpit-pc-2.local").
struct ServedNames {
    std::string hostName;
    std::string announcedName; // empty while not known
};

// The Host header's name (lower case, without port or trailing dot); nothing when malformed.
std::optional<std::string> HostName(std::string_view hostHeader);

// True when host (the Host header) names this machine: "localhost", one of its names, a loopback
// address, or the address the connection arrived at.
bool IsServedHost(std::string_view hostHeader, const ServedNames& names, const SocketAddress& local);

// True when origin is the page's own: "http://" and the request's Host.
bool IsOwnOrigin(std::string_view origin, std::string_view hostHeader);

// The Sec-WebSocket-Accept value for a Sec-WebSocket-Key; nothing when the key is not the
// base64 form of 16 bytes.
std::optional<std::string> WebSocketAcceptFor(std::string_view key);

} // namespace vantrel
