#include "core/capture/RelayFrameSink.h"

#include "core/net/ClientRelay.h"
#include "core/protocol/ProtocolCodes.h"

namespace vantrel {

void RelayFrameSink::CollectSubscribers(std::int64_t aircraft, FrameAudience& audience) {
    relay_.CollectFrameSubscribers(aircraft, audience.first, audience.second);
}

void RelayFrameSink::SendFrame(const FrameClients& clients, std::uint16_t, const FrameMessage& message) {
    if (!message) return;
    // A failed or partial send is not retried: the client gets the next frame, or is gone.
    for (const auto& client : clients) client->Send(message->data(), message->size());
}

} // namespace vantrel
