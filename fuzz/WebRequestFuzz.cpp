// What a browser, or anyone, sends to the client port's web side: HTTP requests cut into reads at
// a place taken from the input's first byte, the Host and Origin checks on what they carry, and,
// after an upgrade, the rest as WebSocket frames. However the bytes are cut, the parser must find
// the same requests as in one read, and no request, header or message may pass its bound.
#include "core/protocol/ClientMessageFramer.h"
#include "core/protocol/MessageHeader.h"
#include "core/web/HttpRequestParser.h"
#include "core/web/RequestSafety.h"
#include "core/web/WebSocketSession.h"

#include <cstdlib>
#include <span>
#include <vector>

using namespace vantrel;

namespace {

struct Parsed {
    std::vector<HttpRequest> requests;
    bool error = false;
    std::size_t upgradeFrom = 0; // offset in the whole input where the WebSocket's bytes begin
};

Parsed Parse(std::span<const std::uint8_t> bytes, std::size_t cut) {
    HttpRequestParser parser;
    Parsed out;
    std::size_t offset = 0;
    for (std::span<const std::uint8_t> part : {bytes.first(cut), bytes.subspan(cut)}) {
        if (out.error || out.upgradeFrom != 0) break;
        HttpRequestParser::Result result = parser.Feed(part);
        out.requests.insert(out.requests.end(), result.requests.begin(), result.requests.end());
        out.error = result.error;
        if (result.upgradeAt) out.upgradeFrom = offset + *result.upgradeAt;
        offset += part.size();
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::span<const std::uint8_t> bytes(data + 1, size - 1);
    const std::size_t cut = bytes.empty() ? 0 : data[0] % (bytes.size() + 1);
    const Parsed whole = Parse(bytes, bytes.size());
    const Parsed split = Parse(bytes, cut);
    if (!whole.error && !split.error && whole.requests.size() != split.requests.size()) std::abort();
    for (const HttpRequest& request : split.requests) {
        if (request.target.size() > HttpRequestParser::kMaxTargetBytes) std::abort();
        const std::string_view host = request.Header("host").value_or("");
        const bool served = IsServedHost(host, ServedNames{"cockpit-pc", "cockpit-pc-2.local"}, SocketAddress{0xC0A80114, 9100});
        if (served && IsOwnOrigin(request.Header("origin").value_or(""), host))
            (void)WebSocketAcceptFor(request.Header("sec-websocket-key").value_or(""));
    }
    if (split.upgradeFrom != 0 && split.upgradeFrom <= bytes.size()) {
        std::size_t written = 0;
        WebSocketSession session(
            kMessageHeaderSize + kMaxClientPayloadSize,
            [&written](std::span<const std::uint8_t> out) {
                written += out.size();
                return true;
            },
            [](std::span<const std::uint8_t> message) {
                if (message.size() > kMessageHeaderSize + kMaxClientPayloadSize) std::abort();
                const auto header = DecodeMessageHeader(message);
                return header && message.size() == kMessageHeaderSize + header->dsize;
            });
        const auto rest = bytes.subspan(split.upgradeFrom);
        // In two reads, as the network may deliver them.
        const std::size_t half = rest.size() / 2;
        if (session.Feed(rest.first(half))) session.Feed(rest.subspan(half));
    }
    return 0;
}
