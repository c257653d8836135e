/*
 * Decides from a request's Host and Origin headers whether the request names this machine, and
 * builds the WebSocket handshake's accept value. HostName normalizes Host values before any
 * comparison. IsServedHost then tries addresses, "localhost", the system's names and the announced
 * name in turn.
 */
#include "core/web/RequestSafety.h"

#include "core/base/Text.h"

#include <nettle/base64.h>
#include <nettle/sha1.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

namespace vantrel {
namespace {

// A dotted quad of four decimal numbers 0..255, nothing else.
std::optional<std::uint32_t> ParseIpv4(std::string_view text) {
    std::uint32_t value = 0;
    const char* p = text.data();
    const char* end = text.data() + text.size();
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (p == end || *p != '.') return std::nullopt;
            ++p;
        }
        // Each part must start with a digit, so "1..2.3" fails. The three-digit cap below rejects
        // "0001", while "01" passes.
        if (p == end || !std::isdigit(static_cast<unsigned char>(*p))) return std::nullopt;
        unsigned number = 0;
        const auto [next, error] = std::from_chars(p, end, number);
        if (error != std::errc() || number > 255 || next - p > 3) return std::nullopt;
        p = next;
        value = (value << 8) | number;
    }
    if (p != end) return std::nullopt;
    return value;
}

bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
}

} // namespace

std::optional<std::string> HostName(std::string_view host) {
    if (host.empty() || host.front() == '[') return std::nullopt; // the server has no IPv6 side
    // Only the first colon splits off a port, which must be one to five digits. An unbracketed
    // IPv6 host such as "::1" therefore fails here.
    if (const std::size_t colon = host.find(':'); colon != std::string_view::npos) {
        const std::string_view port = host.substr(colon + 1);
        if (port.empty() || port.size() > 5 ||
            !std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); }))
            return std::nullopt;
        host = host.substr(0, colon);
    }
    if (!host.empty() && host.back() == '.') host.remove_suffix(1);
    if (host.empty() || !std::all_of(host.begin(), host.end(), IsNameChar)) return std::nullopt;
    return AsciiLower(host);
}

bool IsServedHost(std::string_view hostHeader, const ServedNames& names, const SocketAddress& local) {
    const std::optional<std::string> name = HostName(hostHeader);
    if (!name) return false;
    // Any 127.x.x.x address counts as loopback. When the local address is 0, no address matches
    // it.
    if (const std::optional<std::uint32_t> ip = ParseIpv4(*name))
        return (*ip >> 24) == 127 || (local.ip != 0 && *ip == local.ip);
    if (*name == "localhost") return true;
    const std::string own = AsciiLower(names.hostName);
    // With hostName "Cockpit-PC.lan" this accepts "cockpit-pc.lan" and "cockpit-pc", each with or
    // without ".local". Empty names are skipped.
    const std::string label = own.substr(0, own.find('.'));
    for (const std::string& served : {own, label})
        if (!served.empty() && (*name == served || *name == served + ".local")) return true;
    // The announced name is normalized the same way, so a trailing dot or port in it does not
    // matter. While it is empty, nothing matches.
    const std::optional<std::string> announced = HostName(names.announcedName);
    return announced && *name == *announced;
}

bool IsOwnOrigin(std::string_view origin, std::string_view hostHeader) {
    constexpr std::string_view kScheme = "http://";
    if (origin.size() <= kScheme.size() || AsciiLower(origin.substr(0, kScheme.size())) != kScheme) return false;
    return AsciiLower(origin.substr(kScheme.size())) == AsciiLower(hostHeader);
}

std::optional<std::string> WebSocketAcceptFor(std::string_view key) {
    // 16 bytes in base64: 22 characters and "==".
    if (key.size() != 24 || key.substr(22) != "==") return std::nullopt;
    // 24 base64 characters can decode to at most 18 bytes, the room the decoder needs. The "=="
    // padding leaves 16.
    std::array<std::uint8_t, 18> decoded{};
    base64_decode_ctx decoder;
    base64_decode_init(&decoder);
    std::size_t length = decoded.size();
    if (!base64_decode_update(&decoder, &length, decoded.data(), key.size(), key.data()) ||
        !base64_decode_final(&decoder) || length != 16)
        return std::nullopt;

    static constexpr std::string_view kGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    sha1_ctx sha;
    sha1_init(&sha);
    // The key is hashed as sent, in its base64 text; the decoding above only checks its form.
    sha1_update(&sha, key.size(), reinterpret_cast<const std::uint8_t*>(key.data()));
    sha1_update(&sha, kGuid.size(), reinterpret_cast<const std::uint8_t*>(kGuid.data()));
    std::array<std::uint8_t, SHA1_DIGEST_SIZE> digest{};
    sha1_digest(&sha, digest.size(), digest.data());
    // The 20 digest bytes encode to 28 characters, padding included.
    std::string out(BASE64_ENCODE_RAW_LENGTH(SHA1_DIGEST_SIZE), '\0');
    base64_encode_raw(out.data(), digest.size(), digest.data());
    return out;
}

} // namespace vantrel
