// What a server sends to a client, cut into reads at places taken from the input's first bytes,
// as the reference client reads it: every message handed out must be whole and within bounds,
// and its printed forms must be single-line JSON without raw control bytes.
#include "client/ServerMessageStream.h"
#include "client/ServerMessageText.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

using namespace vantrel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t cut = static_cast<std::size_t>(data[0]) * 7 + data[1] + 1;
    const std::span<const std::uint8_t> stream(data + 2, size - 2);
    ServerMessageStream splitter;
    std::vector<std::uint8_t> read;
    for (std::size_t pos = 0; pos < stream.size();) {
        const std::size_t n = std::min(cut, stream.size() - pos);
        read.assign(stream.begin() + static_cast<std::ptrdiff_t>(pos),
                    stream.begin() + static_cast<std::ptrdiff_t>(pos + n));
        pos += n;
        splitter.Feed(read);
        ServerMessage m;
        ServerStreamStep step;
        while ((step = splitter.Next(m)) == ServerStreamStep::Message) {
            if (!IsValidServerHeader(m.header) || m.payload.size() != m.header.dsize ||
                m.payload.size() > kMaxServerPayloadSize)
                std::abort();
            (void)FormatServerMessage(m, false);
            const std::string json = FormatServerMessage(m, true);
            if (json.empty() || json.front() != '{' || json.back() != '}') std::abort();
            for (char c : json)
                if (static_cast<unsigned char>(c) < 0x20) std::abort();
        }
        if (step == ServerStreamStep::Bad) return 0;
        std::fill(read.begin(), read.end(), 0xAA);
    }
    (void)ParseDiscoveryMessage(stream);
    return 0;
}
