// The byte stream of a client connection, cut into reads at places taken from the input's first
// bytes. However the stream is cut, the framer must hand out the same messages as when it gets
// the stream in one read, never a payload beyond the bound, and nothing after the first invalid
// message. Every message is also run through the parsers and the text relay a server applies.
#include "core/protocol/ClientMessageFramer.h"
#include "core/protocol/ClientPayloads.h"
#include "core/net/ScriptCommands.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

using namespace vantrel;

namespace {

constexpr std::size_t kCutBytes = 4;

struct Seen {
    MessageHeader header;
    std::vector<std::uint8_t> payload;
    bool operator==(const Seen&) const = default;
};

void Check(const ClientMessage& m, std::string& text) {
    if (!IsValidClientHeader(m.header) || m.payload.size() != m.header.dsize ||
        m.payload.size() > kMaxClientPayloadSize)
        std::abort();
    (void)ParseSubscriptionList(m.payload);
    if (auto joy = ParseJoystickPayload(m.payload)) (void)ClassifyJoystickCode(joy->code);
    FormatRelayedClientMessage(m.header, m.payload, text);
}

// Returns true when the connection was ended. Read lengths cycle through cuts (0 is an empty
// read, and not all of them are 0); no cuts means the whole stream in one read.
bool Walk(std::span<const std::uint8_t> stream, std::span<const std::uint8_t> cuts, std::vector<Seen>& seen) {
    ClientMessageFramer framer;
    std::string text;
    std::vector<std::uint8_t> read;
    std::size_t pos = 0;
    std::size_t i = 0;
    do {
        const std::size_t want = cuts.empty() ? stream.size() : cuts[i++ % cuts.size()];
        const std::size_t n = std::min(want, stream.size() - pos);
        // A fresh copy per read, as a socket buffer is overwritten by the next read.
        read.assign(stream.begin() + static_cast<std::ptrdiff_t>(pos),
                    stream.begin() + static_cast<std::ptrdiff_t>(pos + n));
        pos += n;
        framer.Feed(read);
        ClientMessage m;
        FramerStep step;
        while ((step = framer.Next(m)) == FramerStep::Message) {
            Check(m, text);
            seen.push_back({m.header, {m.payload.begin(), m.payload.end()}});
        }
        if (step == FramerStep::EndConnection) return true;
        std::fill(read.begin(), read.end(), 0xAA);
    } while (pos < stream.size());
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kCutBytes) return 0;
    const std::span<const std::uint8_t> cuts(data, kCutBytes);
    const std::span<const std::uint8_t> stream(data + kCutBytes, size - kCutBytes);
    std::vector<Seen> whole, pieces;
    const bool wholeEnded = Walk(stream, {}, whole);
    bool allZero = true;
    for (std::uint8_t c : cuts)
        allZero = allZero && c == 0;
    if (allZero) return 0;
    const bool piecesEnded = Walk(stream, cuts, pieces);
    if (wholeEnded != piecesEnded || whole != pieces) std::abort();
    return 0;
}
